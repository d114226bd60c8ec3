// Grid geometry: how the grid of a surface is sized from the window and cell options,
// where its lattice is placed, and the cache of node coordinates.
//
// Cell and node counts are worked out in double precision and checked against
// kMaxGridNodes before anything is converted to an integer, so that a tiny cell size or a
// large cell limit is refused instead of wrapping.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ormesa/contours.h"
#include "ormesa/grid.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"

int32_t GridCols = 0;
int32_t GridRows = 0;
GridNodeCache GridNodes;

namespace {

constexpr int MsgNoGridMemory = 50;     // "%ld" nodes
constexpr int MsgEmptyWindow = 1610;    // the window has no width or no height

// The lattice being sized: window, counts (as doubles until checked), cell sizes, origin
// and far corner.
struct Lattice {
    double x1, y1, x2, y2;
    double nx, ny;
    double cx, cy;
    double xmin, ymin, xmax, ymax;
};

// A count truncated toward zero and raised to at least 2 (also for NaN and negatives).
double AtLeastTwo(double v) {
    v = std::trunc(v);
    return v >= 2 ? v : 2;
}

// The window: the option `window` in mode 1, else the surface's point extents.
void TakeWindow(const SurfaceRecord* s, Lattice& g) {
    if (window.mode == 1) {
        g.x1 = window.corner[0][0], g.y1 = window.corner[0][1];
        g.x2 = window.corner[2][0], g.y2 = window.corner[2][1];
    } else {
        g.x1 = s->Pextents[0], g.y1 = s->Pextents[1];
        g.x2 = s->Pextents[3], g.y2 = s->Pextents[4];
    }
}

// Pinned placement on one axis: the lattice starts at the pin plus a whole number of cells
// (the ceiling or floor toward the window), and loses its last cell once when it would pass
// the window's far side.
void PinAxis(double lo, double hi, double pin, double cell, double& count, double& first, double& last) {
    double k = 0;
    if (lo < pin) k = std::floor((lo - pin) / cell);
    else if (lo > pin) k = std::ceil((lo - pin) / cell);
    first = pin + k * cell;
    last = first + count * cell;
    if (last > hi && count > 2) {
        count -= 1;
        last -= cell;
    }
}

void PinLattice(Lattice& g) {
    PinAxis(g.x1, g.x2, pingrid[0], g.cx, g.nx, g.xmin, g.xmax);
    PinAxis(g.y1, g.y2, pingrid[1], g.cy, g.ny, g.ymin, g.ymax);
}

// Fixed cell size: whole cells in the window (at least 2), centred or pinned.
void SizeFixed(Lattice& g) {
    const double w = g.x2 - g.x1, h = g.y2 - g.y1;
    g.cx = cellsize[0];
    g.cy = cellsize[1] > 0 ? cellsize[1] : g.cx;
    g.nx = AtLeastTwo(w / g.cx);
    g.ny = AtLeastTwo(h / g.cy);
    if (usegreg) return PinLattice(g);
    g.xmin = g.x1 + (w - g.nx * g.cx) / 2;
    g.ymin = g.y1 + (h - g.ny * g.cy) / 2;
    g.xmax = g.xmin + g.nx * g.cx;
    g.ymax = g.ymin + g.ny * g.cy;
}

// Automatic size: given counts, or a wanted number of cells split in the window's
// proportion; the lattice covers the window exactly unless pinned.
void SizeAuto(const SurfaceRecord* s, Lattice& g) {
    const double w = g.x2 - g.x1, h = g.y2 - g.y1;
    g.nx = cellcnt[0];
    g.ny = cellcnt[1];
    if (g.nx < 1) {
        double a = static_cast<double>(s->PCount) * cellfac;
        if (cellmin > a) a = cellmin;
        if (cellmax < a) a = cellmax;
        g.nx = AtLeastTwo(std::sqrt(a * w / h) + 0.51);
        g.ny = std::trunc(a / g.nx + 0.51);
        if (!(g.ny >= 2)) {
            g.ny = 2;
            g.nx = AtLeastTwo(a * 0.5 + 0.5);
        }
    }
    if (g.nx == 1) g.nx = 2;
    if (g.ny < 1) g.ny = std::trunc(g.nx * h / w + 0.4999);
    if (!(g.ny >= 2)) g.ny = 2;
    g.cx = w / g.nx;
    g.cy = h / g.ny;
    if (usegreg) return PinLattice(g);
    g.xmin = g.x1, g.ymin = g.y1, g.xmax = g.x2, g.ymax = g.y2;
}

// A window that cells cannot be sized from: a side that is not finite, or, for automatic
// sizing, a side of no positive length.
bool EmptyWindow(const Lattice& g, bool fixed) {
    const double w = g.x2 - g.x1, h = g.y2 - g.y1;
    if (!std::isfinite(w) || !std::isfinite(h)) return true;
    return !fixed && !(w > 0 && h > 0);
}

void StoreGeometry(SurfaceRecord* s, const Lattice& g) {
    s->CCount[0] = static_cast<int32_t>(g.nx);
    s->CCount[1] = static_cast<int32_t>(g.ny);
    s->CSize[0] = g.cx;
    s->CSize[1] = g.cy;
    s->Gextents[0] = g.xmin, s->Gextents[1] = g.ymin;
    s->Gextents[3] = g.xmax, s->Gextents[4] = g.ymax;
}

// Reports a grid that cannot be had, with its node count (clamped to the range of long).
void ReportNodeCount(double nodes) {
    const double most = 9.2e18;
    PrintMsg(MsgNoGridMemory, static_cast<long>(nodes < most ? nodes : most));
}

// Sizes and places the lattice of surface `s` and sets GridCols and GridRows. GRID_READY,
// or GRID_EMPTY_WINDOW / GRID_TOO_LARGE after their message.
int SizeLattice(const SurfaceRecord* s, Lattice& g) {
    TakeWindow(s, g);
    const bool fixed = cellsize[0] != 0;
    if (EmptyWindow(g, fixed)) {
        PrintMsg(MsgEmptyWindow);
        return GRID_EMPTY_WINDOW;
    }
    if (fixed) SizeFixed(g);
    else SizeAuto(s, g);
    const double nodes = (g.nx + 1) * (g.ny + 1);
    if (!(nodes <= static_cast<double>(kMaxGridNodes))) {
        ReportNodeCount(nodes);
        return GRID_TOO_LARGE;
    }
    GridCols = static_cast<int32_t>(g.nx) + 1;
    GridRows = static_cast<int32_t>(g.ny) + 1;
    return GRID_READY;
}

}  // namespace

int SizeGridLattice(const SurfaceRecord* source, SurfaceRecord* target) {
    Lattice g{};
    const int sized = SizeLattice(source, g);
    if (sized == GRID_READY) StoreGeometry(target, g);
    return sized;
}

void MarkGridStatsStale(SurfaceRecord* s) {
    if (!s->Stats) return;
    const float zero = 0;
    std::memcpy(reinterpret_cast<unsigned char*>(s->Stats) + 8 * sizeof(float), &zero, sizeof zero);
}

int SetupGrid() {
    SurfaceRecord* s = CurrentSurface;
    std::free(Contours.ContourCellFlags);  // cell flags of the grid being replaced
    Contours.ContourCellFlags = nullptr;
    std::free(s->Grid);
    s->Grid = nullptr;
    s->CCount[0] = s->CCount[1] = 0;
    s->Flags |= SURF_MODIFIED;
    Lattice g{};
    if (const int sized = SizeLattice(s, g); sized != GRID_READY) return sized;
    const double nodes = static_cast<double>(GridCols) * GridRows;
    MarkGridStatsStale(s);
    s->Grid = static_cast<float*>(std::malloc(static_cast<size_t>(nodes) * sizeof(float)));
    if (!s->Grid) {
        ReportNodeCount(nodes);
        return GRID_NO_MEMORY;
    }
    StoreGeometry(s, g);
    return GRID_READY;
}

void ReleaseGridNodeCoords() {
    std::free(GridNodes.x);
    GridNodes = GridNodeCache{};
}

double* GridNodeCoords() {
    const SurfaceRecord* s = CurrentSurface;
    GridNodeCache& c = GridNodes;
    const int32_t nx = s->CCount[0], ny = s->CCount[1];
    if (c.x && nx <= c.nx && ny <= c.ny && s->Gextents[0] == c.xmin && s->Gextents[1] == c.ymin &&
        s->CSize[0] == c.cx && s->CSize[1] == c.cy)
        return c.x;
    std::free(c.x);
    c = GridNodeCache{};
    if (nx < 0 || ny < 0) return nullptr;
    double* x = static_cast<double*>(std::malloc((static_cast<size_t>(nx) + static_cast<size_t>(ny) + 2) * sizeof(double)));
    if (!x) return nullptr;
    c = GridNodeCache{x, nx, ny, s->CSize[0], s->CSize[1], s->Gextents[0], s->Gextents[1]};
    double* y = x + nx + 1;
    x[0] = s->Gextents[0];
    for (int32_t i = 1; i < nx; ++i) x[i] = i * c.cx + x[0];
    x[nx] = s->Gextents[3];
    y[0] = s->Gextents[1];
    for (int32_t j = 1; j < ny; ++j) y[j] = j * c.cy + y[0];
    y[ny] = s->Gextents[4];
    return x;
}

double* WalkGridNodeCoords() {
    GridCols = CurrentSurface->CCount[0] + 1;
    GridRows = CurrentSurface->CCount[1] + 1;
    double* x = GridNodeCoords();
    if (!x) ReportNoMemory();
    return x;
}
