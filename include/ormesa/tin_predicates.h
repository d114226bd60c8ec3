// Exact plan predicates of the TIN builder on double coordinates (x at [0], y at [1]): a
// floating-point evaluation with an error bound decides when it can (inline, the common
// case); otherwise the sign is taken from an exact evaluation in floating-point expansions,
// which stays short when the coordinates are small integers or share few significant bits
// (lattices).
#pragma once
#include <cmath>
#include <initializer_list>

namespace tinpred {

constexpr double kEps = 1.1102230246251565e-16;  // 2^-53
constexpr double kOrientBound = (3 + 16 * kEps) * kEps;
constexpr double kInCircleBound = (10 + 96 * kEps) * kEps;

// Whether the plain evaluation was exact: every coordinate an integer below 2^52 in
// magnitude (so the differences are exact integers) and the permanent computed below 2^53
// (rounding is monotonic, so every product and partial sum, all bounded by it, is then an
// integer below 2^53 and exact). Lattices and gridded survey data pass, so their
// cocircular and collinear cases need no exact evaluation.
inline bool IntegerExact(double permanent, std::initializer_list<const double*> points) {
    if (!(permanent < 0x1p53)) return false;
    for (const double* p : points)
        for (int k = 0; k < 2; ++k)
            if (!(std::fabs(p[k]) < 0x1p52) || p[k] != static_cast<double>(static_cast<long long>(p[k]))) return false;
    return true;
}

// The exact evaluations, for the cases the filters leave open.
int OrientExact(const double* a, const double* b, const double* c);
int InCircleExact(const double* a, const double* b, const double* c, const double* d);

}  // namespace tinpred

// Sign of twice the signed area of (a, b, c): > 0 counter-clockwise, 0 collinear.
inline int ExactOrient(const double* a, const double* b, const double* c) {
    const double l = (a[0] - c[0]) * (b[1] - c[1]), r = (a[1] - c[1]) * (b[0] - c[0]);
    const double det = l - r, bound = tinpred::kOrientBound * (std::fabs(l) + std::fabs(r));
    if (det > bound) return 1;
    if (-det > bound) return -1;
    if (tinpred::IntegerExact(std::fabs(l) + std::fabs(r), {a, b, c})) return (det > 0) - (det < 0);
    return tinpred::OrientExact(a, b, c);
}

// > 0 when d lies strictly inside the circle through a, b, c (counter-clockwise), 0 on it,
// < 0 outside.
inline int ExactInCircle(const double* a, const double* b, const double* c, const double* d) {
    const double adx = a[0] - d[0], ady = a[1] - d[1];
    const double bdx = b[0] - d[0], bdy = b[1] - d[1];
    const double cdx = c[0] - d[0], cdy = c[1] - d[1];
    const double bc = bdx * cdy - cdx * bdy, ca = cdx * ady - adx * cdy, ab = adx * bdy - bdx * ady;
    const double la = adx * adx + ady * ady, lb = bdx * bdx + bdy * bdy, lc = cdx * cdx + cdy * cdy;
    const double det = la * bc + lb * ca + lc * ab;
    const double permanent = la * (std::fabs(bdx * cdy) + std::fabs(cdx * bdy)) +
                             lb * (std::fabs(cdx * ady) + std::fabs(adx * cdy)) +
                             lc * (std::fabs(adx * bdy) + std::fabs(bdx * ady));
    const double bound = tinpred::kInCircleBound * permanent;
    if (det > bound) return 1;
    if (-det > bound) return -1;
    if (tinpred::IntegerExact(permanent, {a, b, c, d})) return (det > 0) - (det < 0);
    return tinpred::InCircleExact(a, b, c, d);
}
