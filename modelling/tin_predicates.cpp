// Exact orientation and in-circle signs where the filters of the header (the rounding error
// of the plain evaluation bounded by a multiple of its permanent, the same expression with
// every term taken positive) leave the sign open: lattice-like coordinates in 128-bit
// integers, the others as a sum of non-overlapping doubles (an expansion, least
// significant term first), built with error-free sums and products, whose sign is that of
// its largest term.
#include "ormesa/tin_predicates.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// An expansion of at most N terms, kept on the stack (the largest, the in-circle
// determinant of exact differences, has at most 1536 terms).
template <size_t N>
struct Expansion {
    double term[N];
    size_t size = 0;
};
constexpr size_t kDiff = 2, kProduct = 2 * kDiff * kDiff, kCross = 2 * kProduct, kLift = 2 * kProduct;
constexpr size_t kTerm = 2 * kLift * kCross, kDet = 3 * kTerm;

// a + b = s + e exactly.
inline void TwoSum(double a, double b, double& s, double& e) {
    s = a + b;
    const double bv = s - a, av = s - bv;
    e = (a - av) + (b - bv);
}

// Adds b to the expansion, keeping it non-overlapping and free of zero terms.
template <size_t N>
void Grow(Expansion<N>& e, double b) {
    size_t out = 0;
    double q = b;
    for (size_t i = 0; i < e.size; ++i) {
        double s, t;
        TwoSum(q, e.term[i], s, t);
        q = s;
        if (t != 0) e.term[out++] = t;
    }
    e.size = out;
    if (q != 0) e.term[e.size++] = q;
}

template <size_t N, size_t M>
void Add(Expansion<N>& e, const Expansion<M>& f, double sign = 1) {
    for (size_t i = 0; i < f.size; ++i) Grow(e, sign * f.term[i]);
}

// The exact product of two expansions.
template <size_t R, size_t N, size_t M>
void Mul(const Expansion<N>& e, const Expansion<M>& f, Expansion<R>& r) {
    static_assert(R >= 2 * N * M);
    r.size = 0;
    for (size_t i = 0; i < e.size; ++i)
        for (size_t j = 0; j < f.size; ++j) {
            const double p = e.term[i] * f.term[j];
            Grow(r, std::fma(e.term[i], f.term[j], -p));
            Grow(r, p);
        }
}

Expansion<kDiff> Diff(double a, double b) {
    Expansion<kDiff> e;
    Grow(e, a);
    Grow(e, -b);
    return e;
}

template <size_t N>
int Sign(const Expansion<N>& e) {
    if (e.size == 0) return 0;
    return e.term[e.size - 1] > 0 ? 1 : -1;
}

// u.x * v.y - u.y * v.x of exact differences.
void Cross(const Expansion<kDiff>& ux, const Expansion<kDiff>& uy, const Expansion<kDiff>& vx,
           const Expansion<kDiff>& vy, Expansion<kCross>& r) {
    Expansion<kProduct> p, q;
    Mul(ux, vy, p);
    Mul(uy, vx, q);
    r.size = 0;
    Add(r, p);
    Add(r, q, -1);
}

int ExactOrientSlow(const double* a, const double* b, const double* c) {
    Expansion<kCross> r;
    Cross(Diff(a[0], c[0]), Diff(a[1], c[1]), Diff(b[0], c[0]), Diff(b[1], c[1]), r);
    return Sign(r);
}

void Lift(const Expansion<kDiff>& x, const Expansion<kDiff>& y, Expansion<kLift>& r) {
    Expansion<kProduct> p, q;
    Mul(x, x, p);
    Mul(y, y, q);
    r.size = 0;
    Add(r, p);
    Add(r, q);
}

// Adds lift(x, y) * cross(u, v) to det.
void AddTerm(const Expansion<kDiff>& x, const Expansion<kDiff>& y, const Expansion<kDiff>& ux,
             const Expansion<kDiff>& uy, const Expansion<kDiff>& vx, const Expansion<kDiff>& vy,
             Expansion<kDet>& det) {
    Expansion<kLift> lift;
    Expansion<kCross> cross;
    Lift(x, y, lift);
    Cross(ux, uy, vx, vy, cross);
    Expansion<kTerm> term;
    Mul(lift, cross, term);
    Add(det, term);
}

int ExactInCircleSlow(const double* a, const double* b, const double* c, const double* d) {
    const Expansion<kDiff> adx = Diff(a[0], d[0]), ady = Diff(a[1], d[1]);
    const Expansion<kDiff> bdx = Diff(b[0], d[0]), bdy = Diff(b[1], d[1]);
    const Expansion<kDiff> cdx = Diff(c[0], d[0]), cdy = Diff(c[1], d[1]);
    Expansion<kDet> det;
    AddTerm(adx, ady, bdx, bdy, cdx, cdy, det);
    AddTerm(bdx, bdy, cdx, cdy, adx, ady, det);
    AddTerm(cdx, cdy, adx, ady, bdx, bdy, det);
    return Sign(det);
}

// Lattices and gridded data: when the differences are exact and, scaled by one power of
// two, integers below 2^26, the determinant is evaluated exactly in 128-bit integers.
struct Scaled {
    long long v[6];
};
// Whether v is an integer of magnitude below 2^26 (a conversion, no library call).
bool SmallInteger(double v) { return std::fabs(v) < 0x1p26 && v == static_cast<double>(static_cast<long long>(v)); }

bool ScaleExactly(const double* p[4], const double* origin, int count, Scaled& out) {
    double d[6], m = 0;
    bool integers = true;
    for (int k = 0; k < count; ++k) {
        const double x = p[k / 2][k % 2], o = origin[k % 2];
        double s, e;
        TwoSum(x, -o, s, e);
        if (e != 0 || !std::isfinite(s)) return false;
        d[k] = s;
        m = std::max(m, std::fabs(s));
        integers = integers && SmallInteger(s);
    }
    if (!integers) {  // scaled by the power of two that takes the largest to [2^25, 2^26)
        if (m == 0) return false;
        int exponent = 0;
        std::frexp(m, &exponent);  // m < 2^exponent
        for (int k = 0; k < count; ++k) {
            d[k] = std::ldexp(d[k], 26 - exponent);
            if (!SmallInteger(d[k])) return false;
        }
    }
    for (int k = 0; k < count; ++k) out.v[k] = static_cast<long long>(d[k]);
    return true;
}

int SignOf(__int128 v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

}  // namespace

int tinpred::OrientExact(const double* a, const double* b, const double* c) {
    const double* p[4] = {a, b, nullptr, nullptr};
    Scaled s;
    if (ScaleExactly(p, c, 4, s))
        return SignOf(static_cast<__int128>(s.v[0]) * s.v[3] - static_cast<__int128>(s.v[1]) * s.v[2]);
    return ExactOrientSlow(a, b, c);
}

int tinpred::InCircleExact(const double* a, const double* b, const double* c, const double* d) {
    const double* p[4] = {a, b, c, nullptr};
    Scaled s;
    if (ScaleExactly(p, d, 6, s)) {
        using I = __int128;
        const long long *A = s.v, *B = s.v + 2, *C = s.v + 4;
        const I liftA = I(A[0]) * A[0] + I(A[1]) * A[1], liftB = I(B[0]) * B[0] + I(B[1]) * B[1];
        const I liftC = I(C[0]) * C[0] + I(C[1]) * C[1];
        return SignOf(liftA * (I(B[0]) * C[1] - I(C[0]) * B[1]) + liftB * (I(C[0]) * A[1] - I(A[0]) * C[1]) +
                      liftC * (I(A[0]) * B[1] - I(B[0]) * A[1]));
    }
    return ExactInCircleSlow(a, b, c, d);
}
