// Exchange files (extension "xng"): survey points, then breaklines, in one text file; the
// commands "C:OMXNG" and "OMI_OMXNG".
#pragma once
#include <cstddef>

#include "ormesa/export.h"

// Longest line piece read at once; the rest of a longer line is read as the next line.
constexpr size_t kXngLineLength = 131;

// Replaces the data of CurrentSurface (its name stays) by the points and breaklines of the
// exchange file and, when the file has breaklines, triangulates the surface with them.
// Returns 0, or -1 when the file cannot be opened (reported; the surface untouched) or the
// breakline TIN could not be built.
int ReadXngFile(const char* fileName);

OM_EXPORT int u_omxng(void);  // "C:OMXNG"
OM_EXPORT int a_omxng(void);  // "OMI_OMXNG": (file [surface]) -> TIN point count
