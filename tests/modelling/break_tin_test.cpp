// The breakline-honouring TIN: merging the store into a surface, the conforming passes and
// their properties (every breakline segment an edge, inserted points on the breakline with
// its z, a Delaunay TIN of the final points), and the cases of the store's normalisation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

#include "break_tin_fixture.h"
#include "hxad_test.h"
#include "ormesa/options.h"
#include "tin_fixture.h"

namespace {

using btfix::Polyline;

class BreakTin : public gridfix::SurfaceTest {
protected:
    void TearDown() override {
        FreeBreakStore();
        FreeSegmentTable();
        gridfix::SurfaceTest::TearDown();
    }
};

// z of the working surface's point at plan position (x, y), or NaN when there is none.
double ZAt(double x, double y) {
    const SurfaceRecord* s = CurrentSurface;
    for (uint32_t i = 0; i < s->PCount; ++i)
        if (s->Points[3 * i] == x && s->Points[3 * i + 1] == y) return s->Points[3 * i + 2];
    return NAN;
}

TEST_F(BreakTin, StraightBreaklineAcrossRandomPoints) {
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        btfix::SetPoints(tinfix::Uniform(3000, seed, 1000));
        const std::vector<Polyline> lines = {{{10, 20, 5}, {990, 970, 80}}};
        btfix::StoreLines(lines);
        ASSERT_EQ(BuildBreakTin(), 0);
        EXPECT_EQ(BreakStore.Count, 0);
        EXPECT_GT(CurrentSurface->BreakVertexCount, 2u);  // crossings were inserted
        btfix::ExpectConforming(lines, 1000);
        EXPECT_EQ(CurrentSurface->PointCount, CurrentSurface->PCount);
    }
}

TEST_F(BreakTin, RandomCrossingBreaklinesAtSurveyOffset) {
    autocycles = 100;  // nearly parallel stretches of two lines need many passes
    struct Case {
        unsigned seed;
        size_t points, lines, vertices;
        double offset;
    };
    for (const Case c : {Case{11, 2000, 8, 6, 0}, Case{12, 5000, 20, 10, 0}, Case{13, 3000, 10, 8, 4.5e5}}) {
        SCOPED_TRACE(c.seed);
        btfix::SetPoints(tinfix::Uniform(c.points, c.seed, 1000, c.offset));
        auto lines = btfix::RandomLines(c.lines, c.vertices, c.seed + 100, 1000);
        for (auto& l : lines)
            for (auto& v : l) v[0] += c.offset, v[1] += c.offset;
        btfix::StoreLines(lines);
        ASSERT_EQ(BuildBreakTin(), 0);
        btfix::ExpectConforming(lines, 1000 + c.offset);
    }
}

TEST_F(BreakTin, CrossingPointJoinsBothBreaklines) {
    autocycles = 100;
    btfix::SetPoints(tinfix::Uniform(400, 5, 100));
    const std::vector<Polyline> lines = {{{0.5, 50.25, 1}, {99.5, 50.75, 3}}, {{50.125, 0.5, 7}, {49.875, 99.5, 9}}};
    btfix::StoreLines(lines);
    ASSERT_EQ(BuildBreakTin(), 0);
    btfix::ExpectConforming(lines, 100);
    const auto out = btfix::Lines();
    ASSERT_GE(out.size(), 2u);
    size_t shared = 0;
    for (const uint32_t v : out[0])
        for (const uint32_t w : out[1]) shared += v == w;
    EXPECT_EQ(shared, 1u);  // the crossing, once in each breakline
}

TEST_F(BreakTin, ClosedBreaklineEndsTakeTheirMeanZ) {
    btfix::SetPoints(tinfix::Uniform(200, 7, 100));
    const std::vector<Polyline> lines = {{{20, 20, 10}, {80, 20, 12}, {80, 80, 14}, {20, 20, 20}},
                                         {{30, 40, 1}, {60, 40, 1}, {60, 60, 1}}};
    btfix::StoreLines(lines, {kBreakClosed, kBreakClosed});
    ASSERT_EQ(BuildBreakTin(), 0);
    EXPECT_EQ(ZAt(20, 20), 15);
    // The open ring was closed by a copy of its first vertex.
    const auto out = btfix::Lines();
    size_t closedRings = 0;
    for (const auto& l : out) closedRings += l.size() > 2 && l.front() == l.back();
    EXPECT_EQ(closedRings, 2u);
}

TEST_F(BreakTin, CoincidentVerticesLaterStoreVertexWinsAndSurfacePointTakesBreaklineZ) {
    btfix::SetPoints(tinfix::Uniform(200, 8, 100));
    std::vector<double> pts(CurrentSurface->Points, CurrentSurface->Points + 3 * 200);
    pts.insert(pts.end(), {40, 40, 999});
    btfix::SetPoints(pts);
    const std::vector<Polyline> lines = {{{10, 10, 0}, {40, 40, 1}}, {{40, 40, 2}, {70, 10, 0}},
                                         {{40, 40, 3}, {40, 90, 0}}};
    btfix::StoreLines(lines);
    ASSERT_EQ(BuildBreakTin(), 0);
    EXPECT_EQ(ZAt(40, 40), 3);
}

TEST_F(BreakTin, StoreVerticesWithinTheToleranceSnapToTheEarlierOne) {
    btfix::SetPoints(tinfix::Uniform(200, 12, 100));
    btfix::StoreLines({{{10, 50, 1}, {50, 50, 1}}, {{50 + 4e-10, 50 - 4e-10, 2}, {50, 90, 2}}});
    CoordTolerance = 1e-9;  // the tolerance in force when the store is normalised
    ASSERT_EQ(BuildBreakTin(), 0);
    EXPECT_EQ(ZAt(50, 50), 2);
    EXPECT_TRUE(std::isnan(ZAt(50 + 4e-10, 50 - 4e-10)));
}

// Chains of store vertices closer than the tolerance (each within it of the next, not all of
// the first): the snapping gives the positions that comparing every later vertex with every
// earlier one, in store order, gives.
TEST_F(BreakTin, SnappingChainsMatchesComparingEveryPair) {
    autocycles = 0;
    const double tol = 1e-6;
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> u(0, 100), near(-1.5 * tol, 1.5 * tol);
    std::vector<std::array<double, 3>> v;
    for (int c = 0; c < 120; ++c) {
        double x = u(rng), y = u(rng);
        for (int k = 0; k < 1 + int(rng() % 4); ++k) {
            v.push_back({x, y, 1});
            x += near(rng), y += near(rng);
        }
    }
    std::shuffle(v.begin(), v.end(), rng);
    if (v.size() % 2) v.pop_back();
    std::vector<Polyline> lines;
    for (size_t k = 0; k < v.size(); k += 2) lines.push_back({v[k], v[k + 1]});
    std::vector<std::array<double, 3>> snapped = v;
    for (size_t a = 0; a < snapped.size(); ++a)
        for (size_t b = a + 1; b < snapped.size(); ++b)
            if (std::fabs(snapped[a][0] - snapped[b][0]) <= tol && std::fabs(snapped[a][1] - snapped[b][1]) <= tol)
                snapped[b][0] = snapped[a][0], snapped[b][1] = snapped[a][1];
    std::set<std::pair<double, double>> expected;
    for (const auto& p : snapped) expected.insert({p[0], p[1]});
    btfix::SetPoints({});
    btfix::StoreLines(lines);
    CoordTolerance = tol;
    ASSERT_EQ(BuildBreakTin(), 0);
    std::set<std::pair<double, double>> got;
    for (uint32_t i = 0; i < CurrentSurface->PCount; ++i)
        got.insert({CurrentSurface->Points[3 * i], CurrentSurface->Points[3 * i + 1]});
    EXPECT_EQ(got, expected);
}

TEST_F(BreakTin, FailuresAndLimits) {
    // A store whose only breakline has one vertex: failure, no TIN.
    btfix::SetPoints(tinfix::Uniform(100, 9, 100));
    btfix::StoreLines({{{5, 5, 5}}});
    EXPECT_EQ(BuildBreakTin(), 1);
    EXPECT_EQ(CurrentSurface->TinRunEnds, nullptr);

    // autocycles 0: one TIN, nothing inserted beyond the store's vertices.
    autocycles = 0;
    btfix::SetPoints(tinfix::Uniform(100, 9, 100));
    btfix::StoreLines({{{1, 1, 0}, {99, 98, 0}}});
    ASSERT_EQ(BuildBreakTin(), 0);
    EXPECT_EQ(CurrentSurface->PCount, 102u);
    EXPECT_EQ(CurrentSurface->BreakVertexCount, 2u);
    EXPECT_NE(CurrentSurface->TinRunEnds, nullptr);
}

// A small cluster of points, a few far ones and long, nearly parallel breaklines (the shape
// of a one-kilobyte breakline file): each pass multiplies the crossings, so the passes stop
// at the most points they may add (ten times the starting points and a thousand more), say
// so, and leave a TIN over every point.
TEST_F(BreakTin, NearlyParallelLongBreaklinesStopAtThePointBound) {
    autocycles = 100;
    std::vector<double> pts;
    for (int k = 0; k < 12; ++k) pts.insert(pts.end(), {0.1 * (k % 4), 0.1 * (k / 4), 1});
    pts.insert(pts.end(), {5000, 3, 0, 4800, -40, 0, 5100, 60, 0});
    btfix::SetPoints(pts);
    std::vector<Polyline> lines;
    for (int k = 0; k < 40; ++k)
        lines.push_back({{0.05 + 0.001 * k, 0.013 * k, 1}, {5000 - 0.37 * k, 2 + 0.011 * k + 0.0007 * k * k, 3}});
    btfix::StoreLines(lines);
    const size_t before = hxtest::Host::Transcript().size();
    ASSERT_EQ(BuildBreakTin(), 0);
    const SurfaceRecord* s = CurrentSurface;
    const uint32_t start = 15 + 2 * 40;  // no coincident points
    EXPECT_LE(s->PCount, start + 10 * start + 1000);
    EXPECT_NE(hxtest::Host::Transcript().find("stopped at the most points it may add", before), std::string::npos)
        << hxtest::Host::Transcript().substr(before);
    ASSERT_NE(s->TinRunEnds, nullptr);
    EXPECT_EQ(s->PointCount, s->PCount);
    const TinView tin{s->TinRunEnds, s->TinNeighbours, s->PCount};
    for (uint32_t i = 1; i < s->PCount; ++i) EXPECT_GT(tin.RunLength(i), 0u) << i;  // every point in the TIN
}

// The point limit `npmax` bounds the points the passes may add as well.
TEST_F(BreakTin, PointLimitBoundsTheAddedPoints) {
    autocycles = 100;
    btfix::SetPoints(tinfix::Uniform(3000, 21, 1000));
    npmax = 3010;
    const std::vector<Polyline> lines = {{{10, 20, 5}, {990, 970, 80}}, {{10, 970, 5}, {990, 20, 80}}};
    btfix::StoreLines(lines);
    ASSERT_EQ(BuildBreakTin(), 0);
    EXPECT_GT(CurrentSurface->PCount, 3004u);
    EXPECT_LE(CurrentSurface->PCount, 3010u);
}

TEST_F(BreakTin, UserBreakInsideTheTriangulationEndsThePasses) {
    btfix::SetPoints(tinfix::Uniform(2000, 10, 100));
    std::vector<double> pts(CurrentSurface->Points, CurrentSurface->Points + 3 * 2000);
    pts.insert(pts.end(), {0.5, 0.5, 0, 99.5, 99.5, 10});
    btfix::SetPoints(pts);
    btfix::SetLines({{2000, 2001}});
    hxtest::Host::ArmBreak(50);  // taken inside the first triangulation
    EXPECT_EQ(ConformTinToBreaks(), 0);
    EXPECT_EQ(LastTinWasPartial, 1);
    EXPECT_EQ(CurrentSurface->PCount, 2002u);  // no pass ran on the partial TIN
}

}  // namespace

// A break while the second pass inserts its points leaves that pass's whole TIN and ends the
// passes: the surface of a run limited to one pass.
TEST_F(BreakTin, UserBreakWhilePointsAreInsertedKeepsThatTin) {
    btfix::SetPoints(tinfix::Uniform(2000, 10, 100));
    std::vector<double> pts(CurrentSurface->Points, CurrentSurface->Points + 3 * 2000);
    // Two lines crossing at a small angle, which take several passes.
    pts.insert(pts.end(), {0.5, 50, 0, 99.5, 50.6, 10, 0.5, 50.35, 0, 99.5, 50.2, 10});
    const auto run = [&pts](int16_t passes, int breakAt) {
        btfix::SetPoints(pts);
        btfix::SetLines({{2000, 2001}, {2002, 2003}});
        autocycles = passes;
        if (breakAt > 0) hxtest::Host::ArmBreak(breakAt);
        EXPECT_EQ(ConformTinToBreaks(), 0);
        const SurfaceRecord* s = CurrentSurface;
        return std::make_pair(std::vector<double>(s->Points, s->Points + 3 * size_t(s->PCount)),
                              std::vector<uint32_t>(s->TinNeighbours, s->TinNeighbours + s->TinRunEnds[s->PCount - 1]));
    };
    const auto onePass = run(1, 0);
    ASSERT_NE(run(100, 0).first, onePass.first);  // the passes after the first add points
    // The first TIN polls once per point after its first triangle, the passes once after it.
    const auto broken = run(100, 2004 - 3 + 1 + 2);
    EXPECT_EQ(LastTinWasPartial, 0);
    EXPECT_GT(broken.first.size(), pts.size());
    EXPECT_EQ(broken.first, onePass.first);
    EXPECT_EQ(broken.second, onePass.second);
    const SurfaceRecord* s = CurrentSurface;
    EXPECT_TRUE(tincheck::Check(s->Points, TinView{s->TinRunEnds, s->TinNeighbours, s->PCount}, s->TriangleCount,
                                true, true)
                    .ok());
}
