// Timing of the region command: a TIN of 400,000 random points (about 800,000 triangles) cut
// out along a closed square polyline set in by 2% on each side, so that more than 600,000
// triangles are kept and drawn as polyface meshes of 32,001 triangles in the stand-in host,
// straight as entities. Prints the kept triangles and meshes, one line per step (seconds and
// peak resident memory) and a RESULT line for the command (no comparison tool).
// Usage: region_bench [quick]  (quick: 40,000 points)

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>

#include "bench_report.h"
#include "hxad_test.h"

#include "host/hst.h"
#include "ormesa/messages.h"
#include "ormesa/options.h"
#include "ormesa/sections_region.h"
#include "ormesa/surface.h"
#include "ormesa/tin.h"

namespace {

uint32_t kPoints = 400000;  // quick runs make fewer
constexpr double kSide = 6200;

using bench::Seconds;

double Terrain(double x, double y) { return 80 * std::sin(x / 500) * std::cos(y / 700) + x / 40; }

// The working surface: kPoints random points on the terrain and their TIN.
void RandomTin() {
    SurfaceRecord* s = &WorkingSurface;
    s->Points = static_cast<double*>(std::malloc(3 * sizeof(double) * kPoints));
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(0, kSide);
    for (uint32_t k = 0; k < kPoints; ++k) {
        double* p = s->Points + 3 * size_t{k};
        p[0] = u(rng), p[1] = u(rng), p[2] = Terrain(p[0], p[1]);
    }
    s->PointCount = s->PCount = kPoints;
    UpdateSurfaceExtents(s);
    CurrentSurface = s;
    BuildTin();
}

// Kept triangles (face records) and meshes in the drawing.
void CountMeshes(long* faces, long* meshes) {
    *faces = *meshes = 0;
    hst_name name, next;
    for (int st = hst_entnext(nullptr, name); st == RTNORM; st = hst_entnext(name, next), name[0] = next[0], name[1] = next[1]) {
        hst_resbuf* e = hst_entget(name);
        int flags = 0;
        std::string type;
        for (const hst_resbuf* r = e; r; r = r->rbnext) {
            if (r->restype == 0 && r->resval.rstring) type = r->resval.rstring;
            if (r->restype == 70) flags = r->resval.rint;
        }
        if (type == "POLYLINE" && (flags & 64)) ++*meshes;
        if (type == "VERTEX" && flags == 128) ++*faces;
        hst_relrb(e);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "quick") == 0) kPoints = 40000;
    hxtest::Options options;
    options.fullVectorRecording = false;
    hxtest::Host::Reset(options);
    const auto messages = std::filesystem::canonical("/proc/self/exe").parent_path() / "msgfile.olb";
    LoadMessageFile(messages.string().c_str());
    ResetOptions();
    verbose = 0;
    dorder = 0;

    auto start = std::chrono::steady_clock::now();
    RandomTin();
    bench::ReportStep("random TIN", Seconds(start));
    const double lo = 0.02 * kSide, hi = 0.98 * kSide;
    std::ostringstream square;
    square << "(command \"POLYLINE\" '(" << lo << " " << lo << " 0) '(" << hi << " " << lo << " 0) '(" << hi << " "
           << hi << " 0) '(" << lo << " " << hi << " 0) \"C\")";
    hxtest::Host::Command(square.str());

    hxtest::Host::Feed({"ALL", "E"});
    start = std::chrono::steady_clock::now();
    u_cap();
    const double seconds = Seconds(start);
    bench::ReportStep("region drawn as entities", seconds);
    long faces = 0, meshes = 0;
    CountMeshes(&faces, &meshes);
    std::printf("kept triangles: %ld in %ld meshes\n", faces, meshes);
    const bool whole = faces > 0 && meshes == (faces + RegionBatchTriangles - 1) / RegionBatchTriangles;
    if (whole) bench::Result("region", seconds, bench::PeakMb());
    ForgetRegionBoundary();
    FreeAllSurfaces();
    FreeMessages();
    hxtest::Host::Reset();
    return whole ? 0 : 1;
}
