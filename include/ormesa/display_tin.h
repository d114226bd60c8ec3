// Preparing a surface's TIN for display and a polygon as a boundary, shared by the TIN
// display command and the section graphs, and the keyword help of the add-on's help file.
#pragma once
#include <cstdint>

#include "ormesa/boundary.h"

struct SurfaceRecord;

// The interpolation order with which a surface is triangulated for display: the option
// `dorder` (the surface is not looked at).
int16_t DisplayTinOrder(const SurfaceRecord* surface);

// Gives `surface` a TIN for display, with the options `dorder` and `border` at `order` during
// the build (both are put back afterwards), and sets *shown to the record that holds it:
//  - without `fromGrid`, the surface itself, triangulated from its points (1 without points);
//  - with `fromGrid`, a TIN over the grid's non-null nodes (1 without a grid). A surface
//    without points of its own takes the nodes as its points and holds the TIN itself; a
//    surface with points keeps them untouched and *shown is a new temporary record holding
//    the nodes and their TIN, which the caller releases with FreeDisplayTinRecord.
// A flat point set gets its z maximum raised (x 1.125, or 1.0 at 0) before the build.
// Returns 0 when *shown has a TIN, else 1 (fewer than 3 nodes: alert 908; no memory: the
// out-of-memory alert). CurrentSurface is as before on every return.
int RebuildDisplayTin(SurfaceRecord* surface, int fromGrid, int16_t order, SurfaceRecord** shown);

// Frees `shown` when it is a temporary record made by RebuildDisplayTin for `surface`
// (nothing when it is the surface itself or null).
void FreeDisplayTinRecord(SurfaceRecord* shown, const SurfaceRecord* surface);

// Prepares the closed chain of `polygon` (Count vertices {x, y, bulge}, the last equal to
// the first) as the active boundary is prepared: the repeated last vertex dropped, vertices
// between two straight edges that do not turn removed, a simple convex polygon turned
// counter-clockwise; the count becomes 0 when fewer than 2 vertices remain. Bit 31 of Word
// then tells convexity (the other bits stay). BoundaryClip, BoundaryQuickExit,
// BoundaryExtents and BoundaryTolerance (with its square) describe this polygon afterwards;
// the active boundary polygon itself is as before. 0, or 1 when memory runs out (the record
// and the active boundary as before).
int LoadPointList(BoundaryPolygonRecord* polygon);

// Bit of BoundaryPolygonRecord::Word set by LoadPointList for a convex polygon.
constexpr uint32_t PolygonConvexBit = 0x80000000u;

// Opens the add-on's help file at the topic of `keyword`; what the help call returns.
int ShowHelpTopic(const char* keyword);
