// "C:SWAPPOLY": lines and polylines re-made the other way (arcs with the opposite bulge, a
// closed polyline opened with its first vertex repeated); entities that were not read stay;
// answering no changes nothing; every vertex gets an arrowhead.
#include <cmath>
#include <string>
#include <vector>

#include "contour_fixture.h"
#include "db_store.h"
#include "ormesa/entity_lists.h"
#include "ormesa/view_commands.h"

using hxtest::Host;

namespace {

struct Shape {
    std::string type;
    std::vector<std::array<double, 3>> points;  // x, y, bulge
};

std::vector<Shape> Drawing() {
    std::vector<Shape> out;
    hst_name e;
    for (int st = hst_entnext(nullptr, e); st == RTNORM; st = hst_entnext(e, e)) {
        hst_resbuf* list = hst_entget(e);
        const std::string type = TextGroup(list, 0);
        if (type == "VERTEX") {
            const double* p = PointGroup(list, 10);
            out.back().points.push_back({p[0], p[1], RealGroup(list, 42, 0)});
        } else if (type != "SEQEND") {
            out.push_back({type, {}});
            if (type == "LINE") {
                const double *a = PointGroup(list, 10), *b = PointGroup(list, 11);
                out.back().points = {{a[0], a[1], 0}, {b[0], b[1], 0}};
            }
        }
        hst_relrb(list);
    }
    return out;
}

void Make(hst_resbuf* list) {
    ASSERT_EQ(hst_entmake(list), RTNORM);
    hst_relrb(list);
}

void MakePolyline(int flags, const std::vector<std::array<double, 3>>& vertices) {
    Make(hst_buildlist(RTDXF0, "POLYLINE", 66, 1, 70, flags, 0));
    for (const auto& v : vertices) {
        const double p[3] = {v[0], v[1], 0};
        Make(hst_buildlist(RTDXF0, "VERTEX", 10, p, 42, v[2], 0));
    }
    Make(hst_buildlist(RTDXF0, "SEQEND", 0));
}

class SwapPoly : public contourtest::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        const double a[3] = {0, 0, 0}, b[3] = {10, 5, 0}, c[3] = {50, 50, 0};
        Make(hst_buildlist(RTDXF0, "LINE", 10, a, 11, b, 0));
        MakePolyline(0, {{0, 0, 0}, {10, 0, 1}, {20, 0, 0}});  // a half circle from (10,0) to (20,0)
        Make(hst_buildlist(RTDXF0, "CIRCLE", 10, c, 40, 3.0, 0));
    }
    static size_t Run(const std::string& answer) {
        hxdb::Vectors().history.clear();
        Host::Feed({"all", answer});
        swap_poly();
        return hxdb::Vectors().history.size();
    }
};

TEST_F(SwapPoly, NoLeavesTheDrawingAndShowsAnArrowPerVertex) {
    const std::vector<Shape> before = Drawing();
    // Two vertices of the line and three of the polyline: two wings each.
    EXPECT_EQ(Run("No"), 10u) << Host::Transcript();
    const std::vector<Shape> after = Drawing();
    ASSERT_EQ(after.size(), before.size());
    for (size_t k = 0; k < after.size(); ++k) EXPECT_EQ(after[k].points, before[k].points) << k;
}

TEST_F(SwapPoly, ReversesLinesAndArcsAndKeepsOtherEntities) {
    Run("Yes");
    const std::vector<Shape> after = Drawing();
    ASSERT_EQ(after.size(), 3u) << Host::Transcript();
    EXPECT_EQ(after[0].type, "CIRCLE");
    // The line from its end to its start.
    EXPECT_EQ(after[1].type, "LINE");
    EXPECT_EQ(after[1].points, (std::vector<std::array<double, 3>>{{10, 5, 0}, {0, 0, 0}}));
    // The polyline from (20,0) with the half circle running back clockwise.
    ASSERT_EQ(after[2].type, "POLYLINE");
    ASSERT_EQ(after[2].points.size(), 3u) << Host::Transcript();
    const double want[3][3] = {{20, 0, -1}, {10, 0, 0}, {0, 0, 0}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(after[2].points[k][0], want[k][0], 1e-9) << k;
        EXPECT_NEAR(after[2].points[k][1], want[k][1], 1e-9) << k;
        EXPECT_NEAR(after[2].points[k][2], want[k][2], 1e-9) << k;
    }
}

TEST_F(SwapPoly, ClosedPolylineComesBackOpenWithItsFirstVertexRepeated) {
    contourtest::ClearDrawing();
    MakePolyline(1, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    Run("Yes");
    const std::vector<Shape> after = Drawing();
    ASSERT_EQ(after.size(), 1u);
    std::vector<std::array<double, 2>> xy;
    for (const auto& p : after[0].points) xy.push_back({p[0], p[1]});
    EXPECT_EQ(xy, (std::vector<std::array<double, 2>>{{0, 0}, {10, 10}, {10, 0}, {0, 0}}));
}

}  // namespace
