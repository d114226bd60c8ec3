// "C:PFILL": one vector per pixel row across a closed square, holes by the even-odd rule, open
// polylines filled as closed, rows limited to the view, and nothing for other entities; the
// rows of concave rings with holes against shapely's even-odd region; a view without rows or
// with rows finer than the coordinates still ends; the add-on's first fill in colour 1.
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "contour_fixture.h"
#include "db_store.h"
#include "hxcore.h"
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

struct Ring {
    int flags;
    std::vector<std::array<double, 2>> v;
};

std::string Numbers(const std::vector<double>& v) {
    std::ostringstream s;
    s.precision(17);
    for (double x : v) s << x << ' ';
    return s.str();
}

TEST_F(PolygonFill, RowsMatchTheEvenOddRegion) {
    if (!contourtest::HavePython("shapely")) GTEST_SKIP() << "python3-shapely is not installed";
    // A U (concave), a concave arrow inside its base (a hole), an open triangle (filled as
    // closed) and a square overlapping the triangle (the overlap is a hole).
    const Ring rings[] = {
        {1, {{1, 1}, {9, 1}, {9, 8}, {7, 8}, {7, 3.3}, {3, 3.3}, {3, 8}, {1, 8}}},
        {1, {{2, 1.5}, {8, 1.5}, {8, 2.55}, {5, 2.05}, {2, 2.55}}},
        {0, {{11, 2.1}, {15, 2.6}, {13.3, 7.5}}},
        {1, {{12.5, 1.2}, {16, 1.2}, {16, 3.7}, {12.5, 3.7}}},
    };
    std::vector<double> vertexY;
    for (const Ring& r : rings) {
        Polyline(r.flags, r.v);
        for (const auto& p : r.v) vertexY.push_back(p[1]);
    }
    // The window 17 x 9 on the 800 x 600 screen: 12.75 units high.
    const double a[3] = {0, 0, 0}, b[3] = {17, 9, 0};
    ASSERT_EQ(hst_command(RTSTR, ".ZOOM", RTSTR, "W", RT3DPOINT, a, RT3DPOINT, b, 0), RTNORM);
    const double step = 12.75 / 600, top = 8, bottom = 1;
    std::map<long, std::vector<double>> drawn;  // pixel row below the top: the vectors' ends
    for (const auto& r : Fill()) {
        std::vector<double>& ends = drawn[std::lround((top - r[0]) / step)];
        ends.push_back(r[1]);
        ends.push_back(r[2]);
    }
    std::vector<double> ys;
    for (long k = 0; top - k * step >= bottom; ++k) ys.push_back(top - k * step);
    std::vector<std::string> args = {"'" + Numbers(ys) + "'"};
    std::string all = args[0];
    for (const Ring& r : rings) {
        std::vector<double> v;
        for (const auto& p : r.v) v.insert(v.end(), {p[0], p[1]});
        all += " '" + Numbers(v) + "'";
    }
    std::istringstream oracle(contourtest::RunPython("fill_oracle.py", all));
    size_t compared = 0;
    for (size_t k = 0; k < ys.size(); ++k) {
        std::string line;
        ASSERT_TRUE(std::getline(oracle, line)) << "row " << k;
        // Rows through a vertex: the fill counts each edge half-open, the region its boundary.
        bool atVertex = false;
        for (double y : vertexY) atVertex = atVertex || std::fabs(y - ys[k]) < 1e-9;
        if (atVertex) continue;
        std::vector<double> want;
        std::istringstream values(line);
        for (double x; values >> x;) want.push_back(x);
        std::vector<double> got = drawn.count(static_cast<long>(k)) ? drawn[static_cast<long>(k)] : std::vector<double>{};
        std::sort(got.begin(), got.end());
        ASSERT_EQ(got.size(), want.size()) << "y " << ys[k] << ": " << Numbers(got) << "| " << line;
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << "y " << ys[k];
        ++compared;
    }
    EXPECT_GT(compared, 300u);
    EXPECT_EQ(drawn.size(), ys.size()) << "every row from the top vertex down to the bottom one is filled";
}

// Views that give no pixel row, or a pixel finer than the coordinates, still end.
TEST_F(PolygonFill, EveryViewEnds) {
    struct Case {
        const char* why;
        double screenY, size, centreY, polygonY;
        size_t most;  // rows at most
    };
    const Case cases[] = {
        {"a screen of no height", 0, 9, 4.5, 0, 0},
        {"a view of no height", 600, 0, 4.5, 0, 0},
        {"pixels below the spacing of the coordinates", 600, 1e-3, 1e15 + 50, 1e15, 603},
    };
    for (const Case& c : cases) {
        contourtest::ClearDrawing();
        Polyline(1, {{0, c.polygonY}, {10, c.polygonY}, {10, c.polygonY + 100}, {0, c.polygonY + 100}});
        hst_resbuf screen{}, size{}, centre{};
        screen.restype = RTPOINT;
        screen.resval.rpoint[0] = 800;
        screen.resval.rpoint[1] = c.screenY;
        size.restype = RTREAL;
        size.resval.rreal = c.size;
        centre.restype = RT3DPOINT;
        centre.resval.rpoint[0] = 5;
        centre.resval.rpoint[1] = c.centreY;
        ASSERT_EQ(hxcore::SetVariable("SCREENSIZE", &screen), RTNORM);
        ASSERT_EQ(hxcore::SetVariable("VIEWSIZE", &size), RTNORM);
        ASSERT_EQ(hxcore::SetVariable("VIEWCTR", &centre), RTNORM);
        const auto rows = Fill();
        EXPECT_LE(rows.size(), c.most) << c.why;
        if (c.most) {
            EXPECT_FALSE(rows.empty()) << c.why;
        }
        const std::vector<std::string> status = Host::RecordsOf("grtext");
        ASSERT_FALSE(status.empty()) << c.why;
        EXPECT_EQ(status.back(), "") << c.why << ": the status line is cleared";
    }
}

}  // namespace

namespace {

// The add-on's own fill colour before any answer is 1: an empty answer fills in it.
TEST(PolygonFillHost, EmptyColourAnswerFillsInColourOne) {
    Host::Reset();
    ASSERT_EQ(Host::LoadApplication(HX_BINARY_DIR "/out/libormesa.so"), RTNORM) << Host::Transcript();
    Host::Command("(command \".POLYLINE\" '(1 1) '(3 1) '(3 3) '(1 3) '(1 1))");
    hxdb::Vectors().history.clear();
    Host::Feed({"", "all", ""});
    Host::Command("PFILL");
    ASSERT_FALSE(hxdb::Vectors().history.empty()) << Host::Transcript();
    for (const hxdb::TempVector& v : hxdb::Vectors().history) EXPECT_EQ(v.color, 1);
    Host::Reset();
}

}  // namespace
