// TIN contours against matplotlib's tricontour on the same triangles, the edge cases of one
// triangle and of a peak point, and a levels file that goes down (codes cleared).
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "contour_fixture.h"
#include "ormesa/tin.h"

using namespace contourtest;

namespace {

class TinContours : public HostFixture {
protected:
    // The pointer to the previous points is overwritten, so a test that calls this twice has to
    // free the surfaces in between.
    void MakePoints(const std::vector<std::array<double, 3>>& pts) {
        SurfaceRecord* s = &WorkingSurface;
        CurrentSurface = s;
        s->Points = static_cast<double*>(std::malloc(sizeof(double) * 3 * pts.size()));
        for (size_t k = 0; k < pts.size(); ++k) std::memcpy(s->Points + 3 * k, pts[k].data(), 3 * sizeof(double));
        s->PointCount = s->PCount = static_cast<uint32_t>(pts.size());
        ASSERT_EQ(BuildTin(), TIN_COMPLETE);
        UpdateSurfaceExtents(s);
    }
    // The file holds the two counts, the points, the triangles as point indices and one line of
    // levels. The triangles are collected first because their number stands in the first line.
    std::string WriteTin(const std::vector<double>& lvls) {
        const SurfaceRecord* s = &WorkingSurface;
        const TinView tin{s->TinRunEnds, s->TinNeighbours, s->PCount};
        std::vector<std::array<uint32_t, 3>> tris;
        tin.ForEachTriangle([&](uint32_t i, uint32_t a, uint32_t b) { tris.push_back({i, a, b}); });
        const std::string path = std::string(HX_BINARY_DIR "/display_tin_oracle_") + std::to_string(::getpid()) + ".txt";
        std::ofstream out(path);
        // 17 significant digits bring every double back unchanged, so the script works on the same
        // coordinates and levels.
        out.precision(17);
        out << s->PCount << ' ' << tris.size() << '\n';
        for (uint32_t k = 0; k < s->PCount; ++k)
            out << s->Points[3 * k] << ' ' << s->Points[3 * k + 1] << ' ' << s->Points[3 * k + 2] << '\n';
        for (const auto& t : tris) out << t[0] << ' ' << t[1] << ' ' << t[2] << '\n';
        for (double l : lvls) out << l << ' ';
        out << '\n';
        return path;
    }
};

TEST_F(TinContours, RandomTerrainMatchesTricontour) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0, 100);
    std::vector<std::array<double, 3>> pts;
    for (int k = 0; k < 1500; ++k) {
        const double x = u(rng), y = u(rng);
        pts.push_back({x, y, 20 * std::sin(x / 17) * std::cos(y / 13) + 0.05 * x + 0.1234567});
    }
    MakePoints(pts);
    cmethod = 0;
    interval = 2.5;
    ContourSurface();
    const std::vector<Line> lines = ReadLines();
    ASSERT_FALSE(lines.empty());
    std::map<double, std::vector<double>> ours;
    for (const Line& l : lines) {
        for (const auto& p : l.points) ASSERT_EQ(p[2], l.points[0][2]);
        // The exact level is the key, which works only because the vertices of a polyline share
        // one z, as asserted just above.
        ours[l.points[0][2]].push_back(l.Length());
    }
    if (!HavePython("matplotlib")) GTEST_SKIP() << "python3-matplotlib is not installed";
    std::vector<double> lvls;
    // The lengths are sorted because the two programs need not find the polylines of a level in
    // the same order. The map hands out the levels in ascending order.
    for (auto& [level, v] : ours) lvls.push_back(level), std::sort(v.begin(), v.end());
    std::istringstream in(RunPython("tin_oracle.py", WriteTin(lvls)));
    std::string row;
    size_t rows = 0;
    while (std::getline(in, row)) {
        std::istringstream r(row);
        double level;
        size_t count;
        r >> level >> count;
        std::vector<double> theirs;
        for (double x; r >> x;) theirs.push_back(x);
        // A level that does not read back to the identical double finds an empty list here, and
        // the count check then fails.
        const std::vector<double>& mine = ours[level];
        ASSERT_EQ(mine.size(), count) << "level " << level;
        // The tolerance is relative plus absolute: a length of 200 may differ by 2.01e-7, and one
        // near zero still has 1e-9.
        for (size_t k = 0; k < count; ++k) EXPECT_NEAR(mine[k], theirs[k], 1e-9 * theirs[k] + 1e-9);
        ++rows;
    }
    EXPECT_EQ(rows, lvls.size());
}

TEST_F(TinContours, SingleTriangleAndPeakPoint) {
    MakePoints({{{0, 0, 0}, {4, 0, 1.5}, {0, 4, 1.5}}});
    // Level 1 lies two thirds of the way from 0 to 1.5, so the line runs from about (2.667, 0) to
    // (0, 2.667).
    interval = 1;  // level 0 has nothing below it; level 1 crosses two hull edges
    cmethod = 0;
    ContourSurface();
    std::vector<Line> lines = ReadLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].flags, 8);
    EXPECT_EQ(lines[0].points.size(), 2u);

    // The first half's records and surface must go, or its line would be counted again. cmethod
    // keeps the 0 set above.
    hxtest::Host::Reset();
    FreeAllSurfaces();
    MakePoints({{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {5, 5, 3}, {5, 0, 0}, {10, 5, 0}, {5, 10, 0}, {0, 5, 0}}});
    interval = 2;
    ContourSurface();
    lines = ReadLines();
    ASSERT_EQ(lines.size(), 1u);  // level 2 around the peak
    EXPECT_EQ(lines[0].flags, 1);
    const SurfaceRecord* s = &WorkingSurface;
    const TinView tin{s->TinRunEnds, s->TinNeighbours, s->PCount};
    uint32_t peak = 0, degree = 0;
    while (s->Points[3 * peak + 2] != 3) ++peak;
    // The degree is counted, not fixed: each corner square, such as (5,0), (10,0), (10,5), (5,5),
    // has four points on one circle, so its diagonal may run either way and the peak has 4 to 8
    // neighbours.
    for (uint32_t q = 0; q < s->PCount; ++q) degree += tin.HasEdge(peak, q);
    EXPECT_EQ(lines[0].points.size(), degree);  // one vertex per triangle around the peak
}

TEST_F(TinContours, LevelsFileGoingDownClearsTheCodes) {
    std::vector<std::array<double, 3>> pts;
    for (int j = 0; j <= 10; ++j)
        for (int i = 0; i <= 10; ++i) pts.push_back({i * 1.0, j * 1.0, i * 3.0 + j * 0.1 + 0.05});
    MakePoints(pts);
    const std::string file = std::string(HX_BINARY_DIR "/display_tin_levels_") + std::to_string(::getpid()) + ".txt";
    std::ofstream(file) << "30 10 20\n";
    std::snprintf(elevfile, sizeof elevfile, "%s", file.c_str());
    cmethod = 0;
    // The flag is cleared after the TIN is built, so that finding it set at the end could only
    // come from contouring.
    WorkingSurface.Flags &= ~SURF_MODIFIED;
    ContourSurface();
    std::vector<double> got;
    for (const Line& l : ReadLines()) {
        got.push_back(l.points[0][2]);
        for (const auto& p : l.points) EXPECT_NEAR(p[0] * 3 + p[1] * 0.1 + 0.05, p[2], 1e-9);
    }
    // There is one entry per polyline, so this demands a single line for each level as well as the
    // order of the file.
    EXPECT_EQ(got, (std::vector<double>{30, 10, 20}));
    EXPECT_FALSE(WorkingSurface.Flags & SURF_MODIFIED);  // contouring leaves the surface unmarked
    elevfile[0] = '\0';
}

}  // namespace
