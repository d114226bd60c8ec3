// The active boundary: inside tests against shapely for nested and separate rings, arc
// edges, the half-open edge rules, elements by bmethod, the build from polylines (clean-up,
// quick exit only for simple convex polygons, counter-clockwise order) and the file round
// trip.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "host/hst.h"
#include "hxad_test.h"
#include "ormesa/boundary.h"
#include "ormesa/messages.h"
#include "ormesa/options.h"

namespace {

using Ring = std::vector<std::pair<double, double>>;

// The boundary under test is the global ActiveBoundary, and bmethod is global too, so the fixture
// puts state back around each test. The static helpers fill the boundary either directly (Install)
// or through entities of the drawing (MakePolyline, then BuildFromDrawing).
class Boundary : public ::testing::Test {
protected:
    void SetUp() override {
        hxtest::Host::Reset();
        ASSERT_EQ(LoadMessageFile(HX_BINARY_DIR "/out/msgfile.olb"), 1);
        ResetOptions();
        // The polygon is freed before the assignment, which overwrites the record holding its
        // vertex pointer.
        FreeBoundaryPolygon();
        ActiveBoundary = ActiveBoundaryState{};
    }
    void TearDown() override {
        FreeBoundaryPolygon();
        FreeMessages();
        hxtest::Host::Reset();
    }
    // Installs rings in the chain form (each closed by its first vertex, joined to the
    // chain's first vertex).
    static void Install(const std::vector<Ring>& rings) {
        // Appends to whatever polygon is present, so that has to be empty, and no ring may be
        // empty. Rings A and B give A0 A1 A2 A0 B0 B1 B2 B0 A0. The joins A0-B0 and B0-A0 run
        // along the same line in opposite directions, so they cancel when crossings are counted.
        for (size_t r = 0; r < rings.size(); ++r) {
            for (auto [x, y] : rings[r]) AppendBoundaryVertex(x, y, 0);
            AppendBoundaryVertex(rings[r][0].first, rings[r][0].second, 0);
            if (r > 0) AppendBoundaryVertex(rings[0][0].first, rings[0][0].second, 0);
        }
        // The last vertex appended always repeats the chain's first one, and the polygon closes
        // itself from its last vertex to its first. A single square is thus left with 4 vertices.
        --ActiveBoundary.BoundaryPolygon.Count;
        // Without this flag, elements pass wherever they lie, as ArcEdgesAndEdgeRules checks.
        ActiveBoundary.BoundaryClip = 1;
    }
    static int Inside(double x, double y) {
        const double p[2] = {x, y};
        return PointInBoundary(p);
    }
    static void MakePolyline(const Ring& ring, const std::vector<double>& bulges = {}) {
        // Flag 70 = 1 closes the polyline, so the ring does not repeat its first vertex. Vertices
        // beyond the end of bulges get straight edges.
        hst_resbuf* head = hst_buildlist(RTDXF0, "POLYLINE", 66, 1, 70, 1, 0);
        hst_entmake(head);
        hst_relrb(head);
        for (size_t k = 0; k < ring.size(); ++k) {
            const double p[3] = {ring[k].first, ring[k].second, 0};
            hst_resbuf* v = hst_buildlist(RTDXF0, "VERTEX", 10, p, 42, k < bulges.size() ? bulges[k] : 0.0, 70, 0, 0);
            hst_entmake(v);
            hst_relrb(v);
        }
        hst_resbuf* end = hst_buildlist(RTDXF0, "SEQEND", 0);
        hst_entmake(end);
        hst_relrb(end);
    }
    // Builds the boundary from every entity of the drawing.
    static void BuildFromDrawing() {
        hst_name set;
        const double lo[3] = {-1e9, -1e9, 0}, hi[3] = {1e9, 1e9, 0};
        // The crossing window is far larger than any test drawing, so it catches all entities. The
        // drawing must not be empty, or the assertion fails.
        ASSERT_EQ(hst_ssget("C", lo, hi, nullptr, set), RTNORM);
        int32_t n = 0;
        hst_sslength(set, &n);
        BoundaryFromEntities(n, set, 0);
        hst_ssfree(set);
    }
};

TEST_F(Boundary, NestedAndSeparateRingsAgreeWithShapely) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0, 1);
    Ring outer, hole, separate = {{30, 0}, {40, 0}, {40, 12}, {30, 12}};
    for (int k = 0; k < 14; ++k) {
        // The outer radius stays between 8 and 12 and the hole reaches at most 4 from the origin,
        // so the hole is always inside. It runs clockwise, against the outer ring, and the fixed
        // seed repeats the same shapes in every run.
        const double a = k * 2 * M_PI / 14, r = 8 + 4 * u(rng);
        outer.push_back({r * std::cos(a), r * std::sin(a)});
        hole.push_back({1 + 3 * std::cos(-a) * (0.6 + 0.4 * u(rng)), 3 * std::sin(-a) * (0.6 + 0.4 * u(rng))});
    }
    Install({outer, hole, separate});
    const std::string path = std::string(HX_BINARY_DIR "/boundary_oracle_") + std::to_string(::getpid()) + ".txt";
    std::vector<std::pair<double, double>> pts;
    {
        // The inner block closes the stream, so the file is complete on disk before the script
        // reads it. Seventeen digits carry a double over exactly, so both sides judge the same
        // points.
        std::ofstream out(path);
        out.precision(17);
        for (const Ring& r : {outer, hole, separate}) {
            for (auto [x, y] : r) out << x << ' ' << y << ' ';
            out << '\n';
        }
        out << "--\n";
        for (int k = 0; k < 3000; ++k) {
            // The range x from -14 to 42 and y from -14 to 14 covers the nested rings, the
            // separate one and the space around them.
            pts.push_back({-14 + 56 * u(rng), -14 + 28 * u(rng)});
            out << pts.back().first << ' ' << pts.back().second << '\n';
        }
        // Adds points just above the outer vertices, where an edge ends and the next begins and
        // miscounted crossings would show.
        for (auto [x, y] : outer) pts.push_back({x, y + 1e-3}), out << x << ' ' << y + 1e-3 << '\n';
    }
    if (std::system("/usr/bin/python3 -c 'import shapely' 2>/dev/null") != 0) GTEST_SKIP() << "no shapely";
    std::FILE* pipe = popen(("/usr/bin/python3 " HX_SOURCE_DIR "/tests/modelling/boundary_oracle.py " + path).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string text;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, got);
    pclose(pipe);
    std::istringstream in(text);
    size_t compared = 0;
    for (const auto& [x, y] : pts) {
        int expected;
        // The script answers with one integer per point, in the order in which the points were
        // written.
        ASSERT_TRUE(in >> expected);
        // A negative answer leaves the point out of the comparison.
        if (expected < 0) continue;
        EXPECT_EQ(Inside(x, y), expected) << x << ' ' << y;
        // Elements: a small triangle around the point, by each bmethod.
        const double a[2] = {x, y}, b[2] = {x + 1e-9, y}, c[2] = {x, y + 1e-9};
        for (int16_t m : {1, 2, 3}) {
            bmethod = m;
            EXPECT_EQ(ElementInBoundary(a, b, c, nullptr), expected);
        }
        ++compared;
    }
    // Of 3014 points, at most 113 may be left out; otherwise the test could pass having compared
    // almost nothing.
    EXPECT_GT(compared, 2900u);
}

TEST_F(Boundary, ArcEdgesAndEdgeRules) {
    // A circle of radius 5 from two half-circle arcs (bulge 1 each).
    AppendBoundaryVertex(5, 0, 1);
    AppendBoundaryVertex(-5, 0, 1);
    ActiveBoundary.BoundaryClip = 1;
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-7, 7);
    for (int k = 0; k < 4000; ++k) {
        const double x = u(rng), y = u(rng), r = std::hypot(x, y);
        // This close to the circle, rounding decides the side, so neither answer can be demanded.
        if (std::fabs(r - 5) < 1e-6) continue;
        ASSERT_EQ(Inside(x, y), r < 5 ? 1 : 0) << x << ' ' << y;
    }
    // Install appends, so the circle has to go first.
    FreeBoundaryPolygon();
    Install({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}});
    struct Case {
        double x, y;
        int inside;
    };
    // Together the cases say that the square holds 0 < x <= 10 and 0 <= y < 10, and that
    // coordinates which are not finite are outside.
    const Case cases[] = {
        {0, 5, 0},   {10, 5, 1},  // crossings at the point count as right of it
        {5, 0, 1},   {5, 10, 0},  // half-open in y: the bottom edge belongs, the top does not
        {10, 0, 1},  {0, 0, 0},   {5, 5, 1}, {-1, 5, 0}, {11, 5, 0},
        {NAN, 5, 0}, {5, NAN, 0}, {INFINITY, 5, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Inside(c.x, c.y), c.inside) << c.x << ' ' << c.y;
    ActiveBoundary.BoundaryClip = 0;
    const double far[2] = {50, 50};
    // With clipping off, a point far outside the square is accepted, and the other corners may be
    // null.
    EXPECT_EQ(ElementInBoundary(far, nullptr, nullptr, nullptr), 1);
    ActiveBoundary.BoundaryClip = 1;
    bmethod = 3;
    // Two corners and the centroid, about (7.7, 1), are inside, and one corner is outside. Method
    // 3 rejects such an element, while method 2 accepts it.
    const double a[2] = {1, 1}, b[2] = {2, 1}, out[2] = {20, 1};
    EXPECT_EQ(ElementInBoundary(a, b, out, nullptr), 0);
    bmethod = 2;
    EXPECT_EQ(ElementInBoundary(a, b, out, nullptr), 1);
}

TEST_F(Boundary, BuildKeepsQuickExitForSimpleConvexPolygonsOnly) {
    MakePolyline({{0, 0}, {0, 10}, {5, 10}, {10, 10}, {10, 0}, {5, 0}});  // clockwise, collinear midpoints
    BuildFromDrawing();
    const BoundaryPolygonRecord& poly = ActiveBoundary.BoundaryPolygon;
    // Six vertices went in; the midpoints (5, 10) and (5, 0) lie on straight edges and are
    // dropped. The loop below reads exactly four.
    ASSERT_EQ(poly.Count, 4);
    EXPECT_EQ(ActiveBoundary.BoundaryQuickExit, 1);
    double area = 0;
    for (int k = 0; k < 4; ++k) {
        // A vertex takes three doubles: x, y and bulge. The sum is twice the signed area, 200 for
        // this square when it runs counter-clockwise and -200 otherwise.
        const double* p = poly.Vertices + 3 * k;
        const double* q = poly.Vertices + 3 * ((k + 1) % 4);
        area += p[0] * q[1] - q[0] * p[1];
    }
    EXPECT_GT(area, 0);  // stored counter-clockwise
    EXPECT_EQ(ActiveBoundary.BoundaryClip, 1);
    EXPECT_EQ(Inside(5, 5), 1);
    // The quick exit must keep the edge rule of the full test: the left edge is outside.
    EXPECT_EQ(Inside(0, 5), 0);

    // A pentagram has one turn sign but is not simple: no quick exit, centre outside.
    hxtest::Host::Reset();
    Ring star;
    // Steps of 144 degrees join every second point of a regular pentagon. The centre is on the
    // inner side of all five edges, so a convex shortcut would call it inside, but a ray from it
    // crosses two edges, an even number. The point (0, 8) lies in the top tip and is inside.
    for (int k = 0; k < 5; ++k) star.push_back({10 * std::cos(M_PI / 2 + k * 4 * M_PI / 5), 10 * std::sin(M_PI / 2 + k * 4 * M_PI / 5)});
    MakePolyline(star);
    BuildFromDrawing();
    EXPECT_EQ(ActiveBoundary.BoundaryQuickExit, 0);
    EXPECT_EQ(Inside(0, 0), 0);
    EXPECT_EQ(Inside(0, 8), 1);

    // A selection without polylines leaves the polygon as it was.
    hxtest::Host::Reset();
    const double p[3] = {0, 0, 0}, q[3] = {1, 1, 0};
    hst_resbuf* line = hst_buildlist(RTDXF0, "LINE", 10, p, 11, q, 0);
    hst_entmake(line);
    hst_relrb(line);
    ActiveBoundary.BoundaryKeyword[0] = '\0';
    BuildFromDrawing();
    // The five vertices are those of the star: resetting the host empties the drawing but not
    // ActiveBoundary.
    EXPECT_EQ(ActiveBoundary.BoundaryPolygon.Count, 5);
}

TEST_F(Boundary, SaveThenLoadKeepsEveryDigit) {
    const std::string file = std::string(HX_BINARY_DIR "/boundary_roundtrip_") + std::to_string(::getpid()) + ".dat";
    // Values such as 0.1 and 1/3 have no exact decimal form, so writing too few digits would
    // change them.
    Install({{{0.1, 0.2}, {10.000000000001, 0.3}, {10, 10}, {1.0 / 3, 10}}, {{20, 20}, {21, 20}, {21, 21}}});
    ActiveBoundary.BoundaryPolygon.Vertices[2] = 3e-7;  // a small bulge survives as well
    const BoundaryPolygonRecord before = ActiveBoundary.BoundaryPolygon;
    // Copied before the file is read, because the record copied above shares its vertex pointer
    // with the active polygon, which the reading replaces.
    const std::vector<double> saved(before.Vertices, before.Vertices + 3 * before.Count);
    // The name is queued as the answer to the file prompt, once for each call that asks.
    hxtest::Host::Feed({file});
    ASSERT_EQ(WriteBoundaryFile(0), 0);
    hxtest::Host::Feed({file});
    ASSERT_EQ(ReadBoundaryFile(0), 0);
    const BoundaryPolygonRecord& after = ActiveBoundary.BoundaryPolygon;
    ASSERT_EQ(after.Count, before.Count);
    // Compared exactly, without a tolerance, since every bit has to survive.
    EXPECT_EQ(std::vector<double>(after.Vertices, after.Vertices + 3 * after.Count), saved);
    EXPECT_EQ(ActiveBoundary.BoundaryClip, 1);

    // The second polygon ended by the end of the file, the first closed explicitly.
    std::ofstream(file) << "Polygon 1\n0,0,0\n4,0,0\n4,4,0\n0,0,0\n\nPolygon 2\n10 10 0\n12 10 0\n12 12 0\n";
    hxtest::Host::Feed({file});
    ASSERT_EQ(ReadBoundaryFile(0), 0);
    EXPECT_EQ(Inside(3, 1), 1);
    EXPECT_EQ(Inside(11.5, 10.5), 1);
    // This point lies between the triangles, on the straight line joining their first vertices (0,
    // 0) and (10, 10), so a join counted as an edge would show here.
    EXPECT_EQ(Inside(7, 7), 0);
    std::ofstream(file) << "1,1,0\n2,2,0\n";  // fewer than three vertices: no polygon
    hxtest::Host::Feed({file});
    EXPECT_NE(ReadBoundaryFile(0), 0);
    // The failed read does not keep the earlier polygon; the boundary is left empty.
    EXPECT_EQ(ActiveBoundary.BoundaryPolygon.Count, 0);
    std::remove(file.c_str());
}

}  // namespace
