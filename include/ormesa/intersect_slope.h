// The intersecting slope: for an alignment over the current surface, the daylight line where
// a side slope that leaves the alignment square to it in plan meets the ground, drawn as a 3D
// polyline per side, with the fan lines that join the alignment to it at its ends and
// corners. Also the split of an alignment at its bends, shared with the apply section.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "ormesa/alignment.h"
#include "ormesa/export.h"
#include "ormesa/slope_settings.h"

// The pieces of the alignment record being processed: consecutive pieces share their
// joining vertex; each keeps the record's flags (closed cleared) and elevation. When the
// record has fewer than 3 vertices (or no piece could be made) `pieces` is the record itself
// and `owned` is false.
struct AlignmentPiecesState {
    AlignmentRecord* pieces = nullptr;
    int count = 0;
    bool owned = false;
};
extern AlignmentPiecesState AlignmentPieces;

// Splits `record` into AlignmentPieces (releasing the pieces held before); the number of
// pieces (0 for a null record). *closed becomes 1 for a closed record (its last piece then
// ends with a copy of the first vertex), 0 for an open one; it is left alone for a record of
// fewer than 3 vertices.
int SplitAlignmentAtBends(const AlignmentRecord* record, int* closed);
// Releases the pieces when they are copies.
void FreeAlignmentPieces();

// Points x, y, z.
using Point3 = std::array<double, 3>;
// Fan lines: pairs (alignment point, daylight point); a pair whose first x is HugeValue is
// removed.
using PointPairs = std::vector<Point3>;

// Cuts self-crossing loops out of a daylight line (in plan), redirecting the fan lines that
// ended on removed points to the crossing.
void RemoveLineLoops(std::vector<Point3>& line, PointPairs& fans);

// Angle of the plan vector (x, y) in [0, 2 pi).
double VectorAngle(double x, double y);
// The side of `point` relative to the drawn direction of the point list: 1 right, 2 left.
int SideOfPolyline(const double* point, const BreakRecord* list);

// One side of every chain of CurrentAlignment over the current surface. `down` and `up` are
// (start, current, end) rise over run; the current values are written here. `point` decides
// the side when `side` is -1. 0 done, 1 no extent to derive the step from (message 145).
int IntSlope(const double* point, int side, int slopeSet, double* down, double* up);

// Host command and LISP function.
OM_EXPORT int u_IntSlope(void);  // "C:ISLOPE"
// "OMI_ISLOPE": (selection side-or-point slopeset downstart downend upstart upend drawmode
// spline [surface]) -> void, nil when nothing ran.
OM_EXPORT int a_IntSlope(void);
