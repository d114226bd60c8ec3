// Skirts: chains of the region's edge checked against shapely's union of the usable cells and
// the meshes read back by ezdxf (full grids, holes, regions that touch themselves at a node);
// long chains split into meshes that share a column; the base, the edge vectors in every
// draw mode, clipping, a user break, a grid too large; and the command and LISP forms in the
// host, with dialogs on and off, with bad input changing nothing.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "contour_fixture.h"
#include "db_store.h"
#include "ormesa/dialogs.h"
#include "ormesa/omb_file.h"
#include "ormesa/view_commands.h"

using hxtest::Host;

namespace {

// A node value that no two nodes share.
double NodeZ(int i, int j) { return 50 + 0.5 * i + 0.25 * j + 0.01 * i * j; }

// A grid from a picture of its nodes, the top row first: '#' a node with a value, '.' blank.
void PictureGrid(const std::vector<std::string>& rows, double x0 = 0, double y0 = 0, double cs = 1) {
    const int nx = static_cast<int>(rows[0].size()) - 1, ny = static_cast<int>(rows.size()) - 1;
    contourtest::MakeGrid(nx, ny, x0, y0, cs, [&](double x, double y) {
        const int i = static_cast<int>(std::lround((x - x0) / cs)), j = static_cast<int>(std::lround((y - y0) / cs));
        return rows[ny - j][i] == '#' ? NodeZ(i, j) : NAN;
    });
}

// A picture of nx x ny cells without blank nodes.
std::vector<std::string> FullPicture(int nx, int ny) { return std::vector<std::string>(ny + 1, std::string(nx + 1, '#')); }

struct Mesh {
    int m = 0, n = 0, flags = 0;
    std::vector<std::array<double, 3>> vertices;
};

// Every POLYLINE of the drawing with its VERTEX points.
std::vector<Mesh> Meshes() {
    std::vector<Mesh> out;
    hst_name e;
    for (int st = hst_entnext(nullptr, e); st == RTNORM; st = hst_entnext(e, e)) {
        hst_resbuf* list = hst_entget(e);
        const std::string type = FindResbuf(list, 0)->resval.rstring;
        if (type == "POLYLINE") {
            out.push_back({contourtest::Group(list, 71, 0), contourtest::Group(list, 72, 0),
                           contourtest::Group(list, 70, 0), {}});
        } else if (type == "VERTEX") {
            const double* p = FindResbuf(list, 10)->resval.rpoint;
            out.back().vertices.push_back({p[0], p[1], p[2]});
        }
        hst_relrb(list);
    }
    return out;
}

size_t EntityCount() {
    size_t count = 0;
    hst_name e;
    for (int st = hst_entnext(nullptr, e); st == RTNORM; st = hst_entnext(e, e)) ++count;
    return count;
}

// The grid of the working surface as the oracle reads it.
void WriteGridFile(const std::string& path) {
    const SurfaceRecord& s = WorkingSurface;
    std::ofstream out(path);
    out.precision(17);
    out << s.CCount[0] << ' ' << s.CCount[1] << ' ' << s.Gextents[0] << ' ' << s.Gextents[1] << ' ' << s.CSize[0] << '\n';
    const size_t nodes = static_cast<size_t>(s.CCount[0] + 1) * (s.CCount[1] + 1);
    for (size_t k = 0; k < nodes; ++k)
        out << (IsGridNull(s.Grid[k]) ? std::string("nan") : std::to_string(double(s.Grid[k]))) << '\n';
}

// What the oracle says of a drawing.
struct Verdict {
    long audit = -1, meshes = -1, badMeshes = -1, chains = -1, open = -1, rings = -1, same = -1;
    std::vector<long> chainLengths, ringLengths;
};

Verdict ReadVerdict(const std::string& out) {
    Verdict v;
    const size_t at = out.find("audit ");
    if (at == std::string::npos) return v;
    std::istringstream in(out.substr(at));
    std::string word;
    in >> word >> v.audit >> word >> v.meshes >> word >> v.badMeshes >> word >> v.chains >> word >> v.open >> word >>
        v.rings >> word >> v.same >> word;
    std::vector<long>* into = &v.chainLengths;
    while (in >> word) {
        if (word == "ringlens") into = &v.ringLengths;
        else into->push_back(std::stol(word));
    }
    return v;
}

bool OracleTools() { return contourtest::HavePython("ezdxf") && contourtest::HavePython("shapely"); }

std::string RunOracle(const std::string& dxf, const std::string& grid, double base) {
    std::ostringstream args;
    args.precision(17);
    args << "'" << dxf << "' '" << grid << "' " << base << " 2>&1";
    return contourtest::RunPython("skirts_oracle.py", args.str());
}

class Skirts : public contourtest::HostFixture {
protected:
    void TearDown() override {
        ReleaseGridNodeCoords();
        HostFixture::TearDown();
    }
    // Skirts the working surface, writes the drawing as DXF and asks the oracle.
    Verdict SkirtAndCheck(double base) {
        SkirtSurface(base);
        const std::string dir = HX_BINARY_DIR "/skirts_" + std::to_string(::getpid());
        std::filesystem::create_directories(dir);
        WriteGridFile(dir + "/grid.txt");
        Host::Feed({"@module hxdxfport", "DXFOUT", dir + "/skirt", "@answer Y"});
        Host::RunUntilIdle();
        const std::string dxf = std::filesystem::exists(dir + "/SKIRT.DXF") ? dir + "/SKIRT.DXF" : dir + "/skirt.dxf";
        const std::string out = RunOracle(dxf, dir + "/grid.txt", base);
        std::filesystem::remove_all(dir);
        Verdict v = ReadVerdict(out);
        EXPECT_GE(v.audit, 0) << out << Host::Transcript();
        return v;
    }
};

// The chains are the rings of the union of the usable cells, step for step; at a node where
// the region touches itself the one walk keeps each mesh's header equal to its vertices.
TEST_F(Skirts, ChainsAreTheRingsOfTheUsableRegion) {
    if (!OracleTools()) GTEST_SKIP() << "python3-ezdxf or python3-shapely missing";
    struct Case {
        const char* name;
        std::vector<std::string> picture;
        long chains;        // chains walked
        bool ringsOneToOne;  // each chain is one ring of the union
    };
    const std::vector<Case> cases = {
        {"full grid", FullPicture(6, 4), 1, true},
        {"hole", {"#####", "#####", "##.##", "#####", "#####"}, 2, true},
        {"notch and hole", {"#######", "#######", "####.##", "#######", "#.#####", "#######"}, 2, true},
        // Cells (0, 0) and (1, 1) meet only at node (1, 1).
        {"diagonal cells", {".##", "###", "##."}, 1, false},
        // The hole's corner touches the notch cut by the blank corner node at node (1, 1).
        {"hole touching the outside", {"#####", "#####", "##.##", "#####", ".####"}, 2, false},
        // Two holes meet at node (3, 3): one curtain goes round both.
        {"holes meeting at a node", {"#######", "#######", "####.##", "#######", "##.####", "#######", "#######"}, 2,
         false},
        // Two blocks of 2 x 2 cells meet at node (2, 2).
        {"blocks at a node", {"..###", "..###", "#####", "###..", "###.."}, 1, false},
    };
    for (const Case& c : cases) {
        contourtest::ClearDrawing();
        FreeAllSurfaces();
        ReleaseGridNodeCoords();
        PictureGrid(c.picture, 500000, 4200000, 2.5);
        const Verdict v = SkirtAndCheck(40);
        EXPECT_EQ(v.audit, 0) << c.name;
        EXPECT_EQ(v.badMeshes, 0) << c.name << ": a header that does not count its vertices, or a stray vertex";
        EXPECT_EQ(v.open, 0) << c.name;
        EXPECT_EQ(v.same, 1) << c.name << ": the chains do not walk the region's edge once each";
        EXPECT_EQ(v.chains, c.chains) << c.name;
        if (c.ringsOneToOne) {
            EXPECT_EQ(v.chainLengths, v.ringLengths) << c.name;
        }
        const std::vector<Mesh> meshes = Meshes();
        for (const Mesh& m : meshes) {
            EXPECT_EQ(m.flags & 16, 16) << c.name;
            EXPECT_EQ(static_cast<size_t>(m.m) * m.n, m.vertices.size()) << c.name;
        }
    }
}

// 2 (nx + ny) + 1 columns around a full grid, in meshes of at most 250 that share their end
// columns; the first column is repeated at the end so the curtain closes.
TEST_F(Skirts, LongChainsSplitIntoMeshesSharingAColumn) {
    struct Case {
        int nx, ny;
        std::vector<int> columns;
    };
    for (const Case& c : {Case{2, 3, {11}}, Case{123, 1, {249}}, Case{124, 1, {250, 2}}, Case{130, 1, {250, 14}},
                          Case{200, 100, {250, 250, 103}}}) {
        contourtest::ClearDrawing();
        FreeAllSurfaces();
        ReleaseGridNodeCoords();
        PictureGrid(FullPicture(c.nx, c.ny));
        SkirtSurface(-3);
        const std::vector<Mesh> meshes = Meshes();
        ASSERT_EQ(meshes.size(), c.columns.size()) << c.nx << "x" << c.ny;
        size_t total = 0;
        for (size_t k = 0; k < meshes.size(); ++k) {
            EXPECT_EQ(meshes[k].m, c.columns[k]) << k;
            EXPECT_EQ(meshes[k].n, 2);
            ASSERT_EQ(meshes[k].vertices.size(), 2u * c.columns[k]);
            total += meshes[k].m - (k > 0);
            if (k > 0) {
                EXPECT_EQ(meshes[k].vertices.front(), meshes[k - 1].vertices[meshes[k - 1].vertices.size() - 2]);
            }
        }
        EXPECT_EQ(total, 2u * (c.nx + c.ny) + 1) << c.nx << "x" << c.ny;
        EXPECT_EQ(meshes.front().vertices.front(), meshes.back().vertices[meshes.back().vertices.size() - 2]);
        for (const Mesh& m : meshes)
            for (size_t k = 0; k < m.vertices.size(); k += 2) {
                const auto &top = m.vertices[k], &low = m.vertices[k + 1];
                EXPECT_EQ(top[0], low[0]);
                EXPECT_EQ(top[1], low[1]);
                EXPECT_EQ(top[2], static_cast<float>(NodeZ(int(top[0]), int(top[1]))));
                EXPECT_EQ(low[2], -3);
            }
    }
}

TEST_F(Skirts, AutomaticBaseLiesBelowTheGrid) {
    PictureGrid(FullPicture(3, 2));
    const double zmin = WorkingSurface.Gextents[2], zmax = WorkingSurface.Gextents[5];
    SkirtSurface(HUGE_VAL);
    EXPECT_DOUBLE_EQ(SkirtBase, zmin - 0.03 * (zmax - zmin));
    const std::vector<Mesh> meshes = Meshes();
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(meshes[0].vertices[1][2], SkirtBase);
}

// The edge is shown in colour 1 without highlighting whatever the draw mode, once an edge;
// the meshes are made in every draw mode, in the current colour on the current layer.
TEST_F(Skirts, EdgeVectorsInEveryDrawModeAndMeshesAlways) {
    PictureGrid({"#####", "#####", "##.##", "#####", "#####"});
    contourtest::SetVar("CECOLOR", 3);
    for (int16_t mode : {DRAW_NOTHING, DRAW_VECTORS, DRAW_ENTITIES}) {
        contourtest::ClearDrawing();
        hxdb::Vectors().history.clear();
        DrawMode = mode;
        SkirtSurface(0);
        const auto& drawn = hxdb::Vectors().history;
        EXPECT_EQ(drawn.size(), 16u + 8u) << mode;
        for (const auto& v : drawn) {
            EXPECT_EQ(v.color, 1);
            EXPECT_EQ(v.highlight, 0);
            EXPECT_DOUBLE_EQ(std::hypot(v.to[0] - v.from[0], v.to[1] - v.from[1]), 1.0);
        }
        EXPECT_EQ(Meshes().size(), 2u) << mode;
    }
    hst_name e;
    ASSERT_EQ(hst_entnext(nullptr, e), RTNORM);
    hst_resbuf* list = hst_entget(e);
    EXPECT_EQ(contourtest::Group(list, 62, 256), 3) << "the current colour";
    EXPECT_STREQ(FindResbuf(list, 8)->resval.rstring, "0");
    hst_relrb(list);
    EXPECT_EQ(Host::Variable("CECOLOR"), "3");
}

TEST_F(Skirts, ClippingKeepsTheCellsInsideTheBoundary) {
    PictureGrid(FullPicture(6, 6));
    for (auto [x, y] : std::vector<std::pair<double, double>>{{1.2, 1.2}, {4.8, 1.2}, {4.8, 3.8}, {1.2, 3.8}})
        AppendBoundaryVertex(x, y, 0);
    ActiveBoundary.BoundaryClip = 1;
    SkirtSurface(0);
    const std::vector<Mesh> meshes = Meshes();
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(meshes[0].m, 2 * (4 + 3) + 1);  // cell centres from 1.5 to 4.5 and 1.5 to 3.5
    for (size_t k = 0; k < meshes[0].vertices.size(); ++k) {
        EXPECT_TRUE(meshes[0].vertices[k][0] >= 1 && meshes[0].vertices[k][0] <= 5);
        EXPECT_TRUE(meshes[0].vertices[k][1] >= 1 && meshes[0].vertices[k][1] <= 4);
    }
}

// A break while a chain is written abandons that mesh (nothing half made is left); the scan
// goes on with the other chains.
TEST_F(Skirts, UserBreakAbandonsTheMeshBeingWritten) {
    PictureGrid({"#####", "#####", "##.##", "#####", "#####"});
    Host::ArmBreak(3);
    SkirtSurface(0);
    const std::vector<Mesh> meshes = Meshes();
    ASSERT_EQ(meshes.size(), 1u) << Host::Transcript();
    EXPECT_EQ(meshes[0].m, 9);  // the hole's curtain
    EXPECT_EQ(meshes[0].vertices.size(), 18u);
}

TEST_F(Skirts, NoGridOrAGridTooLargeChangesNothing) {
    SkirtSurface(0);
    EXPECT_NE(Host::Transcript().find(GetMsg(363) + 1), std::string::npos) << Host::Transcript();
    PictureGrid(FullPicture(1, 1));
    WorkingSurface.CCount[0] = 0x7FFFFFF0;  // a corrupt size: refused before anything is sized
    WorkingSurface.CCount[1] = 3;
    SkirtSurface(0);
    EXPECT_NE(Host::Transcript().find("too large for a skirt"), std::string::npos) << Host::Transcript();
    WorkingSurface.CCount[0] = 1;
    WorkingSurface.CCount[1] = 0;
    SkirtSurface(0);
    EXPECT_EQ(EntityCount(), 0u);
    EXPECT_TRUE(hxdb::Vectors().history.empty());
}

// ---- The commands in the host ------------------------------------------------------------

// A surface file holding a 4 x 4 grid with a hole as its working surface (no name); the
// grid is also written for the oracle beside it.
std::string WriteSurfaceFile(const std::string& dir) {
    Host::Reset();
    EXPECT_EQ(LoadMessageFile(HX_BINARY_DIR "/out/msgfile.olb"), 1);
    ResetOptions();
    FreeAllSurfaces();
    PictureGrid({"#####", "#####", "##.##", "#####", "#####"}, 100, 200, 2);
    const std::string path = dir + "/grid.omb";
    WriteGridFile(dir + "/grid.txt");
    EXPECT_EQ(SaveOmbFile(".", path.c_str(), 0), 0) << Host::Transcript();
    ReleaseGridNodeCoords();
    FreeAllSurfaces();
    FreeMessages();
    Host::Reset();
    return path;
}

std::string TempDir(const char* tag) {
    const std::string dir = std::string(HX_BINARY_DIR "/") + tag + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    return dir;
}

// The host program loads the grid, skirts it from LISP and by the command, writes the drawing
// as DXF; ezdxf and shapely check both curtains of both runs.
TEST(SkirtsHost, HostProgramWritesMeshesThatEzdxfAndShapelyAccept) {
    const std::string bin = HX_BINARY_DIR "/out";
    if (!std::filesystem::exists(bin + "/hxhost") || !std::filesystem::exists(bin + "/libhxdxfport.so"))
        GTEST_SKIP() << "the host program or the DXF module is not built";
    if (!OracleTools()) GTEST_SKIP() << "python3-ezdxf or python3-shapely missing";
    const std::string dir = TempDir("skirts_host_");
    WriteSurfaceFile(dir);
    for (const char* filedia : {"0", "1"}) {
        // With dialogs on the surface is picked in the list ("." is its first row).
        const std::string pick = std::string(filedia) == "1" ? "?\nselect pick_surf 0\nok\n" : ".\n";
        std::ofstream(dir + "/run.scr") << "@set FILEDIA " << filedia << "\n@load ormesa\n@module hxdxfport\n"
                                        << "(OMI_LOADOMB \"grid.omb\" \".\")\n(OMI_GPED 40.0 \".\")\nGPED\n" << pick
                                        << "40\nDXFOUT\nskirt\n@answer Y\n";
        std::filesystem::remove(dir + "/SKIRT.DXF");
        const std::string run = "cd '" + dir + "' && '" + bin + "/hxhost' --libdir '" + bin + "' -s run.scr 2>&1";
        std::string transcript;
        if (std::FILE* pipe = popen(run.c_str(), "r")) {
            char buffer[4096];
            for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) transcript.append(buffer, got);
            pclose(pipe);
        }
        const std::string out = RunOracle(dir + "/SKIRT.DXF", dir + "/grid.txt", 40);
        const Verdict v = ReadVerdict(out);
        EXPECT_EQ(v.audit, 0) << out << transcript;
        EXPECT_EQ(v.meshes, 4) << "two curtains from each run, FILEDIA " << filedia << "\n" << transcript;
        EXPECT_EQ(v.badMeshes, 0) << out;
        EXPECT_EQ(v.chainLengths, (std::vector<long>{8, 8, 16, 16})) << out;
        EXPECT_EQ(v.ringLengths, (std::vector<long>{8, 16})) << out;
    }
    std::filesystem::remove_all(dir);
}

class SkirtsCommands : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = TempDir("skirts_cmd_");
        file_ = WriteSurfaceFile(dir_);
    }
    void TearDown() override {
        Host::Reset();
        std::filesystem::remove_all(dir_);
    }
    void Load(const char* filedia) {
        Host::Command(std::string("(setvar \"FILEDIA\" ") + filedia + ")");
        ASSERT_EQ(Host::LoadApplication(HX_BINARY_DIR "/out/libormesa.so"), RTNORM) << Host::Transcript();
        Host::Call("(OMI_LOADOMB \"" + file_ + "\" \".\")");
    }
    static size_t MeshCount() { return Meshes().size(); }
    std::string dir_, file_;
};

TEST_F(SkirtsCommands, TypedAndLispFormsWithDialogsOffAndOn) {
    for (const char* filedia : {"0", "1"}) {
        Host::Reset();
        Load(filedia);
        EXPECT_EQ(Host::Call("(OMI_GPED)"), "nil") << Host::Transcript();
        EXPECT_EQ(MeshCount(), 2u) << Host::Transcript();
        const std::vector<Mesh> automatic = Meshes();
        EXPECT_LT(automatic[0].vertices[1][2], 50);  // below the lowest node
        EXPECT_EQ(Host::Call("(OMI_GPED 0.0 \".\")"), "nil");
        ASSERT_EQ(MeshCount(), 4u);
        EXPECT_EQ(Meshes()[2].vertices[1][2], 0) << "down to the base 0";
        if (std::string(filedia) == "1") Host::Feed({"GPED", "?", "select pick_surf 0", "ok", "-5"});
        else Host::Feed({"GPED", ".", "-5"});
        Host::RunUntilIdle();
        ASSERT_EQ(MeshCount(), 6u) << Host::Transcript();
        EXPECT_EQ(Meshes()[4].vertices[1][2], -5);
        EXPECT_NE(Host::Transcript().find("Base elevation of the skirt <"), std::string::npos);
        EXPECT_EQ(Host::Transcript().find("nknown"), std::string::npos) << Host::Transcript();
        EXPECT_EQ(Host::Transcript().find("not available"), std::string::npos) << Host::Transcript();
    }
}

TEST_F(SkirtsCommands, BadInputGivesItsMessageAndDrawsNothing) {
    for (const char* filedia : {"0", "1"}) {
        Host::Reset();
        Load(filedia);
        struct Case {
            std::vector<std::string> lines;  // typed lines (a LISP call when one line)
            const char* message;             // in the transcript afterwards ("" none)
        };
        // With dialogs off "?" cannot open the picker (an alert); with them on it is cancelled.
        const std::vector<std::string> picker =
            std::string(filedia) == "1" ? std::vector<std::string>{"GPED", "?", "cancel"} : std::vector<std::string>{"GPED", "?"};
        const std::vector<Case> cases = {
            {{"(OMI_GPED '(1 2 3))"}, "double"},     // a base of the wrong type
            {{"(OMI_GPED 0.0 \"NOSUCH\")"}, ""},     // no such surface
            {{"(OMI_GPED 0.0 7)"}, "string"},         // a name of the wrong type
            {{"GPED", "^C"}, ""},                     // surface prompt cancelled
            {picker, ""},                             // the picker cancelled or not shown
            {{"GPED", ".", "^C"}, ""},                // base prompt cancelled
            {{"GPED", "NOSUCH"}, ""},                 // no such surface typed
        };
        for (const Case& c : cases) {
            const size_t from = Host::Transcript().size();
            if (c.lines.size() == 1) {
                EXPECT_EQ(Host::Call(c.lines[0]), "nil") << c.lines[0];
            } else {
                Host::Feed(c.lines);
                Host::RunUntilIdle();
            }
            EXPECT_EQ(MeshCount(), 0u) << c.lines.back() << Host::Transcript();
            if (*c.message) {
                EXPECT_NE(Host::Transcript().find(c.message, from), std::string::npos) << c.lines.back();
            }
        }
        EXPECT_TRUE(hxdb::Vectors().history.empty());
        // A surface without a grid.
        std::ofstream(dir_ + "/bare.om") << "0 0 1\n10 0 2\n10 10 3\n0 10 4\n";
        Host::Call("(OMI_OML \"" + dir_ + "/bare.om\" \"BARE\")");
        const size_t from = Host::Transcript().size();
        Host::Call("(OMI_GPED 0.0 \"BARE\")");
        EXPECT_NE(Host::Transcript().find("has no grid", from), std::string::npos) << Host::Transcript();
        EXPECT_EQ(MeshCount(), 0u);
        EXPECT_EQ(Host::Transcript().find("nknown"), std::string::npos) << Host::Transcript();
    }
}

}  // namespace
