// The two TIN builders behind BuildTinArrays: the sweep that defines the TIN, and the fast
// Delaunay builder that gives the same result in O(n log n), leaving the inputs whose
// result depends on the sweep order (four or more points on an empty circle that are not
// the corners of an axis-aligned rectangle) to the sweep. Both take the arguments and give
// the results of BuildTinArrays.
#pragma once
#include <cstddef>
#include <cstdint>

#include "ormesa/tin.h"

TinBuildResult SweepTinArrays(const double* points, uint32_t n, bool leanLeft, const TinBuildHooks& hooks,
                              TinArrays& out);
TinBuildResult DelaunayTinArrays(const double* points, uint32_t n, bool leanLeft, const TinBuildHooks& hooks,
                                 TinArrays& out);

// The sweep's first point off the line of points 0 and 1 (the collinear test of the sweep,
// exact products of the rounded differences), or n when every point lies on that line.
uint32_t SweepFanPoint(const double* points, uint32_t n);

// Allocates zeroed arrays of n run ends and `words` neighbour entries; false (nothing
// allocated) when memory runs out.
bool AllocateTinArrays(uint32_t n, size_t words, TinArrays& out);
