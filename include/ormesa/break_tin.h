// The breakline-honouring TIN and the tolerances of breakline processing.
#pragma once
#include <cstdint>
#include <vector>

// Coordinate tolerance of the current surface: 10^(k - 14), k the decimal exponent class of
// its largest absolute coordinate.
extern double CoordTolerance;
// Length below which breakline segments and distances count as zero:
// max(brkacc, CoordTolerance); its square beside it.
extern double BreakAccuracy;
extern double BreakAccuracySquared;

// Sets CoordTolerance from the current surface's point extents, or from the BreakStore when
// the surface has no TIN points (the option `stackfac` when both are empty). Non-finite
// coordinates are passed over. Returns 0.
int ComputeCoordTolerance();
// The tolerance for a largest absolute coordinate m (finite, or 0 taken for non-finite).
double CoordToleranceFor(double m);
// 1 when p and q agree within CoordTolerance in x and in y.
int WithinToleranceXY(const double* p, const double* q);
// Sets BreakAccuracy (and its square) from the option `brkacc` and CoordTolerance.
void SetBreakAccuracy();

// One occurrence of a point in the breakline vertex list, for the time of one pass. The
// table holds one head record per TIN point; further occurrences of the same point are
// chained behind its head. A head with Code 0 is free (the point lies on no breakline).
struct SegmentRecord {
    uint32_t Position;        // index of this occurrence in the breakline vertex list
    uint32_t Breakline;       // breakline of the occurrence
    uint32_t InsertionCount;  // points to insert into the segment that starts here
    uint32_t* Insertions;     // heap array of point numbers, or null
    uint16_t Code;            // the point's break code; 3 once insertions are recorded
    uint16_t Overlap;         // overlap code 0 to 9 of the segment that starts here
    SegmentRecord* Next;      // next occurrence of the same point
};

// The segment table of the current pass.
struct SegmentTableState {
    SegmentRecord* Heads;  // one per TIN point, or null
    uint32_t Count;
};
extern SegmentTableState SegmentTable;

// Builds the table for the current surface's breaklines (the old one is freed first).
// 0, or 1 when memory runs out (no table then).
int BuildSegmentTable();
// Frees every record, insertion array and the table.
void FreeSegmentTable();
// The record of the occurrence at `position` of `breakline`, or null.
SegmentRecord* FindSegmentRecord(uint32_t breakline, uint32_t position);
// The record of a breakline segment joining p and q (either direction), or null.
SegmentRecord* FindBreakSegmentRecord(uint32_t p, uint32_t q);
// Appends point number `point` to the insertions of `record` and sets its code to 3.
// False when memory runs out.
bool AddInsertion(SegmentRecord* record, uint32_t point);

// Replaces the current surface's breakline lists with copies of the given ones (no lists
// at all for zero breaklines). False when memory runs out (the old lists stay).
bool InstallBreakLists(const uint32_t* starts, uint32_t breaks, const uint32_t* vertices, uint32_t count);

// Brings the BreakStore into the current surface and makes its TIN honour every breakline:
// snapping, merging of coincident points, overlap resolution, then ConformTinToBreaks.
// 0 on success, 1 on failure. The store is empty after a success.
int BuildBreakTin();
// Triangulates the current surface again and again, inserting the points where TIN edges
// cross breakline segments, until nothing is added, `autocycles` passes are used, the user
// breaks off (also within a triangulation or a pass), or the passes have added ten times the
// starting points and a thousand more (no more than `npmax` leaves room for; a message says
// so). 0 when done or stopped, -1 on failure.
int ConformTinToBreaks();
// How the passes triangulate: false (the default) inserts the points of a pass into the TIN
// of the pass before; true builds the TIN of every pass from scratch (the reference that the
// insertion is tested against).
extern bool BreakTinRebuilds;

// Merges points of the current surface (all PointCount of them) that share a plan
// position: the points are put into (y, x) order (stable, so earlier points come first in a
// group); the first of each group stays; every later member for which passesOn(context, p)
// holds gives its z to the stayer (the last such member wins) and its breakline entries are
// renumbered to it; the other members are dropped. PointCount and PCount become the number
// kept. False when memory runs out (nothing changed then).
// With `map`, it receives each point's new number (kMergedPointBit set on the merged ones).
bool MergeCoincidentPoints(bool (*passesOn)(const void* context, uint32_t p), const void* context,
                           std::vector<uint32_t>* map = nullptr);

// Overlapping collinear breakline segments.
//
// code  J against segment i (S to E)                      effect on i
//  0    share at most one point                           none
//  1    J strictly inside i                               split around J
//  2/8  J's nearer end inside i, J beyond E / ends at E   cut back to J's nearer end
//  3/6  J's farther end inside i, J beyond S / starts at S  cut to start at J's farther end
//  4/5/7/9  J covers i                                    i removed
// Compares along x when |d.x| >= |d.y| (d = B - A), else along y, exactly. *reverseI is set
// when i runs towards smaller values on that axis, *reverseJ when D lies below C.
int ClassifyOverlap(const double* A, const double* B, const double* d, const double* C,
                    const double* D, int* reverseI, int* reverseJ);
// Finds the collinear overlaps (within BreakAccuracy) among the current surface's breakline
// segments, records the codes and cut points in the segment table, sets *changes to the
// number of edits and, when there are any, rebuilds the lists. 0, or 1 when the rebuild
// failed.
int FindBreakOverlaps(uint32_t* changes);
// Applies the overlap codes of the segment table to the breakline lists and recomputes the
// break codes. 0, or 1 on failure.
int RebuildBreakLists(uint32_t changes);
