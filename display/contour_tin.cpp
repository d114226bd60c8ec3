// TIN contour tracing: the contours of one level through the triangles of the current
// surface's TIN (or of a tgrd sub-record made current).
//
// Triangle T(p, k) is slot k of the run of point p (RunBegin(p) < k < RunEnd(p)) with the
// corners P0 = p, P1 = nb[k-1], P2 = nb[k], counter-clockwise. The work codes hold, in two
// bytes per point, a 3-bit code per slot (byte k >> 1, low nibble for even k, high nibble for
// odd k): 1 P0, 2 P1, 4 P2 below the level. A crossed triangle is entered through one edge
// and left through another, keeping the ground below on the left; a trace walks back to where
// its contour begins (the hull, or anywhere on a closed loop) and writes it forward, clearing
// each triangle's code. The triangles that a run's levels cross are listed once per run under
// every level they cross (ContourCrossings): a level codes and scans only its own triangles,
// and all codes are 0 again when it ends.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "host/hst.h"
#include "ormesa/contour_crossings.h"
#include "ormesa/contours.h"
#include "ormesa/drawmode.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/polyline_out.h"
#include "ormesa/surface.h"
#include "ormesa/tin.h"

namespace {

enum TinEdge : int8_t { E01 = 0, E12 = 1, E02 = 2, NoEdge = -1 };
constexpr int8_t EntryOf[8] = {NoEdge, E01, E12, E12, E02, E01, E02, NoEdge};
constexpr int8_t ExitOf[8] = {NoEdge, E02, E01, E02, E12, E12, E01, NoEdge};
constexpr uint32_t NoSlot = 0xFFFFFFFFu;

struct Triangle {
    uint32_t apex = 0, slot = NoSlot;
};

struct TinTraceState {
    TinView tin;
    const double* points = nullptr;
    uint8_t* codes = nullptr;
    // For every edge (stored once in the run of its higher end, entry q): the slot of the
    // triangle listed above both ends that holds the edge as the pair (lower, higher) in
    // [0] or (higher, lower) in [1]; NoSlot when none. Replaces a scan of the higher points.
    uint32_t* pairSlot[2] = {nullptr, nullptr};
    // The triangle slots listed under the levels of the run that they cross, and the ranks of
    // the points among those levels.
    ContourCrossings crossings;
    std::vector<uint32_t> rank;
};
TinTraceState T;

uint32_t P1(uint32_t k) { return T.tin.Entry(k - 1); }
uint32_t P2(uint32_t k) { return T.tin.Entry(k); }
const double* Pt(uint32_t p) { return T.points + 3 * static_cast<size_t>(p); }

int Code(uint32_t k) { return (T.codes[k >> 1] >> ((k & 1) * 4)) & 7; }
void ClearCode(uint32_t k) { T.codes[k >> 1] &= static_cast<uint8_t>(~(7u << ((k & 1) * 4))); }
void OrCode(uint32_t k, int code) { T.codes[k >> 1] |= static_cast<uint8_t>(code << ((k & 1) * 4)); }

uint32_t ApexOfSlot(uint32_t s) {
    const uint32_t* end = T.tin.runEnds + T.tin.pointCount;
    return static_cast<uint32_t>(std::upper_bound(T.tin.runEnds, end, s) - T.tin.runEnds);
}

// Entry q of the edge (u, w) in the run of its higher end; NoSlot when there is no edge.
uint32_t EdgeEntry(uint32_t u, uint32_t w) {
    const uint32_t high = std::max(u, w), low = std::min(u, w);
    for (uint32_t q = T.tin.RunBegin(high); q < T.tin.RunEnd(high); ++q)
        if (T.tin.Entry(q) == low) return q;
    return NoSlot;
}

// The triangle above both ends of the edge that holds it as the pair (u, w).
Triangle FindPair(uint32_t u, uint32_t w) {
    const uint32_t q = EdgeEntry(u, w);
    if (q == NoSlot) return {};
    const uint32_t s = T.pairSlot[u < w ? 0 : 1][q];
    if (s == NoSlot) return {};
    return {ApexOfSlot(s), s};
}

// The neighbour of T(p, k) across `edge`; slot NoSlot on the hull.
Triangle Neighbour(uint32_t p, uint32_t k, int edge) {
    if (edge == E01) return k - 1 > T.tin.RunBegin(p) ? Triangle{p, k - 1} : FindPair(P1(k), p);
    if (edge == E02) return k + 1 < T.tin.RunEnd(p) ? Triangle{p, k + 1} : FindPair(p, P2(k));
    const uint32_t a = P1(k), b = P2(k);
    if (b < a && a > 0 && T.tin.RunLength(a) >= 2 && T.tin.Entry(T.tin.RunEnd(a) - 1) == b)
        return {a, T.tin.RunEnd(a) - 1};
    if (b > a && T.tin.RunLength(b) >= 2 && T.tin.Entry(T.tin.RunBegin(b)) == a)
        return {b, T.tin.RunBegin(b) + 1};
    return FindPair(b, a);
}

// The crossing on `edge` of T(p, k), taken in the edge's fixed direction for entry or exit.
void Crossing(uint32_t p, uint32_t k, int edge, bool entry, double* out) {
    uint32_t a, b;
    if (edge == E01) entry ? (a = p, b = P1(k)) : (a = P1(k), b = p);
    else if (edge == E12) entry ? (a = P1(k), b = P2(k)) : (a = P2(k), b = P1(k));
    else entry ? (a = P2(k), b = p) : (a = p, b = P2(k));
    const double *A = Pt(a), *B = Pt(b);
    const double L = Contours.ContourLevel;
    const double t = (L - A[2]) / (B[2] - A[2]);
    out[0] = A[0] + (B[0] - A[0]) * t;
    out[1] = A[1] + (B[1] - A[1]) * t;
    out[2] = L;
}

// Walks back from T(p, k) to the triangle where its contour begins; `closed` tells whether
// the walk came round to T(p, k) again.
Triangle BacktrackStart(uint32_t p, uint32_t k, bool& closed) {
    Triangle at{p, k};
    closed = false;
    for (uint32_t steps = 0; steps <= T.tin.EdgeCount(); ++steps) {
        const int code = Code(at.slot);
        if (code == 0) {
            hst_fail("Backtrack");
            return at;
        }
        const Triangle n = Neighbour(at.apex, at.slot, EntryOf[code]);
        if (n.slot == NoSlot) return at;
        if (n.slot == k) {
            closed = true;
            return {p, k};
        }
        at = n;
    }
    hst_fail("Backtrack");
    return at;
}

void TraceFrom(uint32_t p, uint32_t k) {
    bool closed = false;
    Triangle at = BacktrackStart(p, k, closed);
    double point[3];
    Crossing(at.apex, at.slot, EntryOf[Code(at.slot)], true, point);
    BeginPolyline(closed, 0);
    AddVertex(point);
    for (;;) {
        const int code = Code(at.slot);
        if (code == 0) {
            hst_fail("Empty");
            break;
        }
        const int exit = ExitOf[code];
        ClearCode(at.slot);
        const Triangle n = Neighbour(at.apex, at.slot, exit);
        if (n.slot != NoSlot && Code(n.slot) == 0) break;  // back at the start of a closed loop
        Crossing(at.apex, at.slot, exit, false, point);
        AddVertex(point);
        if (n.slot == NoSlot) break;
        at = n;
    }
    EndPolyline();
}

// Every triangle slot in ascending order with the ranks of its lowest and highest corner.
template <class Emit>
void TriangleSpans(Emit emit) {
    const uint32_t n = T.tin.pointCount;
    uint32_t hint = 0;
    for (uint32_t p = 0; p < n; ++p) T.rank[p] = hint = T.crossings.Rank(Pt(p)[2], hint);
    for (uint32_t p = 1; p < n; ++p) {
        const uint32_t r0 = T.rank[p];
        for (uint32_t k = T.tin.RunBegin(p) + 1; k < T.tin.RunEnd(p); ++k) {
            const uint32_t r1 = T.rank[P1(k)], r2 = T.rank[P2(k)];
            const uint32_t lo = std::min(r0, std::min(r1, r2)), hi = std::max(r0, std::max(r1, r2));
            if (hi > lo) emit(k, lo, hi);
        }
    }
}

// The apex of slot k, searched upward from `p` (slots come in ascending order).
uint32_t ApexFrom(uint32_t p, uint32_t k) {
    if (k < T.tin.RunEnd(p)) return p;
    uint32_t step = 1;
    while (p + step < T.tin.pointCount && T.tin.RunEnd(p + step) <= k) p += step, step *= 2;
    const uint32_t* end = T.tin.runEnds + std::min(T.tin.pointCount, p + step + 1);
    return static_cast<uint32_t>(std::upper_bound(T.tin.runEnds + p, end, k) - T.tin.runEnds);
}

// Codes the triangles the level crosses.
void ClassifyTriangles(std::span<const uint32_t> slots) {
    const double L = Contours.ContourLevel;
    uint32_t p = 1;
    for (const uint32_t k : slots) {
        p = ApexFrom(p, k);
        OrCode(k, (Pt(p)[2] < L ? 1 : 0) | (Pt(P1(k))[2] < L ? 2 : 0) | (Pt(P2(k))[2] < L ? 4 : 0));
    }
}

}  // namespace

bool BeginTinContours() {
    const SurfaceRecord* s = CurrentSurface;
    T = TinTraceState{};
    T.tin = TinView{s->TinRunEnds, s->TinNeighbours, s->PCount};
    T.points = s->Points;
    T.codes = Contours.ContourTinCodes;
    const size_t edges = T.tin.EdgeCount();
    try {
        T.rank.resize(T.tin.pointCount);
    } catch (...) {
        return false;
    }
    for (uint32_t*& table : T.pairSlot) {
        table = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * (edges ? edges : 1)));
        if (!table) {
            EndTinContours();
            return false;
        }
        std::memset(table, 0xFF, sizeof(uint32_t) * edges);
    }
    for (uint32_t h = 1; h < T.tin.pointCount; ++h) {
        for (uint32_t s2 = T.tin.RunBegin(h) + 1; s2 < T.tin.RunEnd(h); ++s2) {
            const uint32_t u = P1(s2), w = P2(s2);
            const uint32_t q = EdgeEntry(u, w);
            if (q != NoSlot) T.pairSlot[u < w ? 0 : 1][q] = s2;
        }
    }
    return true;
}

bool PlanTinLevels(const std::vector<double>& planned) {
    return T.crossings.Plan(planned, T.tin.EdgeCount() + 65536, [](auto emit) { TriangleSpans(emit); });
}

void EndTinContours() {
    std::free(T.pairSlot[0]);
    std::free(T.pairSlot[1]);
    T = TinTraceState{};
}

void ContourTinLevel() {
    if (CurrentColoring() == ContourColoring::Split) SetSplitColor(Contours.ContourLevel);
    const std::span<const uint32_t> slots =
        T.crossings.ElementsOf(Contours.ContourLevel, [](auto emit) { TriangleSpans(emit); });
    ClassifyTriangles(slots);
    if (DrawMode == DRAW_ENTITIES && color) SetCeColor(HostColor(Contours.ContourColorIndex));
    hst_grtext(RealToText(Contours.ContourLevel));
    bool traced = true;
    while (traced) {
        traced = false;
        uint32_t p = 1;
        for (const uint32_t k : slots) {
            p = ApexFrom(p, k);
            if (Code(k) == 0) continue;
            traced = true;
            TraceFrom(p, k);
        }
    }
    AdvanceCycleColor();
}
