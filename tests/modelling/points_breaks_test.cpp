// Sweep sort and duplicate removal, the renumbering of breakline vertices, the break codes
// and the arc densifier.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "ormesa/breaks.h"
#include "ormesa/points.h"
#include "ormesa/surface.h"

namespace {

// Checks point cleanup and breaklines on small inputs whose results can be worked out by hand. The
// point tests sort or merge interleaved x, y, z triples in place, and the map they get back,
// indexed by input point, is the kind of table the remap test then applies to breakline vertices.
// Breaklines are flat: one array of first-vertex offsets and one of vertex numbers. The last two
// tests work on the global BreakStore instead, so they empty it before opening a break.
TEST(PointSort, MergeSortIsStableLikeStdStableSort) {
    struct Rec {
        int key, order;
    };
    // The sizes cover the empty array, a single record, the smallest pair, an odd count and a
    // longer run.
    for (size_t n : {0u, 1u, 2u, 3u, 17u, 1000u}) {
        std::mt19937 rng(static_cast<unsigned>(n));
        std::vector<Rec> a(n);
        // With five possible keys, 17 or more records must contain ties, and ties are where
        // stability shows.
        for (size_t i = 0; i < n; ++i) a[i] = {static_cast<int>(rng() % 5), static_cast<int>(i)};
        auto expected = a;
        std::stable_sort(expected.begin(), expected.end(), [](const Rec& x, const Rec& y) { return x.key < y.key; });
        MergeSort(a.data(), n, sizeof(Rec), [](const void* x, const void* y) {
            // Keys lie between 0 and 4, so the difference cannot overflow.
            return static_cast<const Rec*>(x)->key - static_cast<const Rec*>(y)->key;
        });
        // The order field is the original index and unique, so comparing it alone identifies each
        // record.
        for (size_t i = 0; i < n; ++i) EXPECT_EQ(a[i].order, expected[i].order);
    }
}

TEST(PointSort, DuplicatesKeepFirstOrDropWholeGroups) {
    // Plan positions: A twice (z 1 then 2), B three times, C once; -0.0 equals 0.0.
    const std::vector<double> input = {5, 5, 1, 0, 0, 7, 5, 5, 2, -0.0, 0, 8, 0, 0, 9, 1, 9, 3};
    struct Case {
        bool whole;
        uint32_t kept;
    };
    // Keeping firsts leaves one point each of A, B and C, so 3; dropping whole groups leaves C
    // alone, so 1.
    for (const Case c : {Case{false, 3}, Case{true, 1}}) {
        auto pts = input;
        std::vector<uint32_t> map(6);
        const uint32_t kept = SortAndRemoveDuplicates(pts.data(), 6, c.whole, map.data(), nullptr, nullptr);
        ASSERT_EQ(kept, c.kept);
        if (!c.whole) {
            // Sweep order: (0,0) (5,5) (1,9); the first of each group stays.
            EXPECT_EQ(pts[2], 7);
            EXPECT_EQ(pts[5], 1);
            // Input point 2 is the second A, which merged into output 1; the survivor, input 0,
            // maps to the same index without the bit.
            EXPECT_EQ(map[2], 1u | kMergedPointBit);
            EXPECT_EQ(map[3], 0u | kMergedPointBit);
            EXPECT_EQ(map[0], 1u);
        } else {
            EXPECT_EQ(pts[0], 1);
            EXPECT_EQ(map[0], kNoPoint);
            EXPECT_EQ(map[5], 0u);
        }
    }
}

TEST(Breaks, RemapRenumbersMergesAndRemovesEntries) {
    SurfaceRecord s{};
    s.Breaks = 3;
    s.BreakVertexCount = 7;
    s.BreakStarts = static_cast<uint32_t*>(std::malloc(3 * sizeof(uint32_t)));
    s.BreakVertices = static_cast<uint32_t*>(std::malloc(7 * sizeof(uint32_t)));
    const uint32_t starts[3] = {0, 3, 5}, verts[7] = {0, 1, 2, 3, 99, 4, 4};
    std::copy(starts, starts + 3, s.BreakStarts);
    std::copy(verts, verts + 7, s.BreakVertices);
    // Point 1 merged into 0, point 4 gone, 99 names no point.
    const uint32_t map[5] = {2, 0 | kMergedPointBit, 1, 0, kNoPoint};
    EXPECT_EQ(RemapBreakVertices(&s, map, 5), 1u);
    ASSERT_EQ(s.Breaks, 2u);
    ASSERT_EQ(s.BreakVertexCount, 4u);
    const uint32_t want[4] = {2, 0, 1, 0};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(s.BreakVertices[k], want[k]);
    EXPECT_EQ(s.BreakStarts[1], 3u);
    std::free(s.BreakStarts);
    std::free(s.BreakVertices);
}

TEST(Breaks, CodesCountEndsAndInnerVertices) {
    // Line 0: 0-1-2 ; line 1: 2-3 ; line 2 closed: 4-5-6-4 ; line 3: 7-1.
    const uint32_t starts[4] = {0, 3, 5, 9}, verts[11] = {0, 1, 2, 2, 3, 4, 5, 6, 4, 7, 1};
    uint8_t codes[3];
    FillBreakCodes(codes, 8, starts, 4, verts, 11);
    const int want[8] = {1, 3, 2, 1, 2, 2, 2, 1};
    for (uint32_t p = 0; p < 8; ++p) EXPECT_EQ(BreakCode(codes, p), want[p]) << p;
}

TEST(Breaks, DensifiedArcLiesOnTheArcWithinTolerance) {
    struct Case {
        double bulge, sagitta;
    };
    // Tolerance 10 exceeds the height of the whole arc, so that case shows the forced first split;
    // the others need real subdivision.
    for (const Case c : {Case{1, 10}, Case{1, 0.01}, Case{-0.5, 0.001}}) {
        FreeBreakStore();
        ASSERT_EQ(BeginBreak(0), 0);
        const double p0[3] = {0, 0, 4}, p1[3] = {2, 0, 9};
        // The tolerance is passed squared.
        ASSERT_EQ(DensifyBulgeIntoBreak(p0, p1, c.bulge, c.sagitta * c.sagitta, 1e30), 0);
        const BreakRecord& r = BreakStore.Records[0];
        ASSERT_GE(r.VertexCount, 1);  // the first split always happens
        // Arc through p0, p1 with the bulge: centre on the chord's bisector.
        const double half = 1, sag = c.bulge * half;
        // Bulge 1 gives radius 1 and cy 0; bulge -0.5 gives radius 1.25 and cy -0.75.
        const double radius = (half * half + sag * sag) / (2 * std::fabs(sag));
        const double cy = c.bulge > 0 ? radius - std::fabs(sag) : std::fabs(sag) - radius;  // centre opposite the arc
        for (int v = 0; v < r.VertexCount; ++v) {
            const double* q = r.Vertices + 3 * v;
            EXPECT_NEAR(std::hypot(q[0] - 1, q[1] - cy), radius, 1e-9);
            // New vertices take the z of p0 and are not interpolated towards the 9 of p1.
            EXPECT_EQ(q[2], 4);
            EXPECT_EQ(q[1] < 0, c.bulge > 0);  // a positive bulge turns right of the chord
        }
        // Sagitta of the final pieces within tolerance.
        std::vector<double> chain = {0, 0};
        for (int v = 0; v < r.VertexCount; ++v) chain.insert(chain.end(), {r.Vertices[3 * v], r.Vertices[3 * v + 1]});
        chain.insert(chain.end(), {2, 0});
        // Half the chord of the first piece; after a single split of the semicircle it is about
        // 0.707, so the sagitta is about 0.293.
        const double piece = std::hypot(chain[2] - chain[0], chain[3] - chain[1]) / 2;
        EXPECT_LE(radius - std::sqrt(radius * radius - piece * piece), c.sagitta + 1e-12);
    }
    FreeBreakStore();
}

TEST(Breaks, StoreWithoutRecordRefusesVertexAndRemoveEmpties) {
    FreeBreakStore();
    const double p[3] = {1, 2, 3};
    // A vertex needs an open break to go into; the same call succeeds once BeginBreak has made
    // record 0.
    EXPECT_EQ(AddBreakVertex(p), -1);
    ASSERT_EQ(BeginBreak(kBreakClosed), 0);
    EXPECT_EQ(AddBreakVertex(p), 0);
    RemoveBreak(0);
    EXPECT_EQ(BreakStore.Count, 0);
    EXPECT_EQ(BreakStore.Records, nullptr);
}

}  // namespace
