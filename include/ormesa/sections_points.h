// Growable point arrays and the angle of a point about an arc segment's centre.
//
// A growable point array is three values owned by the caller: the points (x, y, z each),
// the count in use and the capacity. It grows in blocks of PointArrayBlock points, never
// shrinks, and is freed by its owner with std::free.
#pragma once
#include <cstdint>

struct SegmentNode;

constexpr uint32_t PointArrayBlock = 1000;

// Copies `point` (three doubles) to position *count, growing the array by PointArrayBlock
// points first when it is full. 0, or 1 after the out-of-memory alert (array, count and
// capacity as they were).
int AppendPoint(const double* point, double** array, uint32_t* count, uint32_t* capacity);

// Direction in [0, 2 pi) from the arc centre of `segment` to `point`, counter-clockwise from
// the x axis.
double AngleAboutCentre(const double* point, const SegmentNode* segment);

// The larger of |a| and |b|.
double LargerAbs(double a, double b);
