// The TIN outline polyline against shapely (the boundary of the union of the TIN's triangles)
// and scipy (the convex hull), the thin-triangle test, and the TIN extension: one point
// outside a sliver on the hull, none without thin triangles, the copy in ".", and finite
// elevations where a neighbourhood gives no slope; the commands in the host.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../addin/omopt_fixture.h"
#include "drawn_polylines.h"
#include "grid_fixture.h"
#include "host/hst.h"
#include "hxad_test.h"
#include "ormesa/args.h"
#include "ormesa/idw.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/surface_select.h"
#include "ormesa/tin.h"
#include "ormesa/tin_edges.h"
#include "ormesa/triangle_flags.h"

namespace {

using gridfix::LoadTin;
using drawtest::DrawnPolylines;
using drawtest::Polyline;
using hxtest::Host;

// Shapely and scipy on the TIN: the points on the boundary of the union of its triangles,
// the union's area, and the vertices of the convex hull.
const char* const kOracle = R"(
import sys
from shapely.geometry import Polygon, Point
from shapely.ops import unary_union
from scipy.spatial import ConvexHull
words = open(sys.argv[1]).read().split()
n, t = int(words[0]), int(words[1])
pts = [(float(words[2 + 3 * k]), float(words[3 + 3 * k])) for k in range(n)]
base = 2 + 3 * n
tris = [Polygon([pts[int(words[base + 3 * k + j])] for j in range(3)]) for k in range(t)]
union = unary_union(tris)
ring = union.exterior
on = [k for k in range(n) if ring.distance(Point(pts[k])) < 1e-9]
hull = sorted(ConvexHull(pts).vertices)
out = [len(on)] + on + [union.area, len(hull)] + list(hull)
open(sys.argv[2], "w").write("\n".join(repr(v) for v in out))
)";

struct OutlineOracle {
    std::set<uint32_t> boundary, hull;
    double area = 0;
};

bool AskOracle(const SurfaceRecord& s, OutlineOracle* o) {
    const TinView tin{s.TinRunEnds, s.TinNeighbours, s.PCount};
    std::ostringstream text;
    text.precision(17);
    std::vector<std::array<uint32_t, 3>> tris;
    tin.ForEachTriangle([&](uint32_t i, uint32_t a, uint32_t b) { tris.push_back({i, a, b}); });
    text << s.PCount << ' ' << tris.size() << '\n' << gridfix::PointsText(s.Points, s.PCount);
    for (const auto& t : tris) text << t[0] << ' ' << t[1] << ' ' << t[2] << '\n';
    const std::vector<double> v = gridfix::RunPython(kOracle, text.str());
    if (v.empty()) return false;
    size_t k = 0;
    const size_t on = static_cast<size_t>(v[k++]);
    for (size_t i = 0; i < on; ++i) o->boundary.insert(static_cast<uint32_t>(v[k++]));
    o->area = v[k++];
    const size_t hull = static_cast<size_t>(v[k++]);
    for (size_t i = 0; i < hull; ++i) o->hull.insert(static_cast<uint32_t>(v[k++]));
    return true;
}

uint32_t PointIndex(const SurfaceRecord& s, const std::array<double, 3>& p) {
    for (uint32_t k = 0; k < s.PCount; ++k)
        if (s.Points[3 * k] == p[0] && s.Points[3 * k + 1] == p[1] && s.Points[3 * k + 2] == p[2]) return k;
    return kNoVertex;
}

double SignedArea(const std::vector<std::array<double, 3>>& v) {
    double a = 0;
    for (size_t k = 0; k < v.size(); ++k) {
        const auto& p = v[k];
        const auto& q = v[(k + 1) % v.size()];
        a += p[0] * q[1] - q[0] * p[1];
    }
    return a / 2;
}

class TinEdges : public gridfix::SurfaceTest {};

// A lattice (collinear points along every side of its hull) with jittered inner points, and
// a scattered set; the outline lists each boundary point once, counter-clockwise.
TEST_F(TinEdges, OutlineIsTheBoundaryOfTheTriangles) {
    std::vector<std::vector<double>> sets;
    std::vector<double> lattice;
    for (int j = 0; j < 7; ++j)
        for (int i = 0; i < 7; ++i) {
            const bool inner = i > 0 && i < 6 && j > 0 && j < 6;
            lattice.insert(lattice.end(), {i + (inner ? 0.3 * std::sin(7.0 * i + j) : 0.0),
                                           j + (inner ? 0.3 * std::cos(3.0 * i + j) : 0.0), double(i * j)});
        }
    sets.push_back(lattice);
    std::vector<double> scattered;
    for (int k = 0; k < 60; ++k)
        scattered.insert(scattered.end(), {1000 + 50 * std::sin(k * 1.7) * std::cos(k * 0.3),
                                           2000 + 30 * std::cos(k * 2.3), double(k)});
    sets.push_back(scattered);
    sets.push_back({0, 0, 1, 4, 0, 2, 1, 3, 3});  // a triangle
    for (const auto& pts : sets) {
        Host::Reset();
        ASSERT_EQ(LoadTin(pts), TIN_COMPLETE);
        TinOutline();
        const std::vector<Polyline> drawn = DrawnPolylines();
        ASSERT_EQ(drawn.size(), 1u) << Host::Transcript();
        const Polyline& p = drawn[0];
        EXPECT_EQ(p.flags, 9);
        for (int f : p.vertexFlags) EXPECT_EQ(f, 32);
        std::set<uint32_t> ours;
        for (const auto& v : p.vertices) ours.insert(PointIndex(WorkingSurface, v));
        EXPECT_EQ(ours.size(), p.vertices.size());  // each once, each a TIN point with its z
        EXPECT_EQ(ours.count(kNoVertex), 0u);
        EXPECT_GT(SignedArea(p.vertices), 0);
        if (pts.size() == 9) {
            EXPECT_EQ(p.vertices.size(), 3u);
        }
        OutlineOracle o;
        if (!AskOracle(WorkingSurface, &o)) GTEST_SKIP() << "shapely or scipy absent";
        EXPECT_EQ(ours, o.boundary);
        EXPECT_NEAR(SignedArea(p.vertices), o.area, 1e-6 * o.area);
        for (uint32_t h : o.hull) EXPECT_EQ(ours.count(h), 1u) << h;
    }
    // Triangles turned off do not change the outline of the TIN.
    Host::Reset();
    ASSERT_EQ(LoadTin(lattice), TIN_COMPLETE);
    ASSERT_EQ(CreateTriangleFlags(&WorkingSurface), 0);
    for (uint32_t k = 0; k < WorkingSurface.TriangleCount; k += 2) WorkingSurface.Own[k].flags = TRIANGLE_EXCLUDED;
    TinOutline();
    ASSERT_EQ(DrawnPolylines().size(), 1u);
    EXPECT_EQ(DrawnPolylines()[0].vertices.size(), 24u);
    // Without a TIN: the alert, nothing drawn.
    Host::Reset();
    FreeSurfaceData(&WorkingSurface);
    TinOutline();
    EXPECT_TRUE(gridfix::Transcribed("No TIN has been computed. Please TIN surface."));
    EXPECT_TRUE(DrawnPolylines().empty());
}

TEST_F(TinEdges, ThinTriangles) {
    const struct {
        double p[3][2];
        bool thin;
    } cases[] = {
        {{{0, 10}, {0, 0}, {0.02, 5}}, true},     // the third vertex next to the longest side
        {{{0, 10}, {0, 0}, {1, 5}}, false},
        {{{0, 0}, {0.05, 0}, {10, 0.1}}, false},  // P0P1 below a hundredth of the longest side
        {{{0, 0}, {10, 0.01}, {20, 0}}, true},
        {{{0, 0}, {1, 0}, {0, 1}}, false},
    };
    for (const auto& c : cases) {
        const double a[3] = {c.p[0][0], c.p[0][1], 0}, b[3] = {c.p[1][0], c.p[1][1], 0}, d[3] = {c.p[2][0], c.p[2][1], 0};
        EXPECT_EQ(ThinTriangle(a, b, d), c.thin) << c.p[2][0] << " " << c.p[2][1];
    }
}

// A square with a point just inside its left side: the sliver (0,10), (0,0), (0.02,5) on the
// hull gets one point at a tenth of the side's length outside its midpoint, (-1, 5).
TEST_F(TinEdges, ExtensionAddsAPointOutsideASliver) {
    const std::vector<double> square = {0, 0, 0, 10, 0, 10, 10, 10, 20, 0, 10, 10, 0.02, 5, 5.02};
    SurfaceRecord* a = NewSurfaceRecord();
    ASSERT_EQ(LoadTin(square, a), TIN_COMPLETE);
    SetStringField(&a->Name, "A");
    InsertSurface(a, false);
    ASSERT_EQ(ResolveSurface("A", 0), 0);
    dorder = 1;
    border = 0;
    Host::Feed({""});
    ASSERT_EQ(u_puff_tin(), RTNORM);
    EXPECT_EQ(CurrentSurface, &WorkingSurface);
    EXPECT_EQ(a->PCount, 5u);  // the source keeps its data
    ASSERT_EQ(WorkingSurface.PCount, 6u);
    EXPECT_EQ(WorkingSurface.PointCount, 6u);
    EXPECT_NE(WorkingSurface.TinRunEnds, nullptr);
    EXPECT_EQ(border, 1);
    bool found = false;
    for (uint32_t k = 0; k < 6; ++k) {
        const double* p = WorkingSurface.Points + 3 * k;
        if (p[0] != -1.0 || p[1] != 5.0) continue;
        found = true;
        // z = x + y around it: the slopes towards q from its neighbours give about 4.
        EXPECT_TRUE(std::isfinite(p[2]));
        EXPECT_NEAR(p[2], 4.0, 1.5);
    }
    EXPECT_TRUE(found);
    EXPECT_DOUBLE_EQ(WorkingSurface.Pextents[0], -1.0);
}

// Slivers on the right side and on the bottom (where the hull vertex above the sliver has
// one lower neighbour only): one point each, outside the hull edge.
TEST_F(TinEdges, ExtensionOnEverySide) {
    const struct {
        double inner[2], q[2];
    } cases[] = {{{9.98, 5}, {11, 5}}, {{5, 0.02}, {5, -1}}, {{5, 9.98}, {5, 11}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.q[0] + c.q[1]);
        const std::vector<double> pts = {0, 0, 0, 10, 0, 10, 10, 10, 20, 0, 10, 10, c.inner[0], c.inner[1], 5};
        ASSERT_EQ(LoadTin(pts), TIN_COMPLETE);
        ExtendTinEdges();
        ASSERT_EQ(WorkingSurface.PCount, 6u);
        int found = 0;
        for (uint32_t k = 0; k < 6; ++k)
            found += WorkingSurface.Points[3 * k] == c.q[0] && WorkingSurface.Points[3 * k + 1] == c.q[1] &&
                     std::isfinite(WorkingSurface.Points[3 * k + 2]);
        EXPECT_EQ(found, 1);
    }
}

TEST_F(TinEdges, ExtensionWithoutThinTrianglesKeepsThePoints) {
    ASSERT_EQ(LoadTin(gridfix::LatticeOf(4, 4, 1.0, [](double x, double y) { return x - y; })), TIN_COMPLETE);
    ASSERT_EQ(CurrentSurface, &WorkingSurface);
    border = 2;
    ASSERT_EQ(a_puff_tin(), RTNORM);
    EXPECT_EQ(WorkingSurface.PCount, 16u);
    EXPECT_EQ(border, 2);  // no thin triangle: `border` as it was
    // Without points nothing happens.
    FreeSurfaceData(&WorkingSurface);
    ASSERT_EQ(a_puff_tin(), RTNORM);
    EXPECT_EQ(WorkingSurface.Points, nullptr);
}

// Points on a flat arc: a hull of slivers, each extended; every new elevation is a number,
// also where a joined point has no neighbour towards the new point.
TEST_F(TinEdges, ExtendedElevationsAreNumbers) {
    std::vector<double> arc;
    for (int k = 0; k <= 20; ++k) {
        const double t = -0.3 + 0.03 * k;
        arc.insert(arc.end(), {100 * std::sin(t), 100 * std::cos(t) - 100, double(k % 3)});
    }
    arc.insert(arc.end(), {0, -30, 5, -10, -20, 4, 10, -25, 6});
    ASSERT_EQ(LoadTin(arc), TIN_COMPLETE);
    const uint32_t before = WorkingSurface.PCount;
    ExtendTinEdges();
    EXPECT_GT(WorkingSurface.PCount, before);
    for (uint32_t k = 0; k < WorkingSurface.PCount; ++k) EXPECT_TRUE(std::isfinite(WorkingSurface.Points[3 * k + 2])) << k;
}

// A point straight behind a sharp hull corner: the corner's neighbours all lie away from it,
// so the corner gives no slope; the other joined points still give an elevation.
TEST_F(TinEdges, CornerWithoutSlopeGivesNoEstimate) {
    const std::vector<double> wedge = {0, 0, 0, 10, 1, 10, 10, -1, 10, 7, 0, 7, 20, 0, 20};
    ASSERT_EQ(LoadTin(wedge), TIN_COMPLETE);
    TriangleTables tables;
    ASSERT_EQ(BuildSurfaceTriTables(&WorkingSurface, tables), 0);
    double q[3] = {-5, 0, 12345};
    ASSERT_TRUE(EstimateNewPointZ(&WorkingSurface, tables, q));
    EXPECT_TRUE(std::isfinite(q[2]));
    EXPECT_NE(q[2], 12345);
    FreeTriangleTables(tables);
}

// The commands in the host: typed and LISP forms, a cancelled prompt and no TIN.
class TinEdgeCommands : public LoadedAddin {};

TEST_F(TinEdgeCommands, AnswerFromTheAddOn) {
    Host::Call("(OMI_TINEDGE)");
    EXPECT_NE(Host::Transcript().find("No TIN has been computed"), std::string::npos) << Host::Transcript();
    Host::Call("(OMI_TGEN 200 3)");
    Host::Call("(OMI_EXTEDGE)");  // builds the TIN of "." first
    Host::Feed({""});
    Host::Command("TINEDGE");
    ASSERT_EQ(DrawnPolylines().size(), 1u) << Host::Transcript();
    Host::Command("TINEDGE");  // end of input cancels the surface prompt
    EXPECT_EQ(DrawnPolylines().size(), 1u);
    Host::Feed({"nosuch"});
    Host::Command("EXTEDGE");
    EXPECT_EQ(Host::Transcript().find("unknown function"), std::string::npos) << Host::Transcript();
}

}  // namespace
