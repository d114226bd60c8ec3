// Sizing and placement of a grid from the window and cell options, the refusal of grids
// that cannot be held, and the cache of node coordinates.
#include <cmath>

#include "grid_fixture.h"

namespace {

using gridfix::SurfaceTest;

// One row of the sizing table: a window, the option values given to SetupGrid, then the cell
// counts and x edges expected from them.
struct SizeCase {
    const char* what;
    double x1, y1, x2, y2;
    // In the table a positive x size fixes the cells, and a y size of zero or less copies it; with
    // x size 0 the counts or the points decide.
    double csx, csy;
    int16_t ccx, ccy;
    uint32_t points;
    // With neither size nor x count given, the cell total is points times `fac`, held between
    // `cmin` and `cmax`: 1000 points with factor 1 and limits 5000 and 100 give 100 cells, 10 by
    // 10.
    double fac;
    int32_t cmin, cmax;
    uint8_t greg;
    // Nonzero aligns the grid origin to multiples of the cell size counted from `pinx`, which the
    // loop uses for both axes.
    double pinx;
    int32_t nx, ny;
    double xmin, xmax;
};

class GridGeometry : public SurfaceTest {
protected:
    static void Window(double x1, double y1, double x2, double y2) {
        const double a[3] = {x1, y1, 0}, b[3] = {x2, y2, 0};
        SetWindowRecord(a, b, window, 1);
    }
};

TEST_F(GridGeometry, SizesAndPlacesTheLattice) {
    // Fixed sizes keep whole cells and share the difference between both sides: 95 / 10 gives 9
    // cells, 90 wide, so the grid runs from 2.5 to 92.5. A width of 15 holds one cell, raised to
    // 2, and the grid overhangs the window by 2.5 at each end. Pinning moves the origin away from
    // zero, 12.3 to 15 and -12.3 to -15, while the count still comes from the window's own width:
    // 52.3 / 5 gives 10 cells, ending at 35.
    const SizeCase cases[] = {
        {"fixed, centred", 0, 0, 95, 95, 10, 10, 0, 0, 0, 0, 0, 0, 0, 0, 9, 9, 2.5, 92.5},
        {"fixed, raised to 2", 0, 0, 15, 15, 10, 10, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, -2.5, 17.5},
        {"y size 0 uses x", 0, 0, 100, 50, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 5, 0, 100},
        {"y size -5 uses x", 0, 0, 100, 50, 10, -5, 0, 0, 0, 0, 0, 0, 0, 0, 10, 5, 0, 100},
        {"auto from points", 0, 0, 100, 100, 0, 0, 0, 0, 1000, 4, 500, 10000, 0, 0, 63, 64, 0, 100},
        {"cellmax wins over cellmin", 0, 0, 100, 100, 0, 0, 0, 0, 1000, 1, 5000, 100, 0, 0, 10, 10, 0, 100},
        {"x count given", 0, 0, 200, 100, 0, 0, 50, 0, 0, 0, 0, 0, 0, 0, 50, 25, 0, 200},
        {"y count alone ignored", 0, 0, 100, 100, 0, 0, 0, 40, 100, 1, 0, 10000, 0, 0, 10, 10, 0, 100},
        {"count 1 raised", 0, 0, 100, 100, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 2, 2, 0, 100},
        {"pinned, ceiling", 12.3, 0, 60, 50, 5, 5, 0, 0, 0, 0, 0, 0, 1, 0, 9, 10, 15, 60},
        {"pinned, floor", -12.3, 0, 40, 50, 5, 5, 0, 0, 0, 0, 0, 0, 1, 0, 10, 10, -15, 35},
        {"zero height, fixed size", 0, 0, 100, 0, 10, 10, 0, 0, 0, 0, 0, 0, 0, 0, 10, 2, 0, 100},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.what);
        Window(c.x1, c.y1, c.x2, c.y2);
        // Options are globals and SetUp runs once per test, so each case assigns all of them;
        // otherwise a value from the previous row would leak in.
        cellsize[0] = c.csx, cellsize[1] = c.csy;
        cellcnt[0] = c.ccx, cellcnt[1] = c.ccy;
        // No points are loaded here; the count alone drives the automatic sizing.
        WorkingSurface.PCount = c.points;
        cellfac = c.fac, cellmin = c.cmin, cellmax = c.cmax;
        usegreg = c.greg, pingrid[0] = pingrid[1] = c.pinx;
        // Cleared so that SURF_MODIFIED, checked below, must come from this call.
        WorkingSurface.Flags = 0;
        ASSERT_EQ(SetupGrid(), GRID_READY);
        const SurfaceRecord& s = WorkingSurface;
        ASSERT_NE(s.Grid, nullptr);
        EXPECT_EQ(s.CCount[0], c.nx);
        EXPECT_EQ(s.CCount[1], c.ny);
        EXPECT_DOUBLE_EQ(s.Gextents[0], c.xmin);
        EXPECT_DOUBLE_EQ(s.Gextents[3], c.xmax);
        // These count nodes, one more than the cells along each axis.
        EXPECT_EQ(GridCols, c.nx + 1);
        EXPECT_EQ(GridRows, c.ny + 1);
        EXPECT_TRUE(s.Flags & SURF_MODIFIED);
        EXPECT_NEAR(s.Gextents[3], s.Gextents[0] + c.nx * s.CSize[0], 1e-9);
    }
}

TEST_F(GridGeometry, UsesPointExtentsWithoutWindow) {
    // Mode 0 makes SetupGrid take the point extents, here 100 by 50; 20 columns make cells of 5,
    // hence 10 rows.
    window.mode = 0;
    WorkingSurface.Pextents[0] = 10, WorkingSurface.Pextents[1] = 20;
    WorkingSurface.Pextents[3] = 110, WorkingSurface.Pextents[4] = 70;
    cellsize[0] = cellsize[1] = 0;
    cellcnt[0] = 20, cellcnt[1] = 0;
    ASSERT_EQ(SetupGrid(), GRID_READY);
    EXPECT_EQ(WorkingSurface.CCount[0], 20);
    EXPECT_EQ(WorkingSurface.CCount[1], 10);
    EXPECT_EQ(WorkingSurface.Gextents[1], 20);
    EXPECT_EQ(WorkingSurface.Gextents[4], 70);
}

// Counts that would overflow 32 bits, or a node count past the limit, are refused with
// message 50 and leave no grid (and no stale counts) behind.
TEST_F(GridGeometry, RefusesGridsThatCannotBeHeld) {
    // The first case asks for 1e15 columns. The second raises 10 cells to 2147483647, about 46341
    // each way, so the node product passes 2^31. In the third, 1e10 / 1e-300 exceeds even the
    // range of a double.
    struct Case {
        const char* what;
        double cs;
        int32_t cmin, cmax;
        double x2, y2;
    } cases[] = {
        {"tiny cell size", 1e-12, 0, 0, 1000, 1000},
        {"cell count product past 2^31", 0, 0x7FFFFFFF, 0x7FFFFFFF, 1000, 1000},
        {"counts past the 32-bit range", 1e-300, 0, 0, 1e10, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window(0, 0, c.x2, c.y2);
        cellsize[0] = cellsize[1] = c.cs;
        cellcnt[0] = cellcnt[1] = 0;
        cellfac = 1, cellmin = c.cmin, cellmax = c.cmax;
        WorkingSurface.PCount = 10;
        // Stale counts are planted to show that a refusal zeroes them, since counts beside a null
        // Grid would mislead later readers.
        WorkingSurface.CCount[0] = WorkingSurface.CCount[1] = 7;
        EXPECT_EQ(SetupGrid(), GRID_TOO_LARGE);
        EXPECT_EQ(WorkingSurface.Grid, nullptr);
        EXPECT_EQ(WorkingSurface.CCount[0], 0);
        EXPECT_EQ(WorkingSurface.CCount[1], 0);
        EXPECT_TRUE(WorkingSurface.Flags & SURF_MODIFIED);
    }
    EXPECT_TRUE(gridfix::Transcribed("nodes does not fit in memory"));
}

TEST_F(GridGeometry, RefusesAutoSizingOfAWindowWithoutArea) {
    // Automatic sizing divides the window's area among the cells, so one zero side is enough to
    // refuse; a fixed size accepts zero height and gives 2 rows.
    for (auto [w, h] : {std::pair{100.0, 0.0}, std::pair{0.0, 100.0}, std::pair{0.0, 0.0}}) {
        Window(0, 0, w, h);
        cellsize[0] = 0;
        cellcnt[0] = cellcnt[1] = 0;
        WorkingSurface.PCount = 100;
        EXPECT_EQ(SetupGrid(), GRID_EMPTY_WINDOW);
        EXPECT_EQ(WorkingSurface.Grid, nullptr);
    }
    EXPECT_TRUE(gridfix::Transcribed(GetMsg(1610)));
}

TEST_F(GridGeometry, NodeCoordinatesAreCached) {
    Window(0, 0, 100, 50);
    cellsize[0] = 0;
    cellcnt[0] = 10, cellcnt[1] = 5;
    ASSERT_EQ(SetupGrid(), GRID_READY);
    double* x = GridNodeCoords();
    ASSERT_NE(x, nullptr);
    const double* y = GridNodeY();
    // Both axes share one array: 11 x values for 10 columns, then the y values.
    EXPECT_EQ(y, x + 11);
    for (int i = 0; i <= 10; ++i) EXPECT_DOUBLE_EQ(x[i], 10.0 * i);
    for (int j = 0; j <= 5; ++j) EXPECT_DOUBLE_EQ(y[j], 10.0 * j);
    // Compared exactly, so the last node has to coincide with the grid's far edge.
    EXPECT_EQ(x[10], WorkingSurface.Gextents[3]);
    EXPECT_EQ(GridNodeCoords(), x);  // same grid: the same array
    EXPECT_EQ(GridNodes.nx, 10);
    Window(0, 0, 200, 50);  // same origin and cell size, more columns: a new array
    cellcnt[0] = 20;
    ASSERT_EQ(SetupGrid(), GRID_READY);
    // Fetched again because the earlier pointer belongs to the 10-column array.
    x = GridNodeCoords();
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(GridNodes.nx, 20);
    EXPECT_EQ(x[20], 200);
    EXPECT_EQ(GridNodeY()[5], 50);
}

}  // namespace
