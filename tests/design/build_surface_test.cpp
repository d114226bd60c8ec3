// Build surface: planes against their analytic z, the cone's points, TIN and 100 x 100 grid
// against z = apex + s r, the ray counts of the rotation ranges, the revolution of a picked
// profile and of the standard section template, the dialogs "bld_surf" and "stdsection",
// and the refusals that leave the working surface as it was.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ormesa/build_surface.h"
#include "ormesa/elevation.h"
#include "ormesa/grid.h"
#include "ormesa/slope.h"
#include "road_fixture.h"

using hxtest::Host;

namespace {

constexpr double Pi = 3.14159265358979323846;

class BuildTest : public RoadTest {
public:
    void SetUp() override {
        RoadTest::SetUp();
        ResetBuildSurface();
        const double low[3] = {-10, -10, 0}, high[3] = {10, 10, 0};
        SetWindowRecord(low, high, extents, 1);
        slpunit = SLOPE_PLAIN;
    }
    void TearDown() override {
        ResetBuildSurface();
        RoadTest::TearDown();
    }
    static void Build(int type, const std::vector<std::string>& answers) {
        BuildState.type = type;
        Host::Feed(answers);
        BuildSurface();
    }
    // A marker surface in ".": one point, so that a refused build shows as unchanged.
    static void MarkWorkingSurface() {
        FreeSurfaceData(&WorkingSurface);
        WorkingSurface.Points = static_cast<double*>(std::calloc(3, sizeof(double)));
        WorkingSurface.Points[2] = 77;
        WorkingSurface.PointCount = WorkingSurface.PCount = 1;
    }
    static bool StillMarked() {
        return WorkingSurface.PointCount == 1 && WorkingSurface.Points && WorkingSurface.Points[2] == 77;
    }
    static double Z(double x, double y) {
        double p[3] = {x, y, 0};
        EXPECT_TRUE(SurfaceZ(p)) << x << "," << y;
        return p[2];
    }
};

TEST_F(BuildTest, PlanesCoverTheWindowAtTheirAnalyticHeight) {
    Line({0, 0, 0}, {10, 0, 10});  // rises with x
    struct Case {
        int type;
        std::vector<std::string> answers;
        double a, b, c;  // z = a x + b y + c
    } cases[] = {
        {BUILD_PLANE_3P, {"0,0,1", "4,0,3", "0,2,0"}, 0.5, -0.5, 1},
        {BUILD_PLANE_LINE_PT, {"5,0", "0,5,5"}, 1, 1, 0},
        // The line's right side is -y: a slope 0.1 there means z falls 0.1 per unit of y.
        {BUILD_PLANE_LINE_SLOPE, {"5,0", "0.1"}, 1, -0.1, 0},
        {BUILD_PLANE_LINE_SLOPE, {"5,0", "0"}, 1, 0, 0},  // level square to the line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Build(c.type, c.answers);
        ASSERT_EQ(WorkingSurface.PointCount, 4u) << Host::Transcript();
        ASSERT_NE(WorkingSurface.TinRunEnds, nullptr);
        for (uint32_t i = 0; i < 4; ++i) {
            const double* p = WorkingSurface.Points + 3 * i;
            EXPECT_EQ(std::fabs(p[0]), 10);
            EXPECT_NEAR(p[2], c.a * p[0] + c.b * p[1] + c.c, 1e-12);
        }
        EXPECT_NEAR(Z(3.3, -7.1), c.a * 3.3 - c.b * 7.1 + c.c, 1e-6);
    }
}

TEST_F(BuildTest, RefusedPlanesLeaveTheWorkingSurface) {
    Make(hst_buildlist(RTDXF0, "CIRCLE", 10, Pt{5, 5, 0}.data(), 40, 1.0, 0));
    const struct {
        int type;
        std::vector<std::string> answers;
        const char* said;
    } cases[] = {
        {BUILD_PLANE_3P, {"0,0,0", "1,1,1", "2,2,2"}, "No plane passes"},  // collinear
        {BUILD_PLANE_3P, {"0,0,0", "0,0,0", "2,2,2"}, "No plane passes"},  // coincident
        {BUILD_PLANE_3P, {"0,0,0", "1,0,0", "0,0,5"}, "No plane passes"},  // vertical
        {BUILD_PLANE_LINE_PT, {"6,5"}, "is not a LINE"},
        {BUILD_PLANE_3P, {"0,0,0", "^C"}, ""},
        {BUILD_PLANE_LINE_SLOPE, {""}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answers[0] + " " + c.said);
        MarkWorkingSurface();
        Build(c.type, c.answers);
        EXPECT_TRUE(StillMarked());
        EXPECT_TRUE(Said(c.said)) << Host::Transcript();
    }
}

TEST_F(BuildTest, PlaneCoefficients) {
    double abcd[4];
    const double p1[3] = {0, 0, 1}, p2[3] = {4, 0, 3}, p3[3] = {0, 2, 0};
    ASSERT_EQ(PlaneThrough3Points(p1, p2, p3, abcd), 0);
    for (const double* p : {p1, p2, p3}) EXPECT_NEAR(abcd[0] * p[0] + abcd[1] * p[1] + abcd[2] * p[2] + abcd[3], 0, 1e-12);
    const double q[3] = {4, 0, 3 + 1e-12};
    EXPECT_EQ(PlaneThrough3Points(p1, p2, q, abcd), 24);
    const double r[3] = {8, 0, 5};
    EXPECT_EQ(PlaneThrough3Points(p1, p2, r, abcd), 25);
}

TEST_F(BuildTest, ConeGivesRingsTinAndAGridOfItsAnalyticHeight) {
    Build(BUILD_CONE, {"1,2,5", "0.5"});
    ASSERT_EQ(WorkingSurface.PointCount, 1u + 30 * 36) << Host::Transcript();
    ASSERT_NE(WorkingSurface.TinRunEnds, nullptr);
    ASSERT_NE(WorkingSurface.Grid, nullptr);
    EXPECT_EQ(WorkingSurface.CCount[0], 100);
    EXPECT_EQ(WorkingSurface.CCount[1], 100);
    // The options set for the grid are back.
    EXPECT_EQ(cellcnt[0], 0);
    EXPECT_EQ(dorder, 2);
    EXPECT_EQ(honor, 0);
    const double R = std::hypot(11, 12);  // farthest corner (-10, -10)
    double worst = 0, sum = 0;
    for (uint32_t i = 0; i < WorkingSurface.PointCount; ++i) {
        const double* p = WorkingSurface.Points + 3 * i;
        const double r = std::hypot(p[0] - 1, p[1] - 2);
        EXPECT_NEAR(p[2], 5 + 0.5 * r, 1e-9);
        EXPECT_NEAR(std::fmod(r / (R / 30) + 0.5, 1.0), 0.5, 1e-9);  // on a ring
    }
    // Grid nodes: the cone's height within the chord error of the 10-degree rays.
    const SurfaceRecord& s = WorkingSurface;
    const int nx = s.CCount[0] + 1;
    int nodes = 0;
    for (int j = 0; j <= s.CCount[1]; j += 7)
        for (int i = 0; i < nx; i += 7) {
            const double x = s.Gextents[0] + i * s.CSize[0], y = s.Gextents[1] + j * s.CSize[1];
            const double r = std::hypot(x - 1, y - 2);
            const float z = s.Grid[j * nx + i];
            if (r < 1 || IsGridNull(z)) continue;  // beside the apex, or outside the outer ring
            ++nodes;
            worst = std::fmax(worst, std::fabs(z - (5 + 0.5 * r)));
            sum += std::fabs(z - (5 + 0.5 * r));
        }
    EXPECT_GT(nodes, 150);
    // The grid is interpolated with derivatives in the TIN of 10-degree rays: within about
    // three times the chord error of the outer ring, and far closer on average.
    const double chordError = 0.5 * R * (1 - std::cos(5 * Pi / 180));
    EXPECT_LT(worst, 3 * chordError);
    EXPECT_LT(sum / nodes, chordError / 2);
}

TEST_F(BuildTest, RotationRangesGiveTheirRays) {
    const struct {
        double begin, end;
        uint32_t perRing;
        double lastRay;  // degrees
    } cases[] = {
        {0, 360, 36, 350},
        {0, 90, 10, 90},          // both end rays
        {0, 355, 36, 355.0 * 35 / 36},
        {10, 15, 2, 15},          // one step
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.end);
        BuildState.beginRotation = c.begin;
        BuildState.endRotation = c.end;
        Build(BUILD_CONE, {"0,0,0", "1"});
        ASSERT_EQ(WorkingSurface.PointCount, 1 + 30 * c.perRing);
        double lastAngle = -1;
        for (uint32_t i = 0; i < WorkingSurface.PointCount; ++i) {
            const double* p = WorkingSurface.Points + 3 * i;
            if (p[0] == 0 && p[1] == 0) continue;
            double a = std::atan2(p[1], p[0]) * 180 / Pi;
            if (a < -1e-9) a += 360;
            lastAngle = std::fmax(lastAngle, a);
        }
        EXPECT_NEAR(lastAngle, c.lastRay, 1e-9);
    }
}

TEST_F(BuildTest, FlatConeAndZeroRangeCone) {
    Build(BUILD_CONE, {"0,0,3", "0"});
    EXPECT_EQ(WorkingSurface.PointCount, 5u);  // the apex and the window's corners
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(WorkingSurface.Points[3 * i + 2], 3);
    // A range of 0 is refused before "." is touched.
    MarkWorkingSurface();
    BuildState.beginRotation = BuildState.endRotation = 45;
    Build(BUILD_CONE, {"0,0,3", "1"});
    EXPECT_TRUE(StillMarked());
    EXPECT_TRUE(Said("rotation range is 0")) << Host::Transcript();
}

TEST_F(BuildTest, RevolutionTurnsAPickedProfile) {
    // A profile drawn in the drawing: out 10 level, then down 5 over the next 10.
    Polyline(0, {{{100, 50, 0}}, {{110, 50, 0}}, {{120, 45, 0}}});
    BuildState.beginRotation = 0;
    BuildState.endRotation = 90;
    for (int type : {BUILD_REVOLUTION, BUILD_REVOLUTION_ALT}) {
        Build(type, {"0,0,1", ""});  // dialogs off: the profile comes from the drawing
        ASSERT_EQ(WorkingSurface.PointCount, 1u + 10 * 2) << Host::Transcript();
        for (uint32_t i = 0; i < WorkingSurface.PointCount; ++i) {
            const double* p = WorkingSurface.Points + 3 * i;
            const double r = std::hypot(p[0], p[1]);
            const double want = r < 5 ? 1 : r < 15 ? 1 : -4;  // the centre, 10 out, 20 out
            EXPECT_NEAR(p[2], want, 1e-12) << r;
            EXPECT_TRUE(r < 1e-12 || std::fabs(r - 10) < 1e-12 || std::fabs(r - 20) < 1e-12) << r;
        }
    }
    hxtest::Host::Reset();
    ResetOptions();
    MarkWorkingSurface();
    Build(BUILD_REVOLUTION, {"0,0,1", ""});  // empty drawing: nothing selected
    EXPECT_TRUE(StillMarked());
}

// ---- the standard section template ----------------------------------------------------

TEST_F(BuildTest, TemplateProfileFromTheDefaults) {
    DialogsOnWithFiles();
    slpunit = SLOPE_DEGREES;
    const double d2r = Pi / 180;
    const double y1 = 100 * std::tan(-5 * d2r), y2 = y1 + 4 * std::tan(-80 * d2r);
    BuildState.sectionSegments = 1;
    Host::Feed({"set sec_adim 7", "pick sec_s3 5 5", "ok"});
    ASSERT_TRUE(RunStdSectionDialog());
    const BreakRecord* p = BuildState.profile;
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->VertexCount, 4);
    const double want[4][2] = {{0, 0}, {100, y1}, {104, y2}, {129, y2}};  // segment a reset to 100
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(p->Vertices[3 * k], want[k][0], 1e-12);
        EXPECT_NEAR(p->Vertices[3 * k + 1], want[k][1], 1e-9);
    }
    const hxdialog::DialogRun* run = LastRun("stdsection");
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(TileValue(run->initial, "sec_sltext"), "Slopes in degrees");
    EXPECT_EQ(TileMode(run->initial, "sec_bdim"), 1);
    EXPECT_EQ(TileMode(run->final, "sec_cslp"), 0);
    EXPECT_EQ(TileMode(run->final, "sec_dslp"), 1);
    EXPECT_EQ(TileMode(run->initial, "sec_s10"), 1);
    const hxdialog::TileState* s3 = hxdialog::FindTile(run->initial, "sec_s3");
    ASSERT_NE(s3, nullptr);
    ASSERT_EQ(s3->image.size(), 4u);  // the fill and three vectors
    EXPECT_EQ(s3->image[0], "fill 0 0 60 30 0");
    EXPECT_EQ(s3->image[1], "vector 9 12 27 13 2");
}

TEST_F(BuildTest, TemplateRefusesBadValuesAndReadsEveryUnit) {
    DialogsOnWithFiles();
    const struct {
        int16_t unit;
        std::vector<std::string> events;
        const char* slopeA;  // the default shown for segment a
        double rise;         // of segment a, per unit of length
    } cases[] = {
        {SLOPE_DEGREES, {"set sec_aslp 90", "ok"}, "-5.0", 0},  // refused: reset to 0.0
        {SLOPE_DEGREES, {"set sec_adim -3", "set sec_aslp 45", "ok"}, "-5.0", 1},
        {SLOPE_PERCENT, {"set sec_aslp 9000", "ok"}, "-10", 90},
        {SLOPE_PLAIN, {"ok"}, "-0.1", -0.1},
        {SLOPE_RATIO, {"ok"}, "-10 : 1", -0.1},
        {SLOPE_RATIO, {"set sec_aslp 2:1", "ok"}, "-10 : 1", 0.5},  // run 2, rise 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.events[0]);
        slpunit = c.unit;
        BuildState.sectionSegments = 1;
        Host::Feed(c.events);
        ASSERT_TRUE(RunStdSectionDialog());
        const hxdialog::DialogRun* run = LastRun("stdsection");
        EXPECT_EQ(TileValue(run->initial, "sec_aslp"), c.slopeA);
        const double* v = BuildState.profile->Vertices;
        const double length = v[3];
        EXPECT_GT(length, 0);
        EXPECT_NEAR(v[4], c.rise * length, 1e-9);
    }
    EXPECT_TRUE(Said("between -90 and 90")) << Host::Transcript();
    EXPECT_TRUE(Said("greater than 0"));
    // A ratio without a run keeps the dialog open; cancel leaves the profile.
    slpunit = SLOPE_RATIO;
    const BreakRecord* before = BuildState.profile;
    Host::Feed({"set sec_aslp 0:1", "ok", "ok", "ok", "cancel"});  // each alert takes an "ok"
    EXPECT_FALSE(RunStdSectionDialog());
    EXPECT_EQ(BuildState.profile, before);
}

TEST_F(BuildTest, RevolutionOfTheTemplateThroughTheDialogs) {
    DialogsOnWithFiles();
    slpunit = SLOPE_DEGREES;
    bldtype = 0;
    Host::Feed({"press bld_revl", "ok", "0,0,10", "Template", "ok"});
    ASSERT_EQ(u_build(), RTNORM);
    EXPECT_EQ(bldtype, BUILD_REVOLUTION);
    ASSERT_EQ(WorkingSurface.PointCount, 1u + 36) << Host::Transcript();
    const double z = 10 + 100 * std::tan(-5 * Pi / 180);
    for (uint32_t i = 0; i < WorkingSurface.PointCount; ++i) {
        const double* p = WorkingSurface.Points + 3 * i;
        if (p[0] == 0 && p[1] == 0) continue;
        EXPECT_NEAR(std::hypot(p[0], p[1]), 100, 1e-9);
        EXPECT_NEAR(p[2], z, 1e-9);
    }
    const hxdialog::DialogRun* run = LastRun("bld_surf");
    EXPECT_EQ(TileMode(run->final, "bld_exts"), 1);
    EXPECT_EQ(TileMode(run->final, "bld_rots"), 0);
    EXPECT_EQ(TileValue(run->initial, "bld_pln_3p"), "1");
    EXPECT_EQ(TileValue(run->initial, "bld_erot"), "360");
}

TEST_F(BuildTest, BuildDialogWindowRotationsAndCancels) {
    DialogsOnWithFiles();
    MarkWorkingSurface();
    bldtype = BUILD_CONE;
    // The window button and a cancelled pick reopen the dialog; a refused angle changes
    // nothing; cancel ends without building.
    Host::Feed({"set bld_erot 400", "set bld_brot 20", "set bld_erot 10", "press bld_wind", "^C",
                "press bld_wind", "2,3", "8,9", "cancel"});
    ASSERT_EQ(u_build(), RTNORM);
    EXPECT_TRUE(StillMarked());
    EXPECT_TRUE(Said("0 to 360")) << Host::Transcript();
    EXPECT_TRUE(Said("must not lie below"));
    EXPECT_EQ(BuildState.beginRotation, 20);
    EXPECT_EQ(BuildState.endRotation, 360);
    int runs = 0;
    for (const auto& r : hxdialog::Runs()) runs += r.key == "bld_surf";
    EXPECT_EQ(runs, 3);
    const hxdialog::DialogRun* last = LastRun("bld_surf");
    EXPECT_EQ(TileValue(last->initial, "bld_minx"), "2");
    EXPECT_EQ(TileValue(last->initial, "bld_maxy"), "9");
    EXPECT_NE(TileValue(last->initial, "error"), "");  // "." holds points
    // The window is committed only by OK.
    EXPECT_EQ(extents.corner[0][0], -10);
    Host::Feed({"press bld_wind", "2,3", "8,9", "ok", "0,0,0", "1"});
    ASSERT_EQ(u_build(), RTNORM);
    EXPECT_EQ(extents.corner[0][0], 2);
    EXPECT_EQ(extents.corner[2][1], 9);
    EXPECT_EQ(WorkingSurface.PointCount, 1u + 30 * 35) << Host::Transcript();  // 20..360: 34 steps + end
}

TEST_F(BuildTest, CommandLineTypeAndWindow) {
    Host::Feed({"7"});
    ASSERT_EQ(u_build(), RTNORM);
    EXPECT_TRUE(Said("from 1 to 6")) << Host::Transcript();
    EXPECT_EQ(bldtype, 0);
    Host::Feed({"1", "0,0", "4,6", "0,0,0", "4,0,0", "0,6,6"});
    ASSERT_EQ(u_build(), RTNORM);
    EXPECT_EQ(bldtype, 0);
    ASSERT_EQ(WorkingSurface.PointCount, 4u) << Host::Transcript();
    EXPECT_NEAR(Z(4, 6), 6, 1e-12);
    Host::Feed({"", "Max", "0,0,0", "4,0,0", "0,6,6"});  // the default type, the whole extent
    ASSERT_EQ(u_build(), RTNORM);
    EXPECT_EQ(WorkingSurface.Pextents[3], 1e12) << Host::Transcript();
    MarkWorkingSurface();
    Host::Feed({"4", "^C"});  // a cancelled window ends the command
    ASSERT_EQ(u_build(), RTNORM);
    EXPECT_TRUE(StillMarked());
}

// ---- through hxhost: the add-on as the host loads it -----------------------------------

TEST(BuildHost, TypedAndLispFormsAnswer) {
    const std::string folder = std::string(HX_BINARY_DIR) + "/build_host";
    Host::Reset();
    Host::Command("(setvar \"FILEDIA\" 0)");
    ASSERT_EQ(Host::LoadApplication(HX_BINARY_DIR "/out/libormesa.so"), RTNORM) << Host::Transcript();
    Host::Feed({"4", "-5,-5", "5,5", "0,0,2", "45"});  // degrees: slope 1
    Host::Command("OMBLD");
    EXPECT_NE(Host::Transcript().find("1081"), std::string::npos) << Host::Transcript();
    EXPECT_NEAR(std::atof(Host::Call("(OMI_SURFELEV 0 3)").c_str()), 5, 1e-3);
    Host::Feed({"0,0,0", "1,0,1", "0,1,0"});
    Host::Call("(OMI_OMBLD 0)");
    EXPECT_EQ(Host::Call("(OMI_SURFELEV 3 -2)"), "3.0");
    for (const char* bad : {"(OMI_OMBLD 6)", "(OMI_OMBLD -1)", "(OMI_OMBLD)", "(OMI_OMBLD \"x\")"})
        EXPECT_EQ(Host::Call(bad), "nil") << bad;
    EXPECT_EQ(Host::Call("(OMI_SURFELEV 3 -2)"), "3.0");
    EXPECT_EQ(Host::Transcript().find("unknown function"), std::string::npos);
    EXPECT_EQ(Host::Transcript().find("not available"), std::string::npos);
    Host::Reset();
}

}  // namespace
