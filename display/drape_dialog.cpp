// The drape options dialog "drapeopts": the elevation source (`drapemode`), the grid
// interpolation order (`drorder`) and the sampling step (`drstep`, 0 automatic). The options
// are written only when the user presses OK.
#include <cmath>
#include <cstdlib>
#include <strings.h>

#include "host/hst.h"
#include "host/hxdialog.h"
#include "ormesa/commands.h"
#include "ormesa/dialogs.h"
#include "ormesa/drape_command.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"

namespace {

// Links the drape options to the tiles of a dialog. drape_dia creates the dialog and starts it
// with InitDrapeDialog, which ties the callbacks to their tiles and fills these from the option
// globals. While the dialog is open, the callbacks change tiles alone; Accept then reads the tiles
// back into the globals, so the tiles hold the pending state.
constexpr int MsgNoDialog1 = 732, MsgNoDialog2 = 733;
constexpr int kTileValueSize = 64;

// The source buttons in the order of `drapemode`.
constexpr const char* SourceTiles[4] = {"drape_planar", "drape_tin", "drape_grid", "drape_tgrd"};
constexpr int kGridSource = 2;
constexpr const char* OrderTiles[2] = {"drape_order_1", "drape_order_3"};

bool TileIsOne(DlgHandle dialog, const char* key) {
    char value[kTileValueSize] = "";
    Dlg_TileGet(dialog, key, value, sizeof value);
    return strcasecmp(value, "1") == 0;
}

// Text without a leading number, the preset empty string included, counts as 0.
int TileInt(DlgHandle dialog, const char* key) {
    char value[kTileValueSize] = "";
    Dlg_TileGet(dialog, key, value, sizeof value);
    return std::atoi(value);
}

// The order buttons are for grid queries only.
void EnableOrder(DlgHandle dialog, bool grid) {
    for (const char* key : OrderTiles) Dlg_TileMode(dialog, key, grid ? 0 : 1);
}

// Reads the grid button itself rather than the packet's value, so one callback serves all four
// source buttons.
void SourceChanged(DlgPacket* p) { EnableOrder(p->dialog, TileIsOne(p->dialog, SourceTiles[kGridSource])); }

// The step field is open while the toggle is 0; a null value counts as 0 too.
void AutomaticToggled(DlgPacket* p) {
    Dlg_TileMode(p->dialog, "drape_step", std::atoi(p->value ? p->value : "") == 0 ? 0 : 1);
}

// The typed step made non-negative and shown in tile form.
void StepEdited(DlgPacket* p) {
    char text[NumberTextSize];
    // A typed -2.5 becomes 2.5; Accept rereads the tile, so the sign is dropped before `drstep` is
    // set.
    RealToTile(text, sizeof text, std::fabs(TileToReal(p)));
    Dlg_TileSet(p->dialog, "drape_step", text);
}

void Accept(DlgPacket* p) {
    // With no source button set, `drapemode` keeps its value.
    for (int16_t mode = 0; mode < 4; ++mode)
        if (TileIsOne(p->dialog, SourceTiles[mode])) drapemode = mode;
    drorder = TileIsOne(p->dialog, OrderTiles[0]) ? 1 : 3;
    if (TileInt(p->dialog, "auto_dstep") == 1) {
        drstep = 0;
    } else {
        char value[kTileValueSize] = "";
        Dlg_TileGet(p->dialog, "drape_step", value, sizeof value);
        // An empty field gives 0, which means automatic again.
        drstep = std::strtod(value, nullptr);
    }
    Dlg_DialogDone(p->dialog, 1);
}

void Help(DlgPacket*) { ShowHelp("Configure Drape"); }

void InitDrapeDialog(DlgHandle dialog) {
    static const struct {
        const char* key;
        DlgAction action;
    } Actions[] = {{"IDOK", Accept},           {"IDHELP", Help},
                   {SourceTiles[0], SourceChanged}, {SourceTiles[1], SourceChanged},
                   {SourceTiles[2], SourceChanged}, {SourceTiles[3], SourceChanged},
                   {"drape_step", StepEdited},  {"auto_dstep", AutomaticToggled}};
    for (const auto& a : Actions) Dlg_TileAction(dialog, a.key, a.action);
    // The range check guards the index into SourceTiles.
    if (drapemode >= 0 && drapemode < 4) Dlg_TileSet(dialog, SourceTiles[drapemode], "1");
    EnableOrder(dialog, drapemode == kGridSource);
    // Any order but 1 shows as order 3, so a 2 becomes 3 on OK.
    Dlg_TileSet(dialog, OrderTiles[drorder == 1 ? 0 : 1], "1");
    if (drstep > 0) {
        char text[NumberTextSize];
        RealToTile(text, sizeof text, drstep);
        Dlg_TileSet(dialog, "auto_dstep", "0");
        Dlg_TileSet(dialog, "drape_step", text);
    } else {
        Dlg_TileSet(dialog, "auto_dstep", "1");
        Dlg_TileMode(dialog, "drape_step", 1);
    }
}

}  // namespace

OM_EXPORT int drape_dia(void) {
    DlgHandle dialog = 0;
    if (!DialogFileLoaded(1) ||
        Dlg_DialogNewPositioned("drapeopts", MainDialogHandle, nullptr, -1, -1, &dialog) != RTNORM) {
        AlertBox(GetMsg(MsgNoDialog1), GetMsg(MsgNoDialog2));
        return RTERROR;
    }
    int status = 0;
    // `status` is not needed: Accept has already stored the options.
    return Dlg_DialogStart(dialog, &status, InitDrapeDialog);
}
