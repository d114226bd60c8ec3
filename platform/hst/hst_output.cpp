// HST output: the command-line transcript, alerts, failures and the status line.
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "core_host.h"

#define HST_EXPORT extern "C" __attribute__((visibility("default")))

HST_EXPORT int hst_printf(const char* format, ...) {
    if (!format) return RTERROR;
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return RTERROR;
    }
    std::vector<char> text(static_cast<size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    hxcore::Transcript(text.data());
    return RTNORM;
}

HST_EXPORT int hst_prompt(const char* text) {
    if (text) hxcore::Transcript(text);
    return RTNORM;
}

HST_EXPORT int hst_alert(const char* text) {
    std::string t = text ? text : "";
    hxcore::Record("alert", t);
    hxcore::Transcript("\nALERT: " + t);
    return RTNORM;
}

// The command goes on after a failure.
HST_EXPORT int hst_fail(const char* text) {
    std::string t = text ? text : "";
    hxcore::Record("fail", t);
    hxcore::Transcript("\nError: " + t);
    return RTNORM;
}

// The status line: every text recorded; an empty text clears it.
HST_EXPORT int hst_grtext(const char* text) {
    hxcore::Record("grtext", text ? text : "");
    return RTNORM;
}
