// The two TIN builders behind BuildTinArrays: the sweep that defines the TIN, and the fast
// Delaunay builder that gives the same result in O(n log n), leaving the inputs whose
// result depends on the sweep order (four or more points on an empty circle that are not
// the corners of an axis-aligned rectangle) to the sweep. Both take the arguments and give
// the results of BuildTinArrays.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "ormesa/tin.h"

TinBuildResult SweepTinArrays(const double* points, uint32_t n, bool leanLeft, const TinBuildHooks& hooks,
                              TinArrays& out);
TinBuildResult DelaunayTinArrays(const double* points, uint32_t n, bool leanLeft, const TinBuildHooks& hooks,
                                 TinArrays& out);

// The sweep's first point off the line of points 0 and 1 (the collinear test of the sweep,
// exact products of the rounded differences), or n when every point lies on that line.
uint32_t SweepFanPoint(const double* points, uint32_t n);

// Allocates zeroed arrays of n run ends and `words` neighbour entries; false (nothing
// allocated) when memory runs out.
bool AllocateTinArrays(uint32_t n, size_t words, TinArrays& out);

// A Delaunay triangulation kept between builds, for a caller that adds points to a TIN it
// has built: after every step its TIN is the one DelaunayTinArrays gives for all its points.
class DelaunayMesh {
public:
    DelaunayMesh();
    ~DelaunayMesh();
    DelaunayMesh(const DelaunayMesh&) = delete;
    DelaunayMesh& operator=(const DelaunayMesh&) = delete;

    // DelaunayTinArrays, keeping the triangulation when it holds all the points (Built()):
    // not after a stop, or where the points were left to the sweep or gave no TIN.
    TinBuildResult Build(const double* points, uint32_t n, bool leanLeft, const TinBuildHooks& hooks, TinArrays& out);
    bool Built() const { return impl_ != nullptr; }
    void Reset();
    // Takes new numbers for the points (vertex v becomes map[v]): they now lie at `points`
    // and number n, those still to be inserted included.
    void Renumber(const double* points, uint32_t n, const uint32_t* map);
    // Inserts points[0, count) (no vertex shares their plan position), the walk to each
    // starting at vertex near[i], calling hooks.afterInsert after each (its answer is not
    // taken). False, with no mesh, where the TIN of all points would be left to the sweep or
    // memory runs out.
    bool Insert(const uint32_t* points, const uint32_t* near, size_t count, bool leanLeft, const TinBuildHooks& hooks);
    // Writes the TinAdjacency of the mesh (every point must be a vertex); false when memory
    // runs out.
    bool Write(TinArrays& out);

    // Queries of the triangulation, in the points' numbers.
    uint32_t Triangles() const;
    // The vertices joined to vertex v by an edge, into `out`.
    void Neighbours(uint32_t v, std::vector<uint32_t>& out);
    // The edges of the triangulation that may come within `width` of the segment joining
    // vertices a and b, as (higher, lower) pairs of point numbers, ascending, each once: all
    // of those that do, and some near them (width being far above the rounding of the
    // coordinates).
    void EdgesNear(uint32_t a, uint32_t b, double width, std::vector<std::pair<uint32_t, uint32_t>>& out);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::vector<uint32_t> seen_;  // per triangle: the query that met it last
    uint32_t seenEpoch_ = 0, hint_ = 0;
};
