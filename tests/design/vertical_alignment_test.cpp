// Vertical alignment: the 3D polyline of a horizontal alignment and a profile diagram, checked
// by hand on small cases and against shapely's interpolate with numpy's interp on a longer
// one; the old entities erased or moved to OLD_DATA (only those read into the chain used,
// and only after the polyline was made); the refusals (scale 0, nothing read) that leave
// the drawing as it was; and the command and LISP forms through the host.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <cstring>

#include "db_store.h"
#include "ormesa/entity_lists.h"
#include "ormesa/drawmode.h"
#include "ormesa/vertical_alignment.h"
#include "road_fixture.h"

using hxtest::Host;

namespace {

class VertAlignTest : public RoadTest {
public:
    static std::vector<std::vector<Pt>> Polylines3D() { return PolylineVertices(8); }
    static std::vector<std::string> LayersOf(const char* type) {
        std::vector<std::string> out;
        ForEachEntity([&](const hst_resbuf* list) {
            if (std::strcmp(TextGroup(list, 0), type) == 0) out.push_back(TextGroup(list, 8));
        });
        return out;
    }
    // Selection of the entities made since `before` entities existed.
    static void SetOfLast(int count, hst_name set) {
        // Relies on the full selection listing entities in creation order: with 3 entities and a
        // count of 1 the loop starts at index 2, the newest. `count` must not exceed the number of
        // entities, or the index starts below 0.
        hst_name all = {0, 0};
        ASSERT_EQ(hst_ssget("X", nullptr, nullptr, nullptr, all), RTNORM);
        int32_t n = 0;
        hst_sslength(all, &n);
        // With no entity and no set given, this makes a new empty set for the loop to fill. It
        // stays with the caller, while `all` is released here.
        ASSERT_EQ(hst_ssadd(nullptr, nullptr, set), RTNORM);
        for (int32_t i = n - count; i < n; ++i) {
            hst_name e = {0, 0};
            hst_ssname(all, i, e);
            hst_ssadd(e, set, set);
        }
        hst_ssfree(all);
    }
    // The defaults map profile y to elevation as 100 + (y - 500) / 10. An `erase` of 1 deletes the
    // old entities and 0 moves them to OLD_DATA; the tests expect 0 for success and 1 for a
    // refusal.
    static int Run(hst_name h, hst_name p, double scale = 10, int erase = 1) {
        const double base[3] = {0, 500, 0};
        int32_t nh = 0, np = 0;
        hst_sslength(h, &nh);
        hst_sslength(p, &np);
        return VertAlign(h, nh, base, 100, scale, p, np, erase);
    }
};

// A wrong point count ends the check before the loop, which indexes both lists by the size of
// `got`. The tolerance is absolute and applies to x, y and z alike.
void ExpectPoints(const std::vector<Pt>& got, const std::vector<Pt>& want, double tol = 1e-9) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[i][k], want[i][k], tol) << "point " << i << " value " << k;
}

TEST_F(VertAlignTest, ProfileElevationsAlongTheHorizontal) {
    // Scale 10, base y 500, base elevation 100: y 750 is 125.
    const struct {
        const char* name;
        // Only distances from the first profile vertex count as stations, so a profile may start
        // at x 1000. In the first case station 100 lies halfway between 125 at station 50 and 110
        // at station 150, giving 117.5 at the corner.
        std::vector<Vertex> profile;
        // In the jump case the 1e-12 step is far below the 1e-9 tolerance, so what counts is that
        // there are two points at x 40 and that elevation 100 comes before 110.
        std::vector<Pt> want;
    } cases[] = {
        {"shorter profile ends between vertices",
         {{{1000, 500, 0}}, {{1050, 750, 0}}, {{1150, 600, 0}}},
         {{0, 0, 100}, {50, 0, 125}, {100, 0, 117.5}, {100, 50, 110}}},
        {"longer profile ends at the horizontal's end",
         {{{0, 500, 0}}, {{300, 800, 0}}},
         {{0, 0, 100}, {100, 0, 110}, {100, 100, 120}}},
        {"vertical jump gets stations 1e-12 apart",
         {{{0, 500, 0}}, {{40, 500, 0}}, {{40, 600, 0}}, {{200, 600, 0}}},
         {{0, 0, 100}, {40, 0, 100}, {40 + 1e-12, 0, 110}, {100, 0, 110}, {100, 100, 110}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an empty drawing, since the checks below count every 3D polyline and
        // every LINE in it.
        Host::Reset();
        DrawMode = DRAW_ENTITIES;
        Line({0, 0, 0}, {100, 0, 0});
        Line({100, 0, 0}, {100, 100, 0});
        hst_name h = {0, 0}, p = {0, 0};
        // Collected before the profile is drawn, while the two lines are still the newest
        // entities.
        SetOfLast(2, h);
        Polyline(0, c.profile);
        SetOfLast(1, p);
        ASSERT_EQ(Run(h, p), 0) << Host::Transcript();
        const auto made = Polylines3D();
        ASSERT_EQ(made.size(), 1u);
        ExpectPoints(made[0], c.want, 1e-9);
        EXPECT_TRUE(LayersOf("LINE").empty());  // erased
        hst_ssfree(h);
        hst_ssfree(p);
    }
}

TEST_F(VertAlignTest, OldEntitiesMovedOnlyWhenReadAndAfterThePolyline) {
    DrawMode = DRAW_ENTITIES;
    Line({0, 0, 0}, {100, 0, 0});
    Circle({500, 500, 0}, 5);            // refused by the reader
    Line({1000, 1000, 0}, {1010, 1000, 0});  // a second chain: not used
    hst_name h = {0, 0}, p = {0, 0};
    // The set holds the usable line, the circle and the detached line, so one call covers a used,
    // a refused and an unused entity.
    SetOfLast(3, h);
    Polyline(0, {{{0, 500, 0}}, {{100, 600, 0}}});
    SetOfLast(1, p);
    // Erase 0 keeps the old entities, so their layers show which of them were used: the first line
    // moves, the second line and the circle stay on layer 0.
    ASSERT_EQ(Run(h, p, 10, 0), 0);
    EXPECT_TRUE(Said("more than one chain")) << Host::Transcript();
    std::vector<std::string> lines = LayersOf("LINE");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "OLD_DATA");
    EXPECT_EQ(lines[1], "0");
    EXPECT_EQ(LayersOf("CIRCLE"), std::vector<std::string>{"0"});
    ExpectPoints(Polylines3D().at(0), {{0, 0, 100}, {100, 0, 110}});
    // Vectors leave the entities alone.
    Host::Reset();
    // Run now uses its default erase of 1, yet the line must survive, because drawing vectors
    // makes no entity to replace it.
    DrawMode = DRAW_VECTORS;
    Line({0, 0, 0}, {100, 0, 0});
    SetOfLast(1, h);
    Polyline(0, {{{0, 500, 0}}, {{100, 600, 0}}});
    SetOfLast(1, p);
    // Taken just before the run, so the difference is the single segment from elevation 100 to
    // 110.
    const uint64_t before = hxdb::Vectors().count;
    ASSERT_EQ(Run(h, p), 0);
    EXPECT_EQ(LayersOf("LINE").size(), 1u);
    EXPECT_EQ(hxdb::Vectors().count - before, 1u);
}

// Stations follow the drawing direction, not x: the vertex at x 40 is 60 along from the start at x
// 100, so its elevation is 100 + 60 / 10 = 106.
TEST_F(VertAlignTest, HorizontalDrawnTowardsSmallerXStartsWhereItWasDrawn) {
    DrawMode = DRAW_ENTITIES;
    Polyline(0, {{{100, 0, 0}}, {{40, 0, 0}}, {{0, 0, 0}}});
    hst_name h = {0, 0}, p = {0, 0};
    SetOfLast(1, h);
    Polyline(0, {{{0, 500, 0}}, {{100, 600, 0}}});
    SetOfLast(1, p);
    ASSERT_EQ(Run(h, p), 0);
    ExpectPoints(Polylines3D().at(0), {{100, 0, 100}, {40, 0, 106}, {0, 0, 110}});
}

// All three refusals run with erase 1, so the one remaining LINE at the end shows that none of
// them deleted its input. The profile is a plain polyline and does not count among the 3D ones.
TEST_F(VertAlignTest, RefusalsChangeNothing) {
    DrawMode = DRAW_ENTITIES;
    Line({0, 0, 0}, {100, 0, 0});
    hst_name h = {0, 0}, p = {0, 0}, c = {0, 0};
    SetOfLast(1, h);
    Polyline(0, {{{0, 500, 0}}, {{100, 600, 0}}});
    SetOfLast(1, p);
    Circle({9, 9, 0}, 1);
    SetOfLast(1, c);
    EXPECT_EQ(Run(h, p, 0), 1);
    EXPECT_TRUE(Said("must not be 0"));
    EXPECT_EQ(Run(h, c), 1);
    EXPECT_TRUE(Said("No profile was read"));
    EXPECT_EQ(Run(c, p), 1);
    EXPECT_TRUE(Said("No horizontal alignment was read"));
    EXPECT_EQ(LayersOf("LINE").size(), 1u);
    EXPECT_TRUE(Polylines3D().empty());
}

// A missing interpreter and a failed import both give a nonzero status, so the caller skips
// instead of failing.
bool HaveShapely() { return std::system("/usr/bin/python3 -c 'import shapely, numpy' >/dev/null 2>&1") == 0; }

TEST_F(VertAlignTest, LongerAlignmentMatchesShapelyAndNumpy) {
    if (!HaveShapely()) GTEST_SKIP() << "shapely or numpy absent";
    DrawMode = DRAW_ENTITIES;
    // The repeated vertex (95, 80) makes a segment of length 0, which must not add a second point.
    const std::vector<Pt> horizontal = {{5, 5, 0}, {60, 20, 0}, {95, 80, 0}, {95, 80, 0}, {150, 90, 0}, {210, 40, 0}};
    // The profile covers 540 - 300 = 240, less than the horizontal's length of about 260.5, so the
    // result ends inside the last segment.
    const std::vector<Pt> profile = {{300, 520, 0}, {345, 610, 0}, {410, 480, 0}, {470, 560, 0}, {540, 505, 0}};
    std::vector<Vertex> hv, pv;
    for (const Pt& q : horizontal) hv.push_back({q});
    for (const Pt& q : profile) pv.push_back({q});
    Polyline(0, hv);
    hst_name h = {0, 0}, p = {0, 0};
    SetOfLast(1, h);
    Polyline(0, pv);
    SetOfLast(1, p);
    ASSERT_EQ(Run(h, p, 2.5), 0);
    const auto made = Polylines3D();
    ASSERT_EQ(made.size(), 1u);
    std::ostringstream in;
    // Seventeen significant digits carry a double through text unchanged, so rounding cannot use
    // up the 1e-9 tolerance.
    in.precision(17);
    for (const Pt& q : horizontal) in << "h " << q[0] << ' ' << q[1] << '\n';
    for (const Pt& q : profile) in << "p " << q[0] << ' ' << q[1] << '\n';
    // The script merges the profile stations with the horizontal's vertices, drops repeats, and
    // takes position and elevation at each station from separate library calls.
    const std::string script = R"(import sys
import numpy as np
from shapely.geometry import LineString
rows = [l.split() for l in open(sys.argv[1])]
h = [(float(a), float(b)) for k, a, b in rows if k == 'h']
p = [(float(a), float(b)) for k, a, b in rows if k == 'p']
line = LineString(h)
s = np.array([x - p[0][0] for x, _ in p])
e = np.array([(y - 500) / 2.5 + 100 for _, y in p])
stations = [v for v in s if v <= line.length]
last = min(s[-1], line.length)
c = 0
for a, b in zip(h, h[1:]):
    c += np.hypot(b[0] - a[0], b[1] - a[1])
    if c < last and c not in stations:
        stations.append(c)
if line.length < s[-1]:
    stations.append(line.length)
for st in sorted(set(stations)):
    q = line.interpolate(st)
    print('%.17g %.17g %.17g' % (q.x, q.y, np.interp(st, s, e)))
)";
    // The process id keeps test processes running at the same time from overwriting each other's
    // files.
    const std::string base = std::string(HX_BINARY_DIR) + "/valign_" + std::to_string(::getpid());
    // The temporary stream closes at the end of the statement, so the script is complete on disk
    // before Python starts.
    std::ofstream(base + ".py") << script;
    std::ofstream(base + ".in") << in.str();
    std::vector<Pt> want;
    if (std::FILE* f = ::popen(("/usr/bin/python3 " + base + ".py " + base + ".in").c_str(), "r")) {
        Pt q;
        while (std::fscanf(f, "%lf %lf %lf", &q[0], &q[1], &q[2]) == 3) want.push_back(q);
        ::pclose(f);
    }
    std::remove((base + ".py").c_str());
    std::remove((base + ".in").c_str());
    // A script that failed leaves too few points. Five is the number of profile vertices, so more
    // than five also means that horizontal vertices were merged in.
    ASSERT_GT(want.size(), 5u);
    ExpectPoints(made[0], want, 1e-9);
}

// ---- through hxhost ----------------------------------------------------------------------

TEST(VertAlignHost, CommandAndLispFormsAnswer) {
    Host::Reset();
    Host::Command("(setvar \"FILEDIA\" 0)");
    ASSERT_EQ(Host::LoadApplication(HX_BINARY_DIR "/out/libormesa.so"), RTNORM) << Host::Transcript();
    OmxTest::Line({0, 0, 0}, {100, 0, 0});
    Host::Call("(setq h (ssget \"L\"))");
    OmxTest::Line({0, 500, 0}, {100, 600, 0});
    Host::Call("(setq p (ssget \"L\"))");
    // Typed: horizontal, base point, elevation, scale, profile pick, erase, draw mode.
    Host::Feed({"crossing -1,-1 101,1", "0,500", "100", "10", "50,550", "No", "Entities"});
    Host::Command("VALIGN");
    // "No" at the erase prompt moves the horizontal to OLD_DATA; the profile line stays on layer
    // 0.
    EXPECT_EQ(VertAlignTest::LayersOf("LINE"), (std::vector<std::string>{"OLD_DATA", "0"})) << Host::Transcript();
    EXPECT_EQ(VertAlignTest::Polylines3D().size(), 1u);
    OmxTest::Line({0, 50, 0}, {100, 50, 0});  // the old line is on a frozen layer now
    Host::Call("(setq h (ssget \"L\"))");
    // Here the base point is a list, while the calls below give it as three separate numbers.
    EXPECT_EQ(Host::Call("(OMI_VALIGN h '(0.0 500.0) 100.0 0.0 p 2)"), "nil");  // scale 0
    EXPECT_EQ(Host::Call("(OMI_VALIGN h 0.0 500.0 0.0 100.0)"), "nil");  // missing arguments
    const uint64_t vectors = hxdb::Vectors().count;
    Host::Call("(OMI_VALIGN h 0.0 500.0 0.0 100.0 10.0 p 1 0)");  // void, shown as nil
    // One straight segment gives one vector, and the polyline count stays at the one VALIGN made.
    EXPECT_EQ(hxdb::Vectors().count, vectors + 1) << Host::Transcript();
    EXPECT_EQ(VertAlignTest::Polylines3D().size(), 1u);
    EXPECT_EQ(Host::Transcript().find("unknown function"), std::string::npos);
    EXPECT_EQ(Host::Transcript().find("not available"), std::string::npos);
    // Queued before the command starts, so that the cancel is there to answer its prompt.
    Host::Feed({"^C"});
    Host::Command("SETSLOPE");
    Host::Reset();
}

}  // namespace
