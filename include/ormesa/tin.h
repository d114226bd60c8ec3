// The triangulated irregular network (TIN) of a surface and its builder.
//
// TinAdjacency: points are numbered in sweep order (ascending y, then x) without repeated
// plan positions. Each point i keeps a run of its LOWER-numbered neighbours, in
// counter-clockwise order around i, all in i's lower half-plane:
//
//            i                 run of i: a0, a1, a2, a3   (from the -x side to the +x side)
//          / | \ \             triangles listed at i:  (i, a0, a1) (i, a1, a2) (i, a2, a3)
//        a0  a1 a2 a3          each counter-clockwise, each triangle listed once, at its
//                              highest vertex.
//
// Runs lie one after another in TinNeighbours; TinRunEnds[i] is one past the last entry of
// the run of i (the run of point 0 is empty). Every edge (a, b), a < b, is stored once, as
// entry a in the run of b. For triangle (i, a, b) listed at i, the triangle across a-b is
// listed at max(a, b): with a < b, a is the first entry of the run of b and the far vertex
// is the second; with a > b, b is the last entry of the run of a and the far vertex is the
// one before it. A run shorter than two entries means a-b lies on the hull.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t kNoVertex = 0xFFFFFFFFu;

// Read-only view of a TinAdjacency with its small accessors.
struct TinView {
    const uint32_t* runEnds = nullptr;     // one word per point
    const uint32_t* neighbours = nullptr;  // runs one after another
    uint32_t pointCount = 0;

    uint32_t RunBegin(uint32_t i) const { return i == 0 ? 0 : runEnds[i - 1]; }
    uint32_t RunEnd(uint32_t i) const { return runEnds[i]; }
    uint32_t RunLength(uint32_t i) const { return RunEnd(i) - RunBegin(i); }
    uint32_t Entry(uint32_t k) const { return neighbours[k]; }
    uint32_t EdgeCount() const { return pointCount ? runEnds[pointCount - 1] : 0; }
    // True when b is among the lower neighbours of a (b < a).
    bool HasLowerNeighbour(uint32_t a, uint32_t b) const {
        for (uint32_t k = RunBegin(a); k < RunEnd(a); ++k)
            if (neighbours[k] == b) return true;
        return false;
    }
    // True when a and b are joined by an edge.
    bool HasEdge(uint32_t a, uint32_t b) const {
        return a > b ? HasLowerNeighbour(a, b) : b > a && HasLowerNeighbour(b, a);
    }
    // The vertex across edge a-b of the triangle (i, a, b) listed at i, or kNoVertex on the
    // hull.
    uint32_t FarVertex(uint32_t a, uint32_t b) const {
        if (a < b) {
            if (RunLength(b) < 2 || neighbours[RunBegin(b)] != a) return kNoVertex;
            return neighbours[RunBegin(b) + 1];
        }
        if (RunLength(a) < 2 || neighbours[RunEnd(a) - 1] != b) return kNoVertex;
        return neighbours[RunEnd(a) - 2];
    }
    // Calls f(i, a, b) for every triangle in listing order.
    template <class F>
    void ForEachTriangle(F f) const {
        for (uint32_t i = 1; i < pointCount; ++i)
            for (uint32_t k = RunBegin(i); k + 1 < RunEnd(i); ++k) f(i, neighbours[k], neighbours[k + 1]);
    }
};

// Hooks of one build (all optional).
struct TinBuildHooks {
    void* context = nullptr;
    // Called after each inserted point with the running triangle count; true stops the
    // build (the points not inserted get empty runs).
    bool (*afterInsert)(void* context, long triangles) = nullptr;
    // Called for every edge made or removed (the debug drawing).
    void (*edge)(void* context, const double* from, const double* to) = nullptr;
};

enum TinBuildResult : int {
    TIN_COMPLETE = 0,
    TIN_PARTIAL = 1,    // stopped by afterInsert: a valid TIN over the points inserted
    TIN_COLLINEAR = 2,  // all points on one line: no TIN
    TIN_NO_MEMORY = 3,  // no TIN
    TIN_TOO_FEW = 4,    // fewer than 3 points: no TIN
};

// A built adjacency: malloc'd arrays the caller owns.
struct TinArrays {
    uint32_t* runEnds = nullptr;     // n words
    uint32_t* neighbours = nullptr;  // at least 3n words, zero beyond the edges
    uint32_t triangleCount = 0;
};

// Triangulates `n` points (x, y, z records, stride 3 doubles) that are in sweep order with
// distinct plan positions. `leanLeft` selects the diagonal of axis-aligned rectangles.
// On TIN_COMPLETE or TIN_PARTIAL `out` holds the arrays; otherwise it is left empty.
TinBuildResult BuildTinArrays(const double* points, uint32_t n, bool leanLeft,
                              const TinBuildHooks& hooks, TinArrays& out);

// Builds the TIN of CurrentSurface (sorting and deduplicating its points first). Returns
// TIN_COMPLETE, TIN_PARTIAL after a user break (the partial TIN is kept and
// LastTinWasPartial says so until the next build), or another result with no TIN.
int BuildTin();
extern int LastTinWasPartial;
// BuildTin with the arrays made by `build` (given `context` and the arguments of
// BuildTinArrays, with its results); without `prepare` the points must already be in (y, x)
// order without duplicates.
using TinArrayBuilder = TinBuildResult (*)(void* context, const double* points, uint32_t n, bool leanLeft,
                                           const TinBuildHooks& hooks, TinArrays& out);
int BuildTinWith(TinArrayBuilder build, void* context, bool prepare);
