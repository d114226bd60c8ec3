// The section configuration dialogs: edits go into a work copy written back only at the main
// OK, invalid values are refused in the tile and at the OK, cancelling drops every edit, and
// the layer choice shows "Current" in the four layer tiles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hxad_test.h"
#include "hxdialog_runs.h"
#include "ormesa/dialogs.h"
#include "ormesa/export.h"
#include "ormesa/messages.h"
#include "ormesa/options.h"
#include "ormesa/sections.h"

OM_EXPORT int omtwod(void);

namespace {

using hxtest::Host;

class SectionSetup : public ::testing::Test {
protected:
    void SetUp() override {
        Host::Reset();
        oem = 0;
        ASSERT_EQ(LoadMessageFile(HX_BINARY_DIR "/out/msgfile.olb"), 1);
        ASSERT_TRUE(LoadDialogFiles());
        DialogsOn = 1;
        saved = SectionConfig;
    }
    void TearDown() override {
        SectionConfig = saved;
        UnloadDialogFiles();
        FreeMessages();
        Host::Reset();
    }
    static int Alerts(const char* text) {
        int n = 0;
        for (const std::string& r : Host::RecordsOf("dialog"))
            if (r.find(text) != std::string::npos) ++n;
        return n;
    }
    // The value of a tile when the last run of the dialog ended.
    static std::string FinalText(const std::string& dialog, const std::string& tile) {
        for (auto run = hxdialog::Runs().rbegin(); run != hxdialog::Runs().rend(); ++run) {
            if (run->key != dialog) continue;
            const hxdialog::TileState* t = hxdialog::FindTile(run->final, tile);
            return t ? t->value : "(no tile)";
        }
        return "(no run)";
    }
    SectionConfigRecord saved;
};

TEST_F(SectionSetup, EditsReachTheConfigurationOnlyAtOk) {
    SectionConfig.all_defaults = 0;
    SectionConfig.scaled_to_fit = 0;
    SectionConfig.auto_vert_range = 0;
    SectionConfig.horiz_mult = 2;
    SectionConfig.vert_max = 5;
    // A refused multiplier (alert closed), a new top, the graph dialog cancelled, main OK.
    Host::Feed({"press graph", "set horiz_mult 0", "ok", "set vert_max 120", "set vert_min nan", "cancel", "ok"});
    omtwod();
    EXPECT_EQ(SectionConfig.vert_max, 120);
    EXPECT_EQ(SectionConfig.horiz_mult, 2);
    EXPECT_EQ(SectionConfig.vert_min, saved.vert_min);
    EXPECT_GE(Alerts("om_alert_box"), 1);
    EXPECT_EQ(FinalText("om_graph_box", "horiz_mult"), "2.0000");

    // The same edit, the main dialog cancelled: nothing changes.
    Host::Feed({"press graph", "set vert_max 300", "ok", "cancel"});
    omtwod();
    EXPECT_EQ(SectionConfig.vert_max, 120);
}

TEST_F(SectionSetup, OkChecksKeepTheDialogOpen) {
    SectionConfig.all_defaults = 0;
    SectionConfig.auto_vert_range = 1;
    SectionConfig.vert_max = 10;
    // A fixed range whose bottom lies above its top: the main OK refuses (alert), cancel.
    Host::Feed({"press graph", "press auto_vert_range", "set vert_min 50", "ok", "ok", "ok", "cancel"});
    omtwod();
    EXPECT_EQ(SectionConfig.auto_vert_range, 1);
    EXPECT_EQ(SectionConfig.vert_min, saved.vert_min);
    // Equal values pass.
    Host::Feed({"press graph", "press auto_vert_range", "set vert_min 10", "ok", "ok"});
    omtwod();
    EXPECT_EQ(SectionConfig.auto_vert_range, 0);
    EXPECT_EQ(SectionConfig.vert_min, 10);
}

TEST_F(SectionSetup, LayerChoiceShowsCurrent) {
    SectionConfig.all_defaults = 0;
    SectionConfig.layer_2d_choice = 1;
    Host::Feed({"press graph_layers", "set layer_2d_choice curr_layer", "ok", "ok"});
    omtwod();
    EXPECT_EQ(SectionConfig.layer_2d_choice, 0);
    EXPECT_EQ(FinalText("om_layer_2d", "axes_layer"), "Current");
    EXPECT_EQ(FinalText("om_layer_2d", "logs_layer"), "Current");
}

}  // namespace
