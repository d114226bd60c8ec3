// Geometry shared by the road-design tools and by the sight-line painting: a smooth blend
// between two values, the daylight search from a point to the current surface along a
// sloped line, and the distance from a point to a segment.
//
// None of them keeps state between calls. DistanceToSurfaceEdge works on CurrentSurface and,
// for heights from the TIN or the triangle grid, lends the surface's outline to the active
// boundary for the length of one call (not re-entrant; nothing else may walk the active
// boundary meanwhile).
#pragma once

// Slope-set codes of DistanceToSurfaceEdge (the low 16 bits count): other even values rise,
// other odd values fall.
enum : int {
    SLOPE_SET_DOWN = 1,   // the line falls at the down slope
    SLOPE_SET_UP = 2,     // the line rises at the up slope
    SLOPE_SET_CROSS = 3,  // rises when the start point lies below the surface, else falls
};

// Blend of a and b at the fraction t: a at t = 0, b at t = 1, (a + b) / 2 at t = 0.5, a
// weighted mean of a and b that moves monotonically over [0, 1], slowly near both ends and
// fastest in the middle (a cubic B-spline over five control values). Outside [0, 1] the end
// spans continue as cubic polynomials.
double BlendSpline(double a, double b, double t);

// Daylight search. From `start` (x, y, z) along the plan unit direction (dx, dy) a line
// rises at `up` or falls at `down` (rise over run, both positive) as `slopeSet` chooses; the
// ground of the current surface (SurfaceZ with the source `drbase`) is sampled every `step`
// of plan distance up to the surface's edge (the grid rectangle for drbase 1, otherwise the
// outline of the current surface's TIN). A step that is not positive searches nothing.
// Returns 1 when the sloped line meets the ground: `out` is the meeting point with the
// surface's z there. Returns 0 otherwise, with `out` either equal to `start` (start not on
// the surface, exactly at its height, a zero direction, the edge nearer than one step, or no
// meeting found), or the search line's end on the surface's edge with the sloped line's
// height there (the walk left the surface before meeting the ground). `out` is always
// written; it must not alias `start`.
int DistanceToSurfaceEdge(const double* start, double dx, double dy, double up, double down, double* out,
                          int slopeSet, double step);

// Distance from p to the segment a-b in 3D, where whether p lies beyond an end of the segment
// is judged in plan (x and y only); for a segment of length 0 the distance to a.
double PointSegmentDistance3D(const double* p, const double* a, const double* b);
