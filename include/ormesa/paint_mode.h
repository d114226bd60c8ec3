// The paint state that the options govern: the paint mode and the irregular interval table.
//
// PaintMode says by which property of the terrain the displays colour their elements:
// 0 not painting, 1 elevation, 2 slope in percent, 3 slope in degrees, 4 direction the face
// is turned to, 5 visibility from an eye point, 6 light, 7 elevation of another surface,
// 8 shadow. PaintTypeToMode derives it from the options `howcolor` and `slmeth`.
//
// Mode 7 paints by another surface, named by PaintOtherSurfaceName; PaintOtherSurface caches
// its record once looked up (the displays clear the cache at the start of every drawing).
#pragma once
#include <cstdint>

struct SurfaceRecord;

extern int16_t PaintMode;

// The values of PaintMode.
enum : int16_t {
    PAINT_NONE = 0,
    PAINT_ELEVATION = 1,
    PAINT_SLOPE_PERCENT = 2,
    PAINT_SLOPE_ANGLE = 3,
    PAINT_DIRECTION = 4,
    PAINT_VISIBILITY = 5,
    PAINT_LIGHT = 6,
    PAINT_OTHER_SURFACE = 7,
    PAINT_SHADOW = 8,
};

// Up to 24 intervals {low, high} of the paint value, row 0 the highest; used instead of
// equal steps while UsePaintIntervals is set. The bounds, like `cminv` and `cmaxv`, are in
// the unit of the mode's value (ormesa/paint_colors.h): slopes in percent mode as rise
// over run.
constexpr int PaintIntervalRows = 24;
extern double PaintIntervalTable[PaintIntervalRows][2];
extern uint8_t UsePaintIntervals;

// Malloc'd name of the surface mode 7 paints against ("." or a name starting with "." is the
// working surface), or null; and its record once looked up, or null.
extern char* PaintOtherSurfaceName;
extern SurfaceRecord* PaintOtherSurface;

// Sets PaintMode from the paint-type keyword `howcolor` (and, for slopes, `slmeth`),
// compared without regard to case; an empty or unknown keyword gives 0.
void PaintTypeToMode();
