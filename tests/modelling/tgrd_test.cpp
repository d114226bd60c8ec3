// Triangle grid: the points it is made of (breakline vertices, grid nodes in the TIN, the
// TIN's outline), the node elevations against scipy's linear interpolation on the same
// points, its own TIN against scipy's Delaunay triangulation, and the cases where nodes
// are dropped.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "break_tin_fixture.h"
#include "grid_fixture.h"
#include "ormesa/breaks.h"
#include "ormesa/contours.h"
#include "ormesa/grid.h"
#include "ormesa/options.h"
#include "ormesa/stats.h"
#include "ormesa/surface_ops.h"
#include "ormesa/tgrd.h"
#include "tin_check.h"

namespace {

using gridfix::SurfaceTest;
using XY = std::pair<double, double>;

const double* P(const SurfaceRecord* s, uint32_t i) { return s->Points + 3 * size_t(i); }

// The points of a record by plan position.
std::map<XY, double> PointMap(const SurfaceRecord* s) {
    std::map<XY, double> m;
    for (uint32_t i = 0; i < s->PCount; ++i) m[{P(s, i)[0], P(s, i)[1]}] = P(s, i)[2];
    return m;
}

std::vector<double> RandomPoints(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 100);
    std::vector<double> p;
    for (size_t k = 0; k < n; ++k) {
        const double x = u(rng), y = u(rng);
        p.insert(p.end(), {x, y, 50 + 0.3 * x - 0.2 * y + 5 * std::sin(x / 9) * std::cos(y / 13)});
    }
    return p;
}

// scipy on the surface's points: per lattice node (placed as the tgrd places them) 1 and
// the linear interpolation when it lies in the triangulation, else 0 0; then the hull
// vertices as x y pairs.
const char* const kNodeOracle = R"(
import sys
import numpy as np
from scipy.interpolate import LinearNDInterpolator
from scipy.spatial import ConvexHull
v = np.loadtxt(sys.argv[1])
nx, ny, xmin = v[0]
ymin, cx, cy = v[1]
nx, ny = int(nx), int(ny)
pts = v[2:]
f = LinearNDInterpolator(pts[:, :2], pts[:, 2])
out = []
for r in range(ny + 1):
    x = xmin
    y = r * cy + ymin
    for c in range(nx + 1):
        z = f(x, y)[()]
        out.append("1 %.17g" % z if np.isfinite(z) else "0 0")
        x += cx
for k in ConvexHull(pts[:, :2]).vertices:
    out.append("%.17g %.17g" % (pts[k, 0], pts[k, 1]))
open(sys.argv[2], "w").write("\n".join(out) + "\n")
)";

// scipy's Delaunay triangle count of the points.
const char* const kDelaunayOracle = R"(
import sys
import numpy as np
from scipy.spatial import Delaunay
v = np.loadtxt(sys.argv[1])
open(sys.argv[2], "w").write("%d\n" % len(Delaunay(v[:, :2]).simplices))
)";

// Checks the tgrd of a surface without breaklines against scipy: the nodes it holds are
// exactly the lattice nodes inside the TIN, with scipy's elevations; the other points are
// surface points covering every hull vertex; triangulated, it is a Delaunay TIN with
// scipy's triangle count.
void ExpectMatchesScipy(const std::vector<double>& pts) {
    ASSERT_EQ(gridfix::LoadTin(pts), TIN_COMPLETE);
    dorder = 0;
    BuildTgrd();
    SurfaceRecord* s = &WorkingSurface;
    ASSERT_NE(s->Tgrd, nullptr);
    EXPECT_TRUE(s->Flags & SURF_HAS_TGRD);
    EXPECT_EQ(CurrentSurface, s);
    const SurfaceRecord* t = s->Tgrd;
    EXPECT_EQ(t->Name, nullptr);
    EXPECT_EQ(t->Breaks, 0u);
    EXPECT_EQ(t->TinRunEnds, nullptr);  // triangulated by its users
    EXPECT_EQ(t->Grid, nullptr);
    EXPECT_EQ(t->PointCount, t->PCount);
    const int32_t nx = t->CCount[0], ny = t->CCount[1];
    ASSERT_GE(nx, 2);
    std::ostringstream in;
    in.precision(17);
    in << nx << ' ' << ny << ' ' << t->Gextents[0] << '\n'
       << t->Gextents[1] << ' ' << t->CSize[0] << ' ' << t->CSize[1] << '\n'
       << gridfix::PointsText(s->Points, s->PCount);
    const auto out = gridfix::RunPython(kNodeOracle, in.str());
    const size_t nodes = size_t(nx + 1) * size_t(ny + 1);
    ASSERT_GE(out.size(), 2 * nodes) << "scipy oracle failed";
    std::map<XY, double> tgrd = PointMap(t);
    std::map<XY, double> surface = PointMap(s);
    EXPECT_EQ(tgrd.size(), t->PCount) << "two tgrd points at one plan position";
    size_t inside = 0;
    for (int32_t r = 0; r <= ny; ++r) {
        double x = t->Gextents[0];
        const double y = r * t->CSize[1] + t->Gextents[1];
        for (int32_t c = 0; c <= nx; ++c, x += t->CSize[0]) {
            const size_t n = size_t(r) * size_t(nx + 1) + size_t(c);
            const auto it = tgrd.find({x, y});
            if (out[2 * n] == 0) {
                EXPECT_TRUE(it == tgrd.end()) << "node outside the TIN kept at " << x << " " << y;
                continue;
            }
            ++inside;
            ASSERT_TRUE(it != tgrd.end()) << "node inside the TIN missing at " << x << " " << y;
            EXPECT_NEAR(it->second, out[2 * n + 1], 1e-9 * std::fabs(out[2 * n + 1]) + 1e-9);
            tgrd.erase(it);
        }
    }
    EXPECT_GT(inside, nodes / 3);
    for (const auto& [xy, z] : tgrd) {  // what is left is the outline
        const auto it = surface.find(xy);
        ASSERT_TRUE(it != surface.end()) << "outline point not of the surface: " << xy.first << " " << xy.second;
        EXPECT_EQ(z, it->second);
    }
    for (size_t k = 2 * nodes; k + 1 < out.size(); k += 2)
        EXPECT_EQ(tgrd.count({out[k], out[k + 1]}), 1u) << "hull vertex missing " << out[k] << " " << out[k + 1];

    CurrentSurface = s->Tgrd;
    ASSERT_EQ(BuildTin(), TIN_COMPLETE);
    const TinView tin{t->TinRunEnds, t->TinNeighbours, t->PCount};
    // The lattice nodes are cocircular up to rounding: any of their diagonals will do.
    const auto report = tincheck::Check(t->Points, tin, t->TriangleCount, true, false);
    EXPECT_TRUE(report.ok()) << report.text();
    const auto count = gridfix::RunPython(kDelaunayOracle, gridfix::PointsText(t->Points, t->PCount));
    ASSERT_EQ(count.size(), 1u);
    EXPECT_EQ(report.triangles, static_cast<size_t>(count[0]));
    CurrentSurface = s;
}

TEST_F(SurfaceTest, TgrdWithoutBreaklinesMatchesScipy) {
    if (!gridfix::HaveScipy()) GTEST_SKIP() << "scipy absent";
    {
        SCOPED_TRACE("random points");
        ExpectMatchesScipy(RandomPoints(300, 7));
    }
    const auto topo = gridfix::ReadXyz("topo.xyz");
    if (topo.empty()) GTEST_SKIP() << "sample data absent";
    SCOPED_TRACE("topo.xyz");
    FreeAllSurfaces();
    cellcnt[0] = 23, cellcnt[1] = 0;
    ExpectMatchesScipy(topo);
}

// A square with its centre, every point on a breakline (the sides and one diagonal),
// among four ordinary far corners (or alone).
std::vector<double> SquarePoints(bool withCorners) {
    std::vector<double> p = {0, 0, 10, 8, 0, 11, 8, 8, 12, 0, 8, 13, 4, 4, 30};
    if (withCorners) p.insert(p.end(), {-10, -13, 0, 20, -13, 0, 20, 20, 0, -10, 20, 0});
    return p;
}

void LoadSquare(bool withCorners) {
    btfix::SetPoints(SquarePoints(withCorners));
    btfix::SetLines({{0, 1, 2, 3, 0}, {0, 4, 2}});
    ASSERT_EQ(ConformTinToBreaks(), 0);
    ASSERT_NE(WorkingSurface.TinRunEnds, nullptr);
}

bool OnSquareLines(const double* p) {
    const bool side = ((p[0] == 0 || p[0] == 8) && p[1] >= 0 && p[1] <= 8) ||
                      ((p[1] == 0 || p[1] == 8) && p[0] >= 0 && p[0] <= 8);
    return side || (std::fabs(p[0] - p[1]) < 1e-12 && p[0] >= 0 && p[0] <= 8);
}

// Nodes in triangles made only of breakline vertices are dropped; the breakline vertices
// keep their elevations and the breaklines are kept, honoured by the tgrd's own TIN (the
// lattice is chosen so that no node falls on a breakline).
TEST_F(SurfaceTest, TgrdDropsNodesOfBreaklineTrianglesAndKeepsBreaklines) {
    LoadSquare(true);
    dorder = 0;
    cellsize[0] = 0.7;
    BuildTgrd();
    const SurfaceRecord* t = WorkingSurface.Tgrd;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->CCount[0], 42);
    EXPECT_EQ(t->CCount[1], 47);
    ASSERT_NE(t->TinRunEnds, nullptr);
    ASSERT_NE(t->PointBreakCodes, nullptr);
    const auto points = PointMap(t);
    EXPECT_EQ(points.size(), t->PCount);
    size_t ordinaryInside = 0, ordinary = 0;
    for (uint32_t i = 0; i < t->PCount; ++i) {
        const double* p = P(t, i);
        if (BreakCode(t->PointBreakCodes, i) != 0) {
            EXPECT_TRUE(OnSquareLines(p)) << "breakline vertex off the breaklines " << p[0] << " " << p[1];
            continue;
        }
        ++ordinary;
        ordinaryInside += p[0] > 0 && p[0] < 8 && p[1] > 0 && p[1] < 8;
    }
    EXPECT_EQ(ordinaryInside, 0u);
    EXPECT_GT(ordinary, 1000u);
    const std::vector<double> square = SquarePoints(false);
    for (size_t v = 0; v < 5; ++v) {
        const auto it = points.find({square[3 * v], square[3 * v + 1]});
        ASSERT_TRUE(it != points.end());
        EXPECT_EQ(it->second, square[3 * v + 2]);
    }
    EXPECT_EQ(points.count({-10, -13}), 1u);  // outline
    CurrentSurface = WorkingSurface.Tgrd;
    const auto lines = btfix::Lines();
    ASSERT_EQ(lines.size(), 2u);
    const TinView tin{t->TinRunEnds, t->TinNeighbours, t->PCount};
    for (const auto& line : lines)
        for (size_t k = 0; k + 1 < line.size(); ++k)
            EXPECT_TRUE(tin.HasEdge(line[k], line[k + 1]))
                << P(t, line[k])[0] << " " << P(t, line[k])[1] << " - " << P(t, line[k + 1])[0] << " "
                << P(t, line[k + 1])[1];
    CurrentSurface = &WorkingSurface;
}

// A surface made only of breakline vertices gives a copy of itself: no nodes.
TEST_F(SurfaceTest, TgrdOfOnlyBreaklineVerticesIsACopy) {
    LoadSquare(false);
    BuildTgrd();
    const SurfaceRecord* s = &WorkingSurface;
    const SurfaceRecord* t = s->Tgrd;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(PointMap(t), PointMap(s));
    EXPECT_EQ(t->Breaks, s->Breaks);
    ASSERT_NE(t->TinRunEnds, nullptr);
    EXPECT_EQ(t->TinRunEnds[t->PCount - 1], s->TinRunEnds[s->PCount - 1]);
    EXPECT_EQ(t->CCount[0], 0);
    EXPECT_EQ(TgrdWork.Points, nullptr);
}

// A node on a breakline vertex is dropped and the vertex keeps its own elevation; a
// breakline vertex between nodes is kept beside them.
TEST_F(SurfaceTest, TgrdNodeOnBreaklineVertexIsDropped) {
    std::vector<double> p;
    for (double x : {0.0, 8.0})
        for (double y : {0.0, 8.0}) p.insert(p.end(), {x, y, x + y});
    p.insert(p.end(), {4, 4, 99, 5, 3, 77, 1.5, 6.5, 8});
    btfix::SetPoints(p);
    btfix::SetLines({{4, 5}, {4, 6}});
    ASSERT_EQ(ConformTinToBreaks(), 0);
    cellcnt[0] = cellcnt[1] = 4;
    dorder = 0;
    BuildTgrd();
    const SurfaceRecord* t = WorkingSurface.Tgrd;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->CSize[0], 2);
    const auto points = PointMap(t);
    EXPECT_EQ(points.size(), t->PCount);
    EXPECT_EQ(points.at({4, 4}), 99);
    EXPECT_EQ(points.at({5, 3}), 77);
    EXPECT_EQ(points.count({6, 2}), 1u);
    EXPECT_EQ(points.count({0, 0}), 1u);  // a node and an outline point: once
}

// Too few points: the message, no tgrd, the current surface kept, the work record empty.
TEST_F(SurfaceTest, TgrdNeedsThreePoints) {
    struct Case {
        std::vector<double> pts;
        const char* text;
    };
    const Case cases[] = {{{}, "no points"}, {{0, 0, 1, 1, 1, 2}, "at least three points"}};
    for (const Case& c : cases) {
        btfix::SetPoints(c.pts);
        BuildTgrd();
        EXPECT_EQ(WorkingSurface.Tgrd, nullptr);
        EXPECT_FALSE(WorkingSurface.Flags & SURF_HAS_TGRD);
        EXPECT_EQ(CurrentSurface, &WorkingSurface);
        EXPECT_EQ(TgrdWork.Points, nullptr);
        EXPECT_TRUE(gridfix::Transcribed(c.text)) << hxtest::Host::Transcript();
    }
}

// Assembling alone: the derivatives `dorder` asks for are made, every point kept has an
// elevation, and the surface's TIN statistics count as not computed afterwards.
TEST_F(SurfaceTest, TgrdWorkIsFilledWithElevatedPoints) {
    ASSERT_EQ(gridfix::LoadTin(RandomPoints(60, 3)), TIN_COMPLETE);
    WorkingSurface.Stats = static_cast<SurfaceStats*>(std::calloc(1, sizeof(SurfaceStats)));
    WorkingSurface.Stats->tinAreas[0] = 5;
    WorkingSurface.Stats->gridAreas[0] = 6;
    dorder = 1;
    ASSERT_EQ(FillTgrdWork(), 0);
    EXPECT_NE(WorkingSurface.Deriv, nullptr);
    EXPECT_EQ(WorkingSurface.Stats->tinAreas[0], 0);
    EXPECT_EQ(WorkingSurface.Stats->gridAreas[0], 6);
    EXPECT_GT(TgrdWork.PCount, 60u);
    EXPECT_EQ(TgrdWork.PointBreakCodes, nullptr);
    for (uint32_t i = 0; i < TgrdWork.PCount; ++i) EXPECT_FALSE(IsGridNull(static_cast<float>(P(&TgrdWork, i)[2])));
    FreeSurfaceData(&TgrdWork);
}

// A user break in the node pass keeps the nodes computed so far: broken off after the
// first point (which lists no triangle) the tgrd is the outline alone; later, the nodes
// reached so far beside it.
TEST_F(SurfaceTest, TgrdUserBreakKeepsTheNodesReached) {
    ASSERT_EQ(gridfix::LoadTin(RandomPoints(200, 9)), TIN_COMPLETE);
    dorder = 0;
    const auto surface = PointMap(&WorkingSurface);
    BuildTgrd();
    ASSERT_NE(WorkingSurface.Tgrd, nullptr);
    const uint32_t whole = WorkingSurface.Tgrd->PCount;
    for (const int polls : {1, 100}) {
        SCOPED_TRACE(polls);
        CurrentSurface = &WorkingSurface;
        FreeSurfaceData(WorkingSurface.Tgrd);
        std::free(WorkingSurface.Tgrd);
        WorkingSurface.Tgrd = nullptr;
        hxtest::Host::ArmBreak(polls);
        BuildTgrd();
        const SurfaceRecord* t = WorkingSurface.Tgrd;
        ASSERT_NE(t, nullptr);
        size_t nodes = 0;
        for (const auto& [xy, z] : PointMap(t)) nodes += surface.count(xy) == 0;
        if (polls == 1) EXPECT_EQ(nodes, 0u);
        else EXPECT_GT(nodes, 0u);
        EXPECT_LT(t->PCount, whole);
    }
}

// Contouring from the tgrd builds it when the surface has none.
TEST_F(SurfaceTest, ContouringFromTheTgrdBuildsIt) {
    ASSERT_EQ(gridfix::LoadTin(RandomPoints(80, 5)), TIN_COMPLETE);
    cmethod = 2;
    ContourSurface();
    EXPECT_NE(WorkingSurface.Tgrd, nullptr);
    EXPECT_EQ(CurrentSurface, &WorkingSurface);
    EXPECT_FALSE(gridfix::Transcribed("no tgrd"));
}

// A named surface of the list with the points and its TIN; the working surface current.
SurfaceRecord* MakeNamed(const char* name, const std::vector<double>& pts) {
    SurfaceRecord* r = NewSurfaceRecord();
    EXPECT_EQ(gridfix::LoadTin(pts, r), TIN_COMPLETE);
    SetStringField(&r->Name, name);
    InsertSurface(r, false);
    CurrentSurface = &WorkingSurface;
    return r;
}

// A computed surface is given a tgrd when an operand has one and the result has none (B's
// counts only with `maxsop`).
TEST_F(SurfaceTest, SurfaceOperationRebuildsTheTgrd) {
    struct Case {
        const char* withTgrd;  // the operand given a tgrd, or null
        int16_t union_;
        bool tgrd;
    };
    for (const Case& c : {Case{"A", 0, true}, Case{"B", 1, true}, Case{nullptr, 0, false}}) {
        SCOPED_TRACE(c.withTgrd ? c.withTgrd : "none");
        FreeAllSurfaces();
        SurfaceRecord* a = MakeNamed("A", RandomPoints(40, 11));
        SurfaceRecord* b = MakeNamed("B", RandomPoints(40, 12));
        if (c.withTgrd) {
            CurrentSurface = c.withTgrd[0] == 'A' ? a : b;
            BuildTgrd();
            ASSERT_NE(CurrentSurface->Tgrd, nullptr);
        }
        CurrentSurface = &WorkingSurface;
        maxsop = c.union_;
        RunSurfaceOp(FindSopRow("+", false), "a", 0, "b", 0);
        ASSERT_GT(WorkingSurface.PCount, 2u) << hxtest::Host::Transcript();
        EXPECT_EQ(WorkingSurface.Tgrd != nullptr, c.tgrd);
        EXPECT_EQ((WorkingSurface.Flags & SURF_HAS_TGRD) != 0, c.tgrd);
    }
}

// The cell settings make a tgrd again with the new lattice.
TEST_F(SurfaceTest, CellSettingsRebuildTheTgrd) {
    SurfaceRecord* s = MakeNamed("A", RandomPoints(80, 13));
    CurrentSurface = s;
    BuildTgrd();
    ASSERT_NE(s->Tgrd, nullptr);
    ASSERT_NE(s->Tgrd->CCount[0], 10);
    const double counts[2] = {10, 4};
    SetSopCells(105, counts);
    ASSERT_NE(s->Tgrd, nullptr);
    EXPECT_EQ(s->Tgrd->CCount[0], 10);
    EXPECT_EQ(s->Tgrd->CCount[1], 4);
    EXPECT_TRUE(s->Flags & SURF_HAS_TGRD);
    EXPECT_EQ(CurrentSurface, s);
}

}  // namespace
