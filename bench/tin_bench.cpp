// Timing of the TIN builder: sweep sort with duplicate removal, then the triangulation, on
// uniform, clustered and lattice point sets of 20,000 to 1,000,000 points. Prints one line
// per run: set, points, sort seconds, build seconds, triangles, peak resident memory; at
// full size first 4,000,000 uniform points with their peak bytes per point. The largest
// random set and the 1201 x 1201 lattice are checked against the sweep (the same TIN, byte
// for byte) and triangulated by ours and by CGAL in turn, three rounds each, with the RESULT
// line of the medians (where the comparison program was built). Usage: tin_bench [quick]
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench_report.h"

#include "ormesa/points.h"
#include "ormesa/tin.h"
#include "ormesa/tin_delaunay.h"

namespace {

std::vector<double> Uniform(size_t n, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(0, 10000);
    std::vector<double> p(3 * n);
    for (size_t i = 0; i < n; ++i) p[3 * i] = u(rng), p[3 * i + 1] = u(rng), p[3 * i + 2] = u(rng) / 100;
    return p;
}

std::vector<double> Clustered(size_t n, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(0, 10000);
    std::normal_distribution<double> g(0, 40);
    std::vector<std::pair<double, double>> centres(50);
    for (auto& c : centres) c = {u(rng), u(rng)};
    std::vector<double> p(3 * n);
    for (size_t i = 0; i < n; ++i) {
        const auto& c = centres[i % centres.size()];
        p[3 * i] = c.first + g(rng), p[3 * i + 1] = c.second + g(rng), p[3 * i + 2] = 0;
    }
    return p;
}

std::vector<double> Lattice(size_t n) {
    const size_t side = static_cast<size_t>(std::sqrt(static_cast<double>(n)));
    std::vector<double> p;
    p.reserve(3 * side * side);
    for (size_t j = 0; j < side; ++j)
        for (size_t i = 0; i < side; ++i) p.insert(p.end(), {double(i) * 30, double(j) * 30, double(i + j)});
    return p;
}

using bench::Seconds;

// The CGAL build of the points in `file` (written before our own build sorts them); not ok
// where the comparison program was not built.
bench::ToolRun Cgal(const std::string& file) {
#ifdef HX_CGAL_TIN
    return bench::RunTool(std::string(HX_CGAL_TIN) + " '" + file + "'");
#else
    (void)file;
    return {};
#endif
}

bool WritePoints(const std::string& file, const std::vector<double>& pts) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(pts.data(), sizeof(double), pts.size(), f) == pts.size();
    return std::fclose(f) == 0 && written;
}

// One timed sort and build of a copy of the points; the sorted points and the TIN stay in
// `sorted` and `tin` (freed by the caller).
double TimedBuild(std::vector<double> pts, std::vector<double>& sorted, TinArrays& tin, double* sortTime = nullptr) {
    uint32_t n = static_cast<uint32_t>(pts.size() / 3);
    const auto t0 = std::chrono::steady_clock::now();
    n = SortAndRemoveDuplicates(pts.data(), n, false, nullptr, nullptr, nullptr);
    if (sortTime) *sortTime = Seconds(t0);
    BuildTinArrays(pts.data(), n, false, TinBuildHooks{}, tin);
    const double seconds = Seconds(t0);
    pts.resize(3 * static_cast<size_t>(n));
    sorted = std::move(pts);
    return seconds;
}

void FreeTin(TinArrays& tin) {
    std::free(tin.runEnds);
    std::free(tin.neighbours);
    tin = TinArrays{};
}

// The differential check of a full-size input: the sweep, which defines the TIN, built on
// the same sorted points, gives the same arrays byte for byte.
void CompareWithSweep(const char* name, const std::vector<double>& sorted, const TinArrays& fast) {
    const uint32_t n = static_cast<uint32_t>(sorted.size() / 3);
    TinArrays sweep;
    const auto t0 = std::chrono::steady_clock::now();
    SweepTinArrays(sorted.data(), n, false, TinBuildHooks{}, sweep);
    const double seconds = Seconds(t0);
    const bool same = sweep.runEnds && fast.triangleCount == sweep.triangleCount &&
                      std::memcmp(fast.runEnds, sweep.runEnds, n * sizeof(uint32_t)) == 0 &&
                      std::memcmp(fast.neighbours, sweep.neighbours, 3 * static_cast<size_t>(n) * sizeof(uint32_t)) == 0;
    std::printf("%-10s the sweep (%.3f s) gives %s\n", name, seconds, same ? "the same TIN, byte for byte" : "ANOTHER TIN");
    FreeTin(sweep);
}

// One timed build; `compare` names its comparison with CGAL (ours and CGAL in turn, three
// rounds each, medians), or is null for none.
void Run(const char* name, const std::vector<double>& pts, const char* compare = nullptr) {
    std::vector<double> sorted;
    TinArrays tin;
    double sortTime = 0;
    const double total = TimedBuild(pts, sorted, tin, &sortTime);
    const double peak = bench::PeakMb();
    const uint32_t n = static_cast<uint32_t>(sorted.size() / 3);
    std::printf("%-10s %8u points  sort %7.3f s  build %7.3f s  total %7.3f s  %8u triangles  peak %ld MB\n",
                name, n, sortTime, total - sortTime, total, tin.triangleCount, static_cast<long>(peak));
    if (!compare) {
        FreeTin(tin);
        return;
    }
    CompareWithSweep(name, sorted, tin);
    FreeTin(tin);
    const auto dir = bench::ScratchDir("tin_bench");
    const std::string file = (dir / "points.bin").string();
    const bool written = WritePoints(file, pts);
    bench::PairedResult(
        compare, 3, "CGAL",
        [&] {
            TinArrays again;
            const double seconds = TimedBuild(pts, sorted, again);
            FreeTin(again);
            return seconds;
        },
        [&] { return written ? Cgal(file) : bench::ToolRun{}; },
        [](const bench::ToolRun& run) { return std::atof(run.firstLine.c_str()); });
    std::filesystem::remove_all(dir);
}

// A build of `n` uniform points alone, for its memory: peak resident bytes per point.
void RunLarge(size_t n) {
    const std::vector<double> pts = Uniform(n, 4);
    std::vector<double> sorted;
    TinArrays tin;
    const double seconds = TimedBuild(pts, sorted, tin);
    std::printf("uniform    %8zu points  total %7.3f s  %8u triangles  peak %.0f bytes per point\n", n, seconds,
                tin.triangleCount, bench::PeakMb() * 1048576.0 / static_cast<double>(n));
    FreeTin(tin);
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "quick") == 0;
    if (!quick) RunLarge(4000000);  // first, so that the peak is its own
    const size_t largest = quick ? 100000 : 1000000, side = quick ? 301 : 1201;
    const std::string random = "tin_random_" + std::to_string(largest);
    const std::string lattice = "tin_lattice_" + std::to_string(side) + "x" + std::to_string(side);
    for (size_t n : {size_t{20000}, size_t{100000}, size_t{1000000}}) {
        if (n > largest) break;
        Run("uniform", Uniform(n, 1), n == largest ? random.c_str() : nullptr);
        Run("clustered", Clustered(n, 2));
        Run("lattice", Lattice(n));
    }
    Run(quick ? "dem301" : "dem1201", Lattice(side * side), lattice.c_str());
    return 0;
}
