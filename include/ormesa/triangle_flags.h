// Triangle flags of a TIN: the marks that leave triangles out of drawing, export and volumes.
//
// A surface's Own array holds one TriangleFlags record per triangle of its TinAdjacency, in
// the listing order of the triangles (points ascending, within a point's run in run order):
//
//   run of point i:  e0 e1 e2 e3        records: (i, e0, e1) position = index of e1
//                                                (i, e1, e2) position = index of e2
//                                                (i, e2, e3) position = index of e3
//
// Bit 0 of the flag word marks a triangle outside the active boundary, bit 31 an excluded
// one (a side longer than `maxside`, or turned off by the user). Users of the flags skip a
// triangle when the surface has SURF_HAS_OWN and the triangle's word shares a bit with
// TriangleSkipMask.
#pragma once
#include <cstdint>

#include "ormesa/export.h"

struct SurfaceRecord;

struct TriangleFlags {
    uint32_t position;  // index in the neighbour list of the triangle's second run entry
    uint32_t flags;     // TRIANGLE_* bits
    uint32_t spare;     // always 0
};

enum : uint32_t {
    TRIANGLE_OUTSIDE = 0x00000001u,   // outside the active boundary
    TRIANGLE_EXCLUDED = 0x80000000u,  // long side, or turned off by the user
};

// The mask the users of the flags set before walking the triangles: 1, or 0x80000001 while
// `triwatch` is on. Initially 1.
extern uint32_t TriangleSkipMask;

// The number of triangles of the surface's TIN: the sum of (run length - 1) over its
// non-empty runs. Right for a partial TIN too, whose points not inserted have empty runs.
// 0 without a TIN.
uint32_t CountTinTriangles(const SurfaceRecord* surface);

// Gives the surface its flags array: -1 when the surface is absent or has no TIN, after a
// user break (no array left) or when memory runs out (reported); 0 when the array exists
// (unchanged) or was created with one zeroed record per triangle. The surface flags
// SURF_HAS_OWN and SURF_TRIFLAGS_EDITED are cleared first; SURF_HAS_OWN is set when the
// array exists at the end.
int CreateTriangleFlags(SurfaceRecord* surface);

// Index of the record of the triangle whose second run entry sits at `position`, or -1.
int64_t TriangleRecordAt(const SurfaceRecord* surface, uint32_t position);

// True when a user of the flags leaves triangle record `t` of the surface out.
bool TriangleSkipped(const SurfaceRecord* surface, uint32_t t);

// With clipping on and a current surface with points and a TIN: sets bit 0 of every triangle
// the active boundary does not hold (flags created when missing).
void FlagTrianglesOutsideBoundary();

// With `triwatch` on and a surface with points and a TIN: sets bit 31 of every triangle with
// a side whose squared plan length exceeds `maxside` squared, then SURF_TRIFLAGS_EDITED.
void MarkLongEdges(SurfaceRecord* surface);

// Clears bit 31 of every triangle record of every surface (turned-off triangles included)
// and their SURF_TRIFLAGS_EDITED. Run when options change.
void ClearLongEdgeMarks();

// Turns off the triangle of the current surface's TIN that contains (point[0], point[1]):
// 1 when one was found and its bit 31 set, else 0.
int TurnOffTriangleAt(const double* point);

// "C:MRKLONG": marks the long-sided triangles of a surface with a length asked for.
OM_EXPORT int u_mrk_long(void);
// "C:TURNOFFTRI": turns off the triangles the user picks.
OM_EXPORT int turn_off_triangle(void);
