// The active boundary: one set of closed polygons (straight and arc edges) that limits where
// the add-on draws, contours, paints and computes while clipping is on.
//
// All polygons live in one closed chain of vertices {x, y, bulge}; the bulge belongs to the
// edge that starts at the vertex (0 straight, else tan(included angle / 4), positive for a
// counter-clockwise arc). With polygons P1 .. Pk the chain is
//
//     P1a P1b .. P1n P1a | P2a .. P2m P2a | P1a | P3a .. P3l P3a | P1a ... (last P1a dropped)
//
// so the edges that join P1a to the other polygons run once each way and cancel in the
// even-odd inside test. A boundary of one polygon is simply its vertices.
#pragma once
#include <cstdint>

#include "ormesa/export.h"

// The polygon: Count vertices of three doubles. Word is 0 from this unit; other units that
// install a polygon of their own save and restore count, word and array together and use
// bit 31 of Word to say that the quick exit may be set.
struct BoundaryPolygonRecord {
    int32_t Count = 0;
    uint32_t Word = 0;
    double* Vertices = nullptr;  // Count x (x, y, bulge), malloc'd
    int32_t Capacity = 0;        // vertices the array has room for
};

// Everything the active boundary keeps. Lives from start-up to shut-down.
struct ActiveBoundaryState {
    BoundaryPolygonRecord BoundaryPolygon;
    uint8_t BoundaryClip = 0;       // clipping at the boundary is on
    uint8_t BoundaryQuickExit = 0;  // one simple convex counter-clockwise polygon of straight edges
    char BoundaryKeyword[22] = {};  // the last boundary action keyword
    double BoundaryExtents[4] = {};  // x min, y min, x max, y max (set when built from entities)
    double BoundaryTolerance = 0;    // closeness distance for boundary crossings; 0 until set
    double BoundaryToleranceSquared = 0;
};
extern ActiveBoundaryState ActiveBoundary;

// Frees the polygon (count and word 0, clipping untouched).
void FreeBoundaryPolygon();

// Frees the polygon and returns the whole active boundary to its start-up state (the
// add-on's shut-down).
void ResetActiveBoundary();

// Crossing code of the edge s -> e ({x, y, bulge} each, the bulge of s shapes it) with the
// ray from p towards +x: 4 upward at or right of p, 1 upward left of it, 8 downward at or
// right, 2 downward left, OR-ed over the chords of an arc edge; 0 when it does not cross.
// An end point with y equal to p's counts as below.
int EdgeCrossingCode(const double* s, const double* e, const double* p);

// 1 when (p[0], p[1]) lies inside the boundary polygons by the even-odd rule, else 0 (also
// with no polygon and for a non-finite point). Does not look at clipping.
int PointInBoundary(const double* p);

// 1 when clipping is off; else whether the point, segment, triangle or quadrilateral (p1 to
// p3 may be null) counts as inside by the option `bmethod`: 2 any vertex inside, 3 all
// vertices inside, otherwise the mean of the given points. A single point is tested itself.
int ElementInBoundary(const double* p0, const double* p1, const double* p2, const double* p3);

// Appends one vertex: 0, or -1 when the array cannot grow.
int AppendBoundaryVertex(double x, double y, double bulge);

// arc {centre x, centre y, radius} and angles {start angle, sweep} in; afterwards arc holds
// the start point x, y and the bulge tan(sweep / 4), angles the end point x, y.
void ArcToBulgeSegment(double* arc, double* angles);

// Reads the boundary from a text file (asked for; default DWGNAME + ".dat"). Returns 0 when
// read, the status of the file prompt when none was chosen, 1 when it could not be read.
// With announce 0 only the failure messages are shown.
int ReadBoundaryFile(int announce);
// Writes the boundary to a text file (asked for). 0 when written, else non-zero.
int WriteBoundaryFile(int announce);

// The worker of both boundary commands: acts on BoundaryKeyword when a polygon exists,
// otherwise (or for an unknown keyword) builds the boundary from the polylines of the
// selection. Returns 0, or the status of the tolerance prompt.
int BoundaryFromEntities(long count, const int64_t* selectionSet, int announce);

// Cleans the active polygon, a closed chain whose last vertex repeats its first and whose
// array has room for two vertices more (`polylines` closed polylines joined as above): the
// repeated vertex dropped, every vertex between two straight edges that it does not turn
// removed (fewer than 2 left: count 0), BoundaryQuickExit set for one simple convex polygon
// of straight edges, which is then turned counter-clockwise. With `announce` the scan ticks
// the progress count.
void CleanBoundaryChain(long polylines, int announce);
// With vertices: BoundaryExtents, BoundaryClip on and the tolerance (curvefac x the extents
// when 0; asked when the option `boundtol` is on) with its square; without: BoundaryClip off.
// 0, or the status of a cancelled tolerance prompt.
int SettleBoundaryPolygon();

// Host commands and LISP functions.
OM_EXPORT int u_bound(void);       // "C:BOUND"
OM_EXPORT int a_bound(void);       // "OMI_BOUND": (keyword announce [selection]) -> vertex count
OM_EXPORT int LoadBoundary(void);  // "C:RBOUND": ReadBoundaryFile(1)
OM_EXPORT int SaveBoundary(void);  // "C:WBOUND": WriteBoundaryFile(1)
OM_EXPORT int a_isbound(void);     // "OMI_INSIDE": (x y) -> 1 inside or clipping off, else 0
