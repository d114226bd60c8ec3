// The triangle grid (tgrd): a TIN over the regular grid nodes that lie in a surface's TIN,
// the surface's breakline vertices and the outline of its TIN.
//
// The tgrd is assembled in TgrdWork in four steps: the breakline vertices are copied first
// (keeping their codes, the breaklines renumbered to them); the node lattice follows, one
// point per node with a blank z; the nodes are interpolated triangle by triangle over each
// triangle's node box, as the surface's own grid would be; the outline of the TIN is
// appended so that the tgrd covers the same area. Points with a blank z (nodes outside the
// TIN or in triangles made only of breakline vertices) and points on a kept breakline
// vertex, or outline points on a node, are then removed by moving the last point into
// their place. The order of the points does not matter: the TIN builder sorts them.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/hst.h"
#include "ormesa/break_tin.h"
#include "ormesa/breaks.h"
#include "ormesa/derivs.h"
#include "ormesa/grid.h"
#include "ormesa/import.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/points.h"
#include "ormesa/stats.h"
#include "ormesa/surface.h"
#include "ormesa/tgrd.h"
#include "ormesa/tin.h"

SurfaceRecord TgrdWork;

namespace {

constexpr int MsgNoPoints = 16;           // the surface has no points
constexpr int MsgGridSize = 61;           // "%d" x "%d" cells, status line
constexpr int MsgNoNodeMemory = 84;       // no room for the grid nodes
constexpr int MsgCollectingBreaks = 487;  // copying the breakline vertices
constexpr int MsgComputingNodes = 492;    // interpolating the nodes
constexpr int MsgTooFewPoints = 678;      // fewer than three points

constexpr double BoxMargin = 0.0625;  // node box margin, in cells, on every side
constexpr double NullZ = GridNull;    // z of a point still without elevation

// Debug marks (colours of the zero-length vectors).
constexpr int MarkComputed = 1, MarkKept = 2, MarkRemoved = 6;

void Mark(const double* p, int colour) {
    if (debug) hst_grdraw(p, p, colour, 0);
}

double* PointOf(const SurfaceRecord* s, size_t i) { return s->Points + 3 * i; }
int CodeOf(const SurfaceRecord* s, uint32_t i) { return s->PointBreakCodes ? BreakCode(s->PointBreakCodes, i) : 0; }
size_t CodeBytes(uint32_t count) { return (static_cast<size_t>(count) >> 2) + 1; }

// Allocates `count` elements into *field (zeroed with `zero`); a copy of `source` when given.
template <class T>
bool Allocate(T** field, size_t count, bool zero, const T* source = nullptr) {
    const size_t n = count ? count : 1;
    *field = static_cast<T*>(zero ? std::calloc(n, sizeof(T)) : std::malloc(n * sizeof(T)));
    if (*field && source) std::memcpy(*field, source, count * sizeof(T));
    return *field != nullptr;
}

// Resizes *field to `count` elements. False (the old array kept) when memory runs out.
template <class T>
bool Resize(T** field, size_t count) {
    T* grown = static_cast<T*>(std::realloc(*field, (count ? count : 1) * sizeof(T)));
    if (!grown) return false;
    *field = grown;
    return true;
}

bool HasOrdinaryPoints(const SurfaceRecord* s) {
    for (uint32_t i = 0; i < s->PCount; ++i)
        if (CodeOf(s, i) == 0) return true;
    return false;
}

// The tgrd of a surface made only of breakline vertices: its points, codes and TIN.
int CopyWholeSurface(const SurfaceRecord* s, SurfaceRecord* t) {
    const uint32_t n = s->PCount;
    std::memcpy(t->Points, s->Points, 3 * sizeof(double) * n);
    std::memcpy(t->PointBreakCodes, s->PointBreakCodes, CodeBytes(n));
    const size_t words = s->TinRunEnds[n - 1];
    if (Allocate(&t->TinRunEnds, n, false, s->TinRunEnds) &&
        !Allocate(&t->TinNeighbours, words, false, s->TinNeighbours)) {
        std::free(t->TinRunEnds);
        t->TinRunEnds = nullptr;
    }
    t->PointCount = t->PCount = n;
    UpdateSurfaceExtents(t);
    return SetStringField(&t->Layer, s->Layer);
}

// Copies the breakline vertices of `s` to the front of `t` with their codes and renumbers
// the copied breakline vertex list to them. Returns the number copied, or -1 when memory
// runs out.
long CopyBreakVertices(const SurfaceRecord* s, SurfaceRecord* t) {
    const uint32_t n = s->PCount;
    uint32_t* renumber = nullptr;
    if (!Allocate(&renumber, n, false)) return -1;
    ProgressInterval = 100;
    ProgressCountdown = 1;
    uint32_t k = 0;
    for (uint32_t i = 0; i < n; ++i) {
        renumber[i] = i;
        const int code = CodeOf(s, i);
        if (code == 0) continue;
        std::memcpy(PointOf(t, k), PointOf(s, i), 3 * sizeof(double));
        SetBreakCode(t->PointBreakCodes, k, code);
        renumber[i] = k;
        Mark(PointOf(t, k), MarkKept);
        ProgressTick(++k);
    }
    ProgressDone(k);
    for (uint32_t v = 0; v < t->BreakVertexCount; ++v)
        if (t->BreakVertices[v] < n) t->BreakVertices[v] = renumber[t->BreakVertices[v]];
    std::free(renumber);
    return k;
}

// A fractional node index truncated toward zero and clamped to [0, hi] (a value that is
// not a number gives 0).
int32_t NodeIndex(double v, int32_t hi) {
    if (!(v > 0)) return 0;
    return v >= hi ? hi : static_cast<int32_t>(v);
}

// The node lattice of the tgrd being assembled: node (r, c) is point first + r cols + c.
struct NodeLattice {
    SurfaceRecord* t;
    size_t first;
    int32_t nx, ny;
    double xmin, ymin, cx, cy;
    double* Node(int32_t r, int32_t c) const {
        return PointOf(t, first + static_cast<size_t>(r) * (static_cast<size_t>(nx) + 1) + static_cast<size_t>(c));
    }
};

void PlaceNodes(const NodeLattice& g) {
    for (int32_t r = 0; r <= g.ny; ++r) {
        double x = g.xmin;
        const double y = r * g.cy + g.ymin;
        for (int32_t c = 0; c <= g.nx; ++c, x += g.cx) {
            double* p = g.Node(r, c);
            p[0] = x, p[1] = y, p[2] = NullZ;
        }
    }
}

// Interpolates the nodes of the triangle (i, entry k - 1, entry k) of the surface's TIN
// that it contains and that have no elevation yet; a triangle of three breakline vertices
// leaves its nodes blank.
void InterpolateTriangle(const SurfaceRecord* s, const NodeLattice& g, uint32_t i, uint32_t k) {
    const uint32_t v[3] = {i, s->TinNeighbours[k - 1], s->TinNeighbours[k]};
    if (CodeOf(s, v[0]) && CodeOf(s, v[1]) && CodeOf(s, v[2])) return;
    const double* p[3] = {PointOf(s, v[0]), PointOf(s, v[1]), PointOf(s, v[2])};
    const int32_t c0 = NodeIndex((std::min({p[0][0], p[1][0], p[2][0]}) - g.xmin) / g.cx - BoxMargin, g.nx);
    const int32_t c1 = NodeIndex((std::max({p[0][0], p[1][0], p[2][0]}) - g.xmin) / g.cx + BoxMargin, g.nx);
    const int32_t r0 = NodeIndex((std::min({p[0][1], p[1][1], p[2][1]}) - g.ymin) / g.cy - BoxMargin, g.ny);
    const int32_t r1 = NodeIndex((std::max({p[0][1], p[1][1], p[2][1]}) - g.ymin) / g.cy + BoxMargin, g.ny);
    for (int32_t r = r0; r <= r1; ++r)
        for (int32_t c = c0; c <= c1; ++c) {
            double* node = g.Node(r, c);
            if (node[2] != NullZ || !PointInTriangle(i, k, node)) continue;
            node[2] = TriangleInterpZ();
            Mark(node, MarkComputed);
        }
}

// The node pass over every triangle of the surface's TIN in listing order; a user break
// ends it with the nodes computed so far.
void InterpolateNodes(const SurfaceRecord* s, const NodeLattice& g) {
    hst_prompt(FormatMsg(MsgComputingNodes).c_str());
    const TinView tin{s->TinRunEnds, s->TinNeighbours, s->PCount};
    for (uint32_t i = 0; i < s->PCount; ++i) {
        for (uint32_t k = tin.RunBegin(i) + 1; k < tin.RunEnd(i); ++k) InterpolateTriangle(s, g, i, k);
        if (hst_usrbrk()) break;
    }
}

// Calls f(p) for the outline of the surface's TIN: the last point, the chain of first run
// entries down to point 0, then the chain of last run entries down to (not including)
// point 0. A chain ends early at a point with an empty run (a TIN broken off by the user).
template <class F>
void ForEachOutlinePoint(const SurfaceRecord* s, F f) {
    const TinView tin{s->TinRunEnds, s->TinNeighbours, s->PCount};
    const uint32_t top = s->PCount - 1;
    f(top);
    for (uint32_t p = top; p != 0 && tin.RunLength(p) != 0;) f(p = tin.Entry(tin.RunBegin(p)));
    for (uint32_t p = top; tin.RunLength(p) != 0;) {
        p = tin.Entry(tin.RunEnd(p) - 1);
        if (p == 0) break;
        f(p);
    }
}

// Appends the outline points after the nodes (nothing when the array cannot grow); returns
// the new point count.
size_t AppendOutline(const SurfaceRecord* s, SurfaceRecord* t, size_t count) {
    size_t extra = 0;
    ForEachOutlinePoint(s, [&](uint32_t) { ++extra; });
    if (!Resize(&t->Points, 3 * (count + extra))) return count;
    ForEachOutlinePoint(s, [&](uint32_t p) { std::memcpy(PointOf(t, count++), PointOf(s, p), 3 * sizeof(double)); });
    return count;
}

// Blanks the outline points (from `first` to `count`) that lie on a node.
void BlankOutlineOnNodes(const NodeLattice& g, size_t first, size_t count) {
    for (size_t j = first; j < count; ++j) {
        double* p = PointOf(g.t, j);
        const int32_t c = NodeIndex((p[0] - g.xmin) / g.cx + 0.5, g.nx);
        const int32_t r = NodeIndex((p[1] - g.ymin) / g.cy + 0.5, g.ny);
        for (int32_t rr = std::max(r - 1, 0); rr <= std::min(r + 1, g.ny); ++rr)
            for (int32_t cc = std::max(c - 1, 0); cc <= std::min(c + 1, g.nx); ++cc)
                if (SameXY(g.Node(rr, cc), p)) p[2] = NullZ;
    }
}

// The kept breakline vertices (points 0 to k - 1 of the tgrd) in (y, x) order, for the
// search of a plan position among them.
struct VertexIndex {
    const SurfaceRecord* t;
    uint32_t* order = nullptr;
    uint32_t k = 0;
    static bool Before(const double* a, const double* b) { return a[1] < b[1] || (a[1] == b[1] && a[0] < b[0]); }
    bool Make(uint32_t count) {
        k = count;
        if (!Allocate(&order, k, false)) return false;
        for (uint32_t i = 0; i < k; ++i) order[i] = i;
        std::sort(order, order + k, [this](uint32_t a, uint32_t b) { return Before(PointOf(t, a), PointOf(t, b)); });
        return true;
    }
    bool Holds(const double* p) const {
        const auto less = [this](uint32_t a, const double* q) { return Before(PointOf(t, a), q); };
        const uint32_t* at = std::lower_bound(order, order + k, p, less);
        return at != order + k && SameXY(PointOf(t, *at), p);
    }
    ~VertexIndex() { std::free(order); }
};

// Removes, from point k on, every point without elevation or on a kept breakline vertex,
// by moving the last point into its place. Returns the new count, or -1 when memory runs
// out.
long RemoveBlankPoints(SurfaceRecord* t, uint32_t k, size_t count) {
    VertexIndex kept{t};
    if (!kept.Make(k)) return -1;
    for (size_t j = k; j < count;) {
        double* p = PointOf(t, j);
        if (p[2] != NullZ && kept.Holds(p)) p[2] = NullZ;
        if (p[2] != NullZ) {
            ++j;
            continue;
        }
        Mark(p, MarkRemoved);
        std::memmove(p, PointOf(t, --count), 3 * sizeof(double));
    }
    return static_cast<long>(count);
}

// Fits the arrays of `t` to its final point count: the points, and the codes (every point
// beyond the PCount placed before the nodes gets code 0).
bool FitArrays(SurfaceRecord* t, size_t count) {
    if (!Resize(&t->Points, 3 * count)) return false;
    if (t->PointBreakCodes) {
        const size_t had = CodeBytes(t->PCount), need = CodeBytes(static_cast<uint32_t>(count));
        if (!Resize(&t->PointBreakCodes, need)) return false;
        if (need > had) std::memset(t->PointBreakCodes + had, 0, need - had);
    }
    t->PointCount = t->PCount = static_cast<uint32_t>(count);
    return true;
}

// Steps 1 and 2 of the build: enough points, a TIN and, when `dorder` asks, derivatives.
bool ReadySurface(SurfaceRecord* s) {
    if (s->PCount < 3) {
        PrintMsg(s->Points && s->PointCount ? MsgTooFewPoints : MsgNoPoints);
        return false;
    }
    if (!s->TinRunEnds) BuildTin();
    if (!s->TinRunEnds || !s->TinNeighbours || s->PCount < 3) return false;
    if (dorder != 0 && !s->Deriv) ComputeDerivatives();
    return dorder == 0 || s->Deriv;
}

// The breakline lists and room for the breakline vertices and their codes.
bool AllocateBreakParts(const SurfaceRecord* s, SurfaceRecord* t) {
    const uint32_t n = s->PCount;
    if (!Allocate(&t->BreakVertices, s->BreakVertexCount, false, s->BreakVertices) ||
        !Allocate(&t->BreakStarts, s->Breaks, false, s->BreakStarts) || !Allocate(&t->Points, 3 * size_t(n), true) ||
        !Allocate(&t->PointBreakCodes, CodeBytes(n), true))
        return false;
    t->BreakVertexCount = s->BreakVertexCount;
    t->Breaks = s->Breaks;
    return true;
}

}  // namespace

int FillTgrdWork() {
    SurfaceRecord* s = CurrentSurface;
    SurfaceRecord* t = &TgrdWork;
    if (!ReadySurface(s)) return 1;
    const bool ordinary = !s->PointBreakCodes || HasOrdinaryPoints(s);
    FreeSurfaceData(t);
    uint32_t k = 0;
    if (s->Breaks) {
        hst_prompt(FormatMsg(MsgCollectingBreaks).c_str());
        if (!AllocateBreakParts(s, t)) {
            ReportNoMemory();
            return 1;
        }
        if (!ordinary) return CopyWholeSurface(s, t);
        const long kept = CopyBreakVertices(s, t);
        if (kept < 0) {
            ReportNoMemory();
            return 1;
        }
        k = static_cast<uint32_t>(kept);
    }
    t->PCount = k;  // the points placed so far: those the codes describe
    if (SizeGridLattice(s, t) != GRID_READY) return 1;
    const NodeLattice g{t, k, t->CCount[0], t->CCount[1], t->Gextents[0], t->Gextents[1], t->CSize[0], t->CSize[1]};
    size_t count = k + static_cast<size_t>(GridRows) * static_cast<size_t>(GridCols);
    if (!Resize(&t->Points, 3 * count)) {
        PrintMsg(MsgNoNodeMemory);
        return 1;
    }
    hst_grtext(FormatMsg(MsgGridSize, g.nx, g.ny).c_str());
    PlaceNodes(g);
    InterpolateNodes(s, g);
    const size_t nodesEnd = count;
    count = AppendOutline(s, t, count);
    BlankOutlineOnNodes(g, nodesEnd, count);
    const long kept = RemoveBlankPoints(t, k, count);
    if (kept < 0 || !FitArrays(t, static_cast<size_t>(kept))) {
        ReportNoMemory();
        return 1;
    }
    if (s->Stats) s->Stats->tinAreas[0] = 0;
    UpdateSurfaceExtents(t);
    return SetStringField(&t->Layer, s->Layer);
}

void BuildTgrd() {
    SurfaceRecord* s = CurrentSurface;
    if (FillTgrdWork() != 0 || TgrdWork.PCount == 0) {
        FreeSurfaceData(&TgrdWork);
        return;
    }
    CurrentSurface = &TgrdWork;
    if (TgrdWork.Breaks) ConformTinToBreaks();
    CurrentSurface = s;
    SurfaceRecord* tgrd = NewSurfaceRecord();
    if (!tgrd || !CopySurface(tgrd, &TgrdWork, nullptr)) {
        std::free(tgrd);
        FreeSurfaceData(&TgrdWork);
        ReportNoMemory();
        return;
    }
    if (s->Tgrd) {
        FreeSurfaceData(s->Tgrd);
        std::free(s->Tgrd);
    }
    s->Tgrd = tgrd;
    s->Flags |= SURF_HAS_TGRD;
    FreeSurfaceData(&TgrdWork);
}

bool TriangulateTgrd() {
    SurfaceRecord* s = CurrentSurface;
    SurfaceRecord* tgrd = s->Tgrd;
    if (!tgrd) return false;
    if (!tgrd->TinRunEnds) {
        CurrentSurface = tgrd;
        BuildTin();
        CurrentSurface = s;
        ReleaseMinNeighbourTable();
    }
    return tgrd->TinRunEnds && tgrd->TinNeighbours;
}
