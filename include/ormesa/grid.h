// The regular grid of a surface: its null value, sizing and placement, the cached node
// coordinates, and gridding by interpolation in the TIN.
//
// A grid lives in fields of SurfaceRecord:
//
//   row ny  +----+----+----+ (x max, y max)      node (r, c) at x min + c cx, y min + r cy
//           |    |    |    |                      element r (nx + 1) + c of Grid
//   row 1   +----+----+----+                      nx = CCount[0], ny = CCount[1] cells
//           |    |    |    |  cy = CSize[1]       (nx + 1) x (ny + 1) nodes
//   row 0   +----+----+----+
//   (x min, y min)  cx = CSize[0]                 Gextents: x min, y min, z min, x max, y max, z max
//
// A node holding GridNull is blank (outside the data, not computed, or removed).
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

struct SurfaceRecord;

// The blank node value: the single whose bits are 0xFF000000 (-1.7014118e38). Blank nodes
// are found by exact comparison of the bits.
constexpr uint32_t kGridNullBits = 0xFF000000u;
inline constexpr float GridNull = std::bit_cast<float>(kGridNullBits);
inline bool IsGridNull(float value) { return std::bit_cast<uint32_t>(value) == kGridNullBits; }
// A coordinate of a point array that marks a separator or a removed point (GridNull widened).
inline bool IsNullCoordinate(double value) { return value == static_cast<double>(GridNull); }

// Most nodes a grid may have: node numbers of a grid stay within a signed 32-bit integer.
constexpr uint64_t kMaxGridNodes = 0x7FFFFFFFu;

// Row length (nx + 1) and row count (ny + 1) of the grid sized last.
extern int32_t GridCols;
extern int32_t GridRows;

// The one cache of node coordinates: nx + 1 column x values followed by ny + 1 row y values
// in one allocation, with the geometry they were made for.
struct GridNodeCache {
    double* x = nullptr;  // null when empty
    int32_t nx = 0, ny = 0;
    double cx = 0, cy = 0, xmin = 0, ymin = 0;
};
extern GridNodeCache GridNodes;

// Outcome of SetupGrid.
enum SetupGridResult : int {
    GRID_READY = 0,         // the value array exists (not initialised)
    GRID_NO_MEMORY = 1,     // the array could not be allocated (message 50 given)
    GRID_TOO_LARGE = 2,     // more nodes than kMaxGridNodes (message 50 given)
    GRID_EMPTY_WINDOW = 3,  // the window has no area to size cells from (message given)
};

// Sizes and places the grid of CurrentSurface from the options `window`, `cellsize`,
// `cellcnt`, `cellfac`, `cellmin`, `cellmax`, `usegreg` and `pingrid`, allocates its value
// array (not initialised) and sets GridCols and GridRows. The old grid values are freed in
// every case; the grid fields are written only when the array exists (the cell counts are 0
// otherwise). The modified bit is always set. Success shows as Grid being present.
int SetupGrid();

// Sizes and places a lattice for `source` by the rules of SetupGrid without any value array:
// the cell counts, cell sizes and x, y extents go into `target`'s grid fields and GridCols
// and GridRows are set. GRID_READY, or GRID_EMPTY_WINDOW / GRID_TOO_LARGE after their
// message (nothing written then).
int SizeGridLattice(const SurfaceRecord* source, SurfaceRecord* target);

// The column x values of the current surface's grid (the row y values follow at
// GridNodeY()), or null when memory runs out. Reuses the cache when the grid's origin and
// cell size equal the cached ones and its counts do not exceed them. The cache owns the
// array; it stays valid until the next call.
double* GridNodeCoords();
// Frees the node-coordinate cache (it is rebuilt on the next GridNodeCoords).
void ReleaseGridNodeCoords();
inline double* GridNodeY() { return GridNodes.x ? GridNodes.x + GridNodes.nx + 1 : nullptr; }
// GridNodeCoords for a routine that walks the current surface's grid: GridCols and GridRows
// are set to its node counts first; null after the out-of-memory message.
double* WalkGridNodeCoords();

// Marks the grid half of the surface's statistics block (when present) as not computed.
void MarkGridStatsStale(SurfaceRecord* surface);

// Gives CurrentSurface a grid by the method of option `gmethod`: 2 kriging, 3 trend surface
// (through the methods below), any other value interpolation inside the TIN with
// TriangleInterpZ (the TIN and derivatives are made when missing). With `verbose` the
// running count of nodes is shown; a user break keeps the rows initialised so far (no grid
// when at most two). Success shows as Grid being present.
void GridSurface();

// The gridding methods beside interpolation, installed by their units (kriging, trend
// surface); while one is absent, asking for it makes no grid.
extern void (*KrigeGridMethod)();
extern void (*TrendGridMethod)();

// With `verbose` on, shows the cell counts of the current surface's grid on the status line.
void ShowGridSize();
