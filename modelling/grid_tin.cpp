// Gridding: the one entry that gives a surface its regular grid, by kriging, a trend
// surface or, by default, interpolation inside the TIN triangles.
//
// Interpolation visits the triangles in listing order (ascending highest vertex, then
// slot); each one tests the nodes of its plan bounding box, widened by a sixteenth of a
// cell below and about one cell above, and fills those it contains that hold no value yet.
// Rows are set blank only when a triangle first reaches them, so that a run broken off by
// the user has initialised no more rows than it reached.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "host/hst.h"
#include "ormesa/derivs.h"
#include "ormesa/grid.h"
#include "ormesa/import.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/tin.h"

void (*KrigeGridMethod)() = nullptr;
void (*TrendGridMethod)() = nullptr;

namespace {

constexpr int MsgGridMade = 51;   // "%d" x "%d" cells
constexpr int MsgGridSize = 61;   // "%d" x "%d" cells, status line

// One interpolation run: the surface, its lattice and the rows initialised so far.
struct GridRun {
    SurfaceRecord* s;
    const double* x;  // column x values
    const double* y;  // row y values
    int32_t nx, ny;
    int32_t rowsDone = 0;
    long computed = 0;
};

// A fractional node index truncated toward zero, clamped in double first to [-2, hi + 2]
// so that the conversion is defined (a value that is not a number gives -2).
int32_t Truncated(double v, int32_t hi) {
    if (!(v > -2)) v = -2;
    else if (v > hi + 2.0) v = hi + 2.0;
    return static_cast<int32_t>(v);
}

void BlankRows(GridRun& g, int32_t upTo) {
    const size_t cols = static_cast<size_t>(g.nx) + 1;
    float* grid = g.s->Grid;
    for (size_t n = static_cast<size_t>(g.rowsDone) * cols; n < (static_cast<size_t>(upTo) + 1) * cols; ++n)
        grid[n] = GridNull;
    g.rowsDone = upTo + 1;
}

// The nodes of the triangle (i, entry k - 1, entry k) that it contains and that hold no
// value yet.
void GridTriangle(GridRun& g, uint32_t i, uint32_t k) {
    const SurfaceRecord* s = g.s;
    const double* p[3] = {s->Points + 3 * size_t(i), s->Points + 3 * size_t(s->TinNeighbours[k - 1]),
                          s->Points + 3 * size_t(s->TinNeighbours[k])};
    const double xlo = std::fmin(p[0][0], std::fmin(p[1][0], p[2][0]));
    const double xhi = std::fmax(p[0][0], std::fmax(p[1][0], p[2][0]));
    const double ylo = std::fmin(p[0][1], std::fmin(p[1][1], p[2][1]));
    const double yhi = std::fmax(p[0][1], std::fmax(p[1][1], p[2][1]));
    const double ox = s->Gextents[0], oy = s->Gextents[1], cx = s->CSize[0], cy = s->CSize[1];
    const int32_t c0 = std::max(0, Truncated((xlo - ox) / cx - 0.0625, g.nx));
    const int32_t c1 = std::min(g.nx, Truncated((xhi - ox) / cx + 1.0625, g.nx));
    const int32_t r0 = std::max(0, Truncated((ylo - oy) / cy - 0.0625, g.ny));
    const int32_t r1 = std::min(g.ny, Truncated((yhi - oy) / cy + 1.0625, g.ny));
    float* grid = g.s->Grid;
    for (int32_t r = r0; r <= r1; ++r) {
        if (r >= g.rowsDone) BlankRows(g, r);
        float* row = grid + static_cast<size_t>(r) * (static_cast<size_t>(g.nx) + 1);
        for (int32_t c = c0; c <= c1; ++c) {
            const double q[2] = {g.x[c], g.y[r]};
            if (!IsGridNull(row[c]) || !PointInTriangle(i, k, q)) continue;
            row[c] = static_cast<float>(TriangleInterpZ());
            ProgressTick(++g.computed);
        }
    }
}

// After a user break: no grid when at most two rows were initialised, else the grid keeps
// those rows and its far y edge follows the shortened lattice.
void KeepInitialisedRows(GridRun& g) {
    SurfaceRecord* s = g.s;
    if (g.rowsDone <= 2) {
        std::free(s->Grid);
        s->Grid = nullptr;
        s->CCount[0] = s->CCount[1] = 0;
        return;
    }
    s->CCount[1] = g.ny = g.rowsDone - 1;
    s->Gextents[4] = s->Gextents[1] + g.ny * s->CSize[1];
    GridRows = g.rowsDone;
    const size_t bytes = static_cast<size_t>(g.rowsDone) * (static_cast<size_t>(g.nx) + 1) * sizeof(float);
    if (void* shorter = std::realloc(s->Grid, bytes)) s->Grid = static_cast<float*>(shorter);
}

// Interpolation inside the TIN triangles.
void InterpolateGrid(SurfaceRecord* s) {
    if (!s->TinRunEnds) BuildTin();
    if (!s->TinRunEnds || !s->TinNeighbours) return;
    if (SetupGrid() != GRID_READY) {
        if (!s->Grid) ReportNoMemory();
        return;
    }
    if (!s->Deriv) ComputeDerivatives();
    ShowGridSize();
    if (verbose) {
        ProgressInterval = 100;
        ProgressCountdown = 1;
    }
    const double* x = GridNodeCoords();
    if (!x) {
        std::free(s->Grid);
        s->Grid = nullptr;
        s->CCount[0] = s->CCount[1] = 0;
        return ReportNoMemory();
    }
    GridRun g{s, x, GridNodeY(), s->CCount[0], s->CCount[1]};
    const TinView tin{s->TinRunEnds, s->TinNeighbours, s->PCount};
    for (uint32_t i = 0; i < s->PCount; ++i) {
        for (uint32_t k = tin.RunBegin(i) + 1; k < tin.RunEnd(i); ++k) GridTriangle(g, i, k);
        if (hst_usrbrk()) {
            KeepInitialisedRows(g);
            break;
        }
    }
    if (s->Grid && g.rowsDone <= g.ny) BlankRows(g, g.ny);
    if (verbose) {
        ProgressDone(g.computed);
        hst_grtext("");
    }
    if (!s->Grid) return;
    MarkGridStatsStale(s);
    UpdateSurfaceExtents(s);
    s->Flags |= SURF_GRID_TIN;
    if (verbose) PrintMsg(MsgGridMade, s->CCount[0], s->CCount[1]);
}

}  // namespace

void ShowGridSize() {
    if (verbose) hst_grtext(FormatMsg(MsgGridSize, CurrentSurface->CCount[0], CurrentSurface->CCount[1]).c_str());
}

void GridSurface() {
    SurfaceRecord* s = CurrentSurface;
    s->Flags &= ~(SURF_GRID_KRIGING | SURF_GRID_TREND | SURF_GRID_NO_TIN);
    struct Method {
        int16_t code;
        void (*run)();
        uint32_t flags;
    };
    const Method others[] = {{2, KrigeGridMethod, SURF_GRID_KRIGING | SURF_GRID_NO_TIN},
                             {3, TrendGridMethod, SURF_GRID_TREND | SURF_GRID_NO_TIN}};
    for (const Method& m : others) {
        if (gmethod != m.code) continue;
        if (!m.run) return;
        m.run();
        if (s->Grid) s->Flags |= m.flags;
        return;
    }
    InterpolateGrid(s);
}
