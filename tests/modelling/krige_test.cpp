// Kriging and variograms: the model table, the packed symmetric inversion, the full
// neighbour table, kriged grids compared with an ordinary-kriging solve in numpy over a
// scipy Delaunay triangulation, the lag classes compared with numpy, and the command
// `vario` fed with picks from a scipy curve_fit of the exponential model.
#include <cmath>
#include <cstdio>
#include <random>
#include <set>
#include <sstream>

#include "db_store.h"
#include "grid_fixture.h"
#include "ormesa/krige.h"

namespace {

using gridfix::RunPython;
using gridfix::Transcribed;
using hxtest::Host;

class Kriging : public gridfix::SurfaceTest {
protected:
    void SetUp() override {
        SurfaceTest::SetUp();
        KrigeGridMethod = KrigeGrid;  // other tests of this binary replace the hook
        Variogram.VariogramCoefficient = 1.0;
        window.mode = 0;
        usegreg = 0;
    }
    void TearDown() override {
        FreeVariogramHistogram();
        SurfaceTest::TearDown();
    }
    static void Model(int16_t type, double c0, double a, double s) {
        variotype = type, nugget = c0, range = a, sill = s;
    }
    static void Cells(double size) { cellsize[0] = cellsize[1] = size; }
    // Kriges the working surface with a model and a ring count.
    static const SurfaceRecord& Kriged(int16_t type, double c0, double a, double s, int16_t ringCount) {
        Model(type, c0, a, s);
        rings = ringCount;
        KrigeGrid();
        return WorkingSurface;
    }
};

// Random points in [0, 100]^2 with a smooth relief and some noise.
std::vector<double> RandomRelief(int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(0.0, 100.0), e(-1.0, 1.0);
    std::vector<double> p;
    for (int i = 0; i < n; ++i) {
        const double x = u(gen), y = u(gen);
        p.insert(p.end(), {x, y, 50 + 20 * std::sin(x / 17) * std::cos(y / 23) + 0.3 * x + e(gen)});
    }
    return p;
}

std::string Text(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.17g", v);
    return b;
}

std::string PickText(double x, double y) { return Text(x) + "," + Text(y); }

// The text of a message without the line breaks around it.
std::string Body(const std::string& text) {
    const size_t first = text.find_first_not_of("\r\n");
    const size_t last = text.find_last_not_of("\r\n ");
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// ---- models ------------------------------------------------------------------------------

TEST_F(Kriging, ModelTableAndCoefficient) {
    struct Case {
        int16_t type;
        double h, expected, k;  // k: the coefficient afterwards
    };
    // nugget 1, range 40, sill 9; the coefficient starts at 0.5 for each row.
    const double e = std::exp(1.0);
    const Case cases[] = {
        {0, 12.5, 12.5, 0.5},                                  // none: the distance
        {9, 12.5, 12.5, 0.5},                                  // outside 1-7: the distance
        {-1, 3.0, 3.0, 0.5},
        {1, 10, 1 + 8.0 / 40 * 10, 8.0 / 40},                  // linear below the range
        {1, 50, 9, 8.0 / 40},                                  // linear beyond: the sill
        {2, 40.0 / 3, 1 + 8 * (1 - 1 / e), 3.0 / 40},          // exponential at a / 3
        {3, std::sqrt(1600.0 / 3), 1 + 8 * (1 - 1 / e), 3.0 / 1600},  // Gaussian
        {4, 20, 1 + 0.6875 * 8, 0.5},                          // spherical at a / 2
        {4, 40, 9, 0.5},
        {4, 80, 9, 0.5},
        {5, 10, std::log(10.5), 0.5},                          // logarithmic with k kept
        {5, 41, 9, 0.5},
        {6, 0, 1, 0.5},                                        // power
        {6, 16, 1 + 4, 0.5},
        {6, 41, 9, 0.5},
        {7, 10, 1 + 8 * (1 - std::sin(M_PI / 2) / (M_PI / 2)), 2 * M_PI / 40},  // hole effect
        {7, 0, 1, 2 * M_PI / 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " h " << c.h);
        Model(c.type, 1, 40, 9);
        Variogram.VariogramCoefficient = 0.5;
        EXPECT_NEAR(VariogramValue(c.h), c.expected, 1e-12);
        EXPECT_NEAR(Variogram.VariogramCoefficient, c.k, 1e-15);
    }
    // A range of 0 leaves the coefficient as it was (no division by zero).
    Model(2, 0, 0, 1);
    Variogram.VariogramCoefficient = 0.25;
    VariogramCoef();
    EXPECT_EQ(Variogram.VariogramCoefficient, 0.25);
    Model(4, 0, 0, 1);
    EXPECT_EQ(VariogramValue(0), 0.0);
    EXPECT_EQ(VariogramValue(3), 1.0);
}

// ---- packed symmetric inversion ---------------------------------------------------------------

// Packs the lower triangle of a full row-major matrix.
std::vector<double> Pack(const std::vector<double>& full, int n) {
    std::vector<double> p;
    for (int t = 0; t < n; ++t)
        for (int u = 0; u <= t; ++u) p.push_back(full[t * n + u]);
    return p;
}

double PackedAt(const std::vector<double>& p, int t, int u) { return t >= u ? p[t * (t + 1) / 2 + u] : p[u * (u + 1) / 2 + t]; }

TEST_F(Kriging, InvertPackedSymSmallCases) {
    std::vector<double> a = {4, 2, 3};  // [[4 2] [2 3]]
    EXPECT_DOUBLE_EQ(InvertPackedSym(a.data(), 2), 8.0);
    EXPECT_DOUBLE_EQ(a[0], 3.0 / 8);
    EXPECT_DOUBLE_EQ(a[1], -2.0 / 8);
    EXPECT_DOUBLE_EQ(a[2], 4.0 / 8);
    std::vector<double> singular = {1, 1, 1};  // [[1 1] [1 1]]
    EXPECT_EQ(InvertPackedSym(singular.data(), 2), 0.0);
    std::vector<double> denormal = {1e-310};
    EXPECT_EQ(InvertPackedSym(denormal.data(), 1), 0.0);
    // The zero corner of a kriging system is swept last: [[2 1 1] [1 2 1] [1 1 0]].
    std::vector<double> k = {2, 1, 2, 1, 1, 0};
    EXPECT_NEAR(InvertPackedSym(k.data(), 3), -2.0, 1e-15);
    // Its inverse: [[0.5 -0.5 0.5] [-0.5 0.5 0.5] [0.5 0.5 -1.5]].
    const double inverse[] = {0.5, -0.5, 0.5, 0.5, 0.5, -1.5};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(k[i], inverse[i], 1e-15);
}

// Kriging-like systems of random points (exponential covariances and the unbiasedness row)
// and random symmetric positive definite matrices: the inverse and the determinant against
// numpy.
TEST_F(Kriging, InvertPackedSymAgainstNumpy) {
    if (!gridfix::HaveScipy()) GTEST_SKIP() << "scipy absent";
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::ostringstream in;
    in.precision(17);
    std::vector<std::vector<double>> mats;
    std::vector<int> sizes;
    for (int n : {4, 9, 17, 30}) {
        std::vector<double> pts;
        for (int i = 0; i < n - 1; ++i) pts.insert(pts.end(), {u(gen) * 50, u(gen) * 50});
        std::vector<double> full(size_t(n) * n, 0.0);
        for (int t = 0; t < n - 1; ++t)
            for (int s = 0; s < n - 1; ++s)
                full[t * n + s] = 10 * std::exp(-std::hypot(pts[2 * t] - pts[2 * s], pts[2 * t + 1] - pts[2 * s + 1]) / 15);
        for (int t = 0; t < n - 1; ++t) full[t * n + n - 1] = full[(n - 1) * n + t] = 1.0;
        mats.push_back(full), sizes.push_back(n);
        std::vector<double> b(size_t(n) * n), spd(size_t(n) * n, 0.0);
        for (double& v : b) v = u(gen) - 0.5;
        for (int t = 0; t < n; ++t)
            for (int s = 0; s < n; ++s) {
                for (int r = 0; r < n; ++r) spd[t * n + s] += b[t * n + r] * b[s * n + r];
                if (t == s) spd[t * n + s] += 0.1;
            }
        mats.push_back(spd), sizes.push_back(n);
    }
    in << mats.size() << '\n';
    for (size_t m = 0; m < mats.size(); ++m) {
        in << sizes[m] << '\n';
        for (double v : mats[m]) in << v << ' ';
        in << '\n';
    }
    const std::string script = R"(
import sys, numpy as np
v = iter(open(sys.argv[1]).read().split())
out = []
for _ in range(int(next(v))):
    n = int(next(v))
    a = np.array([float(next(v)) for _ in range(n * n)]).reshape(n, n)
    out.append(np.linalg.det(a))
    out.extend(np.linalg.inv(a)[np.tril_indices(n)])
np.savetxt(sys.argv[2], out, fmt='%.17g')
)";
    const std::vector<double> ref = RunPython(script, in.str());
    ASSERT_FALSE(ref.empty());
    size_t at = 0;
    for (size_t m = 0; m < mats.size(); ++m) {
        SCOPED_TRACE(testing::Message() << "matrix " << m << " of order " << sizes[m]);
        std::vector<double> packed = Pack(mats[m], sizes[m]);
        const double det = InvertPackedSym(packed.data(), sizes[m]);
        ASSERT_LT(at + packed.size(), ref.size() + 1);
        EXPECT_NEAR(det, ref[at], 1e-9 * std::fabs(ref[at]));
        ++at;
        double scale = 0;
        for (size_t k = 0; k < packed.size(); ++k) scale = std::max(scale, std::fabs(ref[at + k]));
        for (size_t k = 0; k < packed.size(); ++k) EXPECT_NEAR(packed[k], ref[at + k], 1e-9 * scale) << k;
        at += packed.size();
        // A times its inverse is the identity.
        const int n = sizes[m];
        for (int t = 0; t < n; ++t)
            for (int s = 0; s < n; ++s) {
                double sum = 0;
                for (int r = 0; r < n; ++r) sum += mats[m][t * n + r] * PackedAt(packed, r, s);
                EXPECT_NEAR(sum, t == s ? 1.0 : 0.0, 1e-9);
            }
    }
}

// ---- full neighbour table ------------------------------------------------------------------

TEST_F(Kriging, FullNeighbourTable) {
    ASSERT_EQ(gridfix::LoadTin(RandomRelief(60, 3)), TIN_COMPLETE);
    uint32_t** at = BuildFullNeighbourTable();
    ASSERT_NE(at, nullptr);
    ASSERT_EQ(at, &Krige.KrigeNeighbourTable);
    const uint32_t* table = *at;
    const SurfaceRecord& s = WorkingSurface;
    const TinView tin{s.TinRunEnds, s.TinNeighbours, s.PCount};
    const uint32_t n = s.PCount;
    EXPECT_EQ(table[n - 1], 2 * tin.EdgeCount());
    const uint32_t* lists = table + n;
    for (uint32_t i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        const uint32_t begin = i ? table[i - 1] : 0, end = table[i];
        std::set<uint32_t> expected;
        for (uint32_t j = 0; j < n; ++j)
            if (tin.HasEdge(i, j)) expected.insert(j);
        EXPECT_EQ(std::set<uint32_t>(lists + begin, lists + end), expected);
        ASSERT_EQ(end - begin, expected.size());
        for (uint32_t k = 0; k < tin.RunLength(i); ++k) EXPECT_EQ(lists[begin + k], tin.Entry(tin.RunBegin(i) + k));
        // The higher neighbours follow, clockwise from the -x side to the +x side.
        const double* p = s.Points + 3 * size_t(i);
        for (uint32_t k = begin + tin.RunLength(i); k < end; ++k) {
            EXPECT_GT(lists[k], i);
            if (k + 1 == end) continue;
            const double* a = s.Points + 3 * size_t(lists[k]);
            const double* b = s.Points + 3 * size_t(lists[k + 1]);
            EXPECT_LT((a[0] - p[0]) * (b[1] - p[1]) - (a[1] - p[1]) * (b[0] - p[0]), 0.0);
        }
    }
    Krige.angleCentre = 0;
    EXPECT_EQ(NeighbourAngleCompare(3, 3), -1);  // never 0
    FreeKrigeNeighbourTable();
    EXPECT_EQ(Krige.KrigeNeighbourTable, nullptr);
    // No points: message 16 and no table.
    FreeSurfaceData(&WorkingSurface);
    EXPECT_EQ(BuildFullNeighbourTable(), nullptr);
    EXPECT_TRUE(Transcribed(Body(GetMsg(16))));
}

// ---- kriged grids ----------------------------------------------------------------------------

// The kriged nodes against ordinary kriging solved with numpy.linalg.solve: the support
// points are the vertices of the scipy Delaunay triangle holding the node and the points
// within rings - 1 edges of them, C(p, q) = C0 - gamma(|pq|), C(p, p) = C0, C0 = gamma(D).
const char* KrigeOracle = R"(
import sys, numpy as np
from scipy.spatial import Delaunay
v = iter(open(sys.argv[1]).read().split())
typ, c0, a, s, rings = int(float(next(v))), float(next(v)), float(next(v)), float(next(v)), int(float(next(v)))
n = int(next(v)); P = np.array([float(next(v)) for _ in range(3 * n)]).reshape(n, 3)
m = int(next(v)); Q = np.array([float(next(v)) for _ in range(2 * m)]).reshape(m, 2)
def gamma(h):
    h = np.asarray(h, dtype=float)
    if typ == 1: return np.where(h <= a, c0 + (s - c0) / a * h, s)
    if typ == 2: return c0 + (s - c0) * (1 - np.exp(-3 * h / a))
    if typ == 3: return c0 + (s - c0) * (1 - np.exp(-3 * h * h / (a * a)))
    if typ == 4:
        r = h / a
        return c0 + (s - c0) * np.where(r <= 1, r * (1.5 - 0.5 * r * r), 1.0)
    if typ == 7:
        x = 2 * np.pi / a * h
        return np.where(x > 0, c0 + (s - c0) * (1 - np.sin(x) / np.where(x > 0, x, 1)), c0)
    return h
xy = P[:, :2]
C0 = float(gamma(np.hypot(*(xy.max(0) - xy.min(0)))))
tri = Delaunay(xy)
nbr = [set() for _ in range(n)]
for t in tri.simplices:
    for i in t:
        nbr[i].update(int(j) for j in t if j != i)
out = []
for q in Q:
    t = int(tri.find_simplex(q))
    if t < 0:
        out.append(-1e30); continue
    sup = set(int(i) for i in tri.simplices[t]); front = set(sup)
    for _ in range(rings - 1):
        front = set().union(*[nbr[p] for p in front]) - sup
        sup |= front
    sup = sorted(sup); k = len(sup)
    d = np.hypot(xy[sup, None, 0] - xy[None, sup, 0], xy[sup, None, 1] - xy[None, sup, 1])
    A = np.ones((k + 1, k + 1)); A[k, k] = 0
    A[:k, :k] = C0 - gamma(d); np.fill_diagonal(A[:k, :k], C0)
    b = np.append(C0 - gamma(np.hypot(xy[sup, 0] - q[0], xy[sup, 1] - q[1])), 1.0)
    out.append(np.linalg.solve(A, b)[:k] @ P[sup, 2])
np.savetxt(sys.argv[2], out, fmt='%.17g')
)";

struct KrigeCase {
    int16_t type;
    double c0, a, s;
    int16_t rings;
};

// Krige the working surface with the case's model and compare every node inside both
// triangulations with the oracle.
void CompareWithNumpy(const KrigeCase& c, double tolerance) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " rings " << c.rings);
    variotype = c.type, nugget = c.c0, range = c.a, sill = c.s;
    rings = c.rings;
    KrigeGrid();
    const SurfaceRecord& s = WorkingSurface;
    ASSERT_NE(s.Grid, nullptr);
    const int nx = s.CCount[0], ny = s.CCount[1];
    std::ostringstream in;
    in.precision(17);
    in << c.type << ' ' << c.c0 << ' ' << c.a << ' ' << c.s << ' ' << c.rings << '\n' << s.PCount << '\n';
    in << gridfix::PointsText(s.Points, s.PCount) << (nx + 1) * (ny + 1) << '\n';
    for (int r = 0; r <= ny; ++r)
        for (int col = 0; col <= nx; ++col)
            in << s.Gextents[0] + col * s.CSize[0] << ' ' << s.Gextents[1] + r * s.CSize[1] << '\n';
    const std::vector<double> ref = RunPython(KrigeOracle, in.str());
    ASSERT_EQ(ref.size(), size_t(nx + 1) * size_t(ny + 1));
    int compared = 0, ours = 0;
    for (size_t k = 0; k < ref.size(); ++k) {
        if (!IsGridNull(s.Grid[k])) ++ours;
        if (ref[k] == -1e30 || IsGridNull(s.Grid[k])) continue;
        ++compared;
        EXPECT_NEAR(s.Grid[k], ref[k], tolerance) << "node " << k;
    }
    EXPECT_GT(compared, ours * 95 / 100);
    EXPECT_GT(ours, 500);
}

TEST_F(Kriging, GridAgainstNumpyKriging) {
    if (!gridfix::HaveScipy()) GTEST_SKIP() << "scipy absent";
    ASSERT_EQ(gridfix::LoadTin(RandomRelief(80, 11)), TIN_COMPLETE);
    Cells(4.0);
    for (const KrigeCase& c : {KrigeCase{2, 0, 40, 10, 2}, KrigeCase{4, 1.5, 60, 10, 3}, KrigeCase{3, 0, 30, 5, 1},
                               KrigeCase{1, 0.5, 50, 8, 2}, KrigeCase{7, 0, 80, 3, 2}, KrigeCase{0, 0, 0, 0, 2},
                               KrigeCase{2, 2, 25, 12, 4}})
        CompareWithNumpy(c, 2e-3);
}

// The zinc samples: survey coordinates with large offsets, models of the size of the data.
TEST_F(Kriging, SampleGridAgainstNumpyKriging) {
    if (!gridfix::HaveScipy()) GTEST_SKIP() << "scipy absent";
    const auto pts = gridfix::ReadXyz("meuse_zinc.xyz");
    if (pts.empty()) GTEST_SKIP() << "sample data absent";
    ASSERT_EQ(gridfix::LoadTin(pts), TIN_COMPLETE);
    Cells(80.0);
    for (const KrigeCase& c : {KrigeCase{2, 2e4, 1200, 1.5e5, 2}, KrigeCase{4, 0, 900, 1.4e5, 3}, KrigeCase{0, 0, 0, 0, 1}})
        CompareWithNumpy(c, 2e-2);
}

// rings 1 and no nugget: the nodes on the points return their z; a constant surface grids
// to its constant under every model.
TEST_F(Kriging, ExactAtVerticesAndConstantSurfaces) {
    ASSERT_EQ(gridfix::LoadTin(gridfix::LatticeOf(6, 6, 10, [](double x, double y) { return 3 + x * 0.7 - y * y / 40; })),
              TIN_COMPLETE);
    Cells(5.0);
    const SurfaceRecord& s = Kriged(2, 0, 30, 20, 1);
    ASSERT_NE(s.Grid, nullptr);
    ASSERT_EQ(s.CCount[0], 10);
    for (int r = 0; r <= 10; r += 2)
        for (int c = 0; c <= 10; c += 2) {
            const double x = c * 5.0, y = r * 5.0;
            EXPECT_NEAR(s.Grid[r * 11 + c], 3 + x * 0.7 - y * y / 40, 1e-4) << r << ' ' << c;
        }
    for (int16_t type = 0; type <= 8; ++type)
        for (int16_t ringCount : {1, 3}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " rings " << ringCount);
            ASSERT_EQ(gridfix::LoadTin(RandomRelief(40, 5 + type)), TIN_COMPLETE);
            for (uint32_t i = 0; i < WorkingSurface.PCount; ++i) WorkingSurface.Points[3 * i + 2] = 12.5;
            Variogram.VariogramCoefficient = 1.0;
            ASSERT_NE(Kriged(type, 0.5, 35, 4, ringCount).Grid, nullptr);
            int filled = 0;
            for (size_t k = 0; k < size_t(s.CCount[0] + 1) * (s.CCount[1] + 1); ++k)
                if (!IsGridNull(s.Grid[k])) {
                    EXPECT_NEAR(s.Grid[k], 12.5, 1e-4);
                    ++filled;
                }
            EXPECT_GT(filled, 100);
        }
}

// A model whose variogram is 0 everywhere makes every system singular: message 14, no grid.
TEST_F(Kriging, SingularSystemLeavesNoGrid) {
    ASSERT_EQ(gridfix::LoadTin(RandomRelief(20, 2)), TIN_COMPLETE);
    Cells(5.0);
    EXPECT_EQ(Kriged(4, 0, 30, 0, 4).Grid, nullptr);
    EXPECT_EQ(WorkingSurface.CCount[0], 0);
    EXPECT_EQ(Krige.KrigeNeighbourTable, nullptr);
    EXPECT_TRUE(Transcribed(Body(GetMsg(14))));
}

// Kriging weights do not change when the variogram is scaled: a tiny sill, whose systems
// have determinants below the smallest double, grids as a sill of 1 does.
TEST_F(Kriging, TinySillIsNotSingular) {
    ASSERT_EQ(gridfix::LoadTin(RandomRelief(80, 6)), TIN_COMPLETE);
    Cells(5.0);
    const SurfaceRecord& s = Kriged(2, 0, 40, 1, 4);
    ASSERT_NE(s.Grid, nullptr);
    const std::vector<float> unit(s.Grid, s.Grid + size_t(s.CCount[0] + 1) * (s.CCount[1] + 1));
    Kriged(2, 0, 40, 1e-12, 4);
    ASSERT_NE(s.Grid, nullptr) << Host::Transcript();
    for (size_t k = 0; k < unit.size(); ++k) EXPECT_NEAR(s.Grid[k], unit[k], 1e-3) << k;
    // The same kind of system alone: its determinant underflows, the inversion holds.
    std::vector<double> diagonal(400 * 401 / 2, 0.0);
    for (int t = 0; t < 400; ++t) diagonal[t * (t + 1) / 2 + t] = 0.1;
    double det = 1;
    EXPECT_TRUE(InvertPackedSymChecked(diagonal.data(), 400, &det));
    EXPECT_EQ(det, 0.0);
    EXPECT_DOUBLE_EQ(diagonal[399 * 400 / 2 + 399], 10.0);
}

// Through GridSurface with `gmethod` 2: the flags and message 51; a user break keeps the
// nodes reached and leaves the others blank.
TEST_F(Kriging, GridSurfaceMethodAndUserBreak) {
    ASSERT_EQ(gridfix::LoadTin(RandomRelief(60, 9)), TIN_COMPLETE);
    Cells(5.0);
    Model(2, 0, 40, 10);
    gmethod = 2;
    GridSurface();
    const SurfaceRecord& s = WorkingSurface;
    ASSERT_NE(s.Grid, nullptr);
    EXPECT_EQ(s.Flags & (SURF_GRID_KRIGING | SURF_GRID_NO_TIN | SURF_GRID_TIN), SURF_GRID_KRIGING | SURF_GRID_NO_TIN);
    EXPECT_TRUE(Transcribed(Body(FormatMsg(51, s.CCount[0], s.CCount[1]))));
    const size_t nodes = size_t(s.CCount[0] + 1) * (s.CCount[1] + 1);
    std::vector<float> full(s.Grid, s.Grid + nodes);
    Host::ArmBreak(30);
    GridSurface();
    ASSERT_NE(s.Grid, nullptr);
    size_t kept = 0, blank = 0;
    for (size_t k = 0; k < nodes; ++k) {
        if (IsGridNull(s.Grid[k])) {
            blank += !IsGridNull(full[k]);
            continue;
        }
        EXPECT_EQ(s.Grid[k], full[k]);
        ++kept;
    }
    EXPECT_GT(kept, 0u);
    EXPECT_GT(blank, 0u);
}

// ---- experimental variogram ----------------------------------------------------------------

// With 24 classes the widths grow by 4^(1/23) and the first is 0.01912 D; a pair whose
// distance lies beyond the proportional guess is still put into the class that holds it.
TEST_F(Kriging, LagClassBounds) {
    ASSERT_EQ(gridfix::LoadTin({0, 0, 0, 4.5, 0, 1, 100, 0, 3, 50, 1e-9, 2}), TIN_COMPLETE);
    ASSERT_TRUE(ComputeVariogramHistogram(24));
    const VariogramHistogram& v = Variogram.histogram;
    ASSERT_EQ(v.classCount, 24);
    const double d = v.diagonal;
    EXPECT_NEAR(v.upper[0] / d, 0.01912, 5e-6);
    EXPECT_NEAR((v.upper[2] - v.upper[1]) / (v.upper[1] - v.upper[0]), std::pow(4.0, 1.0 / 23), 1e-12);
    EXPECT_NEAR(d / v.upper[0], 52.288, 5e-4);
    EXPECT_EQ(v.upper[23], d);
    EXPECT_EQ(v.classes[1].count, 0);
    EXPECT_EQ(v.classes[2].count, 1);  // d = 0.045 D: beyond the guess trunc(24 x 0.045) = 1
    EXPECT_EQ(v.classes[23].count, 2);  // 95.5 and the pair at the full distance D
    // Empty classes repeat the class before: class 1 takes class 0's zeros and bound 0.
    EXPECT_EQ(v.classes[1].lag, v.upper[0]);
    EXPECT_EQ(v.classes[1].semivariance, 0.0);
    EXPECT_DOUBLE_EQ(v.classes[2].semivariance, 0.5);
    FreeVariogramHistogram();
    EXPECT_EQ(Variogram.histogram.classes, nullptr);
}

// The experimental variogram of a numpy computation: the classes from the bounds by a
// right-closed search, mean lags, semivariances, the variance, the graph scales and the
// empty-class rule; with `fit`, scipy's curve_fit of the exponential model to classes 0 to
// n - 3 and the graph picks of its nugget, range and sill and of its curve at a / 3.
const char* VariogramOracle = R"(
import sys, numpy as np
from scipy.spatial.distance import pdist
from scipy.optimize import curve_fit
v = iter(open(sys.argv[1]).read().split())
nc, fit = int(next(v)), int(next(v))
x1, y1, x2, y2 = (float(next(v)) for _ in range(4))
n = int(next(v)); P = np.array([float(next(v)) for _ in range(3 * n)]).reshape(n, 3)
D = np.hypot(*(P[:, :2].max(0) - P[:, :2].min(0)))
q = 4 ** (1 / (nc - 1)); w = q ** np.arange(nc); upper = np.cumsum(w * D / w.sum()); upper[-1] = D
d = pdist(P[:, :2]); dz2 = pdist(P[:, 2:3], 'sqeuclidean')
cls = np.minimum(np.searchsorted(upper, d, side='left'), nc - 1)
cnt = np.bincount(cls, minlength=nc); lag = np.zeros(nc); gam = np.zeros(nc)
for t in range(nc):
    if cnt[t]:
        lag[t] = d[cls == t].mean(); gam[t] = dz2[cls == t].sum() / (2 * cnt[t])
    elif t:
        lag[t] = upper[t - 1]; gam[t] = gam[t - 1]
var = P[:, 2].var()
sx = (x2 - x1) / max(D, lag.max()); sy = (y2 - y1) / max(var, gam.max())
out = [D, var, sx, sy] + list(cnt) + list(lag) + list(gam)
if fit:
    model = lambda h, c0, s, a: c0 + (s - c0) * (1 - np.exp(-3 * h / a))
    (c0, s, a), _ = curve_fit(model, lag[:nc - 2], gam[:nc - 2], p0=[gam[0], gam.max(), D / 3],
                             bounds=([0, 0, 1e-6], [np.inf, np.inf, np.inf]))
    h = a / 3
    out += [c0, s, a, x1 + 0.5, y1 + sy * c0, x1 + sx * a, y1 + sy * s, x1 + sx * h, y1 + sy * model(h, c0, s, a)]
np.savetxt(sys.argv[2], out, fmt='%.17g')
)";

std::vector<double> RunVariogramOracle(int classes, bool fit, const double rect[4]) {
    std::ostringstream in;
    in.precision(17);
    in << classes << ' ' << fit << ' ' << rect[0] << ' ' << rect[1] << ' ' << rect[2] << ' ' << rect[3] << '\n';
    in << WorkingSurface.PCount << '\n' << gridfix::PointsText(WorkingSurface.Points, WorkingSurface.PCount);
    return RunPython(VariogramOracle, in.str());
}

TEST_F(Kriging, LagClassesAgainstNumpy) {
    if (!gridfix::HaveScipy()) GTEST_SKIP() << "scipy absent";
    const auto pts = gridfix::ReadXyz("meuse_zinc.xyz");
    if (pts.empty()) GTEST_SKIP() << "sample data absent";
    for (int classes : {24, 7, 3}) {
        SCOPED_TRACE(classes);
        ASSERT_EQ(gridfix::LoadTin(pts), TIN_COMPLETE);
        ASSERT_TRUE(ComputeVariogramHistogram(classes));
        const double rect[4] = {0, 0, 1, 1};
        const std::vector<double> ref = RunVariogramOracle(classes, false, rect);
        ASSERT_EQ(ref.size(), 4 + 3 * size_t(classes));
        const VariogramHistogram& v = Variogram.histogram;
        EXPECT_NEAR(v.diagonal, ref[0], 1e-9 * ref[0]);
        EXPECT_NEAR(v.variance, ref[1], 1e-9 * ref[1]);
        for (int t = 0; t < classes; ++t) {
            EXPECT_EQ(v.classes[t].count, ref[4 + t]) << t;
            EXPECT_NEAR(v.classes[t].lag, ref[4 + classes + t], 1e-9 * ref[0]) << t;
            EXPECT_NEAR(v.classes[t].semivariance, ref[4 + 2 * classes + t], 1e-9 * ref[1]) << t;
        }
    }
}

// ---- the command -------------------------------------------------------------------------

// The temporary vectors of one colour drawn since vector number `from`.
std::vector<hxdb::TempVector> VectorsOfColour(int colour, size_t from = 0) {
    std::vector<hxdb::TempVector> out;
    const auto& history = hxdb::Vectors().history;
    for (size_t k = from; k < history.size(); ++k)
        if (history[k].color == colour) out.push_back(history[k]);
    return out;
}

// The exponential model fitted by scipy, picked on the graph: `vario` finds the same nugget,
// sill and range, and draws the graph, the levels and the model curve.
TEST_F(Kriging, VarioFitsTheExponentialModelOfCurveFit) {
    if (!gridfix::HaveScipy()) GTEST_SKIP() << "scipy absent";
    const auto pts = gridfix::ReadXyz("meuse_zinc.xyz");
    if (pts.empty()) GTEST_SKIP() << "sample data absent";
    ASSERT_EQ(gridfix::LoadTin(pts), TIN_COMPLETE);
    const double rect[4] = {10, 20, 310, 220};
    const std::vector<double> ref = RunVariogramOracle(20, true, rect);
    ASSERT_EQ(ref.size(), 4 + 3 * 20 + 9u);
    const double* f = ref.data() + 4 + 60;  // c0, s, a, then the picks
    const double sx = ref[2], sy = ref[3];
    debug = 1;
    Host::Feed({"", "20", "10,20", "310,220", "exp", "Yes", PickText(f[3], f[4]), PickText(f[5], f[6]),
                PickText(f[7], f[8]), "Yes"});
    EXPECT_EQ(vario(), RTNORM);
    EXPECT_EQ(histintvl, 20);
    EXPECT_EQ(variotype, 2);
    EXPECT_NEAR(nugget, f[0], 1e-9 * f[1]);
    EXPECT_NEAR(sill, f[1], 1e-9 * f[1]);
    EXPECT_NEAR(range, f[2], 1e-7 * f[2]);
    EXPECT_NEAR(Variogram.VariogramCoefficient, 3 / f[2], 1e-7 * 3 / f[2]);
    EXPECT_EQ(Variogram.histogram.classes, nullptr);
    EXPECT_TRUE(Transcribed("Variogram: type 2")) << Host::Transcript();
    EXPECT_TRUE(Transcribed("varinug ")) << Host::Transcript();
    // Axes and the experimental line (classes 0 to n - 3) in colour 7.
    const auto axes = VectorsOfColour(7);
    ASSERT_EQ(axes.size(), 2 + 17u);
    EXPECT_EQ(axes[0].from[0], 10);
    EXPECT_EQ(axes[0].to[0], 310);
    EXPECT_EQ(axes[1].to[1], 220);
    for (size_t k = 2; k < axes.size(); ++k) EXPECT_NEAR(axes[k].to[1], 20 + sy * ref[4 + 40 + k - 1], 1e-9);
    // The nugget mark, the sill line and the model curve on the fitted model.
    const auto nug = VectorsOfColour(2);
    ASSERT_EQ(nug.size(), 1u);
    EXPECT_NEAR(nug[0].from[0], 10 - 0.08 * 300, 1e-12);
    const auto sillLine = VectorsOfColour(3);
    ASSERT_EQ(sillLine.size(), 1u);
    EXPECT_NEAR(sillLine[0].from[1], 20 + sy * f[1], 1e-9);
    const auto curve = VectorsOfColour(1);
    ASSERT_GE(curve.size(), 98u);
    EXPECT_NEAR(curve[0].from[1], 20 + sy * f[0], 1e-9);
    for (const auto& seg : curve) {
        const double h = (seg.to[0] - 10) / sx;
        EXPECT_NEAR(seg.to[1], 20 + sy * (f[0] + (f[1] - f[0]) * (1 - std::exp(-3 * h / f[2]))), 1e-6);
    }
    EXPECT_LT((curve.back().to[0] - 10) / sx, ref[0]);
}

// The linear model with range 0 ends the fit; rejected picks raise their alerts and are asked
// once more.
TEST_F(Kriging, VarioRejectionsAndEndedFits) {
    ASSERT_EQ(gridfix::LoadTin(RandomRelief(30, 4)), TIN_COMPLETE);
    debug = 1;
    nugget = 0;
    // Linear, no nugget, the range and sill point on the y axis: range 0 ends the loop.
    Host::Feed({"", "", "0,0", "100,100", "Linear", "No", "0,50"});
    EXPECT_EQ(vario(), RTNORM);
    EXPECT_EQ(histintvl, 24);
    EXPECT_EQ(variotype, 1);
    EXPECT_EQ(range, 0.0);
    EXPECT_TRUE(VectorsOfColour(1).empty());
    EXPECT_TRUE(Transcribed("varir 0.0000")) << Host::Transcript();
    // Spherical: a nugget pick below the axis, then one above; a range point below the
    // nugget level, then a good one; then not done, and a round of type none ends it.
    const size_t before = hxdb::Vectors().history.size();
    Host::Feed({"", "5", "0,0", "100,100", "sph", "Yes", "20,-5", "20,10", "50,5", "50,80", "No", "None", "Yes"});
    EXPECT_EQ(vario(), RTNORM);
    EXPECT_EQ(histintvl, 5);
    EXPECT_EQ(variotype, 0);
    EXPECT_TRUE(Transcribed(Body(GetMsg(1216)))) << Host::Transcript();
    EXPECT_TRUE(Transcribed(Body(GetMsg(1307)))) << Host::Transcript();
    EXPECT_GT(nugget, 0.0);
    EXPECT_GT(sill, nugget);
    EXPECT_GT(range, 0.0);
    EXPECT_FALSE(VectorsOfColour(1, before).empty());
    // A class count below 3 is raised to 3; a degenerate rectangle stops the command.
    Host::Feed({"", "1", "0,0", "0,100"});
    EXPECT_EQ(vario(), RTNORM);
    EXPECT_EQ(histintvl, 3);
    // A surface without points: message 16.
    FreeSurfaceData(&WorkingSurface);
    Host::Feed({""});
    EXPECT_EQ(vario(), RTNORM);
    EXPECT_TRUE(Transcribed(Body(GetMsg(16))));
}

// The add-on registers "C:VARIO" and the host finds its export: on the add-on's empty
// working surface the command stops with message 16.
TEST_F(Kriging, VarioRunsInTheLoadedAddin) {
    ASSERT_EQ(Host::LoadApplication(std::string(HX_BINARY_DIR) + "/out/libormesa.so"), RTNORM) << Host::Transcript();
    const auto names = Host::Registrations();
    EXPECT_NE(std::find(names.begin(), names.end(), "C:VARIO vario"), names.end());
    Host::Feed({""});
    Host::Command("VARIO");
    EXPECT_TRUE(Transcribed(Body(GetMsg(16)))) << Host::Transcript();
}

}  // namespace
