// The coordinate tolerance of the current surface and the breakline accuracy.
#include <cmath>

#include "ormesa/break_tin.h"
#include "ormesa/breaks.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"

// Derives one absolute XY tolerance from the largest coordinate magnitude of the current surface's
// points, or of the stored breaklines when it has none; comparisons read that shared value, so it
// must be recomputed after the data changes.
double CoordTolerance = 1e-14;
double BreakAccuracy = 0;
double BreakAccuracySquared = 0;

namespace {

double Larger(double m, double v) {
    v = std::fabs(v);
    return std::isfinite(v) && v > m ? v : m;
}

}  // namespace

// Scales with the decimal magnitude: 500 takes three divisions to fall below 1, so k is 3 and the
// result 1e-11; zero gives 1e-14.
double CoordToleranceFor(double m) {
    int k = 0;
    if (!std::isfinite(m) || m <= 0) {
        k = 0;
    } else if (m >= 1) {
        while (m >= 1) {
            m /= 10;
            ++k;
        }
    } else {
        while (m < 1) {
            m *= 10;
            --k;
        }
    }
    return std::pow(10.0, k - 14);
}

int ComputeCoordTolerance() {
    const SurfaceRecord* s = CurrentSurface;
    double m = 0;
    if (s->PCount > 0 && s->Points) {
        const double* e = s->Pextents;
        m = Larger(Larger(0, e[3]), e[4]);
        // Minimums matter only when negative, since otherwise the maximums are at least as large.
        if (e[0] < 0 || e[1] < 0) m = Larger(Larger(m, e[0]), e[1]);
    } else if (BreakStore.Count <= 0) {
        CoordTolerance = stackfac;
        return 0;
    } else {
        for (int32_t r = 0; r < BreakStore.Count; ++r) {
            const BreakRecord& rec = BreakStore.Records[r];
            for (int32_t v = 0; v < rec.VertexCount; ++v)
                m = Larger(Larger(m, rec.Vertices[3 * v]), rec.Vertices[3 * v + 1]);
        }
    }
    CoordTolerance = CoordToleranceFor(m);
    return 0;
}

// Tests each axis separately, bounds included, so the accepted region is a square.
int WithinToleranceXY(const double* p, const double* q) {
    return std::fabs(p[0] - q[0]) <= CoordTolerance && std::fabs(p[1] - q[1]) <= CoordTolerance;
}
