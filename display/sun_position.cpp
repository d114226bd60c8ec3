// Sun position for light and shadow painting: the "setup_sun" dialog asks for a date, a time
// of day and a latitude, and the paint dialog's light and target points are placed so that
// the light falls from the sun's direction (x east, y north, z up). The model is simple: a
// sine declination over a 366-day year from day 80, solar time, no equation of time.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/hst.h"
#include "ormesa/commands.h"
#include "ormesa/dialogs.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/paint_dialogs.h"
#include "ormesa/surface.h"

SunSettingsRecord SunSettings = {0.0, 12.0, 1, 1, 2001, 0};

namespace {

enum : int { MsgFirstMonth = 565, MsgBadDate = 592, MsgBadTime = 593, MsgBadLatitude = 594 };
constexpr int Months = 12;
constexpr int TileTextSize = 31;
constexpr int DaysInMonth[Months + 1] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int DaysBefore[Months + 1] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr double DegreeFactor = 0.017453298077777776;
constexpr double MaxDeclination = 0.40927983992388883;  // 23.45 degrees
constexpr double YearAngle = 0.017167178437158467;      // a full turn over 366 days
constexpr double DayAngle = 6.283187308;
constexpr double HourFraction = 0.041666666666666664;   // 1 / 24
constexpr const char* SunTiles[6] = {"pnt_px", "pnt_py", "pnt_pz", "pnt_tx", "pnt_ty", "pnt_tz"};

bool Leap(int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The year the date rules count with, or -1 outside 0..9999.
int32_t CountedYear(int32_t year) {
    if (year < 0 || year > 9999) return -1;
    return year < 100 ? 1900 + year : year;
}

// The number of the month whose name the list value is, or its 0-based row number; 0 when
// it is neither.
int32_t MonthOfValue(const char* value) {
    for (int m = 1; m <= Months; ++m)
        if (std::strcmp(value, GetMsg(MsgFirstMonth + m - 1)) == 0) return m;
    char* end = nullptr;
    const long row = std::strtol(value, &end, 10);
    return end != value && *end == '\0' && row >= 0 && row < Months ? static_cast<int32_t>(row + 1) : 0;
}

// The tile's text (at most TileTextSize characters); empty when it cannot be read.
void ReadTile(DlgHandle dialog, const char* key, char* text) {
    if (Dlg_TileGet(dialog, key, text, TileTextSize + 1) != RTNORM) text[0] = '\0';
    text[TileTextSize] = '\0';
}

void SunOk(DlgPacket* p) {
    char text[TileTextSize + 1];
    ReadTile(p->dialog, "sun_day", text);
    const int32_t day = std::atoi(text);
    ReadTile(p->dialog, "sun_mon", text);
    const int32_t month = MonthOfValue(text);
    ReadTile(p->dialog, "sun_yr", text);
    const int32_t year = std::atoi(text);
    if (DateCheck(year, month, day) != 0) {
        hst_alert(GetMsg(MsgBadDate));
        return;
    }
    ReadTile(p->dialog, "sun_tim", text);
    double time = std::atof(text);
    if (!(time >= 0 && time <= 24)) {
        hst_alert(GetMsg(MsgBadTime));
        return;
    }
    ReadTile(p->dialog, "sun_pm", text);
    if (time <= 12 && std::strcmp(text, "1") == 0) time += 12;
    ReadTile(p->dialog, "sun_lat", text);
    const double latitude = std::atof(text);
    if (!(latitude >= -90 && latitude <= 90)) {
        hst_alert(GetMsg(MsgBadLatitude));
        return;
    }
    SunSettings = {latitude, time, day, month, year, time > 12 ? 1 : 0};
    Dlg_DialogDone(p->dialog, 1);
}

void SunHelp(DlgPacket*) { ShowHelp("Locate Sun dialog box"); }

void SunSetup(DlgHandle dialog) {
    Dlg_TileMode(dialog, "IDOK", 2);
    char text[32];
    std::snprintf(text, sizeof text, "%d", SunSettings.day);
    Dlg_TileSet(dialog, "sun_day", text);
    std::snprintf(text, sizeof text, "%d", SunSettings.year);
    Dlg_TileSet(dialog, "sun_yr", text);
    Dlg_TileSet(dialog, "sun_lat", RealToText(SunSettings.latitude));
    Dlg_TileSet(dialog, "sun_tim", RealToText(SunSettings.time > 12 ? SunSettings.time - 12 : SunSettings.time));
    Dlg_TileSet(dialog, SunSettings.afternoon ? "sun_pm" : "sun_am", "1");
    Dlg_ListStart(dialog, "sun_mon", 3, 0);
    for (int m = 0; m < Months; ++m) Dlg_ListAdd(GetMsg(MsgFirstMonth + m));
    Dlg_ListEnd();
    Dlg_TileSet(dialog, "sun_mon", GetMsg(MsgFirstMonth - 1 + SunSettings.month));
    Dlg_TileAction(dialog, "IDOK", SunOk);
    Dlg_TileAction(dialog, "IDHELP", SunHelp);
}

// The centre of the current surface's extents (its tgrd's, its points', else its grid's)
// and their diagonal; false when the surface has none of them.
bool SurfaceBox(double* centre, double* diagonal) {
    const SurfaceRecord* s = CurrentSurface;
    const double* e = nullptr;
    if (s && s->Tgrd) e = s->Tgrd->Pextents;
    else if (s && s->PointCount) e = s->Pextents;
    else if (s && s->Grid) e = s->Gextents;
    if (!e) return false;
    for (int k = 0; k < 3; ++k) centre[k] = (e[k] + e[k + 3]) / 2;
    *diagonal = std::sqrt((e[3] - e[0]) * (e[3] - e[0]) + (e[4] - e[1]) * (e[4] - e[1]) + (e[5] - e[2]) * (e[5] - e[2]));
    return true;
}

}  // namespace

int DateCheck(int32_t year, int32_t month, int32_t day) {
    year = CountedYear(year);
    if (year < 0 || month < 1 || month > Months || day < 1) return -1;
    const int length = month == 2 && Leap(year) ? 29 : DaysInMonth[month];
    return day > length ? -1 : 0;
}

int DayOfYear(int32_t year, int32_t month, int32_t day) {
    if (DateCheck(year, month, day) != 0) return -1;
    return DaysBefore[month] + day + (Leap(CountedYear(year)) && month >= 3 ? 1 : 0);
}

void SunVector(double t, double latitude, double* out) {
    const double phi = latitude * DegreeFactor;
    const double delta = MaxDeclination * std::sin((t - 80) * YearAngle);
    const double h = (t - std::trunc(t) + 0.5) * DayAngle;
    out[0] = -std::sin(h) * std::cos(delta);
    out[1] = std::cos(phi) * std::sin(delta) - std::sin(phi) * std::cos(h) * std::cos(delta);
    out[2] = std::sin(delta) * std::sin(phi) + std::cos(delta) * std::cos(h) * std::cos(phi);
}

// The target is the centre of the surface's extents, and the light lies in the sun's
// direction from it, twice the extents' diagonal away (one unit without a surface), so that
// it stands beyond the surface for the shadow tests of the paint colours.
int LocateSun(DlgPacket* packet) {
    DlgHandle dialog = 0;
    int status = Dlg_DialogNew("setup_sun", MainDialogHandle, nullptr, &dialog);
    if (status != RTNORM) return status;
    int end = 0;
    status = Dlg_DialogStart(dialog, &end, SunSetup);
    if (end != 1) return status;
    const double t = DayOfYear(SunSettings.year, SunSettings.month, SunSettings.day) + SunSettings.time * HourFraction;
    double sun[3], centre[3] = {0, 0, 0}, diagonal = 0;
    SunVector(t, SunSettings.latitude, sun);
    const double distance = SurfaceBox(centre, &diagonal) && diagonal > 0 ? 2 * diagonal : 1;
    for (int k = 0; k < 3; ++k) {
        PaintDialog.target[k] = centre[k];
        PaintDialog.light[k] = centre[k] + distance * sun[k];
    }
    char text[64];
    for (int k = 0; k < 6; ++k) {
        std::snprintf(text, sizeof text, "%f", k < 3 ? PaintDialog.light[k] : PaintDialog.target[k - 3]);
        status = Dlg_TileSet(packet->dialog, SunTiles[k], text);
    }
    return status;
}
