// Section path nodes, point arrays and arc angles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <array>
#include <cstring>
#include <numbers>
#include <vector>

#include "hxad_test.h"
#include "ormesa/sections_points.h"
#include "ormesa/sections_segments.h"

namespace {

// A vertex node at (x, y) carrying `bulge`, as a polyline reader makes it.
SegmentNode* Vertex(double x, double y, double bulge, uint32_t flags) {
    SegmentNode* n = NewSegmentNode();
    n->start[0] = x;
    n->start[1] = y;
    // The third coordinate of start holds the bulge, not a height, and SegmentsFromVertices
    // carries it on into the end of the segment before.
    n->start[2] = bulge;
    n->bulge = bulge;
    n->flags = flags | SegActive | (bulge != 0 ? SegArc : SegStraight);
    // Each node takes the next value of a global counter, so tests compare group numbers with a
    // reading of the counter and not with constants.
    n->group = SegmentIdCounter++;
    return n;
}

// Links vertex nodes made from {x, y, bulge} triples into a list.
SegmentNode* Polyline(const std::vector<std::array<double, 3>>& vertices) {
    // head is still null when the first vertex is made, so that node alone gets SegNewRun.
    SegmentNode *head = nullptr, **tail = &head;
    for (const auto& v : vertices) {
        *tail = Vertex(v[0], v[1], v[2], head ? 0 : SegNewRun);
        tail = &(*tail)->next;
    }
    return head;
}

int Length(const SegmentNode* n) {
    int k = 0;
    for (; n; n = n->next) ++k;
    return k;
}

TEST(SegmentNodes, VerticesBecomeSegments) {
    SegmentNode* one = Polyline({{1, 2, 0}});
    // One vertex makes no segment: the node stays in the list and its end stays zero.
    SegmentsFromVertices(one);
    EXPECT_EQ(Length(one), 1);
    EXPECT_EQ(one->end[0], 0.0);
    FreeSegmentList(one);

    SegmentNode* list = Polyline({{0, 0, 0}, {2, 0, 0.5}, {2, 3, 0}});
    SegmentsFromVertices(list);
    // Three vertices give two segments, since each node takes its end from the next vertex and the
    // last node is dropped.
    ASSERT_EQ(Length(list), 2);
    EXPECT_EQ(list->end[0], 2.0);
    EXPECT_EQ(list->end[2], 0.5);  // the next segment's bulge rides along
    EXPECT_EQ(list->next->end[1], 3.0);
    FreeSegmentList(list);
    FreeSegmentList(nullptr);
}

TEST(SegmentNodes, ClosingARun) {
    // Open run whose last vertex differs from its first in the last digit: stays unmarked.
    SegmentNode* open = Polyline({{0, 0, 0}, {4, 0, 0}, {std::nextafter(0.0, 1.0), 0, 0}});
    SegmentsFromVertices(open);
    // With 0 as second argument nothing is appended; the run is marked closed if its ends match
    // exactly, and even the smallest positive double against 0 does not match.
    CloseSectionRun(open, 0);
    EXPECT_EQ(open->flags & SegClosedFirst, 0u);
    EXPECT_EQ(open->next->flags & SegClosedLast, 0u);
    FreeSegmentList(open);

    SegmentNode* ring = Polyline({{0, 0, 0}, {4, 0, 0}, {0, 0, 0}});
    SegmentsFromVertices(ring);
    CloseSectionRun(ring, 0);
    EXPECT_NE(ring->flags & SegClosedFirst, 0u);
    EXPECT_NE(ring->next->flags & SegClosedLast, 0u);
    EXPECT_EQ(Length(ring), 2);
    FreeSegmentList(ring);

    SegmentNode* single = Polyline({{0, 0, 0}});
    // A lone node is left unmarked and gains no closing segment, whichever mode is asked for.
    CloseSectionRun(single, 1);
    CloseSectionRun(single, 0);
    EXPECT_EQ(Length(single), 1);
    EXPECT_EQ(single->flags & (SegClosedFirst | SegClosedLast), 0u);
    FreeSegmentList(single);
}

TEST(SegmentNodes, ClosingSegmentAfterAnArc) {
    // (0,0) straight to (4,0), arc to (4,4), last vertex bulge 0: the closing segment is
    // straight and, following an arc, starts no new run.
    SegmentNode* list = Polyline({{0, 0, 0}, {4, 0, 0.4}, {4, 4, 0}});
    SegmentsFromVertices(list);
    // Read before the call, because the closing node takes this value as its group and moves the
    // counter on by one.
    const uint32_t before = SegmentIdCounter;
    CloseSectionRun(list, 1);
    ASSERT_EQ(Length(list), 3);
    const SegmentNode* closing = list->next->next;
    EXPECT_EQ(closing->flags, SegActive | SegStraight | SegClosedLast);
    EXPECT_EQ(closing->group, before);
    EXPECT_EQ(SegmentIdCounter, before + 1);
    EXPECT_EQ(closing->start[0], 4.0);
    EXPECT_EQ(closing->start[1], 4.0);
    EXPECT_EQ(closing->end[0], 0.0);
    EXPECT_EQ(closing->end[2], 0.0);
    EXPECT_NE(list->flags & SegClosedFirst, 0u);
    FreeSegmentList(list);

    // After a straight segment, with the last vertex's bulge: an arc starting a new run.
    SegmentNode* arc = Polyline({{0, 0, 0}, {4, 0, 0}, {4, 4, -0.25}});
    SegmentsFromVertices(arc);
    // The last vertex node is already gone, so its bulge of -0.25 survives in end[2] of the last
    // segment, and the closing arc gets it from the list.
    CloseSectionRun(arc, 1);
    ASSERT_EQ(Length(arc), 3);
    const SegmentNode* back = arc->next->next;
    EXPECT_EQ(back->flags, SegActive | SegArc | SegNewRun | SegClosedLast);
    EXPECT_EQ(back->bulge, -0.25);
    FreeSegmentList(arc);
}

TEST(SegmentNodes, FreesAttachedRecordsAndCrossings) {
    SegmentNode* n = NewSegmentNode();
    for (int k = 0; k < 3; ++k) {
        auto* a = static_cast<SegmentAttachment*>(std::malloc(sizeof(SegmentAttachment) + 16));
        // Pushing at the front relies on NewSegmentNode leaving attached null, which ends the
        // chain of three.
        a->next = n->attached;
        n->attached = a;
    }
    auto* c = static_cast<SegmentCrossing*>(std::malloc(sizeof(SegmentCrossing)));
    // The point is a block of its own, so it has to be released before the crossing that refers to
    // it.
    c->point = static_cast<double*>(std::calloc(3, sizeof(double)));
    c->next = nullptr;
    n->crossings = c;
    FreeSegmentList(n);  // leaks show under the sanitizer build
}

TEST(SegmentNodes, ArcCentreFromBulge) {
    struct Case {
        double x1, y1, bulge, x2, y2;
    };
    // Half circle, quarter arcs both ways, a long chord with a small bulge.
    for (const Case& c : {Case{0, 0, 1, 2, 0}, Case{1, 0, std::tan(std::numbers::pi / 8), 0, 1},
                          Case{1, 0, -std::tan(std::numbers::pi / 8), 0, -1}, Case{-3, 5, 0.01, 200, -40},
                          Case{0, 0, 3.5, 0, 2}}) {
        // The array works both ways: start x, y and bulge go in, centre x, y and radius come out.
        double io[3] = {c.x1, c.y1, c.bulge};
        const double end[2] = {c.x2, c.y2};
        ASSERT_NE(ArcCentreFromBulge(io, end), 0);
        // Independent check: the centre lies on the chord's bisector at the distance the
        // included angle 4 atan(b) gives; its side follows the bulge's sign.
        const double theta = 4 * std::atan(c.bulge), half = std::hypot(c.x2 - c.x1, c.y2 - c.y1) / 2;
        // For the quarter arc from (1,0) to (0,1), theta is pi/2 and half the chord is about
        // 0.707, which divided by sin(pi/4) gives radius 1.
        const double r = half / std::fabs(std::sin(theta / 2));
        EXPECT_NEAR(io[2], r, 1e-9 * r);
        EXPECT_NEAR(std::hypot(c.x2 - io[0], c.y2 - io[1]), r, 1e-9 * r);
        // Positive when the centre lies left of the chord. The quarter arc from (1,0) to (0,1)
        // about the origin gives 1. Past a half circle the centre changes sides, and at bulge 1 or
        // -1 it sits on the chord, so neither branch tests it.
        const double cross = (c.x2 - c.x1) * (io[1] - c.y1) - (c.y2 - c.y1) * (io[0] - c.x1);
        if (std::fabs(c.bulge) < 1) {
            EXPECT_GT(cross * c.bulge, 0);
        } else if (std::fabs(c.bulge) > 1) {
            EXPECT_LT(cross * c.bulge, 0);
        }
    }
    double half[3] = {0, 0, 1};
    const double e[2] = {2, 0};
    ASSERT_EQ(ArcCentreFromBulge(half, e), 1);
    EXPECT_NEAR(half[0], 1, 1e-15);
    EXPECT_NEAR(half[1], 0, 1e-15);
    EXPECT_NEAR(half[2], 1, 1e-15);

    // A zero bulge or a chord of no length defines no circle: the call returns 0 and leaves the
    // third value as it was.
    double flat[3] = {0, 0, 0}, nochord[3] = {1, 1, 0.5};
    const double same[2] = {1, 1};
    EXPECT_EQ(ArcCentreFromBulge(flat, e), 0);
    EXPECT_EQ(flat[2], 0.0);
    EXPECT_EQ(ArcCentreFromBulge(nochord, same), 0);
    EXPECT_EQ(nochord[2], 0.5);
}

TEST(SegmentNodes, ArcWorkOfANode) {
    SegmentNode* arc = Polyline({{0, 0, 1}, {2, 0, 0}});
    SegmentsFromVertices(arc);
    ArcWork w;
    // Filling the record with a nonzero pattern makes a field that SegmentToArc fails to set stand
    // out from a real zero.
    std::memset(&w, 0x5a, sizeof w);
    SegmentToArc(arc, &w);
    EXPECT_EQ(w.kind, SegArc);
    EXPECT_NEAR(w.centre[0], 1, 1e-15);
    EXPECT_NEAR(w.radius, 1, 1e-15);
    EXPECT_EQ(w.bulge, 1.0);
    EXPECT_EQ(w.end[0], 2.0);

    arc->bulge = 0;
    arc->flags = SegStraight | SegActive;
    // w still holds the arc's centre and radius of 1, so the zeros below show that a straight
    // segment clears them.
    SegmentToArc(arc, &w);
    EXPECT_EQ(w.kind, SegStraight);
    EXPECT_EQ(w.centre[0], 0.0);
    EXPECT_EQ(w.radius, 0.0);

    arc->flags = SegWholeCircle;
    arc->centre[0] = 7;
    arc->radius = 3;
    // For a whole circle the centre and radius come from the node itself, while start and end are
    // zeroed even though the node's own end is still at x = 2.
    SegmentToArc(arc, &w);
    EXPECT_EQ(w.kind, SegWholeCircle);
    EXPECT_EQ(w.centre[0], 7.0);
    EXPECT_EQ(w.radius, 3.0);
    EXPECT_EQ(w.start[0], 0.0);
    EXPECT_EQ(w.end[0], 0.0);
    FreeSegmentList(arc);
}

TEST(SegmentNodes, RotateAndNames) {
    double x = 9, y = 9;
    // The two pairs multiply like complex numbers: x = 0*1 - 1*0 = 0 and y = 0*0 + 1*1 = 1, which
    // is why swapping them below gives the same result.
    RotateVector(0, 1, 1, 0, &x, &y);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 1.0);
    RotateVector(1, 0, 0, 1, &x, &y);  // pairs in either order
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 1.0);

    NameListRecord second{"Om_Axes", nullptr}, first{"grid", &second};
    // The match ignores case and has to go past the first node to reach "Om_Axes".
    EXPECT_EQ(FindNameInList("OM_AXES", &first), 1);
    EXPECT_EQ(FindNameInList("om_text", &first), 0);
    EXPECT_EQ(FindNameInList("grid", nullptr), 0);
}

TEST(PointArrays, GrowInBlocks) {
    hxtest::Host::Reset();
    double* array = nullptr;
    uint32_t count = 0, capacity = 0;
    // One point more than a block of 1000 forces a single growth, to 2000.
    for (int k = 0; k < 1001; ++k) {
        const double p[3] = {double(k), -double(k), 0.5};
        ASSERT_EQ(AppendPoint(p, &array, &count, &capacity), 0);
        if (k == 0) {
            EXPECT_EQ(capacity, 1000u);
        }
    }
    EXPECT_EQ(count, 1001u);
    EXPECT_EQ(capacity, 2000u);
    EXPECT_EQ(array[3 * 1000], 1000.0);
    // Points lie three doubles apart. Index 999 is the last of the first block, so its value shows
    // that growing kept the old contents.
    EXPECT_EQ(array[3 * 999 + 1], -999.0);
    std::free(array);
}

TEST(PointArrays, AngleAboutCentreAndLargerAbs) {
    constexpr double pi = std::numbers::pi;
    SegmentNode s{};
    s.centre[0] = 3;
    // A centre away from the origin exposes an angle measured without subtracting it.
    s.centre[1] = -2;
    struct Case {
        double dx, dy, angle;
    };
    for (const Case& c : {Case{0, 1, pi / 2}, Case{-1, 0, pi}, Case{0, -1, 3 * pi / 2}, Case{0, 0, 0},
                          Case{1, 0, 0}, Case{1, -1, 7 * pi / 4}, Case{-2, 2, 3 * pi / 4}}) {
        const double p[3] = {3 + c.dx, -2 + c.dy, 0};
        // Angles run from 0 up to 2 pi, so (1,-1) gives 7 pi/4 and not -pi/4, and a point on the
        // centre gives 0.
        EXPECT_NEAR(AngleAboutCentre(p, &s), c.angle, 1e-15) << c.dx << " " << c.dy;
    }
    // The result is the magnitude, not the signed argument: -3 and 2 give 3.
    EXPECT_EQ(LargerAbs(-3, 2), 3.0);
    EXPECT_EQ(LargerAbs(1, -4), 4.0);
    EXPECT_EQ(LargerAbs(-2, 2), 2.0);
}

}  // namespace
