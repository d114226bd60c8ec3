// Timing of the surface volumes: the difference of two lattice surfaces of 708 x 708 points
// (a smooth terrain minus a tilted plane, about 1,000,000 triangles) built by the volume
// setup, then the triangle report over it, and the grid report over a 1000 x 1000 cell grid
// of the same terrain. Prints one line per step: seconds and peak resident memory, and a
// RESULT line for the difference with its triangle report and one for the grid report (no
// comparison tool). Usage: volume_bench [quick]  (quick: 224 x 224 points, 300 x 300 cells)

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench_report.h"

#include "ormesa/messages.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/tin.h"
#include "ormesa/volumes.h"

namespace {

int kLattice = 708;  // points per side; quick runs make fewer
int kCells = 1000;
constexpr double kSide = 10000;

using bench::Seconds;

double Terrain(double x, double y) { return 100 * std::sin(x / 700) * std::cos(y / 900) + x / 50; }
double Base(double x, double y) { return 0.02 * x + 0.01 * y - 20; }

// A named surface of f on the lattice, with its TIN.
SurfaceRecord* Lattice(const char* name, double (*f)(double, double)) {
    SurfaceRecord* s = NewSurfaceRecord();
    s->Name = strdup(name);
    const uint32_t n = uint32_t(kLattice) * uint32_t(kLattice);
    s->Points = static_cast<double*>(std::malloc(3 * sizeof(double) * n));
    const double step = kSide / (kLattice - 1);
    for (int j = 0; j < kLattice; ++j)
        for (int i = 0; i < kLattice; ++i) {
            double* p = s->Points + 3 * (size_t(j) * size_t(kLattice) + size_t(i));
            p[0] = i * step, p[1] = j * step, p[2] = f(p[0], p[1]);
        }
    s->PointCount = s->PCount = n;
    UpdateSurfaceExtents(s);
    InsertSurface(s, false);
    CurrentSurface = s;
    BuildTin();
    return s;
}

// A surface holding only a grid of the terrain minus the base.
SurfaceRecord* Grid() {
    SurfaceRecord* s = NewSurfaceRecord();
    s->Name = strdup("GRID");
    const double cell = kSide / kCells;
    s->Grid = static_cast<float*>(std::malloc(sizeof(float) * size_t(kCells + 1) * size_t(kCells + 1)));
    for (int j = 0; j <= kCells; ++j)
        for (int i = 0; i <= kCells; ++i)
            s->Grid[size_t(j) * size_t(kCells + 1) + size_t(i)] =
                static_cast<float>(Terrain(i * cell, j * cell) - Base(i * cell, j * cell));
    s->CCount[0] = s->CCount[1] = kCells;
    s->CSize[0] = s->CSize[1] = cell;
    s->Gextents[3] = s->Gextents[4] = kSide;
    InsertSurface(s, false);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "quick") == 0) kLattice = 224, kCells = 300;
    const auto messages = std::filesystem::canonical("/proc/self/exe").parent_path() / "msgfile.olb";
    LoadMessageFile(messages.string().c_str());
    ResetOptions();
    verbose = 0;
    std::strcpy(VolumeSettings.reportCode, "N");

    auto start = std::chrono::steady_clock::now();
    SurfaceRecord* top = Lattice("TOP", Terrain);
    SurfaceRecord* bottom = Lattice("BASE", Base);
    bench::ReportStep("two lattice TINs", Seconds(start));
    std::printf("triangles of each TIN: %u\n", top->TriangleCount);

    VolumeSettings.top = top;
    VolumeSettings.bottom = bottom;
    VolumeSettings.mode = 2;
    VolumeSettings.method = 0;
    start = std::chrono::steady_clock::now();
    const int setup = VolumeSetup();
    const double setupSeconds = Seconds(start);
    bench::ReportStep("difference surface", setupSeconds);
    if (setup != 0) {
        std::printf("the difference surface could not be made\n");
        return 1;
    }
    std::printf("triangles of the difference: %u\n", WorkingSurface.TriangleCount);
    start = std::chrono::steady_clock::now();
    VolumeByTriangles(nullptr, 0, nullptr, "N");
    const double reportSeconds = Seconds(start);
    bench::ReportStep("triangle report", reportSeconds);
    bench::Result("volume_tin", setupSeconds + reportSeconds, bench::PeakMb());

    VolumeSettings.top = Grid();
    VolumeSettings.mode = 0;
    VolumeSettings.method = 3;
    start = std::chrono::steady_clock::now();
    RunSurfaceVolume();
    const double gridSeconds = Seconds(start);
    bench::ReportStep("grid setup and report", gridSeconds);
    bench::Result("volume_grid", gridSeconds, bench::PeakMb());
    FreeAllSurfaces();
    FreeMessages();
    return 0;
}
