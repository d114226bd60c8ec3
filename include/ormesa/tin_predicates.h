// Exact plan predicates of the TIN builder on double coordinates (x at [0], y at [1]): a
// floating-point evaluation with an error bound decides when it can; otherwise the sign is
// taken from an exact evaluation in floating-point expansions, which stays short when the
// coordinates are small integers or share few significant bits (lattices).
#pragma once

// Sign of twice the signed area of (a, b, c): > 0 counter-clockwise, 0 collinear.
int ExactOrient(const double* a, const double* b, const double* c);

// > 0 when d lies strictly inside the circle through a, b, c (counter-clockwise), 0 on it,
// < 0 outside.
int ExactInCircle(const double* a, const double* b, const double* c, const double* d);
