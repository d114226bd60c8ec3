// The paint dialogs: "spaint" (paint type, eye or light point, target, other surface, legend)
// and "paint_colors" (colour sequence, value range, preview). Both work on PaintDialog and
// write the options and the paint state only on OK; while "paint_colors" is open the interval
// table is held in display units.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/hst.h"
#include "ormesa/color_map.h"
#include "ormesa/commands.h"
#include "ormesa/dialogs.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/paint_dialogs.h"
#include "ormesa/paint_legend.h"
#include "ormesa/paint_mode.h"
#include "ormesa/stats.h"
#include "ormesa/surface.h"

// Lets the user choose how the current surface is painted and in which colours. The chosen type
// stays in PaintDialog until SpaintOk stores it. The colours button opens a nested dialog:
// PaintColorsDialog loads the paint options, ShownRange turns the range into display units and
// ConvertTable does the same for the interval table, which goes back to stored units when that
// dialog ends. DrawPaintPreview borrows the global options for the time of one drawing through
// PreviewState, because the legend texts are computed from them.
PaintDialogState PaintDialog;

namespace {

enum : int {
    MsgElevation = 497, MsgSlope = 498, MsgDirection = 499, MsgVisibility = 500, MsgLight = 501,
    MsgOtherSurface = 502, MsgShadow = 562, MsgPercent = 536, MsgDegrees = 537,
    MsgCountBelowOne = 577, MsgMinimumNotBelow = 581, MsgMaximumNotAbove = 582,
    MsgOtherSurfaceNamed = 589, MsgNoOtherSurface = 590,
};
constexpr double RadiansToDegrees = 57.29577951308232;
constexpr double DegreesToRadians = 0.017453292519943295;
constexpr double HalfPi = 1.5707963267948966;
constexpr double Infinite = 1e30;       // a slope of 90 degrees in percent
constexpr double SteepestAngle = 1.58;  // stored for a shown 90 degrees or more
constexpr int MaxColors = 255;
constexpr int CountTextSize = 15;

const char* const LocationTiles[] = {"pnt_location", "pnt_ppick", "pnt_px", "pnt_py", "pnt_pz"};
const char* const TargetTiles[] = {"pnt_target", "pnt_ptrgt", "pnt_tx", "pnt_ty", "pnt_tz", "pnt_ssun"};
const char* const SurfaceTiles[] = {"pnt_surfsel", "pnt_surf", "pnt_surftext"};

template <size_t N>
void SetModes(DlgHandle dialog, const char* const (&keys)[N], int mode) {
    for (const char* key : keys) Dlg_TileMode(dialog, key, mode);
}

// --- Paint types ------------------------------------------------------------------------------

enum class Tiles { None, Plain, Visibility, Light, Other };

struct PaintType {
    const char* button;
    int keyword;  // 0: none
    int slope;    // slope unit message, 0: none
    int16_t mode;
    Tiles tiles;
};
// In the order the buttons are read.
constexpr PaintType PaintTypes[] = {
    {"pnt_none", 0, 0, PAINT_NONE, Tiles::None},
    {"pnt_elev", MsgElevation, 0, PAINT_ELEVATION, Tiles::Plain},
    {"pnt_slp_deg", MsgSlope, MsgDegrees, PAINT_SLOPE_ANGLE, Tiles::Plain},
    {"pnt_slp_pcnt", MsgSlope, MsgPercent, PAINT_SLOPE_PERCENT, Tiles::Plain},
    {"pnt_dir", MsgDirection, 0, PAINT_DIRECTION, Tiles::Plain},
    {"pnt_light", MsgLight, 0, PAINT_LIGHT, Tiles::Light},
    {"pnt_visible", MsgVisibility, 0, PAINT_VISIBILITY, Tiles::Visibility},
    {"pnt_anther", MsgOtherSurface, 0, PAINT_OTHER_SURFACE, Tiles::Other},
    {"pnt_shadow", MsgShadow, 0, PAINT_SHADOW, Tiles::Light},
};

// Target and surface tiles are enabled here but not disabled, so a caller has to disable both
// groups first, as PaintTypeButton and SpaintSetup do. The location tiles are set either way.
void ShowTypeTiles(DlgHandle dialog, Tiles tiles) {
    const int location = tiles == Tiles::Visibility || tiles == Tiles::Light ? 0 : 1;
    SetModes(dialog, LocationTiles, location);
    if (tiles == Tiles::Light) SetModes(dialog, TargetTiles, 0);
    if (tiles == Tiles::Other) SetModes(dialog, SurfaceTiles, 0);
    Dlg_TileMode(dialog, "pnt_cfg_clr", tiles == Tiles::None ? 1 : 0);
}

// Shared by the type buttons: it ignores the key, asks the buttons in table order and takes the
// first whose value is "1".
void PaintTypeButton(DlgPacket* p) {
    // cminv and cmaxv are in the unit of the type they were set for. With the range switched off,
    // ShownRange does not take them over as limits for the new type.
    usecrange = 0;
    SetModes(p->dialog, SurfaceTiles, 1);
    SetModes(p->dialog, TargetTiles, 1);
    Dlg_TileMode(p->dialog, "pnt_cfg_clr", 0);
    for (const PaintType& t : PaintTypes) {
        char value[3] = "";
        if (Dlg_TileGet(p->dialog, t.button, value, sizeof value) != RTNORM || std::strcmp(value, "1") != 0) continue;
        std::snprintf(PaintDialog.type, sizeof PaintDialog.type, "%s", t.keyword ? GetMsg(t.keyword) : "");
        if (t.slope) std::snprintf(PaintDialog.slope, sizeof PaintDialog.slope, "%s", GetMsg(t.slope));
        PaintDialog.mode = t.mode;
        ShowTypeTiles(p->dialog, t.tiles);
        return;
    }
}

// The surface of a "pnt_surf" value (its row, "." first, or its text); null for ".".
SurfaceRecord* ListedSurface(const char* value) {
    // strtol leaves end at value when there is no leading number, and at the remaining text after
    // one such as "12a"; both are taken as a name. Text made of a number alone is taken as a row.
    char* end = nullptr;
    long row = std::strtol(value, &end, 10);
    if (end == value || *end) return value[0] == '.' ? nullptr : FindSurfaceNode(value);
    // For "3" the loop steps twice and stops with row at 0 on the third surface. For "0" nothing
    // matches, and for a row beyond the list row stays above 0, so both give null.
    SurfaceRecord* r = WorkingSurface.Next;
    while (r && r->Name && --row > 0) r = r->Next;
    return row == 0 && r && r->Name ? r : nullptr;
}

// The name is kept as an allocated copy of its own. Whatever ListedSurface gives null for is
// stored as ".", which ShownRange reads as the working surface; if the allocation fails, the name
// is null.
void OtherSurfacePick(DlgPacket* p) {
    PaintOtherSurface = ListedSurface(p->value ? p->value : "0");
    std::free(PaintOtherSurfaceName);
    const char* chosen = PaintOtherSurface ? PaintOtherSurface->Name : ".";
    PaintOtherSurfaceName = static_cast<char*>(std::malloc(std::strlen(chosen) + 1));
    if (PaintOtherSurfaceName) std::strcpy(PaintOtherSurfaceName, chosen);
}

void SpaintOk(DlgPacket* p) {
    char legend[3] = "";
    if (Dlg_TileGet(p->dialog, "pnt_legend", legend, sizeof legend) == RTNORM) uselegend = std::strcmp(legend, "1") == 0;
    std::snprintf(howcolor, sizeof howcolor, "%s", PaintDialog.type);
    std::snprintf(slmeth, sizeof slmeth, "%s", PaintDialog.slope);
    PaintMode = PaintDialog.mode;
    std::memcpy(viewpnt, PaintDialog.light, sizeof viewpnt);
    std::memcpy(targetpnt, PaintDialog.target, sizeof targetpnt);
    // The other surface matters in one mode. In the rest the pointer and the name are cleared, and
    // the name is set to null after the free so that OtherSurfacePick and FillSurfaceList do not
    // meet a freed string.
    if (PaintMode != PAINT_OTHER_SURFACE) {
        PaintOtherSurface = nullptr;
        std::free(PaintOtherSurfaceName);
        PaintOtherSurfaceName = nullptr;
    }
    Dlg_DialogDone(p->dialog, 1);
}

// A pick button closes the dialog with 4 (location) or 5 (target), apart from the 1 of OK, so the
// code that started the dialog can tell which point is wanted.
void EndWithStatus(DlgPacket* p) { Dlg_DialogDone(p->dialog, std::strcmp(p->key, "pnt_ppick") == 0 ? 4 : 5); }
void SpaintHelp(DlgPacket*) { ShowHelp("Surface Colors dialog box"); }
void SunAction(DlgPacket* p) { LocateSun(p); }
void ColorsAction(DlgPacket* p) { PaintColorsDialog(p); }

// The list "pnt_surf" with "." first; it shows the other surface when one of that exact name
// exists.
void FillSurfaceList(DlgHandle dialog) {
    Dlg_ListStart(dialog, "pnt_surf", 3, 0);
    ListSurfaceNames();
    Dlg_ListEnd();
    int row = 0, at = 1;
    const char* name = PaintOtherSurfaceName;
    for (SurfaceRecord* r = WorkingSurface.Next; r && r->Name && name && name[0] != '.'; r = r->Next, ++at)
        if (std::strcmp(r->Name, name) == 0) row = at;
    char text[16];
    std::snprintf(text, sizeof text, "%d", row);
    Dlg_TileSet(dialog, "pnt_surf", text);
}

// --- Display units ----------------------------------------------------------------------------

void ConvertTable(bool toShown) {
    // Works in place, so the two directions must alternate: two calls in the same direction would
    // scale the bounds twice. For direction, 0.5 becomes 90 and goes back to 0.5. HUGE_VAL, the
    // mark of an unused row, passes through unchanged.
    for (auto& row : PaintIntervalTable)
        for (double& v : row) v = toShown ? PaintShownValue(PaintDialog.mode, v) : PaintStoredValue(PaintDialog.mode, v);
}

// The slope statistics of the current surface (degrees): its tgrd's, else its grid half,
// else its TIN half; false when none is computed.
bool SlopeStatistics(double* lo, double* hi) {
    const SurfaceRecord* s = CurrentSurface;
    const float* slopes = nullptr;
    if (s && s->Tgrd && StatsComputed(s->Tgrd, STATS_TIN)) slopes = s->Tgrd->Stats->tinSlopes;
    else if (StatsComputed(s, STATS_GRID)) slopes = s->Stats->gridSlopes;
    else if (StatsComputed(s, STATS_TIN)) slopes = s->Stats->tinSlopes;
    if (!slopes) return false;
    *lo = slopes[0];
    *hi = slopes[1];
    return true;
}

// The tangent has no usable value at 90 degrees, so 90 and above give Infinite. 45 degrees give
// 100 percent.
double PercentOfDegrees(double degrees) { return degrees >= 90 ? Infinite : 100 * std::tan(degrees * DegreesToRadians); }

// The working range in display units for the mode; false when a stored range was not usable.
bool ShownRange() {
    // In the slope, direction and shading modes a range in use is kept if it lies within the
    // limits of the mode; otherwise the limits, or the slopes measured on the surface, take its
    // place. A false result makes PaintColorsDialog mark the interval table stale.
    PaintDialogState& w = PaintDialog;
    const SurfaceRecord* s = CurrentSurface;
    double lo = PaintShownValue(w.mode, w.minimum), hi = PaintShownValue(w.mode, w.maximum);
    bool usable = true;
    // False whenever the range is switched off, so that bounds left from an earlier type are not
    // taken over.
    auto within = [&](double a, double b) { return w.useRange && lo >= a && hi >= a && lo <= b && hi <= b; };
    switch (w.mode) {
    case PAINT_ELEVATION: {
        if (w.useRange || !s) return true;
        const double* e = s->Tgrd ? s->Tgrd->Pextents : s->Grid ? s->Gextents : s->Pextents;
        w.minimum = e[2], w.maximum = e[5];
        return true;
    }
    case PAINT_SLOPE_PERCENT:
    case PAINT_SLOPE_ANGLE: {
        const bool percent = w.mode == PAINT_SLOPE_PERCENT;
        // Percent has no upper limit, since a slope of 90 degrees is Infinite there; degrees end
        // at 90.
        if (within(0, percent ? HUGE_VAL : 90)) break;
        usable = !w.useRange;
        double a = 0, b = 90;
        if (SlopeStatistics(&a, &b)) lo = percent ? PercentOfDegrees(a) : a, hi = percent ? PercentOfDegrees(b) : b;
        else lo = 0, hi = percent ? Infinite : 90;
        break;
    }
    case PAINT_DIRECTION:
        if (!within(0, 360)) usable = !w.useRange, lo = 0, hi = 360;
        break;
    case PAINT_VISIBILITY:
    case PAINT_LIGHT:
    case PAINT_SHADOW:
        if (!within(0, 90)) usable = !w.useRange, lo = 0, hi = 90;
        break;
    case PAINT_OTHER_SURFACE: {
        const char* name = PaintOtherSurfaceName;
        SurfaceRecord* o = !name ? nullptr : name[0] == '.' ? &WorkingSurface : FindSurfaceNode(name);
        // The node found counts only if it has exactly this name; without one, the range stays as
        // loaded.
        if (o && name[0] != '.' && (!o->Name || std::strcmp(o->Name, name) != 0)) o = nullptr;
        if (!o) return true;
        PaintOtherSurface = o;
        const double* e = o->TinRunEnds ? o->Pextents : o->Tgrd ? o->Tgrd->Pextents : o->Gextents;
        w.minimum = e[2], w.maximum = e[5];
        return true;
    }
    default: return true;
    }
    w.minimum = lo, w.maximum = hi;
    return usable;
}

// --- paint_colors -----------------------------------------------------------------------------

void ShowSwatches(DlgHandle dialog) {
    FillImageTile(dialog, "pnt_sclr", PaintHostColor(PaintDialog.start));
    FillImageTile(dialog, "pnt_bclr", PaintHostColor(PaintDialog.blank));
}

void ShowRange(DlgHandle dialog) {
    Dlg_TileSet(dialog, "pnt_maxz", RealToText(PaintDialog.maximum));
    Dlg_TileSet(dialog, "pnt_minz", RealToText(PaintDialog.minimum));
}

void PickSequenceColor(DlgPacket* p) {
    const bool start = std::strcmp(p->key, "pnt_strt_clr") == 0;
    int16_t& chosen = start ? PaintDialog.start : PaintDialog.blank;
    PickedColor = chosen;
    if (SelectColorDialog() != 1 || PickedColor == chosen) return;
    chosen = PickedColor;
    ShowSwatches(p->dialog);
    if (start) DrawPaintPreview(p->dialog);
}

// Empty text, words and numbers below 1 become 1 with an alert, while numbers above 255 are cut to
// 255 without one.
void PaintCountAction(DlgPacket* p) {
    if (p->reason != 2) return;
    char text[CountTextSize + 1] = "";
    std::snprintf(text, sizeof text, "%s", p->value ? p->value : "");
    long count = std::strtol(text, nullptr, 10);
    if (count < 1) {
        count = 1;
        Dlg_TileSet(p->dialog, "pnt_nclrs", "1");
        hst_alert(GetMsg(MsgCountBelowOne));
    } else if (count > MaxColors) {
        count = MaxColors;
        Dlg_TileSet(p->dialog, "pnt_nclrs", "255");
    }
    // An unchanged count must not mark the table stale, or edited intervals could be replaced by
    // equal ones on the next visit.
    if (count == PaintDialog.count) return;
    PaintDialog.count = static_cast<int16_t>(count);
    DrawPaintPreview(p->dialog);
    Dlg_TileMode(p->dialog, "pnt_irreg", count <= PaintIntervalRows ? 0 : 1);
    if (count > PaintIntervalRows) UsePaintIntervals = 0;
    PaintDialog.stale = 1;
}

void UseRangeAction(DlgPacket* p) {
    PaintDialog.useRange = p->value && std::strcmp(p->value, "1") == 0;
    Dlg_TileMode(p->dialog, "pnt_rangev", PaintDialog.useRange ? 0 : 1);
    DrawPaintPreview(p->dialog);
    PaintDialog.stale = 1;
}

// "pnt_minz" and "pnt_maxz" when focus leaves them.
void RangeAction(DlgPacket* p) {
    if (p->reason != 2) return;
    const bool minimum = std::strcmp(p->key, "pnt_minz") == 0;
    const double v = TileToReal(p);
    PaintDialogState& w = PaintDialog;
    // The typed bound is checked against the other one, and equal bounds are refused as well. With
    // 100 to 200 in use, typing 200 as the minimum brings an alert and puts 100 back.
    if (minimum ? v >= w.maximum : v <= w.minimum) {
        hst_alert(GetMsg(minimum ? MsgMinimumNotBelow : MsgMaximumNotAbove));
        Dlg_TileSet(p->dialog, p->key, RealToText(minimum ? w.minimum : w.maximum));
        return;
    }
    (minimum ? w.minimum : w.maximum) = v;
    UsePaintIntervals = 0;
    w.stale = 1;
}

void RemapAction(DlgPacket* p) {
    RemapColors();
    ShowSwatches(p->dialog);
    DrawPaintPreview(p->dialog);
}

void IntervalAction(DlgPacket* p) { IntervalDialog(p); }

void PaintColorsOk(DlgPacket* p) {
    PaintDialogState& w = PaintDialog;
    startcol = w.start;
    blnkcolor = w.blank;
    ncolors = w.count;
    usecrange = static_cast<uint8_t>(w.useRange != 0);
    // The table goes back to stored units before equal intervals may be written into it, because
    // those are computed from cminv and cmaxv, which are stored values already. PaintColorsDialog
    // skips its own conversion when the dialog ends with 1.
    ConvertTable(false);
    cminv = PaintStoredValue(w.mode, w.minimum);
    cmaxv = PaintStoredValue(w.mode, w.maximum);
    const int n = ncolors;
    if (usecrange && !UsePaintIntervals && n <= PaintIntervalRows) {
        // Fills the table with equal intervals, highest first. With 0 to 100 and n = 4 the step is
        // 25, row 0 holds 75 to 100 and row 3 holds 0 to 25; the rows after them are marked unused
        // with HUGE_VAL. n is at least 1 because the count was clamped.
        const double step = (cmaxv - cminv) / n;
        for (int r = 0; r < PaintIntervalRows; ++r) {
            PaintIntervalTable[r][0] = r < n ? cminv + (n - r - 1) * step : HUGE_VAL;
            PaintIntervalTable[r][1] = r < n ? cminv + (n - r) * step : HUGE_VAL;
        }
    }
    Dlg_DialogDone(p->dialog, 1);
}

void PaintColorsHelp(DlgPacket*) { ShowHelp("Surface Color Sequence dialog box"); }

void ShowDescription(DlgHandle dialog) {
    static const int descriptions[] = {0, 583, 584, 585, 586, 587, 588, 0, 591};
    const int16_t mode = PaintDialog.mode;
    std::string text;
    if (mode == PAINT_OTHER_SURFACE)
        text = PaintOtherSurface && PaintOtherSurface->Name ? FormatMsg(MsgOtherSurfaceNamed, PaintOtherSurface->Name)
                                                             : GetMsg(MsgNoOtherSurface);
    else if (mode >= 1 && mode <= PAINT_SHADOW)
        text = GetMsg(descriptions[mode]);
    Dlg_TileSet(dialog, "pnt_desc", text.c_str());
}

void PaintColorsSetup(DlgHandle dialog) {
    Dlg_TileMode(dialog, "IDOK", 2);
    ShowSwatches(dialog);
    char count[16];
    std::snprintf(count, sizeof count, "%d", PaintDialog.count);
    Dlg_TileSet(dialog, "pnt_nclrs", count);
    ShowRange(dialog);
    if (!PaintDialog.useRange) Dlg_TileMode(dialog, "pnt_rangev", 1);
    else Dlg_TileSet(dialog, "pnt_userange", "1");
    if (PaintDialog.count > PaintIntervalRows) Dlg_TileMode(dialog, "pnt_irreg", 1);
    ShowDescription(dialog);
    DrawPaintPreview(dialog);
    static const struct { const char* key; DlgAction action; } actions[] = {
        {"pnt_strt_clr", PickSequenceColor}, {"pnt_blnk_clr", PickSequenceColor}, {"pnt_nclrs", PaintCountAction},
        {"pnt_userange", UseRangeAction},    {"pnt_minz", RangeAction},           {"pnt_maxz", RangeAction},
        {"pnt_remap", RemapAction},          {"pnt_irreg", IntervalAction},       {"IDOK", PaintColorsOk},
        {"IDHELP", PaintColorsHelp},
    };
    for (const auto& a : actions) Dlg_TileAction(dialog, a.key, a.action);
}

// --- Preview ----------------------------------------------------------------------------------

// The paint options the preview draws with, set from the working copies and put back.
class PreviewState {
public:
    // PaintLegendValueText reads the global options, so these are replaced for the lifetime of the
    // object, with the range in stored units. The table is converted only if it is in use, since
    // otherwise the texts do not depend on it.
    PreviewState()
        : useRange_(usecrange), count_(ncolors), min_(cminv), max_(cmaxv), mode_(PaintMode) {
        usecrange = static_cast<uint8_t>(PaintDialog.useRange != 0);
        ncolors = PaintDialog.count;
        cminv = PaintStoredValue(PaintDialog.mode, PaintDialog.minimum);
        cmaxv = PaintStoredValue(PaintDialog.mode, PaintDialog.maximum);
        PaintMode = PaintDialog.mode;
        if (UsePaintIntervals) ConvertTable(false);
    }
    ~PreviewState() {
        // Tests the same flag as the constructor, so UsePaintIntervals must not change while the
        // object lives, or the table would end up in the wrong unit.
        if (UsePaintIntervals) ConvertTable(true);
        usecrange = useRange_, ncolors = count_, cminv = min_, cmaxv = max_, PaintMode = mode_;
    }
    PreviewState(const PreviewState&) = delete;
    PreviewState& operator=(const PreviewState&) = delete;

private:
    uint8_t useRange_;
    int16_t count_;
    double min_, max_;
    int16_t mode_;
};

// Bar height and the step k between drawn colours; false when not even one colour fits.
bool PreviewBars(int h, int n, int* bar, int* k) {
    *k = 1;
    *bar = h / (n + 2);
    while (*bar < 1 && *k < n) {
        ++*k;
        *bar = h / ((n > 10 ? 10 : n) / *k + 2);
    }
    return h >= 2 && *bar >= 1;
}

}  // namespace

// Wraps any number into 0..254. The added MaxColors handles negative remainders: c = 0 gives -1
// and then 254, the last colour, while c = 256 gives 0, the first.
int PaintHostColor(long c) { return ColorRemap[((c - 1) % MaxColors + MaxColors) % MaxColors]; }

double PaintShownValue(int16_t mode, double v) {
    if (v == HUGE_VAL) return v;
    switch (mode) {
    case PAINT_SLOPE_PERCENT: return 100 * v;  // rise over run, as the paint colours compare
    // The stored 1.58 lies just above half pi, so it shows as 90 and not as 90.5.
    case PAINT_SLOPE_ANGLE: return v >= HalfPi ? 90 : v * RadiansToDegrees;
    case PAINT_DIRECTION: return v * 180;
    case PAINT_VISIBILITY:
    case PAINT_LIGHT:
    case PAINT_SHADOW: return v * 90;
    default: return v;
    }
}

// Inverse of PaintShownValue, apart from the clipping of steep angles: 45 degrees give 0.785,
// while 90 or more give 1.58, which PaintShownValue shows as 90 again.
double PaintStoredValue(int16_t mode, double d) {
    if (d == HUGE_VAL) return d;
    switch (mode) {
    case PAINT_SLOPE_PERCENT: return d * 0.01;
    case PAINT_SLOPE_ANGLE: return d >= 90 ? SteepestAngle : d * DegreesToRadians;
    case PAINT_DIRECTION: return d * 0.005555555555555556;
    case PAINT_VISIBILITY:
    case PAINT_LIGHT:
    case PAINT_SHADOW: return d * 0.011111111111111112;
    default: return d;
    }
}

void SpaintSetup(DlgHandle dialog) {
    Dlg_TileMode(dialog, "IDOK", 2);
    SetModes(dialog, SurfaceTiles, 1);
    SetModes(dialog, TargetTiles, 1);
    SetModes(dialog, LocationTiles, 1);
    Dlg_TileMode(dialog, "pnt_location", 0);
    for (const PaintType& t : PaintTypes)
        if (t.mode == PaintDialog.mode) {
            Dlg_TileSet(dialog, t.button, "1");
            ShowTypeTiles(dialog, t.tiles);
            break;
        }
    const char* coordinates[] = {"pnt_px", "pnt_py", "pnt_pz", "pnt_tx", "pnt_ty", "pnt_tz"};
    for (int k = 0; k < 6; ++k)
        Dlg_TileSet(dialog, coordinates[k], RealToTextFixed(k < 3 ? PaintDialog.light[k] : PaintDialog.target[k - 3]));
    Dlg_TileSet(dialog, "pnt_legend", uselegend ? "1" : "0");
    FillSurfaceList(dialog);
    for (const PaintType& t : PaintTypes) Dlg_TileAction(dialog, t.button, PaintTypeButton);
    static const struct { const char* key; DlgAction action; } actions[] = {
        {"pnt_ppick", EndWithStatus}, {"pnt_ptrgt", EndWithStatus},   {"pnt_ssun", SunAction},
        {"pnt_surf", OtherSurfacePick}, {"pnt_cfg_clr", ColorsAction}, {"IDOK", SpaintOk},
        {"IDHELP", SpaintHelp},
    };
    for (const auto& a : actions) Dlg_TileAction(dialog, a.key, a.action);
}

int PaintColorsDialog(DlgPacket*) {
    PaintDialogState& w = PaintDialog;
    w.start = startcol;
    w.blank = blnkcolor;
    // The count is a divisor in PaintColorsOk and in IntervalDialog, so it must be at least 1.
    w.count = static_cast<int16_t>(std::clamp<int>(ncolors, 1, MaxColors));
    w.useRange = usecrange;
    w.minimum = cminv;
    w.maximum = cmaxv;
    // The bounds were just loaded in stored units; this call leaves them in display units, in
    // which the callbacks work until OK.
    if (!ShownRange()) w.stale = 1;
    DlgHandle dialog = 0;
    int status = Dlg_DialogNew("paint_colors", MainDialogHandle, nullptr, &dialog);
    if (status != RTNORM) {
        hst_printf("\nError! Unable to display paint_colors dialog.");
        return status;
    }
    // Waits until the dialog exists, so that the failure return above leaves the table in stored
    // units, and comes before the start because PaintColorsSetup already draws the preview, which
    // expects display units.
    ConvertTable(true);
    int end = 0;
    status = Dlg_DialogStart(dialog, &end, PaintColorsSetup);
    // On OK, PaintColorsOk has converted the table already; with another end code it is still in
    // display units.
    if (end != 1) ConvertTable(false);
    return status;
}

void DrawPaintPreview(DlgHandle dialog) {
    int w = 0, h = 0;
    if (Dlg_TileDimensions(dialog, "pnt_legend", &w, &h) != RTNORM) w = h = 0;
    Dlg_ImageStart(dialog, "pnt_legend");
    Dlg_ImageFill(0, 0, w, h, 0);
    // Must come before ncolors is read; its destructor restores the options on both ways out.
    const PreviewState state;
    const int n = std::max<int>(ncolors, 1), s = startcol;
    int bar = 0, k = 1;
    if (!PreviewBars(h, n, &bar, &k)) {
        Dlg_ImageEnd();
        return;
    }
    const int column = static_cast<int>(0.15 * w);
    const int textHeight = n > 10 ? h / 48 : bar / 4;
    // Long sequences get a text at every few bars: 25 colours give 25 / 10 + 1 = 3, so the bars
    // with index 0, 3, 6 and so on are labelled.
    const int textEvery = n > 10 ? n / 10 + 1 : 1;
    const int16_t grid = CurrentSurface && CurrentSurface->Grid && !CurrentSurface->Tgrd;
    int drawn = 0;
    for (int c = s + n - 1; c >= s; c -= k) ++drawn;
    int y = (h - bar * n) / 2, boundary = drawn, index = 0, barColor = 0;
    char text[PaintLegendTextSize];
    for (int c = s + n - 1; c >= s; c -= k, y += bar, --boundary, ++index) {
        barColor = PaintHostColor(c);
        Dlg_ImageFill(0, y, column, y + bar, barColor);
        if (index % textEvery != 0) continue;
        PaintLegendValueText(boundary, grid, text);
        DrawColorSwatch(barColor, "L", column + 5, y + textHeight / 2, static_cast<int16_t>(textHeight), 0, text);
    }
    if (index % textEvery == 0) {  // the lower edge of the last bar
        PaintLegendValueText(boundary, grid, text);
        DrawColorSwatch(barColor, "L", column + 5, y + textHeight / 2, static_cast<int16_t>(textHeight), 0, text);
    }
    Dlg_ImageEnd();
}
