// Display of a surface's input data: its points as POINT entities or temporary dots, its
// breaklines as 3D polylines or temporary vectors ("C:PNTS", "OMI_PNTS", "C:BREAKS",
// "OMI_BREAKS"). The output goes where DrawMode says.
#pragma once

#include "ormesa/export.h"

// Draws the first PCount points of CurrentSurface. In entity mode the points go on the
// surface's layer (when it has one), which is made current for the time of the drawing. The
// user break is polled before every 16th point; a break ends the drawing after the point at
// hand. Returns RTNORM.
int DrawPoints();
// Draws one point (x, y, z): nothing when boundary clipping is on and the point lies outside
// the active boundary; a POINT entity, or a temporary vector of zero length in colour
// |showcolor| highlighted by showhi.
void DrawPoint(const double* point);
// Draws every breakline of CurrentSurface on the current layer: as temporary vectors in colour
// showcolor as it stands (negative: XOR ink), or as one open 3D POLYLINE per breakline. Not
// clipped at the boundary. A refused entity ends the drawing with a message; the partial
// polyline is abandoned. Returns RTNORM, or RTERROR after such a refusal.
int DrawBreaklines();

// Command and LISP forms. The LISP forms take (draw-mode [surface-name]) and answer nothing.
OM_EXPORT int u_points(void);
OM_EXPORT int a_points(void);
OM_EXPORT int u_breaks(void);
OM_EXPORT int a_breaks(void);
