// The paint state that the options govern: the paint mode and the irregular interval table.
//
// PaintMode says by which property of the terrain the displays colour their elements:
// 0 not painting, 1 elevation, 2 slope in percent, 3 slope in degrees, 4 direction the face
// is turned to, 5 visibility from an eye point, 6 light, 7 elevation of another surface,
// 8 shadow. PaintTypeToMode derives it from the options `howcolor` and `slmeth`.
#pragma once
#include <cstdint>

extern int16_t PaintMode;

// Up to 24 intervals {low, high} of the paint value, row 0 the highest; used instead of
// equal steps while UsePaintIntervals is set.
constexpr int PaintIntervalRows = 24;
extern double PaintIntervalTable[PaintIntervalRows][2];
extern uint8_t UsePaintIntervals;

// Sets PaintMode from the paint-type keyword `howcolor` (and, for slopes, `slmeth`),
// compared without regard to case; an empty or unknown keyword gives 0.
void PaintTypeToMode();
