// The surface manager driven through scripted dialog runs: the rows and the buttons the
// selection enables, operations with a constant and the rotate step, deleting, clearing,
// copying and the information dialog with its memory figure and renaming; the manager's
// lists; and the command in the host with dialogs on and off.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../modelling/grid_fixture.h"
#include "host/hst.h"
#include "hxad_test.h"
#include "hxdialog_runs.h"
#include "omopt_fixture.h"
#include "ormesa/commands.h"
#include "ormesa/dialogs.h"
#include "ormesa/manager_list.h"
#include "ormesa/messages.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/surface_manager.h"
#include "ormesa/surface_ops.h"
#include "ormesa/surface_select.h"

namespace {

using gridfix::LatticeOf;
using gridfix::LoadTin;
using hxdialog::DialogRun;
using hxdialog::FindTile;
using hxtest::Host;

double Slope(double x, double y) { return 2 * x + y; }

// Positions of operators in "srf_op".
constexpr int kPlus = 0, kZRotation = 27, kTranslateX = 28;

class SurfaceManager : public gridfix::SurfaceTest {
protected:
    void SetUp() override {
        gridfix::SurfaceTest::SetUp();
        ResetDialogState();
        ASSERT_TRUE(LoadDialogFiles());
        DialogsOn = 1;
        surfsort = 0;
    }
    void TearDown() override {
        UnloadDialogFiles();
        ResetDialogState();
        gridfix::SurfaceTest::TearDown();
    }
    // A named surface of n x n lattice points (z = 2x + y) with its TIN, appended.
    static SurfaceRecord* Make(const char* name, int n) {
        SurfaceRecord* r = NewSurfaceRecord();
        EXPECT_EQ(LoadTin(LatticeOf(n, n, 1.0, Slope), r), TIN_COMPLETE);
        SetStringField(&r->Name, name);
        r->Flags &= ~SURF_MODIFIED;
        InsertSurface(r, false);
        CurrentSurface = &WorkingSurface;
        return r;
    }
    // Runs the manager over the events.
    static void Run(const std::vector<std::string>& events) {
        Host::Feed(events);
        ManageSurfaces();
    }
    static std::vector<const DialogRun*> RunsOf(const std::string& key) {
        std::vector<const DialogRun*> runs;
        for (const DialogRun& run : hxdialog::Runs())
            if (run.key == key) runs.push_back(&run);
        return runs;
    }
    static const DialogRun& Last(const std::string& key) {
        const std::vector<const DialogRun*> runs = RunsOf(key);
        EXPECT_FALSE(runs.empty()) << key;
        return *runs.back();
    }
    static std::string Final(const std::string& dialog, const std::string& tile) {
        const hxdialog::TileState* t = FindTile(Last(dialog).final, tile);
        return t ? t->value : "(no tile)";
    }
    static bool Disabled(const std::vector<hxdialog::TileState>& tiles, const std::string& tile) {
        const hxdialog::TileState* t = FindTile(tiles, tile);
        return t && t->mode == 1;
    }
    static std::string Order() {
        std::string names = ".";
        for (const SurfaceRecord* r = WorkingSurface.Next; r; r = r->Next) names += std::string(" ") + r->Name;
        return names;
    }
};

TEST_F(SurfaceManager, RowsShowThePartsAndPruneEmptySurfaces) {
    LoadTin(LatticeOf(3, 3, 1.0, Slope));
    SurfaceRecord* a = Make("A", 4);
    CurrentSurface = a;
    GridSurface();
    CurrentSurface = &WorkingSurface;
    SurfaceRecord* b = Make("B", 3);  // breaklines only: pruned
    std::free(b->Points);
    b->Points = nullptr;
    b->Breaks = 1;
    Run({"cancel"});
    const hxdialog::TileState* list = FindTile(Last("surfop").initial, "srf_list");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rows.size(), 2u);
    EXPECT_EQ(list->rows[0], " .               \tP T   ");
    EXPECT_EQ(list->rows[1], " A               \tP TDG ");
    EXPECT_EQ(Order(), ". A");
    EXPECT_EQ(FindTile(Last("surfop").initial, "srf_op")->rows.at(kZRotation), "Z rotation");
    EXPECT_EQ(FindTile(Last("surfop").initial, "srf_op")->rows.size(), 32u);
}

TEST_F(SurfaceManager, SelectionEnablesTheButtons) {
    Make("A", 3);
    Make("B", 3);
    const struct {
        const char* event;
        std::vector<std::string> enabled, disabled;
    } cases[] = {
        {"select srf_list 1 2", {"srf_write", "srf_clear", "srf_del", "srf_cselect"}, {"srf_detail", "srf_csurf", "srf_move"}},
        {"select srf_list 2", {"srf_detail", "srf_csurf", "srf_move", "srf_write", "srf_del"}, {}},
        {"dump", {}, {"srf_detail", "srf_write", "srf_del", "srf_cselect"}},
    };
    for (const auto& c : cases) {
        Run({c.event, "cancel"});
        const std::vector<hxdialog::TileState>& tiles = Last("surfop").final;
        for (const std::string& key : c.enabled) EXPECT_FALSE(Disabled(tiles, key)) << c.event << " " << key;
        for (const std::string& key : c.disabled) EXPECT_TRUE(Disabled(tiles, key)) << c.event << " " << key;
    }
    // Selecting all of 100 surfaces takes the first 80 rows; clearing the selection drops it.
    for (int k = 0; k < 100; ++k) Make(("S" + std::to_string(k)).c_str(), 3);
    Run({"press srf_select_all", "cancel"});
    std::string first80;
    for (int k = 0; k < 80; ++k) first80 += (k ? " " : "") + std::to_string(k);
    EXPECT_EQ(Final("surfop", "srf_list"), first80);
    EXPECT_EQ(Manager.selected, 80);
    Run({"press srf_select_all", "press srf_cselect", "cancel"});
    EXPECT_TRUE(Disabled(Last("surfop").final, "srf_del"));
}

TEST_F(SurfaceManager, OperationsPutTheirResultIntoTheWorkingSurface) {
    SurfaceRecord* a = Make("A", 3);
    // A + 5 with the constant.
    Run({"select srf_surf1 1", "select srf_op " + std::to_string(kPlus), "press srf_cnstslct", "set srf_const 5",
         "press srf_do_op", "ok"});
    EXPECT_EQ(Final("surfop", "error"), "A + 5.00...done");
    ASSERT_EQ(WorkingSurface.PCount, 9u);
    for (uint32_t k = 0; k < 9; ++k) EXPECT_DOUBLE_EQ(WorkingSurface.Points[3 * k + 2], a->Points[3 * k + 2] + 5);
    // Translate X: a moved copy of A in "."; A unchanged.
    Run({"select srf_surf1 1", "select srf_op " + std::to_string(kTranslateX), "set srf_const 100", "press srf_do_op",
         "ok"});
    EXPECT_TRUE(Disabled(Last("surfop").final, "srf_surf2"));
    EXPECT_EQ(Final("surfop", "error"), "A Translate X 100.00...done");
    EXPECT_DOUBLE_EQ(WorkingSurface.Pextents[0], 100.0);
    EXPECT_DOUBLE_EQ(a->Pextents[0], 0.0);
    EXPECT_EQ(WorkingSurface.Name, nullptr);
}

TEST_F(SurfaceManager, RotationAsksForCentreAndAngle) {
    SurfaceRecord* a = Make("A", 3);
    const std::vector<std::string> choose = {"select srf_surf1 1", "select srf_op " + std::to_string(kZRotation),
                                             "press srf_do_op"};
    // Cancelled: nothing changes.
    std::vector<std::string> events = choose;
    events.insert(events.end(), {"cancel", "ok"});
    Run(events);
    EXPECT_EQ(RunsOf("surfop").size(), 2u);
    EXPECT_EQ(Last("surfrot").status, 0);
    EXPECT_EQ(WorkingSurface.Points, nullptr);
    // A quarter turn about (2, 0), the centre picked on the command line.
    events = choose;
    events.insert(events.end(), {"press pick_center", "2,0", "set rot_angle 90", "ok", "ok"});
    Run(events);
    EXPECT_EQ(RunsOf("surfrot").size(), 3u);
    EXPECT_EQ(FindTile(Last("surfrot").initial, "x_center")->value, "2.0000");
    EXPECT_EQ(FindTile(Last("surfop").initial, "error")->value, "A Z rotation...done");
    ASSERT_EQ(WorkingSurface.PCount, 9u);
    // (x, y) -> (2 - y, x - 2): the x range 0..2 becomes y -2..0, the y range 0..2 x 0..2.
    EXPECT_NEAR(WorkingSurface.Pextents[0], 0.0, 1e-9);
    EXPECT_NEAR(WorkingSurface.Pextents[1], -2.0, 1e-9);
    EXPECT_NEAR(WorkingSurface.Pextents[4], 0.0, 1e-9);
    EXPECT_DOUBLE_EQ(a->Pextents[1], 0.0);
    // The centre and angle are kept for the next run.
    Run({"select srf_op " + std::to_string(kZRotation), "press srf_do_op", "cancel", "cancel"});
    EXPECT_EQ(FindTile(Last("surfrot").initial, "rot_angle")->value, "90.0000");
}

TEST_F(SurfaceManager, DeleteFreesTheCurrentSurface) {
    LoadTin(LatticeOf(3, 3, 1.0, Slope));
    SurfaceRecord* a = Make("A", 3);
    Make("B", 3);
    ASSERT_EQ(ResolveSurface("A", 0), 0);
    ASSERT_EQ(CurrentSurface, a);
    Run({"select srf_list 1", "press srf_del", "ok"});
    EXPECT_EQ(Order(), ". B");
    EXPECT_EQ(CurrentSurface, &WorkingSurface);
    EXPECT_STREQ(curname, "");
    EXPECT_EQ(Final("surfop", "srf_current"), ".");
    // The row "." empties the working surface, which stays.
    Run({"select srf_list 0", "press srf_del", "ok"});
    EXPECT_EQ(WorkingSurface.Points, nullptr);
    EXPECT_EQ(Order(), ". B");
    // Positions past the end select nothing.
    Run({"set srf_list \"1 7 99\"", "press srf_del", "ok"});
    EXPECT_EQ(Order(), ".");
}

TEST_F(SurfaceManager, ClearPartsByTheirToggles) {
    SurfaceRecord* a = Make("A", 4);
    CurrentSurface = a;
    GridSurface();
    CurrentSurface = &WorkingSurface;
    std::free(a->Deriv);
    a->Deriv = static_cast<DerivRecord*>(std::calloc(16, kDerivRecordSize));
    // Breaklines switch on the points: points, breaklines, TIN and derivatives go; the grid
    // keeps the surface.
    Run({"select srf_list 1", "press srf_clear", "press srfc_pnts", "ok", "ok"});
    EXPECT_EQ(RunsOf("surfop").size(), 2u);  // opened again after clearing
    const DialogRun& clear = Last("surfclr");
    EXPECT_TRUE(Disabled(clear.initial, "srfc_brks"));
    EXPECT_TRUE(Disabled(clear.initial, "srfc_tgrd"));
    EXPECT_FALSE(Disabled(clear.initial, "srfc_derv"));
    EXPECT_EQ(FindTile(clear.final, "srfc_derv")->value, "1");
    EXPECT_EQ(FindTile(clear.final, "srfc_grid")->value, "0");
    EXPECT_EQ(a->Points, nullptr);
    EXPECT_EQ(a->TinRunEnds, nullptr);
    EXPECT_EQ(a->Deriv, nullptr);
    ASSERT_NE(a->Grid, nullptr);
    EXPECT_EQ(Order(), ". A");
    // Only the grid is left, so "All" stays usable; then A has nothing and leaves the list.
    Run({"select srf_list 1", "press srf_clear", "press srfc_all", "ok", "ok"});
    EXPECT_FALSE(Disabled(Last("surfclr").initial, "srfc_all"));
    EXPECT_EQ(Order(), ".");
    // Clearing a grid resets the gridding method and marks the surface modified.
    SurfaceRecord* g = Make("G", 4);
    CurrentSurface = g;
    GridSurface();
    CurrentSurface = &WorkingSurface;
    g->Flags &= ~SURF_MODIFIED;
    ASSERT_TRUE(g->Flags & SURF_GRID_TIN);
    Run({"select srf_list 1", "press srf_clear", "press srfc_grid", "ok", "ok"});
    EXPECT_EQ(g->Grid, nullptr);
    EXPECT_NE(g->TinRunEnds, nullptr);
    EXPECT_EQ(g->Flags & (SURF_GRID_TIN | SURF_MODIFIED), SURF_MODIFIED);
    Run({"select srf_list 1", "press srf_del", "ok"});
    // A cancelled dialog clears nothing.
    SurfaceRecord* b = Make("B", 3);
    Run({"select srf_list 1", "press srf_clear", "press srfc_all", "cancel", "ok"});
    EXPECT_NE(b->Points, nullptr);
    // Clearing the derivatives alone leaves the modified bit as it was.
    b->Deriv = static_cast<DerivRecord*>(std::calloc(9, kDerivRecordSize));
    Run({"select srf_list 1", "press srf_clear", "press srfc_derv", "ok", "ok"});
    EXPECT_EQ(b->Deriv, nullptr);
    EXPECT_EQ(b->Flags & SURF_MODIFIED, 0u);
    // A surface without points or grid: "All" is disabled.
    Run({"select srf_list 0", "press srf_clear", "cancel", "ok"});
    EXPECT_TRUE(Disabled(Last("surfclr").initial, "srfc_all"));
}

TEST_F(SurfaceManager, CopyUnderANewName) {
    SurfaceRecord* a = Make("A", 3);
    Make("C", 3);
    Run({"select srf_list 1", "press srf_move", "set srf_cnam b", "ok", "ok"});
    EXPECT_EQ(Order(), ". A C B");
    ASSERT_NE(FindSurface("B"), nullptr);
    EXPECT_EQ(FindSurface("B")->PCount, 9u);
    EXPECT_TRUE(FindSurface("B")->Flags & SURF_MODIFIED);
    // The same name in another case does nothing; a bad name is refused and emptied.
    size_t from = Host::Transcript().size();
    Run({"select srf_list 1", "press srf_move", "set srf_cnam a", "ok", "select srf_list 1", "press srf_move",
         "set srf_cnam \"no good\"", "ok", "ok"});
    EXPECT_EQ(Order(), ". A C B");
    EXPECT_EQ(Last("cpsrfnam").status, 0);
    EXPECT_NE(Host::Transcript().find(GetMsg(626) + 1, from), std::string::npos) << Host::Transcript();
    // "." overwrites the working surface with a nameless copy.
    LoadTin(LatticeOf(4, 4, 1.0, Slope));
    Run({"select srf_list 1", "press srf_move", "set srf_cnam .", "ok", "ok"});
    EXPECT_EQ(WorkingSurface.PCount, 9u);
    EXPECT_EQ(WorkingSurface.Name, nullptr);
    EXPECT_NE(WorkingSurface.Points, a->Points);
    // Copying onto the current surface: it gives way and "." becomes current.
    ASSERT_EQ(ResolveSurface("C", 0), 0);
    Run({"select srf_list 1", "press srf_move", "set srf_cnam c", "ok", "ok"});
    EXPECT_EQ(Order(), ". A B C");
    EXPECT_EQ(CurrentSurface, &WorkingSurface);
}

TEST_F(SurfaceManager, InformationShowsTheSurface) {
    // 100 points only: 220 + 24 x 100 bytes, and no TIN, triangle grid or grid.
    std::vector<double> pts = LatticeOf(10, 10, 1.0, Slope);
    WorkingSurface.Points = static_cast<double*>(std::malloc(pts.size() * sizeof(double)));
    std::copy(pts.begin(), pts.end(), WorkingSurface.Points);
    WorkingSurface.PointCount = WorkingSurface.PCount = 100;
    UpdateSurfaceExtents(&WorkingSurface);
    Run({"select srf_list 0", "press srf_detail", "ok", "ok"});
    const DialogRun& info = Last("surfinf");
    EXPECT_EQ(FindTile(info.initial, "srfi_mem")->value, "2620");
    EXPECT_EQ(FindTile(info.initial, "srfi_sname")->value, ".");
    EXPECT_EQ(FindTile(info.initial, "srfi_pntbk")->value, " 100 points");
    EXPECT_EQ(FindTile(info.initial, "xminmax")->value, "0.0, 9");
    for (const char* key : {"srfi_sname", "srfi_tin", "srfi_tgrd", "srfi_grid"})
        EXPECT_TRUE(Disabled(info.initial, key)) << key;
    // A named TIN: statistics computed for the dialog, slopes in percent, the area unit.
    SurfaceRecord* a = Make("A", 3);
    Make("B", 3);
    slpunit = 1;
    std::snprintf(arunit, sizeof arunit, "%s", "m2");
    Run({"select srf_list 1", "press srf_detail", "cancel", "ok"});
    const DialogRun& tin = Last("surfinf");
    EXPECT_FALSE(Disabled(tin.initial, "srfi_tin"));
    EXPECT_EQ(FindTile(tin.initial, "srfi_patin")->value, "(m2) 4");
    // z = 2x + y: every triangle has the slope atan(sqrt 5), 223.6 %.
    EXPECT_EQ(FindTile(tin.initial, "srfi_stin")->value, "223.6068 to 223.6068 %");
    // Renaming: a name another surface carries is refused; a free one keeps the list place
    // and leaves the modified bit alone.
    const size_t from = Host::Transcript().size();
    a->Flags &= ~SURF_MODIFIED;
    Run({"select srf_list 1", "press srf_detail", "set srfi_sname b", "ok", "ok"});
    EXPECT_STREQ(a->Name, "A");
    EXPECT_NE(Host::Transcript().find(GetMsg(626) + 1, from), std::string::npos);
    Run({"select srf_list 1", "press srf_detail", "set srfi_sname z", "set srfi_desc \"north slope\"",
         "set srfi_layer terrain", "ok", "ok"});
    EXPECT_STREQ(a->Name, "Z");
    EXPECT_STREQ(a->Desc, "north slope");
    EXPECT_STREQ(a->Layer, "TERRAIN");
    EXPECT_EQ(Order(), ". Z B");
    EXPECT_EQ(a->Flags & SURF_MODIFIED, 0u);
    // "Clear parts" from the information dialog opens it again with fresh values.
    Run({"select srf_list 1", "press srf_detail", "press srfi_cparts", "press srfc_tin", "ok", "cancel", "ok"});
    EXPECT_EQ(a->TinRunEnds, nullptr);
    EXPECT_TRUE(Disabled(Last("surfinf").initial, "srfi_tin"));
}

// Writing the selected surfaces to a surface file and reading it back; the file prompt
// default is the drawings' folder.
TEST_F(SurfaceManager, WriteAndReadASurfaceFile) {
    const std::string folder = std::string(HX_BINARY_DIR) + "/manager_" + std::to_string(::getpid());
    std::system(("mkdir -p " + folder).c_str());
    Host::Command("@env HXADDWG " + folder);
    Make("A", 3);
    Make("B", 4);
    Run({"select srf_list 1", "press srf_write", folder + "/a.omb", "ok"});
    EXPECT_TRUE(gridfix::Transcribed("OMB file written"));
    Run({"press srf_select_all", "press srf_del", "ok"});
    EXPECT_EQ(Order(), ".");
    Run({"press srf_read", folder + "/a.omb", "ok"});
    EXPECT_EQ(Order(), ". A");
    ASSERT_NE(FindSurface("A"), nullptr);
    EXPECT_EQ(FindSurface("A")->PCount, 9u);
    EXPECT_EQ(FindTile(Last("surfop").final, "srf_list")->rows.size(), 2u);
    // A cancelled file prompt reads nothing.
    Run({"press srf_read", "^C", "ok"});
    EXPECT_EQ(Order(), ". A");
    std::system(("rm -rf " + folder).c_str());
}

TEST_F(SurfaceManager, ListSelectionByPositions) {
    ListHeader* list = ListNew();
    for (int k = 0; k < 4; ++k) ListAppend(std::calloc(1, 4), list, nullptr, 0);
    ListSetSelection(list, "3 1 -1 x 4 2147483648 99", 4);
    EXPECT_EQ(ListCountSelected(list, 4), 2);
    EXPECT_EQ(ListFirstSelected(list, 4), ListNodeAt(1, list));
    EXPECT_EQ(ListNextSelected(ListNodeAt(1, list), 4), ListNodeAt(3, list));
    EXPECT_EQ(ListNodeAt(4, list), nullptr);
    ListSetSelection(list, "0", 4);
    EXPECT_EQ(ListCountSelected(list, 4), 1);
    ListFree(list);
}

// The command in the host: with dialogs off it says that it needs them.
class ManagerCommand : public LoadedAddin {
protected:
    ManagerCommand() : LoadedAddin(0) {}
};

TEST_F(ManagerCommand, AnswersWithDialogsOnAndOff) {
    Host::Command("DSOP");
    EXPECT_NE(Host::Transcript().find("works with dialogs only"), std::string::npos) << Host::Transcript();
    Host::Command("TD");
    Host::Feed({"cancel"});
    Host::Command("DSOP");
    int runs = 0;
    for (const DialogRun& run : hxdialog::Runs()) runs += run.key == "surfop";
    EXPECT_EQ(runs, 1) << Host::Transcript();
}

}  // namespace
