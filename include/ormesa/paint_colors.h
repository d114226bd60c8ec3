// Paint colours: the colour of each element of a TIN or grid display by a property of the
// terrain, as the paint state (ormesa/paint_mode.h) and the paint options choose.
//
// Element functions answer -1 (not painting: draw in the ordinary colour), 0 (leave the
// element out) or a host colour, already passed through ColorRemap. Colour numbers of the
// add-on run 1..255; a sequence from `startcol` over `ncolors` colours wraps past 255 back
// to 1, and every number is brought into 1..255 before the remap table is read.
//
// Units of the values compared with `cminv`, `cmaxv` and PaintIntervalTable, by mode:
// 1 and 7 elevation; 2 slope as rise over run; 3 slope angle in radians; 4 direction the
// face is turned to in half-turns (0 to 2, counter-clockwise from +x); 5, 6 and 8 the cosine
// of the angle between the face normal and the sight or light line.
#pragma once
#include <cstdint>

// The add-on colour number (1..255) of value v in the unit of the current mode: equal steps
// from `cminv` to `cmaxv`, or the interval table while UsePaintIntervals is set and
// 1 <= `ncolors` <= 24. Values above the range get `startcol` + `ncolors`, values at or
// below it `startcol` - 1, values in no step or interval `blnkcolor`.
int32_t ValueToColor(double v);

// Colour of the TIN triangle of the current surface whose vertices are point i and the
// points at entries k - 1 and k of its neighbour list (k >= 1, both entries in point i's
// run). Modes 5, 6 and 8 query the TIN and follow the sight line over it; `drbase` is
// restored before returning.
int32_t TriangleColor(uint32_t i, uint32_t k);

// Colour of grid node (row, col) of the current surface (0 <= row <= ny, 0 <= col <= nx),
// `node` pointing at its value in the surface's Grid: cell indices for faces, node indices
// for dots and grid-line segments; flag 2 for a segment along a column (node (row, col) to
// (row + 1, col)), 1 otherwise. 0 also for a cell without any value in elevation mode.
int32_t CellColor(int32_t row, int32_t col, const float* node, int32_t flag);

// Colour of plan point (p[0], p[1]) by the elevation of the surface PaintOtherSurfaceName
// (looked up once into PaintOtherSurface; names compare exactly); p[2] receives that
// elevation (HUGE_VAL outside that surface, which is painted `blnkcolor`). 0 when no name
// is set or no surface has it; -1 when it has neither TIN, triangle grid nor grid.
int32_t OtherSurfaceColor(double* p);
