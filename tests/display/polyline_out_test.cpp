// The polyline output: entities and vectors, repeated vertices, closed flags, no empty
// entities, and the cut at the boundary (crossings checked against shapely).
#include <sstream>

#include "contour_fixture.h"
#include "db_store.h"

using namespace contourtest;

namespace {

class PolylineOut : public HostFixture {
protected:
    static void Draw(bool closed, const std::vector<std::array<double, 3>>& pts, bool is3d = false) {
        BeginPolyline(closed, is3d);
        for (const auto& p : pts) AddVertex(p.data());
        EndPolyline();
    }
    static void SquareBoundary(double lo, double hi, double tolerance) {
        for (auto [x, y] : std::vector<std::pair<double, double>>{{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}})
            AppendBoundaryVertex(x, y, 0);
        ActiveBoundary.BoundaryClip = 1;
        ActiveBoundary.BoundaryTolerance = tolerance;
        ActiveBoundary.BoundaryToleranceSquared = tolerance * tolerance;
    }
};

TEST_F(PolylineOut, EntitiesRepeatsFlagsAndEmptyPolylines) {
    Draw(false, {{{0, 0, 1}, {0, 0, 1}, {1, 0, 1}}});
    Draw(true, {{{1, 0, 1}, {1, 1, 1}, {0, 1, 1}}});  // starts at the last point of the first
    PolylineOutput.ClosedAsPlain = true;
    Draw(true, {{{5, 5, 0}, {6, 5, 0}}});
    PolylineOutput.ClosedAsPlain = false;
    Draw(false, {});  // no vertex: nothing at all
    long entities = 0;
    const std::vector<Line> lines = ReadLines(&entities);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].flags, 8);
    EXPECT_EQ(lines[0].points.size(), 2u);
    EXPECT_EQ(lines[1].flags, 9);
    EXPECT_EQ(lines[1].points.size(), 3u);
    EXPECT_EQ(lines[2].flags, 1);
    EXPECT_EQ(entities, 3 + 2 + 3 + 2 + 3);  // headers, vertices and SEQENDs
}

TEST_F(PolylineOut, VectorsCloseUnlessTheLastPointIsTheFirst) {
    DrawMode = DRAW_VECTORS;
    showcolor = -3;
    const uint64_t before = hxdb::Vectors().count;
    Draw(true, {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}});
    EXPECT_EQ(hxdb::Vectors().count - before, 3u);
    EXPECT_EQ(hxdb::Vectors().history.back().color, 3);  // |showcolor|
    Draw(true, {{{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}});
    EXPECT_EQ(hxdb::Vectors().count - before, 5u);
}

TEST_F(PolylineOut, ClippingCutsAtTheBoundaryLikeShapely) {
    SquareBoundary(0, 10, 1e-9);
    // Outside, in, out again; a closed polyline wholly inside; one wholly outside; a closed
    // request without any vertex (its first point must not be taken from an earlier line).
    Draw(false, {{{-5, 2, 0}, {5, 3, 7}, {15, 4, 0}}}, true);
    Draw(true, {{{1, 1, 0}, {2, 1, 0}, {2, 2, 0}}});
    Draw(false, {{{20, 20, 0}, {30, 20, 0}}});
    Draw(true, {});
    const std::vector<Line> lines = ReadLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].flags, 8);
    ASSERT_EQ(lines[0].points.size(), 3u);
    EXPECT_EQ(lines[1].flags, 8);  // clipped pieces are open; the first vertex is repeated
    ASSERT_EQ(lines[1].points.size(), 4u);
    EXPECT_EQ(lines[1].points[3], lines[1].points[0]);
    const auto& a = lines[0].points.front();
    const auto& b = lines[0].points.back();
    EXPECT_NEAR(a[2], 7 * 0.5, 1e-6);  // is3d: z bisected with x and y
    if (!HavePython("shapely")) GTEST_SKIP() << "python3-shapely is not installed";
    const std::string out = RunPython("clip_oracle.py", "\"-5 2 5 3 15 4\" \"0 0 10 0 10 10 0 10\"");
    std::istringstream in(out);
    double x0, y0, x1, y1;
    ASSERT_TRUE(in >> x0 >> y0 >> x1 >> y1) << out;
    EXPECT_NEAR(a[0], x0, 1e-8);
    EXPECT_NEAR(a[1], y0, 1e-8);
    EXPECT_NEAR(b[0], x1, 1e-8);
    EXPECT_NEAR(b[1], y1, 1e-8);
}

TEST_F(PolylineOut, DrawModeNothingStillAdvancesTheClipping) {
    SquareBoundary(0, 10, 1e-6);
    DrawMode = DRAW_NOTHING;
    Draw(false, {{{5, 5, 0}, {15, 5, 0}}});
    EXPECT_EQ(PolylineOutput.clipState, 1);
    EXPECT_TRUE(ReadLines().empty());
}

}  // namespace
