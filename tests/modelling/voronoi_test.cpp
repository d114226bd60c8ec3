// Voronoi cells: the cells and the diagram's edges against scipy.spatial.Voronoi (areas by
// shapely), the square with a centre point, a thin hull triangle whose circumcentre lies
// outside the hull, the elevation of the vertices (ELEVATION or draped), no cell without
// an interior point, a user break, and the command's prompts.
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

#include "../display/contour_fixture.h"
#include "db_store.h"
#include "grid_fixture.h"
#include "ormesa/voronoi.h"

namespace {

using contourtest::Line;
using gridfix::SurfaceTest;

// Fixture for the Voronoi tests. The elevation is set to 0 before a test body runs because
// undraped vertices take their z from the ELEVATION variable, so a test that expects another
// height must set it before drawing.
class VoronoiTest : public SurfaceTest {
protected:
    void SetUp() override {
        SurfaceTest::SetUp();
        SetElevation(0);
    }
    // The assertion macro needs a function returning void, and a failure leaves this helper alone:
    // the calling test goes on with the old elevation, but is reported as failed.
    static void SetElevation(double z) {
        hst_resbuf v{};
        v.restype = RTREAL;
        v.resval.rreal = z;
        ASSERT_EQ(hst_setvar("ELEVATION", &v), RTNORM);
    }
    // Draws the cells as entities and reads them back from the drawing. DrawMode stays at
    // DRAW_ENTITIES afterwards, and lines drawn earlier are still in the drawing, so a second call
    // in one test returns them as well.
    static std::vector<Line> Cells(int drape) {
        DrawMode = DRAW_ENTITIES;
        VoronoiCells(drape);
        return contourtest::ReadLines();
    }
};

// Shoelace sum: positive for a counter-clockwise ring, negative for a clockwise one, 0 for no
// points. The modulo joins the last point to the first. For the ring (5,0), (10,5), (5,10), (0,5)
// the terms are 25 + 75 + 25 - 25 = 100, so the area is 50.
double SignedArea(const Line& l) {
    double a = 0;
    for (size_t k = 0; k < l.points.size(); ++k) {
        const auto& p = l.points[k];
        const auto& q = l.points[(k + 1) % l.points.size()];
        a += p[0] * q[1] - q[0] * p[1];
    }
    return a / 2;
}

// Square corners 0 ... 10 and its centre.
const std::vector<double> kSquareWithCentre = {0, 0, 0, 10, 0, 10, 10, 10, 20, 0, 10, 10, 5, 5, 10};
// A square with a point just above the middle of its lower side: the triangle it makes with
// the lower corners is thin and has its circumcentre far below the hull.
const std::vector<double> kThinHullTriangle = {0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 0,
                                               5, 0.3, 0, 5, 5, 0, 3, 7, 0, 7, 6, 0};

TEST_F(VoronoiTest, SquareWithCentreHasOneCellAtTheFourCircumcentres) {
    ASSERT_EQ(gridfix::LoadTin(kSquareWithCentre), TIN_COMPLETE);
    SetElevation(2.5);
    const std::vector<Line> cells = Cells(0);
    ASSERT_EQ(cells.size(), 1u);
    const Line& cell = cells[0];
    EXPECT_TRUE(cell.Closed());
    ASSERT_EQ(cell.points.size(), 4u);
    EXPECT_GT(SignedArea(cell), 0);  // counter-clockwise
    EXPECT_DOUBLE_EQ(SignedArea(cell), 50);
    // The centre splits the square into four triangles with their right angle at (5,5). The
    // circumcentre of a right triangle is the middle of its hypotenuse, here a side of the square,
    // which gives the four side midpoints. The z is the ELEVATION set above.
    std::vector<std::array<double, 3>> want = {{5, 0, 2.5}, {10, 5, 2.5}, {5, 10, 2.5}, {0, 5, 2.5}};
    // The cell may start at any of its vertices, so each expected one is searched for. x and y are
    // computed and get a tolerance; z is passed through and must be equal.
    for (const auto& w : want)
        EXPECT_NE(std::find_if(cell.points.begin(), cell.points.end(),
                               [&](const auto& p) {
                                   return std::fabs(p[0] - w[0]) < 1e-12 && std::fabs(p[1] - w[1]) < 1e-12 &&
                                          p[2] == w[2];
                               }),
                  cell.points.end())
            << w[0] << ',' << w[1];
    EXPECT_EQ(meshbase, 2.5);  // ELEVATION stays in the option
}

TEST_F(VoronoiTest, VectorsDrawEveryBoundedEdgeOnce) {
    ASSERT_EQ(gridfix::LoadTin(kSquareWithCentre), TIN_COMPLETE);
    // A negative showcolor must still come out as colour 3 in the vectors, and showhi as their
    // highlight flag; both are checked below.
    showcolor = -3;
    showhi = 1;
    DrawMode = DRAW_VECTORS;
    // The history keeps earlier vectors too, so its length is noted first and the part added by
    // the call is cut out afterwards.
    const size_t before = hxdb::Vectors().history.size();
    VoronoiCells(1);
    const auto& h = hxdb::Vectors().history;
    std::vector<hxdb::TempVector> drawn(h.begin() + long(before), h.end());
    ASSERT_EQ(drawn.size(), 4u);  // the diamond around the centre; nothing across the hull
    const double ring[4][2] = {{5, 0}, {10, 5}, {5, 10}, {0, 5}};
    for (int e = 0; e < 4; ++e) {
        const double* a = ring[e];
        const double* b = ring[(e + 1) % 4];
        // An edge may be drawn from either end, so both directions count. One hit for each of the
        // four sides, with four vectors in total, leaves no room for a duplicate or a stray edge.
        const long hits = std::count_if(drawn.begin(), drawn.end(), [&](const hxdb::TempVector& v) {
            auto at = [](const double* p, const double* q) {
                return std::fabs(p[0] - q[0]) < 1e-12 && std::fabs(p[1] - q[1]) < 1e-12;
            };
            return (at(v.from, a) && at(v.to, b)) || (at(v.from, b) && at(v.to, a));
        });
        EXPECT_EQ(hits, 1) << "edge " << e;
    }
    for (const auto& v : drawn) {
        EXPECT_EQ(v.color, 3);
        EXPECT_EQ(v.highlight, 1);
    }
    EXPECT_TRUE(contourtest::ReadLines().empty());
}

// For each point, from the last to the first, whose region is bounded: its number, its
// shapely area and its vertices; then the finite ridges.
const char* kVoronoiOracle = R"PY(
import sys
import numpy as np
from scipy.spatial import Voronoi
from shapely.geometry import Polygon
v = np.array([float(t) for t in open(sys.argv[1]).read().split()]).reshape(-1, 3)
vor = Voronoi(v[:, :2])
out = []
cells = []
for p in range(len(v) - 1, -1, -1):
    reg = vor.regions[vor.point_region[p]]
    if not reg or -1 in reg:
        continue
    poly = vor.vertices[reg]
    cells.append((p, Polygon(poly).area, poly))
out.append(str(len(cells)))
for p, area, poly in cells:
    out.append('%d %r %d' % (p, area, len(poly)))
    out.extend('%r %r' % (x, y) for x, y in poly)
ridges = [r for r in vor.ridge_vertices if -1 not in r]
out.append(str(len(ridges)))
out.extend('%r %r %r %r' % (*vor.vertices[a], *vor.vertices[b]) for a, b in ridges)
open(sys.argv[2], 'w').write('\n'.join(out))
)PY";

// The tolerance applies to x and y separately, not to the distance, and a difference equal to it
// still passes.
bool Near(const double* p, double x, double y, double tol) {
    return std::fabs(p[0] - x) <= tol && std::fabs(p[1] - y) <= tol;
}

TEST_F(VoronoiTest, CellsAndEdgesMatchScipy) {
    if (!gridfix::HaveScipy() || std::system("/usr/bin/python3 -c 'import shapely' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 with scipy and shapely is not installed";
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> u(0, 1000);
    std::vector<double> random;
    for (int k = 0; k < 150; ++k) random.insert(random.end(), {u(gen), u(gen), u(gen) / 10});
    // The cast gives both pointers the same type, without which the element type of the braced
    // list could not be deduced.
    for (const std::vector<double>* pts : {&kThinHullTriangle, static_cast<const std::vector<double>*>(&random)}) {
        SCOPED_TRACE(pts == &random ? "random points" : "thin hull triangle");
        ASSERT_EQ(gridfix::LoadTin(*pts), TIN_COMPLETE);
        const SurfaceRecord& s = WorkingSurface;
        // The oracle gets the points as the surface stores them, not as the test listed them, so
        // that its point numbers and cell order refer to the same array.
        const std::vector<double> o = gridfix::RunPython(kVoronoiOracle, gridfix::PointsText(s.Points, s.PCount));
        ASSERT_FALSE(o.empty()) << "oracle failed";
        const std::vector<Line> cells = Cells(0);
        // Index into the oracle's flat list of numbers: the cell count, then for each cell three
        // header numbers and its vertex pairs, then the ridge count and four numbers per ridge. A
        // cell with 4 vertices takes 3 + 8 = 11 numbers; a miscounted step would shift all later
        // reads.
        size_t at = 0;
        const size_t count = size_t(o[at++]);
        ASSERT_EQ(cells.size(), count);
        double lowest = 0;
        for (size_t c = 0; c < count; ++c) {
            const uint32_t p = uint32_t(o[at]);
            const double area = o[at + 1];
            const size_t k = size_t(o[at + 2]);
            at += 3;
            // Cells are paired by position, so the drawing order is tested too: from the last
            // point with a bounded region down to the first.
            const Line& cell = cells[c];
            EXPECT_TRUE(cell.Closed());
            EXPECT_EQ(cell.points.size(), k) << "cell of point " << p;
            // The oracle's area is positive, so a clockwise cell fails here even if its shape is
            // right.
            EXPECT_NEAR(SignedArea(cell), area, 1e-9 * area) << "cell of point " << p;
            for (size_t j = 0; j < k; ++j, at += 2) {
                const double x = o[at], y = o[at + 1];
                lowest = std::min(lowest, y);
                EXPECT_TRUE(std::any_of(cell.points.begin(), cell.points.end(),
                                        [&](const auto& q) { return Near(q.data(), x, y, 1e-7); }))
                    << "cell of point " << p << " lacks " << x << ',' << y;
            }
        }
        if (pts == &kThinHullTriangle) {
            // For (0,0), (10,0), (5,0.3) the centre is at x = 5 with 25 + y² = (y - 0.3)², so y =
            // -24.91 / 0.6, about -41.5.
            EXPECT_LT(lowest, -10);  // the circumcentre below the hull
        }
        // The diagram's edges as vectors: scipy's finite ridges, each drawn once.
        const size_t ridges = size_t(o[at++]);
        DrawMode = DRAW_VECTORS;
        const size_t before = hxdb::Vectors().history.size();
        VoronoiCells(0);
        const auto& h = hxdb::Vectors().history;
        std::vector<hxdb::TempVector> drawn(h.begin() + long(before), h.end());
        EXPECT_EQ(drawn.size(), ridges);
        for (size_t r = 0; r < ridges; ++r, at += 4) {
            const double* e = &o[at];
            const long hits = std::count_if(drawn.begin(), drawn.end(), [&](const hxdb::TempVector& v) {
                return (Near(v.from, e[0], e[1], 1e-7) && Near(v.to, e[2], e[3], 1e-7)) ||
                       (Near(v.from, e[2], e[3], 1e-7) && Near(v.to, e[0], e[1], 1e-7));
            });
            EXPECT_EQ(hits, 1) << "ridge " << r;
        }
        // The next point set needs an empty drawing, or the cells of this one would be counted
        // again. The elevation is set anew because the host has been reset.
        FreeAllSurfaces();
        hxtest::Host::Reset();
        SetElevation(0);
    }
}

TEST_F(VoronoiTest, DrapedVerticesTakeTheSurfaceOrTheElevation) {
    std::vector<double> pts = kThinHullTriangle;
    // With all points on one plane, the surface height inside the hull is known whichever triangle
    // a vertex falls in.
    for (size_t k = 0; k < pts.size(); k += 3) pts[k + 2] = 1 + 0.5 * pts[k] + 0.25 * pts[k + 1];
    ASSERT_EQ(gridfix::LoadTin(pts), TIN_COMPLETE);
    // The plane is nowhere below 1 on the square, so -7 cannot be mistaken for a surface height.
    SetElevation(-7);
    drbase = 0;
    dorder = 0;
    const std::vector<Line> cells = Cells(1);
    ASSERT_FALSE(cells.empty());
    int outside = 0;
    for (const Line& cell : cells)
        for (const auto& p : cell.points) {
            // Vertices with y from 0 to 0.5, and those beyond the other three sides, are not
            // checked for height.
            const bool in = p[0] >= 0 && p[0] <= 10 && p[1] >= 0 && p[1] <= 10;
            if (p[1] < 0) ++outside;
            if (p[1] < 0) {
                EXPECT_EQ(p[2], -7);  // beyond the surface: ELEVATION
            } else if (in && p[1] > 0.5) {
                EXPECT_NEAR(p[2], 1 + 0.5 * p[0] + 0.25 * p[1], 1e-9);
            }
        }
    // Guards against an empty test: without a vertex below the hull the ELEVATION branch would not
    // have run.
    EXPECT_GT(outside, 0);
}

TEST_F(VoronoiTest, NoInteriorPointNoCellAndABreakDrawsNothing) {
    // All four points are hull corners, whose regions are unbounded.
    ASSERT_EQ(gridfix::LoadTin({0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 0}), TIN_COMPLETE);
    EXPECT_TRUE(Cells(0).empty());
    ASSERT_EQ(gridfix::LoadTin(kThinHullTriangle), TIN_COMPLETE);
    hxtest::Host::ArmBreak(2);  // during the computation
    EXPECT_TRUE(Cells(0).empty());
    hxtest::Host::ArmBreak(0);
    // The same TIN is used again after the break. Its four points inside the square give four
    // cells; the corners give none.
    EXPECT_EQ(Cells(0).size(), 4u);
}

TEST_F(VoronoiTest, CommandAsksForTheDrapeWithEntities) {
    ASSERT_EQ(gridfix::LoadTin(kSquareWithCentre), TIN_COMPLETE);
    SetElevation(4);
    // Replies in the order of the prompts: Enter at the first, then the draw mode, then the drape
    // question.
    hxtest::Host::Feed({"", "Entities", "No"});
    EXPECT_EQ(u_vor(), RTNORM);
    std::vector<Line> cells = contourtest::ReadLines();
    ASSERT_EQ(cells.size(), 1u);
    for (const auto& p : cells[0].points) EXPECT_EQ(p[2], 4);
    EXPECT_TRUE(gridfix::Transcribed("Drape"));
}

}  // namespace

namespace {

// "OMI_VOR" through the host with the add-on loaded: the named surface, the drape flag and
// the draw mode from LISP; a wrong surface name draws nothing.
TEST_F(VoronoiTest, LispFunctionReadsSurfaceDrapeAndMode) {
    ASSERT_EQ(hxtest::Host::LoadApplication(std::string(HX_BINARY_DIR) + "/out/libormesa.so"), RTNORM)
        << hxtest::Host::Transcript();
    // The process id keeps test processes running side by side from sharing the file.
    const std::string file = std::string(HX_BINARY_DIR) + "/voronoi_points_" + std::to_string(::getpid()) + ".txt";
    {
        // The block closes the stream, so the points are on disk before the call below reads them.
        std::ofstream out(file);
        for (size_t k = 0; k < kSquareWithCentre.size(); k += 3)
            out << kSquareWithCentre[k] << ' ' << kSquareWithCentre[k + 1] << ' ' << kSquareWithCentre[k + 2] << '\n';
    }
    hxtest::Host::Call("(OMI_OML \"" + file + "\" \"VOR\")");
    std::remove(file.c_str());
    SetElevation(1.5);
    // The answer is nil for a wrong name and for a successful call alike, so the drawing has to
    // tell them apart.
    EXPECT_EQ(hxtest::Host::Call("(OMI_VOR \"NO_SUCH\" 0 2)"), "nil");
    EXPECT_TRUE(contourtest::ReadLines().empty());
    EXPECT_EQ(hxtest::Host::Call("(OMI_VOR \"VOR\" 0 2)"), "nil");
    const std::vector<Line> cells = contourtest::ReadLines();
    ASSERT_EQ(cells.size(), 1u) << hxtest::Host::Transcript();
    ASSERT_EQ(cells[0].points.size(), 4u);
    for (const auto& p : cells[0].points) EXPECT_EQ(p[2], 1.5);
    EXPECT_EQ(hxtest::Host::Call("(OMI_VOR \"VOR\" 0)"), "nil");  // no draw mode: nothing
    // The one line is the cell from the call before; reading the lines does not remove them.
    EXPECT_EQ(contourtest::ReadLines().size(), 1u);
}

}  // namespace
