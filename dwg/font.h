// Shape fonts: reading compiled shape files, compiled unicode fonts and shape source text into
// DwgFont records, and the search for font files.
//
// A font record holds the shape definitions as raw bytes by character code; the library does
// not interpret them. Fonts are outside input: every count and offset is checked against the
// file, and only regular files of bounded size are read.
#pragma once
#include <cstddef>
#include <cstdint>

#include "dwgkit.h"

// ---- Exports -----------------------------------------------------------------------------------
// Finds and reads the font `name` (compiled, unicode or source; then along the search path,
// falling back to the source form and to "CVAD.FNT"). `foundPath` (null or at least 513 bytes)
// receives the path read. With `discard` 0 and a drawing the font joins the drawing's chain and
// its STYLE records are linked to it; otherwise it is released. Returns 0, -1 (null or empty
// name), -2 (nothing found), -3 (out of memory).
DWG_EXPORT int16_t dwg_readfont(const char* name, char* foundPath, int discard,
                                DwgDrawing* drawing);
// Finds a file: as named, along the system's search path, then along the host's SRCHPATH.
// `path` holds at least 512 bytes. Returns 5100 (found, path stored) or -5001.
DWG_EXPORT int dwg_findfile(const char* name, char* path);
// Reads one number of shape source at *position (blanks, sign, decimal or 0-prefixed
// hexadecimal) and moves past the next comma and the blanks after it.
DWG_EXPORT int16_t dwg_shpnumber(const char** position);

// ---- Internal ----------------------------------------------------------------------------------
// Fixed codes of the special characters.
enum : int16_t { DWG_SHAPE_DEGREE = 176, DWG_SHAPE_PLUSMINUS = 177, DWG_SHAPE_DIAMETER = 8709 };

// Parses a font file image into `font` (zero-filled, its name set by the caller): any of the
// three forms. Returns 0, -1 (not a usable font) or -3 (out of memory); on failure what the
// font holds is the caller's to free (dwg_freefonts).
int dwg_parsefont(const unsigned char* bytes, size_t size, DwgFont* font);
