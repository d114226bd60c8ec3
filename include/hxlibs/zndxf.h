// The host's DXF library as the DXF module sees it: an R12 ASCII DXF output file, its section
// frames, table frames and records, blocks and entities written whole, and the line primitives.
//
// Text form: group codes right-aligned in three columns, integers of groups 60-79 in six,
// reals as the shortest text that reads back to the same double, texts as they are, every line
// ending in CR LF. A write error is kept in the handle and reported by zn_dxf_close.
#pragma once
#include <cstddef>
#include <cstdint>

#include "hxlibs/hxdbase.h"

struct ZnDxfFile;

// Opens (creates) an output file; mode 1 = write. Null on failure.
HXLIBS_API ZnDxfFile* zn_dxf_open(const char* name, int16_t mode);
// Closes the file: 0, or -1 when any write or the close failed.
HXLIBS_API int16_t zn_dxf_close(ZnDxfFile* file);

HXLIBS_API void zn_dxfo_start_header_sec(ZnDxfFile* file);
HXLIBS_API void zn_dxfo_start_tables_sec(ZnDxfFile* file);
HXLIBS_API void zn_dxfo_start_blocks_sec(ZnDxfFile* file);
HXLIBS_API void zn_dxfo_start_entity_sec(ZnDxfFile* file);
HXLIBS_API void zn_dxfo_end_section(ZnDxfFile* file);
HXLIBS_API void zn_dxfo_end_of_file(ZnDxfFile* file);

// Table codes of zn_dxfo_start_table.
enum : int16_t { ZN_TBL_VPORT = 3, ZN_TBL_LTYPE = 4, ZN_TBL_LAYER = 5, ZN_TBL_STYLE = 6,
                 ZN_TBL_VIEW = 7, ZN_TBL_UCS = 8, ZN_TBL_APPID = 11, ZN_TBL_DIMSTYLE = 12 };
// "  0/TABLE/  2/NAME" of a table code (nothing for an unknown code).
HXLIBS_API void zn_dxfo_start_table(ZnDxfFile* file, int16_t code);
// One group with its value as text.
HXLIBS_API void zn_dxfo_put_grpval(ZnDxfFile* file, int16_t group, const char* text);
HXLIBS_API void zn_dxfo_end_table(ZnDxfFile* file);

// One table record written whole.
HXLIBS_API void zn_dxfo_put_vport_tbl(ZnDxfFile* file, const HxVportRec* record);
HXLIBS_API void zn_dxfo_put_ltype_tbl(ZnDxfFile* file, const HxRecHead* record);
HXLIBS_API void zn_dxfo_put_layer_tbl(ZnDxfFile* file, const HxLayerRec* record);
HXLIBS_API void zn_dxfo_put_style_tbl(ZnDxfFile* file, const HxStyleRec* record);
HXLIBS_API void zn_dxfo_put_view_tbl(ZnDxfFile* file, const HxRecHead* record);
HXLIBS_API void zn_dxfo_put_ucs_tbl(ZnDxfFile* file, const HxRecHead* record);
HXLIBS_API void zn_dxfo_put_appid_tbl(ZnDxfFile* file, const HxRecHead* record);
HXLIBS_API void zn_dxfo_put_dimstyle_tbl(ZnDxfFile* file, const HxRecHead* record);

// BLOCK ... ENDBLK with the block's entities.
HXLIBS_API void zn_dxfo_put_block(ZnDxfFile* file, const HxBlock* block);
// One entity of the current drawing (an item's data of an entity list) with its sub-entities and
// their SEQEND; erased entities are passed over.
HXLIBS_API void zn_dxfo_put_entity(ZnDxfFile* file, const void* entity);

// Line primitives: a group-code line; a text line (null: an empty line); the complete value line
// of a real (with its line end) into buffer (32 bytes); raw bytes.
HXLIBS_API void WriteDxfCode(ZnDxfFile* file, int16_t code);
HXLIBS_API void DxfWriteText(ZnDxfFile* file, const char* text);
HXLIBS_API void DxfRealToStr(double value, char* buffer);
HXLIBS_API void zn_write_file(ZnDxfFile* file, const void* bytes, size_t length);

// --- Reading -------------------------------------------------------------------------------------
// What the reader is told and leaves: the convert flag (1: texts from the DOS character set, code
// page 850, to the Windows one, 1252) and the loaded drawing's current layer and linetype names
// ($CLAYER, $CELTYPE; cut to 32 characters, empty when the file names none).
struct DxfLoadParams {
    int32_t convert;
    char layer[33];
    char ltype[33];
};
// Status of zn_dxfi_load_dxf_file besides 0.
enum : int16_t { ZN_DXF_NOT_ASCII = -1, ZN_DXF_VERSION13 = -2, ZN_DXF_BAD = -3, ZN_DXF_NOMEM = -4 };
// Reads an R12 ASCII DXF file into the empty drawing: header variables, tables, blocks and
// entities. 0; -1 not an ASCII DXF file; -2 a file of version 13 or later; -3 a truncated file,
// a bad group or a line longer than 2049 characters; -4 no memory. The drawing may hold part of
// the file after a failure (the caller destroys it).
HXLIBS_API int16_t zn_dxfi_load_dxf_file(std::FILE* file, HostDrawing* drawing, DxfLoadParams* params);
