// Breaklines taken from drawing entities, and the welding of loose 3D faces into one
// polyface mesh.
//
// BreaksFromEntities reads lines, arcs, circles, polylines and the outlines of solids,
// traces and 3D faces into the BreakStore (arcs replaced by chords within the curve error)
// and rebuilds the TIN of the working surface "." so that it honours them. WeldFaces turns
// the 3DFACE entities of a selection into one polyface mesh with shared vertices on layer
// "0" and deletes the faces.
#pragma once
#include <cstdint>

#include "host/hst.h"
#include "ormesa/export.h"

// Reads the first `count` entities of `selectionSet` as breaklines of the working surface
// (which becomes current) and builds its breakline-honouring TIN. Nothing is built after a
// user break, a failure of the store, or when no breakline was read.
void BreaksFromEntities(long count, const hst_name selectionSet);

// Welds the 3DFACE entities among the first `count` of `selectionSet`; every other entity
// is taken out of the set (and left in the drawing).
void WeldFaces(long count, const hst_name selectionSet);

// Host commands and LISP functions.
OM_EXPORT int u_ombx(void);      // "C:OMBX"
OM_EXPORT int a_ombx(void);      // "OMI_OMBX": (selection [curve error]) -> TIN point count
OM_EXPORT int u_weldpoly(void);  // "C:WELD"
OM_EXPORT int a_weldpoly(void);  // "OMI_WELD": (selection) -> void
