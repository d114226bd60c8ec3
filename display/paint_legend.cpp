// Paint legend: the colour key drawn after a painted TIN or grid display.
//
// The user picks a window; its left quarter holds the swatch column, one row per colour of
// the sequence from the bottom up, with the boundary values written beside the row edges.
// Extra rows (a count E in row heights) come first and last:
//
//     title                          E = 4.5  with the interval table in use
//     above      (E > 1.5)               3.0  with `usecrange`
//     colours N - 1 .. 0                 0    otherwise
//     below      (E > 1.5)           plus 1.5 in the shading and direction modes (4, 5, 6, 8)
//     blank      (E = 1.5 or 4.5)
//
// Each extra row takes one row height plus half a row of gap. The legend is drawn as host
// entities (filled polylines and TEXT) or as temporary vectors and stroke texts.
#include "ormesa/paint_legend.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "host/hst.h"
#include "ormesa/color_map.h"
#include "ormesa/dialogs.h"
#include "ormesa/drawmode.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/paint_mode.h"
#include "ormesa/prompts.h"
#include "ormesa/surface.h"

namespace {

enum : int {
    MsgHeightPrompt = 437, MsgPlaceLegend = 595, MsgFirstCorner = 596, MsgOtherCorner = 597,
    MsgTitleElevation = 598, MsgTitleSlope = 599, MsgTitleDirection = 600, MsgTitleVisibility = 601,
    MsgTitleLight = 602, MsgTitleOtherSurface = 603, MsgTitleShadow = 604,
};
constexpr double RadiansToDegrees = 57.29577951308232;
constexpr double HalfPi = 1.5707963267948966;

// The add-on colour c (any number, wrapped into 1..255 as the painted colours are) as the
// host colour it is drawn in.
int16_t LegendColor(long c) { return ColorRemap[((c - 1) % ColorCount + ColorCount) % ColorCount]; }

bool ShadingMode(int16_t mode) {
    return mode == PAINT_DIRECTION || mode == PAINT_VISIBILITY || mode == PAINT_LIGHT || mode == PAINT_SHADOW;
}

// Boundary k of the equal division of lo..hi into N steps.
double Division(int32_t k, double lo, double hi) {
    if (k <= 0) return lo;
    if (k >= ncolors) return hi;
    return lo + k * (hi - lo) / ncolors;
}

// Boundary k of the paint range (`usecrange`): the interval table or the equal division of
// `cminv`..`cmaxv`, in the unit of the mode's value.
double RangeBoundary(int32_t k) {
    const int32_t n = ncolors;
    if (!UsePaintIntervals || n < 1 || n > PaintIntervalRows) return Division(k, cminv, cmaxv);
    if (k >= n) return PaintIntervalTable[0][1];
    return PaintIntervalTable[n - 1 - std::max(k, 0)][0];
}

// A value in the unit of the mode shown in display units. Slopes in percent are held as
// rise over run (the unit the paint colours compare), so they show as 100 times the value.
double ShownRangeValue(double v) {
    switch (PaintMode) {
    case PAINT_SLOPE_PERCENT: return 100 * v;
    case PAINT_SLOPE_ANGLE: return v >= HalfPi ? 90 : v * RadiansToDegrees;
    case PAINT_DIRECTION: return v == HUGE_VAL ? v : v * 180;
    case PAINT_VISIBILITY:
    case PAINT_LIGHT:
    case PAINT_SHADOW: return v == HUGE_VAL ? v : v * 90;
    default: return v;
    }
}

// Boundary k in display units without `usecrange`.
double FreeBoundary(int32_t k, int16_t grid) {
    const SurfaceRecord* s = CurrentSurface;
    switch (PaintMode) {
    case PAINT_ELEVATION: {
        if (!s) return 0;
        const double* e = grid ? s->Gextents : s->Pextents;
        return Division(k, e[2], e[5]);
    }
    case PAINT_SLOPE_PERCENT: return 100 * Division(k, cminv, cmaxv);
    case PAINT_SLOPE_ANGLE: return Division(k, cminv, cmaxv) * RadiansToDegrees;
    case PAINT_DIRECTION: return Division(k, 0, 360);
    case PAINT_VISIBILITY:
    case PAINT_LIGHT:
    case PAINT_SHADOW: return Division(k, 0, 90);
    case PAINT_OTHER_SURFACE: return Division(k, cminv, cmaxv);
    default: return 0;
    }
}

// The window and the row layout of one legend.
struct Layout {
    double xmin, ymin, xmax, ymax, w, xs, rowH;
    double extra;       // E
    double h;           // title height
    bool fixedHeight;   // the text style has a fixed height
};

double ExtraRows() {
    if (UsePaintIntervals) return 4.5;
    return (usecrange ? 3.0 : 0.0) + (ShadingMode(PaintMode) ? 1.5 : 0.0);
}

// The whole-number part of v as a 16-bit integer (beyond its range: the nearest end).
int16_t WholeShort(double v) {
    if (!(v == v)) return 0;
    return static_cast<int16_t>(std::clamp(std::trunc(v), -32768.0, 32767.0));
}

// Default text height for the window.
double DefaultHeight(const Layout& l) {
    const double hgt = l.ymax - l.ymin;
    double d = ncolors < 10 ? 0.075 * hgt : ncolors < 50 ? 0.75 * l.rowH : 0.05 * hgt;
    if (DrawMode == DRAW_VECTORS) d *= 0.8;
    if (d > 100) d = std::floor(d * 0.1) * 10;
    else if (d > 10) d = std::floor(d);
    return d;
}

std::string TitleText() {
    switch (PaintMode) {
    case PAINT_ELEVATION: return GetMsg(MsgTitleElevation);
    case PAINT_SLOPE_PERCENT:
    case PAINT_SLOPE_ANGLE: return GetMsg(MsgTitleSlope);
    case PAINT_DIRECTION: return GetMsg(MsgTitleDirection);
    case PAINT_VISIBILITY: return GetMsg(MsgTitleVisibility);
    case PAINT_LIGHT: return GetMsg(MsgTitleLight);
    case PAINT_OTHER_SURFACE:
        return FormatMsg(MsgTitleOtherSurface, PaintOtherSurfaceName ? PaintOtherSurfaceName : "");
    case PAINT_SHADOW: return GetMsg(MsgTitleShadow);
    default: return "";
    }
}

// ---- Output -------------------------------------------------------------------------------

// One row of the legend in the current draw mode: the swatch from y0 to y1 (none when y0
// equals y1) and the text at height ty, in the host colour `color`.
void DrawRow(const Layout& l, int16_t color, double y0, double y1, double ty, const char* text) {
    if (DrawMode == DRAW_ENTITIES) {
        SetCeColor(color);
        if (y0 != y1) {
            const double x = l.xmin + 0.125 * l.w, width = 0.25 * l.w;
            const double a[3] = {x, y0, 0}, b[3] = {x, y1, 0};
            hst_command(RTSTR, ".POLYLINE", RT3DPOINT, a, RTSTR, "_WIDTH", RTREAL, width, RTREAL, width,
                        RT3DPOINT, b, RTSTR, "", RTNONE);
        }
        double at[3] = {l.xmin + 0.125 * l.w + 0.8 * (0.25 * l.w), ty, 0};
        om_text(text, nullptr, at, l.fixedHeight ? 0 : 0.55 * l.rowH, 0, "L", "O");
        return;
    }
    if (y0 != y1) {
        const double first = std::trunc(l.xmin);
        const double count = std::trunc(l.xs) - first;
        for (double n = 0; n < count; ++n) {
            const double a[3] = {first + n, y0, 0}, b[3] = {first + n, y1, 0};
            hst_grdraw(a, b, std::abs(color), 0);
        }
    }
    const double at[3] = {l.xs + 0.33 * (l.xs - l.xmin), ty - 0.2 * l.rowH, 0};
    InvokeTxpane(std::abs(color), "L", at, nullptr, 0.4 * l.rowH, 0, text);
}

void DrawTitle(const Layout& l, const std::string& title) {
    const int16_t color = LegendColor(startcol);
    if (DrawMode == DRAW_ENTITIES) {
        SetCeColor(color);
        double at[3] = {l.xmin, l.ymax, 0};
        if (l.fixedHeight) om_text(title.c_str(), nullptr, at, 0, 0, "F", "O");
        else om_text(title.c_str(), nullptr, at, 1.1 * l.h, 0, "L", "O");
        const double a[3] = {l.xmin, l.ymax - 0.25 * l.h, 0}, b[3] = {l.xmax, l.ymax - 0.25 * l.h, 0};
        hst_command(RTSTR, ".POLYLINE", RT3DPOINT, a, RTSTR, "_WIDTH", RTSTR, "0.0", RTSTR, "0.0", RT3DPOINT, b,
                    RTSTR, "", RTNONE);
        return;
    }
    const double a[3] = {l.xmin, l.ymax, 0}, b[3] = {l.xmax, l.ymax, 0};
    InvokeTxpane(color, "F", a, b, l.h, 0, title.c_str());
}

// The rows from the bottom up and the title.
void DrawRows(const Layout& l, int16_t grid, double y) {
    char value[PaintLegendTextSize], text[PaintLegendTextSize + 16];
    const long s = startcol, n = ncolors;
    const double r = l.rowH;
    if (l.extra == 1.5 || l.extra == 4.5) {
        DrawRow(l, LegendColor(blnkcolor), y, y + r, y + 0.5 * r, "Blank Ranges");
        y += 1.5 * r;
    }
    const bool outer = l.extra > 1.5;
    if (outer) {
        PaintLegendValueText(0, grid, value);
        std::snprintf(text, sizeof text, "Below - %s", value);
        DrawRow(l, LegendColor(s - 1), y, y + r, y + 0.5 * r, text);
        y += 1.5 * r;
    }
    for (long k = 0; k < n; ++k) {
        PaintLegendValueText(static_cast<int32_t>(k), grid, value);
        DrawRow(l, LegendColor(s + k), y, y + r, y, value);
        y += r;
    }
    if (n > 0) {
        PaintLegendValueText(static_cast<int32_t>(n), grid, value);
        DrawRow(l, LegendColor(s + n - 1), y, y, y, value);
    }
    if (outer) {
        PaintLegendValueText(static_cast<int32_t>(n), grid, value);
        std::snprintf(text, sizeof text, "Above - %s", value);
        DrawRow(l, LegendColor(s + n), y + 0.5 * r, y + 1.5 * r, y + r, text);
    }
    DrawTitle(l, TitleText());
}

// The questions: window and, where needed, the text height. False when one was cancelled.
bool AskLayout(Layout* l) {
    l->fixedHeight = false;
    double styleHeight = 0;
    if (DrawMode == DRAW_ENTITIES && GetTextStyleHeight(&styleHeight, nullptr) == 0) {
        l->fixedHeight = true;
        l->h = styleHeight;
    }
    PrintMsg(MsgPlaceLegend);
    char keyword[PromptReplySize] = "";
    double a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
    if (GetPointDefault(1, nullptr, nullptr, GetMsg(MsgFirstCorner), keyword, a) != 0) return false;
    if (hst_getcorner(a, GetMsg(MsgOtherCorner), b) != RTNORM) return false;
    l->xmin = std::min(a[0], b[0]);
    l->ymin = std::min(a[1], b[1]);
    l->xmax = std::max(a[0], b[0]);
    l->ymax = std::max(a[1], b[1]);
    l->w = l->xmax - l->xmin;
    l->xs = l->xmin + 0.25 * l->w;
    l->extra = ExtraRows();
    l->rowH = (l->ymax - l->ymin) / ((ncolors + 2) + l->extra);
    if (l->fixedHeight) return true;
    const std::string prompt = GetMsg(MsgHeightPrompt);
    l->h = DefaultHeight(*l);  // taken on Enter
    const std::string defaultText = RealToTextFixed(l->h);
    return GetDistDefault(6, nullptr, prompt.c_str(), defaultText.c_str(), &l->h, keyword) == 0;
}

}  // namespace

void PaintLegendValueText(int32_t k, int16_t grid, char* text) {
    if (!text) return;
    const double v = usecrange ? ShownRangeValue(RangeBoundary(k)) : FreeBoundary(k, grid);
    hst_rtos(v, -1, -1, text);
}

void DrawPaintLegend(int32_t grid) {
    if (PaintMode == PAINT_NONE || !uselegend || DrawMode == DRAW_NOTHING) return;
    Layout l{};
    if (!AskLayout(&l)) return;
    const double hgt = l.ymax - l.ymin;
    const double margin = WholeShort((hgt - (ncolors + l.extra) * l.rowH) / 2);
    if (DrawMode == DRAW_ENTITIES) {
        DrawingVariableGuard guard;
        DrawRows(l, static_cast<int16_t>(grid), l.ymin + margin);
    } else if (DrawMode == DRAW_VECTORS) {
        DrawRows(l, static_cast<int16_t>(grid), l.ymin + margin);
    }
}
