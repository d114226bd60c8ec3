// Timing of the breakline-honouring TIN: random points with random breaklines of 20
// vertices (1,000 breaklines on 1,000,000 points at full size). Prints one line per run:
// points, breaklines, seconds, final points, breakline vertices, triangles; and the RESULT
// line comparing the full size with a constrained Delaunay triangulation of the same input
// by CGAL (exact predicates, the points as one range and the constraints in one batch; its
// time is that of the triangulation, without reading the input), ours and CGAL in turn,
// three rounds each, medians. The two do not do the same work: ours is a conforming TIN
// (every breakline segment becomes TIN edges by inserting the points where edges cross it,
// the TIN staying Delaunay), CGAL's a constrained one (the segments are forced in as edges,
// only crossing breaklines add points). Usage: break_tin_bench [quick]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_report.h"

#include "ormesa/break_tin.h"
#include "ormesa/breaks.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"

namespace {

// The input of one run, kept for the comparison.
struct Input {
    std::vector<double> points;
    std::vector<std::vector<double>> lines;
};

Input MakeInput(size_t points, size_t lines, unsigned seed) {
    const double scale = 10000;
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(0, scale), step(-scale / 40, scale / 40);
    Input in;
    in.points.resize(3 * points);
    for (size_t i = 0; i < points; ++i)
        in.points[3 * i] = u(rng), in.points[3 * i + 1] = u(rng), in.points[3 * i + 2] = u(rng) / 100;
    in.lines.resize(lines);
    for (auto& l : in.lines) {
        double x = u(rng), y = u(rng);
        for (int k = 0; k < 20; ++k) {
            l.insert(l.end(), {x, y, u(rng) / 100});
            const double sx = step(rng), sy = step(rng);
            x += x + sx > 0 && x + sx < scale ? sx : -sx;
            y += y + sy > 0 && y + sy < scale ? sy : -sy;
        }
    }
    return in;
}

double Run(const Input& in) {
    SurfaceRecord* s = &WorkingSurface;
    FreeSurfaceData(s);
    CurrentSurface = s;
    const size_t points = in.points.size() / 3;
    s->Points = static_cast<double*>(std::malloc(in.points.size() * sizeof(double)));
    std::memcpy(s->Points, in.points.data(), in.points.size() * sizeof(double));
    s->PointCount = s->PCount = static_cast<uint32_t>(points);
    UpdateSurfaceExtents(s);
    FreeBreakStore();
    for (const auto& l : in.lines) {
        BeginBreak(0);
        for (size_t k = 0; k < l.size(); k += 3) AddBreakVertex(&l[k]);
    }
    const auto t0 = std::chrono::steady_clock::now();
    const int result = BuildBreakTin();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%8zu points %5zu breaklines  %7.3f s  result %d  %8u points  %7u breakline vertices  %8u triangles\n",
                points, in.lines.size(), seconds, result, s->PCount, s->BreakVertexCount, s->TriangleCount);
    FreeSurfaceData(s);
    return seconds;
}

// Writes the input for the comparison program: n, n lines "x y z", m, m lines "k i0 ...".
void WriteInput(const Input& in, const std::string& file) {
    {
        std::ofstream f(file);
        f.precision(17);
        size_t total = in.points.size() / 3;
        for (const auto& l : in.lines) total += l.size() / 3;
        f << total << '\n';
        for (size_t i = 0; i < in.points.size(); i += 3)
            f << in.points[i] << ' ' << in.points[i + 1] << ' ' << in.points[i + 2] << '\n';
        for (const auto& l : in.lines)
            for (size_t k = 0; k < l.size(); k += 3) f << l[k] << ' ' << l[k + 1] << ' ' << l[k + 2] << '\n';
        f << in.lines.size() << '\n';
        size_t id = in.points.size() / 3;
        for (const auto& l : in.lines) {
            f << l.size() / 3;
            for (size_t k = 0; k < l.size(); k += 3) f << ' ' << id++;
            f << '\n';
        }
    }
}

// The constrained triangulation of the input file by the comparison program.
bench::ToolRun RunCgal(const std::string& file) {
#ifdef HX_CGAL_CDT
    return bench::RunTool(std::string(HX_CGAL_CDT) + " '" + file + "'");
#else
    (void)file;
    return {};
#endif
}

}  // namespace

int main(int argc, char** argv) {
    ResetOptions();
    verbose = 0;
    const bool quick = argc > 1 && std::strcmp(argv[1], "quick") == 0;
    Run(MakeInput(100000, 100, 1));
    if (quick) return 0;
    const Input full = MakeInput(1000000, 1000, 2);
    const auto dir = bench::ScratchDir("break_tin_bench");
    const std::string file = (dir / "input.txt").string();
    WriteInput(full, file);
    bench::PairedResult(
        "break_tin_1m_1000x20", 3, "CGAL-CDT", [&] { return Run(full); }, [&] { return RunCgal(file); },
        [](const bench::ToolRun& run) { return std::atof(run.firstLine.c_str()); });
    std::filesystem::remove_all(dir);
    return 0;
}
