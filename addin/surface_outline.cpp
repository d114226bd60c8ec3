// The outline of a TIN as a boundary polygon, and the crossings of a segment with the active
// boundary: the two geometric services of the splice (the outline becomes the active
// boundary for the time of the splice, and breaklines are cut where they cross it).
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "ormesa/boundary.h"
#include "ormesa/dialogs.h"
#include "ormesa/intersect.h"
#include "ormesa/messages.h"
#include "ormesa/points.h"
#include "ormesa/surface.h"
#include "ormesa/surface_merge.h"
#include "ormesa/tin.h"

namespace {

constexpr int MsgOutlineFailed = 855;

// The walk from the highest-numbered point down one side of the TIN to point 0, each step
// to the first (left side) or last (right side) lower neighbour of the point. False when a
// point has no lower neighbour or point 0 is not reached within n - 1 steps.
bool WalkSide(const TinView& tin, bool left, std::vector<uint32_t>& side) {
    uint32_t p = tin.pointCount - 1;
    side.assign(1, p);
    for (uint32_t steps = 0; p != 0; ++steps) {
        if (steps >= tin.pointCount - 1 || tin.RunLength(p) == 0) return false;
        p = tin.Entry(left ? tin.RunBegin(p) : tin.RunEnd(p) - 1);
        side.push_back(p);
    }
    return true;
}

void OutlineAlert(const SurfaceRecord* s) {
    const std::string text = FormatMsg(MsgOutlineFailed).substr(0, 50);
    if (!s->Name) return AlertBox(text.c_str(), nullptr);
    const std::string name = std::string(s->Name).substr(0, 32) + ":";
    AlertBox(name.c_str(), text.c_str());
}

// Side of q against the line through a with direction d: positive left, negative right.
double SideOf(const double* a, double dx, double dy, const double* q) {
    return dx * (q[1] - a[1]) - dy * (q[0] - a[0]);
}

}  // namespace

bool TinOutlinePoints(const SurfaceRecord* s, std::vector<uint32_t>& outline) {
    const TinView tin{s->TinRunEnds, s->TinNeighbours, s->PCount};
    std::vector<uint32_t> right;
    // Down the left side, then up the right side: counter-clockwise.
    if (!WalkSide(tin, true, outline) || !WalkSide(tin, false, right) ||
        outline.size() + right.size() - 2 > static_cast<size_t>(s->PCount) + 2) {
        OutlineAlert(s);
        return false;
    }
    outline.insert(outline.end(), right.rbegin() + 1, right.rend() - 1);
    return true;
}

int SurfaceOutline(const SurfaceRecord* s, BoundaryPolygonRecord* out) {
    if (!s->Points || !s->TinRunEnds || !s->TinNeighbours || s->PCount < 3) return 1;
    std::vector<uint32_t> left;
    if (!TinOutlinePoints(s, left)) return 1;
    const size_t count = left.size();
    double* v = static_cast<double*>(std::malloc(count * 3 * sizeof(double)));
    if (!v) {
        NoMemoryAlert();
        return 1;
    }
    for (size_t k = 0; k < count; ++k) {
        const double* p = s->Points + 3 * static_cast<size_t>(left[k]);
        v[3 * k] = p[0];
        v[3 * k + 1] = p[1];
        v[3 * k + 2] = 0;
    }
    out->Count = static_cast<int32_t>(count);
    out->Word = 1;
    out->Vertices = v;
    out->Capacity = static_cast<int32_t>(count);
    return 0;
}

int32_t SegmentBoundaryCrossings(const double* p0, const double* p1, double** crossings) {
    const BoundaryPolygonRecord& poly = ActiveBoundary.BoundaryPolygon;
    if (poly.Count < 2 || !poly.Vertices) return 0;
    // The lower end in (y, x) order, so that a level segment is ordered by x as well.
    const bool fromP0 = ComparePointsYX(p1, p0) >= 0;
    const double* lo = fromP0 ? p0 : p1;
    const double* hi = fromP0 ? p1 : p0;
    const double dx = hi[0] - lo[0], dy = hi[1] - lo[1], l2 = dx * dx + dy * dy;
    if (l2 == 0) return 0;
    auto vertex = [&](int32_t i) { return poly.Vertices + 3 * static_cast<size_t>((i + poly.Count) % poly.Count); };
    std::vector<double> found;
    try {
        for (int32_t i = 0; i < poly.Count; ++i) {
            double at[3], other[3], zB = 0;
            int code = 0;
            IntersectSegments2D(-lo[1], -lo[0], dx, dy, l2, at, &zB, other, lo, hi, vertex(i), vertex(i + 1), 0, &code);
            // Code 7: the edge starts on the segment; a crossing when its two neighbours lie
            // on opposite sides of the segment.
            const bool through = code == 7 && SideOf(lo, dx, dy, vertex(i - 1)) * SideOf(lo, dx, dy, vertex(i + 1)) < 0;
            if (code == 11 || through) found.insert(found.end(), at, at + 3);
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    const size_t count = found.size() / 3;
    if (count == 0) return 0;
    if (count > 1) MergeSort(found.data(), count, 3 * sizeof(double), fromP0 ? ComparePointsYX : ComparePointsYXDesc);
    double* copy = static_cast<double*>(std::malloc(found.size() * sizeof(double)));
    if (!copy) return 0;
    std::memcpy(copy, found.data(), found.size() * sizeof(double));
    *crossings = copy;
    return static_cast<int32_t>(count);
}
