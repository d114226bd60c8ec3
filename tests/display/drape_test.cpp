// Drape primitives: segment cuts at the TIN edges against shapely's intersections with the
// edges of scipy's triangulation (and scipy's linear interpolation for the heights), the
// fixed-step sampling and its rule for points off the surface, the arc halving, the
// automatic step, and the collected point array.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <sstream>
#include <vector>

#include "../modelling/grid_fixture.h"
#include "host/hst.h"
#include "ormesa/breaks.h"
#include "ormesa/drape.h"
#include "ormesa/drawmode.h"
#include "ormesa/elevation.h"
#include "ormesa/polyline_out.h"

namespace {

using gridfix::LatticeOf;
using gridfix::LoadTin;

class DrapeTest : public gridfix::SurfaceTest {
protected:
    void SetUp() override {
        gridfix::SurfaceTest::SetUp();
        DrapeOnSurfaceOnly = 0;
        DrapePoints = nullptr;
        drbase = 0;
        dorder = 0;
        meshbase = -100;
    }
    void TearDown() override {
        std::free(DrapePoints);
        DrapePoints = nullptr;
        DrapeOnSurfaceOnly = 0;
        gridfix::SurfaceTest::TearDown();
    }
    // The points DrapeSegment (or the arc drape with a bulge) collects.
    static std::vector<std::array<double, 3>> Collect(const double* a, const double* b, int keepOff = 0,
                                                      double bulge = 0, int* result = nullptr) {
        std::free(DrapePoints);
        DrapePoints = nullptr;
        long count = 0;
        const int r = DrapeSegmentStepped(a, b, bulge, 1, &count, keepOff);
        if (result) *result = r;
        std::vector<std::array<double, 3>> out;
        for (long k = 0; k < count; ++k) out.push_back({DrapePoints[3 * k], DrapePoints[3 * k + 1], DrapePoints[3 * k + 2]});
        return out;
    }
};

double Tilted(double x, double y) { return 0.5 * x - 0.25 * y + 10; }

bool HaveShapely() {
    return std::system("/usr/bin/python3 -c 'import shapely, scipy.spatial' >/dev/null 2>&1") == 0;
}

TEST_F(DrapeTest, LinearTinCutsAtEveryEdgeLikeShapely) {
    if (!HaveShapely()) GTEST_SKIP() << "shapely absent";
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0, 100);
    std::vector<double> pts;
    for (int i = 0; i < 60; ++i) {
        const double x = u(rng), y = u(rng);
        pts.insert(pts.end(), {x, y, std::sin(x / 17) * 20 + std::cos(y / 11) * 15});
    }
    for (double c : {0.0, 100.0})
        for (double d : {0.0, 100.0}) pts.insert(pts.end(), {c, d, 5.0});
    ASSERT_EQ(LoadTin(pts), TIN_COMPLETE);
    const double segments[][4] = {{3, 4, 96, 91}, {90, 80, 12, 7.5}, {5, 50, 95, 50}, {70, 97, 70, 2}};
    // scipy's Delaunay edges, shapely's cuts of the segment with them (without the ends),
    // ordered along the segment, with scipy's linear interpolation for the heights.
    const char* script = R"(import sys
import numpy as np
from scipy.spatial import Delaunay
from scipy.interpolate import LinearNDInterpolator
from shapely.geometry import LineString, Point
v = [float(t) for t in open(sys.argv[1]).read().split()]
n = int(v[0]); p = np.array(v[1:1 + 3 * n]).reshape(n, 3); segs = np.array(v[1 + 3 * n:]).reshape(-1, 4)
tri = Delaunay(p[:, :2]); f = LinearNDInterpolator(tri, p[:, 2])
edges = set()
for s in tri.simplices:
    for a, b in ((s[0], s[1]), (s[1], s[2]), (s[2], s[0])):
        edges.add((min(a, b), max(a, b)))
out = []
for s in segs:
    line = LineString([(s[0], s[1]), (s[2], s[3])])
    cuts = []
    for a, b in edges:
        g = line.intersection(LineString([p[a, :2], p[b, :2]]))
        if g.geom_type == 'Point':
            if g.distance(Point(s[0], s[1])) > 1e-9 and g.distance(Point(s[2], s[3])) > 1e-9:
                cuts.append((line.project(g), g.x, g.y))
    cuts.sort()
    out.append('%d %s' % (len(cuts), ' '.join('%.17g %.17g %.17g' % (x, y, f(x, y)) for _, x, y in cuts)))
open(sys.argv[2], 'w').write('\n'.join(out) + '\n')
)";
    std::ostringstream in;
    in.precision(17);
    in << pts.size() / 3 << '\n' << gridfix::PointsText(pts.data(), pts.size() / 3);
    for (const auto& s : segments) in << s[0] << ' ' << s[1] << ' ' << s[2] << ' ' << s[3] << '\n';
    const std::vector<double> oracle = gridfix::RunPython(script, in.str());
    ASSERT_FALSE(oracle.empty());
    size_t at = 0;
    for (const auto& s : segments) {
        SCOPED_TRACE(s[1]);
        const double a[3] = {s[0], s[1], 0}, b[3] = {s[2], s[3], 0};
        const auto got = Collect(a, b);
        const size_t n = static_cast<size_t>(oracle.at(at++));
        ASSERT_EQ(got.size(), n + 1);
        double z[3] = {a[0], a[1], 0};
        ASSERT_TRUE(SurfaceZ(z));
        EXPECT_EQ(got[0][0], a[0]);
        EXPECT_DOUBLE_EQ(got[0][2], z[2]);
        for (size_t k = 0; k < n; ++k, at += 3) {
            EXPECT_NEAR(got[k + 1][0], oracle[at], 1e-9);
            EXPECT_NEAR(got[k + 1][1], oracle[at + 1], 1e-9);
            EXPECT_NEAR(got[k + 1][2], oracle[at + 2], 1e-9);
        }
    }
}

TEST_F(DrapeTest, FixedStepSamplesAndTheRuleForPointsOffTheSurface) {
    ASSERT_EQ(LoadTin(LatticeOf(11, 11, 1.0, Tilted)), TIN_COMPLETE);
    dorder = 1;  // a smooth TIN without breaklines is sampled at the step
    DrapeStep = 1.0;
    {
        const double a[3] = {2, 2, 0}, b[3] = {3.05, 2, 0};  // shorter than 1.1 steps
        const auto got = Collect(a, b);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_NEAR(got[0][2], Tilted(2, 2), 1e-9);
    }
    {
        const double a[3] = {1, 1, 0}, b[3] = {9, 5, 0};  // length 8.94: n = 9
        const auto got = Collect(a, b);
        ASSERT_EQ(got.size(), 9u);
        for (size_t k = 0; k < got.size(); ++k) {
            EXPECT_NEAR(got[k][0], 1 + 8.0 * k / 9, 1e-12);
            EXPECT_NEAR(got[k][2], Tilted(got[k][0], got[k][1]), 1e-6);
        }
    }
    {
        // Wholly outside: the start at meshbase and nothing else.
        const double a[3] = {20, 20, 7}, b[3] = {30, 20, 7};
        const auto got = Collect(a, b);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0][2], -100);
        DrapeOnSurfaceOnly = 1;
        EXPECT_TRUE(Collect(a, b).empty());
        DrapeOnSurfaceOnly = 0;
    }
    {
        // Leaving at x 10 for good: the first sample outside stays, at meshbase; the rest
        // are held and dropped since the end has no value.
        const double a[3] = {5, 5, 0}, b[3] = {35, 5, 0};
        const std::vector<double> xs = {5, 6, 7, 8, 9, 10, 11};
        auto got = Collect(a, b);
        ASSERT_EQ(got.size(), 7u);  // the end has no value: the held samples are dropped
        for (size_t k = 0; k < got.size(); ++k) EXPECT_EQ(got[k][0], xs[k]);
        EXPECT_EQ(got.back()[2], -100);
    }
}

TEST_F(DrapeTest, LeavingAndComingBackKeepsTheFirstAndLastOutside) {
    // A grid whose nodes at x 4 to 6 are blank: the line y = 1 runs over a gap from 3 to 7.
    CurrentSurface = &WorkingSurface;
    gridfix::MakeGrid(10, 10, 0, 0, 1, 1, [](double x, double y) { return x > 3.5 && x < 6.5 ? NAN : Tilted(x, y); });
    drbase = 1;
    drorder = 1;
    DrapeStep = 0.5;
    const double a[3] = {0.25, 1, 0}, b[3] = {9.75, 1, 0};  // 19 pieces of 0.5
    const auto got = Collect(a, b);
    std::vector<double> outside;
    for (const auto& p : got) {
        if (p[2] == -100)
            outside.push_back(p[0]);
        else
            EXPECT_NEAR(p[2], Tilted(p[0], p[1]), 1e-5);
    }
    EXPECT_EQ(outside, (std::vector<double>{3.25, 6.75}));
    const auto all = Collect(a, b, 1);
    ASSERT_EQ(all.size(), 19u);
    for (size_t k = 0; k < all.size(); ++k) EXPECT_DOUBLE_EQ(all[k][0], 0.25 + 0.5 * k);
}

TEST_F(DrapeTest, SmoothTinWithBreaklinesIsCutAtThemAndSampledBetween) {
    // The ridge z = |x - 4| with a breakline along x = 4.
    ASSERT_EQ(LoadTin(LatticeOf(9, 9, 1.0, [](double x, double) { return std::fabs(x - 4); })), TIN_COMPLETE);
    SurfaceRecord& s = WorkingSurface;
    s.Breaks = 1;
    s.BreakStarts = static_cast<uint32_t*>(std::calloc(1, sizeof(uint32_t)));
    s.BreakVertexCount = 9;
    s.BreakVertices = static_cast<uint32_t*>(std::malloc(9 * sizeof(uint32_t)));
    for (uint32_t j = 0; j < 9; ++j) s.BreakVertices[j] = 9 * j + 4;
    ASSERT_EQ(ComputePointBreakCodes(), 0);
    dorder = 1;
    DrapeStep = 1;
    const double a[3] = {1, 2.5, 0}, b[3] = {7, 2.5, 0};
    const auto got = Collect(a, b);
    ASSERT_EQ(got.size(), 6u);  // start, two samples, the breakline, two samples
    for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k][0], 1.0 + k, 1e-12);
    EXPECT_NEAR(got[3][2], 0, 1e-9);
    // With linear interpolation every TIN edge cuts the segment instead.
    dorder = 0;
    const auto linear = Collect(a, b);
    EXPECT_GT(linear.size(), 6u);
    for (const auto& p : linear) EXPECT_NEAR(p[2], std::fabs(p[0] - 4), 1e-9);
}

TEST_F(DrapeTest, ArcsAreHalvedUntilStepAndBulgeBoundsHold) {
    ASSERT_EQ(LoadTin(LatticeOf(21, 21, 1.0, Tilted)), TIN_COMPLETE);
    dorder = 1;
    DrapeStep = 50;  // larger than the radius: the bulge bound alone
    const double a[3] = {5, 10, 0}, b[3] = {15, 10, 0};
    // Bulge 1 counter-clockwise from a to b: the semicircle through (10, 5).
    auto got = Collect(a, b, 0, 1.0);
    ASSERT_EQ(got.size(), 4u);
    const double c = std::sqrt(0.5) * 5;
    const double expect[4][2] = {{5, 10}, {10 - c, 10 - c}, {10, 5}, {10 + c, 10 - c}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(got[k][0], expect[k][0], 1e-9);
        EXPECT_NEAR(got[k][1], expect[k][1], 1e-9);
        EXPECT_NEAR(got[k][2], Tilted(got[k][0], got[k][1]), 1e-6);
    }
    DrapeStep = 1;  // half a chord at most 1: 16 chords (half of 1.96)
    got = Collect(a, b, 0, 1.0);
    EXPECT_EQ(got.size(), 16u);
    for (const auto& p : got) EXPECT_NEAR(std::hypot(p[0] - 10, p[1] - 10), 5, 1e-9);
    // A bulge of -0 is a straight segment.
    DrapeStep = 50;
    got = Collect(a, b, 0, -0.0);
    EXPECT_EQ(got.size(), 1u);
    // A user break ends the length test: the bulge bound still holds.
    DrapeStep = 0.01;
    hxtest::Host::ArmBreak(1);
    int result = 1;
    got = Collect(a, b, 0, 1.0, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(got.size() % 4, 0u);
    EXPECT_GE(got.size(), 4u);
}

TEST_F(DrapeTest, CrossingsRunFromStartToEndAndGoToThePolylineOutput) {
    ASSERT_EQ(LoadTin(LatticeOf(6, 6, 2.0, Tilted)), TIN_COMPLETE);
    const double a[3] = {9.5, 9.1, 0}, b[3] = {0.7, 0.2, 0};
    const auto got = Collect(a, b);
    ASSERT_GT(got.size(), 5u);
    for (size_t k = 1; k < got.size(); ++k) {
        EXPECT_LE(got[k][1], got[k - 1][1]);
        EXPECT_NEAR(got[k][2], Tilted(got[k][0], got[k][1]), 1e-9);
    }
    DrawMode = DRAW_ENTITIES;
    BeginPolyline(0, 1);
    long none = 0;
    DrapeSegment(a, b, 0, &none, 0);
    double e[3] = {b[0], b[1], 0};
    SurfaceZ(e);
    AddVertex(e);
    EndPolyline();
    EXPECT_EQ(none, 0);
    size_t vertices = 0;
    hst_name n, next;
    for (int st = hst_entnext(nullptr, n); st == RTNORM; st = hst_entnext(n, next), std::memcpy(n, next, sizeof n)) {
        hst_resbuf* list = hst_entget(n);
        for (hst_resbuf* rb = list; rb; rb = rb->rbnext)
            if (rb->restype == 0 && std::string(rb->resval.rstring) == "VERTEX") ++vertices;
        hst_relrb(list);
    }
    EXPECT_EQ(vertices, got.size() + 1);
}

TEST_F(DrapeTest, AutomaticStepAndTheSmallStepQuestion) {
    ASSERT_EQ(LoadTin(LatticeOf(11, 11, 1.0, Tilted)), TIN_COMPLETE);
    CurrentSurface->CSize[0] = 2;
    EXPECT_EQ(ComputeDrapeStep(), 0);
    EXPECT_EQ(DrapeStep, 1);
    CurrentSurface->CSize[0] = -0.0;
    cellfac = 1;
    cellmin = 10;
    cellmax = 1000;
    EXPECT_EQ(ComputeDrapeStep(), 0);
    EXPECT_DOUBLE_EQ(DrapeStep, 0.5 * std::sqrt(100.0 / 121));
    drstep = 0.2;
    EXPECT_EQ(ComputeDrapeStep(), 0);
    EXPECT_EQ(DrapeStep, 0.2);
    drstep = 0.01;  // below a tenth of the automatic step
    hxtest::Host::Feed({"No"});
    EXPECT_EQ(ComputeDrapeStep(), 1);
    EXPECT_TRUE(gridfix::Transcribed("less than a tenth"));
    hxtest::Host::Feed({"Yes"});
    EXPECT_EQ(ComputeDrapeStep(), 0);
    EXPECT_EQ(DrapeStep, 0.01);
    drstep = 0;
    FreeSurfaceData(CurrentSurface);
    std::memset(CurrentSurface->Pextents, 0, sizeof CurrentSurface->Pextents);
    EXPECT_EQ(ComputeDrapeStep(), 1);  // no extent
    EXPECT_TRUE(gridfix::Transcribed("no extent to drape over"));
}

TEST_F(DrapeTest, AppendDrapePointNeedsACount) {
    const double p[3] = {1, 2, 3};
    EXPECT_EQ(AppendDrapePoint(p, nullptr), 1);
    long count = 0;
    EXPECT_EQ(AppendDrapePoint(p, &count), 0);
    EXPECT_EQ(AppendDrapePoint(p, &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(DrapePoints[5], 3);
}

}  // namespace
