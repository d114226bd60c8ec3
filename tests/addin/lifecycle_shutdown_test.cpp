// The shut-down clean-up in process: the offer of the surface manager when a surface was
// modified, and what the clean-up leaves behind (no messages, dialogs off and unloaded, the
// working surface current); and the small services of the life cycle (view size, help).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hxad_test.h"
#include "hxdialog_runs.h"
#include "ormesa/boundary.h"
#include "ormesa/commands.h"
#include "ormesa/dialogs.h"
#include "ormesa/messages.h"
#include "ormesa/surface.h"

using hxtest::Host;

namespace {

class ShutDownOffer : public ::testing::Test {
protected:
    void SetUp() override {
        Host::Reset();
        ResetDialogState();
        ASSERT_EQ(LoadMessageFile(HX_BINARY_DIR "/out/msgfile.olb"), 1);
        ASSERT_TRUE(LoadDialogFiles());
        DialogsOn = 1;
    }
    void TearDown() override {
        WorkingSurface.Flags = 0;
        UnloadDialogFiles();
        ResetDialogState();
        FreeMessages();
        Host::Reset();
    }
    static int Runs(const std::string& key) {
        int n = 0;
        for (const hxdialog::DialogRun& run : hxdialog::Runs()) n += run.key == key;
        return n;
    }
    void ExpectCleanState() {
        EXPECT_EQ(MessageCount(), 0);
        EXPECT_EQ(DialogsOn, 0);
        EXPECT_FALSE(DialogFileLoaded(0));
        EXPECT_FALSE(DialogFileLoaded(1));
        EXPECT_EQ(CurrentSurface, &WorkingSurface);
    }
};

TEST_F(ShutDownOffer, ModifiedSurfaceOffersTheManager) {
    WorkingSurface.Flags |= SURF_MODIFIED;
    Host::Feed({"press IDOK", "ok"});
    ShutDown();
    ASSERT_EQ(Runs("surfexit"), 1);
    EXPECT_EQ(hxdialog::Runs()[0].status, 1);
    EXPECT_EQ(Runs("surfop"), 1) << Host::Transcript();
    ExpectCleanState();
}

TEST_F(ShutDownOffer, DecliningSkipsTheManager) {
    WorkingSurface.Flags |= SURF_MODIFIED;
    Host::Feed({"cancel"});
    ShutDown();
    EXPECT_EQ(Runs("surfexit"), 1);
    EXPECT_EQ(Runs("surfop"), 0);
    ExpectCleanState();
}

TEST_F(ShutDownOffer, NothingModifiedNoOffer) {
    ShutDown();
    EXPECT_EQ(Runs("surfexit"), 0);
    ExpectCleanState();
}

TEST_F(ShutDownOffer, DialogsOffNoOffer) {
    WorkingSurface.Flags |= SURF_MODIFIED;
    DialogsOn = 0;
    ShutDown();
    EXPECT_EQ(Runs("surfexit"), 0);
    ExpectCleanState();
}

// The active boundary lives until shut-down: its vertices are freed there, clipping is off.
TEST_F(ShutDownOffer, ActiveBoundaryIsFreed) {
    for (int k = 0; k < 2000; ++k) ASSERT_EQ(AppendBoundaryVertex(k, k % 7, 0), 0);
    ActiveBoundary.BoundaryClip = 1;
    ShutDown();
    EXPECT_EQ(ActiveBoundary.BoundaryPolygon.Vertices, nullptr);
    EXPECT_EQ(ActiveBoundary.BoundaryPolygon.Count, 0);
    EXPECT_EQ(ActiveBoundary.BoundaryClip, 0);
    ExpectCleanState();
}

}  // namespace

namespace {

TEST(LifeCycleServices, ViewSizeAndHelp) {
    Host::Reset();
    EXPECT_EQ(GetViewSize(), 9.0);  // the host's default view height
    EXPECT_EQ(ShowHelp("surfaces"), 1);
    std::vector<std::string> help = Host::RecordsOf("help");
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help[0], "revav.HLP command 257 key surfaces");
    Host::Reset();
}

}  // namespace
