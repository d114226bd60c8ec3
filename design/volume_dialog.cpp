// The volume dialog in its three variants: the top and bottom surfaces, the mode (top alone,
// minus a constant, minus a bottom surface), the method (TIN, TIN with derivatives, tgrd,
// grid), the report form, the report code and file, and the area labels.
//
// The mode, the surfaces, the constant and the file name go straight into VolumeSettings
// as the tiles are worked; the method, the label flag, the report code and the report form
// are committed by OK only.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/hst.h"
#include "host/hxdialog.h"
#include "ormesa/commands.h"
#include "ormesa/dialogs.h"
#include "ormesa/filename.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/volumes.h"

namespace {

enum : int { MsgNoDialog1 = 732, MsgNoDialog2 = 733, MsgSurfaceTitle = 1198, MsgNone = 1199,
             MsgConstant = 1200 };
constexpr int ListNew = 3, ListSelection = 12;
constexpr int Enabled = 0, Disabled = 1;
constexpr int ListNameSize = 33;
constexpr int ConstantTextSize = 257;
const char* const HelpTopic = "Area Volume Command";
const char* const DialogKeys[3] = {"surface_volume_box", "area_volume_box", "boundary_volume_box"};
const char* const MethodTiles[4] = {"vol_tin", "vol_tinder", "vol_tgrid", "vol_grid"};
const char* const ModeTiles[3] = {"tog_none", "tog_const", "tog_bot"};

// The open dialog: its handle, the OK flag, whether labels are offered, the working values
// committed by OK, and the surfaces in the order of the two lists.
struct VolumeDialogState {
    DlgHandle dialog = 0;
    bool ok = false;
    bool labels = false;
    int method = 0, label = 0, form = 0;
    std::vector<SurfaceRecord*> listed;
};
VolumeDialogState Dialog;

bool HasTin(const SurfaceRecord* s) { return s && s->TinRunEnds && s->TinNeighbours; }
bool HasTinOrPoints(const SurfaceRecord* s) { return HasTin(s) || (s && s->Points); }

void Mode(const char* key, bool enabled) { Dlg_TileMode(Dialog.dialog, key, enabled ? Enabled : Disabled); }

void SetModeTiles() {
    const int mode = VolumeSettings.mode >= 0 && VolumeSettings.mode <= 2 ? VolumeSettings.mode : 0;
    for (int k = 0; k < 3; ++k) Dlg_TileSet(Dialog.dialog, ModeTiles[k], k == mode ? "1" : "0");
    Mode("vol_bot", mode == 2);
    Mode("vol_constbox", mode == 1);
}

// Enables the tile of a model (grid or tgrd) that the top surface, or in mode 2 the bottom
// surface, has; otherwise disables it and moves a working method on it back to the TIN.
void OfferModel(const char* key, int method, bool (*has)(const SurfaceRecord*)) {
    const VolumeSettingsRecord& v = VolumeSettings;
    if (has(v.top) || (v.mode == 2 && v.bottom && has(v.bottom))) {
        Mode(key, true);
        return;
    }
    Mode(key, false);
    if (Dialog.method == method) {
        Dialog.method = 0;
        Dlg_TileSet(Dialog.dialog, "vol_tin", "1");
    }
}

void SetMethodTiles() {
    const VolumeSettingsRecord& v = VolumeSettings;
    if (!v.top) return;
    OfferModel("vol_grid", 3, [](const SurfaceRecord* s) { return s->Grid != nullptr; });
    OfferModel("vol_tgrid", 2, [](const SurfaceRecord* s) { return s->Tgrd != nullptr; });
    if (HasTinOrPoints(v.top)) {
        Mode("vol_tin", true);
        Mode("vol_tinder", true);
    } else if (v.mode != 2 || !v.bottom) {
        Mode("vol_tin", false);
        Mode("vol_tinder", false);
    } else if (HasTinOrPoints(v.bottom)) {
        Mode("vol_tin", true);
        Mode("vol_tinder", true);
    }
    if (v.mode != 2) Mode("vol_tinder", false);
}

// "." and the named surfaces, lower-cased, into the list `key`; `Dialog.listed` keeps the
// records in the same order.
void FillSurfaceList(const char* key) {
    Dialog.listed.assign(1, &WorkingSurface);
    Dlg_ListStart(Dialog.dialog, key, ListNew, 0);
    Dlg_ListAdd(".");
    for (SurfaceRecord* r = WorkingSurface.Next; r; r = r->Next) {
        if (!r->Name) continue;
        char name[ListNameSize] = "";
        std::strncpy(name, r->Name, sizeof name - 1);
        CopyLower(name, name);
        Dlg_ListAdd(name);
        Dialog.listed.push_back(r);
    }
    Dlg_ListEnd();
    Dlg_TileSet(Dialog.dialog, key, "0");
}

// The surface chosen in the list `key`, or null after the alert of a failing list call.
SurfaceRecord* ListedSurface(const char* key) {
    if (Dlg_ListStart(Dialog.dialog, key, ListSelection, 0) != RTNORM) {
        hst_alert("Error in list box getselection");
        return nullptr;
    }
    int index = 0;
    char name[ListNameSize];
    const int got = Dlg_ListGet(&index, name, sizeof name);
    Dlg_ListEnd();
    if (got != RTNORM) {
        hst_alert("Error in list box Dlg_ListGet function.");
        return nullptr;
    }
    return index >= 0 && size_t(index) < Dialog.listed.size() ? Dialog.listed[size_t(index)] : &WorkingSurface;
}

void SetConstantTile() {
    char text[NumberTextSize];
    RealToTile(text, sizeof text, VolumeSettings.constant);
    Dlg_TileSet(Dialog.dialog, "vol_constbox", text);
}

void ActOk(DlgPacket* packet) {
    Dialog.ok = true;
    VolumeSettings.method = Dialog.method;
    VolumeSettings.labelAreas = Dialog.label;
    char code[2] = "";
    Dlg_TileGet(packet->dialog, "A", code, sizeof code);
    std::strcpy(VolumeSettings.reportCode, code[0] == '1' ? "A" : "N");
    vol_report = static_cast<int16_t>(Dialog.form);
    Dlg_DialogDonePositioned(packet->dialog, 1, &VolumeSettings.dialogPos[0], &VolumeSettings.dialogPos[1]);
}

void ActHelp(DlgPacket*) { ShowHelp(HelpTopic); }

void SetMode(int mode) {
    VolumeSettings.mode = mode;
    SetModeTiles();
    SetMethodTiles();
}
void ActNone(DlgPacket*) { SetMode(0); }
void ActConst(DlgPacket*) { SetMode(1); }
void ActBottom(DlgPacket*) { SetMode(2); }

void ActLabel(DlgPacket* packet) { Dialog.label = packet->value ? std::atoi(packet->value) : 0; }

void ActTop(DlgPacket*) {
    if (SurfaceRecord* s = ListedSurface("vol_top")) VolumeSettings.top = s;
    SetMethodTiles();
}
void ActBottomSurface(DlgPacket*) {
    if (SurfaceRecord* s = ListedSurface("vol_bot")) VolumeSettings.bottom = s;
    SetMethodTiles();
}

void ActConstant(DlgPacket* packet) {
    char text[ConstantTextSize] = "";
    if (packet->value) std::strncpy(text, packet->value, sizeof text - 1);
    VolumeSettings.constant = std::atof(text);
    SetConstantTile();
}

// The report file: the host's file dialog; a name longer than the file name holds is refused.
void ActFileName(DlgPacket* packet) {
    char name[sizeof VolumeSettings.fileName];
    if (host_file_box("Enter Volume File Name:", "", "TXT", 5, name, sizeof name) != 0) return;
    std::strcpy(VolumeSettings.fileName, name);
    Dlg_TileSet(packet->dialog, "filename_txt", VolumeSettings.fileName);
}

void ActReport(DlgPacket* packet) {
    char value[8] = "";
    Dlg_TileGet(packet->dialog, "average_value", value, sizeof value);
    Dialog.form = strcasecmp(value, "1") == 0 ? 1 : 0;
}

void ActTin(DlgPacket*) { Dialog.method = 0; }
void ActTinDerivs(DlgPacket*) { Dialog.method = 1; }
void ActTgrd(DlgPacket*) { Dialog.method = 2; }
void ActGrid(DlgPacket*) { Dialog.method = 3; }

struct TileActionRow {
    const char* key;
    DlgAction action;
};
const TileActionRow TileActions[] = {
    {"IDOK", ActOk},          {"IDHELP", ActHelp},          {"tog_none", ActNone},
    {"tog_const", ActConst},  {"tog_bot", ActBottom},       {"label_areas", ActLabel},
    {"vol_top", ActTop},      {"vol_bot", ActBottomSurface}, {"vol_constbox", ActConstant},
    {"filename", ActFileName}, {"average_value", ActReport}, {"cut_fill", ActReport},
    {"vol_tin", ActTin},      {"vol_tinder", ActTinDerivs}, {"vol_tgrid", ActTgrd},
    {"vol_grid", ActGrid},
};

void Init(DlgHandle dialog) {
    Dialog.dialog = dialog;
    for (const TileActionRow& row : TileActions) Dlg_TileAction(dialog, row.key, row.action);
    Dlg_TileSet(dialog, "txt_vol_top", GetMsg(MsgSurfaceTitle));
    Dlg_TileSet(dialog, "txt_tog_none", GetMsg(MsgNone));
    Dlg_TileSet(dialog, "txt_tog_const", GetMsg(MsgConstant));
    Dlg_TileSet(dialog, "txt_tog_bot", GetMsg(MsgSurfaceTitle));
    Dlg_TileSet(dialog, "filename_txt", VolumeSettings.fileName);
    Dialog.form = vol_report == 1 ? 1 : 0;
    Dlg_TileSet(dialog, Dialog.form ? "average_value" : "cut_fill", "1");
    SetConstantTile();
    FillSurfaceList("vol_top");
    FillSurfaceList("vol_bot");
    VolumeSettings.top = VolumeSettings.bottom = &WorkingSurface;
    VolumeSettings.mode = 0;
    SetModeTiles();
    Dialog.method = VolumeSettings.method >= 0 && VolumeSettings.method <= 3 ? VolumeSettings.method : 0;
    Dlg_TileSet(dialog, MethodTiles[Dialog.method], "1");
    SetMethodTiles();
    Dialog.label = VolumeSettings.labelAreas;
    if (Dialog.label) Dlg_TileSet(dialog, "label_areas", "1");
    Mode("label_areas", Dialog.labels);
    if (VolumeSettings.reportCode[0] == 'A') Dlg_TileSet(dialog, "A", "1");
    else if (VolumeSettings.reportCode[0] == 'N') Dlg_TileSet(dialog, "N", "1");
}

}  // namespace

int VolumeDialog(int labels, int kind) {
    if (kind < 1 || kind > 3) return 1;
    DlgHandle dialog = 0;
    if (!DialogFileLoaded(1) ||
        Dlg_DialogNewPositioned(DialogKeys[kind - 1], MainDialogHandle, nullptr, VolumeSettings.dialogPos[0],
                                VolumeSettings.dialogPos[1], &dialog) != RTNORM) {
        AlertBox(GetMsg(MsgNoDialog1), GetMsg(MsgNoDialog2));
        return 1;
    }
    Dialog = VolumeDialogState{};
    Dialog.labels = labels != 0;
    int status = 0;
    Dlg_DialogStart(dialog, &status, Init);
    const bool ok = Dialog.ok;
    Dialog = VolumeDialogState{};
    return ok ? 0 : 1;
}
