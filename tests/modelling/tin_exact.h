// Exact-arithmetic checks of a TIN for the differential tests: whether it is a Delaunay
// triangulation of all its points, and which of its edges are not strictly locally Delaunay.
#pragma once
#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "ormesa/tin.h"
#include "ormesa/tin_predicates.h"

namespace tinexact {

using Edge = std::pair<uint32_t, uint32_t>;

inline const double* Pt(const std::vector<double>& p, uint32_t i) { return p.data() + 3 * size_t(i); }

// Points on the convex hull's boundary, collinear ones included, by exact orientation.
inline size_t ExactHullCount(const std::vector<double>& p) {
    const uint32_t n = uint32_t(p.size() / 3);
    std::vector<uint32_t> idx(n);
    for (uint32_t i = 0; i < n; ++i) idx[i] = i;
    std::sort(idx.begin(), idx.end(), [&](uint32_t a, uint32_t b) {
        return Pt(p, a)[0] < Pt(p, b)[0] || (Pt(p, a)[0] == Pt(p, b)[0] && Pt(p, a)[1] < Pt(p, b)[1]);
    });
    std::vector<uint32_t> h;
    auto chain = [&](auto begin, auto end) {
        const size_t base = h.size();
        for (auto it = begin; it != end; ++it) {
            while (h.size() >= base + 2 && ExactOrient(Pt(p, h[h.size() - 2]), Pt(p, h.back()), Pt(p, *it)) < 0)
                h.pop_back();
            h.push_back(*it);
        }
        h.pop_back();
    };
    chain(idx.begin(), idx.end());
    chain(idx.rbegin(), idx.rend());
    return std::set<uint32_t>(h.begin(), h.end()).size();
}

// The edges of a TIN with the third corners of their triangles, and whether the TIN is a
// Delaunay triangulation of all its points in exact arithmetic; `bad` receives the edges
// that are not strictly locally Delaunay (or not locally Delaunay at all) go to `notStrict`.
struct ExactCheck {
    std::map<Edge, std::vector<uint32_t>> edges;
    std::set<Edge> notStrict;
    bool delaunay = true;
    bool hullShort = false;  // fewer triangles than the exact hull gives
};

inline ExactCheck CheckExact(const std::vector<double>& p, const TinView& tin) {
    ExactCheck r;
    size_t triangles = 0;
    tin.ForEachTriangle([&](uint32_t i, uint32_t a, uint32_t b) {
        ++triangles;
        if (ExactOrient(Pt(p, i), Pt(p, a), Pt(p, b)) <= 0) r.delaunay = false;
        const uint32_t v[3] = {i, a, b};
        for (int e = 0; e < 3; ++e) {
            const uint32_t s = v[e], t = v[(e + 1) % 3];
            r.edges[{std::min(s, t), std::max(s, t)}].push_back(v[(e + 2) % 3]);
        }
    });
    for (auto& [e, third] : r.edges) {
        if (third.size() != 2) continue;
        const double *a = Pt(p, e.first), *b = Pt(p, e.second);
        if (ExactOrient(a, b, Pt(p, third[0])) < 0) std::swap(a, b);
        const int in = ExactInCircle(a, b, Pt(p, third[0]), Pt(p, third[1]));
        if (in >= 0) r.notStrict.insert(e);
        if (in > 0) r.delaunay = false;
    }
    const uint32_t n = tin.pointCount;
    if (triangles != 2 * size_t(n) - 2 - ExactHullCount(p)) r.delaunay = false, r.hullShort = true;
    return r;
}

}  // namespace tinexact
