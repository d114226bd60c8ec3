// The trend and residual rows of the surface-operation command: the trend of a surface
// with points only, in place on the working surface, the residual of a plane, the residual
// of a curved terrain against numpy's least squares at its points, and the cases that stop
// early, with the gridding method put back every time.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "../modelling/grid_fixture.h"
#include "hxad_test.h"
#include "ormesa/drawmode.h"
#include "ormesa/messages.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/surface_ops.h"
#include "ormesa/trend.h"

namespace {

using gridfix::LatticeOf;
using hxtest::Host;

class SopTrend : public gridfix::SurfaceTest {
protected:
    void SetUp() override {
        gridfix::SurfaceTest::SetUp();
        ASSERT_EQ(TrendGridMethod, &TrendGrid);
        const double a[3] = {0, 0, 0}, b[3] = {100, 80, 0};
        SetWindowRecord(a, b, window, 1);
        cellsize[0] = cellsize[1] = 10;
        usegreg = 0;
        maxsop = 0;
    }
    // A named surface of the points, with its TIN when `tin`.
    static SurfaceRecord* Make(const char* name, const std::vector<double>& pts, bool tin) {
        SurfaceRecord* r = NewSurfaceRecord();
        CurrentSurface = r;
        r->Points = static_cast<double*>(std::malloc(pts.size() * sizeof(double)));
        std::memcpy(r->Points, pts.data(), pts.size() * sizeof(double));
        r->PointCount = r->PCount = uint32_t(pts.size() / 3);
        UpdateSurfaceExtents(r);
        if (tin) {
            EXPECT_EQ(BuildTin(), TIN_COMPLETE);
        }
        SetStringField(&r->Name, name);
        SetStringField(&r->Desc, "survey");
        InsertSurface(r, false);
        CurrentSurface = &WorkingSurface;
        return r;
    }
    static void Run(const char* keyword, const char* first) {
        RunSurfaceOp(FindSopRow(keyword, false), first, 0, nullptr, 0.0);
    }
    static void Order(int16_t type, int16_t tx, int16_t ty) {
        ttype = type;
        torder[0] = tx;
        torder[1] = ty;
    }
    // The working surface holds a grid of the window and nothing else.
    static void ExpectGridOnly(uint32_t flags) {
        const SurfaceRecord& w = WorkingSurface;
        EXPECT_EQ(w.Flags, flags);
        EXPECT_EQ(w.Points, nullptr);
        EXPECT_EQ(w.PCount, 0u);
        EXPECT_EQ(w.TinRunEnds, nullptr);
        EXPECT_EQ(w.Deriv, nullptr);
        EXPECT_EQ(w.Tgrd, nullptr);
        EXPECT_EQ(w.Layer, nullptr);
        ASSERT_NE(w.Grid, nullptr);
        EXPECT_EQ(w.CCount[0], 10);
        EXPECT_EQ(w.CCount[1], 8);
        EXPECT_EQ(CurrentSurface, &WorkingSurface);
    }
};

double Curved(double x, double y) { return 0.02 * x * x - 0.3 * y + 5 * std::sin(x / 17) * std::cos(y / 23) + 40; }

}  // namespace

// "Trend" of a surface with points only: the working surface gets the trend grid that
// gridding A itself by the trend gives, A's description and no points; A stays as it was;
// the listing shows the method.
TEST_F(SopTrend, TrendOfASurfaceWithPointsOnly) {
    SurfaceRecord* a = Make("A", LatticeOf(11, 9, 10.0, Curved), false);
    SetStringField(&WorkingSurface.Layer, "OLD");
    gmethod = 1;
    Run("Trend", "a");
    EXPECT_EQ(gmethod, 1);
    ExpectGridOnly(SURF_GRID_TREND | SURF_GRID_NO_TIN);
    EXPECT_STREQ(WorkingSurface.Desc, "survey");
    EXPECT_EQ(a->Grid, nullptr);
    EXPECT_EQ(a->PCount, 99u);
    // The same fit made on A directly.
    CurrentSurface = a;
    gmethod = 3;
    GridSurface();
    ASSERT_NE(a->Grid, nullptr);
    for (size_t n = 0; n < 11 * 9; ++n) EXPECT_EQ(WorkingSurface.Grid[n], a->Grid[n]) << n;
    EXPECT_EQ(WorkingSurface.Gextents[2], a->Gextents[2]);
    EXPECT_EQ(WorkingSurface.Gextents[5], a->Gextents[5]);
    CurrentSurface = &WorkingSurface;
    Host::Feed({""});
    ListSurfaces();
    EXPECT_NE(Host::Transcript().find("10x8   Trend  survey"), std::string::npos) << Host::Transcript();
}

// "Trend" of the working surface itself works on it in place, and "RESidual" of a plane
// with a first-order trend is 0 at every node (its steps announced with `verbose` on).
TEST_F(SopTrend, TrendInPlaceAndResidualOfAPlane) {
    const auto plane = [](double x, double y) { return 7 + 0.5 * x - 0.25 * y; };
    ASSERT_EQ(gridfix::LoadTin(LatticeOf(11, 9, 10.0, plane)), TIN_COMPLETE);
    Order(1, 1, 1);
    Run("Trend", ".");
    ExpectGridOnly(SURF_GRID_TREND | SURF_GRID_NO_TIN);
    for (int r = 0; r <= 8; ++r)
        for (int c = 0; c <= 10; ++c) EXPECT_NEAR(WorkingSurface.Grid[r * 11 + c], plane(10 * c, 10 * r), 1e-4);
    Make("P", LatticeOf(11, 9, 10.0, plane), true);
    gmethod = 1;
    verbose = 1;
    Run("RESidual", "p");
    verbose = 0;
    EXPECT_EQ(gmethod, 1);
    for (int message : {333, 334, 335}) EXPECT_TRUE(gridfix::Transcribed(GetMsg(message) + 1)) << message;
    ExpectGridOnly(SURF_GRID_NO_TIN);
    EXPECT_STREQ(WorkingSurface.Desc, FormatMsg(336, ".").c_str());
    for (size_t n = 0; n < 11 * 9; ++n) EXPECT_NEAR(WorkingSurface.Grid[n], 0.0, 1e-4) << n;
}

// The residual of a curved terrain: at each node (which is one of A's points) the point's
// elevation less the polynomial that numpy.linalg.lstsq fits to the same scaled points.
TEST_F(SopTrend, ResidualMatchesLeastSquares) {
    const auto pts = LatticeOf(11, 9, 10.0, Curved);
    Make("A", pts, true);
    for (const auto& order : {std::array<int16_t, 3>{2, 2, 2}, {1, 3, 3}}) {
        SCOPED_TRACE(testing::Message() << order[0] << ' ' << order[1]);
        Order(order[0], order[1], order[2]);
        gmethod = 1;
        Run("RESidual", "A");
        ExpectGridOnly(SURF_GRID_NO_TIN);
        std::ostringstream in;
        in << (order[0] == 2) << ' ' << order[1] << ' ' << order[2] << '\n' << gridfix::PointsText(pts.data(), 99);
        const auto want = gridfix::RunPython(R"(
import sys, numpy as np
v = np.loadtxt(sys.argv[1], max_rows=1)
tensor, tx, ty = int(v[0]), int(v[1]), int(v[2])
p = np.loadtxt(sys.argv[1], skiprows=1)
lo, hi = p[:, :2].min(0), p[:, :2].max(0)
s = (p[:, :2] - (lo + hi) / 2) * (4096 / (hi - lo))
terms = [(i, j) for j in range((ty if tensor else tx) + 1) for i in range((tx if tensor else tx - j) + 1)]
d = np.column_stack([s[:, 0]**i * s[:, 1]**j for i, j in terms])
norm = np.linalg.norm(d, axis=0)
c = np.linalg.lstsq(d / norm, p[:, 2], rcond=None)[0] / norm
np.savetxt(sys.argv[2], p[:, 2] - d @ c, fmt='%.17g')
)",
                                             in.str());
        ASSERT_EQ(want.size(), 99u) << "numpy unavailable";
        double spread = 0;
        for (double v : want) spread = std::fmax(spread, std::fabs(v));
        EXPECT_GT(spread, 0.5);  // the trend leaves something
        for (size_t n = 0; n < 99; ++n) EXPECT_NEAR(WorkingSurface.Grid[n], want[n], 1e-4) << n;
    }
}

// Stops early: no surface of that name (message 406), A without points, a trend that
// cannot be fitted, and a residual whose TIN grid cannot be made. `gmethod` is put back.
TEST_F(SopTrend, StopsEarly) {
    gmethod = 1;
    Run("Trend", "nosuch");
    EXPECT_NE(Host::Transcript().find(GetMsg(406) + 1), std::string::npos);
    SurfaceRecord* grid = Make("G", LatticeOf(3, 3, 1.0, Curved), false);
    std::free(grid->Points);
    grid->Points = nullptr;
    grid->PointCount = grid->PCount = 0;
    EXPECT_EQ(TrendOrResidual(grid, 119), 1);
    SurfaceRecord* line = Make("L", {0, 0, 1, 10, 10, 2, 20, 20, 3}, false);
    Order(1, 1, 1);
    DrawMode = DRAW_ENTITIES;
    EXPECT_EQ(TrendOrResidual(line, 119), 1);
    EXPECT_EQ(DrawMode, DRAW_NOTHING);
    EXPECT_NE(Host::Transcript().find(GetMsg(60) + 1), std::string::npos);
    EXPECT_EQ(WorkingSurface.Grid, nullptr);
    EXPECT_EQ(WorkingSurface.PCount, 3u);  // the copy of L stays
    SurfaceRecord* two = Make("T", {0, 0, 1, 10, 20, 2}, false);
    Order(2, 0, 0);  // one term: the mean
    EXPECT_EQ(TrendOrResidual(two, 119), 0);
    EXPECT_NEAR(WorkingSurface.Grid[0], 1.5, 1e-6);
    EXPECT_EQ(TrendOrResidual(two, 118), 1);  // two points make no TIN grid
    EXPECT_EQ(gmethod, 1);
}
