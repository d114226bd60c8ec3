// The HEADER section of an export: 131 header variables of the current drawing in a fixed order,
// each as "  9" / "$NAME" and its value lines. The values come from the drawing's global data by
// name; ACADVER is always "AC1009", HANDLING always 1, CLAYER and CELTYPE are written by name
// from the drawing's current indices, HANDSEED is the drawing's handle counter plus one per
// complex entity (whose end may take a handle when written) plus 1000.
#include <cstdio>
#include <cstring>

#include "dxfport.h"
#include "hxlibs/hxutils.h"
#include "hxlibs/hxwin.h"

namespace dxfport {
namespace {

#define S(name) {name, 70, HXV_SHORT}
#define R(name) {name, 40, HXV_REAL}
#define T(name, code) {name, code, HXV_TEXT}
#define P2(name) {name, 10, HXV_POINT2}
#define P3(name) {name, 10, HXV_POINT3}

// The variables in writing order: name, group code of the value (of x for points) and kind.
constexpr HeaderVariable kHeader[] = {
    T("ACADVER", 1), P3("INSBASE"), P2("LIMMIN"), P2("LIMMAX"),
    S("ORTHOMODE"), S("REGENMODE"), S("FILLMODE"), S("QTEXTMODE"), S("MIRRTEXT"), S("DRAGMODE"),
    R("LTSCALE"), S("OSMODE"), S("ATTMODE"), S("ATTREQ"), R("TEXTSIZE"), R("TRACEWID"),
    T("TEXTSTYLE", 7), T("CLAYER", 8), T("CELTYPE", 6), {"CECOLOR", 62, HXV_SHORT},
    R("DIMSCALE"), R("DIMASZ"), R("DIMEXO"), R("DIMDLI"), R("DIMRND"), R("DIMDLE"), R("DIMEXE"),
    R("DIMTP"), R("DIMTM"), R("DIMTXT"), R("DIMCEN"), R("DIMTSZ"),
    S("DIMTOL"), S("DIMLIM"), S("DIMTIH"), S("DIMTOH"), S("DIMSE1"), S("DIMSE2"), S("DIMTAD"), S("DIMZIN"),
    T("DIMBLK", 1), S("DIMASO"), S("DIMSHO"), T("DIMPOST", 1), T("DIMAPOST", 1), S("DIMALT"), S("DIMALTD"),
    R("DIMALTF"), R("DIMLFAC"), S("DIMTOFL"), R("DIMTVP"), S("DIMTIX"), S("DIMSOXD"), S("DIMSAH"),
    T("DIMBLK1", 1), T("DIMBLK2", 1), T("DIMSTYLE", 2), S("DIMCLRD"), S("DIMCLRE"), S("DIMCLRT"),
    R("DIMTFAC"), R("DIMGAP"), S("LUNITS"), S("LUPREC"), R("SKETCHINC"), R("FILLETRAD"), S("AUNITS"),
    S("AUPREC"), T("MENU", 1), R("ELEVATION"), R("PELEVATION"), R("THICKNESS"), S("LIMCHECK"),
    S("BLIPMODE"), R("CHAMFERA"), R("CHAMFERB"), S("SKPOLY"), R("TDCREATE"), R("TDUPDATE"),
    R("TDINDWG"), R("TDUSRTIMER"), S("USRTIMER"), {"ANGBASE", 50, HXV_REAL}, S("ANGDIR"), S("PDMODE"),
    R("PDSIZE"), R("PLINEWID"), S("COORDS"), S("SPLFRAME"), S("SPLINETYPE"), S("SPLINESEGS"),
    S("ATTDIA"), S("HANDLING"), T("HANDSEED", 5), S("SURFTAB1"), S("SURFTAB2"), S("SURFTYPE"),
    S("SURFU"), S("SURFV"), T("UCSNAME", 2), P3("UCSORG"), P3("UCSXDIR"), P3("UCSYDIR"),
    T("PUCSNAME", 2), P3("PUCSORG"), P3("PUCSXDIR"), P3("PUCSYDIR"),
    S("USERI1"), S("USERI2"), S("USERI3"), S("USERI4"), S("USERI5"),
    R("USERR1"), R("USERR2"), R("USERR3"), R("USERR4"), R("USERR5"),
    S("WORLDVIEW"), S("SHADEDGE"), S("SHADEDIF"), S("TILEMODE"), S("MAXACTVP"), S("PLIMCHECK"),
    P3("PEXTMIN"), P3("PEXTMAX"), P2("PLIMMIN"), P2("PLIMMAX"),
    S("UNITMODE"), S("VISRETAIN"), S("PLINEGEN"), S("PSLTSCALE"),
};
#undef S
#undef R
#undef T
#undef P2
#undef P3
static_assert(sizeof kHeader / sizeof kHeader[0] == 131, "the HEADER section holds 131 variables");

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
    int16_t i = d.globals.layer;
    return i >= 0 && i < d.layers.count ? static_cast<const HxRecHead*>(d.layers.rec[i])->name : "0";
}

// CELTYPE: the name of the current index; "BYLAYER" when the index names no linetype.
std::string CurrentLtype(const HostDrawing& d) {
    int16_t i = d.globals.ltype;
    if (i != HX_LTYPE_BYLAYER && i != HX_LTYPE_BYBLOCK && (i < 0 || i >= d.ltypes.count)) return "BYLAYER";
    char name[256];
    HXUI_GetLtypeName(&d, &i, name);
    return name;
}

// The value of a text variable; an unset TEXTSTYLE is "STANDARD", other unset texts are empty.
std::string TextValue(HostDrawing& d, const HeaderVariable& v, const HxGlobalVar* value) {
    if (!std::strcmp(v.name, "ACADVER")) return "AC1009";
    if (!std::strcmp(v.name, "CLAYER")) return CurrentLayer(d);
    if (!std::strcmp(v.name, "CELTYPE")) return CurrentLtype(d);
    if (!std::strcmp(v.name, "HANDSEED")) return HandleSeed(d);
    const char* text = value ? value->text : nullptr;
    if (!std::strcmp(v.name, "TEXTSTYLE") && (!text || !text[0])) return "STANDARD";
    return text ? text : "";
}

void PutVariable(HostDrawing& d, ZnDxfFile* file, const HeaderVariable& v) {
    char line[300];
    std::snprintf(line, sizeof line, "  9\n$%s\n", v.name);
    Put(file, line);
    const HxGlobalVar* value = GlobalVariable(d, v.name);
    static const HxGlobalVar none{};
    const HxGlobalVar& number = value && value->kind == v.kind ? *value : none;
    switch (v.kind) {
    case HXV_SHORT: PutInteger(file, v.group, !std::strcmp(v.name, "HANDLING") ? 1 : number.i); break;
    case HXV_REAL: PutReal(file, v.group, number.r[0]); break;
    case HXV_TEXT: PutText(file, v.group, TextValue(d, v, value).c_str()); break;
    default:
        for (int k = 0; k < (v.kind == HXV_POINT2 ? 2 : 3); ++k)
            PutReal(file, static_cast<int16_t>(v.group + 10 * k), number.r[k]);
    }
}

}  // namespace

const HeaderVariable* HeaderVariables(int* count) {
    if (count) *count = static_cast<int>(sizeof kHeader / sizeof kHeader[0]);
    return kHeader;
}

const HxGlobalVar* GlobalVariable(const HostDrawing& d, const char* name) {
    for (int16_t k = 0; k < d.globals.count; ++k)
        if (SameText(d.globals.vars[k].name, name)) return &d.globals.vars[k];
    return nullptr;
}

void WriteHeaderSection(HostDrawing& drawing, ZnDxfFile* file) {
    zn_dxfo_start_header_sec(file);
    for (const HeaderVariable& v : kHeader) PutVariable(drawing, file, v);
    zn_dxfo_end_section(file);
}

}  // namespace dxfport
