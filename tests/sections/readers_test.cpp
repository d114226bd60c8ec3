// The section path readers: arcs counter-clockwise, zero-length lines dropped, circles as two
// half circles, and closed polylines without a zero-length closing segment.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "host/hst.h"
#include "hxad_test.h"
#include "ormesa/sections_cut.h"
#include "ormesa/segment_readers.h"

namespace {

void Make(hst_resbuf* list) {
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(hst_entmake(list), RTNORM);
    hst_relrb(list);
}

std::vector<const SegmentNode*> Nodes(const SegmentNode* head) {
    std::vector<const SegmentNode*> out;
    for (; head; head = head->next) out.push_back(head);
    return out;
}

TEST(SegmentReaders, EntitiesBecomeRuns) {
    hxtest::Host::Reset();
    constexpr double deg = std::numbers::pi / 180;
    const double c[3] = {0, 0, 0}, a[3] = {5, 5, 0}, b[3] = {5, 5, 3};
    Make(hst_buildlist(RTDXF0, "ARC", 10, c, 40, 2.0, 50, 350 * deg, 51, 10 * deg, 0));
    Make(hst_buildlist(RTDXF0, "LINE", 10, a, 11, b, 0));  // zero length in plan
    Make(hst_buildlist(RTDXF0, "CIRCLE", 10, c, 40, 1.0, 0));
    // A closed polyline whose last vertex repeats its first.
    Make(hst_buildlist(RTDXF0, "POLYLINE", 66, 1, 70, 1, 0));
    const double sq[5][3] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 0}};
    for (const auto& p : sq) Make(hst_buildlist(RTDXF0, "VERTEX", 10, p, 0));
    Make(hst_buildlist(RTDXF0, "SEQEND", 0));
    SectionModeFlags = 0;
    hxtest::Host::Feed({"ALL"});
    SegmentNode* list = nullptr;
    hst_name set;
    long count = 0;
    ASSERT_EQ(ReadSelectionSegments(&list, nullptr, set, &count), 0) << hxtest::Host::Transcript();
    hst_ssfree(set);
    const auto n = Nodes(list);
    ASSERT_EQ(n.size(), 1u + 2u + 4u);
    EXPECT_NEAR(n[0]->bulge, std::tan(5 * deg), 1e-12);
    EXPECT_EQ(n[1]->bulge, 1);
    EXPECT_EQ(n[2]->group, n[1]->group + 1);
    EXPECT_TRUE(n[1]->flags & SegClosedFirst);
    EXPECT_TRUE(n[2]->flags & SegClosedLast);
    for (size_t k = 3; k < n.size(); ++k)
        EXPECT_GT(std::hypot(n[k]->end[0] - n[k]->start[0], n[k]->end[1] - n[k]->start[1]), 1.0) << k;
    EXPECT_TRUE(n[3]->flags & SegClosedFirst);
    EXPECT_TRUE(n[6]->flags & SegClosedLast);
    FreeSegmentList(list);
    hxtest::Host::Reset();
}

}  // namespace
