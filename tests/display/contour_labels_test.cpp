// Contour labels: the gap cut into open and closed contours, the text's elevation, height,
// angle (never upside down), layer and colour, the trailing-zero trim, the construction
// circle that never stays, the Undo keyword and the object snap held while picking. The gaps
// are cut by the host's own TRIM, which keeps the first piece in the picked polyline and makes
// the second piece the newest entity.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <numbers>

#include "contour_fixture.h"
#include "hxcore.h"
#include "ormesa/contour_labels.h"
#include "ormesa/dialogs.h"

using contourtest::HostFixture;
using contourtest::Line;
using hxtest::Host;

namespace {

using Point3 = std::array<double, 3>;
constexpr double Pi = std::numbers::pi;

// --- Drawing ------------------------------------------------------------------------------

// The host's trim cuts where the circle meets the line, to rounding.
void ExpectPoint(const Point3& got, const Point3& want) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-9) << "coordinate " << k;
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
        ContourLabels = ContourLabelState{};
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
    ExpectPoint(lines[0].points.back(), {60, 0, 50});  // "50" is 2 x 10 long: radius 10
    ExpectPoint(lines[1].points.front(), {40, 0, 50});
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
        EXPECT_NEAR(lines[1].points.front()[0] - lines[0].points.back()[0], c.text.size() * c.height, 1e-9);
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pick);
        for (hst_name e; hst_entnext(nullptr, e) == RTNORM;) ASSERT_EQ(hst_entdel(e), RTNORM);
        MakePolyline({{0, 0, 20}, {100, 0, 20}, {100, 100, 20}, {0, 100, 20}}, 9, "0", 5);
        Run({"5", c.pick});  // "20": radius 5 x 2 x 0.5
        const std::vector<Line> lines = contourtest::ReadLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_FALSE(lines[0].Closed());
        ExpectPoint(lines[0].points.front(), c.first);
        ExpectPoint(lines[0].points.back(), c.last);
        const std::vector<Label> labels = Labels();
        ASSERT_EQ(labels.size(), 1u);
        EXPECT_NEAR(Unturned(labels[0].angle), c.angle, 1e-12);
        EXPECT_EQ(CountOf("CIRCLE"), 0);
    }
}

TEST_F(ContourLabel, SplitContourRunningNorthOrSouth) {
    // Straight up and down the text keeps the line's own direction: pi/2 and 3pi/2 are not
    // upside down. The gap's two ends decide.
    SetVar("LUPREC", int16_t{0});
    for (bool north : {true, false}) {
        SCOPED_TRACE(north ? "north" : "south");
        for (hst_name e; hst_entnext(nullptr, e) == RTNORM;) ASSERT_EQ(hst_entdel(e), RTNORM);
        MakePolyline({{0, north ? 0.0 : 100.0, 7}, {0, north ? 100.0 : 0.0, 7}}, 8, "0", 256);
        Run({"4", "0,50"});
        ASSERT_EQ(Labels().size(), 1u);
        EXPECT_NEAR(Labels()[0].angle, north ? 0.5 * Pi : 1.5 * Pi, 1e-12);
        EXPECT_EQ(contourtest::ReadLines().size(), 2u);
    }
}

TEST_F(ContourLabel, WithoutTrimTheCircleGoesAndNoLabelIsMade) {
    hxcore::HostCommandHandler trim =
        hxcore::RegisterHostCommand("TRIM", [](const void*) { return static_cast<int>(RTERROR); });
    MakePolyline({{0, 0, 7}, {100, 0, 7}}, 8, "0", 256);
    Run({"", "50,0"});
    hxcore::RegisterHostCommand("TRIM", trim);
    EXPECT_EQ(CountOf("CIRCLE"), 0);
    EXPECT_TRUE(Labels().empty());
    EXPECT_EQ(contourtest::ReadLines().size(), 1u);
}

TEST_F(ContourLabel, OtherEntitiesAreIgnoredAndUndoGoesBackToTheMark) {
    const double a[3] = {0, 10, 0}, b[3] = {100, 10, 0};
    MakeLine(a, b);
    MakePolyline({{0, 0, 7}, {100, 0, 7}}, 8, "0", 256);
    Run({"", "50,10", "30,0", "70,0", "Undo"});
    EXPECT_EQ(CountOf("LINE"), 1);
    EXPECT_TRUE(Labels().empty());
    const std::vector<Line> lines = contourtest::ReadLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].points, (std::vector<Point3>{{0, 0, 7}, {100, 0, 7}})) << "the two gaps are closed again";
    // Picking goes on after the undo.
    Run({"", "50,0"});
    EXPECT_EQ(Labels().size(), 1u);
}

// The whole way through the host program: contours of the plane z = x + y/2 from its TIN,
// two labels picked on the contours 50 and 80, the drawing written as DXF. ezdxf reads it
// back: each text stands on its level's line, says that level, and sits in a gap whose two
// ends lie one label radius from it, with no part of that level's lines nearer.
const char* const LabelCheck = R"(import sys, math
import ezdxf
doc = ezdxf.readfile(sys.argv[1])
msp = doc.modelspace()
lines = []
for p in msp.query("POLYLINE"):
    pts = [(v.dxf.location.x, v.dxf.location.y, v.dxf.location.z) for v in p.vertices]
    lines.append((pts[0][2], pts))
def seg_dist(p, a, b):
    dx, dy = b[0] - a[0], b[1] - a[1]
    t = max(0.0, min(1.0, ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / (dx * dx + dy * dy or 1)))
    return math.hypot(a[0] + t * dx - p[0], a[1] + t * dy - p[1])
texts = list(msp.query("TEXT"))
on_level = gaps = values = 0
for t in texts:
    p = t.dxf.align_point
    value = float(t.dxf.text)
    r = len(t.dxf.text) * t.dxf.height * 0.5
    on_level += abs(p.x + 0.5 * p.y - value) < 1e-9 and abs(p.z - value) < 1e-9
    level = [pts for z, pts in lines if abs(z - value) < 1e-9]
    values += len(level) > 0
    nearest = min(seg_dist(p, a, b) for pts in level for a, b in zip(pts, pts[1:]))
    ends = sum(abs(math.hypot(q[0] - p.x, q[1] - p.y) - r) < 1e-6 for pts in level for q in (pts[0], pts[-1]))
    gaps += ends == 2 and nearest > r - 1e-6
print("audit", len(doc.audit().errors), "texts", len(texts), "on_level", on_level, "values", values,
      "gaps", gaps, "circles", len(msp.query("CIRCLE")))
)";

TEST(ContourLabelHost, LabelsInGapsReadBackByEzdxf) {
    const std::string bin = HX_BINARY_DIR "/out";
    if (!std::filesystem::exists(bin + "/hxhost") || !std::filesystem::exists(bin + "/libhxdxfport.so") ||
        !contourtest::HavePython("ezdxf"))
        GTEST_SKIP() << "the host program, the DXF module or ezdxf is missing";
    const std::string dir = std::string(HX_BINARY_DIR "/label_dxf_") + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    {
        std::ofstream out(dir + "/plane.om");
        for (int x = 0; x <= 100; x += 10)
            for (int y = 0; y <= 100; y += 10) out << x << ' ' << y << ' ' << x + 0.5 * y << '\n';
    }
    std::ofstream(dir + "/run.scr") << "@load ormesa\n@module hxdxfport\n(OMI_OML \"plane.om\" \"SITE\")\n"
                                       "(OMI_OPT \"cmethod\" 0)\n(OMI_CONT 2 0 10.0 \"SITE\")\n"
                                       "LABEL\n2\n25,50\n60,40\n\nDXFOUT\nsite\n";
    std::ofstream(dir + "/check.py") << LabelCheck;
    const std::string out = contourtest::RunHostAndCheck(dir, "SITE.DXF");
    std::filesystem::remove_all(dir);
    std::map<std::string, long> facts;
    std::istringstream line(out.substr(std::min(out.size(), out.find("audit "))));
    for (std::string word; line >> word;) line >> facts[word];
    ASSERT_EQ(facts.count("gaps"), 1u) << out;
    EXPECT_EQ(facts["audit"], 0) << out;
    EXPECT_EQ(facts["texts"], 2) << out;
    EXPECT_EQ(facts["on_level"], 2) << out;
    EXPECT_EQ(facts["values"], 2) << out;
    EXPECT_EQ(facts["gaps"], 2) << out;
    EXPECT_EQ(facts["circles"], 0) << out;
}

}  // namespace
