// Invariant checker of a TinAdjacency, used by every TIN test: run layout, counter-clockwise
// triangles, each edge once, every interior edge shared by two triangles and locally
// Delaunay, and the counts 2n - 2 - h triangles, 3n - 3 - h edges (h = points on the hull
// boundary, collinear ones included).
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ormesa/tin.h"

namespace tincheck {

using Real = long double;

// Twice the signed area of a, b, c: positive when counter-clockwise, zero when collinear. For
// (0,0), (2,0), (1,1) it is 2 * 1 - 0 * 1 = 2. Converting before the subtraction keeps the
// differences in the wider type, which matters for large coordinates.
inline Real Orient(const double* a, const double* b, const double* c) {
    return (Real(b[0]) - a[0]) * (Real(c[1]) - a[1]) - (Real(b[1]) - a[1]) * (Real(c[0]) - a[0]);
}

// > 0 when d lies strictly inside the circle through a, b, c (counter-clockwise).
inline Real InCircle(const double* a, const double* b, const double* c, const double* d) {
    // Taking d as the origin keeps the squares small. With a = (1,0), b = (0,1), c = (-1,0), the
    // result is 2 for d = (0,0) and 0 for d = (0,-1), which is on the circle. A clockwise a, b, c
    // turns the sign round.
    const Real adx = Real(a[0]) - d[0], ady = Real(a[1]) - d[1];
    const Real bdx = Real(b[0]) - d[0], bdy = Real(b[1]) - d[1];
    const Real cdx = Real(c[0]) - d[0], cdy = Real(c[1]) - d[1];
    const Real ad = adx * adx + ady * ady, bd = bdx * bdx + bdy * bdy, cd = cdx * cdx + cdy * cdy;
    return adx * (bdy * cd - bd * cdy) - ady * (bdx * cd - bd * cdx) + ad * (bdx * cdy - bdy * cdx);
}

// Points on the hull boundary, collinear ones included (monotone chain).
inline size_t HullPointCount(const double* pts, uint32_t n) {
    std::vector<uint32_t> idx(n);
    for (uint32_t i = 0; i < n; ++i) idx[i] = i;
    auto P = [&](uint32_t i) { return pts + 3 * size_t(i); };
    std::sort(idx.begin(), idx.end(), [&](uint32_t a, uint32_t b) {
        return P(a)[0] < P(b)[0] || (P(a)[0] == P(b)[0] && P(a)[1] < P(b)[1]);
    });
    std::vector<uint32_t> h;
    auto build = [&](auto begin, auto end) {
        // The second chain must not pop points of the first, so only points added since base may
        // go. The strict comparison in the loop keeps collinear points.
        const size_t base = h.size();
        for (auto it = begin; it != end; ++it) {
            while (h.size() >= base + 2 && Orient(P(h[h.size() - 2]), P(h.back()), P(*it)) < 0) h.pop_back();
            h.push_back(*it);
        }
        // The end of one chain is the start of the other, so it is left for that one to add.
        h.pop_back();
    };
    build(idx.begin(), idx.end());
    build(idx.rbegin(), idx.rend());
    // When all points are on one line, both chains hold the inner ones; the set counts them once.
    std::set<uint32_t> unique(h.begin(), h.end());
    return unique.size();
}

// Faults are collected rather than thrown, so one check can show several. The hull count stays 0
// unless the TIN is checked as complete.
struct Report {
    std::vector<std::string> faults;
    size_t triangles = 0, edges = 0, hull = 0;
    bool ok() const { return faults.empty(); }
    std::string text() const {
        std::string s;
        for (size_t i = 0; i < faults.size() && i < 10; ++i) s += faults[i] + "\n";
        return s;
    }
};

// `complete`: the TIN covers all n points (the count identities are checked); `delaunay`:
// every interior edge must be locally Delaunay.
inline Report Check(const double* pts, const TinView& tin, uint32_t triangleCount, bool complete = true,
                    bool delaunay = true) {
    Report r;
    auto P = [&](uint32_t i) { return pts + 3 * size_t(i); };
    auto fault = [&](std::string s) { r.faults.push_back(std::move(s)); };
    const uint32_t n = tin.pointCount;
    std::map<std::pair<uint32_t, uint32_t>, std::vector<uint32_t>> edgeThird;
    if (n && tin.RunLength(0) != 0) fault("run of point 0 not empty");
    for (uint32_t i = 1; i < n; ++i) {
        // Later steps walk the runs by these bounds, so the check stops here instead of reading
        // entries through a broken layout.
        if (tin.RunEnd(i) < tin.RunBegin(i)) { fault("run ends decrease at " + std::to_string(i)); return r; }
        std::set<uint32_t> seen;
        for (uint32_t k = tin.RunBegin(i); k < tin.RunEnd(i); ++k) {
            const uint32_t a = tin.Entry(k);
            if (a >= i) fault("entry not lower at " + std::to_string(i));
            if (!seen.insert(a).second) fault("edge twice at " + std::to_string(i));
            // Enters the edge with no triangles yet. One that no triangle uses is thus still in
            // the map and is reported below as having 0.
            edgeThird[{a, i}];
            ++r.edges;
        }
    }
    tin.ForEachTriangle([&](uint32_t i, uint32_t a, uint32_t b) {
        ++r.triangles;
        // Written as a negation so that a NaN area counts as a fault, as a zero one does.
        if (!(Orient(P(i), P(a), P(b)) > 0)) fault("triangle not counter-clockwise at " + std::to_string(i));
        const uint32_t v[3] = {i, a, b};
        // Side e runs from v[e] to the next vertex, and the vertex left over is its third: sides
        // i-a, a-b, b-i go with b, i, a. Keys put the lower number first, as the runs do.
        for (int e = 0; e < 3; ++e) {
            uint32_t p = v[e], q = v[(e + 1) % 3];
            auto key = std::make_pair(std::min(p, q), std::max(p, q));
            auto it = edgeThird.find(key);
            if (it == edgeThird.end()) fault("triangle side is no edge");
            else it->second.push_back(v[(e + 2) % 3]);
        }
    });
    if (r.triangles != triangleCount) fault("triangle count " + std::to_string(triangleCount) + " lists " + std::to_string(r.triangles));
    size_t hullEdges = 0;
    for (auto& [e, thirds] : edgeThird) {
        if (thirds.size() == 1) ++hullEdges;
        else if (thirds.size() != 2) fault("edge with " + std::to_string(thirds.size()) + " triangles");
        else if (delaunay) {
            const double* a = P(e.first); const double* b = P(e.second);
            const double* c = P(thirds[0]); const double* d = P(thirds[1]);
            const double* A = a; const double* B = b;
            // The circle test needs a counter-clockwise triangle, and swapping the ends of the
            // edge turns it round.
            if (Orient(A, B, c) < 0) std::swap(A, B);
            // Zero passes: in a rectangle either diagonal is Delaunay.
            if (InCircle(A, B, c, d) > 0) fault("edge not locally Delaunay");
        }
    }
    if (complete) {
        r.hull = HullPointCount(pts, n);
        // A 30 x 20 lattice has n = 600 and h = 96: 1200 - 2 - 96 = 1102 triangles, two for each
        // of its 29 * 19 cells, and 1800 - 3 - 96 = 1701 edges.
        if (r.triangles != 2 * size_t(n) - 2 - r.hull) fault("triangles " + std::to_string(r.triangles) + " != 2n-2-h " + std::to_string(2 * size_t(n) - 2 - r.hull));
        if (r.edges != 3 * size_t(n) - 3 - r.hull) fault("edges != 3n-3-h");
        // A closed outline has as many sides as points, so a gap or a notch in the hull shows
        // here.
        if (hullEdges != r.hull) fault("hull edges " + std::to_string(hullEdges) + " != hull points " + std::to_string(r.hull));
    }
    return r;
}

// Sorted vertex triples of the listed triangles.
inline std::set<std::array<uint32_t, 3>> TriangleSet(const TinView& tin) {
    std::set<std::array<uint32_t, 3>> s;
    tin.ForEachTriangle([&](uint32_t i, uint32_t a, uint32_t b) {
        // Sorting makes the triple independent of which vertex lists the triangle, so lookups must
        // sort theirs too.
        std::array<uint32_t, 3> t{i, a, b};
        std::sort(t.begin(), t.end());
        s.insert(t);
    });
    return s;
}

}  // namespace tincheck
