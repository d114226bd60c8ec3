// Survey points taken from drawing entities, and the entity type filter the entity readers
// share.
//
// PointsFromEntities walks a selection set entity by entity and hands the points each entity
// stands for (vertices, corners, insertion points, arc ends; with the option `usedstep` also
// points along its curves and edges) to the point import core, which fills the working
// surface ".". EntityFilterMask, edited with the dialog "entfilter", says which entity types
// the readers take while the option `usefilter` is on.
#pragma once
#include <cstdint>

#include "host/hst.h"
#include "ormesa/export.h"

// One bit per entity type (EntityTypeBit); every type: AllEntityTypes. Set to AllEntityTypes
// by the options reset, changed only by the "entfilter" dialog.
extern uint32_t EntityFilterMask;
constexpr uint32_t AllEntityTypes = 0xFFFF;

// The filter bit of an entity type name (exact, upper case), 0 for a type outside the table.
uint32_t EntityTypeBit(const char* type);
// The mask the readers use now: EntityFilterMask with `usefilter` on, else AllEntityTypes.
uint32_t ActiveEntityMask();

// Runs the dialog "entfilter": 0 when it ended with OK (EntityFilterMask then holds the
// user's choice), -1 when it could not be made or was cancelled (the mask unchanged).
int RunEntityFilterDialog();

// Reads the points of the first `count` entities of `selectionSet` into the working surface,
// which becomes current: `add` 0 replaces its points (breaklines go too), 1 adds to them
// (and rebuilds the TIN with breaklines when it has some). Stops early at a user break, a
// full point array or the point limit `npmax`.
void PointsFromEntities(long count, const hst_name selectionSet, int add);

// The bulge (1 - cos h) / sin h of an arc from angle `start` to angle `end` (radians,
// counter-clockwise, h half the included angle); 0 when the angles are equal.
double ArcBulge(double start, double end);

// Interior points of the straight segment a-b at most `step` apart (the ends are the
// caller's): none when the step is below 1e-15 or the segment is not longer than the step;
// never more than the room left below `npmax`. `type` labels the progress text.
void DensifyLinePoints(const double* a, const double* b, double step, const char* type);
// Interior points of the arc segment a-b with the given bulge (0: as DensifyLinePoints), by
// halving until the half-chord is not longer than the step; the midpoint at least. The
// number of points is bounded by the room left below `npmax`.
void DensifyArcPoints(const double* a, const double* b, double bulge, double stepSquared,
                      const char* type, double step);

// Host commands and LISP functions.
OM_EXPORT int u_omx(void);     // "C:OMX": replace the working surface's points
OM_EXPORT int u_ommx(void);    // "C:OMMX": add to them
OM_EXPORT int a_omx(void);     // "OMI_OMX": (selection [step]) -> TIN point count
OM_EXPORT int a_ommx(void);    // "OMI_OMMX": (selection [step]) -> TIN point count
OM_EXPORT int a_filter(void);  // "OMI_ENTFILTER": nil after OK, else -1
