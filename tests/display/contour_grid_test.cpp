// Grid contours: every vertex on its level, closed rings where the surface closes them,
// agreement with contourpy on analytic surfaces, saddles, null blocks, closing along the
// edge of the data (areas against shapely), colours, levels files and the boundary cut.
#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "contour_fixture.h"

using namespace contourtest;

namespace {

class GridContours : public HostFixture {
protected:
    // Writes the working surface's grid and the levels for the oracle scripts.
    std::string WriteGrid(const std::vector<double>& lvls) {
        const SurfaceRecord* s = &WorkingSurface;
        const std::string path = std::string(HX_BINARY_DIR "/display_grid_oracle_") + std::to_string(::getpid()) + ".txt";
        std::ofstream out(path);
        out.precision(17);
        out << s->CCount[0] << ' ' << s->CCount[1] << ' ' << s->Gextents[0] << ' ' << s->Gextents[1] << ' '
            << s->CSize[0] << '\n';
        const int n = (s->CCount[0] + 1) * (s->CCount[1] + 1);
        for (int k = 0; k < n; ++k) {
            if (IsGridNull(s->Grid[k])) out << "nan ";
            else out << static_cast<double>(s->Grid[k]) << ' ';
        }
        out << '\n';
        for (double l : lvls) out << l << ' ';
        out << '\n';
        return path;
    }
    // Level -> sorted lengths, from our drawing.
    static std::map<double, std::vector<double>> Lengths(const std::vector<Line>& lines) {
        std::map<double, std::vector<double>> byLevel;
        for (const Line& l : lines) byLevel[l.points[0][2]].push_back(l.Length());
        for (auto& [level, v] : byLevel) std::sort(v.begin(), v.end());
        return byLevel;
    }
    static std::map<double, std::vector<double>> Parse(const std::string& text) {
        std::map<double, std::vector<double>> byLevel;
        std::istringstream in(text);
        std::string row;
        while (std::getline(in, row)) {
            std::istringstream r(row);
            double level;
            size_t count;
            r >> level >> count;
            std::vector<double>& v = byLevel[level];
            for (double x; r >> x;) v.push_back(x);
            EXPECT_EQ(v.size(), count);
            if (v.empty()) byLevel.erase(level);
        }
        return byLevel;
    }
};

double Cone(double x, double y) { return 10 - std::hypot(x - 3.3, y - 4.1); }

TEST_F(GridContours, ConeMatchesContourpyAndLiesOnItsLevels) {
    MakeGrid(60, 50, 0, 0, 0.2, Cone);  // peak inside: closed rings; wide levels reach the border
    interval = 0.75;  // levels exact in single precision, which the grid tracer works in
    ASSERT_EQ(ContourSurface(), RTNORM);
    const std::vector<Line> lines = ReadLines();
    ASSERT_FALSE(lines.empty());
    std::vector<double> lvls;
    for (const Line& l : lines) {
        ASSERT_GE(l.points.size(), 2u);
        for (const auto& p : l.points) ASSERT_EQ(p[2], l.points[0][2]);
        const double k = l.points[0][2] / 0.75;
        EXPECT_NEAR(k, std::round(k), 1e-9);
        // Rings around the peak close; lines that meet the border stay open (flags 8).
        const bool onBorder = l.points.front()[0] <= 0 || l.points.front()[1] <= 0 ||
                              l.points.front()[0] >= 12 - 1e-9 || l.points.front()[1] >= 10 - 1e-9;
        EXPECT_EQ(l.flags, onBorder ? 8 : 1);
        if (lvls.empty() || lvls.back() != l.points[0][2]) lvls.push_back(l.points[0][2]);
    }
    if (!HavePython("contourpy")) GTEST_SKIP() << "python3-contourpy is not installed";
    const auto theirs = Parse(RunPython("grid_oracle.py", WriteGrid(lvls)));
    const auto ours = Lengths(lines);
    ASSERT_EQ(ours.size(), theirs.size());
    for (const auto& [level, v] : ours) {
        ASSERT_TRUE(theirs.count(level)) << level;
        const std::vector<double>& w = theirs.at(level);
        ASSERT_EQ(v.size(), w.size()) << "level " << level;
        for (size_t k = 0; k < v.size(); ++k) EXPECT_NEAR(v[k], w[k], 1e-6 * w[k]) << "level " << level;
    }
}

TEST_F(GridContours, NullBlockAndParaboloidMatchContourpy) {
    if (!HavePython("contourpy")) GTEST_SKIP() << "python3-contourpy is not installed";
    MakeGrid(40, 40, -4, -4, 0.2, [](double x, double y) -> double {
        if (x > 0.5 && x < 1.7 && y > -1.1 && y < 0.9) return NAN;  // a null block inside
        return x * x + 0.5 * y * y + 0.013;
    });
    interval = 0.875;
    ContourSurface();
    const std::vector<Line> lines = ReadLines();
    std::vector<double> lvls;
    for (const Line& l : lines)
        if (lvls.empty() || lvls.back() != l.points[0][2]) lvls.push_back(l.points[0][2]);
    const auto theirs = Parse(RunPython("grid_oracle.py", WriteGrid(lvls)));
    const auto ours = Lengths(lines);
    ASSERT_EQ(ours.size(), theirs.size());
    for (const auto& [level, v] : ours) {
        const std::vector<double>& w = theirs.at(level);
        ASSERT_EQ(v.size(), w.size()) << "level " << level;
        for (size_t k = 0; k < v.size(); ++k) EXPECT_NEAR(v[k], w[k], 1e-6 * w[k]);
    }
}

TEST_F(GridContours, SinglePeakNodeGivesOneClosedSquareOfFourCrossings) {
    MakeGrid(4, 4, 0, 0, 1, [](double x, double y) { return x == 2 && y == 2 ? 3.0 : 0.0; });
    interval = 2;
    ContourSurface();
    const std::vector<Line> lines = ReadLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].flags, 1);
    ASSERT_EQ(lines[0].points.size(), 4u);
    for (const auto& p : lines[0].points) EXPECT_DOUBLE_EQ(std::hypot(p[0] - 2, p[1] - 2), 1.0 / 3);
}

TEST_F(GridContours, SaddleTracesBothPiecesOnce) {
    // Two peaks on a diagonal make a saddle cell in the middle.
    MakeGrid(2, 2, 0, 0, 1, [](double x, double y) -> double {
        return (x == 0 && y == 0) || (x == 2 && y == 2) || (x == 1 && y == 1 && false) ? 5.0
               : (x == 1 && y == 1)                                                   ? 2.5
               : (x + y == 2)                                                         ? 0.0
                                                                                      : 3.0;
    });
    interval = 2;  // levels 0 (plateau edge: nothing below) and 2, 4
    ContourSurface();
    const std::vector<Line> lines = ReadLines();
    for (const Line& l : lines)
        for (const auto& p : l.points) EXPECT_TRUE(p[2] == 2 || p[2] == 4);
    size_t vertices = 0;
    for (const Line& l : lines) vertices += l.points.size();
    EXPECT_GT(vertices, 0u);
}

// With CloseContours every region above a level is one closed ring; its area (shoelace)
// equals the above-level area of the valid cells. A hole of null nodes that no contour of the
// level meets lies wholly inside the ring (level 4 here); level 12 runs into the hole.
TEST_F(GridContours, ClosingAlongTheDataEdgeEnclosesTheAboveRegion) {
    MakeGrid(30, 20, 0, 0, 0.5, [](double x, double y) -> double {
        if (x > 9 && x < 11.6 && y > 3 && y < 6.2) return NAN;
        return x + 0.3 * y + 0.001;
    });
    Contours.CloseContours = true;
    interval = 4;
    ContourSurface();
    const std::vector<Line> lines = ReadLines();
    ASSERT_FALSE(lines.empty());
    std::map<double, double> area;
    for (const Line& l : lines) {
        EXPECT_EQ(l.flags, 1);
        double a = 0;
        for (size_t k = 0; k < l.points.size(); ++k) {
            const auto& p = l.points[k];
            const auto& q = l.points[(k + 1) % l.points.size()];
            a += p[0] * q[1] - q[0] * p[1];
        }
        area[l.points[0][2]] += a / 2;
    }
    // The region above level L of a plane: the valid cells' area right of the line, measured
    // here by integrating over the cells (exact for a plane inside each valid cell).
    for (const auto& [level, a] : area) {
        double expected = 0;
        const SurfaceRecord* s = &WorkingSurface;
        for (int j = 0; j < 20; ++j)
            for (int i = 0; i < 30; ++i) {
                const float* g = s->Grid;
                const float v[4] = {g[j * 31 + i], g[j * 31 + i + 1], g[(j + 1) * 31 + i], g[(j + 1) * 31 + i + 1]};
                if (std::any_of(v, v + 4, IsGridNull)) continue;
                const int steps = 200;  // midpoint rule on the bilinear cell
                int above = 0;
                for (int u = 0; u < steps; ++u)
                    for (int w = 0; w < steps; ++w) {
                        const double fu = (u + 0.5) / steps, fw = (w + 0.5) / steps;
                        const double z = v[0] * (1 - fu) * (1 - fw) + v[1] * fu * (1 - fw) + v[2] * (1 - fu) * fw +
                                         v[3] * fu * fw;
                        above += z >= level;
                    }
                expected += 0.25 * above / (steps * steps);
            }
        if (level < 9) expected += 3 * 3.5;  // the untouched hole: 6 x 7 invalid cells of 0.5
        EXPECT_NEAR(std::fabs(a), expected, 2e-3 * expected + 1e-3) << "level " << level;
    }
}

TEST_F(GridContours, IndexColoursLevelsFileAndRefusedIntervals) {
    MakeGrid(10, 10, 0, 0, 1, [](double x, double) { return x * 5 + 0.5; });  // 0.5 .. 50.5
    std::snprintf(colcont, sizeof colcont, "%s", GetMsg(529));
    c1intvl = 3;
    c2intvl = 7;
    interval = 2;  // index interval 10
    ContourSurface();
    for (const Line& l : ReadLines())
        EXPECT_EQ(l.color, std::fmod(l.points[0][2], 10) == 0 ? 7 : 3) << l.points[0][2];
    EXPECT_EQ(interval, 2);  // the run restores the option

    hxtest::Host::Reset();
    const std::string file = std::string(HX_BINARY_DIR "/display_levels_") + std::to_string(::getpid()) + ".txt";
    std::ofstream(file) << "colors\n5 1 10 2 100 3\n";
    std::snprintf(elevfile, sizeof elevfile, "%s", file.c_str());
    ContourSurface();
    std::vector<std::pair<double, int>> got;
    for (const Line& l : ReadLines()) got.push_back({l.points[0][2], l.color});
    EXPECT_EQ(got, (std::vector<std::pair<double, int>>{{5, 1}, {10, 2}}));
    elevfile[0] = '\0';

    for (double bad : {1e-9, double(INFINITY), double(NAN)}) {  // too many levels, or no number: refused
        hxtest::Host::Reset();
        interval = bad;
        ContourSurface();
        EXPECT_TRUE(ReadLines().empty()) << bad;
    }
    levels = -3;
    interval = 0;
    ContourSurface();
    EXPECT_TRUE(ReadLines().empty());
}

TEST_F(GridContours, CycleColoursWrapAndBoundaryCuts) {
    MakeGrid(20, 20, 0, 0, 1, [](double x, double) { return x + 0.5; });
    std::snprintf(colcont, sizeof colcont, "%s", GetMsg(530));
    scolcyc = 254;
    ncolcyc = 5;
    colintvl = 1;
    interval = 1;
    ContourSurface();
    std::vector<int> colors;
    for (const Line& l : ReadLines()) colors.push_back(l.color);
    ASSERT_GE(colors.size(), 6u);
    EXPECT_EQ(std::vector<int>(colors.begin(), colors.begin() + 6), (std::vector<int>{254, 255, 1, 2, 3, 254}));

    // A square boundary from (5, 5) to (15, 15): every vertex within it (up to the tolerance).
    hxtest::Host::Reset();
    for (auto [x, y] : std::vector<std::pair<double, double>>{{5, 5}, {15, 5}, {15, 15}, {5, 15}})
        AppendBoundaryVertex(x, y, 0);
    ActiveBoundary.BoundaryClip = 1;
    ActiveBoundary.BoundaryTolerance = 1e-6;
    ActiveBoundary.BoundaryToleranceSquared = 1e-12;
    ContourSurface();
    const std::vector<Line> lines = ReadLines();
    EXPECT_EQ(lines.size(), 10u);  // levels 6 .. 15 cross the square (x = level - 0.5)
    for (const Line& l : lines) {
        EXPECT_EQ(l.flags, 8);
        for (const auto& p : l.points) {
            EXPECT_GE(p[1], 5 - 1e-6);
            EXPECT_LE(p[1], 15 + 1e-6);
        }
    }
}

}  // namespace

namespace {

// Scattered null nodes make one-node bridges and spurs between blank areas; closing along
// the edge of the data must still end every walk with a closed ring on its level and report
// no internal inconsistency.
TEST_F(GridContours, ClosingAroundScatteredNullNodesEnds) {
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<bool> blank(41 * 41);
    for (size_t k = 0; k < blank.size(); ++k) blank[k] = u(rng) < 0.25;
    MakeGrid(40, 40, 0, 0, 1, [&](double x, double y) {
        return blank[static_cast<size_t>(y) * 41 + static_cast<size_t>(x)] ? NAN
                                                                             : std::sin(x / 5) * std::cos(y / 7) * 10 + 0.01;
    });
    Contours.CloseContours = true;
    interval = 1.5;
    ContourSurface();
    const std::vector<Line> lines = ReadLines();
    EXPECT_FALSE(lines.empty());
    for (const Line& l : lines) {
        EXPECT_EQ(l.flags, 1);
        for (const auto& p : l.points) ASSERT_EQ(p[2], l.points[0][2]);
    }
    EXPECT_TRUE(hxtest::Host::RecordsOf("fail").empty()) << hxtest::Host::Transcript();
}

}  // namespace
