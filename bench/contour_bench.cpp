// Benchmark of contouring: a 4000 x 4000 grid at 50 levels, smooth and noisy, traced into
// host POLYLINE entities (and, for the split, with no output), timed beside gdal_contour on
// the same grid in the same run (skipped when gdal_contour is absent); then a TIN of
// 1,000,000 random points at 50 levels.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>
#include <array>

#include "bench_report.h"
#include "host/hst.h"
#include "ormesa/contours.h"
#include "ormesa/drawmode.h"
#include "ormesa/grid.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/tin.h"

namespace {

int kCells = 4000;  // cells per side; the first argument may change it
constexpr int kLevels = 50;

using bench::Seconds;

void MakeGrid(bool noisy) {
    SurfaceRecord* s = &WorkingSurface;
    FreeSurfaceData(s);
    CurrentSurface = s;
    const int n = kCells + 1;
    s->CCount[0] = s->CCount[1] = kCells;
    s->CSize[0] = s->CSize[1] = 1;
    s->Grid = static_cast<float*>(std::malloc(sizeof(float) * n * n));
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    float lo = INFINITY, hi = -INFINITY;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            float v = static_cast<float>(100 + 40 * std::sin(i / 500.0) * std::cos(j / 700.0) + 0.01 * i);
            if (noisy) v += noise(rng);
            s->Grid[static_cast<size_t>(j) * n + i] = v;
            lo = std::fmin(lo, v);
            hi = std::fmax(hi, v);
        }
    const double e[6] = {0, 0, lo, double(kCells), double(kCells), hi};
    std::memcpy(s->Gextents, e, sizeof e);
    interval = (hi - lo) / kLevels;
}

long CountEntities() {
    long count = 0;
    hst_name name, next;
    if (hst_entnext(nullptr, name) != RTNORM) return 0;
    do ++count;
    while (hst_entnext(name, next) == RTNORM && (std::memcpy(name, next, sizeof name), true));
    return count;
}

// Erases every polyline (its vertices and end go with it).
void EraseAll() {
    std::vector<std::array<int64_t, 2>> names;
    hst_name name, next;
    if (hst_entnext(nullptr, name) != RTNORM) return;
    do names.push_back({name[0], name[1]});
    while (hst_entnext(name, next) == RTNORM && (std::memcpy(name, next, sizeof name), true));
    for (const auto& n : names) {
        const hst_name e = {n[0], n[1]};
        hst_entdel(e);
    }
}

// gdal_contour on the same nodes (an ENVI raster of float32); not ok when absent.
bench::ToolRun GdalContour(const std::filesystem::path& dir) {
    if (!bench::HaveTool("gdal_contour")) return {};
    const SurfaceRecord* s = &WorkingSurface;
    const std::string raster = (dir / "grid.raw").string();
    std::FILE* f = std::fopen(raster.c_str(), "wb");
    const size_t n = static_cast<size_t>(kCells + 1) * (kCells + 1);
    std::fwrite(s->Grid, sizeof(float), n, f);
    std::fclose(f);
    std::FILE* h = std::fopen((dir / "grid.hdr").string().c_str(), "w");
    std::fprintf(h, "ENVI\nsamples = %d\nlines = %d\nbands = 1\nheader offset = 0\nfile type = ENVI Standard\n"
                 "data type = 4\ninterleave = bsq\nbyte order = 0\n", kCells + 1, kCells + 1);
    std::fclose(h);
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj"}) std::filesystem::remove(dir / (std::string("out") + ext));
    const std::string command = "gdal_contour -q -i " + std::to_string(interval) + " " + raster + " " +
                                (dir / "out.shp").string();
    return bench::RunTool(command);
}

void GridRun(const char* name, bool noisy, const std::filesystem::path& dir) {
    MakeGrid(noisy);
    DrawMode = DRAW_NOTHING;
    auto start = std::chrono::steady_clock::now();
    ContourSurface();
    const double trace = Seconds(start);
    DrawMode = DRAW_ENTITIES;
    start = std::chrono::steady_clock::now();
    ContourSurface();
    const double entities = Seconds(start);
    const long made = CountEntities();
    EraseAll();
    const double oursMb = bench::PeakMb();
    const bench::ToolRun run = GdalContour(dir);
    const double gdal = run.ok ? run.seconds : -1;
    std::printf("grid %s %dx%d, %d levels: tracing %.3f s, with entities %.3f s (%ld entities)", name, kCells,
                kCells, kLevels, trace, entities, made);
    if (gdal > 0) std::printf("; gdal_contour %.3f s, ratio ours/gdal %.2f", gdal, entities / gdal);
    else std::printf("; gdal_contour absent");
    std::printf("\n");
    const std::string result = "contour_grid_" + std::string(name) + "_" + std::to_string(kCells) + "x" +
                               std::to_string(kCells) + "_" + std::to_string(kLevels) + "_levels";
    bench::Result(result.c_str(), entities, oursMb, "gdal_contour", run, run.seconds);
}

void TinRun() {
    SurfaceRecord* s = &WorkingSurface;
    FreeSurfaceData(s);
    CurrentSurface = s;
    constexpr uint32_t n = 1000000;
    s->Points = static_cast<double*>(std::malloc(sizeof(double) * 3 * n));
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> u(0, 10000);
    for (uint32_t k = 0; k < n; ++k) {
        const double x = u(rng), y = u(rng);
        double* p = s->Points + 3 * k;
        p[0] = x, p[1] = y, p[2] = 100 + 40 * std::sin(x / 1500) * std::cos(y / 1700);
    }
    s->PointCount = s->PCount = n;
    BuildTin();
    UpdateSurfaceExtents(s);
    interval = (s->Pextents[5] - s->Pextents[2]) / kLevels;
    cmethod = 0;
    DrawMode = DRAW_ENTITIES;
    const auto start = std::chrono::steady_clock::now();
    ContourSurface();
    const double t = Seconds(start);
    std::printf("TIN of %u points, %d levels: %.3f s with entities (%ld entities)\n", s->PCount, kLevels, t,
                CountEntities());
    const std::string result = "contour_tin_" + std::to_string(s->PCount) + "_points_" + std::to_string(kLevels) +
                               "_levels";
    bench::Result(result.c_str(), t, bench::PeakMb());
    EraseAll();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) kCells = std::atoi(argv[1]);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    ResetOptions();
    color = 0;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "contour_bench";
    std::filesystem::create_directories(dir);
    GridRun("smooth", false, dir);
    GridRun("noisy", true, dir);
    TinRun();
    std::filesystem::remove_all(dir);
    FreeAllSurfaces();
    return 0;
}
