// The profile graph driver of the section command (and of the region command's build pass)
// and its helpers: sampling steps, the path's coordinate tolerance and the graph's scales.
#pragma once
#include "ormesa/export.h"
#include "ormesa/sections_segments.h"
#include "ormesa/surface.h"

struct SectionRequest;

// The graph driver: one run in the mode SectionModeFlags, over CurrentSectionRequest in graph
// mode, or over the cap list of the region command (its boundary, SectionPathList, taken
// over as the path) in region build, where every cut region request goes to CapBuildPass.
void DrawProfileGraph();

// Distance between samples on a surface: 0.33 x the diagonal of a grid cell (of its grid, or
// of the cells a grid of its TIN would have); 0 without grid and TIN or for an extent of no
// area. The surface is not changed.
double SurfaceSamplingStep(const SurfaceRecord* s);
// The smallest positive sampling step over the surfaces of the list; 0 after message 832.
double SectionSamplingStep(const SectionRequest* list);
// CoordTolerance := 10^(k - 14), k the number of digits before the point of the largest
// coordinate of the path (negative below 1); infinite and NaN coordinates are ignored.
void PathCoordTolerance(const SegmentNode* list);
// The vertical multiplier of a fitted graph of height h over [smallest, largest].
double FitVerticalScale(double h, double largest, double smallest);
// Two corners of the graph window, sorted; 0, or 1 when a pick fails or the window is flat.
int PickGraphWindow(double* a, double* b);

// "C:SECT": the profile graph of a surface along picked paths.
OM_EXPORT int interp_section(void);
