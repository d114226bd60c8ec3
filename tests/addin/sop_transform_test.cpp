// The plan transforms of the surface-operation command: points, extents and grids moved,
// scaled, mirrored and turned; the TIN kept sound (sweep order, counter-clockwise runs)
// with the same triangles, its flags, breaklines and codes following their points; the
// parts the new plan geometry makes wrong dropped; both forms of the command; and the
// turned TIN against scipy's Delaunay triangulation of the turned points.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../modelling/grid_fixture.h"
#include "host/hst.h"
#include "hxad_test.h"
#include "omopt_fixture.h"
#include "ormesa/breaks.h"
#include "ormesa/elevation.h"
#include "ormesa/grid.h"
#include "ormesa/messages.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/surface_ops.h"
#include "ormesa/tin.h"
#include "ormesa/triangle_flags.h"

namespace {

using gridfix::LatticeOf;
using gridfix::LoadTin;
using hxtest::Host;

constexpr double kPi = 3.14159265358979323846;

using Plan = std::array<double, 2>;
using PlanMap = std::function<Plan(double, double)>;

// Deterministic scattered points with distinct plan positions, z = x - 2y.
std::vector<double> Scatter(int n) {
    std::vector<double> p;
    unsigned long s = 12345;
    auto next = [&] { return (s = s * 6364136223846793005ul + 1442695040888963407ul) >> 11; };
    for (int k = 0; k < n; ++k) {
        const double x = static_cast<double>(next() % 100000) / 1000.0, y = static_cast<double>(next() % 100000) / 1000.0;
        p.insert(p.end(), {x, y, x - 2 * y});
    }
    return p;
}

const double* PointOf(const SurfaceRecord* s, uint32_t i) { return s->Points + 3 * static_cast<size_t>(i); }

TinView ViewOf(const SurfaceRecord* s) { return TinView{s->TinRunEnds, s->TinNeighbours, s->PCount}; }

// A plan position rounded to a micro unit, so that mapped and stored positions compare.
std::array<long long, 2> Key(double x, double y) { return {std::llround(x * 1e6), std::llround(y * 1e6)}; }

using Triangle = std::array<std::array<long long, 2>, 3>;

// The triangles of a TIN by the plan positions of their corners, each passed through `map`.
std::set<Triangle> Triangles(const SurfaceRecord* s, const PlanMap& map) {
    std::set<Triangle> out;
    ViewOf(s).ForEachTriangle([&](uint32_t i, uint32_t a, uint32_t b) {
        Triangle t;
        uint32_t v[3] = {i, a, b};
        for (int k = 0; k < 3; ++k) {
            const Plan q = map(PointOf(s, v[k])[0], PointOf(s, v[k])[1]);
            t[k] = Key(q[0], q[1]);
        }
        std::sort(t.begin(), t.end());
        out.insert(t);
    });
    return out;
}

// The conventions every user of a TIN relies on: points in sweep order, each run entry a
// lower point, every listed triangle counter-clockwise.
void ExpectSoundTin(const SurfaceRecord* s) {
    ASSERT_NE(s->TinRunEnds, nullptr);
    for (uint32_t i = 1; i < s->PCount; ++i) {
        const double *p = PointOf(s, i - 1), *q = PointOf(s, i);
        ASSERT_TRUE(p[1] < q[1] || (p[1] == q[1] && p[0] < q[0])) << "point " << i;
    }
    const TinView t = ViewOf(s);
    for (uint32_t i = 0; i < s->PCount; ++i)
        for (uint32_t k = t.RunBegin(i); k < t.RunEnd(i); ++k) ASSERT_LT(t.Entry(k), i);
    t.ForEachTriangle([&](uint32_t i, uint32_t a, uint32_t b) {
        const double *p = PointOf(s, i), *q = PointOf(s, a), *r = PointOf(s, b);
        EXPECT_GT((q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0]), 0) << i << " " << a << " " << b;
    });
    EXPECT_EQ(s->TriangleCount, CountTinTriangles(s));
}

class SopTransform : public gridfix::SurfaceTest {
protected:
    // A named surface with the points and its TIN, saved from the working surface.
    static SurfaceRecord* Make(const char* name, const std::vector<double>& pts) {
        EXPECT_EQ(LoadTin(pts), TIN_COMPLETE);
        RunSurfaceOp(FindSopRow("SAve", false), name, 0, nullptr, 0.0);
        return FindSurface(name);
    }
    static void Apply(const char* keyword, SurfaceRecord* a, double constant) {
        const int row = FindSopRow(keyword, false);
        ASSERT_GE(row, 0);
        ApplySurfaceOp(SopOperatorTable[row].op, SopOperatorTable[row].kind, a, nullptr, 1, constant);
    }
    static bool Said(int message) { return Host::Transcript().find(GetMsg(message) + 1) != std::string::npos; }
    // Elevation of the TIN of `s` at (x, y), linear in the triangles.
    static double TinZ(SurfaceRecord* s, double x, double y) {
        SurfaceRecord* keep = CurrentSurface;
        CurrentSurface = s;
        dorder = 0;
        double q[3] = {x, y, -999};
        EXPECT_TRUE(TinElevation(q)) << x << " " << y;
        CurrentSurface = keep;
        return q[2];
    }
};

struct MapCase {
    const char* keyword;
    double constant;
    PlanMap map;
};

const std::vector<MapCase>& MapCases() {
    static const std::vector<MapCase> cases = {
        {"XTrans", 10, [](double x, double y) { return Plan{x + 10, y}; }},
        {"YTrans", -2.5, [](double x, double y) { return Plan{x, y - 2.5}; }},
        {"XSCale", 2, [](double x, double y) { return Plan{2 * x, y}; }},
        {"YSCale", 0.5, [](double x, double y) { return Plan{x, 0.5 * y}; }},
        {"XSCale", -1, [](double x, double y) { return Plan{-x, y}; }},
        {"YSCale", -3, [](double x, double y) { return Plan{x, -3 * y}; }},
        {"Zrot", kPi / 2, [](double x, double y) { return Plan{-y, x}; }},
        {"Zrot", 0.7, [](double x, double y) {
             return Plan{x * std::cos(0.7) - y * std::sin(0.7), x * std::sin(0.7) + y * std::cos(0.7)};
         }},
        {"Zrot", -kPi, [](double x, double y) { return Plan{-x, -y}; }},
    };
    return cases;
}

}  // namespace

// Every transform: each point mapped with its z, the extents those of the mapped points, the
// same triangles through a TIN that keeps its conventions, and A itself untouched.
TEST_F(SopTransform, PointsExtentsAndTriangles) {
    SurfaceRecord* a = Make("A", Scatter(60));
    const std::vector<double> before(a->Points, a->Points + 3 * a->PCount);
    for (const MapCase& c : MapCases()) {
        SCOPED_TRACE(std::string(c.keyword) + " " + std::to_string(c.constant));
        Apply(c.keyword, a, c.constant);
        SurfaceRecord& w = WorkingSurface;
        ASSERT_EQ(w.PCount, a->PCount);
        EXPECT_EQ(w.Name, nullptr);
        EXPECT_EQ(w.Next, a);
        std::multiset<std::array<long long, 3>> want, got;
        for (uint32_t i = 0; i < a->PCount; ++i) {
            const Plan q = c.map(PointOf(a, i)[0], PointOf(a, i)[1]);
            const auto k = Key(q[0], q[1]);
            want.insert({k[0], k[1], std::llround(PointOf(a, i)[2] * 1e6)});
            const auto m = Key(PointOf(&w, i)[0], PointOf(&w, i)[1]);
            got.insert({m[0], m[1], std::llround(PointOf(&w, i)[2] * 1e6)});
        }
        EXPECT_EQ(got, want);
        double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
        for (uint32_t i = 0; i < w.PCount; ++i)
            for (int k = 0; k < 2; ++k) lo[k] = std::min(lo[k], PointOf(&w, i)[k]), hi[k] = std::max(hi[k], PointOf(&w, i)[k]);
        for (int k = 0; k < 2; ++k) {
            EXPECT_NEAR(w.Pextents[k], lo[k], 1e-9);
            EXPECT_NEAR(w.Pextents[k + 3], hi[k], 1e-9);
        }
        EXPECT_EQ(w.Pextents[2], a->Pextents[2]);
        EXPECT_EQ(w.Pextents[5], a->Pextents[5]);
        ExpectSoundTin(&w);
        EXPECT_EQ(Triangles(&w, [](double x, double y) { return Plan{x, y}; }), Triangles(a, c.map));
        EXPECT_EQ(std::vector<double>(a->Points, a->Points + 3 * a->PCount), before);
    }
}

// The cases of the design: a move of points 0 to 5, a mirror of points 1 to 4, a quarter
// turn of (1, 0), each on the working surface itself.
TEST_F(SopTransform, WorkingSurfaceItself) {
    ASSERT_EQ(LoadTin(LatticeOf(6, 3, 1.0, [](double x, double) { return x; })), TIN_COMPLETE);
    Apply("XTrans", &WorkingSurface, 10);
    EXPECT_EQ(WorkingSurface.Pextents[0], 10);
    EXPECT_EQ(WorkingSurface.Pextents[3], 15);
    EXPECT_EQ(WorkingSurface.Points[0], 10);
    EXPECT_EQ(WorkingSurface.Points[2], 0);  // z stays
    ASSERT_EQ(LoadTin({1, 0, 5, 4, 0, 6, 2, 3, 7}), TIN_COMPLETE);
    Apply("XSCale", &WorkingSurface, -1);
    EXPECT_EQ(WorkingSurface.Pextents[0], -4);
    EXPECT_EQ(WorkingSurface.Pextents[3], -1);
    ExpectSoundTin(&WorkingSurface);
    EXPECT_EQ(WorkingSurface.Points[0], -4);  // sweep order again: (-4, 0) comes first
    EXPECT_EQ(WorkingSurface.Points[2], 6);
    ASSERT_EQ(LoadTin({0, 0, 1, 1, 0, 2, 0, 2, 3}), TIN_COMPLETE);
    Apply("Zrot", &WorkingSurface, kPi / 2);
    ExpectSoundTin(&WorkingSurface);
    bool found = false;
    for (uint32_t i = 0; i < 3; ++i) {
        const double* p = PointOf(&WorkingSurface, i);
        found = found || (std::fabs(p[0]) < 1e-15 && p[1] == 1 && p[2] == 2);
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(WorkingSurface.Pextents[0], -2);
    EXPECT_NEAR(WorkingSurface.Pextents[3], 0, 1e-15);
    EXPECT_EQ(WorkingSurface.Pextents[1], 0);
    EXPECT_EQ(WorkingSurface.Pextents[4], 1);
}

// A turned or mirrored surface answers elevation queries at the mapped places as the
// original did; its triangle flags stay with their triangles, its breaklines and break codes
// with their points.
TEST_F(SopTransform, TurnedTinKeepsFlagsBreaksAndElevations) {
    SurfaceRecord* a = Make("A", Scatter(80));
    ASSERT_EQ(CreateTriangleFlags(a), 0);
    const TinView t = ViewOf(a);
    // Flags on every fifth triangle, and a breakline through every seventh point.
    std::set<Triangle> flagged;
    uint32_t record = 0;
    t.ForEachTriangle([&](uint32_t i, uint32_t b, uint32_t c) {
        if (record % 5 == 0) {
            a->Own[record].flags = TRIANGLE_EXCLUDED;
            Triangle k{Key(PointOf(a, i)[0], PointOf(a, i)[1]), Key(PointOf(a, b)[0], PointOf(a, b)[1]),
                       Key(PointOf(a, c)[0], PointOf(a, c)[1])};
            std::sort(k.begin(), k.end());
            flagged.insert(k);
        }
        ++record;
    });
    std::vector<uint32_t> line;
    for (uint32_t i = 0; i < a->PCount; i += 7) line.push_back(i);
    a->BreakVertexCount = static_cast<uint32_t>(line.size());
    a->BreakVertices = static_cast<uint32_t*>(std::malloc(line.size() * sizeof(uint32_t)));
    std::copy(line.begin(), line.end(), a->BreakVertices);
    a->Breaks = 1;
    a->BreakStarts = static_cast<uint32_t*>(std::calloc(1, sizeof(uint32_t)));
    a->PointBreakCodes = static_cast<uint8_t*>(std::calloc((a->PCount >> 2) + 1, 1));
    for (uint32_t i = 0; i < a->PCount; ++i) SetBreakCode(a->PointBreakCodes, i, static_cast<int>(i % 4));
    for (const MapCase& c : MapCases()) {
        SCOPED_TRACE(std::string(c.keyword) + " " + std::to_string(c.constant));
        Apply(c.keyword, a, c.constant);
        SurfaceRecord* w = &WorkingSurface;
        ExpectSoundTin(w);
        ASSERT_NE(w->Own, nullptr);
        std::set<Triangle> now;
        record = 0;
        const TinView v = ViewOf(w);
        for (uint32_t i = 0; i < w->PCount; ++i)
            for (uint32_t k = v.RunBegin(i) + 1; k < v.RunEnd(i); ++k, ++record) {
                ASSERT_EQ(w->Own[record].position, k);  // one record per triangle, in listing order
                if (!(w->Own[record].flags & TRIANGLE_EXCLUDED)) continue;
                const uint32_t b = v.Entry(k - 1), d = v.Entry(k);
                Triangle key{Key(PointOf(w, i)[0], PointOf(w, i)[1]), Key(PointOf(w, b)[0], PointOf(w, b)[1]),
                             Key(PointOf(w, d)[0], PointOf(w, d)[1])};
                std::sort(key.begin(), key.end());
                now.insert(key);
            }
        EXPECT_EQ(record, w->TriangleCount);
        std::set<Triangle> want;
        for (const Triangle& k : flagged) {
            Triangle m;
            for (int v = 0; v < 3; ++v) {
                const Plan q = c.map(k[v][0] / 1e6, k[v][1] / 1e6);
                m[v] = Key(q[0], q[1]);
            }
            std::sort(m.begin(), m.end());
            want.insert(m);
        }
        EXPECT_EQ(now, want);
        ASSERT_EQ(w->BreakVertexCount, line.size());
        for (size_t k = 0; k < line.size(); ++k) {
            const double *from = PointOf(a, line[k]), *to = PointOf(w, w->BreakVertices[k]);
            const Plan q = c.map(from[0], from[1]);
            EXPECT_EQ(Key(to[0], to[1]), Key(q[0], q[1])) << k;
            EXPECT_EQ(BreakCode(w->PointBreakCodes, w->BreakVertices[k]), BreakCode(a->PointBreakCodes, line[k]));
        }
        for (double x = 20; x < 80; x += 13.7)
            for (double y = 20; y < 80; y += 11.3) {
                const Plan q = c.map(x, y);
                EXPECT_NEAR(TinZ(w, q[0], q[1]), TinZ(a, x, y), 1e-9) << x << " " << y;
            }
    }
}

// Grids: moved and scaled corners and cells with the same counts; a mirrored grid keeps its
// origin as the lower corner with its nodes reversed; a turn drops the values.
TEST_F(SopTransform, GridGeometry) {
    CurrentSurface = &WorkingSurface;
    auto f = [](double x, double y) { return x + 100 * y; };
    auto fresh = [&] {
        FreeSurfaceData(&WorkingSurface);
        CurrentSurface = &WorkingSurface;
        gridfix::MakeGrid(10, 4, 0, 0, 1, 1, f);
        UpdateSurfaceExtents(&WorkingSurface);
    };
    struct GridCase {
        const char* keyword;
        double constant;
        double origin[2], corner[2], cell[2];
        PlanMap back;  // new plan position -> old
    };
    const GridCase cases[] = {
        {"XSCale", 2, {0, 0}, {20, 4}, {2, 1}, [](double x, double y) { return Plan{x / 2, y}; }},
        {"XSCale", -1, {-10, 0}, {0, 4}, {1, 1}, [](double x, double y) { return Plan{-x, y}; }},
        {"YSCale", -2, {0, -8}, {10, 0}, {1, 2}, [](double x, double y) { return Plan{x, -y / 2}; }},
        {"XTrans", 3, {3, 0}, {13, 4}, {1, 1}, [](double x, double y) { return Plan{x - 3, y}; }},
        {"YTrans", -1, {0, -1}, {10, 3}, {1, 1}, [](double x, double y) { return Plan{x, y + 1}; }},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(std::string(c.keyword) + " " + std::to_string(c.constant));
        fresh();
        Apply(c.keyword, &WorkingSurface, c.constant);
        const SurfaceRecord& w = WorkingSurface;
        ASSERT_NE(w.Grid, nullptr);
        EXPECT_EQ(w.CCount[0], 10);
        EXPECT_EQ(w.CCount[1], 4);
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(w.Gextents[k], c.origin[k]);
            EXPECT_EQ(w.Gextents[k + 3], c.corner[k]);
            EXPECT_EQ(w.CSize[k], c.cell[k]);
        }
        EXPECT_EQ(w.Gextents[2], 0);
        EXPECT_EQ(w.Gextents[5], 410);
        for (int r = 0; r <= 4; ++r)
            for (int col = 0; col <= 10; ++col) {
                const Plan old = c.back(w.Gextents[0] + col * w.CSize[0], w.Gextents[1] + r * w.CSize[1]);
                EXPECT_EQ(w.Grid[r * 11 + col], static_cast<float>(f(old[0], old[1]))) << r << " " << col;
            }
    }
    fresh();
    Apply("Zrot", &WorkingSurface, 0.3);
    EXPECT_EQ(WorkingSurface.Grid, nullptr);
    for (int k : {0, 1, 3, 4}) EXPECT_EQ(WorkingSurface.Gextents[k], 0);
    EXPECT_EQ(WorkingSurface.Gextents[5], 410);
    EXPECT_EQ(WorkingSurface.CCount[0], 10);
    EXPECT_EQ(WorkingSurface.CSize[1], 1);
    // A factor of 0 changes nothing.
    fresh();
    const float* grid = WorkingSurface.Grid;
    Apply("YSCale", &WorkingSurface, 0);
    EXPECT_EQ(WorkingSurface.Grid, grid);
    EXPECT_EQ(WorkingSurface.Gextents[4], 4);
}

// A move keeps the derivatives and statistics; a turn or a scaling drops the derivatives (the
// gradients change with the plan), a scaling the statistics (areas and volumes change); the
// triangle grid moves with its surface.
TEST_F(SopTransform, DerivedParts) {
    SurfaceRecord* a = Make("A", Scatter(30));
    a->Deriv = static_cast<DerivRecord*>(std::calloc(a->PCount, sizeof(DerivRecord)));
    a->Stats = static_cast<SurfaceStats*>(std::calloc(1, kSurfaceStatsSize));
    SurfaceRecord* t = NewSurfaceRecord();
    ASSERT_EQ(LoadTin(LatticeOf(3, 3, 2.0, [](double, double) { return 1.0; }), t), TIN_COMPLETE);
    t->CSize[0] = t->CSize[1] = 2;
    a->Tgrd = t;
    a->Flags |= SURF_HAS_TGRD;
    CurrentSurface = &WorkingSurface;
    Apply("XTrans", a, 5);
    EXPECT_NE(WorkingSurface.Deriv, nullptr);
    EXPECT_NE(WorkingSurface.Stats, nullptr);
    ASSERT_NE(WorkingSurface.Tgrd, nullptr);
    EXPECT_EQ(WorkingSurface.Tgrd->Pextents[0], 5);
    EXPECT_EQ(WorkingSurface.Tgrd->Pextents[3], 9);
    Apply("Zrot", a, 1.0);
    EXPECT_EQ(WorkingSurface.Deriv, nullptr);
    EXPECT_NE(WorkingSurface.Stats, nullptr);
    ExpectSoundTin(WorkingSurface.Tgrd);
    Apply("YSCale", a, -2);
    EXPECT_EQ(WorkingSurface.Deriv, nullptr);
    EXPECT_EQ(WorkingSurface.Stats, nullptr);
    ExpectSoundTin(WorkingSurface.Tgrd);
    EXPECT_EQ(WorkingSurface.Tgrd->Pextents[1], -8);
    EXPECT_EQ(WorkingSurface.Tgrd->Pextents[4], 0);
    EXPECT_EQ(WorkingSurface.Tgrd->CSize[1], 4);
    EXPECT_EQ(WorkingSurface.Tgrd->CSize[0], 2);
    EXPECT_NE(a->Deriv, nullptr);  // A keeps its parts
    EXPECT_NE(a->Stats, nullptr);
    // A TIN that cannot be stored again under the new numbers is made anew.
    a->TinNeighbours[0] = a->PCount + 5;
    Apply("Zrot", a, 2.0);
    ExpectSoundTin(&WorkingSurface);
    EXPECT_EQ(WorkingSurface.PCount, a->PCount);
}

// "C:SOP": the number asked with its default, no second operand asked for (Enter at the
// distance is a move by 0, not by 1), the angle typed in degrees, a zero factor refused by
// the prompt; the description names the operation; a turned grid is made again.
TEST_F(SopTransform, InteractiveForm) {
    ASSERT_EQ(LoadTin(LatticeOf(5, 5, 1.0, [](double x, double y) { return x + y; })), TIN_COMPLETE);
    Host::Feed({"XTrans", "10"});
    u_sop();
    EXPECT_NE(Host::Transcript().find("Distance to move <0.0>: "), std::string::npos) << Host::Transcript();
    EXPECT_EQ(WorkingSurface.Pextents[0], 10);
    EXPECT_STREQ(WorkingSurface.Desc, ". Translate X 10");
    EXPECT_EQ(CurrentSurface, &WorkingSurface);
    Host::Feed({"YTrans", ""});
    u_sop();
    EXPECT_FALSE(Said(323));
    EXPECT_EQ(WorkingSurface.Pextents[1], 0);
    EXPECT_STREQ(WorkingSurface.Desc, ". Translate Y 0");
    Host::Feed({"XSCale", "0", "-0.5"});
    u_sop();
    EXPECT_NE(Host::Transcript().find("Scale factor <1>: "), std::string::npos) << Host::Transcript();
    EXPECT_EQ(WorkingSurface.Pextents[0], -7);
    EXPECT_EQ(WorkingSurface.Pextents[3], -5);
    EXPECT_STREQ(WorkingSurface.Desc, ". Scale X -0.5");
    ExpectSoundTin(&WorkingSurface);
    CurrentSurface = &WorkingSurface;
    GridSurface();
    ASSERT_NE(WorkingSurface.Grid, nullptr);
    Host::Feed({"Zrot", "90"});
    u_sop();
    EXPECT_NEAR(WorkingSurface.Pextents[0], -4, 1e-12);
    EXPECT_NEAR(WorkingSurface.Pextents[1], -7, 1e-12);
    EXPECT_STREQ(WorkingSurface.Desc, ". Z rotation 1.570796");
    ExpectSoundTin(&WorkingSurface);
    ASSERT_NE(WorkingSurface.Grid, nullptr);  // gridded again in the new position
    EXPECT_NEAR(WorkingSurface.Gextents[0], -4, 1e-9);
    // Enter at the angle is a turn by 0; a cancel ends without a change.
    Host::Feed({"Zrot", ""});
    u_sop();
    EXPECT_STREQ(WorkingSurface.Desc, ". Z rotation 0");
    Host::Feed({"Zrot", "^C"});
    u_sop();
    EXPECT_STREQ(WorkingSurface.Desc, ". Z rotation 0");
    EXPECT_NEAR(WorkingSurface.Pextents[0], -4, 1e-12);
}

// The turned TIN against scipy's Delaunay triangulation of the turned points (a turn keeps
// a Delaunay triangulation one).
TEST_F(SopTransform, TurnedTinAgainstScipy) {
    if (!gridfix::HaveScipy()) GTEST_SKIP() << "scipy absent";
    Make("A", Scatter(200));
    Apply("Zrot", FindSurface("A"), 2.2);
    const SurfaceRecord& w = WorkingSurface;
    const std::vector<double> ids = gridfix::RunPython(R"(import sys
import numpy as np
from scipy.spatial import Delaunay
p = np.loadtxt(sys.argv[1])[:, :2]
t = np.sort(Delaunay(p).simplices, axis=1)
t = t[np.lexsort((t[:, 2], t[:, 1], t[:, 0]))]
np.savetxt(sys.argv[2], t.reshape(-1), fmt='%d')
)", gridfix::PointsText(w.Points, w.PCount));
    ASSERT_FALSE(ids.empty());
    std::vector<std::array<uint32_t, 3>> ours;
    ViewOf(&w).ForEachTriangle([&](uint32_t i, uint32_t a, uint32_t b) {
        std::array<uint32_t, 3> k{i, a, b};
        std::sort(k.begin(), k.end());
        ours.push_back(k);
    });
    std::sort(ours.begin(), ours.end());
    ASSERT_EQ(ours.size() * 3, ids.size());
    for (size_t k = 0; k < ours.size(); ++k)
        for (int v = 0; v < 3; ++v) EXPECT_EQ(ours[k][v], ids[3 * k + v]) << k;
}

namespace {

class SopTransformLisp : public LoadedAddin {
protected:
    void Import() {
        std::ofstream(folder_ + "/pts.om") << "10 20 5\n11 21 6\n12 20 7\n13 22 5\n";
        ASSERT_EQ(Host::Call("(OMI_OML \"" + folder_ + "/pts\" \"HILL\")"), "4.0") << Host::Transcript();
        Host::Call("(OMI_SOP \"LOad\" \"HILL\")");
    }
};

}  // namespace

// "OMI_SOP": one real, no abbreviation; a missing number or a zero factor answers nil and
// leaves the working surface as it was.
TEST_F(SopTransformLisp, OneReal) {
    Import();
    Host::Call("(OMI_SOP \"xtrans\" 10)");
    EXPECT_EQ(Host::Call("(OMI_GETSTAT \"Desc\")"), "\". Translate X 10\"") << Host::Transcript();
    const std::string moved = Host::Call("(OMI_GETSTAT \"Pextents\")");
    EXPECT_EQ(moved.find("(20.0 20.0"), 0u) << moved;
    EXPECT_EQ(Host::Call("(OMI_SOP \"XSCale\" 0)"), "nil");
    EXPECT_NE(Host::Transcript().find("A scale factor of 0"), std::string::npos) << Host::Transcript();
    EXPECT_EQ(Host::Call("(OMI_SOP \"Zrot\")"), "nil");
    EXPECT_EQ(Host::Call("(OMI_GETSTAT \"Pextents\")"), moved);
    Host::Call("(OMI_SOP \"Zrot\" 0.0)");  // no prompt for the second operand
    EXPECT_EQ(Host::Call("(OMI_GETSTAT \"Desc\")"), "\". Z rotation 0\"");
    Host::Call("(OMI_SOP \"YSCale\" -1)");
    EXPECT_EQ(Host::Call("(OMI_GETSTAT \"PCount\")"), "4.0");
    const std::string mirrored = Host::Call("(OMI_GETSTAT \"Pextents\")");
    EXPECT_NE(mirrored.find(" -22.0 "), std::string::npos) << mirrored;
}
