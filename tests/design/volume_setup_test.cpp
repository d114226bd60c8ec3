// Volume setup: the difference surface of two planes (and of a plane and a constant) against
// sympy's exact cut and fill integrals, the model each volume method hands on, the
// description of the difference surface, the options kept around the setup, and the cases
// where no difference surface can be made.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "../modelling/grid_fixture.h"
#include "ormesa/cutfill.h"
#include "ormesa/elevation.h"
#include "ormesa/volumes.h"

namespace {

using gridfix::LatticeOf;
using gridfix::LoadTin;

struct Plane {
    double a, b, c;  // z = a x + b y + c
    double operator()(double x, double y) const { return a * x + b * y + c; }
};

class VolumeSetupTest : public gridfix::SurfaceTest {
protected:
    void SetUp() override {
        gridfix::SurfaceTest::SetUp();
        VolumeSettings = VolumeSettingsRecord{};
    }
    void TearDown() override {
        VolumeSettings = VolumeSettingsRecord{};
        gridfix::SurfaceTest::TearDown();
    }
    // A named surface holding the points and their TIN (or only the points).
    static SurfaceRecord* Named(const char* name, const std::vector<double>& pts, bool tin = true) {
        SurfaceRecord* s = NewSurfaceRecord();
        LoadTin(pts, s);
        if (!tin) FreeDerivedData(s);
        s->Name = strdup(name);
        InsertSurface(s, false);
        return s;
    }
};

// Cut and fill summed over the TIN of the current surface.
void SumTin(double* cut, double* fill) {
    const SurfaceRecord* s = CurrentSurface;
    *cut = *fill = 0;
    const TinView tin{s->TinRunEnds, s->TinNeighbours, s->PCount};
    tin.ForEachTriangle([&](uint32_t i, uint32_t a, uint32_t b) {
        double c = 0, f = 0;
        TriangleCutFill(s->Points + 3 * i, s->Points + 3 * a, s->Points + 3 * b, &c, &f, 0);
        *cut += c;
        *fill += f;
    });
}

// sympy: exact cut and fill of z = a x + b y + c over [0, 10] x [0, 10], one line per plane.
std::vector<double> ExactCutFill(const std::vector<Plane>& planes) {
    const char* script = R"(import sys
import sympy as sp
x, y = sp.symbols('x y', real=True)
out = []
for line in open(sys.argv[1]):
    a, b, c = [sp.Rational(v) for v in line.split()]
    d = a * x + b * y + c
    cut = sp.integrate(sp.integrate(sp.Piecewise((d, d > 0), (0, True)), (x, 0, 10)), (y, 0, 10))
    fill = sp.integrate(sp.integrate(sp.Piecewise((d, d < 0), (0, True)), (x, 0, 10)), (y, 0, 10))
    out.append('%.17g %.17g' % (float(cut), float(fill)))
open(sys.argv[2], 'w').write('\n'.join(out) + '\n')
)";
    std::ostringstream in;
    for (const Plane& p : planes) in << p.a << ' ' << p.b << ' ' << p.c << '\n';
    return gridfix::RunPython(script, in.str());
}

bool HaveSympy() { return std::system("/usr/bin/python3 -c 'import sympy' >/dev/null 2>&1") == 0; }

TEST_F(VolumeSetupTest, DifferenceOfPlanesGivesSympyExactCutAndFill) {
    if (!HaveSympy()) GTEST_SKIP() << "sympy absent";
    // top, bottom (mode 2) or constant (mode 1: bottom.c is the constant)
    struct Case {
        Plane top, bottom;
        int mode;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 0, 5}, 1},          // x - 5: half cut, half fill
        {{0.5, 0.25, 3}, {0.2, 0.05, 5}, 2},  // 0.3 x + 0.2 y - 2: a slanted zero line
        {{0, 0, 7}, {-0.1, 0.1, 4}, 2},     // all cut
        {{0.1, -0.2, 1}, {0, 0, 4}, 1},     // all fill
        {{0.5, 0.5, -4}, {0, 0, 0}, 0},     // top alone
    };
    std::vector<Plane> diffs;
    for (const Case& c : cases)
        diffs.push_back(c.mode == 0 ? c.top : Plane{c.top.a - c.bottom.a, c.top.b - c.bottom.b, c.top.c - c.bottom.c});
    const std::vector<double> exact = ExactCutFill(diffs);
    ASSERT_EQ(exact.size(), 2 * diffs.size());
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(k);
        FreeAllSurfaces();
        const Case& c = cases[k];
        SurfaceRecord* top = Named("TOP", LatticeOf(11, 11, 1.0, c.top));
        SurfaceRecord* bottom = Named("BOTTOM", LatticeOf(6, 6, 2.0, c.bottom));
        VolumeSettings.top = top;
        VolumeSettings.bottom = bottom;
        VolumeSettings.mode = c.mode;
        VolumeSettings.constant = c.bottom.c;
        ASSERT_EQ(VolumeSetup(), 0);
        ASSERT_EQ(CurrentSurface, &WorkingSurface);
        ASSERT_NE(WorkingSurface.TinRunEnds, nullptr);
        double cut = 0, fill = 0;
        SumTin(&cut, &fill);
        EXPECT_NEAR(cut, exact[2 * k], 1e-9);
        EXPECT_NEAR(fill, exact[2 * k + 1], 1e-9);
        // The difference at points between the lattice nodes.
        for (double p[3] = {0.35, 7.7, 0}; p[0] < 10; p[0] += 1.3) {
            ASSERT_TRUE(SurfaceZ(p));
            EXPECT_NEAR(p[2], diffs[k](p[0], p[1]), 1e-7);
        }
        // The operands keep their data.
        EXPECT_NE(top->TinRunEnds, nullptr);
        EXPECT_EQ(top->PCount, 121u);
    }
}

TEST_F(VolumeSetupTest, DescriptionNamesTheOperandsCutToTwelveCharacters) {
    SurfaceRecord* top = Named("VERYLONGSURFACENAME", LatticeOf(4, 4, 1.0, Plane{0, 0, 2}));
    SurfaceRecord* bottom = Named("BASE", LatticeOf(4, 4, 1.0, Plane{0, 0, 1}));
    VolumeSettings.top = top;
    VolumeSettings.bottom = bottom;
    const struct {
        int mode, method;
        const char* desc;
    } cases[] = {
        {0, 0, "Volume of VERYLONGSURF by triangles"},
        {1, 1, "VERYLONGSURF minus 1.5000 by triangles with derivatives"},
        {2, 0, "VERYLONGSURF minus BASE by triangles"},
        {2, 2, "VERYLONGSURF minus BASE by tgrd"},
    };
    VolumeSettings.constant = 1.5;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.desc);
        VolumeSettings.mode = c.mode;
        VolumeSettings.method = c.method;
        ASSERT_EQ(VolumeSetup(), 0);
        ASSERT_NE(WorkingSurface.Desc, nullptr);
        EXPECT_STREQ(WorkingSurface.Desc, c.desc);
    }
}

TEST_F(VolumeSetupTest, WorkingSurfaceAsTopIsMeasuredAgainstZero) {
    LoadTin(LatticeOf(5, 5, 1.0, Plane{1, 0, -2}));
    VolumeSettings.top = &WorkingSurface;
    ASSERT_EQ(VolumeSetup(), 0);
    EXPECT_STREQ(WorkingSurface.Desc, "Volume of WORKING by triangles");
    EXPECT_EQ(WorkingSurface.PCount, 25u);
    double cut = 0, fill = 0;
    SumTin(&cut, &fill);
    EXPECT_NEAR(cut, 8.0, 1e-12);   // x - 2 over [0, 4] x [0, 4]
    EXPECT_NEAR(fill, -8.0, 1e-12);
    // A second run on its own result replaces it again without losing the data.
    ASSERT_EQ(VolumeSetup(), 0);
    SumTin(&cut, &fill);
    EXPECT_NEAR(cut, 8.0, 1e-12);
}

TEST_F(VolumeSetupTest, OptionsAreRestoredOnEveryWay) {
    SurfaceRecord* top = Named("TOP", LatticeOf(4, 4, 1.0, Plane{0, 0, 2}));
    SurfaceRecord* empty = NewSurfaceRecord();
    empty->Name = strdup("EMPTY");
    InsertSurface(empty, false);
    for (SurfaceRecord* s : {top, empty}) {
        dorder = 2;
        maxsop = 0;
        VolumeSettings.top = s;
        EXPECT_EQ(VolumeSetup(), s == top ? 0 : 1);
        EXPECT_EQ(dorder, 2);
        EXPECT_EQ(maxsop, 0);
    }
}

TEST_F(VolumeSetupTest, EachMethodHandsOnItsModel) {
    SurfaceRecord* gridded = Named("GRIDDED", LatticeOf(5, 5, 1.0, Plane{0, 0, 3}));
    CurrentSurface = gridded;
    gridfix::MakeGrid(4, 4, 0, 0, 1, 1, [](double, double) { return 3.0; });
    SurfaceRecord* plain = Named("PLAIN", LatticeOf(5, 5, 1.0, Plane{0, 0, 3}), false);
    ASSERT_EQ(plain->TinRunEnds, nullptr);

    // Grid method with a grid: only the grid comes over (no points), which sends the report
    // to the grid cells.
    VolumeSettings.method = 3;
    VolumeSettings.top = gridded;
    ASSERT_EQ(VolumeSetup(), 0);
    EXPECT_NE(WorkingSurface.Grid, nullptr);
    EXPECT_EQ(WorkingSurface.Points, nullptr);
    EXPECT_EQ(WorkingSurface.CCount[0], 4);
    EXPECT_EQ(WorkingSurface.Grid[12], 3.0f);

    // Grid method without a grid: the whole record, measured over its TIN.
    VolumeSettings.top = plain;
    ASSERT_EQ(VolumeSetup(), 0);
    EXPECT_EQ(WorkingSurface.Grid, nullptr);
    EXPECT_NE(WorkingSurface.TinRunEnds, nullptr);

    // The tgrd method on a surface without a tgrd: the record itself, without building the
    // surface's TIN first; the difference surface is triangulated.
    VolumeSettings.method = 2;
    ASSERT_EQ(VolumeSetup(), 0);
    EXPECT_EQ(plain->TinRunEnds, nullptr);
    EXPECT_NE(WorkingSurface.TinRunEnds, nullptr);

    // The TIN method triangulates a surface without a TIN, which keeps it.
    VolumeSettings.method = 0;
    ASSERT_EQ(VolumeSetup(), 0);
    EXPECT_NE(plain->TinRunEnds, nullptr);
    EXPECT_EQ(CurrentSurface, &WorkingSurface);
}

TEST_F(VolumeSetupTest, RefusesWhatCannotBeMeasured) {
    SurfaceRecord* top = Named("TOP", LatticeOf(4, 4, 1.0, Plane{0, 0, 2}));
    SurfaceRecord* empty = NewSurfaceRecord();
    empty->Name = strdup("EMPTY");
    InsertSurface(empty, false);
    EXPECT_EQ(VolumeSetup(), 1);  // no top surface
    VolumeSettings.top = top;
    VolumeSettings.mode = 2;
    EXPECT_EQ(VolumeSetup(), 1);  // no bottom surface
    VolumeSettings.bottom = empty;
    EXPECT_EQ(VolumeSetup(), 1);  // a bottom without points cannot be triangulated
    VolumeSettings.mode = 0;
    VolumeSettings.top = empty;
    VolumeSettings.method = 3;
    EXPECT_EQ(VolumeSetup(), 1);  // nothing to measure: no TIN, no tgrd, no grid
    VolumeSettings.mode = 5;
    VolumeSettings.top = top;
    EXPECT_EQ(VolumeSetup(), 1);
}

}  // namespace
