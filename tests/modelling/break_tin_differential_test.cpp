// The breakline TIN's passes insert their points into the TIN of the pass before; building
// every pass's TIN from scratch is the reference. Over generated inputs (uniform and
// clustered points, lattices, survey offsets, crossing and nearly parallel breaklines,
// breaklines along lattice rows) both must leave the same surface, byte for byte: points,
// breakline lists and TinAdjacency, wherever the reference's TIN is Delaunay in exact
// arithmetic (the sweep's plain floating-point tests can err on a nearly cocircular
// quadrilateral, and the passes then go apart); elsewhere the inserted result must still be
// Delaunay in exact arithmetic.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "break_tin_fixture.h"
#include "ormesa/options.h"
#include "tin_exact.h"
#include "tin_fixture.h"

namespace {

using btfix::Polyline;

// What a run leaves on the working surface.
struct Result {
    int status = 0;
    std::vector<double> points;
    std::vector<uint32_t> starts, vertices, runEnds, neighbours;
    uint32_t triangles = 0;

    bool operator==(const Result&) const = default;
};

Result Run(const std::vector<double>& points, const std::vector<Polyline>& lines, bool rebuilds) {
    BreakTinRebuilds = rebuilds;
    btfix::SetPoints(points);
    btfix::StoreLines(lines);
    Result r;
    r.status = BuildBreakTin();
    BreakTinRebuilds = false;
    const SurfaceRecord* s = CurrentSurface;
    r.points.assign(s->Points, s->Points + 3 * size_t(s->PCount));
    if (s->BreakStarts) r.starts.assign(s->BreakStarts, s->BreakStarts + s->Breaks);
    if (s->BreakVertices) r.vertices.assign(s->BreakVertices, s->BreakVertices + s->BreakVertexCount);
    if (s->TinRunEnds && s->PCount) {
        r.runEnds.assign(s->TinRunEnds, s->TinRunEnds + s->PCount);
        r.neighbours.assign(s->TinNeighbours, s->TinNeighbours + r.runEnds.back());
    }
    r.triangles = s->TriangleCount;
    return r;
}

bool ExactDelaunay(const Result& r) {
    if (r.runEnds.empty()) return true;
    const TinView view{r.runEnds.data(), r.neighbours.data(), uint32_t(r.runEnds.size())};
    return tinexact::CheckExact(r.points, view).delaunay;
}

struct Tally {
    size_t inputs = 0, identical = 0;
};

// Both ways on one input; the inserted one checked as a TIN.
void Compare(const char* what, const std::vector<double>& points, const std::vector<Polyline>& lines, Tally& tally) {
    SCOPED_TRACE(what);
    const Result ref = Run(points, lines, true);
    const Result ins = Run(points, lines, false);
    ++tally.inputs;
    ASSERT_EQ(ins.status, ref.status);
    if (ins.status != 0) return;
    const SurfaceRecord* s = CurrentSurface;
    const auto report = tincheck::Check(s->Points, TinView{s->TinRunEnds, s->TinNeighbours, s->PCount},
                                        s->TriangleCount, true, false);
    EXPECT_TRUE(report.ok()) << report.text();
    if (ins == ref) {
        ++tally.identical;
        return;
    }
    EXPECT_TRUE(ExactDelaunay(ins));
    // The TIN of pass j is the last one of a run limited to j passes.
    const int16_t passes = autocycles;
    bool exact = true;
    for (int16_t j = 0; j <= passes && exact; ++j) {
        autocycles = j;
        const Result upTo = Run(points, lines, true);
        exact = ExactDelaunay(upTo);
        if (upTo == ref) break;
    }
    autocycles = passes;
    EXPECT_FALSE(exact) << "the surfaces differ where every rebuilt TIN is Delaunay";
}

std::vector<double> Clustered(std::mt19937_64& rng, size_t n, double scale) {
    std::uniform_real_distribution<double> u(0, scale);
    std::normal_distribution<double> g(0, scale / 50);
    const double cx[3] = {u(rng), u(rng), u(rng)}, cy[3] = {u(rng), u(rng), u(rng)};
    std::vector<double> p;
    for (size_t i = 0; i < n; ++i) p.insert(p.end(), {cx[i % 3] + g(rng), cy[i % 3] + g(rng), 1});
    return p;
}

void Shift(std::vector<double>& points, std::vector<Polyline>& lines, double offset) {
    for (size_t i = 0; i < points.size(); i += 3) points[i] += offset, points[i + 1] += offset;
    for (auto& l : lines)
        for (auto& v : l) v[0] += offset, v[1] += offset;
}

class BreakTinDifferential : public gridfix::SurfaceTest {
protected:
    void TearDown() override {
        BreakTinRebuilds = false;
        FreeBreakStore();
        FreeSegmentTable();
        gridfix::SurfaceTest::TearDown();
    }
};

TEST_F(BreakTinDifferential, InsertedPassesGiveTheRebuiltSurface) {
    std::mt19937_64 rng(4402);
    Tally tally;
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        leanleft = round % 2;
        autocycles = round % 3 == 0 ? 100 : 6;
        const double scale = 1000;
        const unsigned seed = unsigned(rng());
        const size_t lineCount = 1 + rng() % 12, vertices = 2 + rng() % 10;
        Compare("uniform", tinfix::Uniform(200 + rng() % 3000, seed, scale),
                btfix::RandomLines(lineCount, vertices, seed + 1, scale), tally);
        Compare("clustered", Clustered(rng, 300 + rng() % 2000, scale),
                btfix::RandomLines(lineCount, vertices, seed + 2, scale), tally);
        {
            std::vector<double> pts = tinfix::Uniform(500 + rng() % 1500, seed + 3, scale);
            std::vector<Polyline> lines = btfix::RandomLines(lineCount, vertices, seed + 4, scale);
            Shift(pts, lines, 4.5e5);
            Compare("survey offset", pts, lines, tally);
        }
        // A lattice (rectangles everywhere) with lines across it and along its rows, columns
        // and diagonals.
        const int side = 5 + int(rng() % 40);
        const double step = (rng() % 2) ? 1 : 2.5;
        std::vector<Polyline> lattice = btfix::RandomLines(lineCount, vertices, seed + 5, side * step);
        const double row = step * double(rng() % side), col = step * double(rng() % side);
        lattice.push_back({{0, row, 1}, {(side - 1) * step, row, 2}});
        lattice.push_back({{col, 0, 1}, {col, (side - 1) * step, 3}});
        lattice.push_back({{0, 0, 1}, {(side - 1) * step, (side - 1) * step, 5}});
        Compare("lattice", tinfix::Lattice(side, side, step), lattice, tally);
        // Nearly parallel lines close together, which take many passes.
        std::vector<Polyline> parallel;
        for (int k = 0; k < 3; ++k) {
            const double y = 300 + 0.7 * k, tilt = 1e-3 * k;
            parallel.push_back({{50, y, 1}, {950, y + 900 * tilt, 2}});
        }
        Compare("nearly parallel", tinfix::Uniform(1000 + rng() % 1000, seed + 6, scale), parallel, tally);
    }
    EXPECT_GE(tally.inputs, 300u);
    EXPECT_GT(tally.identical, tally.inputs * 3 / 4);
    std::printf("%zu inputs: %zu identical to the rebuilt surface\n", tally.inputs, tally.identical);
}

// Inputs where the crossing search meets its boundary cases: segments along TIN edges,
// segments through vertices or passing them by a hair, surface points standing exactly on a
// breakline or on the crossing of two, each run with a few pass limits and with a point
// limit that ends a pass while it searches.
TEST_F(BreakTinDifferential, BoundaryCasesOfTheCrossingSearchGiveTheRebuiltSurface) {
    struct Case {
        const char* what;
        std::vector<double> points;
        std::vector<Polyline> lines;
    };
    std::vector<Case> cases;
    {
        // Lattice lines: along a row, along a column, through lattice points at slopes 1/2
        // and 2/3 (crossing edges at their ends), and one off them by 1e-9.
        std::vector<Polyline> lines = {{{0, 7, 1}, {19, 7, 2}},
                                       {{4, 0, 1}, {4, 19, 2}},
                                       {{0, 1, 1}, {18, 10, 4}},
                                       {{1, 19, 1}, {19, 7, 3}},
                                       {{0, 2 + 1e-9, 2}, {18, 11 + 1e-9, 5}, {2, 19, 3}}};
        cases.push_back({"lattice, through vertices", tinfix::Lattice(20, 20, 1), lines});
    }
    {
        // Survey points on the lines and at their crossing: the crossing of (100,100)-(900,900)
        // and (100,900)-(900,100) is (500,500); others lie on the first line.
        std::vector<double> pts = tinfix::Uniform(1500, 77, 1000);
        pts.insert(pts.end(), {500, 500, 3, 250, 250, 4, 300.5, 300.5, 6, 700, 700, 7});
        std::vector<Polyline> lines = {{{100, 100, 1}, {900, 900, 9}}, {{100, 900, 2}, {900, 100, 8}},
                                       {{100, 500, 1}, {900, 500.0000000001, 2}}};
        cases.push_back({"points on the lines and their crossing", pts, lines});
    }
    {
        // A fan: lines from one vertex, each through other points of the set.
        std::vector<double> pts = tinfix::Uniform(800, 5, 100);
        std::vector<Polyline> lines;
        for (int k = 0; k < 8; ++k) {
            const double x = 100 * (k % 3) / 2.0, y = 100 - 12.5 * k;
            pts.insert(pts.end(), {(50 + x) / 2, (50 + y) / 2, 1});
            lines.push_back({{50, 50, 0}, {x, y, 2}});
        }
        cases.push_back({"fan through points", pts, lines});
    }
    const int16_t passes = autocycles;
    const int32_t limit = npmax;
    Tally tally;
    for (const Case& c : cases) {
        for (const int16_t cycles : {0, 1, 2, 100}) {
            for (const int lean : {0, 1}) {
                autocycles = cycles;
                leanleft = lean;
                npmax = limit;
                Compare(c.what, c.points, c.lines, tally);
                // A point limit a few points above the start ends the first pass's search.
                npmax = int32_t(c.points.size() / 3 + 20);
                Compare(c.what, c.points, c.lines, tally);
            }
        }
    }
    autocycles = passes;
    npmax = limit;
    EXPECT_EQ(tally.identical, tally.inputs);
}

}  // namespace
