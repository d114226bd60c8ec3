// The HEADER section of an export: the 131 header variables of the host's table in its order,
// each as "  9" / "$NAME" and its value lines. ACADVER is always "AC1009", HANDLING always 1,
// CLAYER and CELTYPE are written by name from the drawing's current indices, HANDSEED is the
// drawing's handle counter plus one per complex entity (whose end may take a handle when
// written) plus 1000.
#include <cstdio>
#include <cstring>

#include "dxfport.h"
#include "hxlibs/hxutils.h"
#include "hxlibs/hxwin.h"

namespace dxfport {
namespace {

void Put(ZnDxfFile* file, const char* text) { zn_write_file(file, text, std::strlen(text)); }

void PutInteger(ZnDxfFile* file, int16_t code, int value) {
    char line[16];
    std::snprintf(line, sizeof line, "%6d\n", value);
    WriteDxfCode(file, code);
    Put(file, line);
}

void PutReal(ZnDxfFile* file, int16_t code, double value) {
    char line[40];
    DxfRealToStr(value, line);
    WriteDxfCode(file, code);
    Put(file, line);
}

void PutText(ZnDxfFile* file, int16_t code, const char* text) {
    WriteDxfCode(file, code);
    DxfWriteText(file, text);
}

// Items of data types 13 and 23 in a list (the handle seed leaves room for their ends).
void CountComplex(ll_list* list, uint64_t* counter) {
    ll_set_list_currpntr(list, LL_FIRST);
    for (int32_t n = ll_get_list_count(list); n > 0; --n) {
        int16_t type = ll_get_datatype(list);
        if (type == 13 || type == 23) HXMD_dlonginc(counter);
        ll_set_list_currpntr(list, LL_NEXT);
    }
}

std::string HandleSeed(HostDrawing& d) {
    uint64_t counter = 0;
    HXMD_ReadIndex(d.slot, &counter);
    ll_set_list_currpntr(&d.blocks, LL_FIRST);
    for (int32_t n = ll_get_list_count(&d.blocks); n > 0; --n) {
        auto* block = static_cast<HxBlock*>(ll_get_list_data(&d.blocks));
        if (block && block->entities) CountComplex(block->entities, &counter);
        ll_set_list_currpntr(&d.blocks, LL_NEXT);
    }
    CountComplex(&d.entities, &counter);
    for (int i = 0; i < 1000; ++i) HXMD_dlonginc(&counter);
    char text[24];
    HXMD_dlong2str(&counter, text);
    return text;
}

// CLAYER: the layer at the current index; "0" when the index lies outside the LAYER array.
std::string CurrentLayer(const HostDrawing& d) {
    int16_t i = HXDB_GetCurLayerIndex(&d);
    return i >= 0 && i < d.layers.count ? static_cast<const HxRecHead*>(d.layers.rec[i])->name : "0";
}

// CELTYPE: the name of the current index; "BYLAYER" when the index names no linetype.
std::string CurrentLtype(const HostDrawing& d) {
    int16_t i = HXDB_GetCurLtypeIndex(&d);
    if (i != HX_LTYPE_BYLAYER && i != HX_LTYPE_BYBLOCK && (i < 0 || i >= d.ltypes.count)) return "BYLAYER";
    char name[256];
    HXUI_GetLtypeName(&d, &i, name);
    return name;
}

// The value of a text variable; an unset TEXTSTYLE is "STANDARD", other unset texts are empty.
std::string TextValue(HostDrawing& d, const HxHeaderVar& v, const HxVarValue& value) {
    if (!std::strcmp(v.name, "ACADVER")) return "AC1009";
    if (!std::strcmp(v.name, "CLAYER")) return CurrentLayer(d);
    if (!std::strcmp(v.name, "CELTYPE")) return CurrentLtype(d);
    if (!std::strcmp(v.name, "HANDSEED")) return HandleSeed(d);
    if (!std::strcmp(v.name, "TEXTSTYLE") && (value.isNull || !value.text[0])) return "STANDARD";
    return value.isNull ? "" : value.text;
}

void PutVariable(HostDrawing& d, ZnDxfFile* file, const HxHeaderVar& v) {
    char line[300];
    std::snprintf(line, sizeof line, "  9\n$%s\n", v.name);
    Put(file, line);
    HxVarValue value{};
    VAR_ReadUni(d.slot, v.name, &value);
    switch (v.kind) {
    case HXV_SHORT: PutInteger(file, v.group, !std::strcmp(v.name, "HANDLING") ? 1 : value.i); break;
    case HXV_REAL: PutReal(file, v.group, value.r[0]); break;
    case HXV_TEXT: PutText(file, v.group, TextValue(d, v, value).c_str()); break;
    default:
        for (int k = 0; k < (v.kind == HXV_POINT2 ? 2 : 3); ++k)
            PutReal(file, static_cast<int16_t>(v.group + 10 * k), value.r[k]);
    }
}

}  // namespace

void WriteHeaderSection(HostDrawing& drawing, ZnDxfFile* file) {
    zn_dxfo_start_header_sec(file);
    int16_t count = 0;
    const HxHeaderVar* vars = VAR_HeaderTable(&count);
    for (int16_t i = 0; i < count; ++i) PutVariable(drawing, file, vars[i]);
    zn_dxfo_end_section(file);
}

}  // namespace dxfport
