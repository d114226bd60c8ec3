// The intersecting surface: the lines along which two surfaces cut each other, traced as the
// level 0 of their difference by the contour driver in the current DrawMode.
#pragma once

#include "ormesa/export.h"

struct SurfaceRecord;

// The two operands of the next IntSurface (set by the LISP form).
struct IntersectOperands {
    SurfaceRecord* a = nullptr;
    SurfaceRecord* b = nullptr;
};
extern IntersectOperands IntSurfaceOperands;

// Forms a - b in the working surface "." and contours its level 0; "." gets its contents
// back afterwards (either operand may be "." itself: its contents as they were are used).
// 0 when the difference was formed, 1 when an operand has neither TIN nor grid (message 31).
int IntSurface();

// Host command (draws nothing) and LISP function.
OM_EXPORT int u_IntSurface(void);  // "C:ISURF"
OM_EXPORT int a_IntSurface(void);  // "OMI_ISURF": (drawmode surface-a surface-b) -> void or nil
