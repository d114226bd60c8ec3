// The txpane application: found and loaded on demand, "TXT" draws vectors, -3 returns the
// strokes as a list and -2 the text's box, for every justification.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "host/hst.h"

namespace {

// Links a new node behind the tail and moves the tail on to it. The tail is a reference, so
// successive calls build the list in argument order; the node is returned for its value to be
// filled in.
hst_resbuf* Node(hst_resbuf*& tail, int type) {
    hst_resbuf* node = hst_newrb(type);
    tail->rbnext = node;
    tail = node;
    return node;
}

hst_resbuf* Text(hst_resbuf*& tail, const char* text) {
    // An absent text still takes a nil node, so that the arguments after it keep their places.
    // Point does the same for a null point.
    if (!text) return Node(tail, RTNIL);
    hst_resbuf* node = Node(tail, RTSTR);
    // The string comes from the host's allocator, with one byte more for the terminating null,
    // because the list is later released by hst_relrb.
    node->resval.rstring = hst_strmalloc(static_cast<int>(std::strlen(text)) + 1);
    std::strcpy(node->resval.rstring, text);
    return node;
}

void Point(hst_resbuf*& tail, const double* point) {
    if (!point) {
        Node(tail, RTNIL);
        return;
    }
    std::memcpy(Node(tail, RT3DPOINT)->resval.rpoint, point, 3 * sizeof(double));
}

// Calls (TXT code justification p1 p2 height angle text); returns the status, result in *out.
int Txt(int code, const char* justification, const double* p1, const double* p2, double height,
        double angle, const char* text, hst_resbuf** out) {
    // The first node names the function to invoke and the arguments hang behind it. The tail
    // starts at this head, which stays at hand for the call and the release.
    hst_resbuf* head = hst_newrb(RTSTR);
    head->resval.rstring = hst_strmalloc(4);
    std::strcpy(head->resval.rstring, "TXT");
    hst_resbuf* tail = head;
    Node(tail, RTSHORT)->resval.rint = static_cast<int16_t>(code);
    Text(tail, justification);
    Point(tail, p1);
    Point(tail, p2);
    Node(tail, RTREAL)->resval.rreal = height;
    Node(tail, RTREAL)->resval.rreal = angle;
    Text(tail, text);
    *out = nullptr;
    int status = hst_invoke(head, out);
    // Only the request list is released here; a result in *out is left for the caller to release.
    hst_relrb(head);
    return status;
}

class Txpane : public ::testing::Test {
protected:
    void SetUp() override {
        dialogtest::ResetHost();
        // The search path is set after the reset, so that hst_findfile can find the built
        // txpane.dll.
        hxcore::SetSetting("SUPPORT", HX_OUT_DIR);
    }
    // Kept out of SetUp so that a test can call TXT before the application is loaded. A failed
    // ASSERT here returns from Load only; the calling test goes on.
    void Load() {
        char path[260];
        ASSERT_EQ(hst_findfile("txpane.dll", path), RTNORM);
        ASSERT_EQ(hst_xload(path), RTNORM);
    }
};

TEST_F(Txpane, FoundAndLoadedOnDemandThenDrawsVectors) {
    const double at[3] = {10, 20, 0};
    hst_resbuf* result = nullptr;
    EXPECT_NE(Txt(3, "L", at, nullptr, 6, 0, "A1", &result), RTNORM);  // not loaded yet
    hst_relrb(result);
    Load();
    ASSERT_EQ(Txt(3, "L", at, nullptr, 6, 0, "A1", &result), RTNORM);
    hst_relrb(result);
    std::vector<dialogtest::Vector> drawn = dialogtest::Vectors();
    // A positive code draws the strokes and is also their colour, 3 here.
    ASSERT_EQ(drawn.size(), 6u);  // "A" three strokes, "1" three strokes
    for (const dialogtest::Vector& v : drawn) EXPECT_EQ(v.color, 3);
    EXPECT_DOUBLE_EQ(drawn[0].from[0], 10);  // "A" starts at its lower left corner
    EXPECT_DOUBLE_EQ(drawn[0].from[1], 20);
    // At height 6 the scale is 1, so the first stroke of "A" rises by 2 and 6 font units: from
    // 10,20 to 12,26.
    EXPECT_DOUBLE_EQ(drawn[0].to[0], 12);
    EXPECT_DOUBLE_EQ(drawn[0].to[1], 26);
}

TEST_F(Txpane, StrokeListHasOneGroupPerSegment) {
    Load();
    const double at[3] = {10, 20, 5};
    hst_resbuf* list = nullptr;
    ASSERT_EQ(Txt(-3, "L", at, nullptr, 3, 0, "A1 -", &list), RTNORM);
    int segments = 0;
    // A segment takes four nodes: list begin, start point, end point, list end. The step therefore
    // skips four links, and the checks in the body run before it follows them.
    for (hst_resbuf* n = list; n; n = n->rbnext->rbnext->rbnext->rbnext, ++segments) {
        ASSERT_EQ(n->restype, RTLB);
        ASSERT_EQ(n->rbnext->restype, RT3DPOINT);
        ASSERT_EQ(n->rbnext->rbnext->restype, RT3DPOINT);
        ASSERT_EQ(n->rbnext->rbnext->rbnext->restype, RTLE);
        // The strokes keep the z of the insertion point.
        EXPECT_DOUBLE_EQ(n->rbnext->resval.rpoint[2], 5);
    }
    EXPECT_EQ(segments, 7);  // "A" 3, "1" 3, blank 0, "-" 1
    EXPECT_DOUBLE_EQ(list->rbnext->resval.rpoint[0], 10);
    // Height 3 halves the font's 6 units, so the apex lies at 20 + 3.
    EXPECT_DOUBLE_EQ(list->rbnext->rbnext->resval.rpoint[1], 23);  // apex of "A" at half scale
    hst_relrb(list);
    // With -3 the strokes are returned instead of drawn.
    EXPECT_TRUE(dialogtest::Vectors().empty());
}

TEST_F(Txpane, BoxFollowsTheJustification) {
    Load();
    // With the second point 20 units away, "A" scales both ways: 20 / 10 = 2, so the height grows
    // from 6 to 12. "F" stretches only the width to 20 and keeps the height 6.
    const double origin[3] = {0, 0, 0}, end[3] = {20, 0, 0};
    // "AB" is 10 font units wide and 6 high; height 6 draws it at scale 1.
    struct Case {
        const char* justification;
        const double* second;
        double angle;
        // The corners are those of the text, not sorted by size: turned by a quarter, the corner
        // 10,6 lands at -6,10, so x2 is less than x1. "M" centres both ways, giving -5,-3 to 5,3.
        double x1, y1, x2, y2;
    } const cases[] = {
        {"L", nullptr, 0, 0, 0, 10, 6},     {"C", nullptr, 0, -5, 0, 5, 6},
        {"R", nullptr, 0, -10, 0, 0, 6},    {"M", nullptr, 0, -5, -3, 5, 3},
        {"TL", nullptr, 0, 0, -6, 10, 0},   {"MR", nullptr, 0, -10, -3, 0, 3},
        {"bc", nullptr, 0, -5, 0, 5, 6},    {"A", end, 0, 0, 0, 20, 12},
        {"F", end, 0, 0, 0, 20, 6},         {"L", nullptr, std::numbers::pi / 2, 0, 0, -6, 10},
        {"A", nullptr, 0, 0, 0, 10, 6},  // aligned without a second point: left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.justification);
        hst_resbuf* box = nullptr;
        ASSERT_EQ(Txt(-2, c.justification, origin, c.second, 6, c.angle, "AB", &box), RTNORM);
        ASSERT_NE(box, nullptr);
        ASSERT_NE(box->rbnext, nullptr);
        // The tolerance is for the turned case, where the cosine of pi / 2 in floating point is
        // not exactly zero.
        EXPECT_NEAR(box->resval.rpoint[0], c.x1, 1e-12);
        EXPECT_NEAR(box->resval.rpoint[1], c.y1, 1e-12);
        EXPECT_NEAR(box->rbnext->resval.rpoint[0], c.x2, 1e-12);
        EXPECT_NEAR(box->rbnext->resval.rpoint[1], c.y2, 1e-12);
        hst_relrb(box);
    }
}

// Only the code is passed; the justification and everything behind it are left out, and the call
// has to fail rather than use defaults.
TEST_F(Txpane, MissingArgumentsAreAnError) {
    Load();
    hst_resbuf* head = hst_newrb(RTSTR);
    head->resval.rstring = hst_strmalloc(4);
    std::strcpy(head->resval.rstring, "TXT");
    head->rbnext = hst_newrb(RTSHORT);
    hst_resbuf* result = nullptr;
    EXPECT_NE(hst_invoke(head, &result), RTNORM);
    hst_relrb(result);
    hst_relrb(head);
}

}  // namespace
