// Extrapolation beyond the TIN: planes are reproduced everywhere, usable inner points get
// the ordinary TIN value, the rest the blend of natural-neighbour planes (checked against
// scipy's Delaunay and linear interpolation), every query leaves the centroid TIN as it
// was, degenerate surfaces give nothing, and the insertion's hull, edge and cocircular
// cases on hand-made centroid TINs.
#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <sstream>
#include <cstring>

#include "grid_fixture.h"
#include "ormesa/derivs.h"
#include "ormesa/elevation.h"
#include "ormesa/extrapolate.h"

namespace {

class ExtrapolateTest : public gridfix::SurfaceTest {
protected:
    void TearDown() override {
        EXPECT_FALSE(gridfix::Transcribed("internal error"));
        EndExtrapolation();
        FreeCentroidTriangles();
        gridfix::SurfaceTest::TearDown();
    }
};

std::vector<double> RandomPoints(int n, unsigned seed, double (*f)(double, double)) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 100);
    std::vector<double> p;
    for (int i = 0; i < n; ++i) {
        const double x = u(rng), y = u(rng);
        p.insert(p.end(), {x, y, f(x, y)});
    }
    return p;
}

double Plane(double x, double y) { return 12.5 + 0.3 * x - 0.7 * y; }
double Bumpy(double x, double y) { return 10 * std::sin(x / 17) + 6 * std::cos(y / 11) + 0.05 * x * y; }

// SurfaceZ during an extrapolated drape (NaN when it finds nothing).
double DrapeZ(double x, double y) {
    double q[3] = {x, y, -12345};
    return SurfaceZ(q) ? q[2] : NAN;
}

struct Query {
    double x, y;
};

std::vector<Query> QueryPoints(unsigned seed, int n, double lo, double hi) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(lo, hi);
    std::vector<Query> q;
    for (int i = 0; i < n; ++i) q.push_back({u(rng), u(rng)});
    return q;
}

// A planar surface is reproduced inside, along the edge and far beyond the TIN.
TEST_F(ExtrapolateTest, PlaneIsReproducedEverywhere) {
    ASSERT_EQ(gridfix::LoadTin(RandomPoints(60, 7, Plane)), TIN_COMPLETE);
    dorder = 0;  // the ordinary query exact too (the derivative records are single precision)
    ASSERT_TRUE(PrepareExtrapolation());
    ExtrapolationMode mode;
    for (const Query& q : QueryPoints(3, 200, -300, 400)) {
        const double z = DrapeZ(q.x, q.y);
        EXPECT_NEAR(z, Plane(q.x, q.y), 1e-8 * (1 + std::fabs(Plane(q.x, q.y)))) << q.x << ' ' << q.y;
    }
}

// The mode sets the bit and `drbase` for its lifetime; the end leaves no lowest-neighbour
// table behind; SurfaceZ without the bit is the ordinary query again.
TEST_F(ExtrapolateTest, ModeAndWorkStateAreRestored) {
    ASSERT_EQ(gridfix::LoadTin(RandomPoints(30, 11, Bumpy)), TIN_COMPLETE);
    drbase = 1;
    ASSERT_TRUE(PrepareExtrapolation());
    EXPECT_EQ(MinNeighbourTable.table, nullptr);
    {
        ExtrapolationMode mode;
        EXPECT_EQ(drbase, 0);
        EXPECT_TRUE(EditionFlags & kEditionExtrapolating);
        EXPECT_FALSE(std::isnan(DrapeZ(-50, 50)));
        double q[3] = {NAN, 50, 0};
        EXPECT_FALSE(SurfaceZ(q));
    }
    EXPECT_EQ(drbase, 1);
    EXPECT_EQ(EditionFlags & kEditionExtrapolating, 0u);
    EndExtrapolation();
    EXPECT_EQ(MinNeighbourTable.table, nullptr);
    EXPECT_EQ(CurrentSurface, &WorkingSurface);
    drbase = 0;
    EXPECT_TRUE(std::isnan(DrapeZ(-50, 50)));
}

// The oracle: scipy's Delaunay of the source points; a centroid for every triangle whose
// circumcentre lies in the hull; in a centroid triangle whose circumcentre lies in the
// centroid hull the linear TIN value; otherwise the natural neighbours of the point in the
// Delaunay of centroids and point, weighted by the inverse fourth power of the distance,
// each with its triangle's plane.
const char* const kOracle = R"(
import sys, numpy as np
from scipy.spatial import Delaunay
from scipy.interpolate import LinearNDInterpolator
d = np.loadtxt(sys.argv[1])
pts = d[d[:, 0] == 0][:, 1:]
qs = d[d[:, 0] == 1][:, 1:3]
def cc(a, b, c):
    ax, ay = a; bx, by = b; cx, cy = c
    D = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by))
    ux = ((ax*ax + ay*ay) * (by - cy) + (bx*bx + by*by) * (cy - ay) + (cx*cx + cy*cy) * (ay - by)) / D
    uy = ((ax*ax + ay*ay) * (cx - bx) + (bx*bx + by*by) * (ax - cx) + (cx*cx + cy*cy) * (bx - ax)) / D
    return np.array([ux, uy])
tri = Delaunay(pts[:, :2])
keep = [s for s in tri.simplices if tri.find_simplex(cc(*pts[s][:, :2])) >= 0]
cent = np.array([pts[s][:, :2].mean(0) for s in keep])
zc = np.array([pts[s][:, 2].mean() for s in keep])
grad = np.array([np.linalg.solve(np.c_[pts[s][:, :2], np.ones(3)], pts[s][:, 2])[:2] for s in keep])
ct = Delaunay(cent)
lin = LinearNDInterpolator(tri, pts[:, 2])
out = []
for q in qs:
    k = ct.find_simplex(q)
    if k >= 0 and ct.find_simplex(cc(*cent[ct.simplices[k]])) >= 0:
        out.append(float(lin(q[0], q[1]))); continue
    t2 = Delaunay(np.vstack([cent, q]))
    ind, ptr = t2.vertex_neighbor_vertices
    nb = ptr[ind[len(cent)]:ind[len(cent) + 1]]
    dx = q - cent[nb]
    w = 1 / (dx ** 2).sum(1)
    w = (w / w.max()) ** 2
    v = zc[nb] + grad[nb, 0] * dx[:, 0] + grad[nb, 1] * dx[:, 1]
    out.append(float((w * v).sum() / w.sum()))
np.savetxt(sys.argv[2], out, fmt='%.17g')
)";

TEST_F(ExtrapolateTest, MatchesScipyNaturalNeighbourBlend) {
    if (!gridfix::HaveScipy()) GTEST_SKIP() << "scipy absent";
    const auto pts = RandomPoints(80, 21, Bumpy);
    auto queries = QueryPoints(5, 300, -60, 160);
    for (Query far : {Query{1e5, 3e4}, Query{-2e5, -1e5}, Query{50, 4e5}}) queries.push_back(far);
    std::ostringstream in;
    in.precision(17);
    for (size_t i = 0; i < pts.size(); i += 3) in << "0 " << pts[i] << ' ' << pts[i + 1] << ' ' << pts[i + 2] << '\n';
    for (const Query& q : queries) in << "1 " << q.x << ' ' << q.y << " 0\n";
    const auto expected = gridfix::RunPython(kOracle, in.str());
    ASSERT_EQ(expected.size(), queries.size());
    ASSERT_EQ(gridfix::LoadTin(pts), TIN_COMPLETE);
    dorder = 0;
    ASSERT_TRUE(PrepareExtrapolation());
    ExtrapolationMode mode;
    int inside = 0, blended = 0;
    for (size_t k = 0; k < queries.size(); ++k) {
        const double z = DrapeZ(queries[k].x, queries[k].y);
        EXPECT_NEAR(z, expected[k], 1e-7 * (1 + std::fabs(expected[k]))) << queries[k].x << ' ' << queries[k].y;
        double q[3] = {queries[k].x, queries[k].y, 0};
        const uint32_t flags = EditionFlags;
        EditionFlags = 0;
        const bool inTin = TinElevation(q);
        EditionFlags = flags;
        (inTin && q[2] == z ? inside : blended) += 1;
    }
    EXPECT_GT(inside, 30);
    EXPECT_GT(blended, 100);
}

// Inside the TIN but in the band along its edge the blend answers, not the TIN; deep
// inside the TIN answers exactly.
TEST_F(ExtrapolateTest, EdgeBandIsBlendedAndCentreIsExact) {
    ASSERT_EQ(gridfix::LoadTin(gridfix::LatticeOf(8, 8, 10, [](double x, double y) { return x * x / 50 + y; })),
              TIN_COMPLETE);
    dorder = 0;
    ASSERT_TRUE(PrepareExtrapolation());
    ExtrapolationMode mode;
    const uint32_t flags = EditionFlags;
    auto tinZ = [&](double x, double y) {
        double q[3] = {x, y, 0};
        EditionFlags = 0;
        const bool found = TinElevation(q);
        EditionFlags = flags;
        return found ? q[2] : NAN;
    };
    EXPECT_EQ(DrapeZ(33, 36), tinZ(33, 36));
    EXPECT_EQ(DrapeZ(41, 28), tinZ(41, 28));
    const double band = DrapeZ(1, 35), tin = tinZ(1, 35);
    ASSERT_FALSE(std::isnan(tin));
    EXPECT_FALSE(std::isnan(band));
    EXPECT_NE(band, tin);
}

// The answers do not depend on the order of the queries, and every query leaves the
// centroid triangles exactly as made.
TEST_F(ExtrapolateTest, QueriesLeaveTheCentroidTinAsFound) {
    ASSERT_EQ(gridfix::LoadTin(RandomPoints(50, 4, Bumpy)), TIN_COMPLETE);
    ASSERT_TRUE(PrepareExtrapolation());
    ExtrapolationMode mode;
    const auto queries = QueryPoints(9, 120, -80, 180);
    std::vector<double> forward;
    for (const Query& q : queries) forward.push_back(DrapeZ(q.x, q.y));
    const uint32_t count = CentroidTriangleCount();
    ASSERT_GT(count, 10u);
    std::vector<CentroidTriangle> made(count);
    const CentroidTriangle* base = CentroidTriangleArray();
    std::copy(base, base + count, made.begin());
    for (size_t k = queries.size(); k-- > 0;) EXPECT_EQ(DrapeZ(queries[k].x, queries[k].y), forward[k]);
    ASSERT_EQ(CentroidTriangleArray(), base);
    for (uint32_t k = 0; k < count; ++k) {
        EXPECT_EQ(std::memcmp(base[k].vertex, made[k].vertex, sizeof made[k].vertex), 0);
        EXPECT_EQ(std::memcmp(base[k].link, made[k].link, sizeof made[k].link), 0);
        EXPECT_EQ(base[k].flags, made[k].flags);
    }
}

// Too few usable triangles: no elevation at all, inside the TIN either. A TIN with a zero
// triangle count gets it from the adjacency.
TEST_F(ExtrapolateTest, DegenerateSurfaces) {
    ASSERT_EQ(gridfix::LoadTin({0, 0, 1, 10, 0, 2, 0, 10, 3, 10, 10, 4}), TIN_COMPLETE);
    ASSERT_TRUE(PrepareExtrapolation());
    {
        ExtrapolationMode mode;
        EXPECT_TRUE(std::isnan(DrapeZ(5, 5)));
        EXPECT_TRUE(std::isnan(DrapeZ(50, 5)));
    }
    EndExtrapolation();
    ASSERT_EQ(gridfix::LoadTin(gridfix::LatticeOf(5, 4, 1, [](double x, double) { return x; })), TIN_COMPLETE);
    const uint32_t triangles = WorkingSurface.TriangleCount;
    WorkingSurface.TriangleCount = 0;
    ASSERT_TRUE(PrepareExtrapolation());
    EXPECT_EQ(WorkingSurface.TriangleCount, triangles);
    EndExtrapolation();
    FreeSurfaceData(&WorkingSurface);
    CurrentSurface = &WorkingSurface;
    EXPECT_FALSE(PrepareExtrapolation());
}

// At the centroid of an acute source triangle (a centroid of the centroid TIN) the answer
// is that triangle's value there, whether the TIN or the blend gives it: a centroid at the
// query point takes all the weight.
TEST_F(ExtrapolateTest, QueryAtACentroidGivesItsTriangle) {
    ASSERT_EQ(gridfix::LoadTin(RandomPoints(40, 17, Bumpy)), TIN_COMPLETE);
    dorder = 0;
    ASSERT_TRUE(PrepareExtrapolation());
    ExtrapolationMode mode;
    const SurfaceRecord& s = WorkingSurface;
    const TinView tin{s.TinRunEnds, s.TinNeighbours, s.PCount};
    int tested = 0;
    tin.ForEachTriangle([&](uint32_t i, uint32_t a, uint32_t b) {
        const double *P[3] = {s.Points + 3 * i, s.Points + 3 * a, s.Points + 3 * b};
        for (int k = 0; k < 3; ++k) {
            const double *o = P[k], *u = P[(k + 1) % 3], *v = P[(k + 2) % 3];
            if ((u[0] - o[0]) * (v[0] - o[0]) + (u[1] - o[1]) * (v[1] - o[1]) <= 0) return;
        }
        const double x = (P[0][0] + P[1][0] + P[2][0]) / 3, y = (P[0][1] + P[1][1] + P[2][1]) / 3;
        const double zc = (P[0][2] + P[1][2] + P[2][2]) / 3;
        EXPECT_NEAR(DrapeZ(x, y), zc, 1e-9 * (1 + std::fabs(zc))) << x << ' ' << y;
        ++tested;
    });
    EXPECT_GT(tested, 10);
}

// A surface with points but no TIN gets one.
TEST_F(ExtrapolateTest, MissingTinIsBuilt) {
    ASSERT_EQ(gridfix::LoadTin(RandomPoints(20, 2, Plane)), TIN_COMPLETE);
    std::free(WorkingSurface.TinRunEnds);
    std::free(WorkingSurface.TinNeighbours);
    WorkingSurface.TinRunEnds = nullptr;
    WorkingSurface.TinNeighbours = nullptr;
    ASSERT_TRUE(PrepareExtrapolation());
    EXPECT_NE(WorkingSurface.TinRunEnds, nullptr);
    ExtrapolationMode mode;
    EXPECT_NEAR(DrapeZ(150, -20), Plane(150, -20), 1e-8);
}

// Direct insertion into a hand-made centroid TIN (the current surface's own TIN).
class CentroidTinTest : public ExtrapolateTest {
protected:
    // Loads the points, makes the triangle records and inserts the query point.
    void Insert(const std::vector<double>& pts, double x, double y) {
        ASSERT_EQ(gridfix::LoadTin(pts), TIN_COMPLETE);
        ASSERT_EQ(MakeCentroidTriangles(), 0);
        const double p[3] = {x, y, 0};
        uint32_t run = 0, slot = 0;
        CentroidTriangle* holder = FindTinTriangle(p, &run, &slot) ? CentroidTriangleAt(run, slot) : nullptr;
        InsertQueryPoint(&WorkingSurface, p, holder);
    }
    // The live triangles containing the query point and the other vertices they join to it.
    std::set<uint32_t> Joined(int* live = nullptr) {
        size_t n = 0;
        CentroidTriangle* const* around = QueryTriangles(&n);
        std::set<uint32_t> joined;
        int count = 0;
        for (size_t k = 0; k < n; ++k) {
            if (around[k]->flags & kTriangleReplaced) continue;
            ++count;
            for (uint32_t v : around[k]->vertex)
                if (v != WorkingSurface.PCount) joined.insert(v);
        }
        if (live) *live = count;
        return joined;
    }
    uint32_t PointAt(double x, double y) {
        for (uint32_t k = 0; k < WorkingSurface.PCount; ++k)
            if (WorkingSurface.Points[3 * k] == x && WorkingSurface.Points[3 * k + 1] == y) return k;
        return kNoVertex;
    }
};

const std::vector<double> kSquare = {0, 0, 0, 2, 0, 0, 0, 2, 0, 2, 2, 0};

// On the line of a hull edge the point is not joined to that edge.
TEST_F(CentroidTinTest, PointOnHullEdgeLineSeesOnlyStrictly) {
    Insert(kSquare, 4, 0);
    EXPECT_EQ(Joined(), (std::set<uint32_t>{PointAt(2, 0), PointAt(2, 2)}));
    RestoreCentroidTin(CentroidTriangleCount());
    Insert(kSquare, 1, -3);
    EXPECT_EQ(Joined(), (std::set<uint32_t>{PointAt(0, 0), PointAt(2, 0)}));
    Insert(kSquare, -1, -1);
    EXPECT_EQ(Joined(), (std::set<uint32_t>{PointAt(0, 0), PointAt(2, 0), PointAt(0, 2)}));
}

// Four cocircular points keep their diagonal (an axis-aligned diagonal: the frame along
// the edge is exact).
TEST_F(CentroidTinTest, CocircularQuadKeepsItsDiagonal) {
    ASSERT_EQ(gridfix::LoadTin({-1, 0, 0, 1, 0, 0, 0, 1, 0, 0, -1, 0}), TIN_COMPLETE);
    ASSERT_EQ(MakeCentroidTriangles(), 0);
    ASSERT_EQ(CentroidTriangleCount(), 2u);
    CentroidTriangle* t = CentroidTriangleArray();
    int e = 0;
    while (t[0].link[e] != &t[1]) ASSERT_LT(++e, 3);
    int f = 0;
    while (t[1].link[f] != &t[0]) ASSERT_LT(++f, 3);
    EXPECT_FALSE(maybe_flip(&t[0], 1 << e, &t[1], 1 << f));
    EXPECT_FALSE(maybe_flip(&t[1], 1 << f, &t[0], 1 << e));
}

// A point on an inner edge splits the triangle holding it; the flat triangle on the edge
// is flipped away, leaving the point joined to both ends of the edge and to the far
// vertices of both triangles.
TEST_F(CentroidTinTest, PointOnInnerEdgeSplitsItsTriangle) {
    const std::vector<double> pts = {0, 0, 0, 4, 0, 0, 0, 4, 0, 4, 4, 0, 2, 2.5, 0};
    Insert(pts, 1, 1.25);  // on the edge (0, 0) - (2, 2.5)
    int live = 0;
    const auto joined = Joined(&live);
    EXPECT_TRUE(joined.count(PointAt(0, 0)) && joined.count(PointAt(2, 2.5)));
    EXPECT_TRUE(joined.count(PointAt(4, 0)) && joined.count(PointAt(0, 4)));
    EXPECT_EQ(live, 4);
    size_t n = 0;
    CentroidTriangle* const* around = QueryTriangles(&n);
    for (size_t k = 0; k < n; ++k) {
        if (around[k]->flags & kTriangleReplaced) continue;
        const double* xyz = WorkingSurface.Points;
        const double *a = xyz + 3 * around[k]->vertex[0], *b = xyz + 3 * around[k]->vertex[1],
                     *c = xyz + 3 * around[k]->vertex[2];
        EXPECT_GT((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]), 0);
    }
}

// On a lattice the centroids form cocircular quads everywhere; queries on and between the
// lattice lines, inside and outside, all end and give finite values.
TEST_F(ExtrapolateTest, LatticeQueriesEnd) {
    ASSERT_EQ(gridfix::LoadTin(gridfix::LatticeOf(9, 7, 1, [](double x, double y) { return x - y * y / 8; })),
              TIN_COMPLETE);
    ASSERT_TRUE(PrepareExtrapolation());
    ExtrapolationMode mode;
    for (double y = -3; y <= 9; y += 0.25)
        for (double x = -3; x <= 11; x += 0.25) EXPECT_TRUE(std::isfinite(DrapeZ(x, y))) << x << ' ' << y;
    for (const Query& q : QueryPoints(1, 300, -20, 30)) EXPECT_TRUE(std::isfinite(DrapeZ(q.x, q.y)));
}

}  // namespace
