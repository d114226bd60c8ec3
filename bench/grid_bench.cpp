// Timing of gridding by TIN interpolation and of elevation queries: a 1,000,000-point TIN
// (uniform random points on a smooth surface) gridded onto 2000 x 2000 cells, linearly and
// with second derivatives, then 1,000,000 SurfaceZ queries at random points from the TIN
// and from the grid. Prints one line per step: seconds and peak resident memory. The TIN and
// the linear grid together are compared with gdal_grid -a linear making the same nodes from the
// same points in the same run (one thread; skipped where gdal_grid is absent), with its RESULT
// line; the linear TIN queries have a RESULT line of their own. Usage: grid_bench [quick]
// (quick: 100,000 points onto 500 x 500 cells, 100,000 queries)

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "bench_report.h"

#include "ormesa/elevation.h"
#include "ormesa/grid.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/tin.h"

namespace {

uint32_t kPoints = 1000000;  // quick runs make fewer points and cells
int32_t kCells = 2000;
int kQueries = 1000000;
constexpr double kSide = 10000;

using bench::Seconds;


void LoadPoints() {
    std::mt19937_64 rng(1);
    std::uniform_real_distribution<double> u(0, kSide);
    SurfaceRecord& s = WorkingSurface;
    s.Points = static_cast<double*>(std::malloc(3 * sizeof(double) * kPoints));
    for (uint32_t i = 0; i < kPoints; ++i) {
        const double x = u(rng), y = u(rng);
        s.Points[3 * i] = x, s.Points[3 * i + 1] = y;
        s.Points[3 * i + 2] = 100 * std::sin(x / 700) * std::cos(y / 900) + x / 50;
    }
    s.PointCount = s.PCount = kPoints;
    UpdateSurfaceExtents(&s);
}

// The same points as a CSV file with a layer description gdal_grid can read; the layer file.
std::string WritePoints(const std::filesystem::path& dir) {
    const SurfaceRecord& s = WorkingSurface;
    std::FILE* f = std::fopen((dir / "points.csv").string().c_str(), "w");
    if (!f) return "";
    std::fprintf(f, "x,y,z\n");
    for (uint32_t i = 0; i < s.PCount; ++i)
        std::fprintf(f, "%.10g,%.10g,%.10g\n", s.Points[3 * i], s.Points[3 * i + 1], s.Points[3 * i + 2]);
    std::fclose(f);
    const std::string layer = (dir / "points.vrt").string();
    std::FILE* v = std::fopen(layer.c_str(), "w");
    if (!v) return "";
    std::fprintf(v, "<OGRVRTDataSource><OGRVRTLayer name=\"points\"><SrcDataSource relativeToVRT=\"1\">"
                 "points.csv</SrcDataSource><GeometryType>wkbPoint25D</GeometryType>"
                 "<GeometryField encoding=\"PointFromColumns\" x=\"x\" y=\"y\" z=\"z\"/>"
                 "</OGRVRTLayer></OGRVRTDataSource>\n");
    std::fclose(v);
    return layer;
}

// gdal_grid's linear interpolation onto the nodes of the grid just made (a raster of one pixel
// per node, pixel centres on the nodes).
bench::ToolRun GdalGrid(const std::string& layer, const std::filesystem::path& dir) {
    if (layer.empty() || !bench::HaveTool("gdal_grid")) return {};
    const SurfaceRecord& s = WorkingSurface;
    const double hx = s.CSize[0] / 2, hy = s.CSize[1] / 2;
    char window[256];
    std::snprintf(window, sizeof window, "-txe %.10g %.10g -tye %.10g %.10g -outsize %d %d", s.Gextents[0] - hx,
                  s.Gextents[3] + hx, s.Gextents[1] - hy, s.Gextents[4] + hy, s.CCount[0] + 1, s.CCount[1] + 1);
    return bench::RunTool("gdal_grid -q --config GDAL_NUM_THREADS 1 -a linear -ot Float32 -of GTiff " +
                          std::string(window) + " -l points '" + layer + "' '" + (dir / "grid.tif").string() +
                          "'");
}

double GridWithOrder(int16_t order, const char* step) {
    dorder = order;
    std::free(WorkingSurface.Deriv);
    WorkingSurface.Deriv = nullptr;
    const auto t = std::chrono::steady_clock::now();
    GridSurface();
    const double seconds = Seconds(t);
    bench::ReportStep(step, seconds);
    if (!WorkingSurface.Grid) std::printf("  no grid made\n");
    return seconds;
}

// Times kQueries SurfaceZ calls at random points (the first ones on a TIN also pay for its
// search grid); returns the seconds.
double Queries(int16_t base, const char* step) {
    drbase = base;
    std::mt19937_64 rng(2);
    std::uniform_real_distribution<double> u(0, kSide);
    long found = 0;
    double sum = 0;
    const auto t = std::chrono::steady_clock::now();
    for (int k = 0; k < kQueries; ++k) {
        double q[3] = {u(rng), u(rng), 0};
        if (SurfaceZ(q)) ++found, sum += q[2];
    }
    const double seconds = Seconds(t);
    bench::ReportStep(step, seconds);
    std::printf("  %ld found, mean %.6f\n", found, found ? sum / found : 0.0);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "quick") == 0) kPoints = 100000, kCells = 500, kQueries = 100000;
    const std::string cells = std::to_string(kCells) + " x " + std::to_string(kCells);
    verbose = 0;
    CurrentSurface = &WorkingSurface;
    LoadPoints();
    const auto dir = bench::ScratchDir("grid_bench");
    const std::string layer = WritePoints(dir);
    auto t = std::chrono::steady_clock::now();
    if (BuildTin() != TIN_COMPLETE) return std::printf("no TIN\n"), 1;
    const double tin = Seconds(t);
    bench::ReportStep(("TIN of " + std::to_string(kPoints) + " points").c_str(), tin);
    window.mode = 0;
    cellsize[0] = cellsize[1] = 0;
    cellcnt[0] = cellcnt[1] = kCells;
    const double linear = GridWithOrder(0, ("grid " + cells + ", linear").c_str());
    const double oursMb = bench::PeakMb();
    const bench::ToolRun gdal = GdalGrid(layer, dir);
    const std::string name = "grid_linear_" + std::to_string(kCells) + "x" + std::to_string(kCells) + "_of_" +
                             std::to_string(kPoints);
    bench::Result(name.c_str(), tin + linear, oursMb, "gdal_grid", gdal, gdal.seconds);
    std::filesystem::remove_all(dir);
    GridWithOrder(2, ("grid " + cells + ", dorder 2").c_str());
    dorder = 0;
    const std::string queries = std::to_string(kQueries) + " SurfaceZ, ";
    const double linearQueries = Queries(0, (queries + "TIN, linear").c_str());
    bench::Result(("surfacez_" + std::to_string(kQueries) + "_on_tin_of_" + std::to_string(kPoints)).c_str(),
                  linearQueries, bench::PeakMb());
    dorder = 2;
    Queries(0, (queries + "TIN, dorder 2").c_str());
    drorder = 1;
    Queries(1, (queries + "grid, bilinear").c_str());
    FreeAllSurfaces();
    return 0;
}
