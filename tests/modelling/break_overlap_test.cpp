// Overlapping breakline segments: the classification table, the scan over a surface's
// breaklines and the rewritten lists.
#include <gtest/gtest.h>

#include "break_tin_fixture.h"
#include "tin_fixture.h"

namespace {

struct ClassCase {
    const char* name;
    double a[2], b[2], c[2], d[2];
    int code, reverseI, reverseJ;
};

TEST(ClassifyOverlap, CasesTable) {
    const ClassCase cases[] = {
        // i runs towards larger x.
        {"J starts at S, ends inside", {0, 0}, {10, 0}, {0, 0}, {5, 0}, 6, 0, 0},
        {"J equals i", {0, 0}, {10, 0}, {0, 0}, {10, 0}, 5, 0, 0},
        {"J starts at S, beyond E", {0, 0}, {10, 0}, {0, 0}, {12, 0}, 7, 0, 0},
        {"J strictly inside", {0, 0}, {10, 0}, {2, 0}, {5, 0}, 1, 0, 0},
        {"J strictly inside, reversed", {0, 0}, {10, 0}, {5, 0}, {2, 0}, 1, 0, 1},
        {"J from inside to E", {0, 0}, {10, 0}, {2, 0}, {10, 0}, 8, 0, 0},
        {"J from inside beyond E", {0, 0}, {10, 0}, {2, 0}, {12, 0}, 2, 0, 0},
        {"J from before S to inside", {0, 0}, {10, 0}, {-2, 0}, {5, 0}, 3, 0, 0},
        {"J from before S to E", {0, 0}, {10, 0}, {-2, 0}, {10, 0}, 9, 0, 0},
        {"J covers i", {0, 0}, {10, 0}, {12, 0}, {-2, 0}, 4, 0, 1},
        {"J touches S", {0, 0}, {10, 0}, {-2, 0}, {0, 0}, 0, 0, 0},
        {"J before S", {0, 0}, {10, 0}, {-3, 0}, {-1, 0}, 0, 0, 0},
        {"J continues at E", {0, 0}, {10, 0}, {10, 0}, {12, 0}, 0, 0, 0},
        // i runs towards smaller x: the mirrored table.
        {"mirrored: J starts at S", {10, 0}, {0, 0}, {10, 0}, {5, 0}, 6, 1, 1},
        {"mirrored: J inside", {10, 0}, {0, 0}, {8, 0}, {5, 0}, 1, 1, 1},
        {"mirrored: J from inside to E", {10, 0}, {0, 0}, {8, 0}, {0, 0}, 8, 1, 1},
        {"mirrored: J from inside beyond E", {10, 0}, {0, 0}, {8, 0}, {-2, 0}, 2, 1, 1},
        {"mirrored: J from before S to inside", {10, 0}, {0, 0}, {12, 0}, {5, 0}, 3, 1, 1},
        {"mirrored: J from before S to E", {10, 0}, {0, 0}, {12, 0}, {0, 0}, 9, 1, 1},
        {"mirrored: J covers i", {10, 0}, {0, 0}, {12, 0}, {-2, 0}, 4, 1, 1},
        {"mirrored: J touches S", {10, 0}, {0, 0}, {12, 0}, {10, 0}, 0, 1, 1},
        {"mirrored: J after E", {10, 0}, {0, 0}, {-1, 0}, {-4, 0}, 0, 1, 1},
        // Steep i: compared along y.
        {"steep: J inside", {0, 0}, {1, 10}, {0.2, 2}, {0.5, 5}, 1, 0, 0},
        {"steep reversed: J beyond E", {1, 10}, {0, 0}, {0.8, 8}, {-0.2, -2}, 2, 1, 1},
    };
    for (const ClassCase& c : cases) {
        SCOPED_TRACE(c.name);
        const double d[2] = {c.b[0] - c.a[0], c.b[1] - c.a[1]};
        int ri = -1, rj = -1;
        EXPECT_EQ(ClassifyOverlap(c.a, c.b, d, c.c, c.d, &ri, &rj), c.code);
        EXPECT_EQ(ri, c.reverseI);
        EXPECT_EQ(rj, c.reverseJ);
    }
}

class BreakOverlaps : public gridfix::SurfaceTest {
protected:
    void TearDown() override {
        FreeSegmentTable();
        gridfix::SurfaceTest::TearDown();
    }
    // Runs the overlap scan once on the given points and lines; returns the changes.
    uint32_t Run(const std::vector<double>& pts, const std::vector<std::vector<uint32_t>>& lines) {
        btfix::SetPoints(pts);
        btfix::SetLines(lines);
        CoordTolerance = 1e-12;
        SetBreakAccuracy();
        EXPECT_EQ(BuildSegmentTable(), 0);
        uint32_t changes = 99;
        EXPECT_EQ(FindBreakOverlaps(&changes), 0);
        FreeSegmentTable();
        return changes;
    }
};

using Lines = std::vector<std::vector<uint32_t>>;

TEST_F(BreakOverlaps, ResolvedStretchesTable) {
    // Points: 0 (0,0) 1 (10,0) 2 (3,0) 3 (6,0) 4 (15,0) 5 (10,5) 6 (0,0.5) 7 (10,0.5)
    // 8 (0.001,0.001)
    const std::vector<double> pts = {0, 0, 0, 10, 0, 0, 3, 0, 0, 6, 0, 0, 15, 0, 0,
                                     10, 5, 0, 0, 0.5, 0, 10, 0.5, 0, 0.001, 0.001, 0};
    struct Case {
        const char* name;
        Lines in;
        uint32_t changes;
        Lines out;
    };
    const Case cases[] = {
        {"same segment twice", {{0, 1}, {0, 1}}, 1, {{0, 1}}},
        {"same segment reversed", {{0, 1}, {1, 0}}, 1, {{1, 0}}},
        {"short line inside a long one", {{0, 1}, {2, 3}}, 2, {{0, 2}, {3, 1}, {2, 3}}},
        {"long line covering a short one", {{2, 3}, {0, 1}}, 1, {{0, 1}}},
        {"cut back at the nearer end", {{0, 1, 5}, {3, 4}}, 1, {{0, 3}, {1, 5}, {3, 4}}},
        {"cut to start at the farther end", {{1, 0}, {3, 4}}, 1, {{3, 0}, {3, 4}}},
        {"touching at one end", {{0, 1}, {1, 4}}, 0, {{0, 1}, {1, 4}}},
        {"parallel, apart", {{0, 1}, {6, 7}}, 0, {{0, 1}, {6, 7}}},
        {"segment shorter than the accuracy", {{0, 8}, {0, 8}}, 0, {{0, 8}, {0, 8}}},
        // A collinear pair that only touches, met after a real overlap, keeps the cut.
        {"touching after an overlap", {{0, 1}, {2, 3}, {1, 4}}, 2, {{0, 2}, {3, 1}, {2, 3}, {1, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run(pts, c.in), c.changes);
        EXPECT_EQ(btfix::Lines(), c.out);
    }
}

TEST_F(BreakOverlaps, BuildBreakTinLeavesEachStretchOnOneBreakline) {
    // Two breaklines digitised along one road edge with a shared middle stretch. The end of
    // the cut line stays a point on the other line, which the passes only halve around.
    autocycles = 20;
    btfix::SetPoints(tinfix::Uniform(500, 21, 100));
    const std::vector<btfix::Polyline> lines = {{{10, 50, 1}, {60, 50, 1}}, {{30, 50, 1}, {90, 50, 1}}};
    btfix::StoreLines(lines);
    ASSERT_EQ(BuildBreakTin(), 0);
    btfix::ExpectConforming(lines, 100);
    // No TIN edge is a segment of two breaklines.
    std::set<std::pair<uint32_t, uint32_t>> seen;
    size_t twice = 0;
    for (const auto& l : btfix::Lines())
        for (size_t k = 0; k + 1 < l.size(); ++k)
            twice += !seen.insert({std::min(l[k], l[k + 1]), std::max(l[k], l[k + 1])}).second;
    EXPECT_EQ(twice, 0u);
}

}  // namespace
