// The TABLES section of an export: VPORT, LTYPE and LAYER from the drawing's counted arrays (left
// out when empty), STYLE, VIEW, UCS, APPID and DIMSTYLE from its lists (written with count 0 when
// empty), each with its record count. A tiled configuration of 2, 3 or 4 active viewports is
// written with the corners of its tiling; the corners are set on copies, so the drawing keeps its
// own, and only records of the active configuration (flag 1) are tiled.
#include <cstdio>

#include "dxfport.h"

namespace dxfport {
namespace {

struct Tile {
    int active, k;
    double ll[2], ur[2];
};
constexpr double kThird = 1.0 / 3.0, kTwoThirds = 2.0 / 3.0;
constexpr Tile kTiles[] = {
    {2, 0, {0, 0}, {0.5, 1}},          {2, 1, {0.5, 0}, {1, 1}},
    {3, 0, {0, 0}, {kThird, 1}},       {3, 1, {kThird, 0}, {kTwoThirds, 1}},
    {3, 2, {kTwoThirds, 0}, {1, 1}},   {4, 0, {0, 0}, {0.5, 0.5}},
    {4, 1, {0.5, 0}, {1, 0.5}},        {4, 2, {0, 0.5}, {0.5, 1}},
    {4, 3, {0.5, 0.5}, {1, 1}},
};

using PutRecord = void (*)(ZnDxfFile*, const void*);

struct TableOut {
    int16_t code;
    int table;
    bool counted;  // from the counted array (left out when empty), else from the list
    PutRecord put;
};

template <typename R, void (*F)(ZnDxfFile*, const R*)>
void Put(ZnDxfFile* file, const void* record) { F(file, static_cast<const R*>(record)); }

const TableOut kTables[] = {
    {ZN_TBL_VPORT, HX_TBL_VPORT, true, nullptr},
    {ZN_TBL_LTYPE, HX_TBL_LTYPE, true, Put<HxRecHead, zn_dxfo_put_ltype_tbl>},
    {ZN_TBL_LAYER, HX_TBL_LAYER, true, Put<HxLayerRec, zn_dxfo_put_layer_tbl>},
    {ZN_TBL_STYLE, HX_TBL_STYLE, false, Put<HxStyleRec, zn_dxfo_put_style_tbl>},
    {ZN_TBL_VIEW, HX_TBL_VIEW, false, Put<HxRecHead, zn_dxfo_put_view_tbl>},
    {ZN_TBL_UCS, HX_TBL_UCS, false, Put<HxRecHead, zn_dxfo_put_ucs_tbl>},
    {ZN_TBL_APPID, HX_TBL_APPID, false, Put<HxRecHead, zn_dxfo_put_appid_tbl>},
    {ZN_TBL_DIMSTYLE, HX_TBL_DIMSTYLE, false, Put<HxRecHead, zn_dxfo_put_dimstyle_tbl>},
};

const HxRecArray& ArrayOf(const HostDrawing& d, int table) {
    return table == HX_TBL_VPORT ? d.vports : table == HX_TBL_LTYPE ? d.ltypes : d.layers;
}

void StartTable(ZnDxfFile* file, int16_t code, int32_t count) {
    char text[16];
    std::snprintf(text, sizeof text, "%6d", static_cast<int>(count));
    zn_dxfo_start_table(file, code);
    zn_dxfo_put_grpval(file, 70, text);
}

// VPORT records in array order, tiled copies for 2 to 4 active viewports.
void PutViewports(const HxRecArray& a, ZnDxfFile* file) {
    int active = 0;
    for (int i = 0; a.count > 1 && i < a.count; ++i) active += static_cast<const HxVportRec*>(a.rec[i])->active == 1;
    int k = -1;
    for (int i = 0; i < a.count; ++i) {
        // The tiled corners go on a copy of the record, on purpose: an export only reads the
        // drawing, so the user's own viewport corners stay as they were after DXFOUT.
        HxVportRec copy = *static_cast<const HxVportRec*>(a.rec[i]);
        if (copy.active == 1) TiledCorners(active, ++k, copy.ll, copy.ur);
        zn_dxfo_put_vport_tbl(file, &copy);
    }
}

void PutTable(HostDrawing& d, ZnDxfFile* file, const TableOut& t) {
    if (t.counted) {
        const HxRecArray& a = ArrayOf(d, t.table);
        if (a.count == 0) return;
        StartTable(file, t.code, a.count);
        if (t.table == HX_TBL_VPORT) PutViewports(a, file);
        else
            for (int i = 0; i < a.count; ++i) t.put(file, a.rec[i]);
    } else {
        ll_list* list = &d.tables[t.table];
        int32_t n = ll_get_list_count(list);
        StartTable(file, t.code, n);
        ll_set_list_currpntr(list, LL_FIRST);
        for (; n > 0; --n) {
            t.put(file, ll_get_list_data(list));
            ll_set_list_currpntr(list, LL_NEXT);
        }
    }
    zn_dxfo_end_table(file);
}

}  // namespace

bool TiledCorners(int active, int k, double ll[2], double ur[2]) {
    for (const Tile& t : kTiles)
        if (t.active == active && t.k == k) {
            ll[0] = t.ll[0], ll[1] = t.ll[1], ur[0] = t.ur[0], ur[1] = t.ur[1];
            return true;
        }
    return false;
}

void WriteTablesSection(HostDrawing& drawing, ZnDxfFile* file) {
    zn_dxfo_start_tables_sec(file);
    for (const TableOut& t : kTables) PutTable(drawing, file, t);
    zn_dxfo_end_section(file);
}

}  // namespace dxfport
