// Derivative estimates at the TIN points: gradients from the weighted normals of the
// triangles around each point, second-order coefficients from the misfit of each point's
// tangent plane at its neighbours, and the side of a breakline a triangle lies on.
//
// One sweep over the triangles (each listed once, at its highest vertex) accumulates, per
// point, the normals weighted by the inverse of the point's two edge measures in the
// triangle, and two sign bits: 1 = a neighbour is higher, 2 = a neighbour is lower (with
// `honor`, a point with only one of them is a pit or a peak and gets a zero gradient). A
// point on a breakline (code 2) keeps one sum for each side of it.
#include <cmath>
#include <cstdlib>

#include "host/hst.h"
#include "ormesa/breaks.h"
#include "ormesa/derivs.h"
#include "ormesa/import.h"
#include "ormesa/messages.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/tin.h"

namespace {

constexpr int MsgNoDerivMemory = 49;    // "%ld" points
constexpr int MsgSecondDerivs = 387;    // status line
constexpr int MsgDerivs = 388;          // status line

// Working sums of breakline points while the derivatives are computed: per side, the z sum
// of the normals and the sign bits. Present only during ComputeDerivatives and only when
// the surface has breaklines.
struct DerivWorkState {
    float* zsum[2] = {nullptr, nullptr};
    uint16_t* signs[2] = {nullptr, nullptr};
};
DerivWorkState DerivWork;

void FreeDerivWork() {
    for (int side = 0; side < 2; ++side) {
        std::free(DerivWork.zsum[side]);
        std::free(DerivWork.signs[side]);
        DerivWork.zsum[side] = nullptr;
        DerivWork.signs[side] = nullptr;
    }
}

bool AllocDerivWork(uint32_t n) {
    for (int side = 0; side < 2; ++side) {
        DerivWork.zsum[side] = static_cast<float*>(std::calloc(n, sizeof(float)));
        DerivWork.signs[side] = static_cast<uint16_t*>(std::calloc(n, sizeof(uint16_t)));
        if (!DerivWork.zsum[side] || !DerivWork.signs[side]) return false;
    }
    return true;
}

const double* Point(const SurfaceRecord* s, uint32_t i) { return s->Points + 3 * static_cast<size_t>(i); }

int CodeOf(const SurfaceRecord* s, uint32_t i) { return s->PointBreakCodes ? BreakCode(s->PointBreakCodes, i) : 0; }

TinView ViewOf(const SurfaceRecord* s) { return TinView{s->TinRunEnds, s->TinNeighbours, s->PCount}; }

// d^weight of the plan distance between two points, from q = d^2.
double EdgeMeasure(const double* p, const double* q) {
    const double dx = q[0] - p[0], dy = q[1] - p[1];
    const double sq = dx * dx + dy * dy;
    if (weight == 2) return sq;
    const double even = std::pow(sq, weight / 2);
    return weight % 2 ? std::sqrt(sq) * even : even;
}

// Sign bits of v against u: 1 when u is higher, 2 when lower, 0 when level.
uint16_t SignAgainst(const double* v, const double* u) {
    return u[2] > v[2] ? 1 : u[2] < v[2] ? 2 : 0;
}

// Adds a weighted normal and sign bits to vertex v of a triangle whose other vertices, in
// the triangle's cyclic order after v, are n1 and n2.
void AddToVertex(SurfaceRecord* s, uint32_t v, uint32_t n1, uint32_t n2, double w, const float* nrm) {
    const int code = CodeOf(s, v);
    if (code == 3) return;
    const uint16_t signs = SignAgainst(Point(s, v), Point(s, n1)) | SignAgainst(Point(s, v), Point(s, n2));
    DerivRecord& r = s->Deriv[v];
    const float fx = static_cast<float>(w * nrm[0]), fy = static_cast<float>(w * nrm[1]);
    const float fz = static_cast<float>(w * nrm[2]);
    if (code == 2) {
        const int side = SideOfBreak(v, n1, n2);
        if (side == 0) {
            r.gx += fx, r.gy += fy;
        } else {
            SetTailFloat(r, 0, TailFloat(r, 0) + fx);
            SetTailFloat(r, 1, TailFloat(r, 1) + fy);
        }
        DerivWork.zsum[side][v] += fz;
        DerivWork.signs[side][v] |= signs;
        return;
    }
    r.gx += fx, r.gy += fy;
    SetTailFloat(r, 0, TailFloat(r, 0) + fz);
    SetTailHalf(r, HALF_DXY, TailHalf(r, HALF_DXY) | signs);
}

// The weighted normal of triangle (i, prev, cur) given to each of its three vertices.
void AccumulateTriangle(SurfaceRecord* s, uint32_t i, uint32_t prev, uint32_t cur) {
    const double *p = Point(s, i), *pp = Point(s, prev), *pc = Point(s, cur);
    float a[3], b[3];
    for (int k = 0; k < 3; ++k) {
        a[k] = static_cast<float>(pp[k] - p[k]);
        b[k] = static_cast<float>(pc[k] - p[k]);
    }
    const float nrm[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const double lprev = EdgeMeasure(p, pp), lcur = EdgeMeasure(p, pc), lopp = EdgeMeasure(pp, pc);
    AddToVertex(s, i, prev, cur, 1 / (lcur + lprev), nrm);
    AddToVertex(s, prev, cur, i, 1 / (lprev + lopp), nrm);
    AddToVertex(s, cur, i, prev, 1 / (lcur + lopp), nrm);
}

// Turns the sums (x, y, z) of one point or side into its gradient: zero for a pit or peak
// with `honor`, and for a point no triangle gave a z sum.
void Normalise(float& x, float& y, float zsum, uint16_t signs) {
    if ((honor && (signs == 1 || signs == 2)) || zsum == 0) {
        x = y = 0;
        return;
    }
    const float f = 1 / -zsum;
    x *= f, y *= f;
}

void NormaliseBreakPoint(DerivRecord& r, uint32_t i) {
    Normalise(r.gx, r.gy, DerivWork.zsum[0][i], DerivWork.signs[0][i]);
    float x = TailFloat(r, 0), y = TailFloat(r, 1);
    Normalise(x, y, DerivWork.zsum[1][i], DerivWork.signs[1][i]);
    SetTailFloat(r, 0, x);
    SetTailFloat(r, 1, y);
}

// Gradients only (`dorder` 1).
void NormaliseFirstDerivatives(SurfaceRecord* s) {
    for (uint32_t i = 0; i < s->PCount; ++i) {
        DerivRecord& r = s->Deriv[i];
        const int code = CodeOf(s, i);
        if (code == 2) NormaliseBreakPoint(r, i);
        if (code > 1) continue;
        Normalise(r.gx, r.gy, TailFloat(r, 0), TailHalf(r, HALF_DXY));
        SetTailFloat(r, 0, 0);
        SetTailFloat(r, 1, 0);
    }
}

void AddHalf(DerivRecord& r, int k, float v) { SetTailHalf(r, k, ToHalf16(FromHalf16(TailHalf(r, k)) + v)); }

// Second-order sums of point i (code 0 or 1) from its lower neighbours, which receive i's
// share; then i's record is written (gradient and 16-bit sums).
void SecondOrderSums(SurfaceRecord* s, const TinView& tin, uint32_t i) {
    DerivRecord& r = s->Deriv[i];
    float gx = r.gx, gy = r.gy;
    Normalise(gx, gy, TailFloat(r, 0), TailHalf(r, HALF_DXY));
    float axx = 0, axy = 0, ayy = 0, ssum = 0;
    const double* p = Point(s, i);
    for (uint32_t k = tin.RunBegin(i); k < tin.RunEnd(i); ++k) {
        const uint32_t j = tin.Entry(k);
        const double* q = Point(s, j);
        const double dx = q[0] - p[0], dy = q[1] - p[1], dz = q[2] - p[2];
        const double e = dz - gx * dx - gy * dy;
        const double fourth = dx * dx * dx * dx + dx * dx * dy * dy + dy * dy * dy * dy;
        axx += static_cast<float>(e * dx * dx);
        axy += static_cast<float>(e * dx * dy);
        ayy += static_cast<float>(e * dy * dy);
        ssum += static_cast<float>(fourth);
        if (CodeOf(s, j) > 1) continue;
        DerivRecord& rj = s->Deriv[j];
        const double ej = dz - rj.gy * dy - rj.gx * dx;
        AddHalf(rj, HALF_DXX, static_cast<float>(-ej * dx * dx));
        AddHalf(rj, HALF_DXY, static_cast<float>(-ej * dx * dy));
        AddHalf(rj, HALF_DYY, static_cast<float>(-ej * dy * dy));
        AddHalf(rj, HALF_S, static_cast<float>(fourth));
    }
    r.gx = gx, r.gy = gy;
    SetTailHalf(r, HALF_S, ToHalf16(ssum));
    SetTailHalf(r, HALF_DXX, ToHalf16(axx));
    SetTailHalf(r, HALF_DXY, ToHalf16(axy));
    SetTailHalf(r, HALF_DYY, ToHalf16(ayy));
}

// Divides the second-order sums by S; a point without any fitting weight (S not positive,
// as for a point no triangle reached) gets zero coefficients.
void ScaleSecondOrder(DerivRecord& r) {
    const float sum = FromHalf16(TailHalf(r, HALF_S));
    const float f = sum > 0 ? 1 / sum : 0;
    for (int k = HALF_DXX; k <= HALF_DYY; ++k) {
        const float v = FromHalf16(TailHalf(r, k)) * f;
        SetTailHalf(r, k, ToHalf16(std::isfinite(v) ? v : 0.0f));
    }
}

void ComputeSecondDerivatives() {
    SurfaceRecord* s = CurrentSurface;
    if (verbose) {
        hst_grtext(FormatMsg(MsgSecondDerivs).c_str());
        ProgressInterval = 100;
        ProgressCountdown = 1;
    }
    const TinView tin = ViewOf(s);
    for (uint32_t i = 0; i < s->PCount; ++i) {
        const int code = CodeOf(s, i);
        if (code == 2) NormaliseBreakPoint(s->Deriv[i], i);
        else if (code < 2) SecondOrderSums(s, tin, i);
        ProgressTick(static_cast<long>(i));
    }
    for (uint32_t i = s->PCount; i-- > 0;) {
        if (CodeOf(s, i) < 2) ScaleSecondOrder(s->Deriv[i]);
        ProgressTick(static_cast<long>(i));
    }
    ProgressDone(static_cast<long>(s->PCount));
}

// Where position k of the breakline vertex list lies on its breakline (the first breakline
// holding it decides).
struct BreakPosition {
    bool first = false, last = false;
};

BreakPosition PositionKind(const SurfaceRecord* s, uint32_t k) {
    for (uint32_t b = 0; b < s->Breaks; ++b) {
        const uint32_t begin = s->BreakStarts[b];
        const uint32_t end = b + 1 < s->Breaks ? s->BreakStarts[b + 1] : s->BreakVertexCount;
        if (k >= begin && k < end) return BreakPosition{k == begin, k + 1 == end};
    }
    return BreakPosition{};
}

// The first position from `from` on that holds point v, or the list length when none.
uint32_t FindVertex(const SurfaceRecord* s, uint32_t v, uint32_t from) {
    while (from < s->BreakVertexCount && s->BreakVertices[from] != v) ++from;
    return from;
}

}  // namespace

int SideOfBreak(uint32_t v, uint32_t a, uint32_t b) {
    const SurfaceRecord* s = CurrentSurface;
    const uint32_t* list = s->BreakVertices;
    const uint32_t count = s->BreakVertexCount;
    const uint32_t k = list ? FindVertex(s, v, 0) : count;
    if (k >= count) return 1;
    const BreakPosition kind = PositionKind(s, k);
    const bool hasNext = !kind.last && k + 1 < count, hasPrev = !kind.first && k > 0;
    auto other = [&](uint32_t x) { return x == a ? b : a; };
    auto inTriangle = [&](uint32_t x) { return x == a || x == b; };
    // A breakline edge of the triangle decides by the side of its third vertex.
    if (hasNext && inTriangle(list[k + 1])) return IsClockwise(v, list[k + 1], other(list[k + 1]));
    if (hasPrev && inTriangle(list[k - 1])) return IsClockwise(list[k - 1], v, other(list[k - 1]));
    const uint32_t k2 = FindVertex(s, v, k + 1);
    const bool k2First = k2 < count && PositionKind(s, k2).first;
    if (kind.first && k2 < count && !k2First && inTriangle(list[k2 - 1]))
        return IsClockwise(list[k2 - 1], v, other(list[k2 - 1]));
    // Otherwise the angle of the triangle's edge v-a between the directions back and
    // forward along the breakline; a missing direction comes from the next position of v
    // (at a junction where two lines begin or end, the second line's neighbour of v), or
    // is the one found.
    const double* pv = Point(s, v);
    auto angleTo = [&](uint32_t w) { return hst_angle(pv, Point(s, w)); };
    bool haveP = hasPrev, haveN = hasNext;
    double alphaP = haveP ? angleTo(list[k - 1]) : 0, alphaN = haveN ? angleTo(list[k + 1]) : 0;
    if (haveP != haveN && k2 < count) {
        const bool useNext = k2First && k2 + 1 < count;
        const double alpha = angleTo(useNext ? list[k2 + 1] : list[k2 - 1]);
        (haveP ? alphaN : alphaP) = alpha;
        haveP = haveN = true;
    }
    if (!haveP && !haveN) return 1;
    if (!haveP) alphaP = alphaN;
    if (!haveN) alphaN = alphaP;
    const double alpha3 = angleTo(a);
    if (alphaN > alphaP) return alphaP < alpha3 && alpha3 < alphaN ? 1 : 0;
    return alphaN < alpha3 && alpha3 < alphaP ? 0 : 1;
}

int IsClockwise(uint32_t p, uint32_t q, uint32_t r) {
    const SurfaceRecord* s = CurrentSurface;
    const double *a = Point(s, p), *b = Point(s, q), *c = Point(s, r);
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]) < 0 ? 1 : 0;
}

void ComputeDerivatives() {
    SurfaceRecord* s = CurrentSurface;
    std::free(s->Deriv);
    s->Deriv = nullptr;
    if (dorder <= 0) return;
    if (!s->TinRunEnds) BuildTin();
    if (!s->TinRunEnds || !s->TinNeighbours) return;
    const uint32_t n = s->PCount;
    s->Deriv = static_cast<DerivRecord*>(std::calloc(n, sizeof(DerivRecord)));
    if (!s->Deriv) return PrintMsg(MsgNoDerivMemory, static_cast<long>(n));
    FreeDerivWork();
    if ((s->Breaks || s->PointBreakCodes) && !AllocDerivWork(n)) {
        FreeDerivWork();
        return PrintMsg(MsgNoDerivMemory, static_cast<long>(n));
    }
    if (verbose) {
        ProgressInterval = 100;
        ProgressCountdown = 1;
        hst_grtext(FormatMsg(MsgDerivs).c_str());
    }
    const TinView tin = ViewOf(s);
    for (uint32_t i = n; i-- > 0;) {
        for (uint32_t k = tin.RunBegin(i); k + 1 < tin.RunEnd(i); ++k)
            AccumulateTriangle(s, i, tin.Entry(k), tin.Entry(k + 1));
        ProgressTick(static_cast<long>(i));
    }
    ProgressDone(static_cast<long>(n));
    if (dorder >= 2) ComputeSecondDerivatives();
    else NormaliseFirstDerivatives(s);
    ProgressDone(static_cast<long>(n));
    FreeDerivWork();
}
