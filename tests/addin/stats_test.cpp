// Surface statistics: exact values on the plane z = x (45 degrees, surface area = plan area
// times sqrt 2, cut and fill against 0), a curved TIN and grid checked against numpy, the
// stored block reused, a user break, the skip question and the triangle skip mask.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hxad_test.h"
#include "stats_fixture.h"
#include "surface_select_fixture.h"
#include "ormesa/dialogs.h"
#include "ormesa/grid.h"
#include "ormesa/options.h"
#include "ormesa/stats.h"
#include "ormesa/surface.h"
#include "ormesa/tin.h"
#include "ormesa/triangle_flags.h"

using hxtest::Host;

namespace {

// The tests fill the global WorkingSurface, call ComputeSurfaceStats and read the six values of
// the TIN or grid half, which are compared with hand-worked numbers or with numpy.
class SurfaceStatistics : public SurfaceStoreTest {
protected:
    // The base keeps its folder private, so the same path is built a second time here. The base
    // creates and removes the folder.
    SurfaceStatistics() : SurfaceStoreTest(Scratch("stats")), folder_(Scratch("stats")) {}
    void SetUp() override {
        SurfaceStoreTest::SetUp();
        // This has to follow the base SetUp, which resets the options.
        verbose = 0;
    }
    // The skip mask and the dialog switch are globals, so they are put back for the tests that
    // follow.
    void TearDown() override {
        TriangleSkipMask = 1;
        UnloadDialogFiles();
        DialogsOn = 0;
        SurfaceStoreTest::TearDown();
    }
    // The block does not exist until ComputeSurfaceStats has run, so call that first.
    const SurfaceStats& Stats() const { return *WorkingSurface.Stats; }
    // Runs numpy on the working surface's TIN or grid; the six values of its half.
    std::vector<double> Numpy(bool grid) const;
    std::string folder_;
};

// Writes the model as text, lets a python script work out the same six values independently, and
// reads them back from its output. If the script fails, the vector comes back short, which the
// callers' size checks catch.
std::vector<double> SurfaceStatistics::Numpy(bool grid) const {
    const SurfaceRecord& s = WorkingSurface;
    const std::string data = folder_ + "/model.txt";
    {
        // The inner block closes this stream, so the file is complete before python opens it.
        std::ofstream out(data);
        // 17 significant digits bring a double back unchanged.
        out.precision(17);
        if (grid) {
            out << s.CCount[0] << " " << s.CCount[1] << " " << s.CSize[0] << " " << s.CSize[1] << "\n";
            // There is one node more than cells each way, with x running fastest: 12 by 9 cells
            // give 13 x 10 = 130 values, which the script reshapes to rows of nx + 1.
            for (int k = 0; k < (s.CCount[0] + 1) * (s.CCount[1] + 1); ++k)
                if (IsGridNull(s.Grid[k])) out << "nan\n";
                else out << double(s.Grid[k]) << "\n";
        } else {
            const TinView tin{s.TinRunEnds, s.TinNeighbours, s.PCount};
            // One line of nine numbers per triangle. The corner order does not matter, since the
            // script takes absolute values and lengths of the normals.
            tin.ForEachTriangle([&](uint32_t i, uint32_t a, uint32_t b) {
                for (uint32_t v : {i, a, b}) out << s.Points[3 * v] << " " << s.Points[3 * v + 1] << " " << s.Points[3 * v + 2] << " ";
                out << "\n";
            });
        }
    }
    const std::string script = folder_ + "/oracle.py";
    // The temporary stream closes at the end of this statement, before the script is run. For a
    // grid, each cell is split along the diagonal from p00 to p11 for its surface area, its slope
    // comes from the mean gradients, and a cell with a blank corner is dropped. The sixth value is
    // a fixed 0 and the fifth a net volume, so the script suits only models that do not go below
    // 0.
    std::ofstream(script) << R"(import sys, numpy as np
grid = sys.argv[2] == "1"
if grid:
    head = open(sys.argv[1]).readline().split()
    nx, ny, cx, cy = int(head[0]), int(head[1]), float(head[2]), float(head[3])
    z = np.loadtxt(sys.argv[1], skiprows=1).reshape(ny + 1, nx + 1)
    z00, z10, z01, z11 = z[:-1, :-1], z[:-1, 1:], z[1:, :-1], z[1:, 1:]
    ok = ~(np.isnan(z00) | np.isnan(z10) | np.isnan(z01) | np.isnan(z11))
    X, Y = np.meshgrid(np.arange(nx + 1) * cx, np.arange(ny + 1) * cy)
    P = np.stack([X, Y, z], axis=-1)
    def tri(a, b, c): return 0.5 * np.linalg.norm(np.cross(b - a, c - a), axis=-1)
    p00, p10, p01, p11 = P[:-1, :-1], P[:-1, 1:], P[1:, :-1], P[1:, 1:]
    surf = (tri(p00, p01, p11) + tri(p00, p10, p11))[ok].sum()
    gx = ((z10 + z11) - (z00 + z01)) / (2 * cx)
    gy = ((z01 + z11) - (z00 + z10)) / (2 * cy)
    slope = np.degrees(np.arctan(np.hypot(gx, gy)))[ok]
    vol = (cx * cy * (z00 + z10 + z01 + z11) / 4)[ok]
    plan = ok.sum() * cx * cy
else:
    t = np.loadtxt(sys.argv[1]).reshape(-1, 3, 3)
    n = np.cross(t[:, 1] - t[:, 0], t[:, 2] - t[:, 0])
    plan = 0.5 * np.abs(n[:, 2]).sum()
    surf = 0.5 * np.linalg.norm(n, axis=1).sum()
    slope = np.degrees(np.arccos(np.abs(n[:, 2]) / np.linalg.norm(n, axis=1)))
    vol = 0.5 * np.abs(n[:, 2]) * t[:, :, 2].mean(axis=1)
print(slope.min(), slope.max(), plan, surf, vol.sum(), 0.0)
)";
    const std::string command = "/usr/bin/python3 " + script + " " + data + " " + (grid ? "1" : "0");
    std::vector<double> values;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        double v;
        while (std::fscanf(p, "%lf", &v) == 1) values.push_back(v);
        ::pclose(p);
    }
    return values;
}

// Reads six floats in a row from words: least and greatest slope, plan area, surface area, volume
// above 0 and volume below 0, the last one negative.
void ExpectHalf(const float* words, const std::vector<double>& want, double tolerance) {
    ASSERT_EQ(want.size(), 6u);
    // The tolerance is relative for values above 1 and absolute below: with 1e-6, a wanted 4 may
    // be off by 4e-6, a wanted 0 by 1e-6.
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(words[k], want[k], tolerance * std::fmax(1.0, std::fabs(want[k]))) << "word " << k;
}

TEST_F(SurfaceStatistics, PlaneZEqualsXExactly) {
    SetTin(WorkingSurface, Lattice(4, 2, -1, 0, 0.5, PlaneX));
    SetGrid(WorkingSurface, 4, 2, -1, 0, 0.5, PlaneX);
    // Different factors for area and volume show up a mix-up: plan 2 x 2 = 4, volume 0.5 x 3 =
    // 1.5. The slopes stay unscaled.
    arconv = 2;
    volconv = 3;
    ComputeSurfaceStats();
    ASSERT_NE(WorkingSurface.Stats, nullptr);
    const double root2 = std::sqrt(2.0);
    // x from -1 to 1, y from 0 to 1: plan 2, surface 2 sqrt 2, half above 0 and half below.
    ExpectHalf(Stats().tinSlopes, {45, 45, 2 * 2, 2 * 2 * root2, 0.5 * 3, -0.5 * 3}, 1e-6);
    ExpectHalf(Stats().gridSlopes, {45, 45, 2 * 2, 2 * 2 * root2, 0.5 * 3, -0.5 * 3}, 1e-6);
}

TEST_F(SurfaceStatistics, CurvedModelsMatchNumpy) {
    SetTin(WorkingSurface, Lattice(12, 9, 0.3, -1, 0.25, Curved));
    SetGrid(WorkingSurface, 12, 9, 0.3, -1, 0.25, Curved);
    // Index 5 is in the first row of 13 nodes, so it is a corner of just two cells, and 106 of the
    // 108 count.
    WorkingSurface.Grid[5] = GridNull;  // a blank node leaves its four cells out
    ComputeSurfaceStats();
    const std::vector<double> tin = Numpy(false), grid = Numpy(true);
    ASSERT_EQ(tin.size(), 6u) << "numpy oracle failed";
    ExpectHalf(Stats().tinSlopes, tin, 1e-5);
    ExpectHalf(Stats().gridSlopes, grid, 1e-5);
}

TEST_F(SurfaceStatistics, StoredBlockIsReused) {
    SetTin(WorkingSurface, Lattice(4, 2, -1, 0, 0.5, PlaneX));
    ComputeSurfaceStats();
    const float plan = Stats().tinAreas[0];
    // This moves the x of the first point outside the lattice, so a fresh run would give a
    // different plan area.
    WorkingSurface.Points[0] = -3;  // not seen: the half counts as computed
    ComputeSurfaceStats();
    EXPECT_EQ(Stats().tinAreas[0], plan);
    EXPECT_TRUE(StatsComputed(&WorkingSurface, STATS_TIN));
    EXPECT_FALSE(StatsComputed(&WorkingSurface, STATS_GRID));
}

TEST_F(SurfaceStatistics, BreakLeavesTheHalfNotComputed) {
    SetTin(WorkingSurface, Lattice(4, 2, -1, 0, 0.5, PlaneX));
    // The break stops the first call only. The second finds the half still missing and computes it
    // in full.
    Host::ArmBreak(1);
    ComputeSurfaceStats();
    EXPECT_FALSE(StatsComputed(&WorkingSurface, STATS_TIN));
    ComputeSurfaceStats();
    EXPECT_NEAR(Stats().tinAreas[0], 2.0, 1e-6);
}

TEST_F(SurfaceStatistics, LargeTinAsksAndSkipCoversBoth) {
    SetTin(WorkingSurface, Lattice(99, 69, 0, 0, 1, PlaneX));  // exactly 7000 points
    SetGrid(WorkingSurface, 100, 70, 0, 0, 1, PlaneX);        // 7000 cells: no second question
    ASSERT_TRUE(LoadDialogFiles());
    DialogsOn = 1;
    // A single event is fed for the single question, and cancelling it leaves out the grid as well
    // as the TIN.
    Host::Feed({"cancel"});  // skip
    ComputeSurfaceStats();
    EXPECT_FALSE(StatsComputed(&WorkingSurface, STATS_TIN));
    EXPECT_FALSE(StatsComputed(&WorkingSurface, STATS_GRID));
    Host::Feed({"ok"});
    ComputeSurfaceStats();
    EXPECT_TRUE(StatsComputed(&WorkingSurface, STATS_TIN));
    EXPECT_TRUE(StatsComputed(&WorkingSurface, STATS_GRID));
    // Near 6831 neighbouring floats are about 0.0005 apart, hence the wider tolerance.
    EXPECT_NEAR(Stats().tinAreas[0], 99.0 * 69.0, 1e-2);
}

TEST_F(SurfaceStatistics, SkipMaskLeavesTrianglesOut) {
    SetTin(WorkingSurface, Lattice(4, 2, -1, 0, 0.5, PlaneX));
    SurfaceRecord& s = WorkingSurface;
    // The flag records belong to the triangles, so the TIN has to be set first.
    ASSERT_EQ(CreateTriangleFlags(&s), 0);
    s.Own[0].flags = TRIANGLE_EXCLUDED;
    s.Own[1].flags = 0x40;  // a bit the mask does not have
    // A triangle is left out when its flags share a bit with the mask. 0x40 shares none, so the
    // second triangle still counts and 15 of 16 remain: 1.875.
    TriangleSkipMask = 0x80000001u;
    ComputeSurfaceStats();
    EXPECT_NEAR(Stats().tinAreas[0], 2.0 - 0.125, 1e-6);  // one triangle of the 0.5 lattice
}

}  // namespace
