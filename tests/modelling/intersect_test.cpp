// Plan intersection of two segments: the table of meeting cases.
#include <gtest/gtest.h>

#include "ormesa/break_tin.h"
#include "ormesa/intersect.h"

namespace {

// Runs IntersectSegments2D over a table of segment pairs and checks the result, the case code, the
// meeting point and the heights of both segments there. Classify derives the line terms of A that
// the function expects beside the end points. A separate test covers the second output point,
// which marks the end of an overlap. CoordTolerance is a global, so each test sets it before
// calling.
struct Case {
    const char* name;
    double a0[3], a1[3], b0[3], b1[3];
    // Changes how a start of B inside A is reported: the same geometry gives result 4 with tag 0
    // and 6 with tag 2.
    int startTag;
    int result, code;
    double px, py, pz, zb;  // checked when result is not 0 (zb only for 2, 4, 6)
};

int Classify(const Case& c, double* p, double* zb, double* q, int* code) {
    const double dx = c.a1[0] - c.a0[0], dy = c.a1[1] - c.a0[1];
    // The negated start of A goes in with y before x, then its direction and squared length. These
    // must describe the same A as the end points passed after them.
    return IntersectSegments2D(-c.a0[1], -c.a0[0], dx, dy, dx * dx + dy * dy, p, zb, q, c.a0, c.a1,
                               c.b0, c.b1, c.startTag, code);
}

TEST(IntersectSegments2D, CasesTable) {
    CoordTolerance = 1e-12;
    // A is the same in every row and its z is 2x, so pz is twice px. In the first row B crosses at
    // x = 2, halfway along both: A gives 4, and B, rising from 10 to 20, gives 15.
    const Case cases[] = {
        {"right-angle crossing", {0, 0, 0}, {4, 0, 8}, {2, -1, 10}, {2, 1, 20}, 0, 6, 11, 2, 0, 4, 15},
        {"B starts inside A", {0, 0, 0}, {4, 0, 8}, {1, 0, 5}, {1, 3, 9}, 0, 4, 7, 1, 0, 2, 5},
        {"B starts inside A, tag 2", {0, 0, 0}, {4, 0, 8}, {1, 0, 5}, {1, 3, 9}, 2, 6, 7, 1, 0, 2, 5},
        {"B ends inside A", {0, 0, 0}, {4, 0, 8}, {1, 3, 9}, {3, 0, 5}, 0, 6, 8, 3, 0, 6, 5},
        // Collinear continuation at A1 is a shared end point (B does not run back along A).
        {"B continues A beyond A1", {0, 0, 0}, {4, 0, 8}, {4, 0, 1}, {6, 0, 1}, 0, 2, 3, 4, 0, 8, 1},
        {"B runs back along A from A1", {0, 0, 0}, {4, 0, 8}, {4, 0, 1}, {2, 0, 1}, 0, -1, 5, 2, 0, 4, 0},
        {"B along the middle of A", {0, 0, 0}, {4, 0, 8}, {3, 0, 1}, {1, 0, 1}, 0, -1, 5, 1, 0, 2, 0},
        {"B reversed copy of A", {0, 0, 0}, {4, 0, 8}, {4, 0, 1}, {0, 0, 1}, 0, -1, 6, 0, 0, 0, 0},
        {"B covers A", {0, 0, 0}, {4, 0, 8}, {-1, 0, 1}, {5, 0, 1}, 0, -1, 6, 0, 0, 0, 0},
        {"shared A0 = B0", {0, 0, 0}, {4, 0, 8}, {0, 0, 3}, {-1, 2, 3}, 0, 2, 1, 0, 0, 0, 3},
        {"shared A0 = B1", {0, 0, 0}, {4, 0, 8}, {-1, 2, 3}, {0, 0, 7}, 0, 2, 2, 0, 0, 0, 7},
        {"shared A1 = B0", {0, 0, 0}, {4, 0, 8}, {4, 0, 3}, {5, 2, 3}, 0, 2, 3, 4, 0, 8, 3},
        {"shared A1 = B1", {0, 0, 0}, {4, 0, 8}, {5, 2, 3}, {4, 0, 7}, 0, 2, 4, 4, 0, 8, 7},
        {"crossing the line at A0", {0, 0, 0}, {4, 0, 8}, {0, -1, 2}, {0, 1, 2}, 0, 6, 9, 0, 0, 0, 2},
        {"crossing the line at A1", {0, 0, 0}, {4, 0, 8}, {4, -1, 2}, {4, 1, 2}, 0, 6, 10, 4, 0, 8, 2},
        {"crossing the line beyond A", {0, 0, 0}, {4, 0, 8}, {5, -1, 2}, {5, 1, 2}, 0, 0, 0, 0, 0, 0, 0},
        {"same side", {0, 0, 0}, {4, 0, 8}, {1, 1, 2}, {3, 2, 2}, 0, 0, 0, 0, 0, 0, 0},
        {"within tolerance of the line", {0, 0, 0}, {4, 0, 8}, {2, 1e-14, 5}, {2, 3, 9}, 0, 4, 7, 2, 1e-14, 4, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No row expects -99, so an output that is compared but was never written fails.
        double p[3] = {-99, -99, -99}, q[3] = {-99, -99, -99}, zb = -99;
        int code = -1;
        const int result = Classify(c, p, &zb, q, &code);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(code, c.code);
        // Without a meeting there is no point to compare, and rows with code 6, where B covers all
        // of A, check only result and code.
        if (result == 0 || c.code == 6) continue;
        EXPECT_DOUBLE_EQ(p[0], c.px);
        // The last row starts B 1e-14 off the line, so y is compared within the tolerance instead
        // of exactly.
        EXPECT_NEAR(p[1], c.py, 1e-12);
        EXPECT_DOUBLE_EQ(p[2], c.pz);
        if (result != -1) {
            EXPECT_DOUBLE_EQ(zb, c.zb);
        }
    }
}

TEST(IntersectSegments2D, OverlapGivesStretchInDirectionOfA) {
    CoordTolerance = 1e-12;
    // A spans x 0 to 10 and B 7 to 12, so the shared stretch runs from B's start at 7 to A's end
    // at 10.
    const double a0[3] = {0, 0, 0}, a1[3] = {10, 0, 10}, b0[3] = {7, 0, 0}, b1[3] = {12, 0, 0};
    double p[3], q[3], zb = 0;
    int code = 0;
    EXPECT_EQ(IntersectSegments2D(0, 0, 10, 0, 100, p, &zb, q, a0, a1, b0, b1, 0, &code), -1);
    EXPECT_EQ(code, 5);
    EXPECT_EQ(p[0], 7);
    EXPECT_EQ(p[2], 7);  // A's z at the stretch start
    EXPECT_EQ(q[0], 10);
}

}  // namespace
