// The TIN outline as a closed 3D polyline and the extension of a TIN at its thin boundary
// triangles (see tin_edges.h).
//
// The hull is walked from the highest point n - 1 down to point 0 twice: on the left side
// through the first entry of each point's run (its lower neighbour nearest -x), on the right
// through the last (nearest +x). On the left the triangle below a hull vertex v is
// (v, a, b) with a, b the first two entries of its run and the hull edge v-a; on the right
// (v, a, b) with b the last entry, a the one before it, and the hull edge v-b:
//
//        v                       v
//       /|                       |\          q: at a tenth of the edge's length
//   q  / |  b               b    | \  q         from its midpoint, outside
//     a--+                  +----b
//   (left side)              (right side)
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/hst.h"
#include "ormesa/dialogs.h"
#include "ormesa/drawmode.h"
#include "ormesa/entity_lists.h"
#include "ormesa/idw.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/sections_points.h"
#include "ormesa/surface.h"
#include "ormesa/surface_merge.h"
#include "ormesa/surface_ops.h"
#include "ormesa/surface_select.h"
#include "ormesa/tin.h"
#include "ormesa/tin_edges.h"

namespace {

const double* P(const SurfaceRecord* s, uint32_t k) { return s->Points + 3 * size_t(k); }

double PlanDistance(const double* a, const double* b) { return std::hypot(b[0] - a[0], b[1] - a[1]); }

TinView ViewOf(const SurfaceRecord* s) { return TinView{s->TinRunEnds, s->TinNeighbours, s->PCount}; }

bool HasTin(const SurfaceRecord* s) { return s->Points && s->PCount && s->TinRunEnds && s->TinNeighbours; }

// ---- the outline ----------------------------------------------------------------------

bool MakeOutlineEntities(const SurfaceRecord* s, const std::vector<uint32_t>& outline) {
    if (!MakeEntity(hst_buildlist(RTDXF0, "POLYLINE", 66, 1, 70, 9, 0))) {
        hst_printf("\nError creating polyline in omspat");
        return false;
    }
    for (uint32_t k : outline) {
        double p[3] = {P(s, k)[0], P(s, k)[1], P(s, k)[2]};
        if (!MakeEntity(hst_buildlist(RTDXF0, "VERTEX", 10, p, 70, 32, 0))) {
            hst_printf("\nError creating vertex in omspat");
            return false;
        }
    }
    if (!MakeEntity(hst_buildlist(RTDXF0, "SEQEND", 0))) {
        hst_printf("\nError creating seqend in omspat");
        return false;
    }
    return true;
}

// ---- the extension --------------------------------------------------------------------

// The third vertex of the triangle on the inside of the hull edge v-a, where a is v's only
// lower neighbour: that triangle is listed at a higher point, whose run holds v and a side by
// side. kNoVertex when there is none.
uint32_t ThirdVertexAbove(const TinView& tin, uint32_t v, uint32_t a) {
    for (uint32_t i = v + 1; i < tin.pointCount; ++i)
        for (uint32_t k = tin.RunBegin(i); k + 1 < tin.RunEnd(i); ++k) {
            const uint32_t x = tin.Entry(k), y = tin.Entry(k + 1);
            if ((x == v && y == a) || (x == a && y == v)) return i;
        }
    return kNoVertex;
}

// The hull step below v on one side: the next hull vertex and the third vertex of the
// triangle on that hull edge. False when v has no lower neighbour or the triangle is missing.
bool HullStep(const TinView& tin, uint32_t v, bool left, uint32_t* next, uint32_t* third) {
    const uint32_t length = tin.RunLength(v);
    if (length == 0) return false;
    const uint32_t begin = tin.RunBegin(v), end = tin.RunEnd(v);
    *next = tin.Entry(left ? begin : end - 1);
    *third = length >= 2 ? tin.Entry(left ? begin + 1 : end - 2) : ThirdVertexAbove(tin, v, *next);
    return *third != kNoVertex;
}

// The point outside the hull edge from `from` to `to` (the walk runs with the hull on its
// outer hand): at a tenth of the edge's length from its midpoint.
void OutsidePoint(const double* from, const double* to, bool left, double* q) {
    const double dx = to[0] - from[0], dy = to[1] - from[1];
    const double sign = left ? 1 : -1;
    q[0] = (from[0] + to[0]) / 2 + 0.1 * sign * dy;
    q[1] = (from[1] + to[1]) / 2 - 0.1 * sign * dx;
    q[2] = 0;
}

// The elevation of q seen from surface point k: z(k) plus the slope towards q times the
// distance, the slope a cosine-weighted mean over k's neighbours j in q's direction. False
// when no neighbour lies in that direction.
bool SlopeEstimate(const SurfaceRecord* s, TriangleTables& t, uint32_t k, const double* q, double* z) {
    const double* pk = P(s, k);
    const double d = PlanDistance(pk, q);
    const double ux = q[0] - pk[0], uy = q[1] - pk[1];
    double weighted = 0, weights = 0;
    std::vector<uint32_t> seen;
    const SerialList& around = t.pointTriangles[k];
    for (uint32_t m = 0; m < around.count; ++m) {
        const TinTriangle& tri = t.triangles[around.items[m]];
        for (uint32_t j : {tri.i, tri.a, tri.b}) {
            if (j == k || t.visited[j]) continue;
            t.visited[j] = 1;
            seen.push_back(j);
            const double* pj = P(s, j);
            const double e = PlanDistance(pk, pj);
            if (e == 0 || d == 0) continue;
            const double c = (ux * (pj[0] - pk[0]) + uy * (pj[1] - pk[1])) / (d * e);
            if (c <= 0) continue;
            weighted += c * (pj[2] - pk[2]) / e;
            weights += c;
        }
    }
    for (uint32_t j : seen) t.visited[j] = 0;
    if (weights == 0) return false;
    *z = pk[2] + weighted / weights * d;
    return true;
}

// A temporary surface of q (z -1) and the surface's TIN points (z their number), with its
// TIN; the surface is current again afterwards. False when it has no TIN.
bool TemporaryTin(SurfaceRecord* s, const double* q, SurfaceRecord* temp) {
    const uint32_t n = s->PCount;
    temp->Points = static_cast<double*>(std::malloc((size_t(n) + 1) * 3 * sizeof(double)));
    if (!temp->Points) return false;
    temp->Points[0] = q[0], temp->Points[1] = q[1], temp->Points[2] = -1;
    for (uint32_t k = 0; k < n; ++k) {
        double* p = temp->Points + 3 * (size_t(k) + 1);
        p[0] = P(s, k)[0], p[1] = P(s, k)[1], p[2] = k;
    }
    temp->PointCount = temp->PCount = n + 1;
    UpdateSurfaceExtents(temp);
    border = dorder;
    CurrentSurface = temp;
    ReleaseMinNeighbourTable();
    BuildTin();
    ReleaseMinNeighbourTable();
    CurrentSurface = s;
    return HasTin(temp);
}

// The new points of one side of the hull: for each thin triangle on it, the point outside
// its hull edge, with its elevation. False when memory ran out (reported).
struct Extension {
    SurfaceRecord* surface;
    TriangleTables tables;
    bool tablesBuilt = false;
    double* points = nullptr;
    uint32_t count = 0, capacity = 0;
};

bool AddOutsidePoint(Extension& x, double* q) {
    if (!x.tablesBuilt) {
        if (BuildSurfaceTriTables(x.surface, x.tables) != 0) return false;
        x.tablesBuilt = true;
    }
    if (!EstimateNewPointZ(x.surface, x.tables, q)) return true;  // no elevation: left out
    return AppendPoint(q, &x.points, &x.count, &x.capacity) == 0;
}

bool ExtendSide(Extension& x, bool left) {
    SurfaceRecord* s = x.surface;
    const TinView tin = ViewOf(s);
    uint32_t next = 0, third = 0;
    for (uint32_t v = s->PCount - 1, steps = 0; v != 0 && steps < s->PCount; v = next, ++steps) {
        if (!HullStep(tin, v, left, &next, &third)) {
            if (tin.RunLength(v) == 0) break;
            continue;
        }
        // Left: (P0, P1, P2) = (v, next, third), edge P0-P1; right: (v, third, next), edge P0-P2.
        const double* p1 = left ? P(s, next) : P(s, third);
        const double* p2 = left ? P(s, third) : P(s, next);
        if (!ThinTriangle(P(s, v), p1, p2)) continue;
        double q[3];
        OutsidePoint(P(s, v), P(s, next), left, q);
        if (!AddOutsidePoint(x, q)) return false;
    }
    return true;
}

// Appends the new points after the surface's TIN points and builds its TIN again.
void AddExtension(SurfaceRecord* s, const Extension& x) {
    const size_t total = size_t(s->PCount) + x.count;
    double* grown = static_cast<double*>(std::realloc(s->Points, total * 3 * sizeof(double)));
    if (!grown) {
        ReportNoMemory();
        return;
    }
    s->Points = grown;
    std::memcpy(s->Points + 3 * size_t(s->PCount), x.points, size_t(x.count) * 3 * sizeof(double));
    s->PCount = s->PointCount = static_cast<uint32_t>(total);
    FreeDerivedData(s);
    UpdateSurfaceExtents(s);
    BuildTin();
}

// The current surface copied into the working surface, which becomes current.
bool WorkOnCopy() {
    if (!CopySurfaceToWorking(CurrentSurface)) return false;
    ResolveSurface(".", 0);
    return true;
}

}  // namespace

bool ThinTriangle(const double* p0, const double* p1, const double* p2) {
    const double s01 = PlanDistance(p0, p1), s12 = PlanDistance(p1, p2), s20 = PlanDistance(p2, p0);
    const double m = std::fmax(s01, std::fmax(s12, s20));
    const double others = s01 + s12 + s20 - m;
    return s01 >= 0.01 * m && 0.995 * others < m;
}

int BuildSurfaceTriTables(SurfaceRecord* s, TriangleTables& tables) {
    CurrentSurface = s;
    ReleaseMinNeighbourTable();
    if (!s->TinRunEnds) BuildTin();
    if (!HasTin(s)) return 1;
    if (s->TriangleCount == 0) s->TriangleCount = ViewOf(s).EdgeCount() - s->PCount + 1;
    if (!AllocTriangleTables(s, tables) || BuildTriangleTables(s, tables) != 0) {
        FreeTriangleTables(tables);
        ReportNoMemory();
        return 1;
    }
    return 0;
}

bool EstimateNewPointZ(SurfaceRecord* s, TriangleTables& tables, double* q) {
    SurfaceRecord temp{};
    TriangleTables around;
    bool found = false;
    double sum = 0;
    int estimates = 0;
    if (TemporaryTin(s, q, &temp) && AllocTriangleTables(&temp, around) && BuildTriangleTables(&temp, around) == 0) {
        uint32_t qi = 0;
        while (qi < temp.PCount && P(&temp, qi)[2] != -1) ++qi;
        found = qi < temp.PCount;
        std::vector<uint32_t> joined;
        for (uint32_t m = 0; found && m < around.pointTriangles[qi].count; ++m) {
            const TinTriangle& tri = around.triangles[around.pointTriangles[qi].items[m]];
            for (uint32_t v : {tri.i, tri.a, tri.b})
                if (v != qi && !around.visited[v]) around.visited[v] = 1, joined.push_back(v);
        }
        for (uint32_t v : joined) {
            double z = 0;
            const uint32_t k = static_cast<uint32_t>(P(&temp, v)[2]);
            if (k < s->PCount && SlopeEstimate(s, tables, k, q, &z)) sum += z, ++estimates;
        }
    } else {
        ReportNoMemory();
    }
    FreeTriangleTables(around);
    FreeSurfaceData(&temp);
    if (estimates == 0) return false;
    q[2] = sum / estimates;
    return true;
}

void TinOutline() {
    const SurfaceRecord* s = CurrentSurface;
    if (!HasTin(s)) {
        hst_alert("\nNo TIN has been computed. Please TIN surface.");
        return;
    }
    std::vector<uint32_t> outline;
    if (s->PCount < 3 || !TinOutlinePoints(s, outline)) return;
    DrawingVariableGuard guard;
    if (!MakeOutlineEntities(s, outline)) hst_entmake(nullptr);
}

void ExtendTinEdges() {
    SurfaceRecord* s = CurrentSurface;
    if (!s->Points || s->PCount == 0) return;
    if (!s->TinRunEnds) {
        UpdateSurfaceExtents(s);
        BuildTin();
    }
    if (!HasTin(s) || s->PCount < 3) return;
    Extension x{s, {}};
    const bool done = ExtendSide(x, true) && ExtendSide(x, false);
    if (x.tablesBuilt) FreeTriangleTables(x.tables);
    if (done && x.count) AddExtension(s, x);
    std::free(x.points);
}

OM_EXPORT int u_poly_tin_bound(void) {
    if (ResolveSurface(nullptr, 1) == 0) TinOutline();
    return RTNORM;
}

OM_EXPORT int a_poly_tin_bound(void) {
    TinOutline();
    hst_retvoid();
    return RTNORM;
}

OM_EXPORT int u_puff_tin(void) {
    if (ResolveSurface(nullptr, 1) != 0 || !WorkOnCopy()) return RTNORM;
    ExtendTinEdges();
    return RTNORM;
}

OM_EXPORT int a_puff_tin(void) {
    if (WorkOnCopy()) ExtendTinEdges();
    hst_retvoid();
    return RTNORM;
}
