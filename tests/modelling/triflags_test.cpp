// Triangle flags: one record per real triangle (also for a partial TIN), the long-edge marks
// and their limits, turning a triangle off, the skip rule, and the marking command.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "grid_fixture.h"
#include "host/hst.h"
#include "hxad_test.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/tin.h"
#include "ormesa/triangle_flags.h"

namespace {

using gridfix::LoadTin;
using hxtest::Host;

class TriFlags : public gridfix::SurfaceTest {};

// Every triangle of the TIN with its record index, in listing order.
struct Listed {
    uint32_t i, a, b, slot;
};
std::vector<Listed> ListTriangles(const SurfaceRecord& s) {
    std::vector<Listed> out;
    const TinView tin{s.TinRunEnds, s.TinNeighbours, s.PCount};
    for (uint32_t i = 0; i < s.PCount; ++i)
        for (uint32_t k = tin.RunBegin(i) + 1; k < tin.RunEnd(i); ++k)
            out.push_back({i, tin.Entry(k - 1), tin.Entry(k), k});
    return out;
}

std::vector<double> Centroid(const SurfaceRecord& s, const Listed& t) {
    std::vector<double> c(3, 0.0);
    for (uint32_t v : {t.i, t.a, t.b})
        for (int k = 0; k < 2; ++k) c[k] += s.Points[3 * v + k] / 3;
    return c;
}

}  // namespace

// Its position is the neighbour-list index of the triangle's second run entry: the run of
// point 2 follows the one-entry run of point 1.
TEST_F(TriFlags, OneTriangleGetsOneRecord) {
    ASSERT_EQ(LoadTin({0, 0, 0, 4, 0, 0, 1, 3, 0}), TIN_COMPLETE);
    ASSERT_EQ(CreateTriangleFlags(&WorkingSurface), 0);
    EXPECT_EQ(WorkingSurface.TriangleCount, 1u);
    EXPECT_EQ(WorkingSurface.Own[0].position, 2u);
    EXPECT_EQ(WorkingSurface.Own[0].flags, 0u);
    EXPECT_TRUE(WorkingSurface.Flags & SURF_HAS_OWN);
    EXPECT_EQ(CreateTriangleFlags(nullptr), -1);
    SurfaceRecord empty{};
    EXPECT_EQ(CreateTriangleFlags(&empty), -1);
}

// After a user break the points not inserted have empty runs: the array holds exactly the
// TIN's triangles, and turning off the last one writes inside it.
TEST_F(TriFlags, PartialTinIsSizedByItsRealTriangles) {
    Host::ArmBreak(60);
    ASSERT_EQ(LoadTin(gridfix::LatticeOf(12, 12, 1.0, [](double x, double y) { return x + y; })), TIN_PARTIAL);
    const SurfaceRecord& s = WorkingSurface;
    const std::vector<Listed> tris = ListTriangles(s);
    ASSERT_FALSE(tris.empty());
    const TinView tin{s.TinRunEnds, s.TinNeighbours, s.PCount};
    const int64_t naive = int64_t(tin.RunEnd(s.PCount - 1)) - s.PCount + 1;
    ASSERT_LT(naive, int64_t(tris.size()));  // the old sizing falls short here
    ASSERT_EQ(CreateTriangleFlags(&WorkingSurface), 0);
    EXPECT_EQ(s.TriangleCount, tris.size());
    for (size_t t = 0; t < tris.size(); ++t) EXPECT_EQ(s.Own[t].position, tris[t].slot);
    const std::vector<double> c = Centroid(s, tris.back());
    ASSERT_EQ(TurnOffTriangleAt(c.data()), 1);
    EXPECT_EQ(s.Own[tris.size() - 1].flags, TRIANGLE_EXCLUDED);
    EXPECT_TRUE(s.Flags & SURF_TRIFLAGS_EDITED);
}

// The marks: strictly longer than maxside, nothing with triwatch off, every triangle with
// maxside 0; the skip rule honours bit 31 only in the triwatch mask.
TEST_F(TriFlags, LongEdgesAndTheSkipRule) {
    // A 3 x 1 strip of unit squares and one far point making long triangles.
    ASSERT_EQ(LoadTin({0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 1, 0, 1, 1, 0, 2, 1, 0, 1, 5, 0}), TIN_COMPLETE);
    const SurfaceRecord& s = WorkingSurface;
    const std::vector<Listed> tris = ListTriangles(s);
    triwatch = 0;
    maxside = 1.5;
    MarkLongEdges(&WorkingSurface);
    EXPECT_EQ(s.Own, nullptr);
    triwatch = 1;
    maxside = std::sqrt(2.0);  // the diagonals of the squares: exactly maxside, not marked
    MarkLongEdges(&WorkingSurface);
    ASSERT_NE(s.Own, nullptr);
    EXPECT_TRUE(s.Flags & SURF_TRIFLAGS_EDITED);
    int marked = 0;
    for (size_t t = 0; t < tris.size(); ++t) {
        const bool top = tris[t].i == s.PCount - 1;  // the triangles at the far point
        EXPECT_EQ((s.Own[t].flags & TRIANGLE_EXCLUDED) != 0, top) << t;
        marked += top;
        TriangleSkipMask = 1;
        EXPECT_FALSE(TriangleSkipped(&s, uint32_t(t)));
        TriangleSkipMask = 0x80000001u;
        EXPECT_EQ(TriangleSkipped(&s, uint32_t(t)), top);
    }
    EXPECT_GT(marked, 0);
    maxside = 0;
    MarkLongEdges(&WorkingSurface);
    for (size_t t = 0; t < tris.size(); ++t) EXPECT_EQ(s.Own[t].flags, TRIANGLE_EXCLUDED);
    WorkingSurface.Flags &= ~SURF_HAS_OWN;  // flags present but not to be honoured
    EXPECT_FALSE(TriangleSkipped(&s, 0));
    TriangleSkipMask = 1;
}

// A turned-off triangle loses its mark when options change; a miss reports 0.
TEST_F(TriFlags, TurnedOffTrianglesAndOptionChanges) {
    ASSERT_EQ(LoadTin(gridfix::LatticeOf(4, 4, 2.0, [](double x, double) { return x; })), TIN_COMPLETE);
    const double inside[3] = {1.2, 0.5, 0}, outside[3] = {50, 50, 0};
    EXPECT_EQ(TurnOffTriangleAt(outside), 0);
    ASSERT_EQ(TurnOffTriangleAt(inside), 1);
    int off = 0;
    for (uint32_t t = 0; t < WorkingSurface.TriangleCount; ++t) off += WorkingSurface.Own[t].flags != 0;
    EXPECT_EQ(off, 1);
    ResetOptions();
    for (uint32_t t = 0; t < WorkingSurface.TriangleCount; ++t) EXPECT_EQ(WorkingSurface.Own[t].flags, 0u);
    EXPECT_FALSE(WorkingSurface.Flags & SURF_TRIFLAGS_EDITED);
    EXPECT_EQ(BuildTin(), TIN_COMPLETE);  // a rebuilt TIN has no flags
    EXPECT_EQ(WorkingSurface.Own, nullptr);
}

// The command marks with the length typed and leaves both options as they were; the pick
// command turns off what is picked.
TEST_F(TriFlags, MarkingAndPickingCommands) {
    ASSERT_EQ(LoadTin({0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 1, 0, 1, 1, 0, 2, 1, 0, 1, 5, 0}), TIN_COMPLETE);
    triwatch = 0;
    maxside = 7;
    Host::Feed({"", "1.5"});  // Enter keeps ".", then the length
    EXPECT_EQ(u_mrk_long(), RTNORM);
    EXPECT_EQ(triwatch, 0);
    EXPECT_EQ(maxside, 7);
    ASSERT_NE(WorkingSurface.Own, nullptr);
    int marked = 0;
    for (uint32_t t = 0; t < WorkingSurface.TriangleCount; ++t) marked += WorkingSurface.Own[t].flags != 0;
    EXPECT_GT(marked, 0);
    EXPECT_LT(marked, int(WorkingSurface.TriangleCount));
    ClearLongEdgeMarks();
    Host::Feed({"0.5,0.2", "40,40", ""});
    EXPECT_EQ(turn_off_triangle(), RTNORM);
    const std::string& t = Host::Transcript();
    EXPECT_NE(t.find("Triangle is off."), std::string::npos) << t;
    EXPECT_NE(t.find("Triangle not found."), std::string::npos) << t;
}
