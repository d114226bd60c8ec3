// Slope texts: reading in each unit, writing in the current unit, and the round trip of the
// text a prompt shows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ormesa/commands.h"
#include "ormesa/options.h"
#include "ormesa/slope.h"
#include "ormesa/surface.h"
#include "ormesa/tolerance.h"

namespace {

// The default value 7 matches no expected result in ParseInEachUnit, so a parse that failed to
// write the value would show there.
SlopeSetting Make(int16_t unit, const char* text, double value = 7) {
    SlopeSetting s{};
    s.unit = unit;
    std::snprintf(s.text, sizeof s.text, "%s", text);
    s.value = value;
    return s;
}

// The unit is a global option that these tests change, so it is put back to 0 even after a failed
// assertion.
struct SlopeFixture : ::testing::Test {
    void SetUp() override { ResetOptions(); }
    void TearDown() override { slpunit = 0; }
};

}  // namespace

TEST_F(SlopeFixture, ParseInEachUnit) {
    struct Case {
        int16_t unit;
        const char* text;
        int result;
        double value;
        // ParseSlopeText rewrites the setting's text in place, for refused input too: "90.5"
        // degrees returns 1 and leaves the value 0 and the text "0".
        const char* rewritten;
    } cases[] = {
        {SLOPE_DEGREES, "  45abc", 0, 1.0, "45."},
        {SLOPE_DEGREES, "", 0, 0.0, "0"},
        {SLOPE_DEGREES, "90.5", 1, 0.0, "0"},
        {SLOPE_DEGREES, "90", 1, 0.0, "0"},  // the tangent of 90 degrees is refused
        {SLOPE_DEGREES, "-90", 1, 0.0, "0"},
        {SLOPE_PERCENT, "50", 0, 0.5, "50."},
        {SLOPE_PERCENT, "", 0, 0.0, "0"},
        {SLOPE_PLAIN, "2.5", 0, 2.5, "2.5"},
        {SLOPE_RATIO, "2:1", 0, 0.5, "2:1"},      // run : rise, kept as typed
        {SLOPE_RATIO, "::4 : 3", 0, 0.75, "::4 : 3"},
        {SLOPE_RATIO, "1.0:1.0", 0, 1.0, "1.0:1.0"},
        {SLOPE_RATIO, "3", 0, 0.0, "3"},          // no rise: 0
    };
    // Percent divides by 100, so "50" gives 0.5. A ratio is rise over run with stray leading
    // colons skipped, so "::4 : 3" gives 3 / 4 = 0.75.
    for (const Case& c : cases) {
        SlopeSetting s = Make(c.unit, c.text);
        EXPECT_EQ(ParseSlopeText(&s), c.result) << c.text;
        EXPECT_NEAR(s.value, c.value, 1e-12) << c.text;
        EXPECT_STREQ(s.text, c.rewritten) << c.text;
    }
}

// Unlike a refused angle, a refused ratio keeps the old value and only empties the text. A missing
// or zero run is refused, whereas a missing rise is accepted as slope 0.
TEST_F(SlopeFixture, RatioWithoutRunIsRefused) {
    for (const char* text : {"", "0:1", ":0:5", "abc"}) {
        SlopeSetting s = Make(SLOPE_RATIO, text, 0.25);
        EXPECT_EQ(ParseSlopeText(&s), 1) << text;
        EXPECT_EQ(s.value, 0.25) << text;
        EXPECT_STREQ(s.text, "") << text;
    }
}

TEST_F(SlopeFixture, UnknownUnitChangesNothing) {
    SlopeSetting s = Make(9, "12", 3);
    EXPECT_EQ(ParseSlopeText(&s), 0);
    EXPECT_EQ(s.value, 3);
    EXPECT_STREQ(s.text, "12");
}

TEST_F(SlopeFixture, ShownTextReadsBackAsTheSameValue) {
    for (int16_t unit = 0; unit <= 3; ++unit) {
        for (double value : {0.5, 1.0, 0.125, 2.0, -0.25, 0.0, 1.0 / 3}) {
            slpunit = unit;
            SlopeSetting s{};
            s.value = value;
            RefreshSlopeText(&s);
            // Parsing may rewrite the text, so it works on a copy and the failure messages still
            // show what was written.
            SlopeSetting back = s;
            ASSERT_EQ(ParseSlopeText(&back), 0) << unit << " " << s.text;
            EXPECT_NEAR(back.value, value, 1e-12) << unit << " " << s.text;
        }
    }
    slpunit = SLOPE_RATIO;
    SlopeSetting s{};
    // The run is written as 1 / value against a rise of 1, so 0.5 gives "2 : 1". Slope 0 has no
    // such run and is written as "1 : 0", which reads back as 0.
    s.value = 0.5;
    RefreshSlopeText(&s);
    EXPECT_STREQ(s.text, "2 : 1");
    s.value = 0.0;
    RefreshSlopeText(&s);
    EXPECT_STREQ(s.text, "1 : 0");
    s.value = 0.3;
    RefreshSlopeText(&s);
    EXPECT_STREQ(s.text, "3.33333333333333 : 1");
}

TEST_F(SlopeFixture, FormatKeepsTheTextOfTheCurrentUnit) {
    slpunit = SLOPE_PERCENT;
    SlopeSetting s = Make(SLOPE_PERCENT, "whatever", 0.5);
    char out[SlopeTextSize];
    FormatSlopeText(&s, out);
    EXPECT_STREQ(out, "whatever");
    s.unit = SLOPE_PLAIN;
    FormatSlopeText(&s, out);
    EXPECT_STREQ(out, "50.");
    slpunit = SLOPE_DEGREES;
    FormatSlopeText(&s, out);
    EXPECT_STREQ(out, "26.56505117707799");
    FormatSlopeText(nullptr, out);  // writes nothing, no crash
}

TEST_F(SlopeFixture, RefreshFollowsTheOptionsAndRepairsTheUnit) {
    // One bad unit lies above the range and one below; both fall back to unit 0, degrees, where
    // slope 1 reads 45.
    for (int16_t bad : {7, -1}) {
        slpunit = bad;
        SlopeSetting s{};
        s.value = 1;
        RefreshSlopeText(&s);
        EXPECT_EQ(slpunit, 0);
        EXPECT_EQ(s.unit, 0);
        EXPECT_STREQ(s.text, "45.");
    }
    // Only a setting whose value differs from its option is rewritten. The checks on entry 1 need
    // it to arrive as plain "1.0", which nothing in this test sets.
    slpunit = SLOPE_PERCENT;
    intslpupr = 0.5;
    RefreshSlopeTexts();
    EXPECT_EQ(SlopeSettings[0].value, 0.5);
    EXPECT_EQ(SlopeSettings[0].unit, SLOPE_PERCENT);
    EXPECT_STREQ(SlopeSettings[0].text, "50.");
    EXPECT_EQ(SlopeSettings[1].unit, SLOPE_PLAIN);  // value equal to its option: untouched
    EXPECT_STREQ(SlopeSettings[1].text, "1.0");
}

TEST(ComparePoints2D, OrdersByXThenY) {
    const double a[2] = {1, 5}, b[2] = {1, 2}, c[2] = {0, 9}, d[2] = {1, 0};
    EXPECT_EQ(ComparePoints2D(a, b), 1);
    // The smaller x decides although c has the larger y.
    EXPECT_EQ(ComparePoints2D(c, d), -1);
    EXPECT_EQ(ComparePoints2D(a, a), 0);
}

TEST(SurfaceTolerance, FromThePointExtentsOrTheView) {
    ResetOptions();
    SurfaceRecord s{};
    s.PCount = 3;
    const double extents[6] = {100, 200, 0, 110, 220, 5};
    std::memcpy(s.Pextents, extents, sizeof extents);
    SurfaceRecord* saved = CurrentSurface;
    CurrentSurface = &s;
    // The 30 is the x extent plus the y extent, 10 + 20; the z extent of 5 plays no part. The
    // result is a squared length, 0.015 * 0.015 = 0.000225.
    EXPECT_DOUBLE_EQ(SurfaceTolerance(), (0.0005 * 30) * (0.0005 * 30));
    s.PCount = 0;  // no TIN points: the view height decides
    EXPECT_DOUBLE_EQ(SurfaceTolerance(), (0.0005 * GetViewSize()) * (0.0005 * GetViewSize()));
    // The record is local to this test, so the global pointer must not outlive it.
    CurrentSurface = saved;
}
