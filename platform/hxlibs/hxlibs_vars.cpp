// Drawing variables of the host libraries: the header variable table (name, group code, kind,
// initial value) that the DXF HEADER section is written by and read back by, and their values,
// which are the host's own variables wherever the host keeps one (TEXTSTYLE, CLAYER, CECOLOR,
// TEXTSIZE, ELEVATION ...); a variable the host keeps no value for has the table's initial value.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core_host.h"
#include "hxlibs/hxwin.h"
#include "hxlibs_view.h"

namespace {

#define S(name, init) {name, 70, HXV_SHORT, init}
#define R(name, init) {name, 40, HXV_REAL, init}
#define T(name, code, init) {name, code, HXV_TEXT, init}
#define P2(name, init) {name, 10, HXV_POINT2, init}
#define P3(name, init) {name, 10, HXV_POINT3, init}

constexpr HxHeaderVar kHeader[] = {
    T("ACADVER", 1, "AC1009"), P3("INSBASE", "0,0,0"), P2("LIMMIN", "0,0"), P2("LIMMAX", "12,9"),
    S("ORTHOMODE", "0"), S("REGENMODE", "1"), S("FILLMODE", "1"), S("QTEXTMODE", "0"),
    S("MIRRTEXT", "1"), S("DRAGMODE", "2"), R("LTSCALE", "1"), S("OSMODE", "0"), S("ATTMODE", "1"),
    S("ATTREQ", "1"), R("TEXTSIZE", "0.2"), R("TRACEWID", "0.05"), T("TEXTSTYLE", 7, "STANDARD"),
    T("CLAYER", 8, "0"), T("CELTYPE", 6, "BYLAYER"), {"CECOLOR", 62, HXV_SHORT, "256"},
    R("DIMSCALE", "1"), R("DIMASZ", "0.18"), R("DIMEXO", "0.0625"), R("DIMDLI", "0.38"),
    R("DIMRND", "0"), R("DIMDLE", "0"), R("DIMEXE", "0.18"), R("DIMTP", "0"), R("DIMTM", "0"),
    R("DIMTXT", "0.18"), R("DIMCEN", "0.09"), R("DIMTSZ", "0"), S("DIMTOL", "0"), S("DIMLIM", "0"),
    S("DIMTIH", "1"), S("DIMTOH", "1"), S("DIMSE1", "0"), S("DIMSE2", "0"), S("DIMTAD", "0"),
    S("DIMZIN", "0"), T("DIMBLK", 1, ""), S("DIMASO", "1"), S("DIMSHO", "1"), T("DIMPOST", 1, ""),
    T("DIMAPOST", 1, ""), S("DIMALT", "0"), S("DIMALTD", "2"), R("DIMALTF", "25.4"),
    R("DIMLFAC", "1"), S("DIMTOFL", "0"), R("DIMTVP", "0"), S("DIMTIX", "0"), S("DIMSOXD", "0"),
    S("DIMSAH", "0"), T("DIMBLK1", 1, ""), T("DIMBLK2", 1, ""), T("DIMSTYLE", 2, "*UNNAMED"),
    S("DIMCLRD", "0"), S("DIMCLRE", "0"), S("DIMCLRT", "0"), R("DIMTFAC", "1"), R("DIMGAP", "0.09"),
    S("LUNITS", "2"), S("LUPREC", "4"), R("SKETCHINC", "0.1"), R("FILLETRAD", "0"), S("AUNITS", "0"),
    S("AUPREC", "0"), T("MENU", 1, "ACAD"), R("ELEVATION", "0"), R("PELEVATION", "0"),
    R("THICKNESS", "0"), S("LIMCHECK", "0"), S("BLIPMODE", "1"), R("CHAMFERA", "0"),
    R("CHAMFERB", "0"), S("SKPOLY", "0"), R("TDCREATE", "2451545"), R("TDUPDATE", "2451545"),
    R("TDINDWG", "0"), R("TDUSRTIMER", "0"), S("USRTIMER", "1"), {"ANGBASE", 50, HXV_REAL, "0"},
    S("ANGDIR", "0"), S("PDMODE", "0"), R("PDSIZE", "0"), R("PLINEWID", "0"), S("COORDS", "1"),
    S("SPLFRAME", "0"), S("SPLINETYPE", "6"), S("SPLINESEGS", "8"), S("ATTDIA", "0"),
    S("HANDLING", "1"), T("HANDSEED", 5, "0"), S("SURFTAB1", "6"), S("SURFTAB2", "6"),
    S("SURFTYPE", "6"), S("SURFU", "6"), S("SURFV", "6"), T("UCSNAME", 2, ""), P3("UCSORG", "0,0,0"),
    P3("UCSXDIR", "1,0,0"), P3("UCSYDIR", "0,1,0"), T("PUCSNAME", 2, ""), P3("PUCSORG", "0,0,0"),
    P3("PUCSXDIR", "1,0,0"), P3("PUCSYDIR", "0,1,0"), S("USERI1", "0"), S("USERI2", "0"),
    S("USERI3", "0"), S("USERI4", "0"), S("USERI5", "0"), R("USERR1", "0"), R("USERR2", "0"),
    R("USERR3", "0"), R("USERR4", "0"), R("USERR5", "0"), S("WORLDVIEW", "1"), S("SHADEDGE", "3"),
    S("SHADEDIF", "70"), S("TILEMODE", "1"), S("MAXACTVP", "16"), S("PLIMCHECK", "0"),
    P3("PEXTMIN", "0,0,0"), P3("PEXTMAX", "0,0,0"), P2("PLIMMIN", "0,0"), P2("PLIMMAX", "12,9"),
    S("UNITMODE", "0"), S("VISRETAIN", "0"), S("PLINEGEN", "0"), S("PSLTSCALE", "1"),
};
#undef S
#undef R
#undef T
#undef P2
#undef P3
constexpr int16_t kHeaderCount = sizeof kHeader / sizeof kHeader[0];
static_assert(kHeaderCount == 131, "the HEADER section holds 131 variables");

const HxHeaderVar* Find(const char* name) {
    for (const HxHeaderVar& v : kHeader)
        if (hxdb::SameName(v.name, name)) return &v;
    return nullptr;
}

// The 16-bit form of a real: truncated toward zero and held to the range of int16_t (0 for
// NaN), since reals such as the creation date (2451545) lie far outside it.
int16_t ShortOf(double v) {
    if (!(v == v)) return 0;
    if (v <= INT16_MIN) return INT16_MIN;
    if (v >= INT16_MAX) return INT16_MAX;
    return static_cast<int16_t>(v);
}

// The table's initial text read by the variable's kind.
void FromInitial(const HxHeaderVar& v, HxVarValue& out) {
    if (v.kind == HXV_TEXT) {
        std::snprintf(out.text, sizeof out.text, "%s", v.initial);
        return;
    }
    const char* s = v.initial;
    for (int k = 0; k < 3 && *s; ++k) {
        char* end = nullptr;
        out.r[k] = std::strtod(s, &end);
        s = *end == ',' ? end + 1 : end;
    }
    out.i = ShortOf(out.r[0]);
}

// The host's value of a variable; false when the host keeps none of that name.
bool FromHost(const HxHeaderVar& v, HxVarValue& out) {
    hst_resbuf node{};
    if (hxcore::GetVariable(v.name, node) != RTNORM) return false;
    switch (node.restype) {
    case RTSHORT: out.i = node.resval.rint; out.r[0] = out.i; break;
    case RTREAL: out.r[0] = node.resval.rreal; out.i = ShortOf(out.r[0]); break;
    case RTPOINT:
    case RT3DPOINT: std::memcpy(out.r, node.resval.rpoint, sizeof out.r); break;
    case RTSTR:
        out.isNull = !node.resval.rstring;
        std::snprintf(out.text, sizeof out.text, "%s", node.resval.rstring ? node.resval.rstring : "");
        hst_strfree(node.resval.rstring);
        break;
    default: return false;
    }
    return true;
}

}  // namespace

HXLIBS_API const HxHeaderVar* VAR_HeaderTable(int16_t* count) {
    if (count) *count = kHeaderCount;
    return kHeader;
}

HXLIBS_API int16_t VAR_ReadUni(int16_t index, const char* name, HxVarValue* value) {
    const HxHeaderVar* v = name ? Find(name) : nullptr;
    if (!v || !value || !HXDB_GetDbaseArea(index)) return -1;
    *value = HxVarValue{};
    if (!FromHost(*v, *value)) FromInitial(*v, *value);
    return 0;
}
