// Breaklines: the BreakStore that importers fill, the breakline lists of a surface and the
// per-point break codes derived from them.
//
// A surface keeps its breaklines as point numbers: BreakVertices holds the vertices of every
// breakline one after another, BreakStarts the position of each breakline's first vertex.
// PointBreakCodes packs 2 bits per point (point p in byte p >> 2 at bit 2 * (p & 3)): the
// sum over the point's occurrences of 1 for a breakline end and 2 for an inner vertex,
// capped at 3.
#pragma once
#include <cstddef>
#include <cstdint>

struct SurfaceRecord;

// A breakline being collected: an ordered run of (x, y, z) vertices.
struct BreakRecord {
    int32_t VertexCount;
    uint32_t Flags;    // bit 0: closed (the last vertex joins the first)
    double* Vertices;  // VertexCount x 3 doubles, or null
};
constexpr uint32_t kBreakClosed = 1u;

struct BreakStoreState {
    BreakRecord* Records;  // heap array, null when empty
    int32_t Count;
};
extern BreakStoreState BreakStore;

// Appends an empty record with `flags` and makes it current. 0, or -1 after ReportNoMemory.
int BeginBreak(uint32_t flags);
// Appends a vertex (through EntityMatrix and the elevation filter) to the last record. 0 on
// success or when filtered out; -1 after ReportNoMemory, or when no record was begun.
int AddBreakVertex(const double* point);
// Adds the inner vertices of the arc from p0 to p1 with `bulge` to the current breakline,
// halving until the sagitta and half chord are within the given squared limits. 0, or -1
// when AddBreakVertex failed.
int DensifyBulgeIntoBreak(const double* p0, const double* p1, double bulge,
                          double maxSagitta2, double maxHalfChord2);
// Removes record `index` (the later records move down). Returns 0.
int RemoveBreak(int32_t index);
// Frees every record; the store is empty afterwards.
void FreeBreakStore();
// Refills the store with one record per breakline of `surface` (entries naming no point of
// the surface are left out). Returns 0.
int LoadBreaksFromSurface(const SurfaceRecord* surface);

// Position range [first, last) of breakline b in the vertex list, clamped to it.
void BreakRange(const uint32_t* starts, uint32_t breaks, uint32_t vertexCount, uint32_t b,
                uint32_t* first, uint32_t* last);

// Break code of point p.
inline int BreakCode(const uint8_t* codes, uint32_t p) { return (codes[p >> 2] >> (2 * (p & 3))) & 3; }
inline void SetBreakCode(uint8_t* codes, uint32_t p, int code) {
    const int shift = 2 * (p & 3);
    codes[p >> 2] = static_cast<uint8_t>((codes[p >> 2] & ~(3 << shift)) | (code << shift));
}
// Codes for `pointCount` points from breakline lists, into `codes` ((pointCount >> 2) + 1
// bytes, zeroed here). Entries beyond the point count are ignored.
void FillBreakCodes(uint8_t* codes, uint32_t pointCount, const uint32_t* starts,
                    uint32_t breaks, const uint32_t* vertices, uint32_t vertexCount);
// Recomputes PointBreakCodes of the current surface. 0, or 1 when no memory (no codes).
int ComputePointBreakCodes();
// 1 when some breakline of the current surface has a and b as consecutive vertices.
int IsBreakSegment(uint32_t a, uint32_t b);

// Rewrites the breakline lists of `s` through `oldToNew` (indexed by old point number, of
// `oldCount` words; kMergedPointBit ignored): entries mapped to kNoPoint or beyond
// `oldCount` are removed, starts are fixed, breaklines that become empty are dropped.
// Returns the number of entries whose point was merged into another (kMergedPointBit).
uint32_t RemapBreakVertices(SurfaceRecord* s, const uint32_t* oldToNew, uint32_t oldCount);
// Makes the breakline lists of `s` self-consistent: entries naming no TIN point removed,
// starts sorted within the vertex list. Returns the number of entries removed.
uint32_t ValidateBreakLists(SurfaceRecord* s);
