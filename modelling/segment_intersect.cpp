// Plan intersection of two segments: the one classifier of how a segment B meets a
// segment A (shared end, touch, crossing, overlap), exact except that side values below
// CoordTolerance count as zero.
#include <cmath>
#include <cstring>

#include "ormesa/break_tin.h"
#include "ormesa/intersect.h"
#include "ormesa/points.h"

namespace {

void CopyPoint3(double* to, const double* from) { std::memcpy(to, from, 3 * sizeof(double)); }

// The point of A at position t (scaled by |d|, 0 at A0, L2 at A1), z along A.
void PointOnA(double* out, const double* A0, const double* A1, double dx, double dy, double L2,
              double t) {
    const double u = t / L2;
    out[0] = A0[0] + u * dx;
    out[1] = A0[1] + u * dy;
    out[2] = A0[2] + u * (A1[2] - A0[2]);
}

// An end of B lying on A: its x and y, with A's z at its position t.
void EndOfB(double* out, const double* end, const double* A0, const double* A1, double L2,
            double t) {
    out[0] = end[0];
    out[1] = end[1];
    out[2] = A0[2] + t / L2 * (A1[2] - A0[2]);
}

}  // namespace

int IntersectSegments2D(double negA0y, double negA0x, double dx, double dy, double L2, double* P,
                        double* zB, double* Q, const double* A0, const double* A1,
                        const double* B0, const double* B1, int startTag, int* code) {
    if ((SameXY(A0, B0) && SameXY(A1, B1)) || (SameXY(A0, B1) && SameXY(A1, B0))) {
        CopyPoint3(P, A0);
        CopyPoint3(Q, A1);
        *code = 6;
        return -1;
    }
    const double b0x = B0[0] + negA0x, b0y = B0[1] + negA0y;
    const double b1x = B1[0] + negA0x, b1y = B1[1] + negA0y;
    double s0 = dx * b0y - dy * b0x, s1 = dx * b1y - dy * b1x;
    const double t0 = dx * b0x + dy * b0y, t1 = dx * b1x + dy * b1y;
    if (std::fabs(s0) < CoordTolerance) s0 = 0;
    if (std::fabs(s1) < CoordTolerance) s1 = 0;
    *code = 0;
    // Shared end points, unless B runs along A from the shared point.
    struct Shared {
        const double* a;
        const double* b;
        bool alongA;
        int code;
    };
    const Shared shared[4] = {
        {A0, B0, s1 == 0 && t1 >= 0, 1},
        {A0, B1, s0 == 0 && t0 >= 0, 2},
        {A1, B0, s1 == 0 && t1 <= L2, 3},
        {A1, B1, s0 == 0 && t0 <= L2, 4},
    };
    for (const Shared& e : shared) {
        if (SameXY(e.a, e.b) && !e.alongA) {
            CopyPoint3(P, e.a);
            *zB = e.b[2];
            *code = e.code;
            return 2;
        }
    }
    if (s0 != 0 && s1 != 0) {
        if ((s0 > 0) == (s1 > 0)) return 0;
        const double t = s1 > s0 ? t0 - (t1 - t0) * s0 / (s1 - s0) : t1 - s1 / (s0 - s1) * (t0 - t1);
        if (t0 == 0 && t1 == 0) {
            CopyPoint3(P, A0);
            *code = 9;
        } else if (t0 == L2 && t1 == L2) {
            CopyPoint3(P, A1);
            *code = 10;
        } else if (t < 0 || t > L2) {
            return 0;
        } else if (t == 0) {
            CopyPoint3(P, A0);
            *code = 9;
        } else if (t == L2) {
            CopyPoint3(P, A1);
            *code = 10;
        } else {
            PointOnA(P, A0, A1, dx, dy, L2, t);
            *code = 11;
        }
        if (B0[2] == B1[2]) {
            *zB = B1[2];
        } else {
            const double m = (t0 - t) * (t0 - t) + s0 * s0;
            const double n = (s1 - s0) * (s1 - s0) + (t1 - t0) * (t1 - t0);
            *zB = m >= n ? B1[2] : B0[2] + std::sqrt(m) * (B1[2] - B0[2]) / std::sqrt(n);
        }
        return 6;
    }
    if (s0 == 0 && s1 == 0) {
        const bool inside0 = t0 > 0 && t0 < L2, inside1 = t1 > 0 && t1 < L2;
        if (!inside0 && !inside1) {
            if ((t0 <= 0 && t1 >= L2) || (t0 >= L2 && t1 <= 0)) {
                CopyPoint3(P, A0);
                CopyPoint3(Q, A1);
                *code = 6;
                return -1;
            }
            return 0;
        }
        if (t0 > 0 && t1 > 0) EndOfB(P, t0 < t1 ? B0 : B1, A0, A1, L2, t0 < t1 ? t0 : t1);
        else CopyPoint3(P, A0);
        if (t0 < L2 && t1 < L2) EndOfB(Q, t0 > t1 ? B0 : B1, A0, A1, L2, t0 > t1 ? t0 : t1);
        else CopyPoint3(Q, A1);
        *code = 5;
        return -1;
    }
    if (s0 == 0 && t0 > 0 && t0 < L2) {
        PointOnA(P, A0, A1, dx, dy, L2, t0);
        *zB = B0[2];
        *code = 7;
        return startTag == 0 ? 4 : 6;
    }
    if (s1 == 0 && t1 > 0 && t1 < L2) {
        PointOnA(P, A0, A1, dx, dy, L2, t1);
        *zB = B1[2];
        *code = 8;
        return 6;
    }
    return 0;
}
