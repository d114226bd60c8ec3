// The sweep TIN builder on plain arrays: the listed edge cases, degenerate sets checked by
// the invariant checker, the rectangle rule and a partial build.
#include <gtest/gtest.h>

#include <cmath>

#include "tin_fixture.h"

using tinfix::Build;
using tinfix::Built;

namespace {

// Expected outcome for one hand-made point set. Points take three doubles each, and their order
// counts, since each one is joined only to points with lower numbers.
struct SmallCase {
    const char* name;
    std::vector<double> pts;  // already in sweep order
    TinBuildResult result;
    uint32_t triangles;
};

// The expected counts follow from 2n - 2 - h. The collinear run has n = 5 points, all on the hull,
// so 10 - 2 - 5 = 3 triangles; the vertical run has n = h = 4, so 8 - 2 - 4 = 2.
TEST(TinBuild, SmallCasesTable) {
    const SmallCase cases[] = {
        {"three points", {0, 0, 0, 2, 0, 0, 1, 1, 0}, TIN_COMPLETE, 1},
        {"collinear run then one off", {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 1.5, 2, 0}, TIN_COMPLETE, 3},
        {"vertical run then one off", {0, 0, 0, 0, 1, 0, 0, 2, 0, -1, 3, 0}, TIN_COMPLETE, 2},
        {"all on one line", {0, 0, 0, 1, 1, 0, 2, 2, 0, 3, 3, 0}, TIN_COLLINEAR, 0},
        {"two points", {0, 0, 0, 1, 0, 0}, TIN_TOO_FEW, 0},
        // New point on the line through the hull edge (0,0)-(2,1): not joined across it.
        {"point on hull line", {0, 0, 0, 2, 0, 0, 2, 1, 0, 4, 2, 0}, TIN_COMPLETE, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Built b;
        Build(b, c.pts, false, {}, false);
        ASSERT_EQ(b.result, c.result);
        // A failed build must leave the run array null, so there is no TIN to view or check and
        // the case ends here.
        if (c.result != TIN_COMPLETE) {
            EXPECT_EQ(b.arrays.runEnds, nullptr);
            continue;
        }
        EXPECT_EQ(b.arrays.triangleCount, c.triangles);
        const auto r = b.check();
        EXPECT_TRUE(r.ok()) << r.text();
    }
}

// The run of point 2 must read 0, 1 and not 1, 0: consecutive entries a, b of run i form the
// triangle (i, a, b), and (1,1), (0,0), (2,0) turns counter-clockwise.
TEST(TinBuild, ThreePointsListedAtPointTwoCounterClockwise) {
    Built b;
    Build(b, {0, 0, 0, 2, 0, 0, 1, 1, 0}, false, {}, false);
    const TinView v = b.view();
    ASSERT_EQ(v.RunLength(2), 2u);
    EXPECT_EQ(v.Entry(v.RunBegin(2)), 0u);
    EXPECT_EQ(v.Entry(v.RunBegin(2) + 1), 1u);
}

// Points 1 to 3 can only be joined to the point before them, as a line has no triangles. Point 4
// then sees all four, and a run of four entries lists three triangles.
TEST(TinBuild, CollinearRunGivesFanAtFirstOffPoint) {
    Built b;
    Build(b, {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 1.5, 2, 0}, false, {}, false);
    const TinView v = b.view();
    for (uint32_t j = 1; j < 4; ++j) EXPECT_EQ(v.RunLength(j), 1u);
    EXPECT_EQ(v.RunLength(4), 4u);
}

// Rectangle corners in sweep order: (0,0) (2,0) (0,1) (2,1).
TEST(TinBuild, RectangleRuleFollowsLeanLeft) {
    const std::vector<double> rect = {0, 0, 0, 2, 0, 0, 0, 1, 0, 2, 1, 0};
    for (bool lean : {false, true}) {
        SCOPED_TRACE(lean);
        Built b;
        Build(b, rect, lean, {}, false);
        ASSERT_EQ(b.result, TIN_COMPLETE);
        EXPECT_EQ(b.arrays.triangleCount, 2u);
        const TinView v = b.view();
        // leanleft 0: diagonal lower left (0) to upper right (3); on: upper left (2) to
        // lower right (1).
        EXPECT_EQ(v.HasEdge(0, 3), !lean);
        EXPECT_EQ(v.HasEdge(1, 2), lean);
        EXPECT_TRUE(b.check().ok()) << b.check().text();
    }
}

// Both diagonals pass the circle test of the checker, which is zero for cocircular points, so the
// edges have to be tested by name to pin the choice.
TEST(TinBuild, CocircularPointsKeepFirstDiagonal) {
    // A square turned by 45 degrees: cocircular, not an axis-aligned rectangle.
    const std::vector<double> diamond = {0, -1, 0, -1, 0, 0, 1, 0, 0, 0, 1, 0};
    Built b;
    Build(b, diamond, false, {}, false);
    ASSERT_EQ(b.result, TIN_COMPLETE);
    // The first fan joins 0-1-2 through point 2's run; point 3 sees 1 and 2: edge 1-2 stays.
    EXPECT_TRUE(b.view().HasEdge(1, 2));
    EXPECT_FALSE(b.view().HasEdge(0, 3));
    EXPECT_TRUE(b.check().ok());
}

// Inputs with many ties in the orientation and circle tests. No exact edges are expected here,
// only that the checker finds no fault with either lean setting.
TEST(TinBuild, DegenerateSetsKeepInvariants) {
    struct Set {
        const char* name;
        std::vector<double> pts;
    };
    std::vector<Set> sets;
    sets.push_back({"lattice 30x20", tinfix::Lattice(30, 20)});
    sets.push_back({"lattice with survey offset", tinfix::Lattice(25, 25, 0.5, 512345.0)});
    // A single row of 40 points has no triangle until the apex comes. All 41 points are then on
    // the hull, which gives 82 - 2 - 41 = 39 triangles.
    sets.push_back({"lattice 1x... plus apex", [] {
                        auto p = tinfix::Lattice(40, 1);
                        p.insert(p.end(), {20, 5, 0});
                        return p;
                    }()});
    std::vector<double> circle;
    for (int k = 0; k < 64; ++k) {
        const double a = 2 * M_PI * k / 64;
        circle.insert(circle.end(), {std::cos(a) * 100, std::sin(a) * 100, 0});
    }
    // The centre is the one point off the hull: n = 65 and h = 64 give 130 - 2 - 64 = 64
    // triangles.
    circle.insert(circle.end(), {0, 0, 0});
    sets.push_back({"cocircular with centre", circle});
    sets.push_back({"uniform with duplicates", [] {
                        auto p = tinfix::Uniform(500, 7);
                        auto q = p;
                        // The iterators count doubles, so 300 of them repeat the first 100 points.
                        p.insert(p.end(), q.begin(), q.begin() + 300);
                        return p;
                    }()});
    sets.push_back({"uniform scaled small", tinfix::Uniform(2000, 9, 1e-3, 1e5)});
    for (auto& s : sets) {
        for (bool lean : {false, true}) {
            SCOPED_TRACE(std::string(s.name) + (lean ? " leanleft" : ""));
            Built b;
            Build(b, s.pts, lean);
            ASSERT_EQ(b.result, TIN_COMPLETE);
            const auto r = b.check();
            EXPECT_TRUE(r.ok()) << r.text();
        }
    }
}

TEST(TinBuild, LatticeDiagonalsFollowLeanLeft) {
    for (bool lean : {false, true}) {
        Built b;
        Build(b, tinfix::Lattice(5, 4), lean);
        const TinView v = b.view();
        // Point (i, j) is number 5j + i.
        for (uint32_t j = 0; j + 1 < 4; ++j)
            for (uint32_t i = 0; i + 1 < 5; ++i) {
                // In the cell at i = 3, j = 2 the corners are 13, 14, 18 and 19. Lean off must
                // give the edge 13-19, lean on 14-18, and the other diagonal must be absent.
                const uint32_t ll = 5 * j + i, lr = ll + 1, ul = ll + 5, ur = ll + 6;
                EXPECT_EQ(v.HasEdge(ll, ur), !lean);
                EXPECT_EQ(v.HasEdge(lr, ul), lean);
            }
    }
}

// The hook returns true on its 50th call, long before the 400 points are used up, and that makes
// the build partial.
TEST(TinBuild, StopAfterSomeInsertionsLeavesValidPartialTin) {
    struct Counter {
        int left;
    } counter{50};
    TinBuildHooks hooks;
    hooks.context = &counter;
    hooks.afterInsert = [](void* c, long) { return --static_cast<Counter*>(c)->left <= 0; };
    Built b;
    Build(b, tinfix::Uniform(400, 3), false, hooks);
    ASSERT_EQ(b.result, TIN_PARTIAL);
    const TinView v = b.view();
    // Highest point with a non-empty run, taken as the last one inserted. Zero is a fit start
    // because point 0 has no lower neighbour and so an empty run.
    uint32_t last = 0;
    for (uint32_t i = 0; i < b.n(); ++i)
        if (v.RunLength(i)) last = i;
    for (uint32_t i = last + 1; i < b.n(); ++i) EXPECT_EQ(v.RunBegin(i), v.RunEnd(i));
    // A run of k entries lists k - 1 triangles. Summed over points 1 to last, that is all entries
    // less one per point: run lengths 0, 1, 2 give 3 - 2 = 1 triangle.
    EXPECT_EQ(b.arrays.triangleCount, v.RunEnd(last) - last);
    // The inserted points alone form a complete TIN.
    const auto r = tincheck::Check(b.pts.data(), TinView{v.runEnds, v.neighbours, last + 1},
                                   b.arrays.triangleCount, true, true);
    EXPECT_TRUE(r.ok()) << r.text();
}

// Looks across the side opposite each triangle's highest vertex. The point found there must close
// another listed triangle on the same side, not lead back to the triangle it started from.
TEST(TinBuild, FarVertexAccessorMatchesTriangles) {
    Built b;
    Build(b, tinfix::Uniform(300, 11));
    const TinView v = b.view();
    const auto tris = tincheck::TriangleSet(v);
    v.ForEachTriangle([&](uint32_t i, uint32_t a, uint32_t c) {
        const uint32_t far = v.FarVertex(a, c);
        // With no vertex there is no triple to look up. The return leaves only the lambda, and the
        // walk goes on to the next triangle.
        if (far == kNoVertex) return;
        std::array<uint32_t, 3> t{a, c, far};
        std::sort(t.begin(), t.end());
        EXPECT_TRUE(tris.count(t)) << i;
        EXPECT_NE(far, i);
    });
}

}  // namespace
