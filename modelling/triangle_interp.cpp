// The point-in-triangle test of the TIN and the elevation inside the triangle found.
//
// PointInTriangle leaves the triangle hit state (vertices, offsets from the query point and
// the three sub-areas); TriangleInterpZ blends the three vertex extrapolations with
// barycentric, cubic or quintic weights, each weight 1 at its own vertex and the three
// summing to 1, so that a plane is reproduced and the vertex values are exact.
#include <cmath>

#include "ormesa/breaks.h"
#include "ormesa/derivs.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/tin.h"

TriangleHit TriangleHitState;

namespace {

const double* Point(const SurfaceRecord* s, uint32_t i) { return s->Points + 3 * static_cast<size_t>(i); }

// Blending weight of a vertex with barycentric coordinate b (u and w the other two).
double Blend(double b, double u, double w, double product) {
    if (border == 0) return b;
    if (border < 2) return (3 - 2 * b) * b * b + 2 * product;
    return (10 - (15 - 6 * b) * b) * b * b * b + 10 * product * (b - b * b + u * w);
}

// The value at Q of the plane through the hit triangle, taken from vertex v with the other
// two u1, u2; dX, dY = v - Q.
double PlaneValue(const SurfaceRecord* s, uint32_t v, uint32_t u1, uint32_t u2, double dx, double dy) {
    const double *pv = Point(s, v), *p1 = Point(s, u1), *p2 = Point(s, u2);
    const double x1 = p1[0] - pv[0], y1 = p1[1] - pv[1], z1 = p1[2] - pv[2];
    const double x2 = p2[0] - pv[0], y2 = p2[1] - pv[1], z2 = p2[2] - pv[2];
    const double det = x1 * y2 - x2 * y1;
    const double gx = (z1 * y2 - z2 * y1) / det, gy = (z2 * x1 - z1 * x2) / det;
    return pv[2] - gx * dx - gy * dy;
}

// Vertex v of the hit triangle, at elevation z, extrapolated to Q (n1, n2 the other
// vertices in the triangle's cyclic order after v; dX, dY = v - Q).
double VertexValue(const SurfaceRecord* s, uint32_t v, uint32_t n1, uint32_t n2, double z, double dx, double dy) {
    const int code = s->PointBreakCodes ? BreakCode(s->PointBreakCodes, v) : 0;
    const DerivRecord& r = s->Deriv[v];
    if (code == 3) return PlaneValue(s, v, n1, n2, dx, dy);
    if (code == 2) {
        if (SideOfBreak(v, n1, n2) == 0) return z - r.gx * dx - r.gy * dy;
        return z - TailFloat(r, 0) * dx - TailFloat(r, 1) * dy;
    }
    double value = z - r.gx * dx - r.gy * dy;
    if (dorder >= 2)
        value += FromHalf16(TailHalf(r, HALF_DXX)) * dx * dx + FromHalf16(TailHalf(r, HALF_DXY)) * dx * dy +
                 FromHalf16(TailHalf(r, HALF_DYY)) * dy * dy;
    return value;
}

}  // namespace

bool PointInTriangle(uint32_t i, uint32_t k, const double* q) {
    const SurfaceRecord* s = CurrentSurface;
    const uint32_t a = s->TinNeighbours[k - 1], b = s->TinNeighbours[k];
    const double *pa = Point(s, a), *pb = Point(s, b), *pc = Point(s, i);
    if (!PointInTriangleAt(a, b, i, k, pa, pb, pc, q)) return false;
    TriangleHitState.za = pa[2], TriangleHitState.zb = pb[2], TriangleHitState.zc = pc[2];
    return true;
}

double TriangleInterpZ() {
    SurfaceRecord* s = CurrentSurface;
    const TriangleHit& h = TriangleHitState;
    const double bC = h.wC / h.sum, bA = h.wA / h.sum, bB = 1 - (bA + bC);
    if (!s->Deriv && dorder != 0) ComputeDerivatives();
    if (dorder == 0 || !s->Deriv) return h.zc * bC + h.zb * bB + h.za * bA;
    const double product = bA * bB * bC;
    const double wc = Blend(bC, bA, bB, product), wa = Blend(bA, bB, bC, product), wb = Blend(bB, bC, bA, product);
    const double vC = VertexValue(s, h.c, h.a, h.b, h.zc, h.cx, h.cy);
    const double vA = VertexValue(s, h.a, h.b, h.c, h.za, h.ax, h.ay);
    const double vB = VertexValue(s, h.b, h.c, h.a, h.zb, h.bx, h.by);
    return wb * vB + (wa * vA + wc * vC);
}
