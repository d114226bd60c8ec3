// Plan intersection of two segments, A (A0 to A1) and B (B0 to B1), compared in x and y.
#pragma once

// Classifies how B meets A and returns the meeting point P on A (with A's interpolated z),
// B's z there (zB) and, for overlaps, the end Q of the shared stretch. The caller passes A's
// values computed once: the negated y and x of A0, d = A1 - A0 and L2 = |d|^2.
//
// code  situation                                          P            zB     Q    result
//  6    B equals A, or lies on A's line covering it        A0           -      A1   -1
//  1-4  A0=B0, A0=B1, A1=B0, A1=B1 (B not running along A)  shared end   B's z  -    2
//  5    B on A's line, an end strictly inside A            stretch start -     end  -1
//  7    only B0 on A's line, strictly inside A              point on A   B0.z   -    4 (startTag 0) / 6
//  8    only B1 on A's line, strictly inside A              point on A   B1.z   -    6
//  9/10 B crosses A's line exactly at A0 / A1               A0 / A1      along B -   6
//  11   B crosses A strictly inside                         point on A   along B -   6
//  0    no contact                                                                    0
// Side values of B's ends below CoordTolerance count as on A's line. For code 5, P and Q are
// B's ends (or A's) with A's z interpolated at their position along A.
int IntersectSegments2D(double negA0y, double negA0x, double dx, double dy, double L2, double* P,
                        double* zB, double* Q, const double* A0, const double* A1,
                        const double* B0, const double* B1, int startTag, int* code);
