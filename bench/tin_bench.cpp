// Timing of the TIN builder: sweep sort with duplicate removal, then the triangulation, on
// uniform, clustered and lattice point sets of 20,000 to 1,000,000 points. Prints one line
// per run: set, points, sort seconds, build seconds, triangles, peak resident memory. The
// largest random set and the 1201 x 1201 lattice are also triangulated by CGAL in the same run
// (where the comparison program was built), each with its RESULT line. Usage: tin_bench [quick]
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

// One timed build; `compare` names its comparison with CGAL, or is null for none.
void Run(const char* name, std::vector<double> pts, const char* compare = nullptr) {
    const auto dir = bench::ScratchDir("tin_bench");
    const std::string file = (dir / "points.bin").string();
    const bool written = compare && WritePoints(file, pts);
    uint32_t n = static_cast<uint32_t>(pts.size() / 3);
    const auto t0 = std::chrono::steady_clock::now();
    n = SortAndRemoveDuplicates(pts.data(), n, false, nullptr, nullptr, nullptr);
    const double sortTime = Seconds(t0);
    const auto t1 = std::chrono::steady_clock::now();
    TinArrays tin;
    const TinBuildResult result = BuildTinArrays(pts.data(), n, false, TinBuildHooks{}, tin);
    const double buildTime = Seconds(t1);
    const double peak = bench::PeakMb();
    std::printf("%-10s %8u points  sort %7.3f s  build %7.3f s  total %7.3f s  %8u triangles%s  peak %ld MB\n",
                name, n, sortTime, buildTime, sortTime + buildTime, tin.triangleCount,
                result == TIN_COMPLETE ? "" : " (incomplete)", static_cast<long>(peak));
    std::free(tin.runEnds);
    std::free(tin.neighbours);
    if (compare) {
        const bench::ToolRun cgal = written ? Cgal(file) : bench::ToolRun{};
        bench::Result(compare, sortTime + buildTime, peak, "CGAL", cgal, std::atof(cgal.firstLine.c_str()));
    }
    std::filesystem::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "quick") == 0;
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
