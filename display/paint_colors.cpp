// Paint colours of TIN triangles, grid elements and points painted by another surface.
//
// A value becomes a colour number by equal steps over `cminv`..`cmaxv` or by the interval
// table; elevation and direction without `usecrange` spread over the sequence
// `startcol` .. `startcol` + `ncolors` directly. The shading modes (5 visibility, 6 light,
// 8 shadow) colour by the cosine between the face normal and the line to the eye or light,
// then follow that line over the surface: triangles with the daylight search over the TIN,
// grid elements by a march over the cells.
#include "ormesa/paint_colors.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ormesa/color_map.h"
#include "ormesa/elevation.h"
#include "ormesa/grid.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/paint_mode.h"
#include "ormesa/road_geometry.h"
#include "ormesa/surface.h"

namespace {

enum : int16_t { SOURCE_TIN = 0, SOURCE_GRID = 1, SOURCE_TGRD = 2 };

constexpr double SteepSlope = 1e10;     // slope of a face standing (almost) upright
constexpr double UprightNz = 1e-10;
constexpr double SightRaise = 0.01;     // start of a triangle's sight line over its centroid
constexpr double SightStep = 0.005;     // sight-line step over the extents' sum
constexpr double MarchStep = 0.75;      // grid march step over the smaller cell size
constexpr double LargestSpread = 1e9;   // bound of a sequence offset before it is truncated

// ---- Colour numbers -----------------------------------------------------------------------

// Any colour number into 1..255: past 255 back to 1, at or below 0 up from 255.
long WrapColor(long c) { return ((c - 1) % ColorCount + ColorCount) % ColorCount + 1; }

int32_t HostColor(long c) { return ColorRemap[WrapColor(c) - 1]; }

// startcol + trunc(ncolors x ratio), raised to startcol below it (a ratio that is not a
// number included); not wrapped.
long SequenceColor(double ratio) {
    const double spread = ncolors * ratio;
    if (!(spread >= 0)) return startcol;
    return startcol + static_cast<long>(std::min(spread, LargestSpread));
}

// The colour number of ValueToColor before wrapping.
long ValueColorNumber(double v) {
    const long s = startcol, n = ncolors;
    if (UsePaintIntervals && n >= 1 && n <= PaintIntervalRows) {
        if (v > PaintIntervalTable[0][1]) return s + n;
        if (v <= PaintIntervalTable[n - 1][0]) return s - 1;
        for (long r = 0; r < n; ++r)
            if (PaintIntervalTable[r][0] < v && v <= PaintIntervalTable[r][1]) return s + n - 1 - r;
        return blnkcolor;
    }
    if (v > cmaxv) return s + n;
    if (v <= cminv) return s - 1;
    const double step = n > 0 ? (cmaxv - cminv) / static_cast<double>(n) : 0;
    double lower = cminv;
    for (long j = 0; j < n; ++j) {
        const double upper = lower + step;
        if (lower < v && v <= upper) return s + j;
        lower = upper;
    }
    return blnkcolor;
}

// Colour number of elevation z over the extents zmin..zmax.
long ElevationColor(double z, double zmin, double zmax) {
    return usecrange ? ValueColorNumber(z) : SequenceColor((z - zmin) / (zmax - zmin));
}

// Colour number of the slope or direction modes from the normal n.
long NormalColor(int16_t mode, const double* n) {
    const double h = std::sqrt(n[0] * n[0] + n[1] * n[1]);
    if (mode == PAINT_SLOPE_PERCENT) return ValueColorNumber(std::fabs(n[2]) < UprightNz ? SteepSlope : h / n[2]);
    if (mode == PAINT_SLOPE_ANGLE) return ValueColorNumber(std::atan2(h, n[2]));
    if (n[0] == 0 && n[1] == 0) return blnkcolor;
    double d = std::atan2(n[1], n[0]) / M_PI;
    if (d < 0) d += 2;
    return usecrange ? ValueColorNumber(d) : SequenceColor(d / 2);
}

// ---- Shading ------------------------------------------------------------------------------

// Outcome of the shading colour of one element before its sight line is followed.
struct Shading {
    long color = 0;       // the answer when final, else the colour of an unblocked element
    bool final = true;    // no sight line to follow
    double line[3] = {};  // L: towards the eye (mode 5) or the light (modes 6, 8)
    double reach = 0;     // horizontal length of L
};

// The shading colour of a face with normal n and centre c: L, the side and blank rules, the
// colour by the cosine, and whether the sight line is still to be followed.
Shading ShadeFace(int16_t mode, const double* n, const double* c) {
    Shading r;
    const double* from = mode == PAINT_VISIBILITY ? c : targetpnt;
    double* l = r.line;
    for (int k = 0; k < 3; ++k) l[k] = viewpnt[k] - from[k];
    double dot = n[0] * l[0] + n[1] * l[1] + n[2] * l[2];
    r.color = blnkcolor;
    if (mode == PAINT_SHADOW) {
        if (dot > 0) return r;
        dot = -dot;
    }
    if ((mode == PAINT_LIGHT && onearth && l[2] < 0) || (mode == PAINT_VISIBILITY && dot < 0) || dot == 0) return r;
    long color = startcol;
    if (ncolors > 1) {
        const double n2 = n[0] * n[0] + n[1] * n[1] + n[2] * n[2], l2 = l[0] * l[0] + l[1] * l[1] + l[2] * l[2];
        const double cosine = dot / std::sqrt(n2 * l2);
        if (usecrange) {
            color = ValueColorNumber(cosine);
            if (color < startcol || color > startcol + ncolors) color = blnkcolor;
        } else {
            color = startcol + static_cast<long>(std::trunc(ncolors * cosine));
            if (color < startcol) color = blnkcolor;
        }
    }
    r.reach = std::sqrt(l[0] * l[0] + l[1] * l[1]);
    if (r.reach == 0) {
        r.color = mode == PAINT_SHADOW ? blnkcolor : color;
        return r;
    }
    r.color = color;
    r.final = false;
    return r;
}

// The answer of a followed sight line: lit or seen faces keep their colour in modes 5 and 6;
// in mode 8 only the blocked ones do.
long SightColor(int16_t mode, bool blocked, long color) {
    const bool keep = mode == PAINT_SHADOW ? blocked : !blocked;
    return keep ? color : blnkcolor;
}

// Whether the meeting point m lies short of the eye or light along L (so that it blocks).
bool ShortOfSource(const double* m, const double* l) {
    const int k = l[0] != 0 ? 0 : 1;
    const double ahead = viewpnt[k] - m[k];
    return !((l[k] < 0 && ahead >= 0) || (l[k] > 0 && ahead <= 0));
}

// Keeps `drbase`, `meshbase` and CurrentSurface as they were on entry, whatever way a colour
// function leaves.
struct QueryStateGuard {
    int16_t source = drbase;
    double base = meshbase;
    SurfaceRecord* surface = CurrentSurface;
    ~QueryStateGuard() {
        drbase = source;
        meshbase = base;
        CurrentSurface = surface;
    }
};

// Whether the sight line from the triangle's centroid c meets the TIN before the eye or light.
bool TriangleSightBlocked(const double* c, const Shading& s) {
    const double* e = CurrentSurface->Pextents;
    const double start[3] = {c[0], c[1], c[2] + SightRaise * std::fabs(c[2])};
    const double* l = s.line;
    double meet[3];
    const int set = l[2] >= 0 ? SLOPE_SET_UP : SLOPE_SET_DOWN;
    const double rise = std::fabs(l[2]) / s.reach;
    const double step = SightStep * ((e[3] - e[0]) + (e[4] - e[1]));
    if (!DistanceToSurfaceEdge(start, l[0] / s.reach, l[1] / s.reach, rise, rise, meet, set, step)) return false;
    return ShortOfSource(meet, l);
}

// ---- Grid cells ---------------------------------------------------------------------------

// The grid of the current surface as the cell functions read it.
struct GridView {
    const float* values;
    int32_t nx, ny;
    double csx, csy, x0, y0;

    const float* At(int32_t row, int32_t col) const {
        return values + static_cast<size_t>(row) * static_cast<size_t>(nx + 1) + static_cast<size_t>(col);
    }
    double CentreX(int32_t col) const { return (col + 0.5) * csx + x0; }
    double CentreY(int32_t row) const { return (row + 0.5) * csy + y0; }
};

GridView CurrentGrid() {
    const SurfaceRecord* s = CurrentSurface;
    return {s->Grid, s->CCount[0], s->CCount[1], s->CSize[0], s->CSize[1], s->Gextents[0], s->Gextents[1]};
}

// Whether the line from p along l (horizontal length `reach`) passes under the grid surface
// before it reaches the eye or light or leaves the grid.
bool CellSightBlocked(const GridView& g, double* p, const double* l, double reach) {
    const double s = MarchStep * std::min(g.csx, g.csy);
    if (!(s > 0)) return false;
    const double t = s / reach;
    for (double r = reach;;) {
        for (int k = 0; k < 3; ++k) p[k] += t * l[k];
        const int32_t row = FloorToInt((p[1] - g.y0) / g.csy), col = FloorToInt((p[0] - g.x0) / g.csx);
        r -= s;
        if (r < 0) return false;
        if (row < 0 || row >= g.ny || col < 0 || col >= g.nx) return false;
        const float* q = g.At(row, col);
        const float* above = q + g.nx + 1;
        if (IsGridNull(q[0]) || IsGridNull(q[1]) || IsGridNull(above[0]) || IsGridNull(above[1])) return false;
        const double a = q[0], b = q[1], d = above[0], e = above[1];
        const double u = (p[0] - col * g.csx - g.x0) / g.csx, w = (p[1] - row * g.csy - g.y0) / g.csy;
        if (a + (b - a) * u + ((d - a) + (a - b - d + e) * u) * w > p[2]) return true;
    }
}

// Surface record of the name mode 7 paints against: "." (and any name starting with it) the
// working surface, otherwise the first record whose name is exactly equal.
SurfaceRecord* FindOtherSurface(const char* name) {
    if (name[0] == '.') return &WorkingSurface;
    for (SurfaceRecord* s = &WorkingSurface; s; s = s->Next)
        if (s->Name && std::strcmp(s->Name, name) == 0) return s;
    return nullptr;
}

}  // namespace

int32_t ValueToColor(double v) { return static_cast<int32_t>(WrapColor(ValueColorNumber(v))); }

int32_t OtherSurfaceColor(double* p) {
    if (!PaintOtherSurface) {
        if (!PaintOtherSurfaceName) return 0;
        PaintOtherSurface = FindOtherSurface(PaintOtherSurfaceName);
        if (!PaintOtherSurface) return 0;
    }
    SurfaceRecord* other = PaintOtherSurface;
    int16_t source;
    const double* zSpan;  // z min at [2], z max at [5]
    if (other->TinRunEnds && other->TinNeighbours) {
        source = SOURCE_TIN, zSpan = other->Pextents;
    } else if (other->Tgrd) {
        source = SOURCE_TGRD, zSpan = other->Tgrd->Pextents;
    } else if (other->Grid) {
        source = SOURCE_GRID, zSpan = other->Gextents;
    } else {
        return -1;
    }
    {
        QueryStateGuard keep;
        CurrentSurface = other;
        meshbase = HUGE_VAL;
        drbase = source;
        SurfaceZ(p);
    }
    return HostColor(p[2] == HUGE_VAL ? blnkcolor : ElevationColor(p[2], zSpan[2], zSpan[5]));
}

int32_t TriangleColor(uint32_t i, uint32_t k) {
    const int16_t mode = PaintMode;
    if (mode == PAINT_NONE) return -1;
    if (mode < PAINT_NONE || mode > PAINT_SHADOW) return 0;
    const SurfaceRecord* s = CurrentSurface;
    const double* a = s->Points + 3 * static_cast<size_t>(i);
    const double* b = s->Points + 3 * static_cast<size_t>(s->TinNeighbours[k - 1]);
    const double* c = s->Points + 3 * static_cast<size_t>(s->TinNeighbours[k]);
    double centre[3];
    for (int m = 0; m < 3; ++m) centre[m] = (a[m] + b[m] + c[m]) / 3;
    if (mode == PAINT_OTHER_SURFACE) {
        centre[2] = 0;
        return OtherSurfaceColor(centre);
    }
    if (mode == PAINT_ELEVATION) return HostColor(ElevationColor(centre[2], s->Pextents[2], s->Pextents[5]));
    // n = (B - A) x (C - A)
    const double n[3] = {(b[1] - a[1]) * (c[2] - a[2]) - (c[1] - a[1]) * (b[2] - a[2]),
                         (b[2] - a[2]) * (c[0] - a[0]) - (b[0] - a[0]) * (c[2] - a[2]),
                         (b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1])};
    if (mode <= PAINT_DIRECTION) return HostColor(NormalColor(mode, n));
    QueryStateGuard keep;
    drbase = SOURCE_TIN;
    SurfaceZ(centre);
    const Shading shade = ShadeFace(mode, n, centre);
    if (shade.final) return HostColor(shade.color);
    return HostColor(SightColor(mode, TriangleSightBlocked(centre, shade), shade.color));
}

int32_t CellColor(int32_t row, int32_t col, const float* node, int32_t flag) {
    const int16_t mode = PaintMode;
    if (mode == PAINT_NONE) return -1;
    const GridView g = CurrentGrid();
    if (mode == PAINT_OTHER_SURFACE) {
        double p[3] = {g.CentreX(col), g.CentreY(row), 0};
        return OtherSurfaceColor(p);
    }
    const SurfaceRecord* s = CurrentSurface;
    if (s->Gextents[5] - s->Gextents[2] <= 0) return HostColor(startcol);
    if (mode < PAINT_NONE || mode > PAINT_SHADOW) return 0;

    // The cell the element takes its corners from: the last node row and column take the
    // last cell, and a blank corner above or to the right moves to the cell below or left.
    const size_t width = static_cast<size_t>(g.nx) + 1;
    while (row > 0 && row >= g.ny) --row, node -= width;
    while (col > 0 && col >= g.nx) --col, --node;
    if (row > 0 && (IsGridNull(node[width]) || (IsGridNull(node[width + 1]) && flag == 1)))
        node -= width;
    else if (col > 0 && (IsGridNull(node[1]) || IsGridNull(node[width + 1])))
        --node;
    const float corner[4] = {node[0], node[1], node[width], node[width + 1]};  // a, b, d, e

    if (mode == PAINT_ELEVATION) {
        double sum = 0;
        int count = 0;
        for (float v : corner)
            if (!IsGridNull(v)) sum += v, ++count;
        if (count == 0) return 0;
        return HostColor(ElevationColor(sum / count, s->Gextents[2], s->Gextents[5]));
    }
    const double a = corner[0], b = corner[1], d = corner[2], e = corner[3];
    const double n[3] = {(a - b + d - e) * g.csy, (a + b - d - e) * g.csx, 2 * g.csx * g.csy};
    if (mode <= PAINT_DIRECTION) return HostColor(NormalColor(mode, n));
    double p[3] = {g.CentreX(col), g.CentreY(row), (a + b + d + e) / 4};
    const Shading shade = ShadeFace(mode, n, p);
    if (shade.final) return HostColor(shade.color);
    return HostColor(SightColor(mode, CellSightBlocked(g, p, shade.line, shade.reach), shade.color));
}
