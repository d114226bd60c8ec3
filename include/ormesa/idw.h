// Inverse-distance gridding of the current surface and the triangle tables it shares with
// the TIN extension.
//
// The triangle tables number the TIN triangles in listing order (serial 0, 1, ...) and keep,
// for each point, the serials of the triangles that contain it:
//
//   triangles[s]       = (i, a, b, touching)   i the highest vertex, a and b the run entries
//   pointTriangles[p]  = serials containing p  (each once, ascending)
//   firstTriangle[p]   = first serial made at p, kNoVertex when p lists none
//
// A grid node inside triangle s is computed from the vertices of s and of every triangle in
// the touching list of s (all triangles sharing a vertex with s), each point once, weighted
// by 1 / d^weight. IdwMode chooses what a point contributes.
#pragma once
#include <cstdint>

#include "ormesa/export.h"

struct SurfaceRecord;

// How a point contributes to a node (bits are only ever set):
//   IDW_OWN_Z    the point's own z (wins when both bits are set);
//   IDW_TANGENT  the value of the point's tangent plane at the node; the vertex normals are
//                accumulated while the triangle tables are built.
// With neither bit set a point contributes its own z.
enum : uint32_t { IDW_OWN_Z = 1, IDW_TANGENT = 2 };
extern uint32_t IdwMode;  // 0 when the library is loaded

// A growable list of triangle serials (C allocator).
struct SerialList {
    uint32_t* items = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
};

// One triangle (i, a, b) of the listing and its touching list.
struct TinTriangle {
    uint32_t i = 0, a = 0, b = 0;
    SerialList touching;
};

// The triangle tables and the per-point scratch of one gridding (or one TIN extension).
struct TriangleTables {
    uint32_t pointCount = 0;       // TIN points the per-point tables hold
    uint32_t capacity = 0;         // triangle records allocated
    uint32_t triangleCount = 0;    // triangle records made
    TinTriangle* triangles = nullptr;
    SerialList* pointTriangles = nullptr;
    uint32_t* firstTriangle = nullptr;
    uint8_t* visited = nullptr;    // one mark per point, all clear between queries
    double* normals = nullptr;     // three doubles per point; only with IDW_TANGENT
};

// Allocates the tables for `surface`'s TIN (a record per triangle of its adjacency, the
// per-point tables for its TIN point count, the normal sums with IDW_TANGENT). False when
// memory runs out (nothing is left allocated).
bool AllocTriangleTables(const SurfaceRecord* surface, TriangleTables& tables);
// Frees every array and list of the tables and empties them.
void FreeTriangleTables(TriangleTables& tables);

// Makes the triangle records, the per-point lists and the first-triangle table (and, with
// IDW_TANGENT, adds each triangle's normal (P(a) - P(i)) x (P(b) - P(a)) to the sums of its
// vertices). Returns 0, or 1 when a list cannot grow. Returns 0 without filling anything
// when the surface has no points or no TIN.
int BuildTriangleTables(const SurfaceRecord* surface, TriangleTables& tables);

// Fills the touching list of triangle `serial` with every triangle of the per-point lists of
// its vertices (itself included), each once, and adds `serial` to the touching list of each
// of them. Returns 0, or 1 when a list cannot grow.
int LinkTriangleNeighbours(TriangleTables& tables, uint32_t serial);

// The inverse-distance value of triangle `serial` at `node` (x, y) from `points` (x, y, z
// records; point numbers from `pointCount` on are ignored). Distances below the square root
// of `minDistance2` count as that distance. *failed becomes 0, or 1 (result 0) when `node`
// is null.
double IdwNodeValue(TriangleTables& tables, uint32_t serial, const double* node,
                    const double* points, uint32_t pointCount, double minDistance2, int* failed);

// The elevation query of the section graphs: exactly SurfaceZ (point x, y in, z out).
bool LowestSurfaceElev(double* point);

// Grids the current surface by inverse distance (no arguments, no result). Leaves the
// option `window` at mode 0.
OM_EXPORT int idw_grid(void);
// Sets IDW_TANGENT in IdwMode; returns the new word.
OM_EXPORT int idwg(void);
// Sets IDW_OWN_Z in IdwMode; returns the new word.
OM_EXPORT int idwo(void);
