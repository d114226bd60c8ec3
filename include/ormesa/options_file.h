// Options files (".ocf") and the value forms the options share in files, listings and LISP.
//
// An options file is text, one option a line: the key, "=", the value and a comment. The
// writer produces the form the reader reads back; the reader also takes hand-written files
// (keys in any case, blanks around "=", comments anywhere). Every value that reaches an
// option from outside (a file, LISP) is checked against the row's input bits first: a value
// the row refuses (0 under OPT_NO_ZERO, a negative under OPT_NO_NEGATIVE, a number that is
// not finite) is reported and the option keeps its old value.
#pragma once
#include <cstddef>

#include "ormesa/options.h"

// The row of `key` (compared without regard to case), or null.
const OptionEntry* FindOption(const char* key);

// True when the row's keyword list is "Auto" (0 is then shown and read as "Auto").
bool HasAutoList(const OptionEntry& row);
// True when the row's keyword list begins "Xor" (-1, 0, 256, 257 have names).
bool HasXorList(const OptionEntry& row);

// Largest value text (a window of four reals at full precision, or a text of 132).
constexpr size_t OptionTextSize = 160;
// The value of `row` as the options file and the listing show it. `fileForm` gives cmethod
// its keyword names ("TIn", "Grid", "TGrd", "Auto") as the file writes them.
void OptionValueText(const OptionEntry& row, bool fileForm, char* out, size_t size);
// Bytes of the variable of `row`.
size_t OptionValueSize(const OptionEntry& row);
// True when the value text is too long for the comment to follow it on the same line.
bool ValueHidesComment(const OptionEntry& row, const char* text);

// Checks `count` candidate components of a numeric row against its input bits: 0 is
// always allowed under the list "Auto", the named values under the list "Xor". Prints the
// refusal (with `shown`, the value as given) and returns false when one is refused.
bool OptionValuesAllowed(const OptionEntry& row, const double* values, int count,
                         const char* shown);

// Makes the surface named by `curname` current; an empty or unknown name empties
// `curname` and makes the working surface current.
void CurrentFromCurname();

// Finds `name` on the host's search path and reads it (then recomputes the paint mode).
// Returns 0 when read, 1 when not found or not opened (nothing printed). `readPath`, when
// given, receives the path that was read (260 bytes).
int ReadOptionsFile(const char* name, char* readPath = nullptr);
// Writes every option except `debug` to `name`. Returns 0 when the file was written
// completely, 1 after message 277 when it could not be opened or written.
int WriteOptionsFile(const char* name);

// Start-up steps: the site file "rmx2d.ocf" when found; the drawing's file (0 when one was
// read, -1 otherwise), converting an older ".cfg" of the drawing.
void ReadSiteOptions();
int ReadDrawingOptions();
