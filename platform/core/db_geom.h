// Plan geometry of drawing entities, as far as selection and picking need it.
//
// An entity is seen as a chain of plan segments: a LINE its two ends, a POLYLINE its vertices
// (closed when flag 1 of group 70 is set; bulges are taken as chords), a CIRCLE or ARC a
// polygon of 64 chords per full turn (ARC angles in radians, counter-clockwise from 50 to 51),
// faces and solids their corners, and texts, points and inserts their insertion point. The
// nearest point of a CIRCLE or ARC is exact; of every other kind it lies on the chain.
#pragma once
#include <array>
#include <vector>

#include "db_store.h"

namespace hxdb {

struct Box {
    double lo[2], hi[2];
};

// The entity's chain of points; closed chains repeat their first point at the end.
std::vector<std::array<double, 3>> Chain(const ZnEntity& e);
// Plan extents; false when the entity has no point.
bool EntityExtents(const ZnEntity& e, Box& box);
// True when every point of the entity lies inside the box (window selection).
bool InsideBox(const ZnEntity& e, const Box& box);
// True when the entity lies inside the box or crosses its boundary (crossing selection).
bool CrossesBox(const ZnEntity& e, const Box& box);
// The first point of the entity's chain; false when it has none.
bool FirstPoint(const ZnEntity& e, double* out);
// Plan distance from p to the entity, with the nearest point (z interpolated) in out;
// a negative result when the entity has no point.
double NearestPoint(const ZnEntity& e, const double* p, double* out);

}  // namespace hxdb
