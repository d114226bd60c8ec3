// Plan transforms of a surface: "XTrans" and "YTrans" move it, "XSCale" and "YSCale" scale
// it about the origin, "Zrot" turns it counter-clockwise about the origin 0,0. The working
// surface "." receives a transformed copy; elevations never change.
//
// The map touches the point array and point extents, those of the triangle grid, and the
// grid's corners and cell size. The TIN, breaklines, point codes and triangle flags are
// carried over. A map that keeps the sweep order of the points (a move, a positive factor)
// keeps every array as it is; a turn or a mirror (negative factor) puts the points back
// into sweep order and stores the same triangles again under the new point numbers, so the
// TIN keeps its conventions (lower neighbours, counter-clockwise runs). What the new plan
// geometry makes wrong is dropped and made again on demand: the derivatives (gradients)
// after a turn or a scaling, the statistics after a scaling, the grid after a turn (a
// turned grid is no longer aligned with the axes).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <vector>

#include "ormesa/breaks.h"
#include "ormesa/grid.h"
#include "ormesa/numbers.h"
#include "ormesa/points.h"
#include "ormesa/surface.h"
#include "ormesa/surface_ops.h"
#include "ormesa/tin.h"
#include "ormesa/triangle_flags.h"

namespace {

enum : int { OP_ZROT = 152, OP_XTRANS = 153, OP_YTRANS = 154, OP_XSCALE = 155, OP_YSCALE = 156 };

// x' = m[0][0] x + m[0][1] y + shift[0], y' = m[1][0] x + m[1][1] y + shift[1].
struct PlanMap {
    double m[2][2];
    double shift[2];
    bool turn;   // "Zrot"
    bool scale;  // "XSCale", "YSCale"

    void Apply(double* p) const {
        const double x = p[0], y = p[1];
        p[0] = m[0][0] * x + m[0][1] * y + shift[0];
        p[1] = m[1][0] * x + m[1][1] * y + shift[1];
    }
    // One axis of an axis-parallel map.
    double Axis(int k, double v) const { return m[k][k] * v + shift[k]; }
    // Sweep order (ascending y, then x) and the turning sense survive.
    bool KeepsOrder() const { return !turn && m[0][0] > 0 && m[1][1] > 0; }
};

PlanMap MapOf(int op, double k) {
    switch (op) {
    case OP_XTRANS: return {{{1, 0}, {0, 1}}, {k, 0}, false, false};
    case OP_YTRANS: return {{{1, 0}, {0, 1}}, {0, k}, false, false};
    case OP_XSCALE: return {{{k, 0}, {0, 1}}, {0, 0}, false, true};
    case OP_YSCALE: return {{{1, 0}, {0, k}}, {0, 0}, false, true};
    default: break;
    }
    const double c = std::cos(k), s = std::sin(k);
    return {{{c, -s}, {s, c}}, {0, 0}, true, false};
}

template <class T>
void FreeArray(T** field) {
    std::free(*field);
    *field = nullptr;
}

double* PointAt(SurfaceRecord* r, uint32_t i) { return r->Points + 3 * static_cast<size_t>(i); }

// Every stored point mapped; the x and y of the point extents follow: mapped corners for an
// axis-parallel map (a negative factor swapping minimum and maximum), recomputed over the
// TIN points after a turn (the first point sets them).
void MapPoints(SurfaceRecord* r, const PlanMap& map) {
    if (!r->Points) return;
    for (uint32_t i = 0; i < r->PointCount; ++i) map.Apply(PointAt(r, i));
    double* e = r->Pextents;
    if (!map.turn) {
        for (int k = 0; k < 2; ++k) {
            e[k] = map.Axis(k, e[k]);
            e[k + 3] = map.Axis(k, e[k + 3]);
            if (e[k] > e[k + 3]) std::swap(e[k], e[k + 3]);
        }
        return;
    }
    for (uint32_t i = 0; i < r->PCount; ++i) {
        const double* p = PointAt(r, i);
        for (int k = 0; k < 2; ++k) {
            if (i == 0 || p[k] < e[k]) e[k] = p[k];
            if (i == 0 || p[k] > e[k + 3]) e[k + 3] = p[k];
        }
    }
}

// The grid after an axis-parallel map: corners mapped, cell size times the factor's size; a
// negative factor reverses the node order along its axis so that the origin stays the lower
// corner and the cell size stays positive. After a turn the values are freed and the plan
// corners set to 0; z range, cell size and counts stay.
void MapGrid(SurfaceRecord* r, const PlanMap& map) {
    if (!r->Grid) return;
    double* g = r->Gextents;
    if (map.turn) {
        FreeArray(&r->Grid);
        g[0] = g[1] = g[3] = g[4] = 0;
        MarkGridStatsStale(r);
        return;
    }
    const size_t cols = static_cast<size_t>(r->CCount[0]) + 1, rows = static_cast<size_t>(r->CCount[1]) + 1;
    for (int k = 0; k < 2; ++k) {
        g[k] = map.Axis(k, g[k]);
        g[k + 3] = map.Axis(k, g[k + 3]);
        r->CSize[k] *= std::fabs(map.m[k][k]);
        if (map.m[k][k] >= 0) continue;
        std::swap(g[k], g[k + 3]);
        for (size_t j = 0; k == 0 && j < rows; ++j) std::reverse(r->Grid + j * cols, r->Grid + (j + 1) * cols);
        for (size_t j = 0; k == 1 && j < rows / 2; ++j)
            std::swap_ranges(r->Grid + j * cols, r->Grid + (j + 1) * cols, r->Grid + (rows - 1 - j) * cols);
    }
}

// Where a lower neighbour v lies around i, increasing counter-clockwise from the -x side to
// the +x side (dx over |dx| + |dy|, below -1 for a vector of length 0).
double TurnKey(const double* i, const double* v) {
    const double dx = v[0] - i[0], dy = v[1] - i[1];
    const double size = std::fabs(dx) + std::fabs(dy);
    return size > 0 ? dx / size : -2;
}

uint32_t TrianglesOf(const TinView& t) {
    uint32_t count = 0;
    for (uint32_t i = 0; i < t.pointCount; ++i) count += t.RunLength(i) > 1 ? t.RunLength(i) - 1 : 0;
    return count;
}

// The edges of `old` under the new numbers `newOf` into `now` (run ends and neighbours
// allocated by the caller, the points of `r` already moved): each edge in the run of its
// higher end, each run ordered counter-clockwise.
void FillRuns(SurfaceRecord* r, const TinView& old, const std::vector<uint32_t>& newOf, uint32_t* runEnds,
              uint32_t* neighbours) {
    const uint32_t n = old.pointCount;
    std::fill(runEnds, runEnds + n, 0u);
    for (uint32_t b = 0; b < n; ++b)
        for (uint32_t k = old.RunBegin(b); k < old.RunEnd(b); ++k) ++runEnds[std::max(newOf[old.Entry(k)], newOf[b])];
    std::partial_sum(runEnds, runEnds + n, runEnds);
    const TinView now{runEnds, neighbours, n};
    std::vector<uint32_t> at(n);
    for (uint32_t i = 0; i < n; ++i) at[i] = now.RunBegin(i);
    for (uint32_t b = 0; b < n; ++b)
        for (uint32_t k = old.RunBegin(b); k < old.RunEnd(b); ++k) {
            const uint32_t p = newOf[old.Entry(k)], q = newOf[b];
            neighbours[at[std::max(p, q)]++] = std::min(p, q);
        }
    std::vector<std::pair<double, uint32_t>> run;
    for (uint32_t i = 0; i < n; ++i) {
        run.clear();
        for (uint32_t k = now.RunBegin(i); k < now.RunEnd(i); ++k)
            run.emplace_back(TurnKey(PointAt(r, i), PointAt(r, neighbours[k])), neighbours[k]);
        std::sort(run.begin(), run.end());
        for (size_t k = 0; k < run.size(); ++k) neighbours[now.RunBegin(i) + k] = run[k].second;
    }
}

// The triangle flags of `r` (records of `old`) moved to the triangles of `now`: `own` gets
// one record per new triangle in listing order, and each old record's flags go to the
// record of its triangle, found in the run of the triangle's new highest vertex. False
// when one is not there.
bool MoveFlags(const SurfaceRecord* r, const TinView& old, const TinView& now, const std::vector<uint32_t>& newOf,
               TriangleFlags* own) {
    const uint32_t n = old.pointCount, triangles = TrianglesOf(now);
    TriangleFlags* next = own;
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t k = now.RunBegin(i) + 1; k < now.RunEnd(i); ++k) *next++ = {k, 0, 0};
    for (uint32_t t = 0; t < std::min(r->TriangleCount, TrianglesOf(old)); ++t) {
        const TriangleFlags& f = r->Own[t];
        const uint32_t top = static_cast<uint32_t>(std::upper_bound(old.runEnds, old.runEnds + n, f.position) - old.runEnds);
        if (top >= n || f.position <= old.RunBegin(top)) return false;
        uint32_t v[3] = {newOf[top], newOf[old.Entry(f.position - 1)], newOf[old.Entry(f.position)]};
        std::sort(v, v + 3);
        const auto joins = [&](uint32_t k) {
            return std::min(now.Entry(k - 1), now.Entry(k)) == v[0] && std::max(now.Entry(k - 1), now.Entry(k)) == v[1];
        };
        uint32_t k = now.RunBegin(v[2]) + 1;
        while (k < now.RunEnd(v[2]) && !joins(k)) ++k;
        if (k >= now.RunEnd(v[2])) return false;
        TriangleFlags* to = std::lower_bound(own, own + triangles, k,
                                             [](const TriangleFlags& a, uint32_t p) { return a.position < p; });
        to->flags = f.flags;
        to->spare = f.spare;
    }
    return true;
}

// The TIN of `r` stored again with the points renumbered by `newOf` (old number -> new,
// points already moved), its triangle flags following their triangles. False (the TIN of
// `r` unchanged) when the new runs do not give the old triangles (a hull that is not
// convex), when an entry is out of range, or when memory runs out.
bool RestoreTin(SurfaceRecord* r, const std::vector<uint32_t>& newOf) {
    const uint32_t n = r->PCount;
    const TinView old{r->TinRunEnds, r->TinNeighbours, n};
    for (uint32_t k = 0; k < old.EdgeCount(); ++k)
        if (old.Entry(k) >= n) return false;
    const uint32_t triangles = TrianglesOf(old);
    const size_t words = std::max<size_t>(old.EdgeCount(), 3 * static_cast<size_t>(n));
    uint32_t* runEnds = static_cast<uint32_t*>(std::malloc(n * sizeof(uint32_t)));
    uint32_t* neighbours = static_cast<uint32_t*>(std::calloc(words, sizeof(uint32_t)));
    TriangleFlags* own = static_cast<TriangleFlags*>(std::calloc(triangles ? triangles : 1, sizeof(TriangleFlags)));
    bool same = runEnds && neighbours && own;
    if (same) {
        FillRuns(r, old, newOf, runEnds, neighbours);
        const TinView now{runEnds, neighbours, n};
        same = TrianglesOf(now) == triangles && (!r->Own || MoveFlags(r, old, now, newOf, own));
    }
    if (!same) {
        std::free(runEnds);
        std::free(neighbours);
        std::free(own);
        return false;
    }
    std::free(r->TinRunEnds);
    std::free(r->TinNeighbours);
    r->TinRunEnds = runEnds;
    r->TinNeighbours = neighbours;
    if (r->Own) std::swap(r->Own, own);
    std::free(own);
    r->TriangleCount = triangles;
    return true;
}

// After a map that does not keep the sweep order: the TIN points of `r` (not its
// derivatives, which the caller has dropped) sorted again, the break codes and breakline
// vertices renumbered with them, and the TIN stored again (made anew when that fails).
void Reorder(SurfaceRecord* r) {
    if (!r->Points || r->PCount == 0 || r->PCount > r->PointCount) return;
    const uint32_t n = r->PCount;
    std::vector<uint32_t> order(n), newOf(n);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return ComparePointsYX(PointAt(r, a), PointAt(r, b)) < 0; });
    for (uint32_t k = 0; k < n; ++k) newOf[order[k]] = k;
    std::vector<double> points(r->Points, r->Points + 3 * static_cast<size_t>(n));
    for (uint32_t k = 0; k < n; ++k) std::memcpy(PointAt(r, k), &points[3 * static_cast<size_t>(order[k])], 3 * sizeof(double));
    if (r->PointBreakCodes) {
        std::vector<uint8_t> codes(r->PointBreakCodes, r->PointBreakCodes + (n >> 2) + 1);
        std::fill(r->PointBreakCodes, r->PointBreakCodes + (n >> 2) + 1, 0);
        for (uint32_t k = 0; k < n; ++k) SetBreakCode(r->PointBreakCodes, k, BreakCode(codes.data(), order[k]));
    }
    for (uint32_t k = 0; r->BreakVertices && k < r->BreakVertexCount; ++k)
        if (r->BreakVertices[k] < n) r->BreakVertices[k] = newOf[r->BreakVertices[k]];
    FreeArray(&r->OldIndexMap);
    if (!r->TinRunEnds || RestoreTin(r, newOf)) return;
    SurfaceQueryGuard guard;
    CurrentSurface = r;
    BuildTin();
}

// The map applied to one record (the surface or its triangle grid).
void MapRecord(SurfaceRecord* r, const PlanMap& map) {
    MapPoints(r, map);
    if (map.turn || map.scale) FreeArray(&r->Deriv);
    if (map.scale) FreeArray(&r->Stats);
    if (!map.KeepsOrder()) Reorder(r);
}

}  // namespace

void ApplyPlanTransform(int op, SurfaceRecord* a, double constant) {
    if ((op == OP_XSCALE || op == OP_YSCALE) && constant == 0) return;
    SurfaceRecord copy{};
    if (!CopySurface(&copy, a, nullptr)) {
        ReportNoMemory();
        return;
    }
    const PlanMap map = MapOf(op, constant);
    MapRecord(&copy, map);
    MapGrid(&copy, map);
    if (copy.Tgrd) {
        MapRecord(copy.Tgrd, map);
        if (map.scale)
            for (int k = 0; k < 2; ++k) copy.Tgrd->CSize[k] *= std::fabs(map.m[k][k]);
    }
    SurfaceRecord* next = WorkingSurface.Next;
    FreeSurfaceData(&WorkingSurface);
    WorkingSurface = copy;
    WorkingSurface.Next = next;
    WorkingSurface.Flags |= SURF_MODIFIED;
}
