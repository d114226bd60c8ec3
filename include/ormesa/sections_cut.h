// Cutting section paths through surfaces: clipping a run to the surfaces' outlines,
// sampling the surfaces along each segment (at a fixed step and at every breakline
// crossing), turning the samples into distances along the path, and the cut of one run for
// every surface of a request.
//
// Everything here runs on the host's thread, one run of the graph driver at a time: the
// current surface, the options `dorder` and `border`, the active lowest-neighbour table and
// SampleStep are changed during a cut.
#pragma once
#include <cstdint>

#include "ormesa/boundary.h"
#include "ormesa/sections_requests.h"
#include "ormesa/sections_segments.h"

// The sampling step of the segment being cut (set by CutSegmentThroughSurfaces for one call).
extern double SampleStep;

// Elevation of the reference's surface at point (x, y): the surface made current, the
// reference's order in `dorder` and `border`, its neighbour table the active one for the
// query. 1 with point[2] set, else 0. The current surface is left as the reference's.
int QueryReference(SurfaceRef* ref, double* point);

// Builds the lowest-neighbour table of the reference's TIN into the reference (absent when
// memory runs out; the queries then test every point).
void BuildReferenceTable(SurfaceRef* ref);

// Splits the active segments (SegActive) of the list at the edges of the active boundary
// and returns the new head; the list is consumed. Null on failure (memory).
SegmentNode* ClipPathToOutline(SegmentNode* list);

// Tests `node` against the edges of the active boundary from `firstEdge` on. 0 on success:
// *found is 1 when the node was split, with *pieces its pieces and *edge the edge's index;
// 1 on failure.
int SplitAtOutlineEdge(const SegmentNode* node, SegmentNode** pieces, int* found, int32_t firstEdge, int32_t* edge);

// Sets SegActive on the active nodes whose arc midpoint lies inside the active boundary and
// clears it on the others.
void MarkSegmentsInside(SegmentNode* list);

// Samples the segment from `start` to `end` (bulge `bulge`) through the surfaces of r1 and,
// when given, r2 at most `step` apart and at every breakline crossing, appending (x, y, z)
// to the references' points; the last point is left as their pending point. start[2] is
// overwritten with the bulge. 0, or 1 on failure (points appended so far stay).
int CutSegmentThroughSurfaces(double* start, const double* end, double step, double bulge, SurfaceRef* r1,
                              SurfaceRef* r2);
int CutArcByChords(const double* start, const double* end, double bulge, SurfaceRef* r1, SurfaceRef* r2);
int CutChordAtBreaklines(const double* p1, const double* p2, SurfaceRef* r1, SurfaceRef* r2);
// Crossings of the chord p1-p2 with the breakline edges of the current surface, as a new
// array (std::malloc) of *count points; 0, or 1 after the out-of-memory alert.
int BreaklineCrossings(const double* p1, const double* p2, double** points, uint32_t* count);
int SampleSubChord(const double* p1, const double* p2, SurfaceRef* r1, SurfaceRef* r2);
// Searches backwards from `base` by tenths of (stepX, stepY), at most 10 tries, for a point
// where every given surface has an elevation; it becomes the references' pending point.
// Without one, a reference that has points gets `base` with its last point's elevation.
int FindPendingPoint(const double* base, double stepX, double stepY, SurfaceRef* r1, SurfaceRef* r2);

// Distances along the path.

// The graph's record of the path: for every piece (cut segment or gap) a separator
// (GridNull, 0, PathNumber), the piece start (distance, 0, 0) and the piece end; its farthest
// distance is the total length of the path. Emptied by the driver at the start of a run.
extern SurfaceRef PathStations;
// Distance along the path at the start of the segment being handled.
extern double RunningDistance;
// Number of the path (and so of its graph) being cut, from 0; the driver counts it up when a
// new path begins. Every separator point carries it as its third value.
extern int32_t PathNumber;

// Distance along `segment` of point p for a segment starting at distance s0: straight
// segments by the dominant axis (s0 for a segment of zero length), arcs by the arc length
// from the start to p's direction, clamped to the arc.
double DistanceOnSegment(const SegmentNode* segment, const double* p, double s0);
// Length of the segment's arc from its start to q's direction.
double ArcLength(const SegmentNode* segment, const double* q);
// Turns the first reference's points first .. end - 1 and its pending point into distances
// (copied into the second reference when it has a surface), advances RunningDistance and,
// with `record`, records the piece in PathStations.
void StationsAlongSegment(const SegmentNode* segment, SectionRequest* request, uint32_t first, uint32_t end,
                          int record);
// Marks a segment that lies outside the surfaces as a gap in every reference with a
// surface (and in PathStations with `record`). 0, or 1 when memory runs out.
int AddPathGap(SectionRequest* request, const SegmentNode* segment, int record);

// One run.

// Bits of the graph driver's mode word.
constexpr uint32_t ModeSections = 1, ModeRegionBuild = 2, ModeGraph = 8;
// The driver's mode word: 9 while the section command runs, 2 in a region build.
extern uint32_t SectionModeFlags;

// Head of the section list of the running section command (null otherwise); only the cut
// of its first request records the path's pieces in PathStations.
extern SectionRequest* CurrentSectionRequest;

// Run state shared with the graph driver and reset by it at the start of each run.
struct RunCutState {
    uint32_t segments = 0;             // segments cut in this run
    double firstPoint[3] = {};         // start of the first closed run met; x = GridNull: none
    bool inside = false;               // the walk is inside a closed run
};
extern RunCutState RunCut;
// Resets RunCut (no segments, no first point, outside).
void ResetRunCut();

// Cuts one run (a node and its followers up to the next SegNewRun) for `request` in the
// mode `mode`: graph stations in graph mode, the embedded surface records in region build.
// 0, or 1 on failure.
int CutSectionRun(const SegmentNode* run, SectionRequest* request, uint32_t mode);
// A copy of the run split at the outline of each surface, SegActive left only on the
// segments over the surfaces; null on failure. The active boundary is as before.
SegmentNode* ClipRunToSurfaces(const SegmentNode* run, SurfaceRecord* main, SurfaceRecord* second);
// A copy of the list (sub-lists and links not copied); null for a null list or no memory.
SegmentNode* CopySegmentList(const SegmentNode* list);
// Appends n points to the record's points (its TIN point count): a first point on the last
// stored point's x and y only gives that point its z. 0, or 1 for a null record or after
// the out-of-memory alert (the record as before).
int AppendSurfacePoints(const double* points, SurfaceRecord* record, uint32_t n);
// The largest and smallest elevation over the points of both references whose three values
// are all other than GridNull, pending points included; 1 when there is none.
int RequestElevationRange(const SectionRequest* request, double* largest, double* smallest);

// The boundary chain of the region build, built from the closed runs of a path.
struct CapBoundaryChain {
    BoundaryPolygonRecord chain;
    uint32_t present = 0;  // set after a successful build
};
extern CapBoundaryChain CapBoundary;
// Frees the chain (count, flag and present 0).
void FreeCapBoundary();
// Builds CapBoundary from the closed runs of `path` through LoadPointList. 0, or 1.
int BuildCapBoundary(const SegmentNode* path);
