// The host's ".TRIM": the piece of a polyline between the two crossings that enclose the pick
// goes; open polylines keep the piece before the gap in place and get the piece after it as the
// newest entity, closed ones open in place from the end of the gap round to its start; circles,
// arcs, lines and polylines cut; ".UNDO" "B" gives the polyline back whole.
#include <cmath>
#include <cstring>
#include <numbers>

#include "hostdb_fixture.h"

namespace {

using Point = std::array<double, 3>;
using Points = std::vector<Point>;

// Takes ownership of the list: it is released whether or not the entity was made, so a caller can
// pass the result of hst_buildlist directly and must not use it afterwards. The status is saved
// first because it is what the caller asserts on.
int MakeList(hst_resbuf* list) {
    const int status = hst_entmake(list);
    hst_relrb(list);
    return status;
}

// Sends the parts in the order DXF gives them: the header with 66 = 1 (vertices follow), the
// vertices, then SEQEND. An ASSERT here leaves only this helper, not the test that called it. The
// default colour 256 means BYLAYER.
void MakePolyline(const Points& pts, int flags, int color = 256) {
    ASSERT_EQ(MakeList(hst_buildlist(RTDXF0, "POLYLINE", 62, color, 66, 1, 70, flags, 0)), RTNORM);
    for (const Point& p : pts) ASSERT_EQ(MakeList(hst_buildlist(RTDXF0, "VERTEX", 10, p.data(), 0)), RTNORM);
    ASSERT_EQ(MakeList(hst_buildlist(RTDXF0, "SEQEND", 0)), RTNORM);
}

struct Poly {
    std::string handle;
    int flags = 0, color = 0;
    Points points;
};

// The polylines of the drawing in order, with their vertices.
std::vector<Poly> Polylines() {
    std::vector<Poly> out;
    hst_name e, next;
    // The walk steps through the vertices as well as the main entities, which is how the points
    // are collected. Names are arrays and cannot be assigned, hence the memcpy that moves on to
    // the next one.
    for (int st = hst_entnext(nullptr, e); st == RTNORM; st = hst_entnext(e, next), std::memcpy(e, next, sizeof e)) {
        List l(hst_entget(e));
        // A VERTEX belongs to the POLYLINE met last, so the header has to be pushed before its
        // vertices arrive; back() relies on that order.
        if (l.Text(0) == "POLYLINE") out.push_back({l.Text(5), l.Short(70), l.Short(62), {}});
        else if (l.Text(0) == "VERTEX") out.back().points.push_back(l.Point(10));
    }
    return out;
}

// Both selections take an entity with a point as a list between RTLB and RTLE. The first empty
// string ends the edges and the second ends the objects, and with them the command.
int Trim(const hst_name edge, const double* edgePick, const hst_name object, const double* pick) {
    return hst_command(RTSTR, ".TRIM", RTLB, RTENAME, edge, RT3DPOINT, edgePick, RTLE, RTSTR, "", RTLB, RTENAME,
                       object, RT3DPOINT, pick, RTLE, RTSTR, "", 0);
}

void ExpectPoints(const Points& got, const Points& want) {
    // The sizes must match before the loop, which indexes want by the positions of got.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[i][k], want[i][k], 1e-9) << "vertex " << i << " coordinate " << k;
}

class Trimming : public HostDb {
protected:
    // Set by the helpers below through hst_entlast, so each name refers to the latest entity that
    // its helper made. A second Circle call replaces edge.
    hst_name polyline{}, edge{};
    void Circle(double x, double y, double r) {
        double c[3] = {x, y, 0};
        ASSERT_EQ(Make(hst_buildlist(RTDXF0, "CIRCLE", 10, c, 40, r, 0)), RTNORM);
        ASSERT_EQ(hst_entlast(edge), RTNORM);
    }
    // Colour 3 differs from the default of MakePolyline, so a test can tell whether the pieces of
    // a cut kept the colour of the picked polyline.
    void Polyline(const Points& pts, int flags) {
        MakePolyline(pts, flags, 3);
        ASSERT_EQ(hst_entlast(polyline), RTNORM);
    }
};

TEST_F(Trimming, CircleCutsAGap) {
    // The circle lies at z = 0 while most polylines lie above it, so crossings count in plan and z
    // comes from the segment. On the segment rising from z = 0 to 100 over x = 0 to 100, a circle
    // at x = 50 with radius 10 cuts at x = 40 and 60, giving z = 40 and 60. With a single
    // crossing, the gap runs on to the end of the polyline near the pick.
    struct Case {
        const char* name;
        Points vertices;
        int flags;
        Point pick;
        double x, y, r;
        std::vector<Points> pieces;  // in drawing order: the one in place first
    } cases[] = {
        {"open, split", {{0, 0, 5}, {100, 0, 5}, {100, 100, 15}}, 8, {50, 0, 0}, 50, 0, 10,
         {{{0, 0, 5}, {40, 0, 5}}, {{60, 0, 5}, {100, 0, 5}, {100, 100, 15}}}},
        {"rising segment: cut ends interpolate z", {{0, 0, 0}, {100, 0, 100}}, 8, {50, 0, 0}, 50, 0, 10,
         {{{0, 0, 0}, {40, 0, 40}}, {{60, 0, 60}, {100, 0, 100}}}},
        {"gap over a vertex", {{0, 0, 1}, {100, 0, 1}, {100, 100, 1}}, 0, {100, 0, 0}, 100, 0, 10,
         {{{0, 0, 1}, {90, 0, 1}}, {{100, 10, 1}, {100, 100, 1}}}},
        {"at the start: shortened in place", {{0, 0, 1}, {100, 0, 1}}, 0, {2, 0, 0}, 0, 0, 10,
         {{{10, 0, 1}, {100, 0, 1}}}},
        {"at the end: shortened in place", {{0, 0, 1}, {100, 0, 1}}, 0, {99, 0, 0}, 100, 0, 10,
         {{{0, 0, 1}, {90, 0, 1}}}},
        {"closed: opened from the end of the gap round to its start",
         {{0, 0, 2}, {100, 0, 2}, {100, 100, 2}, {0, 100, 2}}, 9, {50, 0, 0}, 50, 0, 5,
         {{{55, 0, 2}, {100, 0, 2}, {100, 100, 2}, {0, 100, 2}, {0, 0, 2}, {45, 0, 2}}}},
        {"closed, gap across the closing segment", {{0, 0, 2}, {100, 0, 2}, {100, 100, 2}, {0, 100, 2}}, 9,
         {0, 50, 0}, 0, 50, 5, {{{0, 45, 2}, {0, 0, 2}, {100, 0, 2}, {100, 100, 2}, {0, 100, 2}, {0, 55, 2}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an empty drawing, since the number and order of all polylines in it are
        // compared below.
        ResetHost();
        Polyline(c.vertices, c.flags);
        Circle(c.x, c.y, c.r);
        // The same point serves for the edge and for the object; only for the object does it
        // choose which piece goes.
        ASSERT_EQ(Trim(edge, c.pick.data(), polyline, c.pick.data()), RTNORM);
        const std::string circleHandle = Get(edge).Text(5);
        const std::vector<Poly> polys = Polylines();
        ASSERT_EQ(polys.size(), c.pieces.size());
        for (size_t i = 0; i < polys.size(); ++i) {
            ExpectPoints(polys[i].points, c.pieces[i]);
            // Bit 1 is the closed flag: 9 becomes 8 after the cut, and 8 or 0 stay as they were.
            EXPECT_EQ(polys[i].flags, c.flags & ~1) << "open, other bits kept";
            EXPECT_EQ(polys[i].color, 3);
        }
        EXPECT_EQ(polys[0].handle, Get(polyline).Text(5)) << "the first piece stays the picked polyline";
        hst_name last;
        ASSERT_EQ(hst_entlast(last), RTNORM);
        // The circle is drawn after the polyline, so it remains the newest entity when the
        // polyline is only shortened or opened. A second piece is made later than the circle and
        // takes that place.
        EXPECT_EQ(Get(last).Text(5) != circleHandle, c.pieces.size() == 2) << "a split makes the newest entity";
    }
}

TEST_F(Trimming, LineArcAndPolylineEdges) {
    // Two edges enclose the pick: the nearest crossing on each side bounds the gap.
    Polyline({{0, 0, 0}, {100, 0, 0}}, 0);
    const double a[3] = {20, -10, 0}, b[3] = {20, 10, 0};
    ASSERT_EQ(Make(hst_buildlist(RTDXF0, "LINE", 10, a, 11, b, 0)), RTNORM);
    hst_name line;
    ASSERT_EQ(hst_entlast(line), RTNORM);
    const double centre[3] = {80, 0, 0};
    // The angles are in radians, from 90 to 270 degrees, which is the half of the circle that
    // reaches x = 80 - 10 = 70.
    ASSERT_EQ(Make(hst_buildlist(RTDXF0, "ARC", 10, centre, 40, 10.0, 50, std::numbers::pi / 2, 51, 1.5 * std::numbers::pi, 0)), RTNORM);
    hst_name arc;
    ASSERT_EQ(hst_entlast(arc), RTNORM);
    MakePolyline({{40, -5, 0}, {45, 5, 0}}, 0);  // crosses at x = 42.5
    hst_name cutter;
    ASSERT_EQ(hst_entlast(cutter), RTNORM);
    const double pick[3] = {60, 0, 0};
    // Edges may be given as bare names, without a point. Crossings lie at 20, 42.5 and 70; for the
    // pick at 60 the neighbours are 42.5 and 70, so the line at 20 has no effect.
    ASSERT_EQ(hst_command(RTSTR, ".TRIM", RTENAME, line, RTENAME, arc, RTENAME, cutter, RTSTR, "", RTLB, RTENAME,
                          polyline, RT3DPOINT, pick, RTLE, RTSTR, "", 0),
              RTNORM);
    const std::vector<Poly> polys = Polylines();
    // In drawing order these are the picked polyline cut at 42.5, the cutter itself, and the new
    // piece from 70 on.
    ASSERT_EQ(polys.size(), 3u);
    ExpectPoints(polys[0].points, {{0, 0, 0}, {42.5, 0, 0}});
    ExpectPoints(polys[2].points, {{70, 0, 0}, {100, 0, 0}});  // the arc's west half cuts at 70 only
}

TEST_F(Trimming, NothingToCutAndBadTokens) {
    Polyline({{0, 0, 0}, {100, 0, 0}}, 0);
    Circle(50, 50, 5);  // far from the line
    const double pick[3] = {50, 0, 0};
    // Finding no crossing is not an error for the command: it reports normal status, and the
    // transcript alone tells that nothing was cut.
    EXPECT_EQ(Trim(edge, pick, polyline, pick), RTNORM);
    EXPECT_NE(hxtest::Host::Transcript().find("Object does not intersect an edge."), std::string::npos);
    ExpectPoints(Polylines().at(0).points, {{0, 0, 0}, {100, 0, 0}});
    // An object without its pick point, and an unfinished list, are refused.
    EXPECT_EQ(hst_command(RTSTR, ".TRIM", RTENAME, edge, RTSTR, "", RTENAME, polyline, RTSTR, "", 0), RTERROR);
    // The list opened by RTLB is never closed by RTLE.
    EXPECT_EQ(hst_command(RTSTR, ".TRIM", RTLB, RTENAME, edge, 0), RTERROR);
}

TEST_F(Trimming, EmptyEdgeListCutsWithEveryEntity) {
    Polyline({{0, 0, 0}, {100, 0, 0}}, 0);
    Circle(50, 0, 10);
    const double pick[3] = {50, 0, 0};
    // The empty string comes first here, so no edge is named, yet the circle still cuts at 40 and
    // 60 and leaves two polylines.
    ASSERT_EQ(hst_command(RTSTR, ".TRIM", RTSTR, "", RTLB, RTENAME, polyline, RT3DPOINT, pick, RTLE, RTSTR, "", 0),
              RTNORM);
    EXPECT_EQ(Polylines().size(), 2u);
}

TEST_F(Trimming, UndoBackGivesThePolylineBackWhole) {
    const Points square = {{0, 0, 2}, {100, 0, 2}, {100, 100, 2}, {0, 100, 2}};
    // 8 is the open case, which splits in two, and 9 the closed one, which is opened in place;
    // undo has to reverse both.
    for (int flags : {8, 9}) {
        SCOPED_TRACE(flags);
        ResetHost();
        Polyline(square, flags);
        // The mark goes after the polyline and before the circle, so going back to it removes the
        // circle and the cut but keeps the polyline.
        ASSERT_EQ(hst_command(RTSTR, ".UNDO", RTSTR, "M", 0), RTNORM);
        Circle(50, 0, 5);
        const double pick[3] = {50, 0, 0};
        ASSERT_EQ(Trim(edge, pick, polyline, pick), RTNORM);
        // Makes sure the cut took place, or the comparison after the undo would prove nothing. The
        // first polyline has 2 vertices after the split and 6 after the opening, against 4 before.
        ASSERT_NE(Polylines().at(0).points.size(), square.size());
        ASSERT_EQ(hst_command(RTSTR, ".UNDO", RTSTR, "B", 0), RTNORM);
        const std::vector<Poly> polys = Polylines();
        ASSERT_EQ(polys.size(), 1u);
        ExpectPoints(polys[0].points, square);
        EXPECT_EQ(polys[0].flags, flags);
        EXPECT_EQ(hst_entcheck(edge), RTERROR) << "the circle was made after the mark";
    }
}

}  // namespace
