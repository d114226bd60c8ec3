// "C:DTIN": the picked surface's TIN drawn as temporary vectors; a surface with survey points
// and a grid keeps its points; cancel, a bad pick and a surface without points change nothing.
#include <cstring>
#include <vector>

#include "contour_fixture.h"
#include "db_store.h"
#include "hxdialog_runs.h"
#include "ormesa/dialogs.h"
#include "ormesa/drawmode.h"
#include "ormesa/options.h"
#include "ormesa/view_commands.h"

using contourtest::HostFixture;
using hxtest::Host;

namespace {

// Each test scripts the dialog's answers through Run and judges the command by the temporary
// vectors it leaves. DialogsOn is set only after the dialog files have loaded, and it is cleared
// again so that later tests start without dialogs.
class Dtin : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        ASSERT_TRUE(LoadDialogFiles());
        DialogsOn = 1;
    }
    void TearDown() override {
        UnloadDialogFiles();
        DialogsOn = 0;
        HostFixture::TearDown();
    }
    // The points are copied into malloc storage owned by the record. Both counts are in points,
    // not doubles: the 12 values of Square give 4. With an empty vector the point fields stay as
    // NewSurfaceRecord left them.
    static SurfaceRecord* Named(const char* name, const std::vector<double>& points) {
        SurfaceRecord* s = NewSurfaceRecord();
        s->Name = strdup(name);
        if (!points.empty()) {
            s->Points = static_cast<double*>(std::malloc(points.size() * sizeof(double)));
            std::memcpy(s->Points, points.data(), points.size() * sizeof(double));
            s->PointCount = s->PCount = static_cast<uint32_t>(points.size() / 3);
        }
        InsertSurface(s, false);
        return s;
    }
    // Clearing the history first makes the result count this run's vectors alone.
    static size_t Run(const std::vector<std::string>& answers) {
        hxdb::Vectors().history.clear();
        Host::Feed(answers);
        slc_display_tin();
        return hxdb::Vectors().history.size();
    }
};

const std::vector<double> Square = {0, 0, 1, 10, 0, 2, 0, 10, 3, 10, 10, 4};

TEST_F(Dtin, PickedSurfaceIsShownAndTheStateIsKept) {
    Named("AAA", {});
    SurfaceRecord* b = Named("BBB", Square);
    // These three values are set before the run so that the checks after it can tell whether the
    // command put them back.
    CurrentSurface = &WorkingSurface;
    DrawMode = DRAW_ENTITIES;
    avoid = 1;
    // Two triangles: five edges.
    EXPECT_EQ(Run({"set pick_tin 1", "ok"}), 5u);
    EXPECT_EQ(CurrentSurface, &WorkingSurface);
    EXPECT_EQ(DrawMode, DRAW_ENTITIES);
    EXPECT_EQ(avoid, 1);
    EXPECT_NE(b->TinRunEnds, nullptr);
    EXPECT_EQ(b->PCount, 4u);
    // The next run preselects BBB.
    EXPECT_EQ(Run({"ok"}), 5u);
    // The initial state is taken before any answer is applied, so a value of "1" must come from
    // the command itself. Rows count from 0: AAA is 0, BBB is 1.
    const hxdialog::TileState* list = hxdialog::FindTile(hxdialog::Runs().back().initial, "pick_tin");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->value, "1");
    ASSERT_EQ(list->rows.size(), 2u);
}

TEST_F(Dtin, SurveyPointsSurviveATinOfTheGrid) {
    SurfaceRecord* s = Named("HILL", Square);
    // One cell each way means 2 x 2 nodes, hence the four floats below. Their values 0 to 3 differ
    // from the points' heights 1 to 4, so overwritten points would show in the memcmp.
    s->CCount[0] = s->CCount[1] = 1;
    s->CSize[0] = s->CSize[1] = 10;
    s->Gextents[3] = s->Gextents[4] = 10;
    s->Grid = static_cast<float*>(std::malloc(4 * sizeof(float)));
    for (int k = 0; k < 4; ++k) s->Grid[k] = static_cast<float>(k);
    EXPECT_EQ(Run({"ok"}), 5u);
    ASSERT_EQ(s->PointCount, 4u);
    EXPECT_EQ(std::memcmp(s->Points, Square.data(), Square.size() * sizeof(double)), 0);
    EXPECT_EQ(s->TinRunEnds, nullptr) << "the grid's TIN lived in a record apart";
}

TEST_F(Dtin, NothingHappensWithoutAUsablePick) {
    // Two points cannot form a triangle, so even an accepted pick draws nothing and ends in the
    // alert box.
    SurfaceRecord* s = Named("FEW", {0, 0, 1, 1, 1, 1});
    EXPECT_EQ(Run({"cancel"}), 0u);
    EXPECT_EQ(Run({"set pick_tin 7", "ok"}), 0u) << "an index beyond the list";
    EXPECT_EQ(Run({"ok"}), 0u);
    ASSERT_FALSE(hxdialog::Runs().empty());
    EXPECT_EQ(hxdialog::Runs().back().key, "om_alert_box");
    EXPECT_EQ(s->TinRunEnds, nullptr);
    EXPECT_EQ(s->PCount, 2u);
}

}  // namespace
