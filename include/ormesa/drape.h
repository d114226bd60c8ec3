// Drape primitives: lines put onto the current surface.
//
// A straight segment is cut where it crosses TIN edges (and at TIN vertices lying on it), or
// sampled at the step DrapeStep; an arc segment (a polyline segment with a bulge) is first
// broken into chords. Every point output gets its elevation from SurfaceZ. The points go
// either to the polyline output (AddVertex: the caller builds the polyline) or, when
// collecting, into DrapePoints. No primitive outputs a segment's end point: the caller of a
// chain outputs the last one.
//
// Off the surface: of a run of samples without a surface value, the first one (right after
// leaving) and the last one (right before coming back) are output, at `meshbase`, and those
// between are dropped, unless keepOff asks for every sample.
#pragma once
#include <cstdint>

// The sampling step in drawing units (ComputeDrapeStep, or the caller's own value).
extern double DrapeStep;
// Collected points (x, y, z each), grown one point at a time by AppendDrapePoint; the
// collecting caller sets it to null (count 0) beforehand and frees it (std::free) afterwards.
extern double* DrapePoints;
// While set, DrapeSegment outputs its start point only when it lies on the surface.
extern int32_t DrapeOnSurfaceOnly;

// The reusable chord buffer of the arc drape: capacity in points; 0 not yet allocated, -1
// after a failed first allocation (arcs are then draped as their chords until unload). The
// buffer is released when the add-on is unloaded.
struct ArcPointBufferState {
    double* points = nullptr;
    int64_t capacity = 0;
    ~ArcPointBufferState();
};
extern ArcPointBufferState ArcPointBuffer;

// Sets DrapeStep from the current surface and the option `drstep`: 0 when set, 1 when the
// drape must not run (empty extent, or a very small `drstep` the user declined).
int ComputeDrapeStep();
// DrapeStep = `automatic`, or `drstep` when set; a `drstep` below a tenth of `automatic` is
// used only when the user confirms it. 0 when set, 1 when declined.
int SetDrapeStep(double automatic);

// Drapes the straight segment from start up to, but not including, end. collect 0 sends the
// points to AddVertex, else appends them to DrapePoints (count by pointer). keepOff != 0
// outputs every sample, on the surface or not.
void DrapeSegment(const double* start, const double* end, int collect, long* count, int keepOff);

// The crossing method of DrapeSegment: the segment is cut at the edges of the current
// surface's TIN (at breakline edges only, with step samples between them, when
// breaklinesOnly is set). startOnSurface: SurfaceZ found a value at start.
void DrapeSegmentAtCrossings(const double* start, const double* end, int collect, long* count,
                             int keepOff, int startOnSurface, int breaklinesOnly);

// Drapes a segment that may carry a bulge (tangent of a quarter of the included angle,
// positive counter-clockwise); the arc is halved into chords until half a chord is no longer
// than DrapeStep and every sub-arc has a bulge of at most 0.25. 0 when the user broke off
// (the arc is still draped with the chords reached), else 1.
int DrapeSegmentStepped(const double* start, const double* end, double bulge, int collect,
                        long* count, int keepOff);

// Appends a copy of point to DrapePoints and increments *count: 0, or 1 when count is null
// or the array cannot grow (after ReportNoMemory; array and count unchanged).
int AppendDrapePoint(const double* point, long* count);

