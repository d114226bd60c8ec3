// Derivative estimates and interpolation inside TIN triangles: the 16-bit float rule, plane
// reproduction for every order, blending and weight, exact vertex values, pits and peaks
// with `honor`, breakline sides, and the faults of partial TINs and bad query points.
#include <cmath>
#include <random>

#include "grid_fixture.h"
#include "ormesa/breaks.h"
#include "ormesa/derivs.h"
#include "ormesa/elevation.h"

namespace {

using gridfix::SurfaceTest;

TEST(Half16, KeepsTheUpperHalfTruncating) {
    struct Case {
        float in;
        uint16_t bits;
        float out;
    } cases[] = {
        {1.0f, 0x3F80, 1.0f},       {1.0078125f, 0x3F81, 1.0078125f}, {1.005f, 0x3F80, 1.0f},
        {-1.005f, 0xBF80, -1.0f},   {0.0f, 0x0000, 0.0f},             {-2.5f, 0xC020, -2.5f},
        {3.0e38f, 0x7F61, std::bit_cast<float>(0x7F610000u)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToHalf16(c.in), c.bits) << c.in;
        EXPECT_EQ(FromHalf16(c.bits), c.out) << c.in;
        EXPECT_EQ(std::bit_cast<uint32_t>(FromHalf16(ToHalf16(c.in))) & 0xFFFFu, 0u);
    }
}

// Random points on small integer-and-half coordinates, so that the f32 differences of the
// normals are exact.
std::vector<double> PlanePoints(unsigned seed, int n, double gx, double gy, double z0) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> u(0, 400);
    std::vector<double> p;
    for (int i = 0; i < n; ++i) {
        const double x = u(rng) / 2.0, y = u(rng) / 2.0;
        p.insert(p.end(), {x, y, z0 + gx * x + gy * y});
    }
    return p;
}

// The interpolated elevation at (x, y) of the current surface's TIN, or NaN outside.
double ZAt(double x, double y) {
    double q[3] = {x, y, 0};
    return TinElevation(q) ? q[2] : NAN;
}

TEST_F(SurfaceTest, PlaneIsReproducedByEveryOrderBlendAndWeight) {
    ASSERT_EQ(gridfix::LoadTin(PlanePoints(7, 300, 2, 3, 5)), TIN_COMPLETE);
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(0, 200);
    for (int16_t w : {1, 2, 3, 4})
        for (int16_t d : {0, 1, 2}) {
            weight = w, dorder = d;
            ComputeDerivatives();
            if (d == 0) {
                EXPECT_EQ(WorkingSurface.Deriv, nullptr);
            } else {
                ASSERT_NE(WorkingSurface.Deriv, nullptr);
                for (uint32_t i = 0; i < WorkingSurface.PCount; ++i) {
                    EXPECT_NEAR(WorkingSurface.Deriv[i].gx, 2, 1e-5);
                    EXPECT_NEAR(WorkingSurface.Deriv[i].gy, 3, 1e-5);
                }
            }
            for (int16_t b : {-1, 0, 1, 2, 3}) {
                border = b;
                for (int k = 0; k < 200; ++k) {
                    const double x = u(rng), y = u(rng), z = ZAt(x, y);
                    if (z != z) continue;
                    ASSERT_NEAR(z, 5 + 2 * x + 3 * y, 1e-5 * (1 + std::fabs(z)))
                        << "weight " << w << " dorder " << d << " border " << b;
                }
            }
        }
}

TEST_F(SurfaceTest, VertexValuesAreExactAndLinearNeedsNoDerivatives) {
    auto pts = PlanePoints(11, 200, 0, 0, 0);
    for (size_t i = 0; i < pts.size(); i += 3) pts[i + 2] = std::sin(pts[i] / 7) * std::cos(pts[i + 1] / 5) * 50;
    ASSERT_EQ(gridfix::LoadTin(pts), TIN_COMPLETE);
    const SurfaceRecord& s = WorkingSurface;
    for (int16_t d : {0, 1, 2})
        for (int16_t b : {0, 1, 2}) {
            dorder = d, border = b;
            std::free(WorkingSurface.Deriv);
            WorkingSurface.Deriv = nullptr;
            for (uint32_t i = 0; i < s.PCount; ++i)
                ASSERT_EQ(ZAt(s.Points[3 * i], s.Points[3 * i + 1]), s.Points[3 * i + 2]) << d << b;
            EXPECT_EQ(s.Deriv == nullptr, d == 0);
        }
}

// Index of the point at (x, y) after the TIN's sort.
uint32_t PointAt(double x, double y) {
    for (uint32_t i = 0; i < WorkingSurface.PCount; ++i)
        if (WorkingSurface.Points[3 * i] == x && WorkingSurface.Points[3 * i + 1] == y) return i;
    return kNoVertex;
}

// A peak (all neighbours lower) gets a zero gradient with `honor`; a point with a higher
// and a lower neighbour does not, also when the lower one is joined to it by the edge
// between the two lower vertices of the only triangle (an edge stored in a run of one).
TEST_F(SurfaceTest, HonourZeroesGradientsOfPitsAndPeaksOnly) {
    const std::vector<double> tri = {0, 0, 0, 10, 1, 5, 3, 10, 10};
    ASSERT_EQ(gridfix::LoadTin(tri), TIN_COMPLETE);
    const uint32_t low = PointAt(0, 0), mid = PointAt(10, 1), top = PointAt(3, 10);
    // The plane through the three points.
    const double det = 10 * 10 - 3 * 1, gx = (5 * 10 - 10 * 1) / det, gy = (10 * 10 - 5 * 3) / det;
    dorder = 1;
    for (uint8_t h : {0, 1}) {
        honor = h;
        ComputeDerivatives();
        const DerivRecord* d = WorkingSurface.Deriv;
        ASSERT_NE(d, nullptr);
        EXPECT_NEAR(d[mid].gx, gx, 1e-6) << int(h);
        EXPECT_NEAR(d[mid].gy, gy, 1e-6) << int(h);
        for (uint32_t extreme : {low, top}) {
            EXPECT_NEAR(d[extreme].gx, h ? 0 : gx, 1e-6);
            EXPECT_NEAR(d[extreme].gy, h ? 0 : gy, 1e-6);
        }
    }
}

TEST_F(SurfaceTest, PeakOfATiltedConeWithAndWithoutHonour) {
    std::vector<double> pts = {0, 0, 100};
    for (int k = 0; k < 8; ++k) {
        const double a = k * M_PI / 4 + 0.1, x = 10 * std::cos(a), y = 10 * std::sin(a);
        pts.insert(pts.end(), {x, y, 50 + 3 * x});
    }
    ASSERT_EQ(gridfix::LoadTin(pts), TIN_COMPLETE);
    const uint32_t peak = PointAt(0, 0);
    dorder = 1;
    honor = 0;
    ComputeDerivatives();
    EXPECT_GT(std::fabs(WorkingSurface.Deriv[peak].gx), 0.5);
    honor = 1;
    ComputeDerivatives();
    EXPECT_EQ(WorkingSurface.Deriv[peak].gx, 0);
    EXPECT_EQ(WorkingSurface.Deriv[peak].gy, 0);
}

// A ridge z = |x| with a breakline along x = 0: the inner breakline points keep the gradient
// of each side, so that the interpolation reproduces both planes up to the ridge.
TEST_F(SurfaceTest, BreaklinePointsKeepOneGradientPerSide) {
    ASSERT_EQ(gridfix::LoadTin(gridfix::LatticeOf(9, 9, 1, [](double x, double) { return std::fabs(x - 4); })),
              TIN_COMPLETE);
    SurfaceRecord& s = WorkingSurface;
    std::vector<uint32_t> line;
    for (int j = 0; j < 9; ++j) line.push_back(PointAt(4, j));
    s.Breaks = 1;
    s.BreakStarts = static_cast<uint32_t*>(std::calloc(1, sizeof(uint32_t)));
    s.BreakVertexCount = 9;
    s.BreakVertices = static_cast<uint32_t*>(std::malloc(9 * sizeof(uint32_t)));
    std::copy(line.begin(), line.end(), s.BreakVertices);
    ASSERT_EQ(ComputePointBreakCodes(), 0);
    for (int16_t d : {1, 2}) {
        dorder = d, border = 2;
        ComputeDerivatives();
        for (int j = 1; j < 8; ++j) {
            const DerivRecord& r = s.Deriv[line[j]];
            EXPECT_NEAR(r.gx, -1, 1e-6);  // side 0: left of the line going up
            EXPECT_NEAR(r.gy, 0, 1e-6);
            EXPECT_NEAR(TailFloat(r, 0), 1, 1e-6);
            EXPECT_NEAR(TailFloat(r, 1), 0, 1e-6);
        }
        for (double x = 0.05; x < 8; x += 0.3)
            for (double y = 1.1; y < 7; y += 0.7) EXPECT_NEAR(ZAt(x, y), std::fabs(x - 4), 1e-5) << x << ' ' << y;
    }
}

TEST_F(SurfaceTest, TrianglesOfCodeThreePointsAreLinear) {
    auto pts = PlanePoints(5, 60, 0, 0, 0);
    for (size_t i = 0; i < pts.size(); i += 3) pts[i + 2] = (pts[i] - 100) * (pts[i + 1] - 100) / 50;
    ASSERT_EQ(gridfix::LoadTin(pts), TIN_COMPLETE);
    SurfaceRecord& s = WorkingSurface;
    s.PointBreakCodes = static_cast<uint8_t*>(std::malloc((s.PCount >> 2) + 1));
    std::memset(s.PointBreakCodes, 0xFF, (s.PCount >> 2) + 1);
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> u(0, 200);
    for (int k = 0; k < 300; ++k) {
        const double x = u(rng), y = u(rng);
        dorder = 0;
        const double linear = ZAt(x, y);
        if (linear != linear) continue;
        for (int16_t b : {0, 1, 2}) {
            dorder = 2, border = b;
            EXPECT_NEAR(ZAt(x, y), linear, 1e-9 * (1 + std::fabs(linear)));
        }
    }
}

// A TIN broken off while it was built leaves points with no triangles: they get no fitting
// weight, and their second derivatives must stay finite instead of 0 / 0.
TEST_F(SurfaceTest, PartialTinGivesFiniteDerivatives) {
    hxtest::Host::ArmBreak(40);
    ASSERT_EQ(gridfix::LoadTin(PlanePoints(13, 400, 1, -1, 0)), TIN_PARTIAL);
    dorder = 2;
    ComputeDerivatives();
    const SurfaceRecord& s = WorkingSurface;
    ASSERT_NE(s.Deriv, nullptr);
    int empty = 0;
    const TinView tin{s.TinRunEnds, s.TinNeighbours, s.PCount};
    for (uint32_t i = 0; i < s.PCount; ++i) {
        const DerivRecord& r = s.Deriv[i];
        empty += tin.RunLength(i) == 0;
        ASSERT_TRUE(std::isfinite(r.gx) && std::isfinite(r.gy)) << i;
        for (int k = 0; k < 4; ++k) ASSERT_TRUE(std::isfinite(FromHalf16(TailHalf(r, k)))) << i << ' ' << k;
    }
    EXPECT_GT(empty, 100);
}

TEST_F(SurfaceTest, QueryThatIsNotANumberIsInNoTriangle) {
    ASSERT_EQ(gridfix::LoadTin({0, 0, 1, 10, 0, 2, 0, 10, 3}), TIN_COMPLETE);
    const TinView tin{WorkingSurface.TinRunEnds, WorkingSurface.TinNeighbours, 3};
    const double nan = std::nan("");
    for (auto q : {std::array<double, 2>{nan, 1}, {1, nan}, {nan, nan}}) {
        EXPECT_FALSE(PointInTriangle(2, tin.RunBegin(2) + 1, q.data()));
        double p[3] = {q[0], q[1], 7};
        EXPECT_FALSE(TinElevation(p));
        EXPECT_EQ(p[2], 7);
    }
    const double inside[2] = {1, 1};
    EXPECT_TRUE(PointInTriangle(2, tin.RunBegin(2) + 1, inside));
}

}  // namespace
