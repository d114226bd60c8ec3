// Gridding by ordinary kriging, the variogram models it takes its covariances from, and the
// experimental variogram that the command `vario` draws and fits the model to.
//
// Variogram models, gamma(h) for a plan distance h >= 0 (c0 = `nugget`, a = `range`,
// s = `sill`, k = VariogramCoefficient):
//
//   variotype  model         gamma(h)                                          k set to
//   0 (other)  none          h                                                 (kept)
//   1          linear        c0 + k h for h <= a, else s                       (s - c0) / a
//   2          exponential   c0 + (s - c0)(1 - exp(-k h))                      3 / a
//   3          Gaussian      c0 + (s - c0)(1 - exp(-k h^2))                    3 / a^2
//   4          spherical     c0 + (s - c0) f, f = r (1.5 - 0.5 r^2), r = h / a (kept)
//                            for r <= 1, else f = 1
//   5          logarithmic   ln(h + k) for h <= a, else s                      (kept)
//   6          power         c0 for h <= 0, c0 + h^k for h <= a, else s        (kept)
//   7          hole effect   c0 + (s - c0)(1 - sin(x) / x), x = k h; c0 at x 0 2 pi / a
//
// Kriging a triangle: its m support points (the vertices and `rings` - 1 rings of their TIN
// neighbours) give the symmetric (m + 1) x (m + 1) system
//
//   | C(p0,p0) ... C(p0,pm-1)  1 |   | w0   |   | C(p0,node)   |
//   |   ...          ...       1 | x | ...  | = | ...          |      C(p, q) = C0 - gamma(|p q|)
//   | C(pm-1,p0) ...           1 |   | wm-1 |   | C(pm-1,node) |      C(p, p) = C0
//   | 1      ...     1         0 |   | mu   |   | 1            |      C0 = gamma(extent diagonal)
//
// stored packed (the lower triangle row after row, element (t, u), u <= t, at t (t + 1) / 2
// + u) and inverted once per triangle; each node inside it is then sum of w_t z_t.
#pragma once
#include <cstddef>
#include <cstdint>

#include "ormesa/export.h"

// One lag class of the experimental variogram.
struct VariogramLagClass {
    double lag;           // distance sum while pairing, then the mean lag
    double semivariance;  // squared-difference sum while pairing, then the semivariance
    int32_t count;        // pairs in the class
};

// The lag classes of the last `vario` (one allocation: `classCount` records, then
// `classCount` + 1 bounds: bound t is the upper end of class t, the last one repeats the
// extent diagonal). Kept until the next `vario` frees it.
struct VariogramHistogram {
    VariogramLagClass* classes = nullptr;  // null when none
    double* upper = nullptr;
    int32_t classCount = 0;
    double variance = 0;  // variance of the points' z
    double diagonal = 0;  // plan diagonal of the point extents
};

// The state of the variogram feature.
struct VariogramState {
    double VariogramCoefficient = 1.0;  // k of the models; not an option, not saved
    VariogramHistogram histogram;
};
extern VariogramState Variogram;

// The state of the kriging feature: the full neighbour table of the current surface's TIN,
// from BuildFullNeighbourTable to the end of KrigeGrid. One allocation of n run ends (run i
// is [end(i - 1), end(i)), end(-1) = 0) followed by the neighbour lists: first the point's
// lower neighbours in the order of its TIN run, then its higher ones clockwise (from the
// direction nearest -x to the one nearest +x).
struct KrigeState {
    uint32_t* KrigeNeighbourTable = nullptr;
    uint32_t pointCount = 0;
    uint32_t angleCentre = 0;  // the point NeighbourAngleCompare sorts about
};
extern KrigeState Krige;

// Sets VariogramCoefficient from the model of `variotype` (types 1, 2, 3 and 7; the others
// keep it). A `range` that is not above 0 keeps it too (the coefficient is undefined then).
void VariogramCoef();
// gamma(h) of the current model, after VariogramCoef.
double VariogramValue(double h);

// Builds KrigeNeighbourTable for CurrentSurface (building the TIN when missing). Returns the
// address of the table pointer, or null (message 16 when the surface has no points, nothing
// more when no TIN can be built, ReportNoMemory when memory runs out).
uint32_t** BuildFullNeighbourTable();
// Frees KrigeNeighbourTable (nothing when there is none).
void FreeKrigeNeighbourTable();
// Comparator of two point numbers about Krige.angleCentre p: 1 when (a - p) x (b - p) > 0
// (b lies counter-clockwise of a), else -1; never 0.
int NeighbourAngleCompare(uint32_t a, uint32_t b);

// Inverts the packed symmetric matrix of order `size` in place (Gauss-Jordan with the
// pivot of largest binary exponent among the remaining diagonal elements) and returns its
// determinant; 0.0 when a pivot is 0 or denormal (the content is then undefined).
double InvertPackedSym(double* matrix, int size);
// The same with the outcome apart: true when inverted, with the determinant in *det (which
// may underflow to 0 or overflow for large systems without the matrix being singular).
bool InvertPackedSymChecked(double* matrix, int size, double* det);

// Grids CurrentSurface by ordinary kriging (`rings`, the variogram options). Success shows
// as the grid values being present; a singular system gives message 14 and no grid.
void KrigeGrid();

// Host command "C:VARIO": draws the experimental variogram of a surface's points and fits
// the model (`variotype`, `nugget`, `range`, `sill`, VariogramCoefficient) by picks.
OM_EXPORT int vario(void);

// The work of `vario` without the prompts, for the command and its checks: fills
// Variogram.histogram with `classCount` (at least 3) lag classes of CurrentSurface's points.
// Returns false (after ReportNoMemory) when memory runs out. A user break ends the pairing.
bool ComputeVariogramHistogram(int32_t classCount);
// Frees Variogram.histogram.
void FreeVariogramHistogram();
