// Elevations beyond the TIN.
//
// While an extrapolated drape runs, bit 1 of EditionFlags is set and SurfaceZ hands every
// query to ExtrapolateZ. Inside the usable part of the TIN that answers with the ordinary
// query; near and beyond the TIN's edge it blends the planes of nearby TIN triangles. The
// blend works on the centroid TIN, a temporary TIN whose points are the centroids of the
// source triangles: the query point is inserted into it for the moment of one query, its
// natural neighbours there (the centroids joined to it after Delaunay flips) are weighted
// by inverse distance, and each contributes its source triangle's plane extended to the
// query point. The centroid TIN is kept as linked triangle records:
//
//            v0 (highest in (y, x) order)      link[0] across edge I  (v0 -> v1)
//           /  \                               link[1] across edge J0 (v1 -> v2)
//         v1 -- v2   (counter-clockwise)       link[2] across edge J1 (v2 -> v0)
//
// Every query changes only the records around the inserted point and puts them back from
// an undo log, so no answer depends on the order of the queries.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ormesa/export.h"
#include "ormesa/numbers.h"

struct SurfaceRecord;

// "C:EXTSURF": prompts for the surface and the entities and drapes them with elevations
// extrapolated beyond the TIN (DrapeEntities with SurfaceZ answered by ExtrapolateZ).
OM_EXPORT int extrap_section(void);

// Bits of EditionFlags.
constexpr uint32_t kEditionExtrapolating = 0x2;  // SurfaceZ answers by ExtrapolateZ
extern uint32_t EditionFlags;

// The elevation at point (x, y): true with point[2] set, false when no value can be given
// (point[2] is then 0, or untouched when the centroid TIN could not be made). Needs the work
// state of PrepareExtrapolation.
bool ExtrapolateZ(double* point);

// The blend for the query point inserted into the centroid TIN: the elevation with *failed
// 0, or 0.0 with *failed 1 when no neighbour was found or memory ran out.
double interp_z(const double* point, int* failed);

// The extrapolated drape, around the drape of the selected entities:
//   if (PrepareExtrapolation()) { ExtrapolationMode mode; /* drape */ }
//   EndExtrapolation();
// PrepareExtrapolation takes the current surface as the source, builds its TIN when it has
// points but none, sets a missing triangle count from the adjacency and holds the source's
// lowest-neighbour table (the global one is left empty). False when there is no TIN.
bool PrepareExtrapolation();
// Frees every piece of the work state; the global lowest-neighbour table is left empty.
void EndExtrapolation();
// Sets the extrapolating bit and `drbase` 0 (TIN) for its lifetime, then restores both.
struct ExtrapolationMode {
    ExtrapolationMode();
    ~ExtrapolationMode();
    ExtrapolationMode(const ExtrapolationMode&) = delete;
    ExtrapolationMode& operator=(const ExtrapolationMode&) = delete;
    int16_t savedDrbase;
};

// The circumcentre of triangle (i, a, b): a as origin, the x axis towards i.
void TriangleCircumcentre(const double* pi, const double* pa, const double* pb, double* centre);

// ---- The centroid TIN as linked triangle records ----

// Flag word of a centroid triangle.
enum : uint16_t {
    kQueryIsVertex2 = 0x0800,
    kQueryIsVertex1 = 0x1000,
    kQueryIsVertex0 = 0x2000,
    kTriangleSaved = 0x4000,     // state in the undo log (set at once on records made in a query)
    kTriangleReplaced = 0x8000,  // replaced during the current query
};

struct CentroidTriangle {
    uint32_t vertex[3];  // point numbers of the centroid surface
    uint32_t serial;     // position in the listing of the centroid TIN
    CentroidTriangle* link[3];
    uint16_t flags;
};

// Edge codes of maybe_flip and flip_pair.
enum : int { kEdgeI = 1, kEdgeJ0 = 2, kEdgeJ1 = 4 };

// Makes, links and copies the triangles of the current surface's TIN (the centroid
// surface), growing its point array by the spare slot of the query point. 0, or 1 on
// failure (ReportNoMemory when memory ran out).
int MakeCentroidTriangles();
// The record of triangle (run, entry slot - 1, entry slot) of the centroid TIN.
CentroidTriangle* CentroidTriangleAt(uint32_t run, uint32_t slot);
// Inserts the point of the spare slot (number PCount) of `centroids` at `point`, splitting
// `holder` when given, else joining it to the hull edges it sees strictly; then flips to
// Delaunay. Leaves the triangles that contain the point (QueryTriangles).
void InsertQueryPoint(SurfaceRecord* centroids, const double* point, CentroidTriangle* holder);
// The triangles that contained the query point at some time of the insertion (replaced
// ones included).
CentroidTriangle* const* QueryTriangles(size_t* count);
// Puts the first `count` centroid triangles back as they were before the insertion and
// empties the per-query lists.
void RestoreCentroidTin(uint32_t count);
// The centroid triangles in listing order (serial k at index k) and their number (null
// and 0 when not made).
CentroidTriangle* CentroidTriangleArray();
uint32_t CentroidTriangleCount();
// Whether the edge `e1` of t1, shared as edge `e2` of t2, is to be flipped: the opposite
// vertex of either triangle lies strictly inside the circumcircle of the other.
bool maybe_flip(CentroidTriangle* t1, int e1, CentroidTriangle* t2, int e2);
// Replaces t1 and t2 by the two triangles on the other diagonal of their quadrilateral.
void flip_pair(CentroidTriangle* t1, int e1, CentroidTriangle* t2, int e2);
// Frees the centroid triangles and every per-query structure.
void FreeCentroidTriangles();

// A growable array of trivially copyable records, grown in blocks of 1000 with the C
// allocator; a failed growth reports no memory and keeps what it has.
template <class T>
struct BlockList {
    T* data = nullptr;
    size_t size = 0, capacity = 0;
    bool Push(const T& value);
    void Clear() { size = 0; }
    void Free() {
        std::free(data);
        *this = BlockList{};
    }
};
template <class T>
bool BlockList<T>::Push(const T& value) {
    if (size == capacity) {
        const size_t grown = capacity + 1000;
        T* more = static_cast<T*>(std::realloc(data, grown * sizeof(T)));
        if (!more) {
            ReportNoMemory();
            return false;
        }
        data = more;
        capacity = grown;
    }
    data[size++] = value;
    return true;
}
