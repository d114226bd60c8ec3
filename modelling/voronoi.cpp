// Voronoi cells of the current surface's TIN points.
//
// Each triangle (v, a, b) listed at v by the run entries at positions k - 1 and k has its
// circumcentre stored at position k of the circumcentre array, parallel to the TIN's
// neighbour list. A cell is the ring of circumcentres of the triangles around an interior
// point, walked counter-clockwise: a triangle is found from one of its directed edges p -> q
// (the triangle whose counter-clockwise order runs from p to q), which is listed at p, at q
// or at a higher point that holds both.
#include "ormesa/voronoi.h"

#include <cstdint>
#include <cstdlib>

#include "host/hst.h"
#include "ormesa/args.h"
#include "ormesa/drawmode.h"
#include "ormesa/elevation.h"
#include "ormesa/import.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/polyline_out.h"
#include "ormesa/prompts.h"
#include "ormesa/surface.h"
#include "ormesa/surface_select.h"
#include "ormesa/tin.h"

namespace {

constexpr int MsgDrapeQuestion = 382;
constexpr int MsgYes = 394;

// A triangle's place: the point it is listed at and the position of its second run entry
// (where its circumcentre is stored); `at` is kNoVertex when there is no such triangle.
struct Slot {
    uint32_t at = kNoVertex;
    uint32_t k = 0;
    bool Found() const { return at != kNoVertex; }
};

// The work arrays of one run, freed when it ends.
struct VoronoiWork {
    TinView tin;
    const double* points = nullptr;
    double* centres = nullptr;     // 3 doubles per neighbour-list entry
    uint8_t* hull = nullptr;       // one bit per point
    uint32_t* upStart = nullptr;   // n + 1 offsets into up
    uint32_t* up = nullptr;        // higher neighbours of each point

    ~VoronoiWork() {
        std::free(centres);
        std::free(hull);
        std::free(upStart);
        std::free(up);
    }
    bool IsHull(uint32_t p) const { return (hull[p >> 3] >> (p & 7)) & 1; }
    void MarkHull(uint32_t p) { hull[p >> 3] = static_cast<uint8_t>(hull[p >> 3] | (1u << (p & 7))); }
    const double* Centre(const Slot& s) const { return centres + 3 * size_t(s.k); }
};

bool Allocate(VoronoiWork& w) {
    const uint32_t n = w.tin.pointCount, edges = w.tin.EdgeCount();
    w.centres = static_cast<double*>(std::calloc(3 * (size_t(edges) + 1), sizeof(double)));
    w.hull = static_cast<uint8_t*>(std::calloc(size_t(n) / 8 + 1, 1));
    w.upStart = static_cast<uint32_t*>(std::calloc(size_t(n) + 1, sizeof(uint32_t)));
    w.up = static_cast<uint32_t*>(std::malloc((size_t(edges) + 1) * sizeof(uint32_t)));
    if (!w.centres || !w.hull || !w.upStart || !w.up) return false;
    // Higher neighbours: the reverse of the runs, grouped by point.
    for (uint32_t k = 0; k < edges; ++k) ++w.upStart[w.tin.Entry(k) + 1];
    for (uint32_t p = 0; p < n; ++p) w.upStart[p + 1] += w.upStart[p];
    for (uint32_t x = 1; x < n; ++x)
        for (uint32_t k = w.tin.RunBegin(x); k < w.tin.RunEnd(x); ++k) w.up[w.upStart[w.tin.Entry(k)]++] = x;
    for (uint32_t p = n; p > 0; --p) w.upStart[p] = w.upStart[p - 1];
    w.upStart[0] = 0;
    return true;
}

// Marks the hull: the chains of first and of last run entries from the highest point down.
void MarkHull(VoronoiWork& w) {
    const TinView& tin = w.tin;
    for (bool first : {true, false}) {
        for (uint32_t p = tin.pointCount - 1;; ) {
            w.MarkHull(p);
            if (p == 0 || tin.RunLength(p) == 0) break;
            p = tin.Entry(first ? tin.RunBegin(p) : tin.RunEnd(p) - 1);
        }
    }
    w.MarkHull(0);
}

// The triangle whose counter-clockwise order runs from p to q.
Slot TriangleWithEdge(const VoronoiWork& w, uint32_t p, uint32_t q) {
    const TinView& tin = w.tin;
    if (p > q) {  // listed at p as (p, q, x)
        for (uint32_t k = tin.RunBegin(p); k + 1 < tin.RunEnd(p); ++k)
            if (tin.Entry(k) == q) return {p, k + 1};
    } else {  // listed at q as (q, x, p)
        for (uint32_t k = tin.RunBegin(q) + 1; k < tin.RunEnd(q); ++k)
            if (tin.Entry(k) == p) return {q, k};
    }
    const uint32_t high = p > q ? p : q;  // listed at a higher x as (x, p, q)
    for (uint32_t j = w.upStart[p]; j < w.upStart[p + 1]; ++j) {
        const uint32_t x = w.up[j];
        if (x <= high) continue;
        for (uint32_t k = tin.RunBegin(x) + 1; k < tin.RunEnd(x); ++k)
            if (tin.Entry(k - 1) == p && tin.Entry(k) == q) return {x, k};
    }
    return {};
}

// The vertex of triangle `s` that is neither p nor q.
uint32_t ThirdVertex(const VoronoiWork& w, const Slot& s, uint32_t p, uint32_t q) {
    for (uint32_t v : {s.at, w.tin.Entry(s.k - 1), w.tin.Entry(s.k)})
        if (v != p && v != q) return v;
    return kNoVertex;
}

// Circumcentre of (v, a, b) by the perpendicular bisectors of v-a and v-b.
void Circumcentre(const double* pv, const double* pa, const double* pb, double* c) {
    const double px = pa[0] - pv[0], py = pa[1] - pv[1];
    const double rx = pb[0] - pv[0], ry = pb[1] - pv[1];
    const double c1 = 0.5 * (pv[0] + pa[0]) * px + 0.5 * (pv[1] + pa[1]) * py;
    const double c2 = 0.5 * (pv[0] + pb[0]) * rx + 0.5 * (pv[1] + pb[1]) * ry;
    const double d = ry * px - rx * py;
    c[0] = (ry * c1 - py * c2) / d;
    c[1] = (c2 * px - rx * c1) / d;
}

void DrawVector(const double* from, const double* to) {
    hst_grdraw(from, to, showcolor < 0 ? -showcolor : showcolor, showhi);
}

// Computes the circumcentres of the triangles listed at v (drawing them in vector mode).
void ComputePoint(VoronoiWork& w, uint32_t v, int drape) {
    const TinView& tin = w.tin;
    for (uint32_t k = tin.RunBegin(v) + 1; k < tin.RunEnd(v); ++k) {
        const uint32_t a = tin.Entry(k - 1), b = tin.Entry(k);
        double* c = w.centres + 3 * size_t(k);
        Circumcentre(w.points + 3 * size_t(v), w.points + 3 * size_t(a), w.points + 3 * size_t(b), c);
        c[2] = meshbase;
        if (drape) SurfaceZ(c);
        if (DrawMode != DRAW_VECTORS) continue;
        if (k - 1 > tin.RunBegin(v)) DrawVector(c - 3, c);
        const Slot across = TriangleWithEdge(w, b, a);
        if (across.Found() && across.at < v) DrawVector(c, w.Centre(across));
    }
}

// Draws the cell of interior point v as one closed polyline.
void DrawCell(const VoronoiWork& w, uint32_t v, int drape) {
    const TinView& tin = w.tin;
    if (tin.RunLength(v) == 0) return;
    uint32_t edge = tin.Entry(tin.RunBegin(v));
    const Slot start = TriangleWithEdge(w, v, edge);
    if (!start.Found()) return;
    BeginPolyline(1, drape);
    Slot at = start;
    for (uint32_t steps = 0; steps <= tin.EdgeCount(); ++steps) {
        AddVertex(w.Centre(at));
        edge = ThirdVertex(w, at, v, edge);
        if (edge == kNoVertex) break;
        at = TriangleWithEdge(w, v, edge);
        if (!at.Found() || (at.at == start.at && at.k == start.k)) break;
    }
    EndPolyline();
}

void StartProgress() {
    ProgressDone(0);
    ProgressCountdown = static_cast<int16_t>(ProgressInterval > 32767 ? 32767 : ProgressInterval);
}

// Draws every bounded cell, from the highest point down, until a user break.
void DrawCells(const VoronoiWork& w, int drape) {
    DrawingVariableGuard guard;
    StartProgress();
    long done = 0;
    for (uint32_t v = w.tin.pointCount; v-- > 0;) {
        if (w.IsHull(v)) continue;
        DrawCell(w, v, drape);
        ProgressTick(++done);
        if (hst_usrbrk()) break;
    }
    ProgressDone(done);
}

}  // namespace

void VoronoiCells(int drape) {
    SurfaceRecord* s = CurrentSurface;
    if (!s->TinRunEnds) BuildTin();
    if (!s->TinRunEnds || !s->TinNeighbours || !s->Points || s->PCount < 3) return;
    hst_resbuf elevation{};
    if (hst_getvar("ELEVATION", &elevation) == RTNORM && elevation.restype == RTREAL)
        meshbase = elevation.resval.rreal;
    VoronoiWork w;
    w.tin = TinView{s->TinRunEnds, s->TinNeighbours, s->PCount};
    w.points = s->Points;
    if (!Allocate(w)) {
        ReportNoMemory();
        return;
    }
    MarkHull(w);
    StartProgress();
    bool broken = false;
    for (uint32_t v = 1; v < w.tin.pointCount && !broken; ++v) {
        ComputePoint(w, v, drape);
        ProgressTick(static_cast<long>(v));
        broken = hst_usrbrk() != 0;
    }
    ProgressDone(static_cast<long>(w.tin.pointCount));
    if (DrawMode == DRAW_ENTITIES && !broken) DrawCells(w, drape);
}

OM_EXPORT int u_vor(void) {
    if (ResolveSurface(nullptr, 1) != 0) return RTERROR;
    if (AskDrawMode() == RTCAN) return RTCAN;
    uint8_t drape = 1;
    if (DrawMode == DRAW_ENTITIES && GetYesNo(GetMsg(MsgDrapeQuestion), GetMsg(MsgYes), &drape) != 0)
        return RTCAN;
    VoronoiCells(drape);
    return RTNORM;
}

OM_EXPORT int a_vor(void) {
    ResolveSurface(".", 0);
    hst_retnil();
    const hst_resbuf* arg = hst_getargs();
    if (!arg) return RTNORM;
    char name[kSurfaceReplySize];  // a long name is refused by the lookup, never cut to another one
    if (ArgString(arg, name, sizeof name) == 0 && ResolveSurface(name, 0) != 0) return RTERROR;
    int16_t drape = 0, mode = 0;
    arg = arg->rbnext;
    if (ArgShort(arg, &drape) != 0) return RTERROR;
    arg = arg->rbnext;
    if (ArgShort(arg, &mode) != 0) return RTERROR;
    DrawMode = mode;
    VoronoiCells(drape);
    return RTNORM;
}
