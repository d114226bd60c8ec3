// Apply section: on level ground the section lines are the alignment's offset curves
// (shapely's parallel_offset) at the section's heights and the daylight lines lie at the
// analytic offset |dz| / slope beyond the section edges; survey points under the strip (and
// only those) move to OLD_DATA; sections of unequal vertex counts are refused; a tiny step
// on a long alignment ends; the command and LISP forms through the host.
#include <cmath>
#include <sstream>

#include "../modelling/grid_fixture.h"
#include "ormesa/apply_section.h"
#include "ormesa/intersect_slope.h"
#include "ormesa/options.h"
#include "ormesa/slope_settings.h"
#include "road_fixture.h"

using hxtest::Host;

namespace {

constexpr double Bulge90 = 0.41421356237309503;  // tan(90 degrees / 4)

class ApplySectionTest : public RoadTest {
public:
    void SetUp() override {
        RoadTest::SetUp();
        ResetSlopeTools();
        // Level ground at 0 over [0, 200]^2.
        gridfix::LoadTin(gridfix::LatticeOf(21, 21, 10.0, [](double, double) { return 0.0; }));
        intstep = 1;
        intslpdnl = endslpdnl = intslpdnr = endslpdnr = 0.5;
        intslpupl = endslpupl = intslpupr = endslpupr = 1;
    }
    void TearDown() override {
        ClearAlignment();
        FreeAlignmentPieces();
        ResetSlopeTools();
        RoadTest::TearDown();
    }
    // The set of the entity made last.
    static void LastSet(hst_name set) { ASSERT_EQ(hst_ssget("L", nullptr, nullptr, nullptr, set), RTNORM); }
    // A flat section polyline (x across, y up) drawn away from the road.
    static void Section(const std::vector<std::array<double, 2>>& xy, hst_name set) {
        std::vector<Vertex> v;
        for (const auto& p : xy) v.push_back({{p[0], p[1], 0}});
        Polyline(0, v);
        LastSet(set);
    }
    // The usual section about the base (100, 100): offsets 10, 5, -5, -10, heights 1, 2, 2, 1.
    static void RoadSection(hst_name set) { Section({{90, 101}, {95, 102}, {105, 102}, {110, 101}}, set); }
    // A straight alignment at z 5 along y = 50.
    static void StraightAlignment(hst_name set) {
        Line({20, 50, 5}, {180, 50, 5});
        LastSet(set);
    }
    // A plan polyline at elevation 5: straight, a quarter circle to the left (centre (100,
    // 100), radius 50), straight.
    static void BentAlignment(hst_name set) {
        const Pt origin{0, 0, 5};
        Make(hst_buildlist(RTDXF0, "POLYLINE", 66, 1, 10, origin.data(), 70, 0, 0));
        for (const auto& [p, b] : std::vector<std::pair<Pt, double>>{
                 {{20, 50, 5}, 0}, {{100, 50, 5}, Bulge90}, {{150, 100, 5}, 0}, {{150, 180, 5}, 0}})
            Make(hst_buildlist(RTDXF0, "VERTEX", 10, p.data(), 42, b, 70, 0, 0));
        Make(hst_buildlist(RTDXF0, "SEQEND", 0));
        LastSet(set);
    }
    static ApplySectionInput Input(int side = SIDE_BOTH) {
        ApplySectionInput in;
        in.sectionBase[0] = 100;
        in.sectionBase[1] = 100;
        in.side = side;
        in.slopeSet = 1;
        return in;
    }
    static int Run(const ApplySectionInput& in, const hst_name section, const hst_name alignment,
                   const hst_name end = nullptr) {
        const hst_name none = {0, 0};
        return ApplySection(in, section, 1, alignment, 1, end ? end : none, end ? 1 : 0);
    }
    // The layer of every POINT entity, in drawing order.
    static std::vector<std::pair<Pt, std::string>> PointLayers() {
        std::vector<std::pair<Pt, std::string>> out;
        ForEachEntity([&](const hst_resbuf* list) {
            if (std::string(TextGroup(list, 0)) != "POINT") return;
            const double* p = PointGroup(list, 10);
            out.push_back({{p[0], p[1], p[2]}, TextGroup(list, 8)});
        });
        return out;
    }
};

std::string Coords(const std::vector<Pt>& line) {
    std::ostringstream out;
    out.precision(17);
    for (const Pt& p : line) out << p[0] << ' ' << p[1] << ' ';
    return out.str();
}

bool HaveShapely() {
    return std::system("/usr/bin/python3 -c 'import shapely' >/dev/null 2>&1") == 0;
}

TEST_F(ApplySectionTest, LevelGroundGivesOffsetCurvesAndAnalyticDaylight) {
    hst_name section, alignment;
    RoadSection(section);
    BentAlignment(alignment);
    DrawMode = DRAW_ENTITIES;
    ASSERT_EQ(Run(Input(), section, alignment), 0) << Host::Transcript();
    // Left daylight, the four section lines (the centre line is not drawn), right daylight.
    const auto lines = PolylineVertices(8);
    ASSERT_EQ(lines.size(), 6u) << Host::Transcript();
    const double offsets[6] = {22, 10, 5, -5, -10, -22};  // daylight: 10 + (6 - 0) / 0.5
    const double heights[6] = {0, 6, 7, 7, 6, 0};
    for (size_t i = 0; i < 6; ++i) {
        ASSERT_GT(lines[i].size(), 100u);
        for (const Pt& p : lines[i]) EXPECT_NEAR(p[2], heights[i], 1e-9) << "line " << i;
        // Both ends: square to the alignment's ends.
        EXPECT_NEAR(lines[i].front()[0], 20, 1e-9);
        EXPECT_NEAR(lines[i].front()[1], 50 + offsets[i], 1e-9);
        EXPECT_NEAR(lines[i].back()[0], 150 - offsets[i], 1e-9);
        EXPECT_NEAR(lines[i].back()[1], 180, 1e-9);
    }
    if (!HaveShapely()) GTEST_SKIP() << "shapely absent";
    const std::string script = R"(import sys, math
from shapely.geometry import LineString, Point
rows = [list(map(float, l.split())) for l in open(sys.argv[1]) if l.strip()]
arc = [(100 + 50 * math.sin(a * math.pi / 2000), 100 - 50 * math.cos(a * math.pi / 2000)) for a in range(1001)]
axis = LineString([(20, 50)] + arc + [(150, 180)])
out = []
for d, row in zip((22, 10, 5, -5, -10, -22), rows):
    ours = LineString(list(zip(row[0::2], row[1::2])))
    theirs = axis.parallel_offset(abs(d), 'left' if d > 0 else 'right', join_style=2)
    out += [ours.hausdorff_distance(theirs), max(abs(axis.distance(Point(p)) - abs(d)) for p in ours.coords)]
open(sys.argv[2], 'w').write(' '.join('%.17g' % v for v in out))
)";
    std::string input;
    for (const auto& line : lines) input += Coords(line) + "\n";
    const auto o = gridfix::RunPython(script, input);
    ASSERT_EQ(o.size(), 12u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_LT(o[2 * i], 0.02) << "line " << i;     // chords of the arc at the stations
        EXPECT_LT(o[2 * i + 1], 1e-3) << "line " << i;  // every station on the offset curve
    }
}

TEST_F(ApplySectionTest, PointsUnderTheStripMoveToOldData) {
    // Columns of points across the strip (daylight at y 28 and 72) with runs of outside
    // points in a row, which a removal while iterating would pass over.
    std::vector<Pt> points;
    for (double y : {10.0, 15.0, 20.0, 25.0, 30.0, 40.0, 50.0, 60.0, 70.0, 75.0, 80.0, 90.0})
        for (double x : {10.0, 100.0, 170.0}) points.push_back({x, y, 0});
    for (const Pt& p : points) Point(p);
    hst_name section, alignment;
    RoadSection(section);
    StraightAlignment(alignment);
    for (int mode : {DRAW_VECTORS, DRAW_ENTITIES}) {
        DrawMode = static_cast<int16_t>(mode);
        ASSERT_EQ(Run(Input(), section, alignment), 0) << Host::Transcript();
        for (const auto& [p, layer] : PointLayers()) {
            const bool inside = mode == DRAW_ENTITIES && p[0] > 20 && p[0] < 180 && p[1] > 28 && p[1] < 72;
            EXPECT_EQ(layer, inside ? "OLD_DATA" : "0") << p[0] << "," << p[1] << " mode " << mode;
        }
    }
    if (!HaveShapely()) GTEST_SKIP() << "shapely absent";
    // The strip as drawn: left daylight, then right daylight reversed.
    const auto lines = PolylineVertices(8);
    ASSERT_EQ(lines.size(), 6u);
    std::string input = Coords(lines.front()) + "\n" + Coords(lines.back()) + "\n";
    std::vector<Pt> moved;
    for (const auto& [p, layer] : PointLayers()) {
        input += std::to_string(p[0]) + " " + std::to_string(p[1]) + " ";
        moved.push_back({layer == "OLD_DATA" ? 1.0 : 0.0, 0, 0});
    }
    const std::string script = R"(import sys
from shapely.geometry import Polygon, Point
rows = [list(map(float, l.split())) for l in open(sys.argv[1]) if l.strip()]
left = list(zip(rows[0][0::2], rows[0][1::2]))
right = list(zip(rows[1][0::2], rows[1][1::2]))
strip = Polygon(left + right[::-1])
pts = list(zip(rows[2][0::2], rows[2][1::2]))
open(sys.argv[2], 'w').write(' '.join('1' if strip.contains(Point(p)) else '0' for p in pts))
)";
    const auto o = gridfix::RunPython(script, input + "\n");
    ASSERT_EQ(o.size(), moved.size());
    for (size_t i = 0; i < o.size(); ++i) EXPECT_EQ(o[i], moved[i][0]) << "point " << i;
}

TEST_F(ApplySectionTest, EndSectionShapesTheLastStationAndMustMatchInCount) {
    hst_name section, alignment, wide, short3;
    RoadSection(section);
    // About its own base (300, 300): offsets 20, 10, -10, -20, heights 3, 4, 4, 3.
    Section({{280, 303}, {290, 304}, {310, 304}, {320, 303}}, wide);
    Section({{280, 303}, {300, 304}, {320, 303}}, short3);
    StraightAlignment(alignment);
    ApplySectionInput in = Input(SIDE_NONE);
    in.flags = APSEC_END_SECTION;
    in.endSectionBase[0] = in.endSectionBase[1] = 300;
    DrawMode = DRAW_ENTITIES;
    ASSERT_EQ(Run(in, section, alignment, short3), 1);
    EXPECT_TRUE(Said("4 vertices and the end section 3")) << Host::Transcript();
    EXPECT_TRUE(PolylineVertices(8).empty());
    ASSERT_EQ(Run(in, section, alignment, wide), 0) << Host::Transcript();
    const auto lines = PolylineVertices(8);
    ASSERT_EQ(lines.size(), 4u);
    const double start[4][2] = {{10, 6}, {5, 7}, {-5, 7}, {-10, 6}}, end[4][2] = {{20, 8}, {10, 9}, {-10, 9}, {-20, 8}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(lines[i].front()[1], 50 + start[i][0], 1e-9);
        EXPECT_NEAR(lines[i].front()[2], start[i][1], 1e-9);
        EXPECT_NEAR(lines[i].back()[1], 50 + end[i][0], 1e-9);
        EXPECT_NEAR(lines[i].back()[2], end[i][1], 1e-9);
    }
}

TEST_F(ApplySectionTest, RangeLimitsTheSweep) {
    hst_name section, alignment;
    RoadSection(section);
    StraightAlignment(alignment);
    ApplySectionInput in = Input(SIDE_NONE);
    in.flags = APSEC_STATION | APSEC_LENGTH;
    in.startStation = 40;
    in.length = 90;
    DrawMode = DRAW_ENTITIES;
    ASSERT_EQ(Run(in, section, alignment), 0);
    const auto lines = PolylineVertices(8);
    ASSERT_EQ(lines.size(), 4u);
    for (const auto& line : lines) {
        EXPECT_NEAR(line.front()[0], 60, 1e-9);
        EXPECT_GT(line.back()[0], 150 - 0.25 - 1e-9);  // up to a quarter step before the end
        EXPECT_LE(line.back()[0], 150 + 1e-9);
    }
    in.startStation = 400;  // a start beyond the record's length stops the run
    EXPECT_EQ(Run(in, section, alignment), 1);
}

TEST_F(ApplySectionTest, TinyStepAndLongSectionsStayBounded) {
    hxtest::Options quiet;
    quiet.fullVectorRecording = false;
    Host::Reset(quiet);
    ASSERT_EQ(LoadMessageFile(HX_BINARY_DIR "/out/msgfile.olb"), 1);
    intstep = 1;
    gridfix::LoadTin(gridfix::LatticeOf(21, 21, 10.0, [](double, double) { return 0.0; }));
    // 300 section vertices: progress colours wrap within the colour table.
    std::vector<std::array<double, 2>> xy;
    for (int i = 0; i < 300; ++i) xy.push_back({70.0 + 0.2 * i, 100.0 + (i % 2)});
    hst_name section, alignment;
    Section(xy, section);
    Line({20, 50, 5}, {22, 50, 5});
    LastSet(alignment);
    DrawMode = DRAW_NOTHING;
    intstep = 0.5;
    EXPECT_EQ(Run(Input(SIDE_NONE), section, alignment), 0);
    // A step far below the alignment's length is raised to a part of that length, and the
    // stations stop at their cap.
    RoadSection(section);
    StraightAlignment(alignment);
    intstep = 1e-13;
    EXPECT_EQ(Run(Input(SIDE_NONE), section, alignment), 0);
    EXPECT_TRUE(Said("Too many stations"));
}

TEST(ApplySectionHost, CommandAndLispFormsAnswer) {
    Host::Reset();
    Host::Command("(setvar \"FILEDIA\" 0)");
    ASSERT_EQ(Host::LoadApplication(HX_BINARY_DIR "/out/libormesa.so"), RTNORM) << Host::Transcript();
    Host::Feed({"4", "0,0", "200,200", "100,100,0", "0"});  // level ground by a flat cone
    Host::Command("OMBLD");
    Host::Call("(OMI_OPT \"intstep\" 1.0)");
    OmxTest::Polyline(0, {{{90, 101, 0}}, {{95, 102, 0}}, {{105, 102, 0}}, {{110, 101, 0}}});
    Host::Call("(setq s (ssget \"L\"))");
    OmxTest::Line({20, 50, 5}, {180, 50, 5});
    Host::Call("(setq a (ssget \"L\"))");
    EXPECT_EQ(Host::Call("(OMI_APSEC s (list 100.0 100.0) a 1 3 0 2)"), "nil");
    EXPECT_EQ(RoadTest::PolylineVertices(8).size(), 6u) << Host::Transcript();
    EXPECT_EQ(Host::Call("(OMI_APSEC s)"), "nil");                  // missing arguments
    EXPECT_EQ(Host::Call("(OMI_APSEC s (list 100.0 100.0) a 1 3 0 2 \"nosuch\")"), "nil");
    EXPECT_EQ(RoadTest::PolylineVertices(8).size(), 6u);
    // Typed: the surface, the section and its base, no end section, the alignment, all of
    // it, no settings, entities.
    Host::Feed({".", "crossing 89,100 111,103", "100,100", "No", "crossing 19,49 181,51", "", "No", "Entities"});
    Host::Command("APSEC");
    EXPECT_EQ(RoadTest::PolylineVertices(8).size(), 12u) << Host::Transcript();
    EXPECT_EQ(Host::Transcript().find("unknown function"), std::string::npos);
    EXPECT_EQ(Host::Transcript().find("not available"), std::string::npos);
    Host::Reset();
}

}  // namespace
