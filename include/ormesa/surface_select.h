// Surface selection and the store commands of the add-on.
//
// Nearly every command starts by making a surface current. ResolveSurface does this for all
// of them: from a name given by LISP, or by prompting on the command line with the current
// surface as default and the keyword "Surfaces?" that opens the surface picker "surfbox".
// ResolveOrCreateSurface is its sibling for importers that may create the named surface.
// The unit also holds the entity-selection helpers the importers and drawing commands share
// and FirstWord, a small text function of the dialog code.
#pragma once
#include <cstddef>
#include "host/hst.h"

struct SurfaceRecord;

// Longest text a surface reply may hold (the prompt reply buffer is one more).
constexpr size_t kSurfaceReplySize = 136;

// Makes a surface current.
//   interactive 0: uses `name`, or the option curname when `name` is null; never prompts;
//   interactive 1: ignores `name` and prompts (Enter keeps the default, "?" or the keyword
//                  "Surfaces?" opens the picker).
// Returns 0 when the surface is now CurrentSurface and curname holds its name (empty for
// "."), or when the name to use is empty (nothing changed); -1 when cancelled or the name is
// unknown, with CurrentSurface and curname unchanged and no message printed. Every
// successful change releases the caches of the current surface.
int ResolveSurface(const char* name, int interactive);

// As ResolveSurface without keyword and picker; a name that is not in the list creates an
// empty surface of that name (upper-cased, inserted by the case-insensitive list order).
// Returns 0, or -1 when cancelled or out of memory (reported).
int ResolveOrCreateSurface(const char* name, int interactive);

// The target of an importer's LISP form: the working surface made current, then the surface
// `name` (when not empty): an existing one, or a new one of that name upper-cased (in place)
// when ValidName takes it (which reports otherwise). 0, or -1 when refused or out of memory.
int ResolveOrCreateNamedSurface(char* name);

// Runs the surface picker. Returns 1 when the user picked a surface (its name, or ".", is
// written into `reply`, at most replySize - 1 characters and a NUL), 0 when cancelled or
// when the dialog could not be shown (alert given).
int SurfaceBox(char* reply, size_t replySize);

// Entity selection shared by the importers; `selectionSet` receives the host's set.
// SelectEntitiesOrAll prompts, and selects the whole drawing on Enter or an empty
// selection; both return the number of entities selected, 0 when cancelled (or when the
// drawing is empty).
long SelectEntitiesOrAll(hst_name selectionSet);
long SelectEntities(hst_name selectionSet);

// Copies the first blank-delimited word of the first `length` characters of `text` (length
// below 256) into `out` (at least 256 bytes). Returns the word's length plus 1, or 0 and an
// empty `out` when there is no word.
int FirstWord(const char* text, int length, char* out);
