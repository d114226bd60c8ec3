// Cut and fill of triangles and quadrilaterals: exact cases by hand, and a table checked
// against exact symbolic integrals (sympy) when python3 with sympy is at hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ormesa/cutfill.h"

namespace {

struct Tri {
    double p[3][3];
};

// Cut and fill of max(z,0) and min(z,0) over each triangle, from the symbolic oracle; empty
// when it cannot be run.
std::vector<std::pair<double, double>> OracleCutFill(const std::vector<Tri>& tris) {
    std::vector<std::pair<double, double>> out;
    const std::string script = std::string(HX_SOURCE_DIR) + "/tests/design/cutfill_oracle.py";
    const std::string input = std::string(HX_BINARY_DIR) + "/cutfill_oracle_in.txt";
    FILE* f = std::fopen(input.c_str(), "w");
    if (!f) return out;
    for (const Tri& t : tris) {
        for (const auto& p : t.p) std::fprintf(f, "%.17g %.17g %.17g ", p[0], p[1], p[2]);
        std::fprintf(f, "\n");
    }
    std::fclose(f);
    const std::string cmd = "python3 '" + script + "' < '" + input + "' 2>/dev/null";
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return out;
    double c, fl;
    while (std::fscanf(pipe, "%lf %lf", &c, &fl) == 2) out.emplace_back(c, fl);
    if (pclose(pipe) != 0 || out.size() != tris.size()) out.clear();
    return out;
}

}  // namespace

TEST(CutFill, HandCases) {
    struct Case {
        Tri t;
        double cut, fill;
    } cases[] = {
        {{{{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}}, 0.5, 0},
        {{{{0, 0, -1}, {1, 0, -1}, {0, 1, -1}}}, 0, -0.5},
        {{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, 0, 0},
        // Split in three: cut is the corner prism (0,0,1),(0.5,0,0),(0,0.5,0).
        {{{{0, 0, 1}, {1, 0, -1}, {0, 1, -1}}}, 1.0 / 24, -5.0 / 24},
        // Pieces are triangles, so the volume is exact (a quadrilateral piece would give 0.75).
        {{{{0, 0, 1}, {2, 0, 1}, {0, 2, -1}}}, 5.0 / 6, -1.0 / 6},
        // One corner on zero, one on each side: two pieces through the zero corner.
        {{{{0, 0, -1}, {1, 0, 0}, {0, 1, 1}}}, 1.0 / 12, -1.0 / 12},
    };
    for (const Case& c : cases) {
        double cut = 9, fill = 9;
        const double net = TriangleCutFill(c.t.p[0], c.t.p[1], c.t.p[2], &cut, &fill, 0);
        EXPECT_NEAR(cut, c.cut, 1e-12);
        EXPECT_NEAR(fill, c.fill, 1e-12);
        EXPECT_DOUBLE_EQ(net, cut + fill);
    }
}

TEST(CutFill, SplitPiecesAtTheZeroCrossings) {
    const double p0[3] = {0, 0, 1}, p1[3] = {1, 0, -1}, p2[3] = {0, 1, -1};
    double pieces[3][3][3];
    ASSERT_EQ(SplitAtZero(p0, p1, p2, pieces), 3);
    EXPECT_EQ(pieces[0][1][0], 0.5);  // P on the edge from p1 to p0
    EXPECT_EQ(pieces[0][1][1], 0.0);
    EXPECT_EQ(pieces[0][2][0], 0.0);  // Q on the edge from p2 to p0
    EXPECT_EQ(pieces[0][2][1], 0.5);
    const double q0[3] = {0, 0, 1}, q1[3] = {1, 0, 0}, q2[3] = {0, 1, 2};
    EXPECT_EQ(SplitAtZero(q0, q1, q2, pieces), 0);  // z >= 0 with a zero corner: no split
}

TEST(CutFill, SignedModeFollowsTheCornerOrder) {
    const double a[3] = {0, 0, 1}, b[3] = {0, 1, 1}, c[3] = {1, 0, 1};  // clockwise
    double cut, fill;
    TriangleCutFill(a, b, c, &cut, &fill, 1);
    EXPECT_EQ(cut, 0);
    EXPECT_DOUBLE_EQ(fill, -0.5);
    TriangleCutFill(a, b, c, &cut, &fill, 0);
    EXPECT_DOUBLE_EQ(cut, 0.5);
    EXPECT_EQ(fill, 0);
}

TEST(CutFill, QuadrilateralsCoverTheirArea) {
    double cut, fill;
    const double sq[4][3] = {{0, 0, 2}, {1, 0, 2}, {1, 1, 2}, {0, 1, 2}};
    for (int first = 0; first < 4; ++first) {
        QuadCutFill(sq[first], sq[(first + 1) % 4], sq[(first + 2) % 4], sq[(first + 3) % 4], &cut, &fill);
        EXPECT_DOUBLE_EQ(cut, 2);
        EXPECT_EQ(fill, 0);
    }
    // Grid-cell order SW, SE, NW, NE.
    QuadCutFill(sq[0], sq[1], sq[3], sq[2], &cut, &fill);
    EXPECT_DOUBLE_EQ(cut, 2);
    // A sheared parallelogram in ring order on z = x: area 1, mean x 5. Leaving out the
    // corner farthest from p3 would overlap the first triangle and give 31/6.
    const double sh[4][3] = {{0, 0, 0}, {1, 0, 1}, {10, 1, 10}, {9, 1, 9}};
    QuadCutFill(sh[0], sh[1], sh[2], sh[3], &cut, &fill);
    EXPECT_DOUBLE_EQ(cut, 5);
    // p3 equal to p2: the triangle of the first three corners.
    double tc, tf;
    TriangleCutFill(sh[0], sh[1], sh[2], &tc, &tf, 0);
    QuadCutFill(sh[0], sh[1], sh[2], sh[2], &cut, &fill);
    EXPECT_EQ(cut, tc);
    EXPECT_EQ(fill, tf);
}

TEST(CutFill, PlanAreaFarFromTheOrigin) {
    const double a[3] = {1e6, 1e6, 0}, b[3] = {1e6 + 3.3, 1e6, 0}, c[3] = {1e6, 1e6 + 1.7, 0};
    EXPECT_NEAR(PlanArea(a, b, c), 0.5 * 3.3 * 1.7, 1e-6);
    EXPECT_NEAR(PlanArea(a, c, b), 0.5 * 3.3 * 1.7, 1e-6);  // single-precision differences
}

TEST(CutFill, MatchesExactIntegrals) {
    const std::vector<Tri> tris = {
        {{{0, 0, 1}, {2, 0, 1}, {0, 2, -1}}},
        {{{0, 0, 1}, {1, 0, -1}, {0, 1, -1}}},
        {{{0, 0, -2}, {3, 1, 0}, {1, 4, 5}}},       // plane through a corner at 0
        {{{0, 0, 0}, {4, 0, 0}, {2, 3, -3}}},       // an edge on zero
        {{{1, 1, 0.5}, {5, 2, -1.5}, {2, 6, 2.25}}},
        {{{10, 10, -1}, {12.5, 9, 3}, {11, 13, -0.75}}},
        {{{0, 0, 3}, {0, 2, -1}, {3, 1, -2}}},     // clockwise corners
        // Sheared quadrilateral (0,0) (1,0) (10,1) (9,1) on the plane z = x - 4.5 y - 0.25,
        // as its two triangles along the diagonal p0-p2.
        {{{0, 0, -0.25}, {1, 0, 0.75}, {10, 1, 5.25}}},
        {{{0, 0, -0.25}, {10, 1, 5.25}, {9, 1, 4.25}}},
    };
    const auto exact = OracleCutFill(tris);
    if (exact.empty()) GTEST_SKIP() << "python3 with sympy not available";
    for (size_t i = 0; i + 2 < tris.size(); ++i) {
        double cut, fill;
        TriangleCutFill(tris[i].p[0], tris[i].p[1], tris[i].p[2], &cut, &fill, 0);
        EXPECT_NEAR(cut, exact[i].first, 1e-12 * (1 + exact[i].first)) << "triangle " << i;
        EXPECT_NEAR(fill, exact[i].second, 1e-12 * (1 - exact[i].second)) << "triangle " << i;
    }
    const size_t q = tris.size() - 2;
    double cut, fill;
    QuadCutFill(tris[q].p[0], tris[q].p[1], tris[q].p[2], tris[q + 1].p[2], &cut, &fill);
    EXPECT_NEAR(cut, exact[q].first + exact[q + 1].first, 1e-12);
    EXPECT_NEAR(fill, exact[q].second + exact[q + 1].second, 1e-12);
}
