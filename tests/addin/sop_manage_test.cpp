// The management keywords of the surface-operation command: copies, moves and renames with
// the list order and the current surface they leave, deleting and clearing parts, the
// description and layer, the cell settings and the window, and writing and reading surface
// files through both forms of the command.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "../modelling/grid_fixture.h"
#include "host/hst.h"
#include "hxad_test.h"
#include "omopt_fixture.h"
#include "ormesa/messages.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/surface_ops.h"
#include "ormesa/surface_select.h"

namespace {

using gridfix::LatticeOf;
using gridfix::LoadTin;
using hxtest::Host;

double Flat(double, double) { return 1.0; }

class SopManage : public gridfix::SurfaceTest {
protected:
    // A named surface of n x n lattice points with its TIN, appended to the list.
    static SurfaceRecord* Make(const char* name, int n) {
        SurfaceRecord* r = NewSurfaceRecord();
        EXPECT_EQ(LoadTin(LatticeOf(n, n, 1.0, Flat), r), TIN_COMPLETE);
        SetStringField(&r->Name, name);
        InsertSurface(r, false);
        CurrentSurface = &WorkingSurface;
        return r;
    }
    static void Run(const char* keyword, const char* first, const char* second) {
        RunSurfaceOp(FindSopRow(keyword, false), first, 0, second, 0.0);
    }
    // The names of the list, "." first.
    static std::string Order() {
        std::string names = ".";
        for (const SurfaceRecord* r = WorkingSurface.Next; r; r = r->Next) names += std::string(" ") + r->Name;
        return names;
    }
    static bool Said(int message) { return Host::Transcript().find(GetMsg(message) + 1) != std::string::npos; }
};

TEST_F(SopManage, CopyMoveAndSave) {
    surfsort = 0;
    Make("A", 3);
    Make("B", 4);
    Make("C", 5);
    Run("COPy", "a", "b");  // B gives way; the copy goes to the end of the list
    EXPECT_EQ(Order(), ". A C B");
    EXPECT_EQ(FindSurface("B")->PCount, 9u);
    EXPECT_NE(FindSurface("B")->Points, FindSurface("A")->Points);
    EXPECT_TRUE(FindSurface("B")->Flags & SURF_MODIFIED);
    Run("COPy", "a", "A");
    EXPECT_TRUE(Said(477));
    Run("COPy", "c", "");  // an empty target is the working surface
    EXPECT_EQ(WorkingSurface.PCount, 25u);
    EXPECT_EQ(WorkingSurface.Name, nullptr);
    Run("SAve", ".", nullptr);
    Run("SAve", "w", nullptr);
    EXPECT_EQ(Order(), ". A C B W");
    EXPECT_EQ(FindSurface("W")->PCount, 25u);
    Run("MOve", ".", "m");  // the working surface is copied and emptied
    EXPECT_EQ(WorkingSurface.PCount, 0u);
    EXPECT_EQ(WorkingSurface.Points, nullptr);
    EXPECT_EQ(FindSurface("M")->PCount, 25u);
    Run("MOve", "a", ".");
    EXPECT_EQ(Order(), ". C B W M");
    EXPECT_EQ(WorkingSurface.PCount, 9u);
    Run("LOad", "b", nullptr);  // the source stays
    EXPECT_EQ(Order(), ". C B W M");
    EXPECT_EQ(WorkingSurface.PCount, 9u);
    // Names that ValidName refuses, a working surface without target, an unknown source.
    Host::Reset();
    Run("COPy", "c", "no good");
    Run("MOve", ".", "");
    Run("DELete", "nosuch", nullptr);
    EXPECT_TRUE(Said(476));
    EXPECT_TRUE(Said(406));
    EXPECT_NE(Host::Transcript().find(FormatMsg(255, ' ')), std::string::npos) << Host::Transcript();
    EXPECT_EQ(Order(), ". C B W M");
    surfsort = 1;  // in name order, before the first name not below it
    Run("COPy", "m", "d");
    EXPECT_EQ(Order(), ". C B D W M");
}

TEST_F(SopManage, RenameKeepsOrLeavesItsPlace) {
    surfsort = 0;
    Make("A", 3);
    Make("B", 3);
    Make("C", 4);
    Host::Feed({"z"});
    Run("REName", "a", nullptr);  // typed, `surfsort` off: in place
    EXPECT_EQ(Order(), ". Z B C");
    Run("REName", "b", "y");  // given: to the end
    EXPECT_EQ(Order(), ". Z C Y");
    ASSERT_EQ(ResolveSurface("Y", 0), 0);
    Run("REName", "y", "c");  // a surface of the new name gives way; the current one follows
    EXPECT_EQ(Order(), ". Z C");
    EXPECT_EQ(CurrentSurface, FindSurface("C"));
    EXPECT_EQ(CurrentSurface->PCount, 9u);
    EXPECT_STREQ(curname, "C");
    for (const char* bad : {".", ".x"}) {
        Host::Reset();
        Run("REName", bad, "q");
        EXPECT_TRUE(Said(321)) << bad;
    }
    Host::Reset();
    Run("REName", "z", ".");
    EXPECT_TRUE(Said(321));
    Run("REName", "z", "Z");
    EXPECT_TRUE(Said(477));
    EXPECT_EQ(Order(), ". Z C");
    surfsort = 1;  // typed, but sorted: the surface moves to its place
    Host::Feed({"a"});
    Run("REName", "c", nullptr);
    EXPECT_EQ(Order(), ". A Z");
}

TEST_F(SopManage, ClearPartsAndDelete) {
    const struct {
        const char* letters;
        bool points, tin, grid, listed;
    } cases[] = {
        {"tg", true, false, false, true},  // TIN and grid go, the points keep the surface
        {"xyz", true, true, true, true},   // no part letter: nothing changes
        {"p", false, false, true, true},   // the grid still holds it
        {"", false, false, false, false},  // everything
        {"gA", false, false, false, false},
    };
    for (const auto& c : cases) {
        SurfaceRecord* s = Make("S", 4);
        CurrentSurface = s;
        GridSurface();
        ASSERT_NE(s->Grid, nullptr);
        SetStringField(&s->Desc, "kept");
        CurrentSurface = &WorkingSurface;
        Run("CLear", "s", c.letters);
        SurfaceRecord* after = FindSurface("S");
        ASSERT_EQ(after != nullptr, c.listed) << c.letters;
        if (!after) continue;
        EXPECT_EQ(after->Points != nullptr, c.points) << c.letters;
        EXPECT_EQ(after->TinRunEnds != nullptr, c.tin) << c.letters;
        EXPECT_EQ(after->Grid != nullptr, c.grid) << c.letters;
        EXPECT_EQ(after->CCount[0] != 0, c.grid) << c.letters;
        EXPECT_STREQ(after->Desc, "kept");
        Run("DELete", "s", nullptr);
        EXPECT_EQ(FindSurface("S"), nullptr);
    }
    // Asked for: the menu names the parts the surface has; Enter clears all.
    Make("P", 3);
    Host::Feed({""});
    Run("CLear", "p", nullptr);
    EXPECT_NE(Host::Transcript().find("(A) All/(P) Points/(T) Tin <A>: "), std::string::npos) << Host::Transcript();
    EXPECT_EQ(FindSurface("P"), nullptr);
    // The current surface deleted: the working surface becomes current.
    Make("Q", 3);
    ASSERT_EQ(ResolveSurface("Q", 0), 0);
    Run("DELete", "q", nullptr);
    EXPECT_EQ(CurrentSurface, &WorkingSurface);
    EXPECT_STREQ(curname, "");
    // "." is emptied and stays the head; "*" frees every surface.
    LoadTin(LatticeOf(3, 3, 1.0, Flat));
    Make("R", 3);
    Run("DELete", ".", nullptr);
    EXPECT_EQ(WorkingSurface.Points, nullptr);
    EXPECT_EQ(Order(), ". R");
    Run("CLear", "*", nullptr);
    EXPECT_EQ(Order(), ".");
}

TEST_F(SopManage, DescriptionAndLayer) {
    SurfaceRecord* s = Make("A", 3);
    Run("DESc", "a", "north slope");
    EXPECT_STREQ(s->Desc, "north slope");
    Run("DESc", "a", ".");
    EXPECT_EQ(s->Desc, nullptr);
    Host::Feed({"TERRAIN", "", "."});
    Run("LAyer", "a", nullptr);
    EXPECT_STREQ(s->Layer, "TERRAIN");
    Run("LAyer", "a", nullptr);  // an empty reply keeps the layer
    EXPECT_STREQ(s->Layer, "TERRAIN");
    EXPECT_NE(Host::Transcript().find(FormatMsg(294, "TERRAIN").substr(1)), std::string::npos);
    Run("LAyer", "a", nullptr);
    EXPECT_EQ(s->Layer, nullptr);
}

// The cell settings grid the current surface again by the options; asked for, the row
// count takes the column count as its default.
TEST_F(SopManage, CellSettingsRegrid) {
    SurfaceRecord* s = Make("A", 6);
    CurrentSurface = s;
    GridSurface();
    ASSERT_NE(s->Grid, nullptr);
    const double counts[2] = {10, 4};
    SetSopCells(105, counts);
    EXPECT_EQ(cellcnt[0], 10);
    EXPECT_EQ(cellcnt[1], 4);
    ASSERT_NE(s->Grid, nullptr);
    EXPECT_EQ(s->CCount[0], 10);
    EXPECT_EQ(s->CCount[1], 4);
    Host::Feed({"CCount", "", "Auto", ""});
    u_sop();
    EXPECT_NE(Host::Transcript().find("Grid rows or [Auto] <Auto>: "), std::string::npos) << Host::Transcript();
    EXPECT_EQ(cellcnt[0], 0);
    EXPECT_EQ(cellcnt[1], 0);
    Host::Feed({"CSize", "", "0.5", ""});
    u_sop();
    EXPECT_DOUBLE_EQ(cellsize[0], 0.5);
    EXPECT_DOUBLE_EQ(cellsize[1], 0.5);
    ASSERT_NE(s->Grid, nullptr);
    EXPECT_EQ(s->CCount[0], 10);  // 5 units of lattice in cells of 0.5
}

TEST_F(SopManage, WindowOnlyInPlanView) {
    SurfaceRecord* s = Make("A", 4);
    CurrentSurface = s;
    GridSurface();
    Host::Feed({"WIndow", "Max"});
    u_sop();
    EXPECT_EQ(window.mode, 2);
    EXPECT_EQ(s->Grid, nullptr);  // the next grid follows the new window
    const double a[3] = {0, 0, 0}, b[3] = {2, 3, 0};
    SetSopWindow(a, b);
    EXPECT_EQ(window.mode, 1);
    hst_resbuf side{};
    side.restype = RT3DPOINT;
    side.resval.rpoint[0] = 1;
    side.resval.rpoint[2] = 1;
    ASSERT_EQ(hxcore::SetVariable("VIEWDIR", &side), RTNORM);
    Host::Feed({"WIndow"});
    u_sop();
    EXPECT_TRUE(Said(328));
    EXPECT_EQ(window.mode, 1);
}

class SopManageLisp : public LoadedAddin {
protected:
    void Import(const std::string& name) {
        std::ofstream(folder_ + "/pts.om") << "10 20 5\n11 21 6\n12 20 7\n13 22 5\n";
        ASSERT_EQ(Host::Call("(OMI_OML \"" + folder_ + "/pts\" \"" + name + "\")"), "4.0") << Host::Transcript();
    }
};

// Written by one form and read by the other; the settings rows answer nil, the others void.
TEST_F(SopManageLisp, WriteReadAndSettings) {
    Import("HILL");
    Import("DALE");
    Host::Call("(OMI_SOP \"WRite\" \"*\" \"all.omb\")");
    Host::Call("(OMI_SOP \"CLear\" \"*\")");
    EXPECT_EQ(Host::Call("(OMI_SURFLIST)"), "(1 \".\")");
    Host::Feed({"SOP", "REAd", "all.omb", "", "", ""});
    Host::RunUntilIdle();
    EXPECT_EQ(Host::Call("(OMI_SURFLIST)"), "(3 \".\" \"DALE\" \"HILL\")") << Host::Transcript();
    Host::Feed({"SOP", "WRite", "dale", "dale.omb"});
    Host::RunUntilIdle();
    Host::Call("(OMI_SOP \"DELete\" \"DALE\")");
    EXPECT_EQ(Host::Call("(OMI_SURFLIST)"), "(2 \".\" \"HILL\")");
    EXPECT_EQ(Host::Call("(OMI_SOP \"REAd\" \"dale.omb\" 0)"), "nil");
    EXPECT_EQ(Host::Call("(OMI_SURFLIST)"), "(3 \".\" \"DALE\" \"HILL\")");
    EXPECT_EQ(Host::Call("(OMI_GETSTAT \"Points\" \"DALE\")"), "1");
    EXPECT_EQ(Host::Call("(OMI_SOP \"CCount\" 12 8)"), "nil");
    EXPECT_EQ(Host::Call("(OMI_OPT \"get\" \"cellcnt\")"), "(12 8)");
    Host::Call("(OMI_SOP \"WIndow\" 1.0 2.0 0.0 '(5.0 6.0))");
    EXPECT_EQ(Host::Call("(OMI_OPT \"get\" \"window\")"), "((1.0 2.0 0.0) (5.0 6.0 0.0))") << Host::Transcript();
}

}  // namespace
