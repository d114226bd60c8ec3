// Distances along the section path: the cut points of a segment become (distance, y, z),
// gaps mark the stretches outside the surfaces, and PathStations records where every piece
// of the path begins and ends on the distance axis.
#include <initializer_list>
#include <cmath>
#include <numbers>

#include "ormesa/grid.h"
#include "ormesa/sections_cut.h"
#include "ormesa/sections_points.h"

SurfaceRef PathStations{};
double RunningDistance = 0;
int32_t PathNumber = 0;

namespace {

constexpr double Pi = std::numbers::pi;

// Angle of q about the arc's centre counted from the start in the arc's direction, in
// [0, 2 pi); *radius receives the arc's radius.
double SweepTo(const SegmentNode* segment, const double* q, double* radius) {
    ArcWork work;
    SegmentToArc(segment, &work);
    SegmentNode centre{};
    centre.centre[0] = work.centre[0];
    centre.centre[1] = work.centre[1];
    const double a0 = AngleAboutCentre(segment->start, &centre), a = AngleAboutCentre(q, &centre);
    double delta = segment->bulge > 0 ? a - a0 : a0 - a;
    if (delta < 0) delta += 2 * Pi;
    *radius = work.radius;
    return delta;
}

double PlanLength(const SegmentNode* s) { return std::hypot(s->end[0] - s->start[0], s->end[1] - s->start[1]); }

int Append(SurfaceRef& ref, double x, double y) {
    const double p[3] = {x, y, 0};
    return AppendPoint(p, &ref.points, &ref.count, &ref.capacity);
}

int AppendSeparator(SurfaceRef& ref) {
    const double p[3] = {GridNull, 0, static_cast<double>(PathNumber)};
    return AppendPoint(p, &ref.points, &ref.count, &ref.capacity);
}

bool HasSurface(const SurfaceRef& ref) { return ref.surface != nullptr; }

}  // namespace

double ArcLength(const SegmentNode* segment, const double* q) {
    double radius = 0;
    const double delta = SweepTo(segment, q, &radius);
    return radius * delta;
}

double DistanceOnSegment(const SegmentNode* segment, const double* p, double s0) {
    const double dx = segment->end[0] - segment->start[0], dy = segment->end[1] - segment->start[1];
    if (dx == 0 && dy == 0) return s0;
    if (segment->bulge == 0) {
        const double length = std::hypot(dx, dy);
        if (std::fabs(dx) >= std::fabs(dy)) return s0 + (p[0] - segment->start[0]) * (length / dx);
        return s0 + (p[1] - segment->start[1]) * (length / dy);
    }
    // A point a little before the start (a pending point searched backwards) must not count
    // as nearly a whole turn further on: a direction off the arc belongs to the nearer end.
    double radius = 0;
    double delta = SweepTo(segment, p, &radius);
    const double sweep = 4 * std::atan(std::fabs(segment->bulge));
    if (delta > sweep + (2 * Pi - sweep) / 2) delta -= 2 * Pi;
    delta = std::fmin(std::fmax(delta, 0.0), sweep);
    return s0 + radius * delta;
}

void StationsAlongSegment(const SegmentNode* segment, SectionRequest* request, uint32_t first, uint32_t end,
                          int record) {
    SurfaceRef& a = request->first;
    if (!segment || !a.points) return;
    const double s0 = RunningDistance;
    if (record && (AppendSeparator(PathStations) || Append(PathStations, s0, 0))) return;
    end = end < a.count ? end : a.count;
    for (uint32_t k = first; k < end; ++k) {
        double* p = a.points + 3 * static_cast<size_t>(k);
        p[0] = DistanceOnSegment(segment, p, s0);
    }
    a.last[0] = DistanceOnSegment(segment, a.last, s0);
    const double e = segment->bulge == 0 ? s0 + PlanLength(segment) : DistanceOnSegment(segment, segment->end, s0);
    RunningDistance = e;
    if (e > a.farthest) a.farthest = e;
    if (record && Append(PathStations, e, 0)) return;
    SurfaceRef& b = request->second;
    if (HasSurface(b) && b.points) {
        const uint32_t shared = end < b.count ? end : b.count;
        for (uint32_t k = first; k < shared; ++k) b.points[3 * static_cast<size_t>(k)] = a.points[3 * static_cast<size_t>(k)];
        b.last[0] = a.last[0];
        b.farthest = a.farthest;
    }
    if (record) PathStations.farthest = a.farthest;
}

int AddPathGap(SectionRequest* request, const SegmentNode* segment, int record) {
    SurfaceRef* refs[] = {&request->first, HasSurface(request->second) ? &request->second : nullptr};
    const double s0 = RunningDistance;
    if (record && (AppendSeparator(PathStations) || Append(PathStations, s0, 0))) return 1;
    for (SurfaceRef* ref : refs) {
        if (!ref || !HasSurface(*ref)) continue;
        if (ref->count > 0 && !IsNullCoordinate(ref->last[1]) && AppendPoint(ref->last, &ref->points, &ref->count, &ref->capacity))
            return 1;
        if (AppendSeparator(*ref) || Append(*ref, s0, GridNull)) return 1;
    }
    RunningDistance += segment->bulge == 0 ? PlanLength(segment) : ArcLength(segment, segment->end);
    if (RunningDistance > request->first.farthest) {
        request->first.farthest = RunningDistance;
        if (refs[1]) refs[1]->farthest = RunningDistance;
    }
    if (record) {
        if (Append(PathStations, RunningDistance, 0)) return 1;
        PathStations.farthest = request->first.farthest;
    }
    for (SurfaceRef* ref : refs) {
        if (!ref || !HasSurface(*ref)) continue;
        if (Append(*ref, RunningDistance, GridNull)) return 1;
        ref->last[1] = GridNull;
    }
    return 0;
}
