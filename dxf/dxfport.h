// Inside the DXF module: its module-wide state, the message texts, and the section writers the
// export driver runs in order.
#pragma once
#include <cstdint>
#include <string>

#include "hxlibs/hxdbase.h"
#include "hxlibs/zndxf.h"

#define DXFPORT_API extern "C" __attribute__((visibility("default")))

namespace dxfport {

// The module's state between calls: its own handle (the message resource is read through it),
// DialogMode (0: the dialogue runs on the command line; otherwise questions and refusals of the
// import are message boxes) and the DxfLoadParams record handed to the reader by the import.
struct ModuleState {
    void* instance = nullptr;
    int16_t DialogMode = 0;
    DxfLoadParams load{};
};
ModuleState& Module();

// The text of a message key in the user's language (empty when missing).
std::string Msg(const char* key);
// A message text that holds one "%s", filled with arg (cut to the buffer's 512 bytes).
std::string MsgWith(const char* key, const std::string& arg);

// Walks a list and hands every item's data to visit.
template <typename F>
void EachItem(ll_list* list, F visit) {
    ll_set_list_currpntr(list, LL_FIRST);
    for (int32_t n = ll_get_list_count(list); n > 0; --n) {
        visit(ll_get_list_data(list));
        ll_set_list_currpntr(list, LL_NEXT);
    }
}

// Texts equal but for case.
bool SameText(const char* a, const char* b);

// The current drawing of the context, or null (negative index, index past the slots, empty slot).
HostDrawing* CurrentDrawing(const HostContext* ctx);

// A header variable of the HEADER section: name (without "$"), group code of its value (of x for
// points) and kind.
struct HeaderVariable {
    const char* name;
    int16_t group;
    HxVarKind kind;
};
// The variables of the HEADER section in their writing order.
const HeaderVariable* HeaderVariables(int* count);
// A variable of the drawing's global data by name (case ignored), or null.
const HxGlobalVar* GlobalVariable(const HostDrawing& d, const char* name);

// The HEADER and TABLES sections of the drawing.
void WriteHeaderSection(HostDrawing& drawing, ZnDxfFile* file);
void WriteTablesSection(HostDrawing& drawing, ZnDxfFile* file);

// Corners of the k-th active viewport of a configuration of `active` tiled viewports (2, 3 or 4);
// false when the pair has no row (the record keeps its corners).
bool TiledCorners(int active, int k, double ll[2], double ur[2]);

// The backup name of an export target: the extension of the file part (after its last ".")
// replaced by "BAK", or ".BAK" appended when the file part has none.
std::string BackupName(const std::string& name);

// The font file name a text style gets on import: upper-cased; ".SHX" becomes ".HSH" of the
// base name alone, a name without extension gets ".HSH", another extension is replaced by
// ".HSH" (folder kept), ".HSH" stays.
std::string FixedFontName(const std::string& font);

// The drawing name of a DXF file: its full path without extension, upper-cased, with ".HXD".
std::string DrawingName(const std::string& dxf);

}  // namespace dxfport

// The module's exports.
DXFPORT_API int16_t dxfout(HostContext* ctx);
DXFPORT_API int16_t DxfOutProc(HostContext* ctx, const char* name, int16_t mode);
DXFPORT_API int16_t dxfin(HostContext* ctx);
DXFPORT_API int16_t DxfInProc(HostContext* ctx, const char* name, int16_t mode);
DXFPORT_API int16_t DXFPORT_LoadDxfFile(const char* name);
