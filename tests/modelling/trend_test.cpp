// Gridding by a trend surface: the order of the basis terms, the linear solver against
// numpy, planes reproduced over a window wider than the data, the fit on the sample
// terrains compared node by node with numpy's least squares, a user break during the fit,
// and the cases that make no grid.
#include <cmath>
#include <random>
#include <sstream>

#include "grid_fixture.h"
#include "hxad_test.h"
#include "ormesa/drawmode.h"
#include "ormesa/trend.h"

namespace {

using gridfix::SurfaceTest;

class TrendTest : public SurfaceTest {
protected:
    void SetUp() override {
        SurfaceTest::SetUp();
        gmethod = 3;
        usegreg = 0;
    }
    // A window with corners (x0, y0) and (x1, y1) and square cells of `size`.
    static void Window(double x0, double y0, double x1, double y1, double size) {
        const double a[3] = {x0, y0, 0}, b[3] = {x1, y1, 0};
        SetWindowRecord(a, b, window, 1);
        cellsize[0] = cellsize[1] = size;
    }
    static void Order(int16_t type, int16_t tx, int16_t ty) {
        ttype = type;
        torder[0] = tx;
        torder[1] = ty;
    }
    static bool Said(int message) { return gridfix::Transcribed(GetMsg(message) + 1); }
};

// The python oracle: the same polynomial fitted by numpy.linalg.lstsq to the same scaled
// points, evaluated at the grid nodes. Input: "tensor tx ty x0 y0 cx cy nx ny xmin ymin
// xmax ymax" then the points; output: the node values row by row. The columns are
// equilibrated before the solve, so that no power is lost to the rank cut-off.
const char* const kLstsqOracle = R"(
import sys, numpy as np
v = np.loadtxt(sys.argv[1], ndmin=1, max_rows=1)
tensor, tx, ty = int(v[0]), int(v[1]), int(v[2])
x0, y0, cx, cy, nx, ny, xmin, ymin, xmax, ymax = v[3:]
p = np.loadtxt(sys.argv[1], skiprows=1, ndmin=2)
xc, yc, sx, sy = (xmin + xmax) / 2, (ymin + ymax) / 2, 4096 / (xmax - xmin), 4096 / (ymax - ymin)
terms = [(i, j) for j in range((ty if tensor else tx) + 1) for i in range((tx if tensor else tx - j) + 1)]
def design(x, y):
    xs, ys = (x - xc) * sx, (y - yc) * sy
    return np.column_stack([xs**i * ys**j for i, j in terms])
d = design(p[:, 0], p[:, 1])
norm = np.linalg.norm(d, axis=0)  # columns equilibrated: the powers span many decades
c = np.linalg.lstsq(d / norm, p[:, 2], rcond=None)[0] / norm
gx, gy = np.meshgrid(x0 + cx * np.arange(int(nx) + 1), y0 + cy * np.arange(int(ny) + 1))
np.savetxt(sys.argv[2], design(gx.ravel(), gy.ravel()) @ c, fmt='%.17g')
)";

std::vector<double> OracleGrid(const SurfaceRecord& s) {
    std::ostringstream in;
    in.precision(17);
    in << (ttype == 2) << ' ' << torder[0] << ' ' << torder[1] << ' ' << s.Gextents[0] << ' ' << s.Gextents[1]
       << ' ' << s.CSize[0] << ' ' << s.CSize[1] << ' ' << s.CCount[0] << ' ' << s.CCount[1] << ' '
       << s.Pextents[0] << ' ' << s.Pextents[1] << ' ' << s.Pextents[3] << ' ' << s.Pextents[4] << '\n'
       << gridfix::PointsText(s.Points, s.PCount);
    return gridfix::RunPython(kLstsqOracle, in.str());
}

size_t NodeCount(const SurfaceRecord& s) { return size_t(s.CCount[0] + 1) * size_t(s.CCount[1] + 1); }

}  // namespace

TEST_F(TrendTest, MethodIsInstalled) { EXPECT_EQ(TrendGridMethod, &TrendGrid); }

// The terms in their order for both kinds of polynomial, at x' = 2 and y' = 3.
TEST_F(TrendTest, BasisTermsInOrder) {
    struct Case {
        int16_t type, tx, ty;
        std::vector<double> terms;
    };
    const Case cases[] = {
        {2, 2, 1, {1, 2, 4, 3, 6, 12}},                    // 1 x x2 y yx yx2
        {1, 3, 3, {1, 2, 4, 8, 3, 6, 12, 9, 18, 27}},      // 1 x x2 x3 y yx yx2 y2 y2x y3
        {1, 1, 7, {1, 2, 3}},                              // ty unused
        {2, 0, 2, {1, 3, 9}},
        {2, 4, 4, {}},                                     // 25 terms (checked by count)
        {0, -3, -1, {1}},                                  // negative degrees count as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << ' ' << c.tx << ' ' << c.ty);
        Order(c.type, c.tx, c.ty);
        const int64_t m = SetTrendTerms();
        if (c.terms.empty()) {
            EXPECT_EQ(m, 25);
            continue;
        }
        ASSERT_EQ(m, int64_t(c.terms.size()));
        std::vector<double> phi(m + 1, -1);
        phi[0] = 1;
        TrendFit.basis = phi.data();
        TrendFit.x = 2;
        TrendFit.y = 3;
        TrendBasis();
        TrendFit.basis = nullptr;
        EXPECT_EQ(std::vector<double>(phi.begin(), phi.begin() + m), c.terms);
        EXPECT_EQ(phi[m], -1);  // nothing written past the terms
    }
}

// Solutions and determinants of random systems (rows scaled so that pivoting matters)
// against numpy.linalg.solve and det; an exactly zero pivot answers 0.0.
TEST_F(TrendTest, SolverMatchesNumpy) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-1, 1);
    std::ostringstream in;
    in.precision(17);
    std::vector<std::vector<double>> mats, rhs;
    for (int m : {1, 2, 5, 12}) {
        std::vector<double> a(m * m), b(m);
        for (int r = 0; r < m; ++r) {
            for (int c = 0; c < m; ++c) a[r * m + c] = u(rng) * (r == c ? 1e-3 : 1);
            b[r] = u(rng) * 100;
        }
        in << m;
        for (double v : a) in << ' ' << v;
        for (double v : b) in << ' ' << v;
        in << '\n';
        mats.push_back(a);
        rhs.push_back(b);
    }
    const auto want = gridfix::RunPython(R"(
import sys, numpy as np
out = []
for line in open(sys.argv[1]):
    v = [float(t) for t in line.split()]
    m = int(v[0]); a = np.array(v[1:1 + m * m]).reshape(m, m); b = np.array(v[1 + m * m:])
    out += [np.linalg.det(a)] + list(np.linalg.solve(a, b))
np.savetxt(sys.argv[2], out, fmt='%.17g')
)",
                                         in.str());
    ASSERT_EQ(want.size(), 4u + 1 + 2 + 5 + 12) << "numpy unavailable";
    size_t at = 0;
    for (size_t k = 0; k < mats.size(); ++k) {
        const int64_t m = int64_t(rhs[k].size());
        const double det = SolveLinearSystem(mats[k].data(), rhs[k].data(), m);
        EXPECT_NEAR(det, want[at], 1e-12 * std::fabs(want[at])) << m;
        ++at;
        for (int64_t i = 0; i < m; ++i, ++at) EXPECT_NEAR(rhs[k][i], want[at], 1e-9 * (1 + std::fabs(want[at])));
    }
    double singular[9] = {3, 0, 0, 0, 2, 2, 0, 2, 2}, b[3] = {1, 2, 3};
    EXPECT_EQ(SolveLinearSystem(singular, b, 3), 0.0);
    double swapped[4] = {0, 2, 4, 0}, c[2] = {6, 8};  // one row exchange: det -8
    EXPECT_EQ(SolveLinearSystem(swapped, c, 2), -8.0);
    EXPECT_EQ(c[0], 2.0);
    EXPECT_EQ(c[1], 3.0);
}

// A plane is reproduced at every node of a window reaching well beyond the data, by both
// kinds of polynomial; the grid carries the trend flags and its z range.
TEST_F(TrendTest, PlaneOverAWideWindow) {
    const auto plane = [](double x, double y) { return 12.5 + 0.75 * x - 2.25 * y; };
    for (int16_t type : {1, 2}) {
        SCOPED_TRACE(type);
        ASSERT_EQ(gridfix::LoadTin(gridfix::LatticeOf(7, 5, 10.0, plane)), TIN_COMPLETE);
        Order(type, type == 1 ? 1 : 2, type == 1 ? 1 : 3);
        Window(-100, -50, 200, 150, 10);
        verbose = type == 2;  // the progress texts change nothing
        GridSurface();
        verbose = 0;
        const SurfaceRecord& s = WorkingSurface;
        ASSERT_NE(s.Grid, nullptr);
        EXPECT_EQ(s.Flags & (SURF_GRID_TREND | SURF_GRID_NO_TIN), SURF_GRID_TREND | SURF_GRID_NO_TIN);
        ASSERT_EQ(s.CCount[0], 30);
        ASSERT_EQ(s.CCount[1], 20);
        for (int r = 0; r <= 20; ++r)
            for (int c = 0; c <= 30; ++c) {
                const float v = s.Grid[r * 31 + c];
                ASSERT_FALSE(IsGridNull(v));
                EXPECT_NEAR(v, plane(-100 + 10 * c, -50 + 10 * r), 1e-3) << r << ' ' << c;
            }
        EXPECT_NEAR(s.Gextents[2], plane(-100, 150), 1e-3);
        EXPECT_NEAR(s.Gextents[5], plane(200, -50), 1e-3);
    }
}

// The fit of each sample terrain compared node by node with numpy's least squares, for
// the default tensor polynomial and a total-degree one.
TEST_F(TrendTest, SampleTerrainsMatchLeastSquares) {
    for (const char* name : {"topo.xyz", "meuse_zinc.xyz", "volcano.xyz"}) {
        const auto pts = gridfix::ReadXyz(name);
        if (pts.empty()) GTEST_SKIP() << "sample data absent";
        ASSERT_EQ(gridfix::LoadTin(pts), TIN_COMPLETE);
        for (const auto& order : {std::array<int16_t, 3>{2, 4, 4}, {1, 3, 3}, {2, 2, 1}}) {
            SCOPED_TRACE(testing::Message() << name << ' ' << order[0] << ' ' << order[1] << ' ' << order[2]);
            Order(order[0], order[1], order[2]);
            window.mode = 0;
            cellcnt[0] = cellcnt[1] = 0;
            cellsize[0] = cellsize[1] = 0;
            GridSurface();
            const SurfaceRecord& s = WorkingSurface;
            ASSERT_NE(s.Grid, nullptr);
            const auto want = OracleGrid(s);
            ASSERT_EQ(want.size(), NodeCount(s)) << "numpy unavailable";
            const double range = s.Pextents[5] - s.Pextents[2];
            double worst = 0;
            for (size_t n = 0; n < want.size(); ++n) worst = std::fmax(worst, std::fabs(s.Grid[n] - want[n]));
            // The normal equations of high powers lose a few digits against the orthogonal
            // solve; a wrong term or coefficient is off by far more.
            EXPECT_LT(worst, 3e-5 * range);
        }
    }
}

// A break during the fit uses the points read so far: the first rows of points lie on a
// plane, the later ones far off it, and the plane comes back.
TEST_F(TrendTest, UserBreakFitsThePointsReadSoFar) {
    std::vector<double> pts;
    for (int j = 0; j < 10; ++j)
        for (int i = 0; i < 6; ++i) {
            const double x = i * 2.0, y = j * 2.0;
            pts.insert(pts.end(), {x, y, j < 5 ? 3 + x - y : 100 * ((i * 7 + j * 3) % 5)});
        }
    ASSERT_EQ(gridfix::LoadTin(pts), TIN_COMPLETE);
    Order(1, 1, 1);
    Window(0, 0, 10, 18, 2);
    hxtest::Host::ArmBreak(20);  // within the first five rows of points
    GridSurface();
    const SurfaceRecord& s = WorkingSurface;
    ASSERT_NE(s.Grid, nullptr);
    for (int r = 0; r <= s.CCount[1]; ++r)
        for (int c = 0; c <= s.CCount[0]; ++c)
            EXPECT_NEAR(s.Grid[r * (s.CCount[0] + 1) + c], 3 + 2.0 * c - 2.0 * r, 1e-3);
}

// No points: message 16. Points on a line (an exactly zero pivot), without y extent, or
// fewer than the terms: message 60 and no grid, an earlier grid included.
TEST_F(TrendTest, CasesWithoutGrid) {
    GridSurface();
    EXPECT_TRUE(Said(16));
    EXPECT_EQ(WorkingSurface.Grid, nullptr);
    struct Case {
        std::vector<double> pts;
        int16_t type, tx, ty;
    };
    const Case cases[] = {
        {{0, 0, 1, 1, 1, 2, 2, 2, 3}, 1, 1, 1},                 // x' equals y'
        {{0, 5, 1, 1, 5, 2, 2, 5, 3, 7, 5, 1}, 1, 1, 1},        // no y extent
        {{0, 0, 1, 4, 0, 2, 0, 4, 3, 4, 4, 0}, 2, 2, 2},        // 4 points, 9 terms
    };
    for (const Case& c : cases) {
        hxtest::Host::Reset();
        FreeSurfaceData(&WorkingSurface);
        CurrentSurface = &WorkingSurface;
        const uint32_t n = uint32_t(c.pts.size() / 3);
        WorkingSurface.Points = static_cast<double*>(std::malloc(c.pts.size() * sizeof(double)));
        std::memcpy(WorkingSurface.Points, c.pts.data(), c.pts.size() * sizeof(double));
        WorkingSurface.PointCount = WorkingSurface.PCount = n;
        UpdateSurfaceExtents(&WorkingSurface);
        Order(c.type, c.tx, c.ty);
        Window(-1, -1, 5, 5, 1);
        gridfix::MakeGrid(2, 2, 0, 0, 1, 1, [](double, double) { return 1.0; });
        GridSurface();
        EXPECT_TRUE(Said(60)) << n;
        EXPECT_EQ(WorkingSurface.Grid, nullptr);
        EXPECT_EQ(WorkingSurface.CCount[0], 0);
        EXPECT_FALSE(WorkingSurface.Flags & SURF_GRID_TREND);
    }
}
