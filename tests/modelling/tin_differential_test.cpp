// The fast TIN builder against the sweep, which defines the TIN: over generated inputs
// (uniform, clustered, lattices with and without jitter, survey lines, duplicates, collinear
// runs, rectangles and cocircular sets) the TinAdjacency must be the sweep's, byte for byte,
// wherever the sweep's result is Delaunay in exact arithmetic; elsewhere (the sweep's plain
// floating-point tests erred on a nearly cocircular quadrilateral or a nearly collinear hull)
// the fast result must be Delaunay in exact arithmetic and differ only where the sweep's is
// not. A stopped build leaves the sweep's partial TIN.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <set>

#include "ormesa/parallel.h"
#include "ormesa/tin_delaunay.h"
#include "ormesa/tin_predicates.h"
#include "tin_exact.h"
#include "tin_fixture.h"

namespace {

using tinexact::CheckExact;
using tinexact::Edge;
using tinexact::ExactCheck;

bool SameArrays(const TinArrays& a, const TinArrays& b, uint32_t n) {
    if (a.triangleCount != b.triangleCount) return false;
    if (std::memcmp(a.runEnds, b.runEnds, n * sizeof(uint32_t)) != 0) return false;
    return std::memcmp(a.neighbours, b.neighbours, 3 * size_t(n) * sizeof(uint32_t)) == 0;
}

struct Tally {
    size_t inputs = 0, identical = 0, sweepNotExact = 0;
};

// Points sorted into sweep order and freed of duplicates, built by `builder`.
void BuildWith(tinfix::Built& b, const std::vector<double>& raw, bool leanLeft, const TinBuildHooks& hooks,
               TinBuildResult (*builder)(const double*, uint32_t, bool, const TinBuildHooks&, TinArrays&)) {
    tinfix::Build(b, raw, leanLeft);
    std::free(b.arrays.runEnds);
    std::free(b.arrays.neighbours);
    b.result = builder(b.pts.data(), b.n(), leanLeft, hooks, b.arrays);
}

// Builds `raw` both ways and compares; BuildTinArrays, which picks one of them, too.
void Compare(const char* what, const std::vector<double>& raw, bool leanLeft, Tally& tally) {
    tinfix::Built fast, sweep, picked;
    BuildWith(fast, raw, leanLeft, {}, DelaunayTinArrays);
    BuildWith(sweep, raw, leanLeft, {}, SweepTinArrays);
    tinfix::Build(picked, raw, leanLeft);
    ASSERT_EQ(picked.result, fast.result);
    if (picked.result == TIN_COMPLETE) {
        ASSERT_TRUE(SameArrays(picked.arrays, fast.arrays, fast.n()) || SameArrays(picked.arrays, sweep.arrays, fast.n()));
    }
    ++tally.inputs;
    ASSERT_EQ(fast.result, sweep.result) << what;
    if (fast.result != TIN_COMPLETE) return;
    const tincheck::Report report = fast.check(false);
    ASSERT_TRUE(report.ok()) << what << '\n' << report.text();
    const ExactCheck s = CheckExact(sweep.pts, sweep.view());
    if (!s.delaunay) ++tally.sweepNotExact;
    if (SameArrays(fast.arrays, sweep.arrays, fast.n())) {
        ++tally.identical;
        return;
    }
    ASSERT_FALSE(s.delaunay) << what << " leanleft " << leanLeft;
    const ExactCheck f = CheckExact(fast.pts, fast.view());
    ASSERT_TRUE(f.delaunay) << what;
    // Where the sweep took nearly collinear hull points for collinear (it lacks their thin
    // triangles), the TIN near them differs as a whole; elsewhere only at its faults.
    if (s.hullShort) return;
    for (const auto& [e, third] : s.edges) {
        if (f.edges.count(e)) continue;
        // An edge the fast TIN lacks: not strictly locally Delaunay in the sweep's TIN, or a
        // side of its hull.
        EXPECT_TRUE(s.notStrict.count(e) || third.size() == 1) << what << " edge " << e.first << '-' << e.second;
    }
}

std::vector<double> Random(std::mt19937_64& rng, size_t n, double scale, double offset) {
    std::uniform_real_distribution<double> u(0, scale);
    std::vector<double> p;
    for (size_t i = 0; i < n; ++i) p.insert(p.end(), {offset + u(rng), offset + u(rng), u(rng)});
    return p;
}

std::vector<double> Clustered(std::mt19937_64& rng, size_t n) {
    std::uniform_real_distribution<double> u(0, 1000);
    std::normal_distribution<double> g(0, 3);
    const double cx[3] = {u(rng), u(rng), u(rng)}, cy[3] = {u(rng), u(rng), u(rng)};
    std::vector<double> p;
    for (size_t i = 0; i < n; ++i) p.insert(p.end(), {cx[i % 3] + g(rng), cy[i % 3] + g(rng), 0});
    return p;
}

std::vector<double> Lattice(std::mt19937_64& rng, int nx, int ny, double jitter) {
    std::uniform_real_distribution<double> u(-1, 1);
    const double steps[] = {1, 0.1, 2.5, 30, 0.3};
    const double sx = steps[rng() % 5], sy = steps[rng() % 5], offset = (rng() % 2) * 450000.0;
    std::vector<double> p;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
            p.insert(p.end(), {offset + i * sx + jitter * sx * u(rng), offset + j * sy + jitter * sy * u(rng), double(i)});
    return p;
}

// Points along a few survey lines with small offsets, some lines straight.
std::vector<double> SurveyLines(std::mt19937_64& rng, size_t lines, size_t each) {
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<double> p;
    for (size_t l = 0; l < lines; ++l) {
        const double x0 = 100 * u(rng), y0 = 100 * u(rng), a = 6.283 * u(rng), noise = (l % 2) * 0.01;
        for (size_t k = 0; k < each; ++k)
            p.insert(p.end(), {x0 + k * std::cos(a) + noise * u(rng), y0 + k * std::sin(a) + noise * u(rng), 0});
    }
    return p;
}

TEST(TinDifferential, FastBuilderGivesTheSweepTin) {
    std::mt19937_64 rng(44);
    Tally tally;
    for (int round = 0; round < 110; ++round) {
        SCOPED_TRACE(round);
        const bool lean = round % 2;
        const size_t small = 3 + rng() % 40, medium = 200 + rng() % 1500;
        Compare("uniform small", Random(rng, small, 100, 0), lean, tally);
        Compare("uniform medium", Random(rng, medium, 1000, (round % 3) * 4.5e5), lean, tally);
        Compare("clustered", Clustered(rng, medium), lean, tally);
        Compare("lattice", Lattice(rng, 2 + rng() % 40, 2 + rng() % 40, 0), lean, tally);
        Compare("lattice jitter", Lattice(rng, 2 + rng() % 30, 2 + rng() % 30, 1e-9), lean, tally);
        Compare("lattice large jitter", Lattice(rng, 2 + rng() % 30, 2 + rng() % 30, 0.2), lean, tally);
        Compare("survey lines", SurveyLines(rng, 1 + rng() % 6, 5 + rng() % 60), lean, tally);
        // Duplicates: a uniform set with a part of it repeated.
        std::vector<double> dup = Random(rng, small + 5, 10, 0);
        dup.insert(dup.end(), dup.begin(), dup.begin() + 3 * (1 + rng() % 5));
        Compare("duplicates", dup, lean, tally);
        // A leading collinear run, then points off it.
        std::vector<double> run;
        for (int k = 0; k < 2 + int(rng() % 10); ++k) run.insert(run.end(), {double(k), 0, 0});
        const std::vector<double> more = Random(rng, 1 + rng() % 20, 10, 0);
        for (size_t k = 0; k < more.size(); k += 3) run.insert(run.end(), {more[k] - 1, more[k + 1] + 0.5, 0});
        Compare("collinear run", run, lean, tally);
        // Points on a circle (every four cocircular) and a rotated lattice: left to the sweep.
        std::vector<double> circle;
        const int m = 4 + int(rng() % 12);
        for (int k = 0; k < m; ++k) circle.insert(circle.end(), {std::cos(k * 6.283185307179586 / m), std::sin(k * 6.283185307179586 / m), 0});
        circle.insert(circle.end(), {0.01, 0.02, 0});
        Compare("circle", circle, lean, tally);
        std::vector<double> rotated;
        for (int j = -6; j <= 6; ++j)
            for (int i = -6; i <= 6; ++i) rotated.insert(rotated.end(), {double(i - j), double(i + j), 0});
        Compare("rotated lattice", rotated, lean, tally);
    }
    // The listed edge cases.
    for (const bool lean : {false, true}) {
        Compare("three points", {0, 0, 0, 2, 0, 0, 1, 1, 0}, lean, tally);
        Compare("rectangle", {0, 0, 0, 3, 0, 0, 0, 2, 0, 3, 2, 0}, lean, tally);
        Compare("collinear", {0, 0, 0, 1, 1, 0, 2, 2, 0, 3, 3, 0}, lean, tally);
        Compare("on hull line", {0, 0, 0, 2, 0, 0, 2, 1, 0, 4, 2, 0}, lean, tally);
        Compare("signed zeros", {0.0, 0.0, 0, -0.0, 1, 0, 1, 0.0, 0, 1, 1, 0}, lean, tally);
        std::vector<double> fan;  // one point over a long row: a run of 40 neighbours
        for (int k = 0; k < 40; ++k) fan.insert(fan.end(), {double(k), 0, 0});
        fan.insert(fan.end(), {17.5, 3, 0});
        Compare("long fan", fan, lean, tally);
    }
    EXPECT_GE(tally.inputs, 1000u);
    EXPECT_GT(tally.identical, tally.inputs / 2);
    std::printf("%zu inputs: %zu identical to the sweep, %zu where the sweep is not Delaunay in exact arithmetic\n",
                tally.inputs, tally.identical, tally.sweepNotExact);
}

// A build stopped at the k-th poll leaves the sweep's TIN of the same points, partial flag
// and triangle count included.
TEST(TinDifferential, StoppedBuildLeavesTheSweepPartialTin) {
    std::mt19937_64 rng(46);
    struct Counter {
        int left;
    };
    for (int stopAt : {1, 5, 50, 400}) {
        SCOPED_TRACE(stopAt);
        for (const std::vector<double>& raw : {Random(rng, 600, 100, 0), Lattice(rng, 25, 25, 0)}) {
            tinfix::Built fast, sweep;
            TinBuildHooks hooks;
            Counter c{stopAt};
            hooks.context = &c;
            hooks.afterInsert = [](void* x, long) { return --static_cast<Counter*>(x)->left <= 0; };
            BuildWith(fast, raw, false, hooks, DelaunayTinArrays);
            c.left = stopAt;
            BuildWith(sweep, raw, false, hooks, SweepTinArrays);
            ASSERT_EQ(fast.result, sweep.result);
            EXPECT_EQ(fast.result, TIN_PARTIAL);
            EXPECT_TRUE(SameArrays(fast.arrays, sweep.arrays, fast.n()));
            EXPECT_TRUE(fast.check(false).ok());
        }
    }
}

// The sort and the builder work in blocks on several threads on large inputs: the points'
// order and the TIN are the same whatever the number of threads (one, and an odd number
// that splits the blocks unevenly).
TEST(TinDifferential, ThreadCountChangesNothing) {
    std::mt19937_64 rng(48);
    std::vector<double> dup = Random(rng, 150000, 1000, 0);
    dup.insert(dup.end(), dup.begin(), dup.begin() + 3 * 5000);
    for (const std::vector<double>& raw : {dup, Lattice(rng, 500, 400, 0), Clustered(rng, 200000)}) {
        tinfix::Built built[2];
        for (const size_t threads : {1, 5}) {
            ParallelThreads = threads;
            tinfix::Build(built[threads > 1], raw, false);
        }
        ParallelThreads = 0;
        ASSERT_EQ(built[0].pts, built[1].pts);
        ASSERT_EQ(built[0].result, TIN_COMPLETE);
        EXPECT_TRUE(SameArrays(built[0].arrays, built[1].arrays, built[0].n()));
        EXPECT_TRUE(built[1].check(false).ok());
    }
    // Against the sweep at this size.
    tinfix::Built sweep;
    BuildWith(sweep, dup, false, {}, SweepTinArrays);
    tinfix::Built fast;
    tinfix::Build(fast, dup, false);
    EXPECT_TRUE(SameArrays(fast.arrays, sweep.arrays, fast.n()));
}

}  // namespace

// The running triangle counts of the progress text are the sweep's, poll for poll (a
// builder that polls more often after a long collinear start repeats the final count).
TEST(TinDifferential, ProgressCountsAreTheSweeps) {
    std::mt19937_64 rng(47);
    std::vector<double> run;
    for (int k = 0; k < 12; ++k) run.insert(run.end(), {double(k), 0, 0});
    for (int k = 0; k < 30; ++k) run.insert(run.end(), {double(rng() % 100) / 7, 1 + double(rng() % 100) / 9, 0});
    for (const std::vector<double>& raw :
         {Random(rng, 800, 100, 0), Lattice(rng, 20, 30, 0), SurveyLines(rng, 4, 40), run}) {
        std::vector<long> counts[2];
        TinBuildHooks hooks;
        hooks.afterInsert = [](void* x, long triangles) {
            static_cast<std::vector<long>*>(x)->push_back(triangles);
            return false;
        };
        tinfix::Built fast, sweep;
        hooks.context = &counts[0];
        BuildWith(fast, raw, false, hooks, DelaunayTinArrays);
        hooks.context = &counts[1];
        BuildWith(sweep, raw, false, hooks, SweepTinArrays);
        ASSERT_GE(counts[0].size(), counts[1].size());
        ASSERT_FALSE(counts[1].empty());
        for (size_t k = 0; k < counts[0].size(); ++k)
            ASSERT_EQ(counts[0][k], counts[1][std::min(k, counts[1].size() - 1)]) << "poll " << k;
        EXPECT_EQ(counts[1].back(), long(sweep.arrays.triangleCount));
    }
}
