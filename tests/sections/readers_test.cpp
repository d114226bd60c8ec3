// The section path readers: arcs counter-clockwise, zero-length lines dropped, circles as two
// half circles, and closed polylines without a zero-length closing segment.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <numbers>
#include <vector>

#include "host/hst.h"
#include "hxad_test.h"
#include "ormesa/options.h"
#include "ormesa/sections.h"
#include "ormesa/sections_cut.h"
#include "ormesa/segment_readers.h"

namespace {

void Make(hst_resbuf* list) {
    ASSERT_NE(list, nullptr);
    // A failed make is noted without leaving the function, so the list is still released.
    EXPECT_EQ(hst_entmake(list), RTNORM);
    hst_relrb(list);
}

std::vector<const SegmentNode*> Nodes(const SegmentNode* head) {
    std::vector<const SegmentNode*> out;
    for (; head; head = head->next) out.push_back(head);
    return out;
}

TEST(SegmentReaders, EntitiesBecomeRuns) {
    hxtest::Host::Reset();
    constexpr double deg = std::numbers::pi / 180;
    const double c[3] = {0, 0, 0}, a[3] = {5, 5, 0}, b[3] = {5, 5, 3};
    // The arc passes through 0 degrees: from 350 to 10 it sweeps 20, not -340, which gives the
    // bulge tan(5 degrees) expected below.
    Make(hst_buildlist(RTDXF0, "ARC", 10, c, 40, 2.0, 50, 350 * deg, 51, 10 * deg, 0));
    Make(hst_buildlist(RTDXF0, "LINE", 10, a, 11, b, 0));  // zero length in plan
    Make(hst_buildlist(RTDXF0, "CIRCLE", 10, c, 40, 1.0, 0));
    // A closed polyline whose last vertex repeats its first.
    Make(hst_buildlist(RTDXF0, "POLYLINE", 66, 1, 70, 1, 0));
    const double sq[5][3] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 0}};
    for (const auto& p : sq) Make(hst_buildlist(RTDXF0, "VERTEX", 10, p, 0));
    Make(hst_buildlist(RTDXF0, "SEQEND", 0));
    SectionModeFlags = 0;
    hxtest::Host::Feed({"ALL"});
    SegmentNode* list = nullptr;
    hst_name set;
    long count = 0;
    ASSERT_EQ(ReadSelectionSegments(&list, nullptr, set, &count), 0) << hxtest::Host::Transcript();
    hst_ssfree(set);
    const auto n = Nodes(list);
    // One arc, two half circles and four sides, in the order they were made; the line that differs
    // only in z adds nothing.
    ASSERT_EQ(n.size(), 1u + 2u + 4u);
    EXPECT_NEAR(n[0]->bulge, std::tan(5 * deg), 1e-12);
    EXPECT_EQ(n[1]->bulge, 1);
    // The halves have separate group numbers, so it is the pair of closed flags, not the group,
    // that marks them as one closed run.
    EXPECT_EQ(n[2]->group, n[1]->group + 1);
    EXPECT_TRUE(n[1]->flags & SegClosedFirst);
    EXPECT_TRUE(n[2]->flags & SegClosedLast);
    // The sides are 4 long, so a closing segment from the repeated vertex back to the first would
    // show here with length 0.
    for (size_t k = 3; k < n.size(); ++k)
        EXPECT_GT(std::hypot(n[k]->end[0] - n[k]->start[0], n[k]->end[1] - n[k]->start[1]), 1.0) << k;
    EXPECT_TRUE(n[3]->flags & SegClosedFirst);
    EXPECT_TRUE(n[6]->flags & SegClosedLast);
    FreeSegmentList(list);
    hxtest::Host::Reset();
}

// Reads the whole drawing with ReadSelectionSegments.
SegmentNode* ReadAll() {
    hxtest::Host::Feed({"ALL"});
    SegmentNode* list = nullptr;
    hst_name set;
    long count = 0;
    EXPECT_EQ(ReadSelectionSegments(&list, nullptr, set, &count), 0) << hxtest::Host::Transcript();
    hst_ssfree(set);
    return list;
}

double UcsOriginX() {
    hst_resbuf v{};
    // NaN equals nothing, so a failed read of the variable fails the comparison instead of passing
    // as some origin.
    return hst_getvar("UCSORG", &v) == RTNORM ? v.resval.rpoint[0] : NAN;
}

// The control points of a spline frame are not on the path; the user's UCS is put back.
TEST(SegmentReaders, SplineFrameLeftOutAndUcsPutBack) {
    hxtest::Host::Reset();
    const double origin[3] = {7, 0, 0};
    // The origin is moved off zero so that a reader that leaves the world system set, or shifts
    // points by the UCS, is noticed: x = 10 would become 3.
    ASSERT_EQ(hst_command(RTSTR, ".UCS", RTSTR, "O", RT3DPOINT, origin, 0), RTNORM);
    Make(hst_buildlist(RTDXF0, "POLYLINE", 66, 1, 70, 4, 0));
    const double frame[3][3] = {{0, 0, 0}, {5, 9, 0}, {10, 0, 0}}, fit[3][3] = {{0, 0, 0}, {5, 4, 0}, {10, 0, 0}};
    // Vertex flag 16 marks a control point of the frame and 8 a point of the fitted curve. Three
    // fitted points give two segments that peak at y = 4; a frame point let through would bring in
    // y = 9.
    for (const auto& p : frame) Make(hst_buildlist(RTDXF0, "VERTEX", 10, p, 70, 16, 0));
    for (const auto& p : fit) Make(hst_buildlist(RTDXF0, "VERTEX", 10, p, 70, 8, 0));
    Make(hst_buildlist(RTDXF0, "SEQEND", 0));
    SegmentNode* list = ReadAll();
    const auto n = Nodes(list);
    ASSERT_EQ(n.size(), 2u);
    EXPECT_EQ(n[0]->start[1], 0);
    EXPECT_EQ(n[0]->end[1], 4);
    EXPECT_EQ(n[1]->end[0], 10);
    FreeSegmentList(list);
    EXPECT_EQ(UcsOriginX(), 7);
    hxtest::Host::Reset();
}

// ARC end points under a tilted extrusion (the arc at its elevation) and the bulge, against
// ezdxf's own construction of the arc in world coordinates.
TEST(SegmentReaders, ArcPointsAgreeWithEzdxf) {
    if (std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") != 0) GTEST_SKIP() << "ezdxf absent";
    hxtest::Host::Reset();
    constexpr double deg = std::numbers::pi / 180;
    const double c[3] = {3, -2, 5}, ex[3] = {0.3, -0.4, 0.866};
    const double r = 2.5, a0 = 350, a1 = 100;
    // The sweep from 350 to 100 degrees is 110, so the bulge is tan(27.5 degrees), about 0.52;
    // tilting the plane moves the end points but not this value.
    Make(hst_buildlist(RTDXF0, "ARC", 10, c, 40, r, 50, a0 * deg, 51, a1 * deg, 210, ex, 0));
    const uint8_t saved = coorsys;
    coorsys = 1;
    SegmentNode* list = ReadAll();
    // The global is put back before the first assertion, which could leave the test early.
    coorsys = saved;
    const auto n = Nodes(list);
    ASSERT_EQ(n.size(), 1u);
    // The process number keeps test processes running side by side from sharing a file.
    const std::string out = std::string(HX_BINARY_DIR) + "/arc_" + std::to_string(::getpid()) + ".txt";
    const std::string cmd = "/usr/bin/python3 -c \"import ezdxf, math\nfrom ezdxf.math import arc_to_bulge\n"
                            "d = ezdxf.new(); a = d.modelspace().add_arc((3, -2, 5), 2.5, 350, 100, "
                            "dxfattribs={'extrusion': (0.3, -0.4, 0.866)})\n"
                            "s, e = a.start_point, a.end_point\n"
                            "b = arc_to_bulge((0, 0), math.radians(350), math.radians(100), 2.5)[2]\n"
                            "open('" + out + "', 'w').write('%.17g %.17g %.17g %.17g %.17g' % (s.x, s.y, e.x, e.y, b))\"";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    double want[5] = {};
    std::FILE* f = std::fopen(out.c_str(), "r");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fscanf(f, "%lf %lf %lf %lf %lf", &want[0], &want[1], &want[2], &want[3], &want[4]), 5);
    std::fclose(f);
    std::remove(out.c_str());
    EXPECT_NEAR(n[0]->start[0], want[0], 1e-9);
    EXPECT_NEAR(n[0]->start[1], want[1], 1e-9);
    EXPECT_NEAR(n[0]->end[0], want[2], 1e-9);
    EXPECT_NEAR(n[0]->end[1], want[3], 1e-9);
    EXPECT_NEAR(n[0]->bulge, want[4], 1e-12);
    FreeSegmentList(list);
    hxtest::Host::Reset();
}

// The section reader fits the graph layout to the paths read: rows (or columns) rounded up,
// never divided by a layout of 0.
TEST(SegmentReaders, GraphLayoutFitsThePaths) {
    // With across set, the columns are kept and the rows follow: 4 paths in 2 columns need 2 rows,
    // not the 3 configured. With across 0 the rows are kept and the columns follow. A kept count
    // larger than the number of paths shrinks too, so 2 x 2 with one path becomes 1 x 1.
    struct Case {
        int rows, columns, across, paths;
        int wantRows, wantColumns;
    } cases[] = {
        {3, 2, 1, 4, 2, 2}, {2, 3, 0, 4, 2, 2}, {4, 1, 1, 3, 3, 1}, {2, 2, 1, 1, 1, 1}, {0, 0, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows * 100 + c.columns * 10 + c.paths);
        hxtest::Host::Reset();
        for (int k = 0; k < c.paths; ++k) {
            // The lines lie one unit apart and don't touch, so each counts as a path of its own.
            const double a[3] = {0, double(k), 0}, b[3] = {5, double(k), 0};
            Make(hst_buildlist(RTDXF0, "LINE", 10, a, 11, b, 0));
        }
        SectionConfigRecord& config = SectionConfig;
        const SectionConfigRecord saved = config;
        config.graph_rows = c.rows, config.graph_columns = c.columns, config.row_order = c.across;
        const uint32_t flags = SectionModeFlags;
        SectionModeFlags = ModeGraph;
        hxtest::Host::Feed({"ALL"});
        SegmentNode* list = nullptr;
        SectionPointList points;
        ASSERT_EQ(ReadSectionSelection(&list, &points, "Paths"), 0) << hxtest::Host::Transcript();
        EXPECT_EQ(GraphCount, c.paths);
        EXPECT_EQ(config.graph_rows, c.wantRows);
        EXPECT_EQ(config.graph_columns, c.wantColumns);
        FreeSegmentList(list);
        FreeSectionSelection(&points);
        // The reader writes the fitted layout into the global record, so it is restored before the
        // next case.
        config = saved;
        SectionModeFlags = flags;
    }
    hxtest::Host::Reset();
}

}  // namespace
