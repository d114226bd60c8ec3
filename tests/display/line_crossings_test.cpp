// Line crossings and sections: the point-in-TIN test against matplotlib's TriFinder (with
// and without the long-side mask), section node heights against its LinearTriInterpolator,
// the crossing and section labels on small lattices (entries, exits and gap markers, nodes
// off the surface, breakline vertices, a real elevation equal to `meshbase`), and the typed
// and LISP forms in the host.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../modelling/grid_fixture.h"
#include "db_store.h"
#include "ormesa/alignment.h"
#include "ormesa/drape.h"
#include "ormesa/elevation.h"
#include "ormesa/line_crossings.h"

namespace {

using hxtest::Host;

double Plane(double x, double y) { return 100 + 0.5 * x - 0.25 * y; }

class LineReadout : public gridfix::SurfaceTest {
protected:
    void SetUp() override {
        gridfix::SurfaceTest::SetUp();
        meshbase = 0;
        drbase = 0;
        dorder = 0;
        triwatch = 0;
        drstep = 0;
    }
    void TearDown() override {
        FreeNodeList(&list);
        gridfix::SurfaceTest::TearDown();
    }
    // A 4 x 4 lattice over 0..30 on the tilted plane.
    static void Lattice() { ASSERT_EQ(gridfix::LoadTin(gridfix::LatticeOf(4, 4, 10, Plane)), TIN_COMPLETE); }
    std::string Labels() const { return list.labels ? std::string(list.labels, list.count) : ""; }
    const double* At(uint32_t k) const { return list.nodes + 3 * k; }
    NodeList list;
};

bool HaveMatplotlib() {
    return std::system("/usr/bin/python3 -c 'import matplotlib.tri' >/dev/null 2>&1") == 0;
}

TEST_F(LineReadout, PointOnTinAndSectionHeightsAgreeWithMatplotlib) {
    if (!HaveMatplotlib()) GTEST_SKIP() << "matplotlib absent";
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0, 100), q(-10, 110);
    std::vector<double> pts;
    for (int i = 0; i < 80; ++i) {
        const double x = u(rng), y = u(rng);
        pts.insert(pts.end(), {x, y, 20 + 10 * std::sin(x / 15) + 0.1 * y});
    }
    ASSERT_EQ(gridfix::LoadTin(pts), TIN_COMPLETE);
    std::vector<double> queries;
    for (int i = 0; i < 500; ++i) queries.insert(queries.end(), {q(rng), q(rng)});
    const double limit = 18;
    ASSERT_EQ(TraceSection(-5, 20, 50, 95, 105, 40, &list), 1);
    const char* script = R"(import sys
import numpy as np
import matplotlib.tri as mtri
v = [float(t) for t in open(sys.argv[1]).read().split()]
n = int(v[0]); p = np.array(v[1:1 + 3 * n]).reshape(n, 3); v = v[1 + 3 * n:]
limit = v[0]; m = int(v[1]); qs = np.array(v[2:2 + 2 * m]).reshape(m, 2); nodes = np.array(v[2 + 2 * m:]).reshape(-1, 2)
t = mtri.Triangulation(p[:, 0], p[:, 1])
plain = t.get_trifinder()(qs[:, 0], qs[:, 1])
xy = p[:, :2][t.triangles]
side = np.max([np.hypot(*(xy[:, i] - xy[:, (i + 1) % 3]).T) for i in range(3)], axis=0)
t.set_mask(side > limit)
masked = mtri.TrapezoidMapTriFinder(t)(qs[:, 0], qs[:, 1])
t.set_mask(None)
f = mtri.LinearTriInterpolator(t, p[:, 2])
z = f(nodes[:, 0], nodes[:, 1])
# A node on the hull's edge can round to just outside: try it a hair towards the middle.
mid = p[:, :2].mean(axis=0)
inner = nodes + 1e-9 * (mid - nodes) / np.hypot(*(mid - nodes).T)[:, None]
z2 = f(inner[:, 0], inner[:, 1])
out = ['%d %d' % (a >= 0, b >= 0) for a, b in zip(plain, masked)]
out += ['%.17g 1' % h if not np.ma.is_masked(h) else ('%.17g 0' % g if not np.ma.is_masked(g) else '1e300 0')
        for h, g in zip(z, z2)]
open(sys.argv[2], 'w').write('\n'.join(out) + '\n')
)";
    std::ostringstream in;
    in.precision(17);
    in << pts.size() / 3 << '\n' << gridfix::PointsText(pts.data(), pts.size() / 3) << limit << ' ' << queries.size() / 2 << '\n';
    for (double v : queries) in << v << '\n';
    for (uint32_t k = 0; k < list.count; ++k) in << At(k)[0] << ' ' << At(k)[1] << '\n';
    const std::vector<double> oracle = gridfix::RunPython(script, in.str());
    ASSERT_EQ(oracle.size(), queries.size() + 2 * list.count);
    int inside = 0, masked = 0;
    for (size_t i = 0; i < queries.size() / 2; ++i) {
        const double p[3] = {queries[2 * i], queries[2 * i + 1], 0};
        triwatch = 0;
        EXPECT_EQ(PointOnTin(p, limit * limit), oracle[2 * i]) << p[0] << ' ' << p[1];
        triwatch = 1;
        EXPECT_EQ(PointOnTin(p, limit * limit), oracle[2 * i + 1]) << p[0] << ' ' << p[1];
        inside += oracle[2 * i] != 0;
        masked += oracle[2 * i] != oracle[2 * i + 1];
    }
    EXPECT_GT(inside, 100);
    EXPECT_GT(masked, 5);
    int off = 0;
    for (uint32_t k = 0; k < list.count; ++k) {
        const double want = oracle[queries.size() + 2 * k];
        const bool strictlyInside = oracle[queries.size() + 2 * k + 1] != 0;
        SCOPED_TRACE(k);
        if (want == 1e300) {
            EXPECT_FALSE(list.found[k]);
            EXPECT_EQ(At(k)[2], meshbase);
            ++off;
        } else if (strictlyInside || list.found[k]) {
            EXPECT_TRUE(list.found[k]);
            EXPECT_NEAR(At(k)[2], want, 1e-6);
        }
    }
    EXPECT_GT(off, 0);
    EXPECT_LT(off, static_cast<int>(list.count) - 5);
}

// Paths over the lattice: (A, B, C) and the label pattern the crossing read-out gives.
TEST_F(LineReadout, CrossingLabelsEntriesExitsAndGaps) {
    Lattice();
    meshbase = HugeValue;
    struct Case {
        double path[6];
        const char* labels;  // "" when the read-out reports nothing
    } cases[] = {
        {{5, 5, 15, 25, 25, 5}, "LSSSSCSSSSR"},
        {{5, 5, 40, 15, 25, 28}, "LSSSSEEEESSSSR"},  // out past x = 30 and back
        {{50, 50, 60, 60, 70, 50}, ""},            // wholly outside
        {{-5, 5, 15, 5, 15, 25}, "ESSCSSR"},        // A outside: enters at x = 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path[2]);
        const double* p = c.path;
        const int done = TraceCrossings(p[0], p[1], p[2], p[3], p[4], p[5], &list);
        ASSERT_EQ(done, c.labels[0] ? 1 : 0);
        if (!done) continue;
        const std::string got = Labels();
        // The exact count of S depends on the lattice diagonals; compare the shape.
        std::string shape;
        for (char ch : got)
            if (ch != 'S' || shape.empty() || shape.back() != 'S') shape += ch;
        std::string want;
        for (const char* ch = c.labels; *ch; ++ch)
            if (*ch != 'S' || want.empty() || want.back() != 'S') want += *ch;
        EXPECT_EQ(shape, want) << got;
        for (uint32_t k = 0; k < list.count; ++k) {
            const bool marker = At(k)[2] == GapMarkerZ;
            if (got[k] != 'E') {
                EXPECT_NEAR(At(k)[2], Plane(At(k)[0], At(k)[1]), 1e-9) << k;
            } else if (marker) {
                // Every marker stands beside the entry or exit node at the same place.
                const bool left = k > 0 && At(k - 1)[0] == At(k)[0] && At(k - 1)[1] == At(k)[1];
                const bool right = k + 1 < list.count && At(k + 1)[0] == At(k)[0] && At(k + 1)[1] == At(k)[1];
                EXPECT_TRUE(left || right) << k;
            }
        }
        FreeNodeList(&list);
    }
    // Under triwatch, triangles with a side over maxside are outside; maxside 0 leaves none.
    triwatch = 1;
    maxside = 0;
    EXPECT_EQ(TraceCrossings(5, 5, 15, 25, 25, 5, &list), 0);
    maxside = 12;  // the lattice diagonals (14.1) are too long: every triangle is out
    EXPECT_EQ(TraceCrossings(5, 5, 15, 25, 25, 5, &list), 0);
    maxside = 15;
    EXPECT_EQ(TraceCrossings(5, 5, 15, 25, 25, 5, &list), 1);
    EXPECT_EQ(DrapePoints, nullptr);
}

TEST_F(LineReadout, SectionLabelsNodesWithoutDataAndBreaklineVertices) {
    Lattice();
    meshbase = HugeValue;
    const double a[3] = {5, 5, 0}, b[3] = {40, 15, 0}, c[3] = {20, 28, 0};
    ASSERT_EQ(TraceSection(a[0], a[1], b[0], b[1], c[0], c[1], &list), 1);
    ASSERT_EQ(LabelSection(&list, a, b, c, 1), 0);
    const std::string got = Labels();
    EXPECT_EQ(got.front(), 'L');
    EXPECT_EQ(got.back(), 'R');
    const size_t atB = got.find('C');
    ASSERT_NE(atB, std::string::npos);
    EXPECT_FALSE(list.found[atB]);
    // Nodes beside the outside run are E, the ones outside X (B excepted).
    for (uint32_t k = 1; k + 1 < list.count; ++k) {
        if (k == atB) continue;
        const char want = !list.found[k] ? 'X' : list.found[k - 1] && list.found[k + 1] ? 'S' : 'E';
        EXPECT_EQ(got[k], want) << k << ' ' << got;
    }
    FreeNodeList(&list);

    // A plane at exactly `meshbase` 100 is data everywhere on the TIN.
    ASSERT_EQ(gridfix::LoadTin(gridfix::LatticeOf(4, 4, 10, [](double, double) { return 100.0; })), TIN_COMPLETE);
    meshbase = 100;
    const double a2[3] = {5, 5, 0}, b2[3] = {15, 25, 0}, c2[3] = {25, 5, 0};
    ASSERT_EQ(TraceSection(a2[0], a2[1], b2[0], b2[1], c2[0], c2[1], &list), 1);
    ASSERT_EQ(LabelSection(&list, a2, b2, c2, 0), 0);
    EXPECT_EQ(Labels().find_first_of("XE"), std::string::npos) << Labels();
    FreeNodeList(&list);

    // A node on a breakline vertex (point 5, at 10,10) is "B" with the vertex's z, when asked.
    SurfaceRecord* s = CurrentSurface;
    s->Points[3 * 5 + 2] = 123.5;
    ReleaseMinNeighbourTable();  // the search caches of the changed surface
    s->Breaks = 1;
    s->BreakVertexCount = 1;
    s->BreakVertices = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t)));
    s->BreakVertices[0] = 5;
    for (int labels : {0, 1}) {
        SCOPED_TRACE(labels);
        ASSERT_EQ(TraceSection(0, 0, 10, 10, 20, 20, &list), 1);
        ASSERT_EQ(LabelSection(&list, a2, b2, c2, labels), 0);
        uint32_t k = 0;
        while (k < list.count && !(At(k)[0] == 10 && At(k)[1] == 10)) ++k;
        ASSERT_LT(k, list.count);
        EXPECT_EQ(list.labels[k], labels ? 'B' : 'S');
        EXPECT_EQ(At(k)[2], 123.5);
        FreeNodeList(&list);
    }
}

// A degenerate TIN record with every point at one y (0/0 in the row guess) is no TIN hit.
TEST_F(LineReadout, FlatYRangeIsOutside) {
    Lattice();
    SurfaceRecord* s = CurrentSurface;
    const double saved = s->Pextents[4];
    s->Pextents[4] = s->Pextents[1];
    const double p[3] = {5, 0, 0};
    EXPECT_EQ(PointOnTin(p, 0), 0);
    s->Pextents[4] = saved;
}

// The commands in the host: typed and LISP forms, listing and vectors, bad input.
TEST(LineReadoutCommands, TypedAndLispForms) {
    Host::Reset();
    ASSERT_EQ(Host::LoadApplication(HX_BINARY_DIR "/out/libormesa.so"), RTNORM) << Host::Transcript();
    const std::string file = std::string(HX_BINARY_DIR "/dpx_") + std::to_string(::getpid()) + ".om";
    {
        std::ofstream out(file);
        for (const double x : {0.0, 10.0, 20.0, 30.0})
            for (const double y : {0.0, 10.0, 20.0, 30.0}) out << x << ' ' << y << ' ' << Plane(x, y) << '\n';
    }
    ASSERT_EQ(Host::Call("(OMI_OML \"" + file + "\" \"SITE\")"), "16.0") << Host::Transcript();
    std::remove(file.c_str());
    Host::Call("(OMI_TIN 0 \"3\" \"A\" \"SITE\")");
    // The answer: the node count, then (x y z label) per node, from A ("L") through B ("C") to
    // C ("R").
    const std::string crossing = Host::Call("(OMI_DPXNG 5 5 15 25 25 5 \"SITE\")");
    const size_t nodes = std::count(crossing.begin(), crossing.end(), '(') - 1;
    EXPECT_EQ(crossing.rfind("(" + std::to_string(nodes) + ".0 (5.0 5.0 101.25 76) ", 0), 0u) << crossing;
    EXPECT_NE(crossing.find(" (15.0 25.0 101.25 67) "), std::string::npos) << crossing;
    EXPECT_NE(crossing.find(" (25.0 5.0 111.25 82))"), std::string::npos) << crossing;
    EXPECT_GT(nodes, 3u);
    // Off the surface: the section answer leaves those nodes out, and counts only the rest.
    const std::string section = Host::Call("(OMI_DPXSEC 5 5 40 15 25 28 0 \"SITE\")");
    EXPECT_EQ(section.rfind("(", 0), 0u) << section;
    EXPECT_EQ(section.find("88)"), std::string::npos) << section;  // no "X"
    EXPECT_NE(section.find(" 67)"), std::string::npos) << section;  // the "C" at B is kept
    for (const char* call : {"(OMI_DPXNG)", "(OMI_DPXNG 1 2 3 4 5)", "(OMI_DPXNG 5 5 15 25 (list 1) 5)",
                             "(OMI_DPXNG 5 5 15 25 25 5 \"NOSUCH\")", "(OMI_DPXNG 5 5 15 25 25 5 7)",
                             "(OMI_DPXNG 50 50 60 60 70 50 \"SITE\")", "(OMI_DPXSEC 5 5 15 25 25 5)",
                             "(OMI_DPXSEC 5 5 15 25 25 5 \"SITE\")", "(OMI_DPXNG 5 5 15 25 25 5)"})
        EXPECT_EQ(Host::Call(call), "nil") << call;
    // Without a name the working surface "." is probed (it is empty: no extent to drape).
    EXPECT_NE(Host::Transcript().find("no extent"), std::string::npos) << Host::Transcript();

    hxdb::Vectors().history.clear();
    Host::Feed({"DPXNG", "5,5", "15,25", "25,5", "SITE"});
    Host::RunUntilIdle();
    EXPECT_NE(Host::Transcript().find("Node Listing:\n 0) 5.00, 5.00, 101.25, L\n"), std::string::npos) << Host::Transcript();
    EXPECT_NE(Host::Transcript().find(" " + std::to_string(nodes - 1) + ") 25.00, 5.00, 111.25, R\n"), std::string::npos)
        << Host::Transcript();
    EXPECT_EQ(hxdb::Vectors().history.size(), nodes - 1);
    hxdb::Vectors().history.clear();
    Host::Feed({"DPXSEC", "5,5", "40,15", "25,28", "SITE"});
    Host::RunUntilIdle();
    EXPECT_NE(Host::Transcript().find(") 40.00, 15.00, NAN, C\n"), std::string::npos) << Host::Transcript();
    for (const hxdb::TempVector& v : hxdb::Vectors().history) {
        EXPECT_LT(v.from[0], 30.0 + 1e-9);
        EXPECT_LT(v.to[0], 30.0 + 1e-9);
        EXPECT_EQ(v.color, 2);
    }
    EXPECT_GT(hxdb::Vectors().history.size(), 5u);
    // Cancelled prompts and a surface that does not exist: nothing listed.
    const auto listings = [] {
        size_t n = 0;
        for (size_t at = 0; (at = Host::Transcript().find("Node Listing:", at)) != std::string::npos; ++at) ++n;
        return n;
    };
    const size_t before = listings();
    Host::Feed({"DPXNG", "5,5"});
    Host::RunUntilIdle();
    Host::Feed({"DPXSEC", "5,5", "15,25", "25,5", "NOSUCH"});
    Host::RunUntilIdle();
    EXPECT_EQ(listings(), before) << Host::Transcript();
    EXPECT_EQ(Host::Transcript().find("nknown"), std::string::npos) << Host::Transcript();
    EXPECT_EQ(Host::Transcript().find("not available"), std::string::npos) << Host::Transcript();
    Host::Reset();
}

}  // namespace
