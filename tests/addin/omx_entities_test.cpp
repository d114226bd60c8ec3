// Points from drawing entities: every entity type of a scripted drawing read into ".", the
// densified points on their arcs and edges at most a step apart, the bounds of the densifiers
// (tiny steps, the point limit, an arc of equal angles), the layer rule and the type filter
// with its dialog.
#include <algorithm>
#include <cmath>
#include <functional>

#include "hxdialog_runs.h"
#include "omx_fixture.h"
#include "ormesa/dialogs.h"

namespace {

constexpr double Pi = 3.14159265358979323846;

void ExpectPoints(const std::vector<Pt>& got, const std::vector<Pt>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[i][k], want[i][k], 1e-12) << "point " << i;
}

// Every consecutive pair (and the last to the first when `closed`) at most `step` apart.
void ExpectSpacing(const std::vector<Pt>& pts, double step, bool closed) {
    for (size_t i = 1; i < pts.size(); ++i)
        EXPECT_LE(OmxTest::Distance(pts[i - 1], pts[i]), step * (1 + 1e-12)) << "after " << i - 1;
    if (closed && pts.size() > 1) {
        EXPECT_LE(OmxTest::Distance(pts.back(), pts.front()), step * (1 + 1e-12));
    }
}

// Every point on the circle (centre c, radius r) within 1e-9 and at z of the centre.
void ExpectOnCircle(const std::vector<Pt>& pts, Pt c, double r) {
    for (const Pt& p : pts) {
        EXPECT_NEAR(std::hypot(p[0] - c[0], p[1] - c[1]), r, 1e-9);
        EXPECT_DOUBLE_EQ(p[2], c[2]);
        EXPECT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]));
    }
}

TEST_F(OmxTest, EveryEntityTypeOfTheDrawingGivesItsPoints) {
    Line({0, 0, 1}, {10, 0, 2});
    Arc({20, 0, 5}, 2, 0, Pi / 2);
    Circle({30, 0, 7}, 3);
    Polyline(0, {{{40, 0, 0}, 1}, {{42, 0, 0}}, {{43, 1, 0}}});
    Polyline(8, {{{50, 0, 1}}, {{51, 1, 2}}, {{52, 0, 3}, 0, 16}});  // frame point skipped
    Point({60, 0, 3});
    Corners("3DFACE", {70, 0, 0}, {71, 0, 1}, {71, 1, 2}, {70, 1, 3});
    Corners("SOLID", {80, 0, 0}, {81, 0, 0}, {80, 1, 0}, {81, 1, 0});
    Make(hst_buildlist(RTDXF0, "TEXT", 1, "spot", 10, Pt{90, 0, 4}.data(), 40, 1.0, 0));
    Make(hst_buildlist(RTDXF0, "INSERT", 2, "MARK", 10, Pt{100, 0, 6}.data(), 0));
    RunOmx();
    ExpectPoints(Points(), {{0, 0, 1},   {10, 0, 2},  {22, 0, 5},  {20, 2, 5},  {30, 0, 7},
                            {40, 0, 0},  {42, 0, 0},  {43, 1, 0},  {50, 0, 1},  {51, 1, 2},
                            {60, 0, 3},  {70, 0, 0},  {71, 0, 1},  {71, 1, 2},  {70, 1, 3},
                            {80, 0, 0},  {81, 0, 0},  {81, 1, 0},  {80, 1, 0},  {90, 0, 4},
                            {100, 0, 6}});
    EXPECT_EQ(WorkingSurface.PCount, 21u);
    EXPECT_EQ(CurrentSurface, &WorkingSurface);
    EXPECT_EQ(EntityCounter, 10);
    EXPECT_EQ(EntityMatrix, nullptr);
}

// One entity per case, densified at step 0.5; the check sees the points in order.
struct StepCase {
    const char* name;
    std::function<void()> make;
    std::function<void(const std::vector<Pt>&)> check;
};

TEST_F(OmxTest, DensifiedPointsLieOnTheEntityAtMostAStepApart) {
    const double step = 0.5;
    const std::vector<StepCase> cases = {
        {"arc through 0 degrees", [] { OmxTest::Arc({1, 2, 3}, 5, 350 * Pi / 180, 10 * Pi / 180); },
         [&](const std::vector<Pt>& p) {
             ASSERT_GE(p.size(), 5u);  // the 20-degree arc is 1.75 long
             ExpectOnCircle(p, {1, 2, 3}, 5);
             ExpectSpacing(p, step, false);
             for (const Pt& q : p) EXPECT_GE(q[0] - 1, 5 * std::cos(10 * Pi / 180) - 1e-9);
         }},
        {"circle without its centre", [] { OmxTest::Circle({-3, 4, 2}, 2); },
         [&](const std::vector<Pt>& p) {
             ASSERT_GE(p.size(), 26u);  // 12.57 around
             ExpectOnCircle(p, {-3, 4, 2}, 2);
             ExpectSpacing(p, step, true);
         }},
        {"line of 10 at step 3 gives k = 4", [] {
             denstep = 3;
             OmxTest::Line({0, 0, 5}, {10, 0, 5});
         },
         [&](const std::vector<Pt>& p) {
             ExpectPoints(p, {{0, 0, 5}, {7.5, 0, 5}, {5, 0, 5}, {2.5, 0, 5}, {10, 0, 5}});
         }},
        {"closed polyline with a half-circle segment", [] {
             OmxTest::Polyline(1, {{{0, 0, 1}, 1}, {{4, 0, 1}}, {{4, 3, 1}}});
         },
         [&](const std::vector<Pt>& p) {
             // (0,0) to (4,0) counter-clockwise: the lower half of the circle about (2, 0).
             size_t k = 1;
             for (; k < p.size() && !(p[k][0] == 4 && p[k][1] == 0); ++k) {
                 EXPECT_NEAR(std::hypot(p[k][0] - 2, p[k][1]), 2, 1e-9);
                 EXPECT_LT(p[k][1], 0);
             }
             ASSERT_LT(k, p.size());
             EXPECT_GE(k, 13u);  // half of 12.57 at 0.5
             ExpectSpacing(p, step, true);
             for (const Pt& q : p) EXPECT_EQ(q[2], 1);
         }},
        {"solid along its outline", [] {
             OmxTest::Corners("SOLID", {0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0});
         },
         [&](const std::vector<Pt>& p) {
             // Corners 10, 11, 13, 12 around the outline, never across a diagonal.
             ExpectPoints({p[0], p[1], p[5], p[9]}, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
             for (const Pt& q : p) EXPECT_TRUE(q[0] == 0 || q[0] == 2 || q[1] == 0 || q[1] == 2);
             EXPECT_EQ(p.size(), 16u);
         }},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        hxtest::Host::Reset();
        ResetOptions();
        FreeAllSurfaces();
        usedstep = 1;
        denstep = step;
        c.make();
        RunOmx();
        c.check(Points());
        EXPECT_NE(hxtest::Host::Transcript().find("every " +
                                                  std::string(denstep == 3 ? "3" : "0.5")),
                  std::string::npos);
    }
}

TEST_F(OmxTest, DensifiersStayBoundedAndFinite) {
    usedstep = 1;
    // A step below 1e-15: a line keeps its ends, an arc adds only its midpoint.
    denstep = 1e-300;
    Line({0, 0, 0}, {10, 0, 0});
    Arc({0, 0, 0}, 1, 0, Pi / 2);
    RunOmx();
    ASSERT_EQ(Points().size(), 5u);
    ExpectOnCircle({Points()[2], Points()[3], Points()[4]}, {0, 0, 0}, 1);
    // A step just above 1e-15: the point limit caps every segment.
    FreeAllSurfaces();
    denstep = 2e-15;
    npmax = 4000;
    RunOmx();
    EXPECT_LE(WorkingSurface.PCount, 2u * 4000 + 4);
    EXPECT_GT(WorkingSurface.PCount, 4000u);
    // An arc whose start and end angles are equal: both ends, no NaN.
    hxtest::Host::Reset();
    FreeAllSurfaces();
    denstep = 0.5;
    Arc({1, 1, 1}, 2, 1.25, 1.25);
    RunOmx();
    ASSERT_EQ(Points().size(), 2u);
    ExpectOnCircle(Points(), {1, 1, 1}, 2);
    EXPECT_EQ(ArcBulge(0.5, 0.5), 0);
    EXPECT_NEAR(ArcBulge(0, Pi), 1, 1e-15);
    EXPECT_NEAR(ArcBulge(350 * Pi / 180, 10 * Pi / 180), std::tan(5 * Pi / 180), 1e-15);
}

TEST_F(OmxTest, LayerRuleAndTheFilterWithoutItsOption) {
    Make(hst_buildlist(RTDXF0, "POINT", 8, "SPOTS", 10, Pt{1, 1, 1}.data(), 0));
    Make(hst_buildlist(RTDXF0, "POINT", 8, "OTHER", 10, Pt{2, 2, 2}.data(), 0));
    Line({0, 0, 0}, {3, 0, 0});
    EntityFilterMask = EntityTypeBit("LINE");  // no effect while usefilter is off
    uselayer = 1;
    std::snprintf(filtlayer, sizeof filtlayer, "spots");
    RunOmx();
    ExpectPoints(Points(), {{1, 1, 1}});
    filtlayer[0] = '\0';  // an empty layer name: every layer, and the rule switched off
    RunOmx();
    EXPECT_EQ(Points().size(), 4u);
    EXPECT_EQ(uselayer, 0);
    usefilter = 1;  // dialogs off: the mask applies without the dialog
    RunOmx();
    ExpectPoints(Points(), {{0, 0, 0}, {3, 0, 0}});
    ResetOptions();
    EXPECT_EQ(EntityFilterMask, AllEntityTypes);
}

TEST_F(OmxTest, TheFilterDialogLimitsTheTypes) {
    ASSERT_TRUE(LoadDialogFiles());
    DialogsOn = 1;
    usefilter = 1;
    Point({5, 5, 5});
    Line({0, 0, 0}, {3, 0, 0});
    Circle({9, 9, 9}, 1);
    // Rows of the full list: 0 3Dface, 1 Arc, ... 4 Circle, 7 Line, 8 Point, 9 Polyline.
    hxtest::Host::Feed({"select ent_list 4 7 9", "press ent_select", "select ent_list 0",
                        "press ent_delete", "press IDOK", ""});
    EXPECT_EQ(u_omx(), RTNORM);
    EXPECT_EQ(EntityFilterMask, EntityTypeBit("LINE") | EntityTypeBit("POLYLINE"));
    ExpectPoints(Points(), {{0, 0, 0}, {3, 0, 0}});
    const auto& runs = hxdialog::Runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].key, "entfilter");
    const hxdialog::TileState* list = hxdialog::FindTile(runs[0].final, "ent_list");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->rows, (std::vector<std::string>{"Line", "Polyline"}));
    EXPECT_EQ(hxdialog::FindTile(runs[0].initial, "ent_list")->rows.size(), 14u);

    // Cancel: nothing read, the mask kept; reset brings every type back on OK.
    hxtest::Host::Feed({"press ent_reset", "cancel"});
    EXPECT_EQ(u_omx(), -1);
    EXPECT_EQ(EntityFilterMask, EntityTypeBit("LINE") | EntityTypeBit("POLYLINE"));
    EXPECT_EQ(Points().size(), 2u);
    hxtest::Host::Feed({"press ent_reset", "press IDOK"});
    EXPECT_EQ(a_filter(), 0);
    EXPECT_EQ(EntityFilterMask, AllEntityTypes);
    hxtest::Host::Feed({"cancel"});
    EXPECT_EQ(a_filter(), RTNORM);
    UnloadDialogFiles();
    DialogsOn = 0;
}

TEST_F(OmxTest, AddModeKeepsThePointsAndReplaceDropsThem) {
    Point({1, 2, 3});
    RunOmx();
    hxtest::Host::Feed({""});
    EXPECT_EQ(u_ommx(), RTNORM);
    ExpectPoints(Points(), {{1, 2, 3}, {1, 2, 3}});
    RunOmx();
    EXPECT_EQ(WorkingSurface.PCount, 1u);
}

}  // namespace
