// The surface views: the zoom window with its least margin, the plan view, the camera view
// (refused off the surface and for one point picked twice), and the camera dialog.
#include <string>
#include <vector>

#include "contour_fixture.h"
#include "ormesa/dialogs.h"
#include "ormesa/options.h"
#include "ormesa/surface_view.h"
#include "ormesa/view_commands.h"

using hxtest::Host;

namespace {

class SurfaceView : public contourtest::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        // 50 wide, 500 high, z from 0 to 6: a margin of 10 everywhere.
        contourtest::MakeGrid(5, 50, 0, 0, 10, [](double x, double y) { return (x + y) / 100; });
    }
    static std::vector<std::string> Commands() { return Host::RecordsOf("command"); }
};

TEST_F(SurfaceView, ZoomWindowHasTheLeastMarginOnEveryAxis) {
    const size_t before = Commands().size();
    ZoomToSurface();
    const std::vector<std::string> after = Commands();
    ASSERT_GT(after.size(), before);
    std::string all;
    for (size_t k = before; k < after.size(); ++k) all += after[k] + "\n";
    EXPECT_NE(all.find("-10"), std::string::npos) << all;
    EXPECT_NE(all.find("510"), std::string::npos) << all;
    EXPECT_NE(all.find("60"), std::string::npos) << all;
}

TEST_F(SurfaceView, CameraViewNeedsTwoDistinctPointsOnTheSurface) {
    drbase = 2;
    camheight = 10;
    double off[3] = {-100, 5, 0}, on[3] = {20, 20, 0};
    EXPECT_EQ(SetViewFromPoints(off, on), 0);
    EXPECT_EQ(drbase, 2);
    double a[3] = {20, 20, 0}, b[3] = {20, 20, 0};
    EXPECT_EQ(SetViewFromPoints(a, b), 0) << "the same point twice";
    double camera[3] = {10, 10, 0}, target[3] = {40, 400, 0};
    EXPECT_EQ(SetViewFromPoints(camera, target), RTNORM) << Host::Transcript();
    EXPECT_NEAR(camera[2], 0.2 + 10, 1e-6);
    EXPECT_NEAR(target[2], 4.4 + 10, 1e-6);
    const std::string dir = Host::Variable("VIEWDIR");
    EXPECT_NE(dir.find("-30"), std::string::npos) << dir;
    EXPECT_EQ(drbase, 2);
}

TEST_F(SurfaceView, CameraDialogSetsHeightAndLens) {
    EXPECT_EQ(SetCam(), 0) << "no command-line form";
    ASSERT_TRUE(LoadDialogFiles());
    DialogsOn = 1;
    Host::Feed({"set cam_ht 4.5", "set cam_lens 50", "ok"});
    EXPECT_EQ(SetCam(), 1);
    EXPECT_EQ(camheight, 4.5);
    EXPECT_EQ(camlens, 50);
    Host::Feed({"set cam_ht abc", "cancel"});
    SetCam();
    EXPECT_EQ(camheight, 4.5);
    UnloadDialogFiles();
    DialogsOn = 0;
}

}  // namespace

namespace {

TEST(ViewsHost, TypedAndLispFormsAnswer) {
    Host::Reset();
    Host::Command("(setvar \"FILEDIA\" 0)");
    ASSERT_EQ(Host::LoadApplication(HX_BINARY_DIR "/out/libormesa.so"), RTNORM) << Host::Transcript();
    for (const char* typed : {"SZOOM", "SPLAN", "SVIEW", "SETCAM", "SWAPPOLY", "PFILL"}) {
        Host::Feed({"", "", ""});
        Host::Command(typed);
    }
    for (const char* lisp : {"(OMI_SZOOM \".\")", "(OMI_SPLAN \".\")", "(OMI_SVIEW \".\" '(0 0) '(1 1))", "(OMI_SZOOM)",
                             "(OMI_SVIEW \".\" 3)", "(OMI_SZOOM 5)"})
        Host::Call(lisp);
    EXPECT_NE(Host::Transcript().find("Camera point"), std::string::npos) << Host::Transcript();
    EXPECT_NE(Host::Transcript().find("Fill colour"), std::string::npos) << Host::Transcript();
    EXPECT_EQ(Host::Transcript().find("nknown"), std::string::npos) << Host::Transcript();
    EXPECT_EQ(Host::Transcript().find("not available"), std::string::npos) << Host::Transcript();
    Host::Reset();
}

}  // namespace
