// Paint mode from the paint-type option, and the paint state the options reset.
#include "ormesa/paint_mode.h"

#include <strings.h>

#include "ormesa/messages.h"
#include "ormesa/options.h"

int16_t PaintMode = 1;
double PaintIntervalTable[PaintIntervalRows][2];
uint8_t UsePaintIntervals;
char* PaintOtherSurfaceName;
SurfaceRecord* PaintOtherSurface;

namespace {

// Paint-type keywords (message numbers) and the mode each gives; the slope keyword gives
// the percent mode only when `slmeth` names percent.
struct PaintKeyword {
    int message;
    int16_t mode;
};
constexpr PaintKeyword PaintKeywords[] = {
    {367, PAINT_NONE},       {497, PAINT_ELEVATION},  {498, PAINT_SLOPE_ANGLE},   {499, PAINT_DIRECTION},
    {500, PAINT_VISIBILITY}, {501, PAINT_LIGHT},      {502, PAINT_OTHER_SURFACE}, {562, PAINT_SHADOW},
};
constexpr int SlopeKeyword = 498;
constexpr int PercentKeyword = 536;

bool SameWord(const char* text, int message) {
    const char* word = GetMsg(message);
    return word && strcasecmp(text, word) == 0;
}

}  // namespace

void PaintTypeToMode() {
    PaintMode = PAINT_NONE;
    for (const PaintKeyword& k : PaintKeywords) {
        if (!SameWord(howcolor, k.message)) continue;
        PaintMode = k.mode;
        if (k.message == SlopeKeyword && SameWord(slmeth, PercentKeyword)) PaintMode = PAINT_SLOPE_PERCENT;
        return;
    }
}
