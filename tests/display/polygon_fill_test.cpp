// "C:PFILL": one vector per pixel row across a closed square, holes by the even-odd rule, open
// polylines filled as closed, rows limited to the view, and nothing for other entities.
#include <cmath>
#include <string>
#include <vector>

#include "contour_fixture.h"
#include "db_store.h"
#include "ormesa/view_commands.h"

using hxtest::Host;

namespace {

void Make(hst_resbuf* list) {
    ASSERT_EQ(hst_entmake(list), RTNORM);
    hst_relrb(list);
}

void Polyline(int flags, const std::vector<std::array<double, 2>>& vertices) {
    Make(hst_buildlist(RTDXF0, "POLYLINE", 66, 1, 70, flags, 0));
    for (const auto& v : vertices) {
        const double p[3] = {v[0], v[1], 0};
        Make(hst_buildlist(RTDXF0, "VERTEX", 10, p, 0));
    }
    Make(hst_buildlist(RTDXF0, "SEQEND", 0));
}

std::vector<std::array<double, 2>> Square(double lo, double hi) { return {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}}; }

class PolygonFill : public contourtest::HostFixture {
protected:
    // The fill's vectors, each as (y, x from, x to), in colour 3.
    static std::vector<std::array<double, 3>> Fill(const std::string& colour = "3") {
        hxdb::Vectors().history.clear();
        Host::Feed({colour, "all", ""});
        u_pfill();
        std::vector<std::array<double, 3>> rows;
        for (const hxdb::TempVector& v : hxdb::Vectors().history) {
            EXPECT_EQ(v.color, 3);
            EXPECT_EQ(v.from[1], v.to[1]);
            rows.push_back({v.from[1], v.from[0], v.to[0]});
        }
        return rows;
    }
};

// The default view: 9 units high on 600 pixels, centred at y 4.5.
constexpr double Step = 9.0 / 600;

TEST_F(PolygonFill, SquareGetsOneVectorPerRow) {
    Polyline(1, Square(1, 3));
    const auto rows = Fill();
    ASSERT_EQ(rows.size(), static_cast<size_t>(std::floor(2 / Step)) + 1);
    for (const auto& r : rows) {
        EXPECT_NEAR(r[1], 1, 1e-9);
        EXPECT_NEAR(r[2], 3, 1e-9);
    }
    EXPECT_EQ(rows.front()[0], 3);
}

TEST_F(PolygonFill, InnerSquareIsAHoleAndOpenPolylinesClose) {
    Polyline(1, Square(1, 3));
    Polyline(0, Square(1.5, 2.5));  // open: filled as if closed
    size_t split = 0;
    for (const auto& r : Fill()) {
        if (r[0] > 1.5 && r[0] < 2.5) {
            ++split;
            EXPECT_TRUE((std::fabs(r[1] - 1) < 1e-9 && std::fabs(r[2] - 1.5) < 1e-9) ||
                        (std::fabs(r[1] - 2.5) < 1e-9 && std::fabs(r[2] - 3) < 1e-9))
                << r[0] << ' ' << r[1] << ' ' << r[2];
        }
    }
    EXPECT_GT(split, 100u);
}

TEST_F(PolygonFill, RowsStayInTheViewAndOtherEntitiesDrawNothing) {
    Polyline(1, Square(1, 1000));
    const auto rows = Fill();
    ASSERT_FALSE(rows.empty());
    EXPECT_LE(rows.front()[0], 4.5 + 4.5 + Step + 1e-9);
    EXPECT_GE(rows.back()[0], 1);
    contourtest::ClearDrawing();
    const double c[3] = {2, 2, 0};
    Make(hst_buildlist(RTDXF0, "CIRCLE", 10, c, 40, 1.0, 0));
    EXPECT_TRUE(Fill().empty());
    // An empty colour answer keeps the last colour.
    Polyline(1, Square(1, 3));
    EXPECT_FALSE(Fill("").empty());
}

}  // namespace
