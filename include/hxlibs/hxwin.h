// The host's window, command-line and message-box services as the DXF module sees them, and the
// setting of drawing variables.
#pragma once
#include <cstdint>

#include "hxlibs/hxdbase.h"

// The host's context (current drawing index, the four slots and their names).
HXLIBS_API HostContext* HXWI_GetGlobalData(void);

// Asks on the command line: 0 when answered (reply filled, at most 255 characters and the zero),
// non-zero when cancelled. The reply buffer must hold 256 bytes.
HXLIBS_API int16_t HXIO_GetString(int16_t mode, const char* prompt, char* reply);
// A text on the command line; the host's report of a cancelled command.
HXLIBS_API void HXIO_Write(const char* text);
HXLIBS_API void HXIO_CancelMess(void);

// A message box with Windows style bits; the Windows button code (6 = Yes).
HXLIBS_API int HXCD_Message(void* window, const char* text, int16_t zero, unsigned style);

// --- Drawing variables --------------------------------------------------------------------------
// Sets a variable of the current drawing from a text (read by the variable's type); mode is
// recorded only. 0, or -1 when the host refuses it.
HXLIBS_API int16_t VAR_WriteUni(int16_t index, const char* name, const char* const* text, int16_t mode);
// Gives the host's CLAYER and CELTYPE the names of the current-layer and current-linetype indices
// of the current drawing's global data (called after each change of either).
HXLIBS_API void HXWT_SetDbParams(void);
// (Re)starts the undo log of the current drawing at its present state, UNDOCTL on.
HXLIBS_API void HXUndo_Open(void);
