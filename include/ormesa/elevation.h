// Elevation queries on the current surface: from its TIN, its regular grid or its
// triangle grid, as the option `drbase` chooses.
#pragma once
#include <cstdint>

struct SurfaceRecord;

// The skip table of the TIN search: for each TIN point the smallest point number of its
// run (its lowest neighbour), n - 1 for a point with an empty run. It belongs to the TIN it
// was built for (the surface record, its run-end array and point count are kept with it);
// a search in another TIN rebuilds it. ReleaseMinNeighbourTable discards it.
struct MinNeighbourState {
    uint32_t* table = nullptr;
    const SurfaceRecord* owner = nullptr;
    const uint32_t* runEnds = nullptr;
    uint32_t pointCount = 0;
};
extern MinNeighbourState MinNeighbourTable;

// 1 after an answer from the regular grid, 0 after one from a TIN.
extern int16_t LastZFromGrid;

// (Re)builds the table for the current surface; absent when memory runs out (the search
// then tests every point).
void BuildMinNeighbourTable();

// Finds the triangle of the current surface's TIN that contains the plan position of
// `point` (x, y), searching from the proportional row guess in the y-sorted points. True
// with TriangleHitState set; *run and *slot (may be null) receive the point whose run lists
// the triangle and the slot of its second vertex.
bool FindTinTriangle(const double* point, uint32_t* run, uint32_t* slot);

// The bucket grid search of the current surface's TIN, the same answer as the scan of
// FindTinTriangle (from the first point whose y is not below the query's, the last point
// when none is, with the skip table `lowest`, may be null), for a query in the points' y
// range: 1 found (hit state, *run and *slot set), 0 not found, -1 no grid yet (the caller
// scans). Grids are built after a few queries on a TIN and keep its points as they were;
// ReleaseTinLocators discards them (ReleaseMinNeighbourTable, on every change of a
// surface, does it too).
int LocateTinTriangle(const double* point, const uint32_t* lowest, uint32_t* run, uint32_t* slot);
void ReleaseTinLocators();

// Elevation from the TIN of the current surface: true with point[2] set, or false with it
// untouched (no TIN, or outside it).
bool TinElevation(double* point);
// Elevation from the regular grid of the current surface by `drorder` (0 nearest node,
// 1 bilinear, 2 quadratic, 3 and 4 cubic): true with point[2] set, or false with it
// untouched (no grid, outside it, a blank node in the cell, or another order).
bool GridElevation(double* point);
// Elevation of the current surface at point (x, y) from the source `drbase` (0 TIN, 1 grid,
// 2 triangle grid): true with point[2] set, false with point[2] = `meshbase`.
bool SurfaceZ(double* point);
