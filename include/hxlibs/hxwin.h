// The host's window, command-line and message-box services as the DXF module sees them, and the
// drawing variables (the header variable table the DXF HEADER section is written and read by).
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

// --- Header variables ---------------------------------------------------------------------------
// Value kinds of the header variables.
enum HxVarKind : int16_t { HXV_SHORT = 1, HXV_REAL, HXV_TEXT, HXV_POINT2, HXV_POINT3 };

// One header variable: name (without "$"), DXF group code of its value (of x for points), kind,
// and the value a drawing has when the host keeps none ("@set" text form: "0", "1.5", "0,0,0").
struct HxHeaderVar {
    const char* name;
    int16_t group;
    int16_t kind;
    const char* initial;
};
// The header variables in their writing order.
HXLIBS_API const HxHeaderVar* VAR_HeaderTable(int16_t* count);

struct HxVarValue {
    int16_t i;
    double r[3];
    char text[256];
    bool isNull;  // a text the drawing leaves unset
};
// Reads a header variable of the current drawing (the host's value, else the table's initial
// value); 0, or -1 for a name outside the table.
HXLIBS_API int16_t VAR_ReadUni(int16_t index, const char* name, HxVarValue* value);

// Sets a variable of the current drawing from a text (read by the variable's type); mode is
// recorded only. 0, or -1 when the host refuses it.
HXLIBS_API int16_t VAR_WriteUni(int16_t index, const char* name, const char* const* text, int16_t mode);
// Gives the host's CLAYER and CELTYPE the names of the current drawing's current-layer and
// current-linetype indices (HXDB_SetCurLayerIndex, HXDB_SetCurLtypeIndex).
HXLIBS_API void HXWT_SetDbParams(void);
// (Re)starts the undo log of the current drawing at its present state, UNDOCTL on.
HXLIBS_API void HXUndo_Open(void);
