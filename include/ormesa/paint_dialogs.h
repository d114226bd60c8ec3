// The paint command and its dialogs: "C:PAINT" sets up painting for the following TIN and
// grid displays, with the "spaint" dialog (paint type, eye or light point, target, other
// surface, legend), "paint_colors" (colour sequence and value range, with a preview),
// "pnt_interval" (the irregular interval table) and "setup_sun" (the light placed by date,
// time and latitude), or on the command line with dialogs off.
//
// The dialogs work on PaintDialogState and write the options and the paint state
// (ormesa/paint_mode.h) only on OK. Range and interval values are shown in display units:
// elevations as they are, slope percent as 100 times rise over run, slope degrees, direction
// in degrees, shading as 0..90; HUGE_VAL (an interval row beyond the count) is never converted.
#pragma once
#include <cstdint>

#include "host/hxdialog.h"
#include "ormesa/export.h"

// The working copies of the paint dialogs; they live from one dialog run to the next.
struct PaintDialogState {
    char type[16];        // paint-type keyword (empty for none)
    int16_t mode;         // PaintMode of the chosen type
    char slope[16];       // slope unit keyword
    double light[3];      // eye or light point
    double target[3];     // target point
    int16_t start, blank, count;
    int16_t useRange;
    double minimum, maximum;  // display units
    double step;              // (maximum - minimum) / count, for the interval dialog
    int16_t stale;            // the interval dialog proposes equal intervals while set
};
extern PaintDialogState PaintDialog;

// The last date, time and place of "setup_sun", kept while the add-on is loaded.
struct SunSettingsRecord {
    double latitude;  // degrees, north positive
    double time;      // hour of the day, 0..24
    int32_t day, month, year;
    int32_t afternoon;  // 1 when time > 12
};
extern SunSettingsRecord SunSettings;

// 0 for a valid date, -1 otherwise (years 0..9999; a year below 100 is 1900 + year).
int DateCheck(int32_t year, int32_t month, int32_t day);
// Day number in the year (1 January = 1), or -1 for an invalid date.
int DayOfYear(int32_t year, int32_t month, int32_t day);
// Unit vector towards the sun (x east, y north, z up) at t = day of the year plus the
// fraction of the day, at the latitude in degrees.
void SunVector(double t, double latitude, double* out);
// The action of "pnt_ssun": runs "setup_sun"; on OK the working light and target points
// and the six coordinate tiles of "spaint" follow the sun. The last dialog status.
int LocateSun(DlgPacket* packet);

// Display units of a stored range or interval value of the working mode, and back.
double PaintShownValue(int16_t mode, double stored);
double PaintStoredValue(int16_t mode, double shown);

// The host colour of add-on colour c, wrapped into 1..255 as the painted colours are.
int PaintHostColor(long c);

// The set-up of "spaint", and the action of "pnt_cfg_clr" (the "paint_colors" dialog).
void SpaintSetup(DlgHandle dialog);
int PaintColorsDialog(DlgPacket* packet);
// The action of "pnt_irreg": the interval dialog; its end status.
int IntervalDialog(DlgPacket* packet);
// Redraws the preview of the open "paint_colors" dialog.
void DrawPaintPreview(DlgHandle dialog);

// The question for the contour colouring method (`colcont`): 0 when an answer or the
// default was taken, 1 after a failed prompt.
int PromptContourColoring();

OM_EXPORT int ompaint(void);  // "C:PAINT"
