// The paint legend: the boundary values of every paint mode (own range, paint range, interval
// table, display units), the questions it asks or skips, the rows and texts it makes as
// entities (swatch polylines through the host command, TEXT entities, colours) and as
// temporary vectors.
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "contour_fixture.h"
#include "db_store.h"
#include "hxcore.h"
#include "ormesa/color_map.h"
#include "ormesa/paint_legend.h"
#include "ormesa/paint_mode.h"

using contourtest::HostFixture;
using hxtest::Host;

namespace {

using contourtest::ClearDrawing;
using contourtest::SetVar;

using contourtest::Text;
using contourtest::Texts;


std::string Fixed(double v, int decimals = 2) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
    return buffer;
}

std::string ValueText(int32_t k, int16_t grid) {
    char text[PaintLegendTextSize] = "";
    PaintLegendValueText(k, grid, text);
    return text;
}

// The host commands run, one text each.
std::vector<std::string> Commands() { return Host::RecordsOf("command"); }

class PaintLegend : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        SetVar("LUNITS", 2);
        SetVar("LUPREC", 2);
        IdentityColorMap(ColorRemap);
        SurfaceRecord* s = &WorkingSurface;
        CurrentSurface = s;
        const double points[6] = {0, 0, 100, 50, 50, 160};  // z 100 .. 160
        const double grid[6] = {0, 0, 90, 50, 50, 150};     // z 90 .. 150
        std::memcpy(s->Pextents, points, sizeof points);
        std::memcpy(s->Gextents, grid, sizeof grid);
        PaintMode = PAINT_ELEVATION;
        startcol = 10;
        ncolors = 6;
        blnkcolor = 7;
        usecrange = 0;
        UsePaintIntervals = 0;
        uselegend = 1;
    }
    void TearDown() override {
        PaintMode = PAINT_NONE;
        UsePaintIntervals = 0;
        HostFixture::TearDown();
    }
};

TEST_F(PaintLegend, BoundaryValuesOfEveryMode) {
    struct Case {
        int16_t mode;
        uint8_t range;
        int16_t grid;
        std::vector<double> expected;  // boundaries 0..N (N = 4)
    };
    ncolors = 4;
    cminv = 0.1;
    cmaxv = 0.5;
    const double deg = 180 / M_PI;
    const std::vector<Case> cases = {
        {PAINT_ELEVATION, 0, 0, {100, 115, 130, 145, 160}},          // the points' z range
        {PAINT_ELEVATION, 0, 1, {90, 105, 120, 135, 150}},           // the grid's z range
        {PAINT_SLOPE_PERCENT, 0, 0, {10, 20, 30, 40, 50}},           // rise over run in percent
        {PAINT_SLOPE_ANGLE, 0, 0, {0.1 * deg, 0.2 * deg, 0.3 * deg, 0.4 * deg, 0.5 * deg}},
        {PAINT_DIRECTION, 0, 0, {0, 90, 180, 270, 360}},
        {PAINT_VISIBILITY, 0, 0, {0, 22.5, 45, 67.5, 90}},
        {PAINT_SHADOW, 0, 1, {0, 22.5, 45, 67.5, 90}},
        {PAINT_OTHER_SURFACE, 0, 0, {0.1, 0.2, 0.3, 0.4, 0.5}},
        {PAINT_ELEVATION, 1, 0, {0.1, 0.2, 0.3, 0.4, 0.5}},          // the paint range instead
        {PAINT_SLOPE_PERCENT, 1, 0, {10, 20, 30, 40, 50}},
        {PAINT_DIRECTION, 1, 0, {18, 36, 54, 72, 90}},               // half-turns x 180
        {PAINT_LIGHT, 1, 0, {9, 18, 27, 36, 45}},                    // x 90
    };
    for (const Case& c : cases) {
        PaintMode = c.mode;
        usecrange = c.range;
        for (int32_t k = 0; k <= 4; ++k)
            EXPECT_EQ(ValueText(k, c.grid), Fixed(c.expected[k])) << "mode " << c.mode << " range " << int(c.range) << " k " << k;
        EXPECT_EQ(ValueText(9, c.grid), Fixed(c.expected[4]));  // beyond N: the top
    }
    // Slope angles at or beyond a right angle show as 90 degrees.
    PaintMode = PAINT_SLOPE_ANGLE;
    usecrange = 1;
    cmaxv = 2.0;
    EXPECT_EQ(ValueText(4, 0), "90.00");
    PaintMode = PAINT_ELEVATION;
    PaintLegendValueText(1, 0, nullptr);  // no buffer: nothing happens
}

TEST_F(PaintLegend, IntervalTableBoundsFromTheBottomRowUp) {
    ncolors = 3;
    usecrange = 1;
    UsePaintIntervals = 1;
    const double rows[3][2] = {{30, 40}, {20, 30}, {5, 20}};  // row 0 the highest
    for (int r = 0; r < 3; ++r) PaintIntervalTable[r][0] = rows[r][0], PaintIntervalTable[r][1] = rows[r][1];
    EXPECT_EQ(ValueText(0, 0), "5.00");
    EXPECT_EQ(ValueText(1, 0), "20.00");
    EXPECT_EQ(ValueText(2, 0), "30.00");
    EXPECT_EQ(ValueText(3, 0), "40.00");
    EXPECT_EQ(ValueText(-1, 0), "5.00");
    // Rows beyond the colour count hold the huge marker, shown unconverted.
    PaintMode = PAINT_VISIBILITY;
    PaintIntervalTable[0][1] = HUGE_VAL;
    EXPECT_EQ(ValueText(3, 0), Fixed(HUGE_VAL));
    // No colours: no table row is read; the paint range's lower end.
    ncolors = 0;
    EXPECT_EQ(ValueText(0, 0), Fixed(cminv * 90));
}

TEST_F(PaintLegend, NothingIsAskedWhenOff) {
    for (int which = 0; which < 3; ++which) {
        uselegend = which != 0;
        PaintMode = which == 1 ? PAINT_NONE : PAINT_ELEVATION;
        DrawMode = which == 2 ? DRAW_NOTHING : DRAW_ENTITIES;
        DrawPaintLegend(0);
    }
    EXPECT_EQ(Host::Transcript().find("First corner"), std::string::npos) << Host::Transcript();
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(Texts().empty());
}

TEST_F(PaintLegend, ElevationLegendAsEntities) {
    SetVar("CECOLOR", 3);
    Host::Feed({"0,0", "10,80", ""});  // window 10 x 80; the default height
    DrawPaintLegend(0);
    const std::string transcript = Host::Transcript();
    EXPECT_NE(transcript.find("Pick the window of the legend"), std::string::npos) << transcript;
    // N = 6, E = 0: row height 80 / 8 = 10; the rows start one row up. Default height
    // 0.075 x 80 = 6.
    EXPECT_NE(transcript.find("<6>"), std::string::npos) << transcript;
    const std::vector<Text> texts = Texts();
    ASSERT_EQ(texts.size(), 8u) << transcript;  // N + 1 boundaries and the title
    for (int k = 0; k <= 6; ++k) {
        EXPECT_EQ(texts[k].text, Fixed(100 + 10 * k));
        EXPECT_DOUBLE_EQ(texts[k].at[0], 3.25);  // right of the swatch column
        EXPECT_DOUBLE_EQ(texts[k].at[1], 10 + 10 * k);
        EXPECT_DOUBLE_EQ(texts[k].height, 5.5);
        EXPECT_EQ(texts[k].color, 10 + std::min(k, 5));  // the row colour; the top in the last
    }
    EXPECT_EQ(texts[7].text, "Elevation");
    EXPECT_DOUBLE_EQ(texts[7].at[1], 80);
    EXPECT_DOUBLE_EQ(texts[7].height, 6.6);
    EXPECT_EQ(texts[7].color, 10);
    // One filled bar per colour row and the title's underline.
    std::vector<std::string> bars;
    for (const std::string& c : Commands())
        if (c.find("POLYLINE") != std::string::npos) bars.push_back(c);
    ASSERT_EQ(bars.size(), 7u);
    EXPECT_NE(bars[0].find("_WIDTH"), std::string::npos) << bars[0];
    EXPECT_NE(bars[0].find("2.5"), std::string::npos) << bars[0];  // a quarter of the width
    EXPECT_NE(bars[6].find("0.0"), std::string::npos) << bars[6];
    EXPECT_EQ(Host::Variable("CECOLOR"), "3");  // the user's colour back
}

TEST_F(PaintLegend, IntervalLegendHasBlankBelowAndAboveRows) {
    ncolors = 2;
    usecrange = 1;
    UsePaintIntervals = 1;
    PaintIntervalTable[0][0] = 20, PaintIntervalTable[0][1] = 30;
    PaintIntervalTable[1][0] = 10, PaintIntervalTable[1][1] = 20;
    Host::Feed({"0,0", "20,85", "4"});  // N + 2 + E = 8.5 rows of 10
    DrawPaintLegend(1);
    const std::vector<Text> texts = Texts();
    ASSERT_EQ(texts.size(), 7u) << Host::Transcript();
    const std::vector<std::pair<std::string, double>> expected = {
        {"Blank Ranges", 15}, {"Below - 10.00", 30}, {"10.00", 40}, {"20.00", 50},
        {"30.00", 60}, {"Above - 30.00", 70}, {"Elevation", 85}};
    const std::vector<int> colors = {7, 9, 10, 11, 11, 12, 10};
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(texts[k].text, expected[k].first);
        EXPECT_DOUBLE_EQ(texts[k].at[1], expected[k].second) << texts[k].text;
        EXPECT_EQ(texts[k].color, colors[k]) << texts[k].text;
    }
    EXPECT_DOUBLE_EQ(texts.back().height, 4.4);  // 1.1 x the height asked
}

TEST_F(PaintLegend, VisibilityLegendAsVectorsAndWrappedColours) {
    const std::string txpane = HX_BINARY_DIR "/out/libtxpane.so";
    hxcore::SetSetting("SUPPORT", HX_BINARY_DIR "/out");
    DrawMode = DRAW_VECTORS;
    PaintMode = PAINT_VISIBILITY;
    startcol = 254;  // colours 254, 255, 1, 2
    ncolors = 4;
    auto& drawn = hxdb::Vectors().history;
    drawn.clear();
    Host::Feed({"100.5,0", "116.9,75", ""});  // E = 1.5: 7.5 rows of 10; swatch x 100.5 .. 104.6
    DrawPaintLegend(0);
    std::map<int, std::set<double>> columns;  // colour -> x of its swatch vectors
    std::map<int, std::set<double>> lows;     // colour -> lower ends
    for (const auto& v : drawn)
        if (v.from[0] == v.to[0] && v.to[1] - v.from[1] == 10) {
            columns[v.color].insert(v.from[0]);
            lows[v.color].insert(v.from[1]);
        }
    const std::set<double> xs = {100, 101, 102, 103};  // whole x from 100 up to, not including, 104
    EXPECT_EQ(columns[7], xs);  // the blank row
    EXPECT_EQ(lows[7], std::set<double>{10});
    EXPECT_EQ(lows[254], std::set<double>{25});
    EXPECT_EQ(lows[255], std::set<double>{35});
    EXPECT_EQ(lows[1], std::set<double>{45});
    EXPECT_EQ(lows[2], std::set<double>{55});
    EXPECT_TRUE(Texts().empty());
    if (!std::filesystem::exists(txpane)) GTEST_SKIP() << "the text application is not built";
    size_t strokes = 0;
    for (const auto& v : drawn) strokes += v.from[0] > 105;  // texts right of the swatches
    EXPECT_GT(strokes, 0u);
}

TEST_F(PaintLegend, FixedHeightStyleAsksNoHeight) {
    contourtest::UseFixedHeightStyle();
    Host::Feed({"0,0", "10,80"});
    DrawPaintLegend(0);
    EXPECT_EQ(Host::Transcript().find("Text height"), std::string::npos) << Host::Transcript();
    const std::vector<Text> texts = Texts();
    ASSERT_EQ(texts.size(), 8u);
    EXPECT_EQ(texts.back().text, "Elevation");
    // A cancelled corner ends the legend with nothing drawn.
    for (hst_name e; hst_entnext(nullptr, e) == RTNORM;) ASSERT_EQ(hst_entdel(e), RTNORM);
    Host::Feed({"0,0"});
    DrawPaintLegend(0);
    EXPECT_TRUE(Texts().empty());
}

}  // namespace
