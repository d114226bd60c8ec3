// The building pass of the region command. The driver has cut the boundary through the
// surface and left, in the region request's three records,
//
//   first   the surface samples along the boundary (x, y, elevation)
//   second  the boundary vertices, every closed run closed by the first run's start
//   third   the same vertices with a separator (x = GridNull) after each closed run
//
// The pass adds the surface's own points and the grid nodes that lie inside the region and
// away from its edges, triangulates the whole set in the first record, keeps the triangles
// whose centroid lies inside the region (but not the sliver triangles between boundary
// samples) and draws them in batches of RegionBatchTriangles, one polyface mesh each: first
// as a preview of temporary vectors and, when the user agrees, as entities.
//
// Grid nodes are classified once each in a node mask over the working grid (the surface's
// own grid, or one made here over the boundary): 1 inside, becomes a point; 2 a null
// value; bit 4 near the boundary; 8 outside.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/hst.h"
#include "ormesa/boundary.h"
#include "ormesa/dialogs.h"
#include "ormesa/display_tin.h"
#include "ormesa/drawmode.h"
#include "ormesa/elevation.h"
#include "ormesa/grid.h"
#include "ormesa/messages.h"
#include "ormesa/options.h"
#include "ormesa/paint_mode.h"
#include "ormesa/points.h"
#include "ormesa/prompts.h"
#include "ormesa/sections_cut.h"
#include "ormesa/sections_intersect.h"
#include "ormesa/sections_points.h"
#include "ormesa/sections_region.h"
#include "ormesa/surface.h"
#include "ormesa/tin.h"
#include "ormesa/tin_display.h"
#include "ormesa/triangle_flags.h"

namespace {

enum : int {
    MsgNoRegionPoints = 798, MsgNoSurfacePoints = 799, MsgNoGrid = 800, MsgTriangulating = 802,
    MsgReady = 803, MsgChoosing = 804, MsgAsEntities = 914, MsgAsEntitiesDefault = 915,
};

// Node mask values.
constexpr uint8_t NodeInside = 1, NodeNull = 2, NodeNearEdge = 4, NodeOutside = 8;
// Most nodes of a working grid made over the boundary (its mask and values are allocated).
constexpr double MostMadeGridNodes = 64.0 * 1024 * 1024;
// Triangle flag bits of the region: hidden (outside, or a sliver), kept and waiting for
// its batch, kept and in the batch being drawn.
constexpr uint32_t RegionHidden = TRIANGLE_OUTSIDE, RegionDrawing = 2, RegionWaiting = 4;


// Every setting the pass changes, saved at its start and put back on every exit.
class PassSettings {
public:
    PassSettings()
        : drawMode_(DrawMode), paintMode_(PaintMode), startcol_(startcol), ncolors_(ncolors), dorder_(dorder),
          border_(border), gmethod_(gmethod), avoid_(avoid), clip_(ActiveBoundary.BoundaryClip),
          quickExit_(ActiveBoundary.BoundaryQuickExit), skipMask_(TriangleSkipMask),
          window_(window), sampleStep_(SampleStep), current_(CurrentSurface),
          polygon_(ActiveBoundary.BoundaryPolygon) {
        std::memcpy(cellsize_, cellsize, sizeof cellsize_);
        ActiveBoundary.BoundaryPolygon = BoundaryPolygonRecord{};
        ActiveBoundary.BoundaryQuickExit = 0;
        ActiveBoundary.BoundaryClip = 0;
        avoid = 0;
    }
    ~PassSettings() {
        DrawMode = drawMode_, PaintMode = paintMode_, startcol = startcol_, ncolors = ncolors_;
        dorder = dorder_, border = border_, gmethod = gmethod_, avoid = avoid_;
        ActiveBoundary.BoundaryClip = clip_;
        ActiveBoundary.BoundaryQuickExit = quickExit_;
        ActiveBoundary.BoundaryPolygon = polygon_;  // the pass only lends polygons it owns elsewhere
        TriangleSkipMask = skipMask_;
        window = window_;
        std::memcpy(cellsize, cellsize_, sizeof cellsize_);
        SampleStep = sampleStep_;
        CurrentSurface = current_;
    }
    PassSettings(const PassSettings&) = delete;
    PassSettings& operator=(const PassSettings&) = delete;

private:
    int16_t drawMode_, paintMode_, startcol_, ncolors_, dorder_, border_, gmethod_;
    uint8_t avoid_, clip_, quickExit_;
    uint32_t skipMask_;
    WindowRecord window_;
    double cellsize_[2];
    double sampleStep_;
    SurfaceRecord* current_;
    BoundaryPolygonRecord polygon_;
};

// Lends `polygon` to the active boundary with its quick-exit state.
void InstallBoundary(const BoundaryPolygonRecord& polygon) {
    ActiveBoundary.BoundaryPolygon = polygon;
    ActiveBoundary.BoundaryQuickExit = (polygon.Word & PolygonConvexBit) ? 1 : 0;
}

// A surface whose elevations are all equal gets a higher top (x 1.125, or 1.0 at 0), so that
// the triangulation and the paint colours have a range.
void RaiseFlatTop(SurfaceRecord* s) {
    UpdateSurfaceExtents(s);
    double& lo = s->Pextents[2];
    double& hi = s->Pextents[5];
    if (hi == lo) hi *= 1.125;
    if (hi == lo) hi = 1.0;
}

// Where the nodes of the working grid lie: origin, cell sizes, counts and their cached
// coordinates (copied, so that no later cache release can take them away).
struct GridFrame {
    double ox = 0, oy = 0, cx = 1, cy = 1;
    int32_t nx = 0, ny = 0;
    std::vector<double> xs, ys;
    const float* values = nullptr;

    size_t Node(int32_t row, int32_t col) const {
        return static_cast<size_t>(row) * (static_cast<size_t>(nx) + 1) + static_cast<size_t>(col);
    }
    double Column(double x) const { return (x - ox) / cx; }
    double Row(double y) const { return (y - oy) / cy; }
};

// An index range [lo, hi] clamped to [0, most] in double before it becomes an integer;
// false when it is empty (or not a number).
bool ClampRange(double lo, double hi, int32_t most, int32_t* first, int32_t* last) {
    lo = std::max(lo, 0.0);
    hi = std::min(hi, static_cast<double>(most));
    if (!(lo <= hi)) return false;
    *first = static_cast<int32_t>(lo);
    *last = static_cast<int32_t>(hi);
    return true;
}

// The working data of one pass, released at its end.
struct RegionPass {
    SectionRequest* request;
    SurfaceRecord* main;
    double step;
    uint32_t boundaryCount = 0;            // N: the boundary samples at the start
    BoundaryPolygonRecord outline;          // the second record as a boundary polygon
    uint8_t* mask = nullptr;                // one byte per node of the working grid
    SurfaceRecord* grid = nullptr;          // the working grid's surface
    bool gridMadeHere = false;
    GridFrame frame;
    double* points = nullptr;               // the surface's points inside (x GridNull: removed)
    uint32_t pointCount = 0, pointCapacity = 0;
    SurfaceRecord marks{};                  // z 0 for a boundary sample, 1 for a point inside
    struct Batch {
        uint32_t first, end;  // triangle records [first, end) holding the batch's triangles
    };
    std::vector<Batch> batches;

    RegionPass(SectionRequest* r, double s) : request(r), main(r->first.surface), step(s) {}
    ~RegionPass() {
        std::free(outline.Vertices);
        std::free(mask);
        std::free(points);
        FreeSurfaceData(&marks);
    }
    RegionPass(const RegionPass&) = delete;
    RegionPass& operator=(const RegionPass&) = delete;

    SurfaceRecord& Samples() const { return request->records[0]; }
    SurfaceRecord& Vertices() const { return request->records[1]; }
    SurfaceRecord& Separated() const { return request->records[2]; }
};

// ---- Points of the surface inside the region ----------------------------------------------

bool CollectRegionSurfacePoints(RegionPass& pass) {
    pass.pointCount = 0;
    InstallBoundary(CapBoundary.chain);
    const SurfaceRecord* s = pass.main;
    for (uint32_t k = 0; k < s->PCount; ++k) {
        if (hst_usrbrk()) return false;
        const double* p = s->Points + 3 * static_cast<size_t>(k);
        if (PointInBoundary(p) && AppendPoint(p, &pass.points, &pass.pointCount, &pass.pointCapacity)) return false;
    }
    if (pass.pointCount == 0) return true;
    void* fitted = std::realloc(pass.points, static_cast<size_t>(pass.pointCount) * 3 * sizeof(double));
    if (!fitted) {
        NoMemoryAlert();
        return false;
    }
    pass.points = static_cast<double*>(fitted);
    pass.pointCapacity = pass.pointCount;
    return true;
}

// ---- The outline and its triangulation ------------------------------------------------------

bool HasTin(const SurfaceRecord& s) { return s.TinRunEnds && s.TinNeighbours && s.PCount >= 3; }

// The outline from the second record's points, and the second record's triangulation.
bool TriangulateOutline(RegionPass& pass) {
    SurfaceRecord& r = pass.Vertices();
    if (!r.Points || r.PCount == 0) return false;
    const size_t bytes = static_cast<size_t>(r.PCount) * 3 * sizeof(double);
    pass.outline.Vertices = static_cast<double*>(std::malloc(bytes));
    if (!pass.outline.Vertices) {
        NoMemoryAlert();
        return false;
    }
    std::memcpy(pass.outline.Vertices, r.Points, bytes);
    pass.outline.Count = static_cast<int32_t>(r.PCount);
    pass.outline.Capacity = pass.outline.Count;
    pass.outline.Word = 1;
    if (LoadPointList(&pass.outline) != 0) {
        NoMemoryAlert();
        return false;
    }
    SurfaceRecord* kept = CurrentSurface;
    CurrentSurface = &r;
    RaiseFlatTop(&r);
    dorder = 0;
    BuildTin();
    ReleaseMinNeighbourTable();
    CurrentSurface = kept;
    return HasTin(r);
}

// ---- The working grid -------------------------------------------------------------------------

// (nx + 1) x (ny + 1) of the surface's grid in size_t; false when a count is negative or
// the product passes `most`.
bool NodeCount(const SurfaceRecord* s, double most, size_t* nodes) {
    if (s->CCount[0] < 0 || s->CCount[1] < 0) return false;
    const double n = (static_cast<double>(s->CCount[0]) + 1) * (static_cast<double>(s->CCount[1]) + 1);
    if (!(n <= most)) return false;
    *nodes = (static_cast<size_t>(s->CCount[0]) + 1) * (static_cast<size_t>(s->CCount[1]) + 1);
    return true;
}

// A grid over the boundary vertices, cells 2 x step, all values 0, in the second record;
// false after message 800.
bool MakeWorkingGrid(RegionPass& pass) {
    SurfaceRecord& r = pass.Vertices();
    cellsize[0] = cellsize[1] = 2 * pass.step;
    window.mode = 0;
    gmethod = 1;
    CurrentSurface = &r;
    SurfaceRecord sized{};
    size_t nodes = 0;
    const bool fits = SizeGridLattice(&r, &sized) == GRID_READY && NodeCount(&sized, MostMadeGridNodes, &nodes);
    if (fits) SetupGrid();
    if (!fits || !r.Grid || !NodeCount(&r, MostMadeGridNodes, &nodes)) {
        AlertBox(GetMsg(MsgNoGrid), nullptr);
        return false;
    }
    std::fill(r.Grid, r.Grid + nodes, 0.0f);
    pass.grid = &r;
    pass.gridMadeHere = true;
    return true;
}

// The working grid, its node coordinates and the node mask; false after its message.
bool PrepareWorkingGrid(RegionPass& pass) {
    if (pass.main->Grid) {
        CurrentSurface = pass.grid = pass.main;
    } else if (!MakeWorkingGrid(pass)) {
        return false;
    }
    const SurfaceRecord* g = pass.grid;
    size_t nodes = 0;
    if (!NodeCount(g, static_cast<double>(kMaxGridNodes), &nodes) || g->CCount[0] < 1 || g->CCount[1] < 1) {
        AlertBox(GetMsg(MsgNoGrid), nullptr);
        return false;
    }
    const double* x = GridNodeCoords();
    pass.mask = x ? static_cast<uint8_t*>(std::calloc(nodes, 1)) : nullptr;
    if (!pass.mask) {
        NoMemoryAlert();
        return false;
    }
    GridFrame& f = pass.frame;
    f.nx = g->CCount[0], f.ny = g->CCount[1];
    f.ox = g->Gextents[0], f.oy = g->Gextents[1];
    f.cx = (g->Gextents[3] - f.ox) / f.nx, f.cy = (g->Gextents[4] - f.oy) / f.ny;
    f.xs.assign(x, x + f.nx + 1);
    f.ys.assign(x + f.nx + 1, x + f.nx + 1 + f.ny + 1);
    f.values = g->Grid;
    return true;
}

// ---- The band along the boundary ------------------------------------------------------------

// x where the chain top - mid - bottom meets the row at y; a chain edge flatter than the
// coincidence tolerance gives the middle vertex's x.
double ChainX(double y, const double* top, const double* mid, const double* bottom) {
    const double* a = y >= mid[1] ? top : mid;
    const double* b = y >= mid[1] ? mid : bottom;
    const double h = a[1] - b[1];
    if (std::fabs(h) < CoincidenceTolerance) return mid[0];
    return b[0] + (y - b[1]) / h * (a[0] - b[0]);
}

// Removes the collected surface points inside the rectangle bottom - right - top - left.
void RemovePointsInRectangle(RegionPass& pass, const double* top, const double* bottom, const double* left,
                             const double* right) {
    const double l1 = std::hypot(right[0] - bottom[0], right[1] - bottom[1]);
    if (l1 == 0) return;
    const double l2 = std::hypot(top[0] - right[0], top[1] - right[1]);
    const double c = (right[0] - bottom[0]) / l1, s = -(right[1] - bottom[1]) / l1;
    for (uint32_t k = 0; k < pass.pointCount; ++k) {
        double* p = pass.points + 3 * static_cast<size_t>(k);
        if (IsNullCoordinate(p[0]) || p[0] < left[0] || p[0] > right[0] || p[1] < bottom[1] || p[1] > top[1]) continue;
        double u = 0, v = 0;
        RotateVector(c, s, p[0] - bottom[0], p[1] - bottom[1], &u, &v);
        if (u >= 0 && u <= l1 && v >= 0 && v <= l2) p[0] = GridNull;
    }
}

// Marks the grid nodes inside the rectangle as near the boundary (and null ones as null),
// and removes the surface points in it.
void MarkBoundaryBand(RegionPass& pass, const double* top, const double* bottom, const double* left,
                      const double* right) {
    const GridFrame& f = pass.frame;
    int32_t r0 = 0, r1 = 0;
    if (ClampRange(std::floor(f.Row(bottom[1])) + 1, std::floor(f.Row(top[1])), f.ny, &r0, &r1)) {
        for (int32_t row = r0; row <= r1; ++row) {
            const double y = f.ys[static_cast<size_t>(row)];
            const double xl = ChainX(y, top, left, bottom), xr = ChainX(y, top, right, bottom);
            int32_t c0 = 0, c1 = 0;
            if (!ClampRange(std::floor(f.Column(xl)) + 1, std::floor(f.Column(xr)), f.nx, &c0, &c1)) continue;
            for (int32_t col = c0; col <= c1; ++col) {
                const size_t node = f.Node(row, col);
                if (IsGridNull(f.values[node])) pass.mask[node] = NodeNull;
                pass.mask[node] |= NodeNearEdge;
            }
        }
    }
    RemovePointsInRectangle(pass, top, bottom, left, right);
}

void MarkBand(RegionPass& pass) {
    const SurfaceRecord& third = pass.Separated();
    const double half = 0.25 * pass.step, extend = 0.15 * pass.step;
    for (uint32_t i = 0; i < third.PCount; ++i) {
        const double* p = third.Points + 3 * static_cast<size_t>(i);
        const double* q = third.Points + 3 * static_cast<size_t>(i + 1 < third.PCount ? i + 1 : 0);
        if (IsNullCoordinate(p[0]) || IsNullCoordinate(q[0])) continue;
        double corners[4][2];
        if (BandRectangle(half, extend, p, q, corners)) continue;  // no length: no band
        const double *top, *bottom, *left, *right;
        SortQuadCorners(corners, &top, &bottom, &left, &right);
        MarkBoundaryBand(pass, top, bottom, left, right);
    }
}

// ---- Grid nodes inside the region -------------------------------------------------------------

// Classifies the unmarked nodes under the bounding box of every triangle of the second
// record's triangulation.
void ClassifyNodes(RegionPass& pass) {
    const SurfaceRecord& r = pass.Vertices();
    const GridFrame& f = pass.frame;
    const TinView tin{r.TinRunEnds, r.TinNeighbours, r.PCount};
    constexpr double slack = 1e-6;
    tin.ForEachTriangle([&](uint32_t i, uint32_t a, uint32_t b) {
        const double* v[3] = {r.Points + 3 * static_cast<size_t>(i), r.Points + 3 * static_cast<size_t>(a),
                              r.Points + 3 * static_cast<size_t>(b)};
        const double x0 = std::min({v[0][0], v[1][0], v[2][0]}), x1 = std::max({v[0][0], v[1][0], v[2][0]});
        const double y0 = std::min({v[0][1], v[1][1], v[2][1]}), y1 = std::max({v[0][1], v[1][1], v[2][1]});
        int32_t r0 = 0, r1 = 0, c0 = 0, c1 = 0;
        if (!ClampRange(std::ceil(f.Row(y0) - slack), std::floor(f.Row(y1) + slack), f.ny, &r0, &r1)) return;
        if (!ClampRange(std::ceil(f.Column(x0) - slack), std::floor(f.Column(x1) + slack), f.nx, &c0, &c1)) return;
        for (int32_t row = r0; row <= r1; ++row)
            for (int32_t col = c0; col <= c1; ++col) {
                const size_t node = f.Node(row, col);
                if (pass.mask[node] != 0) continue;
                const double p[3] = {f.xs[static_cast<size_t>(col)], f.ys[static_cast<size_t>(row)], 0};
                if (IsGridNull(f.values[node])) pass.mask[node] = NodeNull;
                else pass.mask[node] = PointInBoundary(p) ? NodeInside : NodeOutside;
            }
    });
}

bool AddInteriorGridPoints(RegionPass& pass) {
    ClassifyNodes(pass);
    const GridFrame& f = pass.frame;
    const size_t nodes = f.Node(f.ny, f.nx) + 1;
    SurfaceRecord& first = pass.Samples();
    const size_t have = first.Points ? first.PCount : 0;
    const size_t inside = static_cast<size_t>(std::count(pass.mask, pass.mask + nodes, NodeInside));
    const size_t total = have + inside;
    if (total == 0) return true;
    void* room = total <= UINT32_MAX ? std::realloc(first.Points, total * 3 * sizeof(double)) : nullptr;
    if (!room) {
        NoMemoryAlert();
        return false;
    }
    first.Points = static_cast<double*>(room);
    SurfaceRecord* kept = CurrentSurface;
    CurrentSurface = pass.main;
    size_t n = have;
    for (int32_t row = 0; row <= f.ny; ++row)
        for (int32_t col = 0; col <= f.nx; ++col) {
            const size_t node = f.Node(row, col);
            if (pass.mask[node] != NodeInside) continue;
            double* p = first.Points + 3 * n;
            p[0] = f.xs[static_cast<size_t>(col)];
            p[1] = f.ys[static_cast<size_t>(row)];
            if (!pass.gridMadeHere) p[2] = f.values[node];
            else if (!SurfaceZ(p)) continue;
            ++n;
        }
    first.PCount = first.PointCount = static_cast<uint32_t>(n);
    CurrentSurface = kept;
    return true;
}

// The collected surface points that survived the band, run by run, after the first
// record's points.
bool AppendRegionPoints(RegionPass& pass) {
    for (uint32_t k = 0; k < pass.pointCount;) {
        while (k < pass.pointCount && IsNullCoordinate(pass.points[3 * static_cast<size_t>(k)])) ++k;
        uint32_t end = k;
        while (end < pass.pointCount && !IsNullCoordinate(pass.points[3 * static_cast<size_t>(end)])) ++end;
        if (end > k && AppendSurfacePoints(pass.points + 3 * static_cast<size_t>(k), &pass.Samples(), end - k))
            return false;
        k = end;
    }
    return true;
}

// ---- Point marks and the region's triangulation --------------------------------------------

bool MakePointMarks(RegionPass& pass) {
    const SurfaceRecord& first = pass.Samples();
    const size_t n = first.PCount;
    pass.marks.Points = static_cast<double*>(std::malloc((n ? n : 1) * 3 * sizeof(double)));
    if (!pass.marks.Points) {
        NoMemoryAlert();
        return false;
    }
    std::memcpy(pass.marks.Points, first.Points, n * 3 * sizeof(double));
    for (size_t k = 0; k < n; ++k) pass.marks.Points[3 * k + 2] = k < pass.boundaryCount ? 0.0 : 1.0;
    pass.marks.PCount = pass.marks.PointCount = first.PCount;
    return true;
}

// The first record's elevations scaled, the marks put into the triangulation's order and
// the first record triangulated.
bool TriangulateRegion(RegionPass& pass, double factor) {
    hst_grtext(GetMsg(MsgTriangulating));
    SurfaceRecord& first = pass.Samples();
    for (uint32_t k = 0; k < first.PCount; ++k) first.Points[3 * static_cast<size_t>(k) + 2] *= factor;
    RaiseFlatTop(&first);
    UpdateSurfaceExtents(&pass.marks);
    CurrentSurface = &pass.marks;
    if (CheckDuplicatePoints() != 0) return false;
    pass.marks.PCount = pass.marks.PointCount;
    CurrentSurface = &first;
    ActiveBoundary.BoundaryClip = 0;
    BuildTin();
    ReleaseMinNeighbourTable();
    return HasTin(first) && first.PCount == pass.marks.PCount;
}

// ---- The triangles kept ---------------------------------------------------------------------

// 1 when all three points are boundary samples and the triangle is flat.
int IsFlatBoundaryTriangle(const RegionPass& pass, uint32_t i, uint32_t a, uint32_t b) {
    const double* m = pass.marks.Points;
    for (uint32_t v : {i, a, b})
        if (m[3 * static_cast<size_t>(v) + 2] != 0) return 0;
    const double* p = pass.Samples().Points;
    return IsFlatTriangle(p + 3 * static_cast<size_t>(i), p + 3 * static_cast<size_t>(a), p + 3 * static_cast<size_t>(b));
}

// Keeps the triangles whose centroid lies inside the outline and that are no boundary
// sliver, in batches of RegionBatchTriangles; the others are hidden.
bool FlagRegionTriangles(RegionPass& pass) {
    SurfaceRecord& first = pass.Samples();
    if (CreateTriangleFlags(&first) != 0) return false;
    hst_grtext(GetMsg(MsgChoosing));
    InstallBoundary(pass.outline);
    const TinView tin{first.TinRunEnds, first.TinNeighbours, first.PCount};
    uint32_t t = 0, kept = 0;
    tin.ForEachTriangle([&](uint32_t i, uint32_t a, uint32_t b) {
        if (t >= first.TriangleCount) return;  // the flags hold one record per triangle
        const double* p = first.Points;
        const double centroid[3] = {(p[3 * size_t{i}] + p[3 * size_t{a}] + p[3 * size_t{b}]) / 3,
                                    (p[3 * size_t{i} + 1] + p[3 * size_t{a} + 1] + p[3 * size_t{b} + 1]) / 3, 0};
        TriangleFlags& flags = first.Own[t];
        if (PointInBoundary(centroid) && !IsFlatBoundaryTriangle(pass, i, a, b)) {
            if (kept++ % RegionBatchTriangles == 0) pass.batches.push_back({t, t + 1});
            pass.batches.back().end = t + 1;
            flags.flags |= RegionWaiting;
        } else {
            flags.flags |= RegionHidden;
        }
        ++t;
    });
    first.Flags |= SURF_HAS_OWN;
    return true;
}

// ---- Drawing ------------------------------------------------------------------------------------

// Moves the kept triangles of a batch between waiting and being drawn.
void SwapBatch(SurfaceRecord& first, const RegionPass::Batch& batch) {
    for (uint32_t t = batch.first; t < batch.end; ++t)
        if (first.Own[t].flags & (RegionWaiting | RegionDrawing)) first.Own[t].flags ^= RegionWaiting | RegionDrawing;
}

// One polyface mesh (or its vectors) per batch in the current DrawMode; false after a
// user break.
bool DrawBatches(RegionPass& pass) {
    SurfaceRecord& first = pass.Samples();
    for (const RegionPass::Batch& batch : pass.batches) {
        SwapBatch(first, batch);
        TriangleSkipMask = ~RegionDrawing;
        char style[] = "p", option[] = "N";
        DrawTin(style, option);
        SwapBatch(first, batch);
        if (hst_usrbrk()) return false;
    }
    return true;
}

// The preview and, when the user agrees, the entities.
void DrawRegion(RegionPass& pass) {
    hst_grtext(GetMsg(MsgReady));
    DrawMode = DRAW_VECTORS;
    if (AskDrawMode() == RTCAN || DrawMode == DRAW_NOTHING) return;
    if (!DrawBatches(pass) || DrawMode != DRAW_VECTORS) return;
    uint8_t entities = 0;
    if (GetYesNo(GetMsg(MsgAsEntities), GetMsg(MsgAsEntitiesDefault), &entities) != 0 || !entities) return;
    DrawMode = DRAW_ENTITIES;
    DrawBatches(pass);
}

// Steps up to the triangulated region with its kept triangles; false when the pass ends.
bool BuildRegion(RegionPass& pass, double factor) {
    if (!RegionRun.MainHasPoints || !pass.main->Points || pass.main->PCount == 0)
        AlertBox(GetMsg(MsgNoSurfacePoints), nullptr);
    else if (!CollectRegionSurfacePoints(pass))
        return false;
    if (!TriangulateOutline(pass) || hst_usrbrk()) return false;
    pass.boundaryCount = pass.Samples().Points ? pass.Samples().PCount : 0;
    if (!PrepareWorkingGrid(pass) || hst_usrbrk()) return false;
    if (pass.Separated().PCount == 0) return false;
    MarkBand(pass);
    if (hst_usrbrk()) return false;
    InstallBoundary(CapBoundary.chain);
    if (pass.gridMadeHere) {
        SampleStep = pass.step;
        dorder = border = static_cast<int16_t>(pass.request->first.order);
        CurrentSurface = pass.main;
        BuildMinNeighbourTable();
        CurrentSurface = &pass.Vertices();
    }
    const bool added = AddInteriorGridPoints(pass);
    ReleaseMinNeighbourTable();
    if (!added || hst_usrbrk()) return false;
    if (!AppendRegionPoints(pass)) return false;
    if (!pass.Samples().Points || pass.Samples().PCount == 0) {
        AlertBox(GetMsg(MsgNoRegionPoints), nullptr);  // no sample, no point, no node inside
        return false;
    }
    if (!MakePointMarks(pass) || hst_usrbrk()) return false;
    if (!TriangulateRegion(pass, factor) || hst_usrbrk()) return false;
    return FlagRegionTriangles(pass) && !hst_usrbrk();
}

}  // namespace

int BandRectangle(double d, double extend, const double* p1, const double* p2, double corners[4][2]) {
    if (!p1 || !p2 || !corners) return 1;
    const double dx = p2[0] - p1[0], dy = p2[1] - p1[1];
    const double length = std::hypot(dx, dy);
    if (!(length > 0)) return 1;
    const double ex = dx * extend / length, ey = dy * extend / length;
    const double a[2] = {p1[0] - ex, p1[1] - ey}, b[2] = {p2[0] + ex, p2[1] + ey};
    const double nx = -dy * d / length, ny = dx * d / length;
    const double out[4][2] = {{a[0] + nx, a[1] + ny}, {a[0] - nx, a[1] - ny}, {b[0] - nx, b[1] - ny}, {b[0] + nx, b[1] + ny}};
    std::memcpy(corners, out, sizeof out);
    return 0;
}

int SortQuadCorners(const double corners[4][2], const double** top, const double** bottom, const double** left,
                    const double** right) {
    if (!corners || !top || !bottom || !left || !right) return 1;
    int t = 0, b = 0;
    for (int k = 1; k < 4; ++k) {
        const double* c = corners[k];
        if (c[1] > corners[t][1] || (c[1] == corners[t][1] && c[0] > corners[t][0])) t = k;
        if (c[1] < corners[b][1] || (c[1] == corners[b][1] && c[0] < corners[b][0])) b = k;
    }
    int others[2], n = 0;
    for (int k = 0; k < 4 && n < 2; ++k)
        if (k != t && k != b) others[n++] = k;
    const bool firstLeft = corners[others[0]][0] < corners[others[1]][0];
    *top = corners[t];
    *bottom = corners[b];
    *left = corners[others[firstLeft ? 0 : 1]];
    *right = corners[others[firstLeft ? 1 : 0]];
    return 0;
}

int IsFlatTriangle(const double* p, const double* q, const double* r) {
    double s[3] = {std::hypot(q[0] - p[0], q[1] - p[1]), std::hypot(r[0] - q[0], r[1] - q[1]),
                   std::hypot(p[0] - r[0], p[1] - r[1])};
    std::sort(s, s + 3);
    return (s[0] + s[1]) * 0.995 < s[2] ? 1 : 0;
}

int CapBuildPass(SectionRequest* request, double factor) {
    if (!request || !request->first.surface) return 1;
    const PassSettings settings;
    DrawMode = DRAW_ENTITIES;
    if (request->color == 0 || request->color == 256) {
        PaintMode = PAINT_NONE;  // the faces take the user's colour
    } else {
        PaintMode = PAINT_ELEVATION;
        startcol = static_cast<int16_t>(request->color);
        ncolors = 1;
    }
    RegionPass pass(request, request->first.step);
    if (BuildRegion(pass, factor)) DrawRegion(pass);
    return 0;
}
