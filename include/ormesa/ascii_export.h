// ASCII export of a surface and its TIN triangle list ("C:OMXPORT", "OMI_OMXPORT",
// "C:OMXTIN").
#pragma once
#include <cstdint>

#include "ormesa/export.h"

// Writes the current surface's points (kind 0), breakline vertices (1) or grid nodes (2) to
// the file as lines "x,y,z" with the decimals of ascii_prec; with clipping on, points outside
// the active boundary are left out. An existing file is appended to or replaced as the user
// answers; other kinds leave the opened file as it was. Nothing to write, a cancelled
// question or a file that cannot be opened is reported and writes nothing; so is a write
// that fails (the previous file stays whole).
void ExportSurfaceAscii(int16_t kind, const char* fileName);

// Writes every triangle of the current surface's TIN that is not left out (outside the
// active boundary while clipping is on, excluded while triwatch is on) as one line of nine
// numbers and returns the number written. The file is replaced only when it was written
// whole: -1, after a message, when the surface has no TIN or the file was not written (a
// previous file of that name is then kept). The surface's triangle flags are as they were
// before.
int64_t WriteTinTriangles(const char* fileName);

OM_EXPORT int u_omxport(void);  // "C:OMXPORT"
OM_EXPORT int a_omxport(void);  // "OMI_OMXPORT": (kind file [surface]) -> nothing
OM_EXPORT int u_omxtin(void);   // "C:OMXTIN"
