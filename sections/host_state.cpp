// Undo group, HIGHLIGHT, layers and help actions of the section graphs.
#include <cstring>

#include "host/hst.h"
#include "host/winui.h"
#include "ormesa/commands.h"
#include "ormesa/display_tin.h"
#include "ormesa/drawmode.h"
#include "ormesa/messages.h"
#include "ormesa/sections_host.h"

namespace {

// UNDOCTL bits.
constexpr int UndoOn = 1, UndoOneCommand = 2, UndoGroupOpen = 8;

// Help keywords of the section graphs (message numbers).
constexpr int MsgSectionHelpKey = 1394, MsgUcsHelpKey = 1396;

// Reads UNDOCTL as a signed 16-bit value widened to int; the host status.
int ReadUndoControl(int* ctl) {
    hst_resbuf value{};
    const int status = hst_getvar("UNDOCTL", &value);
    // The output is written only on success, so callers must check the status before using the
    // bits.
    if (status == RTNORM) *ctl = static_cast<int16_t>(value.resval.rint);
    return status;
}

// The dot calls the built-in command even if UNDO has been redefined, and the underscore in the
// options makes them independent of the host's language.
int SendUndo(const char* option) { return hst_command(RTSTR, ".UNDO", RTSTR, option, 0); }

// Modifies the layer `name` with one group (a short); false when the host refuses.
bool ModifyLayerGroup(const char* name, int code, int value) {
    hst_resbuf* list = hst_buildlist(RTDXF0, "LAYER", 2, name, code, value, 0);
    // A list that could not be built counts as refusal, the same as a failed table update.
    const bool ok = list && hst_tblmod(list) == RTNORM;
    hst_relrb(list);
    return ok;
}

bool MakeLayer(const char* name) {
    hst_resbuf* list = hst_buildlist(RTDXF0, "LAYER", 2, name, 0);
    const bool ok = list && hst_tblmake(list) == RTNORM;
    hst_relrb(list);
    return ok;
}

void SetCurrentLayer(const char* name) {
    hst_resbuf value{};
    value.restype = RTSTR;
    // The value holds its own copy of the name, with room for the terminator, and it is released
    // after the variable is set. If allocation fails the current layer stays as it was.
    value.resval.rstring = hst_strmalloc(static_cast<int>(std::strlen(name) + 1));
    if (!value.resval.rstring) return;
    std::strcpy(value.resval.rstring, name);
    hst_setvar("CLAYER", &value);
    hst_strfree(value.resval.rstring);
}

}  // namespace

int UndoGroupBegin() {
    DrawingVariableGuard guard;
    int ctl = 0;
    int status = ReadUndoControl(&ctl);
    // With undo switched off this returns the read status, normally success, although no group was
    // opened.
    if (status != RTNORM || !(ctl & UndoOn)) return status;
    // A group already open is ended first, so groups do not nest. UNDOCTL 9 (1 + 8) sends _END and
    // then _GROUP; 3 (1 + 2) sends nothing.
    if (ctl & UndoGroupOpen) {
        status = SendUndo("_END");
        if (status != RTNORM) return hst_command(0);
    }
    if (!(ctl & UndoOneCommand)) status = SendUndo("_GROUP");
    return status;
}

int UndoGroupEnd() {
    DrawingVariableGuard guard;
    int ctl = 0;
    int status = ReadUndoControl(&ctl);
    // Ends a group only when one is open, so calling this without a matching begin is harmless to
    // the undo state.
    if (status == RTNORM && (ctl & UndoOn) && (ctl & UndoGroupOpen)) status = SendUndo("_END");
    return status;
}

int SetHighlight(int16_t value) {
    hst_resbuf v{};
    v.restype = RTSHORT;
    v.resval.rint = value;
    return hst_setvar("HIGHLIGHT", &v);
}

int EnsureLayer(const char* name, int color) {
    if (!name || !*name) return 0;
    if (hst_resbuf* found = hst_tblsearch("LAYER", name, 0)) {
        hst_relrb(found);
        // An existing layer only becomes current; its colour and flags are kept and the colour
        // argument is ignored.
        SetCurrentLayer(name);
        return 0;
    }
    if (!MakeLayer(name)) MessageBoxA(nullptr, "Error creating the layer.", nullptr, MB_ICONEXCLAMATION);
    bool modified = ModifyLayerGroup(name, 70, 0);
    // Only 1 to 255 are layer colours. 0 and 256 leave the new layer with the colour it was
    // created with.
    if (modified && color > 0 && color < 256) modified = ModifyLayerGroup(name, 62, color);
    if (!modified) MessageBoxA(nullptr, "Error modifying the layer table.", nullptr, MB_ICONEXCLAMATION);
    SetCurrentLayer(name);
    // Failures are reported in message boxes only; the result is 0 in every case.
    return 0;
}

void UcsHelpAction() { ShowHelpTopic(GetMsg(MsgUcsHelpKey)); }

void SectionHelpCallback() { ShowHelpTopic(GetMsg(MsgSectionHelpKey)); }
