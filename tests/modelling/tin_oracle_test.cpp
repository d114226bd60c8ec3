// The TIN compared with an independent Delaunay triangulation (scipy.spatial.Delaunay, run
// through python3) on random points in general position, where the triangulation is
// unique. Skipped when python3 with scipy is not installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>
#include <string>

#include "tin_fixture.h"

namespace {

bool HaveScipy() {
    return std::system("/usr/bin/python3 -c 'import scipy.spatial' >/dev/null 2>&1") == 0;
}

// Triangles of scipy's triangulation of the points, as sorted triples. The points are handed
// over shifted by -offset (exact for points within a factor 2 of it), so that the lifting
// of the other side loses no precision to a survey offset.
bool ScipyTriangles(const std::vector<double>& pts, double offset,
                    std::set<std::array<uint32_t, 3>>& out) {
    const std::string base = std::string(HX_BINARY_DIR) + "/tin_oracle_" + std::to_string(::getpid());
    {
        std::ofstream f(base + ".in");
        f.precision(17);
        for (size_t i = 0; i < pts.size(); i += 3) f << pts[i] - offset << ' ' << pts[i + 1] - offset << '\n';
    }
    const std::string script =
        "import sys, numpy; from scipy.spatial import Delaunay\n"
        "p = numpy.loadtxt(sys.argv[1]); t = Delaunay(p, qhull_options='Qbb Qc Qz Q12')\n"
        "numpy.savetxt(sys.argv[2], t.simplices, fmt='%d')\n";
    {
        std::ofstream f(base + ".py");
        f << script;
    }
    const std::string cmd = "/usr/bin/python3 " + base + ".py " + base + ".in " + base + ".out";
    const bool ran = std::system(cmd.c_str()) == 0;
    std::ifstream in(base + ".out");
    std::array<uint32_t, 3> t;
    while (ran && in >> t[0] >> t[1] >> t[2]) {
        std::sort(t.begin(), t.end());
        out.insert(t);
    }
    std::remove((base + ".in").c_str());
    std::remove((base + ".py").c_str());
    std::remove((base + ".out").c_str());
    return ran;
}

TEST(TinOracle, EqualsScipyDelaunayOnRandomPoints) {
    if (!HaveScipy()) GTEST_SKIP() << "python3-scipy not installed";
    struct Case {
        unsigned seed;
        double scale, offset;
    };
    for (const Case c : {Case{1, 1000, 0}, Case{2, 1000, 0}, Case{3, 50, 0}, Case{4, 1000, 2.5e6}}) {
        SCOPED_TRACE(c.seed);
        tinfix::Built b;
        tinfix::Build(b, tinfix::Uniform(10000, c.seed, c.scale, c.offset));
        ASSERT_EQ(b.result, TIN_COMPLETE);
        const auto r = b.check();
        EXPECT_TRUE(r.ok()) << r.text();
        std::set<std::array<uint32_t, 3>> theirs;
        ASSERT_TRUE(ScipyTriangles(b.pts, c.offset, theirs));
        const auto ours = tincheck::TriangleSet(b.view());
        EXPECT_EQ(ours.size(), theirs.size());
        EXPECT_TRUE(ours == theirs);
    }
}

}  // namespace
