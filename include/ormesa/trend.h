// Trend surfaces: one polynomial in x and y fitted by least squares to all points of a
// surface and evaluated at every node of its grid, and the trend and residual surfaces
// made from it by the surface operations.
//
// The polynomial is of bounded total degree tx, or (option `ttype` 2) the product of
// degree tx in x and degree ty in y, with (tx, ty) from option `torder`. Coordinates are
// centred on the point extents and scaled so that the points lie in [-2048, 2048]:
//
//   x' = (x - xc) sx    sx = 4096 / (x max - x min)    xc = (x min + x max) / 2
//   y' = (y - yc) sy    sy = 4096 / (y max - y min)    yc = (y min + y max) / 2
//
// The basis, element 0 first:
//   1, x', x'^2, ..., x'^tx,
//   then for j = 1, 2, ...:  y'^j, y'^j x', ..., y'^j x'^(tx - j)   total degree, j <= tx
//                            y'^j, y'^j x', ..., y'^j x'^tx         `ttype` 2,    j <= ty
#pragma once
#include <cstdint>

struct SurfaceRecord;

// The one state of a fit: the degrees, the scaled coordinates of the point or node being
// worked on and the basis vector filled from them (terms + 1 doubles, element 0 is 1.0).
struct TrendFitState {
    int32_t tx = 0, ty = 0;  // degrees in x and y (never negative)
    bool tensor = false;     // `ttype` 2: the product of the degrees
    int64_t terms = 0;       // number of terms m
    double x = 0, y = 0;     // scaled coordinates x', y'
    double* basis = nullptr; // m + 1 doubles, owned by the running fit
};
extern TrendFitState TrendFit;

// Sets the degrees and the term count of TrendFit from the options `ttype` and `torder`.
// A negative degree counts as 0. Returns the term count m.
int64_t SetTrendTerms();

// Fills TrendFit.basis[1 .. m - 1] with the monomials of TrendFit.x and TrendFit.y in the
// order above; element 0 is left as it is (TrendGrid sets it to 1.0 once).
void TrendBasis();

// Solves the m x m system a z = b in place by Gaussian elimination with partial pivoting:
// `a` (row-major) is destroyed, the solution replaces `b`. Returns the determinant of `a`;
// 0.0 when a pivot is exactly zero (the system is singular and `b` holds no solution).
double SolveLinearSystem(double* a, double* b, int64_t m);

// Grids CurrentSurface by its trend surface (the gridding method `gmethod` 3): every node of
// the grid sized by SetupGrid gets the polynomial's value, outside the data too. Without
// points message 16; singular normal equations or points without x or y extent give
// message 60 and no grid; without memory ReportNoMemory and no grid. A user break during
// the fit uses the points read so far. Success shows as Grid being present.
void TrendGrid();

// Replaces the working surface "." by a grid-only surface derived from `a`: op 119 its
// trend grid (flag word 0x14, A's description), op 118 its residual, A's TIN grid less its
// trend, gridded again by the user's `gmethod` (flag word 0x10). `gmethod` ends as it was.
// Returns 0 when the working surface holds the result, 1 when the work stopped early (A
// without points, a failed copy, a gridding step without grid): the working surface then
// holds what the last finished step left.
int TrendOrResidual(SurfaceRecord* a, int op);

// The surface-operation rows "RESidual" (118) and "Trend" (119): `first` names A (empty
// for "."; message 406 when no surface has that name).
void RunTrendOp(int op, const char* first);
