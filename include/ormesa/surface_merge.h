// Merge and splice of two surfaces into the working surface ".", the outline of a TIN and
// the crossings of a segment with the active boundary.
//
// "MErge" keeps every point of a surface A and adds the points and breaklines of a surface B
// where A has no point; "SPlice" keeps A and adds the part of B that lies outside A's TIN
// outline, cutting B's breaklines where they leave it. Both results hold points and
// breaklines only: the surface-operation command rebuilds the TIN or grid afterwards.
#pragma once
#include <vector>
#include <cstdint>

struct SurfaceRecord;
struct BoundaryPolygonRecord;

// The merge (op 150) or splice (op 151) of A and B into the working surface; B null (no
// second surface) gives a message and changes nothing. The working surface keeps its layer
// and its place at the head of the list. After the merge the surface that was current
// before is current again; after the splice the working surface is current.
void MergeOrSpliceSurfaces(int op, SurfaceRecord* a, SurfaceRecord* b);

// Adds B's points and breaklines to R, a deep copy of A: R becomes current; its points are
// put into (y, x) order without duplicates unless A has a TIN; every B point that is not a
// breakline vertex and has no exact (x, y) twin among R's points is appended; B's
// breaklines are merged in (through the breakline TIN when R has breaklines of its own,
// otherwise adopted with their vertices pointing at R's coinciding points). The modified
// bit is set. Lacking memory: R's data are freed (reported).
void MergeSurfacePoints(const SurfaceRecord* a, const SurfaceRecord* b, SurfaceRecord* r);

// Appends to R the points of `bc` that lie outside the active boundary and have no exact
// (x, y) twin among R's points, and the pieces of bc's breaklines outside the boundary, each
// cut at the boundary crossing; R's first PCount points are in (y, x) order. `bc` is a work
// copy and is changed. R's break codes follow its breaklines afterwards.
void SpliceSurfacePoints(SurfaceRecord* r, SurfaceRecord* bc);

// Crossings of the segment p0-p1 with the edges of the active boundary (straight edges; a
// vertex of the boundary through which the segment passes from one side to the other counts
// once), as a new malloc'd array of points (x, y, z of the segment there) ordered from p0 to
// p1. Returns their number; 0 (with *crossings not set) when there are none or memory is
// lacking.
int32_t SegmentBoundaryCrossings(const double* p0, const double* p1, double** crossings);

// The point numbers of the outline of S's TIN (points and a TIN of 3 or more points),
// counter-clockwise from its highest-numbered point down the side of the first lower
// neighbours to point 0 and up the other side, each hull point once. False after the alert
// with the surface's name when a side does not reach point 0 or the outline would have more
// than TIN point count + 2 points.
bool TinOutlinePoints(const SurfaceRecord* s, std::vector<uint32_t>& outline);

// Writes the outline of S's TIN, counter-clockwise from its highest-numbered point, into
// `out` as vertices {x, y, 0} (count, word 1, a new vertex array). Returns 0; returns 1 and
// leaves `out` as it was when S has no points or TIN, memory is lacking (alert), or the walk
// along the TIN's edge does not close (alert with the surface's name).
int SurfaceOutline(const SurfaceRecord* s, BoundaryPolygonRecord* out);
