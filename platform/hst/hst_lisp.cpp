// HST registration, LISP arguments and results, and calls of other applications: thin exports
// over the core's loader (registration binds names only; exports are looked up when called).
#include <climits>
#include <cstring>

#include "core_host.h"

#define HST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

int SetOne(int type, const void* value, size_t size) {
    hst_resbuf* node = hst_newrb(type);
    if (!node) return RTERROR;
    if (value) std::memcpy(&node->resval, value, size);
    hxcore::SetResult(node, false);
    return RTNORM;
}

}  // namespace

HST_EXPORT int hst_register(const char* hostName, const char* exportName) {
    return hxcore::Register(hostName, exportName);
}

HST_EXPORT int hst_delcmd(const char* commandName) { return hxcore::DeleteCommand(commandName); }
HST_EXPORT int hst_actcmd(const char* commandName) { return hxcore::ActivateCommand(commandName); }

HST_EXPORT hst_resbuf* hst_getargs(void) { return hxcore::CurrentArgs(); }

// SHORT in the 16-bit range, else LONG.
HST_EXPORT int hst_retint(int value) {
    if (value >= SHRT_MIN && value <= SHRT_MAX) {
        int16_t v = static_cast<int16_t>(value);
        return SetOne(RTSHORT, &v, sizeof v);
    }
    int32_t v = value;
    return SetOne(RTLONG, &v, sizeof v);
}

HST_EXPORT int hst_retreal(double value) { return SetOne(RTREAL, &value, sizeof value); }
HST_EXPORT int hst_retpoint(const double* point) { return SetOne(RT3DPOINT, point, 3 * sizeof(double)); }
HST_EXPORT int hst_retnil(void) { return SetOne(RTNIL, nullptr, 0); }
HST_EXPORT int hst_retvoid(void) { return SetOne(RTVOID, nullptr, 0); }

HST_EXPORT int hst_retname(const hst_name name, int type) {
    if (type != RTENAME && type != RTPICKS) return RTERROR;
    return SetOne(type, name, sizeof(hst_name));
}

HST_EXPORT int hst_retstr(const char* text) {
    hst_resbuf* node = hst_newrb(RTSTR);
    if (!node || !(node->resval.rstring = hxcore::HostString(text ? text : ""))) {
        hst_relrb(node);
        return RTERROR;
    }
    hxcore::SetResult(node, false);
    return RTNORM;
}

// Deep copies: the caller releases its own list afterwards.
HST_EXPORT int hst_retlist(const hst_resbuf* list) {
    hst_resbuf* copy = hxcore::CopyChain(list);
    if (list && !copy) return RTERROR;
    hxcore::SetResult(copy, true);
    return RTNORM;
}

HST_EXPORT int hst_retval(const hst_resbuf* node) {
    if (!node) return RTERROR;
    hst_resbuf* copy = hxcore::CopyNode(*node);
    if (!copy) return RTERROR;
    hxcore::SetResult(copy, false);
    return RTNORM;
}

// First node: the name of a LISP function of any application; the rest: its arguments. The
// result is a copy for the caller to release.
HST_EXPORT int hst_invoke(const hst_resbuf* list, hst_resbuf** result) {
    if (result) *result = nullptr;
    if (!list || list->restype != RTSTR || !list->resval.rstring || !hxcore::HasFunction(list->resval.rstring))
        return RTERROR;
    hxcore::Record("invoke", list->resval.rstring);
    hst_resbuf* value = nullptr;
    bool isList = false;
    int status = hxcore::CallFunction(list->resval.rstring, list->rbnext, &value, &isList);
    if (result) *result = value;
    else hst_relrb(value);
    return status == RTERROR ? RTERROR : RTNORM;
}

HST_EXPORT int hst_xload(const char* path) { return path ? hxcore::LoadApplication(path) : RTERROR; }
