// Splitting section paths where their segments meet: pair engines and the list driver,
// checked against exact line crossings (sympy) and dense arcs (shapely).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "hxad_test.h"
#include "ormesa/break_tin.h"
#include "ormesa/sections_intersect.h"

namespace {

// Builds short paths from literal segments, sends them through a pair engine or through
// IntersectSegmentList, and compares the pieces that come back. Node takes a fresh group number
// from SegmentIdCounter for each segment and the pieces keep it, which is how the list tests trace
// a piece to its segment. The tolerances are globals, so the fixture sets them before a test runs.
// Nodes gives an indexed view of a list whose nodes still belong to that list, so it must be read
// before FreeSegmentList.
constexpr double pi = std::numbers::pi;

// Bulge is the tangent of a quarter of the sweep: 0 is straight, 1 a half circle, and a positive
// value runs counter-clockwise from (x1, y1) to (x2, y2).
struct Seg {
    double x1, y1, x2, y2, bulge;
};

SegmentNode* Node(const Seg& s, uint32_t extraFlags = 0) {
    SegmentNode* n = NewSegmentNode();
    n->start[0] = s.x1, n->start[1] = s.y1, n->start[2] = s.bulge;
    n->end[0] = s.x2, n->end[1] = s.y2;
    n->bulge = s.bulge;
    // A bulge of any size other than 0 sets SegArc here, even 5e-7; TinyBulgeIsStraightInTheList
    // relies on that to see the flag cleared.
    n->flags = SegActive | (s.bulge != 0 ? SegArc : SegStraight) | extraFlags;
    n->group = SegmentIdCounter++;
    return n;
}

SegmentNode* List(const std::vector<Seg>& segs) {
    SegmentNode *head = nullptr, **tail = &head;
    // tail points at the link to fill next, so the order of segs is kept, group numbers rise along
    // the list, and an empty vector gives null.
    for (const Seg& s : segs) {
        *tail = Node(s);
        tail = &(*tail)->next;
    }
    return head;
}

std::vector<const SegmentNode*> Nodes(const SegmentNode* n) {
    std::vector<const SegmentNode*> out;
    for (; n; n = n->next) out.push_back(n);
    return out;
}

class Intersect : public ::testing::Test {
protected:
    void SetUp() override {
        hxtest::Host::Reset();
        // Cases with a 1e-9 offset count as contact at an end only because this tolerance is
        // larger than the offset.
        CoincidenceTolerance = 1e-8;
        CoordTolerance = 1e-12;
    }
    // Runs the pair engine that the list driver would choose.
    static int Pair(const Seg& a, const Seg& b, SegmentNode** pa, SegmentNode** pb) {
        SegmentNode *na = Node(a), *nb = Node(b);
        // Starting from -1 shows up an engine that returns without setting found, since the tests
        // expect 0 or 1.
        int found = -1;
        const int rc = a.bulge != 0 || b.bulge != 0 ? IntersectSegments(na, nb, &found, pa, pb)
                                                    : IntersectLineSegments(na, nb, &found, pa, pb);
        EXPECT_EQ(rc, 0);
        // The inputs are freed here while the pieces live on, so the caller has to free both piece
        // lists when found is set.
        FreeSegmentList(na);
        FreeSegmentList(nb);
        return found;
    }
};

TEST_F(Intersect, StraightPairs) {
    struct Case {
        Seg a, b;
        int found;
        size_t piecesA, piecesB;
    };
    // The last two rows differ in how b meets a at x = 1e-9. A b that starts there counts as
    // meeting a's end and nothing is split; a b that passes through is cut in two, while a stays
    // whole because its first piece would be only 1e-9 long.
    const Case cases[] = {
        {{0, 0, 4, 0, 0}, {4, 0, 4, 3, 0}, 0, 0, 0},     // end to end
        {{0, 0, 4, 0, 0}, {2, 0, 2, 3, 0}, 1, 2, 1},     // T: b starts on a
        {{0, 0, 4, 0, 0}, {2, 3, 2, 0, 0}, 1, 2, 1},     // T: b ends on a
        {{2, 0, 2, 3, 0}, {0, 0, 4, 0, 0}, 1, 1, 2},     // T: a starts on b
        {{0, 0, 4, 0, 0}, {1, 1, 3, -1, 0}, 1, 2, 2},    // proper crossing
        {{0, 0, 4, 0, 0}, {2, 0, 6, 0, 0}, 0, 0, 0},     // collinear overlap
        {{0, 0, 4, 0, 0}, {4, 0, 0, 0, 0}, 0, 0, 0},     // the same segment reversed
        {{0, 0, 4, 0, 0}, {0, 1, 4, 1, 0}, 0, 0, 0},     // parallel
        {{0, 0, 4, 0, 0}, {1e-9, 0, 1e-9, 3, 0}, 0, 0, 0},  // T within the tolerance of a's end
        {{0, 0, 4, 0, 0}, {1e-9, 1, 1e-9, -1, 0}, 1, 1, 2},  // crossing next to a's end
    };
    for (const Case& c : cases) {
        SegmentNode *pa = nullptr, *pb = nullptr;
        const int found = Pair(c.a, c.b, &pa, &pb);
        ASSERT_EQ(found, c.found) << c.b.x1 << " " << c.b.y1;
        if (!found) continue;
        EXPECT_EQ(Nodes(pa).size(), c.piecesA);
        EXPECT_EQ(Nodes(pb).size(), c.piecesB);
        // Each piece list runs from its member's start to its end without a gap.
        for (auto [pieces, s] : {std::pair{pa, c.a}, std::pair{pb, c.b}}) {
            const auto list = Nodes(pieces);
            EXPECT_EQ(list.front()->start[0], s.x1);
            EXPECT_EQ(list.back()->end[1], s.y2);
            for (size_t k = 1; k < list.size(); ++k) {
                // Exact equality is meant: neighbouring pieces must hold the same joint value, not
                // two roundings of it.
                EXPECT_EQ(list[k]->start[0], list[k - 1]->end[0]);
                EXPECT_EQ(list[k]->flags & SegNewRun, SegNewRun);
            }
        }
        FreeSegmentList(pa);
        FreeSegmentList(pb);
    }
}

TEST_F(Intersect, QuarterArcCrossedByALine) {
    // Counter-clockwise quarter circle of radius 1 about the origin from (1, 0) to (0, 1),
    // crossed at 30 degrees; then the same arc clockwise.
    for (const double sign : {1.0, -1.0}) {
        // A quarter circle sweeps pi/2, so its bulge is tan(pi/8), about 0.414; the sign turns the
        // same curve around.
        const double b = sign * std::tan(pi / 8);
        const Seg arc = sign > 0 ? Seg{1, 0, 0, 1, b} : Seg{0, 1, 1, 0, b};
        const double cx = std::cos(pi / 6), cy = std::sin(pi / 6);
        const Seg line{0, 0, 2 * cx, 2 * cy, 0};
        SegmentNode *pa = nullptr, *pb = nullptr;
        ASSERT_EQ(Pair(arc, line, &pa, &pb), 1);
        const auto arcs = Nodes(pa), lines = Nodes(pb);
        ASSERT_EQ(arcs.size(), 2u);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_NEAR(arcs[0]->end[0], cx, 1e-12);
        EXPECT_NEAR(arcs[0]->end[1], cy, 1e-12);
        EXPECT_EQ(lines[0]->end[0], arcs[0]->end[0]);
        // Counter-clockwise the arc goes from 0 to 30 degrees and then on to 90, so the pieces
        // sweep 30 and 60 degrees with bulges of about 0.132 and 0.268. Clockwise it starts at 90,
        // and the two sweeps change places.
        const double first = sign > 0 ? pi / 6 : pi / 3, second = pi / 2 - first;
        EXPECT_NEAR(arcs[0]->bulge, sign * std::tan(first / 4), 1e-12);
        EXPECT_NEAR(arcs[1]->bulge, sign * std::tan(second / 4), 1e-12);
        EXPECT_EQ(arcs[0]->start[2], arcs[0]->bulge);
        EXPECT_EQ(arcs[0]->end[2], 0.0);
        EXPECT_EQ(lines[1]->bulge, 0.0);
        FreeSegmentList(pa);
        FreeSegmentList(pb);
    }
}

TEST_F(Intersect, ContactsThatSplitNothing) {
    const double q = std::tan(pi / 8);
    struct Case {
        const char* what;
        Seg a, b;
    };
    // These pairs share a point, a circle or nothing, yet no piece may result. In the last row the
    // chord is 0.4 and the bulge 0.1, so the radius is 0.2 x 1.01 / 0.2 = 1.01 and the centre lies
    // at x = -0.01. The full circle therefore touches the line at x = 1, but the arc itself stays
    // near x = -1.
    const Case cases[] = {
        {"circles touching outside", {1, 0, -1, 0, 1}, {1, 0, 3, 0, -1}},
        {"circles touching inside", {2, 0, -2, 0, 1}, {2, 0, 0, 0, 1}},
        {"tangent line", {1, 0, -1, 0, 1}, {-2, -1, 2, -1, 0}},
        {"arcs on one circle", {1, 0, 0, 1, q}, {0.7071067811865476, 0.7071067811865476, -1, 0, std::tan(3 * pi / 16)}},
        {"arcs end to end", {1, 0, 0, 1, q}, {0, 1, 2, 1, -1}},
        {"circles apart", {1, 0, -1, 0, 1}, {5, 0, 7, 0, 1}},
        {"short arc far side", {-1, 0.2, -1, -0.2, 0.1}, {1, -1, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        SegmentNode *pa = nullptr, *pb = nullptr;
        EXPECT_EQ(Pair(c.a, c.b, &pa, &pb), 0) << c.what;
    }
    // An arc and a line meeting only end to end come back whole, with found set.
    SegmentNode *pa = nullptr, *pb = nullptr;
    // Unlike two straight segments or two arcs joined at their ends, this pair reports 1, so there
    // are piece lists to free although nothing was cut.
    ASSERT_EQ(Pair({1, 0, 0, 1, q}, {0, 1, 0, 3, 0}, &pa, &pb), 1);
    ASSERT_EQ(Nodes(pa).size(), 1u);
    ASSERT_EQ(Nodes(pb).size(), 1u);
    EXPECT_EQ(pa->bulge, q);
    EXPECT_EQ(pb->end[1], 3.0);
    FreeSegmentList(pa);
    FreeSegmentList(pb);
}

TEST_F(Intersect, LineEndingOnAnArcSplitsOnlyTheArc) {
    // Half circle of radius 1 about (1, 0) through (1, -1); a line ends on it at its middle.
    const Seg arc{0, 0, 2, 0, 1}, line{1, -3, 1, -1, 0};
    // Both orders are run because the arc can be either the first or the second member of the
    // pair.
    for (const bool arcFirst : {true, false}) {
        SegmentNode* head = arcFirst ? List({arc, line}) : List({line, arc});
        // The list passed in is given up: only the returned head is used and freed from here on.
        head = IntersectSegmentList(head);
        ASSERT_NE(head, nullptr);
        std::vector<const SegmentNode*> arcs, lines;
        for (const SegmentNode* n : Nodes(head)) (n->bulge != 0 ? arcs : lines).push_back(n);
        ASSERT_EQ(arcs.size(), 2u) << arcFirst;
        ASSERT_EQ(lines.size(), 1u) << arcFirst;
        EXPECT_NEAR(arcs[0]->end[0], 1, 1e-12);
        EXPECT_NEAR(arcs[0]->end[1], -1, 1e-12);
        // The half circle is cut at its middle, so both pieces sweep 90 degrees and the bulge
        // drops from 1 to about 0.414.
        EXPECT_NEAR(arcs[0]->bulge, std::tan(pi / 8), 1e-12);
        EXPECT_NEAR(arcs[1]->bulge, std::tan(pi / 8), 1e-12);
        EXPECT_EQ(lines[0]->end[1], -1.0);
        FreeSegmentList(head);
    }
}

TEST_F(Intersect, TinyBulgeIsStraightInTheList) {
    // With a half chord of 2 this bulge lifts the curve by only 2 x 5e-7 = 1e-6. The list driver
    // has to treat it as a line, cutting both segments at (2, 0) into four pieces.
    SegmentNode* head = List({{0, 0, 4, 0, 5e-7}, {2, -1, 2, 1, 0}});
    head = IntersectSegmentList(head);
    const auto list = Nodes(head);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0]->bulge, 0.0);
    EXPECT_EQ(list[0]->end[0], 2.0);
    EXPECT_EQ(list[0]->flags & SegArc, 0u);
    FreeSegmentList(head);
}

TEST_F(Intersect, ClosedRunFlagsFollowTheEnds) {
    SegmentNode* head = List({{0, 0, 4, 0, 0}, {4, 0, 0, 0, -0.5}});
    head->flags |= SegClosedFirst;
    head->next->flags |= SegClosedLast;
    // The vertical line meets the closed run twice, at (2, 0) on the straight side and at (2, -1)
    // on the arc, so both members of the run are cut in two.
    head->next->next = Node({2, -2, 2, 2, 0});
    head = IntersectSegmentList(head);
    const auto list = Nodes(head);
    std::map<uint32_t, std::vector<const SegmentNode*>> byGroup;
    for (const SegmentNode* n : list) byGroup[n->group].push_back(n);
    ASSERT_EQ(byGroup.size(), 3u);
    // The map sorts by group and Node numbers upwards, so the first two entries are the two
    // members of the closed run in path order.
    const auto& first = byGroup.begin()->second;
    const auto& second = std::next(byGroup.begin())->second;
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    // The opening flag must stay on the first piece and the closing flag move to the last; a copy
    // on every piece would make the run seem to start or end in its middle.
    EXPECT_EQ(first[0]->flags & SegClosedFirst, SegClosedFirst);
    EXPECT_EQ(first[1]->flags & SegClosedFirst, 0u);
    EXPECT_EQ(second[0]->flags & SegClosedLast, 0u);
    EXPECT_EQ(second[1]->flags & SegClosedLast, SegClosedLast);
    FreeSegmentList(head);
}

// Meeting points of every pair from the independent oracle.
struct OraclePoint {
    // Both indices count from 0 in the order of the segments given to Oracle.
    int i, j;
    double x, y;
};

std::vector<OraclePoint> Oracle(const std::vector<Seg>& segs) {
    const std::string in = std::string(HX_BINARY_DIR) + "/sections_oracle_in.txt";
    FILE* f = std::fopen(in.c_str(), "w");
    // Seventeen significant digits bring a double back unchanged, so the oracle works on the same
    // segments as the code under test.
    for (const Seg& s : segs) std::fprintf(f, "%.17g %.17g %.17g %.17g %.17g\n", s.x1, s.y1, s.x2, s.y2, s.bulge);
    std::fclose(f);
    const std::string cmd =
        "/usr/bin/python3 " + std::string(HX_SOURCE_DIR) + "/tests/sections/intersect_oracle.py < " + in;
    std::vector<OraclePoint> out;
    FILE* p = popen(cmd.c_str(), "r");
    OraclePoint o;
    while (p && std::fscanf(p, "%d %d %lf %lf", &o.i, &o.j, &o.x, &o.y) == 4) out.push_back(o);
    // If the process can't be started the result stays empty, which the caller turns into a
    // failure.
    if (p) pclose(p);
    std::remove(in.c_str());
    return out;
}

std::string Describe(const std::vector<const SegmentNode*>& list) {
    std::string text;
    char line[160];
    for (const SegmentNode* n : list) {
        std::snprintf(line, sizeof line, "\n  %.17g %.17g -> %.17g %.17g bulge %.17g", n->start[0], n->start[1],
                      n->end[0], n->end[1], n->bulge);
        text += line;
    }
    return text;
}

bool NearXY(const double* p, double x, double y, double tol) {
    return std::fabs(p[0] - x) < tol && std::fabs(p[1] - y) < tol;
}

TEST_F(Intersect, RandomPathsAgainstOracle) {
    // The fixed seed repeats the same paths on every run, so a reported round and segment can be
    // reproduced.
    std::mt19937 rng(20261219);
    std::uniform_real_distribution<double> coord(-10, 10), bulge(-1.6, 1.6);
    std::bernoulli_distribution isArc(0.5);
    for (int round = 0; round < 6; ++round) {
        std::vector<Seg> segs;
        for (int k = 0; k < 7; ++k) {
            double b = isArc(rng) ? bulge(rng) : 0.0;
            // At a bulge of 0.05 the radius is already about ten times the half chord; flatter
            // arcs are made straight to keep near-lines out of the comparison.
            if (std::fabs(b) < 0.05) b = 0;
            segs.push_back({coord(rng), coord(rng), coord(rng), coord(rng), b});
        }
        const std::vector<OraclePoint> truth = Oracle(segs);
        ASSERT_FALSE(truth.empty()) << "oracle gave nothing";
        // This must be read before List numbers its nodes: group minus firstGroup is then the
        // index in segs.
        const uint32_t firstGroup = SegmentIdCounter;
        SegmentNode* head = IntersectSegmentList(List(segs));
        ASSERT_NE(head, nullptr);
        std::vector<std::vector<const SegmentNode*>> pieces(segs.size());
        for (const SegmentNode* n : Nodes(head)) pieces[n->group - firstGroup].push_back(n);
        std::vector<size_t> crossings(segs.size(), 0);
        for (const OraclePoint& o : truth) {
            for (int m : {o.i, o.j}) {
                ++crossings[m];
                bool atJoint = false;
                // The end of the last piece is the segment's own end, not a cut, so it is left
                // out; writing k + 1 on the left also keeps an empty list from wrapping below
                // zero.
                for (size_t k = 0; k + 1 < pieces[m].size(); ++k)
                    atJoint = atJoint || NearXY(pieces[m][k]->end, o.x, o.y, 1e-5);
                EXPECT_TRUE(atJoint) << "round " << round << " segment " << m << " at " << o.x << " " << o.y << " ("
                                     << segs[m].x1 << " " << segs[m].y1 << " " << segs[m].x2 << " " << segs[m].y2
                                     << " " << segs[m].bulge << ")" << Describe(pieces[m]);
            }
        }
        for (size_t m = 0; m < segs.size(); ++m) {
            const auto& list = pieces[m];
            // Three meetings must give four pieces. This catches surplus cuts, which the joint
            // check above would pass.
            ASSERT_EQ(list.size(), crossings[m] + 1) << "round " << round << " segment " << m;
            EXPECT_EQ(list.front()->start[0], segs[m].x1);
            EXPECT_EQ(list.back()->end[1], segs[m].y2);
            // Arc pieces stay on the segment's circle and add up to its sweep.
            double sweep = 0;
            for (size_t k = 0; k < list.size(); ++k) {
                if (k) {
                    EXPECT_EQ(list[k]->start[0], list[k - 1]->end[0]);
                }
                sweep += 4 * std::atan(list[k]->bulge);
                if (segs[m].bulge == 0) continue;
                // ArcCentreFromBulge overwrites its first argument, turning start and bulge into
                // centre and radius, so it gets copies.
                double c[3] = {list[k]->start[0], list[k]->start[1], list[k]->bulge};
                double w[3] = {segs[m].x1, segs[m].y1, segs[m].bulge};
                ASSERT_TRUE(ArcCentreFromBulge(c, list[k]->end));
                const double end[2] = {segs[m].x2, segs[m].y2};
                ASSERT_TRUE(ArcCentreFromBulge(w, end));
                // The allowance grows with the radius, because a flat arc's centre is far away and
                // less sharply fixed by its end points: a radius of 99 allows 1e-5.
                EXPECT_NEAR(c[0], w[0], 1e-7 * (1 + w[2]));
                EXPECT_NEAR(c[2], w[2], 1e-7 * (1 + w[2]));
            }
            // Bulges don't add up but angles do, so each is turned back into a sweep of 4 x
            // atan(bulge) before summing; straight pieces add 0.
            EXPECT_NEAR(sweep, 4 * std::atan(segs[m].bulge), 1e-9);
        }
        FreeSegmentList(head);
    }
}

}  // namespace
