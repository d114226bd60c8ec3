// Settings of the slope tools: the dialog "intslp" (its copies committed by OK only, the
// tiles that take effect at once, the enabling rule, a refused slope that keeps its value)
// and the command-line questions (slope 1 offered in the current unit, two different
// slopes stored, the spline bits).
#include <cmath>
#include <cstdlib>

#include "ormesa/slope.h"
#include "ormesa/slope_settings.h"
#include "road_fixture.h"

using hxtest::Host;

namespace {

class SlopeSettingsTest : public RoadTest {
public:
    void SetUp() override {
        RoadTest::SetUp();
        ResetSlopeTools();
        for (SlopeSetting& s : SlopeSettings) s = SlopeSetting{SLOPE_PLAIN, "1.0", 1.0};
    }
    void TearDown() override {
        ResetSlopeTools();
        for (SlopeSetting& s : SlopeSettings) s = SlopeSetting{SLOPE_PLAIN, "1.0", 1.0};
        RoadTest::TearDown();
    }
};

TEST_F(SlopeSettingsTest, DialogCommitsCopiesOnOkOnly) {
    DialogsOnWithFiles();
    slpunit = SLOPE_PERCENT;
    intstep = 2.5;
    // Clicking "slp_up" takes effect at once; the slope typed is dropped by cancel.
    Host::Feed({"press slp_up", "set int_slp_up 50", "set slp_step 4", "cancel"});
    IntSlpSetup();
    EXPECT_EQ(SlopeTools.set, 2);
    EXPECT_EQ(intslpupr, 1.0);
    EXPECT_EQ(intstep, 2.5);
    const hxdialog::DialogRun* run = LastRun("intslp");
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(TileValue(run->initial, "slp_units"), "Percent");
    EXPECT_EQ(TileValue(run->initial, "int_slp_dn"), "100.");
    EXPECT_EQ(TileValue(run->initial, "slp_step"), "2.5");
    EXPECT_EQ(TileValue(run->initial, "slp_astep"), "0");
    EXPECT_EQ(TileValue(run->initial, "slp_xspl"), "1");
    EXPECT_EQ(TileValue(run->initial, "slp_slin"), "1");
    EXPECT_EQ(TileMode(run->final, "int_slp_dn"), 1);  // up only now
    EXPECT_EQ(TileMode(run->final, "int_slp_up"), 0);
    // OK writes all eight options, the step and the corner toggle.
    Host::Feed({"press slp_both", "set int_slp_up 50", "set end_slp_dn2 25", "press corner_radial", "press slp_zspl", "ok"});
    IntSlpSetup();
    EXPECT_DOUBLE_EQ(intslpupr, 0.5);
    EXPECT_DOUBLE_EQ(endslpdnl, 0.25);
    EXPECT_EQ(SlopeTools.cornerRadial, 1);
    EXPECT_EQ(SlopeTools.splineBits, 2 | 4);
    EXPECT_EQ(std::string(SlopeSettings[0].text), "50.");
    // Typing 0 in the step switches it to Auto.
    Host::Feed({"set slp_step 0", "ok"});
    IntSlpSetup();
    EXPECT_EQ(intstep, 0);
    run = LastRun("intslp");
    EXPECT_EQ(TileMode(run->final, "slp_step"), 1);
    EXPECT_EQ(TileValue(run->final, "slp_astep"), "1");
}

TEST_F(SlopeSettingsTest, EnablingRuleOfTheSides) {
    DialogsOnWithFiles();
    const struct {
        const char* press;
        int side;
        int left, right;  // modes of the groups (0 enabled)
    } cases[] = {
        {"slp_nside", 0, 1, 1}, {"slp_pside", -1, 0, 1}, {"slp_rside", 1, 1, 0},
        {"slp_lside", 2, 0, 1}, {"slp_bside", 3, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.press);
        Host::Feed({std::string("press ") + c.press, "cancel"});
        IntSlpSetup();
        EXPECT_EQ(SlopeTools.side, c.side);
        const hxdialog::DialogRun* run = LastRun("intslp");
        EXPECT_EQ(TileMode(run->final, "left_slp"), c.left);
        EXPECT_EQ(TileMode(run->final, "right_slp"), c.right);
        EXPECT_EQ(TileMode(run->final, "int_slp_dn2"), c.left);
        EXPECT_EQ(TileMode(run->final, "end_slp_up"), c.right);
    }
}

TEST_F(SlopeSettingsTest, RefusedDegreeSlopeKeepsThePreviousValue) {
    DialogsOnWithFiles();
    slpunit = SLOPE_DEGREES;
    intslpdnr = 0.5;
    Host::Feed({"set int_slp_dn 95", "ok", "ok"});  // the alert, then the dialog
    IntSlpSetup();
    EXPECT_DOUBLE_EQ(intslpdnr, 0.5);
    EXPECT_NE(LastRun("om_alert_box"), nullptr);
    const hxdialog::DialogRun* run = LastRun("intslp");
    EXPECT_NEAR(std::atof(TileValue(run->final, "int_slp_dn").c_str()), std::atan(0.5) * 180 / 3.14159265358979, 1e-9);
}

TEST_F(SlopeSettingsTest, CommandLineOffersSlopeOneAndStoresBothEnds) {
    slpunit = SLOPE_PERCENT;
    intslpdnr = endslpdnr = 0;
    // Down only, right side; the start prompt offers 100 (slope 1), the end prompt the
    // start's answer; then Enter at the three spline questions.
    Host::Feed({"Down", "Right", "", "30", "", "", ""});
    IntSlpSetup();
    EXPECT_TRUE(Said("<100.0>")) << Host::Transcript();
    EXPECT_EQ(SlopeTools.set, 1);
    EXPECT_EQ(SlopeTools.side, 1);
    EXPECT_DOUBLE_EQ(intslpdnr, 1.0);
    EXPECT_DOUBLE_EQ(endslpdnr, 0.3);
    EXPECT_EQ(SlopeTools.splineBits, 7);
    // Both, two different up slopes; up start seeded from the down start when it is 0.
    intslpupr = 0;
    Host::Feed({"Both", "", "20", "40", "", "60", "Linear", "Spline", "^C"});
    IntSlpSetup();
    EXPECT_DOUBLE_EQ(intslpdnr, 0.2);
    EXPECT_DOUBLE_EQ(endslpdnr, 0.4);
    EXPECT_DOUBLE_EQ(intslpupr, 0.2);  // Enter took the seed from the down start
    EXPECT_DOUBLE_EQ(endslpupr, 0.6);
    EXPECT_EQ(SlopeTools.splineBits, 2);  // the cancelled third question leaves its bit 0
    EXPECT_EQ(SlopeTools.side, 1);        // Enter kept the side
    // A cancelled first question changes nothing.
    Host::Feed({"^C"});
    IntSlpSetup();
    EXPECT_EQ(SlopeTools.set, 3);
}

}  // namespace
