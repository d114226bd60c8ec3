// Posting settings and elevation tracking: the dialog's placement tiles, offset, alignment,
// height and rotation (edited and picked, cancelled and accepted), a text style of fixed
// height, the command-line form, POST using the settings (texts read back with ezdxf at the
// points' elevations); the elevation under scripted cursor moves, snapping, the marker in XOR
// ink, the query method the surface can answer, and the typed forms in the host.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../modelling/grid_fixture.h"
#include "contour_fixture.h"
#include "db_store.h"
#include "hxdialog_runs.h"
#include "ormesa/dialogs.h"
#include "ormesa/point_posting.h"
#include "ormesa/tracking.h"

namespace {

using contourtest::SetVar;
using contourtest::Text;
using contourtest::Texts;
using hxtest::Host;

const hxdialog::TileState& Tile(const std::vector<hxdialog::TileState>& tiles, const char* key) {
    static const hxdialog::TileState none;
    const hxdialog::TileState* t = hxdialog::FindTile(tiles, key);
    return t ? *t : none;
}

class PostSettingsTest : public contourtest::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        Posting = PostingSettings{};
        SetVar("TEXTSIZE", 2.0);
        ASSERT_TRUE(LoadDialogFiles());
        DialogsOn = 1;
    }
    void TearDown() override {
        UnloadDialogFiles();
        DialogsOn = 0;
        HostFixture::TearDown();
    }
    static double TextSize() {
        hst_resbuf v{};
        hst_getvar("TEXTSIZE", &v);
        return v.resval.rreal;
    }
};

TEST_F(PostSettingsTest, TilesSetThePlacementAndOnlyOkTheOffset) {
    // A placement tile: the alignment greyed, the placement kept by OK.
    Host::Feed({"pick pst_cm 5 5", "ok"});
    EXPECT_EQ(SetupPost(), RTNORM);
    const auto& runs = hxdialog::Runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(Tile(runs[0].initial, "pst_pover").mode, 0);  // free offset at load
    EXPECT_EQ(Tile(runs[0].final, "pst_pover").mode, 1);
    EXPECT_EQ(Posting.PostJustification, POST_CENTRE_MIDDLE);
    EXPECT_EQ(Tile(runs[0].initial, "pst_style").value, "STANDARD");
    // The first tile pictured: its fill, the sample text and the cross at 3/4 of it.
    const std::vector<std::string>& image = Tile(runs[0].initial, "pst_tl").image;
    ASSERT_GE(image.size(), 4u);
    EXPECT_EQ(image.front(), "fill 0 0 40 30 5");
    EXPECT_EQ(image[image.size() - 2], "vector 30 22 32 24 2");
    EXPECT_EQ(image.back(), "vector 32 22 30 24 2");

    // Typing a negative x: free offset, right alignment; cancel keeps the old offset.
    Host::Feed({"set pst_offx -3", "cancel"});
    EXPECT_EQ(SetupPost(), RTCAN);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(Tile(runs[1].final, "pst_ra").value, "1");
    EXPECT_EQ(Tile(runs[1].final, "pst_pover").mode, 0);
    EXPECT_EQ(Posting.PostJustification, POST_FREE_OFFSET);  // tiles act at once
    EXPECT_EQ(postoff[0], 1);

    // OK puts the offset and the alignment in force; height and rotation typed.
    Host::Feed({"set pst_offx -3", "set pst_height 0", "set pst_height 2.5", "set pst_rot 45", "ok"});
    EXPECT_EQ(SetupPost(), RTNORM);
    EXPECT_EQ(Tile(runs[2].final, "pst_height").value, "2.5");
    EXPECT_EQ(postoff[0], -3);
    EXPECT_EQ(Posting.PostAlign, 2);
    EXPECT_EQ(Posting.PostHeight, 2.5);
    EXPECT_EQ(Posting.PostRotation, 45);
    EXPECT_EQ(TextSize(), 2.5);
}

TEST_F(PostSettingsTest, PicksBringTheDialogBack) {
    // The offset from two points, the rotation as an angle, the height as a distance.
    Host::Feed({"press pst_pick", "0,0,0", "2,-1,0.5", "press pst_rtpick", "45", "press pst_htpick", "0", "3", "ok"});
    EXPECT_EQ(SetupPost(), RTNORM);
    const auto& runs = hxdialog::Runs();
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(Tile(runs[1].initial, "pst_la").value, "1");
    EXPECT_EQ(Tile(runs[1].initial, "pst_offz").value, "0.5");
    EXPECT_EQ(postoff[0], 2);
    EXPECT_EQ(postoff[1], -1);
    EXPECT_EQ(postoff[2], 0.5);
    EXPECT_EQ(Posting.PostJustification, POST_FREE_OFFSET);
    EXPECT_NEAR(Posting.PostRotation, 45, 1e-12);
    EXPECT_EQ(Posting.PostHeight, 3);  // 0 is refused by the prompt

    // A cancelled pick ends the command as accepted, with the values entered so far.
    Host::Feed({"set pst_offy 4", "press pst_htpick", "^C"});
    EXPECT_EQ(SetupPost(), RTNORM);
    EXPECT_EQ(runs.size(), 5u);
    EXPECT_EQ(postoff[1], 4);
    EXPECT_EQ(Posting.PostHeight, 3);
}

TEST_F(PostSettingsTest, FixedHeightStyleGreysTheHeight) {
    contourtest::UseFixedHeightStyle();
    Host::Feed({"set pst_height 7", "ok"});
    EXPECT_EQ(SetupPost(), RTNORM);
    const auto& runs = hxdialog::Runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(Tile(runs[0].initial, "pst_style").value, "FIXED - 2.5");
    EXPECT_EQ(Tile(runs[0].initial, "pst_ht").mode, 1);
    EXPECT_NE(runs[0].events.front().find("refused"), std::string::npos);
    EXPECT_EQ(Posting.PostHeight, 2.5);
    EXPECT_EQ(TextSize(), 2);  // not written
}

TEST_F(PostSettingsTest, CommandLineFormAndPostUsesTheSettings) {
    DialogsOn = 0;
    Host::Feed({"10,10,0", "11,12,2", "1.5", "90"});
    EXPECT_EQ(SetupPost(), RTNORM);
    EXPECT_NE(Host::Transcript().find("Text style: STANDARD"), std::string::npos) << Host::Transcript();
    EXPECT_EQ(postoff[0], 1);
    EXPECT_EQ(postoff[1], 2);
    EXPECT_EQ(postoff[2], 2);
    EXPECT_EQ(Posting.PostHeight, 1.5);
    EXPECT_NEAR(Posting.PostRotation, 90, 1e-12);
    EXPECT_EQ(TextSize(), 1.5);
    // A failing prompt ends the command; what was set stays.
    Host::Feed({"3,3,3", "^C"});
    EXPECT_EQ(SetupPost(), RTCAN);
    EXPECT_EQ(postoff[0], 1);

    // POST with these settings: the offset lifted by its z above the point's elevation.
    SurfaceRecord* s = &WorkingSurface;
    CurrentSurface = s;
    s->Points = static_cast<double*>(std::malloc(3 * sizeof(double)));
    const double p[3] = {10, 20, 5.25};
    std::memcpy(s->Points, p, sizeof p);
    s->PointCount = s->PCount = 1;
    PostPoints();
    const std::vector<Text> texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].at[0], 11);
    EXPECT_EQ(texts[0].at[1], 22);
    EXPECT_EQ(texts[0].at[2], 7.25);
    EXPECT_DOUBLE_EQ(texts[0].rotation, M_PI / 2);
    EXPECT_EQ(texts[0].height, 1.5);
}

// ---- Elevation tracking ----

class Tracking : public gridfix::SurfaceTest {
protected:
    void SetUp() override {
        gridfix::SurfaceTest::SetUp();
        // z = x + y on a TIN over 0..20.
        ASSERT_EQ(gridfix::LoadTin(gridfix::LatticeOf(3, 3, 10, [](double x, double y) { return x + y - 23; })),
                  TIN_COMPLETE);
        dorder = 0;
        View(0, 0, 1);
    }
    static void View(double x, double y, double z) {
        hst_resbuf v{};
        v.restype = RT3DPOINT;
        v.resval.rpoint[0] = x, v.resval.rpoint[1] = y, v.resval.rpoint[2] = z;
        ASSERT_EQ(hxcore::SetVariable("VIEWDIR", &v), RTNORM);
    }
    static void Snap(int mode, double x, double y) {
        hst_resbuf v{};
        v.restype = RTSHORT;
        v.resval.rint = static_cast<int16_t>(mode);
        ASSERT_EQ(hst_setvar("SNAPMODE", &v), RTNORM);
        v.restype = RTPOINT;
        v.resval.rpoint[0] = x, v.resval.rpoint[1] = y;
        ASSERT_EQ(hst_setvar("SNAPUNIT", &v), RTNORM);
    }
    // Runs the command on "." with the scripted events; the status texts shown.
    static std::vector<std::string> Run(std::vector<std::string> events) {
        const size_t before = Host::RecordsOf("grtext").size();
        events.insert(events.begin(), ".");
        Host::Feed(events);
        trackz();
        const std::vector<std::string> all = Host::RecordsOf("grtext");
        return std::vector<std::string>(all.begin() + static_cast<long>(before), all.end());
    }
};

TEST_F(Tracking, StatusShowsTheElevationUnderTheCursor) {
    const std::vector<std::string> shown =
        Run({"key x", "move 5,5,0", "move 5,5,9", "move 15,5,0", "move 50,50,0", "pick 1,1,0", "key q", "move 2,2,0"});
    const std::vector<std::string> want = {"Elevation: -13", "Elevation: -3", "Elevation: off the surface", ""};
    EXPECT_EQ(shown, want);
    EXPECT_TRUE(hxdb::Vectors().history.empty());  // plan view: no marker
    EXPECT_EQ(drbase, 0);
}

TEST_F(Tracking, SnapRoundsHalvesAwayFromZero) {
    Snap(1, 2, 5);
    EXPECT_EQ(Run({"move 10,10,0", "move 0,0,0", "move 13,13,0", "move 10,0,0"}),
              (std::vector<std::string>{"Elevation: -4", "Elevation: -24", "Elevation: 4", "Elevation: -14", ""}));
    Host::Reset();
    Snap(1, 0, 5);  // a snap of 0: no rounding
    EXPECT_EQ(Run({"move 10,10,0"}), (std::vector<std::string>{"Elevation: -3", ""}));
}

TEST_F(Tracking, MarkerIsDrawnInXorInkAndTakenOffAgain) {
    View(1, -1, 1);
    Run({"move 5,5,0", "move 15,5,0", "move 15,5,4"});
    const auto& drawn = hxdb::Vectors().history;
    ASSERT_EQ(drawn.size(), 4u);  // draw, erase, draw, erase at the end of input
    for (const auto& v : drawn) EXPECT_EQ(v.color, -1);
    EXPECT_EQ(drawn[0].to[2], -13);
    EXPECT_TRUE(hxdb::Vectors().xorShown.empty());
}

TEST_F(Tracking, QueryMethodTheSurfaceCanAnswer) {
    drbase = 1;  // no grid: the TIN answers, and drbase comes back
    EXPECT_EQ(Run({"move 10,10,0"}), (std::vector<std::string>{"Elevation: -3", ""}));
    EXPECT_EQ(drbase, 1);
    FreeSurfaceData(&WorkingSurface);
    Host::Feed({"."});
    trackz();
    EXPECT_NE(Host::Transcript().find("No TIN, GRID, or TGRD on that surface"), std::string::npos)
        << Host::Transcript();
    EXPECT_EQ(drbase, 1);
}

// The typed forms with the add-on loaded into the host: tracking ends at the end of input,
// SETPOST with dialogs on and off, POST writing texts that ezdxf reads at the elevations.
TEST(PostingCommands, TrackzAndSetpostAnswerInTheHost) {
    const std::string bin = HX_BINARY_DIR "/out";
    if (!std::filesystem::exists(bin + "/libhxdxfport.so")) GTEST_SKIP() << "the DXF module is not built";
    if (!contourtest::HavePython("ezdxf")) GTEST_SKIP() << "python3-ezdxf is not installed";
    const std::string dir = std::string(HX_BINARY_DIR "/setpost_") + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/pts.om") << "0 0 10.5\n20 0 12.25\n20 20 14\n0 20 11\n";
    std::ofstream(dir + "/run.scr") << "@load ormesa\n@module hxdxfport\n(OMI_OML \"pts.om\" \"SITE\")\n"
                                       "(OMI_TIN 0 \"3\" \"A\" \"SITE\")\n"
                                       "TRACKZ\nSITE\nmove 10,5,0\nmove 12,4,0\npick 12,4,0\nmove 1,1,0\n"
                                       "(setvar \"FILEDIA\" 0)\nTD\nSETPOST\n0,0,0\n-1,2,3\n1.25\n30\n"
                                       "(OMI_POST \"SITE\" 2)\nDXFOUT\nsite\n";
    std::ofstream(dir + "/check.py") << R"(import sys
import ezdxf
doc = ezdxf.readfile(sys.argv[1])
texts = [e for e in doc.modelspace() if e.dxftype() == "TEXT"]
bad = 0
for t in texts:
    x, y, z = t.dxf.insert
    bad += abs(z - (float(t.dxf.text) + 3)) > 1e-9 or abs(t.dxf.height - 1.25) > 1e-12
    bad += abs(t.dxf.rotation - 30) > 1e-9 or t.dxf.get("halign", 0) != 0
print("texts", len(texts), "bad", bad)
)";
    const std::string out = contourtest::RunHostAndCheck(dir, "SITE.DXF");
    EXPECT_NE(out.find("texts 4 bad 0"), std::string::npos) << out;
    EXPECT_EQ(out.find("nknown"), std::string::npos) << out;
    EXPECT_EQ(out.find("not available"), std::string::npos) << out;
    std::filesystem::remove_all(dir);
}

}  // namespace
