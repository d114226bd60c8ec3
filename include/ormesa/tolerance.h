// Closeness tolerance of the road and boundary tools, and the plan order of points.
#pragma once

// The squared closeness distance: (curvefac x (x extent + y extent of the current surface's
// points))^2 when it has TIN points, else (curvefac x VIEWSIZE)^2.
double SurfaceTolerance();

// Sorting comparator of records that begin with x and y doubles: by x, then y, ascending,
// exact comparison.
int ComparePoints2D(const void* a, const void* b);
