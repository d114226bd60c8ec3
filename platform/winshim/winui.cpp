// Windows user-interface calls answered by the stand-in host: no window exists, so message
// boxes take their answers from the script (or the default button of their style), help calls,
// beeps and cursor changes are recorded. Records: "msgbox", "help", "beep", "cursor".
#include "host/winui.h"

#include <cstdint>
#include <string>

#include "hxcore.h"

#define WINUI_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr uintptr_t kArrow = 32512;  // the cursor shown before any SetCursor

struct WinUiState {
    int beeps = 0;
    HCURSOR cursor = reinterpret_cast<HCURSOR>(kArrow);
};

WinUiState& State() {
    static WinUiState state;
    return state;
}

struct Registrar {
    Registrar() {
        hxcore::KeepLibraryLoaded(reinterpret_cast<const void*>(&State));
        hxcore::OnReset([] { State() = WinUiState(); });
    }
} registrar;

const char* AnswerName(int answer) {
    static const char* const names[] = {"none", "OK", "CANCEL", "ABORT", "RETRY", "IGNORE", "YES", "NO"};
    return answer >= 0 && answer <= 7 ? names[answer] : "?";
}

// Cursor handles stand for their resource numbers.
std::string CursorName(HCURSOR cursor) {
    switch (reinterpret_cast<uintptr_t>(cursor)) {
        case 0: return "none";
        case 32512: return "arrow";
        case 32513: return "ibeam";
        case 32514: return "wait";
        case 32515: return "cross";
        default: return std::to_string(reinterpret_cast<uintptr_t>(cursor));
    }
}

}  // namespace

// Text and caption go to the transcript with the answer; null caption reads "Error".
WINUI_EXPORT int MessageBoxA(HWND, const char* text, const char* caption, unsigned style) {
    std::string body = text ? text : "", title = caption ? caption : "Error";
    int answer = hxcore::MessageBoxAnswer(style);
    hxcore::Record("msgbox", "\"" + body + "\" caption \"" + title + "\" style " +
                                 std::to_string(style) + " answer " + AnswerName(answer));
    hxcore::Transcript("\n[" + title + "] " + body + " -> " + AnswerName(answer));
    return answer;
}

// For HELP_KEY the data is the keyword text.
WINUI_EXPORT int WinHelpA(HWND, const char* file, unsigned command, unsigned long data) {
    std::string key = command == HELP_KEY ? (data ? reinterpret_cast<const char*>(data) : "")
                                          : std::to_string(data);
    hxcore::Record("help", std::string(file ? file : "") + " command " + std::to_string(command) +
                               " key " + key);
    return 1;
}

WINUI_EXPORT HWND GetForegroundWindow(void) {
    static char window;
    return &window;
}

WINUI_EXPORT int MessageBeep(unsigned type) {
    int count = ++State().beeps;
    hxcore::Record("beep", "type " + std::to_string(type) + " count " + std::to_string(count));
    return 1;
}

// Only numbered resources exist: the handle is the number; a named cursor gives null.
WINUI_EXPORT HCURSOR LoadCursorA(void*, const char* name) {
    uintptr_t id = reinterpret_cast<uintptr_t>(name);
    HCURSOR cursor = id < 0x10000 ? reinterpret_cast<HCURSOR>(id) : nullptr;
    hxcore::Record("cursor", "load " + CursorName(cursor));
    return cursor;
}

WINUI_EXPORT HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR previous = State().cursor;
    State().cursor = cursor;
    hxcore::Record("cursor", "set " + CursorName(cursor) + " previous " + CursorName(previous));
    return previous;
}
