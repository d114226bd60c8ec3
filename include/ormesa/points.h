// Point predicates, the sweep order of TIN points, the stable merge sort of the add-on and
// the removal of points that share a plan position.
#pragma once
#include <cstddef>
#include <cstdint>

#include "ormesa/export.h"

struct SurfaceRecord;

// Exact point predicates on (x, y, z) triples (no tolerance; -0.0 equals 0.0).
inline int SameXY(const double* p, const double* q) { return p[0] == q[0] && p[1] == q[1]; }
inline int SameXYZ(const double* p, const double* q) {
    return p[0] == q[0] && p[1] == q[1] && p[2] == q[2];
}
inline double AbsValue(double v) { return v < 0 ? -v : v; }

// Ascending y, then ascending x (z ignored): -1, 0 or 1. The descending form is its reverse.
int ComparePointsYX(const void* a, const void* b);
int ComparePointsYXDesc(const void* a, const void* b);

// Stable sort of `count` records of `size` bytes by `compare` (negative, zero, positive). An
// already ordered input costs one comparison per merge step and no copying. Ticks the
// progress countdown per merge.
void MergeSort(void* base, size_t count, size_t size, int (*compare)(const void*, const void*));
// MergeSort of point records (three doubles) by ComparePointsYX.
void SortPointsYX(double* points, size_t count);

// Marks an old point number whose point was dropped as the duplicate of the kept point.
constexpr uint32_t kMergedPointBit = 0x80000000u;
constexpr uint32_t kNoPoint = 0xFFFFFFFFu;

// Sorts `count` points into sweep order and removes points sharing a plan position with
// another; returns the number kept (the array is compacted in place). With `wholeGroups`
// every member of a group of duplicates is dropped, otherwise the first of each group (in
// array order) stays. When `oldToNew` is given (count words) it receives for every old
// point number its new number: kept points their position, dropped points the position of
// the kept point of their group with kMergedPointBit set, or kNoPoint when the whole group
// went. `onDropped`, when given, is called for each dropped point with the kept one.
uint32_t SortAndRemoveDuplicates(double* points, uint32_t count, bool wholeGroups,
                                 uint32_t* oldToNew,
                                 void (*onDropped)(const double* kept, void* context),
                                 void* context);

// Set by the surface operations around their work: duplicate removal then draws no marks
// and shows no alerts.
extern int QuietDuplicates;

// Sorts the current surface's points and removes duplicates. 0, or 1 when the surface has no
// point array or memory runs out.
int CheckDuplicatePoints();
// Readies the current surface for triangulation: sweep order, no duplicates, breakline
// vertices renumbered (a vertex whose point was dropped refers to the kept point at the same
// plan position; entries outside the point set are removed) and break codes rebuilt. 0, or 1
// on failure.
int PrepareTinPoints();

// Host command "C:OMDELETE": removes every point that shares its plan position with another.
OM_EXPORT int kill_duplicate_points(void);
