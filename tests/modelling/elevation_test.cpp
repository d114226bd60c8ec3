// Elevation queries: the TIN search (vertices, edges, the top row of a lattice, hull
// vertices, points off the TIN), the grid orders, blank nodes, the triangle grid with its
// own search table, comparisons with scipy, and "SURFELEV" through the host.
#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include "grid_fixture.h"
#include "host/hst.h"
#include "ormesa/derivs.h"
#include "ormesa/elevation.h"

namespace {

using gridfix::SurfaceTest;

double Query(bool (*f)(double*), double x, double y) {
    double q[3] = {x, y, -999};
    return f(q) ? q[2] : NAN;
}

// Every node, edge midpoint and cell centre of a lattice, the top row and the upper hull
// vertices included, is found (linear data: the value is exact).
TEST_F(SurfaceTest, LatticeQueriesOnNodesEdgesAndTopRow) {
    for (int side : {3, 4, 7}) {
        SCOPED_TRACE(side);
        ASSERT_EQ(gridfix::LoadTin(gridfix::LatticeOf(side, side, 1, [](double x, double y) { return x + 2 * y; })),
                  TIN_COMPLETE);
        for (int16_t d : {0, 2}) {
            dorder = d;
            for (double y = 0; y <= side - 1; y += 0.5)
                for (double x = 0; x <= side - 1; x += 0.5)
                    EXPECT_NEAR(Query(TinElevation, x, y), x + 2 * y, 1e-6) << x << ' ' << y << " dorder " << d;
        }
    }
}

// What a TIN search answered: found or not, the run and slot of the triangle, and the
// elevation there linearly and with second derivatives.
struct Answer {
    bool found = false;
    uint32_t run = 0, slot = 0;
    double linear = 0, smooth = 0;
    bool operator==(const Answer&) const = default;
};

Answer Search(const std::array<double, 2>& q) {
    Answer a;
    a.found = FindTinTriangle(q.data(), &a.run, &a.slot);
    if (!a.found) return a;
    EXPECT_EQ(TriangleHitState.c, a.run);
    EXPECT_EQ(TriangleHitState.slot, a.slot);
    dorder = 0;
    a.linear = TriangleInterpZ();
    dorder = 2;
    a.smooth = TriangleInterpZ();
    return a;
}

// The scan's answers (no grid) to every query.
std::vector<Answer> ScanAnswers(const std::vector<std::array<double, 2>>& queries) {
    std::vector<Answer> scan;
    for (const auto& q : queries) {
        ReleaseTinLocators();
        scan.push_back(Search(q));
    }
    return scan;
}

// Asks every query twice (the grid is built during the first round) and compares with the
// scan's answers.
void ExpectScanAnswers(const std::vector<std::array<double, 2>>& queries, const std::vector<Answer>& scan) {
    for (int round = 0; round < 2; ++round)
        for (size_t k = 0; k < queries.size(); ++k) {
            const Answer a = Search(queries[k]);
            ASSERT_TRUE(a == scan[k]) << "query " << k << ' ' << queries[k][0] << ' ' << queries[k][1] << ": found "
                                      << a.found << " run " << a.run << " slot " << a.slot << ", the scan "
                                      << scan[k].found << ' ' << scan[k].run << ' ' << scan[k].slot;
        }
}

// The cell borders of the grid the search lays over a TIN of `triangles` triangles: its
// cells are squares of about the mean triangle area, from the low corner of the extents.
std::vector<double> CellBorders(double lo, double hi, double w, double h, double triangles) {
    const double size = std::max({std::sqrt(w * h / triangles), w / triangles, h / triangles});
    std::vector<double> borders;
    for (double v = lo; v <= hi && borders.size() < 400; v += size) borders.push_back(v);
    return borders;
}

// Random points and the points of the TIN with queries near them: each vertex, each edge's
// midpoint and the midpoint moved by one unit in the last place across the edge, exact
// points a third of the way along axis-parallel edges, cell borders, the top and bottom
// rows, points just below every point (on a lattice, just below the bottom edges of the
// triangles above), and points off the TIN.
std::vector<std::array<double, 2>> QueriesFor(const SurfaceRecord* s, std::mt19937& rng) {
    std::uniform_real_distribution<double> u(0, 1);
    const TinView tin{s->TinRunEnds, s->TinNeighbours, s->PCount};
    const double* e = s->Pextents;
    std::vector<std::array<double, 2>> queries;
    for (int k = 0; k < 4000; ++k)
        queries.push_back({e[0] + (e[3] - e[0]) * (1.2 * u(rng) - 0.1), e[1] + (e[4] - e[1]) * (1.2 * u(rng) - 0.1)});
    for (uint32_t i = 0; i < s->PCount; ++i) {
        const double* a = s->Points + 3 * i;
        queries.push_back({a[0], a[1]});
        queries.push_back({a[0], std::nextafter(a[1], -INFINITY)});
        for (uint32_t k = tin.RunBegin(i); k < tin.RunEnd(i); ++k) {
            const double* b = s->Points + 3 * tin.Entry(k);
            const double mx = (a[0] + b[0]) / 2, my = (a[1] + b[1]) / 2;
            queries.push_back({mx, my});
            queries.push_back({std::nextafter(mx, INFINITY), std::nextafter(my, -INFINITY)});
            queries.push_back({std::nextafter(mx, -INFINITY), std::nextafter(my, INFINITY)});
            if (a[0] == b[0] || a[1] == b[1]) queries.push_back({a[0] + (b[0] - a[0]) / 3, a[1] + (b[1] - a[1]) / 3});
        }
    }
    const double triangles = tin.EdgeCount() - s->PCount + 1;
    const auto xs = CellBorders(e[0], e[3], e[3] - e[0], e[4] - e[1], triangles);
    const auto ys = CellBorders(e[1], e[4], e[3] - e[0], e[4] - e[1], triangles);
    for (size_t k = 0; k < std::max(xs.size(), ys.size()); ++k) {
        const double x = xs[k % xs.size()], y = ys[k % ys.size()];
        queries.push_back({x, e[1] + (e[4] - e[1]) * u(rng)});
        queries.push_back({e[0] + (e[3] - e[0]) * u(rng), y});
        queries.push_back({x, y});
        queries.push_back({std::nextafter(x, -INFINITY), std::nextafter(y, -INFINITY)});
    }
    for (int k = 0; k < 200; ++k) {
        const double x = e[0] + (e[3] - e[0]) * u(rng);
        for (double y : {e[1], e[4], std::nextafter(e[4], INFINITY), std::nextafter(e[1], -INFINITY)})
            queries.push_back({x, y});
    }
    return queries;
}

// The bucket grid search gives the scan's triangle (the same run and slot, so the same rule
// for a query on an edge or a vertex, and the same elevation) over uniform points, a
// lattice, a jittered lattice, survey lines of nearly collinear points (thin triangles
// along them, queried along the lines and beyond their ends as well), a dense cluster in
// sparse points (cells listing many triangles) and slivers at the hull.
TEST_F(SurfaceTest, GridSearchFindsTheTriangleOfTheScan) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<std::vector<double>> inputs;
    std::vector<double> p;
    for (int k = 0; k < 3000; ++k) p.insert(p.end(), {1000 * u(rng), 500 * u(rng), u(rng)});
    inputs.push_back(p);
    inputs.push_back(gridfix::LatticeOf(40, 30, 2.5, [](double x, double y) { return x - y; }));
    p.clear();
    for (int j = 0; j < 30; ++j)
        for (int i = 0; i < 30; ++i) p.insert(p.end(), {i + 1e-9 * u(rng), j + 1e-9 * u(rng), 0});
    inputs.push_back(p);
    p.clear();
    for (int line = 0; line < 6; ++line)
        for (int k = 0; k < 200; ++k) {
            const double t = k * 0.37;
            p.insert(p.end(), {t, 0.1 * t + line * 3 + 1e-13 * (k % 3), u(rng)});
        }
    inputs.push_back(p);
    p.clear();
    for (int k = 0; k < 400; ++k) p.insert(p.end(), {100 * u(rng), 100 * u(rng), u(rng)});
    for (int k = 0; k < 1500; ++k) p.insert(p.end(), {50 + 0.5 * u(rng), 50 + 0.5 * u(rng), u(rng)});
    inputs.push_back(p);
    p.clear();
    for (int k = 0; k <= 300; ++k) {  // a shallow arc over a wide base, points inside
        const double t = k / 300.0;
        p.insert(p.end(), {1000 * t, 1e-7 * t * (1 - t) * 1000, u(rng)});
    }
    for (int k = 0; k < 300; ++k) p.insert(p.end(), {1000 * u(rng), -5 - 20 * u(rng), u(rng)});
    inputs.push_back(p);
    for (size_t input = 0; input < inputs.size(); ++input) {
        SCOPED_TRACE(input);
        ASSERT_EQ(gridfix::LoadTin(inputs[input]), TIN_COMPLETE);
        auto queries = QueriesFor(CurrentSurface, rng);
        if (input == 3)
            for (int line = 0; line < 6; ++line)
                for (int k = -40; k < 240; ++k) {
                    const double t = k * 0.37 + 0.1;
                    queries.push_back({t, 0.1 * t + line * 3});
                }
        ExpectScanAnswers(queries, ScanAnswers(queries));
    }
}

// A TIN rebuilt from other points of the same count (its arrays may come back at the same
// addresses), or whose elevations changed, is searched afresh after the caches of the
// surface are released, as every change of a surface does.
TEST_F(SurfaceTest, GridSearchFollowsAChangedTin) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<double> p;
    for (int k = 0; k < 2000; ++k) p.insert(p.end(), {100 * u(rng), 100 * u(rng), u(rng)});
    ASSERT_EQ(gridfix::LoadTin(p), TIN_COMPLETE);
    const auto queries = QueriesFor(CurrentSurface, rng);
    ExpectScanAnswers(queries, ScanAnswers(queries));
    for (size_t k = 0; k < p.size(); ++k) p[k] = k % 3 == 2 ? 5 * u(rng) : 100 * u(rng);
    ASSERT_EQ(gridfix::LoadTin(p), TIN_COMPLETE);
    ExpectScanAnswers(queries, ScanAnswers(queries));
    for (uint32_t i = 0; i < CurrentSurface->PCount; ++i) CurrentSurface->Points[3 * i + 2] += i;
    ReleaseMinNeighbourTable();
    ExpectScanAnswers(queries, ScanAnswers(queries));
}

TEST_F(SurfaceTest, QueriesOffTheTinFail) {
    ASSERT_EQ(gridfix::LoadTin({0, 0, 1, 10, 0, 2, 5, 10, 3}), TIN_COMPLETE);
    meshbase = -5;
    struct Case {
        double x, y;
    } off[] = {{0, 10}, {10, 10}, {0.1, 9}, {-0.001, 0}, {10.001, 0}, {5, -20}, {5, 30}, {5, -0.0001}, {5, 10.0001}};
    for (const Case& c : off) {
        double q[3] = {c.x, c.y, 7};
        EXPECT_FALSE(TinElevation(q)) << c.x << ' ' << c.y;
        EXPECT_EQ(q[2], 7);
        EXPECT_FALSE(SurfaceZ(q));
        EXPECT_EQ(q[2], -5);
    }
    dorder = 0;
    EXPECT_DOUBLE_EQ(Query(SurfaceZ, 5, 0), 1.5);
    EXPECT_DOUBLE_EQ(Query(SurfaceZ, 5, 10), 3);
    EXPECT_EQ(LastZFromGrid, 0);
}

// A grid sampled from a bilinear function is reproduced by orders 1 to 4, also at the far
// corner (last cell, u = v = 1); order 0 gives the nearest node, halves rounding up.
TEST_F(SurfaceTest, GridOrdersReproduceBilinearData) {
    auto f = [](double x, double y) { return 3 + 0.5 * x - 0.25 * y + 0.125 * x * y; };
    CurrentSurface = &WorkingSurface;
    gridfix::MakeGrid(6, 4, 10, 20, 2, 4, f);
    drbase = 1;
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> ux(10, 22), uy(20, 36);
    for (int16_t order : {1, 2, 3, 4}) {
        drorder = order;
        for (int k = 0; k < 300; ++k) {
            const double x = ux(rng), y = uy(rng);
            ASSERT_NEAR(Query(SurfaceZ, x, y), f(x, y), 1e-9 * (1 + std::fabs(f(x, y)))) << order;
        }
        EXPECT_NEAR(Query(GridElevation, 22, 36), f(22, 36), 1e-12);
        EXPECT_EQ(LastZFromGrid, 1);
    }
    drorder = 0;
    EXPECT_EQ(Query(GridElevation, 11, 20), static_cast<float>(f(12, 20)));     // half-way: up
    EXPECT_EQ(Query(GridElevation, 10.9, 21.9), static_cast<float>(f(10, 20)));
    EXPECT_EQ(Query(GridElevation, 22, 36), static_cast<float>(f(22, 36)));
    for (int16_t order : {-1, 5}) {
        drorder = order;
        EXPECT_TRUE(std::isnan(Query(GridElevation, 12, 22)));
    }
    drorder = 1;
    for (auto [x, y] : {std::pair{9.99, 25.0}, {22.01, 25.0}, {15.0, 19.99}, {15.0, 36.01}, {NAN, 25.0}})
        EXPECT_TRUE(std::isnan(Query(GridElevation, x, y)));
}

// A blank corner leaves its cells without value for orders 1 to 4 while order 0 still
// answers at the other corners; a blank node beyond the cell makes the slope one-sided
// instead of entering it.
TEST_F(SurfaceTest, BlankNodesInAndAroundTheCell) {
    auto linear = [](double x, double y) { return x + 2 * y; };
    CurrentSurface = &WorkingSurface;
    gridfix::MakeGrid(4, 4, 0, 0, 1, 1, [&](double x, double y) { return x == 2 && y == 2 ? NAN : linear(x, y); });
    for (int16_t order : {1, 2, 3, 4}) {
        drorder = order;
        EXPECT_TRUE(std::isnan(Query(GridElevation, 1.5, 1.5))) << order;
        EXPECT_TRUE(std::isnan(Query(GridElevation, 2.5, 2.5))) << order;
        // Cell (0, 0)..(1, 1) has the blank node (2, 2) nowhere; cell x 0..1, y 2..3 has the
        // blank node (2, 2) as the outer neighbour of its corner (1, 2).
        EXPECT_NEAR(Query(GridElevation, 0.5, 2.5), linear(0.5, 2.5), 1e-9) << order;
        EXPECT_NEAR(Query(GridElevation, 2.5, 0.5), linear(2.5, 0.5), 1e-9) << order;
    }
    drorder = 0;
    EXPECT_TRUE(std::isnan(Query(GridElevation, 1.6, 1.6)));
    EXPECT_EQ(Query(GridElevation, 1.4, 1.4), linear(1, 1));
}

// With `drbase` 2 the query runs in the triangle grid's own TIN (linear there) and the
// search table follows the TIN it is used on.
TEST_F(SurfaceTest, TriangleGridQueriesUseTheirOwnTin) {
    auto bowl = [](double x, double y) { return (x - 5) * (x - 5) + (y - 5) * (y - 5); };
    SurfaceRecord* tgrd = NewSurfaceRecord();
    ASSERT_EQ(gridfix::LoadTin(gridfix::LatticeOf(6, 6, 2, [](double x, double y) { return 100 + x - y; }), tgrd),
              TIN_COMPLETE);
    ASSERT_EQ(gridfix::LoadTin(gridfix::LatticeOf(11, 11, 1, bowl)), TIN_COMPLETE);
    meshbase = 0;
    drbase = 2;
    EXPECT_TRUE(std::isnan(Query(SurfaceZ, 3, 3)));  // no triangle grid yet
    WorkingSurface.Tgrd = tgrd;
    dorder = 2;
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> u(0, 10);
    for (int k = 0; k < 200; ++k) {
        const double x = u(rng), y = u(rng);
        drbase = 2;
        EXPECT_NEAR(Query(SurfaceZ, x, y), 100 + x - y, 1e-9);
        EXPECT_EQ(dorder, 2);
        EXPECT_EQ(CurrentSurface, &WorkingSurface);
        drbase = 0;
        EXPECT_NEAR(Query(SurfaceZ, x, y), bowl(x, y), 0.6);
        EXPECT_EQ(MinNeighbourTable.owner, &WorkingSurface);
    }
    EXPECT_EQ(tgrd->Deriv, nullptr);
    ReleaseMinNeighbourTable();
    EXPECT_EQ(MinNeighbourTable.table, nullptr);
}

// TIN queries with linear interpolation against scipy's Delaunay simplex and barycentric
// coordinates on the sample terrain; compared where both find the same triangle.
TEST_F(SurfaceTest, TinQueriesMatchScipyOnSampleTerrain) {
    if (!gridfix::HaveScipy()) GTEST_SKIP() << "python3-scipy not installed";
    gridfix::ForEachSampleTin([&](const char*) {
        const SurfaceRecord& s = WorkingSurface;
        std::mt19937 rng(8);
        std::uniform_real_distribution<double> ux(s.Pextents[0], s.Pextents[3]), uy(s.Pextents[1], s.Pextents[4]);
        std::vector<double> q;
        for (int k = 0; k < 2000; ++k) q.insert(q.end(), {ux(rng), uy(rng), 0});
        // Hull vertices and the top row of the lattice data.
        for (uint32_t i = 0; i < s.PCount; ++i)
            if (s.Points[3 * i + 1] == s.Pextents[4] || s.Points[3 * i] == s.Pextents[0])
                q.insert(q.end(), {s.Points[3 * i], s.Points[3 * i + 1], 0});
        const std::string script =
            "import sys, numpy; from scipy.spatial import Delaunay\n"
            "d = numpy.loadtxt(sys.argv[1]); n = int(d[0, 0]); p = d[1:n + 1, :2]; z = d[1:n + 1, 2]\n"
            "q = d[n + 1:, :2]; t = Delaunay(p)\n"
            "s = t.find_simplex(q); out = []\n"
            "for k in range(len(q)):\n"
            "  if s[k] < 0: out.append([0, -1, -1, -1]); continue\n"
            "  v = t.simplices[s[k]]; T = t.transform[s[k]]; b = T[:2].dot(q[k] - T[2]); b = numpy.append(b, 1 - b.sum())\n"
            "  out.append([b.dot(z[v])] + sorted(v.tolist()))\n"
            "numpy.savetxt(sys.argv[2], numpy.array(out), fmt='%.17g')\n";
        std::string input = std::to_string(s.PCount) + " 0 0\n" + gridfix::PointsText(s.Points, s.PCount) +
                            gridfix::PointsText(q.data(), q.size() / 3);
        const auto out = gridfix::RunPython(script, input);
        ASSERT_EQ(out.size(), 4 * (q.size() / 3));
        int compared = 0;
        for (size_t k = 0; k < q.size() / 3; ++k) {
            uint32_t run = 0, slot = 0;
            const bool found = FindTinTriangle(&q[3 * k], &run, &slot);
            const double* o = &out[4 * k];
            if (o[1] < 0 || !found) {
                EXPECT_EQ(o[1] < 0, !found) << q[3 * k] << ' ' << q[3 * k + 1];
                continue;
            }
            if (!gridfix::HitIs(o + 1)) continue;
            ++compared;
            const double z = TriangleInterpZ();
            EXPECT_NEAR(z, o[0], 1e-9 * (1 + std::fabs(o[0]))) << q[3 * k] << ' ' << q[3 * k + 1];
        }
        EXPECT_GT(compared, 1000);
    });
}

// Bilinear and nearest-node grid queries against scipy's RegularGridInterpolator on the
// lattice of the volcano sample.
TEST_F(SurfaceTest, GridQueriesMatchScipyRegularGridInterpolator) {
    if (!gridfix::HaveScipy()) GTEST_SKIP() << "python3-scipy not installed";
    const auto pts = gridfix::ReadXyz("volcano.xyz");
    if (pts.empty()) GTEST_SKIP() << "sample data absent";
    double xmax = 0, ymax = 0;
    for (size_t i = 0; i < pts.size(); i += 3) xmax = std::max(xmax, pts[i]), ymax = std::max(ymax, pts[i + 1]);
    const int nx = static_cast<int>(xmax / 10), ny = static_cast<int>(ymax / 10);
    ASSERT_EQ(size_t(nx + 1) * size_t(ny + 1), pts.size() / 3);
    CurrentSurface = &WorkingSurface;
    gridfix::MakeGrid(nx, ny, 0, 0, 10, 10, [&](double x, double y) {
        for (size_t i = 0; i < pts.size(); i += 3)
            if (pts[i] == x && pts[i + 1] == y) return pts[i + 2];
        return std::nan("");
    });
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> ux(0, xmax), uy(0, ymax);
    std::vector<double> q;
    for (int k = 0; k < 3000; ++k) q.insert(q.end(), {ux(rng), uy(rng), 0});
    const std::string script =
        "import sys, numpy; from scipy.interpolate import RegularGridInterpolator as R\n"
        "d = numpy.loadtxt(sys.argv[1]); nx, ny = int(d[0, 0]), int(d[0, 1]); g = d[1:1 + (nx + 1) * (ny + 1), 2]\n"
        "g = g.reshape(ny + 1, nx + 1).astype(numpy.float32).astype(float); q = d[1 + (nx + 1) * (ny + 1):, :2][:, ::-1]\n"
        "ax = (numpy.arange(ny + 1) * 10.0, numpy.arange(nx + 1) * 10.0)\n"
        "a = R(ax, g, method='linear')(q); b = R(ax, g, method='nearest')(q)\n"
        "numpy.savetxt(sys.argv[2], numpy.column_stack([a, b]), fmt='%.17g')\n";
    std::vector<double> nodes;
    for (int r = 0; r <= ny; ++r)
        for (int c = 0; c <= nx; ++c) nodes.insert(nodes.end(), {c * 10.0, r * 10.0, WorkingSurface.Grid[r * (nx + 1) + c]});
    const std::string input = std::to_string(nx) + " " + std::to_string(ny) + " 0\n" +
                              gridfix::PointsText(nodes.data(), nodes.size() / 3) + gridfix::PointsText(q.data(), q.size() / 3);
    const auto out = gridfix::RunPython(script, input);
    ASSERT_EQ(out.size(), 2 * (q.size() / 3));
    for (size_t k = 0; k < q.size() / 3; ++k) {
        drorder = 1;
        EXPECT_NEAR(Query(GridElevation, q[3 * k], q[3 * k + 1]), out[2 * k], 1e-9 * std::fabs(out[2 * k]));
        drorder = 0;
        EXPECT_EQ(Query(GridElevation, q[3 * k], q[3 * k + 1]), out[2 * k + 1]);
    }
}

// "SURFELEV" through the host: its messages and nil results.
TEST_F(SurfaceTest, SurfElevFromLisp) {
    ASSERT_EQ(hxtest::Host::LoadApplication(std::string(HX_BINARY_DIR) + "/out/libormesa.so"), RTNORM)
        << hxtest::Host::Transcript();
    struct Case {
        const char* call;
        int message;
    } cases[] = {
        {"(SURFELEV)", 155}, {"(SURFELEV '(1 2) 1)", 155}, {"(SURFELEV 1)", 154},
        {"(OMI_SURFELEV 1 '(2))", 154}, {"(SURFELEV 1 2)", 153}, {"(SURFELEV 1 2 7)", 153},
        {"(SURFELEV 1 2 \"NO_SUCH_SURFACE_WITH_A_LONG_NAME\")", 0},
    };
    for (const Case& c : cases) {
        const size_t before = hxtest::Host::Transcript().size();
        EXPECT_EQ(hxtest::Host::Call(c.call), "nil") << c.call;
        const std::string said = hxtest::Host::Transcript().substr(before);
        if (c.message) {
            std::string want = GetMsg(c.message);
            while (!want.empty() && (want[0] == '\r' || want[0] == '\n')) want.erase(0, 1);
            EXPECT_NE(said.find(want), std::string::npos) << c.call << ": " << said;
        }
    }
}

}  // namespace
