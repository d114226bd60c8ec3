// Elevation tracking: the current surface's elevation under the cursor on the status line.
#pragma once

#include "ormesa/export.h"

// "C:TRACKZ": prompts for the surface, then shows the elevation under the cursor while it
// moves, until a pick, a key, a break or the end of input.
OM_EXPORT int trackz(void);
