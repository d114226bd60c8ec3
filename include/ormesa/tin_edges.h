// Paths of drawing entities copied as 2D polylines at an elevation ("C:MK2DPOLY",
// "OMI_MK2DPOLY"); the outline of a TIN drawn as a closed 3D polyline ("C:TINEDGE", "OMI_TINEDGE"), and the
// extension of a TIN where its boundary triangles are thin ("C:EXTEDGE", "OMI_EXTEDGE"): a
// point is added just outside the hull edge of each such triangle, at an elevation estimated
// from the slopes around its nearest points, and the TIN is built again. The extension works
// on a copy of the surface in the working surface ".".
#pragma once
#include <cstdint>

#include "host/hst.h"
#include "ormesa/export.h"

struct SurfaceRecord;
struct TriangleTables;

// Reads the paths of `set` (ReadAlignment) and makes one 2D polyline per path, closed where
// the path is, with every vertex at `elevation`; ELEVATION is set to it. Message 1140 when
// the set holds no path.
void MakeFlatPolylines(const hst_name set, double elevation);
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

// The elevation of q (x, y given; z set): the mean of the estimates from the surface points
// joined to q when q is added to the surface's TIN, each from the slopes towards q around
// that point (`tables` are the surface's triangle tables). A joined point without a
// neighbour in q's direction gives no estimate. False when no point gives one (or memory
// ran out, reported); z is then not set.
bool EstimateNewPointZ(SurfaceRecord* surface, TriangleTables& tables, double* q);

OM_EXPORT int u_mk_2d(void);           // "C:MK2DPOLY"
OM_EXPORT int a_mk_2d(void);           // "OMI_MK2DPOLY" selection elevation
OM_EXPORT int u_poly_tin_bound(void);  // "C:TINEDGE"
OM_EXPORT int a_poly_tin_bound(void);  // "OMI_TINEDGE"
OM_EXPORT int u_puff_tin(void);        // "C:EXTEDGE"
OM_EXPORT int a_puff_tin(void);        // "OMI_EXTEDGE"
