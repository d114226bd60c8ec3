// Host state changes of the section graphs: the undo group around one graph run, the
// HIGHLIGHT setting around path selection, layers made on demand, and the help actions of
// the section prompts and boxes.
#pragma once
#include <cstdint>

// Opens a host undo group (closing a pending one first) when undo is on and not limited to
// one command; the drawing variables are guarded meanwhile. Returns the status of the last
// host call of the undo handling.
int UndoGroupBegin();

// Closes the host undo group when undo is on and a group is open; the drawing variables are
// guarded meanwhile. Returns the status of the last host call of the undo handling.
int UndoGroupEnd();

// Sets HIGHLIGHT to `value`; the host status.
int SetHighlight(int16_t value);

// Makes sure the layer `name` exists (made thawed and unlocked, with `color` when
// 0 < color < 256) and makes it current; an empty name does nothing. Failures show a
// message box; the result is always 0.
int EnsureLayer(const char* name, int color);

// Help action of the box that warns about an active user coordinate system.
void UcsHelpAction();

// Help action of the section path prompts.
void SectionHelpCallback();
