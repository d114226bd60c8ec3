// Moving the host's view onto the current surface.
#pragma once

// Zooms the view (".ZOOM" with a window of two 3D corners) around the current surface: its
// point extents when it has points, else the grid extents of its triangle grid, else its own
// grid extents; each widened on every side (x, y and z) by a tenth of its x extent, but at
// least by 10. A surface without any of them gets ".ZOOM" "e". The drawing variables are
// kept around the command. Returns the host status of the command.
int ZoomToSurface();

// Turns the view to plan (when it is not) and zooms onto the current surface's window; a
// surface without extents gets the drawing's extents in a plan view.
void PlanView();

// Looks from `camera` to `target`, both lifted onto the current surface plus `camheight`
// (their z is overwritten). 0 without a change when a point lies off the surface or both
// coincide; else the status of ".setviewdir".
int SetViewFromPoints(double* camera, double* target);
