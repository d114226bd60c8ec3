// Road-design geometry: the blend spline of offsets and slopes along an alignment, the
// daylight search (where a sloped line from a point meets the current surface; also the
// sight-line test of visibility and shadow painting) and the point-to-segment distance of
// the station search.
#include "ormesa/road_geometry.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "host/hst.h"
#include "ormesa/boundary.h"
#include "ormesa/elevation.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/surface_merge.h"

namespace {

constexpr int HostNormal = 5100;        // the host's success status
constexpr int EdgeRetries = 10;         // shorter first steps tried at the surface's edge
constexpr double EdgeStepFactor = 0.025;
constexpr double EdgeStepCount = 40;
constexpr double OutlineReach = 1.01;   // search line length over the extents' sum

// ---- Blend spline -------------------------------------------------------------------------

// Uniform cubic B-spline weights of the span parameter w.
double B0(double w) { return (1 - w) * (1 - w) * (1 - w) / 6; }
double B1(double w) { return (3 * w * w * w - 6 * w * w + 4) / 6; }
double B2(double w) { return (-3 * w * w * w + 3 * w * w + 3 * w + 1) / 6; }
double B3(double w) { return w * w * w / 6; }

// ---- Daylight search ----------------------------------------------------------------------

void CopyPoint3(double* to, const double* from) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

// The end of the search line on the grid rectangle: end (x, y) and its parameter along
// (dx, dy) from p.
double GridRectangleEnd(const double* p, double dx, double dy, double* end) {
    const double* g = CurrentSurface->Gextents;
    const double xmin = g[0], ymin = g[1], xmax = g[3], ymax = g[4];
    double d;
    if (dx == 0) {
        d = dy > 0 ? ymax - p[1] : p[1] - ymin;
        end[0] = p[0];
        end[1] = dy > 0 ? ymax : ymin;
        return d;
    }
    if (dy == 0) {
        d = dx > 0 ? xmax - p[0] : p[0] - xmin;
        end[0] = dx > 0 ? xmax : xmin;
        end[1] = p[1];
        return d;
    }
    d = dx > 0 ? (xmax - p[0]) / dx : (p[0] - xmin) / std::fabs(dx);
    const double y = p[1] + d * dy;
    if (dy < 0 && y < ymin) {
        d = (p[1] - ymin) / std::fabs(dy);
        end[0] = p[0] + d * dx;
        end[1] = ymin;
    } else if (dy > 0 && y > ymax) {
        d = (ymax - p[1]) / dy;
        end[0] = p[0] + d * dx;
        end[1] = ymax;
    } else {
        end[0] = dx > 0 ? xmax : xmin;
        end[1] = y;
    }
    return d;
}

// Whether crossing c lies nearer to the start than crossing best along (dx, dy), judged by
// the one coordinate that grows along the direction (y unless the direction is level).
bool NearerCrossing(const double* c, const double* best, double dx, double dy) {
    if (dy > 0) return c[1] < best[1];
    if (dy < 0) return c[1] > best[1];
    return dx > 0 ? c[0] < best[0] : c[0] > best[0];
}

// The end of the search line on the outline of the current surface's TIN: lends the outline
// to the active boundary, crosses a long line from p with it and puts the boundary back.
// False when the outline cannot be made. Without a crossing the long line's end stays.
bool OutlineEnd(const double* p, double dx, double dy, double* end, double* d) {
    ActiveBoundaryState& b = ActiveBoundary;
    const BoundaryPolygonRecord savedPolygon = b.BoundaryPolygon;
    const uint8_t savedQuick = b.BoundaryQuickExit, savedClip = b.BoundaryClip;
    if (SurfaceOutline(CurrentSurface, &b.BoundaryPolygon) != 0) return false;
    b.BoundaryQuickExit = 1;
    b.BoundaryClip = 1;
    const double* e = CurrentSurface->Pextents;
    *d = OutlineReach * ((e[3] - e[0]) + (e[4] - e[1]));
    end[0] = p[0] + *d * dx;
    end[1] = p[1] + *d * dy;
    end[2] = p[2];
    double* crossings = nullptr;
    const int32_t count = SegmentBoundaryCrossings(p, end, &crossings);
    if (count > 0) {
        const double* best = crossings;
        for (int32_t k = 1; k < count; ++k)
            if (NearerCrossing(crossings + 3 * k, best, dx, dy)) best = crossings + 3 * k;
        end[0] = best[0];
        end[1] = best[1];
        *d = std::hypot(best[0] - p[0], best[1] - p[1]);
    }
    std::free(crossings);
    std::free(b.BoundaryPolygon.Vertices);
    b.BoundaryPolygon = savedPolygon;
    b.BoundaryQuickExit = savedQuick;
    b.BoundaryClip = savedClip;
    return true;
}

// Colour of the debug chord of sample i, kept within 11..240.
int DebugChordColor(long i) {
    long c = (i + 2) * 10;
    if (c > 240) c -= 230 * ((c - 11) / 230);
    return static_cast<int>(c);
}

// Whether the slope set makes the line rise, given the start height z over ground g.
bool LineRises(int slopeSet, double z, double g) {
    if (slopeSet == SLOPE_SET_CROSS) return z < g;
    return slopeSet % 2 == 0;
}

}  // namespace

double BlendSpline(double a, double b, double t) {
    const double c1 = a + 0.06 * (b - a), c2 = (a + b) / 2, c3 = a + 0.94 * (b - a);
    const double u = 4 * t;
    if (u <= 1) {
        const double w = u;
        return a * (w * w * w / 3 - w * w / 2 - 2 * w / 3 + 1) + c1 * (-w * w * w / 2 + w * w / 2 + 2 * w / 3) +
               c2 * w * w * w / 6;
    }
    if (u <= 2) {
        const double w = u - 1;
        return B0(w) * a + B1(w) * c1 + B2(w) * c2 + B3(w) * c3;
    }
    if (u <= 3) {
        const double w = u - 2;
        return B0(w) * c1 + B1(w) * c2 + B2(w) * c3 + B3(w) * b;
    }
    const double w = u - 3;
    return c2 * B0(w) + c3 * (w * w * w / 2 - w * w - w / 6 + 2.0 / 3) +
           b * (-w * w * w / 3 + w * w / 2 + 2 * w / 3 + 1.0 / 6);
}

int DistanceToSurfaceEdge(const double* start, double dx, double dy, double up, double down, double* out,
                          int slopeSet, double step) {
    // The ground under the start point.
    double ground[3];
    CopyPoint3(ground, start);
    CopyPoint3(out, start);
    if (!SurfaceZ(ground)) return 0;
    if (start[2] == ground[2] || (dx == 0 && dy == 0)) return 0;
    const bool rising = LineRises(slopeSet, start[2], ground[2]);

    // The search line from the start to the surface's edge, and its sloped end height.
    double end[3];
    double d;
    if (drbase == 1)
        d = GridRectangleEnd(start, dx, dy, end);
    else if (!OutlineEnd(start, dx, dy, end, &d))
        return 0;
    if (std::fabs(d) < step || !(step > 0)) return 0;  // no step to walk by: no search
    double n = std::fabs(d) / step;
    double stepLen = d / n;
    end[2] = rising ? start[2] + d * up : start[2] - d * down;

    // Walk the ground profile in chords until one crosses the sloped line.
    const double* g = ground;
    double previous[3], sample[3];
    int retries = 0;
    long i = 0;
    while (static_cast<double>(i) < n) {
        sample[0] = g[0] + stepLen * dx;
        sample[1] = g[1] + stepLen * dy;
        sample[2] = 0;
        if (!SurfaceZ(sample)) {
            if (i > 0 || retries >= EdgeRetries) {
                CopyPoint3(out, end);
                return 0;
            }
            stepLen *= EdgeStepFactor;
            n = EdgeStepCount;
            ++retries;
            g = ground;
            continue;
        }
        if (debug & 0xF) hst_grdraw(g, sample, DebugChordColor(i), 0);
        if (hst_inters(g, sample, start, end, 1, out) == HostNormal) return SurfaceZ(out) ? 1 : 0;
        CopyPoint3(previous, sample);
        g = previous;
        ++i;
    }
    return 0;
}

double PointSegmentDistance3D(const double* p, const double* a, const double* b) {
    const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const double w[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    const double dA = w[0] * w[0] + w[1] * w[1] + w[2] * w[2];
    if (len == 0) return std::sqrt(dA);
    // Squared distance to the infinite line: |w x u|^2 with u the unit direction.
    const double u[3] = {d[0] / len, d[1] / len, d[2] / len};
    const double cx = w[1] * u[2] - w[2] * u[1], cy = w[2] * u[0] - w[0] * u[2], cz = w[0] * u[1] - w[1] * u[0];
    const double line = cx * cx + cy * cy + cz * cz;
    const double v[3] = {p[0] - b[0], p[1] - b[1], p[2] - b[2]};
    const double dB = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    // The end test in plan at the nearer end: the sign of the plan cosine between the
    // segment and the end-to-point vector (p on that end counts as not beyond it).
    double dot, endDistance;
    if (dB < dA) {
        dot = -d[0] * v[0] - d[1] * v[1];
        endDistance = dB;
    } else {
        dot = w[0] * d[0] + w[1] * d[1];
        endDistance = dA;
    }
    return std::sqrt(dot < 0 ? endDistance : line);
}
