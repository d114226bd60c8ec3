// In-place inversion of a symmetric matrix in packed storage (the lower triangle row after
// row: element (t, u), u <= t, at t (t + 1) / 2 + u), the solver of the kriging systems.
//
// The inversion sweeps the diagonal pivots one by one (the Gauss-Jordan step written for a
// symmetric matrix, so that only the lower triangle is touched). Sweeping pivot p with
// d = a(p, p):
//
//   a(i, j) -= a(i, p) a(p, j) / d      for i, j != p
//   a(i, p)  = a(i, p) / d              for i != p
//   a(p, p)  = -1 / d
//
// After every index has been swept once, in any order, the matrix holds minus its inverse,
// so a final change of sign gives the inverse in the original order: the choice of pivot
// needs no exchange of rows. The pivot taken next is the remaining diagonal element with the
// largest binary exponent (the first such one in index order), so the zero corner of a
// kriging system is swept last.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>

#include "ormesa/krige.h"

namespace {

size_t Packed(size_t t, size_t u) { return t >= u ? t * (t + 1) / 2 + u : u * (u + 1) / 2 + t; }

uint32_t ExponentField(double v) { return static_cast<uint32_t>(std::bit_cast<uint64_t>(v) >> 52) & 0x7FFu; }

// The unswept index whose diagonal has the largest exponent; `step` itself when there is no
// record of what was swept (no pivoting).
int ChoosePivot(const double* a, int size, const unsigned char* swept, int step) {
    if (!swept) return step;
    int best = -1;
    uint32_t bestExponent = 0;
    for (int t = 0; t < size; ++t) {
        if (swept[t]) continue;
        const uint32_t e = ExponentField(a[Packed(t, t)]);
        if (best < 0 || e > bestExponent) best = t, bestExponent = e;
    }
    return best;
}

size_t RowStart(int t) { return size_t(t) * (size_t(t) + 1) / 2; }

// One sweep of pivot p. Column p is read in place: its entries a(j, p) are row p's for
// j < p and element p of row j for j > p, and none of them changes before the last pass.
void Sweep(double* a, int size, int p) {
    const double* rowP = a + RowStart(p);
    const double d = rowP[p];
    for (int i = 0; i < size; ++i) {
        if (i == p) continue;
        double* row = a + RowStart(i);
        const double f = (i > p ? row[p] : rowP[i]) / d;
        for (int j = 0, end = std::min(p, i + 1); j < end; ++j) row[j] -= f * rowP[j];
        for (int j = p + 1; j <= i; ++j) row[j] -= f * a[RowStart(j) + p];
    }
    for (int i = 0; i < size; ++i)
        if (i != p) a[Packed(i, p)] /= d;
    a[Packed(p, p)] = -1.0 / d;
}

}  // namespace

bool InvertPackedSymChecked(double* matrix, int size, double* det) {
    *det = 1.0;
    unsigned char* swept = static_cast<unsigned char*>(std::calloc(size > 0 ? size_t(size) : 1, 1));
    for (int step = 0; step < size; ++step) {
        const int p = ChoosePivot(matrix, size, swept, step);
        const double pivot = matrix[Packed(p, p)];
        if (ExponentField(pivot) == 0) {
            std::free(swept);
            *det = 0.0;
            return false;
        }
        *det *= pivot;
        Sweep(matrix, size, p);
        if (swept) swept[p] = 1;
    }
    std::free(swept);
    const size_t stored = size_t(size) * (size_t(size) + 1) / 2;
    for (size_t k = 0; k < stored; ++k) matrix[k] = -matrix[k];
    return true;
}

double InvertPackedSym(double* matrix, int size) {
    double det = 0;
    return InvertPackedSymChecked(matrix, size, &det) ? det : 0.0;
}
