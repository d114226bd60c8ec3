// The file-name prompt of the add-on's file commands.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

// Size of the name buffers of GetFileName.
constexpr size_t FileNameSize = 132;

// Asks for a file name: with dialogs on through the host's file dialog (title, the current
// name as default, `ext`, `flags`), otherwise on the command line, where an empty reply
// takes the current name and a name without any "." gets "." and `ext` appended (when `ext`
// is given). `name` holds FileNameSize bytes, in and out. Returns 0 with the chosen name, -1
// when none was chosen or the name does not fit (the buffer is then unchanged).
int GetFileName(char* name, const char* ext, const char* title, int flags);

// The host's file dialog with a default name: the chosen path is copied into `buffer` of
// `size` bytes. Returns 0 when a path was chosen; 1 when cancelled, when the result is not
// a path (buffer unchanged), when it does not fit, or when memory is lacking.
int host_file_box(const char* title, const char* defaultName, const char* ext, int flags,
                  char* buffer, size_t size);

// Opens the file named `base`, with `ext` (".om", ".dem") appended when its file part (after
// the last "/" or "\") holds no ".";
// when that fails, the name with its last three characters cut off. The name tried last is
// left in `name` (of `size` bytes); null when neither opens.
// The path with the extension of its file part (from the file part's last ".") replaced by
// `ext` (".omb", say); appended when the file part has none. A "." in a folder name is no
// extension.
std::string WithExtension(const std::string& path, const char* ext);

std::FILE* OpenWithDefaultExtension(const char* base, const char* ext, const char* mode, char* name,
                                    size_t size);

// The text of the host variable `var` (DWGNAME ...) in `out` of `size` bytes; false when the
// host has none.
bool HostText(const char* var, char* out, size_t size);
