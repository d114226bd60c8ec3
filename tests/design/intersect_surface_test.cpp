// Intersecting surface: two planes cut each other on their analytic line (as polylines and as
// temporary vectors); the working surface "." and the options come back unchanged, also
// when "." is an operand; operands without TIN or grid are told; and the LISP form's
// arguments are checked through the host.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "../modelling/grid_fixture.h"
#include "db_store.h"
#include "ormesa/entity_lists.h"
#include "ormesa/intersect_surface.h"
#include "ormesa/surface_select.h"
#include "road_fixture.h"

using hxtest::Host;

namespace {

// Each test builds planes over the square from (0, 0) to (10, 10) and puts them in
// IntSurfaceOperands, the global pair that IntSurface reads. The order of the pair is the order of
// subtraction: {a, b} means a - b, and the result is where that difference is zero.
class IntSurfaceTest : public RoadTest {
public:
    void SetUp() override {
        RoadTest::SetUp();
        // The operands are global, so a pair left by an earlier test would otherwise still point
        // at its surfaces.
        IntSurfaceOperands = IntersectOperands{};
    }
    // Registers the plane z = a x + b y + c under a name, sampled on 11 x 11 points one unit
    // apart. With tin false the triangulation is dropped again, which leaves a named surface
    // without a model. The closing ResolveSurface makes "." current again, so a test can load the
    // working surface afterwards.
    static SurfaceRecord* Named(const char* name, double a, double b, double c, bool tin = true) {
        SurfaceRecord* s = NewSurfaceRecord();
        gridfix::LoadTin(gridfix::LatticeOf(11, 11, 1.0, [&](double x, double y) { return a * x + b * y + c; }), s);
        if (!tin) FreeDerivedData(s);
        s->Name = strdup(name);
        InsertSurface(s, false);
        ResolveSurface(".", 0);
        return s;
    }
};

TEST_F(IntSurfaceTest, TwoPlanesMeetOnTheirAnalyticLine) {
    // a - b = 0.3 x - 0.2 y - 1: the line y = 1.5 x - 5 across the square.
    SurfaceRecord* a = Named("ROAD", 0.5, 0.1, 2);
    SurfaceRecord* b = Named("GROUND", 0.2, 0.3, 3);
    // "." holds data of its own, which must come back.
    gridfix::LoadTin(gridfix::LatticeOf(3, 3, 1.0, [](double, double) { return 9.0; }));
    // Both the count and the address are kept: an equal address later shows that the same array
    // came back, not a rebuilt one.
    const uint32_t dotPoints = WorkingSurface.PointCount;
    const double* dotArray = WorkingSurface.Points;
    // These four settings are compared after each pass, so a value changed for the run and not put
    // back shows up.
    usecntrg = 0;
    mincont = -3;
    maxcont = 40;
    maxsop = 0;
    const double length = std::hypot(10.0 / 1.5, 10);  // from (10/3, 0) to (10, 10)
    for (int16_t mode : {DRAW_ENTITIES, DRAW_VECTORS}) {
        SCOPED_TRACE(mode);
        DrawMode = mode;
        IntSurfaceOperands = {a, b};
        const uint64_t before = hxdb::Vectors().count;
        ASSERT_EQ(IntSurface(), 0) << Host::Transcript();
        std::vector<Pt> points;
        if (mode == DRAW_ENTITIES) {
            const auto lines = PolylineVertices();
            ASSERT_EQ(lines.size(), 1u);
            points = lines[0];
        } else {
            const auto& drawn = hxdb::Vectors().history;
            ASSERT_GT(hxdb::Vectors().count, before);
            // Vectors from earlier passes stay in the history, so reading starts at the count
            // taken before the call. Only start points are collected; the end of the last vector
            // is missing, and the full span is therefore checked for polylines only.
            for (size_t k = static_cast<size_t>(before); k < drawn.size(); ++k)
                points.push_back({drawn[k].from[0], drawn[k].from[1], drawn[k].from[2]});
        }
        ASSERT_GE(points.size(), 2u);
        double lo = 1e9, hi = -1e9;
        for (const Pt& p : points) {
            EXPECT_NEAR(p[1], 1.5 * p[0] - 5, 1e-6) << p[0];
            lo = std::fmin(lo, p[1]);
            hi = std::fmax(hi, p[1]);
        }
        if (mode == DRAW_ENTITIES) {
            // All points lie on the line, so the span in y gives the length: a full span of 10
            // corresponds to hypot(6.67, 10), about 12.02. A line that stops short of a border
            // fails here.
            EXPECT_NEAR((hi - lo) / 10 * length, length, 1e-6);
        }
        // "." and the options are as they were.
        EXPECT_EQ(WorkingSurface.PointCount, dotPoints);
        EXPECT_EQ(WorkingSurface.Points, dotArray);
        EXPECT_EQ(CurrentSurface, &WorkingSurface);
        EXPECT_EQ(usecntrg, 0);
        EXPECT_EQ(mincont, -3);
        EXPECT_EQ(maxcont, 40);
        EXPECT_EQ(maxsop, 0);
    }
    EXPECT_EQ(FindSurfaceNode("ROAD"), a);
    EXPECT_EQ(FindSurfaceNode("GROUND"), b);
}

TEST_F(IntSurfaceTest, WorkingSurfaceAsAnOperandIsReadAsItWas) {
    SurfaceRecord* b = Named("GROUND", 0.2, 0.3, 3);
    // The same plane as ROAD in the test above. Swapping the operands flips the sign of the
    // difference but leaves its zero line at y = 1.5 x - 5.
    gridfix::LoadTin(gridfix::LatticeOf(11, 11, 1.0, [](double x, double y) { return 0.5 * x + 0.1 * y + 2; }));
    DrawMode = DRAW_ENTITIES;
    IntSurfaceOperands = {b, &WorkingSurface};  // GROUND - "."
    ASSERT_EQ(IntSurface(), 0);
    const auto lines = PolylineVertices();
    ASSERT_EQ(lines.size(), 1u);
    for (const Pt& p : lines[0]) EXPECT_NEAR(p[1], 1.5 * p[0] - 5, 1e-6);
    // 121 is the 11 x 11 lattice: the operand's own points are back in "." after the run.
    EXPECT_EQ(WorkingSurface.PointCount, 121u);
}

TEST_F(IntSurfaceTest, NoLineNoModel) {
    SurfaceRecord* high = Named("HIGH", 0, 0, 50);
    // LOW reaches at most 0.2 * 10 + 0.3 * 10 + 3 = 8, so HIGH at 50 stays at least 42 above it.
    SurfaceRecord* low = Named("LOW", 0.2, 0.3, 3);
    SurfaceRecord* bare = Named("BARE", 0, 0, 1, false);
    DrawMode = DRAW_ENTITIES;
    IntSurfaceOperands = {high, low};
    EXPECT_EQ(IntSurface(), 0);  // wholly above: nothing to draw
    EXPECT_TRUE(PolylineVertices().empty());
    // The working surface has not been loaded in this test, so both operands lack a model, and
    // both must be named in the messages.
    IntSurfaceOperands = {bare, &WorkingSurface};
    EXPECT_EQ(IntSurface(), 1);
    EXPECT_TRUE(Said("BARE has neither a TIN nor a grid")) << Host::Transcript();
    EXPECT_TRUE(Said(". has neither a TIN nor a grid"));
}

TEST_F(IntSurfaceTest, BowlAndPlaneMeetWhereGdalContoursTheirDifference) {
    if (std::system("command -v gdal_contour >/dev/null && /usr/bin/python3 -c 'import shapely' 2>/dev/null") != 0)
        GTEST_SKIP() << "gdal_contour or shapely absent";
    // The bowl meets z = 1.5 where the squared distance from (5, 5) is 1.5 / 0.05 = 30, a radius
    // of about 5.48. That is more than the 5 units to each side, so the square cuts the circle
    // into separate arcs near its corners, and several polylines are expected.
    auto bowl = [](double x, double y) { return 0.05 * ((x - 5) * (x - 5) + (y - 5) * (y - 5)); };
    SurfaceRecord* a = NewSurfaceRecord();
    gridfix::LoadTin(gridfix::LatticeOf(21, 21, 0.5, bowl), a);
    a->Name = strdup("BOWL");
    InsertSurface(a, false);
    SurfaceRecord* b = Named("FLAT", 0, 0, 1.5);
    DrawMode = DRAW_ENTITIES;
    IntSurfaceOperands = {a, b};
    ASSERT_EQ(IntSurface(), 0);
    const auto lines = PolylineVertices();
    ASSERT_FALSE(lines.empty());
    std::ostringstream in;
    in.precision(17);
    // One row per polyline; the script drops the leading word and pairs up the remaining numbers.
    for (const auto& line : lines) {
        in << "line";
        for (const Pt& p : line) {
            in << ' ' << p[0] << ' ' << p[1];
            // Linear interpolation over the 0.5 lattice misses the bowl by at most about 0.006 in
            // z; at a slope near 0.55 that moves the line about 0.011 in plan, well within 0.05.
            EXPECT_NEAR(std::hypot(p[0] - 5, p[1] - 5), std::sqrt(30.0), 0.05);  // the analytic circle
        }
        in << '\n';
    }
    // gdal_contour at level 0 of the difference on the lattice nodes; shapely's Hausdorff
    // distance between its lines and ours.
    const std::string script = R"(import sys, os, json, subprocess, tempfile
from shapely.geometry import MultiLineString, box
ours = []
for l in open(sys.argv[1]):
    v = [float(t) for t in l.split()[1:]]
    ours.append(list(zip(v[0::2], v[1::2])))
d = tempfile.mkdtemp()
asc = os.path.join(d, 'diff.asc')
with open(asc, 'w') as f:
    f.write('ncols 21\nnrows 21\nxllcenter 0\nyllcenter 0\ncellsize 0.5\n')
    for r in range(20, -1, -1):
        y = 0.5 * r
        f.write(' '.join('%.17g' % (0.05 * ((0.5 * c - 5) ** 2 + (y - 5) ** 2) - 1.5) for c in range(21)) + '\n')
out = os.path.join(d, 'zero.geojson')
subprocess.run(['gdal_contour', '-q', '-fl', '0', '-f', 'GeoJSON', asc, out], check=True)
theirs = [g['geometry']['coordinates'] for g in json.load(open(out))['features']]
theirs = [c for g in theirs for c in ([g] if isinstance(g[0][0], float) else g)]
inner = box(0.5, 0.5, 9.5, 9.5)  # gdal carries its lines half a cell beyond the border nodes
h = MultiLineString(ours).intersection(inner).hausdorff_distance(MultiLineString(theirs).intersection(inner))
open(sys.argv[2], 'w').write('%.17g\n' % h)
)";
    const std::vector<double> h = gridfix::RunPython(script, in.str());
    ASSERT_EQ(h.size(), 1u) << "the oracle failed";
    EXPECT_LT(h[0], 0.02);  // both interpolate along the lattice's edges
}

TEST(IntSurfaceHost, LispFormChecksItsArguments) {
    Host::Reset();
    Host::Command("(setvar \"FILEDIA\" 0)");
    ASSERT_EQ(Host::LoadApplication(HX_BINARY_DIR "/out/libormesa.so"), RTNORM) << Host::Transcript();
    Host::Command("ISURF");  // draws nothing
    // In order: no arguments, text in place of the number, an unknown surface, a missing second
    // surface, a number in place of a name, and a well-formed call on an empty ".". The last one
    // gets as far as the model check, whose message is looked for below.
    for (const char* bad : {"(OMI_ISURF)", "(OMI_ISURF \"x\")", "(OMI_ISURF 2 \"NOSUCH\" \".\")", "(OMI_ISURF 2 \".\")",
                            "(OMI_ISURF 2 \".\" 5)", "(OMI_ISURF 2 \".\" \".\")"})
        EXPECT_EQ(Host::Call(bad), "nil") << bad;
    EXPECT_NE(Host::Transcript().find(". has neither a TIN nor a grid"), std::string::npos) << Host::Transcript();
    // A nil answer alone would not show that OMI_ISURF was defined at all.
    EXPECT_EQ(Host::Transcript().find("unknown function"), std::string::npos);
    Host::Reset();
}

}  // namespace
