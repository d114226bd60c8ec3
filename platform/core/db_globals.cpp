// A drawing's global data: the drawing variables the host keeps for every drawing (name, kind,
// initial value), filled into the drawing's record whenever the host hands the drawing to a module
// (the DXF commands, the host libraries' HXWI_GetGlobalData and HXDB_GetDbaseArea). A variable's value is the host's own variable wherever the host
// keeps one (TEXTSTYLE, CLAYER, CECOLOR, TEXTSIZE, ELEVATION ...), else the table's initial value.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core_host.h"
#include "db_store.h"
#include "hxlibs/hxdbase.h"

namespace {

// A drawing variable: name, kind and the value a drawing has when the host keeps none ("@set"
// text form: "0", "1.5", "0,0,0").
struct DrawingVar {
    const char* name;
    HxVarKind kind;
    const char* initial;
};

#define S(name, init) {name, HXV_SHORT, init}
#define R(name, init) {name, HXV_REAL, init}
#define T(name, init) {name, HXV_TEXT, init}
#define P2(name, init) {name, HXV_POINT2, init}
#define P3(name, init) {name, HXV_POINT3, init}

// In the order of their names (looked up by binary search).
constexpr DrawingVar kVars[] = {
    T("ACADVER", "AC1009"), R("ANGBASE", "0"), S("ANGDIR", "0"), S("ATTDIA", "0"),
    S("ATTMODE", "1"), S("ATTREQ", "1"), S("AUNITS", "0"), S("AUPREC", "0"), S("BLIPMODE", "1"),
    S("CECOLOR", "256"), T("CELTYPE", "BYLAYER"), R("CHAMFERA", "0"), R("CHAMFERB", "0"),
    T("CLAYER", "0"), S("COORDS", "1"), S("DIMALT", "0"), S("DIMALTD", "2"), R("DIMALTF", "25.4"),
    T("DIMAPOST", ""), S("DIMASO", "1"), R("DIMASZ", "0.18"), T("DIMBLK", ""), T("DIMBLK1", ""),
    T("DIMBLK2", ""), R("DIMCEN", "0.09"), S("DIMCLRD", "0"), S("DIMCLRE", "0"), S("DIMCLRT", "0"),
    R("DIMDLE", "0"), R("DIMDLI", "0.38"), R("DIMEXE", "0.18"), R("DIMEXO", "0.0625"),
    R("DIMGAP", "0.09"), R("DIMLFAC", "1"), S("DIMLIM", "0"), T("DIMPOST", ""), R("DIMRND", "0"),
    S("DIMSAH", "0"), R("DIMSCALE", "1"), S("DIMSE1", "0"), S("DIMSE2", "0"), S("DIMSHO", "1"),
    S("DIMSOXD", "0"), T("DIMSTYLE", "*UNNAMED"), S("DIMTAD", "0"), R("DIMTFAC", "1"),
    S("DIMTIH", "1"), S("DIMTIX", "0"), R("DIMTM", "0"), S("DIMTOFL", "0"), S("DIMTOH", "1"),
    S("DIMTOL", "0"), R("DIMTP", "0"), R("DIMTSZ", "0"), R("DIMTVP", "0"), R("DIMTXT", "0.18"),
    S("DIMZIN", "0"), S("DRAGMODE", "2"), R("ELEVATION", "0"), R("FILLETRAD", "0"),
    S("FILLMODE", "1"), S("HANDLING", "1"), T("HANDSEED", "0"), P3("INSBASE", "0,0,0"),
    S("LIMCHECK", "0"), P2("LIMMAX", "12,9"), P2("LIMMIN", "0,0"), R("LTSCALE", "1"),
    S("LUNITS", "2"), S("LUPREC", "4"), S("MAXACTVP", "16"), T("MENU", "ACAD"), S("MIRRTEXT", "1"),
    S("ORTHOMODE", "0"), S("OSMODE", "0"), S("PDMODE", "0"), R("PDSIZE", "0"), R("PELEVATION", "0"),
    P3("PEXTMAX", "0,0,0"), P3("PEXTMIN", "0,0,0"), S("PLIMCHECK", "0"), P2("PLIMMAX", "12,9"),
    P2("PLIMMIN", "0,0"), S("PLINEGEN", "0"), R("PLINEWID", "0"), S("PSLTSCALE", "1"),
    T("PUCSNAME", ""), P3("PUCSORG", "0,0,0"), P3("PUCSXDIR", "1,0,0"), P3("PUCSYDIR", "0,1,0"),
    S("QTEXTMODE", "0"), S("REGENMODE", "1"), S("SHADEDGE", "3"), S("SHADEDIF", "70"),
    R("SKETCHINC", "0.1"), S("SKPOLY", "0"), S("SPLFRAME", "0"), S("SPLINESEGS", "8"),
    S("SPLINETYPE", "6"), S("SURFTAB1", "6"), S("SURFTAB2", "6"), S("SURFTYPE", "6"),
    S("SURFU", "6"), S("SURFV", "6"), R("TDCREATE", "2451545"), R("TDINDWG", "0"),
    R("TDUPDATE", "2451545"), R("TDUSRTIMER", "0"), R("TEXTSIZE", "0.2"),
    T("TEXTSTYLE", "STANDARD"), R("THICKNESS", "0"), S("TILEMODE", "1"), R("TRACEWID", "0.05"),
    T("UCSNAME", ""), P3("UCSORG", "0,0,0"), P3("UCSXDIR", "1,0,0"), P3("UCSYDIR", "0,1,0"),
    S("UNITMODE", "0"), S("USERI1", "0"), S("USERI2", "0"), S("USERI3", "0"), S("USERI4", "0"),
    S("USERI5", "0"), R("USERR1", "0"), R("USERR2", "0"), R("USERR3", "0"), R("USERR4", "0"),
    R("USERR5", "0"), S("USRTIMER", "1"), S("VISRETAIN", "0"), S("WORLDVIEW", "1"),
};
#undef S
#undef R
#undef T
#undef P2
#undef P3
constexpr int16_t kVarCount = sizeof kVars / sizeof kVars[0];

constexpr bool NameBefore(const char* a, const char* b) {
    for (; *a && *a == *b; ++a, ++b) {}
    return *a < *b;
}
constexpr bool InNameOrder() {
    for (int k = 1; k < kVarCount; ++k)
        if (!NameBefore(kVars[k - 1].name, kVars[k].name)) return false;
    return true;
}
static_assert(InNameOrder(), "the drawing variables are listed by name");

const DrawingVar* Find(const char* name) {
    std::string key = name;
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const DrawingVar* end = kVars + kVarCount;
    const DrawingVar* v = std::lower_bound(kVars, end, key, [](const DrawingVar& a, const std::string& k) {
        return std::strcmp(a.name, k.c_str()) < 0;
    });
    return v != end && key == v->name ? v : nullptr;
}

// The table's initial text read by the variable's kind.
void FromInitial(const DrawingVar& v, HxGlobalVar& out, std::string& text) {
    if (v.kind == HXV_TEXT) {
        text = v.initial;
        return;
    }
    const char* s = v.initial;
    for (int k = 0; k < 3 && *s; ++k) {
        char* end = nullptr;
        out.r[k] = std::strtod(s, &end);
        s = *end == ',' ? end + 1 : end;
    }
    if (v.kind == HXV_SHORT) out.i = static_cast<int16_t>(std::atoi(v.initial));
}

// The host's value of a variable; false when the host keeps none of that name (or keeps a real
// that does not fit the variable's 16 bits). `unset` tells a text the host leaves unset.
bool FromHost(const DrawingVar& v, HxGlobalVar& out, std::string& text, bool& unset) {
    hst_resbuf node{};
    if (hxcore::GetVariable(v.name, node) != RTNORM) return false;
    switch (node.restype) {
    case RTSHORT: out.i = node.resval.rint; out.r[0] = out.i; break;
    case RTREAL:
        if (v.kind == HXV_SHORT && !(node.resval.rreal >= -32768.0 && node.resval.rreal <= 32767.0)) return false;
        out.r[0] = node.resval.rreal;
        if (v.kind == HXV_SHORT) out.i = static_cast<int16_t>(out.r[0]);
        break;
    case RTPOINT:
    case RT3DPOINT: std::memcpy(out.r, node.resval.rpoint, sizeof out.r); break;
    case RTSTR:
        unset = !node.resval.rstring;
        text = node.resval.rstring ? node.resval.rstring : "";
        hst_strfree(node.resval.rstring);
        break;
    default: return false;
    }
    return true;
}

// The global data of each slot: the variables and the storage of their texts.
struct SlotGlobals {
    std::vector<HxGlobalVar> vars;
    std::vector<std::string> texts;
};
SlotGlobals& Globals(int slot) {
    static SlotGlobals globals[4];
    return globals[slot];
}

// The text of a variable of the global data ("" when unset).
const char* TextOf(const SlotGlobals& g, const char* name) {
    for (const HxGlobalVar& v : g.vars)
        if (hxdb::SameName(v.name, name)) return v.text ? v.text : "";
    return "";
}

// The current-linetype index of a linetype name: BYLAYER, BYBLOCK, its LTYPE array position,
// -3 when it names none.
int16_t LtypeIndexOf(hxdb::HostDrawing& d, const char* name) {
    if (hxdb::SameName(name, "BYLAYER")) return HX_LTYPE_BYLAYER;
    if (hxdb::SameName(name, "BYBLOCK")) return HX_LTYPE_BYBLOCK;
    int i = hxdb::LtypeIndex(d, name);
    return static_cast<int16_t>(i < 0 ? -3 : i);
}

}  // namespace

namespace hxdb {

int DrawingVarKind(const char* name, const char** known) {
    const DrawingVar* v = name ? Find(name) : nullptr;
    if (v && known) *known = v->name;
    return v ? v->kind : 0;
}

void RefreshGlobals(HostDrawing& d) {
    SlotGlobals& g = Globals(d.slot);
    g.vars.assign(kVarCount, HxGlobalVar{});
    g.texts.assign(kVarCount, std::string());
    for (int16_t k = 0; k < kVarCount; ++k) {
        const DrawingVar& v = kVars[k];
        HxGlobalVar& var = g.vars[k];
        var.name = v.name;
        var.kind = v.kind;
        bool unset = false;
        if (!FromHost(v, var, g.texts[k], unset)) FromInitial(v, var, g.texts[k]);
        var.text = v.kind == HXV_TEXT && !unset ? g.texts[k].c_str() : nullptr;
    }
    d.globals.vars = g.vars.data();
    d.globals.count = kVarCount;
    d.globals.layer = static_cast<int16_t>(LayerIndex(d, TextOf(g, "CLAYER")));
    d.globals.ltype = LtypeIndexOf(d, TextOf(g, "CELTYPE"));
}

void RefreshAllGlobals() {
    for (HostDrawing* d : Context().slots)
        if (d) RefreshGlobals(*d);
}

}  // namespace hxdb
