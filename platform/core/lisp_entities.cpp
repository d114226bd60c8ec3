// The drawing built-ins of the host's LISP (ssget sslength ssname entlast entnext entget handent),
// each a call of the public HST function of the drawing database.
#include <cstring>
#include <strings.h>

#include "lisp_value.h"

namespace hxcore {
namespace {

// Serves the drawing functions of LISP: arguments are checked, an HST function is called, and the
// name, count or node chain it gives becomes a LISP value. EntityBuiltin chooses by the upper-case
// function name. A wrong argument type throws a LispError, while an HST call that fails gives nil.
// Names returned by NameArg point into the argument list and are valid only as long as it is.
const int64_t* NameArg(const std::vector<LVal>& args, size_t k, LVal::T kind, const char* fn) {
    if (k >= args.size() || args[k].t != kind) throw LispError(std::string("bad argument type to ") + fn);
    return args[k].name;
}

LVal NameOrNil(int status, const hst_name name, LVal::T kind) {
    // The name is read only on success, so callers may pass an array that a failed call left
    // unset.
    return status == RTNORM ? LVal::Name(kind, name) : LVal();
}

// (ssget [mode [pt1 [pt2]]] [filter]): a filter is a list of (code . value) pairs.
LVal SsGet(const std::vector<LVal>& args) {
    const char* mode = nullptr;
    double pts[2][3] = {{0, 0, 0}, {0, 0, 0}};
    int npts = 0;
    hst_resbuf* filter = nullptr;
    for (const LVal& a : args) {
        // Arguments are told apart by type, not place: the first string is the mode, a list that
        // begins with a list is the filter, and other lists are points. A second string or a third
        // point is ignored.
        if (a.t == LVal::T::Str && !mode) {
            mode = a.s.c_str();
        } else if (a.t == LVal::T::List && !a.items.empty() && a.items[0].t == LVal::T::List) {
            // A later filter replaces an earlier one, which must be released first.
            hst_relrb(filter);
            filter = ToGroupChain(a);
        } else if (a.t == LVal::T::List && npts < 2) {
            // A point given with x and y only keeps the z of 0 set above.
            for (size_t k = 0; k < a.items.size() && k < 3; ++k) pts[npts][k] = a.items[k].Number();
            ++npts;
        }
    }
    hst_name set;
    int status = hst_ssget(mode, npts > 0 ? pts[0] : nullptr, npts > 1 ? pts[1] : nullptr, filter, set);
    hst_relrb(filter);
    return NameOrNil(status, set, LVal::T::Picks);
}

LVal EntGet(const int64_t* name) {
    hst_resbuf* list = hst_entget(name);
    if (!list) return LVal();
    LVal v = LVal::List(FromChain(list));
    // Released only after FromChain has turned the nodes into LISP values.
    hst_relrb(list);
    return v;
}

// The entity whose handle (group 5) is the given hex text, case ignored.
LVal HandEnt(const std::string& handle) {
    // Two arrays, so that the search never reads its start from the array it is writing to.
    hst_name e, next;
    for (int status = hst_entnext(nullptr, next); status == RTNORM; status = hst_entnext(e, next)) {
        std::memcpy(e, next, sizeof e);
        hst_resbuf* list = hst_entget(e);
        bool match = false;
        for (const hst_resbuf* n = list; n; n = n->rbnext)
            if (n->restype == 5 && n->resval.rstring && strcasecmp(n->resval.rstring, handle.c_str()) == 0) match = true;
        // The match is kept in a flag so that the list is released on both paths, found or not.
        hst_relrb(list);
        if (match) return LVal::Name(LVal::T::Ename, e);
    }
    return LVal();
}

}  // namespace

bool EntityBuiltin(const std::string& name, const std::vector<LVal>& args, LVal& result) {
    hst_name out;
    if (name == "SSGET") {
        result = SsGet(args);
    } else if (name == "SSLENGTH") {
        int32_t n = 0;
        int status = hst_sslength(NameArg(args, 0, LVal::T::Picks, "sslength"), &n);
        result = status == RTNORM ? LVal::Int(n) : LVal();
    } else if (name == "SSNAME") {
        const int64_t* set = NameArg(args, 0, LVal::T::Picks, "ssname");
        if (args.size() < 2 || args[1].t != LVal::T::Int) throw LispError("bad argument type to ssname");
        // The array is passed by address, so the order in which the two arguments are evaluated
        // does not matter.
        result = NameOrNil(hst_ssname(set, static_cast<int32_t>(args[1].i), out), out, LVal::T::Ename);
    } else if (name == "ENTLAST") {
        result = NameOrNil(hst_entlast(out), out, LVal::T::Ename);
    } else if (name == "ENTNEXT") {
        // Without an argument the search starts at the first entity; an argument that is not an
        // entity name, nil included, throws.
        const int64_t* from = args.empty() ? nullptr : NameArg(args, 0, LVal::T::Ename, "entnext");
        result = NameOrNil(hst_entnext(from, out), out, LVal::T::Ename);
    } else if (name == "ENTGET") {
        result = EntGet(NameArg(args, 0, LVal::T::Ename, "entget"));
    } else if (name == "HANDENT") {
        if (args.empty() || args[0].t != LVal::T::Str) throw LispError("bad argument type to handent");
        result = HandEnt(args[0].s);
    } else {
        // The name is not one of these functions, and result is left untouched.
        return false;
    }
    return true;
}

}  // namespace hxcore
