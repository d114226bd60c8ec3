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

struct HostDrawing {
    int16_t slot;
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
// The drawing's current-layer index (into the LAYER array; -1 when its name names no layer) and
// current-linetype index (into the LTYPE array, or HX_LTYPE_BYLAYER / HX_LTYPE_BYBLOCK; -3 when
// unknown).
HXLIBS_API int16_t HXDB_GetCurLayerIndex(const HostDrawing* drawing);
HXLIBS_API int16_t HXDB_GetCurLtypeIndex(const HostDrawing* drawing);

// The drawing's 8-byte handle counter: read, add one, its handle text (upper-case hex).
HXLIBS_API void HXMD_ReadIndex(int16_t index, uint64_t* counter);
HXLIBS_API void HXMD_dlonginc(uint64_t* counter);
HXLIBS_API void HXMD_dlong2str(const uint64_t* counter, char* text);
// Virtual counter := the current drawing's handle counter (the writer takes the handles of
// sub-entity ends that were stored without one from it); called once before each export.
HXLIBS_API void HXMD_ResetVirtIndexCounter(void);
