// Host and drawing variables: one descriptor table (name, type, default, read-only flag, range,
// name check) drives hst_getvar, hst_setvar, "@set", "@dump vars" and the reset to defaults.
// Texts in the table's default column are read by the same parser as "@set".
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core_host.h"
#include "db_groups.h"

namespace hxcore {
namespace {

// Keeps the current value of each variable in an array parallel to a constant table: entry i of
// State().values belongs to row i of kVariables, and IndexOf turns a name into that i. A value
// arrives as a typed node, or as text that NodeOfText first turns into one, and Store then checks
// it against its row. Text defaults skip that step and are written straight into the array at
// reset. Successful stores and resets raise a generation counter, so a reader can notice a change
// without comparing values. The registrar fills the array during static initialisation.
enum class VType { Short, Real, Text, Point2, Point3 };
enum class Check { None, Layer, Style };

struct VarDesc {
    const char* name;
    VType type;
    const char* initial;  // default, as "@set" text; null: computed at reset
    bool readOnly;
    // For the point types the range holds for each coordinate alone. Text rows carry 0, 0 here,
    // which CheckAndStore does not look at.
    double min, max;  // range of numbers (inclusive)
    Check check;
};

constexpr double kBig = 1e300;

// Row order is free, since lookups go by name. A Short row's range must stay within 16 bits,
// because CheckAndStore narrows the number to int16_t once it has passed the range; the widest one
// here, OSMODE, ends at 32767.
constexpr VarDesc kVariables[] = {
    {"FILEDIA", VType::Short, "1", false, 0, 1, Check::None},
    {"CMDECHO", VType::Short, "1", false, 0, 1, Check::None},
    {"HIGHLIGHT", VType::Short, "1", false, 0, 1, Check::None},
    {"EXPERT", VType::Short, "0", false, 0, 5, Check::None},
    {"OSMODE", VType::Short, "0", false, 0, 32767, Check::None},
    {"CECOLOR", VType::Short, "256", false, 0, 256, Check::None},
    {"CLAYER", VType::Text, "0", false, 0, 0, Check::Layer},
    {"CELTYPE", VType::Text, "BYLAYER", false, 0, 0, Check::None},
    {"TEXTSIZE", VType::Real, "0.2", false, 0, kBig, Check::None},
    {"TEXTSTYLE", VType::Text, "STANDARD", false, 0, 0, Check::Style},
    {"VIEWDIR", VType::Point3, "0,0,1", true, -kBig, kBig, Check::None},
    {"VIEWSIZE", VType::Real, "9", true, 0, kBig, Check::None},
    {"VIEWCTR", VType::Point3, "6,4.5,0", true, -kBig, kBig, Check::None},
    {"SCREENSIZE", VType::Point2, "800,600", true, 0, kBig, Check::None},
    {"UCSORG", VType::Point3, "0,0,0", true, -kBig, kBig, Check::None},
    {"UCSFOLLOW", VType::Short, "0", false, 0, 1, Check::None},
    {"UCSICON", VType::Short, "1", false, 0, 3, Check::None},
    {"WORLDUCS", VType::Short, "1", true, 0, 1, Check::None},
    {"TILEMODE", VType::Short, "1", false, 0, 1, Check::None},
    {"UNDOCTL", VType::Short, "5", true, 0, 63, Check::None},
    {"DWGNAME", VType::Text, nullptr, true, 0, 0, Check::None},
    {"DWGPREFIX", VType::Text, nullptr, true, 0, 0, Check::None},
    {"ELEVATION", VType::Real, "0", false, -kBig, kBig, Check::None},
    {"LUPREC", VType::Short, "4", false, 0, 8, Check::None},
    {"LUNITS", VType::Short, "2", false, 1, 5, Check::None},
    {"SNAPMODE", VType::Short, "0", false, 0, 1, Check::None},
    {"SNAPUNIT", VType::Point2, "1,1", false, 0, kBig, Check::None},
    {"LASTPOINT", VType::Point3, "0,0,0", false, -kBig, kBig, Check::None},
};
constexpr size_t kCount = sizeof kVariables / sizeof kVariables[0];

// Only the member matching the row's type is written (s, r, p or t); the others keep their zero or
// empty start value.
struct VarValue {
    int16_t s = 0;
    double r = 0;
    double p[3] = {0, 0, 0};
    std::string t;
};

struct VariableState {
    VarValue values[kCount];
    uint64_t generation = 0;
};

// The function-local static is built on first use, so static initialisers that reach the variables
// early, such as the registrar below, find it constructed.
VariableState& State() {
    static VariableState state;
    return state;
}

// Gives the row number in kVariables, or a negative number for an unknown name, which callers must
// test before indexing. The index is built once, at the first call.
int IndexOf(const std::string& name) {
    static const hxdb::NameIndex index = [] {
        const char* names[kCount];
        for (size_t i = 0; i < kCount; ++i) names[i] = kVariables[i].name;
        return hxdb::NameIndex(names, kCount);
    }();
    return index.Find(name.c_str());
}

// Both ends count as inside: LUNITS takes 1 and 5 but not 0 or 6. NaN and infinity are refused
// whatever the row says.
bool InRange(const VarDesc& d, double v) { return std::isfinite(v) && v >= d.min && v <= d.max; }

// True when the table of the current drawing holds a record of that name.
bool NamesRecord(const char* table, const char* name) {
    // The record itself is not needed, so the chain is released at once and only whether there was
    // one is reported.
    hst_resbuf* rec = hst_tblsearch(table, name, 0);
    hst_relrb(rec);
    return rec != nullptr;
}

int CheckAndStore(size_t i, const hst_resbuf& node);

// Checks and stores a value node for variable i.
int Store(size_t i, const hst_resbuf& node) {
    const int status = CheckAndStore(i, node);
    // Adds 1 for a successful store and 0 for a refused one. Storing the value a variable already
    // has counts as a change too.
    State().generation += status == RTNORM;
    return status;
}

int CheckAndStore(size_t i, const hst_resbuf& node) {
    const VarDesc& d = kVariables[i];
    VarValue& v = State().values[i];
    switch (d.type) {
    case VType::Short: {
        long n;
        if (node.restype == RTSHORT) n = node.resval.rint;
        else if (node.restype == RTLONG) n = node.resval.rlong;
        else return RTERROR;
        // The test runs on the full long, before narrowing, so 65536 for CMDECHO is refused
        // instead of wrapping to 0.
        if (!InRange(d, static_cast<double>(n))) return RTERROR;
        v.s = static_cast<int16_t>(n);
        return RTNORM;
    }
    case VType::Real: {
        double x;
        if (node.restype == RTREAL || node.restype == RTANG) x = node.resval.rreal;
        else if (node.restype == RTSHORT) x = node.resval.rint;
        else if (node.restype == RTLONG) x = node.resval.rlong;
        else return RTERROR;
        if (!InRange(d, x)) return RTERROR;
        v.r = x;
        return RTNORM;
    }
    case VType::Text: {
        if (node.restype != RTSTR || !node.resval.rstring) return RTERROR;
        const char* text = node.resval.rstring;
        // The name is looked up before v.t is touched, so a refused layer or style leaves the old
        // value in place.
        if (d.check == Check::Layer && !NamesRecord("LAYER", text)) return RTERROR;
        if (d.check == Check::Style && !NamesRecord("STYLE", text)) return RTERROR;
        v.t = text;
        return RTNORM;
    }
    case VType::Point2:
    case VType::Point3: {
        if (node.restype != RTPOINT && node.restype != RT3DPOINT) return RTERROR;
        int n = d.type == VType::Point2 ? 2 : 3;
        for (int k = 0; k < n; ++k)
            if (!InRange(d, node.resval.rpoint[k])) return RTERROR;
        std::memcpy(v.p, node.resval.rpoint, sizeof v.p);
        // The third coordinate of a Point2 variable is not range-checked, so it is cleared after
        // the copy: (1, 2, 7) given to SNAPUNIT is kept as (1, 2, 0).
        if (n == 2 || node.restype == RTPOINT) v.p[2] = 0;
        return RTNORM;
    }
    }
    return RTERROR;
}

// Reads "@set" text into a node for variable i; false when the text does not fit the type.
bool NodeOfText(size_t i, const std::string& text, hst_resbuf& node, std::string& keep) {
    const char* s = text.c_str();
    char* end = nullptr;
    switch (kVariables[i].type) {
    case VType::Short: {
        long n = std::strtol(s, &end, 10);
        // The whole text must be a number: an empty text stops at its start, and "12x" leaves a
        // rest, so both are refused.
        if (end == s || *end) return false;
        node.restype = n >= SHRT_MIN && n <= SHRT_MAX ? RTSHORT : RTLONG;
        if (node.restype == RTSHORT) node.resval.rint = static_cast<int16_t>(n);
        else node.resval.rlong = static_cast<int32_t>(n);
        return true;
    }
    case VType::Real:
        node.restype = RTREAL;
        return ParseReal(text, &node.resval.rreal);
    case VType::Text:
        // The node only points into keep, so the caller must hold keep unchanged for as long as it
        // uses the node.
        keep = text;
        node.restype = RTSTR;
        node.resval.rstring = keep.data();
        return true;
    case VType::Point2:
    case VType::Point3: {
        double p[3] = {0, 0, 0};
        if (!ParseCoordinates(text, p)) return false;
        node.restype = RT3DPOINT;
        std::memcpy(node.resval.rpoint, p, sizeof p);
        return true;
    }
    }
    return false;
}

void ResetVariables() {
    char cwd[PATH_MAX];
    std::string folder = ::getcwd(cwd, sizeof cwd) ? cwd : ".";
    for (size_t i = 0; i < kCount; ++i) {
        State().values[i] = VarValue();
        hst_resbuf node{};
        std::string keep;
        // Rows with a null default (DWGNAME and DWGPREFIX) stay empty here and get their text
        // after the loop, from the working folder.
        if (kVariables[i].initial && NodeOfText(i, kVariables[i].initial, node, keep)) {
            const VarDesc& d = kVariables[i];
            if (d.type == VType::Text) State().values[i].t = keep;  // no name check for defaults
            else Store(i, node);
        }
    }
    // Text defaults are written without Store and so do not count by themselves; this step marks
    // the reset as a change in any case.
    ++State().generation;
    State().values[IndexOf("DWGNAME")].t = folder + "/UNNAMED";
    State().values[IndexOf("DWGPREFIX")].t = folder + "/";
}

void DumpVariables() {
    for (size_t i = 0; i < kCount; ++i) {
        hst_resbuf node{};
        GetVariable(kVariables[i].name, node);
        Transcript(std::string("\n") + kVariables[i].name + " " + PrintChain(&node, false));
        // GetVariable hands out a fresh copy of a text, which this loop has to release after
        // printing it.
        if (node.restype == RTSTR) hst_strfree(node.resval.rstring);
    }
}

struct Registrar {
    Registrar() {
        OnReset(ResetVariables);
        OnDump("vars", DumpVariables);
        ResetVariables();
    }
} registrar;

}  // namespace

int GetVariable(const std::string& name, hst_resbuf& out) {
    int i = IndexOf(name);
    if (i < 0) return RTERROR;
    const VarValue& v = State().values[i];
    switch (kVariables[i].type) {
    case VType::Short: out.restype = RTSHORT; out.resval.rint = v.s; break;
    case VType::Real: out.restype = RTREAL; out.resval.rreal = v.r; break;
    case VType::Text:
        out.restype = RTSTR;
        // The caller receives its own host string and must release it with hst_strfree; later
        // changes to the variable do not affect it.
        out.resval.rstring = HostString(v.t);
        if (!out.resval.rstring) return RTERROR;
        break;
    case VType::Point2:
    case VType::Point3:
        out.restype = kVariables[i].type == VType::Point2 ? RTPOINT : RT3DPOINT;
        std::memcpy(out.resval.rpoint, v.p, sizeof v.p);
        break;
    }
    return RTNORM;
}

int SetVariableNode(const std::string& name, const hst_resbuf& value, bool force) {
    int i = IndexOf(name);
    // The i < 0 test comes first because a negative i must not index kVariables; the cast to
    // size_t is likewise reached only for a known row.
    int status = i < 0 || (kVariables[i].readOnly && !force) ? RTERROR : Store(static_cast<size_t>(i), value);
    if (status != RTNORM)
        Record("warning", "setvar " + name + " refused (" +
                              (i < 0 ? "unknown" : kVariables[i].readOnly && !force ? "read-only" : "bad value") + ")");
    return status;
}

int SetVariable(const std::string& name, const void* value) {
    return value ? SetVariableNode(name, *static_cast<const hst_resbuf*>(value), true) : RTERROR;
}

int SetVariableText(const std::string& name, const std::string& text) {
    int i = IndexOf(name);
    hst_resbuf node{};
    // Declared here, outside NodeOfText, because a text node points into it until SetVariableNode
    // has copied the value.
    std::string keep;
    if (i < 0 || !NodeOfText(static_cast<size_t>(i), text, node, keep)) return RTERROR;
    return SetVariableNode(name, node, true);
}

uint64_t VariableGeneration() { return State().generation; }

// Gives 0 for an unknown name and also for a variable of another type, whose s is never written:
// ShortVariable("TEXTSIZE") is 0, not a rounded 0.2.
int ShortVariable(const char* name) {
    int i = IndexOf(name);
    return i < 0 ? 0 : State().values[i].s;
}

double RealVariable(const char* name) {
    int i = IndexOf(name);
    return i < 0 ? 0 : State().values[i].r;
}

void PointVariable(const char* name, double* point) {
    int i = IndexOf(name);
    // An unknown name gives the origin, so the caller's three numbers are set in every case.
    for (int k = 0; k < 3; ++k) point[k] = i < 0 ? 0 : State().values[i].p[k];
}

}  // namespace hxcore
