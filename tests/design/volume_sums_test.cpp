// Volume sums over triangles and grid cells: analytic surfaces against sympy's exact
// integrals by TIN, tgrd and grid; per-area figures against shapely's exact clipping of the
// same plane; arcs, extrusions and boundaries of the area polylines; the grid report's null
// cells and its text; and the runs that must not report.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ormesa/args.h"
#include "ormesa/cutfill.h"
#include "ormesa/tgrd.h"
#include "volume_sums_fixture.h"

namespace {

using gridfix::LatticeOf;
using gridfix::RunPython;
using volfix::Figures;
using volfix::Vertex;

bool HavePython(const char* module) {
    return std::system(("/usr/bin/python3 -c 'import " + std::string(module) + "' >/dev/null 2>&1").c_str()) == 0;
}

class VolumeSums : public volfix::VolumeTest {};

// A surface of f over [0, 10] x [0, 10] at spacing h with its TIN, its grid (same nodes) and,
// when asked, its tgrd.
template <class F>
SurfaceRecord* Modelled(const char* name, double h, F f, bool tgrd) {
    const int n = static_cast<int>(std::lround(10 / h));
    SurfaceRecord* s = VolumeSums::Named(name, LatticeOf(n + 1, n + 1, h, f));
    CurrentSurface = s;
    gridfix::MakeGrid(n, n, 0, 0, h, h, f);
    if (tgrd) {
        BuildTgrd();
        EXPECT_NE(s->Tgrd, nullptr);
    }
    return s;
}

// sympy: the exact cut and fill of two differences over [0, 10]^2: the plane
// 0.3 x + 0.2 y - 2 (zero line inside the square) and the paraboloid
// 0.05 ((x - 5)^2 + (y - 5)^2) - 0.8 (fill inside the disc of radius 4 about (5, 5)).
std::vector<double> ExactIntegrals() {
    const char* script = R"(import sys
import sympy as sp
x, y, r, t = sp.symbols('x y r t', real=True)
plane = sp.Rational(3, 10) * x + sp.Rational(1, 5) * y - 2
pc = sp.integrate(sp.integrate(sp.Piecewise((plane, plane > 0), (0, True)), (x, 0, 10)), (y, 0, 10))
pf = sp.integrate(sp.integrate(sp.Piecewise((plane, plane < 0), (0, True)), (x, 0, 10)), (y, 0, 10))
bowl = sp.Rational(1, 20) * ((x - 5) ** 2 + (y - 5) ** 2) - sp.Rational(4, 5)
net = sp.integrate(bowl, (x, 0, 10), (y, 0, 10))
fill = sp.integrate((sp.Rational(1, 20) * r ** 2 - sp.Rational(4, 5)) * r, (r, 0, 4), (t, 0, 2 * sp.pi))
open(sys.argv[2], 'w').write('%.17g %.17g %.17g %.17g\n' % (float(pc), float(pf), float(net - fill), float(fill)))
)";
    return RunPython(script, "");
}

TEST_F(VolumeSums, AnalyticSurfacesMatchSympyByTinTgrdAndGrid) {
    if (!HavePython("sympy")) GTEST_SKIP() << "python3-sympy absent";
    const std::vector<double> exact = ExactIntegrals();
    ASSERT_EQ(exact.size(), 4u);
    const double h = 0.5;
    auto plane = [](double x, double y) { return 0.3 * x + 0.2 * y + 1; };  // minus the constant 3
    auto bowl = [](double x, double y) { return 0.05 * (x * x + y * y); };
    auto base = [](double x, double y) { return 0.5 * x + 0.5 * y - 1.7; };
    SurfaceRecord* top = Modelled("PLANE", h, plane, true);
    SurfaceRecord* bowlTop = Modelled("BOWL", h, bowl, true);
    SurfaceRecord* bottom = Modelled("BASE", h, base, true);
    // Piecewise-linear interpolation of the bowl (second derivatives 0.1) errs by at most
    // 0.1 (h sqrt 2)^2 / 8 at a point: over the square 2.5 h^2.
    const double bowlTolerance = 2.5 * h * h;
    for (int method : {0, 2, 3}) {
        SCOPED_TRACE(method);
        VolumeSettings.method = method;
        VolumeSettings.top = top;
        VolumeSettings.mode = 1;
        VolumeSettings.constant = 3;
        RunSurfaceVolume();
        std::vector<Figures> rows = Read();
        ASSERT_EQ(rows.size(), 1u) << hxtest::Host::Transcript();
        EXPECT_NEAR(rows[0].cut, exact[0], 1e-6);
        EXPECT_NEAR(rows[0].fill, exact[1], 1e-6);
        EXPECT_NEAR(rows[0].area, 100, 1e-4);

        VolumeSettings.top = bowlTop;
        VolumeSettings.bottom = bottom;
        VolumeSettings.mode = 2;
        RunSurfaceVolume();
        rows = Read();
        ASSERT_EQ(rows.size(), 1u) << hxtest::Host::Transcript();
        EXPECT_NEAR(rows[0].cut, exact[2], bowlTolerance);
        EXPECT_NEAR(rows[0].fill, exact[3], bowlTolerance);
        EXPECT_GT(rows[0].cut, exact[2]);  // the interpolant of a convex surface lies above it
    }
    // The grid method on the grid: the grid report (no points came over).
    EXPECT_EQ(WorkingSurface.Points, nullptr);
}

// shapely: per region (area polygons in order, each less the ones before, clipped to the
// boundary when one is given) the exact cut, fill and plan area of the plane a x + b y + c.
std::vector<double> ShapelyRegions(const std::vector<std::vector<Vertex>>& polygons, const std::vector<Vertex>* boundary,
                                   double a, double b, double c) {
    const char* script = R"(import sys
from shapely.geometry import Polygon, LineString, box
from shapely.ops import split
lines = open(sys.argv[1]).read().split('\n')
a, b, c = map(float, lines[0].split())
def poly(line):
    v = list(map(float, line.split()))
    return Polygon(list(zip(v[0::2], v[1::2])))
clip = poly(lines[1]) if lines[1].strip() else box(-100, -100, 100, 100)
areas = [poly(l) for l in lines[2:] if l.strip()]
frame = box(-50, -50, 50, 50)
cutline = LineString([(-50, (-c + 50 * a) / b), (50, (-c - 50 * a) / b)])
halves = list(split(frame, cutline).geoms)
def z(p):
    return a * p.x + b * p.y + c
out = []
taken = None
for p in areas:
    region = p.intersection(clip)
    if taken is not None:
        region = region.difference(taken)
    taken = p if taken is None else taken.union(p)
    cut = fill = 0.0
    for h in halves:
        piece = region.intersection(h)
        if piece.area == 0:
            continue
        v = piece.area * z(piece.centroid)
        if v > 0: cut += v
        else: fill += v
    out.append('%.12f %.12f %.12f' % (cut, fill, region.area))
open(sys.argv[2], 'w').write('\n'.join(out) + '\n')
)";
    std::ostringstream in;
    in.precision(17);
    in << a << ' ' << b << ' ' << c << '\n';
    auto line = [&](const std::vector<Vertex>& v) {
        for (const Vertex& p : v) in << p.x << ' ' << p.y << ' ';
        in << '\n';
    };
    if (boundary)
        line(*boundary);
    else
        in << '\n';
    for (const auto& p : polygons) line(p);
    return RunPython(script, in.str());
}

const std::vector<Vertex> SquareArea = {{1, 1}, {6, 1}, {6, 6}, {1, 6}};
const std::vector<Vertex> SkewArea = {{4, 4}, {9, 3}, {8.5, 9}, {3, 8}};

TEST_F(VolumeSums, AreasMatchShapelyClippingOfTheSameTriangles) {
    if (!HavePython("shapely")) GTEST_SKIP() << "python3-shapely absent";
    const double a = 0.3, b = 0.2, c = -2;
    SurfaceRecord* top = Named("PLANE", LatticeOf(11, 11, 1.0, [&](double x, double y) { return a * x + b * y + c; }));
    hst_name square, line, skew, set;
    volfix::Polyline(SquareArea, square);
    const double p0[3] = {0, 0, 0}, p1[3] = {3, 3, 0};
    volfix::Make(hst_buildlist(RTDXF0, "LINE", 10, p0, 11, p1, 0), line);
    volfix::Polyline(SkewArea, skew, true);  // open: closed by the segment back to its start
    volfix::SetOf({square, line, skew}, set);
    const std::vector<double> want = ShapelyRegions({SquareArea, SkewArea}, nullptr, a, b, c);
    ASSERT_EQ(want.size(), 6u);

    VolumeSettings.top = top;
    ASSERT_EQ(VolumeSetup(), 0);
    VolumeByTriangles(set, 3, nullptr, "A");
    const std::vector<Figures> rows = Read();
    ASSERT_EQ(rows.size(), 3u) << hxtest::Host::Transcript();
    // The rows carry their positions in the selection (the LINE got no row), then the total
    // of the printed rows.
    EXPECT_EQ(rows[0].number, 1);
    EXPECT_EQ(rows[1].number, 3);
    EXPECT_EQ(rows[2].label, "Total");
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(rows[size_t(k)].cut, want[size_t(3 * k)], 1e-5);
        EXPECT_NEAR(rows[size_t(k)].fill, want[size_t(3 * k + 1)], 1e-5);
        EXPECT_NEAR(rows[size_t(k)].area, want[size_t(3 * k + 2)], 1e-5);
    }
    EXPECT_NEAR(rows[2].area, want[2] + want[5], 1e-5);
    // "." now carries the area edges as breaklines of its TIN; the store is empty.
    EXPECT_EQ(CurrentSurface, &WorkingSurface);
    EXPECT_GT(WorkingSurface.Breaks, 0u);
    EXPECT_EQ(BreakStore.Count, 0);
}

TEST_F(VolumeSums, BoundaryLimitsTheAreasAndAnUnusableOneIsRefused) {
    if (!HavePython("shapely")) GTEST_SKIP() << "python3-shapely absent";
    const double a = 0.3, b = 0.2, c = -2;
    SurfaceRecord* top = Named("PLANE", LatticeOf(11, 11, 1.0, [&](double x, double y) { return a * x + b * y + c; }));
    const std::vector<Vertex> half = {{0, 0}, {4.5, 0}, {4.5, 10}, {0, 10}};
    hst_name square, skew, bound, line, set;
    volfix::Polyline(SquareArea, square);
    volfix::Polyline(SkewArea, skew);
    volfix::Polyline(half, bound);
    const double p0[3] = {0, 0, 0}, p1[3] = {3, 3, 0};
    volfix::Make(hst_buildlist(RTDXF0, "LINE", 10, p0, 11, p1, 0), line);
    volfix::SetOf({square, skew}, set);
    const std::vector<double> clipped = ShapelyRegions({SquareArea, SkewArea}, &half, a, b, c);
    const std::vector<double> whole = ShapelyRegions({SquareArea, SkewArea}, nullptr, a, b, c);
    ASSERT_EQ(clipped.size(), 6u);
    struct Case {
        const int64_t* boundary;
        const std::vector<double>& want;
        bool refused;
    };
    for (const Case& k : {Case{bound, clipped, false}, Case{line, whole, true}}) {
        SCOPED_TRACE(k.refused);
        VolumeSettings.top = top;
        ASSERT_EQ(VolumeSetup(), 0);
        const size_t from = hxtest::Host::Transcript().size();
        VolumeByTriangles(set, 2, k.boundary, "A");
        const std::string said = hxtest::Host::Transcript().substr(from);
        EXPECT_EQ(said.find("the volumes are computed without it") != std::string::npos, k.refused);
        const std::vector<Figures> rows = Read();
        ASSERT_GE(rows.size(), 2u) << hxtest::Host::Transcript();
        for (int r = 0; r < 2; ++r) {
            EXPECT_NEAR(rows[size_t(r)].cut, k.want[size_t(3 * r)], 1e-5);
            EXPECT_NEAR(rows[size_t(r)].fill, k.want[size_t(3 * r + 1)], 1e-5);
            EXPECT_NEAR(rows[size_t(r)].area, k.want[size_t(3 * r + 2)], 1e-5);
        }
        volfix::SetOf({square, skew}, set);
    }
}

// The figures of one area polyline on the plane z = x + 1 over [0, 10]^2.
Figures OneArea(VolumeSums& test, const std::vector<Vertex>& vertices, const double* normal) {
    hst_name area, set;
    volfix::Polyline(vertices, area, false, normal);
    volfix::SetOf({area}, set);
    VolumeSettings.top = FindSurface("RAMP");
    EXPECT_EQ(VolumeSetup(), 0);
    VolumeByTriangles(set, 1, nullptr, "A");
    const std::vector<Figures> rows = test.Read();
    EXPECT_FALSE(rows.empty()) << hxtest::Host::Transcript();
    return rows.empty() ? Figures{} : rows[0];
}

TEST_F(VolumeSums, ArcAndExtrudedAreasAreTakenWhole) {
    Named("RAMP", LatticeOf(11, 11, 1.0, [](double x, double) { return x + 1; }));
    // A circle of radius 2 about (5, 5) from two vertices with bulge 1: its vertex extents
    // have no height, yet the triangles inside it count in the area.
    const Figures circle = OneArea(*this, {{3, 5, 1}, {7, 5, 1}}, nullptr);
    EXPECT_NEAR(circle.area, M_PI * 4, 0.02 * M_PI * 4);
    EXPECT_NEAR(circle.cut, circle.area * 6, 0.02 * circle.area * 6);
    // A square given in the object coordinates of the extrusion (0, 0, -1) (x mirrored):
    // the same figures as the square given in world coordinates.
    const double down[3] = {0, 0, -1};
    const Figures mirrored = OneArea(*this, {{-2, 2}, {-6, 2}, {-6, 6}, {-2, 6}}, down);
    const Figures world = OneArea(*this, {{2, 2}, {6, 2}, {6, 6}, {2, 6}}, nullptr);
    EXPECT_NEAR(world.area, 16, 1e-6);
    EXPECT_NEAR(world.cut, 16 * 5, 1e-6);
    EXPECT_NEAR(mirrored.area, world.area, 1e-6);
    EXPECT_NEAR(mirrored.cut, world.cut, 1e-6);
}

TEST_F(VolumeSums, AreaLabelsCarryTheCountOfAcceptedAreas) {
    SurfaceRecord* top = Named("RAMP", LatticeOf(11, 11, 1.0, [](double x, double) { return x + 1; }));
    hst_name line, square, set;
    const double p0[3] = {0, 0, 0}, p1[3] = {3, 3, 0};
    volfix::Make(hst_buildlist(RTDXF0, "LINE", 10, p0, 11, p1, 0), line);
    volfix::Polyline(SquareArea, square);
    volfix::SetOf({line, square}, set);
    VolumeSettings.top = top;
    VolumeSettings.labelAreas = 1;
    ASSERT_EQ(VolumeSetup(), 0);
    VolumeByTriangles(set, 2, nullptr, "N");
    std::vector<std::string> texts;
    std::vector<std::array<double, 3>> at;
    hst_name e, next;
    for (int st = hst_entnext(nullptr, e); st == RTNORM; st = hst_entnext(e, next), e[0] = next[0], e[1] = next[1]) {
        hst_resbuf* list = hst_entget(e);
        if (std::string(FindResbuf(list, 0)->resval.rstring) == "TEXT") {
            texts.push_back(FindResbuf(list, 1)->resval.rstring);
            const double* p = FindResbuf(list, 10)->resval.rpoint;
            at.push_back({p[0], p[1], p[2]});
        }
        hst_relrb(list);
    }
    ASSERT_EQ(texts, std::vector<std::string>{"1"});  // the report numbers the row 2
    EXPECT_EQ(at[0], (std::array<double, 3>{3.5, 3.5, 0}));
}

TEST_F(VolumeSums, GridReportSkipsNullCellsAndKeepsItsLayout) {
    SurfaceRecord* s = NewSurfaceRecord();
    s->Name = strdup("CELLS");
    InsertSurface(s, false);
    CurrentSurface = s;
    gridfix::MakeGrid(2, 2, 100, 200, 1, 1, [](double x, double y) { return x == 102 && y == 202 ? NAN : 2.0; });
    VolumeSettings.top = s;
    VolumeSettings.method = 3;
    hst_resbuf v{};
    v.restype = RTSHORT;
    v.resval.rint = 4;
    hst_setvar("LUPREC", &v);
    std::strcpy(volunit, "m3");
    const char* const golden[2] = {
        "Cut and fill volumes\n"
        "\n"
        "Volumes in m3                                                                                                                   \n"
        "Volume factor: 1. (m3)                                                                                                          \n"
        "\n"
        "Volume of CELLS by grid\n"
        "\n"
        "                           Cut                    Fill                     Net\n"
        "                  ------------            ------------            ------------\n"
        "                        6.0000                  0.0000                  6.0000                                                  \n",
        "Cut and fill volumes\n"
        "\n"
        "Volumes in m3, averages as heights                                                                                              \n"
        "Volume factor: 1. (m3)                                                                                                          \n"
        "\n"
        "\n"
        "                                                                                                                                \n"
        "\n"
        "Conversion factor: 1.                                                                                                           \n"
        "\n"
        "Volume of CELLS by grid\n"
        "\n"
        "                           Net                    Area                 Average                     Cut                    Fill\n"
        "                  ------------            ------------            ------------            ------------            ------------\n"
        "                        6.0000                  3.0000                  2.0000                  6.0000                  0.0000  \n",
    };
    for (int form : {0, 1}) {
        SCOPED_TRACE(form);
        vol_report = static_cast<int16_t>(form);
        RunSurfaceVolume();
        std::ifstream in(report);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(text.str(), golden[form]);
    }
}

TEST_F(VolumeSums, RunsThatCannotMeasureReportNothing) {
    // "." holds a measurable surface from an earlier run; the top surface is empty: the
    // difference cannot be made, and the former "." must not be reported as its volume.
    gridfix::LoadTin(LatticeOf(5, 5, 1.0, [](double, double) { return 4.0; }));
    SurfaceRecord* empty = NewSurfaceRecord();
    empty->Name = strdup("EMPTY");
    InsertSurface(empty, false);
    VolumeSettings.top = empty;
    for (int mode : {0, 1}) {
        for (int method : {0, 2, 3}) {
            SCOPED_TRACE(mode * 10 + method);
            VolumeSettings.mode = mode;
            VolumeSettings.method = method;
            RunSurfaceVolume();
            EXPECT_TRUE(Read().empty());
        }
    }
    // A surface without any model: message 156 from the area command's setup is not reached
    // either, and the user-declined drape step stops the report.
    SurfaceRecord* flat = Named("FLAT", LatticeOf(3, 3, 1.0, [](double, double) { return 1.0; }));
    CurrentSurface = flat;
    gridfix::MakeGrid(4, 4, 0, 0, 1, 1, [](double, double) { return 1.0; });
    VolumeSettings.top = flat;
    VolumeSettings.mode = 0;
    VolumeSettings.method = 0;
    drstep = 0.01;  // below a tenth of half the cell: asked, and declined
    hxtest::Host::Feed({"No"});
    RunSurfaceVolume();
    EXPECT_TRUE(Read().empty());
    hxtest::Host::Feed({"Yes"});
    RunSurfaceVolume();
    EXPECT_EQ(Read().size(), 1u);
}

TEST_F(VolumeSums, BreakWhileTracingReportsNothingAndLeavesNoBreaklines) {
    SurfaceRecord* top = Named("PLANE", LatticeOf(11, 11, 1.0, [](double x, double) { return x + 1; }));
    hst_name square, skew, set;
    volfix::Polyline(SquareArea, square);
    volfix::Polyline(SkewArea, skew);
    volfix::SetOf({square, skew}, set);
    VolumeSettings.top = top;
    ASSERT_EQ(VolumeSetup(), 0);
    hxtest::Host::ArmBreak(2);
    VolumeByTriangles(set, 2, nullptr, "A");
    EXPECT_TRUE(Read().empty());
    EXPECT_EQ(BreakStore.Count, 0);
    EXPECT_EQ(CurrentSurface, &WorkingSurface);
    EXPECT_NE(WorkingSurface.TinRunEnds, nullptr);
}

TEST_F(VolumeSums, ZeroDifferenceAddsNoArea) {
    SurfaceRecord* top = Named("ZERO", LatticeOf(5, 5, 1.0, [](double, double) { return 0.0; }));
    VolumeSettings.top = top;
    RunSurfaceVolume();
    const std::vector<Figures> rows = Read();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].cut, 0);
    EXPECT_EQ(rows[0].fill, 0);
    EXPECT_EQ(rows[0].area, 0);
}

}  // namespace

namespace {

size_t PolylineCount() {
    size_t n = 0;
    hst_name e, next;
    for (int st = hst_entnext(nullptr, e); st == RTNORM; st = hst_entnext(e, next), e[0] = next[0], e[1] = next[1]) {
        hst_resbuf* list = hst_entget(e);
        n += std::string(FindResbuf(list, 0)->resval.rstring) == "POLYLINE";
        hst_relrb(list);
    }
    return n;
}

// The diagnostic draws the triangles and their pieces, each with an alert and as a 3D
// polyline, until the first triangle that does not cross zero.
TEST_F(VolumeSums, ZeroCrossingDiagnosticStopsAtTheFirstUnsplitTriangle) {
    gridfix::LoadTin({0, 0, 1, 2, 0, -1, 0, 2, -1});
    EXPECT_EQ(test_zero_cross(), RTNORM);
    EXPECT_EQ(hxtest::Host::RecordsOf("alert"),
              (std::vector<std::string>{"original triangle", "first sub-triangle", "second sub-triangle",
                                        "third sub-triangle"}));
    EXPECT_EQ(PolylineCount(), 4u);
    hxtest::Host::Reset();
    gridfix::LoadTin(LatticeOf(4, 4, 1.0, [](double, double) { return 2.0; }));
    EXPECT_EQ(test_zero_cross(), RTNORM);
    EXPECT_EQ(hxtest::Host::RecordsOf("alert"), std::vector<std::string>{"original triangle"});
    EXPECT_EQ(PolylineCount(), 1u);
}

}  // namespace
