// Closed boundary from connected entities: the end-point table, the walk along its joints
// (start point, direction, arcs on their own side, reversed polylines), the ring checked
// against shapely for validity, area and orientation, and the drawing of the ring.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "db_store.h"
#include "omx_fixture.h"
#include "ormesa/args.h"
#include "ormesa/drawmode.h"
#include "ormesa/entity_boundary.h"

namespace {

constexpr double Pi = 3.14159265358979323846;

// What shapely says of a ring: validity, area and orientation.
struct ShapelyRing {
    bool ran = false;
    bool valid = false;
    double area = 0;
    bool ccw = false;
};

ShapelyRing AskShapely(const std::vector<Pt>& ring) {
    const std::string file = std::string(HX_BINARY_DIR) + "/cbnd_ring_" + std::to_string(::getpid()) + ".txt";
    {
        std::ofstream out(file);
        out.precision(17);
        for (const Pt& p : ring) out << p[0] << ' ' << p[1] << '\n';
    }
    const std::string script =
        "import sys\n"
        "from shapely.geometry import Polygon, LinearRing\n"
        "pts = [tuple(map(float, l.split())) for l in open(sys.argv[1]) if l.strip()]\n"
        "print(int(Polygon(pts).is_valid), repr(Polygon(pts).area), int(LinearRing(pts).is_ccw))\n";
    const std::string cmd = "/usr/bin/python3 -c '" + script + "' " + file + " 2>/dev/null";
    ShapelyRing r;
    if (std::FILE* p = ::popen(cmd.c_str(), "r")) {
        int valid = 0, ccw = 0;
        r.ran = std::fscanf(p, "%d %lf %d", &valid, &r.area, &ccw) == 3;
        r.valid = valid != 0;
        r.ccw = ccw != 0;
        ::pclose(p);
    }
    std::remove(file.c_str());
    return r;
}

class CbndTest : public OmxTest {
public:
    void TearDown() override {
        FreeRingRecord(ring_);
        ring_ = nullptr;
        FreeEndPointTable();
        OmxTest::TearDown();
    }
    // The ring of the whole drawing (the caller's set, kept in set_).
    int Collect(double sagitta2 = 1e-6) {
        FreeRingRecord(ring_);
        ring_ = nullptr;
        EXPECT_EQ(hst_ssget("X", nullptr, nullptr, nullptr, set_), RTNORM);
        int32_t count = 0;
        hst_sslength(set_, &count);
        const int status = CollectBoundarySegments(&ring_, sagitta2, count, set_);
        EXPECT_EQ(EntityMatrix, nullptr);
        return status;
    }
    std::vector<Pt> Ring() const {
        std::vector<Pt> out;
        for (int32_t i = 0; ring_ && i < ring_->VertexCount; ++i)
            out.push_back({ring_->Vertices[3 * i], ring_->Vertices[3 * i + 1], ring_->Vertices[3 * i + 2]});
        return out;
    }
    RingRecord* ring_ = nullptr;
    hst_name set_ = {0, 0};
};

void ExpectRing(const std::vector<Pt>& got, const std::vector<Pt>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[i][k], want[i][k], 1e-12) << "point " << i;
}

TEST_F(CbndTest, FourLinesGiveTheRectangleFromTheSmallestEndPoint) {
    // Drawn out of order and in both directions; a TEXT among them leaves the set.
    Line({10, 4, 1}, {10, 0, 2});
    Make(hst_buildlist(RTDXF0, "TEXT", 1, "x", 10, Pt{5, 2, 0}.data(), 40, 1.0, 0));
    Line({0, 0, 3}, {0, 4, 4});
    Line({10, 0, 2}, {0, 0, 3});
    Line({0, 4, 4}, {10, 4, 1});
    ASSERT_EQ(Collect(), 0);
    int32_t left = 0;
    hst_sslength(set_, &left);
    EXPECT_EQ(left, 4);
    // The first sorted end point is (0, 0), the start of the third line.
    ExpectRing(Ring(), {{0, 0, 3}, {0, 4, 4}, {10, 4, 1}, {10, 0, 2}});
    EXPECT_EQ(ring_->Flags & kRingReversed, 0u);
    const ShapelyRing s = AskShapely(Ring());
    if (!s.ran) GTEST_SKIP() << "shapely not available";
    EXPECT_TRUE(s.valid);
    EXPECT_NEAR(s.area, 40, 1e-12);
    EXPECT_FALSE(s.ccw);
    hst_ssfree(set_);
}

TEST_F(CbndTest, EndPointTableJoinsSortedNeighbours) {
    Line({5, 5, 0}, {1, 1, 0});
    Arc({3, 0, 0}, 2, 0, Pi);  // (5, 0) to (1, 0)
    Point({9, 9, 9});
    ASSERT_EQ(hst_ssget("X", nullptr, nullptr, nullptr, set_), RTNORM);
    int32_t pairs = -1;
    ASSERT_EQ(ChainSegmentsIntoRings(set_, 3, &pairs), 0);
    ASSERT_EQ(pairs, 2);
    const EndPointRecord* r = EndPointTable.Records;
    const double want[4][2] = {{1, 0}, {1, 1}, {5, 0}, {5, 5}};
    const uint32_t entity[4] = {2, 1, 2, 1};
    const uint8_t end[4] = {1, 1, 0, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(r[i].Point[0], want[i][0], 1e-12) << i;
        EXPECT_NEAR(r[i].Point[1], want[i][1], 1e-12) << i;
        EXPECT_EQ(r[i].Entity, entity[i]) << i;
        EXPECT_EQ(r[i].End, end[i]) << i;
    }
    int32_t left = 0;
    hst_sslength(set_, &left);
    EXPECT_EQ(left, 2);
    // With the debug bit the table is listed.
    debug = 1;
    hxtest::Host::Feed({"", ""});
    ASSERT_EQ(ChainSegmentsIntoRings(set_, 2, &pairs), 0);
    EXPECT_NE(hxtest::Host::Transcript().find("1.00,0.00 - 2 1"), std::string::npos)
        << hxtest::Host::Transcript();
    hst_ssfree(set_);
}

TEST_F(CbndTest, ArcIsDensifiedOnItsOwnSideWhicheverEndItIsEntered) {
    // The upper half of the unit circle and its chord, once with the arc entered by its
    // start, once by its end.
    for (bool arcFirst : {true, false}) {
        SCOPED_TRACE(arcFirst ? "arc entered by its start" : "arc entered by its end");
        hxtest::Host::Reset();
        if (arcFirst) {
            Arc({0, 0, 0}, 1, 0, Pi);
            Line({-1, 0, 0}, {1, 0, 0});
        } else {
            Line({1, 0, 0}, {-1, 0, 0});
            Arc({0, 0, 0}, 1, 0, Pi);
        }
        ASSERT_EQ(Collect(1e-6), 0);
        const std::vector<Pt> ring = Ring();
        ASSERT_GT(ring.size(), 10u);
        EXPECT_NEAR(ring[0][0], -1, 1e-12);
        for (const Pt& p : ring) {
            EXPECT_GE(p[1], -1e-12);
            EXPECT_NEAR(std::hypot(p[0], p[1]), p[1] > 1e-12 ? 1 : std::fabs(p[0]), 1e-9);
        }
        const ShapelyRing s = AskShapely(ring);
        if (!s.ran) GTEST_SKIP() << "shapely not available";
        EXPECT_TRUE(s.valid);
        EXPECT_NEAR(s.area, Pi / 2, 0.005);
        EXPECT_LT(s.area, Pi / 2);
        hst_ssfree(set_);
    }
}

TEST_F(CbndTest, PolylinesArcsAndLinesMakeOneRingAsShapelySeesIt) {
    // A rectangle 10 x 4 with a half-circle cap of radius 2 on the right: area 40 + 2 pi.
    // Once with the polyline and the line drawn forward, once both reversed.
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "polyline taken in reverse" : "forward");
        hxtest::Host::Reset();
        if (!reversed) {
            Polyline(0, {{{0, 4, 0}}, {{0, 0, 0}}, {{10, 0, 0}}});
            Arc({10, 2, 0}, 2, -Pi / 2, Pi / 2);
            Line({10, 4, 0}, {0, 4, 0});
        } else {
            Polyline(0, {{{10, 0, 0}}, {{0, 0, 0}}, {{0, 4, 0}}});
            Arc({10, 2, 0}, 2, -Pi / 2, Pi / 2);
            Line({0, 4, 0}, {10, 4, 0});
        }
        const double curveError = 0.001;
        ASSERT_EQ(Collect(curveError * curveError), 0);
        const std::vector<Pt> ring = Ring();
        ExpectRing({ring[0], ring[1], ring[2]}, {{0, 4, 0}, {0, 0, 0}, {10, 0, 0}});
        EXPECT_EQ((ring_->Flags & kRingReversed) != 0, reversed);
        const ShapelyRing s = AskShapely(ring);
        if (!s.ran) GTEST_SKIP() << "shapely not available";
        EXPECT_TRUE(s.valid);
        EXPECT_TRUE(s.ccw);
        const double exact = 40 + 2 * Pi;
        EXPECT_LT(s.area, exact);
        EXPECT_GT(s.area, exact - Pi * 2 * curveError);  // chords within the curve error
        hst_ssfree(set_);
    }
}

TEST_F(CbndTest, CircleAndBulgedClosedPolylineStandAlone) {
    Circle({5, 5, 2}, 3);
    ASSERT_EQ(Collect(1e-4), 0);
    std::vector<Pt> ring = Ring();
    ExpectRing({ring.front()}, {{8, 5, 2}});
    bool opposite = false;
    for (const Pt& p : ring) opposite = opposite || (std::fabs(p[0] - 2) < 1e-12 && std::fabs(p[1] - 5) < 1e-12);
    EXPECT_TRUE(opposite);
    ShapelyRing s = AskShapely(ring);
    if (!s.ran) GTEST_SKIP() << "shapely not available";
    EXPECT_TRUE(s.valid);
    EXPECT_TRUE(s.ccw);
    EXPECT_NEAR(s.area, Pi * 9, Pi * 9 * 0.01);
    hst_ssfree(set_);

    // A closed square whose second side bulges outwards by a half circle: the vertex where
    // the bulge starts stays, the closing side adds nothing.
    hxtest::Host::Reset();
    Polyline(1, {{{0, 0, 1}}, {{4, 0, 1}, 1}, {{4, 4, 1}}, {{0, 4, 1}}});
    ASSERT_EQ(Collect(1e-6), 0);
    ring = Ring();
    ExpectRing({ring[0], ring[1]}, {{0, 0, 1}, {4, 0, 1}});
    ExpectRing({ring.back()}, {{0, 4, 1}});
    EXPECT_GT(ring[2][0], 4);
    s = AskShapely(ring);
    EXPECT_TRUE(s.valid);
    EXPECT_NEAR(s.area, 16 + 2 * Pi, 0.01);
    hst_ssfree(set_);
}

TEST_F(CbndTest, NothingJoinableAndTheDrawing) {
    Point({1, 1, 1});
    EXPECT_EQ(Collect(), -1);
    EXPECT_EQ(ring_, nullptr);
    hst_ssfree(set_);

    // The command: message 92, its own selection, then how to draw; entities make one
    // closed 3D polyline.
    hxtest::Host::Reset();
    Line({0, 0, 0}, {3, 0, 0});
    Line({3, 0, 0}, {0, 3, 0});
    Line({0, 3, 0}, {0, 0, 0});
    DrawMode = DRAW_NOTHING;
    hxtest::Host::Feed({"", "Entities"});
    EXPECT_EQ(u_cbnd(), RTNORM) << hxtest::Host::Transcript();
    EXPECT_NE(hxtest::Host::Transcript().find("enclose the area"), std::string::npos);
    hst_name e = {0, 0};
    int polylines = 0, vertices = 0;
    for (int status = hst_entnext(nullptr, e); status == RTNORM;) {
        hst_resbuf* list = hst_entget(e);
        const std::string type = FindResbuf(list, 0)->resval.rstring;
        if (type == "POLYLINE") {
            ++polylines;
            EXPECT_EQ(FindResbuf(list, 70)->resval.rint, 9);
        }
        if (type == "VERTEX") ++vertices;
        hst_relrb(list);
        hst_name next = {0, 0};
        status = hst_entnext(e, next);
        e[0] = next[0];
        e[1] = next[1];
    }
    EXPECT_EQ(polylines, 1);
    EXPECT_EQ(vertices, 3);

    // Vectors: one between consecutive points and one from the first to the last.
    hxtest::Host::Reset();
    Line({0, 0, 0}, {3, 0, 0});
    Line({3, 0, 0}, {0, 3, 0});
    Line({0, 3, 0}, {0, 0, 0});
    DrawMode = DRAW_VECTORS;
    ASSERT_EQ(Collect(), 0);
    const size_t before = hxdb::Vectors().history.size();
    DrawBoundaryRing(ring_);
    const auto& drawn = hxdb::Vectors().history;
    ASSERT_EQ(drawn.size() - before, 3u);
    for (size_t k = before; k < drawn.size(); ++k) EXPECT_EQ(drawn[k].color, 7);
    hst_ssfree(set_);
}

TEST_F(CbndTest, ZeroToleranceFallsBackToACurveErrorOfOne) {
    // curvefac 0 gives a zero closeness tolerance: the curve error is then 1, and a circle
    // of radius 10 is halved three times per half (sagitta 0.76 after, 2.93 before).
    curvefac = 0;
    Circle({0, 0, 0}, 10);
    const size_t before = hxdb::Vectors().history.size();
    hxtest::Host::Feed({"", "Vectors"});
    EXPECT_EQ(u_cbnd(), RTNORM) << hxtest::Host::Transcript();
    EXPECT_EQ(DrawMode, DRAW_VECTORS);
    EXPECT_EQ(hxdb::Vectors().history.size() - before, 16u);
}

}  // namespace
