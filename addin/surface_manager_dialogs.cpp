// The surface manager's dialogs: the information of one surface ("surfinf", where it can be
// renamed, given a layer and a description and have parts cleared), the choice of the parts
// to clear ("surfclr") and the name of a copy ("cpsrfnam").
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/hst.h"
#include "ormesa/commands.h"
#include "ormesa/dialogs.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/stats.h"
#include "ormesa/surface.h"
#include "ormesa/surface_manager.h"
#include "ormesa/surface_ops.h"
#include "ormesa/surface_select.h"

namespace {

constexpr int MsgBadName = 626;

constexpr int kFieldSize = 133;     // 132 characters and the end
constexpr int kNameFieldSize = 25;  // 24 characters and the end
// The copy's name is read into this larger field, but Copying.name holds 24 characters and a
// longer entry is cut there.
constexpr int kCopyFieldSize = 41;
// Must differ from the 0 and 1 that end the dialog, since SurfaceInfoAction opens it again for
// this value and above.
constexpr int kInfoReopen = 4;

// ---- clear parts ------------------------------------------------------------------------

enum : uint16_t { CLEAR_POINTS = 1, CLEAR_TIN = 2, CLEAR_DERIV = 4, CLEAR_GRID = 8, CLEAR_TGRD = 16,
                  CLEAR_OWN = 64, CLEAR_ALL = 255 };

// Passes data into and out of the clear dialog, whose actions receive nothing but the packet. The
// mask is the result and is read after the dialog has closed.
struct ClearDialogState {
    uint16_t mask = 0;                       // ClearPartsMask
    const SurfaceRecord* reference = nullptr;  // decides which toggles are enabled
};
ClearDialogState Clearing;

// The parts a toggle stands for, and whether the reference surface has them.
struct ClearToggle {
    const char* key;
    bool (*has)(const SurfaceRecord*);
};
bool HasPoints(const SurfaceRecord* s) { return s->Points != nullptr; }
bool HasBreaks(const SurfaceRecord* s) { return s->BreakStarts != nullptr; }
bool HasTin(const SurfaceRecord* s) { return s->TinRunEnds != nullptr; }
bool HasDerivs(const SurfaceRecord* s) { return s->Deriv != nullptr; }
bool HasGrid(const SurfaceRecord* s) { return s->Grid != nullptr; }
bool HasTgrd(const SurfaceRecord* s) { return s->Tgrd != nullptr; }
bool HasOwn(const SurfaceRecord* s) { return s->Own != nullptr; }
const ClearToggle kToggles[] = {{"srfc_pnts", HasPoints}, {"srfc_brks", HasBreaks}, {"srfc_tgrd", HasTgrd},
                                {"srfc_tin", HasTin},     {"srfc_derv", HasDerivs}, {"srfc_grid", HasGrid},
                                {"srfc_own", HasOwn}};

// Gives false for a key outside the table, such as "srfc_all". Clearing.reference must be set
// before, as the tests read through it.
bool HasPart(const char* key) {
    for (const ClearToggle& t : kToggles)
        if (!std::strcmp(t.key, key)) return t.has(Clearing.reference);
    return false;
}

// Switches a toggle on if the reference surface has the part, so a disabled toggle is not set by
// accident; `always` skips that test.
void SwitchOn(DlgHandle h, const char* key, bool always = false) {
    if (always || HasPart(key)) Dlg_TileSet(h, key, "1");
}

bool IsOn(DlgHandle h, const char* key) {
    char value[8] = "";
    Dlg_TileGet(h, key, value, sizeof value);
    return !std::strcmp(value, "1");
}

void ClearToggleAction(DlgPacket* p) {
    // Only switching on carries other toggles along. Switching one off leaves the rest as they
    // are, so the user can take back a part that was added.
    if (!p->value || std::strcmp(p->value, "1") != 0) return;
    const DlgHandle h = p->dialog;
    const std::string key = p->key;
    if (key == "srfc_pnts" || key == "srfc_brks") {
        // Points and breaks go together. Points bring in breaks only if the surface has some,
        // while breaks switch on points without a test, because the last argument is true for
        // them.
        SwitchOn(h, key == "srfc_pnts" ? "srfc_brks" : "srfc_pnts", key == "srfc_brks");
        // The parts that go with the points are switched on too. The grid is not among them, so it
        // stays unless its own toggle or the one for everything is used.
        for (const char* other : {"srfc_tgrd", "srfc_tin", "srfc_derv", "srfc_own"}) SwitchOn(h, other);
    } else if (key == "srfc_tin") {
        SwitchOn(h, "srfc_own");
    } else if (key == "srfc_all") {
        for (const ClearToggle& t : kToggles) SwitchOn(h, t.key);
    }
}

void ClearPartsOk(DlgPacket* p) {
    const DlgHandle h = p->dialog;
    uint16_t mask = 0;
    if (IsOn(h, "srfc_all")) {
        // Sets all eight bits without looking at the single toggles, so the choice also reaches
        // parts that other selected surfaces have and the reference surface lacks.
        mask = CLEAR_ALL;
    } else {
        // Clearing points takes the triangulation and derivatives along whatever their toggles
        // say. Points and grid together give 1 + 2 + 4 + 8 = 15.
        if (IsOn(h, "srfc_pnts") || IsOn(h, "srfc_brks")) mask = CLEAR_POINTS | CLEAR_TIN | CLEAR_DERIV;
        else mask = static_cast<uint16_t>((IsOn(h, "srfc_tin") ? CLEAR_TIN : 0) | (IsOn(h, "srfc_derv") ? CLEAR_DERIV : 0));
        // These three parts follow their own toggles even when points are cleared.
        if (IsOn(h, "srfc_tgrd")) mask |= CLEAR_TGRD;
        if (IsOn(h, "srfc_grid")) mask |= CLEAR_GRID;
        if (IsOn(h, "srfc_own")) mask |= CLEAR_OWN;
    }
    Clearing.mask = mask;
    Dlg_DialogDone(h, 1);
}

void ClearPartsInit(DlgHandle h) {
    const SurfaceRecord* s = Clearing.reference;
    Dlg_TileMode(h, "IDOK", 2);
    // With points, each dependent toggle is disabled on its own when its part is missing. Without
    // points, all four are disabled, and the toggle for everything remains only if there is a
    // grid.
    if (s->Points) {
        if (!s->BreakStarts) Dlg_TileMode(h, "srfc_brks", 1);
        if (!s->TinRunEnds) Dlg_TileMode(h, "srfc_tin", 1);
        if (!s->Own) Dlg_TileMode(h, "srfc_own", 1);
    } else {
        if (!s->Grid) Dlg_TileMode(h, "srfc_all", 1);
        for (const char* key : {"srfc_pnts", "srfc_brks", "srfc_tin", "srfc_own"}) Dlg_TileMode(h, key, 1);
    }
    if (!s->Deriv) Dlg_TileMode(h, "srfc_derv", 1);
    if (!s->Tgrd) Dlg_TileMode(h, "srfc_tgrd", 1);
    if (!s->Grid) Dlg_TileMode(h, "srfc_grid", 1);
    for (const char* key : {"srfc_all", "srfc_pnts", "srfc_brks", "srfc_tin", "srfc_derv", "srfc_own", "srfc_grid",
                            "srfc_tgrd"})
        Dlg_TileAction(h, key, ClearToggleAction);
    Dlg_TileAction(h, "IDOK", ClearPartsOk);
}

// Asks for the parts to clear with `reference` deciding the toggles; the mask stays 0 when
// the dialog is cancelled. False when the dialog cannot be made.
bool RunClearPartsDialog(const SurfaceRecord* reference) {
    // Reset before the dialog is made, so that a cancel or a failure leaves 0 and not the choice
    // of an earlier run. The dialog's status is not needed for this reason.
    Clearing.mask = 0;
    Clearing.reference = reference;
    DlgHandle h = 0;
    if (Dlg_DialogNew("surfclr", MainDialogHandle, nullptr, &h) != RTNORM) return false;
    int status = 0;
    Dlg_DialogStart(h, &status, ClearPartsInit);
    return true;
}

int PartCount(const SurfaceRecord* s) {
    // Each comparison counts as 0 or 1, so the result lies between 0 and 7. ReferenceSurface
    // relies on that maximum.
    return (s->Points != nullptr) + (s->BreakVertices != nullptr) + (s->TinRunEnds != nullptr) +
           (s->Deriv != nullptr) + (s->Grid != nullptr) + (s->Tgrd != nullptr) + (s->Own != nullptr);
}

// Among the selected rows' surfaces, the first with the most parts.
const SurfaceRecord* ReferenceSurface() {
    const SurfaceRecord* best = nullptr;
    // Starting at -1 lets a surface without any parts become the reference, so the result is null
    // only if no selected row leads to a surface.
    int most = -1;
    // The search stops at 7 parts, since no later surface can have more. With equal counts the
    // earlier one stays.
    for (const ListNode* n = ListFirstSelected(Manager.rows, SEL_ROW); n && most < 7; n = ListNextSelected(n, SEL_ROW)) {
        const SurfaceRecord* s = ManagerSurface(static_cast<const SurfaceRow*>(n->data)->name);
        if (s && PartCount(s) > most) {
            best = s;
            most = PartCount(s);
        }
    }
    return best;
}

// ---- names ------------------------------------------------------------------------------

// A name field: "." stays "."; anything else is upper-cased and must be a valid name, else
// the field is emptied after message 626.
void CheckNameField(DlgPacket* p) {
    char value[kNameFieldSize] = "";
    Dlg_TileGet(p->dialog, p->key, value, sizeof value);
    // An empty field is accepted here; the dialogs treat it later as "no change" or as a cancelled
    // copy.
    if (!value[0]) return;
    // Leading blanks are skipped for this test, so "  .A" becomes "." as well.
    const char* first = value + std::strspn(value, " ");
    if (*first == '.') {
        Dlg_TileSet(p->dialog, p->key, ".");
        return;
    }
    UpperCaseInPlace(value);
    // ValidName returns a value other than 0 for a name that is not allowed.
    if (ValidName(value)) {
        hst_alert(GetMsg(MsgBadName));
        Dlg_TileSet(p->dialog, p->key, "");
        return;
    }
    Dlg_TileSet(p->dialog, p->key, value);
}

// ---- information ------------------------------------------------------------------------

struct InfoDialogState {
    // Set by SurfaceInfoAction before the dialog opens; the dialog's functions use it without a
    // null test.
    SurfaceRecord* surface = nullptr;
};
InfoDialogState Info;

std::string Text(double value) { return RealToDrawingText(value); }

std::string Pair(const char* format, double a, double b) {
    char text[160];
    // The temporary strings live until the end of this statement, so their pointers are valid
    // during the call. The format must hold exactly two "%s".
    std::snprintf(text, sizeof text, format, Text(a).c_str(), Text(b).c_str());
    return text;
}

void Set(DlgHandle h, const char* key, const std::string& text) { Dlg_TileSet(h, key, text.c_str()); }

// Returns an empty text when there are neither points nor breaks, and InfoPoints uses that to
// disable its section. With 120 points and 4 breaks the result is " 120 points, 4 breaks".
std::string CountsText(const SurfaceRecord* s) {
    char text[80] = "";
    const long points = static_cast<long>(s->Points ? s->PCount : 0), breaks = static_cast<long>(s->Breaks);
    if (points && breaks) std::snprintf(text, sizeof text, " %ld points, %ld breaks", points, breaks);
    else if (points) std::snprintf(text, sizeof text, " %ld points", points);
    else if (breaks) std::snprintf(text, sizeof text, " %ld breaks", breaks);
    return text;
}

std::string SlopeText(const float* slopes) {
    char text[160];
    // The slopes are stored in degrees and converted here to the unit the user has chosen.
    std::snprintf(text, sizeof text, "%s to %s %s", Text(SlopeToUnits(slopes[0])).c_str(),
                  Text(SlopeToUnits(slopes[1])).c_str(), SlopeUnitLabel());
    return text;
}

std::string AreaText(double area) {
    if (!arunit[0]) return Text(area);
    return "(" + std::string(arunit) + ") " + Text(area);
}

// The volumes, the second (below 0) first.
std::string VolumeText(const float* volumes) {
    // A second volume of exactly 0 has no sign of its own, so a minus is put in front to show that
    // it is the part below. A negative value brings its sign along.
    const std::string sign = volumes[1] == 0 ? "-" : "";
    const std::string text = sign + Text(volumes[1]) + ", " + Text(volumes[0]);
    return volunit[0] ? "(" + std::string(volunit) + ") " + text : text;
}

// The slope, areas and volume rows of a statistics half.
void StatsRows(DlgHandle h, const char* const keys[4], const float* slopes, const float* areas, const float* volumes) {
    Set(h, keys[0], SlopeText(slopes));
    Set(h, keys[1], AreaText(areas[0]));
    Set(h, keys[2], AreaText(areas[1]));
    Set(h, keys[3], VolumeText(volumes));
}

std::string CellsText(const SurfaceRecord* s) {
    char text[80];
    std::snprintf(text, sizeof text, "%ld x %ld", static_cast<long>(s->CCount[0]), static_cast<long>(s->CCount[1]));
    return text;
}

// A first area of 0 counts as "not computed"; StatsMissing uses the same rule.
bool TinStatsShown(const SurfaceRecord* s) { return s->Stats && s->Stats->tinAreas[0] != 0; }

void InfoPoints(DlgHandle h, const SurfaceRecord* s) {
    const std::string counts = CountsText(s);
    if (counts.empty()) {
        Dlg_TileMode(h, "srfi_pnts", 1);
        return;
    }
    Set(h, "srfi_pntbk", counts);
    // The extents hold the three minima first and the maxima behind them, so each axis pairs index
    // i with i + 3.
    Set(h, "xminmax", Pair("%s, %s", s->Pextents[0], s->Pextents[3]));
    Set(h, "yminmax", Pair("%s, %s", s->Pextents[1], s->Pextents[4]));
    Set(h, "zminmax", Pair("%s, %s", s->Pextents[2], s->Pextents[5]));
}

void InfoTin(DlgHandle h, const SurfaceRecord* s) {
    static const char* const keys[4] = {"srfi_stin", "srfi_patin", "srfi_satin", "srfi_vtin"};
    if (!s->TinRunEnds || !TinStatsShown(s)) {
        Dlg_TileMode(h, "srfi_tin", 1);
        return;
    }
    StatsRows(h, keys, s->Stats->tinSlopes, s->Stats->tinAreas, s->Stats->tinVolumes);
}

void InfoTgrd(DlgHandle h, const SurfaceRecord* s) {
    static const char* const keys[4] = {"srfi_stgrd", "srfi_patgrd", "srfi_satgrd", "srfi_vtgrd"};
    // The triangle grid is itself a surface record, so the helpers for counts, cells and
    // statistics work on it unchanged. Without statistics its sizes are still shown and the other
    // rows stay empty.
    const SurfaceRecord* t = s->Tgrd;
    if (!t) {
        Dlg_TileMode(h, "srfi_tgrd", 1);
        return;
    }
    Set(h, "srfi_pttgrd", CountsText(t));
    Set(h, "srfi_tcsize", Pair("%s x %s", t->CSize[0], t->CSize[1]));
    Set(h, "srfi_tccnt", CellsText(t));
    if (TinStatsShown(t)) StatsRows(h, keys, t->Stats->tinSlopes, t->Stats->tinAreas, t->Stats->tinVolumes);
}

void InfoGrid(DlgHandle h, const SurfaceRecord* s) {
    if (!s->Grid) {
        Dlg_TileMode(h, "srfi_grid", 1);
        return;
    }
    Set(h, "srfi_csize", Pair("%s x %s", s->CSize[0], s->CSize[1]));
    Set(h, "srfi_ccnt", CellsText(s));
    // Kriging is tested first and wins if both flags are set; with neither flag the method is
    // shown as "Std".
    Set(h, "srfi_gmethod", s->Flags & SURF_GRID_KRIGING ? "Krige" : s->Flags & SURF_GRID_TREND ? "Trend" : "Std");
    Set(h, "xgminmax", Pair("%s, %s", s->Gextents[0], s->Gextents[3]));
    Set(h, "ygminmax", Pair("%s, %s", s->Gextents[1], s->Gextents[4]));
    Set(h, "zgminmax", Pair("%s, %s", s->Gextents[2], s->Gextents[5]));
    if (!s->Stats) return;
    Set(h, "srfi_sgrd", SlopeText(s->Stats->gridSlopes));
    // The slope row needs just the statistics record, while areas and volumes are shown only if
    // the first area is not 0.
    if (s->Stats->gridAreas[0] == 0) return;
    Set(h, "srfi_pagrd", AreaText(s->Stats->gridAreas[0]));
    Set(h, "srfi_sagrd", AreaText(s->Stats->gridAreas[1]));
    Set(h, "srfi_vgrd", VolumeText(s->Stats->gridVolumes));
}

// A text field that is not empty replaces a value it differs from.
void ReplaceText(char** field, const char* text) {
    char* copy = nullptr;
    // The copy is made before the old text is freed, so a lack of memory keeps the old value.
    // Because an empty text is skipped, a field cannot be erased this way.
    if (!text[0] || (*field && std::strcmp(text, *field) == 0) || SetStringField(&copy, text) != 0) return;
    std::free(*field);
    *field = copy;
}

// The name, layer and description fields into the surface; an empty field keeps the old
// value. A new name that another surface carries is refused (message 626).
void SaveInfoFields(DlgHandle h) {
    SurfaceRecord* s = Info.surface;
    char name[kFieldSize] = "", layer[kFieldSize] = "", desc[kFieldSize] = "";
    Dlg_TileGet(h, "srfi_sname", name, sizeof name);
    Dlg_TileGet(h, "srfi_layer", layer, sizeof layer);
    Dlg_TileGet(h, "srfi_desc", desc, sizeof desc);
    UpperCaseInPlace(name);
    // The working surface keeps its place as "." and is not renamed, and an unchanged name skips
    // the search.
    if (name[0] && name[0] != '.' && s != &WorkingSurface && (!s->Name || CompareSurfaceNames(name, s->Name) != 0)) {
        const SurfaceRecord* other = FindSurfaceNode(name);
        char* copy = nullptr;
        // Finding the surface itself is no conflict. After a refusal the layer and description
        // below are still saved.
        if (other && other != s) hst_alert(GetMsg(MsgBadName));
        else if (SetStringField(&copy, name) == 0) {
            // The old name is freed only once the copy exists, so the surface is not left without
            // a name when memory runs out.
            std::free(s->Name);
            s->Name = copy;
        }
    }
    ReplaceText(&s->Layer, layer);
    ReplaceText(&s->Desc, desc);
}

void InfoOk(DlgPacket* p) {
    SaveInfoFields(p->dialog);
    Dlg_DialogDone(p->dialog, 1);
}

void InfoClearParts(DlgPacket* p) {
    RunClearPartsDialog(Info.surface);
    // The dialog is about to close and open again with values from the surface, so text typed so
    // far must be stored first or it would be lost.
    SaveInfoFields(p->dialog);
    // After a cancelled or failed dialog the mask is 0, so no part is chosen for clearing.
    ClearPartsOfSurface(Info.surface, Clearing.mask);
    // Opening the dialog again makes SurfaceInfoInit read the surface anew, so cleared parts
    // disappear from the display.
    Dlg_DialogDone(p->dialog, kInfoReopen);
}

void InfoHelp(DlgPacket*) { ShowHelp("Surface Information dialog box"); }

void SurfaceInfoInit(DlgHandle h) {
    const SurfaceRecord* s = Info.surface;
    const bool named = s != &WorkingSurface && s->Name;
    Set(h, "srfi_sname", named ? s->Name : ".");
    // A surface shown as "." cannot be renamed here, so its name field is disabled.
    if (!named) Dlg_TileMode(h, "srfi_sname", 1);
    if (s->Desc) Set(h, "srfi_desc", s->Desc);
    if (s->Layer) Set(h, "srfi_layer", s->Layer);
    InfoPoints(h, s);
    InfoTin(h, s);
    InfoTgrd(h, s);
    InfoGrid(h, s);
    Set(h, "srfi_mem", std::to_string(SurfaceMemory(s)));
    Dlg_TileAction(h, "IDOK", InfoOk);
    Dlg_TileAction(h, "srfi_cparts", InfoClearParts);
    Dlg_TileAction(h, "srfi_sname", CheckNameField);
    Dlg_TileAction(h, "srfi_layer", CheckNameField);
    Dlg_TileAction(h, "IDHELP", InfoHelp);
}

// Tests each part that should have statistics, not just the record: a triangulation or grid added
// later still has a first area of 0 and asks for a new computation. The triangle grid keeps its
// statistics in its own record.
bool StatsMissing(const SurfaceRecord* s) {
    if (!s->Stats) return true;
    if (s->TinRunEnds && s->Stats->tinAreas[0] == 0) return true;
    if (s->Grid && s->Stats->gridAreas[0] == 0) return true;
    return s->Tgrd && (!s->Tgrd->Stats || s->Tgrd->Stats->tinAreas[0] == 0);
}

// The statistics of a surface, computed with it current for the time.
void UpdateStats(SurfaceRecord* s) {
    SurfaceRecord* previous = CurrentSurface;
    // ComputeSurfaceStats takes no argument, so the surface is made current for the call and the
    // previous one restored afterwards. The neighbour table is released at both changes, so that a
    // table made for one surface is not used for the other.
    CurrentSurface = s;
    ReleaseMinNeighbourTable();
    ComputeSurfaceStats();
    CurrentSurface = previous;
    ReleaseMinNeighbourTable();
}

// ---- copy -------------------------------------------------------------------------------

struct CopyDialogState {
    char name[kNameFieldSize] = "";
};
CopyDialogState Copying;

void CopyNameOk(DlgPacket* p) {
    char value[kCopyFieldSize] = "";
    Dlg_TileGet(p->dialog, "srf_cnam", value, sizeof value);
    // An empty name ends the dialog with 0, which CopySurfaceAction treats like a cancel.
    if (!value[0]) return (void)Dlg_DialogDone(p->dialog, 0);
    std::snprintf(Copying.name, sizeof Copying.name, "%s", value);
    Dlg_DialogDone(p->dialog, 1);
}

void CopyNameInit(DlgHandle h) {
    Dlg_TileMode(h, "srf_cnam", 2);
    Dlg_TileSet(h, "srf_cnam", "");
    Dlg_TileAction(h, "srf_cnam", CheckNameField);
    Dlg_TileAction(h, "IDOK", CopyNameOk);
}

void CopyUnderName(const SurfaceRecord* s, const char* name) {
    if (name[0] == '.') {
        CopySurfaceToWorking(s);
        return;
    }
    // Copying a surface onto its own name would replace the source with itself, so nothing is
    // done.
    if (s->Name && s != &WorkingSurface && CompareSurfaceNames(s->Name, name) == 0) return;
    // Has to be found out before the copy, because afterwards the record that CurrentSurface
    // points to may have been replaced. In that case the working surface becomes current.
    const bool replacesCurrent = FindSurfaceNode(name) == CurrentSurface;
    if (CopySurfaceToName(s, name) && replacesCurrent) ResolveSurface(".", 0);
}

}  // namespace

// Asks once and applies the same mask to every selected surface. The reference surface only
// decides which toggles can be used.
void ClearPartsAction(DlgPacket* p) {
    const SurfaceRecord* reference = ReferenceSurface();
    if (!reference || !RunClearPartsDialog(reference)) return;
    for (const ListNode* n = ListFirstSelected(Manager.rows, SEL_ROW); n; n = ListNextSelected(n, SEL_ROW)) {
        SurfaceRecord* s = ManagerSurface(static_cast<const SurfaceRow*>(n->data)->name);
        if (s) ClearPartsOfSurface(s, Clearing.mask);
    }
    // Closes the manager's dialog with its own code instead of refilling the list here; this also
    // happens when the choice of parts was cancelled.
    Dlg_DialogDone(p->dialog, SURFOP_CLEARED);
}

void SurfaceInfoAction(DlgPacket* p) {
    SurfaceRecord* s = FirstSelectedSurface();
    if (!s) return;
    // The statistics are brought up to date before the dialog opens, since its rows are filled
    // from the stored values.
    if (StatsMissing(s)) UpdateStats(s);
    Info.surface = s;
    int status = 0;
    do {
        DlgHandle h = 0;
        if (Dlg_DialogNew("surfinf", MainDialogHandle, nullptr, &h) != RTNORM) return;
        Dlg_DialogStart(h, &status, SurfaceInfoInit);
    } while (status >= kInfoReopen);
    // The current surface may have been renamed, so both the label and `curname` are renewed. For
    // the working surface `curname` is empty, not ".".
    if (status != 0 && s == CurrentSurface) {
        Dlg_TileSet(p->dialog, "srf_current", CurrentSurfaceLabel());
        std::snprintf(curname, sizeof curname, "%s", s == &WorkingSurface || !s->Name ? "" : s->Name);
    }
    // Also done after a cancel, because parts may have been cleared and fields saved before the
    // dialog was opened again.
    FillSurfaceList(p->dialog);
}

void CopySurfaceAction(DlgPacket* p) {
    const SurfaceRecord* s = FirstSelectedSurface();
    if (!s) return;
    // Emptied so that the name of an earlier copy cannot be used again.
    Copying.name[0] = '\0';
    DlgHandle h = 0;
    if (Dlg_DialogNew("cpsrfnam", MainDialogHandle, nullptr, &h) != RTNORM) return;
    int status = 0;
    Dlg_DialogStart(h, &status, CopyNameInit);
    if (status != 1 || !Copying.name[0]) return;
    CopyUnderName(s, Copying.name);
    FillSurfaceList(p->dialog);
}

long SurfaceMemory(const SurfaceRecord* s) {
    if (!s) return 0;
    const long n = static_cast<long>(s->PCount);
    // Adds up an estimate in bytes from fixed sizes. They are written as numbers, so a change to
    // the types in the record must be repeated here. An unnamed surface with 100 points and
    // nothing else gives 220 + 2400 = 2620.
    long bytes = 220;
    for (const char* text : {s->Name, s->Layer, s->Desc})
        if (text) bytes += static_cast<long>(std::strlen(text)) + 1;
    if (s->Points) bytes += 24 * n;
    if (s->OldIndexMap) bytes += 4 * n;
    // The last run end is the length of the neighbour data, so it is counted besides the n run
    // ends. With 100 points and a last end of 580 this adds 400 + 2320. The test for n avoids
    // reading index -1.
    if (s->TinRunEnds) bytes += 4 * n + (n > 0 ? 4 * static_cast<long>(s->TinRunEnds[n - 1]) : 0);
    // Four points share a byte: 10 points give 10 / 4 + 1 = 3.
    if (s->PointBreakCodes) bytes += n / 4 + 1;
    if (s->BreakVertices) bytes += 4 * static_cast<long>(s->BreakVertexCount);
    if (s->BreakStarts) bytes += 4 * static_cast<long>(s->Breaks);
    if (s->Deriv) bytes += 16 * n;
    // A grid has one node more than cells in each direction: 10 x 20 cells give 11 x 21 nodes, or
    // 924 bytes.
    if (s->Grid) bytes += 4 * (static_cast<long>(s->CCount[0]) + 1) * (static_cast<long>(s->CCount[1]) + 1);
    if (s->Stats) bytes += 48;
    if (s->Own) bytes += 12 * static_cast<long>(s->TriangleCount);
    // The triangle grid and the spare surface are records of the same type and are counted by the
    // same function; a null pointer ends the recursion with 0.
    return bytes + SurfaceMemory(s->Tgrd) + SurfaceMemory(s->SpareSurface);
}

// Unit 0 keeps degrees, 1 gives percent and any other value the plain tangent: 45 degrees become
// 45, 100 or 1.
double SlopeToUnits(double degrees) {
    if (slpunit == 0) return degrees;
    const double tangent = std::tan(degrees * 0.017453292519943295);
    return slpunit == 1 ? 100 * tangent : tangent;
}

const char* SlopeUnitLabel() { return slpunit == 0 ? "Deg" : "%"; }
