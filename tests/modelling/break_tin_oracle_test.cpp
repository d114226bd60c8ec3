// The breakline TIN compared with an independent constrained Delaunay triangulation (CGAL,
// exact predicates and constructions) of the same points and breaklines: the two are not
// the same triangulation (the passes add points on the breaklines), but along every
// breakline both must give the breakline's own linear interpolation. Skipped when the
// oracle program was not built (CGAL not installed).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

#include "break_tin_fixture.h"
#include "ormesa/elevation.h"
#include "ormesa/options.h"
#include "tin_fixture.h"

namespace {

const std::string kOracle = std::string(HX_BINARY_DIR) + "/out/break_tin_cdt_oracle";

// Breaklines that do not cross: each runs from left to right in its own band of y, with
// random z (so that a TIN edge across a breakline would show in the interpolation).
std::vector<btfix::Polyline> BandLines(size_t count, size_t vertices, unsigned seed, double scale) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<btfix::Polyline> out(count);
    const double band = scale / count;
    for (size_t b = 0; b < count; ++b)
        for (size_t k = 0; k < vertices; ++k) {
            const double x = scale * (0.05 + 0.9 * (k + 0.8 * u(rng)) / vertices);
            out[b].push_back({x, band * (b + 0.1 + 0.8 * u(rng)), 100 * u(rng)});
        }
    return out;
}

// z of the oracle's triangulation at each query point.
std::vector<double> OracleZ(const std::vector<double>& pts, const std::vector<btfix::Polyline>& lines,
                            const std::vector<std::array<double, 2>>& queries) {
    const std::string base = std::string(HX_BINARY_DIR) + "/break_tin_oracle_" + std::to_string(::getpid());
    {
        std::ofstream f(base + ".in");
        f.precision(17);
        size_t total = pts.size() / 3;
        for (const auto& l : lines) total += l.size();
        f << total << '\n';
        for (size_t i = 0; i < pts.size(); i += 3) f << pts[i] << ' ' << pts[i + 1] << ' ' << pts[i + 2] << '\n';
        for (const auto& l : lines)
            for (const auto& v : l) f << v[0] << ' ' << v[1] << ' ' << v[2] << '\n';
        f << lines.size() << '\n';
        size_t id = pts.size() / 3;
        for (const auto& l : lines) {
            f << l.size();
            for (size_t k = 0; k < l.size(); ++k) f << ' ' << id++;
            f << '\n';
        }
        f << queries.size() << '\n';
        for (const auto& q : queries) f << q[0] << ' ' << q[1] << '\n';
    }
    std::vector<double> z;
    if (std::system((kOracle + " " + base + ".in " + base + ".out > /dev/null").c_str()) == 0) {
        std::ifstream in(base + ".out");
        std::string word;
        while (in >> word) z.push_back(std::strtod(word.c_str(), nullptr));
    }
    std::remove((base + ".in").c_str());
    std::remove((base + ".out").c_str());
    return z;
}

class BreakTinOracle : public gridfix::SurfaceTest {
protected:
    void TearDown() override {
        FreeBreakStore();
        gridfix::SurfaceTest::TearDown();
    }
};

TEST_F(BreakTinOracle, InterpolationAlongBreaklinesAgreesWithConstrainedDelaunay) {
    if (::access(kOracle.c_str(), X_OK) != 0) GTEST_SKIP() << "CGAL oracle not built";
    autocycles = 100;
    dorder = 0;  // linear interpolation in the triangles
    border = 0;
    for (const unsigned seed : {31u, 32u, 33u}) {
        SCOPED_TRACE(seed);
        const std::vector<double> pts = tinfix::Uniform(4000, seed, 1000);
        const auto lines = BandLines(12, 15, seed, 1000);
        btfix::SetPoints(pts);
        btfix::StoreLines(lines);
        ASSERT_EQ(BuildBreakTin(), 0);
        btfix::ExpectConforming(lines, 1000);

        std::vector<std::array<double, 2>> queries;
        std::vector<double> expected;
        for (const auto& l : lines)
            for (size_t k = 0; k + 1 < l.size(); ++k)
                for (double f = 0.05; f < 1; f += 0.1) {
                    queries.push_back({l[k][0] + f * (l[k + 1][0] - l[k][0]), l[k][1] + f * (l[k + 1][1] - l[k][1])});
                    expected.push_back(l[k][2] + f * (l[k + 1][2] - l[k][2]));
                }
        const std::vector<double> theirs = OracleZ(pts, lines, queries);
        ASSERT_EQ(theirs.size(), queries.size());
        size_t bad = 0, oracleBad = 0;
        for (size_t i = 0; i < queries.size(); ++i) {
            double p[3] = {queries[i][0], queries[i][1], 0};
            ASSERT_TRUE(TinElevation(p));
            bad += !(std::fabs(p[2] - theirs[i]) <= 1e-9 * 100);
            oracleBad += !(std::fabs(theirs[i] - expected[i]) <= 1e-9 * 100);
        }
        EXPECT_EQ(bad, 0u) << "of " << queries.size() << " points along the breaklines";
        EXPECT_EQ(oracleBad, 0u);
    }
}

}  // namespace
