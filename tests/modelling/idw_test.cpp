// Inverse-distance gridding: node values against a numpy computation over the same TIN
// neighbourhoods (own z and tangent planes, several powers), the weights and the minimum
// distance of single nodes, the triangle tables, blank nodes outside the hull, a planar TIN
// reproduced by its tangent planes, and the failures (no grid, no TIN).
#include <cmath>
#include <random>
#include <set>
#include <sstream>

#include "grid_fixture.h"
#include "ormesa/idw.h"

namespace {

using gridfix::SurfaceTest;

class IdwTest : public SurfaceTest {
protected:
    void SetUp() override {
        SurfaceTest::SetUp();
        IdwMode = 0;
        window.mode = 0;
        usegreg = 0;
    }
    void TearDown() override {
        IdwMode = 0;
        SurfaceTest::TearDown();
    }
};

constexpr double kNullOut = -1e300;  // the oracle's blank node

// Per node: inside some listed triangle (edge tolerance 1e-7 of a cell), the inverse-distance
// mean over the vertices of every triangle sharing a vertex with it; the last listed wins.
const char* kIdwOracle = R"PY(
import sys
import numpy as np
from scipy.spatial import Delaunay
it = iter(open(sys.argv[1]).read().split())
n, t, nx, ny, w, mode = (int(next(it)) for _ in range(6))
md2, cell = float(next(it)), float(next(it))
P = np.array([[float(next(it)) for _ in range(3)] for _ in range(n)])
T = [tuple(int(next(it)) for _ in range(3)) for _ in range(t)]
X = np.array([float(next(it)) for _ in range(nx + 1)])
Y = np.array([float(next(it)) for _ in range(ny + 1)])
same = {tuple(sorted(s)) for s in Delaunay(P[:, :2]).simplices} == {tuple(sorted(s)) for s in T}
N = np.zeros((n, 3))
at = [set() for _ in range(n)]
for s, (i, a, b) in enumerate(T):
    N[[i, a, b]] += np.cross(P[a] - P[i], P[b] - P[a])
    for v in (i, a, b):
        at[v].add(s)
G = np.full((ny + 1, nx + 1), -1e300)
XX, YY = np.meshgrid(X, Y)
def side(p, q):
    d = q - p
    return (d[0] * (YY - p[1]) - d[1] * (XX - p[0])) / np.hypot(d[0], d[1])
for s, (i, a, b) in enumerate(T):
    inside = np.ones_like(XX, dtype=bool)
    for p, q in ((i, a), (a, b), (b, i)):
        inside &= side(P[p, :2], P[q, :2]) >= -1e-7 * cell
    if not inside.any():
        continue
    near = sorted({v for u in at[i] | at[a] | at[b] for v in T[u]})
    x, y = XX[inside], YY[inside]
    num = np.zeros_like(x); den = np.zeros_like(x)
    for v in near:
        d2 = np.maximum((P[v, 0] - x) ** 2 + (P[v, 1] - y) ** 2, md2)
        wt = d2 ** (-w / 2.0)
        val = P[v, 2] if mode != 2 else P[v, 2] - (N[v, 0] * (x - P[v, 0]) + N[v, 1] * (y - P[v, 1])) / N[v, 2]
        num += wt * val; den += wt
    G[inside] = num / den
with open(sys.argv[2], 'w') as f:
    f.write('%d\n' % same)
    f.write('\n'.join(repr(v) for v in G.ravel()))
)PY";

// The oracle's grid for the current surface's TIN, grid and the option `weight`.
std::vector<double> OracleGrid(const SurfaceRecord& s) {
    std::vector<uint32_t> tri;
    TinView{s.TinRunEnds, s.TinNeighbours, s.PCount}.ForEachTriangle(
        [&](uint32_t i, uint32_t a, uint32_t b) { tri.insert(tri.end(), {i, a, b}); });
    const int nx = s.CCount[0], ny = s.CCount[1];
    std::ostringstream in;
    in.precision(17);
    in << s.PCount << ' ' << tri.size() / 3 << ' ' << nx << ' ' << ny << ' ' << weight << ' '
       << ((IdwMode & IDW_OWN_Z) || !(IdwMode & IDW_TANGENT) ? 1 : 2) << ' '
       << 0.01 * (s.CSize[0] * s.CSize[0] + s.CSize[1] * s.CSize[1]) << ' ' << s.CSize[0] << '\n'
       << gridfix::PointsText(s.Points, s.PCount);
    for (size_t k = 0; k < tri.size(); ++k) in << tri[k] << (k % 3 == 2 ? '\n' : ' ');
    for (int c = 0; c <= nx; ++c) in << s.Gextents[0] + c * s.CSize[0] << '\n';
    for (int r = 0; r <= ny; ++r) in << s.Gextents[1] + r * s.CSize[1] << '\n';
    return gridfix::RunPython(kIdwOracle, in.str());
}

// A square of corners (0, 0) and (100, 100) with random points inside and a curved z.
std::vector<double> RandomSquare(unsigned seed, int inner) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(1, 99);
    std::vector<double> pts;
    auto z = [](double x, double y) { return 50 + 0.3 * x - 0.2 * y + 10 * std::sin(x / 17) * std::cos(y / 23); };
    for (auto [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {100, 0}, {0, 100}, {100, 100}})
        pts.insert(pts.end(), {x, y, z(x, y)});
    for (int k = 0; k < inner; ++k) {
        const double x = u(gen), y = u(gen);
        pts.insert(pts.end(), {x, y, z(x, y)});
    }
    return pts;
}

TEST_F(IdwTest, NodesMatchNumpyForEveryModeAndPower) {
    if (!gridfix::HaveScipy()) GTEST_SKIP() << "python3 with scipy is not installed";
    ASSERT_EQ(gridfix::LoadTin(RandomSquare(7, 80)), TIN_COMPLETE);
    cellsize[0] = cellsize[1] = 4;  // nodes on the hull corners and edges, one on no point
    struct Case {
        uint32_t mode;
        int16_t weight;
    } cases[] = {{0, 2}, {IDW_OWN_Z, 3}, {IDW_TANGENT, 2}, {IDW_TANGENT, 1}, {IDW_OWN_Z | IDW_TANGENT, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " weight " << c.weight);
        IdwMode = c.mode;
        weight = c.weight;
        gmethod = 3;
        window.mode = 2;
        idw_grid();
        const SurfaceRecord& s = WorkingSurface;
        ASSERT_NE(s.Grid, nullptr);
        EXPECT_EQ(gmethod, 3);       // restored after the sizing
        EXPECT_EQ(window.mode, 0);   // left at the whole extent
        ASSERT_EQ(s.CCount[0], 25);
        ASSERT_EQ(s.CCount[1], 25);
        const std::vector<double> want = OracleGrid(s);
        ASSERT_EQ(want.size(), 1u + 26 * 26) << "oracle failed";
        EXPECT_EQ(want[0], 1) << "the TIN is not the Delaunay triangulation scipy makes";
        for (size_t k = 0; k < 26 * 26; ++k) {
            const float got = s.Grid[k];
            if (want[k + 1] == kNullOut) {
                EXPECT_TRUE(IsGridNull(got)) << "node " << k;
            } else {
                ASSERT_FALSE(IsGridNull(got)) << "node " << k;
                EXPECT_NEAR(got, want[k + 1], 2e-5 * std::fabs(want[k + 1]) + 1e-6) << "node " << k;
            }
        }
        // The square is covered: every node has a value, the corners included.
        EXPECT_EQ(std::count_if(s.Grid, s.Grid + 26 * 26, IsGridNull), 0);
        EXPECT_NEAR(s.Gextents[2], *std::min_element(want.begin() + 1, want.end()), 1e-4);
    }
}

TEST_F(IdwTest, WeightsPowersAndTheMinimumDistance) {
    // A = (1, 0), B = (0, 2), C = (-2, 0): from the origin A is at 1, B and C at 2.
    ASSERT_EQ(gridfix::LoadTin({1, 0, 0, 0, 2, 6, -2, 0, 0}), TIN_COMPLETE);
    TriangleTables t;
    ASSERT_TRUE(AllocTriangleTables(CurrentSurface, t));
    ASSERT_EQ(BuildTriangleTables(CurrentSurface, t), 0);
    ASSERT_EQ(t.triangleCount, 1u);
    ASSERT_EQ(LinkTriangleNeighbours(t, 0), 0);
    auto zOf = [&](double x, double y) {
        for (uint32_t p = 0; p < 3; ++p)
            if (CurrentSurface->Points[3 * p] == x && CurrentSurface->Points[3 * p + 1] == y)
                return CurrentSurface->Points[3 * p + 2];
        return -1.0;
    };
    ASSERT_EQ(zOf(0, 2), 6);
    struct Case {
        int16_t weight;
        double x, y, minDistance2, want;
    } cases[] = {
        {2, 0, 0, 1e-4, (6 / 4.0) / (1 + 0.25 + 0.25)},      // B weighs a quarter of A
        {3, 0, 0, 1e-4, (6 / 8.0) / (1 + 0.125 + 0.125)},    // an eighth with power 3
        {1, 0, 0, 1e-4, (6 / 2.0) / (1 + 0.5 + 0.5)},
        {2, 1, 0, 1.0, (6 / 5.0) / (1 + 1 / 5.0 + 1 / 9.0)},  // on A: weighed as at distance 1
        {2, 1, 0, 0.25, (6 / 5.0) / (4 + 1 / 5.0 + 1 / 9.0)}, // at distance 0.5
    };
    IdwMode = IDW_OWN_Z;
    for (const Case& c : cases) {
        weight = c.weight;
        const double node[2] = {c.x, c.y};
        int failed = -1;
        const double v = IdwNodeValue(t, 0, node, CurrentSurface->Points, 3, c.minDistance2, &failed);
        EXPECT_EQ(failed, 0);
        EXPECT_NEAR(v, c.want, 1e-12) << "weight " << c.weight << " at " << c.x;
        EXPECT_TRUE(std::all_of(t.visited, t.visited + 3, [](uint8_t m) { return m == 0; }));
    }
    int failed = 0;
    EXPECT_EQ(IdwNodeValue(t, 0, nullptr, CurrentSurface->Points, 3, 1, &failed), 0);
    EXPECT_EQ(failed, 1);
    FreeTriangleTables(t);
    EXPECT_EQ(t.triangles, nullptr);
}

TEST_F(IdwTest, TriangleTablesListEveryTriangleAndItsNeighbours) {
    ASSERT_EQ(gridfix::LoadTin(RandomSquare(3, 30)), TIN_COMPLETE);
    IdwMode = IDW_TANGENT;
    TriangleTables t;
    ASSERT_TRUE(AllocTriangleTables(CurrentSurface, t));
    ASSERT_EQ(BuildTriangleTables(CurrentSurface, t), 0);
    EXPECT_EQ(t.triangleCount, CurrentSurface->TriangleCount);
    const uint32_t n = CurrentSurface->PCount;
    std::vector<std::set<uint32_t>> at(n);
    for (uint32_t s = 0; s < t.triangleCount; ++s)
        for (uint32_t v : {t.triangles[s].i, t.triangles[s].a, t.triangles[s].b}) at[v].insert(s);
    for (uint32_t p = 0; p < n; ++p) {
        const SerialList& l = t.pointTriangles[p];
        EXPECT_EQ(std::set<uint32_t>(l.items, l.items + l.count), at[p]) << "point " << p;
        EXPECT_EQ(l.count, at[p].size());
        uint32_t first = kNoVertex;
        for (uint32_t k = 0; k < t.triangleCount && first == kNoVertex; ++k)
            if (t.triangles[k].i == p) first = k;
        EXPECT_EQ(t.firstTriangle[p], first) << "point " << p;
        EXPECT_GT(t.normals[3 * p + 2], 0) << "point " << p;  // counter-clockwise triangles
    }
    for (uint32_t s = 0; s < t.triangleCount; ++s) ASSERT_EQ(LinkTriangleNeighbours(t, s), 0);
    for (uint32_t s = 0; s < t.triangleCount; ++s) {
        const TinTriangle& tri = t.triangles[s];
        std::set<uint32_t> want;
        for (uint32_t v : {tri.i, tri.a, tri.b}) want.insert(at[v].begin(), at[v].end());
        EXPECT_EQ(std::set<uint32_t>(tri.touching.items, tri.touching.items + tri.touching.count), want);
        EXPECT_EQ(tri.touching.count, want.size()) << "a triangle listed twice";
    }
    FreeTriangleTables(t);
}

TEST_F(IdwTest, TangentPlanesReproduceAPlaneAndNodesOutsideStayBlank) {
    // A triangle-shaped lattice: the hull edge x + y = 100 passes exactly through nodes.
    std::vector<double> pts;
    auto plane = [](double x, double y) { return 5 + 2 * x - 3 * y; };
    for (int j = 0; j <= 10; ++j)
        for (int i = 0; i <= 10 - j; ++i) pts.insert(pts.end(), {i * 10.0, j * 10.0, plane(i * 10.0, j * 10.0)});
    ASSERT_EQ(gridfix::LoadTin(pts), TIN_COMPLETE);
    cellsize[0] = cellsize[1] = 5;
    IdwMode = IDW_TANGENT;
    weight = 2;
    idw_grid();
    const SurfaceRecord& s = WorkingSurface;
    ASSERT_NE(s.Grid, nullptr);
    ASSERT_EQ(s.CCount[0], 20);
    ASSERT_EQ(s.CCount[1], 20);
    for (int r = 0; r <= 20; ++r)
        for (int c = 0; c <= 20; ++c) {
            const float v = s.Grid[r * 21 + c];
            if (r + c > 20) {
                EXPECT_TRUE(IsGridNull(v)) << r << ',' << c;
            } else {
                ASSERT_FALSE(IsGridNull(v)) << r << ',' << c;  // first row and column, hull edge
                EXPECT_NEAR(v, plane(c * 5.0, r * 5.0), 1e-3) << r << ',' << c;
            }
        }
    // Own z on the same lattice: a node on a point stays finite.
    IdwMode = IDW_TANGENT | IDW_OWN_Z;
    idw_grid();
    ASSERT_NE(s.Grid, nullptr);
    for (int k = 0; k < 21 * 21; ++k)
        EXPECT_TRUE(IsGridNull(s.Grid[k]) || std::isfinite(s.Grid[k])) << k;
    EXPECT_FALSE(IsGridNull(s.Grid[0]));
}

TEST_F(IdwTest, NoGridAndNoTin) {
    // Points without a TIN: a grid whose every node is blank.
    std::vector<double> pts = RandomSquare(5, 10);
    WorkingSurface.Points = static_cast<double*>(std::malloc(pts.size() * sizeof(double)));
    std::copy(pts.begin(), pts.end(), WorkingSurface.Points);
    WorkingSurface.PointCount = WorkingSurface.PCount = static_cast<uint32_t>(pts.size() / 3);
    UpdateSurfaceExtents(&WorkingSurface);
    CurrentSurface = &WorkingSurface;
    cellsize[0] = cellsize[1] = 10;
    idw_grid();
    ASSERT_NE(WorkingSurface.Grid, nullptr);
    EXPECT_EQ(std::count_if(WorkingSurface.Grid, WorkingSurface.Grid + 11 * 11, IsGridNull), 11 * 11);
    // A lattice too large to hold: message 800 and no grid values.
    ASSERT_EQ(gridfix::LoadTin(pts), TIN_COMPLETE);
    cellsize[0] = cellsize[1] = 1e-4;
    gmethod = 2;
    idw_grid();
    EXPECT_EQ(WorkingSurface.Grid, nullptr);
    EXPECT_TRUE(gridfix::Transcribed(GetMsg(800)));
    EXPECT_EQ(gmethod, 2);
}

TEST_F(IdwTest, ModeBitsAreOnlySet) {
    EXPECT_EQ(idwo(), 1);
    EXPECT_EQ(idwg(), 3);
    EXPECT_EQ(idwo(), 3);
    IdwMode = 0;
    EXPECT_EQ(idwg(), 2);
}

}  // namespace
