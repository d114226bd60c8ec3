// The alignment record: its chain, and the geometry along one record (length, point at a
// station, station of a point, densified point list).
//
// A segment runs from vertex S to vertex E; in a plan record S's third value is the bulge
// b = tan(included angle / 4), positive counter-clockwise, and its arc length is
// chord x atan(b) (1 + b^2) / b.
#include "ormesa/alignment.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "host/hst.h"
#include "ormesa/commands.h"
#include "ormesa/entity_boundary.h"
#include "ormesa/entity_lists.h"
#include "ormesa/import.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/points.h"
#include "ormesa/road_geometry.h"

namespace {

// Relative floor of the chord-height tolerance: a millionth of the record's extent.
constexpr double ToleranceFloor = 1e-6;

bool Is3D(const AlignmentRecord* r) { return (r->flags & ALIGN_3D) != 0; }
bool Closed(const AlignmentRecord* r) { return (r->flags & ALIGN_CLOSED) != 0; }

// Number of segments: one less than the vertices, one more for the closing segment.
uint32_t SegmentCount(const AlignmentRecord* r) {
    // A closed record with one vertex yields a single zero-length segment, and an empty one yields
    // none, so callers that loop to this count never reach the modulo by vertexCount in
    // SegmentStart and SegmentEnd.
    const uint32_t n = r->vertexCount + (Closed(r) ? 1 : 0);
    return n < 2 ? 0 : n - 1;
}
const double* SegmentStart(const AlignmentRecord* r, uint32_t i) { return r->vertices + 3 * static_cast<size_t>(i % r->vertexCount); }
const double* SegmentEnd(const AlignmentRecord* r, uint32_t i) {
    // The index wraps, so the last segment of a closed record ends at vertex 0: with 4 vertices,
    // segment 3 runs from vertex 3 to vertex 0.
    return r->vertices + 3 * static_cast<size_t>((i + 1) % r->vertexCount);
}

double SegmentLength(const AlignmentRecord* r, uint32_t i) {
    const double* s = SegmentStart(r, i);
    const double* e = SegmentEnd(r, i);
    const double dx = e[0] - s[0], dy = e[1] - s[1];
    // The third value is a height only in a 3D record; in a plan record it is the bulge and must
    // stay out of the distance.
    if (Is3D(r)) return std::sqrt(dx * dx + dy * dy + (e[2] - s[2]) * (e[2] - s[2]));
    const double chord = std::hypot(dx, dy), b = s[2];
    // Zero bulge is split off because the arc formula divides by b. For a chord of 10 and b = 1, a
    // half circle, it gives 10 x 0.7854 x 2 = 15.708.
    return b == 0 ? chord : chord * std::atan(b) * (1 + b * b) / b;
}

// Point, direction and normal at the fraction t of segment S-E still to go (t = r / L).
void PointOnSegment(const AlignmentRecord* r, const double* s, const double* e, double L, double t,
                    double* point, double* dir, double* normal) {
    // t counts back from E: 1 gives S, 0 gives E. It is not clamped, so values outside 0..1 run on
    // past the ends. L must not be zero, since the directions divide by it.
    const double d[3] = {e[0] - s[0], e[1] - s[1], e[2] - s[2]};
    if (Is3D(r)) {
        for (int k = 0; k < 3; ++k) {
            point[k] = e[k] - t * d[k];
            dir[k] = d[k] / L;
        }
        const double h = std::hypot(d[0], d[1]);
        // The normal is horizontal and points left of the plan direction. A vertical segment has
        // no plan direction, so it gets the y axis, signed by whether it climbs or falls.
        if (h != 0) normal[0] = -d[1] / h, normal[1] = d[0] / h;
        else normal[0] = 0, normal[1] = dir[2];
        normal[2] = 0;
        return;
    }
    const double b = s[2];
    if (b == 0) {
        point[0] = e[0] - t * d[0];
        point[1] = e[1] - t * d[1];
        dir[0] = d[0] / L;
        dir[1] = d[1] / L;
    } else {
        // The centre lies on the chord's perpendicular bisector, k half-chords from its middle.
        // For S = (0,0), E = (2,0), b = 1, k is 0 and the centre is (1,0); t = 0.5 turns the angle
        // from pi to 3 pi / 2, giving (1,-1), below the chord as a counter-clockwise arc requires.
        const double a = d[0] / 2, c = d[1] / 2, k = (b * b - 1) / (2 * b);
        const double cx = s[0] + a + k * c, cy = s[1] + c - k * a;
        const double R = std::hypot(s[0] - cx, s[1] - cy);
        const double theta = std::atan2(s[1] - cy, s[0] - cx) + 4 * std::atan(b) * (1 - t);
        point[0] = cx + R * std::cos(theta);
        point[1] = cy + R * std::sin(theta);
        // The tangent follows the direction of travel, so a clockwise arc flips it; the normal
        // taken from it below stays on the left for either sign of bulge.
        const double sign = b > 0 ? 1 : -1;
        dir[0] = -sign * std::sin(theta);
        dir[1] = sign * std::cos(theta);
    }
    point[2] = r->elevation;
    dir[2] = 0;
    normal[0] = -dir[1];
    normal[1] = dir[0];
    normal[2] = 0;
}

// Width plus height of the box around the vertices. Arcs bulging beyond their vertices are not
// counted.
double PlanExtent(const AlignmentRecord* r) {
    if (r->vertexCount == 0) return 0;
    double lo[2] = {r->vertices[0], r->vertices[1]}, hi[2] = {lo[0], lo[1]};
    for (uint32_t i = 1; i < r->vertexCount; ++i)
        for (int k = 0; k < 2; ++k) {
            lo[k] = std::fmin(lo[k], r->vertices[3 * i + k]);
            hi[k] = std::fmax(hi[k], r->vertices[3 * i + k]);
        }
    return (hi[0] - lo[0]) + (hi[1] - lo[1]);
}

// The points of the record into the last record of the BreakStore; with `closing` the
// closing segment of a closed record too. False when memory ran out.
bool CollectPoints(const AlignmentRecord* r, double tolerance2, double halfChord2, bool closing) {
    const uint32_t n = r->vertexCount;
    const bool bulges = (r->flags & ALIGN_BULGES) != 0;
    // Vertices from this index on start no segment that is to be densified, so their bulge is
    // ignored. A closed record of 4 vertices gives 4 with the closing segment and 3 without; the
    // test on n keeps an empty record from wrapping below zero.
    const uint32_t last = closing && Closed(r) && n > 0 ? n : n - (n > 0 ? 1 : 0);
    for (uint32_t k = 0; k < n; ++k) {
        const double* v = r->vertices + 3 * static_cast<size_t>(k);
        // With bulges the third value is no height, so the record's common elevation takes its
        // place.
        const double p[3] = {v[0], v[1], bulges ? r->elevation : v[2]};
        if (AddBreakVertex(p) != 0) return false;
        if (!bulges || v[2] == 0 || k >= last) continue;
        const double* w = r->vertices + 3 * static_cast<size_t>((k + 1) % n);
        const double q[3] = {w[0], w[1], r->elevation};
        if (DensifyBulgeIntoBreak(p, q, v[2], tolerance2, halfChord2) != 0) return false;
    }
    // Vertex 0 is repeated so that the list returns to its start; the arc leading back to it was
    // already added in the loop's last pass.
    if (closing && Closed(r) && n > 0) {
        const double* v = r->vertices;
        const double p[3] = {v[0], v[1], bulges ? r->elevation : v[2]};
        if (AddBreakVertex(p) != 0) return false;
    }
    return true;
}

int Tessellate(BreakRecord** out, double tolerance2, const AlignmentRecord* r, double halfChord2, bool closing) {
    *out = nullptr;
    // Both sides are squared tolerances. An extent of 1000 gives a floor of 0.001, squared 1e-6.
    // The negated comparison below also replaces a NaN tolerance.
    const double floor = Square(ToleranceFloor * PlanExtent(r));
    if (!(tolerance2 > floor)) tolerance2 = floor;
    FreeBreakStore();
    if (BeginBreak(r->flags) != 0) return -1;
    // The globals are changed only after BeginBreak has succeeded, so the early return has nothing
    // to restore. Any new exit before the restoring lines would leave them altered for other code.
    double* const savedMatrix = EntityMatrix;
    const uint8_t savedRange = userange;
    EntityMatrix = nullptr;
    userange = 0;
    CollectPoints(r, tolerance2, halfChord2, closing);
    EntityMatrix = savedMatrix;
    userange = savedRange;
    *out = TakeRing();
    return *out ? 0 : -1;
}

}  // namespace

// Frees the whole chain from this record on. To free one record, unlink it and clear its next
// first, as DropRecord does.
void FreeAlignment(AlignmentRecord* record) {
    while (record) {
        AlignmentRecord* next = record->next;
        std::free(record->vertices);
        std::free(record->entities);
        std::free(record);
        record = next;
    }
}

void ClearAlignment() {
    FreeAlignment(CurrentAlignment);
    CurrentAlignment = nullptr;
}

AlignmentRecord* NewAlignmentRecord() {
    // Zeroed memory matters: the first append relies on a null array with capacity 0, and
    // ReadPolyline takes flags of 0 as not yet set.
    AlignmentRecord* r = static_cast<AlignmentRecord*>(std::calloc(1, sizeof(AlignmentRecord)));
    if (!r) return nullptr;
    AlignmentRecord** at = &CurrentAlignment;
    while (*at) at = &(*at)->next;
    *at = r;
    return r;
}

bool AppendAlignmentVertex(AlignmentRecord* r, const double* vertex) {
    if (r->vertexCount == r->capacity) {
        const uint32_t room = r->capacity ? 2 * r->capacity : 16;
        // Growth may move the array, so pointers into it must be fetched again, and `vertex` must
        // not point into it. On failure the old array and its count stay valid.
        void* grown = std::realloc(r->vertices, room * 3 * sizeof(double));
        if (!grown) return false;
        r->vertices = static_cast<double*>(grown);
        r->capacity = room;
    }
    std::memcpy(r->vertices + 3 * static_cast<size_t>(r->vertexCount++), vertex, 3 * sizeof(double));
    return true;
}

void AlignmentVertexToWorld(double* vertex, uint32_t flags, double* elevation, const double* m) {
    const bool is3d = (flags & ALIGN_3D) != 0;
    // In a plan record vertex[2] is the bulge and is left untouched; the height travels through
    // *elevation, which is overwritten. A caller looping over vertices must pass the original
    // elevation each time, as ReadPolyline does.
    const double x = vertex[0], y = vertex[1], z = is3d ? vertex[2] : *elevation;
    vertex[0] = m[0] * x + m[1] * y + m[2] * z;
    vertex[1] = m[3] * x + m[4] * y + m[5] * z;
    const double zw = m[6] * x + m[7] * y + m[8] * z;
    if (is3d) vertex[2] = zw;
    else *elevation = zw;
}

double PolylineLength(const AlignmentRecord* r) {
    double sum = 0;
    const uint32_t segments = SegmentCount(r);
    for (uint32_t i = 0; i < segments; ++i) sum += SegmentLength(r, i);
    return sum;
}

void PointAtStation(const AlignmentRecord* r, double station, double* point, double* dir, double* normal) {
    const uint32_t segments = SegmentCount(r);
    double end = 0, chosenEnd = 0, chosenLength = 0;
    uint32_t chosen = segments;
    for (uint32_t i = 0; i < segments; ++i) {
        const double L = SegmentLength(r, i);
        end += L;
        if (L == 0) continue;  // no direction there
        chosen = i;
        chosenEnd = end;
        chosenLength = L;
        // A station exactly on a joint belongs to the following segment. With lengths 10 and 20,
        // station 10 picks the second with t = (30 - 10) / 20 = 1, its start. Station 35 keeps the
        // last segment with t = -0.25, 5 beyond its end.
        if (end > station) break;
    }
    // No segment has length, so vertex 0 is returned with the x axis as direction. The record must
    // hold at least one vertex.
    if (chosen == segments) {
        std::memcpy(point, r->vertices, 3 * sizeof(double));
        if (!Is3D(r)) point[2] = r->elevation;
        dir[0] = 1, dir[1] = 0, dir[2] = 0;
        normal[0] = 0, normal[1] = 1, normal[2] = 0;
        return;
    }
    const double t = (chosenEnd - station) / chosenLength;
    PointOnSegment(r, SegmentStart(r, chosen), SegmentEnd(r, chosen), chosenLength, t, point, dir, normal);
}

void StationAtPoint(const AlignmentRecord* r, const double* point, double* station) {
    *station = 0;
    for (uint32_t k = 0; k < r->vertexCount; ++k) {
        // A point at a vertex in plan takes the summed true segment lengths, arcs included,
        // without densifying. The first match wins, so the start of a closed record gives 0.
        if (!SameXY(r->vertices + 3 * static_cast<size_t>(k), point)) continue;
        for (uint32_t i = 0; i < k; ++i) *station += SegmentLength(r, i);
        return;
    }
    BreakRecord* list = nullptr;
    const double size = GetViewSize() * curvefac;
    // On failure the station remains 0. The closing segment is included, so points beside it can
    // be found.
    if (Tessellate(&list, size * size, r, HugeValue, true) != 0) return;
    const double* q = list->Vertices;
    double best = HugeValue, sum = 0;
    for (int32_t i = 1; i < list->VertexCount; ++i) {
        const double* a = q + 3 * (i - 1);
        const double* b = q + 3 * i;
        const double L = std::sqrt(Square(b[0] - a[0]) + Square(b[1] - a[1]) + Square(b[2] - a[2]));
        const double d = PointSegmentDistance3D(point, b, a);
        // The strict comparison keeps the earlier segment when two are equally near, as at a
        // shared joint.
        if (d < best) {
            best = d;
            double f = 0;
            if (Is3D(r)) {
                const double dS = std::sqrt(Square(point[0] - a[0]) + Square(point[1] - a[1]) + Square(point[2] - a[2]));
                const double dE = std::sqrt(Square(point[0] - b[0]) + Square(point[1] - b[1]) + Square(point[2] - b[2]));
                // The fraction comes from the distances to both ends: 3 from a and 1 from b give
                // 0.75.
                f = dS + dE > 0 ? dS / (dS + dE) : 0;
            } else {
                // In plan: the projection of the point on the segment.
                const double dx = b[0] - a[0], dy = b[1] - a[1], h2 = dx * dx + dy * dy;
                // Clamping keeps a point beyond either end at that end; a zero-length piece gives
                // 0 instead of dividing by zero.
                f = h2 > 0 ? std::fmin(1, std::fmax(0, ((point[0] - a[0]) * dx + (point[1] - a[1]) * dy) / h2)) : 0;
            }
            *station = sum + L * f;
        }
        sum += L;
    }
    FreeRingRecord(list);
}

int TessellateAlignment(BreakRecord** out, double tolerance2, const AlignmentRecord* record, double halfChord2) {
    // The closing segment is left out, so even a closed record's list stops at its last stored
    // vertex. The caller owns the list.
    return Tessellate(out, tolerance2, record, halfChord2, false);
}

bool MakePolyline3D(const double* points, int32_t n, int16_t flags) {
    bool ok = MakeEntity(hst_buildlist(RTDXF0, "POLYLINE", 66, 1, 70, static_cast<int>(flags), 0));
    for (int32_t i = 0; ok && i < n; ++i)
        ok = MakeEntity(hst_buildlist(RTDXF0, "VERTEX", 10, points + 3 * static_cast<size_t>(i), 70, 32, 0));
    ok = ok && MakeEntity(hst_buildlist(RTDXF0, "SEQEND", 0));
    // A failure at any step skips the remaining calls, and the null call abandons the entity begun
    // by the header.
    if (!ok) hst_entmake(nullptr);
    return ok;
}

int DrawTempVector(const double* from, const double* to, int colour) {
    return hst_grdraw(from, to, std::abs(colour), 0);
}
