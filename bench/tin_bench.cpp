// Timing of the TIN builder: sweep sort with duplicate removal, then the triangulation, on
// uniform, clustered and lattice point sets of 20,000 to 1,000,000 points. Prints one line
// per run: set, points, sort seconds, build seconds, triangles, peak resident memory.
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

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

double Seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void Run(const char* name, std::vector<double> pts) {
    uint32_t n = static_cast<uint32_t>(pts.size() / 3);
    const auto t0 = std::chrono::steady_clock::now();
    n = SortAndRemoveDuplicates(pts.data(), n, false, nullptr, nullptr, nullptr);
    const double sortTime = Seconds(t0);
    const auto t1 = std::chrono::steady_clock::now();
    TinArrays tin;
    const TinBuildResult result = BuildTinArrays(pts.data(), n, false, TinBuildHooks{}, tin);
    const double buildTime = Seconds(t1);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%-10s %8u points  sort %7.3f s  build %7.3f s  total %7.3f s  %8u triangles%s  peak %ld MB\n",
                name, n, sortTime, buildTime, sortTime + buildTime, tin.triangleCount,
                result == TIN_COMPLETE ? "" : " (incomplete)", usage.ru_maxrss / 1024);
    std::free(tin.runEnds);
    std::free(tin.neighbours);
}

}  // namespace

int main() {
    for (size_t n : {20000u, 100000u, 1000000u}) {
        Run("uniform", Uniform(n, 1));
        Run("clustered", Clustered(n, 2));
        Run("lattice", Lattice(n));
    }
    Run("dem1201", Lattice(1201 * 1201));
    return 0;
}
