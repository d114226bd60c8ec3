// The volume commands in the stand-in host with the add-on loaded: the typed forms through
// scripted runs of the volume dialog (and with dialogs off), the LISP forms with good and
// bad arguments, and the entity volumes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "host/hst.h"
#include "hxad_test.h"
#include "hxdialog_runs.h"
#include "ormesa/messages.h"
#include "volume_sums_fixture.h"

using hxtest::Host;

namespace {

const char* const Library = HX_BINARY_DIR "/out/libormesa.so";

// The text of a message without its leading line feeds.
std::string Body(int number) {
    std::string text = GetMsg(number);
    while (!text.empty() && (text[0] == '\n' || text[0] == '\r')) text.erase(0, 1);
    return text.substr(0, text.find('%'));
}

class VolumeCommands : public ::testing::Test {
protected:
    void SetUp() override {
        Host::Reset();
        LoadMessageFile(HX_BINARY_DIR "/out/msgfile.olb");
        dir = std::string(HX_BINARY_DIR) + "/volume_commands_" + std::to_string(::getpid());
        std::system(("mkdir -p '" + dir + "'").c_str());
    }
    void TearDown() override {
        Host::Reset();
        FreeMessages();
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    void Load(int filedia) {
        Host::Command("(setvar \"FILEDIA\" " + std::to_string(filedia) + ")");
        ASSERT_EQ(Host::LoadApplication(Library), RTNORM) << Host::Transcript();
    }
    // A named surface of z = slope x + level on a 6 x 6 lattice over [0, 10]^2.
    void Surface(const char* name, double slope, double level) {
        const std::string file = dir + "/" + name + ".txt";
        {
            std::ofstream out(file);
            for (int j = 0; j <= 5; ++j)
                for (int i = 0; i <= 5; ++i) out << 2 * i << ' ' << 2 * j << ' ' << slope * 2 * i + level << '\n';
        }
        Host::Call("(OMI_OML \"" + file + "\" \"" + name + "\")");
    }
    // What the command line got since `from`.
    static std::string Since(size_t from) { return Host::Transcript().substr(from); }
    static void NoUnknown(const std::string& said) {
        EXPECT_EQ(said.find("nknown"), std::string::npos) << said;
        EXPECT_EQ(said.find("not available"), std::string::npos) << said;
    }
    std::string dir;
};

// A closed square polyline from (x0, y0) to (x1, y1) at z 0.
void Square(double x0, double y0, double x1, double y1) {
    hst_name ignored;
    volfix::Polyline({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, ignored);
}

TEST_F(VolumeCommands, LispFormsReportAndRefuseBadArguments) {
    Load(0);
    Surface("TOP", 0, 3);
    Surface("BASE", 0, 1);
    Square(2, 2, 6, 6);
    const std::string report = Body(169);
    struct Case {
        const char* call;
        bool reports;
    };
    const Case cases[] = {
        {"(OMI_SVOL \"TOP\" \"N\" 0)", true},
        {"(OMI_SVOL \"top\" \"n\" 2 \"base\")", true},
        {"(OMI_SVOL)", false},
        {"(OMI_SVOL \"NOSUCH\" \"N\" 0)", false},
        {"(OMI_SVOL \"TOP\" \"N\" 2)", false},  // mode 2 without a bottom surface
        {"(OMI_SVOL \"TOP\" 7 0)", false},
        {"(OMI_AVOL \"n\" 0 2 0 \"TOP\" \"BASE\" (ssget \"X\"))", true},
        {"(OMI_AVOL \"N\" 0 1 1 \"TOP\" 0.5 (ssget \"X\"))", true},
        {"(OMI_AVOL \"N\" 0 0 0 \"TOP\")", false},  // no areas: the difference only
        {"(OMI_AVOL \"X\" 0 0 0 \"TOP\" (ssget \"X\"))", false},
        {"(OMI_AVOL \"N\" 4 0 0 \"TOP\" (ssget \"X\"))", false},
        {"(OMI_AVOL \"N\" 0 3 0 \"TOP\" (ssget \"X\"))", false},
        {"(OMI_AVOL \"N\" 0 0 2 \"TOP\" (ssget \"X\"))", false},
        {"(OMI_AVOL \"N\" 0 2 0 \"TOP\")", false},
        {"(OMI_AVOL \"N\" 0 1 0 \"TOP\")", false},
        {"(OMI_AVOL \"N\" 0 0 0 \"NOSUCH\" (ssget \"X\"))", false},
        {"(OMI_AVOL)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        const size_t from = Host::Transcript().size();
        EXPECT_EQ(Host::Call(c.call), "nil");
        const std::string said = Since(from);
        EXPECT_EQ(said.find(report) != std::string::npos, c.reports) << said;
        NoUnknown(said);
    }
    // 2 over [0, 10]^2, and 2 over the square of 16 inside it.
    size_t from = Host::Transcript().size();
    Host::Call("(OMI_SVOL \"TOP\" \"N\" 2 \"BASE\")");
    EXPECT_NE(Since(from).find("200.0000"), std::string::npos) << Since(from);
    from = Host::Transcript().size();
    Host::Call("(setq areas (ssget \"X\"))");
    const std::string length = Host::Call("(sslength areas)");
    Host::Call("(OMI_AVOL \"N\" 0 2 0 \"TOP\" \"BASE\" areas)");
    EXPECT_NE(Since(from).find("32.0000"), std::string::npos) << Since(from);
    EXPECT_EQ(Host::Call("(sslength areas)"), length);  // the caller's set is still there
}

TEST_F(VolumeCommands, EntityVolumesFromLispAndTyped) {
    Load(0);
    const double a[3] = {0, 0, 2}, b[3] = {1, 0, 2}, c[3] = {1, 1, 2}, d[3] = {0, 1, 2};
    volfix::Make(hst_buildlist(RTDXF0, "3DFACE", 10, a, 11, b, 12, c, 13, d, 0));
    EXPECT_EQ(Host::Call("(OMI_VOLUME (ssget \"X\"))"), "(2.0 0.0)");
    EXPECT_EQ(Host::Call("(OMI_VOLUME)"), "nil");
    EXPECT_EQ(Host::Call("(OMI_VOLUME \"faces\")"), "nil");
    EXPECT_EQ(Host::Call("(OMI_VOLUME (ssget \"X\") 0)"), "(2.0 0.0)");
    size_t from = Host::Transcript().size();
    Host::Feed({""});
    Host::Command("VOLUME");
    const std::string said = Since(from);
    EXPECT_NE(said.find("1 entities, 1 faces: cut 2.0000"), std::string::npos) << said;
    NoUnknown(said);
    // A polygon mesh of one row is refused: no result, neither typed nor from LISP.
    const double o[3] = {0, 0, 0};
    volfix::Make(hst_buildlist(RTDXF0, "POLYLINE", 66, 1, 10, o, 70, 16, 71, 1, 72, 2, 0));
    for (int k = 0; k < 2; ++k) volfix::Make(hst_buildlist(RTDXF0, "VERTEX", 10, o, 70, 64, 0));
    volfix::Make(hst_buildlist(RTDXF0, "SEQEND", 0));
    EXPECT_EQ(Host::Call("(OMI_VOLUME (ssget \"X\"))"), "nil");
    from = Host::Transcript().size();
    Host::Feed({""});
    Host::Command("VOLUME");
    EXPECT_NE(Since(from).find(Body(1751)), std::string::npos) << Since(from);
    EXPECT_EQ(Since(from).find("faces:"), std::string::npos) << Since(from);
    // A cancelled selection computes nothing.
    from = Host::Transcript().size();
    Host::Command("VOLUME");
    EXPECT_EQ(Since(from).find("faces"), std::string::npos);
}

TEST_F(VolumeCommands, TypedFormsWithoutDialogsSayTheDialogIsMissing) {
    Load(0);
    Surface("TOP", 0, 3);
    for (const char* command : {"SVOL", "AVOL", "BVOL"}) {
        SCOPED_TRACE(command);
        const size_t from = Host::Transcript().size();
        Host::Command(command);
        const std::string said = Since(from);
        EXPECT_NE(said.find(Body(732)), std::string::npos) << said;
        EXPECT_EQ(said.find(Body(169)), std::string::npos);
        NoUnknown(said);
    }
}

TEST_F(VolumeCommands, DialogRunsChooseSurfacesModeMethodAndReport) {
    Load(1);
    Surface("TOP", 0.5, 3);
    Surface("BASE", 0, 1);
    Square(2, 2, 6, 6);
    Square(0.5, 0.5, 9.5, 9.5);

    // SVOL: TOP (row 2: ".", "base", "top") minus BASE (row 1), the report to the file.
    size_t from = Host::Transcript().size();
    Host::Feed({"press tog_bot", "select vol_top 2", "select vol_bot 1", "press vol_tgrid", "press A", "ok"});
    Host::Command("SVOL");
    std::string said = Since(from);
    EXPECT_NE(said.find(Body(169)), std::string::npos) << said;
    EXPECT_NE(said.find(Body(1295)), std::string::npos) << said;
    NoUnknown(said);
    // 0.5 x + 2 over [0, 10]^2: 450.
    EXPECT_NE(said.find("450.0000"), std::string::npos) << said;
    ASSERT_FALSE(hxdialog::Runs().empty());
    const hxdialog::DialogRun& run = hxdialog::Runs().back();
    EXPECT_EQ(run.key, "surface_volume_box");
    ASSERT_NE(hxdialog::FindTile(run.initial, "vol_bot"), nullptr);
    EXPECT_EQ(hxdialog::FindTile(run.initial, "vol_bot")->mode, 1);     // mode 0: no bottom
    EXPECT_EQ(hxdialog::FindTile(run.final, "vol_bot")->mode, 0);
    EXPECT_EQ(hxdialog::FindTile(run.initial, "label_areas")->mode, 1);  // SVOL labels nothing
    EXPECT_EQ(hxdialog::FindTile(run.initial, "vol_tinder")->mode, 1);
    EXPECT_EQ(hxdialog::FindTile(run.initial, "vol_top")->rows, (std::vector<std::string>{".", "base", "top"}));
    // No surface has a grid or a tgrd: the press on the tgrd method was refused.
    EXPECT_EQ(hxdialog::FindTile(run.final, "vol_tgrid")->mode, 1);
    std::remove("_volume.txt");

    // A cancelled dialog computes nothing.
    from = Host::Transcript().size();
    Host::Feed({"select vol_top 2", "cancel"});
    Host::Command("SVOL");
    EXPECT_EQ(Since(from).find(Body(169)), std::string::npos);

    // AVOL: the inner square, on the command line only; the report numbers it 1.
    from = Host::Transcript().size();
    Host::Feed({"select vol_top 2", "press N", "ok", "WINDOW 1.5,1.5 6.5,6.5"});
    Host::Command("AVOL");
    said = Since(from);
    EXPECT_NE(said.find(Body(1312)), std::string::npos) << said;
    EXPECT_NE(said.find(Body(169)), std::string::npos) << said;
    EXPECT_EQ(said.find(Body(1295)), std::string::npos) << said;
    EXPECT_EQ(hxdialog::FindTile(hxdialog::Runs().back().initial, "label_areas")->mode, 0);
    // 0.5 x + 3 over [2, 6]^2: 16 x 5.
    EXPECT_NE(said.find("80.0000"), std::string::npos) << said;

    // BVOL: the large square within the boundary of the small one; a cancelled pick of the
    // boundary computes nothing, Enter computes without a boundary.
    from = Host::Transcript().size();
    Host::Feed({"select vol_top 2", "ok", "WINDOW 0,0 10,10", "2,4"});
    Host::Command("BVOL");
    said = Since(from);
    EXPECT_NE(said.find(Body(35)), std::string::npos) << said;
    EXPECT_NE(said.find("80.0000"), std::string::npos) << said;
    from = Host::Transcript().size();
    Host::Feed({"select vol_top 2", "ok", "WINDOW 0,0 10,10", ""});
    Host::Command("BVOL");
    said = Since(from);
    EXPECT_NE(said.find(Body(169)), std::string::npos) << said;
    NoUnknown(said);
}

TEST_F(VolumeCommands, ReportFileChosenInTheDialogAndOverlongNamesRefused) {
    Load(1);
    Surface("TOP", 0, 3);
    const std::string chosen = dir + "/site volumes";  // the extension is added
    const std::string overlong = dir + "/" + std::string(150, 'v') + ".txt";
    size_t from = Host::Transcript().size();
    Host::Feed({"press filename", overlong, "press filename", chosen, "select vol_top 1", "press A", "ok"});
    Host::Command("SVOL");
    const std::string said = Since(from);
    EXPECT_NE(said.find(Body(1700)), std::string::npos) << said;
    EXPECT_NE(said.find(chosen + ".TXT"), std::string::npos) << said;
    EXPECT_TRUE(std::ifstream(chosen + ".TXT").good());
    EXPECT_FALSE(std::ifstream(overlong).good());
    EXPECT_EQ(hxdialog::FindTile(hxdialog::Runs().back().final, "filename_txt")->value, chosen + ".TXT");
}

}  // namespace
