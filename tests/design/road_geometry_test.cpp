// Road-design geometry: the blend spline against scipy's B-spline and its end conditions, the
// daylight search over TINs and grids (hand-solved planes, the edge and retry rules, and a
// random terrain against scipy's linear interpolation), and the point-segment distance.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <vector>

#include "../modelling/grid_fixture.h"
#include "db_store.h"
#include "ormesa/boundary.h"
#include "ormesa/elevation.h"
#include "ormesa/road_geometry.h"

namespace {

using gridfix::LoadTin;
using gridfix::MakeGrid;

// ---- Blend spline -------------------------------------------------------------------------

// Lagrange interpolation through (x[k], y[k]), k < 4, evaluated at t.
double Cubic(const double* x, const double* y, double t) {
    double sum = 0;
    for (int i = 0; i < 4; ++i) {
        double w = y[i];
        for (int j = 0; j < 4; ++j)
            if (j != i) w *= (t - x[j]) / (x[i] - x[j]);
        sum += w;
    }
    return sum;
}

TEST(BlendSpline, InnerSpansAreTheUniformBSplineOfTheControlValues) {
    if (!gridfix::HaveScipy()) GTEST_SKIP() << "scipy absent";
    const double pairs[][2] = {{0, 1}, {2.5, -4}, {100, 100.5}, {-3, 7}};
    std::ostringstream in;
    in.precision(17);
    std::vector<double> mine;
    for (const auto& p : pairs)
        for (double t = 0.25; t <= 0.75 + 1e-12; t += 0.03125) {
            in << p[0] << ' ' << p[1] << ' ' << t << '\n';
            mine.push_back(BlendSpline(p[0], p[1], t));
        }
    const std::string script = R"(
import sys, numpy as np
from scipy.interpolate import BSpline
out = []
for a, b, t in np.loadtxt(sys.argv[1], ndmin=2):
    c = [a, a + 0.06 * (b - a), (a + b) / 2, a + 0.94 * (b - a), b]
    out.append(BSpline(np.arange(-2.0, 7.0), c, 3)(4 * t))
np.savetxt(sys.argv[2], out, fmt='%.17g')
)";
    const auto oracle = gridfix::RunPython(script, in.str());
    ASSERT_EQ(oracle.size(), mine.size());
    for (size_t k = 0; k < mine.size(); ++k) EXPECT_NEAR(mine[k], oracle[k], 1e-12 * (1 + std::fabs(oracle[k]))) << k;
}

TEST(BlendSpline, EndSpansAreCubicsThroughTheEndValues) {
    for (const auto& p : {std::pair{0.0, 1.0}, {5.0, -3.0}, {-2.0, 8.0}}) {
        const double a = p.first, b = p.second;
        EXPECT_DOUBLE_EQ(BlendSpline(a, b, 0), a);
        EXPECT_DOUBLE_EQ(BlendSpline(a, b, 1), b);
        EXPECT_DOUBLE_EQ(BlendSpline(a, b, 0.5), (a + b) / 2);
        // Each end span is one cubic that also gives the values beyond [0, 1] and meets the
        // inner span at its join.
        const double lo[] = {0.02, 0.09, 0.16, 0.23}, hi[] = {0.77, 0.84, 0.91, 0.98};
        double ylo[4], yhi[4];
        for (int k = 0; k < 4; ++k) ylo[k] = BlendSpline(a, b, lo[k]), yhi[k] = BlendSpline(a, b, hi[k]);
        for (double t : {-0.5, -0.1, 0.0, 0.25}) EXPECT_NEAR(BlendSpline(a, b, t), Cubic(lo, ylo, t), 1e-9) << t;
        for (double t : {0.75, 1.0, 1.1, 1.5}) EXPECT_NEAR(BlendSpline(a, b, t), Cubic(hi, yhi, t), 1e-9) << t;
        EXPECT_NEAR(BlendSpline(a, b, 0.25), BlendSpline(a, b, std::nextafter(0.25, 1.0)), 1e-9);
        EXPECT_NEAR(BlendSpline(a, b, 0.75), BlendSpline(a, b, std::nextafter(0.75, 0.0)), 1e-9);
    }
}

TEST(BlendSpline, IsASymmetricMonotonicWeightedMean) {
    double previous = 0, largestStep = 0;
    for (int k = 0; k <= 400; ++k) {
        const double t = k / 400.0, v = BlendSpline(0, 1, t);
        EXPECT_NEAR(v + BlendSpline(1, 0, t), 1, 1e-12) << t;
        EXPECT_NEAR(v + BlendSpline(0, 1, 1 - t), 1, 1e-12) << t;  // point symmetry about (0.5, 0.5)
        EXPECT_DOUBLE_EQ(BlendSpline(-7.25, -7.25, t), -7.25) << t;
        EXPECT_NEAR(BlendSpline(3, -5, t), 3 + (-5 - 3) * v, 1e-12) << t;  // weights a(1 - v) + b v
        if (k > 0) {
            EXPECT_GE(v, previous) << t;
        }
        if (k > 0) largestStep = std::max(largestStep, v - previous);
        previous = v;
    }
    // Slow near both ends, fastest in the middle.
    const double h = 1 / 400.0, middle = BlendSpline(0, 1, 0.5 + h / 2) - BlendSpline(0, 1, 0.5 - h / 2);
    EXPECT_LE(largestStep, middle + 1e-12);
    EXPECT_LT(BlendSpline(0, 1, h), middle / 10);
    EXPECT_GT(BlendSpline(0, 1, 1 - h), 1 - middle / 10);
}

// ---- Daylight search ----------------------------------------------------------------------

struct Daylight : gridfix::SurfaceTest {
    void SetUp() override {
        gridfix::SurfaceTest::SetUp();
        dorder = 0;
        drorder = 1;
        drbase = 0;
    }
    // The ground z = 0.5 x + 0 y over [0, 100] x [0, 100], as a TIN.
    void PlaneTin() {
        ASSERT_EQ(LoadTin(gridfix::LatticeOf(11, 11, 10, [](double x, double) { return 0.5 * x; })), TIN_COMPLETE);
    }
};

void ExpectPoint(const double* got, double x, double y, double z, double tol = 1e-9) {
    EXPECT_NEAR(got[0], x, tol);
    EXPECT_NEAR(got[1], y, tol);
    EXPECT_NEAR(got[2], z, tol);
}

TEST_F(Daylight, MeetsAPlaneWhereTheSlopedLineCrossesIt) {
    PlaneTin();
    // Ground along +x from (10, 50): z = 5 + 0.5 s; along -x: z = 5 - 0.5 s.
    struct Case {
        double z, dx, up, down;
        int set;
        double s;  // plan distance to the meeting point
    } cases[] = {
        {10, 1, 0.2, 9, SLOPE_SET_UP, 5 / 0.3},     // above, rising slower than the ground
        {10, 1, 9, 0.2, SLOPE_SET_DOWN, 5 / 0.7},   // above, falling onto rising ground
        {2, 1, 0.8, 9, SLOPE_SET_CROSS, 3 / 0.3},   // below: set 3 rises at the up slope
        {10, 1, 9, 0.1, SLOPE_SET_CROSS, 5 / 0.6},  // above: set 3 falls at the down slope
        {10, 1, 0.2, 9, 4, 5 / 0.3},                // other even sets rise
        {10, 1, 9, 0.2, 7, 5 / 0.7},                // other odd sets fall
        {2, -1, 0.1, 9, SLOPE_SET_UP, 3 / 0.6},     // below, towards falling ground
    };
    for (const Case& c : cases) {
        const double p[3] = {10, 50, c.z};
        double out[3];
        SCOPED_TRACE(c.set);
        const double x = 10 + c.dx * c.s;
        ASSERT_EQ(DistanceToSurfaceEdge(p, c.dx, 0, c.up, c.down, out, c.set, 0.7), 1);
        ExpectPoint(out, x, 50, 0.5 * x, 1e-7);
    }
    // A diagonal direction: ground rises 0.5 / sqrt(2) per unit.
    const double p[3] = {20, 20, 30}, r = std::sqrt(0.5);
    double out[3];
    ASSERT_EQ(DistanceToSurfaceEdge(p, r, r, 0.1, 1, out, SLOPE_SET_UP, 0.3), 1);
    const double s = 20 / (0.5 * r - 0.1);
    ExpectPoint(out, 20 + s * r, 20 + s * r, 0.5 * (20 + s * r), 1e-7);
}

TEST_F(Daylight, NoSearchGivesTheStartPoint) {
    PlaneTin();
    struct Case {
        double p[3], dx, dy, step;
    } cases[] = {
        {{10, 50, 5}, 1, 0, 1},      // exactly at the ground's height
        {{10, 50, 8}, 0, -0.0, 1},   // no direction
        {{-5, 50, 8}, 1, 0, 1},      // not on the surface
        {{99.5, 50, 80}, 1, 0, 1},   // the edge nearer than one step
        {{50, 0.5, 80}, 0, -1, 1},
        {{10, 50, 8}, 1, 0, 0},      // no step
    };
    for (const Case& c : cases) {
        double out[3] = {-1, -1, -1};
        EXPECT_EQ(DistanceToSurfaceEdge(c.p, c.dx, c.dy, 0.1, 0.1, out, SLOPE_SET_UP, c.step), 0);
        ExpectPoint(out, c.p[0], c.p[1], c.p[2], 0);
    }
}

TEST_F(Daylight, LeavingTheSurfaceGivesTheEdgeWithTheSlopedHeight) {
    PlaneTin();
    const double p[3] = {15, 55, 30};
    double out[3];
    // Steps of 0.7 overshoot the outline at x = 100 and y = 100: the walk leaves the TIN.
    EXPECT_EQ(DistanceToSurfaceEdge(p, 1, 0, 1, 1, out, SLOPE_SET_UP, 0.7), 0);
    ExpectPoint(out, 100, 55, 30 + 85 * 1);
    EXPECT_EQ(DistanceToSurfaceEdge(p, 0, 1, 0.4, 0.4, out, SLOPE_SET_DOWN, 0.7), 0);
    ExpectPoint(out, 15, 100, 30 - 45 * 0.4);
    // Steps of 1 land on the outline: the walk ends on the surface without a meeting.
    EXPECT_EQ(DistanceToSurfaceEdge(p, 1, 0, 1, 1, out, SLOPE_SET_UP, 1), 0);
    ExpectPoint(out, 15, 55, 30, 0);
}

TEST_F(Daylight, TheActiveBoundaryIsPutBack) {
    PlaneTin();
    double* vertices = static_cast<double*>(std::malloc(9 * sizeof(double)));
    const double tri[9] = {0, 0, 0, 5, 0, 0, 0, 5, 0};
    std::memcpy(vertices, tri, sizeof tri);
    ActiveBoundary.BoundaryPolygon = {3, 0x80000000u, vertices, 3};
    ActiveBoundary.BoundaryClip = 0;
    ActiveBoundary.BoundaryQuickExit = 0;
    const double p[3] = {10, 50, 30};
    double out[3];
    EXPECT_EQ(DistanceToSurfaceEdge(p, 1, 0, 0.1, 0.1, out, SLOPE_SET_UP, 0.5), 1);
    EXPECT_EQ(ActiveBoundary.BoundaryPolygon.Vertices, vertices);
    EXPECT_EQ(ActiveBoundary.BoundaryPolygon.Count, 3);
    EXPECT_EQ(ActiveBoundary.BoundaryPolygon.Word, 0x80000000u);
    EXPECT_EQ(ActiveBoundary.BoundaryClip, 0);
    EXPECT_EQ(ActiveBoundary.BoundaryQuickExit, 0);
    FreeBoundaryPolygon();
}

TEST_F(Daylight, GridHeightsEndOnTheGridRectangle) {
    // A TIN over [0, 50] and a grid over [0, 200] of the same plane z = 0.5 x.
    ASSERT_EQ(LoadTin(gridfix::LatticeOf(6, 6, 10, [](double x, double) { return 0.5 * x; })), TIN_COMPLETE);
    MakeGrid(20, 10, 0, 0, 10, 10, [](double x, double) { return 0.5 * x; });
    drbase = 1;
    const double p[3] = {10, 50, 30};
    double out[3];
    EXPECT_EQ(DistanceToSurfaceEdge(p, 1, 0, 2, 2, out, SLOPE_SET_UP, 0.7), 0);
    ExpectPoint(out, 200, 50, 30 + 190 * 2);
    const double r = std::sqrt(0.5);
    EXPECT_EQ(DistanceToSurfaceEdge(p, r, r, 2, 2, out, SLOPE_SET_UP, 0.7), 0);
    ExpectPoint(out, 60, 100, 30 + 50 / r * 2);  // leaves through y max
    EXPECT_EQ(DistanceToSurfaceEdge(p, -r, -r, 2, 2, out, SLOPE_SET_UP, 0.7), 0);
    ExpectPoint(out, 0, 40, 30 + 10 / r * 2);  // leaves through x min
    EXPECT_EQ(DistanceToSurfaceEdge(p, 1, 0, 0.1, 0.1, out, SLOPE_SET_UP, 0.7), 1);
    ExpectPoint(out, 10 + 25 / 0.4, 50, 0.5 * (10 + 25 / 0.4), 1e-6);
}

TEST_F(Daylight, OffTheSurfaceAtOnceRetriesWithShorterSteps) {
    // Nearest-node heights: level ground 0 up to x < 11.5, nothing beyond.
    MakeGrid(20, 4, 0, 0, 1, 1, [](double x, double) { return x <= 11 ? 0.0 : NAN; });
    drbase = 1;
    drorder = 0;
    debug = 1;
    const double p[3] = {11.4605, 2, 5};
    double out[3];
    // Steps 2, then 0.05 fail at once; steps of 0.00125 walk 31 chords before leaving.
    EXPECT_EQ(DistanceToSurfaceEdge(p, 1, 0, 0.5, 0.5, out, SLOPE_SET_UP, 2), 0);
    ExpectPoint(out, 20, 2, 5 + 8.5395 * 0.5);
    const auto& chords = hxdb::Vectors().history;
    ASSERT_EQ(chords.size(), 31u);
    for (size_t i = 0; i < chords.size(); ++i) {
        const long c = (static_cast<long>(i) + 2) * 10;
        EXPECT_EQ(chords[i].color, c > 240 ? c - 230 * ((c - 11) / 230) : c) << i;
        EXPECT_NEAR(chords[i].to[0], 11.4605 + 0.00125 * static_cast<double>(i + 1), 1e-9);
    }
    debug = 0;

    // Bilinear heights from x = 1 on, nothing west of it: every shortened first step fails
    // too, and after ten retries the walk gives up with the far end.
    MakeGrid(20, 4, 0, 0, 1, 1, [](double x, double) { return x >= 1 ? 0.0 : NAN; });
    drorder = 1;
    const double q[3] = {1, 2, 5};
    EXPECT_EQ(DistanceToSurfaceEdge(q, -1, 0, 0.5, 0.5, out, SLOPE_SET_DOWN, 1), 0);
    ExpectPoint(out, 0, 2, 5 - 1 * 0.5);
}

TEST_F(Daylight, RandomTerrainMatchesScipyLinearInterpolation) {
    if (!gridfix::HaveScipy()) GTEST_SKIP() << "scipy absent";
    std::mt19937 random(11);
    std::uniform_real_distribution<double> coord(0, 100);
    std::vector<double> pts;
    for (int k = 0; k < 400; ++k) {
        const double x = coord(random), y = coord(random);
        pts.insert(pts.end(), {x, y, 20 * std::sin(x / 15) * std::cos(y / 20) + 0.1 * x});
    }
    ASSERT_EQ(LoadTin(pts), TIN_COMPLETE);
    // Starts near the middle, eight directions, lines rising slowly from just above ground.
    std::ostringstream in;
    in.precision(17);
    in << gridfix::PointsText(WorkingSurface.Points, WorkingSurface.PCount);
    struct Run {
        double p[3], dx, dy;
        int hit;
        double out[3];
    };
    std::vector<Run> runs;
    for (int k = 0; k < 16; ++k) {
        Run r{};
        r.p[0] = 40 + 20 * std::uniform_real_distribution<double>(0, 1)(random);
        r.p[1] = 40 + 20 * std::uniform_real_distribution<double>(0, 1)(random);
        ASSERT_TRUE(SurfaceZ(r.p));
        r.p[2] += 0.5;
        r.dx = std::cos(k * M_PI / 8), r.dy = std::sin(k * M_PI / 8);
        r.hit = DistanceToSurfaceEdge(r.p, r.dx, r.dy, 0.05, 0.05, r.out, SLOPE_SET_UP, 0.02);
        runs.push_back(r);
    }
    std::ostringstream rows;
    rows.precision(17);
    for (const Run& r : runs) rows << r.p[0] << ' ' << r.p[1] << ' ' << r.p[2] << ' ' << r.dx << ' ' << r.dy << '\n';
    // The oracle: first root of (line - ground) along each ray, and the ground at our points.
    const std::string script = R"(
import sys, numpy as np
from scipy.interpolate import LinearNDInterpolator
from scipy.optimize import brentq
text = open(sys.argv[1]).read().split('#')
pts = np.array(text[0].split(), float).reshape(-1, 3)
rays = np.array(text[1].split(), float).reshape(-1, 5)
f = LinearNDInterpolator(pts[:, :2], pts[:, 2])
out = []
for x, y, z, dx, dy in rays:
    g = lambda s: z + 0.05 * s - f(x + s * dx, y + s * dy)[()]
    s = np.arange(0, 150, 0.002)
    v = z + 0.05 * s - f(x + s * dx, y + s * dy)
    bad = np.flatnonzero(~(v > 0))
    if len(bad) == 0 or np.isnan(v[bad[0]]):
        out += [0, 0, 0]
    else:
        r = brentq(g, s[bad[0] - 1], s[bad[0]], xtol=1e-12)
        out += [1, x + r * dx, y + r * dy]
np.savetxt(sys.argv[2], out, fmt='%.17g')
)";
    const auto oracle = gridfix::RunPython(script, in.str() + "#\n" + rows.str());
    ASSERT_EQ(oracle.size(), 3 * runs.size());
    int hits = 0;
    for (size_t k = 0; k < runs.size(); ++k) {
        SCOPED_TRACE(k);
        const Run& r = runs[k];
        ASSERT_EQ(r.hit, static_cast<int>(oracle[3 * k]));
        if (!r.hit) continue;
        ++hits;
        EXPECT_NEAR(r.out[0], oracle[3 * k + 1], 0.02);
        EXPECT_NEAR(r.out[1], oracle[3 * k + 2], 0.02);
        double ground[3] = {r.out[0], r.out[1], 0};
        ASSERT_TRUE(SurfaceZ(ground));
        EXPECT_DOUBLE_EQ(r.out[2], ground[2]);
    }
    EXPECT_GE(hits, 8);
}

// ---- Point-segment distance ---------------------------------------------------------------

TEST(PointSegmentDistance, EndsAreJudgedInPlan) {
    struct Case {
        double p[3], a[3], b[3], want;
    } cases[] = {
        {{3, 4, 0}, {0, 0, 0}, {10, 0, 0}, 4},                     // beside a level segment
        {{13, 4, 0}, {0, 0, 0}, {10, 0, 0}, 5},                    // beyond B in plan: distance to B
        {{-3, 0, 4}, {0, 0, 0}, {10, 0, 0}, 5},                    // beyond A
        {{2, 2, 2}, {1, 1, 1}, {1, 1, 1}, std::sqrt(3.0)},         // zero-length segment
        {{0, 0, -5}, {0, 0, 0}, {0, 0, 10}, 0},                    // vertical: never beyond in plan
        {{0, 0, 15}, {0, 0, 0}, {0, 0, 10}, 0},
        {{1, 0, -5}, {0, 0, 0}, {10, 0, 10}, 6 / std::sqrt(2.0)},  // beyond A in 3D, not in plan
        {{0, 0, 0}, {0, 0, 0}, {4, 0, 3}, 0},                      // P on an end
        {{4, 0, 3}, {0, 0, 0}, {4, 0, 3}, 0},
        {{2, 3, 1.5}, {0, 0, 0}, {4, 0, 3}, 3},
    };
    for (const Case& c : cases) EXPECT_NEAR(PointSegmentDistance3D(c.p, c.a, c.b), c.want, 1e-12) << c.p[0] << c.p[2];
}

}  // namespace
