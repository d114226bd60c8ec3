// HST variables, LISP symbols and host settings.
#include <cstring>

#include "core_host.h"

#define HST_EXPORT extern "C" __attribute__((visibility("default")))

// Text values are host strings that the caller frees with hst_strfree.
HST_EXPORT int hst_getvar(const char* name, hst_resbuf* result) {
    return name && result ? hxcore::GetVariable(name, *result) : RTERROR;
}

// Type and range checked; read-only variables are refused.
HST_EXPORT int hst_setvar(const char* name, const hst_resbuf* value) {
    return name && value ? hxcore::SetVariableNode(name, *value, false) : RTERROR;
}

// A host-owned value, valid until the next symbol call; null and -5001 when unset.
HST_EXPORT int hst_getsym(const char* name, hst_resbuf** value) {
    if (!name || !value) return RTERROR;
    *value = hxcore::GetSymbol(name);
    return *value ? RTNORM : RTERROR;
}

HST_EXPORT int hst_putsym(const char* name, const hst_resbuf* value) {
    return name ? hxcore::PutSymbol(name, value) : RTERROR;
}

// The setting into a 260-byte buffer (cut to 259 characters); -5001 when unset.
HST_EXPORT int hst_fgetenv(const char* name, char* buffer) {
    if (!name || !buffer) return RTERROR;
    std::string value = hxcore::Setting(name);
    size_t n = value.size() < 259 ? value.size() : 259;
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return value.empty() ? RTERROR : RTNORM;
}
