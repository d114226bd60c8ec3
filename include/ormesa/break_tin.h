// The breakline-honouring TIN and the tolerances of breakline processing.
#pragma once
#include <cstdint>

// Coordinate tolerance of the current surface: 10^(k - 14), k the decimal exponent class of
// its largest absolute coordinate.
extern double CoordTolerance;
// Length below which breakline segments and distances count as zero:
// max(brkacc, CoordTolerance); its square beside it.
extern double BreakAccuracy;
extern double BreakAccuracySquared;

// Sets CoordTolerance from the current surface's point extents, or from the BreakStore when
// the surface has no TIN points (the option `stackfac` when both are empty). Non-finite
// coordinates are passed over. Returns 0.
int ComputeCoordTolerance();
// The tolerance for a largest absolute coordinate m (finite, or 0 taken for non-finite).
double CoordToleranceFor(double m);
// 1 when p and q agree within CoordTolerance in x and in y.
int WithinToleranceXY(const double* p, const double* q);
