// The alignment record: the reader's joins, directions, bulges and closed rings (a table of
// drawings), the geometry along a record (length, point and station) against shapely on
// straight and finely densified bulged paths, and the tessellation's guards (a tolerance of
// 0 ends, zero-length segments give no NaN).
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "ormesa/alignment.h"
#include "ormesa/entity_boundary.h"
#include "road_fixture.h"

using hxtest::Host;

namespace {

constexpr double Pi = 3.14159265358979323846;

class AlignmentTest : public RoadTest {
public:
    void TearDown() override {
        ClearAlignment();
        RoadTest::TearDown();
    }
    static int Records() {
        int n = 0;
        for (const AlignmentRecord* r = CurrentAlignment; r; r = r->next) ++n;
        return n;
    }
    static std::vector<Pt> Vertices(const AlignmentRecord* r) {
        std::vector<Pt> out;
        for (uint32_t i = 0; i < r->vertexCount; ++i)
            out.push_back({r->vertices[3 * i], r->vertices[3 * i + 1], r->vertices[3 * i + 2]});
        return out;
    }
};

void ExpectVertices(const std::vector<Pt>& got, const std::vector<Pt>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[i][k], want[i][k], 1e-12) << "vertex " << i << " value " << k;
}

TEST_F(AlignmentTest, ReaderJoinsEntitiesEndToEnd) {
    const double t5 = std::tan(5 * Pi / 180);
    const double c10 = 10 * std::cos(10 * Pi / 180), s10 = 10 * std::sin(10 * Pi / 180);
    struct Case {
        const char* name;
        void (*draw)();
        int records;
        std::vector<Pt> first;  // vertices of the first record
        uint32_t flags;         // bits of the first record that must be set
        uint32_t absent;        // bits that must not be
    };
    const Case cases[] = {
        {"second line drawn towards the first", [] { Line({0, 0, 0}, {10, 0, 0}); Line({20, 5, 0}, {10, 0, 0}); },
         1, {{0, 0, 0}, {10, 0, 0}, {20, 5, 0}}, ALIGN_3D, ALIGN_REVERSED | ALIGN_BULGES},
        {"path turning back toward smaller x", [] { Line({0, 0, 0}, {10, 0, 0}); Line({10, 0, 0}, {5, 5, 0}); },
         1, {{0, 0, 0}, {10, 0, 0}, {5, 5, 0}}, ALIGN_3D, 0},
        {"polyline drawn backwards after a line",
         [] {
             Line({0, 0, 0}, {10, 0, 0});
             Polyline(0, {{{20, 0, 0}, 0.5}, {{15, 0, 0}, 0.25}, {{10, 0, 0}}});
         },
         1, {{0, 0, 0}, {10, 0, -0.25}, {15, 0, -0.5}, {20, 0, 0}}, ALIGN_BULGES | ALIGN_REVERSED, ALIGN_3D},
        {"arc from 350 to 10 degrees", [] { Arc({0, 0, 2}, 10, 350 * Pi / 180, 10 * Pi / 180); },
         1, {{c10, -s10, t5}, {c10, s10, 0}}, ALIGN_BULGES, ALIGN_REVERSED},
        {"arc entered by its end", [] { Arc({0, 0, 2}, 10, 170 * Pi / 180, 190 * Pi / 180); },
         1, {{-c10, -s10, -t5}, {-c10, s10, 0}}, ALIGN_BULGES | ALIGN_REVERSED, 0},
        {"arc of equal angles ends its record", [] { Arc({0, 0, 0}, 5, 0, 0); Line({5, 0, 0}, {9, 0, 0}); },
         2, {{5, 0, 0}, {5, 0, 0}}, ALIGN_BULGES, 0},
        {"closed polyline, then a line touching it",
         [] {
             Polyline(1, {{{0, 0, 0}}, {{10, 0, 0}}, {{10, 10, 0}}, {{0, 10, 0}}});
             Line({10, 10, 0}, {20, 20, 0});
         },
         2, {{5, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}}, ALIGN_CLOSED | ALIGN_BULGES, 0},
        {"3D polyline", [] { Polyline(8, {{{0, 0, 1}, 0, 32}, {{3, 4, 2}, 0, 32}}); },
         1, {{0, 0, 1}, {3, 4, 2}}, ALIGN_3D, ALIGN_BULGES},
        {"a circle is refused", [] { Circle({50, 50, 0}, 3); Line({0, 0, 0}, {1, 0, 0}); },
         1, {{0, 0, 0}, {1, 0, 0}}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host::Reset();
        c.draw();
        ASSERT_EQ(ReadWholeDrawing(), 0) << Host::Transcript();
        ASSERT_EQ(Records(), c.records);
        ExpectVertices(Vertices(CurrentAlignment), c.first);
        EXPECT_EQ(CurrentAlignment->flags & c.flags, c.flags);
        EXPECT_EQ(CurrentAlignment->flags & c.absent, 0u);
        EXPECT_EQ(CurrentAlignment->sourceStart, 0u);
        EXPECT_EQ(CurrentAlignment->writeMatrix, nullptr);
    }
    EXPECT_TRUE(Said("type CIRCLE cannot")) << Host::Transcript();
    Host::Reset();
    Circle({0, 0, 0}, 1);
    EXPECT_EQ(ReadWholeDrawing(), -1);
    EXPECT_EQ(CurrentAlignment, nullptr);
}

TEST_F(AlignmentTest, ClosedRecordsStartInTheMiddleOfTheirFirstSegment) {
    // The square: stored from (5, 0); length 40; the station of (10, 0) is 5, and a point on
    // the closing half (0, 0)-(5, 0) lies at 35 and more.
    Polyline(1, {{{0, 0, 0}}, {{10, 0, 0}}, {{10, 10, 0}}, {{0, 10, 0}}});
    ASSERT_EQ(ReadWholeDrawing(), 0);
    const AlignmentRecord* r = CurrentAlignment;
    EXPECT_DOUBLE_EQ(PolylineLength(r), 40);
    double s = -1;
    const double corner[3] = {10, 0, 7};  // z differs: the vertex still gives its length
    StationAtPoint(r, corner, &s);
    EXPECT_DOUBLE_EQ(s, 5);
    const double onClosing[3] = {2, 0.001, 0};
    StationAtPoint(r, onClosing, &s);
    EXPECT_NEAR(s, 37, 1e-9);
    // A first segment that is an arc: split at the arc's midpoint, each half with the
    // halved bulge; the ring keeps its length.
    Host::Reset();
    Polyline(1, {{{0, 0, 0}, 1}, {{2, 0, 0}}, {{2, -2, 0}}, {{0, -2, 0}}});
    ASSERT_EQ(ReadWholeDrawing(), 0);
    r = CurrentAlignment;
    const double half = std::tan(Pi / 8);
    ExpectVertices(Vertices(r), {{1, -1, half}, {2, 0, 0}, {2, -2, 0}, {0, -2, 0}, {0, 0, half}});
    EXPECT_NEAR(PolylineLength(r), Pi + 6, 1e-12);
    double p[3], d[3], nrm[3];
    PointAtStation(r, PolylineLength(r) - Pi / 4, p, d, nrm);  // the middle of the closing half arc
    EXPECT_NEAR(p[0], 1 - std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(p[1], -std::sqrt(0.5), 1e-12);
}

TEST_F(AlignmentTest, PointsAlongARecord) {
    // A plan record with a half circle of chord 2 (bulge 1), a straight leg, and a repeated
    // vertex: length pi + 3; station 0 is the first vertex; beyond the end the last segment
    // is extrapolated; no NaN from the zero-length segment.
    Polyline(0, {{{0, 0, 0}, 1}, {{2, 0, 0}}, {{2, 3, 0}}, {{2, 3, 0}}});
    ASSERT_EQ(ReadWholeDrawing(), 0);
    const AlignmentRecord* r = CurrentAlignment;
    EXPECT_NEAR(PolylineLength(r), Pi + 3, 1e-12);
    double p[3], d[3], n[3];
    PointAtStation(r, 0, p, d, n);
    EXPECT_NEAR(p[0], 0, 1e-12);
    EXPECT_NEAR(p[1], 0, 1e-12);
    EXPECT_NEAR(d[1], -1, 1e-12);  // a counter-clockwise half circle below the chord
    PointAtStation(r, Pi / 2, p, d, n);
    EXPECT_NEAR(p[0], 1, 1e-12);
    EXPECT_NEAR(p[1], -1, 1e-12);
    EXPECT_NEAR(d[0], 1, 1e-12);
    EXPECT_NEAR(n[1], 1, 1e-12);  // the normal to the left
    for (double station : {Pi + 3, Pi + 5}) {
        PointAtStation(r, station, p, d, n);
        for (double v : {p[0], p[1], p[2], d[0], d[1], n[0], n[1]}) EXPECT_TRUE(std::isfinite(v));
        EXPECT_NEAR(p[0], 2, 1e-12);
        EXPECT_NEAR(p[1], 3 + station - (Pi + 3), 1e-12);
    }
    // One vertex: length 0, no NaN.
    Host::Reset();
    Polyline(0, {{{4, 4, 0}}, {{4, 4, 0}}});
    ASSERT_EQ(ReadWholeDrawing(), 0);
    EXPECT_EQ(PolylineLength(CurrentAlignment), 0);
    PointAtStation(CurrentAlignment, 1, p, d, n);
    EXPECT_EQ(p[0], 4);
    EXPECT_TRUE(std::isfinite(d[0]) && std::isfinite(n[1]));
}

TEST_F(AlignmentTest, TessellationEndsWithAToleranceOfZeroAndKeepsTheEntityMatrixAway) {
    Polyline(0, {{{0, 0, 0}, 1}, {{2, 0, 0}}});
    ASSERT_EQ(ReadWholeDrawing(), 0);
    double shift[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};  // a quarter turn, if it were applied
    EntityMatrix = shift;
    userange = 1;
    minelev = 5;
    maxelev = 6;
    for (double tolerance : {0.0, -1.0, 1e-3}) {
        SCOPED_TRACE(tolerance);
        BreakRecord* list = nullptr;
        ASSERT_EQ(TessellateAlignment(&list, tolerance * std::fabs(tolerance), CurrentAlignment, HugeValue), 0);
        ASSERT_GT(list->VertexCount, 2);
        EXPECT_LT(list->VertexCount, 5000);
        EXPECT_EQ(BreakStore.Count, 0);
        for (int32_t i = 0; i < list->VertexCount; ++i) {
            const double* q = list->Vertices + 3 * i;
            EXPECT_NEAR(std::hypot(q[0] - 1, q[1]), 1, 1e-9);  // on the circle, untransformed
            EXPECT_LE(q[1], 1e-12);
        }
        FreeRingRecord(list);
    }
    EXPECT_EQ(EntityMatrix, shift);
    EXPECT_EQ(userange, 1);
    EntityMatrix = nullptr;
}

// ---- against shapely ------------------------------------------------------------------

// Runs a python script over a text file of numbers; the numbers it prints.
std::vector<double> Python(const std::string& script, const std::string& input) {
    const std::string base = std::string(HX_BINARY_DIR) + "/align_" + std::to_string(::getpid());
    std::ofstream(base + ".py") << script;
    std::ofstream(base + ".in") << input;
    std::vector<double> out;
    if (std::FILE* p = ::popen(("/usr/bin/python3 " + base + ".py " + base + ".in 2>/dev/null").c_str(), "r")) {
        double v;
        while (std::fscanf(p, "%lf", &v) == 1) out.push_back(v);
        ::pclose(p);
    }
    std::remove((base + ".py").c_str());
    std::remove((base + ".in").c_str());
    return out;
}

bool HaveShapely() { return std::system("/usr/bin/python3 -c 'import shapely, ezdxf' >/dev/null 2>&1") == 0; }

TEST_F(AlignmentTest, LengthPointsAndStationsMatchShapely) {
    if (!HaveShapely()) GTEST_SKIP() << "shapely or ezdxf absent";
    // x y bulge per vertex; ezdxf's bulge math densifies the arcs finely for shapely.
    const std::vector<std::array<double, 3>> path = {
        {100, 200, 0}, {130, 240, 0.4}, {170, 230, 0}, {175, 180, -0.7}, {210, 160, 0}, {240, 190, 0}};
    std::vector<Vertex> vertices;
    std::ostringstream in;
    in.precision(17);
    for (const auto& v : path) {
        vertices.push_back({{v[0], v[1], 0}, v[2]});
        in << v[0] << ' ' << v[1] << ' ' << v[2] << '\n';
    }
    Polyline(0, vertices);
    ASSERT_EQ(ReadWholeDrawing(), 0);
    const AlignmentRecord* r = CurrentAlignment;
    const double length = PolylineLength(r);
    const double stations[] = {0, 12.5, 47, 80.25, 101, 133, 150.5, length - 1e-9};
    const double probes[][2] = {{131, 241}, {150, 250}, {180, 200}, {200, 170}, {230, 182}};
    in << "stations";
    for (double s : stations) in << ' ' << s;
    in << "\nprobes";
    for (const auto& q : probes) in << ' ' << q[0] << ' ' << q[1];
    in << '\n';
    const std::string script = R"(import sys
from shapely.geometry import LineString, Point
from ezdxf.math import bulge_center, Vec2
import math
rows = [l.split() for l in open(sys.argv[1])]
verts = [tuple(map(float, r)) for r in rows if r[0] not in ('stations', 'probes')]
stations = [float(v) for v in next(r for r in rows if r[0] == 'stations')[1:]]
pv = [float(v) for v in next(r for r in rows if r[0] == 'probes')[1:]]
pts = []
for (x0, y0, b), (x1, y1, _) in zip(verts, verts[1:]):
    pts.append((x0, y0))
    if b != 0:
        c = bulge_center(Vec2(x0, y0), Vec2(x1, y1), b)
        a0 = math.atan2(y0 - c.y, x0 - c.x)
        rad = math.hypot(x0 - c.x, y0 - c.y)
        sweep = 4 * math.atan(b)
        n = 20000
        for k in range(1, n):
            a = a0 + sweep * k / n
            pts.append((c.x + rad * math.cos(a), c.y + rad * math.sin(a)))
pts.append(verts[-1][:2])
line = LineString(pts)
out = [line.length]
for s in stations:
    p = line.interpolate(s)
    out += [p.x, p.y]
for k in range(0, len(pv), 2):
    out.append(line.project(Point(pv[k], pv[k + 1])))
print(' '.join('%.17g' % v for v in out))
)";
    const std::vector<double> o = Python(script, in.str());
    ASSERT_EQ(o.size(), 1 + 2 * std::size(stations) + std::size(probes));
    EXPECT_NEAR(length, o[0], 1e-6);
    for (size_t k = 0; k < std::size(stations); ++k) {
        double p[3], d[3], n[3];
        PointAtStation(r, stations[k], p, d, n);
        EXPECT_NEAR(p[0], o[1 + 2 * k], 1e-5) << stations[k];
        EXPECT_NEAR(p[1], o[2 + 2 * k], 1e-5) << stations[k];
    }
    // Stations of points near the path: the tessellation's chords, within the curve error.
    curvefac = 0;  // no tolerance: the floor of the tessellation holds
    for (size_t k = 0; k < std::size(probes); ++k) {
        const double q[3] = {probes[k][0], probes[k][1], 50};
        double s = 0;
        StationAtPoint(r, q, &s);
        EXPECT_NEAR(s, o[1 + 2 * std::size(stations) + k], 0.05) << k;
    }
}

}  // namespace
