// The section graph configuration ("C:SECT_SETUP"): the main dialog, the graph settings and
// the layers, edited in a work copy that is checked and written back into the section
// configuration only when the main dialog closes with OK.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "host/hst.h"
#include "host/hxdialog.h"
#include "ormesa/commands.h"
#include "ormesa/dialogs.h"
#include "ormesa/export.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/sections.h"
#include "ormesa/sections_requests.h"

namespace {

// Runs a main dialog with two subdialogs over one shared work copy of the section configuration.
// Opening the main dialog fills the copy; the callbacks of the subdialogs then write each accepted
// change straight into it, so later callbacks and checks see the same values. Tables tie tile keys
// to record fields, which lets one toggle callback and one edit callback serve the whole graph
// dialog. The main OK checks the copy and carries the settings back, while any other way out
// leaves the configuration as it was. Dialog handles in the shared state must be set before tiles
// are written and are cleared once their dialog has ended.
enum : int {
    MsgNoDialog1 = 732, MsgNoDialog2 = 733, MsgRangeInverted = 741, MsgHorizontalMult = 742, MsgVerticalMult = 743,
    MsgTickIntervals = 746, MsgGridIntervals = 747, MsgInterval = 772, MsgTextHeight = 780, MsgLabelHeight = 1201,
};

// Handed to RunDialog by reference and overwritten when the dialog closes through its OK callback,
// so the next opening starts from the stored place.
struct Position {
    int x = -1, y = -1;
};

// What the dialogs edit: the work copy and the remembered positions.
struct SetupState {
    // Subdialog edits land here at once, so a subdialog has no separate cancel: leaving it by
    // another way than OK keeps the edits in the copy.
    SectionConfigRecord work;
    Position mainAt, graphAt, layerAt;
    // Zero means the dialog is not open; RefreshDefaults relies on this for the main one.
    DlgHandle main = 0, graph = 0, layer = 0;
};
SetupState Setup;

SectionConfigRecord& W() { return Setup.work; }

// The toggles of the graph settings dialog.
struct ToggleTile {
    const char* key;
    // A pointer to member, so InitGraph and ToggleAction can reach any of these fields with the
    // same line of code.
    int SectionConfigRecord::*field;
};
constexpr ToggleTile Toggles[] = {
    {"scaled_to_fit", &SectionConfigRecord::scaled_to_fit},   {"auto_origin", &SectionConfigRecord::auto_origin},
    {"auto_tick_interval", &SectionConfigRecord::auto_tick_interval},
    {"auto_grid_interval", &SectionConfigRecord::auto_grid_interval},
    {"auto_vert_range", &SectionConfigRecord::auto_vert_range}, {"tick", &SectionConfigRecord::tick},
    {"back_grid", &SectionConfigRecord::back_grid},           {"label_graph", &SectionConfigRecord::label_graph},
    {"auto_text_height", &SectionConfigRecord::auto_text_height},
};

// The edit tiles: `refusal` 0 takes any finite number, else the value must be above 0.
struct EditTile {
    const char* key;
    double SectionConfigRecord::*field;
    // A non-zero number is also the message shown when the value is refused.
    int refusal;
};
constexpr EditTile Edits[] = {
    {"horiz_origin", &SectionConfigRecord::horiz_origin, 0},
    {"vert_max", &SectionConfigRecord::vert_max, 0},
    {"vert_min", &SectionConfigRecord::vert_min, 0},
    {"horiz_mult", &SectionConfigRecord::horiz_mult, MsgHorizontalMult},
    {"vert_mult", &SectionConfigRecord::vert_mult, MsgVerticalMult},
    {"tick_x_interval", &SectionConfigRecord::tick_x_interval, MsgInterval},
    {"tick_y_interval", &SectionConfigRecord::tick_y_interval, MsgInterval},
    {"grid_x_interval", &SectionConfigRecord::grid_x_interval, MsgInterval},
    {"grid_y_interval", &SectionConfigRecord::grid_y_interval, MsgInterval},
    {"model_text_height", &SectionConfigRecord::model_text_height, MsgTextHeight},
};

// Text tiles and their messages.
struct TextTile {
    const char* key;
    int message;
};
constexpr TextTile GraphTexts[] = {{"txt_scaling", 765}, {"txt_interval", 1221}, {"txt_tick", 767}, {"txt_back_grid", 768},
                                   {"txt_label_graph", 1202}, {"txt_horiz_origin", 771}, {"txt_text_height", 778}};
constexpr TextTile LayerTexts[] = {{"txt_item", 791}, {"txt_axes", 793}, {"txt_layer_name", 792},
                                   {"txt_grid", 794}, {"txt_text", 795}, {"txt_logs", 796}};

const EditTile* FindEdit(const char* key) {
    for (const EditTile& e : Edits)
        if (std::strcmp(e.key, key) == 0) return &e;
    return nullptr;
}

// Sets the switches only. The typed multipliers, ranges, intervals and heights stay in the copy
// and come back into use when their automatic switch is turned off.
void ApplyDefaults() {
    SectionConfigRecord& w = W();
    w.scaled_to_fit = w.auto_origin = w.auto_tick_interval = w.auto_grid_interval = w.auto_vert_range = 1;
    w.tick = w.label_graph = w.auto_text_height = w.layer_2d_choice = 1;
    w.back_grid = 0;
}

// Brings the main tile in line with the flag, which edits in the graph dialog may have cleared.
// When the flag is set, the switches are forced to their defaults as well, so the flag and the
// settings agree.
void RefreshDefaults() {
    if (!Setup.main) return;
    if (W().all_defaults == 0) {
        Dlg_TileSet(Setup.main, "all_defaults", "0");
        return;
    }
    Dlg_TileSet(Setup.main, "all_defaults", "1");
    ApplyDefaults();
}

// The tile mode is inverted: 0 makes the tile usable and 1 disables it. Setup.graph must already
// hold the open dialog.
void Mode(const char* key, bool enabled) { Dlg_TileMode(Setup.graph, key, enabled ? 0 : 1); }

// Works out every dependent tile afresh from the work copy, so a caller need not know which tiles
// a change touches. With tick 1 and auto_tick_interval 0 both tick intervals can be edited; with
// tick 0 the automatic switch and both intervals are disabled, though their values are kept.
void ApplyEnabling() {
    const SectionConfigRecord& w = W();
    Mode("horiz_mult", w.scaled_to_fit == 0);
    Mode("vert_mult", w.scaled_to_fit == 0);
    Mode("vert_max", w.auto_vert_range == 0);
    Mode("vert_min", w.auto_vert_range == 0);
    Mode("horiz_origin", w.auto_origin == 0);
    Mode("auto_tick_interval", w.tick == 1);
    Mode("tick_x_interval", w.tick == 1 && w.auto_tick_interval == 0);
    Mode("tick_y_interval", w.tick == 1 && w.auto_tick_interval == 0);
    Mode("auto_grid_interval", w.back_grid == 1);
    Mode("grid_x_interval", w.back_grid == 1 && w.auto_grid_interval == 0);
    Mode("grid_y_interval", w.back_grid == 1 && w.auto_grid_interval == 0);
    Mode("model_text_height", w.label_graph == 1 && w.auto_text_height == 0);
}

void ShowReal(const char* key, double value) {
    char text[NumberTextSize];
    RealToTile(text, sizeof text, value);
    Dlg_TileSet(Setup.graph, key, text);
}

void ToggleAction(DlgPacket* p) {
    for (const ToggleTile& t : Toggles) {
        if (std::strcmp(t.key, p->key) != 0) continue;
        W().*t.field = std::atoi(p->value ? p->value : "0");
        // Turning the automatic origin on discards the typed origin. The tile text is set as well,
        // since changing the record alone would leave the old number on screen.
        if (std::strcmp(t.key, "auto_origin") == 0 && W().auto_origin == 1) {
            W().horiz_origin = 0.0;
            Dlg_TileSet(Setup.graph, "horiz_origin", "0.0");
        }
        ApplyEnabling();
        // Any toggle ends the "all defaults" state. The tile in the main dialog follows later,
        // when OpenGraph calls RefreshDefaults.
        W().all_defaults = 0;
    }
}

// A refused entry puts the stored value back into the tile and leaves the record and the defaults
// flag alone. For example, -2 in "horiz_mult" raises the alert and is undone, while -2 in
// "vert_min" is accepted because its refusal is 0. A non-finite number in such a tile is undone
// without an alert.
void EditAction(DlgPacket* p) {
    const EditTile* e = FindEdit(p->key);
    if (!e) return;
    const double value = TileToReal(p);
    // Non-finite values ("nan", "inf") are refused like any other invalid value.
    const bool valid = std::isfinite(value) && (e->refusal == 0 || value > 0);
    if (!valid) {
        if (e->refusal) AlertBox(GetMsg(e->refusal), nullptr);
        ShowReal(e->key, W().*e->field);
        return;
    }
    W().*e->field = value;
    W().all_defaults = 0;
}

void GraphHelp(DlgPacket*) { ShowHelp("Cross-section Graph Configuration Dialog Box"); }
void LayerHelp(DlgPacket*) { ShowHelp("Cross-section Layer Configuration Dialog box"); }
void MainHelp(DlgPacket*) { ShowHelp("Cross-section Configuration dialog box"); }

void CloseGraph(DlgPacket* p) { Dlg_DialogDonePositioned(p->dialog, 1, &Setup.graphAt.x, &Setup.graphAt.y); }
void CloseLayer(DlgPacket* p) { Dlg_DialogDonePositioned(p->dialog, 1, &Setup.layerAt.x, &Setup.layerAt.y); }

void InitGraph(DlgHandle dialog) {
    // Stored first, because ShowReal and ApplyEnabling write to the tiles through this handle.
    Setup.graph = dialog;
    Dlg_TileAction(dialog, "IDOK", CloseGraph);
    Dlg_TileAction(dialog, "IDHELP", GraphHelp);
    for (const ToggleTile& t : Toggles) {
        Dlg_TileAction(dialog, t.key, ToggleAction);
        if (W().*t.field == 1) Dlg_TileSet(dialog, t.key, "1");
    }
    for (const EditTile& e : Edits) {
        Dlg_TileAction(dialog, e.key, EditAction);
        ShowReal(e.key, W().*e.field);
    }
    for (const TextTile& t : GraphTexts) Dlg_TileSet(dialog, t.key, GetMsg(t.message));
    ApplyEnabling();
}

// With the current layer chosen, all four tiles show the same word, but the names in the work copy
// are untouched, so switching back shows them again.
void ShowLayerNames() {
    const bool named = W().layer_2d_choice != 0;
    const char* const names[] = {W().axes_layer, W().grid_layer, W().text_layer, W().logs_layer};
    const char* const keys[] = {"axes_layer", "grid_layer", "text_layer", "logs_layer"};
    for (int k = 0; k < 4; ++k) Dlg_TileSet(Setup.layer, keys[k], named ? names[k] : CurrentLayerWord);
}

void LayerChoice(DlgPacket* p) {
    // Anything other than "named_layer" in any letter case, a null value included, means the
    // current layer.
    const int choice = p->value && strcasecmp(p->value, "named_layer") == 0 ? 1 : 0;
    if (choice == W().layer_2d_choice) return;
    W().layer_2d_choice = choice;
    ShowLayerNames();
}

void InitLayer(DlgHandle dialog) {
    Setup.layer = dialog;
    Dlg_TileAction(dialog, "IDOK", CloseLayer);
    Dlg_TileAction(dialog, "IDHELP", LayerHelp);
    Dlg_TileAction(dialog, "layer_2d_choice", LayerChoice);
    Dlg_TileSet(dialog, W().layer_2d_choice == 1 ? "named_layer" : "curr_layer", "1");
    for (const TextTile& t : LayerTexts) Dlg_TileSet(dialog, t.key, GetMsg(t.message));
    ShowLayerNames();
}

// Makes and runs a dialog of the add-on's file at its position: the result of its run, with
// its closing status in *status; false when it cannot be made (after the alert).
bool RunDialog(const char* key, Position& at, DlgInitAction init, int* status, int* result = nullptr) {
    DlgHandle dialog = 0;
    // On failure the alert is shown and neither *status nor *result is written, so callers must
    // set both beforehand.
    if (Dlg_DialogNewPositioned(key, MainDialogHandle, nullptr, at.x, at.y, &dialog) != RTNORM) {
        AlertBox(GetMsg(MsgNoDialog1), GetMsg(MsgNoDialog2));
        return false;
    }
    const int run = Dlg_DialogStart(dialog, status, init);
    if (result) *result = run;
    return true;
}

void OpenGraph(DlgPacket*) {
    int status = 0;
    // The closing status is not looked at, since edits are already in the work copy however the
    // dialog ended.
    if (RunDialog("om_graph_box", Setup.graphAt, InitGraph, &status)) RefreshDefaults();
    Setup.graph = 0;
}

void OpenLayers(DlgPacket*) {
    int status = 0;
    RunDialog("om_layer_2d", Setup.layerAt, InitLayer, &status);
    Setup.layer = 0;
}

// Switching on applies the defaults at once; switching off only clears the flag and keeps the
// settings as a starting point for edits.
void AllDefaults(DlgPacket* p) {
    if (std::atoi(p->value ? p->value : "0") != 0) {
        W().all_defaults = 1;
        ApplyDefaults();
    } else {
        W().all_defaults = 0;
    }
}

// The checks of the main OK; every failing one shows its alert.
bool WorkCopyValid() {
    const SectionConfigRecord& w = W();
    bool ok = true;
    // Collects failures instead of stopping at the first one, so the user sees all the problems
    // after one press of OK.
    const auto fail = [&ok](int message) {
        AlertBox(GetMsg(message), nullptr);
        ok = false;
    };
    // Equal limits pass: 5 to 5 is accepted, 10 down to 5 is not. As in the checks below, typed
    // values matter only while their automatic switch is off.
    if (w.auto_vert_range == 0 && w.vert_min > w.vert_max) fail(MsgRangeInverted);
    // Written as a negated comparison so that a NaN fails too. EditAction refuses such values when
    // typed, but the work copy also carries numbers that came from the stored configuration.
    if (w.scaled_to_fit == 0 && !(w.horiz_mult > 0)) fail(MsgHorizontalMult);
    if (w.scaled_to_fit == 0 && !(w.vert_mult > 0)) fail(MsgVerticalMult);
    // Both intervals share one message, so two bad values give a single alert.
    if (w.tick == 1 && w.auto_tick_interval == 0 && (!(w.tick_x_interval > 0) || !(w.tick_y_interval > 0)))
        fail(MsgTickIntervals);
    if (w.back_grid == 1 && w.auto_grid_interval == 0 && (!(w.grid_x_interval > 0) || !(w.grid_y_interval > 0)))
        fail(MsgGridIntervals);
    if (w.label_graph == 1 && w.auto_text_height == 0 && !(w.model_text_height > 0)) fail(MsgLabelHeight);
    return ok;
}

void MainOk(DlgPacket* p) {
    // Returning without closing keeps the dialog open with the edits intact, so they can be
    // corrected.
    if (!WorkCopyValid()) return;
    SectionConfigRecord& c = SectionConfig;
    const SectionConfigRecord& w = W();
    // Copied field by field, so a setting added to the dialogs must be added here too or its edits
    // are lost on OK. The layer names are not copied, as no callback here changes them.
    c.all_defaults = w.all_defaults, c.scaled_to_fit = w.scaled_to_fit, c.auto_origin = w.auto_origin;
    c.auto_tick_interval = w.auto_tick_interval, c.auto_grid_interval = w.auto_grid_interval;
    c.horiz_origin = w.horiz_origin, c.horiz_mult = w.horiz_mult, c.vert_mult = w.vert_mult;
    c.vert_max = w.vert_max, c.vert_min = w.vert_min, c.auto_vert_range = w.auto_vert_range;
    c.tick_x_interval = w.tick_x_interval, c.tick_y_interval = w.tick_y_interval;
    c.grid_x_interval = w.grid_x_interval, c.grid_y_interval = w.grid_y_interval;
    c.tick = w.tick, c.back_grid = w.back_grid, c.label_graph = w.label_graph;
    c.model_text_height = w.model_text_height, c.auto_text_height = w.auto_text_height;
    c.layer_2d_choice = w.layer_2d_choice;
    Dlg_DialogDonePositioned(p->dialog, 1, &Setup.mainAt.x, &Setup.mainAt.y);
}

void InitMain(DlgHandle dialog) {
    Setup.main = dialog;
    Dlg_TileAction(dialog, "IDOK", MainOk);
    Dlg_TileAction(dialog, "IDHELP", MainHelp);
    Dlg_TileAction(dialog, "all_defaults", AllDefaults);
    Dlg_TileAction(dialog, "graph", OpenGraph);
    Dlg_TileAction(dialog, "graph_layers", OpenLayers);
    // Must come before RefreshDefaults, which reads the copy. Refilling it at each opening also
    // throws away what an earlier cancelled run left behind.
    Setup.work = SectionConfig;
    RefreshDefaults();
}

}  // namespace

OM_EXPORT int omtwod(void) {
    // RTNORM stays the result when the dialog cannot be made, because RunDialog then returns
    // before writing it.
    int status = 0, result = RTNORM;
    RunDialog("om_twod", Setup.mainAt, InitMain, &status, &result);
    Setup.main = 0;
    return result;
}
