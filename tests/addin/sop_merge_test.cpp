// Merge and splice of two surfaces: A's points and elevations kept, B's added where A has
// none, B's breaklines adopted or merged; the splice leaves out what lies inside A's TIN
// outline and cuts B's breaklines on it; the TIN outline and the crossings of a segment with
// the active boundary against shapely; the active boundary restored after a splice.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../modelling/grid_fixture.h"
#include "hxad_test.h"
#include "ormesa/boundary.h"
#include "ormesa/break_tin.h"
#include "ormesa/breaks.h"
#include "ormesa/messages.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/surface_merge.h"
#include "ormesa/surface_ops.h"
#include "ormesa/tin.h"

namespace {

using gridfix::LatticeOf;
using hxtest::Host;
using Lines = std::vector<std::vector<uint32_t>>;

constexpr int OpMerge = 150, OpSplice = 151;

double Zero(double, double) { return 0.0; }
double One(double, double) { return 1.0; }
double Five(double, double) { return 5.0; }

class SopMerge : public gridfix::SurfaceTest {
protected:
    void SetUp() override {
        gridfix::SurfaceTest::SetUp();
        FreeBoundaryPolygon();
        ActiveBoundary = ActiveBoundaryState{};
    }
    void TearDown() override {
        FreeBoundaryPolygon();
        gridfix::SurfaceTest::TearDown();
    }
    // A named surface with the points, the breaklines (point numbers of `pts`) and its TIN.
    static SurfaceRecord* Make(const char* name, const std::vector<double>& pts, const Lines& lines = {}) {
        SurfaceRecord* r = NewSurfaceRecord();
        SetStringField(&r->Name, name);
        r->Points = static_cast<double*>(std::malloc(pts.size() * sizeof(double)));
        std::memcpy(r->Points, pts.data(), pts.size() * sizeof(double));
        r->PointCount = r->PCount = static_cast<uint32_t>(pts.size() / 3);
        std::vector<uint32_t> starts, vertices;
        for (const auto& line : lines) {
            starts.push_back(static_cast<uint32_t>(vertices.size()));
            vertices.insert(vertices.end(), line.begin(), line.end());
        }
        CurrentSurface = r;
        EXPECT_TRUE(InstallBreakLists(starts.data(), static_cast<uint32_t>(starts.size()), vertices.data(),
                                      static_cast<uint32_t>(vertices.size())));
        UpdateSurfaceExtents(r);
        EXPECT_EQ(BuildTin(), TIN_COMPLETE);
        InsertSurface(r, false);
        CurrentSurface = &WorkingSurface;
        return r;
    }
    static bool Said(int message) { return Host::Transcript().find(GetMsg(message) + 1) != std::string::npos; }
    // Number of the working surface's points at (x, y); `z` receives the last one's z.
    static int PointsAt(double x, double y, double* z = nullptr) {
        int found = 0;
        for (uint32_t i = 0; i < WorkingSurface.PCount; ++i) {
            const double* p = WorkingSurface.Points + 3 * i;
            if (p[0] == x && p[1] == y) {
                ++found;
                if (z) *z = p[2];
            }
        }
        return found;
    }
    // The working surface's breaklines as vertex coordinates.
    static std::vector<std::vector<std::array<double, 3>>> Breaklines() {
        std::vector<std::vector<std::array<double, 3>>> out;
        const SurfaceRecord& w = WorkingSurface;
        for (uint32_t b = 0; b < w.Breaks; ++b) {
            uint32_t first = 0, last = 0;
            BreakRange(w.BreakStarts, w.Breaks, w.BreakVertexCount, b, &first, &last);
            out.emplace_back();
            for (uint32_t k = first; k < last; ++k) {
                const double* p = w.Points + 3 * w.BreakVertices[k];
                out.back().push_back({p[0], p[1], p[2]});
            }
        }
        return out;
    }
};

// A lattice with x and y shifted by dx and dy.
std::vector<double> Shifted(std::vector<double> pts, double dx, double dy) {
    for (size_t k = 0; k < pts.size(); k += 3) pts[k] += dx, pts[k + 1] += dy;
    return pts;
}

}  // namespace

// A's points and elevations stay where B has a point at the same place; B adds the others.
// The result has no TIN until the command rebuilds it, and no triangle grid.
TEST_F(SopMerge, KeepsAAndAddsTheRestOfB) {
    SurfaceRecord* a = Make("A", LatticeOf(3, 3, 1.0, One));
    SurfaceRecord* b = Make("B", Shifted(LatticeOf(3, 3, 1.0, Five), 1, 0));
    for (SurfaceRecord* s : {a, b}) {
        s->Tgrd = NewSurfaceRecord();
        s->Flags |= SURF_HAS_TGRD;
    }
    const double* aPoints = a->Points;
    CurrentSurface = b;
    ApplySurfaceOp(OpMerge, 2, a, b, 0, 0);
    EXPECT_EQ(CurrentSurface, b);
    ASSERT_EQ(WorkingSurface.PCount, 12u);
    EXPECT_EQ(WorkingSurface.TinRunEnds, nullptr);
    EXPECT_EQ(WorkingSurface.Tgrd, nullptr);
    EXPECT_TRUE(WorkingSurface.Flags & SURF_MODIFIED);
    for (uint32_t i = 0; i < 12; ++i) {
        const double* p = WorkingSurface.Points + 3 * i;
        EXPECT_EQ(p[2], p[0] == 3 ? 5.0 : 1.0) << p[0] << " " << p[1];
    }
    EXPECT_EQ(WorkingSurface.Pextents[3], 3.0);
    EXPECT_EQ(a->Points, aPoints);
    EXPECT_EQ(a->PCount, 9u);
    EXPECT_EQ(b->PCount, 9u);

    // Through the command: described and triangulated again.
    RunSurfaceOp(FindSopRow("MErge", false), "a", 0, "b", 0);
    EXPECT_EQ(WorkingSurface.PCount, 12u);
    EXPECT_NE(WorkingSurface.TinRunEnds, nullptr);
    EXPECT_STREQ(WorkingSurface.Desc, "A Merge B");

    // No second surface: a message, nothing changed.
    const double* before = WorkingSurface.Points;
    ApplySurfaceOp(OpMerge, 2, a, nullptr, 1, 2.0);
    ApplySurfaceOp(OpSplice, 2, a, b, 1, 2.0);
    EXPECT_TRUE(Said(657));
    EXPECT_EQ(WorkingSurface.Points, before);
}

// B's breaklines come along: adopted by an A without breaklines (a vertex at one of A's
// points is that point, with A's elevation), merged into A's own breaklines otherwise.
TEST_F(SopMerge, BreaklinesOfB) {
    // B: the breakline (2,1) (3,1) (4,1) and four points beside it; (2,1) and (2,0) are A's.
    const std::vector<double> bPoints = {2, 1, 7, 3, 1, 7, 4, 1, 7, 3, 0, 7, 4, 0, 7, 3, 2, 7, 4, 2, 7, 2, 0, 9};
    for (bool aHasBreakline : {false, true}) {
        SCOPED_TRACE(aHasBreakline ? "A with a breakline" : "A without breaklines");
        FreeAllSurfaces();
        // A's breakline along x = 0: points 0, 3 and 6 of the lattice.
        SurfaceRecord* a = Make("A", LatticeOf(3, 3, 1.0, One), aHasBreakline ? Lines{{0, 3, 6}} : Lines{});
        SurfaceRecord* b = Make("B", bPoints, {{0, 1, 2}});
        ApplySurfaceOp(OpMerge, 2, a, b, 0, 0);
        EXPECT_EQ(WorkingSurface.PCount, 15u);
        double z = 0;
        EXPECT_EQ(PointsAt(2, 1, &z), 1);
        EXPECT_EQ(z, 1.0);
        EXPECT_EQ(PointsAt(2, 0, &z), 1);
        EXPECT_EQ(z, 1.0);
        const auto lines = Breaklines();
        ASSERT_EQ(lines.size(), aHasBreakline ? 2u : 1u);
        const auto& fromB = lines.back();
        ASSERT_EQ(fromB.size(), 3u);
        const std::array<double, 3> expected[3] = {{2, 1, 1}, {3, 1, 7}, {4, 1, 7}};
        for (int k = 0; k < 3; ++k) EXPECT_EQ(fromB[k], expected[k]) << k;
        ASSERT_NE(WorkingSurface.PointBreakCodes, nullptr);
        for (uint32_t i = 0; i < WorkingSurface.PCount; ++i) {
            const double* p = WorkingSurface.Points + 3 * i;
            const int code = BreakCode(WorkingSurface.PointBreakCodes, i);
            const bool onB = p[1] == 1 && p[0] >= 2;
            const bool onA = aHasBreakline && p[0] == 0;
            EXPECT_EQ(code, onB || onA ? (p[0] == 3 || (onA && p[1] == 1) ? 2 : 1) : 0) << p[0] << " " << p[1];
        }
    }
}

// B wholly inside A's outline adds nothing, also where its points coincide with A's; the
// active boundary, clipping and quick exit are as they were afterwards.
TEST_F(SopMerge, SpliceOfBInsideA) {
    SurfaceRecord* a = Make("A", LatticeOf(5, 5, 1.0, Zero));
    std::vector<double> inner = Shifted(LatticeOf(3, 3, 1.0, Five), 0.5, 0.5);
    inner.insert(inner.end(), {2, 2, 9});
    SurfaceRecord* b = Make("B", inner);
    for (auto [x, y] : {std::pair{10.0, 10.0}, {20.0, 10.0}, {20.0, 20.0}}) AppendBoundaryVertex(x, y, 0);
    const BoundaryPolygonRecord before = ActiveBoundary.BoundaryPolygon;
    ActiveBoundary.BoundaryClip = 0;
    ActiveBoundary.BoundaryQuickExit = 0;
    ApplySurfaceOp(OpSplice, 2, a, b, 0, 0);
    EXPECT_EQ(CurrentSurface, &WorkingSurface);
    ASSERT_EQ(WorkingSurface.PCount, 25u);
    for (uint32_t i = 0; i < 25; ++i) EXPECT_EQ(WorkingSurface.Points[3 * i + 2], 0.0);
    EXPECT_EQ(WorkingSurface.TinRunEnds, nullptr);
    EXPECT_EQ(ActiveBoundary.BoundaryPolygon.Vertices, before.Vertices);
    EXPECT_EQ(ActiveBoundary.BoundaryPolygon.Count, 3);
    EXPECT_EQ(ActiveBoundary.BoundaryPolygon.Word, before.Word);
    EXPECT_EQ(ActiveBoundary.BoundaryClip, 0);
    EXPECT_EQ(ActiveBoundary.BoundaryQuickExit, 0);
}

// A breakline of B crossing A's outline twice leaves two pieces outside, each ending at its
// crossing on the outline with the breakline's elevation there, whichever way it runs; a
// single segment crossing twice is cut in its own order.
TEST_F(SopMerge, SpliceCutsBreaklinesAtTheOutline) {
    struct Case {
        const char* name;
        std::vector<std::array<double, 3>> line;  // the breakline of B
        double cross0[3], cross1[3];              // its crossings, from its start
    };
    const Case cases[] = {
        {"eastward", {{-2, 2.5, 10}, {2, 2.5, 20}, {6, 2.5, 30}}, {0, 2.5, 15}, {4, 2.5, 25}},
        {"westward in one segment", {{6, 2.5, 30}, {-2, 2.5, 10}}, {4, 2.5, 25}, {0, 2.5, 15}},
        {"slanted", {{-2, -1, 0}, {6, 5, 8}}, {0, 0.5, 2}, {4, 3.5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreeAllSurfaces();
        SurfaceRecord* a = Make("A", LatticeOf(5, 5, 1.0, Zero));
        std::vector<double> pts = {-3, -3, 1, 7, -3, 1, 7, 7, 1, -3, 7, 1};
        std::vector<uint32_t> line;
        for (const auto& v : c.line) {
            line.push_back(static_cast<uint32_t>(pts.size() / 3));
            pts.insert(pts.end(), v.begin(), v.end());
        }
        SurfaceRecord* b = Make("B", pts, {line});
        ApplySurfaceOp(OpSplice, 2, a, b, 0, 0);
        EXPECT_EQ(WorkingSurface.PCount, 25u + 4u + 2u + 2u);
        const auto lines = Breaklines();
        ASSERT_EQ(lines.size(), 2u);
        const auto& first = lines[0];
        const auto& second = lines[1];
        ASSERT_EQ(first.size(), 2u);
        ASSERT_EQ(second.size(), 2u);
        EXPECT_EQ(first[0], c.line.front());
        EXPECT_EQ(second[1], c.line.back());
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(first[1][k], c.cross0[k], 1e-12);
            EXPECT_NEAR(second[0][k], c.cross1[k], 1e-12);
        }
        EXPECT_EQ(BreakCode(WorkingSurface.PointBreakCodes, WorkingSurface.PCount - 1), 1);
    }
}

// A breakline through two corners of A's outline is cut there: its pieces end on A's own
// corner points, which keep their elevation; a segment that only touches a corner is not cut.
TEST_F(SopMerge, SpliceThroughOutlineCorners) {
    SurfaceRecord* a = Make("A", LatticeOf(5, 5, 1.0, Zero));
    SurfaceRecord* b = Make("B", {-1, -1, 6, 5, 5, 6, -1, 5, 6, 5, -1, 6}, {{0, 1}});
    ApplySurfaceOp(OpSplice, 2, a, b, 0, 0);
    EXPECT_EQ(WorkingSurface.PCount, 29u);
    const auto lines = Breaklines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (std::vector<std::array<double, 3>>{{-1, -1, 6}, {0, 0, 0}}));
    EXPECT_EQ(lines[1], (std::vector<std::array<double, 3>>{{4, 4, 0}, {5, 5, 6}}));
    EXPECT_EQ(PointsAt(0, 0), 1);
    EXPECT_EQ(PointsAt(4, 4), 1);

    // The outline as the boundary: (3,-1)-(5,1) touches the corner (4,0) from outside.
    CurrentSurface = a;
    ASSERT_EQ(SurfaceOutline(a, &ActiveBoundary.BoundaryPolygon), 0);
    const double t0[3] = {3, -1, 0}, t1[3] = {5, 1, 0};
    double* crossings = nullptr;
    EXPECT_EQ(SegmentBoundaryCrossings(t0, t1, &crossings), 0);
    EXPECT_EQ(crossings, nullptr);
}

// A surface whose outline cannot be made ends the splice with A's copy in the working
// surface and the active boundary untouched; a TIN whose edge walk does not close is
// reported with the surface's name.
TEST_F(SopMerge, OutlineFailures) {
    SurfaceRecord* a = NewSurfaceRecord();
    SetStringField(&a->Name, "TWO");
    a->Points = static_cast<double*>(std::malloc(6 * sizeof(double)));
    const double two[6] = {0, 0, 1, 1, 1, 1};
    std::memcpy(a->Points, two, sizeof two);
    a->PointCount = a->PCount = 2;
    InsertSurface(a, false);
    SurfaceRecord* b = Make("B", LatticeOf(3, 3, 1.0, Five));
    AppendBoundaryVertex(1, 1, 0);
    const BoundaryPolygonRecord before = ActiveBoundary.BoundaryPolygon;
    ApplySurfaceOp(OpSplice, 2, a, b, 0, 0);
    EXPECT_EQ(WorkingSurface.PCount, 2u);
    EXPECT_EQ(ActiveBoundary.BoundaryPolygon.Vertices, before.Vertices);
    EXPECT_EQ(ActiveBoundary.BoundaryPolygon.Count, 1);
    EXPECT_FALSE(Said(855));

    // The run of the highest point emptied: the walk stops short of point 0.
    CurrentSurface = b;
    b->TinRunEnds[b->PCount - 1] = b->TinRunEnds[b->PCount - 2];
    EXPECT_EQ(SurfaceOutline(b, &ActiveBoundary.BoundaryPolygon), 1);
    EXPECT_TRUE(Said(855));
    EXPECT_TRUE(gridfix::Transcribed("B:"));
    EXPECT_EQ(ActiveBoundary.BoundaryPolygon.Vertices, before.Vertices);
}

namespace {

// shapely's convex hull of the points: its area and vertex count, then per query point 1
// inside, 0 outside, -1 within 1e-7 of the hull's edge. Input: "x y" of the points, a line
// "--", then "x y" of the queries.
const char* kHullOracle = R"(import sys
from shapely.geometry import MultiPoint, Point
pts, queries, part = [], [], 0
for line in open(sys.argv[1]):
    if line.strip() == "--":
        part = 1
        continue
    x, y = map(float, line.split()[:2])
    (queries if part else pts).append((x, y))
hull = MultiPoint(pts).convex_hull
out = [repr(hull.area), str(len(hull.exterior.coords) - 1)]
for q in queries:
    p = Point(q)
    out.append("-1" if hull.exterior.distance(p) < 1e-7 else ("1" if hull.contains(p) else "0"))
open(sys.argv[2], "w").write(" ".join(out))
)";

// shapely's crossings of each segment with the ring, ordered from the segment's start: per
// segment the count, then x y of each. Input: a line "x y x y ..." of the ring, then one
// line "x0 y0 x1 y1" per segment.
const char* kCrossingOracle = R"(import sys
from shapely.geometry import LinearRing, LineString
lines = open(sys.argv[1]).read().split("\n")
v = [float(t) for t in lines[0].split()]
ring = LinearRing(list(zip(v[0::2], v[1::2])))
out = []
for line in lines[1:]:
    if not line.strip():
        continue
    x0, y0, x1, y1 = map(float, line.split())
    seg = LineString([(x0, y0), (x1, y1)])
    hit = seg.intersection(ring)
    pts = [] if hit.is_empty else ([hit] if hit.geom_type == "Point" else list(hit.geoms))
    pts.sort(key=lambda p: seg.project(p))
    out.append(str(len(pts)))
    for p in pts:
        out.append(repr(p.x) + " " + repr(p.y))
open(sys.argv[2], "w").write(" ".join(out))
)";

bool HaveShapely() { return std::system("/usr/bin/python3 -c 'import shapely' >/dev/null 2>&1") == 0; }

double SignedArea(const BoundaryPolygonRecord& poly) {
    double sum = 0;
    for (int32_t i = 0; i < poly.Count; ++i) {
        const double* p = poly.Vertices + 3 * i;
        const double* q = poly.Vertices + 3 * ((i + 1) % poly.Count);
        sum += p[0] * q[1] - q[0] * p[1];
    }
    return sum / 2;
}

}  // namespace

// The outline of the TIN of scattered points (and of a sample terrain) is shapely's convex
// hull, counter-clockwise; installed with the quick exit, the inside test agrees with it.
TEST_F(SopMerge, OutlineIsTheHull) {
    if (!HaveShapely()) GTEST_SKIP() << "shapely absent";
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-50, 50);
    std::vector<double> scattered;
    for (int k = 0; k < 300; ++k) scattered.insert(scattered.end(), {u(rng), u(rng), 0});
    std::vector<std::vector<double>> sets = {scattered};
    if (auto topo = gridfix::ReadXyz("topo.xyz"); !topo.empty()) sets.push_back(topo);
    for (const auto& pts : sets) {
        ASSERT_EQ(gridfix::LoadTin(pts), TIN_COMPLETE);
        FreeBoundaryPolygon();
        ASSERT_EQ(SurfaceOutline(&WorkingSurface, &ActiveBoundary.BoundaryPolygon), 0);
        const BoundaryPolygonRecord& poly = ActiveBoundary.BoundaryPolygon;
        EXPECT_EQ(poly.Word, 1u);
        const double* e = WorkingSurface.Pextents;
        std::uniform_real_distribution<double> qx(e[0] - 1, e[3] + 1), qy(e[1] - 1, e[4] + 1);
        std::vector<double> queries;
        for (int k = 0; k < 400; ++k) queries.insert(queries.end(), {qx(rng), qy(rng), 0});
        std::ostringstream in;
        in.precision(17);
        in << gridfix::PointsText(WorkingSurface.Points, WorkingSurface.PCount) << "--\n"
           << gridfix::PointsText(queries.data(), queries.size() / 3);
        const std::vector<double> out = gridfix::RunPython(kHullOracle, in.str());
        ASSERT_EQ(out.size(), 2 + queries.size() / 3);
        EXPECT_NEAR(SignedArea(poly), out[0], 1e-9 * out[0]);
        EXPECT_GE(poly.Count, out[1]);  // collinear points on the hull stay in the outline
        ActiveBoundary.BoundaryQuickExit = 1;
        for (size_t k = 0; k < queries.size() / 3; ++k)
            if (out[2 + k] >= 0) {
                EXPECT_EQ(PointInBoundary(&queries[3 * k]), out[2 + k]) << k;
            }
    }
}

// Crossings of segments with star-shaped rings (and a U whose arm a segment crosses three
// times from inside), in order from p0, against shapely.
TEST_F(SopMerge, SegmentCrossingsAgreeWithShapely) {
    if (!HaveShapely()) GTEST_SKIP() << "shapely absent";
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> radius(3, 10), end(-14, 14);
    std::vector<std::vector<double>> rings = {{0, 0, 6, 0, 6, 5, 4, 5, 4, 1, 2, 1, 2, 5, 0, 5}};
    for (int r = 0; r < 4; ++r) {
        std::vector<double> ring;
        for (int k = 0; k < 14; ++k) {
            const double a = 2 * std::numbers::pi * k / 14, d = radius(rng);
            ring.insert(ring.end(), {d * std::cos(a), d * std::sin(a)});
        }
        rings.push_back(ring);
    }
    CoordTolerance = CoordToleranceFor(20);
    for (const auto& ring : rings) {
        FreeBoundaryPolygon();
        for (size_t k = 0; k < ring.size(); k += 2) AppendBoundaryVertex(ring[k], ring[k + 1], 0);
        std::vector<std::array<double, 4>> segments = {{1, 3, 7, 4}, {7, 4, 1, 3}, {5, 3, -1, 3}, {-1, 3, 5, 3}};
        for (int k = 0; k < 40; ++k) segments.push_back({end(rng), end(rng), end(rng), end(rng)});
        std::ostringstream in;
        in.precision(17);
        for (double v : ring) in << v << ' ';
        in << '\n';
        for (const auto& s : segments) in << s[0] << ' ' << s[1] << ' ' << s[2] << ' ' << s[3] << '\n';
        const std::vector<double> out = gridfix::RunPython(kCrossingOracle, in.str());
        ASSERT_FALSE(out.empty());
        size_t at = 0;
        for (size_t k = 0; k < segments.size(); ++k) {
            SCOPED_TRACE(k);
            const auto& s = segments[k];
            const double p0[3] = {s[0], s[1], 0}, p1[3] = {s[2], s[3], 1};
            double* crossings = nullptr;
            const int32_t count = SegmentBoundaryCrossings(p0, p1, &crossings);
            ASSERT_LT(at, out.size());
            const int expected = static_cast<int>(out[at++]);
            if (rings.front() == ring && k == 2) {
                EXPECT_EQ(count, 3);
            }
            ASSERT_EQ(count, expected);
            for (int32_t c = 0; c < count; ++c) {
                EXPECT_NEAR(crossings[3 * c], out[at++], 1e-9);
                EXPECT_NEAR(crossings[3 * c + 1], out[at++], 1e-9);
                // z along the segment: its share of the way from p0.
                const double share = std::hypot(crossings[3 * c] - s[0], crossings[3 * c + 1] - s[1]) /
                                     std::hypot(s[2] - s[0], s[3] - s[1]);
                EXPECT_NEAR(crossings[3 * c + 2], share, 1e-9);
            }
            std::free(crossings);
        }
    }
}
