// Voronoi cells of a surface's TIN points: the dual of the TIN, whose vertices are the
// circumcentres of the TIN triangles.
//
// As entities every interior point gets one closed polyline (its cell, counter-clockwise);
// as temporary vectors the diagram's edges are drawn while they are computed. Cells of hull
// points are unbounded and never drawn.
#pragma once
#include "ormesa/export.h"

// Computes the circumcentres of the current surface's TIN (built when missing) and draws
// them by DrawMode. The vertices lie at the host's ELEVATION (which also becomes the option
// `meshbase`), or, with `drape` set, on the surface where it has a value.
void VoronoiCells(int drape);

// Command "C:VOR": surface, draw mode and (for entities) whether to drape the vertices.
OM_EXPORT int u_vor(void);
// LISP "OMI_VOR": (OMI_VOR surface drape mode); nil.
OM_EXPORT int a_vor(void);
