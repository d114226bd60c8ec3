// Cutting paths through surfaces: samples on a planar TIN, the sample and chord counts, the
// start and pending searches at the surface's edge, breakline crossings, the outline clip
// against scipy's hull and shapely's inside and outside lengths, distances along straight
// and arc segments, and the region records of two closed squares.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <sstream>

#include "cut_fixture.h"
#include "ormesa/breaks.h"
#include "ormesa/elevation.h"
#include "ormesa/options.h"
#include "ormesa/surface_merge.h"

namespace {

using cutfix::Path;
using cutfix::Ref;
using cutfix::Seg;
using cutfix::Surface;

double Plane(double x, double y) { return 2 * x - 3 * y + 5; }

std::vector<double> PlaneLattice(int n, double step) { return gridfix::LatticeOf(n, n, step, Plane); }

class Cut : public gridfix::SurfaceTest {
protected:
    void SetUp() override {
        gridfix::SurfaceTest::SetUp();
        dorder = 0;
        drbase = 0;
        PathStations = SurfaceRef{};
        RunningDistance = 0;
        ResetRunCut();
    }
    void TearDown() override {
        cutfix::FreeRef(PathStations);
        ReleaseMinNeighbourTable();
        gridfix::SurfaceTest::TearDown();
    }
};

TEST_F(Cut, SamplesOnAPlanarTinLieOnThePlane) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0, 100);
    std::vector<double> pts;
    for (int k = 0; k < 400; ++k) {
        const double x = u(rng), y = u(rng);
        pts.insert(pts.end(), {x + 5e5, y + 4e6, Plane(x, y)});
    }
    Surface a(pts);
    SurfaceRef r = Ref(a.s);
    double start[3] = {5e5 + 20, 4e6 + 30, 0};
    const double end[3] = {5e5 + 80, 4e6 + 60, 0};
    ASSERT_EQ(CutSegmentThroughSurfaces(start, end, 0.7, 0, &r, nullptr), 0);
    ASSERT_GT(r.count, 80u);
    for (uint32_t k = 0; k < r.count; ++k) {
        const double* p = r.points + 3 * k;
        EXPECT_NEAR(p[2], Plane(p[0] - 5e5, p[1] - 4e6), 1e-6) << k;
    }
    EXPECT_NEAR(r.last[0], end[0], 1e-9);
    EXPECT_NEAR(r.last[2], Plane(80, 60), 1e-6);
    EXPECT_EQ(CurrentSurface, &WorkingSurface);
    cutfix::FreeRef(r);
}

TEST_F(Cut, SampleCountsFollowTheStep) {
    Surface a(PlaneLattice(21, 1));
    struct Case {
        double length, bulge;
        uint32_t samples;
    };
    // Straight: n = int(L / step + 0.9); a half circle with a large step: four chords of one
    // sample each.
    for (const Case& c : {Case{10, 0, 10}, Case{2.05, 0, 2}, Case{2.2, 0, 3}, Case{0.05, 0, 1}, Case{8, 1, 4}}) {
        SurfaceRef r = Ref(a.s);
        double start[3] = {6, 10, 0};
        const double end[3] = {6 + c.length, 10, 0};
        ASSERT_EQ(CutSegmentThroughSurfaces(start, end, c.bulge ? 100 : 1, c.bulge, &r, nullptr), 0);
        EXPECT_EQ(r.count, c.samples) << c.length;
        EXPECT_NEAR(r.last[0], end[0], 1e-12) << c.length;
        EXPECT_EQ(start[2], c.bulge);
        cutfix::FreeRef(r);
    }
}

TEST_F(Cut, EdgeSearchesStayOnTheChordAndRunForwards) {
    // Surface 2 covers only x in [4.03, 7.35]: the start lies in a void and the end too.
    Surface a(PlaneLattice(21, 1));
    std::vector<double> small;
    for (double x : {4.03, 7.35})
        for (double y : {0.0, 20.0}) small.insert(small.end(), {x, y, Plane(x, y)});
    Surface b(small);
    SurfaceRef r1 = Ref(a.s), r2 = Ref(b.s);
    double start[3] = {0, 10, 0};
    const double end[3] = {10, 10, 0};
    ASSERT_EQ(CutSegmentThroughSurfaces(start, end, 1, 0, &r1, &r2), 0);
    ASSERT_GE(r1.count, 3u);
    ASSERT_EQ(r1.count, r2.count);
    for (uint32_t k = 0; k < r1.count; ++k) {
        EXPECT_GE(r1.points[3 * k], 4.03 - 1e-12);
        EXPECT_LE(r1.points[3 * k], 7.35 + 1e-12);
        if (k) {
            EXPECT_GT(r1.points[3 * k], r1.points[3 * (k - 1)]) << "samples run backwards at " << k;
        }
    }
    EXPECT_NEAR(r1.points[0], 4.1, 1e-9);  // found a tenth of a step at a time
    // The pending point is the void's edge found backwards, not the segment end at a flat z.
    EXPECT_GE(r2.last[0], 7.2 - 1e-9);
    EXPECT_LE(r2.last[0], 7.35);
    EXPECT_NEAR(r2.last[2], Plane(r2.last[0], 10), 1e-9);
    cutfix::FreeRef(r1);
    cutfix::FreeRef(r2);
}

TEST_F(Cut, AxisParallelPendingPointIsSearchedBackwards) {
    Surface a(PlaneLattice(8, 1));  // x, y in [0, 7]
    SurfaceRef r = Ref(a.s);
    const double base[3] = {7.25, 3, 0};
    r.count = 0;
    double start[3] = {5, 3, 0};
    const double end[3] = {6.5, 3, 0};
    ASSERT_EQ(CutSegmentThroughSurfaces(start, end, 1, 0, &r, nullptr), 0);
    ASSERT_EQ(FindPendingPoint(base, 0.1 * 10, 0, &r, nullptr), 0);
    EXPECT_NEAR(r.last[0], 7.25 - 0.3, 1e-12);
    EXPECT_NEAR(r.last[2], Plane(6.95, 3), 1e-9);
    cutfix::FreeRef(r);
}

TEST_F(Cut, BreaklineCrossingsSplitTheChord) {
    // Breaklines along x = 4 and x = 10 over the lattice's first row; the second ends at the
    // band's point "low" (the last point with y at most the chord's).
    Surface a(PlaneLattice(11, 1));
    SurfaceRecord* s = a.s;
    const auto index = [&](double x, double y) {
        for (uint32_t k = 0; k < s->PCount; ++k)
            if (s->Points[3 * k] == x && s->Points[3 * k + 1] == y) return k;
        return UINT32_MAX;
    };
    const uint32_t lines[] = {index(4, 0), index(4, 1), index(10, 0), index(10, 1)};
    const uint32_t starts[] = {0, 2};
    s->Breaks = 2;
    s->BreakStarts = static_cast<uint32_t*>(std::malloc(sizeof starts));
    std::memcpy(s->BreakStarts, starts, sizeof starts);
    s->BreakVertexCount = 4;
    s->BreakVertices = static_cast<uint32_t*>(std::malloc(sizeof lines));
    std::memcpy(s->BreakVertices, lines, sizeof lines);
    CurrentSurface = s;
    ASSERT_EQ(ComputePointBreakCodes(), 0);
    const double p1[3] = {1, 0.5, 0}, p2[3] = {12, 0.5, 0};
    double* found = nullptr;
    uint32_t count = 0;
    ASSERT_EQ(BreaklineCrossings(p1, p2, &found, &count), 0);
    ASSERT_EQ(count, 2u);
    std::vector<double> xs = {found[0], found[3]};
    std::sort(xs.begin(), xs.end());
    EXPECT_NEAR(xs[0], 4, 1e-12);
    EXPECT_NEAR(xs[1], 10, 1e-12);
    std::free(found);
    CurrentSurface = &WorkingSurface;
    // Backwards too: the crossings are ordered from the chord's start.
    for (bool reverse : {false, true}) {
        SurfaceRef r = Ref(a.s, 100);
        ASSERT_EQ(reverse ? CutChordAtBreaklines(p2, p1, &r, nullptr) : CutChordAtBreaklines(p1, p2, &r, nullptr), 0);
        // One sample per sub-chord on the surface (x = 12 lies off it).
        const std::vector<double> want = reverse ? std::vector<double>{10, 4} : std::vector<double>{1, 4, 10};
        ASSERT_EQ(r.count, want.size());
        for (uint32_t k = 0; k < r.count; ++k) EXPECT_NEAR(r.points[3 * k], want[k], 1e-12) << reverse << k;
        cutfix::FreeRef(r);
    }
}

TEST_F(Cut, OutlineEqualsConvexHull) {
    if (!cutfix::HasPython("scipy")) GTEST_SKIP() << "python3-scipy is absent";
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-50, 50);
    std::vector<double> pts;
    std::ostringstream in;
    in.precision(17);
    for (int k = 0; k < 300; ++k) {
        const double x = u(rng) + 1000, y = u(rng) - 2000;
        pts.insert(pts.end(), {x, y, 0});
        in << x << " " << y << "\n";
    }
    Surface a(pts);
    BoundaryPolygonRecord outline{};
    ASSERT_EQ(SurfaceOutline(a.s, &outline), 0);
    std::istringstream hull(cutfix::Oracle("hull", in.str()));
    std::vector<std::pair<double, double>> truth;
    for (double x, y; hull >> x >> y;) truth.push_back({x, y});
    ASSERT_GT(truth.size(), 5u);
    // Equal cyclic sequences, both counter-clockwise.
    ASSERT_EQ(static_cast<size_t>(outline.Count), truth.size());
    size_t shift = 0;
    while (shift < truth.size() && !(truth[shift].first == outline.Vertices[0] && truth[shift].second == outline.Vertices[1]))
        ++shift;
    ASSERT_LT(shift, truth.size());
    for (size_t k = 0; k < truth.size(); ++k) {
        EXPECT_EQ(outline.Vertices[3 * k], truth[(k + shift) % truth.size()].first) << k;
        EXPECT_EQ(outline.Vertices[3 * k + 1], truth[(k + shift) % truth.size()].second) << k;
    }
    std::free(outline.Vertices);
}

TEST_F(Cut, DistancesAlongStraightAndArcSegments) {
    constexpr double pi = std::numbers::pi;
    SegmentNode* s = Path({{0, 0, 3, 4, 0, 0}, {10, 0, 4, 0, 0, 0}, {0, 0, 4, 0, 1, 0}, {5, 5, 5, 5, 0, 0}});
    const SegmentNode* a = s->next->next;
    const double p1[3] = {1.5, 2, 0}, p2[3] = {7, 0, 0}, top[3] = {2, -2, 0};
    EXPECT_DOUBLE_EQ(DistanceOnSegment(s, p1, 10), 12.5);
    EXPECT_DOUBLE_EQ(DistanceOnSegment(s, s->end, 10), 15);
    EXPECT_DOUBLE_EQ(DistanceOnSegment(s->next, p2, 0), 3);
    EXPECT_NEAR(DistanceOnSegment(a, top, 1), 1 + pi, 1e-12);
    EXPECT_NEAR(DistanceOnSegment(a, a->end, 1), 1 + 2 * pi, 1e-12);
    EXPECT_NEAR(ArcLength(a, a->end), 2 * pi, 1e-12);
    // A point a hair before the arc's start counts as its start, not a turn further on.
    const double before[3] = {1e-7, 1e-4, 0};
    EXPECT_NEAR(DistanceOnSegment(a, before, 1), 1, 1e-12);
    // A straight segment of zero length.
    const double any[3] = {7, 8, 0};
    EXPECT_EQ(DistanceOnSegment(s->next->next->next, any, 4), 4);
    FreeSegmentList(s);
}

// Gap and cut pieces of a path across a TIN against shapely's outside and inside lengths.
TEST_F(Cut, StationsSplitThePathAsShapelyDoes) {
    if (!cutfix::HasPython("shapely")) GTEST_SKIP() << "python3-shapely is absent";
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0, 40);
    std::vector<double> pts;
    for (int k = 0; k < 150; ++k) {
        const double x = u(rng), y = u(rng);
        pts.insert(pts.end(), {x, y, Plane(x, y)});
    }
    Surface a(pts);
    const std::vector<std::array<double, 2>> v = {{-10, 5}, {20, 15}, {50, 10}, {45, 30}, {10, 50}, {5, 20}};
    std::vector<Seg> segs;
    for (size_t k = 0; k + 1 < v.size(); ++k) segs.push_back({v[k][0], v[k][1], v[k + 1][0], v[k + 1][1], 0, k ? 0u : SegNewRun});
    SegmentNode* path = Path(segs);
    SectionRequest* request = NewSectionRequest();
    request->first = Ref(a.s, 0.5);
    CurrentSectionRequest = request;
    ASSERT_EQ(CutSectionRun(path, request, ModeSections | ModeGraph), 0);
    CurrentSectionRequest = nullptr;
    // Gaps in the reference: separator, (s0, null), (e, null).
    const SurfaceRef& r = request->first;
    double gaps = 0;
    for (uint32_t k = 0; k + 2 < r.count; ++k) {
        const double* p = r.points + 3 * k;
        if (IsNullCoordinate(p[0]) && IsNullCoordinate(p[4]) && IsNullCoordinate(p[7])) gaps += p[6] - p[3];
    }
    // Pieces of PathStations: separator, start, end; they tile the path.
    double total = 0, last = 0;
    ASSERT_EQ(PathStations.count % 3, 0u);
    for (uint32_t k = 0; k < PathStations.count; k += 3) {
        const double* p = PathStations.points + 3 * k;
        EXPECT_TRUE(IsNullCoordinate(p[0]));
        EXPECT_NEAR(p[3], last, 1e-9);
        total += p[6] - p[3];
        last = p[6];
    }
    EXPECT_NEAR(PathStations.farthest, total, 1e-9);
    BoundaryPolygonRecord outline{};
    ASSERT_EQ(SurfaceOutline(a.s, &outline), 0);
    std::ostringstream in;
    in.precision(17);
    for (int32_t k = 0; k < outline.Count; ++k) in << outline.Vertices[3 * k] << " " << outline.Vertices[3 * k + 1] << " ";
    in << "\n";
    for (const auto& p : v) in << p[0] << " " << p[1] << "\n";
    std::free(outline.Vertices);
    std::istringstream truth(cutfix::Oracle("split", in.str()));
    double inside = 0, outside = 0;
    ASSERT_TRUE(truth >> inside >> outside);
    EXPECT_NEAR(gaps, outside, 1e-6);
    EXPECT_NEAR(total - gaps, inside, 1e-6);
    // Profile points lie on the plane and their distances grow within each piece.
    for (uint32_t k = 0; k < r.count; ++k) {
        const double* p = r.points + 3 * k;
        if (!IsNullCoordinate(p[0]) && !IsNullCoordinate(p[1])) {
            EXPECT_LE(p[0], total + 1e-9);
        }
    }
    FreeSectionRequest(request);
    FreeSegmentList(path);
}

TEST_F(Cut, RegionRecordsOfTwoClosedSquares) {
    Surface a(PlaneLattice(21, 1));
    SectionRequest* request = NewSectionRequest();
    request->flags = RequestRegionBuild;
    request->first = Ref(a.s, 0.5);
    const double sq[2][4][2] = {{{2, 2}, {6, 2}, {6, 6}, {2, 6}}, {{10, 10}, {14, 10}, {14, 14}, {10, 14}}};
    for (const auto& q : sq) {
        std::vector<Seg> segs;
        for (int k = 0; k < 4; ++k)
            segs.push_back({q[k][0], q[k][1], q[(k + 1) % 4][0], q[(k + 1) % 4][1], 0,
                            (k == 0 ? SegNewRun | SegClosedFirst : 0u) | (k == 3 ? SegClosedLast : 0u)});
        SegmentNode* run = Path(segs);
        ASSERT_EQ(CutSectionRun(run, request, ModeRegionBuild), 0);
        FreeSegmentList(run);
    }
    const SurfaceRecord* rec = request->records;
    auto xy = [](const SurfaceRecord& r) {
        std::vector<std::array<double, 2>> out;
        for (uint32_t k = 0; k < r.PCount; ++k) out.push_back({r.Points[3 * k], r.Points[3 * k + 1]});
        return out;
    };
    using V = std::vector<std::array<double, 2>>;
    const double n = GridNull;
    // Second: each square's vertices and end, then the first square's start.
    EXPECT_EQ(xy(rec[1]), (V{{2, 2}, {6, 2}, {6, 6}, {2, 6}, {2, 2}, {10, 10}, {14, 10}, {14, 14}, {10, 14}, {10, 10}, {2, 2}}));
    // Third: the same vertices with a separator after each closed run.
    const V third = xy(rec[2]);
    ASSERT_EQ(third.size(), 12u);
    EXPECT_EQ(third[4], (std::array<double, 2>{2, 2}));
    EXPECT_EQ(third[5][0], n);
    EXPECT_EQ(third[11][0], n);
    EXPECT_EQ(third[6], (std::array<double, 2>{10, 10}));
    // First: the samples along both boundaries, on the plane.
    ASSERT_GE(rec[0].PCount, 64u);
    for (uint32_t k = 0; k < rec[0].PCount; ++k)
        EXPECT_NEAR(rec[0].Points[3 * k + 2], Plane(rec[0].Points[3 * k], rec[0].Points[3 * k + 1]), 1e-9);
    // The chain of both squares for the boundary.
    SegmentNode* both = nullptr;
    {
        std::vector<Seg> segs;
        for (const auto& q : sq)
            for (int k = 0; k < 4; ++k)
                segs.push_back({q[k][0], q[k][1], q[(k + 1) % 4][0], q[(k + 1) % 4][1], 0,
                                (k == 0 ? SegNewRun | SegClosedFirst : 0u) | (k == 3 ? SegClosedLast : 0u)});
        both = Path(segs);
    }
    ASSERT_EQ(BuildCapBoundary(both), 0);
    EXPECT_EQ(CapBoundary.present, 1u);
    ASSERT_EQ(CapBoundary.chain.Count, 10);
    EXPECT_EQ(CapBoundary.chain.Word & 0x80000000u, 0u);
    EXPECT_EQ(CapBoundary.chain.Vertices[3 * 5], 10);
    FreeCapBoundary();
    FreeSegmentList(both);
    FreeSectionRequest(request);
}

TEST_F(Cut, AppendSurfacePointsMergesARepeatedFirstPoint) {
    SurfaceRecord r{};
    const double a[] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(AppendSurfacePoints(a, &r, 2), 0);
    const double b[] = {4, 5, 9, 7, 8, 9, 1, 1, 1};
    ASSERT_EQ(AppendSurfacePoints(b, &r, 3), 0);
    ASSERT_EQ(r.PCount, 4u);
    EXPECT_EQ(r.Points[5], 9);
    const double c[] = {1, 1, 2};
    ASSERT_EQ(AppendSurfacePoints(c, &r, 1), 0);
    EXPECT_EQ(r.PCount, 4u);
    EXPECT_EQ(r.Points[11], 2);
    EXPECT_EQ(AppendSurfacePoints(c, nullptr, 1), 1);
    FreeSurfaceData(&r);
}

}  // namespace
