// The one writer of polylines made point by point (contours, drapes, cells).
//
// A caller opens a polyline with BeginPolyline, hands its vertices to AddVertex one at a time
// and closes it with EndPolyline; one polyline is open at a time. The output goes where
// DrawMode says: entities make one POLYLINE with its VERTEX entities and a SEQEND (on the
// current layer, in the colour CECOLOR holds), vectors draw temporary vectors in colour
// |showcolor|, nothing draws nothing. While boundary clipping is on, only the parts inside
// the active boundary are written, each as an open polyline of its own that ends at the
// bisected boundary crossings; a segment is judged by its two end points.
#pragma once

#include <cstdint>

struct hst_resbuf;

// State of the polyline output (one polyline at a time).
struct PolylineOutputState {
    // Clipped path.
    bool closeRequested = false;  // the closed argument of the last clipped begin
    bool is3d = false;            // crossings interpolate z as well
    int clipState = 0;            // 0 no vertex yet, 1 last vertex outside, 2 inside (piece open)
    double firstPoint[3] = {};
    double previousPoint[3] = {};
    // Unclipped path.
    bool started = false;         // a vertex was handled since the last unclipped begin
    bool closeVectors = false;    // vectors: close the polyline at its end
    bool closedEntity = false;    // entities: the POLYLINE header is a closed one
    bool headerMade = false;      // entities: the POLYLINE header of this polyline exists
    int16_t color = 256;          // entities: CECOLOR as read for the header, kept for its vertices
    hst_resbuf* vertexList = nullptr;  // entities: this polyline's VERTEX list, its point set per vertex
    double* vertexPoint = nullptr;     // entities: the point of vertexList
    double firstVectorPoint[3] = {};
    double lastVectorPoint[3] = {};
    double lastVertexPoint[3] = {};
    bool abandoned = false;       // entities: the host refused a part of this piece
    // Set by the contour drivers while a level is traced: closed entities get flags 1, not 9.
    bool ClosedAsPlain = false;
    // Entities: POLYLINEs completed (SEQEND accepted) and pieces the host refused part of,
    // both counted up from the last reset; a caller compares them before and after its
    // polyline to learn whether it stands in the drawing whole.
    long WrittenPolylines = 0;
    long RefusedPolylines = 0;
};
extern PolylineOutputState PolylineOutput;

// Opens a polyline. `closed`: the polyline is closed; `is3d`: the points carry meaningful z
// (used only to interpolate z at boundary crossings).
void BeginPolyline(int closed, int is3d);
// Adds a vertex (copied). A vertex equal to the previous one of the polyline is written once.
void AddVertex(const double* point);
// Closes the polyline. A polyline that received no vertex leaves nothing behind; one of which
// the host refused a part is abandoned whole (hst_entmake of an empty list).
void EndPolyline();
// Moves `a` (inside the boundary) towards `b` (outside) by halving until the step is within
// BoundaryTolerance; `a` receives the last midpoint.
void FindBoundaryCrossing(double* a, const double* b);
