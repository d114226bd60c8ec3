// The add-on's dialog files and its standard boxes: alert, about, abort, OK/skip, continue
// and overwrite. Each box stores its texts in DialogBoxes before it runs; the box's
// initialisation reads them from there. Every text tile is filled centred in 50 characters.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "host/winui.h"
#include "ormesa/dialogs.h"
#include "ormesa/messages.h"
#include "ormesa/options.h"
#include "ormesa/prompts.h"

int DialogsOn = 0;
DlgFileHandle MainDialogHandle = 0;
DlgFileHandle SecondDialogHandle = 0;

namespace {

enum { SecondFile = 0, MainFile = 1 };
constexpr int TextWidth = 50;

// Message numbers of the boxes.
enum : int {
    MsgNoDialog1 = 732,   // a box could not be made: first line
    MsgNoDialog2 = 733,   // second line
    MsgNoMemory = 740,
    MsgAboutLine = 905,
    MsgCredits = 1223,    // first of the 25 credit lines of the about box
    MsgOverwrite1 = 1164,
    MsgOverwrite2 = 1165,
    MsgOverwritePrompt = 1590,
    MsgOverwriteWords = 1591,
};

struct BoxPosition {
    int x = -1, y = -1;  // -1, -1: the dialog library's default place
};

struct DialogBoxState {
    bool loaded[2] = {false, false};       // per dialog file
    const char* alert[2] = {nullptr, nullptr};   // AlertTexts
    const char* okSkip[2] = {nullptr, nullptr};  // OkSkipTexts
    DlgAction lastHelp = nullptr;          // LastHelpAction
    BoxPosition abortAt, overwriteAt;
    BoxPosition* running = nullptr;        // position remembered by the box that runs
    int overwriteChoice = OVERWRITE_YES;
};

DialogBoxState DialogBoxes;

const char* const FileNames[2] = {"dunwin.dlg", "zuzer.dlg"};
DlgFileHandle* const FileHandles[2] = {&SecondDialogHandle, &MainDialogHandle};

// Fills a text tile with `text` centred in 50 characters.
void SetText(DlgHandle dialog, const char* key, const char* text) {
    char line[TextWidth + 1];
    CenterText(line, text, TextWidth);
    Dlg_TileSet(dialog, key, line);
}

// Fills two text tiles with a pair of texts.
void SetTexts(DlgHandle dialog, const char* first, const char* second, const char* const* texts) {
    SetText(dialog, first, texts[0]);
    SetText(dialog, second, texts[1]);
}

// Tile actions that end a dialog with a status (remembering its place when it has one).
void EndWith(DlgPacket* packet, int status) {
    BoxPosition* at = DialogBoxes.running;
    if (at)
        Dlg_DialogDonePositioned(packet->dialog, status, &at->x, &at->y);
    else
        Dlg_DialogDone(packet->dialog, status);
}
void EndOk(DlgPacket* packet) { EndWith(packet, 1); }
void EndZero(DlgPacket* packet) { EndWith(packet, 0); }

// Creates dialog `key` from one of the files (at `at` when given) and runs it; false when it
// cannot be created.
bool RunBox(const char* key, int file, DlgInitAction init, int& status, BoxPosition* at = nullptr) {
    status = 0;
    if (!DialogBoxes.loaded[file]) return false;
    DlgHandle dialog = 0;
    int made = at ? Dlg_DialogNewPositioned(key, *FileHandles[file], nullptr, at->x, at->y, &dialog)
                  : Dlg_DialogNew(key, *FileHandles[file], nullptr, &dialog);
    if (made != RTNORM) return false;
    BoxPosition* outer = DialogBoxes.running;  // a box may be opened from another's action
    DialogBoxes.running = at;
    Dlg_DialogStart(dialog, &status, init);
    DialogBoxes.running = outer;
    return true;
}

void NoDialogAlert() { AlertBox(GetMsg(MsgNoDialog1), GetMsg(MsgNoDialog2)); }

// Initialisations of the boxes.
void InitAlert(DlgHandle dialog) {
    SetTexts(dialog, "txt1", "txt2", DialogBoxes.alert);
    Dlg_TileAction(dialog, "IDOK", EndOk);
}

void InitAbout(DlgHandle dialog) {
    InitAlert(dialog);
    SetText(dialog, "txt3", GetMsg(MsgAboutLine));
    // Credit lines: tiles txt10.., txt20.., txt30.., txt40.. of these lengths.
    static const int groups[4] = {7, 7, 6, 5};
    int message = MsgCredits;
    for (int g = 0; g < 4; ++g) {
        for (int k = 0; k < groups[g]; ++k) {
            char key[16];
            std::snprintf(key, sizeof key, "txt%d", (g + 1) * 10 + k);
            SetText(dialog, key, GetMsg(message++));
        }
    }
}

void InitAbort(DlgHandle dialog) {
    SetText(dialog, "txt1_abort_box", DialogBoxes.alert[0]);
    Dlg_TileAction(dialog, "IDOK", EndOk);
    Dlg_TileAction(dialog, "IDCANCEL", EndZero);
    if (DialogBoxes.lastHelp) Dlg_TileAction(dialog, "IDHELP", DialogBoxes.lastHelp);
}

void InitOkSkipTexts(DlgHandle dialog) {
    SetTexts(dialog, "txt1_ok_skip_box", "txt2_ok_skip_box", DialogBoxes.okSkip);
    Dlg_TileAction(dialog, "skip", EndZero);
}
void InitOkSkip(DlgHandle dialog) {
    InitOkSkipTexts(dialog);
    Dlg_TileAction(dialog, "IDOK", EndOk);
}
void InitContinue(DlgHandle dialog) {
    InitOkSkipTexts(dialog);
    Dlg_TileAction(dialog, "cont", EndOk);
}

// The action of "over": the radio chosen, "existing" 0, "over" 1, anything else 2.
void OverwritePicked(DlgPacket* packet) {
    const char* value = packet->value ? packet->value : "";
    DialogBoxes.overwriteChoice = strcasecmp(value, "existing") == 0 ? OVERWRITE_KEEP
                                  : strcasecmp(value, "over") == 0   ? OVERWRITE_YES
                                                                     : OVERWRITE_NEITHER;
}
void InitOverwrite(DlgHandle dialog) {
    const char* const texts[2] = {GetMsg(MsgOverwrite1), GetMsg(MsgOverwrite2)};
    SetTexts(dialog, "txt_over1", "txt_over2", texts);
    DialogBoxes.overwriteChoice = OVERWRITE_YES;
    Dlg_TileSet(dialog, "over", "1");
    Dlg_TileAction(dialog, "over", OverwritePicked);
    Dlg_TileAction(dialog, "IDOK", EndOk);
    Dlg_TileAction(dialog, "IDCANCEL", EndZero);
    if (DialogBoxes.lastHelp) Dlg_TileAction(dialog, "IDHELP", DialogBoxes.lastHelp);
}

// The overwrite question on the command line: the keyword list holds the words for keep,
// overwrite and neither; Enter takes overwrite (the dialog's default), a failure neither.
int AskOverwrite() {
    char keep[32], over[32], neither[32], answer[PromptReplySize] = {};
    const char* words = GetMsg(MsgOverwriteWords);
    if (std::sscanf(words, "%31s %31s %31s", keep, over, neither) != 3 ||
        GetKeywordDefault(GetMsg(MsgOverwritePrompt), words, over, answer) != 0)
        return OVERWRITE_NEITHER;
    if (strcasecmp(answer, keep) == 0) return OVERWRITE_KEEP;
    return strcasecmp(answer, over) == 0 ? OVERWRITE_YES : OVERWRITE_NEITHER;
}

}  // namespace

bool DialogFileLoaded(int which) { return DialogBoxes.loaded[which != 0]; }

void ResetDialogState() {
    DialogBoxes = DialogBoxState();
    DialogsOn = 0;
}

bool LoadDialogFiles() {
    bool all = true;
    for (int f : {SecondFile, MainFile}) {
        if (DialogBoxes.loaded[f]) continue;
        DialogBoxes.loaded[f] = Dlg_DialogLoad(FileNames[f], FileHandles[f]) == RTNORM;
        if (!DialogBoxes.loaded[f]) {
            MessageBoxA(nullptr, "Error: Unable to load Ormesa dialogs file.", nullptr,
                        MB_ICONEXCLAMATION);
            DialogsOn = 0;
            all = false;
        }
    }
    return all;
}

void UnloadDialogFiles() {
    for (int f : {SecondFile, MainFile}) {
        if (DialogBoxes.loaded[f]) Dlg_DialogUnload(*FileHandles[f]);
        DialogBoxes.loaded[f] = false;
    }
}

void AlertBox(const char* first, const char* second) {
    DialogBoxes.alert[0] = first;
    DialogBoxes.alert[1] = second;
    if (oem == 1) return;
    if (!DialogsOn) {
        for (const char* text : DialogBoxes.alert)
            if (text) hst_printf("\n%.70s", text);
        return;
    }
    int status = 0;
    if (!RunBox("om_alert_box", MainFile, InitAlert, status))
        hst_alert("Error! Perhaps file zuzer.dlg is missing.");
}

void NoMemoryAlert() { AlertBox(GetMsg(MsgNoMemory), nullptr); }

int AbortBox(const char* text) {
    DialogBoxes.alert[0] = text;
    DialogBoxes.alert[1] = nullptr;
    int status = 0;
    if (!RunBox("abort_box", MainFile, InitAbort, status, &DialogBoxes.abortAt)) {
        NoDialogAlert();
        return 1;
    }
    return status == 1 ? 0 : 1;
}

void AboutBox(const char* first, const char* second) {
    DialogBoxes.alert[0] = first;
    DialogBoxes.alert[1] = second;
    if (!DialogsOn) {  // the lines on the command line
        AlertBox(first, second);
        return;
    }
    int status = 0;
    if (!RunBox("om_about_box", MainFile, InitAbout, status)) NoDialogAlert();
}

namespace {
// OkSkipBox and ContinueBox: 0 for an ending with status 1, else 1; 0 without a box.
int RunOkSkip(const char* key, int file, DlgInitAction init, const char* first,
              const char* second) {
    DialogBoxes.okSkip[0] = first;
    DialogBoxes.okSkip[1] = second;
    int status = 0;
    if (!RunBox(key, file, init, status)) {
        NoDialogAlert();
        return 0;
    }
    return status == 1 ? 0 : 1;
}
}  // namespace

int OkSkipBox(const char* first, const char* second) {
    return RunOkSkip("ok_skip_box", MainFile, InitOkSkip, first, second);
}

int ContinueBox(const char* first, const char* second) {
    return RunOkSkip("continue_box", SecondFile, InitContinue, first, second);
}

int OverwriteBox(DlgAction help) {
    DialogBoxes.lastHelp = help;
    if (!DialogsOn) return AskOverwrite();
    int status = 0;
    if (!RunBox("overwrite_box", MainFile, InitOverwrite, status, &DialogBoxes.overwriteAt)) {
        NoDialogAlert();
        return OVERWRITE_NEITHER;
    }
    return status == 1 ? DialogBoxes.overwriteChoice : OVERWRITE_NEITHER;
}

void CenterText(char* buffer, const char* text, int width) {
    buffer[0] = '\0';
    if (!text || width <= 0) return;
    int length = static_cast<int>(strnlen(text, static_cast<size_t>(width)));
    int before = (width - length) / 2;
    std::memset(buffer, ' ', static_cast<size_t>(width));
    std::memcpy(buffer + before, text, static_cast<size_t>(length));
    buffer[width] = '\0';
}
