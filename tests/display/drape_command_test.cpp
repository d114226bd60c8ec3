// The drape command: a mixed drawing imported from ezdxf, draped and exported again, checked
// by ezdxf's audit, shapely's plan distances and matplotlib's linear interpolation; which
// sources are deleted and which kept (clipped away, refused, cut short by a break, without a
// usable vertex, `drapesave`); layers and colours; meshes, faces and other entities; the
// surface part each mode needs; the options put back; the dialog and the LISP and typed forms.
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../modelling/grid_fixture.h"
#include "contour_fixture.h"
#include "hxdialog_runs.h"
#include "ormesa/dialogs.h"
#include "ormesa/drape.h"
#include "ormesa/drape_command.h"
#include "ormesa/elevation.h"
#include "ormesa/tgrd.h"

namespace {

using contourtest::ClearDrawing;
using contourtest::Line;
using contourtest::ReadLines;
using hxtest::Host;

double Terrain(double x, double y) { return 20 + 8 * std::sin(x / 13) + 5 * std::cos(y / 9) + 0.02 * x * y; }

// Random points over 0..100 with the four corners, and their text for the oracle.
std::vector<double> SitePoints(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.5, 99.5);
    std::vector<double> p;
    for (double x : {0.0, 100.0})
        for (double y : {0.0, 100.0}) p.insert(p.end(), {x, y, Terrain(x, y)});
    for (int i = 0; i < n; ++i) {
        const double x = u(rng), y = u(rng);
        p.insert(p.end(), {x, y, Terrain(x, y)});
    }
    return p;
}

void Make(hst_resbuf* list) {
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(hst_entmake(list), RTNORM);
    hst_relrb(list);
}

void MakeLine(const char* layer, double x0, double y0, double x1, double y1) {
    const double a[3] = {x0, y0, 0}, b[3] = {x1, y1, 0};
    Make(hst_buildlist(RTDXF0, "LINE", 8, layer, 10, a, 11, b, 0));
}

class DrapeCommandTest : public contourtest::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        verbose = 0;
        meshbase = -50;
        drstep = 0;
        DrapeCommand = DrapeCommandState{};
    }
    void TearDown() override {
        EndPending();
        HostFixture::TearDown();
    }
    static void EndPending() { hst_entmake(nullptr); }
    // Drapes every entity of the drawing.
    static void DrapeAll() {
        hst_name set = {0, 0};
        ASSERT_EQ(hst_ssget("X", nullptr, nullptr, nullptr, set), RTNORM);
        int32_t count = 0;
        hst_sslength(set, &count);
        DrapeEntities(count, set);
        hst_ssfree(set);
    }
    static int Count(const char* type) {
        int n = 0;
        hst_name e, next;
        for (int st = hst_entnext(nullptr, e); st == RTNORM; st = hst_entnext(e, next), std::memcpy(e, next, sizeof e)) {
            hst_resbuf* list = hst_entget(e);
            n += std::strcmp(FindResbuf(list, 0)->resval.rstring, type) == 0;
            hst_relrb(list);
        }
        return n;
    }
};

// The drawing of ezdxf through DXFIN, draped (linear TIN), written by DXFOUT and read back.
TEST_F(DrapeCommandTest, MixedDrawingAgreesWithMatplotlibAndPassesEzdxfAudit) {
    if (!contourtest::HavePython("ezdxf, shapely, matplotlib")) GTEST_SKIP() << "ezdxf, shapely or matplotlib absent";
    const std::string dir = std::string(HX_BINARY_DIR) + "/drape_mixed_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    const std::string script = HX_SOURCE_DIR "/tests/display/drape_mixed.py";
    ASSERT_EQ(std::system(("/usr/bin/python3 " + script + " make '" + dir + "/in.dxf' '" + dir + "/paths.json'").c_str()), 0);
    Host::Feed({"@module hxdxfport", "DXFIN", dir + "/in.dxf", ""});
    Host::RunUntilIdle();
    ASSERT_NE(Host::Transcript().find("; DXFIN returned 0"), std::string::npos) << Host::Transcript();

    const std::vector<double> pts = SitePoints(150, 5);
    ASSERT_EQ(gridfix::LoadTin(pts), TIN_COMPLETE);
    std::ofstream(dir + "/points.txt") << gridfix::PointsText(pts.data(), pts.size() / 3);
    drapemode = 0;
    drapesave = 0;
    drstep = 1.5;
    dorder = 2;
    drbase = 1;
    contourtest::SetVar("CECOLOR", int16_t{4});
    DrapeAll();
    EXPECT_EQ(dorder, 2);
    EXPECT_EQ(drbase, 1);
    EXPECT_EQ(Host::Variable("CLAYER"), "\"0\"");
    EXPECT_EQ(Host::Variable("CECOLOR"), "4");
    EXPECT_NE(Host::Transcript().find("Drape step: 1.5"), std::string::npos) << Host::Transcript();

    Host::Feed({"DXFOUT", dir + "/out"});
    Host::RunUntilIdle();
    ASSERT_NE(Host::Transcript().find("; DXFOUT returned 0"), std::string::npos) << Host::Transcript();
    std::string drawn = dir + "/OUT.DXF";
    if (!std::filesystem::exists(drawn)) drawn = dir + "/out.dxf";
    const std::string out = contourtest::RunPython("drape_mixed.py", "check '" + drawn + "' '" + dir + "/paths.json' '" +
                                                                         dir + "/points.txt' 1.5 -50");
    std::istringstream facts(out);
    std::string word;
    long audit = -1, bad = -1, polylines = -1;
    facts >> word >> audit >> word >> bad >> word >> polylines;
    EXPECT_EQ(audit, 0) << out;
    EXPECT_EQ(bad, 0) << out;
    EXPECT_EQ(polylines, 8) << out;
    std::filesystem::remove_all(dir);
}

// A line through TIN vertices gets those vertices with their own elevations.
TEST_F(DrapeCommandTest, TinVertexOnThePathKeepsItsElevation) {
    ASSERT_EQ(gridfix::LoadTin(gridfix::LatticeOf(5, 5, 10, [](double x, double y) { return x * x / 10 + y; })),
              TIN_COMPLETE);
    drapemode = 0;
    MakeLine("0", 5, 20, 35, 20);  // along the row y = 20 through the vertices at x = 10, 20, 30
    DrapeAll();
    const std::vector<Line> lines = ReadLines();
    ASSERT_EQ(lines.size(), 1u);
    std::vector<double> xs;
    for (const auto& p : lines[0].points) {
        xs.push_back(p[0]);
        if (p[0] == 10 || p[0] == 20 || p[0] == 30) {
            EXPECT_EQ(p[2], p[0] * p[0] / 10 + 20);
        }
    }
    EXPECT_EQ(xs, (std::vector<double>{5, 10, 20, 30, 35}));
}

// Which sources are deleted: only those replaced by a whole new polyline, never after a
// break; `drapesave` keeps them all.
TEST_F(DrapeCommandTest, SourceIsDeletedOnlyAfterAWholeNewPolyline) {
    ASSERT_EQ(gridfix::LoadTin(SitePoints(40, 9)), TIN_COMPLETE);
    drapemode = 1;
    dorder = 0;
    drstep = 2;

    // drapesave 1: both stand.
    drapesave = 1;
    MakeLine("0", 10, 10, 90, 80);
    DrapeAll();
    EXPECT_EQ(Count("LINE"), 1);
    EXPECT_EQ(ReadLines().size(), 1u);

    // Clipped away: the line outside the boundary makes nothing and stays.
    ClearDrawing();
    drapesave = 0;
    for (auto [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {30, 0}, {30, 30}, {0, 30}})
        AppendBoundaryVertex(x, y, 0);
    ActiveBoundary.BoundaryClip = 1;
    MakeLine("0", 60, 60, 90, 80);
    MakeLine("0", 5, 5, 20, 25);
    DrapeAll();
    EXPECT_EQ(Count("LINE"), 1);  // the one outside
    EXPECT_EQ(ReadLines().size(), 1u);
    ActiveBoundary.BoundaryClip = 0;

    // A polyline of spline frame points only: nothing made, the source stays.
    ClearDrawing();
    Make(hst_buildlist(RTDXF0, "POLYLINE", 66, 1, 70, 0, 0));
    const double v[2][3] = {{10, 10, 0}, {50, 50, 0}};
    for (const auto& p : v) Make(hst_buildlist(RTDXF0, "VERTEX", 10, p, 70, 16, 0));
    Make(hst_buildlist(RTDXF0, "SEQEND", 0));
    DrapeAll();
    EXPECT_EQ(Count("POLYLINE"), 1);
    EXPECT_EQ(Count("VERTEX"), 2);

    // A break while the first polyline is made: it stands with what it has, its source stays,
    // and the second line is not touched.
    ClearDrawing();
    Make(hst_buildlist(RTDXF0, "POLYLINE", 66, 1, 70, 0, 0));
    const double w[4][3] = {{10, 10, 0}, {50, 20, 0}, {60, 70, 0}, {20, 80, 0}};
    for (const auto& p : w) Make(hst_buildlist(RTDXF0, "VERTEX", 10, p, 0));
    Make(hst_buildlist(RTDXF0, "SEQEND", 0));
    MakeLine("0", 5, 90, 95, 95);
    Host::ArmBreak(2);  // the poll after the second vertex
    DrapeAll();
    const std::vector<Line> lines = ReadLines();
    ASSERT_EQ(lines.size(), 2u);  // the source and the new one
    EXPECT_EQ(lines[0].flags & 8, 0);
    EXPECT_EQ(lines[1].flags & 8, 8);
    EXPECT_GE(lines[1].points.size(), 3u);
    EXPECT_NEAR(lines[1].points.back()[0], 50, 1e-12);  // its last vertex still put on the surface
    EXPECT_EQ(Count("LINE"), 1);
}

// The new polyline takes the source's layer and colour (BYLAYER without group 62), also on a
// layer name longer than 39 characters; the run's layer and colour come back afterwards.
TEST_F(DrapeCommandTest, NewPolylinesTakeTheSourcesLayerAndColour) {
    ASSERT_EQ(gridfix::LoadTin(SitePoints(30, 3)), TIN_COMPLETE);
    drapemode = 0;
    drapesave = 1;
    const std::string longLayer(60, 'K');
    const double a[3] = {10, 10, 0}, b[3] = {80, 70, 0}, c[3] = {50, 50, 0};
    Make(hst_buildlist(RTDXF0, "LINE", 8, longLayer.c_str(), 62, 3, 10, a, 11, b, 0));
    Make(hst_buildlist(RTDXF0, "CIRCLE", 8, "ROADS", 10, c, 40, 10.0, 0));
    contourtest::SetVar("CECOLOR", int16_t{5});
    DrapeAll();
    hst_name e, next;
    std::vector<std::pair<std::string, int>> made;
    for (int st = hst_entnext(nullptr, e); st == RTNORM; st = hst_entnext(e, next), std::memcpy(e, next, sizeof e)) {
        hst_resbuf* list = hst_entget(e);
        if (std::string(FindResbuf(list, 0)->resval.rstring) == "POLYLINE")
            made.push_back({FindResbuf(list, 8)->resval.rstring, contourtest::Group(list, 62, 256)});
        hst_relrb(list);
    }
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0], std::make_pair(longLayer, 3));
    EXPECT_EQ(made[1], std::make_pair(std::string("ROADS"), 256));
    EXPECT_EQ(Host::Variable("CLAYER"), "\"0\"");
    EXPECT_EQ(Host::Variable("CECOLOR"), "5");

    // The run's layer is a long name itself.
    ClearDrawing();
    ASSERT_EQ(setlayer(longLayer.c_str(), 1, 1, 1, 0), 0);
    MakeLine("ROADS", 10, 10, 30, 30);
    DrapeAll();
    EXPECT_EQ(Host::Variable("CLAYER"), "\"" + longLayer + "\"");
}

// Circles, arcs and 2D polylines on a downward extrusion lie mirrored in plan.
TEST_F(DrapeCommandTest, OwnCoordinatesAreMappedByTheExtrusion) {
    ASSERT_EQ(gridfix::LoadTin(SitePoints(30, 4)), TIN_COMPLETE);
    drapemode = 0;
    const double c[3] = {-40, 60, 0}, down[3] = {0, 0, -1};
    Make(hst_buildlist(RTDXF0, "CIRCLE", 10, c, 40, 8.0, 210, down, 0));
    Make(hst_buildlist(RTDXF0, "ARC", 10, c, 40, 8.0, 50, 0.0, 51, M_PI / 2, 210, down, 0));
    DrapeAll();
    const std::vector<Line> lines = ReadLines();
    ASSERT_EQ(lines.size(), 2u);
    for (const Line& l : lines)
        for (const auto& p : l.points) EXPECT_NEAR(std::hypot(p[0] - 40, p[1] - 60), 8, 0.25 * DrapeStep + 1e-9);
    EXPECT_NEAR(lines[0].points[0][0], 32, 1e-12);  // angle 0 of the circle's own x axis
    // The arc runs from (32, 60) to (40, 68): clockwise in plan, above y = 60.
    EXPECT_NEAR(lines[1].points.front()[0], 32, 1e-12);
    EXPECT_NEAR(lines[1].points.back()[1], 68, 1e-12);
    for (const auto& p : lines[1].points) EXPECT_LE(p[0], 40 + 1e-9);
}

// Meshes and faces keep their entities; a face corner outside the surface takes `meshbase`,
// a mesh vertex outside keeps its z; other entities with a point get only its z.
TEST_F(DrapeCommandTest, MeshesFacesAndOtherEntitiesGetTheirElevations) {
    ASSERT_EQ(gridfix::LoadTin(SitePoints(30, 6)), TIN_COMPLETE);
    drapemode = 0;
    drapesave = 0;
    Make(hst_buildlist(RTDXF0, "POLYLINE", 66, 1, 70, 64, 71, 3, 72, 1, 0));
    const double mv[3][3] = {{10, 10, 1}, {20, 10, 2}, {150, 20, 3}};
    for (const auto& p : mv) Make(hst_buildlist(RTDXF0, "VERTEX", 10, p, 70, 192, 0));
    const double zero[3] = {0, 0, 0};
    Make(hst_buildlist(RTDXF0, "VERTEX", 10, zero, 70, 128, 71, 1, 72, 2, 73, 3, 0));
    Make(hst_buildlist(RTDXF0, "SEQEND", 0));
    const double f[4][3] = {{20, 20, 0}, {30, 20, 0}, {30, 30, 0}, {200, 30, 0}};
    Make(hst_buildlist(RTDXF0, "3DFACE", 10, f[0], 11, f[1], 12, f[2], 13, f[3], 0));
    const double t[3] = {40, 40, 0};
    Make(hst_buildlist(RTDXF0, "TEXT", 10, t, 40, 1.0, 1, "x", 0));
    DrapeAll();
    std::vector<std::array<double, 3>> vertices, corners;
    double textZ = NAN;
    hst_name e, next;
    for (int st = hst_entnext(nullptr, e); st == RTNORM; st = hst_entnext(e, next), std::memcpy(e, next, sizeof e)) {
        hst_resbuf* list = hst_entget(e);
        const std::string type = FindResbuf(list, 0)->resval.rstring;
        const hst_resbuf* at = FindResbuf(list, 10);  // none on the SEQEND
        const double* p = at ? at->resval.rpoint : nullptr;
        if (type == "VERTEX") vertices.push_back({p[0], p[1], p[2]});
        if (type == "TEXT") textZ = p[2];
        if (type == "3DFACE")
            for (int code = 10; code <= 13; ++code) {
                const double* q = FindResbuf(list, code)->resval.rpoint;
                corners.push_back({q[0], q[1], q[2]});
            }
        hst_relrb(list);
    }
    ASSERT_EQ(vertices.size(), 4u);
    EXPECT_EQ(Count("POLYLINE"), 1);
    dorder = 0;  // as the planar mode drapes
    for (int k = 0; k < 2; ++k) {
        double q[3] = {vertices[k][0], vertices[k][1], 0};
        ASSERT_TRUE(SurfaceZ(q));
        EXPECT_EQ(vertices[k][2], q[2]);
    }
    EXPECT_EQ(vertices[2][2], 3);  // outside: kept
    EXPECT_EQ(vertices[3][2], 0);  // the face record untouched
    ASSERT_EQ(corners.size(), 4u);
    EXPECT_EQ(corners[3][2], -50);
    double q[3] = {40, 40, 0};
    ASSERT_TRUE(SurfaceZ(q));
    EXPECT_EQ(textZ, q[2]);
}

// Each mode needs its surface part; without it an alert and nothing else. The grid mode
// samples at the step; the options come back also when the step is refused.
TEST_F(DrapeCommandTest, ModesNeedTheirSurfacePartAndPutTheOptionsBack) {
    ASSERT_EQ(gridfix::LoadTin(SitePoints(30, 8)), TIN_COMPLETE);
    MakeLine("0", 10, 10, 12, 11);
    struct Case {
        int16_t mode;
        const char* alert;
    } cases[] = {{2, "no grid"}, {3, "no triangle grid"}};
    for (const Case& c : cases) {
        drapemode = c.mode;
        dorder = 1;
        drbase = 0;
        DrapeAll();
        EXPECT_NE(Host::Transcript().find(c.alert), std::string::npos) << Host::Transcript();
        EXPECT_TRUE(ReadLines().empty());
        EXPECT_EQ(Count("LINE"), 1);
        EXPECT_EQ(drbase, 0);
    }
    FreeSurfaceData(&WorkingSurface);
    drapemode = 0;
    DrapeAll();
    EXPECT_NE(Host::Transcript().find("has no TIN"), std::string::npos) << Host::Transcript();
    EXPECT_EQ(dorder, 1);

    // Grid mode: a line shorter than 1.1 steps gives its two ends.
    contourtest::MakeGrid(10, 10, 0, 0, 10, [](double x, double y) { return x + y; });
    drapemode = 2;
    drapesave = 0;
    DrapeAll();
    std::vector<Line> lines = ReadLines();
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].points.size(), 2u);
    EXPECT_NEAR(lines[0].points[1][2], 23, 1e-9);
    EXPECT_EQ(drbase, 0);

    // A very small step declined: nothing drawn, the options back.
    ClearDrawing();
    MakeLine("0", 10, 10, 60, 11);
    drstep = 0.01;
    drbase = 2;
    Host::Feed({"No"});
    DrapeAll();
    EXPECT_TRUE(ReadLines().empty());
    EXPECT_EQ(drbase, 2);
}

// The tgrd mode drapes on the triangle grid's own values.
TEST_F(DrapeCommandTest, TgrdModeDrapesOnTheTriangleGrid) {
    ASSERT_EQ(gridfix::LoadTin(SitePoints(40, 12)), TIN_COMPLETE);
    BuildTgrd();
    ASSERT_NE(WorkingSurface.Tgrd, nullptr);
    drapemode = 3;
    dorder = 1;
    drstep = 3;
    MakeLine("0", 12, 14, 84, 77);
    DrapeAll();
    const std::vector<Line> lines = ReadLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_GT(lines[0].points.size(), 10u);
    drbase = 2;
    for (const auto& p : lines[0].points) {
        double q[3] = {p[0], p[1], 0};
        ASSERT_TRUE(SurfaceZ(q));
        EXPECT_NEAR(p[2], q[2], 1e-9);
    }
}

// The dialog: the order buttons follow the grid source, the step box the toggle, the typed
// step is made non-negative; OK writes the three options, cancel nothing.
TEST_F(DrapeCommandTest, OptionsDialog) {
    ASSERT_TRUE(LoadDialogFiles());
    DialogsOn = 1;
    drapemode = 1;
    drorder = 1;
    drstep = 0;
    Host::Feed({"press drape_grid", "press auto_dstep", "set drape_step -2.5", "press drape_order_3", "ok"});
    drape_dia();
    const auto& runs = hxdialog::Runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(hxdialog::FindTile(runs[0].initial, "drape_order_1")->mode, 1);
    EXPECT_EQ(hxdialog::FindTile(runs[0].initial, "drape_step")->mode, 1);
    EXPECT_EQ(hxdialog::FindTile(runs[0].initial, "auto_dstep")->value, "1");
    EXPECT_EQ(hxdialog::FindTile(runs[0].final, "drape_step")->value, "2.5000");
    EXPECT_EQ(hxdialog::FindTile(runs[0].final, "drape_order_1")->mode, 0);
    EXPECT_EQ(drapemode, 2);
    EXPECT_EQ(drorder, 3);
    EXPECT_EQ(drstep, 2.5);

    // Opened again: the step shown, the box enabled; another source greys the orders; cancel.
    Host::Feed({"press drape_tin", "set drape_step 7", "cancel"});
    drape_dia();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(hxdialog::FindTile(runs[1].initial, "drape_step")->value, "2.5000");
    EXPECT_EQ(hxdialog::FindTile(runs[1].initial, "auto_dstep")->value, "0");
    EXPECT_EQ(hxdialog::FindTile(runs[1].final, "drape_order_3")->mode, 1);
    EXPECT_EQ(drapemode, 2);
    EXPECT_EQ(drstep, 2.5);

    // OK with the toggle on stores the automatic step whatever the box shows.
    Host::Feed({"press auto_dstep", "ok"});
    drape_dia();
    EXPECT_EQ(drstep, 0);
    UnloadDialogFiles();
    DialogsOn = 0;
}

// The typed and LISP forms with the add-on loaded into the host, and EXTSURF.
TEST(DrapeCommands, TypedAndLispForms) {
    Host::Reset();
    ASSERT_EQ(Host::LoadApplication(HX_BINARY_DIR "/out/libormesa.so"), RTNORM) << Host::Transcript();
    const std::string file = std::string(HX_BINARY_DIR "/drape_") + std::to_string(::getpid()) + ".om";
    {
        std::ofstream out(file);
        for (const double x : {0.0, 10.0, 20.0, 30.0})
            for (const double y : {0.0, 10.0, 20.0, 30.0}) out << x << ' ' << y << ' ' << 100 + 0.5 * x - 0.25 * y + 0.01 * x * y << '\n';
    }
    ASSERT_EQ(Host::Call("(OMI_OML \"" + file + "\" \"SITE\")"), "16.0") << Host::Transcript();
    std::remove(file.c_str());
    Host::Call("(OMI_TIN 0 \"3\" \"A\" \"SITE\")");
    MakeLine("0", 2, 3, 27, 25);
    EXPECT_EQ(Host::Call("(OMI_DRAPE (ssget \"X\") 2.0 \"SITE\")"), "nil") << Host::Transcript();
    EXPECT_EQ(ReadLines().size(), 1u) << Host::Transcript();
    EXPECT_NE(Host::Transcript().find("Drape step: 2"), std::string::npos) << Host::Transcript();
    // Bad arguments: nothing draped.
    ClearDrawing();
    MakeLine("0", 2, 3, 27, 25);
    for (const char* call : {"(OMI_DRAPE)", "(OMI_DRAPE 5)", "(OMI_DRAPE (ssget \"X\") (list 1 2))",
                             "(OMI_DRAPE (ssget \"X\") 1.0 \"NOSUCH\")"})
        EXPECT_EQ(Host::Call(call), "nil") << call;
    EXPECT_TRUE(ReadLines().empty()) << Host::Transcript();

    // Typed: surface, then Enter for the whole drawing; a cancelled surface prompt ends it.
    Host::Feed({"DRAPE", "SITE", ""});
    Host::RunUntilIdle();
    EXPECT_EQ(ReadLines().size(), 1u) << Host::Transcript();
    Host::Feed({"DRAPE", "NOSUCH"});
    Host::RunUntilIdle();
    EXPECT_EQ(ReadLines().size(), 1u) << Host::Transcript();

    // EXTSURF: a line running out of the TIN gets the TIN's own values inside (those the
    // ordinary drape gives) and extrapolated heights beyond, rising on with the terrain.
    ClearDrawing();
    MakeLine("0", 5, 15, 60, 15);
    Host::Feed({"DRAPE", "SITE", ""});
    Host::RunUntilIdle();
    std::vector<Line> lines = ReadLines();
    ASSERT_EQ(lines.size(), 1u) << Host::Transcript();
    const std::vector<std::array<double, 3>> ordinary = lines[0].points;
    ClearDrawing();
    MakeLine("0", 5, 15, 60, 15);
    Host::Feed({"EXTSURF", "SITE", "all", ""});
    Host::RunUntilIdle();
    lines = ReadLines();
    ASSERT_EQ(lines.size(), 1u) << Host::Transcript();
    const auto& last = lines[0].points.back();
    EXPECT_EQ(last[0], 60);
    EXPECT_GT(last[2], 100 + 0.5 * 30 - 0.25 * 15 + 0.01 * 30 * 15) << Host::Transcript();
    int compared = 0;
    for (const auto& p : lines[0].points)
        for (const auto& q : ordinary)
            if (p[0] == q[0] && p[0] > 10 && p[0] < 20) {
                EXPECT_EQ(p[2], q[2]) << p[0];
                ++compared;
            }
    EXPECT_GT(compared, 0);
    // Nothing selected: nothing done.
    Host::Feed({"EXTSURF", "SITE", ""});
    Host::RunUntilIdle();
    EXPECT_EQ(ReadLines().size(), 1u);
    // The dialog command answers from the add-on.
    Host::Feed({"DRAPE_CFG", "cancel"});
    Host::RunUntilIdle();
    EXPECT_EQ(Host::Transcript().find("nknown"), std::string::npos) << Host::Transcript();
    EXPECT_EQ(Host::Transcript().find("not available"), std::string::npos) << Host::Transcript();
    Host::Reset();
}

}  // namespace
