// Readers that turn entities picked in the drawing into section path lists: POLYLINE, LINE,
// CIRCLE and ARC entities become SegmentNode runs (in world coordinates), and for the section
// graphs POINT entities become log points.
#pragma once
#include <cstdint>

#include "host/hst.h"
#include "ormesa/sections_segments.h"

// The log points of a section selection (x, y, 0 each), grown by AppendPoint.
struct SectionPointList {
    double* points = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
};
// Frees the points (count 0).
void FreeSectionSelection(SectionPointList* list);

// Number of graphs of the running section (set by ReadSectionSelection in graph mode).
extern int32_t GraphCount;

// Asks for a selection and reads its path entities into *list. 0 with the list, the
// selection set `set` (the caller frees it) and its length in *count; 1 on any failure
// (nothing is handed back).
int ReadSelectionSegments(SegmentNode** list, const char* prompt, hst_name set, long* count);

// Asks for the paths of a section (prompt printed first) into *list and its POINT entities
// into *points; in graph mode fits the graph rows and columns to the number of paths and
// asks (message 1329) when they are fewer. 0, or 1 on failure or when the user declines.
int ReadSectionSelection(SegmentNode** list, SectionPointList* points, const char* prompt);
