// The points and breaklines displays: POINT entities on the surface's layer, dots and
// breakline vectors in their colours, clipping of points (not of breaklines), the user
// break, one-vertex breaklines; and the commands driven through the host
// with points and breaklines read from text files.
#include <unistd.h>

#include <fstream>

#include "contour_fixture.h"
#include "db_store.h"
#include "hxcore.h"
#include "ormesa/dialogs.h"
#include "ormesa/points_display.h"

using contourtest::HostFixture;
using hxtest::Host;

namespace {

using Point3 = std::array<double, 3>;

// One entity read back: its type, layer, point (group 10) and flags (group 70).
struct Entity {
    std::string type, layer;
    Point3 at{};
    int flags = 0;
};

std::vector<Entity> Drawing() {
    std::vector<Entity> all;
    hst_name name, next;
    for (int st = hst_entnext(nullptr, name); st == RTNORM; st = hst_entnext(name, next), std::memcpy(name, next, sizeof name)) {
        hst_resbuf* list = hst_entget(name);
        Entity e;
        if (const hst_resbuf* n = FindResbuf(list, 0)) e.type = n->resval.rstring;
        if (const hst_resbuf* n = FindResbuf(list, 8)) e.layer = n->resval.rstring;
        if (const hst_resbuf* n = FindResbuf(list, 10)) std::memcpy(e.at.data(), n->resval.rpoint, sizeof e.at);
        if (const hst_resbuf* n = FindResbuf(list, 70)) e.flags = n->resval.rint;
        hst_relrb(list);
        all.push_back(e);
    }
    return all;
}

std::vector<Entity> OfType(const std::string& type) {
    std::vector<Entity> out;
    for (const Entity& e : Drawing())
        if (e.type == type) out.push_back(e);
    return out;
}

std::string TextVariable(const char* name) {
    hst_resbuf v{};
    if (hst_getvar(name, &v) != RTNORM || v.restype != RTSTR) return "";
    std::string text = v.resval.rstring;
    hst_strfree(v.resval.rstring);
    return text;
}

int ShortVariable(const char* name) {
    hst_resbuf v{};
    return hst_getvar(name, &v) == RTNORM ? v.resval.rint : -9999;
}

class PointsDisplay : public HostFixture {
protected:
    // The working surface with these points and breaklines (lists of point numbers).
    static void MakeSurface(const std::vector<Point3>& pts, const std::vector<std::vector<uint32_t>>& lines = {}) {
        SurfaceRecord* s = &WorkingSurface;
        CurrentSurface = s;
        s->Points = static_cast<double*>(std::malloc(sizeof(double) * 3 * (pts.size() + 1)));
        for (size_t k = 0; k < pts.size(); ++k) std::memcpy(s->Points + 3 * k, pts[k].data(), sizeof pts[k]);
        s->PointCount = s->PCount = static_cast<uint32_t>(pts.size());
        size_t total = 0;
        for (const auto& l : lines) total += l.size();
        s->Breaks = static_cast<uint32_t>(lines.size());
        s->BreakStarts = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * (lines.size() + 1)));
        s->BreakVertices = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * (total + 1)));
        s->BreakVertexCount = static_cast<uint32_t>(total);
        uint32_t at = 0;
        for (size_t b = 0; b < lines.size(); ++b) {
            s->BreakStarts[b] = at;
            for (uint32_t v : lines[b]) s->BreakVertices[at++] = v;
        }
    }
    static std::vector<Point3> Grid(int n) {
        std::vector<Point3> pts;
        for (int k = 0; k < n; ++k) pts.push_back({double(k % 8), double(k / 8), 100 + 0.5 * k});
        return pts;
    }
    static void SetShort(const char* name, int value) {
        hst_resbuf v{};
        v.restype = RTSHORT;
        v.resval.rint = static_cast<int16_t>(value);
        ASSERT_EQ(hst_setvar(name, &v), RTNORM);
    }
};

TEST_F(PointsDisplay, PointEntitiesGoOnTheSurfaceLayerAndVariablesComeBack) {
    MakeSurface(Grid(20));
    WorkingSurface.PCount = 18;  // only the TIN points are drawn
    SetStringField(&WorkingSurface.Layer, "SURVEY");
    SetShort("OSMODE", 7);
    SetShort("CMDECHO", 1);
    ASSERT_EQ(DrawPoints(), RTNORM);
    const std::vector<Entity> points = OfType("POINT");
    ASSERT_EQ(points.size(), 18u);
    for (size_t k = 0; k < points.size(); ++k) {
        EXPECT_EQ(points[k].at, Grid(20)[k]);
        EXPECT_EQ(points[k].layer, "SURVEY");
    }
    EXPECT_EQ(TextVariable("CLAYER"), "0");
    EXPECT_EQ(ShortVariable("OSMODE"), 7);
    EXPECT_EQ(ShortVariable("CMDECHO"), 1);

    // Without a layer of its own the points go on the current layer.
    for (hst_name e; hst_entnext(nullptr, e) == RTNORM;) ASSERT_EQ(hst_entdel(e), RTNORM);
    std::free(WorkingSurface.Layer);
    WorkingSurface.Layer = nullptr;
    DrawPoints();
    for (const Entity& p : OfType("POINT")) EXPECT_EQ(p.layer, "0");
}

TEST_F(PointsDisplay, ClippingSkipsPointsOutsideButBreaklinesAreDrawnWhole) {
    // Points at x 0..7; the boundary keeps 2 < x < 5.
    MakeSurface(Grid(16), {{0, 3, 7}, {8, 15}});
    for (auto [x, y] : std::vector<std::pair<double, double>>{{2.5, -1}, {4.5, -1}, {4.5, 9}, {2.5, 9}})
        AppendBoundaryVertex(x, y, 0);
    ActiveBoundary.BoundaryClip = 1;
    DrawPoints();
    const std::vector<Entity> points = OfType("POINT");
    ASSERT_EQ(points.size(), 4u);  // x 3 and 4 of both rows
    for (const Entity& p : points) EXPECT_TRUE(p.at[0] == 3 || p.at[0] == 4) << p.at[0];

    ASSERT_EQ(DrawBreaklines(), RTNORM);
    std::vector<contourtest::Line> lines = contourtest::ReadLines();
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(lines[0].points.size(), 3u);
    EXPECT_EQ(lines[0].points[2], Grid(16)[7]);
    EXPECT_EQ(lines[0].flags, 8);
    EXPECT_EQ(lines[1].points.size(), 2u);
}

TEST_F(PointsDisplay, VectorColoursOfDotsAndBreaklines) {
    MakeSurface(Grid(3), {{0, 1, 2}, {2}});
    DrawMode = DRAW_VECTORS;
    showcolor = -1;
    showhi = 1;
    auto& drawn = hxdb::Vectors().history;
    drawn.clear();
    DrawPoints();
    ASSERT_EQ(drawn.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(drawn[k].color, 1);  // |showcolor|
        EXPECT_EQ(drawn[k].highlight, 1);
        EXPECT_EQ(0, std::memcmp(drawn[k].from, drawn[k].to, sizeof drawn[k].from));  // a dot
    }
    drawn.clear();
    DrawBreaklines();
    ASSERT_EQ(drawn.size(), 2u);  // the one-vertex breakline draws nothing
    for (const auto& v : drawn) EXPECT_EQ(v.color, -1);  // XOR ink: the colour as it stands
    EXPECT_EQ(drawn[1].to[2], Grid(3)[2][2]);
    EXPECT_TRUE(Drawing().empty());

    DrawMode = DRAW_NOTHING;
    drawn.clear();
    DrawPoints();
    DrawBreaklines();
    EXPECT_TRUE(drawn.empty());
    EXPECT_TRUE(Drawing().empty());
}

TEST_F(PointsDisplay, OneVertexBreaklineIsAPolylineOfOneVertexOnTheCurrentLayer) {
    MakeSurface(Grid(3), {{1}});
    SetStringField(&WorkingSurface.Layer, "SURVEY");  // not used by breaklines
    ASSERT_EQ(setlayer("WORK", 1, 1, 1, 0), 0);
    DrawBreaklines();
    const std::vector<Entity> all = Drawing();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].type, "POLYLINE");
    EXPECT_EQ(all[0].flags, 8);
    EXPECT_EQ(all[1].type, "VERTEX");
    EXPECT_EQ(all[1].flags, 32);
    EXPECT_EQ(all[1].at, Grid(3)[1]);
    EXPECT_EQ(all[2].type, "SEQEND");
    for (const Entity& e : all) EXPECT_EQ(e.layer, "WORK");
}

TEST_F(PointsDisplay, UserBreakKeepsThePointsDrawnSoFar) {
    MakeSurface(Grid(40));
    Host::ArmBreak(2);  // the second poll, before point 16, breaks
    DrawPoints();
    EXPECT_EQ(OfType("POINT").size(), 17u);
}

// The commands as a user drives them: the add-on loaded into the host, points and breaklines
// read from text files.
class PointsCommands : public ::testing::Test {
protected:
    void SetUp() override {
        Host::Reset();
        ASSERT_EQ(Host::LoadApplication(HX_BINARY_DIR "/out/libormesa.so"), RTNORM) << Host::Transcript();
        file_ = std::string(HX_BINARY_DIR "/points_display_") + std::to_string(::getpid()) + ".om";
    }
    void TearDown() override {
        std::remove(file_.c_str());
        Host::Reset();
    }
    void Write(const std::string& text) { std::ofstream(file_) << text; }
    std::string file_;
};

TEST_F(PointsCommands, LispAndCommandFormsDrawPointsAndBreaklines) {
    Write("0 0 10\n5 0 11\n5 5 12\n0 5 13\n2 2 14\n");
    ASSERT_EQ(Host::Call("(OMI_OML \"" + file_ + "\")"), "5.0") << Host::Transcript();
    EXPECT_EQ(Host::Call("(OMI_BREAKS 2)"), "nil");  // no breaklines yet: message, nothing drawn
    EXPECT_NE(Host::Transcript().find("The surface has no breaklines."), std::string::npos) << Host::Transcript();
    EXPECT_EQ(Host::Call("(OMI_PNTS 2 \".\")"), "nil");
    std::vector<Entity> points = OfType("POINT");
    ASSERT_EQ(points.size(), 5u);
    EXPECT_EQ(points[4].at, (Point3{2, 2, 14}));
    EXPECT_EQ(Host::Call("(OMI_PNTS 2 \"NOSUCH\")"), "nil");  // unknown surface: nothing drawn
    EXPECT_EQ(OfType("POINT").size(), 5u);

    // The command form: Enter keeps the current surface, then the draw mode.
    Host::Feed({"PNTS", "", "Entities"});
    Host::RunUntilIdle();
    EXPECT_EQ(OfType("POINT").size(), 10u) << Host::Transcript();

    Write("1 1 20\n4 1 21\n4 4 22\n\n1 4 23\n2 4 24\n");
    ASSERT_NE(Host::Call("(OMI_OMBL \"" + file_ + "\")"), "nil") << Host::Transcript();
    EXPECT_EQ(Host::Call("(OMI_BREAKS 2)"), "nil");
    const std::vector<contourtest::Line> lines = contourtest::ReadLines();
    ASSERT_EQ(lines.size(), 2u) << Host::Transcript();
    ASSERT_EQ(lines[0].points.size(), 3u);
    EXPECT_EQ(lines[0].points[2], (Point3{4, 4, 22}));
    ASSERT_EQ(lines[1].points.size(), 2u);
    EXPECT_EQ(lines[1].points[1], (Point3{2, 4, 24}));
}

}  // namespace
