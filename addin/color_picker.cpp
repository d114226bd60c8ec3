// The colour dialogs: the picker "selectclr" (LISP and the painting settings) and the remap
// dialog "remapclr", which edits a copy of the colour map, loads and saves it as ".cls"
// files and puts it in force on OK.
//
// Both draw palettes: image tiles of 5 rows of 51 cells. A pick outside the last whole
// cell is taken by the nearest cell; a tile too small to hold a cell ignores picks.
#include <cstdio>
#include <cstring>

#include "host/hst.h"
#include "host/hxpath.h"
#include "ormesa/color_map.h"
#include "ormesa/commands.h"
#include "ormesa/dialogs.h"
#include "ormesa/filename.h"
#include "ormesa/messages.h"
#include "ormesa/options.h"

int16_t PickedColor = 0;

namespace {

constexpr int MsgLoadingMap = 280;     // "%s" file name
constexpr int MsgCannotOpenMap = 281;  // "%s" file name
constexpr int MsgSavingMap = 538;      // "%s" file name
constexpr int MsgSaveTitle = 605;
constexpr int MsgLoadTitle = 606;
constexpr int PaletteRows = 5, PaletteColumns = 51;
constexpr double ColumnFraction = 0.0196078431372549;  // 1 / 51
constexpr double RowFraction = 0.2;

// The remap dialog's working state.
struct RemapState {
    uint8_t work[ColorCount];  // the edited copy of ColorRemap
    int selection = 1;         // the host colour chosen in "std_clr_map"
};
RemapState Remap;

int Clamp(int v, int high) { return v < 0 ? 0 : v > high ? high : v; }

// "cur_clr": the host colour of the picked colour; nothing before the first pick.
void ShowPickedColor(DlgHandle dialog) {
    if (PickedColor >= 1 && PickedColor <= ColorCount) FillImageTile(dialog, "cur_clr", ColorRemap[PickedColor - 1]);
}

void SelectColorOk(DlgPacket* p) { Dlg_DialogDone(p->dialog, 1); }
void SelectColorHelp(DlgPacket*) { ShowHelp("Select Color dialog box"); }
void SelectColorPick(DlgPacket* p) {
    const int cell = PaletteCellAt(p->dialog, "om_clrs", p->x, p->y, false);
    if (!cell) return;
    PickedColor = static_cast<int16_t>(cell);
    ShowPickedColor(p->dialog);
}

void SelectColorInit(DlgHandle dialog) {
    Dlg_TileMode(dialog, "IDOK", 2);
    FillPaletteTile(dialog, "om_clrs", ColorRemap);
    ShowPickedColor(dialog);
    Dlg_TileAction(dialog, "IDOK", SelectColorOk);
    Dlg_TileAction(dialog, "om_clrs", SelectColorPick);
    Dlg_TileAction(dialog, "IDHELP", SelectColorHelp);
}

// Runs "selectclr"; `created` says whether the dialog could be made.
int RunSelectColor(bool* created) {
    DlgHandle dialog = 0;
    *created = DialogFileLoaded(1) && Dlg_DialogNew("selectclr", MainDialogHandle, nullptr, &dialog) == RTNORM;
    if (!*created) return 0;
    int status = 0;
    Dlg_DialogStart(dialog, &status, SelectColorInit);
    return status;
}

// The name without the extension of its file part, into cmapfile.
void SetMapName(const char* path) {
    const char* file = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') file = p + 1;
    const char* dot = std::strrchr(file, '.');
    const size_t n = dot ? static_cast<size_t>(dot - path) : std::strlen(path);
    std::snprintf(cmapfile, sizeof cmapfile, "%.*s", static_cast<int>(n), path);
}

// Asks for a ".cls" name with `cmapfile` as default and opens it in `mode`; null when none
// was chosen or it did not open (reported). `name` holds FileNameSize bytes.
std::FILE* OpenMapFile(int title, int flags, const char* mode, char* name) {
    std::snprintf(name, FileNameSize, "%s.cls", cmapfile);
    if (GetFileName(name, "cls", GetMsg(title), flags) != 0) return nullptr;
    std::FILE* f = hxpath::Open(name, mode);
    if (!f) PrintMsg(MsgCannotOpenMap, name);
    return f;
}

void DrawRemapTile(DlgHandle dialog) { FillPaletteTile(dialog, "om_clr_map", Remap.work); }

void RemapPickStandard(DlgPacket* p) {
    const int cell = PaletteCellAt(p->dialog, "std_clr_map", p->x, p->y, false);
    if (!cell) return;
    Remap.selection = cell;
    FillImageTile(p->dialog, "cur_color", Remap.selection);
}

void RemapAssign(DlgPacket* p) {
    const int cell = PaletteCellAt(p->dialog, "om_clr_map", p->x, p->y, true);
    if (!cell) return;
    Remap.work[cell - 1] = static_cast<uint8_t>(Remap.selection);
    DrawRemapTile(p->dialog);
}

void RemapLoad(DlgPacket* p) {
    char name[FileNameSize];
    std::FILE* f = OpenMapFile(MsgLoadTitle, 2, "r", name);
    if (!f) return;
    PrintMsg(MsgLoadingMap, name);
    ReadColorNumbers(f, Remap.work, 0);
    std::fclose(f);
    DrawRemapTile(p->dialog);
    SetMapName(name);
}

void SaveColorMap(DlgPacket*) {
    char name[FileNameSize];
    std::FILE* f = OpenMapFile(MsgSaveTitle, 3, "w", name);
    if (!f) return;
    PrintMsg(MsgSavingMap, name);
    for (uint8_t c : Remap.work) std::fprintf(f, "%u\n", static_cast<unsigned>(c));
    const bool failed = std::ferror(f) != 0;
    if (std::fclose(f) != 0 || failed) {
        PrintMsg(MsgCannotOpenMap, name);
        return;
    }
    SetMapName(name);
}

void RemapReset(DlgPacket* p) {
    IdentityColorMap(Remap.work);
    DrawRemapTile(p->dialog);
    cmapfile[0] = '\0';
}

void RemapOk(DlgPacket* p) {
    std::memcpy(ColorRemap, Remap.work, sizeof ColorRemap);
    Dlg_DialogDone(p->dialog, 1);
}

void RemapHelp(DlgPacket*) { ShowHelp("Remap Colors dialog box"); }

void RemapInit(DlgHandle dialog) {
    Dlg_TileMode(dialog, "IDOK", 2);
    uint8_t standard[ColorCount];
    IdentityColorMap(standard);
    FillPaletteTile(dialog, "std_clr_map", standard);
    FillImageTile(dialog, "cur_color", Remap.selection);
    DrawRemapTile(dialog);
    static const struct { const char* key; DlgAction action; } kActions[] = {
        {"std_clr_map", RemapPickStandard}, {"om_clr_map", RemapAssign}, {"clr_load", RemapLoad},
        {"clr_save", SaveColorMap},         {"clr_reset", RemapReset},   {"IDOK", RemapOk},
        {"IDHELP", RemapHelp}};
    for (const auto& a : kActions) Dlg_TileAction(dialog, a.key, a.action);
}

}  // namespace

void FillImageTile(DlgHandle dialog, const char* key, int hostColor) {
    int w = 0, h = 0;
    Dlg_TileDimensions(dialog, key, &w, &h);
    Dlg_ImageStart(dialog, key);
    Dlg_ImageFill(0, 0, w, h, hostColor);
    Dlg_ImageEnd();
}

void FillPaletteTile(DlgHandle dialog, const char* key, const uint8_t* colors) {
    int w = 0, h = 0;
    Dlg_TileDimensions(dialog, key, &w, &h);
    const double cw = w * ColumnFraction, ch = h * RowFraction;
    Dlg_ImageStart(dialog, key);
    for (int r = 0, n = 0; r < PaletteRows; ++r) {
        const int y = r * static_cast<int>(ch);
        for (int k = 0; k < PaletteColumns; ++k, ++n) {
            const int x = k * static_cast<int>(cw);
            Dlg_ImageFill(x, y, static_cast<int>(x + cw), static_cast<int>(y + ch), colors[n]);
        }
    }
    Dlg_ImageEnd();
}

int PaletteCellAt(DlgHandle dialog, const char* key, int x, int y, bool wholeCells) {
    int w = 0, h = 0;
    Dlg_TileDimensions(dialog, key, &w, &h);
    double cw = w * ColumnFraction, ch = h * RowFraction;
    if (wholeCells) cw = static_cast<int>(cw), ch = static_cast<int>(ch);
    if (!(cw > 0) || !(ch > 0)) return 0;
    const int row = Clamp(static_cast<int>(y / ch), PaletteRows - 1);
    const int column = Clamp(static_cast<int>(x / cw), PaletteColumns - 1);
    return PaletteColumns * row + column + 1;
}

int SelectColorDialog() {
    bool created = false;
    return RunSelectColor(&created);
}

OM_EXPORT int a_get_color_box(void) {
    hst_retnil();
    if (SelectColorDialog() == 1) hst_retint(PickedColor);
    return RTNORM;
}

OM_EXPORT int choose_color_dialog(void) {
    bool created = false;
    const int status = RunSelectColor(&created);
    if (!created) hst_retvoid();
    else hst_retint(status == 1 ? PickedColor : -1);
    return RTNORM;
}

OM_EXPORT int RemapColors(void) {
    std::memcpy(Remap.work, ColorRemap, sizeof Remap.work);
    Remap.selection = 1;
    DlgHandle dialog = 0;
    if (!DialogFileLoaded(1)) return RTERROR;
    const int made = Dlg_DialogNew("remapclr", MainDialogHandle, nullptr, &dialog);
    if (made != RTNORM) return made;
    int status = 0;
    return Dlg_DialogStart(dialog, &status, RemapInit);
}
