// The few Windows user-interface calls the add-on and the DXF module make, answered by the
// host's recorders (no window exists).
#pragma once

extern "C" {

typedef void* HWND;
typedef void* HCURSOR;

enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_DEFBUTTON2 = 0x100,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };
enum : unsigned { HELP_KEY = 0x101 };
#define IDC_WAIT ((const char*)32514)

int MessageBoxA(HWND owner, const char* text, const char* caption, unsigned style);
int WinHelpA(HWND window, const char* file, unsigned command, unsigned long data);
HWND GetForegroundWindow(void);
int MessageBeep(unsigned type);
HCURSOR LoadCursorA(void* instance, const char* name);
HCURSOR SetCursor(HCURSOR cursor);

}  // extern "C"
