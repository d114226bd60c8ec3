// The TIN display: 3D faces against an independent Delaunay triangulation (scipy), the
// edge-visibility options, triangles left out by their flags, the long-edge rule and the
// active boundary (with the flags put back afterwards), temporary vectors drawn once per
// edge, the polyface limit, and a polyface mesh written by the host as DXF and read back by
// ezdxf.
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "../modelling/grid_fixture.h"
#include "contour_fixture.h"
#include "db_store.h"
#include "ormesa/breaks.h"
#include "ormesa/paint_mode.h"
#include "ormesa/tin_display.h"
#include "ormesa/triangle_flags.h"

using contourtest::HostFixture;

namespace {

using contourtest::ClearDrawing;
using contourtest::SetVar;

using Corner = std::array<double, 3>;

// One 3DFACE read back: its first three corners and its edge flags.
struct Face {
    std::array<Corner, 3> c;
    int flags = 0;
};

Corner CornerOf(const hst_resbuf* list, int code) {
    const hst_resbuf* n = FindResbuf(list, code);
    return {n->resval.rpoint[0], n->resval.rpoint[1], n->resval.rpoint[2]};
}

// Every entity of the drawing of type `type`, as its list handed to `f`.
template <class F>
void ForEachEntity(const std::string& type, F f) {
    hst_name name, next;
    for (int st = hst_entnext(nullptr, name); st == RTNORM; st = hst_entnext(name, next), std::memcpy(name, next, sizeof name)) {
        hst_resbuf* list = hst_entget(name);
        const hst_resbuf* t = FindResbuf(list, 0);
        if (t && type == t->resval.rstring) f(list);
        hst_relrb(list);
    }
}

std::vector<Face> Faces() {
    std::vector<Face> out;
    ForEachEntity("3DFACE", [&](const hst_resbuf* list) {
        out.push_back(Face{{CornerOf(list, 10), CornerOf(list, 11), CornerOf(list, 12)}, contourtest::Group(list, 70, 0)});
    });
    return out;
}

// An undirected plan edge as a sorted pair of corners.
using Edge = std::pair<Corner, Corner>;
Edge EdgeOf(const Corner& a, const Corner& b) { return a < b ? Edge{a, b} : Edge{b, a}; }

std::map<Edge, int> EdgeUse(const std::vector<Face>& faces) {
    std::map<Edge, int> use;
    for (const Face& f : faces)
        for (int e = 0; e < 3; ++e) ++use[EdgeOf(f.c[e], f.c[(e + 1) % 3])];
    return use;
}

// The point numbers of a triangle given by corners, sorted.
std::array<int, 3> Ids(const std::map<Corner, int>& index, const std::array<Corner, 3>& c) {
    std::array<int, 3> t{index.at(c[0]), index.at(c[1]), index.at(c[2])};
    std::sort(t.begin(), t.end());
    return t;
}

std::vector<double> RandomPoints(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 100);
    std::vector<double> p;
    for (int k = 0; k < n; ++k) p.insert(p.end(), {u(rng), u(rng), u(rng) / 10});
    return p;
}

const char* const DelaunayScript = R"(import sys
import numpy as np
from scipy.spatial import Delaunay
p = np.loadtxt(sys.argv[1])
with open(sys.argv[2], "w") as out:
    for s in Delaunay(p[:, :2]).simplices:
        out.write("%d %d %d\n" % tuple(sorted(s)))
)";

class TinDisplayTest : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        verbose = 0;
        TriangleSkipMask = 1;
    }
    void Draw(const char* style, const char* edges) {
        char s[TinStyleSize], e[TinEdgeOptionSize];
        std::snprintf(s, sizeof s, "%s", style);
        std::snprintf(e, sizeof e, "%s", edges);
        DisplayTin(s, e);
    }
};

TEST_F(TinDisplayTest, FacesAreTheDelaunayTrianglesOfScipy) {
    if (!contourtest::HavePython("scipy.spatial")) GTEST_SKIP() << "scipy is not installed";
    for (unsigned seed : {3u, 17u}) {
        SCOPED_TRACE(seed);
        const std::vector<double> pts = RandomPoints(300, seed);
        ASSERT_EQ(gridfix::LoadTin(pts), TIN_COMPLETE);
        std::map<Corner, int> index;
        for (size_t k = 0; k < pts.size() / 3; ++k) index[{pts[3 * k], pts[3 * k + 1], pts[3 * k + 2]}] = int(k);
        const std::vector<double> theirs = gridfix::RunPython(DelaunayScript, gridfix::PointsText(pts.data(), pts.size() / 3));
        ASSERT_FALSE(theirs.empty());
        std::set<std::array<int, 3>> expected;
        for (size_t k = 0; k + 2 < theirs.size(); k += 3)
            expected.insert({int(theirs[k]), int(theirs[k + 1]), int(theirs[k + 2])});
        for (hst_name e; hst_entnext(nullptr, e) == RTNORM;) ASSERT_EQ(hst_entdel(e), RTNORM);
        Draw("3dfaces", "none");
        std::set<std::array<int, 3>> ours;
        for (const Face& f : Faces()) {
            ours.insert(Ids(index, f.c));
            EXPECT_EQ(f.flags, 0);
        }
        EXPECT_EQ(Faces().size(), expected.size());
        EXPECT_EQ(ours, expected);
    }
}

TEST_F(TinDisplayTest, EdgeOptionsMakeTheRightEdgesInvisible) {
    ASSERT_EQ(gridfix::LoadTin(gridfix::LatticeOf(6, 5, 2.0, [](double x, double y) { return x + y; })), TIN_COMPLETE);
    Draw("F", "all");
    std::vector<Face> faces = Faces();
    ASSERT_EQ(faces.size(), 40u);
    for (const Face& f : faces) EXPECT_EQ(f.flags, 15);

    // Inner: exactly the edges of two drawn triangles are invisible, the outline is not;
    // with a band of triangles hidden the edges along the band become outline.
    for (bool band : {false, true}) {
        SCOPED_TRACE(band);
        for (hst_name e; hst_entnext(nullptr, e) == RTNORM;) ASSERT_EQ(hst_entdel(e), RTNORM);
        if (band) {
            for (auto [x, y] : std::vector<std::pair<double, double>>{{-1, -1}, {20, -1}, {20, 4.5}, {-1, 4.5}})
                AppendBoundaryVertex(x, y, 0);
            ActiveBoundary.BoundaryClip = 1;
        }
        Draw("f", "i");
        faces = Faces();
        ASSERT_EQ(faces.size(), band ? 20u : 40u);
        const std::map<Edge, int> use = EdgeUse(faces);
        const int bits[3] = {1, 2, 12};
        for (const Face& f : faces)
            for (int e = 0; e < 3; ++e)
                EXPECT_EQ((f.flags & bits[e]) != 0, use.at(EdgeOf(f.c[e], f.c[(e + 1) % 3])) == 2);
        EXPECT_EQ(CurrentSurface->Own, nullptr);  // flags made for the clipping are discarded
        EXPECT_EQ(CurrentSurface->Flags & SURF_HAS_OWN, 0u);
    }
}

TEST_F(TinDisplayTest, BreakChordsJoinBreaklineVerticesOffTheirSegments) {
    // Points 0, 1, 2 on one breakline 0-1-2, point 3 ordinary.
    SurfaceRecord* s = &WorkingSurface;
    CurrentSurface = s;
    s->PCount = s->PointCount = 4;
    s->PointBreakCodes = static_cast<uint8_t*>(std::calloc(2, 1));
    SetBreakCode(s->PointBreakCodes, 0, 1);
    SetBreakCode(s->PointBreakCodes, 1, 2);
    SetBreakCode(s->PointBreakCodes, 2, 1);
    s->BreakVertices = static_cast<uint32_t*>(std::malloc(3 * sizeof(uint32_t)));
    for (uint32_t k = 0; k < 3; ++k) s->BreakVertices[k] = k;
    s->BreakVertexCount = 3;
    s->BreakStarts = static_cast<uint32_t*>(std::calloc(1, sizeof(uint32_t)));
    s->Breaks = 1;
    EXPECT_EQ(IsBreakChord(0, 2), 1);  // same breakline, not consecutive
    EXPECT_EQ(IsBreakChord(2, 0), 1);
    EXPECT_EQ(IsBreakChord(0, 1), 0);  // a segment
    EXPECT_EQ(IsBreakChord(2, 1), 0);
    EXPECT_EQ(IsBreakChord(0, 3), 0);  // one ordinary point
    s->Breaks = 0;                     // without breaklines every coded pair is a chord
    EXPECT_EQ(IsBreakChord(0, 1), 1);
}

TEST_F(TinDisplayTest, FlaggedLongAndOutsideTrianglesAreLeftOut) {
    std::vector<double> pts = gridfix::LatticeOf(5, 5, 1.0, [](double, double) { return 1.0; });
    pts.insert(pts.end(), {2, 40, 1});  // far apex: its triangles have long sides
    ASSERT_EQ(gridfix::LoadTin(pts), TIN_COMPLETE);
    SurfaceRecord* s = CurrentSurface;
    const uint32_t all = CountTinTriangles(s);

    // Triangles turned off by the user's flags.
    ASSERT_EQ(CreateTriangleFlags(s), 0);
    s->Own[0].flags = s->Own[3].flags = TRIANGLE_OUTSIDE;
    Draw("3", "");
    EXPECT_EQ(Faces().size(), all - 2);
    for (hst_name e; hst_entnext(nullptr, e) == RTNORM;) ASSERT_EQ(hst_entdel(e), RTNORM);
    s->Own[0].flags = s->Own[3].flags = 0;

    // The long-edge rule: only the 32 lattice triangles stay; the marks persist.
    triwatch = 1;
    maxside = 1.5;
    Draw("3", "");
    EXPECT_EQ(Faces().size(), 32u);
    EXPECT_NE(TriangleSkipMask & TRIANGLE_EXCLUDED, 0u);
    for (hst_name e; hst_entnext(nullptr, e) == RTNORM;) ASSERT_EQ(hst_entdel(e), RTNORM);
    triwatch = 0;
    TriangleSkipMask = 1;
    ClearLongEdgeMarks();

    // The boundary: only triangles inside it; the flags are the same afterwards.
    std::vector<TriangleFlags> before(s->Own, s->Own + s->TriangleCount);
    s->Own[1].flags = TRIANGLE_EXCLUDED;  // a mark the boundary pass must not lose
    before[1].flags = TRIANGLE_EXCLUDED;
    for (auto [x, y] : std::vector<std::pair<double, double>>{{-1, -1}, {2.5, -1}, {2.5, 5}, {-1, 5}})
        AppendBoundaryVertex(x, y, 0);
    ActiveBoundary.BoundaryClip = 1;
    Draw("3", "");
    const std::vector<Face> faces = Faces();
    EXPECT_FALSE(faces.empty());
    for (const Face& f : faces) EXPECT_LT((f.c[0][0] + f.c[1][0] + f.c[2][0]) / 3, 2.5);
    ASSERT_NE(s->Own, nullptr);
    for (uint32_t t = 0; t < s->TriangleCount; ++t) EXPECT_EQ(s->Own[t].flags, before[t].flags) << t;
}

TEST_F(TinDisplayTest, VectorsDrawEveryEdgeOnceInColourOne) {
    ASSERT_EQ(gridfix::LoadTin(RandomPoints(60, 5)), TIN_COMPLETE);
    DrawMode = DRAW_VECTORS;
    PaintMode = PAINT_NONE;
    showcolor = -1;
    avoid = 0;
    hxdb::Vectors().history.clear();
    Draw("", "");
    std::set<Edge> edges;
    for (const hxdb::TempVector& v : hxdb::Vectors().history) {
        EXPECT_EQ(v.color, 1);
        EXPECT_TRUE(edges.insert(EdgeOf({v.from[0], v.from[1], v.from[2]}, {v.to[0], v.to[1], v.to[2]})).second);
    }
    const SurfaceRecord* s = CurrentSurface;
    EXPECT_EQ(edges.size(), s->TinRunEnds[s->PCount - 1]);  // every slot is one edge
}

TEST_F(TinDisplayTest, LinesGoOnTheSurfaceLayerOncePerEdgeWithAvoid) {
    ASSERT_EQ(gridfix::LoadTin(RandomPoints(50, 6)), TIN_COMPLETE);
    SurfaceRecord* s = CurrentSurface;
    s->Layer = strdup("TINS");
    const long edges = long(s->TinRunEnds[s->PCount - 1]);
    const long triangles = long(CountTinTriangles(s));
    for (uint8_t once : {0, 1}) {
        SCOPED_TRACE(int(once));
        avoid = once;
        Draw("lines", "");
        std::set<Edge> distinct;
        long lines = 0;
        ForEachEntity("LINE", [&](const hst_resbuf* list) {
            ++lines;
            EXPECT_STREQ(FindResbuf(list, 8)->resval.rstring, "TINS");
            distinct.insert(EdgeOf(CornerOf(list, 10), CornerOf(list, 11)));
        });
        EXPECT_EQ(lines, once ? edges : 3 * triangles);
        EXPECT_EQ(long(distinct.size()), edges);
        EXPECT_EQ(hxtest::Host::Variable("CLAYER"), "\"0\"");
        for (hst_name e; hst_entnext(nullptr, e) == RTNORM;) ASSERT_EQ(hst_entdel(e), RTNORM);
    }
}

TEST_F(TinDisplayTest, PolyfaceHoldsAtMost32765Triangles) {
    // A strip two points wide: 2 (rows - 1) triangles, one more with a point under its foot.
    for (int rows : {16383, 16384}) {
        SCOPED_TRACE(rows);
        std::vector<double> pts = gridfix::LatticeOf(2, rows, 1.0, [](double, double) { return 0.0; });
        if (rows == 16383) pts.insert(pts.end(), {0.5, -0.5, 0});
        ASSERT_EQ(gridfix::LoadTin(pts), TIN_COMPLETE);
        ASSERT_EQ(CountTinTriangles(CurrentSurface), rows == 16383 ? 32765u : 32766u);
        TinDisplay.TinDisplayInteractive = 1;
        Draw("P", "");
        TinDisplay.TinDisplayInteractive = 0;
        long faces = 0;
        ForEachEntity("VERTEX", [&](const hst_resbuf* list) { faces += contourtest::Group(list, 70, 0) == 128; });
        EXPECT_EQ(faces, rows == 16383 ? 32765 : 0);
        EXPECT_EQ(gridfix::Transcribed("32765 triangles"), rows == 16384);
        for (hst_name e; hst_entnext(nullptr, e) == RTNORM;) ASSERT_EQ(hst_entdel(e), RTNORM);
    }
}

TEST_F(TinDisplayTest, UnpaintedPolyfaceFacesCarryTheSavedColour) {
    ASSERT_EQ(gridfix::LoadTin(RandomPoints(40, 4)), TIN_COMPLETE);
    PaintMode = PAINT_NONE;
    SetCeColor(5);
    CurrentSurface->Layer = strdup("TINS");
    Draw("p", "");
    long faces = 0, vertices = 0;
    ForEachEntity("VERTEX", [&](const hst_resbuf* list) {
        EXPECT_STREQ(FindResbuf(list, 8)->resval.rstring, "0");
        if (contourtest::Group(list, 70, 0) != 128) return void(++vertices);
        ++faces;
        EXPECT_EQ(contourtest::Group(list, 62, 0), 5);
    });
    EXPECT_EQ(vertices, 40);
    EXPECT_EQ(faces, long(CountTinTriangles(CurrentSurface)));
    EXPECT_EQ(hxtest::Host::Variable("CECOLOR"), "5");
    EXPECT_EQ(hxtest::Host::Variable("CLAYER"), "\"0\"");  // the surface's layer was current only while drawing
}

TEST_F(TinDisplayTest, UserBreakKeepsWhatWasMadeAndClosesTheMesh) {
    ASSERT_EQ(gridfix::LoadTin(RandomPoints(200, 8)), TIN_COMPLETE);
    const long all = long(CountTinTriangles(CurrentSurface));
    hxtest::Host::ArmBreak(3);  // the third poll of the faces
    Draw("P", "");
    long faces = 0;
    ForEachEntity("VERTEX", [&](const hst_resbuf* list) { faces += contourtest::Group(list, 70, 0) == 128; });
    EXPECT_GT(faces, 0);
    EXPECT_LT(faces, all);
    long meshes = 0;
    ForEachEntity("POLYLINE", [&](const hst_resbuf*) { ++meshes; });
    EXPECT_EQ(meshes, 1);  // closed with its SEQEND, not abandoned
    EXPECT_TRUE(hxtest::Host::RecordsOf("warning").empty()) << hxtest::Host::Transcript();
}

TEST_F(TinDisplayTest, HiddenPolyfaceDrawsNothing) {
    ASSERT_EQ(gridfix::LoadTin(RandomPoints(30, 9)), TIN_COMPLETE);
    ASSERT_EQ(CreateTriangleFlags(CurrentSurface), 0);
    for (uint32_t t = 0; t < CurrentSurface->TriangleCount; ++t) CurrentSurface->Own[t].flags = TRIANGLE_OUTSIDE;
    Draw("P", "");
    long entities = 0;
    ForEachEntity("POLYLINE", [&](const hst_resbuf*) { ++entities; });
    EXPECT_EQ(entities, 0);
    EXPECT_TRUE(gridfix::Transcribed(GetMsg(48) + 1));
}

long Count(const std::string& type) {
    long n = 0;
    ForEachEntity(type, [&](const hst_resbuf*) { ++n; });
    return n;
}


// The LISP and command forms of the TIN and tgrd displays with the add-on loaded.
TEST(TinDisplayCommands, LispAndCommandForms) {
    using hxtest::Host;
    Host::Reset();
    ASSERT_EQ(Host::LoadApplication(HX_BINARY_DIR "/out/libormesa.so"), RTNORM) << Host::Transcript();
    const std::string file = std::string(HX_BINARY_DIR "/tin_cmd_") + std::to_string(::getpid()) + ".om";
    {
        std::ofstream out(file);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x) out << 10 * x << ' ' << 10 * y << ' ' << x + y << '\n';
    }
    ASSERT_EQ(Host::Call("(OMI_OML \"" + file + "\" \"SITE\")"), "25.0") << Host::Transcript();
    std::remove(file.c_str());

    Host::Call("(OMI_TIN 2 \"3\" \"a\" \"SITE\")");
    std::vector<Face> faces = Faces();
    EXPECT_EQ(faces.size(), 32u) << Host::Transcript();
    for (const Face& f : faces) EXPECT_EQ(f.flags, 15);
    ClearDrawing();
    EXPECT_EQ(Host::Call("(OMI_TIN 2 \"3\" 7)"), "nil");  // a wrong edge option: nothing drawn
    EXPECT_EQ(Count("3DFACE"), 0);

    Host::Feed({"TIN", "SITE", "Entities", "f", "Inner"});
    Host::RunUntilIdle();
    faces = Faces();
    EXPECT_EQ(faces.size(), 32u) << Host::Transcript();
    const std::map<Edge, int> use = EdgeUse(faces);
    long outline = 0;
    for (const Face& f : faces)
        for (int e = 0; e < 3; ++e) outline += use.at(EdgeOf(f.c[e], f.c[(e + 1) % 3])) == 1;
    EXPECT_EQ(outline, 16);
    ClearDrawing();
    Host::Feed({"TIN", "SITE", "Entities", "", ""});  // Enter: a polyface, all edges visible
    Host::RunUntilIdle();
    EXPECT_EQ(Count("POLYLINE"), 1) << Host::Transcript();
    EXPECT_EQ(Count("VERTEX"), 25 + 32);
    ClearDrawing();

    ClearDrawing();
    Host::Reset();
}

// The host triangulates a surface read from a text file and writes its polyface mesh as
// DXF; ezdxf reads the mesh and compares its faces with scipy's Delaunay triangles.
const char* const PolyfaceCheck = R"(import sys
import ezdxf
import numpy as np
from ezdxf.render import MeshBuilder
from scipy.spatial import Delaunay, cKDTree
doc = ezdxf.readfile(sys.argv[1])
meshes = [e for e in doc.modelspace() if e.dxftype() == "POLYLINE" and e.is_poly_face_mesh]
pts = np.loadtxt(sys.argv[2])
expected = set(tuple(sorted(s)) for s in Delaunay(pts[:, :2]).simplices)
mesh = MeshBuilder.from_polyface(meshes[0])
dist, nearest = cKDTree(pts[:, :2]).query([(v.x, v.y) for v in mesh.vertices])
ours = set(tuple(sorted(int(nearest[v]) for v in f)) for f in mesh.faces)
print("far", int(max(dist) > 1e-6))
print("audit", len(doc.audit().errors), "meshes", len(meshes), "faces", len(mesh.faces),
      "expected", len(expected), "same", int(ours == expected))
)";

// Runs `script` in the host program with the DXF module, in a fresh folder holding
// pts.om (random points), then `check` (python) on the written SITE.DXF and pts.om; the
// output of both. Empty when the host program or the tools are missing.
std::string RunHostAndCheck(const std::string& script, const char* check) {
    const std::string bin = HX_BINARY_DIR "/out";
    if (!std::filesystem::exists(bin + "/hxhost") || !std::filesystem::exists(bin + "/libhxdxfport.so")) return "";
    if (!contourtest::HavePython("ezdxf") || !contourtest::HavePython("scipy.spatial")) return "";
    const std::string dir = std::string(HX_BINARY_DIR "/tin_dxf_") + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    {
        std::ofstream out(dir + "/pts.om");
        out.precision(10);
        const std::vector<double> pts = RandomPoints(150, 23);
        for (size_t k = 0; k < pts.size(); k += 3) out << pts[k] << ' ' << pts[k + 1] << ' ' << pts[k + 2] << '\n';
    }
    std::ofstream(dir + "/run.scr") << "@load ormesa\n@module hxdxfport\n(OMI_OML \"pts.om\" \"SITE\")\n" << script
                                    << "DXFOUT\nsite\n";
    std::ofstream(dir + "/check.py") << check;
    const std::string out = contourtest::RunHostAndCheck(dir, "SITE.DXF pts.om");
    std::filesystem::remove_all(dir);
    return out.empty() ? "no output" : out;
}

// The numbers after the words of the line starting with "audit".
std::map<std::string, long> Facts(const std::string& out) {
    std::map<std::string, long> facts;
    const size_t at = out.find("audit ");
    if (at == std::string::npos) return facts;
    std::istringstream line(out.substr(at, out.find('\n', at) - at));
    std::string word;
    long value;
    while (line >> word >> value) facts[word] = value;
    return facts;
}

TEST(TinDisplayDxf, PolyfaceReadBackByEzdxf) {
    const std::string out = RunHostAndCheck("(OMI_TIN 2 \"P\" \"\" \"SITE\")\n", PolyfaceCheck);
    if (out.empty()) GTEST_SKIP() << "the host program, the DXF module, ezdxf or scipy is missing";
    std::map<std::string, long> facts = Facts(out);
    ASSERT_EQ(facts.count("same"), 1u) << out;
    EXPECT_EQ(facts["audit"], 0) << out;
    EXPECT_EQ(facts["meshes"], 1) << out;
    EXPECT_EQ(facts["faces"], facts["expected"]) << out;
    EXPECT_EQ(facts["same"], 1) << out;
    EXPECT_EQ(facts["far"], 0) << out;  // every vertex is an input point
}

// The tgrd's polyface (asked for with an empty answer) must tile the convex hull of its
// vertices (scipy) without overlap: the face areas add up to the hull's area and no face
// is turned over. The 3D faces of the two LISP calls are counted against the mesh.
const char* const TgrdCheck = R"(import sys
import ezdxf
import numpy as np
from ezdxf.render import MeshBuilder
from scipy.spatial import ConvexHull
doc = ezdxf.readfile(sys.argv[1])
msp = doc.modelspace()
meshes = [e for e in msp if e.dxftype() == "POLYLINE" and e.is_poly_face_mesh]
mesh = MeshBuilder.from_polyface(meshes[0])
xy = np.array([(v.x, v.y) for v in mesh.vertices])
area, turned = 0.0, 0
for f in mesh.faces:
    a, b, c = xy[list(f)]
    cross = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])
    turned += cross <= 0
    area += abs(cross) / 2
hull = ConvexHull(xy).volume
faces = [e for e in msp if e.dxftype() == "3DFACE"]
print("audit", len(doc.audit().errors), "meshes", len(meshes), "faces", len(mesh.faces),
      "turned", turned, "tiles", int(abs(area - hull) <= 1e-9 * hull), "facecount", len(faces))
)";

TEST(TinDisplayDxf, TgrdBuiltOnceAndDrawnFromItsOwnTin) {
    const std::string out = RunHostAndCheck("(OMI_TGRD 2 \"3\" \"\" \"SITE\")\n(OMI_TGRD 2 \"f\" \"\" \"SITE\")\n"
                                            "TGRD\nSITE\nEntities\n\n\n", TgrdCheck);
    if (out.empty()) GTEST_SKIP() << "the host program, the DXF module, ezdxf or scipy is missing";
    std::map<std::string, long> facts = Facts(out);
    ASSERT_EQ(facts.count("tiles"), 1u) << out;
    EXPECT_EQ(facts["audit"], 0) << out;
    EXPECT_EQ(facts["meshes"], 1) << out;
    EXPECT_GT(facts["faces"], 100) << out;
    EXPECT_EQ(facts["turned"], 0) << out;
    EXPECT_EQ(facts["tiles"], 1) << out;
    EXPECT_EQ(facts["facecount"], 2 * facts["faces"]) << out;
    const std::string building = "Interpolating the grid nodes of the tgrd";
    const size_t first = out.find(building);
    EXPECT_NE(first, std::string::npos) << out;
    EXPECT_EQ(out.find(building, first + 1), std::string::npos) << out;  // built by the first call only
}

}  // namespace
