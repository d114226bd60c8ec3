// "C:PAINT": sets up painting for the following TIN and grid displays of the current surface.
// It draws nothing; it fills the paint options and state that the displays read, through the
// "spaint" dialog (which hands back to the command line to pick points) or, with dialogs off,
// on the command line. Also the command-line question for the contour colouring method.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "host/hst.h"
#include "ormesa/dialogs.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/paint_dialogs.h"
#include "ormesa/paint_mode.h"
#include "ormesa/prompts.h"
#include "ormesa/stats.h"
#include "ormesa/surface.h"

namespace {

enum : int {
    MsgPaintBy = 256, MsgNotPainting = 257, MsgPaintingBy = 258, MsgOtherName = 259, MsgNoSuchSurface = 260,
    MsgEyePoint = 261, MsgSlopeUnit = 262, MsgStartColor = 263, MsgStartColorBare = 264, MsgColorCount = 265,
    MsgColorCountBare = 266, MsgColoringIntro = 267, MsgColoringPrompt = 268, MsgNone = 367, MsgLightPoint = 372,
    MsgPercentStep = 373, MsgDegreeStep = 374, MsgVisibility = 500, MsgIndexColoring = 529, MsgPercent = 536,
    MsgDegrees = 537, MsgTargetPoint = 561, MsgPaintTypes = 563, MsgSlopeUnits = 564, MsgColoringKeywords = 709,
};
// Dialog endings that ask for a point pick. PaintByDialog takes the pick and opens the dialog
// again, while any status below the first of these ends its loop.
constexpr int StatusPickLight = 4, StatusPickTarget = 5;
constexpr int NoNegative = 4;
constexpr int MaxColors = 255;
constexpr double DegreesToRadians = 0.017453292519943295;

// N comes from the array type, so a pointer target does not compile. Text that is too long is cut
// to N - 1 characters and always terminated; `from` must not overlap `to`.
template <size_t N>
void SetText(char (&to)[N], const char* from) {
    std::snprintf(to, N, "%s", from);
}

std::string PointPrompt(int message, const double* p) {
    return FormatMsg(message, RealToText(p[0]), RealToText(p[1]), RealToText(p[2]));
}

// Asks for a point into `point` (kept unless one is given); false on a cancel.
bool AskPoint(int message, double* point) {
    // A separate buffer, so a prompt that yields no point leaves the old one untouched.
    double typed[3];
    const int status = hst_getpoint(nullptr, PointPrompt(message, point).c_str(), typed);
    if (status == RTCAN) return false;
    if (status == RTNORM) std::copy(typed, typed + 3, point);
    return true;
}

// --- Dialog path --------------------------------------------------------------------------------

int PaintByDialog() {
    // Filled once, ahead of the loop, so that a point picked between two openings of the dialog is
    // not overwritten by the stored options.
    PaintDialogState& w = PaintDialog;
    SetText(w.type, howcolor);
    w.mode = PaintMode;
    SetText(w.slope, slmeth);
    std::copy(viewpnt, viewpnt + 3, w.light);
    std::copy(targetpnt, targetpnt + 3, w.target);
    for (;;) {
        DlgHandle dialog = 0;
        if (Dlg_DialogNew("spaint", MainDialogHandle, nullptr, &dialog) != RTNORM) {
            hst_printf("\nError: Unable to create paint options dialog!");
            return RTERROR;
        }
        int status = 0;
        Dlg_DialogStart(dialog, &status, SpaintSetup);
        if (status == StatusPickLight) {
            const int message = std::strcmp(w.type, GetMsg(MsgVisibility)) == 0 ? MsgEyePoint : MsgLightPoint;
            double typed[3];
            // A cancelled pick keeps the earlier point and still returns to the dialog.
            if (hst_getpoint(nullptr, PointPrompt(message, w.light).c_str(), typed) == RTNORM)
                std::copy(typed, typed + 3, w.light);
        } else if (status == StatusPickTarget) {
            double typed[3];
            if (hst_getpoint(nullptr, PointPrompt(MsgTargetPoint, w.target).c_str(), typed) == RTNORM)
                std::copy(typed, typed + 3, w.target);
        }
        if (status < StatusPickLight) return status;
    }
}

// --- Command-line path ----------------------------------------------------------------------------

// The paint type into `howcolor`; false when the question failed.
bool AskPaintType() {
    // An empty type means no painting; the question needs a visible word for that as its default.
    if (!howcolor[0]) SetText(howcolor, GetMsg(MsgNone));
    char reply[PromptReplySize] = "";
    if (GetKeywordDefault(GetMsg(MsgPaintBy), GetMsg(MsgPaintTypes), howcolor, reply) != 0) return false;
    if (reply[0]) SetText(howcolor, reply);
    // Turned back into the empty string, which is what PaintByCommandLine tests for. A leading
    // space counts as none too.
    if (strcasecmp(howcolor, GetMsg(MsgNone)) == 0 || howcolor[0] == ' ') howcolor[0] = '\0';
    return true;
}

// Mode 7: the other surface's name; false when the name could not be kept.
bool AskOtherSurface() {
    char reply[PromptReplySize] = "";
    hst_getstring(0, FormatMsg(MsgOtherName, PaintOtherSurfaceName ? PaintOtherSurfaceName : "").c_str(), reply);
    reply[PromptReplySize - 1] = '\0';
    if (reply[0]) {
        // The name is owned through malloc and free, so other code that sets it must allocate it
        // the same way. If the allocation fails the pointer is left null, which readers accept as
        // no name.
        std::free(PaintOtherSurfaceName);
        PaintOtherSurfaceName = static_cast<char*>(std::malloc(std::strlen(reply) + 1));
        if (!PaintOtherSurfaceName) {
            ReportNoMemory();
            return false;
        }
        std::strcpy(PaintOtherSurfaceName, reply);
        // The search below compares exactly, so a surface is found by name only if its record
        // holds the name in upper case.
        UpperCaseInPlace(PaintOtherSurfaceName);
    }
    const char* name = PaintOtherSurfaceName;
    if (!name) return true;
    // Any name beginning with a dot means the working surface. The list walk therefore starts at
    // the record after it.
    SurfaceRecord* found = name[0] == '.' ? &WorkingSurface : nullptr;
    for (SurfaceRecord* r = WorkingSurface.Next; !found && r; r = r->Next)
        if (r->Name && std::strcmp(r->Name, name) == 0) found = r;
    if (found) PaintOtherSurface = found;
    else PrintMsg(MsgNoSuchSurface, name);
    return true;
}

// Modes 2 and 3: the slope unit and the slope per colour into `step`; false on a failed
// question.
bool AskSlopeStep(double* step) {
    if (!slmeth[0]) SetText(slmeth, GetMsg(MsgDegrees));
    char reply[PromptReplySize] = "";
    if (GetKeywordDefault(GetMsg(MsgSlopeUnit), GetMsg(MsgSlopeUnits), slmeth, reply) != 0) return false;
    if (reply[0]) SetText(slmeth, reply);
    UpperCaseInPlace(slmeth);
    const bool percent = strcasecmp(slmeth, GetMsg(MsgPercent)) == 0;
    // An unknown unit leaves `step` at 0 and the mode as it was; the caller then goes on to the
    // colours without filling any slope steps.
    if (!percent && strcasecmp(slmeth, GetMsg(MsgDegrees)) != 0) return true;
    // The unit decides between the two slope modes, whichever of them the paint type gave.
    PaintMode = percent ? PAINT_SLOPE_PERCENT : PAINT_SLOPE_ANGLE;
    // The colour count is asked only later, so this is the earlier one, clamped because 0 would
    // divide by zero. With 10 colours the default is 100 percent or 9 degrees per colour.
    const int n = std::clamp<int>(ncolors, 1, MaxColors);
    double value = (percent ? 1000.0 : 90.0) / n;
    if (GetRealDefault(NoNegative, GetMsg(percent ? MsgPercentStep : MsgDegreeStep), &value) != 0)
        value = (percent ? 1000.0 : 90.0) / n;
    *step = value * (percent ? 0.01 : DegreesToRadians);
    return true;
}

// The start colour and the number of colours; false when the start colour was cancelled.
bool AskColorSequence() {
    int value = 0;
    std::string prompt = startcol ? FormatMsg(MsgStartColor, static_cast<int>(startcol)) : GetMsg(MsgStartColorBare);
    const int status = hst_getint(prompt.c_str(), &value);
    if (status == RTCAN) return false;
    // Clamped only to what 16 bits hold. Numbers outside 1..255 are wrapped when a colour is
    // looked up: 300 gives 45.
    if (status == RTNORM) startcol = static_cast<int16_t>(std::clamp(value, -32768, 32767));
    prompt = ncolors ? FormatMsg(MsgColorCount, static_cast<int>(ncolors)) : GetMsg(MsgColorCountBare);
    if (hst_getint(prompt.c_str(), &value) == RTNORM) ncolors = static_cast<int16_t>(std::clamp(value, 1, MaxColors));
    // Also covers a count kept from before when the question gave none, so 0 becomes 1.
    ncolors = static_cast<int16_t>(std::clamp<int>(ncolors, 1, MaxColors));
    return true;
}

// The range or the interval table from the slope per colour.
void FillSlopeSteps(double step) {
    usecrange = 1;
    const int n = ncolors;
    // Too many colours for the table, so equal steps over the range serve instead.
    // ValueColorNumber ignores the table for such a count, even if its flag is still set.
    if (n > PaintIntervalRows) {
        cminv = 0;
        cmaxv = n * step;
        return;
    }
    // Rows run from steepest to flattest, as ValueColorNumber expects. With 3 colours and step
    // 0.1, row 0 is 0.2..0.3 and row 2 is 0..0.1, which gets `startcol`. Lower bounds are
    // exclusive, so a level face gets `startcol` - 1.
    for (int r = 0; r < PaintIntervalRows; ++r) {
        PaintIntervalTable[r][0] = r < n ? (n - r - 1) * step : HUGE_VAL;
        PaintIntervalTable[r][1] = r < n ? (n - r) * step : HUGE_VAL;
    }
    UsePaintIntervals = 1;
}

// Answers go straight into the shared options, so a cancel part way keeps those already given.
void PaintByCommandLine() {
    if (!AskPaintType()) return;
    if (!howcolor[0]) {
        PrintMsg(MsgNotPainting);
        PaintMode = PAINT_NONE;
        return;
    }
    // Must come before the switch, which branches on PaintMode rather than on the text.
    PaintTypeToMode();
    PrintMsg(MsgPaintingBy, howcolor);
    double step = 0;
    switch (PaintMode) {
    case PAINT_OTHER_SURFACE:
        if (!AskOtherSurface()) return;
        break;
    case PAINT_VISIBILITY:
    case PAINT_LIGHT:
    case PAINT_SHADOW:
        // `viewpnt` holds the eye or the light, depending on the mode. Light and shadow use one
        // direction for all faces, from target to light, hence the second point; visibility
        // measures from each face's centre.
        if (!AskPoint(PaintMode == PAINT_VISIBILITY ? MsgEyePoint : MsgLightPoint, viewpnt)) return;
        if (PaintMode != PAINT_VISIBILITY && !AskPoint(MsgTargetPoint, targetpnt)) return;
        break;
    case PAINT_SLOPE_PERCENT:
    case PAINT_SLOPE_ANGLE:
        if (!AskSlopeStep(&step)) return;
        break;
    default: break;
    }
    if (!AskColorSequence()) return;
    // Comes after the colour questions because the steps are laid out for the final `ncolors`. A
    // zero step leaves the range and table alone.
    if (step != 0) FillSlopeSteps(step);
}

}  // namespace

// Returns the question's status, 0 on success; on any other status `colcont` keeps the default
// that was offered.
int PromptContourColoring() {
    if (!colcont[0]) SetText(colcont, GetMsg(MsgIndexColoring));
    PrintMsg(MsgColoringIntro);
    char reply[PromptReplySize] = "";
    const int status = GetKeywordDefault(GetMsg(MsgColoringPrompt), GetMsg(MsgColoringKeywords), colcont, reply);
    if (status == 0) SetText(colcont, reply);
    return status;
}

// The dialog path returns the dialog's closing status or RTERROR; the command line returns RTNORM
// even after a cancelled question.
OM_EXPORT int ompaint(void) {
    ComputeSurfaceStats();
    if (DialogsOn) return PaintByDialog();
    PaintByCommandLine();
    return RTNORM;
}
