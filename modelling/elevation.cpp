// Elevation queries: the search of the TIN from a proportional guess in the y-sorted
// points, the interpolation orders of the regular grid, and the choice of source.
//
// The TIN search starts at the first point whose y is not below the query's and tests, from
// there up, the triangles listed at each point (every triangle is listed at its highest
// vertex), skipping points whose lowest neighbour lies above the query; the first triangle
// that holds the query wins. A TIN queried often gets a bucket grid (tin_locator.cpp) that
// finds the same triangle directly.
#include <cstdlib>

#include "ormesa/derivs.h"
#include "ormesa/elevation.h"
#include "ormesa/extrapolate.h"
#include "ormesa/grid.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/tin.h"

MinNeighbourState MinNeighbourTable;
int16_t LastZFromGrid = 0;

namespace {

void DiscardMinNeighbourTable() {
    std::free(MinNeighbourTable.table);
    MinNeighbourTable = MinNeighbourState{};
}

// The caches of the current surface: the neighbour table and the grid's node coordinates.
void DiscardSurfaceCaches() {
    DiscardMinNeighbourTable();
    ReleaseTinLocators();
    ReleaseGridNodeCoords();
}

[[maybe_unused]] const bool Installed = (ReleaseSurfaceCaches = DiscardSurfaceCaches, true);

bool TableFits(const SurfaceRecord* s) {
    const MinNeighbourState& t = MinNeighbourTable;
    return t.table && t.owner == s && t.runEnds == s->TinRunEnds && t.pointCount == s->PCount;
}

double PointY(const SurfaceRecord* s, uint32_t i) { return s->Points[3 * static_cast<size_t>(i) + 1]; }

// Whether q lies in the points' y range as the search takes it.
bool InSearchRange(const SurfaceRecord* s, const double* q) {
    const uint32_t n = s->PCount;
    const double ymin = s->Pextents[1], ymax = s->Pextents[4];
    const double guess = (q[1] - ymin) / (ymax - ymin) * (n - 1);
    return guess >= 0 && guess <= n - 1;
}

// The point from which the scan starts: the first point whose y is not below q's (point 0
// excepted, the last point when none is).
uint32_t SearchStart(const SurfaceRecord* s, const double* q) {
    const uint32_t n = s->PCount;
    uint32_t lo = 1, hi = n - 1;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (PointY(s, mid) < q[1]) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

// Grid node value, row r and column c.
struct GridCell {
    const float* grid;
    int32_t nx, ny;
    float At(int32_t r, int32_t c) const { return grid[static_cast<size_t>(r) * (nx + 1) + c]; }
    // Whether node (r, c) lies in the grid and holds a value.
    bool Has(int32_t r, int32_t c) const { return r >= 0 && r <= ny && c >= 0 && c <= nx && !IsGridNull(At(r, c)); }
};

// Slope per cell width at a cell corner: half the central difference across the corner
// when the outer node exists, else the difference along the cell side.
double Slope(const GridCell& g, int32_t r, int32_t c, double inner, double corner, double side) {
    return g.Has(r, c) ? (inner - g.At(r, c)) / 2 : side - corner;
}

// Corner values and slopes of the cell and its interpolation of order 2 to 4 at (u, v).
double SmoothCell(const GridCell& g, int32_t r, int32_t c, double u, double v) {
    const double A = g.At(r, c), B = g.At(r, c + 1), C = g.At(r + 1, c), D = g.At(r + 1, c + 1);
    const double sAx = Slope(g, r, c - 1, B, A, B), sBx = -Slope(g, r, c + 2, A, B, A);
    const double sCx = Slope(g, r + 1, c - 1, D, C, D), sDx = -Slope(g, r + 1, c + 2, C, D, C);
    const double sAy = Slope(g, r - 1, c, C, A, C), sCy = -Slope(g, r + 2, c, A, C, A);
    const double sBy = Slope(g, r - 1, c + 1, D, B, D), sDy = -Slope(g, r + 2, c + 1, B, D, B);
    const double E = A - B - C + D;
    if (drorder == 2) {
        const double t = 2.0 / 3.0;
        return A + ((B - A) + t * (sAx - sBx)) * u + ((C - A) + t * (sAy - sCy)) * v +
               (E + t * (sBx + sBy + sCx + sCy - sAx - sAy - sDx - sDy)) * u * v + t * (sBx - sAx) * u * u +
               t * (sCy - sAy) * v * v + t * (sAx - sBx - sCx + sDx) * u * u * v +
               t * (sAy - sBy - sCy + sDy) * u * v * v;
    }
    const double u2 = u * u, v2 = v * v;
    return A + sAx * u + sAy * v + (B + C - A - D - sAx - sAy + sBy + sCx) * u * v +
           (3 * (B - A) - 2 * sAx - sBx) * u2 + (3 * (C - A) - 2 * sAy - sCy) * v2 +
           (2 * (A - B) + sAx + sBx) * u2 * u + (2 * (A - C) + sAy + sCy) * v2 * v +
           (3 * E + 2 * sAx + sBx - 2 * sCx - sDx) * u2 * v + (3 * E + 2 * sAy - 2 * sBy + sCy - sDy) * u * v2 +
           (-2 * E - sAx - sBx + sCx + sDx) * u2 * u * v + (-2 * E - sAy + sBy - sCy + sDy) * u * v2 * v;
}

}  // namespace

void BuildMinNeighbourTable() {
    DiscardMinNeighbourTable();
    const SurfaceRecord* s = CurrentSurface;
    if (!s->TinRunEnds || s->PCount == 0) return;
    const TinView tin{s->TinRunEnds, s->TinNeighbours, s->PCount};
    uint32_t* table = static_cast<uint32_t*>(std::malloc(static_cast<size_t>(s->PCount) * sizeof(uint32_t)));
    if (!table) return;
    for (uint32_t i = 0; i < s->PCount; ++i) {
        uint32_t lowest = s->PCount - 1;
        for (uint32_t k = tin.RunBegin(i); k < tin.RunEnd(i); ++k)
            if (tin.Entry(k) < lowest) lowest = tin.Entry(k);
        table[i] = lowest;
    }
    MinNeighbourTable = MinNeighbourState{table, s, s->TinRunEnds, s->PCount};
}

bool FindTinTriangle(const double* q, uint32_t* run, uint32_t* slot) {
    const SurfaceRecord* s = CurrentSurface;
    if (!s->TinRunEnds || !s->TinNeighbours || !s->Points || s->PCount < 3) return false;
    if (!TableFits(s)) BuildMinNeighbourTable();
    if (!(q[0] >= s->Pextents[0] && q[0] <= s->Pextents[3])) return false;
    if (!InSearchRange(s, q)) return false;
    const uint32_t* table = MinNeighbourTable.table;
    const int located = LocateTinTriangle(q, table, run, slot);
    if (located >= 0) return located == 1;
    const TinView tin{s->TinRunEnds, s->TinNeighbours, s->PCount};
    for (uint32_t k = SearchStart(s, q); k < s->PCount; ++k) {
        const uint32_t begin = tin.RunBegin(k), end = tin.RunEnd(k);
        if (end - begin < 2 || (table && PointY(s, table[k]) > q[1])) continue;
        for (uint32_t j = end - 1; j > begin; --j) {
            if (!PointInTriangle(k, j, q)) continue;
            if (run) *run = k;
            if (slot) *slot = j;
            return true;
        }
    }
    return false;
}

bool TinElevation(double* point) {
    if (!CurrentSurface->TinRunEnds) return false;
    LastZFromGrid = 0;
    if (!FindTinTriangle(point, nullptr, nullptr)) return false;
    point[2] = TriangleInterpZ();
    return true;
}

bool GridElevation(double* point) {
    const SurfaceRecord* s = CurrentSurface;
    LastZFromGrid = 1;
    const GridCell g{s->Grid, s->CCount[0], s->CCount[1]};
    if (!g.grid || g.nx < 1 || g.ny < 1) return false;
    const double* e = s->Gextents;
    if (!(point[0] >= e[0] && point[0] <= e[3] && point[1] >= e[1] && point[1] <= e[4])) return false;
    const double tx = (point[0] - e[0]) / s->CSize[0], ty = (point[1] - e[1]) / s->CSize[1];
    if (drorder == 0) {
        const int32_t r = static_cast<int32_t>(ty + 0.5), c = static_cast<int32_t>(tx + 0.5);
        if (!g.Has(r, c)) return false;
        point[2] = g.At(r, c);
        return true;
    }
    if (drorder < 0 || drorder > 4) return false;
    int32_t r = static_cast<int32_t>(ty), c = static_cast<int32_t>(tx);
    if (r > g.ny - 1) r = g.ny - 1;
    if (c > g.nx - 1) c = g.nx - 1;
    if (!g.Has(r, c) || !g.Has(r, c + 1) || !g.Has(r + 1, c) || !g.Has(r + 1, c + 1)) return false;
    const double u = tx - c, v = ty - r;
    if (drorder > 1) {
        point[2] = SmoothCell(g, r, c, u, v);
        return true;
    }
    const double A = g.At(r, c), B = g.At(r, c + 1), C = g.At(r + 1, c), D = g.At(r + 1, c + 1);
    point[2] = A + (B - A) * u + (C - A) * v + (A - B - C + D) * u * v;
    return true;
}

bool SurfaceZ(double* point) {
    if (EditionFlags & kEditionExtrapolating) return ExtrapolateZ(point);
    point[2] = meshbase;
    if (drbase == 2) {
        SurfaceRecord* surface = CurrentSurface;
        if (!surface->Tgrd) return false;
        const int16_t order = dorder;
        CurrentSurface = surface->Tgrd;
        dorder = 0;
        const bool found = TinElevation(point);
        dorder = order;
        CurrentSurface = surface;
        return found;
    }
    if (drbase == 1) return GridElevation(point);
    return TinElevation(point);
}
