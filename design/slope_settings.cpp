// "C:SETSLOPE": the settings of the slope tools in the dialog "intslp" or on the command
// line.
//
// The dialog edits copies of the step and of the eight slope records, committed by OK; the
// set, the side and the spline bits change as soon as their tiles are clicked.
#include "ormesa/slope_settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "host/hst.h"
#include "host/hxdialog.h"
#include "ormesa/commands.h"
#include "ormesa/dialogs.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/prompts.h"
#include "ormesa/slope.h"

// Lets the user set the step, direction, side, spline bits and eight slopes used by the slope
// tools. IntSlpSetup chooses the dialog or the keyword questions by DialogsOn. The dialog
// callbacks work on Copy and SlopeTools, and SlopeOk carries Copy over to the shared records and
// options; the command line changes the shared values answer by answer. Each slope is held twice,
// as a record in SlopeSettings and as an option variable, and the two must be written together
// because RefreshSlopeTexts rewrites a record whose value differs from its option.
SlopeToolSettings SlopeTools;

namespace {

enum : int {
    MsgSidePrinted = 27,
    MsgDownSlope = 28,
    MsgUpSlope = 29,
    MsgBoth = 391,
    MsgSetPrinted = 684,
    MsgSetPrompt = 685,
    MsgSetKeywords = 686,
    MsgUp = 687,
    MsgDown = 688,
    MsgAtStart = 689,
    MsgAtEnd = 690,
    MsgSidePrompt = 694,
    MsgSideKeywords = 695,
    MsgRight = 696,
    MsgLeft = 697,
    MsgPoint = 698,
    MsgSplinePrompt = 702,
    MsgSplineKeywords = 703,
    MsgSpline = 705,
    MsgSplineSlope = 706,  // 707 horizontal, 708 vertical offsets
    MsgDegreesOutOfRange = 638,
    // The current unit, 0 to 3, is added to this, so the four labels must have consecutive
    // numbers.
    MsgUnitLabel = 1265,
};


constexpr int TileTextSize = 32;

// The slope tiles in record order.
constexpr const char* SlopeTiles[SlopeSettingCount] = {"int_slp_up", "end_slp_up", "int_slp_up2", "end_slp_up2",
                                                       "int_slp_dn", "end_slp_dn", "int_slp_dn2", "end_slp_dn2"};
// The index ties tile, record and option together, so this order must match SlopeTiles and the
// records. Even entries are start slopes and the next odd one is the matching end slope, which
// AskSlopePair relies on.
double* const SlopeOptions[SlopeSettingCount] = {&intslpupr, &endslpupr, &intslpupl, &endslpupl,
                                                 &intslpdnr, &endslpdnr, &intslpdnl, &endslpdnl};

// Copies of one dialog run.
struct SlopeDialogState {
    // 0 stands for the automatic step.
    double step = 0;
    SlopeSetting records[SlopeSettingCount];
};
// Shared because the callbacks receive only the packet. RunSlopeDialog fills the step and
// SlopeDialogInit the records.
SlopeDialogState Copy;

// A tile that cannot be read counts as off.
bool TileOn(DlgHandle d, const char* key) {
    char value[15] = "";
    return Dlg_TileGet(d, key, value, sizeof value) == RTNORM && value[0] == '1';
}

// Records 0..3 are up, 4..7 down; the left group are 2, 3, 6 and 7.
void ApplyEnabling(DlgHandle d) {
    const bool down = (SlopeTools.set & SET_DOWN) != 0, up = (SlopeTools.set & SET_UP) != 0;
    const int side = SlopeTools.side;
    // SIDE_POINT uses the left group alone, so it is excluded from `right` but not from `left`.
    const bool left = !(side == SIDE_RIGHT || side == SIDE_NONE);
    const bool right = !(side == SIDE_LEFT || side == SIDE_NONE || side == SIDE_POINT);
    Dlg_TileMode(d, "left_slp", left ? 0 : 1);
    Dlg_TileMode(d, "right_slp", right ? 0 : 1);
    for (int k = 0; k < SlopeSettingCount; ++k) {
        // Bit 1 of the index picks the group. For k = 6, 6 & 2 is 2, so it is left, and 6 is not
        // below 4, so it is down: the tile is enabled only if both left and down are in use.
        const bool isLeft = (k & 2) != 0, isUp = k < 4;
        const bool on = (isLeft ? left : right) && (isUp ? up : down);
        Dlg_TileMode(d, SlopeTiles[k], on ? 0 : 1);
    }
}

void SetAction(DlgPacket* p) {
    // The set is a bit mask with down 1 and up 2; 3, both, is the result when neither single tile
    // is on.
    SlopeTools.set = TileOn(p->dialog, "slp_up") ? 2 : TileOn(p->dialog, "slp_down") ? 1 : 3;
    ApplyEnabling(p->dialog);
}

void SideAction(DlgPacket* p) {
    static const struct {
        const char* key;
        int side;
    } Sides[] = {{"slp_rside", SIDE_RIGHT}, {"slp_lside", SIDE_LEFT}, {"slp_nside", SIDE_NONE}, {"slp_pside", SIDE_POINT}};
    // "slp_bside" is missing from the table because both sides is the starting value, kept when no
    // other tile is on.
    SlopeTools.side = SIDE_BOTH;
    for (const auto& s : Sides)
        if (TileOn(p->dialog, s.key)) {
            SlopeTools.side = s.side;
            break;
        }
    ApplyEnabling(p->dialog);
}

constexpr const char* LinearTiles[3] = {"slp_slin", "slp_xlin", "slp_zlin"};
constexpr const char* SplineTiles[3] = {"slp_sspl", "slp_xspl", "slp_zspl"};

// Works out all three bits again whichever tile was clicked. With only "slp_xlin" on, bits 0 and 2
// are set and bit 1 is cleared, which gives 5.
void SplineAction(DlgPacket* p) {
    for (int k = 0; k < 3; ++k) {
        if (TileOn(p->dialog, LinearTiles[k])) SlopeTools.splineBits &= ~(1 << k);
        else SlopeTools.splineBits |= 1 << k;
    }
}

void AutoStepAction(DlgPacket* p) {
    if (TileOn(p->dialog, "slp_astep")) {
        Copy.step = 0;
        Dlg_TileSet(p->dialog, "slp_step", RealToTextFixed(0));
        Dlg_TileMode(p->dialog, "slp_step", 1);
    } else {
        // The step itself stays 0, still automatic, until StepAction gets a number.
        Dlg_TileMode(p->dialog, "slp_step", 0);
    }
}

void StepAction(DlgPacket* p) {
    char text[TileTextSize] = "";
    std::snprintf(text, sizeof text, "%s", p->value ? p->value : "");
    Copy.step = std::atof(text);
    // Empty text or text that is not a number also reads as 0, so it switches the dialog back to
    // the automatic step.
    if (Copy.step != 0) return;
    Dlg_TileMode(p->dialog, "slp_step", 1);
    Dlg_TileSet(p->dialog, "slp_astep", "1");
}

int SlopeIndex(const char* key) {
    for (int k = 0; k < SlopeSettingCount; ++k)
        if (std::strcmp(SlopeTiles[k], key) == 0) return k;
    // Tells SlopeAction that the key is no slope tile, so it does not index the records.
    return -1;
}

// A slope tile: the text is read in the current unit. A refused text keeps the slope the
// record had (a degree value out of range is told), and the tile shows it again.
void SlopeAction(DlgPacket* p) {
    const int k = SlopeIndex(p->key);
    if (k < 0) return;
    SlopeSetting& r = Copy.records[k];
    // Kept because ParseSlopeText changes the record even when it refuses: it empties a ratio
    // text, and sets a degree text and its value to zero.
    const SlopeSetting before = r;
    std::snprintf(r.text, TileTextSize, "%s", p->value ? p->value : "");
    r.unit = CurrentSlopeUnit();
    if (ParseSlopeText(&r) == 0) return;
    // For a ratio, ParseSlopeText has already shown its own message, so only degrees are reported
    // here.
    if (r.unit == SLOPE_DEGREES) AlertBox(GetMsg(MsgDegreesOutOfRange), nullptr);
    r = before;
    char shown[SlopeTextSize];
    // The restored record may be in another unit than the current one, so its text is converted: a
    // plain 1.0 is shown as 45 in degrees.
    FormatSlopeText(&r, shown);
    Dlg_TileSet(p->dialog, p->key, shown);
}

void SlopeOk(DlgPacket* p) {
    intstep = Copy.step;
    for (int k = 0; k < SlopeSettingCount; ++k) {
        // Record and option get the same value, so the next RefreshSlopeTexts finds no difference
        // and keeps the text as the user typed it.
        SlopeSettings[k] = Copy.records[k];
        *SlopeOptions[k] = Copy.records[k].value;
    }
    char value[15] = "";
    // This tile has no callback, so its state is fetched only on OK; if it cannot be read, the old
    // setting stays.
    if (Dlg_TileGet(p->dialog, "corner_radial", value, sizeof value) == RTNORM)
        SlopeTools.cornerRadial = value[0] == '1' ? 1 : 0;
    Dlg_DialogDone(p->dialog, 1);
}

void SlopeHelp(DlgPacket*) { ShowHelp("Intersecting Slope"); }

void SlopeDialogInit(DlgHandle d) {
    Dlg_TileMode(d, "accept", 2);
    if (SlopeTools.cornerRadial) Dlg_TileSet(d, "corner_radial", "1");
    const int set = SlopeTools.set, side = SlopeTools.side;
    Dlg_TileSet(d, set == 1 ? "slp_down" : set == 2 ? "slp_up" : "slp_both", "1");
    Dlg_TileSet(d,
                side == SIDE_RIGHT  ? "slp_rside"
                : side == SIDE_LEFT ? "slp_lside"
                : side == SIDE_NONE ? "slp_nside"
                : side == SIDE_POINT ? "slp_pside"
                                     : "slp_bside",
                "1");
    for (int k = 0; k < 3; ++k) Dlg_TileSet(d, (SlopeTools.splineBits >> k) & 1 ? SplineTiles[k] : LinearTiles[k], "1");
    Dlg_TileSet(d, "slp_units", GetMsg(MsgUnitLabel + CurrentSlopeUnit()));
    if (Copy.step != 0) {
        Dlg_TileSet(d, "slp_step", RealToTextFixed(Copy.step));
        Dlg_TileSet(d, "slp_astep", "0");
    } else {
        Dlg_TileMode(d, "slp_step", 1);
        Dlg_TileSet(d, "slp_astep", "1");
    }
    // Must come before the copy: options changed elsewhere since the last refresh would otherwise
    // be shown, and on OK written back, with their old values.
    RefreshSlopeTexts();
    std::memcpy(Copy.records, SlopeSettings, sizeof Copy.records);
    for (int k = 0; k < SlopeSettingCount; ++k) {
        char shown[SlopeTextSize];
        FormatSlopeText(&Copy.records[k], shown);
        Dlg_TileSet(d, SlopeTiles[k], shown);
    }
    // Depends only on SlopeTools, so it gives the same result here as after a click on a set or
    // side tile.
    ApplyEnabling(d);
    for (const char* key : {"slp_both", "slp_down", "slp_up"}) Dlg_TileAction(d, key, SetAction);
    for (const char* key : {"slp_bside", "slp_rside", "slp_lside", "slp_nside", "slp_pside"})
        Dlg_TileAction(d, key, SideAction);
    for (int k = 0; k < 3; ++k) {
        Dlg_TileAction(d, LinearTiles[k], SplineAction);
        Dlg_TileAction(d, SplineTiles[k], SplineAction);
    }
    Dlg_TileAction(d, "slp_astep", AutoStepAction);
    Dlg_TileAction(d, "slp_step", StepAction);
    for (const char* key : SlopeTiles) Dlg_TileAction(d, key, SlopeAction);
    Dlg_TileAction(d, "accept", SlopeOk);
    Dlg_TileAction(d, "IDOK", SlopeOk);
    Dlg_TileAction(d, "IDHELP", SlopeHelp);
}

void RunSlopeDialog() {
    // Must be set before the dialog starts, since SlopeDialogInit chooses between a fixed and an
    // automatic step by it.
    Copy.step = intstep;
    DlgHandle d = 0;
    if (!DialogFileLoaded(1) || Dlg_DialogNew("intslp", MainDialogHandle, nullptr, &d) != RTNORM) return;
    int status = 0;
    // The status needs no check: SlopeOk has already stored everything, and after any other ending
    // the copies are simply not used.
    Dlg_DialogStart(d, &status, SlopeDialogInit);
}

// --- command line -----------------------------------------------------------------------

// A keyword question; false when it failed.
bool Ask(int printed, int prompt, int keywords, int defaultKeyword, char* answer) {
    // A message number of 0 prints nothing before the question.
    if (printed) PrintMsg(printed);
    return GetKeywordDefault(GetMsg(prompt), GetMsg(keywords), GetMsg(defaultKeyword), answer) == 0;
}

// Answers are compared with the message texts, ignoring case, so the keywords follow the message
// table.
bool Is(const char* answer, int message) { return strcasecmp(answer, GetMsg(message)) == 0; }

// Slope 1 in the current unit.
void SetSlopeOne(SlopeSetting* r) {
    static const char* const Texts[4] = {"45.0", "100.0", "1.0", "1.0:1.0"};
    r->value = 1.0;
    r->unit = CurrentSlopeUnit();
    // CurrentSlopeUnit brings the unit into 0 to 3, which keeps this index inside the table.
    std::snprintf(r->text, sizeof r->text, "%s", Texts[r->unit]);
}

// Asks one slope record. The option is written with the record before the prompt, so that
// the prompt's re-synchronisation keeps what this command set up; a cancel puts it back.
bool AskSlope(int record, int prompt) {
    double* option = SlopeOptions[record];
    const double saved = *option;
    *option = SlopeSettings[record].value;
    if (GetSlopeText(GetMsg(prompt), &SlopeSettings[record]) != 0) {
        *option = saved;
        return false;
    }
    *option = SlopeSettings[record].value;
    return true;
}

// The start and end slopes of one direction: records `start` and start + 1, whose options
// are `startOption` and the next one; `seed` gives the start record when its option is 0.
bool AskSlopePair(int start, int prompt, const SlopeSetting* seed) {
    // An option of 0 counts as not set and gets a starting value; any other slope is kept as the
    // default.
    if (*SlopeOptions[start] == 0) {
        if (seed) SlopeSettings[start] = *seed;
        else SetSlopeOne(&SlopeSettings[start]);
    }
    PrintMsg(MsgAtStart);
    if (!AskSlope(start, prompt)) return false;
    // Runs after the start slope is answered, so an unset end slope takes over that answer: a
    // start of 0.5 makes the end record 0.5 too.
    if (*SlopeOptions[start + 1] == 0) SlopeSettings[start + 1] = SlopeSettings[start];
    PrintMsg(MsgAtEnd);
    return AskSlope(start + 1, prompt);
}

// Each answer takes effect at once. A cancel stops the questions but leaves the earlier answers in
// force.
void SlopesFromCommandLine() {
    char answer[PromptReplySize] = "";
    const int set = SlopeTools.set;
    if (!Ask(MsgSetPrinted, MsgSetPrompt, MsgSetKeywords, set == 1 ? MsgDown : set == 2 ? MsgUp : MsgBoth, answer))
        return;
    SlopeTools.set = Is(answer, MsgDown) ? 1 : Is(answer, MsgUp) ? 2 : 3;
    const int side = SlopeTools.side;
    // A side of none, which only the dialog can set, is offered here as both.
    const int sideDefault = side == 1 ? MsgRight : side == 2 ? MsgLeft : side == -1 ? MsgPoint : MsgBoth;
    if (!Ask(MsgSidePrinted, MsgSidePrompt, MsgSideKeywords, sideDefault, answer)) return;
    SlopeTools.side = Is(answer, MsgRight) ? 1 : Is(answer, MsgLeft) ? 2 : Is(answer, MsgPoint) ? -1 : 3;
    const bool down = (SlopeTools.set & SET_DOWN) != 0;
    if (down && !AskSlopePair(4, MsgDownSlope, nullptr)) return;
    // Down is asked first so that its start slope can seed an unset up slope; if down is not in
    // use, the seed is slope 1.
    if ((SlopeTools.set & SET_UP) && !AskSlopePair(0, MsgUpSlope, down ? &SlopeSettings[4] : nullptr)) return;
    // Cleared before the questions, so a cancel part way leaves only the bits answered so far, not
    // the former ones.
    SlopeTools.splineBits = 0;
    for (int k = 0; k < 3; ++k) {
        if (!Ask(MsgSplineSlope + k, MsgSplinePrompt, MsgSplineKeywords, MsgSpline, answer)) return;
        if (std::strcmp(answer, GetMsg(MsgSpline)) == 0) SlopeTools.splineBits |= 1 << k;
    }
}

}  // namespace

// Restores the member defaults of SlopeTools only; the step and the slope records are not touched.
void ResetSlopeTools() { SlopeTools = SlopeToolSettings{}; }

OM_EXPORT int IntSlpSetup(void) {
    if (DialogsOn) RunSlopeDialog();
    else SlopesFromCommandLine();
    hst_retvoid();
    // Returned after a cancel too, so the result does not tell whether anything was changed.
    return RTNORM;
}
