// Benchmark of contouring: a 4000 x 4000 grid at 50 levels, smooth and noisy, traced into
// host POLYLINE entities, beside GDAL's contour generator in the same process (the raster in
// memory through the MEM driver, the lines into an in-memory layer of the Memory driver, the
// same levels; built only where CMake finds the GDAL library) in paired rounds, and beside
// the gdal_contour command in a process of its own (skipped when absent); then a TIN of
// 1,000,000 random points at 50 levels beside matplotlib's tricontour on the same points
// and triangles (timed in Python around the tricontour call; skipped when absent).
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_report.h"
#include "host/hst.h"
#include "hxad_test.h"
#include "ormesa/contours.h"
#include "ormesa/drawmode.h"
#include "ormesa/grid.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/tin.h"

#ifdef HX_GDAL
#include <gdal.h>
#include <gdal_alg.h>
#include <ogr_api.h>
#endif

namespace {

int kCells = 4000;  // cells per side; the first argument may change it
constexpr int kLevels = 50;
constexpr int kRounds = 3;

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

// The levels of a run by `interval` over [zmin, zmax], as the contour driver makes them.
std::vector<double> RunLevels(double zmin, double zmax) {
    std::vector<double> out;
    double k = std::trunc(zmin / interval) - 1;
    while (k * interval < zmin) k += 1;
    for (double level = k * interval; level <= zmax; k += 1, level = k * interval) out.push_back(level);
    return out;
}

long CountEntities() {
    long count = 0;
    hst_name name, next;
    if (hst_entnext(nullptr, name) != RTNORM) return 0;
    do ++count;
    while (hst_entnext(name, next) == RTNORM && (std::memcpy(name, next, sizeof name), true));
    return count;
}

// Our contours as host entities, measured; the drawing is emptied afterwards.
bench::Measured OursAsEntities(long* entities, double inputMb) {
    DrawMode = DRAW_ENTITIES;
    bench::Measured m = bench::Measure([] { return ContourSurface() == RTNORM; });
    m.mb += inputMb;
    *entities = CountEntities();
    hxtest::Host::Reset();  // a new drawing: the entities' memory goes back
    return m;
}

#ifdef HX_GDAL
// GDALContourGenerateEx on the surface's grid (the MEM driver reads our nodes in place)
// into a layer of 2.5D line strings of the Memory driver, with an ID and an ELEV field as
// gdal_contour makes them, at the given levels. `features` gets the count of lines.
bench::Measured GdalInMemory(const std::vector<double>& levels, long* features) {
    GDALAllRegister();
    const SurfaceRecord* s = &WorkingSurface;
    char name[160];
    std::snprintf(name, sizeof name, "MEM:::DATAPOINTER=%p,PIXELS=%d,LINES=%d,DATATYPE=Float32",
                  static_cast<void*>(s->Grid), kCells + 1, kCells + 1);
    GDALDatasetH raster = GDALOpen(name, GA_ReadOnly);
    GDALDriverH memory = GDALGetDriverByName("Memory");
    if (!raster || !memory) {
        if (raster) GDALClose(raster);
        return {};
    }
    std::string fixed = "FIXED_LEVELS=";
    for (size_t k = 0; k < levels.size(); ++k) {
        char text[32];
        std::snprintf(text, sizeof text, "%s%.17g", k ? "," : "", levels[k]);
        fixed += text;
    }
    const char* options[] = {fixed.c_str(), "ID_FIELD=0", "ELEV_FIELD=1", nullptr};
    GDALDatasetH out = nullptr;
    OGRLayerH layer = nullptr;
    const bench::Measured m = bench::Measure([&] {
        out = GDALCreate(memory, "contours", 0, 0, 0, GDT_Unknown, nullptr);
        if (!out) return false;
        layer = GDALDatasetCreateLayer(out, "contour", nullptr, wkbLineString25D, nullptr);
        if (!layer) return false;
        for (const auto& [field, type] : {std::pair{"ID", OFTInteger}, std::pair{"ELEV", OFTReal}}) {
            OGRFieldDefnH defn = OGR_Fld_Create(field, type);
            OGR_L_CreateField(layer, defn, 0);
            OGR_Fld_Destroy(defn);
        }
        return GDALContourGenerateEx(GDALGetRasterBand(raster, 1), layer, const_cast<char**>(options), nullptr,
                                     nullptr) == CE_None;
    });
    *features = layer ? static_cast<long>(OGR_L_GetFeatureCount(layer, 1)) : 0;
    if (out) GDALClose(out);
    GDALClose(raster);
    return m;
}
#else
bench::Measured GdalInMemory(const std::vector<double>&, long* features) {
    *features = 0;
    return {};
}
#endif

// gdal_contour on the same nodes (an ENVI raster of float32) writing a shapefile, in a
// process of its own; not ok when absent.
bench::ToolRun GdalContourCommand(const std::filesystem::path& dir) {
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
    const std::string size = std::to_string(kCells) + "x" + std::to_string(kCells);
    const double rasterMb = static_cast<double>(kCells + 1) * (kCells + 1) * sizeof(float) / (1 << 20);
    DrawMode = DRAW_NOTHING;
    const bench::Measured trace = bench::Measure([] { return ContourSurface() == RTNORM; });
    std::printf("grid %s %s, %d levels: tracing alone %.3f s, %.0f MB\n", name, size.c_str(), kLevels, trace.seconds,
                trace.mb);
    const std::vector<double> levels = RunLevels(WorkingSurface.Gextents[2], WorkingSurface.Gextents[5]);
    long entities = 0, features = 0;
    const std::string result = "contour_grid_" + std::string(name) + "_" + size + "_" + std::to_string(kLevels) +
                               "_levels";
    bench::PairedMeasured(
        result.c_str(), kRounds, "GDAL_in_memory", rasterMb, [&] { return OursAsEntities(&entities, 0); },
        [&] { return GdalInMemory(levels, &features); });
    std::printf("  %zu levels: ours %ld entities, GDAL %ld line strings\n", levels.size(), entities, features);

    const bench::Measured ours = OursAsEntities(&entities, rasterMb);
    const bench::ToolRun command = GdalContourCommand(dir);
    bench::Result((result + "_vs_command").c_str(), ours.seconds, ours.mb, "gdal_contour", command,
                  command.seconds);
}

// The points and triangles of the working surface's TIN and the levels, as little-endian
// binary files for numpy (float64 x y z, int32 triangles, float64 levels).
bool WriteTin(const std::filesystem::path& dir, const std::vector<double>& levels) {
    const SurfaceRecord* s = &WorkingSurface;
    std::vector<int32_t> tris;
    const TinView tin{s->TinRunEnds, s->TinNeighbours, s->PCount};
    tin.ForEachTriangle([&](uint32_t i, uint32_t a, uint32_t b) {
        tris.insert(tris.end(), {static_cast<int32_t>(i), static_cast<int32_t>(a), static_cast<int32_t>(b)});
    });
    auto write = [&](const char* file, const void* data, size_t bytes) {
        std::FILE* f = std::fopen((dir / file).string().c_str(), "wb");
        const bool ok = f && std::fwrite(data, 1, bytes, f) == bytes;
        return f && std::fclose(f) == 0 && ok;
    };
    return write("points.f8", s->Points, sizeof(double) * 3 * s->PCount) &&
           write("triangles.i4", tris.data(), sizeof(int32_t) * tris.size()) &&
           write("levels.f8", levels.data(), sizeof(double) * levels.size());
}

// matplotlib's tricontour on the files of WriteTin; the seconds of the call are its first
// line of output.
bench::Measured Tricontour(const std::filesystem::path& dir) {
    const std::string d = dir.string();
    const std::string command =
        "/usr/bin/python3 -c \"\n"
        "import time, numpy as np, matplotlib\n"
        "matplotlib.use('Agg')\n"
        "import matplotlib.pyplot as plt\n"
        "from matplotlib.tri import Triangulation\n"
        "p = np.fromfile('" + d + "/points.f8', dtype='<f8').reshape(-1, 3)\n"
        "t = np.fromfile('" + d + "/triangles.i4', dtype='<i4').reshape(-1, 3)\n"
        "levels = np.fromfile('" + d + "/levels.f8', dtype='<f8')\n"
        "tri = Triangulation(p[:, 0], p[:, 1], t)\n"
        "fig, ax = plt.subplots()\n"
        "start = time.perf_counter()\n"
        "ax.tricontour(tri, p[:, 2], levels=levels)\n"
        "print(time.perf_counter() - start)\n\"";
    const bench::ToolRun run = bench::RunTool(command);
    return {run.ok, run.ok ? std::atof(run.firstLine.c_str()) : 0, run.mb};
}

void TinRun(const std::filesystem::path& dir) {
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
    const std::vector<double> levels = RunLevels(s->Pextents[2], s->Pextents[5]);
    const bool haveMatplotlib = std::system("/usr/bin/python3 -c 'import matplotlib' > /dev/null 2>&1") == 0;
    const bool written = haveMatplotlib && WriteTin(dir, levels);
    long entities = 0;
    const std::string result = "contour_tin_" + std::to_string(s->PCount) + "_points_" + std::to_string(kLevels) +
                               "_levels";
    bench::PairedMeasured(
        result.c_str(), kRounds, "tricontour", 0, [&] { return OursAsEntities(&entities, 0); },
        [&] { return written ? Tricontour(dir) : bench::Measured{}; });
    std::printf("  TIN of %u points, %zu levels: %ld entities (tricontour: its process's peak memory)\n", s->PCount,
                levels.size(), entities);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) kCells = std::atoi(argv[1]);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    ResetOptions();
    color = 0;
    const std::filesystem::path dir = bench::ScratchDir("contour_bench");
    GridRun("smooth", false, dir);
    GridRun("noisy", true, dir);
    TinRun(dir);
    std::filesystem::remove_all(dir);
    FreeAllSurfaces();
    return 0;
}
