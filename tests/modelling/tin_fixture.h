// Small helpers of the TIN tests: point sets, sweep preparation and a built TIN.
#pragma once
#include <cstdlib>
#include <random>
#include <vector>

#include "ormesa/points.h"
#include "ormesa/tin.h"
#include "tin_check.h"

namespace tinfix {

// A triangulation of owned points (sorted into sweep order, duplicates dropped).
struct Built {
    std::vector<double> pts;
    TinArrays arrays;
    // Until Build stores its outcome, check() passes false for completeness.
    TinBuildResult result = TIN_TOO_FEW;
    Built() = default;
    // The destructor frees the raw arrays, so a copy would free them twice.
    Built(const Built&) = delete;
    Built& operator=(const Built&) = delete;
    ~Built() {
        // A test that frees these early must reset arrays to TinArrays{}, or they are freed again
        // here.
        std::free(arrays.runEnds);
        std::free(arrays.neighbours);
    }
    uint32_t n() const { return static_cast<uint32_t>(pts.size() / 3); }
    // Borrows the arrays, so the view must not outlive this object.
    TinView view() const { return TinView{arrays.runEnds, arrays.neighbours, n()}; }
    tincheck::Report check(bool delaunay = true) const {
        return tincheck::Check(pts.data(), view(), arrays.triangleCount, result == TIN_COMPLETE, delaunay);
    }
};

inline void Build(Built& b, std::vector<double> pts, bool leanLeft = false, const TinBuildHooks& hooks = {},
                  bool sort = true) {
    uint32_t n = static_cast<uint32_t>(pts.size() / 3);
    if (sort) n = SortAndRemoveDuplicates(pts.data(), n, false, nullptr, nullptr, nullptr);
    // Cuts the tail left by dropped duplicates; vertex indices then refer to b.pts, not to the
    // caller's order.
    pts.resize(3 * size_t(n));
    b.pts = std::move(pts);
    b.result = BuildTinArrays(b.pts.data(), n, leanLeft, hooks, b.arrays);
}

inline std::vector<double> Uniform(size_t n, unsigned seed, double scale = 1000, double offset = 0) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(0, scale);
    std::vector<double> p(3 * n);
    for (size_t i = 0; i < n; ++i) {
        p[3 * i] = offset + u(rng);
        p[3 * i + 1] = offset + u(rng);
        // Elevations span a tenth of scale and ignore offset, which shifts only x and y.
        p[3 * i + 2] = u(rng) / 10;
    }
    return p;
}

inline std::vector<double> Lattice(int nx, int ny, double step = 1, double offset = 0) {
    std::vector<double> p;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            p.push_back(offset + i * step);
            p.push_back(offset + j * step);
            // Elevation follows the indices, not step: Lattice(3, 2, 0.5) ends with (1, 0.5, 3).
            p.push_back(i + j);
        }
    return p;
}

}  // namespace tinfix
