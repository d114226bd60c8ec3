// The surface views: the zoom window with its least margin, the plan view, the camera view
// (refused off the surface and for one point picked twice), the camera dialog, and the host's
// picture after each view on a surface drawn in the drawing.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "contour_fixture.h"
#include "ormesa/dialogs.h"
#include "ormesa/options.h"
#include "ormesa/surface_view.h"
#include "ormesa/view_commands.h"

using hxtest::Host;

namespace {

// Fixture for the tests that call the view functions directly in this process, with a grid already
// standing as the surface. Commands() returns the records the host keeps of the commands sent to
// it, so a test can check what a view function asked for.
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
    // The record may already hold commands from the setup, so only those added after this count
    // are examined.
    const size_t before = Commands().size();
    ZoomToSurface();
    const std::vector<std::string> after = Commands();
    ASSERT_GT(after.size(), before);
    std::string all;
    // The records are joined before searching, so the test does not depend on which one holds a
    // given coordinate.
    for (size_t k = before; k < after.size(); ++k) all += after[k] + "\n";
    // The grid spans 0 to 50 in x and 0 to 500 in y. With a margin of 10 the window runs from
    // (-10, -10) to (60, 510).
    EXPECT_NE(all.find("-10"), std::string::npos) << all;
    EXPECT_NE(all.find("510"), std::string::npos) << all;
    EXPECT_NE(all.find("60"), std::string::npos) << all;
}

TEST_F(SurfaceView, CameraViewNeedsTwoDistinctPointsOnTheSurface) {
    // A value set here so that the later checks can show that both a refused and a successful call
    // leave it as it was.
    drbase = 2;
    camheight = 10;
    double off[3] = {-100, 5, 0}, on[3] = {20, 20, 0};
    EXPECT_EQ(SetViewFromPoints(off, on), 0);
    EXPECT_EQ(drbase, 2);
    // Two separate arrays with equal values, so the refusal must come from comparing coordinates,
    // not addresses.
    double a[3] = {20, 20, 0}, b[3] = {20, 20, 0};
    EXPECT_EQ(SetViewFromPoints(a, b), 0) << "the same point twice";
    double camera[3] = {10, 10, 0}, target[3] = {40, 400, 0};
    EXPECT_EQ(SetViewFromPoints(camera, target), RTNORM) << Host::Transcript();
    // The call writes the eye height back into the caller's array: the surface at (10, 10) is 20 /
    // 100 = 0.2, and camheight adds 10.
    EXPECT_NEAR(camera[2], 0.2 + 10, 1e-6);
    // The target is raised by camheight too, so the line of sight follows the slope between the
    // two surface points: 440 / 100 = 4.4, plus 10.
    EXPECT_NEAR(target[2], 4.4 + 10, 1e-6);
    const std::string dir = Host::Variable("VIEWDIR");
    // VIEWDIR points from target to camera, so x is 10 - 40 = -30. The y part, -390, does not
    // contain this text and cannot satisfy the search by accident.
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
    // Cancel must discard the edited tile, so the height accepted before, 4.5, stays.
    Host::Feed({"set cam_ht abc", "cancel"});
    SetCam();
    EXPECT_EQ(camheight, 4.5);
    // Text that is not a number reads as 0.
    Host::Feed({"set cam_ht abc", "ok"});
    EXPECT_EQ(SetCam(), 1);
    EXPECT_EQ(camheight, 0);
    EXPECT_EQ(camlens, 30) << "the lens tile starts from the dialog file's value";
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
        // Empty answers stand ready for each command's prompts.
        Host::Feed({"", "", ""});
        Host::Command(typed);
    }
    // Besides complete calls, the list has forms without arguments and with a number in place of a
    // name or the points. Their results are not compared; only the transcript is checked.
    for (const char* lisp : {"(OMI_SZOOM \".\")", "(OMI_SPLAN \".\")", "(OMI_SVIEW \".\" '(0 0) '(1 1))", "(OMI_SZOOM)",
                             "(OMI_SVIEW \".\" 3)", "(OMI_SZOOM 5)"})
        Host::Call(lisp);
    EXPECT_NE(Host::Transcript().find("Camera point"), std::string::npos) << Host::Transcript();
    EXPECT_NE(Host::Transcript().find("Fill colour"), std::string::npos) << Host::Transcript();
    // Without its first letter the word matches both "Unknown" and "unknown".
    EXPECT_EQ(Host::Transcript().find("nknown"), std::string::npos) << Host::Transcript();
    EXPECT_EQ(Host::Transcript().find("not available"), std::string::npos) << Host::Transcript();
    Host::Reset();
}

}  // namespace

namespace {

// A surface of points on a plane, z = 100 + 0.02 x + 0.05 y, drawn as faces in hxhost; each
// view typed and as a LISP form, then pictured. The picture's checker gets, per picture, the
// view direction that should stand: camera minus target with both lifted onto the plane.
struct PlaneSurface {
    double x0, y0, dx, dy;
    // These count steps, not points: the loops that write the file include both ends, so 5 by 50
    // steps give 6 * 51 = 306 points.
    int nx, ny;
    double Z(double x, double y) const { return 100 + 0.02 * x + 0.05 * y; }
};

std::string Pt(double x, double y) {
    std::ostringstream s;
    s << x << ',' << y;
    return s.str();
}

// The point has no z, so the height has to come from the surface. The stream's default precision
// keeps six significant digits, enough for the coordinates used here.
std::string LispPt(double x, double y) {
    std::ostringstream s;
    s << "'(" << x << ' ' << y << ")";
    return s.str();
}

// Runs one host session for the plane in a folder of its own and returns the output, which the
// caller searches for a verdict on each picture.
std::string CheckViews(const std::string& tag, const PlaneSurface& p) {
    const std::string dir = std::string(HX_BINARY_DIR) + "/views_" + tag + "_" + std::to_string(::getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        std::ofstream points(dir + "/points.txt");
        for (int i = 0; i <= p.nx; ++i)
            for (int j = 0; j <= p.ny; ++j) {
                const double x = p.x0 + i * p.dx, y = p.y0 + j * p.dy;
                points << x << ' ' << y << ' ' << p.Z(x, y) << '\n';
            }
    }
    std::filesystem::copy_file(HX_SOURCE_DIR "/tests/display/view_picture.py", dir + "/check.py");
    // Camera and target inside the surface, and a point off it.
    const double cx = p.x0 + 0.2 * p.nx * p.dx, cy = p.y0 + 0.2 * p.ny * p.dy;
    // For the tall plane the camera is (10, 100) and the target (40, 350).
    const double tx = p.x0 + 0.8 * p.nx * p.dx, ty = p.y0 + 0.7 * p.ny * p.dy;
    const double ox = p.x0 - 1000, oy = p.y0;
    std::ostringstream d;
    // For the tall plane this gives -30 -250 -13.1, the last from 105.2 - 118.3.
    d << (cx - tx) << ' ' << (cy - ty) << ' ' << (p.Z(cx, cy) - p.Z(tx, ty));
    const std::string look = d.str();
    d.str("");
    d << (tx - cx) << ' ' << (ty - cy) << ' ' << (p.Z(tx, ty) - p.Z(cx, cy));
    const std::string back = d.str();
    // Zooming far from the surface first means that a following zoom or plan view that did nothing
    // would leave the surface out of its picture.
    const std::string away = "(command \"ZOOM\" \"W\" '(-90000 -90000 0) '(-80000 -80000 0))\n";
    // The order matters. The same-point and off-surface calls follow a good camera view, whose
    // direction must survive them. The view is then turned round, and tilted again before the
    // second plan view, so that each plan view starts from a slanted one.
    const std::string script = "@load ormesa\n(OMI_OML \"points.txt\" \"S\")\n(OMI_TIN 2 \"F\" \"N\" \"S\")\n" + away +
                               "SZOOM\nS\n@dump svg szoom_typed.svg\n" + away +
                               "(OMI_SZOOM \"S\")\n@dump svg szoom_lisp.svg\n"
                               "SVIEW\nS\n" + Pt(cx, cy) + "\n" + Pt(tx, ty) + "\n@dump svg sview_typed.svg\n"
                               "SVIEW\nS\n" + Pt(tx, ty) + "\n" + Pt(tx, ty) + "\n@dump svg sview_same.svg\n"
                               "(OMI_SVIEW \"S\" " + LispPt(ox, oy) + " " + LispPt(cx, cy) + ")\n@dump svg sview_off.svg\n"
                               "(OMI_SVIEW \"S\" " + LispPt(tx, ty) + " " + LispPt(cx, cy) + ")\n@dump svg sview_lisp.svg\n" +
                               away + "SPLAN\nS\n@dump svg splan_typed.svg\n"
                               "(OMI_SVIEW \"S\" " + LispPt(cx, cy) + " " + LispPt(tx, ty) + ")\n" + away +
                               "(OMI_SPLAN \"S\")\n@dump svg splan_lisp.svg\n";
    std::ofstream(dir + "/run.scr") << script;
    // Pictures and expected directions alternate, and the quotes keep the three numbers of a
    // direction together as one argument.
    const std::string args = "points.txt szoom_typed.svg '0 0 1' szoom_lisp.svg '0 0 1' sview_typed.svg '" + look +
                             "' sview_same.svg '" + look + "' sview_off.svg '" + look + "' sview_lisp.svg '" + back +
                             "' splan_typed.svg '0 0 1' splan_lisp.svg '0 0 1'";
    const std::string out = contourtest::RunHostAndCheck(dir, args);
    // The folder goes even when a picture is wrong, so the returned text is all that is left to
    // explain a failure.
    std::filesystem::remove_all(dir);
    return out;
}

TEST(ViewsPicture, SurfaceFillsTheViewAndTheCameraLooksAlongIt) {
    // 50 wide and 500 high (the least margin, 10, fills the height), then 400 wide and 100
    // high away from the origin (a margin of 40 fills the width).
    const struct {
        const char* tag;
        PlaneSurface plane;
    } cases[] = {{"tall", {0, 0, 10, 50, 5, 10}}, {"wide", {1000, 2000, 40, 20, 10, 5}}};
    for (const auto& c : cases) {
        const std::string out = CheckViews(c.tag, c.plane);
        // Each name must match a picture dumped by the script. Missing output fails the check as
        // well, since the "ok" text is then not found.
        for (const char* name : {"szoom_typed", "szoom_lisp", "sview_typed", "sview_same", "sview_off", "sview_lisp",
                                 "splan_typed", "splan_lisp"})
            EXPECT_NE(out.find(std::string(name) + ".svg ok"), std::string::npos) << c.tag << ' ' << name << "\n" << out;
    }
}

}  // namespace
