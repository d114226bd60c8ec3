// The point import core shared by every importer of the add-on.
//
// Importers fill the points and breakline vertices of CurrentSurface through
// AddSurfacePoint and AddSurfaceBreakPoint and close an import with FinishPointSet. The
// import state below lives from start-up to shut-down.
//
// Calling order of an import: make the target surface current; clear PointStoreFailed;
// when adding to an existing point array set PointCapacity to its point count and
// ImportGoOn to 1 (BeginPointImport does both); call AddSurfacePoint per point while
// ImportGoOn is 1; call FinishPointSet at the end.
#pragma once
#include <cstdint>

#include "host/hst.h"

// Object-to-world matrix of the entity being read (row-major, columns X, Y, N), or null.
extern double* EntityMatrix;
// The one matrix EntityExtrusionMatrix fills and returns.
extern double EntityMatrixBuffer[9];
extern uint32_t PointCapacity;   // points the point array has room for
extern int32_t PointGrowBlock;   // least growth step in points (below 1: 1000)
extern uint8_t ImportGoOn;       // the reading loops go on while it is 1
extern uint8_t PointStoreFailed; // set when a point found no memory
extern uint32_t ProgressInterval;  // progress step of the long loops (normally 100)
extern int16_t ProgressCountdown;  // steps left to the next progress text
extern char ProgressText[64];      // the last progress count ("%ld")
extern int32_t EntityCounter;      // entity counter of the entity readers

// Prepares an import into CurrentSurface: PointStoreFailed cleared; with an existing point
// array, PointCapacity = its count and ImportGoOn = 1; a pending start of a breakline
// after a dropped vertex is forgotten.
void BeginPointImport();

// Appends one point (x, y, z) to CurrentSurface, through EntityMatrix when set, the
// elevation filter (`userange`, `minelev`, `maxelev`) and the running extents. `label`
// (may be null) is shown in the progress text. Whether it was stored shows in PointCount.
// The array grows geometrically (at least PointGrowBlock points at a time); when it cannot
// grow, ImportGoOn is cleared.
void AddSurfacePoint(const double* point, const char* label);

// Closes an import: TIN point count = point count, a flat z range widened, the summary
// printed (`source` is the file read, null for entities), the array trimmed, the modified
// bit set and the status line cleared.
void FinishPointSet(const char* source);

// Adds one breakline vertex to CurrentSurface: kind 0 starts a new breakline, any other kind
// continues the last one. A vertex at the plan position of an existing point reuses that
// point. Returns 0, or 1 when nothing was added.
int AddSurfaceBreakPoint(const double* point, int kind);

// The matrix for an entity's extrusion direction (group 210), or null when none is needed
// (no group, N = (0, 0, 1), or N of near-zero length). The buffer is overwritten by the next
// call.
double* EntityExtrusionMatrix(const hst_resbuf* entity);
// Fills `matrix` (row-major, columns X, Y, N) for extrusion direction n by the arbitrary
// axis rule; returns false when no transform is needed.
bool ExtrusionMatrixFor(const double* n, double* matrix);

// Maps `in` by EntityMatrix into `out` as AddSurfacePoint does (`out` may equal `in`).
// Returns 0.
int ToCurrentUcs(double* out, const double* in);

// One step of a long loop: counts ProgressCountdown down and, when it runs out, reloads it
// from ProgressInterval and (with `verbose` on) shows `count` on the status line.
void ProgressTick(long count);
// End of a long loop: shows `count` (with `verbose` on) and sets ProgressCountdown to 1.
void ProgressDone(long count);

// Releases the spare block held during an import.
void ReleaseImportReserve();

// Widens a flat range [*low, *high]: when they are equal the maximum is raised by 0.125 of
// its magnitude, or to 1.0 when both are 0.
void WidenFlatRange(double* low, double* high);
