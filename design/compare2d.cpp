// Closeness tolerance of the road and boundary tools, and the plan order of points.
#include "ormesa/commands.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/tolerance.h"

// Derives a squared tolerance from curvefac and the width plus height of the current surface, or
// the view size when it has no points, and orders points by x, then y, for sorting.
double SurfaceTolerance() {
    double size = 0;
    if (CurrentSurface && CurrentSurface->PCount != 0) {
        const double* e = CurrentSurface->Pextents;
        size = curvefac * ((e[3] - e[0]) + (e[4] - e[1]));
    } else {
        size = curvefac * GetViewSize();
    }
    return size * size;
}

int ComparePoints2D(const void* a, const void* b) {
    const double* p = static_cast<const double*>(a);
    const double* q = static_cast<const double*>(b);
    // Coordinates are compared exactly, and z never counts.
    for (int i = 0; i < 2; ++i) {
        const double d = p[i] - q[i];
        if (d > 0) return 1;
        if (d < 0) return -1;
    }
    return 0;
}
