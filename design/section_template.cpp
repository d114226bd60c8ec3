// The standard section template: the dialog "stdsection", in which the user picks a
// template of one to eight straight segments by its picture, edits each segment's
// horizontal length and slope, and on OK gets the profile BuildState.profile that the
// build-surface command turns about its centre.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/hst.h"
#include "host/hxdialog.h"
#include "ormesa/build_surface.h"
#include "ormesa/commands.h"
#include "ormesa/dialogs.h"
#include "ormesa/entity_boundary.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/slope.h"

namespace {

enum : int {
    MsgDegreesOutOfRange = 638,
    MsgLengthNotPositive = 639,
    MsgUnitDegrees = 652,  // 653 percent, 654 any other unit
};

constexpr int MaxSegments = 8;
constexpr int ShapeButtons = 12;  // "sec_s9" to "sec_s12" are never offered

struct SegmentTiles {
    const char* length;
    const char* slope;
    const char* defaultLength;
    const char* slopeByUnit[3];  // degrees, percent, plain rise over run
};
constexpr SegmentTiles Segments[MaxSegments] = {
    {"sec_adim", "sec_aslp", "100.0", {"-5.0", "-10", "-0.1"}},
    {"sec_bdim", "sec_bslp", "4.0", {"-80.0", "-600", "-6.0"}},
    {"sec_cdim", "sec_cslp", "25.0", {"0.0", "0.0", "0.0"}},
    {"sec_ddim", "sec_dslp", "0.6", {"89.0", "5800", "58.0"}},
    {"sec_edim", "sec_eslp", "10.0", {"0.0", "0.0", "0.0"}},
    {"sec_fdim", "sec_fslp", "10.0", {"-45.0", "-100", "-1.0"}},
    {"sec_gdim", "sec_gslp", "50.0", {"-1.15", "-2", "-0.02"}},
    {"sec_hdim", "sec_hslp", "50.0", {"-20.0", "-36.5", "-0.365"}},
};

// The pictures of the shape buttons: vertices as fractions of the tile (x of the width, y
// of the height, y downwards).
struct ShapePicture {
    int count;
    double xy[MaxSegments + 1][2];
};
constexpr ShapePicture Pictures[MaxSegments] = {
    {2, {{0.25, 0.45}, {0.75, 0.55}}},
    {3, {{0.20, 0.40}, {0.55, 0.45}, {0.80, 0.75}}},
    {4, {{0.15, 0.40}, {0.45, 0.45}, {0.70, 0.75}, {0.85, 0.75}}},
    {5, {{0.15, 0.45}, {0.45, 0.50}, {0.70, 0.80}, {0.85, 0.80}, {0.87, 0.35}}},
    {6, {{0.10, 0.45}, {0.40, 0.50}, {0.58, 0.80}, {0.73, 0.80}, {0.75, 0.35}, {0.90, 0.35}}},
    {7, {{0.08, 0.45}, {0.37, 0.50}, {0.55, 0.80}, {0.70, 0.80}, {0.72, 0.35}, {0.87, 0.35}, {0.92, 0.40}}},
    {8,
     {{0.05, 0.45}, {0.28, 0.50}, {0.54, 0.80}, {0.63, 0.80}, {0.65, 0.35}, {0.79, 0.35}, {0.84, 0.40},
      {0.95, 0.43}}},
    {9,
     {{0.03, 0.45}, {0.29, 0.50}, {0.49, 0.80}, {0.62, 0.80}, {0.64, 0.35}, {0.72, 0.35}, {0.77, 0.40},
      {0.87, 0.43}, {0.97, 0.43}}},
};

// The default slope text of segment k in the current unit. A ratio is written from the
// plain value, so that it reads back as the same slope.
void DefaultSlope(int k, char* text) {
    const int16_t unit = CurrentSlopeUnit();
    if (unit != SLOPE_RATIO) {
        std::snprintf(text, SlopeTextSize, "%s", Segments[k].slopeByUnit[unit]);
        return;
    }
    SlopeSetting s{};
    s.value = std::atof(Segments[k].slopeByUnit[SLOPE_PLAIN]);
    RefreshSlopeText(&s);
    std::snprintf(text, SlopeTextSize, "%s", s.text);
}

void SetUpSegmentTiles(DlgHandle d) {
    for (int k = 0; k < MaxSegments; ++k) {
        const bool used = k < BuildState.sectionSegments;
        if (k > 0) {
            Dlg_TileMode(d, Segments[k].length, used ? 0 : 1);
            Dlg_TileMode(d, Segments[k].slope, used ? 0 : 1);
        }
        if (!used) continue;
        char slope[SlopeTextSize];
        DefaultSlope(k, slope);
        Dlg_TileSet(d, Segments[k].length, Segments[k].defaultLength);
        Dlg_TileSet(d, Segments[k].slope, slope);
    }
}

void DrawPicture(DlgHandle d, int k) {
    char key[16];
    std::snprintf(key, sizeof key, "sec_s%d", k + 1);
    int w = 0, h = 0;
    if (Dlg_TileDimensions(d, key, &w, &h) != RTNORM || Dlg_ImageStart(d, key) != RTNORM) return;
    Dlg_ImageFill(0, 0, w, h, 0);
    const ShapePicture& p = Pictures[k];
    for (int i = 1; i < p.count; ++i)
        Dlg_ImageVector(static_cast<int>(p.xy[i - 1][0] * w), static_cast<int>(p.xy[i - 1][1] * h),
                        static_cast<int>(p.xy[i][0] * w), static_cast<int>(p.xy[i][1] * h), 2);
    Dlg_ImageEnd();
}

void ShapeAction(DlgPacket* p) {
    const int k = std::atoi(p->key + 5);
    if (k < 1 || k > MaxSegments) return;
    BuildState.sectionSegments = k;
    SetUpSegmentTiles(p->dialog);
}

void DimAction(DlgPacket* p) {
    if (std::atof(p->value ? p->value : "") > 0) return;
    hst_alert(GetMsg(MsgLengthNotPositive));
    Dlg_TileSet(p->dialog, p->key, "1.0");
}

// Degrees must lie strictly between -90 and 90; a ratio must have a run (the parser says so).
void SlopeAction(DlgPacket* p) {
    double v = 0;
    if (SlopeFromUnits(p->value ? p->value : "", &v) || CurrentSlopeUnit() != SLOPE_DEGREES) return;
    hst_alert(GetMsg(MsgDegreesOutOfRange));
    Dlg_TileSet(p->dialog, p->key, "0.0");
}

// The profile from the tiles of the segments in use: false when a slope is refused.
bool ReadProfile(DlgHandle d, BreakRecord* profile) {
    double* v = profile->Vertices;
    v[0] = v[1] = v[2] = 0;
    for (int k = 0; k < BuildState.sectionSegments; ++k) {
        char length[64] = "", slope[SlopeTextSize] = "";
        Dlg_TileGet(d, Segments[k].length, length, sizeof length);
        Dlg_TileGet(d, Segments[k].slope, slope, sizeof slope);
        double rise = 0;
        if (!SlopeFromUnits(slope, &rise)) return false;
        const double L = std::atof(length);
        double* q = v + 3 * (k + 1);
        q[0] = q[-3] + L;
        q[1] = q[-2] + rise * L;
        q[2] = 0;
    }
    return true;
}

void StdSectionOk(DlgPacket* p) {
    const int n = BuildState.sectionSegments + 1;
    BreakRecord* profile = static_cast<BreakRecord*>(std::malloc(sizeof(BreakRecord)));
    double* vertices = static_cast<double*>(std::malloc(3 * sizeof(double) * static_cast<size_t>(n)));
    if (!profile || !vertices) {
        std::free(profile);
        std::free(vertices);
        ReportNoMemory();
        return;
    }
    *profile = BreakRecord{n, 0, vertices};
    if (!ReadProfile(p->dialog, profile)) {
        FreeRingRecord(profile);
        return;
    }
    FreeRingRecord(BuildState.profile);
    BuildState.profile = profile;
    Dlg_DialogDone(p->dialog, 1);
}

void StdSectionHelp(DlgPacket*) { ShowHelp("Build Surface"); }

void StdSectionDialogInit(DlgHandle d) {
    Dlg_TileMode(d, "IDOK", 2);
    Dlg_TileMode(d, Segments[0].length, 0);
    Dlg_TileMode(d, Segments[0].slope, 0);
    char key[16];
    for (int k = MaxSegments + 1; k <= ShapeButtons; ++k) {
        std::snprintf(key, sizeof key, "sec_s%d", k);
        Dlg_TileMode(d, key, 1);
    }
    const int16_t unit = CurrentSlopeUnit();
    Dlg_TileSet(d, "sec_sltext", GetMsg(MsgUnitDegrees + (unit < SLOPE_PLAIN ? unit : 2)));
    SetUpSegmentTiles(d);
    for (int k = 0; k < MaxSegments; ++k) DrawPicture(d, k);
    Dlg_TileAction(d, "IDOK", StdSectionOk);
    Dlg_TileAction(d, "IDHELP", StdSectionHelp);
    for (int k = 1; k <= MaxSegments; ++k) {
        std::snprintf(key, sizeof key, "sec_s%d", k);
        Dlg_TileAction(d, key, ShapeAction);
    }
    for (const SegmentTiles& s : Segments) {
        Dlg_TileAction(d, s.length, DimAction);
        Dlg_TileAction(d, s.slope, SlopeAction);
    }
}

}  // namespace

bool SlopeFromUnits(const char* text, double* value) {
    SlopeSetting s{};
    s.unit = CurrentSlopeUnit();
    std::snprintf(s.text, sizeof s.text, "%s", text ? text : "");
    if (ParseSlopeText(&s) != 0) return false;
    *value = s.value;
    return true;
}

bool RunStdSectionDialog() {
    DlgHandle d = 0;
    if (!DialogFileLoaded(1) || Dlg_DialogNew("stdsection", MainDialogHandle, nullptr, &d) != RTNORM) return false;
    int status = 0;
    Dlg_DialogStart(d, &status, StdSectionDialogInit);
    return status == 1;
}
