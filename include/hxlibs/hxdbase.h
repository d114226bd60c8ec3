// The host's drawing database as the DXF module sees it: the context with its four drawing
// slots, the drawing record with its table lists, block list, entity list and counted record
// arrays, the table records the module reads, and the handle counter.
//
// These records are the host's own (the module never allocates or frees one); their layout is
// that of the host's database, which checks it field by field when it is built.
#pragma once
#include <cstdint>

#include "hxlibs/znkern.h"

// Tables in the order of the drawing's table lists.
enum HxTable : int { HX_TBL_VPORT, HX_TBL_LTYPE, HX_TBL_LAYER, HX_TBL_STYLE, HX_TBL_VIEW, HX_TBL_UCS,
                     HX_TBL_APPID, HX_TBL_DIMSTYLE, HX_TBL_COUNT };

// Every table record begins with its name.
struct HxRecHead {
    char* name;
    int16_t flags;
    void* extra;  // host-owned groups without a field
};
struct HxLayerRec { HxRecHead head; int16_t color; char* ltype; };
struct HxStyleRec {
    HxRecHead head;
    double height, width, oblique;
    int16_t gen;
    double lastheight;
    char* font;
    char* bigfont;
};
// A viewport: corners on the screen in the unit square; active 1 marks the active configuration.
struct HxVportRec { HxRecHead head; double ll[2]; double ur[2]; int16_t active; };

struct HxRecArray {
    int16_t count;
    int16_t capacity;
    void** rec;
};

// A block definition: item data of the drawing's block list (entities may be null).
struct HxBlock {
    char* name;
    int16_t flags;
    double base[3];
    ll_list* entities;
};

// Value kinds of a drawing's header variables.
enum HxVarKind : int16_t { HXV_SHORT = 1, HXV_REAL, HXV_TEXT, HXV_POINT2, HXV_POINT3 };

// One header variable of a drawing's global data: its name (without "$"), kind and value (a
// 16-bit integer, a real, a 2D or 3D point, or a text; a text the drawing leaves unset is null).
struct HxGlobalVar {
    const char* name;
    int16_t kind;
    int16_t i;
    double r[3];
    const char* text;
};

// A drawing's global data: its header variables by name, the current-layer index (into the LAYER
// array, -1 when the current layer names none), the current-linetype index (into the LTYPE array,
// HX_LTYPE_BYLAYER or HX_LTYPE_BYBLOCK; -3 when it names none) and three state words whose
// meaning is the host's. The host keeps it current whenever it hands out the drawing.
struct HxGlobalData {
    const HxGlobalVar* vars;
    int16_t count;
    int16_t layer;
    int16_t ltype;
    int16_t state[3];
};

struct HostDrawing {
    int16_t slot;
    HxGlobalData globals;
    ll_list tables[HX_TBL_COUNT];
    ll_list blocks;    // items: HxBlock
    ll_list entities;  // items: entities, data type = kind
    HxRecArray vports, ltypes, layers;
    uint64_t nextHandle;
    void* core[2];     // the host's own
};

struct HostContext {
    void* window;
    int16_t current;  // < 0: no current drawing
    HostDrawing* slots[4];
    char names[4][260];
};

// Linetype indices of the drawing's current linetype besides the LTYPE array positions.
enum : int16_t { HX_LTYPE_BYLAYER = -1, HX_LTYPE_BYBLOCK = -2 };

// The drawing in a slot, or null.
HXLIBS_API HostDrawing* HXDB_GetDbaseArea(int16_t index);

// The drawing's 8-byte handle counter: read, add one, its handle text (upper-case hex).
HXLIBS_API void HXMD_ReadIndex(int16_t index, uint64_t* counter);
HXLIBS_API void HXMD_dlonginc(uint64_t* counter);
HXLIBS_API void HXMD_dlong2str(const uint64_t* counter, char* text);
// Virtual counter := the current drawing's handle counter (the writer takes the handles of
// sub-entity ends that were stored without one from it); called once before each export.
HXLIBS_API void HXMD_ResetVirtIndexCounter(void);

// --- Drawings made and freed by the module's import ----------------------------------------------
// A new empty drawing (all eight table lists present and empty, no blocks, no entities) in the
// first free slot; its slot index, or -1 when all four are taken. The current drawing stays.
HXLIBS_API int16_t HXDB_CreateDbase(void);
// Frees the drawing of a slot and the slot; a current one is replaced by another used slot.
HXLIBS_API void HXDB_DestroyDbase(int16_t index);
// Sets the slot's file name (cut to 259 characters).
HXLIBS_API void HXDB_SetDwgName(int16_t index, const char* name);
// Enters a VPORT record (taken over) into the drawing's VPORT list and counted array; records of
// one name are all kept (a tiled configuration repeats "*ACTIVE").
HXLIBS_API void HXDB_UpdateVport(int16_t index, int16_t zero1, int16_t zero2, HxVportRec* record);
// Loads the style's font: a font file found along the host's search keeps its name; otherwise
// the name becomes the host's default font (setting HXFONT, "TXT.HSH" when unset).
HXLIBS_API void HXFO_UpdateTstyleFont(int16_t index, HxStyleRec* style);

// --- Entities --------------------------------------------------------------------------------------
// Per-kind data of an entity: the two alignment fields of texts (kinds 7, 11, 12), the own entity
// list of complex entities (kinds 13 and 23; null when it has none).
struct ZnTextData { int16_t halign, valign; };
struct ZnComplexData { ll_list* sub; };
// Kind of an entity (the data of an entity list's item): 1 LINE ... 23 INSERT, 0 other.
HXLIBS_API int16_t zn_get_entity_type(const void* entity);
// The entity's per-kind data (ZnTextData, ZnComplexData), null for other kinds.
HXLIBS_API void* zn_get_entity_data(void* entity);
// Recomputes a text entity's insertion point (group 10) from its alignment point (group 11)
// with a fixed-pitch model: each character advances 0.6 x height x width factor.
HXLIBS_API void HXDR_GetTextInsPnt(int16_t index, void* entity, void* data);

// --- Default table records ---------------------------------------------------------------------
// The host's default record of a table: "*ACTIVE" (active, corners (0,0)-(1,1)), "CONTINUOUS",
// layer "0" colour 7, style "STANDARD" with font "TXT.HSH". The caller enters or frees it.
HXLIBS_API HxVportRec* zn_create_vport_tbl(void);
HXLIBS_API HxRecHead* zn_create_ltype_tbl(void);
HXLIBS_API HxLayerRec* zn_create_layer_tbl(void);
HXLIBS_API HxStyleRec* zn_create_style_tbl(void);
// Enters a record (taken over) into the drawing's list and array; one of the same name (case
// ignored) is replaced.
HXLIBS_API void zn_update_ltype_table(HostDrawing* drawing, int16_t zero1, int16_t zero2, HxRecHead* record);
HXLIBS_API void zn_update_layer_table(HostDrawing* drawing, int16_t zero1, int16_t zero2, HxLayerRec* record);
