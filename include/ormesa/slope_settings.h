// Settings of the slope tools (intersecting slope, apply section): which slopes are used,
// on which side of the alignment, the eight slopes, how slopes and section offsets change
// along the alignment, the corner fan lines and the step. "C:SETSLOPE" edits them in the
// dialog "intslp", or with dialogs off on the command line (right-side slopes only).
#pragma once
#include <cstdint>

#include "ormesa/export.h"

// SlopeSet: 1 down slopes only, 2 up slopes only, 3 both.
// SlopeSide: 1 right, 2 left, 0 none, -1 the side of a picked point, 3 both.
// SlopeSplineBits: 1 slope, 2 horizontal offsets, 4 vertical offsets change by a spline
// blend along the alignment (else linearly).
// CornerRadial: the intersecting slope also draws its corner fan lines.
// Sides of the slope tools.
enum : int { SIDE_NONE = 0, SIDE_RIGHT = 1, SIDE_LEFT = 2, SIDE_BOTH = 3, SIDE_POINT = -1 };
// Slope sets: bit 1 down slopes, bit 2 up slopes.
enum : int { SET_DOWN = 1, SET_UP = 2 };

struct SlopeToolSettings {
    int32_t set = 3;
    int32_t side = 3;
    int32_t splineBits = 2;
    int32_t cornerRadial = 0;
};
extern SlopeToolSettings SlopeTools;

// Back to the values at load.
void ResetSlopeTools();

// "C:SETSLOPE": the settings dialog, or the command-line questions with dialogs off.
OM_EXPORT int IntSlpSetup(void);
