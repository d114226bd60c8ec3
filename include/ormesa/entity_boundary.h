// A closed boundary from connected lines, arcs, circles and polylines.
//
// ChainSegmentsIntoRings puts the two end points of every joinable entity of a selection
// into the EndPointTable and sorts it by x, then y; sorted neighbours (0, 1), (2, 3), ...
// are the joints of the chain. CollectBoundarySegments walks that chain from the entity
// of the first sorted end point and collects one ring of points (arcs as chords within
// the curve error) that DrawBoundaryRing draws as a closed 3D polyline or as vectors.
#pragma once
#include <cstdint>

#include "host/hst.h"
#include "ormesa/breaks.h"
#include "ormesa/export.h"

// One end of an entity: its point in the current UCS, the entity's place in the selection
// set (from 1) and which end it is (0 start, 1 end).
struct EndPointRecord {
    double Point[3];
    uint32_t Entity;
    uint8_t End;
};

// The sorted end points of the last ChainSegmentsIntoRings: 2 x Pairs records. The caller
// releases them with FreeEndPointTable.
struct EndPointTableState {
    EndPointRecord* Records = nullptr;
    int32_t Pairs = 0;
};
extern EndPointTableState EndPointTable;
void FreeEndPointTable();

// The ring of CollectBoundarySegments: a BreakRecord whose Flags carry kRingReversed when a
// polyline of the ring was taken in reverse.
using RingRecord = BreakRecord;
constexpr uint32_t kRingReversed = 0x40000000u;

// Builds the EndPointTable of the first `count` entities of `set`. Entities of other types
// than LINE, ARC, CIRCLE and POLYLINE are removed from the set; a polyface mesh stays in it
// without end points. 0 with *pairs set, or 1 on failure (the table released).
int ChainSegmentsIntoRings(const hst_name set, int32_t count, int32_t* pairs);

// Collects the ring of the entities of `set` (count below 1 or no set: the user selects;
// that selection is released here). `sagitta2` is the squared curve error. 0 with *ring
// set (released by the caller with FreeRingRecord), or -1 when nothing was selected, no
// entity can be joined or memory ran out.
int CollectBoundarySegments(RingRecord** ring, double sagitta2, int32_t count, const int64_t* set);
// Hands the BreakStore's first record out as a ring of its own (null after ReportNoMemory);
// the store is empty afterwards.
RingRecord* TakeRing();
// Frees a ring record and its points; null is allowed.
void FreeRingRecord(RingRecord* ring);

// Reverses the points first .. last of `ring` in place.
void ReverseRingPoints(RingRecord* ring, int32_t first, int32_t last);

// Draws the ring in the current DrawMode: a closed 3D polyline (entities), temporary
// vectors in colour 7 (vectors), or nothing.
void DrawBoundaryRing(const RingRecord* ring);

// Host command and LISP function.
OM_EXPORT int u_cbnd(void);  // "C:CBND"
OM_EXPORT int a_cbnd(void);  // "OMI_CBND": (selection drawmode) -> nil
