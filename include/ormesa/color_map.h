// The colour map of the add-on and its colour dialogs.
//
// The add-on numbers its drawing colours 1 to 255; ColorRemap says in which host colour
// each is drawn (add-on colour c in ColorRemap[c - 1]). Maps are kept in ".cls" files: the
// numbers in the file, in order, are the host colours of add-on colours 1, 2, ... 255.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "host/hxdialog.h"
#include "ormesa/export.h"

constexpr int ColorCount = 255;
extern uint8_t ColorRemap[ColorCount];
// The add-on colour last picked in "selectclr" (0 before the first pick).
extern int16_t PickedColor;

// Puts the identity (c at c - 1) into `map`.
void IdentityColorMap(uint8_t* map);
// Resets `map` to the identity and fills it from the numbers of `file`: a number is a run
// of decimal digits (at most 28 taken into one number), kept modulo 256; any other
// character separates numbers; reading stops after 255 numbers. A number whose value is 0
// is stored as `zeroAs`.
void ReadColorNumbers(std::FILE* file, uint8_t* map, uint8_t zeroAs);
// The file name of `path` without folder and extension into `out` (`size` bytes): the
// folder ends at the last "\", "/" or ":", the extension begins at the last "." after it;
// trailing blanks are ignored. 1 for a missing, empty or all-blank path, else 0.
int BaseFileName(const char* path, char* out, size_t size);

// Fills the whole image tile `key` with the host colour `hostColor`.
void FillImageTile(DlgHandle dialog, const char* key, int hostColor);
// The palette image tiles: 5 rows of 51 cells, cell (r, k) standing for number 51 r + k + 1.
// Fills the tile `key` with the 255 cells, cell n in colour colors[n].
void FillPaletteTile(DlgHandle dialog, const char* key, const uint8_t* colors);
// The colour number (1 to 255) of a pick at (x, y) of the palette tile `key`, the row and
// column clamped to the palette; 0 when a cell of the tile has no size. `wholeCells`
// divides by the truncated cell size (as the cells are drawn) instead of the exact one.
int PaletteCellAt(DlgHandle dialog, const char* key, int x, int y, bool wholeCells);

// Runs "selectclr"; returns its end status (1 confirmed), 0 when it cannot be created.
int SelectColorDialog();

// Commands and LISP functions.
OM_EXPORT int LoadColorMap(void);         // "C:LCMAP": loads the map named by `cmapfile`
OM_EXPORT int a_LoadColorMap(void);       // "OMI_LCMAP" [name]
OM_EXPORT int RemapColors(void);          // "C:DCMAP": the remap dialog
OM_EXPORT int ResetColorMap(void);        // "C:RCMAP", "OMI_RCMAP"
OM_EXPORT int a_get_color(void);          // "OMI_GETCLR" c
OM_EXPORT int a_get_color_box(void);      // "OMI_SLCTCLR"
OM_EXPORT int choose_color_dialog(void);  // "OMI_CHOOSE_COLOR"
