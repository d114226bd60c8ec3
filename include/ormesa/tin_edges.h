// The outline of a TIN drawn as a closed 3D polyline ("C:TINEDGE", "OMI_TINEDGE"), and the
// extension of a TIN where its boundary triangles are thin ("C:EXTEDGE", "OMI_EXTEDGE"): a
// point is added just outside the hull edge of each such triangle, at an elevation estimated
// from the slopes around its nearest points, and the TIN is built again. The extension works
// on a copy of the surface in the working surface ".".
#pragma once
#include <cstdint>

#include "ormesa/export.h"

struct SurfaceRecord;
struct TriangleTables;

// Draws the outline of the current surface's TIN through its hull points.
void TinOutline();
// Extends the current surface's TIN at its thin boundary triangles.
void ExtendTinEdges();

// Whether the triangle of the plan points P0, P1, P2 is thin: its third vertex lies very
// close to its longest side (0.995 (S1 + S2) < M, with M the longest side), and P0P1 is at
// least a hundredth of M.
bool ThinTriangle(const double* p0, const double* p1, const double* p2);

// Makes `surface` current, builds its TIN when it has none and its triangle tables into
// `tables`. 0, or 1 after the out-of-memory message (nothing left allocated).
int BuildSurfaceTriTables(SurfaceRecord* surface, TriangleTables& tables);

OM_EXPORT int u_poly_tin_bound(void);  // "C:TINEDGE"
OM_EXPORT int a_poly_tin_bound(void);  // "OMI_TINEDGE"
OM_EXPORT int u_puff_tin(void);        // "C:EXTEDGE"
OM_EXPORT int a_puff_tin(void);        // "OMI_EXTEDGE"
