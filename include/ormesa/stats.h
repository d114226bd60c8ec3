// Surface statistics: slopes, plan and surface areas and the volumes above and below z = 0
// of a surface's TIN and grid (and of its triangle grid's TIN), computed on demand and kept
// in the surface's statistics block until its derived data are freed.
#pragma once
#include <cstdint>

#include "ormesa/export.h"
#include "ormesa/surface.h"

// The block: 12 single-precision words. A half (TIN: words 0 to 5, grid: 6 to 11) counts as
// not computed while its plan area (word 2, word 8) is 0.
struct SurfaceStats {
    float tinSlopes[2];   // smallest, largest slope of the counted triangles, degrees
    float tinAreas[2];    // plan area, surface area, times `arconv`
    float tinVolumes[2];  // cut (above 0) and fill (below 0, <= 0), times `volconv`
    float gridSlopes[2];
    float gridAreas[2];
    float gridVolumes[2];
};
static_assert(sizeof(SurfaceStats) == kSurfaceStatsSize, "the block is 48 bytes");

// Halves of the block.
enum StatsHalf : int { STATS_TIN = 0, STATS_GRID = 1 };
// True when the surface has a block whose half is computed.
bool StatsComputed(const SurfaceRecord* surface, StatsHalf half);

// Brings the statistics of CurrentSurface and of its triangle grid up to date (asking first,
// through OkSkipBox, when a model is large).
void ComputeSurfaceStats();
// The TIN half and the grid half of the current surface's block (the block must exist).
void TinStatsPass();
void GridStatsPass();
// The length of (dx, dy, dz).
double Length3(double dx, double dy, double dz);

// LISP status functions.
OM_EXPORT int GetSurfList(void);   // "OMI_SURFLIST": (count name ...)
OM_EXPORT int GetSurfStat(void);   // "OMI_GETSTAT" key [surface]
OM_EXPORT int SetSurfStat(void);   // "OMI_SETSTAT" "Desc"|"Layer" text [surface]
