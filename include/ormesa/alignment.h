// The alignment record: a path picked in the drawing (a horizontal alignment, a profile, the
// edge along which a slope or a section is applied) as one chain of records in
// CurrentAlignment, and the geometry along such a record: its length, the point, direction
// and normal at a station, the station of a point, and its points with arcs densified.
//
// ReadAlignment joins entities that meet end to end (within CoordTolerance in plan) into one
// record, starting at the end point with the smallest x (then y) of the entities not yet
// read; an entity entered by its end is taken reversed.
//
// Closed records as stored: the last vertex repeats the first vertex as read, and the first
// vertex is moved to the middle of the first segment (the arc midpoint for a bulged one,
// which then leaves two halves of half the bulge). The closing segment therefore runs from
// the first vertex as read to that middle point.
#pragma once
#include <cmath>
#include <cstdint>

#include "host/hst.h"
#include "ormesa/breaks.h"

// Flag bits of an AlignmentRecord.
enum : uint32_t {
    ALIGN_CLOSED = 1u,           // a closing segment runs from the last vertex to the first
    ALIGN_3D = 8u,               // the third value is z; lengths are three-dimensional
    ALIGN_BULGES = 256u,         // the third value is the bulge of the segment starting there
    ALIGN_REVERSED = 1u << 30,   // an entity was taken against its drawing direction
};

struct AlignmentRecord {
    uint32_t vertexCount;      // vertices in `vertices`
    uint32_t sourceStart;      // first vertex of a piece in the record it is cut from
    uint32_t flags;            // ALIGN_* bits (and a polyline's curve/spline-fit bits)
    double elevation;          // z of every vertex of a plan record
    double* vertices;          // vertexCount x (x, y, z or bulge)
    hst_name entityName;       // the last entity read into the record
    double* writeMatrix;       // extrusion matrix a writer of the path installs, or null
    AlignmentRecord* next;     // next record of the chain
    // Kept beside the record's fields: room of `vertices`, and every entity read into it.
    uint32_t capacity;
    uint32_t entityCount;
    int64_t (*entities)[2];
};

// The chain last read, or null.
extern AlignmentRecord* CurrentAlignment;

// Reads the first `count` entities of `set` (POLYLINE, LINE and ARC; others are reported
// with message 30 or left out) into CurrentAlignment, replacing the chain held before.
// 0 success; -1 when no usable entity was found (chain empty); 1 when memory ran out.
// Entity types that cannot join are removed from `set`.
int ReadAlignment(const hst_name set, int32_t count);

// Releases `record` and every record after it.
void FreeAlignment(AlignmentRecord* record);
// Releases CurrentAlignment and empties it.
void ClearAlignment();
// A zeroed record appended to the CurrentAlignment chain; null when memory runs out.
AlignmentRecord* NewAlignmentRecord();
// Appends one vertex (x, y, third value); false when memory runs out.
bool AppendAlignmentVertex(AlignmentRecord* record, const double* vertex);

// Object-to-world transform of one vertex by the extrusion matrix `m` (row-major): z is the
// third value for ALIGN_3D, else *elevation; x and y are replaced, and z' becomes the third
// value (3D) or *elevation (plan).
void AlignmentVertexToWorld(double* vertex, uint32_t flags, double* elevation, const double* m);

// Length of the record, the closing segment of a closed record included.
double PolylineLength(const AlignmentRecord* record);
// Point, unit direction of travel and unit plan normal (to the left) at `station`; beyond
// the length the last segment is extrapolated. Zero-length segments are passed over; a
// record without any length gives its first vertex with direction (1, 0, 0).
void PointAtStation(const AlignmentRecord* record, double station, double* point, double* direction,
                    double* normal);
// The station of a point on or near the record.
void StationAtPoint(const AlignmentRecord* record, const double* point, double* station);

// The record's points (x, y, z) with bulged segments densified until the squared chord
// height is at most `tolerance2` and the squared half chord at most `halfChord2` (pass
// HugeValue for no limit). A tolerance that is not positive is raised to a millionth of the
// record's extent, so that arcs always end. The list's flags are the record's; the closing
// segment is not part of it. 0 with *out set (released with FreeRingRecord), or -1 after
// the out-of-memory message. The BreakStore is left empty.
int TessellateAlignment(BreakRecord** out, double tolerance2, const AlignmentRecord* record,
                        double halfChord2);

// The marker of "no limit" and of values without data.
constexpr double HugeValue = HUGE_VAL;

// Makes one 3D polyline (group 70 `flags`, 8 or 9 for a closed one; vertices flagged 32) on
// the current layer; false, with nothing left half-made, when the host refuses a part.
bool MakePolyline3D(const double* points, int32_t n, int16_t flags = 8);

// Draws one temporary vector in the absolute value of `colour`; the host's status.
int DrawTempVector(const double* from, const double* to, int colour);
