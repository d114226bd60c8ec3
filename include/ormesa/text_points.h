// Text point and breakline files: one point a line, the x, y and z found by column number
// (option colpos) among the numbers of the line and scaled by the option scalefac.
//
// "C:OML" / "OMI_OML" append points to a surface; "C:OMBL" / "OMI_OMBL" read breaklines
// (every unbroken run of point lines is one breakline) and triangulate the surface with
// them. The file is the option fname; a name without any "." gets ".om".
#pragma once
#include <cstddef>

#include "ormesa/export.h"

// Longest part of a line that is scanned; the rest of a longer line is passed over.
constexpr size_t kTextLineLength = 1023;

// Scans one line for a point: the numbers of the line counted from 1, x, y and z taken from
// the columns colpos (x tested first, then y, then z) and multiplied by scalefac. False when
// the line does not yield all three, or when a value is not finite.
bool ScanPointLine(const char* line, double point[3]);

// Reads the points of the file fname into CurrentSurface (appended to its TIN points).
// Returns 0, or -1 when nothing was read (the file could not be opened or rewound, or no
// memory; reported).
int ReadOmPoints();
// Mode 0: ReadOmPoints; any other mode reads breaklines into CurrentSurface and builds the
// breakline TIN. Returns 0, or -1 when the file could not be read or the TIN not built.
int ReadOmFile(short mode);

OM_EXPORT int u_oml(void);   // "C:OML": points into the working surface
OM_EXPORT int a_oml(void);   // "OMI_OML": (file [surface [cx cy cz [fx fy fz]]])
OM_EXPORT int u_ombl(void);  // "C:OMBL": breaklines into a surface asked for
OM_EXPORT int a_ombl(void);  // "OMI_OMBL": same arguments as OMI_OML
