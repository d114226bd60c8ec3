// Inside the DXF module: its module-wide state, the message texts, and the section writers the
// export driver runs in order.
#pragma once
#include <cstdint>
#include <string>

#include "hxlibs/hxdbase.h"
#include "hxlibs/zndxf.h"

#define DXFPORT_API extern "C" __attribute__((visibility("default")))

namespace dxfport {

// The module's state between calls: its own handle (the message resource is read through it)
// and DialogMode (0: the dialogue runs on the command line; otherwise questions and refusals of
// the import are message boxes).
struct ModuleState {
    void* instance = nullptr;
    int16_t DialogMode = 0;
};
ModuleState& Module();

// The text of a message key in the user's language (empty when missing).
std::string Msg(const char* key);
// A message text that holds one "%s", filled with arg (cut to the buffer's 512 bytes).
std::string MsgWith(const char* key, const std::string& arg);

// The current drawing of the context, or null (negative index, index past the slots, empty slot).
HostDrawing* CurrentDrawing(const HostContext* ctx);

// The HEADER and TABLES sections of the drawing.
void WriteHeaderSection(HostDrawing& drawing, ZnDxfFile* file);
void WriteTablesSection(HostDrawing& drawing, ZnDxfFile* file);

// Corners of the k-th active viewport of a configuration of `active` tiled viewports (2, 3 or 4);
// false when the pair has no row (the record keeps its corners).
bool TiledCorners(int active, int k, double ll[2], double ur[2]);

// The backup name of an export target: the extension of the file part (after its last ".")
// replaced by "BAK", or ".BAK" appended when the file part has none.
std::string BackupName(const std::string& name);

}  // namespace dxfport

// The module's exports.
DXFPORT_API int16_t dxfout(HostContext* ctx);
DXFPORT_API int16_t DxfOutProc(HostContext* ctx, const char* name, int16_t mode);
