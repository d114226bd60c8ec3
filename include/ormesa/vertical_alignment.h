// The vertical alignment: a horizontal alignment (plan polyline, lines, arcs) and a
// longitudinal profile drawn as a diagram (x the station, y the elevation at a vertical
// scale) become one 3D polyline that follows the horizontal alignment at the profile's
// elevations; the horizontal entities used are erased or moved to the layer "OLD_DATA".
#pragma once
#include <cstdint>

#include "host/hst.h"
#include "ormesa/export.h"

// The worker. `base` is the point of the diagram that stands for `baseElevation` (its x is
// not used); `erase` nonzero erases the horizontal entities, 0 moves them to "OLD_DATA".
// 0 done, 1 failed (message printed, nothing drawn or changed).
int VertAlign(const hst_name horizontal, int32_t horizontalCount, const double* base, double baseElevation,
              double verticalScale, const hst_name profile, int32_t profileCount, int erase);

// Moves one entity to the layer "OLD_DATA" (which must exist), reporting a failed update.
void MoveToOldLayer(const hst_name name);

// Host command and LISP function.
OM_EXPORT int u_VertAlign(void);  // "C:VALIGN"
// "OMI_VALIGN": (horizontal base-point base-elevation scale profile drawmode [erase]) -> void,
// nil when it did not run.
OM_EXPORT int a_VertAlign(void);
