// The grid display: node dots and grid lines as temporary vectors (blank nodes, clipping,
// colours), 3D faces with their invisible edges, the polygon mesh (size limits, trimming and
// diagonal fill), the polyface meshes of cells and of points (limits, edge signs), paint
// colours, the breakline note, the command and LISP forms, and a grid mesh written by the
// host as DXF and read back by ezdxf against scipy's linear interpolation of the points.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "contour_fixture.h"
#include "db_store.h"
#include "hxcore.h"
#include "ormesa/color_map.h"
#include "ormesa/grid_display.h"
#include "ormesa/paint_mode.h"

using contourtest::HostFixture;
using contourtest::MakeGrid;
using hxtest::Host;

namespace {

using contourtest::ClearDrawing;
using contourtest::SetVar;

// One entity read back.
struct Entity {
    std::string type;
    double p[4][3] = {};  // groups 10 to 13
    int g70 = 0, g71 = 0, g72 = 0, g73 = 0, g74 = 0, color = 256;
};

std::vector<Entity> Drawing(const std::string& only = "") {
    std::vector<Entity> all;
    hst_name name, next;
    for (int st = hst_entnext(nullptr, name); st == RTNORM; st = hst_entnext(name, next), std::memcpy(name, next, sizeof name)) {
        hst_resbuf* list = hst_entget(name);
        Entity e;
        e.type = FindResbuf(list, 0)->resval.rstring;
        for (int k = 0; k < 4; ++k)
            if (const hst_resbuf* n = FindResbuf(list, 10 + k)) std::memcpy(e.p[k], n->resval.rpoint, sizeof e.p[k]);
        e.g70 = contourtest::Group(list, 70, 0);
        e.g71 = contourtest::Group(list, 71, 0);
        e.g72 = contourtest::Group(list, 72, 0);
        e.g73 = contourtest::Group(list, 73, 0);
        e.g74 = contourtest::Group(list, 74, 0);
        e.color = contourtest::Group(list, 62, 256);
        hst_relrb(list);
        if (only.empty() || e.type == only) all.push_back(e);
    }
    return all;
}



const double Blank = NAN;

// A plane z = 100 + x + 10 y over cells of size 1 from the origin; the listed nodes blank.
void PlaneGrid(int nx, int ny, const std::vector<std::pair<int, int>>& blanks = {}) {
    MakeGrid(nx, ny, 0, 0, 1, [&](double x, double y) {
        for (auto [r, c] : blanks)
            if (r == y && c == x) return Blank;
        return 100 + x + 10 * y;
    });
}

class GridDisplay : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        PaintMode = PAINT_NONE;
        uselegend = 0;
        avoid = 0;
    }
    void TearDown() override {
        ReleaseGridNodeCoords();
        HostFixture::TearDown();
    }
};

TEST_F(GridDisplay, VectorsLeaveBlankNodesOutAndFollowTheOption) {
    PlaneGrid(3, 2, {{1, 1}});  // 4 x 3 nodes, node (row 1, column 1) blank
    DrawMode = DRAW_VECTORS;
    showcolor = -5;
    showhi = 1;
    auto& drawn = hxdb::Vectors().history;
    struct Case {
        char option;
        size_t dots, rows, columns;
    };
    // Row segments: 3 per row, 2 of them touch the blank node; columns: 2 per column, 2 touch it.
    for (const Case c : {Case{'d', 11, 0, 0}, Case{'h', 0, 7, 0}, Case{'v', 0, 0, 6}, Case{'b', 0, 7, 6}}) {
        drawn.clear();
        const char option[2] = {c.option, 0};
        DrawGrid(option, "", 0);
        size_t dots = 0, rows = 0, columns = 0;
        for (const auto& v : drawn) {
            EXPECT_EQ(v.color, 5);
            EXPECT_EQ(v.highlight, 1);
            EXPECT_DOUBLE_EQ(v.from[2], 100 + v.from[0] + 10 * v.from[1]);
            dots += v.from[0] == v.to[0] && v.from[1] == v.to[1];
            rows += v.from[1] == v.to[1] && v.to[0] - v.from[0] == 1;
            columns += v.from[0] == v.to[0] && v.to[1] - v.from[1] == 1;
        }
        EXPECT_EQ(dots, c.dots) << c.option;
        EXPECT_EQ(rows, c.rows) << c.option;
        EXPECT_EQ(columns, c.columns) << c.option;
        EXPECT_EQ(drawn.size(), c.dots + c.rows + c.columns) << c.option;
    }
    // Clipping: only nodes inside the boundary x < 1.5 count.
    for (auto [x, y] : std::vector<std::pair<double, double>>{{-1, -1}, {1.5, -1}, {1.5, 5}, {-1, 5}})
        AppendBoundaryVertex(x, y, 0);
    ActiveBoundary.BoundaryClip = 1;
    drawn.clear();
    DrawGrid("d", "", 0);
    EXPECT_EQ(drawn.size(), 5u);
    for (const auto& v : drawn) EXPECT_LE(v.from[0], 1);
}

TEST_F(GridDisplay, FacesCornersAndInvisibleEdges) {
    PlaneGrid(3, 3, {{3, 3}});  // the top-right cell is not valid
    SetVar("CECOLOR", 4);
    ReadCeColor();
    avoid = 1;
    DrawGrid("b", "f", 0);
    std::vector<Entity> faces = Drawing("3DFACE");
    ASSERT_EQ(faces.size(), 8u);
    // Cell (0, 0) first: p1 (0,0) p2 (1,0) p3 (1,1) p4 (0,1).
    const double corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(faces[0].p[k][0], corners[k][0]);
        EXPECT_EQ(faces[0].p[k][1], corners[k][1]);
        EXPECT_EQ(faces[0].p[k][2], 100 + corners[k][0] + 10 * corners[k][1]);
    }
    // With avoid: bottom hidden above row 0, left hidden right of column 0; the outer edges
    // all drawn. Cells in order (0,0) (0,1) (0,2) (1,0) (1,1) (1,2) (2,0) (2,1).
    const std::vector<int> flags = {0, 8, 8, 1, 9, 9, 1, 9};
    for (size_t k = 0; k < faces.size(); ++k) {
        EXPECT_EQ(faces[k].g70, flags[k]) << k;
        EXPECT_EQ(faces[k].color, 4) << k;  // not painting: the user's colour
    }
    for (auto [option, all] : std::vector<std::pair<const char*, int>>{{"i", 15}, {"h", 10}, {"v", 5}}) {
        ClearDrawing();
        DrawGrid(option, "3", 0);
        faces = Drawing("3DFACE");
        ASSERT_EQ(faces.size(), 8u);
        for (const Entity& f : faces)
            EXPECT_EQ(f.g70 & all, all) << option;
        if (*option == 'i') {
            for (const Entity& f : faces) EXPECT_EQ(f.g70, 15);
        }
    }
    EXPECT_EQ(Host::Variable("CECOLOR"), "4");
}

TEST_F(GridDisplay, PaintedFacesAndPointsTakeTheirColours) {
    PlaneGrid(2, 2);
    IdentityColorMap(ColorRemap);
    PaintMode = PAINT_ELEVATION;
    usecrange = 0;
    startcol = 20;
    ncolors = 4;
    DrawGrid("b", "f", 0);
    std::set<int> colors;
    for (const Entity& f : Drawing("3DFACE")) colors.insert(f.color);
    EXPECT_GT(colors.size(), 1u);
    for (int c : colors) EXPECT_TRUE(c >= 20 && c <= 24) << c;
    ClearDrawing();
    DrawGrid("b", "d", 0);
    const std::vector<Entity> points = Drawing("POINT");
    EXPECT_EQ(points.size(), 9u);
    for (const Entity& p : points) EXPECT_TRUE(p.color >= 19 && p.color <= 24) << p.color;
}

TEST_F(GridDisplay, PolygonMeshLimitsAndBlankNodesAtMeshbase) {
    meshbase = -7;
    PlaneGrid(4, 2, {{0, 0}});
    DrawGrid("b", "m", 0);
    std::vector<Entity> all = Drawing();
    ASSERT_EQ(all.size(), 1u + 15u + 1u);
    EXPECT_EQ(all[0].type, "POLYLINE");
    EXPECT_EQ(all[0].g70 & 16, 16);
    EXPECT_EQ(all[0].g71, 3);  // rows
    EXPECT_EQ(all[0].g72, 5);  // columns
    EXPECT_EQ(all[1].p[0][2], -7);
    EXPECT_EQ(all[2].p[0][0], 1);
    EXPECT_EQ(all[2].p[0][2], 101);
    EXPECT_EQ(all.back().type, "SEQEND");

    ReleaseGridNodeCoords();
    FreeAllSurfaces();
    ClearDrawing();
    PlaneGrid(256, 2);
    DrawGrid("b", "m", 0);
    EXPECT_TRUE(Drawing().empty());
    EXPECT_NE(Host::Transcript().find("at most 255 cells"), std::string::npos);

    ReleaseGridNodeCoords();
    FreeAllSurfaces();
    PlaneGrid(255, 1);
    DrawGrid("b", "m", 0);
    all = Drawing("POLYLINE");
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].g72, 256);
    EXPECT_EQ(Drawing("VERTEX").size(), 512u);
}

TEST_F(GridDisplay, TrimmedMeshFillsTheCornersAlongDiagonals) {
    // A diamond of data |x - 4| + |y - 4| <= 4 on 8 x 8 cells, and one blank node inside it.
    MakeGrid(8, 8, 0, 0, 1, [](double x, double y) {
        if (x == 4 && y == 3) return Blank;
        return std::fabs(x - 4) + std::fabs(y - 4) <= 4 ? 50 + x + y : Blank;
    });
    DrawGrid("b", "m", 1);
    const std::vector<Entity> all = Drawing();
    // Rows and columns 0 and 8 hold a single data node (no pair): the window is 1..7.
    ASSERT_EQ(all.size(), 1u + 49u + 1u);
    EXPECT_EQ(all[0].g71, 7);
    EXPECT_EQ(all[0].g72, 7);
    auto at = [&](int r, int c) -> const Entity& { return all[1 + (r - 1) * 7 + (c - 1)]; };
    auto data = [](double x, double y) { return std::fabs(x - 4) + std::fabs(y - 4) <= 4 && !(x == 4 && y == 3); };
    int filled = 0;
    for (int r = 1; r <= 7; ++r)
        for (int c = 1; c <= 7; ++c) {
            const double* p = at(r, c).p[0];
            if (data(c, r)) {
                EXPECT_EQ(p[0], c);
                EXPECT_EQ(p[1], r);
                continue;
            }
            if (c == 4 && r == 3) continue;
            // A corner node takes the position and value of a data node on its diagonal,
            // stepping towards the data.
            ++filled;
            EXPECT_TRUE(data(p[0], p[1])) << r << "," << c;
            EXPECT_EQ(p[2], 50 + p[0] + p[1]) << r << "," << c;
            EXPECT_EQ(std::fabs(p[0] - c), std::fabs(p[1] - r)) << r << "," << c;
            EXPECT_LT(std::fabs(p[0] - 4) + std::fabs(p[1] - 4), std::fabs(c - 4) + std::fabs(r - 4)) << r << "," << c;
        }
    EXPECT_EQ(filled, 12);
    // The inner blank node: no rule reaches it; message and the previous vertex's z.
    EXPECT_NE(Host::Transcript().find("row 3, column 4"), std::string::npos) << Host::Transcript();
    EXPECT_EQ(at(3, 4).p[0][2], at(3, 3).p[0][2]);
    EXPECT_EQ(at(3, 4).p[0][0], 4);
}

TEST_F(GridDisplay, PolyfaceOfCellsWithSharedEdgesOnce) {
    PlaneGrid(2, 2, {{2, 2}});  // 8 nodes in use, 3 valid cells
    avoid = 1;
    DrawGrid("b", "p", 0);
    const std::vector<Entity> all = Drawing();
    ASSERT_EQ(all.size(), 1u + 8u + 3u + 1u);
    EXPECT_EQ(all[0].g70, 64);
    std::vector<Entity> faces(all.begin() + 9, all.end() - 1);
    for (const Entity& f : faces) EXPECT_EQ(f.g70, 128);
    // Vertex numbers row by row: row 0 -> 1 2 3, row 1 -> 4 5 6, row 2 -> 7 8.
    EXPECT_EQ(std::vector<int>({faces[0].g71, faces[0].g72, faces[0].g73, faces[0].g74}), std::vector<int>({1, 2, 5, 4}));
    EXPECT_EQ(std::vector<int>({faces[1].g71, faces[1].g72, faces[1].g73, faces[1].g74}), std::vector<int>({2, 3, 6, -5}));
    EXPECT_EQ(std::vector<int>({faces[2].g71, faces[2].g72, faces[2].g73, faces[2].g74}), std::vector<int>({-4, 5, 8, 7}));
    EXPECT_EQ(all.back().type, "SEQEND");

    ClearDrawing();
    DrawGrid("i", "p", 0);
    for (const Entity& f : Drawing("VERTEX"))
        if (f.g70 == 128) {
            EXPECT_TRUE(f.g71 < 0 && f.g72 < 0 && f.g73 < 0 && f.g74 < 0);
        }
}

TEST_F(GridDisplay, PolyfaceLimitsAndPolyfaceOfPoints) {
    // 16383 cells, 16384 rows, 2 columns: together (bitwise) over the limit.
    PlaneGrid(1, 16383);
    DrawGrid("b", "p", 0);
    EXPECT_TRUE(Drawing().empty());
    EXPECT_NE(Host::Transcript().find("too large for one polyface"), std::string::npos);

    ReleaseGridNodeCoords();
    FreeAllSurfaces();
    PlaneGrid(3, 1, {{0, 1}});
    DrawGrid("d", "p", 0);
    const std::vector<Entity> all = Drawing();
    ASSERT_EQ(all.size(), 1u + 7u + 7u + 1u) << Host::Transcript();
    for (int k = 1; k <= 7; ++k) {
        EXPECT_EQ(all[k].g70, 192);
        const Entity& f = all[7 + k];
        EXPECT_EQ(f.g70, 128);
        EXPECT_EQ(std::vector<int>({f.g71, f.g72, f.g73, f.g74}), std::vector<int>(4, k));
    }
}

TEST_F(GridDisplay, PolyfaceBeyondSixteenBitVertexNumbersIsNotMade) {
    // 255 x 128 cells pass the count test but need 33024 vertex numbers.
    PlaneGrid(255, 128);
    DrawGrid("b", "p", 0);
    EXPECT_TRUE(Drawing().empty());
    EXPECT_NE(Host::Transcript().find("too large for one polyface"), std::string::npos);
}

TEST_F(GridDisplay, DrawModeNothingStillRunsTheLegend) {
    PlaneGrid(2, 2);
    DrawMode = DRAW_NOTHING;
    PaintMode = PAINT_ELEVATION;
    ncolors = 6;
    uselegend = 1;
    DrawGrid("b", "f", 0);
    EXPECT_TRUE(Drawing().empty());
    // The legend needs a draw mode: nothing asked.
    EXPECT_EQ(Host::Transcript().find("legend"), std::string::npos);
    DrawMode = DRAW_ENTITIES;
    Host::Feed({"20,0", "30,40", ""});
    DrawGrid("b", "f", 0);
    EXPECT_NE(Host::Transcript().find("legend"), std::string::npos);
    EXPECT_EQ(Drawing("TEXT").size(), 6u + 1u + 1u);  // N + 1 boundaries and the title
}

TEST_F(GridDisplay, BreaklinesAreNotedAndTheGridStillDrawn) {
    PlaneGrid(1, 1);
    WorkingSurface.Breaks = 1;
    DisplayGrid("b", "f", 0);
    WorkingSurface.Breaks = 0;
    EXPECT_NE(Host::Transcript().find("The surface has breaklines."), std::string::npos);
    EXPECT_EQ(Drawing("3DFACE").size(), 1u);
}

TEST(GridDisplayCommands, LispAndCommandForms) {
    Host::Reset();
    ASSERT_EQ(Host::LoadApplication(HX_BINARY_DIR "/out/libormesa.so"), RTNORM) << Host::Transcript();
    const std::string file = std::string(HX_BINARY_DIR "/grid_display_") + std::to_string(::getpid()) + ".om";
    std::ofstream(file) << "0 0 10\n10 0 11\n10 10 12\n0 10 13\n5 5 11.5\n";
    ASSERT_EQ(Host::Call("(OMI_OML \"" + file + "\" \"SITE\")"), "5.0") << Host::Transcript();
    std::remove(file.c_str());
    EXPECT_EQ(Host::Call("(OMI_GRD 2 \"b\" \"m\" 0 \"SITE\")"), "nil") << Host::Transcript();
    std::vector<Entity> meshes = Drawing("POLYLINE");
    ASSERT_EQ(meshes.size(), 1u) << Host::Transcript();
    const size_t vertices = static_cast<size_t>(meshes[0].g71) * meshes[0].g72;
    EXPECT_EQ(Drawing("VERTEX").size(), vertices);
    EXPECT_EQ(Host::Call("(OMI_GRD 2 \"b\")"), "nil");  // too few arguments: nothing drawn
    EXPECT_EQ(Drawing("POLYLINE").size(), 1u);

    // The command: entities, 3D faces, an option refused until a known one is typed.
    Host::Feed({"GRD", "SITE", "Entities", "3dFaces", "x", "i"});
    Host::RunUntilIdle();
    const std::vector<Entity> faces = Drawing("3DFACE");
    ASSERT_FALSE(faces.empty()) << Host::Transcript();
    for (const Entity& f : faces) EXPECT_EQ(f.g70, 15);
    Host::Reset();
}

// The host program grids a surface read from a text file, draws the grid as a polygon mesh and
// as a polyface mesh and writes the drawing as DXF; ezdxf reads both meshes and scipy
// interpolates the points linearly over their Delaunay triangles at every vertex,
// independently of our code.
const char* const MeshCheck = R"(import sys
import ezdxf
import numpy as np
from scipy.interpolate import LinearNDInterpolator
pts = np.loadtxt(sys.argv[2])
f = LinearNDInterpolator(pts[:, :2], pts[:, 2])
doc = ezdxf.readfile(sys.argv[1])
meshes = [e for e in doc.modelspace() if e.dxftype() == "POLYLINE" and e.is_poly_face_mesh is False]
m = meshes[0]
v = np.array([tuple(p.dxf.location) for p in m.vertices])
z = f(v[:, 0], v[:, 1])
outside = np.isnan(z)
inside = int((~outside).sum())
bad = int((np.abs(z[~outside] - v[~outside, 2]) > 1e-3 * np.maximum(1.0, np.abs(z[~outside]))).sum())
base = set(np.round(v[outside, 2], 6))
corners, sizes = [], []
for pf in [e for e in doc.modelspace() if e.dxftype() == "POLYLINE" and e.is_poly_face_mesh]:
    for face in pf.faces():
        sizes.append(len(face) - 1)
        corners += [tuple(q.dxf.location) for q in face[:-1]]
c = np.array(corners).reshape(-1, 3)
off = np.abs(f(c[:, 0], c[:, 1]) - c[:, 2]) > 1e-3 * np.maximum(1.0, np.abs(c[:, 2]))
faces = len(sizes)
badfaces = sum(n != 4 for n in sizes) + (int(off.reshape(-1, 4).any(axis=1).sum()) if len(c) == 4 * faces else faces)
print("meshes", len(meshes), "m", m.dxf.m_count, "n", m.dxf.n_count, "vertices", len(v),
      "inside", inside, "bad", bad, "bases", len(base), "faces", faces, "badfaces", badfaces)
)";

TEST(GridDisplayDxf, MeshesReadBackByEzdxf) {
    const std::string bin = HX_BINARY_DIR "/out";
    if (!std::filesystem::exists(bin + "/hxhost") || !std::filesystem::exists(bin + "/libhxdxfport.so"))
        GTEST_SKIP() << "the host program or the DXF module is not built";
    if (!contourtest::HavePython("ezdxf") || !contourtest::HavePython("scipy")) GTEST_SKIP() << "ezdxf or scipy missing";
    const std::string dir = std::string(HX_BINARY_DIR "/grid_dxf_") + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    {
        std::ofstream out(dir + "/pts.om");
        out.precision(10);
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> u(0, 300);
        for (int k = 0; k < 150; ++k) {
            const double x = u(rng), y = u(rng);
            out << x << ' ' << y << ' ' << 200 + 0.05 * x - 0.02 * y + std::sin(x / 40) * 6 << '\n';
        }
    }
    std::ofstream(dir + "/run.scr") << "@load ormesa\n@module hxdxfport\n(OMI_OML \"pts.om\" \"SITE\")\n"
                                       "(OMI_OPT \"dorder\" 0)\n(OMI_GRD 2 \"b\" \"m\" 0 \"SITE\")\n(OMI_GRD 2 \"b\" \"p\" 0 \"SITE\")\nDXFOUT\nsite\n";
    std::ofstream(dir + "/check.py") << MeshCheck;
    const std::string out = contourtest::RunHostAndCheck(dir, "SITE.DXF pts.om");
    const size_t at = out.find("meshes ");
    ASSERT_NE(at, std::string::npos) << out;
    std::istringstream facts(out.substr(at));
    std::string word;
    long meshes = -1, m = -1, n = -1, vertices = -1, inside = -1, bad = -1, bases = -1, faces = -1, badFaces = -1;
    facts >> word >> meshes >> word >> m >> word >> n >> word >> vertices >> word >> inside >> word >> bad >> word >>
        bases >> word >> faces >> word >> badFaces;
    EXPECT_EQ(meshes, 1) << out;
    EXPECT_GT(m, 2) << out;
    EXPECT_EQ(vertices, m * n) << out;
    EXPECT_GT(inside, vertices / 2) << out;
    EXPECT_EQ(bad, 0) << out;
    EXPECT_LE(bases, 1) << out;  // blank nodes all at meshbase
    // The polyface: one face per valid cell, every corner on the interpolated surface.
    EXPECT_GT(faces, (m - 1) * (n - 1) / 3) << out;
    EXPECT_EQ(badFaces, 0) << out;
    std::filesystem::remove_all(dir);
}

}  // namespace
