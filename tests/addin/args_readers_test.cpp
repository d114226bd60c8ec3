// Argument readers: conversions of every accepted node type, the run of numbers of a point,
// bounded text copies and FindResbuf.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ormesa/args.h"

namespace {

// A chain of nodes owned by the test.
struct Chain {
    std::vector<hst_resbuf> nodes;
    // Links are set only after the vector is in its final place, because each rbnext points into
    // its storage. A copied Chain would still link to the first one's nodes. The last node keeps
    // its own rbnext, null from the builders below.
    explicit Chain(std::vector<hst_resbuf> n) : nodes(std::move(n)) {
        for (size_t i = 0; i + 1 < nodes.size(); ++i) nodes[i].rbnext = &nodes[i + 1];
    }
    hst_resbuf* first() { return &nodes[0]; }
};

hst_resbuf Short(int16_t v) {
    hst_resbuf n{};
    n.restype = RTSHORT;
    n.resval.rint = v;
    return n;
}
hst_resbuf Long(int32_t v) {
    hst_resbuf n{};
    n.restype = RTLONG;
    n.resval.rlong = v;
    return n;
}
// RTANG nodes carry their value in the same rreal field, so the type is a parameter.
hst_resbuf Real(double v, int16_t type = RTREAL) {
    hst_resbuf n{};
    n.restype = type;
    n.resval.rreal = v;
    return n;
}
// The node borrows the text, so it must outlive the node; the cast only fits the non-const rstring
// field.
hst_resbuf Str(const char* v) {
    hst_resbuf n{};
    n.restype = RTSTR;
    n.resval.rstring = const_cast<char*>(v);
    return n;
}
hst_resbuf Of(int16_t type) {
    hst_resbuf n{};
    n.restype = type;
    return n;
}

}  // namespace

// Reals lose their fraction towards zero, and reals or text beyond the range stop at its limits. A
// long read as a short wraps instead: 70000 - 65536 = 4464. Text gives its leading number, or 0
// with success when it has none.
TEST(ArgReaders, ShortAndLongConversions) {
    struct Case {
        hst_resbuf node;
        int result;
        int16_t s;
        int32_t l;
    } cases[] = {
        {Short(-7), 0, -7, -7},
        {Real(-2.7), 0, -2, -2},
        {Real(2.7, RTANG), 0, 2, 2},
        {Long(70000), 0, 4464, 70000},
        {Str("12abc"), 0, 12, 12},
        {Str("abc"), 0, 0, 0},
        {Str("99999999999999999999"), 0, 32767, 2147483647},
        {Str("-99999999999"), 0, -32768, -2147483647 - 1},
        {Real(1e300), 0, 32767, 2147483647},
        {Real(-1e300), 0, -32768, -2147483647 - 1},
        {Of(RTPOINT), -1, 55, 55},
    };
    for (const Case& c : cases) {
        // The refused RTPOINT row expects 55 back, which shows that a failed read leaves the
        // output untouched.
        int16_t s = 55;
        int32_t l = 55;
        EXPECT_EQ(ArgShort(&c.node, &s), c.result);
        EXPECT_EQ(ArgLong(&c.node, &l), c.result);
        EXPECT_EQ(s, c.s);
        EXPECT_EQ(l, c.l);
    }
    int16_t s = 5;
    EXPECT_EQ(ArgShort(nullptr, &s), -1);
    EXPECT_EQ(s, 5);
}

TEST(ArgReaders, RealConversions) {
    struct Case {
        hst_resbuf node;
        int result;
        double v;
    } cases[] = {
        {Real(2.5), 0, 2.5}, {Real(-1.25, RTANG), 0, -1.25}, {Short(3), 0, 3},
        {Long(-100000), 0, -100000}, {Str("1.5e3x"), 0, 1500}, {Of(RTENAME), -1, 9},
    };
    for (const Case& c : cases) {
        double v = 9;
        EXPECT_EQ(ArgReal(&c.node, &v), c.result);
        EXPECT_EQ(v, c.v);
    }
}

TEST(ArgReaders, PointFromNodesOrRuns) {
    double p[3] = {7, 7, 7};
    // Two numbers are enough for a point; the third coordinate keeps the caller's 7.
    Chain two({Real(1), Short(2)});
    EXPECT_EQ(ArgPoint(two.first(), p), 0);
    EXPECT_EQ(p[0], 1);
    EXPECT_EQ(p[1], 2);
    EXPECT_EQ(p[2], 7);

    double q[3] = {7, 7, 7};
    // The text node ends the run after one number. The call still succeeds, q[1] stays 7 and the
    // real behind the text is not reached.
    Chain broken({Long(1), Str("x"), Real(3)});
    EXPECT_EQ(ArgPoint(broken.first(), q), 0);
    EXPECT_EQ(q[0], 1);
    EXPECT_EQ(q[1], 7);

    double r[3] = {0, 0, 0};
    // The run stops at three numbers, so the fourth node is never written past the end of r.
    Chain four({Real(1), Real(2), Real(3, RTANG), Real(4)});
    EXPECT_EQ(ArgPoint(four.first(), r), 0);
    EXPECT_EQ(r[2], 3);

    // A point node brings all its coordinates itself, replacing the 1, 2, 3 left in r.
    hst_resbuf pt = Of(RT3DPOINT);
    pt.resval.rpoint[0] = 4;
    pt.resval.rpoint[1] = 5;
    pt.resval.rpoint[2] = 6;
    EXPECT_EQ(ArgPoint(&pt, r), 0);
    EXPECT_EQ(r[0], 4);
    EXPECT_EQ(r[2], 6);

    // Text is refused here although the scalar readers accept it, and r keeps the 4 from the point
    // node.
    hst_resbuf text = Str("1,2");
    EXPECT_EQ(ArgPoint(&text, r), -1);
    EXPECT_EQ(ArgPoint(nullptr, r), -1);
    EXPECT_EQ(r[0], 4);
}

TEST(ArgReaders, StringIsCutToTheBuffer) {
    hst_resbuf node = Str("abcdefghijklmnopqrst");  // 20 characters
    // Sixteen bytes hold 15 characters and the terminator, so the copy ends at "o".
    char buffer[16];
    EXPECT_EQ(ArgString(&node, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "abcdefghijklmno");
    // With room for the terminator alone, the 'x' must give way to an empty string.
    char one[1] = {'x'};
    EXPECT_EQ(ArgString(&node, one, 1), 0);
    EXPECT_STREQ(one, "");
    EXPECT_EQ(ArgString(nullptr, buffer, sizeof buffer), -1);
    hst_resbuf num = Real(1);
    EXPECT_EQ(ArgString(&num, buffer, sizeof buffer), -1);
}

TEST(ArgReaders, SelectionSetsAndEntityNames) {
    for (int16_t type : {RTPICKS, RTENAME}) {
        hst_resbuf node = Of(type);
        node.resval.rlname[0] = 11;
        node.resval.rlname[1] = 22;
        hst_name set = {0, 0};
        EXPECT_EQ(ArgSelSet(&node, set), 0);
        EXPECT_EQ(set[0], 11);
        EXPECT_EQ(set[1], 22);
    }
    hst_resbuf node = Short(1);
    hst_name set = {5, 5};
    EXPECT_EQ(ArgSelSet(&node, set), -1);
    EXPECT_EQ(ArgSelSet(nullptr, set), -1);
    EXPECT_EQ(set[0], 5);
}

TEST(ArgReaders, TypeNamesAndFindResbuf) {
    EXPECT_STREQ(ResultTypeName(RTPOINT), "2D POINT");
    EXPECT_STREQ(ResultTypeName(RTDOTE), "DOTTED PAIR");
    // A type without a name gives an empty string, not null.
    EXPECT_STREQ(ResultTypeName(RTDXF0), "");
    EXPECT_EQ(ArgTypeError(RTDXF0, "short"), -1);

    // The comparisons below are on addresses: the search returns the node within the chain, the
    // first match from where it starts. Starting at the third node therefore finds "b", not "a".
    Chain list({Short(1), Str("a"), Of(-1), Str("b")});
    EXPECT_EQ(FindResbuf(list.first(), RTSTR), &list.nodes[1]);
    EXPECT_EQ(FindResbuf(list.first(), -1), &list.nodes[2]);  // sign-extended code
    EXPECT_EQ(FindResbuf(&list.nodes[2], RTSTR), &list.nodes[3]);
    EXPECT_EQ(FindResbuf(list.first(), RTREAL), nullptr);
    EXPECT_EQ(FindResbuf(static_cast<hst_resbuf*>(nullptr), RTSTR), nullptr);
}
