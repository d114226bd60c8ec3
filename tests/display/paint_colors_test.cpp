// Paint colours: the value-to-colour mapping by hand (steps, intervals, wrapping), triangle
// and cell colours by slope, direction, elevation and light against numpy plane fits and a
// numpy ray cast, the sight-line rules by hand, and painting by another surface.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../modelling/grid_fixture.h"
#include "ormesa/color_map.h"
#include "ormesa/elevation.h"
#include "ormesa/paint_colors.h"
#include "ormesa/paint_mode.h"

namespace {

using gridfix::LoadTin;
using gridfix::MakeGrid;

// The host colour of add-on colour c under the test's remap table.
int Host(int c) { return 256 - c; }

struct PaintTest : gridfix::SurfaceTest {
    void SetUp() override {
        gridfix::SurfaceTest::SetUp();
        for (int c = 1; c <= ColorCount; ++c) ColorRemap[c - 1] = static_cast<uint8_t>(Host(c));
        dorder = 0;
        drorder = 1;
        startcol = 10;
        ncolors = 20;
        blnkcolor = 251;
        usecrange = 0;
        onearth = 0;
    }
    void TearDown() override {
        IdentityColorMap(ColorRemap);
        std::free(PaintOtherSurfaceName);
        PaintOtherSurfaceName = nullptr;
        PaintOtherSurface = nullptr;
        gridfix::SurfaceTest::TearDown();
    }
    static void SetRows(std::initializer_list<std::pair<double, double>> rows) {
        int r = 0;
        for (const auto& row : rows) PaintIntervalTable[r][0] = row.first, PaintIntervalTable[r][1] = row.second, ++r;
    }
};

// A triangle of the current TIN as TriangleColor addresses it, with its vertices.
struct Tri {
    uint32_t i, k;
    const double* v[3];
};

std::vector<Tri> Triangles() {
    const SurfaceRecord* s = CurrentSurface;
    const TinView tin{s->TinRunEnds, s->TinNeighbours, s->PCount};
    std::vector<Tri> out;
    for (uint32_t i = 1; i < tin.pointCount; ++i)
        for (uint32_t k = tin.RunBegin(i) + 1; k < tin.RunEnd(i); ++k)
            out.push_back({i, k, {s->Points + 3 * i, s->Points + 3 * tin.Entry(k - 1), s->Points + 3 * tin.Entry(k)}});
    return out;
}

std::string TrianglesText(const std::vector<Tri>& tris) {
    std::ostringstream o;
    o.precision(17);
    for (const Tri& t : tris) {
        for (const double* p : t.v) o << p[0] << ' ' << p[1] << ' ' << p[2] << ' ';
        o << '\n';
    }
    return o.str();
}

// Whether x lies within 1e-7 of a whole number (a colour bound: such cases are skipped).
bool NearWhole(double x) { return std::fabs(x - std::round(x)) < 1e-7; }

// ---- Value to colour ----------------------------------------------------------------------

TEST_F(PaintTest, IntervalTableByHand) {
    UsePaintIntervals = 1;
    ncolors = 4;
    SetRows({{30, 40}, {20, 30}, {5, 15}, {0, 5}});
    struct Case {
        double v;
        int want;
    } cases[] = {
        {45, 14},   // above row 0: S + N
        {40, 13},   // an upper bound belongs to its interval
        {30.5, 13},
        {30, 12},   // a lower bound belongs to the interval below
        {17, 251},  // the gap between rows 1 and 2: blank
        {15, 11},
        {3, 10},
        {0, 9},     // at the lowest bound: S - 1
        {-8, 9},
    };
    for (const Case& c : cases) EXPECT_EQ(ValueToColor(c.v), c.want) << c.v;
    SetRows({{30, 40}, {20, 35}});  // overlapping rows: the one nearest row 0 wins
    EXPECT_EQ(ValueToColor(33), 13);
    startcol = 1;
    EXPECT_EQ(ValueToColor(-1), 255);  // colour 0 wraps to 255
    // 25 colours are more than the table holds: equal steps over cminv..cmaxv.
    ncolors = 25;
    cminv = 0, cmaxv = 25;
    startcol = 10;
    EXPECT_EQ(ValueToColor(33), 35);
    EXPECT_EQ(ValueToColor(3.5), 13);
}

TEST_F(PaintTest, EqualStepsByHand) {
    cminv = 0, cmaxv = 10, ncolors = 5;
    struct Case {
        double v;
        int want;
    } cases[] = {{2, 10}, {2.0001, 11}, {0.0001, 10}, {0, 9}, {-3, 9}, {10, 14}, {9.99, 14}, {10.5, 15}};
    for (const Case& c : cases) EXPECT_EQ(ValueToColor(c.v), c.want) << c.v;
    // Ten steps of 0.1 added up stop short of 1: the top value falls in no step.
    cminv = 0, cmaxv = 1, ncolors = 10;
    EXPECT_EQ(ValueToColor(1.0), 251);
    EXPECT_EQ(ValueToColor(0.95), 19);
    // Sequences wrap past 255 back to 1; any start colour ends within 1..255.
    startcol = 250, cminv = 0, cmaxv = 10, ncolors = 10;
    EXPECT_EQ(ValueToColor(11), 5);
    EXPECT_EQ(ValueToColor(6.5), 1);
    for (int16_t s : {-600, -255, 0, 300, 32000}) {
        startcol = s;
        for (double v : {-1.0, 0.5, 5.5, 11.0}) {
            const int c = ValueToColor(v);
            EXPECT_GE(c, 1) << s;
            EXPECT_LE(c, 255) << s;
        }
    }
}

// ---- Triangles ----------------------------------------------------------------------------

std::vector<double> BumpyTerrain(int n, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> coord(0, 100);
    std::vector<double> pts;
    for (int k = 0; k < n; ++k) {
        const double x = coord(random), y = coord(random);
        pts.insert(pts.end(), {x, y, 50 + 15 * std::sin(x / 12) * std::cos(y / 15) + 0.05 * x});
    }
    return pts;
}

TEST_F(PaintTest, ModeZeroAndUnknownModes) {
    PaintMode = 0;
    EXPECT_EQ(TriangleColor(1, 1), -1);  // nothing is read
    EXPECT_EQ(CellColor(0, 0, nullptr, 1), -1);
    ASSERT_EQ(LoadTin(BumpyTerrain(20, 3)), TIN_COMPLETE);
    MakeGrid(2, 2, 0, 0, 1, 1, [](double x, double y) { return x + y; });
    UpdateSurfaceExtents(CurrentSurface);
    const Tri t = Triangles().front();
    for (int16_t mode : {9, -1, 100}) {
        PaintMode = mode;
        EXPECT_EQ(TriangleColor(t.i, t.k), 0);
        EXPECT_EQ(CellColor(0, 0, CurrentSurface->Grid, 1), 0);
    }
}

TEST_F(PaintTest, FlatSurfaceElevationGivesTheStartColour) {
    ASSERT_EQ(LoadTin({0, 0, 5, 10, 0, 5, 0, 10, 5, 10, 10, 5}), TIN_COMPLETE);
    PaintMode = 1;
    for (const Tri& t : Triangles()) EXPECT_EQ(TriangleColor(t.i, t.k), Host(10));
}

TEST_F(PaintTest, TrianglesBySlopeDirectionAndElevationMatchPlaneFits) {
    if (!gridfix::HaveScipy()) GTEST_SKIP() << "numpy absent";
    ASSERT_EQ(LoadTin(BumpyTerrain(300, 5)), TIN_COMPLETE);
    const auto tris = Triangles();
    // The oracle fits the plane z = a x + b y + c through each triangle.
    const std::string script = R"(
import sys, numpy as np
t = np.loadtxt(sys.argv[1], ndmin=2).reshape(-1, 3, 3)
out = []
for v in t:
    a, b, c = np.linalg.solve(np.c_[v[:, :2], np.ones(3)], v[:, 2])
    s = np.hypot(a, b)
    d = np.arctan2(-b, -a) / np.pi
    out.append([s, np.arctan(s), d + 2 if d < 0 else d, v[:, 2].mean()])
np.savetxt(sys.argv[2], out, fmt='%.17g')
)";
    const auto fit = gridfix::RunPython(script, TrianglesText(tris));
    ASSERT_EQ(fit.size(), 4 * tris.size());
    const double zmin = CurrentSurface->Pextents[2], zmax = CurrentSurface->Pextents[5];
    int checked = 0;
    for (size_t n = 0; n < tris.size(); ++n) {
        const Tri& t = tris[n];
        const double slope = fit[4 * n], angle = fit[4 * n + 1], dir = fit[4 * n + 2], z = fit[4 * n + 3];
        // Equal steps of 0.05 (slope), 0.04 rad (angle), 0.1 half-turns (direction).
        struct Case {
            int16_t mode;
            uint8_t range;
            double value, lo, hi;
        } cases[] = {{2, 1, slope, 0, 1}, {3, 1, angle, 0, 0.8}, {4, 1, dir, 0, 2}, {1, 1, z, 30, 70}};
        for (const Case& c : cases) {
            PaintMode = c.mode, usecrange = c.range, cminv = c.lo, cmaxv = c.hi;
            const double steps = (c.value - c.lo) / ((c.hi - c.lo) / 20);
            if (NearWhole(steps) || c.value > c.hi) continue;
            EXPECT_EQ(TriangleColor(t.i, t.k), Host(10 + static_cast<int>(std::ceil(steps)) - 1)) << c.mode << ' ' << n;
            ++checked;
        }
        // Without usecrange direction and elevation spread over the sequence directly.
        usecrange = 0;
        PaintMode = 4;
        if (!NearWhole(20 * dir / 2)) {
            EXPECT_EQ(TriangleColor(t.i, t.k), Host(10 + static_cast<int>(20 * dir / 2)));
        }
        PaintMode = 1;
        const double r = 20 * (z - zmin) / (zmax - zmin);
        if (!NearWhole(r)) {
            EXPECT_EQ(TriangleColor(t.i, t.k), Host(10 + static_cast<int>(r)));
        }
    }
    EXPECT_GT(checked, static_cast<int>(3 * tris.size()));
}

// Shading of every triangle of a bumpy TIN against numpy: the cosine by plane fit, the sight
// line cast through scipy's linear interpolation of the same points.
TEST_F(PaintTest, ShadingMatchesARayCastOracle) {
    if (!gridfix::HaveScipy()) GTEST_SKIP() << "scipy absent";
    ASSERT_EQ(LoadTin(BumpyTerrain(500, 7)), TIN_COMPLETE);
    const auto tris = Triangles();
    const double el = 20 * M_PI / 180, az = 30 * M_PI / 180;
    const double target[3] = {50, 50, 0};
    const double light[3] = {50 + 1e4 * std::cos(el) * std::cos(az), 50 + 1e4 * std::cos(el) * std::sin(az),
                             1e4 * std::sin(el)};
    const double eye[3] = {160, 20, 90};
    const std::string script = R"(
import sys, numpy as np
from scipy.interpolate import LinearNDInterpolator
parts = open(sys.argv[1]).read().split('#')
pts = np.array(parts[0].split(), float).reshape(-1, 3)
tris = np.array(parts[1].split(), float).reshape(-1, 3, 3)
light, target, eye = np.array(parts[2].split(), float).reshape(3, 3)
f = LinearNDInterpolator(pts[:, :2], pts[:, 2])
s = np.arange(0.02, 150, 0.02)
out = []
for v in tris:
    a, b, _ = np.linalg.solve(np.c_[v[:, :2], np.ones(3)], v[:, 2])
    n = np.array([-a, -b, 1.0])
    c = v.mean(axis=0)
    for mode in (5, 6, 8):
        src = eye if mode == 5 else light
        L = src - (c if mode == 5 else target)
        cos = n @ L / np.linalg.norm(n) / np.linalg.norm(L)
        hl = np.hypot(L[0], L[1])
        d = L[:2] / hl
        z0 = c[2] + 0.01 * abs(c[2])
        g = f(c[0] + s * d[0], c[1] + s * d[1])
        line = z0 + abs(L[2]) / hl * s * (1 if L[2] >= 0 else -1)
        off = np.flatnonzero(np.isnan(g))
        end = off[0] if len(off) else len(s)
        hit = np.flatnonzero(g[:end] >= line[:end])
        blocked, clear = 0, 1
        if len(hit):
            # A grazing contact, or one within a step or two of the edge, is left undecided.
            depth = np.min(line[:end] - g[:end])
            clear = 1 if depth < -0.3 and s[min(end, len(s) - 1)] - s[hit[0]] > 1.5 else 0
            mx = c[0] + s[hit[0]] * d[0]
            ahead = src[0] - mx
            blocked = 0 if (L[0] < 0 and ahead >= 0) or (L[0] > 0 and ahead <= 0) else 1
        out.append([cos, blocked, clear])
np.savetxt(sys.argv[2], out, fmt='%.17g')
)";
    std::ostringstream extra;
    extra.precision(17);
    for (const double* p : {light, target, eye}) extra << p[0] << ' ' << p[1] << ' ' << p[2] << '\n';
    const auto oracle = gridfix::RunPython(
        script, gridfix::PointsText(CurrentSurface->Points, CurrentSurface->PCount) + "#\n" + TrianglesText(tris) +
                    "#\n" + extra.str());
    ASSERT_EQ(oracle.size(), 9 * tris.size());
    int compared = 0, differ = 0, blocked = 0;
    for (size_t n = 0; n < tris.size(); ++n) {
        for (int m = 0; m < 3; ++m) {
            const int16_t mode = static_cast<int16_t>(m == 0 ? 5 : m == 1 ? 6 : 8);
            const double* o = oracle.data() + 9 * n + 3 * m;
            const double cos = o[0];
            const bool hidden = o[1] != 0;
            if (NearWhole(20 * cos) || o[2] == 0) continue;
            const int shade = 10 + static_cast<int>(20 * (mode == 8 ? -cos : cos));
            int want;
            if (mode == 5)
                want = cos < 0 || hidden ? 251 : shade;
            else if (mode == 6)
                want = shade < 10 || hidden ? 251 : shade;
            else
                want = cos > 0 || !hidden ? 251 : shade;
            PaintMode = mode;
            std::memcpy(viewpnt, mode == 5 ? eye : light, sizeof viewpnt);
            std::memcpy(targetpnt, target, sizeof targetpnt);
            const int got = TriangleColor(tris[n].i, tris[n].k);
            ++compared;
            blocked += hidden;
            if (got != Host(want)) ++differ;
        }
    }
    // Grazing contacts are left out above: the walk samples the ground every 0.5 % of the
    // extents and may pass over an obstacle that pokes through the sight line by millimetres.
    EXPECT_EQ(differ, 0) << " of " << compared;
    EXPECT_GT(blocked, compared / 20);
    EXPECT_EQ(drbase, 0);
}

// A west-east profile: level ground at `base` with a ridge of height 40 at x 60..70.
double Ridge(double x, double base) { return x >= 60 && x <= 70 ? 40 : base; }

std::vector<double> RidgeTin(double base) {
    std::vector<double> p;
    for (double y = 0; y <= 40; y += 10)
        for (double x : {0.0, 10.0, 20.0, 30.0, 40.0, 50.0, 60.0, 70.0, 80.0, 90.0, 100.0})
            p.insert(p.end(), {x, y, Ridge(x, base)});
    // Steep flanks: the ridge rises between x 59 and 60 and falls between 70 and 71.
    for (double y = 0; y <= 40; y += 10) p.insert(p.end(), {59, y, base, 71, y, base});
    return p;
}

// The colour of the triangle whose centroid lies nearest to (x, y).
int TriangleColorAt(double x, double y) {
    const auto tris = Triangles();
    const Tri* best = nullptr;
    double bestD = 1e300;
    for (const Tri& t : tris) {
        const double cx = (t.v[0][0] + t.v[1][0] + t.v[2][0]) / 3, cy = (t.v[0][1] + t.v[1][1] + t.v[2][1]) / 3;
        const double d = std::hypot(cx - x, cy - y);
        if (d < bestD) bestD = d, best = &t;
    }
    return TriangleColor(best->i, best->k);
}

TEST_F(PaintTest, SightLinesOverARidge) {
    ASSERT_EQ(LoadTin(RidgeTin(10)), TIN_COMPLETE);
    const double lowLight[3] = {1000, 0, 200};  // far to +x, 0.2 up per unit
    // cos of a level face with the light (1, 0, 0.2): 0.2 / sqrt(1.04) -> S + 3.
    const int lit = 10 + static_cast<int>(20 * 0.2 / std::sqrt(1.04));
    PaintMode = 6;
    std::memcpy(viewpnt, lowLight, sizeof viewpnt);
    std::memset(targetpnt, 0, sizeof targetpnt);
    EXPECT_EQ(TriangleColorAt(25, 15), Host(251));  // in the ridge's shadow
    EXPECT_EQ(TriangleColorAt(85, 15), Host(lit));  // east of it
    PaintMode = 8;  // level faces turn to the light: blank either way
    EXPECT_EQ(TriangleColorAt(25, 15), Host(251));
    EXPECT_EQ(TriangleColorAt(85, 15), Host(251));
    // Light from -x: the east flank (x 70..71, normal (30, 0, 1)) is turned away and its
    // sight line runs into the ridge top: shadow colours it by |cos| = 29800 / |n| |L|.
    viewpnt[0] = -1000;
    EXPECT_EQ(TriangleColorAt(70.7, 15), Host(10 + 19));
    PaintMode = 6;
    EXPECT_EQ(TriangleColorAt(70.7, 15), Host(251));

    // Visibility from an eye west of the ridge, low: faces east of the ridge are hidden,
    // unless the ridge lies beyond the eye.
    PaintMode = 5;
    const double eye[3] = {40, 20, 15};
    std::memcpy(viewpnt, eye, sizeof viewpnt);
    EXPECT_EQ(TriangleColorAt(85, 15), Host(251));
    EXPECT_NE(TriangleColorAt(25, 15), Host(251));  // the line meets the ridge only past the eye
    PaintMode = 6;  // a far light in the same direction is blocked there
    const double sameWay[3] = {1500, 500, 500};
    std::memcpy(viewpnt, sameWay, sizeof viewpnt);
    EXPECT_EQ(TriangleColorAt(25, 15), Host(251));

    // Level ground at 0: a centroid at elevation 0 cannot be raised, so nothing blocks it.
    ASSERT_EQ(LoadTin(RidgeTin(0)), TIN_COMPLETE);
    PaintMode = 6;
    std::memcpy(viewpnt, lowLight, sizeof viewpnt);
    EXPECT_EQ(TriangleColorAt(25, 15), Host(lit));
}

// One triangle (0,0) (1,0) (0,1) of the plane z = a x + 10.
void SteepTriangle(double a) {
    ASSERT_EQ(LoadTin({0, 0, 10, 1, 0, 10 + a, 0, 1, 10}), TIN_COMPLETE);
}

TEST_F(PaintTest, ShadingRulesByHand) {
    struct Case {
        int16_t mode;
        double a;         // slope of the face in x
        double light[3];  // viewpnt - targetpnt (eye at viewpnt in mode 5)
        int16_t earth;
        int want;
    } cases[] = {
        {6, std::sqrt(3.0), {0, 0, -1}, 0, 251},  // turned from the light, cos -0.5: blank
        {6, std::sqrt(9999.0), {0, 0, -1}, 0, 10},  // cos -0.01: S
        {6, 0, {0, 0, 1}, 0, 30},                 // light straight above a level face: S + N
        {6, 0.75, {0, 0, 1}, 0, 26},              // cos 0.8
        {8, std::sqrt(3.0), {0, 0, -1}, 0, 251},  // turned away, light straight below: blank
        {8, std::sqrt(3.0), {0, 0, 1}, 0, 251},   // turned to the light
        {6, 0, {0, 0, -1}, 1, 251},               // light below its target with onearth
        {6, 0, {3, 0, -1}, 1, 251},
        {4, 0, {0, 0, 1}, 0, 251},                // direction of a level face: blank
    };
    for (const Case& c : cases) {
        SteepTriangle(c.a);
        PaintMode = c.mode;
        onearth = c.earth;
        std::memcpy(viewpnt, c.light, sizeof viewpnt);
        std::memset(targetpnt, 0, sizeof targetpnt);
        const Tri t = Triangles().front();
        EXPECT_EQ(TriangleColor(t.i, t.k), Host(c.want)) << c.mode << ' ' << c.a;
    }
    // Mode 5: a face turned away from the eye is blank; the eye straight above a face gives
    // the shading colour; one colour gives S.
    SteepTriangle(0);
    const Tri t = Triangles().front();
    PaintMode = 5;
    const double below[3] = {0.3, 0.3, -50}, above[3] = {1.0 / 3, 1.0 / 3, 60};
    std::memcpy(viewpnt, below, sizeof viewpnt);
    EXPECT_EQ(TriangleColor(t.i, t.k), Host(251));
    std::memcpy(viewpnt, above, sizeof viewpnt);
    EXPECT_EQ(TriangleColor(t.i, t.k), Host(30));
    ncolors = 1;
    EXPECT_EQ(TriangleColor(t.i, t.k), Host(10));
    // With usecrange the cosine goes through the range; outside S..S + N it is blank.
    ncolors = 20, usecrange = 1, cminv = 0, cmaxv = 2.5;  // steps of 0.125
    EXPECT_EQ(TriangleColor(t.i, t.k), Host(17));
    cminv = 2, cmaxv = 3;
    EXPECT_EQ(TriangleColor(t.i, t.k), Host(251));  // below the range: S - 1
}

// ---- Another surface ----------------------------------------------------------------------

// A named surface of the list with the TIN of `pts`.
SurfaceRecord* NamedSurface(const char* name, const std::vector<double>& pts) {
    SurfaceRecord* s = NewSurfaceRecord();
    EXPECT_EQ(LoadTin(pts, s), TIN_COMPLETE);
    SetStringField(&s->Name, name);
    InsertSurface(s, false);
    return s;
}

TEST_F(PaintTest, PaintingByAnotherSurface) {
    // The displayed surface: a small TIN; the other surface: the plane z = 100 + x over
    // [0, 50] x [0, 50] (z 100..150).
    const auto plane = gridfix::LatticeOf(6, 6, 10, [](double x, double) { return 100 + x; });
    SurfaceRecord* other = NamedSurface("OTHER", plane);
    const double base = meshbase;
    ASSERT_EQ(LoadTin({0, 0, 1, 80, 0, 2, 0, 80, 3, 80, 80, 4}), TIN_COMPLETE);
    PaintMode = 7;
    const auto tris = Triangles();
    // No name: left out. A name that differs in case: left out.
    EXPECT_EQ(TriangleColor(tris[0].i, tris[0].k), 0);
    PaintOtherSurfaceName = strdup("other");
    EXPECT_EQ(TriangleColor(tris[0].i, tris[0].k), 0);
    std::free(PaintOtherSurfaceName);
    PaintOtherSurfaceName = strdup("OTHER");
    double p[3] = {25, 10, 0};
    EXPECT_EQ(OtherSurfaceColor(p), Host(10 + 20 * 25 / 50));
    EXPECT_DOUBLE_EQ(p[2], 125);
    EXPECT_EQ(PaintOtherSurface, other);
    double outside[3] = {60, 10, 0};
    EXPECT_EQ(OtherSurfaceColor(outside), Host(251));
    EXPECT_EQ(outside[2], HUGE_VAL);
    for (const Tri& t : tris) {
        const double cx = (t.v[0][0] + t.v[1][0] + t.v[2][0]) / 3, cy = (t.v[0][1] + t.v[1][1] + t.v[2][1]) / 3;
        const int want = cx <= 50 && cy <= 50 ? 10 + static_cast<int>(20 * cx / 50) : 251;
        EXPECT_EQ(TriangleColor(t.i, t.k), Host(want));
    }
    EXPECT_EQ(CurrentSurface, &WorkingSurface);
    EXPECT_EQ(meshbase, base);
    usecrange = 1, cminv = 100, cmaxv = 200;  // steps of 5
    EXPECT_EQ(OtherSurfaceColor(p), Host(14));

    // The grid of the other surface (its grid z extents), then its triangle grid, then none.
    usecrange = 0;
    FreeSurfaceData(other);
    SetStringField(&other->Name, "OTHER");
    CurrentSurface = other;
    MakeGrid(5, 5, 0, 0, 10, 10, [](double x, double) { return 100 + 2 * x; });
    UpdateSurfaceExtents(other);
    CurrentSurface = &WorkingSurface;
    drbase = 0;
    EXPECT_EQ(OtherSurfaceColor(p), Host(10 + 20 * 50 / 100));
    EXPECT_DOUBLE_EQ(p[2], 150);
    EXPECT_EQ(drbase, 0);
    std::free(other->Grid);
    other->Grid = nullptr;
    other->Tgrd = NewSurfaceRecord();
    ASSERT_EQ(LoadTin(gridfix::LatticeOf(3, 3, 25, [](double, double y) { return y; }), other->Tgrd), TIN_COMPLETE);
    CurrentSurface = &WorkingSurface;
    EXPECT_EQ(OtherSurfaceColor(p), Host(10 + 20 * 10 / 50));
    FreeSurfaceData(other->Tgrd);
    std::free(other->Tgrd);
    other->Tgrd = nullptr;
    EXPECT_EQ(OtherSurfaceColor(p), -1);
    EXPECT_EQ(TriangleColor(tris[0].i, tris[0].k), -1);

    // "." names the working surface.
    std::free(PaintOtherSurfaceName);
    PaintOtherSurfaceName = strdup(".");
    PaintOtherSurface = nullptr;
    double q[3] = {40, 40, 0};
    OtherSurfaceColor(q);
    EXPECT_EQ(PaintOtherSurface, &WorkingSurface);
    EXPECT_NEAR(q[2], 2.5, 1e-9);  // the plane z = 1 + x / 80 + y / 40
}

// ---- Grid cells ---------------------------------------------------------------------------

struct CellCase {
    int row, col;
};

const float* NodeAt(int row, int col) {
    return CurrentSurface->Grid + row * (CurrentSurface->CCount[0] + 1) + col;
}

TEST_F(PaintTest, CellsBySlopeDirectionAndElevationMatchBilinearFits) {
    if (!gridfix::HaveScipy()) GTEST_SKIP() << "numpy absent";
    const int nx = 12, ny = 9;
    const double cx = 5, cy = 4, x0 = 1000, y0 = 2000;
    MakeGrid(nx, ny, x0, y0, cx, cy, [&](double x, double y) {
        return 30 + 8 * std::sin((x - x0) / 9) + 0.02 * (y - y0) * (y - y0) + 0.3 * (x - x0);
    });
    UpdateSurfaceExtents(CurrentSurface);
    std::ostringstream in;
    in.precision(17);
    for (int r = 0; r < ny; ++r)
        for (int c = 0; c < nx; ++c)
            in << *NodeAt(r, c) << ' ' << *NodeAt(r, c + 1) << ' ' << *NodeAt(r + 1, c) << ' ' << *NodeAt(r + 1, c + 1)
               << '\n';
    // The oracle: the bilinear surface through the four corners, its gradient at the centre.
    const std::string script = R"(
import sys, numpy as np
cx, cy = 5.0, 4.0
out = []
for a, b, d, e in np.loadtxt(sys.argv[1], ndmin=2):
    A = np.array([[1, 0, 0, 0], [1, 1, 0, 0], [1, 0, 1, 0], [1, 1, 1, 1]], float)
    k = np.linalg.solve(A, [a, b, d, e])
    gx, gy = (k[1] + k[3] / 2) / cx, (k[2] + k[3] / 2) / cy
    s = np.hypot(gx, gy)
    t = np.arctan2(-gy, -gx) / np.pi
    out.append([s, np.arctan(s), t + 2 if t < 0 else t, (a + b + d + e) / 4])
np.savetxt(sys.argv[2], out, fmt='%.17g')
)";
    const auto fit = gridfix::RunPython(script, in.str());
    ASSERT_EQ(fit.size(), static_cast<size_t>(4 * nx * ny));
    const double zmin = CurrentSurface->Gextents[2], zmax = CurrentSurface->Gextents[5];
    for (int r = 0; r < ny; ++r)
        for (int c = 0; c < nx; ++c) {
            SCOPED_TRACE(std::to_string(r) + " " + std::to_string(c));
            const double* f = fit.data() + 4 * (r * nx + c);
            struct Case {
                int16_t mode;
                double value, lo, hi;
            } cases[] = {{2, f[0], 0, 2}, {3, f[1], 0, 1.2}, {4, f[2], 0, 2}};
            usecrange = 1;
            for (const Case& k : cases) {
                PaintMode = k.mode, cminv = k.lo, cmaxv = k.hi;
                const double steps = (k.value - k.lo) / ((k.hi - k.lo) / 20);
                if (NearWhole(steps) || k.value > k.hi) continue;
                const int want = 10 + static_cast<int>(std::ceil(steps)) - 1;
                EXPECT_EQ(CellColor(r, c, NodeAt(r, c), 1), Host(want)) << k.mode;
            }
            usecrange = 0;
            PaintMode = 1;
            const double e = 20 * (f[3] - zmin) / (zmax - zmin);
            if (!NearWhole(e)) {
                EXPECT_EQ(CellColor(r, c, NodeAt(r, c), 1), Host(10 + static_cast<int>(e)));
            }
        }
    // The last node row and column take the last cell.
    PaintMode = 1;
    EXPECT_EQ(CellColor(ny, nx, NodeAt(ny, nx), 1), CellColor(ny - 1, nx - 1, NodeAt(ny - 1, nx - 1), 1));
    EXPECT_EQ(CellColor(ny, 3, NodeAt(ny, 3), 2), CellColor(ny - 1, 3, NodeAt(ny - 1, 3), 2));
}

TEST_F(PaintTest, CellsWithBlanksAndLevelGrids) {
    // Node values v(r, c) = 10 r + c, with blanks where a test needs them.
    const float B = GridNull;
    const float values[4][4] = {{0, 1, 2, 3}, {10, B, 12, 13}, {20, 21, 22, 23}, {B, B, 32, B}};
    MakeGrid(3, 3, 0, 0, 1, 1, [&](double x, double y) {
        const float v = values[static_cast<int>(y)][static_cast<int>(x)];
        return IsGridNull(v) ? NAN : static_cast<double>(v);
    });
    UpdateSurfaceExtents(CurrentSurface);  // z 0..32
    PaintMode = 1;
    usecrange = 1, cminv = 0, cmaxv = 40, ncolors = 40;  // colour = S + ceil(mean) - 1
    // Cell (0, 0): corners 0, 1, 10 and a blank: mean 11 / 3.
    EXPECT_EQ(CellColor(0, 0, NodeAt(0, 0), 1), Host(10 + 3));
    // Cell (0, 1): row 0 makes no row test and its right-hand nodes are there: its own
    // corners 1, 2, 12 (mean 5).
    EXPECT_EQ(CellColor(0, 1, NodeAt(0, 1), 1), Host(10 + 5 - 1));
    // Cell (2, 1): the node above (3, 1) is blank: the corners of cell (1, 1) are used,
    // 11 blanks out of its mean: (12 + 21 + 22) / 3.
    EXPECT_EQ(CellColor(2, 1, NodeAt(2, 1), 1), Host(10 + 18));
    // Cell (2, 0): above blank -> cell (1, 0): 10, blank, 20, 21.
    EXPECT_EQ(CellColor(2, 0, NodeAt(2, 0), 1), Host(10 + 17 - 1));
    // Node (2, 2) has its above-right node (3, 3) blank. Other elements step down to cell
    // (1, 2): 12, 13, 22, 23. A segment along a column (flag 2) makes no row step for it; the
    // column test moves it to cell (2, 1): 21, 22, blank, 32.
    EXPECT_EQ(CellColor(2, 2, NodeAt(2, 2), 1), Host(10 + 18 - 1));
    EXPECT_EQ(CellColor(2, 2, NodeAt(2, 2), 2), Host(10 + 25 - 1));

    // A cell whose four corners are all blank is left out in elevation mode.
    const float allBlank[3][3] = {{B, B, 5}, {B, B, 5}, {5, 5, 5}};
    MakeGrid(2, 2, 0, 0, 1, 1, [&](double x, double y) {
        const float v = allBlank[static_cast<int>(y)][static_cast<int>(x)];
        return IsGridNull(v) ? NAN : static_cast<double>(v);
    });
    CurrentSurface->Gextents[2] = 0, CurrentSurface->Gextents[5] = 5;
    EXPECT_EQ(CellColor(0, 0, NodeAt(0, 0), 1), 0);

    // Every value equal: the start colour for every mode but 0 and 7.
    MakeGrid(4, 4, 0, 0, 2, 2, [](double, double) { return 7.0; });
    UpdateSurfaceExtents(CurrentSurface);
    const double up[3] = {0, 0, 1};
    std::memcpy(viewpnt, up, sizeof viewpnt);
    for (int16_t mode : {1, 2, 3, 4, 5, 6, 8}) {
        PaintMode = mode;
        EXPECT_EQ(CellColor(1, 2, NodeAt(1, 2), 1), Host(10)) << mode;
    }
}

TEST_F(PaintTest, CellSightLinesOverARidge) {
    MakeGrid(20, 4, 0, 0, 5, 5, [](double x, double) { return x >= 60 && x <= 70 ? 40.0 : 10.0; });
    UpdateSurfaceExtents(CurrentSurface);
    const double lowLight[3] = {1000, 0, 200};
    std::memcpy(viewpnt, lowLight, sizeof viewpnt);
    std::memset(targetpnt, 0, sizeof targetpnt);
    const int lit = 10 + static_cast<int>(20 * 0.2 / std::sqrt(1.04));
    PaintMode = 6;
    EXPECT_EQ(CellColor(1, 4, NodeAt(1, 4), 1), Host(251));  // x 20..25, shaded by the ridge
    EXPECT_EQ(CellColor(1, 16, NodeAt(1, 16), 1), Host(lit));  // x 80..85
    PaintMode = 8;
    EXPECT_EQ(CellColor(1, 4, NodeAt(1, 4), 1), Host(251));
    // The ridge's east flank (cell x 70..75, falling to the east) turned from a west light,
    // with its sight line over the ridge top: blocked, so mode 8 colours it.
    viewpnt[0] = -1000;
    viewpnt[2] = 50;
    EXPECT_NE(CellColor(1, 14, NodeAt(1, 14), 1), Host(251));
    PaintMode = 6;
    EXPECT_EQ(CellColor(1, 14, NodeAt(1, 14), 1), Host(251));
    // The eye beyond the ridge sees the cells on its own side only; the eye straight above a
    // cell gives the shading colour without a march.
    PaintMode = 5;
    const double eye[3] = {90, 10, 20};
    std::memcpy(viewpnt, eye, sizeof viewpnt);
    EXPECT_EQ(CellColor(1, 4, NodeAt(1, 4), 1), Host(251));
    EXPECT_NE(CellColor(1, 16, NodeAt(1, 16), 1), Host(251));
    const double nearEye[3] = {40, 7.5, 12};  // the ridge lies beyond it
    std::memcpy(viewpnt, nearEye, sizeof viewpnt);
    EXPECT_NE(CellColor(1, 4, NodeAt(1, 4), 1), Host(251));
    const double overhead[3] = {22.5, 7.5, 100};
    std::memcpy(viewpnt, overhead, sizeof viewpnt);
    EXPECT_EQ(CellColor(1, 4, NodeAt(1, 4), 1), Host(30));
    PaintMode = 8;
    EXPECT_EQ(CellColor(1, 4, NodeAt(1, 4), 1), Host(251));
}

}  // namespace
