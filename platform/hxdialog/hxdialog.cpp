// Headless HXDIALOG: modal dialogs without a screen.
//
// Dialogs come from description files (dlgfile.h). A run calls the initialisation action,
// then takes dialog events from the host's one scripted input stream until an action ends
// the dialog; a dialog started from an action reads the events that follow. Events:
//
//     set KEY VALUE [REASON]   value of a tile, then its action (reason 2 for edit boxes, else 1)
//     press KEY                a button (a toggle flips, a radio is chosen), reason 1
//     select KEY I [J ...]     rows of a list or popup (several only for a multi list)
//     dclick KEY I             double click on a list row, reason 4
//     pick KEY X Y             a point of an image button, tile pixels
//     ok | cancel              the default button (else IDOK) / the cancel button (else IDCANCEL)
//     dump                     the dialog's tiles into the transcript
//
// IDOK without an action ends the dialog with 1; IDCANCEL ends it with 0 and runs nothing;
// end of input ends every running dialog with 0. A radio of a group hands its action the key of
// the chosen radio, and a radio without an action runs its group's (the radio_group tile's, or
// another radio's of the group). Events on disabled tiles are refused. Every
// run, event, refusal and error goes to the host's records (kind "dialog") and to Runs().
#include "host/hxdialog.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

#include "dlgfile.h"
#include "host/hxpath.h"
#include "hxcore.h"
#include "hxdialog_runs.h"

#define DLG_EXPORT extern "C" __attribute__((visibility("default")))

namespace hxdialog {
namespace {

constexpr int kOk = 5100, kError = -5001;
constexpr int kDefaultX = 100, kDefaultY = 100;
constexpr int kReasonWorked = 1, kReasonEditDone = 2, kReasonDoubleClick = 4;

struct Tile {
    TileDesc desc;
    std::string value;
    int mode = 0;
    DlgAction action = nullptr;
    std::vector<std::string> rows;
    std::vector<std::string> image;
};

struct Dialog {
    DlgHandle handle = 0;
    std::string key;
    int x = kDefaultX, y = kDefaultY;
    DlgAction defaultAction = nullptr;
    std::vector<Tile> tiles;  // never resized after creation: actions may keep references
    bool running = false, done = false;
    int status = 0;
    size_t run = 0;  // its entry in DialogLibrary::runs
};

// The list being filled or read, between Dlg_ListStart and Dlg_ListEnd.
struct ListOperation {
    bool active = false;
    DlgHandle dialog = 0;
    std::string key;
    int op = 0;
    size_t index = 0;           // next row to change (operation 1)
    std::vector<int> selection; // operation 12
    size_t next = 0;
};

// The image being drawn, between Dlg_ImageStart and Dlg_ImageEnd.
struct ImageOperation {
    bool active = false;
    DlgHandle dialog = 0;
    std::string key;
};

struct DialogLibrary {
    DlgFileHandle nextFile = 1;
    DlgHandle nextDialog = 1;
    std::map<DlgFileHandle, DialogFile> files;
    std::map<DlgHandle, std::unique_ptr<Dialog>> dialogs;
    std::vector<DlgHandle> running;  // innermost last
    ListOperation list;
    ImageOperation image;
    std::vector<DialogRun> runs;
};

DialogLibrary& Lib() {
    static DialogLibrary lib;
    return lib;
}

void Log(const std::string& text) { hxcore::Record("dialog", text); }

int Fail(const std::string& text) {
    Log("error: " + text);
    return kError;
}

bool ToInt(const std::string& text, int& value) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < -1000000 || v > 1000000) return false;
    value = static_cast<int>(v);
    return true;
}

// Copies text into a buffer of size bytes (size >= 1), cut to size - 1 characters.
void CopyOut(const std::string& text, char* buffer, int size) {
    size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    text.copy(buffer, n);
    buffer[n] = '\0';
}

Dialog* DialogOf(DlgHandle handle) {
    auto it = Lib().dialogs.find(handle);
    return it == Lib().dialogs.end() ? nullptr : it->second.get();
}

Tile* TileOf(Dialog& dialog, const std::string& key) {
    for (Tile& tile : dialog.tiles) {
        if (tile.desc.key == key) return &tile;
    }
    return nullptr;
}

// The tile of a dialog for a library call; logs the fault and gives null when either is unknown.
Tile* Lookup(const char* caller, DlgHandle handle, const char* key) {
    Dialog* dialog = DialogOf(handle);
    if (!dialog) {
        Fail(std::string(caller) + ": no dialog " + std::to_string(handle));
        return nullptr;
    }
    Tile* tile = key ? TileOf(*dialog, key) : nullptr;
    if (!tile) Fail(std::string(caller) + ": no tile " + (key ? key : "(null)") + " in " + dialog->key);
    return tile;
}

// --- Tile values -----------------------------------------------------------------------

// Sets a value; a radio set to "1" clears the others of its group and becomes the group's
// value, a radio group's value chooses its radio.
void SetValue(Dialog& dialog, Tile& tile, const std::string& text) {
    tile.value = text;
    std::string group, chosen;
    if (tile.desc.kind == TileKind::Radio && text == "1") {
        group = tile.desc.group;
        chosen = tile.desc.key;
    } else if (tile.desc.kind == TileKind::RadioGroup) {
        group = tile.desc.key;
        chosen = text;
    }
    if (group.empty()) return;
    for (Tile& other : dialog.tiles) {
        if (other.desc.kind == TileKind::Radio && other.desc.group == group)
            other.value = other.desc.key == chosen ? "1" : "0";
        else if (other.desc.kind == TileKind::RadioGroup && other.desc.key == group)
            other.value = chosen;
    }
}

std::vector<TileState> Snapshot(const Dialog& dialog) {
    std::vector<TileState> states;
    for (const Tile& tile : dialog.tiles)
        states.push_back({tile.desc.key, KindName(tile.desc.kind), tile.value, tile.mode, tile.rows,
                          tile.image});
    return states;
}

std::string Describe(const TileState& tile) {
    std::string text = tile.key + "=\"" + tile.value + "\"";
    if (tile.mode == 1) text += " disabled";
    if (!tile.rows.empty()) {
        text += " rows=[";
        for (size_t i = 0; i < tile.rows.size(); ++i) text += (i ? "|" : "") + tile.rows[i];
        text += "]";
    }
    if (!tile.image.empty()) text += " image=" + std::to_string(tile.image.size());
    return text;
}

std::string Summary(const std::vector<TileState>& tiles) {
    std::string text;
    for (const TileState& tile : tiles) text += (text.empty() ? "" : " ") + Describe(tile);
    return text;
}

// Writes a dialog's tiles, one per line, with list rows and image operations, to the transcript.
void Dump(const Dialog& dialog) {
    std::string text = "\n[dialog " + dialog.key + " at " + std::to_string(dialog.x) + "," +
                       std::to_string(dialog.y) + "]";
    for (const TileState& tile : Snapshot(dialog)) {
        text += "\n  " + tile.kind + " " + Describe(tile);
        for (const std::string& op : tile.image) text += "\n    " + op;
    }
    hxcore::Transcript(text);
}

void DumpRunning() {
    if (Lib().running.empty()) hxcore::Transcript("\n[no dialog running]");
    for (DlgHandle handle : Lib().running) Dump(*DialogOf(handle));
}

struct Registrar {
    Registrar() {
        hxcore::KeepLibraryLoaded(reinterpret_cast<const void*>(&DumpRunning));
        hxcore::OnReset([] { Lib() = DialogLibrary(); });
        hxcore::OnDump("dialog", DumpRunning);
    }
} registrar;

// --- Running ---------------------------------------------------------------------------

void Note(Dialog& dialog, const std::string& event) {
    Lib().runs[dialog.run].events.push_back(event);
    Log(dialog.key + ": " + event);
}

void Refuse(Dialog& dialog, const std::string& event, const std::string& why) {
    Note(dialog, "refused " + event + " (" + why + ")");
    hxcore::ScriptError("dialog " + dialog.key + " could not use \"" + event + "\" (" + why + ")");
}

void End(Dialog& dialog, int status) {
    dialog.done = true;
    dialog.status = status;
}

// The action a radio runs: its own, else its group tile's, else the first one bound to a radio
// of its group (a group of radios shares one action).
DlgAction RadioAction(Dialog& dialog, const Tile& radio) {
    if (radio.action) return radio.action;
    const Tile* group = TileOf(dialog, radio.desc.group);
    if (group && group->action) return group->action;
    for (const Tile& other : dialog.tiles) {
        if (other.desc.kind == TileKind::Radio && other.desc.group == radio.desc.group &&
            !radio.desc.group.empty() && other.action)
            return other.action;
    }
    return nullptr;
}

// Runs the tile's action, else the dialog's default action; a radio of a group passes the key
// of the chosen radio as value. False when there is no action to run.
bool Fire(Dialog& dialog, Tile& tile, int reason, int x = 0, int y = 0) {
    bool grouped = tile.desc.kind == TileKind::Radio && !tile.desc.group.empty();
    DlgAction action = tile.desc.kind == TileKind::Radio ? RadioAction(dialog, tile) : tile.action;
    std::string key = tile.desc.key, value = grouped && tile.value == "1" ? key : tile.value;
    if (!action) action = dialog.defaultAction;
    if (!action) return false;
    DlgPacket packet{dialog.handle, key.c_str(), value.c_str(), reason, x, y, nullptr};
    action(&packet);
    return true;
}

void Press(Dialog& dialog, Tile& tile) {
    if (tile.desc.key == "IDCANCEL") return End(dialog, 0);
    if (tile.desc.kind == TileKind::Toggle) SetValue(dialog, tile, tile.value == "1" ? "0" : "1");
    if (tile.desc.kind == TileKind::Radio) SetValue(dialog, tile, "1");
    if (Fire(dialog, tile, kReasonWorked)) return;
    if (tile.desc.key == "IDOK" || tile.desc.isDefault) End(dialog, 1);
    else if (tile.desc.cancel) End(dialog, 0);
}

// Row numbers of a list event, checked against the rows; false with a reason.
bool Rows(const Tile& tile, const std::vector<std::string>& words, std::string& value,
          std::string& why) {
    if (words.size() > 3 && !(tile.desc.kind == TileKind::List && tile.desc.multi))
        return why = "one row only", false;
    for (size_t i = 2; i < words.size(); ++i) {
        int row = 0;
        if (!ToInt(words[i], row) || row < 0 || static_cast<size_t>(row) >= tile.rows.size())
            return why = "no row " + words[i], false;
        value += (i > 2 ? " " : "") + words[i];
    }
    return true;
}

struct EventRow {
    const char* verb;
    size_t minWords, maxWords;
    std::vector<TileKind> kinds;
};
const std::vector<EventRow>& EventTable() {
    using K = TileKind;
    static const std::vector<EventRow> table = {
        {"set", 3, 4, {K::Toggle, K::Radio, K::RadioGroup, K::Edit, K::List, K::Popup, K::Slider}},
        {"press", 2, 2, {K::Button, K::Toggle, K::Radio}},
        {"select", 3, 1000, {K::List, K::Popup}},
        {"dclick", 3, 3, {K::List}},
        {"pick", 4, 4, {K::ImageButton}},
    };
    return table;
}

// The tile an event names, checked for the event; refuses and gives null on a fault.
Tile* EventTile(Dialog& dialog, const std::string& line, const std::vector<std::string>& words) {
    for (const EventRow& row : EventTable()) {
        if (words[0] != row.verb) continue;
        if (words.size() < row.minWords || words.size() > row.maxWords)
            return Refuse(dialog, line, "wrong number of words"), nullptr;
        Tile* tile = TileOf(dialog, words[1]);
        if (!tile) return Refuse(dialog, line, "no such tile"), nullptr;
        bool fits = false;
        for (TileKind kind : row.kinds) fits = fits || kind == tile->desc.kind;
        if (!fits) return Refuse(dialog, line, std::string("not for a ") + KindName(tile->desc.kind)), nullptr;
        return tile;
    }
    return Refuse(dialog, line, "unknown event"), nullptr;
}

// A tile is disabled itself or through the radio group or cluster it names.
bool Disabled(Dialog& dialog, const Tile& tile) {
    if (tile.mode == 1) return true;
    const Tile* group = tile.desc.group.empty() ? nullptr : TileOf(dialog, tile.desc.group);
    return group && group->mode == 1;
}

void HandleEvent(Dialog& dialog, const std::string& line) {
    std::vector<std::string> words = SplitWords(line);
    if (words.empty()) return;
    const std::string& verb = words[0];
    if (verb == "dump") return Dump(dialog);
    Tile* tile = nullptr;
    if (verb == "ok" || verb == "cancel") {
        const char* fallback = verb == "ok" ? "IDOK" : "IDCANCEL";
        for (Tile& t : dialog.tiles) {
            if (!tile && (verb == "ok" ? t.desc.isDefault : t.desc.cancel)) tile = &t;
        }
        if (!tile) tile = TileOf(dialog, fallback);
    } else {
        tile = EventTile(dialog, line, words);
    }
    if (!tile) return;
    if (Disabled(dialog, *tile)) return Refuse(dialog, line, "disabled");
    std::string value, why;
    int reason = kReasonWorked, x = 0, y = 0;
    if (verb == "select" || verb == "dclick") {
        if (!Rows(*tile, words, value, why)) return Refuse(dialog, line, why);
        if (verb == "dclick") reason = kReasonDoubleClick;
    } else if (verb == "pick") {
        if (!ToInt(words[2], x) || !ToInt(words[3], y) || x < 0 || y < 0 ||
            x > tile->desc.width || y > tile->desc.height)
            return Refuse(dialog, line, "outside the tile");
    } else if (verb == "set") {
        value = words[2];
        if (words.size() > 3 && !ToInt(words[3], reason)) return Refuse(dialog, line, "bad reason");
        if (words.size() == 3 && tile->desc.kind == TileKind::Edit) reason = kReasonEditDone;
    } else {
        Note(dialog, line);
        return Press(dialog, *tile);
    }
    Note(dialog, line);
    if (verb != "pick") SetValue(dialog, *tile, value);
    Fire(dialog, *tile, reason, x, y);
}

// Creates a dialog instance from its description, with IDOK and IDCANCEL added when absent.
DlgHandle Instantiate(const DialogDesc& desc, DlgAction defaultAction, int x, int y) {
    DialogLibrary& lib = Lib();
    auto dialog = std::make_unique<Dialog>();
    dialog->handle = lib.nextDialog++;
    dialog->key = desc.key;
    dialog->defaultAction = defaultAction;
    if (x != -1 || y != -1) {
        dialog->x = x;
        dialog->y = y;
    }
    for (const TileDesc& tileDesc : desc.tiles) {
        Tile tile;
        tile.desc = tileDesc;
        tile.value = tileDesc.value;
        tile.mode = tileDesc.disabled ? 1 : 0;
        dialog->tiles.push_back(tile);
    }
    for (const char* key : {"IDOK", "IDCANCEL"}) {
        if (TileOf(*dialog, key)) continue;
        Tile tile;
        tile.desc.kind = TileKind::Button;
        tile.desc.key = key;
        dialog->tiles.push_back(tile);
    }
    DlgHandle handle = dialog->handle;
    lib.dialogs[handle] = std::move(dialog);
    return handle;
}

// The list of an open list operation, or null (logged).
Tile* OpenList(const char* caller, bool reading) {
    ListOperation& list = Lib().list;
    if (!list.active || (list.op == 12) != reading) {
        Fail(std::string(caller) + ": no list open for " + (reading ? "reading" : "filling"));
        return nullptr;
    }
    return Lookup(caller, list.dialog, list.key.c_str());
}

int ImageOp(const char* caller, const std::string& op, bool clears) {
    ImageOperation& image = Lib().image;
    if (!image.active) return Fail(std::string(caller) + ": no image open");
    Tile* tile = Lookup(caller, image.dialog, image.key.c_str());
    if (!tile) return kError;
    if (clears) tile->image.clear();
    tile->image.push_back(op);
    return kOk;
}

std::string Coordinates(int x1, int y1, int x2, int y2, int color) {
    return std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) + " " +
           std::to_string(y2) + " " + std::to_string(color);
}

}  // namespace

const std::vector<DialogRun>& Runs() { return Lib().runs; }

const TileState* FindTile(const std::vector<TileState>& tiles, const std::string& key) {
    for (const TileState& tile : tiles) {
        if (tile.key == key) return &tile;
    }
    return nullptr;
}

std::map<std::string, std::vector<std::string>> FileContents(DlgFileHandle file) {
    std::map<std::string, std::vector<std::string>> contents;
    auto it = Lib().files.find(file);
    if (it == Lib().files.end()) return contents;
    for (const DialogDesc& desc : it->second.dialogs) {
        DlgHandle handle = Instantiate(desc, nullptr, -1, -1);
        for (const Tile& tile : Lib().dialogs[handle]->tiles) contents[desc.key].push_back(tile.desc.key);
        Lib().dialogs.erase(handle);
    }
    return contents;
}

}  // namespace hxdialog

using namespace hxdialog;

// --- Files and dialogs -------------------------------------------------------------------

DLG_EXPORT int Dlg_DialogLoad(const char* fileName, DlgFileHandle* file) {
    if (!fileName || !file) return Fail("Dlg_DialogLoad: no file name or handle place");
    std::string path;
    if (!hxcore::FindFile(fileName, path)) return Fail(std::string("dialog file not found: ") + fileName);
    std::FILE* in = hxpath::Open(path, "rb");
    if (!in) return Fail("dialog file cannot be read: " + path);
    std::string text;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;) text.append(chunk, n);
    std::fclose(in);
    DialogFile parsed;
    parsed.name = fileName;
    std::string error;
    if (!ParseDialogFile(text, parsed, error)) return Fail(std::string(fileName) + ":" + error);
    DialogLibrary& lib = Lib();
    *file = lib.nextFile++;
    lib.files[*file] = std::move(parsed);
    Log("load " + std::string(fileName) + " as " + std::to_string(*file));
    return kOk;
}

DLG_EXPORT int Dlg_DialogUnload(DlgFileHandle file) {
    if (!Lib().files.erase(file)) return Fail("Dlg_DialogUnload: no file " + std::to_string(file));
    Log("unload " + std::to_string(file));
    return kOk;
}

DLG_EXPORT int Dlg_DialogNewPositioned(const char* key, DlgFileHandle file, DlgAction defaultAction,
                                       int x, int y, DlgHandle* dialog) {
    auto it = Lib().files.find(file);
    if (it == Lib().files.end()) return Fail("Dlg_DialogNew: no file " + std::to_string(file));
    const DialogDesc* desc = key ? FindDialog(it->second, key) : nullptr;
    if (!desc || !dialog)
        return Fail("Dlg_DialogNew: no dialog " + std::string(key ? key : "(null)") + " in " +
                    it->second.name);
    *dialog = Instantiate(*desc, defaultAction, x, y);
    return kOk;
}

DLG_EXPORT int Dlg_DialogNew(const char* key, DlgFileHandle file, DlgAction defaultAction,
                             DlgHandle* dialog) {
    return Dlg_DialogNewPositioned(key, file, defaultAction, -1, -1, dialog);
}

DLG_EXPORT int Dlg_DialogStart(DlgHandle handle, int* status, DlgInitAction init) {
    Dialog* dialog = DialogOf(handle);
    if (!dialog) return Fail("Dlg_DialogStart: no dialog " + std::to_string(handle));
    if (dialog->running) return Fail("Dlg_DialogStart: " + dialog->key + " is running");
    DialogLibrary& lib = Lib();
    dialog->running = true;
    dialog->run = lib.runs.size();
    lib.runs.push_back(DialogRun{dialog->key, dialog->x, dialog->y, 0, false, {}, {}, {}});
    lib.running.push_back(handle);
    Log("start " + dialog->key + " at " + std::to_string(dialog->x) + "," + std::to_string(dialog->y));
    if (init) init(handle);
    lib.runs[dialog->run].initial = Snapshot(*dialog);
    Log("init " + dialog->key + ": " + Summary(lib.runs[dialog->run].initial));
    std::string line;
    while (!dialog->done) {
        if (!hxcore::ReadLine(line)) {
            Note(*dialog, "end of input");
            hxcore::ScriptError("end of input inside the dialog " + dialog->key);
            End(*dialog, 0);
        } else {
            HandleEvent(*dialog, line);
        }
    }
    DialogRun& run = lib.runs[dialog->run];
    run.status = dialog->status;
    run.finished = true;
    run.final = Snapshot(*dialog);
    Log("end " + dialog->key + " status " + std::to_string(run.status) + ": " + Summary(run.final));
    if (status) *status = dialog->status;
    lib.running.pop_back();
    lib.dialogs.erase(handle);
    return kOk;
}

DLG_EXPORT int Dlg_DialogDonePositioned(DlgHandle handle, int status, int* x, int* y) {
    Dialog* dialog = DialogOf(handle);
    if (!dialog) return Fail("Dlg_DialogDone: no dialog " + std::to_string(handle));
    End(*dialog, status);
    if (x) *x = dialog->x;
    if (y) *y = dialog->y;
    return kOk;
}

DLG_EXPORT int Dlg_DialogDone(DlgHandle handle, int status) {
    return Dlg_DialogDonePositioned(handle, status, nullptr, nullptr);
}

// --- Tiles ---------------------------------------------------------------------------------

DLG_EXPORT int Dlg_TileAction(DlgHandle dialog, const char* key, DlgAction action) {
    Tile* tile = Lookup("Dlg_TileAction", dialog, key);
    if (!tile) return kError;
    tile->action = action;
    return kOk;
}

DLG_EXPORT int Dlg_TileSet(DlgHandle dialog, const char* key, const char* text) {
    Tile* tile = Lookup("Dlg_TileSet", dialog, key);
    if (!tile) return kError;
    SetValue(*DialogOf(dialog), *tile, text ? text : "");
    return kOk;
}

DLG_EXPORT int Dlg_TileGet(DlgHandle dialog, const char* key, char* buffer, int size) {
    Tile* tile = Lookup("Dlg_TileGet", dialog, key);
    if (!tile) return kError;
    if (!buffer || size < 1) return Fail("Dlg_TileGet: no buffer for " + tile->desc.key);
    CopyOut(tile->value, buffer, size);
    return kOk;
}

DLG_EXPORT int Dlg_TileMode(DlgHandle dialog, const char* key, int mode) {
    Tile* tile = Lookup("Dlg_TileMode", dialog, key);
    if (!tile) return kError;
    if (mode < 0 || mode > 4) return Fail("Dlg_TileMode: mode " + std::to_string(mode));
    if (mode <= 1) tile->mode = mode;
    else Log(DialogOf(dialog)->key + ": mode " + std::to_string(mode) + " " + tile->desc.key);
    return kOk;
}

// --- Lists ---------------------------------------------------------------------------------

DLG_EXPORT int Dlg_ListStart(DlgHandle dialog, const char* key, int operation, int index) {
    Tile* tile = Lookup("Dlg_ListStart", dialog, key);
    if (!tile) return kError;
    if (tile->desc.kind != TileKind::List && tile->desc.kind != TileKind::Popup)
        return Fail("Dlg_ListStart: " + tile->desc.key + " is not a list");
    if (operation != 1 && operation != 2 && operation != 3 && operation != 12)
        return Fail("Dlg_ListStart: operation " + std::to_string(operation));
    if (operation == 1 && (index < 0 || static_cast<size_t>(index) >= tile->rows.size()))
        return Fail("Dlg_ListStart: no row " + std::to_string(index) + " in " + tile->desc.key);
    ListOperation& list = Lib().list;
    list = ListOperation{true, dialog, tile->desc.key, operation, static_cast<size_t>(index), {}, 0};
    if (operation == 3) tile->rows.clear();
    if (operation == 12) {
        for (const std::string& word : SplitWords(tile->value)) {
            int row = 0;
            if (ToInt(word, row) && row >= 0 && static_cast<size_t>(row) < tile->rows.size())
                list.selection.push_back(row);
        }
    }
    return kOk;
}

DLG_EXPORT int Dlg_ListAdd(const char* text) {
    Tile* tile = OpenList("Dlg_ListAdd", false);
    if (!tile) return kError;
    ListOperation& list = Lib().list;
    std::string row = text ? text : "";
    if (list.op != 1) {
        tile->rows.push_back(row);
    } else if (list.index < tile->rows.size()) {
        tile->rows[list.index++] = row;
    } else {
        return Fail("Dlg_ListAdd: no row " + std::to_string(list.index) + " in " + tile->desc.key);
    }
    return kOk;
}

DLG_EXPORT int Dlg_ListGet(int* index, char* buffer, int size) {
    Tile* tile = OpenList("Dlg_ListGet", true);
    if (!tile) return kError;
    ListOperation& list = Lib().list;
    if (list.next >= list.selection.size()) return kError;  // the normal end of the selection
    if (!index || !buffer || size < 1) return Fail("Dlg_ListGet: no places for the row");
    int row = list.selection[list.next++];
    *index = row;
    CopyOut(tile->rows[static_cast<size_t>(row)], buffer, size);
    return kOk;
}

DLG_EXPORT int Dlg_ListEnd(void) {
    if (!Lib().list.active) return Fail("Dlg_ListEnd: no list open");
    Lib().list.active = false;
    return kOk;
}

// --- Images --------------------------------------------------------------------------------

DLG_EXPORT int Dlg_TileDimensions(DlgHandle dialog, const char* key, int* width, int* height) {
    Tile* tile = Lookup("Dlg_TileDimensions", dialog, key);
    if (!tile) return kError;
    if (!width || !height) return Fail("Dlg_TileDimensions: no places for the size");
    *width = tile->desc.width;
    *height = tile->desc.height;
    return kOk;
}

DLG_EXPORT int Dlg_ImageStart(DlgHandle dialog, const char* key) {
    Tile* tile = Lookup("Dlg_ImageStart", dialog, key);
    if (!tile) return kError;
    if (!IsImage(tile->desc.kind)) return Fail("Dlg_ImageStart: " + tile->desc.key + " is not an image");
    Lib().image = ImageOperation{true, dialog, tile->desc.key};
    return kOk;
}

DLG_EXPORT int Dlg_ImageFill(int x1, int y1, int x2, int y2, int color) {
    ImageOperation& image = Lib().image;
    Tile* tile = image.active ? Lookup("Dlg_ImageFill", image.dialog, image.key.c_str()) : nullptr;
    bool whole = tile && std::min(x1, x2) <= 0 && std::min(y1, y2) <= 0 &&
                 std::max(x1, x2) >= tile->desc.width && std::max(y1, y2) >= tile->desc.height;
    return ImageOp("Dlg_ImageFill", "fill " + Coordinates(x1, y1, x2, y2, color), whole);
}

DLG_EXPORT int Dlg_ImageVector(int x1, int y1, int x2, int y2, int color) {
    return ImageOp("Dlg_ImageVector", "vector " + Coordinates(x1, y1, x2, y2, color), false);
}

DLG_EXPORT int Dlg_ImageEnd(void) {
    if (!Lib().image.active) return Fail("Dlg_ImageEnd: no image open");
    Lib().image.active = false;
    return kOk;
}
