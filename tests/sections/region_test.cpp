// The region command: the pieces of its band and sliver rules, runs of the command in the
// stand-in host (a square on a plane, a circle, a grid-only surface, the stored boundary,
// batches of meshes, declined and cancelled prompts), and a scripted hxhost run whose meshes
// are checked with shapely (inside the boundary, the area) and matplotlib (the elevations).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../modelling/grid_fixture.h"
#include "cut_fixture.h"
#include "db_store.h"
#include "host/hst.h"
#include "ormesa/args.h"
#include "ormesa/boundary.h"
#include "ormesa/dialogs.h"
#include "ormesa/drawmode.h"
#include "ormesa/entity_lists.h"
#include "ormesa/options.h"
#include "ormesa/paint_mode.h"
#include "ormesa/sections_cut.h"
#include "ormesa/sections_driver.h"
#include "ormesa/sections_region.h"
#include "ormesa/triangle_flags.h"

namespace {

using P2 = std::array<double, 2>;

TEST(RegionPieces, BandRectangleAndItsCorners) {
    double c[4][2];
    const double p[3] = {0, 0, 0}, q[3] = {10, 0, 0};
    // A segment of no length has no band.
    EXPECT_EQ(BandRectangle(1, 0.5, p, p, c), 1);
    EXPECT_EQ(BandRectangle(1, 0.5, nullptr, q, c), 1);
    struct Case {
        double a[3], b[3];
        P2 top, bottom, left, right;
    };
    const double r = std::sqrt(0.5);
    const std::vector<Case> cases = {
        // Along x: ends pushed out by 0.5, sides 1 away.
        {{0, 0, 0}, {10, 0, 0}, {10.5, 1}, {-0.5, -1}, {-0.5, 1}, {10.5, -1}},
        // The same rectangle from the other end.
        {{10, 0, 0}, {0, 0, 0}, {10.5, 1}, {-0.5, -1}, {-0.5, 1}, {10.5, -1}},
        // At 45 degrees: a diamond.
        {{0, 0, 0}, {4, 4, 0}, {4 - r / 2, 4 + 1.5 * r}, {r / 2, -1.5 * r}, {-1.5 * r, r / 2}, {4 + 1.5 * r, 4 - r / 2}},
    };
    for (const Case& k : cases) {
        ASSERT_EQ(BandRectangle(1, 0.5, k.a, k.b, c), 0);
        const double *top, *bottom, *left, *right;
        ASSERT_EQ(SortQuadCorners(c, &top, &bottom, &left, &right), 0);
        for (const auto& [got, want] : {std::pair{top, k.top}, {bottom, k.bottom}, {left, k.left}, {right, k.right}}) {
            EXPECT_NEAR(got[0], want[0], 1e-12);
            EXPECT_NEAR(got[1], want[1], 1e-12);
        }
    }
}

TEST(RegionPieces, FlatTriangles) {
    struct Case {
        double r[2];
        int flat;
    };
    // Base (0, 0)-(10, 0); the apex decides: (a + b) x 0.995 < c.
    for (const Case& k : std::vector<Case>{{{5, 0.1}, 1}, {{5, 1}, 0}, {{5, 0}, 1}, {{20, 0}, 1}, {{0, 5}, 0}}) {
        const double p[2] = {0, 0}, q[2] = {10, 0};
        EXPECT_EQ(IsFlatTriangle(p, q, k.r), k.flat) << k.r[0] << "," << k.r[1];
    }
}

// A polyface mesh read back from the drawing.
struct Mesh {
    std::vector<std::array<double, 3>> vertices;
    std::vector<std::array<int, 3>> faces;  // vertex numbers from 1
    int color = 0;
};

class Region : public gridfix::SurfaceTest {
protected:
    void SetUp() override {
        SurfaceTest::SetUp();
        ResetDialogState();  // the boxes print on the command line
        ResetActiveBoundary();
        ForgetRegionBoundary();
        dorder = 0;
    }
    void TearDown() override {
        ResetActiveBoundary();
        ForgetRegionBoundary();
        SurfaceTest::TearDown();
    }
    // A closed 2D polyline through the corners.
    static void Boundary(const std::vector<P2>& corners) {
        std::ostringstream cmd;
        cmd.precision(17);
        cmd << "(command \"POLYLINE\"";
        for (const P2& c : corners) cmd << " '(" << c[0] << " " << c[1] << " 0)";
        cmd << " \"C\")";
        hxtest::Host::Command(cmd.str());
    }
    static std::vector<Mesh> Meshes() {
        std::vector<Mesh> out;
        hst_name name, next;
        bool inMesh = false;
        for (int st = hst_entnext(nullptr, name); st == RTNORM;
             st = hst_entnext(name, next), name[0] = next[0], name[1] = next[1]) {
            hst_resbuf* e = hst_entget(name);
            const char* text = TextGroup(e, 0);
            const std::string type = text ? text : "";
            const int flags = ShortGroup(e, 70, 0);
            if (type == "POLYLINE") {
                inMesh = (flags & 64) != 0;
                if (inMesh) out.emplace_back();
            } else if (type == "VERTEX" && inMesh && flags == 192) {
                const double* p = PointGroup(e, 10);
                out.back().vertices.push_back({p[0], p[1], p[2]});
            } else if (type == "VERTEX" && inMesh && flags == 128) {
                out.back().faces.push_back({std::abs(ShortGroup(e, 71, 0)), std::abs(ShortGroup(e, 72, 0)),
                                            std::abs(ShortGroup(e, 73, 0))});
                out.back().color = ShortGroup(e, 62, 0);
            } else if (type != "VERTEX") {
                inMesh = false;
            }
            hst_relrb(e);
        }
        return out;
    }
    static size_t Vectors() { return hxdb::Vectors().history.size(); }
    static size_t Faces(const std::vector<Mesh>& meshes) {
        size_t n = 0;
        for (const Mesh& m : meshes) n += m.faces.size();
        return n;
    }
    static size_t Count(const std::string& text) {
        size_t n = 0;
        const std::string& t = hxtest::Host::Transcript();
        for (size_t at = t.find(text); at != std::string::npos; at = t.find(text, at + 1)) ++n;
        return n;
    }
};

double Plane(double x, double y) { return 0.25 * x - 0.5 * y + 40; }

// Random points on the plane over [0, 100] x [0, 100], corners included.
std::vector<double> PlanePoints(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 100);
    std::vector<double> pts;
    for (const P2& c : std::vector<P2>{{0, 0}, {100, 0}, {100, 100}, {0, 100}}) pts.insert(pts.end(), {c[0], c[1], Plane(c[0], c[1])});
    for (int k = 0; k < n; ++k) {
        const double x = u(rng), y = u(rng);
        pts.insert(pts.end(), {x, y, Plane(x, y)});
    }
    return pts;
}

// Distance from (x, y) to the outline of the axis-parallel square [lo, hi]^2 (negative
// outside).
double InsideSquare(double x, double y, double lo, double hi) {
    return std::min({x - lo, hi - x, y - lo, hi - y});
}

TEST_F(Region, SquareOnAPlaneKeepsTheBandAndTheSurface) {
    ASSERT_EQ(gridfix::LoadTin(PlanePoints(400, 7)), 0);
    const double step = SurfaceSamplingStep(CurrentSurface);
    ASSERT_GT(step, 0);
    Boundary({{20, 20}, {80, 20}, {80, 80}, {20, 80}});
    const double savedCell[2] = {cellsize[0] = 3, cellsize[1] = 4};
    window.mode = 1;
    SampleStep = 0.125;
    PaintMode = PAINT_NONE;
    ncolors = 7;
    startcol = 3;
    const size_t before = Vectors();
    // The selection, the preview as vectors, then the entities.
    hxtest::Host::Feed({"ALL", "", "Yes"});
    EXPECT_EQ(u_cap(), RTNORM);
    const std::string& t = hxtest::Host::Transcript();
    EXPECT_GT(Vectors(), before) << t;
    const std::vector<Mesh> meshes = Meshes();
    ASSERT_EQ(meshes.size(), 1u) << t;
    const Mesh& m = meshes[0];
    EXPECT_EQ(m.color, 1);  // option `color` on: every face in colour 1
    double area = 0;
    for (const auto& f : m.faces) {
        const auto &a = m.vertices[size_t(f[0] - 1)], &b = m.vertices[size_t(f[1] - 1)], &c = m.vertices[size_t(f[2] - 1)];
        area += std::fabs((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1])) / 2;
    }
    // The square's area, but for slivers along its sides.
    EXPECT_NEAR(area, 3600, 1e-6) << t;
    size_t onBoundary = 0;
    for (const auto& v : m.vertices) {
        EXPECT_NEAR(v[2], Plane(v[0], v[1]), 1e-9);
        const double d = InsideSquare(v[0], v[1], 20, 80);
        EXPECT_GT(d, -1e-9);
        // A vertex is a boundary sample or lies outside the band of a quarter step.
        if (d < 1e-9) ++onBoundary;
        else EXPECT_GE(d, 0.25 * step - 1e-9) << v[0] << "," << v[1];
    }
    EXPECT_GE(onBoundary, size_t(4 * 60 / step) - 4);
    // Every setting of the pass is back.
    EXPECT_EQ(cellsize[0], savedCell[0]);
    EXPECT_EQ(cellsize[1], savedCell[1]);
    EXPECT_EQ(window.mode, 1);
    EXPECT_EQ(SampleStep, 0.125);
    EXPECT_EQ(PaintMode, PAINT_NONE);
    EXPECT_EQ(ncolors, 7);
    EXPECT_EQ(startcol, 3);
    EXPECT_EQ(TriangleSkipMask, 1u);
    EXPECT_EQ(dorder, 0);
    EXPECT_EQ(CurrentSurface, &WorkingSurface);
    // The picked polyline is the active boundary afterwards.
    EXPECT_GE(ActiveBoundary.BoundaryPolygon.Count, 4);
}

TEST_F(Region, RepeatedVertexAndHugeBoundary) {
    ASSERT_EQ(gridfix::LoadTin(PlanePoints(300, 21)), 0);
    const double step = SurfaceSamplingStep(CurrentSurface);
    // A corner given twice: an edge of no length has no band, the square is whole.
    Boundary({{20, 20}, {80, 20}, {80, 20}, {80, 80}, {20, 80}});
    hxtest::Host::Feed({"ALL", "E"});
    u_cap();
    std::vector<Mesh> meshes = Meshes();
    ASSERT_EQ(meshes.size(), 1u) << hxtest::Host::Transcript();
    EXPECT_GT(meshes[0].faces.size(), 300u);
    // A boundary whose grid of 2 x step cells would pass the node cap: message 800, nothing
    // drawn, nothing overflows.
    ForgetRegionBoundary();
    for (hst_name e; hst_entnext(nullptr, e) == RTNORM;) ASSERT_EQ(hst_entdel(e), RTNORM);
    const double side = 2 * step * 12000;
    Boundary({{50, 50}, {50 + side, 50}, {50 + side, 50 + side}, {50, 50 + side}});
    const size_t before = Vectors();
    hxtest::Host::Feed({"ALL", "E"});
    u_cap();
    EXPECT_TRUE(gridfix::Transcribed("Unable to create the grid")) << hxtest::Host::Transcript();
    EXPECT_EQ(Vectors(), before);
    EXPECT_TRUE(Meshes().empty());
}

TEST_F(Region, ColourOffBuildsUnpaintedMeshes) {
    ASSERT_EQ(gridfix::LoadTin(PlanePoints(200, 3)), 0);
    Boundary({{10, 10}, {60, 10}, {60, 60}, {10, 60}});
    color = 0;
    hxtest::Host::Command("(setvar \"CECOLOR\" 5)");
    hxtest::Host::Feed({"ALL", "E"});
    u_cap();
    const std::vector<Mesh> meshes = Meshes();
    ASSERT_EQ(meshes.size(), 1u) << hxtest::Host::Transcript();
    EXPECT_GT(meshes[0].faces.size(), 100u);
    EXPECT_EQ(meshes[0].color, 5);  // the user's colour
}

TEST_F(Region, CircleDrawsNoSliverOfBoundarySamples) {
    ASSERT_EQ(gridfix::LoadTin(PlanePoints(300, 11)), 0);
    hxtest::Host::Command("(command \"CIRCLE\" '(50 50 0) 30)");
    hxtest::Host::Feed({"ALL", "E"});
    u_cap();
    const std::vector<Mesh> meshes = Meshes();
    ASSERT_EQ(meshes.size(), 1u) << hxtest::Host::Transcript();
    const Mesh& m = meshes[0];
    auto onCircle = [&](int k) {
        const auto& v = m.vertices[size_t(k - 1)];
        return std::fabs(std::hypot(v[0] - 50, v[1] - 50) - 30) < 1e-6;
    };
    size_t boundaryFaces = 0;
    for (const auto& f : m.faces) {
        for (int k : f) EXPECT_LE(std::hypot(m.vertices[size_t(k - 1)][0] - 50, m.vertices[size_t(k - 1)][1] - 50), 30 + 1e-6);
        if (!onCircle(f[0]) || !onCircle(f[1]) || !onCircle(f[2])) continue;
        ++boundaryFaces;
        const double* p[3] = {m.vertices[size_t(f[0] - 1)].data(), m.vertices[size_t(f[1] - 1)].data(),
                              m.vertices[size_t(f[2] - 1)].data()};
        EXPECT_EQ(IsFlatTriangle(p[0], p[1], p[2]), 0);
    }
    for (const auto& v : m.vertices) EXPECT_NEAR(v[2], Plane(v[0], v[1]), 1e-9);
    EXPECT_GT(m.faces.size(), 500u);
    (void)boundaryFaces;
}

TEST_F(Region, GridOnlySurfaceBuildsFromTheNodes) {
    CurrentSurface = &WorkingSurface;
    gridfix::MakeGrid(50, 50, 0, 0, 2, 2, [](double x, double y) { return Plane(x, y); });
    UpdateSurfaceExtents(&WorkingSurface);
    Boundary({{15, 15}, {75, 15}, {75, 75}, {15, 75}});
    hxtest::Host::Feed({"ALL", "E"});
    u_cap();
    EXPECT_TRUE(gridfix::Transcribed("made of its grid nodes")) << hxtest::Host::Transcript();
    const std::vector<Mesh> meshes = Meshes();
    ASSERT_EQ(meshes.size(), 1u) << hxtest::Host::Transcript();
    size_t nodes = 0;
    for (const auto& v : meshes[0].vertices) {
        EXPECT_NEAR(v[2], Plane(v[0], v[1]), 1e-4);  // grid values are single precision
        if (std::fmod(v[0], 2) == 0 && std::fmod(v[1], 2) == 0 && InsideSquare(v[0], v[1], 15, 75) > 0) ++nodes;
    }
    EXPECT_GT(nodes, 600u);
}

TEST_F(Region, BoundaryOffTheSurfaceHasNoPoints) {
    ASSERT_EQ(gridfix::LoadTin(PlanePoints(100, 5)), 0);
    Boundary({{200, 200}, {220, 200}, {220, 220}, {200, 220}});
    const size_t before = Vectors();
    hxtest::Host::Feed({"ALL"});
    u_cap();
    EXPECT_TRUE(gridfix::Transcribed("No point of the surface lies inside")) << hxtest::Host::Transcript();
    EXPECT_EQ(Vectors(), before);
    EXPECT_TRUE(Meshes().empty());
}

TEST_F(Region, StoredBoundaryIsReusedOrReplaced) {
    ASSERT_EQ(gridfix::LoadTin(PlanePoints(200, 9)), 0);
    Boundary({{10, 10}, {50, 10}, {50, 50}, {10, 50}});
    const char* prompt = "bound the region";
    hxtest::Host::Feed({"ALL", "", "No"});
    u_cap();
    EXPECT_EQ(Count(prompt), 1u);
    // Yes (the default) reuses it without a selection: the same preview again; the user's
    // boundary settings stay as they are.
    const size_t first = Vectors();
    ActiveBoundary.BoundaryClip = 0;
    ActiveBoundary.BoundaryTolerance = 0.5;
    hxtest::Host::Feed({"", "", "No"});
    u_cap();
    EXPECT_EQ(Count(prompt), 1u) << hxtest::Host::Transcript();
    EXPECT_EQ(Vectors(), 2 * first);
    EXPECT_EQ(ActiveBoundary.BoundaryClip, 0);
    EXPECT_EQ(ActiveBoundary.BoundaryTolerance, 0.5);
    // No asks for a new selection; cancelling it draws nothing and keeps nothing.
    hxtest::Host::Feed({"No", "^C"});
    u_cap();
    EXPECT_EQ(Count(prompt), 2u);
    EXPECT_EQ(Vectors(), 2 * first);
    EXPECT_EQ(RegionRun.SectionPathList, nullptr);
    EXPECT_TRUE(Meshes().empty());
}

TEST_F(Region, DeclinedOrCancelledPromptsDrawNothingMore) {
    ASSERT_EQ(gridfix::LoadTin(PlanePoints(200, 13)), 0);
    // An active boundary of the user's.
    for (const P2& c : std::vector<P2>{{70, 70}, {90, 70}, {90, 90}}) ASSERT_EQ(AppendBoundaryVertex(c[0], c[1], 0), 0);
    const int32_t active = ActiveBoundary.BoundaryPolygon.Count;
    hxtest::Host::Command("(command \"LINE\" '(10 10 0) '(60 60 0))");
    // An open boundary is refused and not stored.
    hxtest::Host::Feed({"ALL"});
    u_cap();
    EXPECT_TRUE(gridfix::Transcribed("The boundary must be closed")) << hxtest::Host::Transcript();
    EXPECT_EQ(RegionRun.SectionPathList, nullptr);
    EXPECT_EQ(ActiveBoundary.BoundaryPolygon.Count, active);
    hst_name line;
    ASSERT_EQ(hst_entlast(line), RTNORM);
    ASSERT_EQ(hst_entdel(line), RTNORM);
    Boundary({{10, 10}, {60, 10}, {60, 60}, {10, 60}});
    const size_t before = Vectors();
    const int16_t drawMode = DrawMode;
    // Cancelled draw-mode prompt: nothing drawn, settings back, no undo group left open.
    hxtest::Host::Feed({"ALL", "^C"});
    u_cap();
    EXPECT_EQ(Vectors(), before);
    EXPECT_EQ(hxtest::Host::Variable("UNDOCTL").find("8"), std::string::npos);
    EXPECT_EQ(DrawMode, drawMode);
    // Cancelled reuse question: nothing drawn, the boundary still stored.
    hxtest::Host::Feed({"^C"});
    u_cap();
    EXPECT_EQ(Vectors(), before);
    EXPECT_NE(RegionRun.SectionPathList, nullptr);
    // No to the entities: only the preview.
    hxtest::Host::Feed({"", "", "No"});
    u_cap();
    EXPECT_GT(Vectors(), before);
    EXPECT_TRUE(Meshes().empty());
}

TEST_F(Region, ManyKeptTrianglesDrawInBatchesOfAMesh) {
    // A lattice of 201 x 201 points: about 72,000 triangles inside the square.
    std::vector<double> pts = gridfix::LatticeOf(201, 201, 1.0, [](double x, double y) { return Plane(x, y); });
    ASSERT_EQ(gridfix::LoadTin(pts), 0);
    Boundary({{5, 5}, {195, 5}, {195, 195}, {5, 195}});
    hxtest::Host::Feed({"ALL", "E"});
    u_cap();
    const std::vector<Mesh> meshes = Meshes();
    const size_t kept = Faces(meshes);
    ASSERT_GT(kept, 2u * RegionBatchTriangles) << hxtest::Host::Transcript();
    EXPECT_EQ(meshes.size(), (kept + RegionBatchTriangles - 1) / RegionBatchTriangles);
    for (size_t k = 0; k + 1 < meshes.size(); ++k) EXPECT_EQ(meshes[k].faces.size(), RegionBatchTriangles);
    for (const Mesh& m : meshes) EXPECT_LE(m.vertices.size(), 32767u);
}

TEST_F(Region, NoSurfaceAsksNothing) {
    hxtest::Host::Feed({"ALL"});
    u_cap();
    EXPECT_TRUE(gridfix::Transcribed("No surface of the section has a grid or a TIN")) << hxtest::Host::Transcript();
    EXPECT_EQ(RegionRun.SectionPathList, nullptr);
}

// ---- A scripted hxhost run on 600 points, checked by shapely and matplotlib -----------------

// The meshes of the export (ezdxf): their union lies inside the boundary polygon and covers
// it but for the slivers along it (shapely); every vertex has the elevation of the linear
// interpolation in the Delaunay triangulation of the points (matplotlib).
const char* MeshCheck = R"PY(
import numpy as np
import matplotlib.tri as mtri
from shapely.geometry import Polygon
from shapely.ops import unary_union
import ezdxf
pts = np.loadtxt("pts.om")
f = mtri.LinearTriInterpolator(mtri.Triangulation(pts[:, 0], pts[:, 1]), pts[:, 2])
doc = ezdxf.readfile("SITE.DXF")
boundary = Polygon([(15, 20), (85, 12), (90, 70), (50, 92), (12, 75)])
meshes, tris, worst, verts = 0, [], 0.0, 0
for e in doc.modelspace():
    if e.dxftype() != "POLYLINE" or not e.is_poly_face_mesh:
        continue
    meshes += 1
    vs = [v for v in e.vertices if v.is_poly_face_mesh_vertex]
    for v in vs:
        x, y, z = v.dxf.location
        verts += 1
        worst = max(worst, abs(float(f(x, y)) - z))
    for face in e.faces():
        tris.append(Polygon([(p.dxf.location.x, p.dxf.location.y) for p in face[:3]]))
u = unary_union(tris)
print("meshes", meshes, "triangles", len(tris), "vertices", verts)
print("outside %.3g" % u.difference(boundary.buffer(1e-7)).area, "cover %.9f" % (u.area / boundary.area),
      "zworst %.3g" % worst, "audit", len(doc.audit().errors))
)PY";

TEST(RegionCommand, MeshLiesInsideTheBoundaryOnTheSurface) {
    // Typed once, called from LISP once reusing the stored boundary.
    const std::string script =
        "(command \"POLYLINE\" '(15 20 0) '(85 12 0) '(90 70 0) '(50 92 0) '(12 75 0) \"C\")\n"
        "OMREGION\nALL\n\nYes\n(C:OMREGION)\nYes\n\nNo\n";
    const std::string out = cutfix::RunSiteScript(600, 23, script, MeshCheck);
    if (out.empty()) GTEST_SKIP() << "the host program, the DXF module, ezdxf, matplotlib or shapely is missing";
    std::istringstream in(out.substr(out.find("meshes") == std::string::npos ? 0 : out.find("meshes")));
    std::string word;
    long meshes = 0, triangles = 0, vertices = 0;
    double outside = 1, cover = 0, zworst = 1;
    in >> word >> meshes >> word >> triangles >> word >> vertices >> word >> outside >> word >> cover >> word >> zworst;
    EXPECT_EQ(meshes, 1) << out;  // the second run drew the preview only
    EXPECT_GT(triangles, 800) << out;
    EXPECT_LT(outside, 1e-9) << out;
    EXPECT_GT(cover, 1 - 1e-6) << out;  // straight edges: no sliver is lost
    EXPECT_LE(cover, 1 + 1e-9) << out;
    EXPECT_LT(zworst, 1e-9) << out;
    EXPECT_NE(out.find("audit 0"), std::string::npos) << out;
    EXPECT_EQ(out.find("unknown function"), std::string::npos) << out;
    EXPECT_EQ(out.find("not available"), std::string::npos) << out;
}

}  // namespace
