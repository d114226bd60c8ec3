// Timing of the DEM import: a 1201 x 1201 DEM of 30 m (a smooth synthetic terrain, written
// here as back-to-back records) imported as a grid and as points with the TIN taken from
// the lattice, and, in the same run, read by GDAL (python3-gdal) for comparison. Prints one
// line per step: seconds and peak resident memory.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_report.h"
#include "ormesa/dem.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"

namespace {

constexpr int kSide = 1201;
constexpr double kSpacing = 30;

using bench::Seconds;


// Writes `text` at 1-based position `pos` of a record.
void Put(std::string& record, size_t pos, const char* format, double value) {
    char text[40];
    const int n = std::snprintf(text, sizeof text, format, value);
    record.replace(pos - 1, static_cast<size_t>(n), text);
}

bool WriteDem(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::string a(kDemRecordSize, ' ');
    // Positions count from 1 and the widths must match the formats: 30 prints as 3.000000E+01,
    // exactly 12 characters, so the fields at 817, 829 and 841 abut and the next starts at 853.
    Put(a, 151, "%6.0f", 1), Put(a, 157, "%6.0f", 1), Put(a, 529, "%6.0f", 2), Put(a, 535, "%6.0f", 2);
    Put(a, 817, "%12.6E", kSpacing), Put(a, 829, "%12.6E", kSpacing), Put(a, 841, "%12.6E", 1);
    // The last field repeats the number of profiles the loop below writes, so both must follow
    // kSide.
    Put(a, 853, "%6.0f", 1), Put(a, 859, "%6.0f", kSide);
    std::fwrite(a.data(), 1, a.size(), f);
    for (int c = 0; c < kSide; ++c) {
        std::string r(kDemRecordSize, ' ');
        Put(r, 1, "%6.0f", 1), Put(r, 7, "%6.0f", c + 1), Put(r, 13, "%6.0f", kSide), Put(r, 19, "%6.0f", 1);
        // Profile c starts at x = 440010 + 30c, the last (c = 1200) at 476010; all share the same
        // starting y, which makes the lattice rectangular.
        Put(r, 25, "%24.15E", 440010 + kSpacing * c), Put(r, 49, "%24.15E", 3700020), Put(r, 73, "%24.15E", 0);
        size_t pos = 145;
        for (int k = 0; k < kSide; ++k) {
            // A value at pos fills pos to pos + 5, so the last start that still fits is
            // kDemRecordSize - 5; past that the record is written out and blanked.
            if (pos + 6 > kDemRecordSize + 1) {
                std::fwrite(r.data(), 1, r.size(), f);
                r.assign(kDemRecordSize, ' ');
                // Continuation records carry no profile header, so their values start at 1 instead
                // of 145.
                pos = 1;
            }
            // Heights stay between 300 and 820, well within six columns.
            Put(r, pos, "%6.0f", std::round(500 + 200 * std::sin(c / 90.0) * std::cos(k / 130.0) + c * 0.1));
            pos += 6;
        }
        std::fwrite(r.data(), 1, r.size(), f);
    }
    return std::fclose(f) == 0;
}

// Nonzero `mode` gives a grid, 0 points with a TIN. The time covers the reading alone, and is
// returned even when the reading fails.
double Import(int mode, const char* step) {
    CurrentSurface = &WorkingSurface;
    const auto t = std::chrono::steady_clock::now();
    const int status = ReadDemFile(mode);
    const double seconds = Seconds(t);
    bench::ReportStep(step, seconds);
    const SurfaceRecord& s = WorkingSurface;
    if (status != 0) std::printf("  not read\n");
    else if (mode) std::printf("  grid %d x %d cells\n", s.CCount[0], s.CCount[1]);
    else std::printf("  %u points, %u triangles\n", s.PCount, s.TriangleCount);
    FreeAllSurfaces();
    return seconds;
}

}  // namespace

int main() {
    // The process id keeps runs in the same directory from sharing a file.
    const std::string path = "dem_bench_" + std::to_string(::getpid()) + ".dem";
    if (!WriteDem(path)) return 1;
    std::snprintf(fname, sizeof fname, "%s", path.c_str());
    npmax = 100000000;
    const double grid = Import(1, "DEM 1201 x 1201 as a grid");
    // Taken before the second import, because a process's peak never falls and would then include
    // the TIN.
    const double gridMb = bench::PeakMb();
    Import(0, "DEM 1201 x 1201 as points and TIN");
    // Python times only the open and read, leaving out interpreter start and imports.
    const std::string gdal = "/usr/bin/python3 -c \"import time\nfrom osgeo import gdal\nt=time.time()\n"
                             "a=gdal.Open('" + path + "').ReadAsArray()\n"
                             "print(time.time()-t)\"";
    const bench::ToolRun run = bench::RunTool(gdal);
    const double seconds = std::atof(run.firstLine.c_str());
    if (run.ok) std::printf("%-34s %8.3f s\n", "GDAL reading the same file", seconds);
    else std::printf("GDAL (python3-gdal) not available\n");
    bench::Result("dem_read_1201x1201_grid", grid, gridMb, "GDAL", run, seconds);
    std::remove(path.c_str());
    return 0;
}
