// Windows module services as the DWG library calls them: finding a module the host has
// already loaded, a function in it, and a file along a search path.
//
// Module names map to this system's objects: a name ending in ".exe" is the main program; a
// ".dll" name is the shared object "lib<stem>.so" (the host's graphics module "gfx.dll" is
// "libcvgfx.so"). A module is never loaded by a lookup. Tests can make modules absent.
#pragma once
#include <string>

extern "C" {
typedef void* HMODULE;
typedef void (*FARPROC)(void);

// The module's handle when the process has already loaded it, else null.
HMODULE GetModuleHandleA(const char* name);
// The address of an exported function of a module, or null.
FARPROC GetProcAddress(HMODULE module, const char* name);
// Looks for `name` (with `ext` appended when the name has no extension) in the ";"-separated
// folders of `path`; a null path searches the main program's folder, the current folder, then
// the default list. Stores the found path (at most size - 1 characters) in `out` and, when
// `filePart` is given, a pointer to its file part there. Returns the path's length, the size
// needed (terminator included) when `out` is too small, or 0 when not found.
unsigned long SearchPathA(const char* path, const char* name, const char* ext, unsigned long size,
                          char* out, char** filePart);
}

namespace winmod {
// Makes a module name (as given to GetModuleHandleA, without regard to case) absent or present
// again. The environment variable WINMOD_ABSENT (names separated by ";") makes modules absent
// too, for host programs that load the library.
void SetAbsent(const std::string& name, bool absent);
// The folders searched last by SearchPathA with a null path (";"-separated).
void SetDefaultSearchPath(const std::string& folders);
// Forgets every absence and the default search path.
void Reset();
}  // namespace winmod
