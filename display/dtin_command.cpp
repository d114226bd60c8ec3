// "C:DTIN": the user picks a named surface in the dialog "tinbox" and its TIN is shown as
// temporary vectors after the view is zoomed onto it. A surface without a TIN is given one
// for the display (from its points, or from its grid's nodes in a record apart, so that its
// survey points are never replaced).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/hst.h"
#include "host/hxdialog.h"
#include "ormesa/boundary.h"
#include "ormesa/surface_select.h"
#include "ormesa/dialogs.h"
#include "ormesa/display_tin.h"
#include "ormesa/drawmode.h"
#include "ormesa/messages.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/surface_view.h"
#include "ormesa/tin_display.h"
#include "ormesa/view_commands.h"

namespace {

enum : int {
    MsgNoDialog1 = 732,
    MsgNoDialog2 = 733,
    MsgShowingTin = 830,
    MsgTooFewPoints = 908,
    MsgTinHelp = 1413,
};
constexpr int ListNew = 3;
constexpr int DoubleClick = 4;

// The dialog's answer and what it keeps for the next run (for the life of the add-on).
struct DtinState {
    char surfaceName[64] = "";
    int32_t picked = 0;
    int32_t pickIndex = 0;
    int x = -1, y = -1;
};
DtinState Dtin;

// The named surface at `index` (from 0, list order), or null.
SurfaceRecord* NamedSurfaceAt(int32_t index) {
    if (index < 0) return nullptr;
    SurfaceRecord* r = WorkingSurface.Next;
    for (; r && index > 0; r = r->Next)
        if (r->Name) --index;
    while (r && !r->Name) r = r->Next;
    return r;
}

void TinBoxDone(DlgHandle dialog) {
    Dtin.picked = 1;
    Dlg_DialogDonePositioned(dialog, 1, &Dtin.x, &Dtin.y);
}

void TinBoxOk(DlgPacket* packet) { TinBoxDone(packet->dialog); }

void TinBoxHelp(DlgPacket*) { ShowHelpTopic(GetMsg(MsgTinHelp)); }

void TinBoxPick(DlgPacket* packet) {
    char word[256];
    const char* value = packet->value ? packet->value : "";
    if (FirstWord(value, static_cast<int>(strnlen(value, 255)), word)) Dtin.pickIndex = std::atoi(word);
    if (packet->reason == DoubleClick) TinBoxDone(packet->dialog);
}

void TinBoxInit(DlgHandle dialog) {
    Dlg_TileAction(dialog, "IDOK", TinBoxOk);
    Dlg_TileAction(dialog, "IDHELP", TinBoxHelp);
    Dlg_TileAction(dialog, "pick_tin", TinBoxPick);
    Dtin.picked = 0;
    Dtin.pickIndex = 0;
    Dlg_ListStart(dialog, "pick_tin", ListNew, 0);
    int32_t k = 0, preselect = -1;
    for (SurfaceRecord* r = WorkingSurface.Next; r; r = r->Next) {
        if (!r->Name) continue;
        Dlg_ListAdd(r->Name);
        if (preselect < 0 && Dtin.surfaceName[0] && CompareSurfaceNames(r->Name, Dtin.surfaceName) == 0) preselect = k;
        ++k;
    }
    Dlg_ListEnd();
    if (preselect >= 0) Dtin.pickIndex = preselect;
    char row[16];
    std::snprintf(row, sizeof row, "%d", preselect >= 0 ? preselect : 0);
    Dlg_TileSet(dialog, "pick_tin", row);
}

// Runs the dialog; the picked surface, or null (cancelled, no dialog, an index out of range).
SurfaceRecord* PickSurface() {
    DlgHandle dialog = 0;
    if (!DialogFileLoaded(1) ||
        Dlg_DialogNewPositioned("tinbox", MainDialogHandle, nullptr, Dtin.x, Dtin.y, &dialog) != RTNORM) {
        AlertBox(GetMsg(MsgNoDialog1), GetMsg(MsgNoDialog2));
        return nullptr;
    }
    int status = 0;
    Dlg_DialogStart(dialog, &status, TinBoxInit);
    if (!Dtin.picked) return nullptr;
    SurfaceRecord* picked = NamedSurfaceAt(Dtin.pickIndex);
    if (!picked) return nullptr;
    std::snprintf(Dtin.surfaceName, sizeof Dtin.surfaceName, "%s", picked->Name);
    return FindSurfaceNode(Dtin.surfaceName);
}

// Draws the TIN of `shown` as temporary vectors in the view of `surface`, the display state
// as it was afterwards.
void ShowTin(SurfaceRecord* surface, SurfaceRecord* shown) {
    SurfaceRecord* const keptSurface = CurrentSurface;
    const uint8_t keptAvoid = avoid, keptClip = ActiveBoundary.BoundaryClip;
    const int16_t keptMode = DrawMode;
    CurrentSurface = surface;
    ZoomToSurface();
    CurrentSurface = shown;
    avoid = 0;
    ActiveBoundary.BoundaryClip = 0;
    DrawMode = DRAW_VECTORS;
    PrintMsg(MsgShowingTin);
    char style[] = "p", edges[] = "N";
    DrawTin(style, edges);
    avoid = keptAvoid;
    CurrentSurface = keptSurface;
    DrawMode = keptMode;
    ActiveBoundary.BoundaryClip = keptClip;
}

}  // namespace

OM_EXPORT int slc_display_tin(void) {
    SurfaceRecord* surface = PickSurface();
    if (!surface) return RTNORM;
    SurfaceRecord* shown = surface;
    if (!surface->TinRunEnds || !surface->TinNeighbours) {
        const bool fromGrid = surface->Grid != nullptr;
        if (!fromGrid && surface->PCount < 3) {
            AlertBox(GetMsg(MsgTooFewPoints), nullptr);
            return RTNORM;
        }
        if (RebuildDisplayTin(surface, fromGrid, DisplayTinOrder(surface), &shown) != 0) return RTNORM;
    }
    ShowTin(surface, shown);
    FreeDisplayTinRecord(shown, surface);
    return RTNORM;
}
