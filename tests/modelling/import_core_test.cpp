// The point import core: elevation filter, extents with the flat-range rule, breakline
// vertices and codes (also across a vertex the filter drops), and the extrusion matrix
// compared with python3-ezdxf's arbitrary-axis frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ormesa/breaks.h"
#include "ormesa/import.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"

namespace {

// Feeds points one at a time into the global WorkingSurface and reads back its counts, extents and
// break arrays. BeginPointImport has to run before the first point, and FinishPointSet closes a
// set where a test checks final extents or storage. The elevation filter lives in the globals
// userange, minelev and maxelev, so the fixture clears the switch around each test. The extrusion
// tests stand apart: they need no surface and compare a 3 x 3 matrix with fixed values or with
// Python's answer.
class ImportCore : public ::testing::Test {
protected:
    void SetUp() override {
        FreeAllSurfaces();
        CurrentSurface = &WorkingSurface;
        userange = 0;
        EntityMatrix = nullptr;
        BeginPointImport();
    }
    void TearDown() override {
        userange = 0;
        FreeAllSurfaces();
    }
    static void Add(double x, double y, double z) {
        const double p[3] = {x, y, z};
        AddSurfacePoint(p, nullptr);
    }
};

TEST_F(ImportCore, ElevationFilterKeepsBoundsAndLeavesExtents) {
    userange = 1;
    minelev = 0;
    maxelev = 100;
    Add(1, 1, 0);
    Add(2, 2, 100);
    // Just above maxelev. Had this point counted, the x maximum would be 50 instead of the 2
    // expected below.
    Add(50, 50, 100.0001);
    Add(-5, 3, -1);
    FinishPointSet("points.om");
    EXPECT_EQ(WorkingSurface.PointCount, 2u);
    EXPECT_EQ(WorkingSurface.PCount, 2u);
    EXPECT_EQ(WorkingSurface.Pextents[0], 1);
    EXPECT_EQ(WorkingSurface.Pextents[3], 2);
    EXPECT_EQ(WorkingSurface.Pextents[5], 100);
    EXPECT_TRUE(WorkingSurface.Flags & SURF_MODIFIED);
}

TEST_F(ImportCore, FlatRangeIsWidenedUpward) {
    struct Case {
        double z, low, high;
    };
    // The top rises by an eighth of |z|, or to 1 when z is 0: 5 + 0.625 = 5.625 and -10 + 1.25 =
    // -8.75.
    for (const Case c : {Case{5, 5, 5.625}, Case{0, 0, 1}, Case{-10, -10, -8.75}}) {
        // Each case needs an empty surface, since a point kept from the case before would give the
        // z range a real width.
        FreeAllSurfaces();
        BeginPointImport();
        Add(1, 2, c.z);
        FinishPointSet(nullptr);
        EXPECT_EQ(WorkingSurface.Pextents[2], c.low);
        EXPECT_EQ(WorkingSurface.Pextents[5], c.high);
        EXPECT_LT(WorkingSurface.Pextents[2], WorkingSurface.Pextents[5]);
    }
}

TEST_F(ImportCore, ManyPointsGrowAndTrim) {
    // x equals the index, so the last point's x shows whether its data survived the growth.
    for (int i = 0; i < 25000; ++i) Add(i, i % 7, i % 11);
    EXPECT_GE(PointCapacity, 25000u);
    FinishPointSet(nullptr);
    ASSERT_EQ(WorkingSurface.PointCount, 25000u);
    EXPECT_EQ(WorkingSurface.Points[3 * 24999], 24999);
}

TEST_F(ImportCore, BreakVerticesShareAndCountCodes) {
    const double a[3] = {0, 0, 1}, b[3] = {10, 0, 1}, c[3] = {10, 10, 1};
    AddSurfaceBreakPoint(a, 0);
    AddSurfaceBreakPoint(b, 1);  // end of the first line
    AddSurfaceBreakPoint(b, 0);  // start of the second at the same place
    AddSurfaceBreakPoint(c, 1);
    const SurfaceRecord& s = WorkingSurface;
    // Four vertices but three points: b is stored once and both lines refer to it.
    EXPECT_EQ(s.PointCount, 3u);
    EXPECT_EQ(s.Breaks, 2u);
    EXPECT_EQ(s.BreakVertexCount, 4u);
    EXPECT_EQ(BreakCode(s.PointBreakCodes, 1), 3);  // inner 2 + start 1
    AddSurfaceBreakPoint(b, 1);
    EXPECT_EQ(BreakCode(s.PointBreakCodes, 1), 3);  // held at 3
}

// The flag 0 that opens the second line is lost with its vertex. The next kept vertex must open
// the line instead, or (5, 0) would be joined to (5, 9).
TEST_F(ImportCore, DroppedFirstVertexStillStartsANewLine) {
    userange = 1;
    minelev = 0;
    maxelev = 10;
    const double p[][3] = {{0, 0, 1}, {5, 0, 1}, {0, 9, 50}, {5, 9, 1}, {9, 9, 1}};
    AddSurfaceBreakPoint(p[0], 0);
    AddSurfaceBreakPoint(p[1], 1);
    AddSurfaceBreakPoint(p[2], 0);  // outside the range: dropped
    AddSurfaceBreakPoint(p[3], 1);
    AddSurfaceBreakPoint(p[4], 1);
    const SurfaceRecord& s = WorkingSurface;
    ASSERT_EQ(s.Breaks, 2u);
    // The first line owns vertices 0 and 1, so the second starts at 2.
    EXPECT_EQ(s.BreakStarts[1], 2u);
    EXPECT_EQ(s.BreakVertexCount, 4u);
}

bool HaveEzdxf() {
    return std::system("/usr/bin/python3 -c 'import ezdxf.math' >/dev/null 2>&1") == 0;
}

TEST(ExtrusionMatrix, IdentityOnlyForUpNormalAndNoneForZeroLength) {
    double m[9];
    const double up[3] = {0, 0, 1}, tiny[3] = {0, 1e-15, 0}, down[3] = {0, 0, -1};
    EXPECT_FALSE(ExtrusionMatrixFor(up, m));
    EXPECT_FALSE(ExtrusionMatrixFor(tiny, m));
    ASSERT_TRUE(ExtrusionMatrixFor(down, m));
    EXPECT_EQ(m[0], -1);  // X axis (first column) is -Wx
    EXPECT_EQ(m[8], -1);
    // Both x and y are below the 1/64 limit of the arbitrary-axis rule until the vector is
    // normalised. Choosing by the raw values would cross world Y with itself.
    const double nearAxis[3] = {0, 0.01, 0};  // no division by zero
    ASSERT_TRUE(ExtrusionMatrixFor(nearAxis, m));
    for (double v : m) EXPECT_TRUE(std::isfinite(v));
}

TEST(ExtrusionMatrix, MatchesEzdxfArbitraryAxis) {
    if (!HaveEzdxf()) GTEST_SKIP() << "python3-ezdxf not installed";
    // 0.01 and 0.02 fall on either side of 1/64 = 0.015625, so both ways of choosing the X axis
    // are compared.
    const double normals[][3] = {{0, 0, -1}, {0.01, 0, 1}, {0.02, 0, 1}, {1, 1, 1}, {0, 1, 0},
                                 {-0.3, 0.5, -0.8}, {0, 0.01, 0}};
    for (const auto& n : normals) {
        char cmd[512];
        // 17 significant digits carry a double through text unchanged, so both sides work on the
        // same normal.
        std::snprintf(cmd, sizeof cmd,
                      "/usr/bin/python3 -c \"from ezdxf.math import OCS; o = OCS((%.17g, %.17g, %.17g)); "
                      "print(*o.ux, *o.uy, *o.uz)\"",
                      n[0], n[1], n[2]);
        FILE* p = popen(cmd, "r");
        ASSERT_NE(p, nullptr);
        double e[9] = {};
        int got = 0;
        // fscanf gives 1 per number read and a negative value at end of file, so a sum of 9 means
        // a full frame.
        for (double& v : e) got += std::fscanf(p, "%lf", &v);
        pclose(p);
        ASSERT_EQ(got, 9);
        double m[9];
        ASSERT_TRUE(ExtrusionMatrixFor(n, m));
        // Python prints one axis after another, while m holds the axes as columns, hence the
        // swapped indices.
        for (int axis = 0; axis < 3; ++axis)
            for (int r = 0; r < 3; ++r) EXPECT_NEAR(m[3 * r + axis], e[3 * axis + r], 1e-12) << axis << r;
    }
}

}  // namespace
