// Per-point derivative estimates of a TIN and the elevation inside a TIN triangle.
//
// Inside a triangle the surface is either the linear interpolant of its three vertices or,
// for a smooth surface, a blend of three Taylor extrapolations, one from each vertex with
// that vertex's derivative estimates:
//
//            C (the point whose run lists the triangle)
//           / \          Q in the triangle: bA, bB, bC barycentric coordinates
//          /   \         z(Q) = W(bA) vA + W(bB) vB + W(bC) vC, vV = vertex V extrapolated to Q
//         A-----B        A = run entry k - 1, B = run entry k (counter-clockwise C, A, B)
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

struct SurfaceRecord;

// 16 bytes per TIN point, in point order (SurfaceRecord::Deriv). What the bytes hold
// depends on the point's break code:
//   code 0 or 1: gx, gy = dz/dx, dz/dy; tail: zero (`dorder` 1) or four 16-bit truncated
//                floats S, Dxx, Dxy, Dyy (`dorder` 2);
//   code 2:      gx, gy on side 0 of the breakline, tail: two f32, the side-1 gradient;
//   code 3:      all zero.
// A binary file stores the record as two 32-bit words and four 16-bit words.
struct DerivRecord {
    float gx, gy;
    unsigned char tail[8];
};
static_assert(sizeof(DerivRecord) == 16);

// Indexes of the 16-bit values of the tail.
enum DerivHalf : int { HALF_S = 0, HALF_DXX = 1, HALF_DXY = 2, HALF_DYY = 3 };

// The 16-bit truncated float: the upper half of the single (sign, exponent, 7 mantissa
// bits), truncated toward zero; loading puts it back in the upper half with a zero lower half.
inline uint16_t ToHalf16(float value) { return static_cast<uint16_t>(std::bit_cast<uint32_t>(value) >> 16); }
inline float FromHalf16(uint16_t half) { return std::bit_cast<float>(static_cast<uint32_t>(half) << 16); }

inline uint16_t TailHalf(const DerivRecord& r, int k) {
    uint16_t v;
    std::memcpy(&v, r.tail + 2 * k, sizeof v);
    return v;
}
inline void SetTailHalf(DerivRecord& r, int k, uint16_t v) { std::memcpy(r.tail + 2 * k, &v, sizeof v); }
inline float TailFloat(const DerivRecord& r, int k) {
    float v;
    std::memcpy(&v, r.tail + 4 * k, sizeof v);
    return v;
}
inline void SetTailFloat(DerivRecord& r, int k, float v) { std::memcpy(r.tail + 4 * k, &v, sizeof v); }

// Replaces the derivative array of CurrentSurface from its TIN (built when missing) by the
// options `dorder`, `weight` and `honor`; absent afterwards when `dorder` is 0 or less, or
// when the array cannot be allocated (message 49). Breakline points (code 2) get one
// gradient for each side of their breakline.
void ComputeDerivatives();

// 1 when (q - p) x (r - p) < 0 in plan (r right of p -> q), else 0. p, q, r are points of
// the current surface.
int IsClockwise(uint32_t p, uint32_t q, uint32_t r);
// For a breakline point v of the current surface and the other vertices a, b of a triangle
// (v, a, b counter-clockwise): 1 when the triangle lies right of the breakline through v,
// else 0; 1 when v is on no breakline.
int SideOfBreak(uint32_t v, uint32_t a, uint32_t b);

// The triangle found by the last successful PointInTriangle: vertices (C the point whose
// run holds it, A and B the run entries before and at the slot), their plan offsets from
// the query point, the sub-areas opposite each vertex and their sum, and the vertices'
// elevations.
struct TriangleHit {
    uint32_t a, b, c;
    double ax, ay, bx, by, cx, cy;  // vertex minus query point
    double wA, wB, wC, sum;
    uint32_t point, slot;
    double za, zb, zc;
};
extern TriangleHit TriangleHitState;

// Tests the triangle (i, entry k - 1, entry k) of the current surface's TIN against the
// plan position q (x, y). True, with TriangleHitState set, when q lies in it, edges and
// vertices included; false for a degenerate triangle or a coordinate that is not a number.
bool PointInTriangle(uint32_t i, uint32_t k, const double* q);

// The same test on the triangle's corners given with their plan positions: A = point a at
// pa, B = point b at pb (the entries k - 1 and k of the run of point i) and C = point i at pc.
// The hit state's elevations are left for the caller to set.
inline bool PointInTriangleAt(uint32_t a, uint32_t b, uint32_t i, uint32_t k, const double* pa, const double* pb,
                              const double* pc, const double* q) {
    const double ax = pa[0] - q[0], ay = pa[1] - q[1], bx = pb[0] - q[0], by = pb[1] - q[1];
    const double cx = pc[0] - q[0], cy = pc[1] - q[1];
    // Written as "not >= 0" so that a coordinate that is not a number fails.
    const double wC = ax * by - ay * bx;
    if (!(wC >= 0)) return false;
    const double wA = bx * cy - by * cx;
    if (!(wA >= 0)) return false;
    const double wB = cx * ay - cy * ax;
    if (!(wB >= 0)) return false;
    const double sum = wB + wA + wC;
    if (!(sum > 0)) return false;
    TriangleHitState = TriangleHit{a, b, i, ax, ay, bx, by, cx, cy, wA, wB, wC, sum, i, k, 0, 0, 0};
    return true;
}

// The elevation at the query point of the last successful PointInTriangle, by `dorder`
// (0 linear) and `border` (0 barycentric, 1 cubic, 2 quintic blending). Computes the
// derivatives when `dorder` asks for them and they are missing.
double TriangleInterpZ();
