// The file-name prompt of the add-on's file commands.
#pragma once
#include <cstddef>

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
