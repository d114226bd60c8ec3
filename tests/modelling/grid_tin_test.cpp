// Gridding by interpolation in the TIN: plane and vertex values, blank nodes outside the
// hull, the choice of method and its flags, a user break (no grid, or the rows reached with
// the far edge following them), and linear gridding compared with scipy's griddata.
#include <cmath>
#include <random>

#include "grid_fixture.h"
#include "ormesa/derivs.h"
#include "ormesa/elevation.h"

namespace {

using gridfix::SurfaceTest;

void FixedCells(double size) {
    window.mode = 0;
    cellsize[0] = cellsize[1] = size;
    usegreg = 0;
}

TEST_F(SurfaceTest, GridOfAPlaneWithBlankNodesOutsideTheHull) {
    // A triangle-shaped point set: the upper corners of its lattice lie outside the hull.
    std::vector<double> pts;
    for (int j = 0; j <= 20; ++j)
        for (int i = 0; i <= 20 - j; ++i) pts.insert(pts.end(), {i * 5.0, j * 5.0, 7 - 0.5 * i * 5 + 2 * j * 5});
    ASSERT_EQ(gridfix::LoadTin(pts), TIN_COMPLETE);
    FixedCells(2.5);
    for (int16_t d : {0, 1, 2}) {
        dorder = d;
        GridSurface();
        const SurfaceRecord& s = WorkingSurface;
        ASSERT_NE(s.Grid, nullptr);
        ASSERT_EQ(s.CCount[0], 40);
        ASSERT_EQ(s.CCount[1], 40);
        EXPECT_TRUE(s.Flags & SURF_GRID_TIN);
        for (int r = 0; r <= 40; ++r)
            for (int c = 0; c <= 40; ++c) {
                const float v = s.Grid[r * 41 + c];
                const double x = c * 2.5, y = r * 2.5;
                if (x + y > 100) {
                    EXPECT_TRUE(IsGridNull(v)) << r << ' ' << c;
                } else {
                    ASSERT_FALSE(IsGridNull(v)) << r << ' ' << c;
                    EXPECT_NEAR(v, 7 - 0.5 * x + 2 * y, 1e-4);
                }
            }
        EXPECT_FLOAT_EQ(s.Gextents[2], 7 - 50);
        EXPECT_FLOAT_EQ(s.Gextents[5], 7 + 200);
    }
}

TEST_F(SurfaceTest, NodesOnVerticesTakeTheVertexElevation) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> u(0, 20);
    std::normal_distribution<double> z(0, 30);
    std::vector<double> pts;
    for (int k = 0; k < 150; ++k) pts.insert(pts.end(), {u(rng) * 5.0, u(rng) * 5.0, z(rng)});
    ASSERT_EQ(gridfix::LoadTin(pts), TIN_COMPLETE);
    FixedCells(5);
    const SurfaceRecord& s = WorkingSurface;
    for (int16_t d : {0, 1, 2})
        for (int16_t b : {0, 1, 2}) {
            dorder = d, border = b;
            GridSurface();
            ASSERT_NE(s.Grid, nullptr);
            for (uint32_t i = 0; i < s.PCount; ++i) {
                const int c = static_cast<int>(std::lround((s.Points[3 * i] - s.Gextents[0]) / 5));
                const int r = static_cast<int>(std::lround((s.Points[3 * i + 1] - s.Gextents[1]) / 5));
                ASSERT_EQ(s.Grid[r * (s.CCount[0] + 1) + c], static_cast<float>(s.Points[3 * i + 2])) << d << b;
            }
        }
}

TEST_F(SurfaceTest, MethodChoiceAndFlags) {
    ASSERT_EQ(gridfix::LoadTin(gridfix::LatticeOf(5, 5, 1, [](double x, double y) { return x * y; })), TIN_COMPLETE);
    FixedCells(0.5);
    GridSurface();
    ASSERT_NE(WorkingSurface.Grid, nullptr);
    EXPECT_TRUE(WorkingSurface.Flags & SURF_GRID_TIN);
    static int krigeRuns;
    krigeRuns = 0;
    void (*const krige)() = KrigeGridMethod;
    KrigeGridMethod = [] { ++krigeRuns; };
    gmethod = 2;
    WorkingSurface.Flags |= SURF_GRID_TREND;
    GridSurface();
    EXPECT_EQ(krigeRuns, 1);
    EXPECT_EQ(WorkingSurface.Flags & 0x17u, SURF_GRID_TIN | SURF_GRID_KRIGING | SURF_GRID_NO_TIN);
    KrigeGridMethod = krige;
    void (*const trend)() = TrendGridMethod;
    TrendGridMethod = nullptr;
    gmethod = 3;  // no trend method installed: no grid is made, no flag set
    GridSurface();
    TrendGridMethod = trend;
    EXPECT_EQ(WorkingSurface.Flags & 0x16u, 0u);
    gmethod = 1;
}

// A break after the first point leaves no grid; a later one keeps the rows reached, with
// the grid's far y edge on its last row, so that queries near the old top fail instead of
// reading past the values.
TEST_F(SurfaceTest, UserBreakKeepsTheRowsReached) {
    ASSERT_EQ(gridfix::LoadTin(gridfix::LatticeOf(30, 30, 1, [](double x, double y) { return x - y; })), TIN_COMPLETE);
    FixedCells(0.25);
    dorder = 0;
    hxtest::Host::ArmBreak(1);
    GridSurface();
    EXPECT_EQ(WorkingSurface.Grid, nullptr);
    EXPECT_EQ(WorkingSurface.CCount[0], 0);
    EXPECT_EQ(WorkingSurface.CCount[1], 0);
    EXPECT_FALSE(WorkingSurface.Flags & SURF_GRID_TIN);
    hxtest::Host::ArmBreak(400);
    GridSurface();
    const SurfaceRecord& s = WorkingSurface;
    ASSERT_NE(s.Grid, nullptr);
    const int ny = s.CCount[1];
    EXPECT_GT(ny, 2);
    EXPECT_LT(ny, 116);
    EXPECT_DOUBLE_EQ(s.Gextents[4], s.Gextents[1] + ny * s.CSize[1]);
    EXPECT_TRUE(s.Flags & SURF_GRID_TIN);
    drbase = 1;
    drorder = 1;
    double q[3] = {5, s.Gextents[1] + (ny + 1) * s.CSize[1], 0};
    EXPECT_FALSE(SurfaceZ(q));
    size_t values = 0;
    for (size_t n = 0; n < size_t(ny + 1) * size_t(s.CCount[0] + 1); ++n) values += !IsGridNull(s.Grid[n]);
    EXPECT_GT(values, 0u);
}

// Linear gridding against scipy.interpolate.griddata(method='linear') at the nodes of the
// lattice, on the sample terrain: equal to f32 rounding where both triangulations hold the
// node in the same triangle, blank exactly where scipy finds no triangle.
TEST_F(SurfaceTest, LinearGridMatchesScipyGriddata) {
    if (!gridfix::HaveScipy()) GTEST_SKIP() << "python3-scipy not installed";
    gridfix::ForEachSampleTin([&](const char* name) {
        window.mode = 0;
        cellsize[0] = 0;
        cellcnt[0] = 97, cellcnt[1] = 0;
        GridSurface();
        const SurfaceRecord& s = WorkingSurface;
        ASSERT_NE(s.Grid, nullptr);
        const double* x = GridNodeCoords();
        const double* y = GridNodeY();
        const int nx = s.CCount[0], ny = s.CCount[1];
        std::vector<double> nodes;
        for (int r = 0; r <= ny; ++r)
            for (int c = 0; c <= nx; ++c) nodes.insert(nodes.end(), {x[c], y[r], 0});
        const std::string script =
            "import sys, numpy; from scipy.interpolate import griddata; from scipy.spatial import Delaunay\n"
            "d = numpy.loadtxt(sys.argv[1]); n = int(d[0, 0]); p = d[1:n + 1, :2]; z = d[1:n + 1, 2]\n"
            "q = d[n + 1:, :2]; g = griddata(p, z, q, method='linear'); t = Delaunay(p); s = t.find_simplex(q)\n"
            "v = numpy.where(s[:, None] >= 0, numpy.sort(t.simplices[s], axis=1), -1)\n"
            "numpy.savetxt(sys.argv[2], numpy.column_stack([numpy.nan_to_num(g, nan=-1e300), v]), fmt='%.17g')\n";
        const std::string input = std::to_string(s.PCount) + " 0 0\n" + gridfix::PointsText(s.Points, s.PCount) +
                                  gridfix::PointsText(nodes.data(), nodes.size() / 3);
        const auto out = gridfix::RunPython(script, input);
        ASSERT_EQ(out.size(), 4 * (nodes.size() / 3));
        int compared = 0, blank = 0;
        for (size_t k = 0; k < nodes.size() / 3; ++k) {
            const double* o = &out[4 * k];
            const float ours = s.Grid[k];
            if (o[1] < 0) {
                EXPECT_TRUE(IsGridNull(ours)) << nodes[3 * k] << ' ' << nodes[3 * k + 1];
                ++blank;
                continue;
            }
            ASSERT_FALSE(IsGridNull(ours)) << nodes[3 * k] << ' ' << nodes[3 * k + 1];
            uint32_t run = 0, slot = 0;
            ASSERT_TRUE(FindTinTriangle(&nodes[3 * k], &run, &slot));
            if (!gridfix::HitIs(o + 1)) continue;
            ++compared;
            EXPECT_EQ(ours, static_cast<float>(o[0])) << nodes[3 * k] << ' ' << nodes[3 * k + 1];
            EXPECT_NEAR(TriangleInterpZ(), o[0], 1e-9 * (1 + std::fabs(o[0])));
        }
        EXPECT_GT(compared, static_cast<int>(nodes.size() / 3) / 3);
        RecordProperty(std::string(name) + "_compared", compared);
        RecordProperty(std::string(name) + "_blank", blank);
    });
}

}  // namespace
