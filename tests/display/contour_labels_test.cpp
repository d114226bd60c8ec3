// Contour labels: the gap cut into open and closed contours, the text's elevation, height,
// angle (never upside down), layer and colour, the trailing-zero trim, the construction
// circle that never stays, the Undo keyword and the object snap held while picking. The
// stand-in host has no TRIM of its own: the test installs one that cuts the polyline where
// the circle crosses it, keeping the first piece in the picked polyline and making the second
// piece the newest entity, as a CAD trim does.
#include <cmath>
#include <numbers>

#include "contour_fixture.h"
#include "db_store.h"
#include "hxcore.h"
#include "ormesa/contour_labels.h"
#include "ormesa/dialogs.h"

using contourtest::HostFixture;
using contourtest::Line;
using hxtest::Host;

namespace {

using Point3 = std::array<double, 3>;
constexpr double Pi = std::numbers::pi;

// --- The test's TRIM ----------------------------------------------------------------------

// How the test's TRIM leaves the picked polyline: cut in place (the real behaviour), or
// erased and its remainder made anew.
bool TrimReplaces = false;

struct Picked {
    Line line;
    std::string layer;
    int color = 256;
};

Picked ReadPolyline(const hst_name name) {
    Picked p;
    hst_resbuf* head = hst_entget(name);
    p.line.flags = contourtest::Group(head, 70, 0);
    p.color = contourtest::Group(head, 62, 256);
    p.layer = FindResbuf(head, 8)->resval.rstring;
    hst_relrb(head);
    hst_name at, next;
    std::memcpy(at, name, sizeof at);
    while (hst_entnext(at, next) == RTNORM) {
        hst_resbuf* sub = hst_entget(next);
        const bool vertex = std::string(FindResbuf(sub, 0)->resval.rstring) == "VERTEX";
        if (vertex) {
            const double* q = FindResbuf(sub, 10)->resval.rpoint;
            p.line.points.push_back({q[0], q[1], q[2]});
        }
        hst_relrb(sub);
        if (!vertex) break;
        std::memcpy(at, next, sizeof at);
    }
    return p;
}

void MakePolyline(const std::vector<Point3>& pts, int flags, const std::string& layer, int color) {
    hst_resbuf* h = hst_buildlist(RTDXF0, "POLYLINE", 8, layer.c_str(), 62, color, 66, 1, 70, flags, 0);
    ASSERT_EQ(hst_entmake(h), RTNORM);
    hst_relrb(h);
    for (const Point3& q : pts) {
        hst_resbuf* v = hst_buildlist(RTDXF0, "VERTEX", 8, layer.c_str(), 10, q.data(), 70, 32, 0);
        ASSERT_EQ(hst_entmake(v), RTNORM);
        hst_relrb(v);
    }
    hst_resbuf* end = hst_buildlist(RTDXF0, "SEQEND", 0);
    ASSERT_EQ(hst_entmake(end), RTNORM);
    hst_relrb(end);
}

// Gives the polyline `name` the vertices `pts` and the flags `flags` in place: a new
// polyline is made and its vertices are moved over.
void ReplaceVertices(const hst_name name, const std::vector<Point3>& pts, int flags, const Picked& p) {
    MakePolyline(pts, flags, p.layer, p.color);
    hst_name made;
    ASSERT_EQ(hst_entlast(made), RTNORM);
    hxdb::ZnEntity* target = hxdb::EntityOfName(name);
    hxdb::ZnEntity* source = hxdb::EntityOfName(made);
    std::swap(target->sub, source->sub);
    for (hxdb::ZnEntity* e : {target, source})
        for (hxdb::DbItem* i = e->sub->first; i; i = i->next) static_cast<hxdb::ZnEntity*>(i->data)->owner = e;
    hst_resbuf* list = hst_entget(name);
    for (hst_resbuf* n = list; n; n = n->rbnext)
        if (n->restype == 70) n->resval.rint = static_cast<int16_t>(flags);
    ASSERT_EQ(hst_entmod(list), RTNORM);
    hst_relrb(list);
    ASSERT_EQ(hst_entdel(made), RTNORM);
}

// (circle pick) "" (polyline pick) "": removes the part of the polyline inside the circle
// around its centre. The polylines of the tests have straight segments longer than the
// circle, so the gap lies within the segment nearest to the centre.
int TestTrim(const hst_resbuf* tokens) {
    std::vector<const hst_resbuf*> names;
    for (const hst_resbuf* n = tokens; n; n = n->rbnext)
        if (n->restype == RTENAME) names.push_back(n);
    if (names.size() != 2) return RTERROR;
    hst_resbuf* circle = hst_entget(names[0]->resval.rlname);
    const double* c = FindResbuf(circle, 10)->resval.rpoint;
    const Point3 centre = {c[0], c[1], c[2]};
    const double r = FindResbuf(circle, 40)->resval.rreal;
    hst_relrb(circle);
    const Picked p = ReadPolyline(names[1]->resval.rlname);
    const std::vector<Point3>& v = p.line.points;
    const bool closed = p.line.Closed();
    const size_t n = v.size(), segments = closed ? n : n - 1;
    size_t best = 0;
    double bestDistance = INFINITY;
    for (size_t i = 0; i < segments; ++i) {
        const Point3 &a = v[i], &b = v[(i + 1) % n];
        const double dx = b[0] - a[0], dy = b[1] - a[1];
        const double t = std::clamp(((centre[0] - a[0]) * dx + (centre[1] - a[1]) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        const double d = std::hypot(a[0] + t * dx - centre[0], a[1] + t * dy - centre[1]);
        if (d < bestDistance) bestDistance = d, best = i;
    }
    const Point3 &a = v[best], &b = v[(best + 1) % n];
    const double length = std::hypot(b[0] - a[0], b[1] - a[1]);
    const double ux = (b[0] - a[0]) / length, uy = (b[1] - a[1]) / length;
    const Point3 gapStart = {centre[0] - r * ux, centre[1] - r * uy, a[2]};
    const Point3 gapEnd = {centre[0] + r * ux, centre[1] + r * uy, a[2]};
    std::vector<Point3> first(v.begin(), v.begin() + static_cast<long>(best) + 1), second{gapEnd};
    first.push_back(gapStart);
    for (size_t k = best + 1; k < n; ++k) second.push_back(v[k]);
    if (closed) {  // one open polyline from the end of the gap round to its start
        second.insert(second.end(), first.begin(), first.end());
        first.clear();
    }
    const int open = p.line.flags & ~1;
    if (TrimReplaces) {
        hst_entdel(names[1]->resval.rlname);
        MakePolyline(first.empty() ? second : first, open, p.layer, p.color);
        if (!first.empty()) MakePolyline(second, open, p.layer, p.color);
        return RTNORM;
    }
    ReplaceVertices(names[1]->resval.rlname, first.empty() ? second : first, open, p);
    if (!first.empty()) MakePolyline(second, open, p.layer, p.color);
    return RTNORM;
}

// --- Fixture ------------------------------------------------------------------------------

struct Label {
    std::string text, layer;
    Point3 at{}, align{};
    double height = 0, angle = 0;
    int color = 0, h = 0, v = 0;
};

std::vector<Label> Labels() {
    std::vector<Label> out;
    hst_name name, next;
    for (int st = hst_entnext(nullptr, name); st == RTNORM; st = hst_entnext(name, next), std::memcpy(name, next, sizeof name)) {
        hst_resbuf* list = hst_entget(name);
        if (std::string(FindResbuf(list, 0)->resval.rstring) == "TEXT") {
            Label l;
            l.text = FindResbuf(list, 1)->resval.rstring;
            l.layer = FindResbuf(list, 8)->resval.rstring;
            std::memcpy(l.at.data(), FindResbuf(list, 10)->resval.rpoint, sizeof l.at);
            std::memcpy(l.align.data(), FindResbuf(list, 11)->resval.rpoint, sizeof l.align);
            l.height = FindResbuf(list, 40)->resval.rreal;
            l.angle = FindResbuf(list, 50)->resval.rreal;
            l.color = contourtest::Group(list, 62, 256);
            l.h = contourtest::Group(list, 72, 0);
            l.v = contourtest::Group(list, 73, 0);
            out.push_back(l);
        }
        hst_relrb(list);
    }
    return out;
}

long CountOf(const char* type) {
    long count = 0;
    hst_name name, next;
    for (int st = hst_entnext(nullptr, name); st == RTNORM; st = hst_entnext(name, next), std::memcpy(name, next, sizeof name)) {
        hst_resbuf* list = hst_entget(name);
        count += std::string(FindResbuf(list, 0)->resval.rstring) == type;
        hst_relrb(list);
    }
    return count;
}

class ContourLabel : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        TrimReplaces = false;
        hxcore::RegisterHostCommand("TRIM", [](const void* t) { return TestTrim(static_cast<const hst_resbuf*>(t)); });
        ContourLabels = ContourLabelState{};
    }
    void TearDown() override {
        hxcore::RegisterHostCommand("TRIM", [](const void*) { return static_cast<int>(RTERROR); });
        HostFixture::TearDown();
    }
    // Runs the command over these answers (the text height first, then the picks); Enter
    // after the last pick ends it.
    static int Run(std::vector<std::string> answers) {
        answers.push_back("");
        Host::Feed(answers);
        return contour_label();
    }
    static void SetVar(const char* name, int16_t value) {
        hst_resbuf v{};
        v.restype = RTSHORT;
        v.resval.rint = value;
        ASSERT_EQ(hst_setvar(name, &v), RTNORM);
    }
    static void SetVar(const char* name, double value) {
        hst_resbuf v{};
        v.restype = RTREAL;
        v.resval.rreal = value;
        ASSERT_EQ(hst_setvar(name, &v), RTNORM);
    }
    static double Unturned(double angle) { return std::fmod(angle + 4 * Pi, 2 * Pi); }
};

TEST_F(ContourLabel, EastToWestContourGetsAGapAndATextReadingWestToEast) {
    ASSERT_EQ(setlayer("CONT", 0, 1, 1, 0), 0);
    MakePolyline({{200, 0, 50}, {100, 0, 50}, {0, 0, 50}}, 8, "CONT", 3);
    SetVar("OSMODE", int16_t{33});
    EXPECT_EQ(Run({"", "50,0"}), RTNORM);  // Enter keeps the height: TEXTSIZE 0.2 gives 10
    const std::vector<Line> lines = contourtest::ReadLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].points.back(), (Point3{60, 0, 50}));  // "50" is 2 x 10 long: radius 10
    EXPECT_EQ(lines[1].points.front(), (Point3{40, 0, 50}));
    EXPECT_EQ(CountOf("CIRCLE"), 0);
    const std::vector<Label> labels = Labels();
    ASSERT_EQ(labels.size(), 1u);
    const Label& l = labels[0];
    EXPECT_EQ(l.text, "50");
    EXPECT_EQ(l.at, (Point3{50, 0, 50}));
    EXPECT_EQ(l.align, l.at);
    EXPECT_NEAR(Unturned(l.angle), 0, 1e-12);  // pi turned by pi
    EXPECT_EQ(l.height, 10);
    EXPECT_EQ(l.layer, "CONT");
    EXPECT_EQ(l.color, 3);
    EXPECT_EQ(l.h, 1);
    EXPECT_EQ(l.v, 2);
    hst_resbuf osmode{};
    hst_getvar("OSMODE", &osmode);
    EXPECT_EQ(osmode.resval.rint, 33);
}

TEST_F(ContourLabel, ElevationTextAndHeight) {
    struct Case {
        double textsize;
        std::string typed;
        int16_t luprec;
        double z;
        std::string text;
        double height;
    } cases[] = {
        {0.2, "", 4, 125.5, "125.5", 10},  // 0.2 counts as unset
        {0, "", 4, 100, "100", 10},
        {3, "", 0, 100, "100", 3},
        {0.2, "2.5", 2, 7.25, "7.25", 2.5},
        {0.2, "0", 4, 0, "0", 10},  // a typed 0 also gives 10
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        for (hst_name e; hst_entnext(nullptr, e) == RTNORM;) ASSERT_EQ(hst_entdel(e), RTNORM);
        SetVar("TEXTSIZE", c.textsize);
        SetVar("LUPREC", c.luprec);
        MakePolyline({{0, 0, c.z}, {1000, 0, c.z}}, 8, "0", 256);
        Run({c.typed, "500,0"});
        const std::vector<Label> labels = Labels();
        ASSERT_EQ(labels.size(), 1u) << Host::Transcript();
        EXPECT_EQ(labels[0].text, c.text);
        EXPECT_EQ(labels[0].height, c.height);
        EXPECT_EQ(labels[0].color, 256);  // the polyline has no colour of its own
        const std::vector<Line> lines = contourtest::ReadLines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_DOUBLE_EQ(lines[1].points.front()[0] - lines[0].points.back()[0], c.text.size() * c.height);
    }
}

TEST_F(ContourLabel, TrailingZeros) {
    const std::pair<const char*, const char*> cases[] = {
        {"125.5000", "125.5"}, {"100.0000", "100"}, {"100", "100"}, {"100.", "100"},
        {"0.000", "0"},        {"-2.50", "-2.5"},   {"1200", "1200"},
    };
    for (auto [in, out] : cases) {
        char text[32];
        std::snprintf(text, sizeof text, "%s", in);
        TrimTrailingZeros(text);
        EXPECT_STREQ(text, out) << in;
    }
}

TEST_F(ContourLabel, ClosedContourTextRunsToTheNearerEndAndNeverUpsideDown) {
    // A counter-clockwise square; picks on its bottom (east), left (south) and top (west) sides.
    struct Case {
        const char* pick;
        double angle;
        Point3 first, last;
    } cases[] = {
        {"30,0", 0, {35, 0, 20}, {25, 0, 20}},
        {"0,40", 1.5 * Pi, {0, 35, 20}, {0, 45, 20}},
        {"50,100", 0, {45, 100, 20}, {55, 100, 20}},  // west is pi, turned
    };
    SetVar("LUPREC", int16_t{0});
    for (bool replaces : {false, true}) {
        TrimReplaces = replaces;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.pick << (replaces ? " replaced" : " in place"));
            for (hst_name e; hst_entnext(nullptr, e) == RTNORM;) ASSERT_EQ(hst_entdel(e), RTNORM);
            MakePolyline({{0, 0, 20}, {100, 0, 20}, {100, 100, 20}, {0, 100, 20}}, 9, "0", 5);
            Run({"5", c.pick});  // "20": radius 5 x 2 x 0.5
            const std::vector<Line> lines = contourtest::ReadLines();
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_FALSE(lines[0].Closed());
            EXPECT_EQ(lines[0].points.front(), c.first);
            EXPECT_EQ(lines[0].points.back(), c.last);
            const std::vector<Label> labels = Labels();
            ASSERT_EQ(labels.size(), 1u);
            EXPECT_NEAR(Unturned(labels[0].angle), c.angle, 1e-12);
            EXPECT_EQ(CountOf("CIRCLE"), 0);
        }
    }
}

TEST_F(ContourLabel, SplitContourRunningNorthOrSouth) {
    // Straight up and down the text keeps the line's own direction: pi/2 and 3pi/2 are not
    // upside down. Cut in place the gap's two ends decide; with the polyline replaced, the
    // pick and the nearer end of the newest piece.
    SetVar("LUPREC", int16_t{0});
    for (bool replaces : {false, true})
        for (bool north : {true, false}) {
            SCOPED_TRACE(testing::Message() << (north ? "north" : "south") << (replaces ? " replaced" : " in place"));
            for (hst_name e; hst_entnext(nullptr, e) == RTNORM;) ASSERT_EQ(hst_entdel(e), RTNORM);
            TrimReplaces = replaces;
            MakePolyline({{0, north ? 0.0 : 100.0, 7}, {0, north ? 100.0 : 0.0, 7}}, 8, "0", 256);
            Run({"4", "0,50"});
            ASSERT_EQ(Labels().size(), 1u);
            EXPECT_NEAR(Labels()[0].angle, north ? 0.5 * Pi : 1.5 * Pi, 1e-12);
            EXPECT_EQ(contourtest::ReadLines().size(), 2u);
        }
}

TEST_F(ContourLabel, WithoutTrimTheCircleGoesAndNoLabelIsMade) {
    hxcore::RegisterHostCommand("TRIM", [](const void*) { return static_cast<int>(RTERROR); });
    MakePolyline({{0, 0, 7}, {100, 0, 7}}, 8, "0", 256);
    Run({"", "50,0"});
    EXPECT_EQ(CountOf("CIRCLE"), 0);
    EXPECT_TRUE(Labels().empty());
    EXPECT_EQ(contourtest::ReadLines().size(), 1u);
}

TEST_F(ContourLabel, OtherEntitiesAreIgnoredAndUndoGoesBackToTheMark) {
    const double a[3] = {0, 10, 0}, b[3] = {100, 10, 0};
    MakeLine(a, b);
    MakePolyline({{0, 0, 7}, {100, 0, 7}}, 8, "0", 256);
    // The host's undo journal sees the trim's changes only through entity calls, so the
    // test's trim replaces the polyline here.
    TrimReplaces = true;
    Run({"", "50,10", "30,0", "70,0", "Undo"});
    EXPECT_EQ(CountOf("LINE"), 1);
    EXPECT_TRUE(Labels().empty());
    const std::vector<Line> lines = contourtest::ReadLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].points.size(), 2u);
    // Picking goes on after the undo.
    Run({"", "50,0"});
    EXPECT_EQ(Labels().size(), 1u);
}

}  // namespace
