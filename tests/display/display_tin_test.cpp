// The TIN prepared for display and the polygon prepared as a boundary: a surface with survey
// points and a grid keeps its points (the grid's nodes are triangulated in a record apart),
// a grid-only surface takes the nodes, flat point sets get a raised top, the interpolation
// options are as before, and polygons are cleaned and oriented without touching the active
// boundary, against shapely on the vertices that sit beside the ring's wrap-around.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "../modelling/grid_fixture.h"
#include "contour_fixture.h"
#include "ormesa/display_tin.h"
#include "ormesa/grid.h"
#include "ormesa/options.h"

namespace {

class DisplayTinPrep : public gridfix::SurfaceTest {};

// A 4 x 3 cell grid at (10, 20) with 1 x 2 cells, z = x + y, one blank node.
void GiveGrid(SurfaceRecord* s) {
    s->CCount[0] = 4;
    s->CCount[1] = 3;
    s->CSize[0] = 1;
    s->CSize[1] = 2;
    s->Gextents[0] = 10, s->Gextents[1] = 20, s->Gextents[3] = 14, s->Gextents[4] = 26;
    s->Grid = static_cast<float*>(std::malloc(20 * sizeof(float)));
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 5; ++j) s->Grid[i * 5 + j] = static_cast<float>(10 + j + 20 + 2 * i);
    s->Grid[7] = GridNull;
}

TEST_F(DisplayTinPrep, SurveyPointsSurviveAGridTin) {
    SurfaceRecord* s = &WorkingSurface;
    CurrentSurface = s;
    const std::vector<double> survey = {0, 0, 1, 5, 0, 2, 0, 5, 3, 5, 5, 4, 2, 3, 7};
    s->Points = static_cast<double*>(std::malloc(survey.size() * sizeof(double)));
    std::memcpy(s->Points, survey.data(), survey.size() * sizeof(double));
    s->PointCount = s->PCount = 5;
    GiveGrid(s);
    dorder = 0;
    border = 1;
    SurfaceRecord* shown = nullptr;
    ASSERT_EQ(RebuildDisplayTin(s, 1, 2, &shown), 0);
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(shown, s);
    EXPECT_EQ(shown->PCount, 19u);
    EXPECT_NE(shown->TinRunEnds, nullptr);
    // The surface's own points are untouched and it has no TIN of the grid's nodes.
    ASSERT_EQ(s->PointCount, 5u);
    EXPECT_EQ(std::memcmp(s->Points, survey.data(), survey.size() * sizeof(double)), 0);
    EXPECT_EQ(s->TinRunEnds, nullptr);
    EXPECT_EQ(CurrentSurface, s);
    EXPECT_EQ(dorder, 0);
    EXPECT_EQ(border, 1);
    for (uint32_t k = 0; k < shown->PCount; ++k) EXPECT_EQ(shown->Points[3 * k + 2], shown->Points[3 * k] + shown->Points[3 * k + 1]);
    FreeDisplayTinRecord(shown, s);
    FreeDisplayTinRecord(s, s);  // the surface itself is never freed
    EXPECT_EQ(s->PointCount, 5u);
}

TEST_F(DisplayTinPrep, GridOnlySurfaceTakesTheNodes) {
    SurfaceRecord* s = &WorkingSurface;
    GiveGrid(s);
    SurfaceRecord* shown = nullptr;
    ASSERT_EQ(RebuildDisplayTin(s, 1, 0, &shown), 0);
    EXPECT_EQ(shown, s);
    EXPECT_EQ(s->PCount, 19u);
    EXPECT_NE(s->TinRunEnds, nullptr);
    // No grid, or too few nodes: no TIN.
    FreeSurfaceData(s);
    EXPECT_EQ(RebuildDisplayTin(s, 1, 0, &shown), 1);
    GiveGrid(s);
    for (int k = 2; k < 20; ++k) s->Grid[k] = GridNull;
    EXPECT_EQ(RebuildDisplayTin(s, 1, 0, &shown), 1);
    EXPECT_EQ(shown, nullptr);
}

TEST_F(DisplayTinPrep, FlatPointSetsGetARaisedTop) {
    struct Case {
        double z, top;
    };
    for (const Case& c : {Case{8, 9}, Case{0, 1}, Case{-8, -9}}) {
        SurfaceRecord* s = &WorkingSurface;
        FreeSurfaceData(s);
        const std::vector<double> pts = {0, 0, c.z, 4, 0, c.z, 0, 4, c.z, 4, 4, c.z};
        s->Points = static_cast<double*>(std::malloc(pts.size() * sizeof(double)));
        std::memcpy(s->Points, pts.data(), pts.size() * sizeof(double));
        s->PointCount = s->PCount = 4;
        SurfaceRecord* shown = nullptr;
        ASSERT_EQ(RebuildDisplayTin(s, 0, 0, &shown), 0) << c.z;
        EXPECT_EQ(shown, s);
        EXPECT_EQ(s->Pextents[5], c.top) << c.z;
    }
    FreeSurfaceData(&WorkingSurface);
    SurfaceRecord* shown = nullptr;
    EXPECT_EQ(RebuildDisplayTin(&WorkingSurface, 0, 0, &shown), 1);
    EXPECT_EQ(RebuildDisplayTin(nullptr, 0, 0, &shown), 1);
}

// A polygon record of the closed chain (the first vertex repeated at the end).
BoundaryPolygonRecord Chain(std::vector<double> v) {
    v.insert(v.end(), v.begin(), v.begin() + 3);
    BoundaryPolygonRecord p{};
    p.Count = static_cast<int32_t>(v.size() / 3);
    p.Word = 5;
    p.Vertices = static_cast<double*>(std::malloc(v.size() * sizeof(double)));
    std::memcpy(p.Vertices, v.data(), v.size() * sizeof(double));
    return p;
}

TEST_F(DisplayTinPrep, LoadPointListCleansAndOrients) {
    // The active boundary stays as it is.
    BoundaryPolygonRecord& active = ActiveBoundary.BoundaryPolygon;
    ASSERT_EQ(AppendBoundaryVertex(100, 100, 0), 0);
    const BoundaryPolygonRecord kept = active;
    struct Case {
        std::vector<double> v;
        int32_t count;
        bool convex;
        std::vector<double> firstTwo;  // x, y of vertices 0 and 1 afterwards
    };
    const Case cases[] = {
        // A clockwise square with a midpoint on one side: the midpoint goes, the order turns.
        {{0, 0, 0, 0, 4, 0, 0, 8, 0, 8, 8, 0, 8, 0, 0}, 4, true, {8, 0, 8, 8}},
        // An L: not convex, the order stays.
        {{0, 0, 0, 4, 0, 0, 4, 2, 0, 2, 2, 0, 2, 4, 0, 0, 4, 0}, 6, false, {0, 0, 4, 0}},
        // Three collinear vertices: nothing is left.
        {{0, 0, 0, 1, 1, 0, 2, 2, 0}, 0, false, {}},
    };
    for (const Case& c : cases) {
        BoundaryPolygonRecord p = Chain(c.v);
        ASSERT_EQ(LoadPointList(&p), 0);
        EXPECT_EQ(p.Count, c.count);
        EXPECT_EQ((p.Word & PolygonConvexBit) != 0, c.convex);
        EXPECT_EQ(p.Word & 7u, 5u);
        EXPECT_EQ(ActiveBoundary.BoundaryClip, c.count ? 1 : 0);
        for (size_t k = 0; k < c.firstTwo.size(); k += 2) {
            EXPECT_EQ(p.Vertices[3 * (k / 2)], c.firstTwo[k]) << c.count;
            EXPECT_EQ(p.Vertices[3 * (k / 2) + 1], c.firstTwo[k + 1]) << c.count;
        }
        EXPECT_EQ(active.Vertices, kept.Vertices);
        EXPECT_EQ(active.Count, kept.Count);
        std::free(p.Vertices);
    }
    // The square's extents describe the polygon.
    BoundaryPolygonRecord p = Chain(cases[0].v);
    ASSERT_EQ(LoadPointList(&p), 0);
    EXPECT_EQ(ActiveBoundary.BoundaryExtents[2], 8);
    std::free(p.Vertices);
    FreeBoundaryPolygon();
}

std::string Numbers(const double* v, int32_t count, int stride) {
    std::ostringstream s;
    s.precision(17);
    for (int32_t k = 0; k < count; ++k) s << v[stride * k] << ' ' << v[stride * k + 1] << ' ';
    return s.str();
}

TEST_F(DisplayTinPrep, LoadPointListAgreesWithShapely) {
    if (!contourtest::HavePython("shapely")) GTEST_SKIP() << "python3-shapely is not installed";
    struct Case {
        const char* why;
        std::vector<double> v;  // x, y, bulge
    };
    const Case cases[] = {
        {"a square whose vertex 0 is the midpoint of its bottom side", {4, 0, 0, 8, 0, 0, 8, 8, 0, 0, 8, 0, 0, 0, 0}},
        {"the same square clockwise", {4, 0, 0, 0, 0, 0, 0, 8, 0, 8, 8, 0, 8, 0, 0}},
        {"vertex 1 between two straight edges", {0, 0, 0, 4, 0, 0, 8, 0, 0, 8, 8, 0, 0, 8, 0}},
        {"vertices 0 and 1 both on the bottom side", {2, 0, 0, 4, 0, 0, 6, 0, 0, 6, 6, 0, 0, 6, 0, 0, 0, 0}},
        {"the last vertex on the closing side", {0, 0, 0, 6, 0, 0, 6, 6, 0, 0, 6, 0, 0, 3, 0}},
        {"a clockwise L whose last vertex is on its bottom", {0, 0, 0, 0, 4, 0, 2, 4, 0, 2, 2, 0, 4, 2, 0, 4, 0, 0, 2, 0, 0}},
        {"a concave arrow", {0, 0, 0, 10, 0, 0, 10, 3, 0, 5, 1.5, 0, 0, 3, 0}},
        {"a clockwise pentagon with a repeated vertex", {0, 0, 0, 0, 5, 0, 0, 5, 0, 4, 7, 0, 8, 5, 0, 6, 0, 0}},
        {"two vertices on the top side", {0, 0, 0, 9, 0, 0, 9, 3, 0, 6, 3, 0, 3, 3, 0, 0, 3, 0}},
        {"a slanted side with a vertex on it", {0, 0, 0, 3, 1, 0, 6, 2, 0, 6, 6, 0, 0, 6, 0}},
        {"three collinear vertices", {0, 0, 0, 1, 1, 0, 2, 2, 0}},
    };
    std::string args;
    for (const Case& c : cases) {
        BoundaryPolygonRecord p = Chain(c.v);
        ActiveBoundary.BoundaryTolerance = 0;
        ASSERT_EQ(LoadPointList(&p), 0) << c.why;
        // Behind the last vertex: copies of vertices 0 and 1 as they now stand.
        for (int k = 0; k < 2 && p.Count >= 2; ++k)
            EXPECT_EQ(std::memcmp(p.Vertices + 3 * (p.Count + k), p.Vertices + 3 * k, 3 * sizeof(double)), 0)
                << c.why << ": copy of vertex " << k;
        const double* e = ActiveBoundary.BoundaryExtents;
        std::ostringstream text;
        text.precision(17);
        text << Numbers(c.v.data(), static_cast<int32_t>(c.v.size() / 3), 3) << ';' << Numbers(p.Vertices, p.Count, 3) << ';'
             << ((p.Word & PolygonConvexBit) ? 1 : 0) << ';' << e[0] << ' ' << e[1] << ' ' << e[2] << ' ' << e[3] << ';'
             << ActiveBoundary.BoundaryTolerance << ' ' << curvefac;
        args += " '" + text.str() + "'";
        EXPECT_EQ(ActiveBoundary.BoundaryClip, p.Count ? 1 : 0) << c.why;
        std::free(p.Vertices);
    }
    std::istringstream out(contourtest::RunPython("polygon_oracle.py", args));
    for (const Case& c : cases) {
        std::string line;
        ASSERT_TRUE(std::getline(out, line)) << c.why;
        EXPECT_EQ(line, "ok") << c.why;
    }
}

}  // namespace
