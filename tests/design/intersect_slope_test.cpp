// Intersecting slope: on level ground the daylight line is the alignment's offset curve
// (shapely's parallel_offset, round around an outside corner, mitred at an inside one) and
// simple; the split at bends, the plan angles, the loop removal table, the step rules, and
// the command and LISP forms through the host.
#include <cmath>
#include <sstream>

#include "../modelling/grid_fixture.h"
#include "ormesa/intersect_slope.h"
#include "ormesa/numbers.h"
#include "ormesa/slope.h"
#include "ormesa/surface_select.h"
#include "road_fixture.h"

using hxtest::Host;

namespace {

constexpr double Pi = 3.14159265358979323846;

class IntSlopeTest : public RoadTest {
public:
    void SetUp() override {
        RoadTest::SetUp();
        ResetSlopeTools();
        // Level ground at 0 over [0, 200]^2.
        gridfix::LoadTin(gridfix::LatticeOf(21, 21, 10.0, [](double, double) { return 0.0; }));
        intstep = 1;
    }
    void TearDown() override {
        ClearAlignment();
        FreeAlignmentPieces();
        ResetSlopeTools();
        RoadTest::TearDown();
    }
    // The daylight line (the first 3D polyline made) for one side, slope down 0.5 from z 5.
    static std::vector<Pt> Daylight(int side) {
        Host::Reset();
        Polyline(8, {{{50, 50, 5}, 0, 32}, {{100, 50, 5}, 0, 32}, {{100, 100, 5}, 0, 32}});
        EXPECT_EQ(ReadWholeDrawing(), 0);
        Host::Reset();  // an empty drawing for the output
        DrawMode = DRAW_ENTITIES;
        double down[3] = {0.5, 0, 0.5}, up[3] = {1, 0, 1};
        EXPECT_EQ(IntSlope(nullptr, side, 1, down, up), 0);
        const auto lines = PolylineVertices(8);
        return lines.empty() ? std::vector<Pt>{} : lines[0];
    }
};

std::string Coords(const std::vector<Pt>& line) {
    std::ostringstream out;
    out.precision(17);
    for (const Pt& p : line) out << p[0] << ' ' << p[1] << ' ';
    return out.str();
}

TEST_F(IntSlopeTest, LevelGroundGivesTheOffsetCurve) {
    const std::vector<Pt> right = Daylight(SIDE_RIGHT), left = Daylight(SIDE_LEFT);
    ASSERT_GT(right.size(), 10u);
    ASSERT_GT(left.size(), 10u);
    for (const auto* line : {&right, &left})
        for (const Pt& p : *line) EXPECT_NEAR(p[2], 0, 1e-9);
    // The inside corner of the left side is cut back to the bisector point (90, 60).
    bool corner = false;
    for (const Pt& p : left) corner = corner || (std::fabs(p[0] - 90) < 1e-6 && std::fabs(p[1] - 60) < 1e-6);
    EXPECT_TRUE(corner);
    if (!gridfix::HaveScipy() || std::system("/usr/bin/python3 -c 'import shapely' 2>/dev/null") != 0)
        GTEST_SKIP() << "shapely absent";
    const std::string script = R"(import sys
from shapely.geometry import LineString
rows = [list(map(float, l.split())) for l in open(sys.argv[1])]
axis = LineString([(50, 50), (100, 50), (100, 100)])
out = []
for side, join, row in zip(('right', 'left'), (1, 2), rows):
    ours = LineString(list(zip(row[0::2], row[1::2])))
    theirs = axis.parallel_offset(10, side, join_style=join)
    out += [ours.hausdorff_distance(theirs), 1.0 if ours.is_simple else 0.0]
open(sys.argv[2], 'w').write(' '.join('%.17g' % v for v in out))
)";
    const auto o = gridfix::RunPython(script, Coords(right) + "\n" + Coords(left) + "\n");
    ASSERT_EQ(o.size(), 4u);
    EXPECT_LT(o[0], 0.05);  // fan points every 0.157 rad or closer: chords of the round join
    EXPECT_EQ(o[1], 1);
    EXPECT_LT(o[2], 1e-6);
    EXPECT_EQ(o[3], 1);
}

TEST_F(IntSlopeTest, StraightAlignmentHasFanLinesAtItsEndsOnly) {
    Host::Reset();
    Line({20, 30, 4}, {120, 30, 4});
    ASSERT_EQ(ReadWholeDrawing(), 0);
    Host::Reset();
    SlopeTools.cornerRadial = 1;
    DrawMode = DRAW_ENTITIES;
    double down[3] = {0.5, 0, 0.25}, up[3] = {1, 0, 1};  // the offset grows from 8 to 16
    ASSERT_EQ(IntSlope(nullptr, SIDE_LEFT, 1, down, up), 0);
    EXPECT_TRUE(Said("Step of the daylight search: 1.")) << Host::Transcript();
    const auto lines = PolylineVertices(8);
    ASSERT_EQ(lines.size(), 3u);  // the daylight line and two fan lines
    const std::vector<Pt>& day = lines[0];
    EXPECT_NEAR(day.front()[1], 38, 1e-9);
    EXPECT_NEAR(day.back()[1], 46, 1e-9);
    for (size_t k = 1; k < day.size(); ++k) {
        const double f = (day[k][0] - 20) / 100;
        EXPECT_NEAR(day[k][1] - 30, 4 / (0.5 + (0.25 - 0.5) * f), 1e-6) << k;
    }
    EXPECT_EQ(lines[1].size(), 2u);
    EXPECT_NEAR(lines[1][0][0], 20, 1e-12);
    EXPECT_NEAR(lines[2][0][0], 120, 1e-12);
}

TEST_F(IntSlopeTest, SplitAtBendsAndAngles) {
    Host::Reset();
    // A closed rectangle: stored from the middle of its first side; four corners, five pieces.
    Polyline(1, {{{0, 0, 0}}, {{10, 0, 0}}, {{10, 4, 0}}, {{0, 4, 0}}});
    ASSERT_EQ(ReadWholeDrawing(), 0);
    int closed = -1;
    ASSERT_EQ(SplitAlignmentAtBends(CurrentAlignment, &closed), 5);
    EXPECT_EQ(closed, 1);
    const AlignmentRecord& last = AlignmentPieces.pieces[4];
    EXPECT_EQ(last.vertices[3 * (last.vertexCount - 1)], 5);  // ends with the first vertex
    EXPECT_EQ(AlignmentPieces.pieces[0].flags & ALIGN_CLOSED, 0u);
    // A repeated vertex neither splits nor hides the bend beside it.
    ClearAlignment();
    Host::Reset();
    Polyline(8, {{{0, 0, 0}, 0, 32}, {{5, 0, 0}, 0, 32}, {{5, 0, 0}, 0, 32}, {{5, 5, 0}, 0, 32}});
    ASSERT_EQ(ReadWholeDrawing(), 0);
    EXPECT_EQ(SplitAlignmentAtBends(CurrentAlignment, &closed), 2);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(SplitAlignmentAtBends(nullptr, &closed), 0);
    const struct {
        double x, y, a;
    } angles[] = {{-1, 0, Pi}, {0, -2, 3 * Pi / 2}, {1, -1, 7 * Pi / 4}, {1, 1, Pi / 4}, {-1, 1, 3 * Pi / 4}, {0, 0, Pi}};
    for (const auto& c : angles) EXPECT_NEAR(VectorAngle(c.x, c.y), c.a, 1e-15) << c.x << "," << c.y;
}

TEST_F(IntSlopeTest, LoopRemovalKeepsThePointsOfEachCase) {
    using L = std::vector<Point3>;
    const struct {
        const char* name;
        L line, want;
    } cases[] = {
        {"crossing inside both", {{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {2, 2, 0}, {2, -2, 0}, {6, -2, 0}},
         {{0, 0, 0}, {2, 0, 0}, {2, -2, 0}, {6, -2, 0}}},
        {"the loop from the first segment", {{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {1, 2, 0}, {1, -2, 0}},
         {{0, 0, 0}, {1, 0, 0}, {1, -2, 0}}},
        {"segment i's end on segment j's end", {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {4, 2, 0}, {2, 0, 0}, {2, -3, 0}},
         {{0, 0, 0}, {2, 0, 0}, {2, -3, 0}}},
        {"segment j's end inside segment i", {{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {2, 2, 0}, {2, 0, 0}, {2, -3, 0}},
         {{0, 0, 0}, {2, 0, 0}, {2, -3, 0}}},
        {"no loop", {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 3, 0}}, {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 3, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        L line = c.line;
        PointPairs fans = {{4, 2, 5}, {4, 2, 0}, {0, 0, 5}, {0, 0, 0}};
        RemoveLineLoops(line, fans);
        ASSERT_EQ(line.size(), c.want.size());
        for (size_t k = 0; k < line.size(); ++k)
            for (int i = 0; i < 2; ++i) EXPECT_NEAR(line[k][i], c.want[k][i], 1e-12) << k;
    }
    // A fan line ending on a removed point is redirected to the crossing.
    L line = cases[0].line;
    PointPairs fans = {{4, 2, 5}, {4, 2, 0}};
    RemoveLineLoops(line, fans);
    EXPECT_NEAR(fans[1][0], 2, 1e-12);
    EXPECT_NEAR(fans[1][1], 0, 1e-12);
}

TEST_F(IntSlopeTest, StepFromTheGridOrTheExtent) {
    intstep = 0;
    Host::Reset();
    Line({20, 30, 4}, {40, 30, 4});
    ASSERT_EQ(ReadWholeDrawing(), 0);
    double down[3] = {0.5, 0, 0.5}, up[3] = {1, 0, 1};
    DrawMode = DRAW_NOTHING;
    // TIN of 441 points over 200 x 200, Max window: c = max(441 x 4, 500) = 1764.
    ASSERT_EQ(IntSlope(nullptr, SIDE_LEFT, 1, down, up), 0);
    EXPECT_TRUE(Said("Step of the daylight search: " + std::string(RealToTextFixed(std::sqrt(200.0 / 1764 * 200) / 2))))
        << Host::Transcript();
    gridfix::MakeGrid(20, 40, 0, 0, 10, 5, [](double, double) { return 0.0; });
    ASSERT_EQ(IntSlope(nullptr, SIDE_LEFT, 1, down, up), 0);
    EXPECT_TRUE(Said("Step of the daylight search: 2.5"));
    WorkingSurface.CSize[0] = WorkingSurface.CSize[1] = 0;
    WorkingSurface.Pextents[3] = WorkingSurface.Pextents[0];
    EXPECT_EQ(IntSlope(nullptr, SIDE_LEFT, 1, down, up), 1);
    EXPECT_TRUE(Said("no TIN, grid or extent"));
}

TEST(IntSlopeHost, CommandAndLispFormsAnswer) {
    Host::Reset();
    Host::Command("(setvar \"FILEDIA\" 0)");
    ASSERT_EQ(Host::LoadApplication(HX_BINARY_DIR "/out/libormesa.so"), RTNORM) << Host::Transcript();
    // Level ground: a flat cone over a window (five points at z 0).
    Host::Feed({"4", "0,0", "200,200", "100,100,0", "0"});
    Host::Command("OMBLD");
    OmxTest::Line({50, 50, 5}, {150, 50, 5});
    Host::Call("(setq a (ssget \"L\"))");
    Host::Call("(OMI_OPT \"slpunit\" 1)");  // percent: 50 means 0.5
    Host::Call("(OMI_OPT \"intstep\" 1.0)");
    Host::Call("(OMI_ISLOPE a 2 1 50.0 50.0 100.0 100.0 2 0)");
    const auto lines = RoadTest::PolylineVertices(8);
    ASSERT_EQ(lines.size(), 1u) << Host::Transcript();
    EXPECT_NEAR(lines[0].front()[1], 60, 1e-9);
    EXPECT_EQ(Host::Call("(OMI_ISLOPE a)"), "nil");
    EXPECT_EQ(Host::Call("(OMI_ISLOPE a -3 1 50.0 50.0 100.0 100.0 2 0)"), "nil");
    // Typed: the surface, the alignment, no settings, entities.
    Host::Feed({".", "crossing 49,49 151,51", "No", "Entities"});
    Host::Command("ISLOPE");
    EXPECT_EQ(RoadTest::PolylineVertices(8).size(), 2u + 1u) << Host::Transcript();  // both sides
    EXPECT_EQ(Host::Transcript().find("unknown function"), std::string::npos);
    Host::Reset();
}

}  // namespace
