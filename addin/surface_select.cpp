// Surface selection: making a surface current by name or by prompt, the surface picker
// "surfbox", the commands "C:CSURF" and "OMI_CSURF", the shared entity selection and
// FirstWord.
//
// The option curname mirrors CurrentSurface by name (empty for the working surface "."). It
// keeps a name whole (up to the 31 characters a surface name may have), so that Enter at the
// prompt, the non-interactive forms and the options files find the very surface again.
#include "ormesa/surface_select.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "host/hxdialog.h"
#include "ormesa/args.h"
#include "ormesa/commands.h"
#include "ormesa/dialogs.h"
#include "ormesa/export.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"

namespace {

enum : int {
    MsgDefaultPrompt = 259,  // surface prompt showing the default name ("%s")
    MsgDotPrompt = 475,      // surface prompt when the working surface is current
    MsgSelectPrompt = 484,   // entity selection prompt
    MsgNoDialog1 = 732,
    MsgNoDialog2 = 733,
};

constexpr int KeywordBits = 256;
const char* const PickerKeyword = "Surfaces?";
const char* const PickerHelpTopic = "Select Surface Dialog Box";
constexpr int ListNew = 3;        // Dlg_ListStart: a new list
constexpr int FocusMode = 2;      // Dlg_TileMode: give the focus
constexpr int DoubleClick = 4;    // reason of a double click in a list
constexpr int ArgNameSize = 132;  // a LISP surface name: at most 131 characters

// The picker: its place is kept for the life of the add-on (-1, -1: the host's default);
// the chosen flag and the selected row live for one run.
struct SurfacePickerState {
    int x = -1, y = -1;
    int chosen = 0;
    int row = 0;
};
SurfacePickerState Picker;

void CopyText(char* to, size_t size, const char* from) {
    std::snprintf(to, size, "%s", from ? from : "");
}

// The name of the `k`-th named surface (from 1, list order), or null.
const char* NamedSurface(int k) {
    SurfaceRecord* r = WorkingSurface.Next;
    for (int i = 1; r && r->Name && i < k; ++i) r = r->Next;
    return k >= 1 && r && r->Name ? r->Name : nullptr;
}

// The picker row (0 for ".") of the surface named like curname; 0 when none.
int CurrentRow() {
    if (!curname[0]) return 0;
    int k = 1;
    for (SurfaceRecord* r = WorkingSurface.Next; r && r->Name; r = r->Next, ++k)
        if (CompareSurfaceNames(r->Name, curname) == 0) return k;
    return 0;
}

void PickerDone(DlgHandle dialog) {
    Picker.chosen = 1;
    Dlg_DialogDonePositioned(dialog, 1, &Picker.x, &Picker.y);
}

void PickerOk(DlgPacket* packet) { PickerDone(packet->dialog); }

void PickerHelp(DlgPacket*) { ShowHelp(PickerHelpTopic); }

void PickerRow(DlgPacket* packet) {
    char word[256];
    const char* value = packet->value ? packet->value : "";
    Picker.row =
        FirstWord(value, static_cast<int>(strnlen(value, 255)), word) ? std::atoi(word) : 0;
    if (packet->reason == DoubleClick) PickerDone(packet->dialog);
}

void PickerInit(DlgHandle dialog) {
    Dlg_TileAction(dialog, "IDOK", PickerOk);
    Dlg_TileAction(dialog, "IDHELP", PickerHelp);
    Dlg_TileAction(dialog, "pick_surf", PickerRow);
    Dlg_ListStart(dialog, "pick_surf", ListNew, 0);
    ListSurfaceNames();
    Dlg_ListEnd();
    Picker.row = CurrentRow();
    char row[16];
    std::snprintf(row, sizeof row, "%d", Picker.row);
    Dlg_TileSet(dialog, "pick_surf", row);
    Dlg_TileMode(dialog, "IDOK", FocusMode);
}

// Asks for a surface name into `reply` (kSurfaceReplySize bytes), the keyword "Surfaces?"
// declared when `keyword` is set. Returns the host status; Enter puts the default (curname,
// or ".") into the reply.
int AskSurfaceName(char* reply, bool keyword) {
    reply[0] = '\0';
    hst_initget(KeywordBits, keyword ? PickerKeyword : nullptr);
    const int status = curname[0]
                           ? hst_getstring(0, FormatMsg(MsgDefaultPrompt, curname).c_str(), reply)
                           : hst_getstring(0, GetMsg(MsgDotPrompt), reply);
    if ((status == RTNORM || status == RTNONE) && !reply[0])
        CopyText(reply, kSurfaceReplySize, curname[0] ? curname : ".");
    return status;
}

// Steps common to both resolvers: the reply (from the prompt or the given name). Returns
// false when the prompt was cancelled or failed; `picker` says the picker was asked for.
bool TakeReply(const char* name, int interactive, bool keyword, char* reply, bool* picker) {
    *picker = false;
    if (!interactive) {
        CopyText(reply, kSurfaceReplySize, name ? name : curname);
        return true;
    }
    const int status = AskSurfaceName(reply, keyword);
    if (status != RTNORM && status != RTNONE) return false;
    *picker = keyword && (strcasecmp(reply, PickerKeyword) == 0 || reply[0] == '?');
    return true;
}

// Makes `record` current under `reply` (curname empty for the working surface).
int MakeCurrent(SurfaceRecord* record, const char* reply) {
    CopyText(curname, sizeof curname, record == &WorkingSurface ? "" : reply);
    CurrentSurface = record;
    ReleaseMinNeighbourTable();
    return 0;
}

// A new empty surface named `name` (upper case), linked in by the case-insensitive list
// order; null after a message when memory is lacking.
SurfaceRecord* CreateSurface(const char* name) {
    SurfaceRecord* record = NewSurfaceRecord();
    if (!record) {
        ReportNoMemory();
        return nullptr;
    }
    if (SetStringField(&record->Name, name) != 0) {
        std::free(record);
        return nullptr;
    }
    InsertSurface(record, false);
    return record;
}

// The shared end of both resolvers for a non-empty reply: "." or a named surface (created
// when `create` is set and it is not found).
int SelectByReply(char* reply, bool create) {
    if (reply[0] == '.') return MakeCurrent(&WorkingSurface, reply);
    UpperCaseInPlace(reply);
    SurfaceRecord* record = FindSurface(reply);
    if (!record && create) record = CreateSurface(reply);
    return record ? MakeCurrent(record, reply) : -1;
}

}  // namespace

int ResolveSurface(const char* name, int interactive) {
    char reply[kSurfaceReplySize];
    bool picker = false;
    if (!TakeReply(name, interactive, true, reply, &picker)) return -1;
    if (picker && !SurfaceBox(reply, sizeof reply)) return -1;
    if (!reply[0]) return 0;
    return SelectByReply(reply, false);
}

int ResolveOrCreateSurface(const char* name, int interactive) {
    char reply[kSurfaceReplySize];
    bool picker = false;
    if (!TakeReply(name, interactive, false, reply, &picker)) return -1;
    if (!reply[0]) return 0;
    return SelectByReply(reply, true);
}

int ResolveOrCreateNamedSurface(char* name) {
    ResolveSurface(".", 0);
    if (ResolveSurface(name, 0) == 0) return 0;
    UpperCaseInPlace(name);
    if (ValidName(name)) return -1;
    return ResolveOrCreateSurface(name, 0);
}

int SurfaceBox(char* reply, size_t replySize) {
    DlgHandle dialog = 0;
    if (!DialogFileLoaded(1) || Dlg_DialogNewPositioned("surfbox", MainDialogHandle, nullptr,
                                                        Picker.x, Picker.y, &dialog) != RTNORM) {
        AlertBox(GetMsg(MsgNoDialog1), GetMsg(MsgNoDialog2));
        return 0;
    }
    Picker.chosen = 0;
    Picker.row = 0;
    int status = 0;
    Dlg_DialogStart(dialog, &status, PickerInit);
    if (status != 1) return 0;
    if (Picker.chosen) {
        if (Picker.row == 0) {
            CopyText(reply, replySize, ".");
        } else if (const char* picked = NamedSurface(Picker.row)) {
            CopyText(reply, replySize, picked);
        }
    }
    return Picker.chosen;
}

long SelectEntitiesOrAll(hst_name selectionSet) {
    hst_prompt(GetMsg(MsgSelectPrompt));
    hst_printf("\n");
    const int status = hst_ssget(nullptr, nullptr, nullptr, nullptr, selectionSet);
    if (status == RTCAN) return 0;
    int32_t count = 0;
    if (status == RTNORM && hst_sslength(selectionSet, &count) == RTNORM && count > 0) return count;
    const hst_point low = {-1e51, -1e51, -1e51}, high = {1e51, 1e51, 1e51};
    if (hst_ssget("C", low, high, nullptr, selectionSet) != RTNORM) {
        hst_alert("Oops! The drawing is empty. Nothing to select.");
        return 0;
    }
    count = 0;
    hst_sslength(selectionSet, &count);
    return count;
}

long SelectEntities(hst_name selectionSet) {
    if (hst_ssget(nullptr, nullptr, nullptr, nullptr, selectionSet) == RTCAN) return 0;
    int32_t count = 0;
    hst_sslength(selectionSet, &count);
    return count;
}

int FirstWord(const char* text, int length, char* out) {
    out[0] = '\0';
    if (!text || length <= 0) return 0;
    if (length > 255) length = 255;
    int k = 0;
    while (k < length && text[k] && (text[k] == ' ' || text[k] == '\t')) ++k;
    int n = 0;
    while (k < length && text[k] && text[k] != ' ' && text[k] != '\t') out[n++] = text[k++];
    out[n] = '\0';
    return n ? n + 1 : 0;
}

// "OMI_CSURF" (name): makes the named surface current; returns nothing to LISP, whatever
// the outcome. Without an argument the current surface stays; a faulty argument ends with
// the reader's status and the result nil.
OM_EXPORT int a_csurf(void) {
    hst_retnil();
    const hst_resbuf* args = hst_getargs();
    if (args) {
        char name[ArgNameSize] = "";
        const int status = ArgString(args, name, sizeof name);
        if (status != 0) return status;
        ResolveSurface(name, 0);
    }
    hst_retvoid();
    return RTNORM;
}

// "C:CSURF": asks for the surface to make current.
OM_EXPORT int u_csurf(void) { return ResolveSurface(nullptr, 1); }
