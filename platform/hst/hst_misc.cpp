// HST memory, commands, files and small services: nodes and host strings, hst_command /
// hst_cmd, hst_findfile, hst_usrbrk, number formatting and plan geometry.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core_host.h"
#include "db_groups.h"

#define HST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Nodes come from blocks of the pool and go back to its free chain (linked by rbnext); the
// blocks live as long as the host (the pool is never destroyed, so nodes released by
// destructors at exit still find it). The host calls HST from one thread.
class NodePool {
public:
    hst_resbuf* Take() {
        if (!free_) Grow();
        if (!free_) return nullptr;
        hst_resbuf* node = free_;
        free_ = node->rbnext;
        *node = hst_resbuf{};
        return node;
    }
    void Give(hst_resbuf* node) {
        node->rbnext = free_;
        free_ = node;
    }

private:
    static constexpr size_t kBlock = 1024;
    void Grow() {
        auto* block = static_cast<hst_resbuf*>(std::malloc(kBlock * sizeof(hst_resbuf)));
        if (!block) return;
        blocks_.push_back(std::unique_ptr<hst_resbuf, decltype(&std::free)>(block, &std::free));
        for (size_t i = kBlock; i-- > 0;) Give(block + i);
    }
    hst_resbuf* free_ = nullptr;
    std::vector<std::unique_ptr<hst_resbuf, decltype(&std::free)>> blocks_;
};

NodePool& Pool() {
    static NodePool* pool = new NodePool;
    return *pool;
}

}  // namespace

// A zeroed node; a text node gets no string.
HST_EXPORT hst_resbuf* hst_newrb(int type) {
    hst_resbuf* node = Pool().Take();
    if (node) node->restype = static_cast<int16_t>(type);
    return node;
}

// Frees the nodes of a chain and the host strings of their text values.
HST_EXPORT void hst_relrb(hst_resbuf* list) {
    while (list) {
        hst_resbuf* next = list->rbnext;
        if (hxdb::KindOfCode(list->restype) == hxdb::VKind::Text) std::free(list->resval.rstring);
        Pool().Give(list);
        list = next;
    }
}

HST_EXPORT char* hst_strmalloc(int size) {
    return size < 0 ? nullptr : static_cast<char*>(std::calloc(static_cast<size_t>(size) + 1, 1));
}

HST_EXPORT void hst_strfree(char* text) { std::free(text); }

// Tokens as (code, value) pairs ending with 0 or 5000, to the host's command interpreter.
HST_EXPORT int hst_command(int code, ...) {
    va_list args;
    va_start(args, code);
    bool ok = true;
    hst_resbuf* tokens = hxcore::ChainFromArgs(code, args, &ok);
    va_end(args);
    if (!ok) {
        hxcore::Record("warning", "hst_command: bad token code");
        return RTERROR;
    }
    int status = hxcore::RunHostCommand(tokens);
    hst_relrb(tokens);
    return status;
}

HST_EXPORT int hst_cmd(const hst_resbuf* list) { return hxcore::RunHostCommand(list); }

// Found: the full, case-resolved path in a 260-byte buffer (longer paths count as not found).
HST_EXPORT int hst_findfile(const char* name, char* fullPath) {
    std::string path;
    if (!name || !fullPath || !hxcore::FindFile(name, path) || path.size() >= 260) return RTERROR;
    std::memcpy(fullPath, path.c_str(), path.size() + 1);
    return RTNORM;
}

HST_EXPORT int hst_usrbrk(void) { return hxcore::PollBreak(); }

// Decimal units (LUNITS 2) with LUPREC decimals, or scientific (LUNITS 1); -1 takes the
// variable. The buffer holds 64 bytes.
HST_EXPORT int hst_rtos(double value, int units, int precision, char* buffer) {
    if (!buffer) return RTERROR;
    if (units < 0) units = hxcore::ShortVariable("LUNITS");
    if (precision < 0) precision = hxcore::ShortVariable("LUPREC");
    if (precision > 16) precision = 16;
    std::snprintf(buffer, 64, units == 1 ? "%.*E" : "%.*f", precision, value);
    return RTNORM;
}

// Plan angle from p1 to p2, counter-clockwise from +x, in [0, 2pi).
HST_EXPORT double hst_angle(const double* p1, const double* p2) {
    double a = std::atan2(p2[1] - p1[1], p2[0] - p1[0]);
    return a < 0 ? a + 2 * M_PI : a;
}

// Meeting point of the lines p1-p2 and p3-p4 in 3D: their closest points must coincide within
// 1e-10 of the coordinates' size; segmentsOnly restricts both to their segments.
HST_EXPORT int hst_inters(const double* p1, const double* p2, const double* p3, const double* p4,
                          int segmentsOnly, double* result) {
    double d1[3], d2[3], r[3], scale = 0;
    for (int k = 0; k < 3; ++k) {
        d1[k] = p2[k] - p1[k];
        d2[k] = p4[k] - p3[k];
        r[k] = p1[k] - p3[k];
        for (const double* p : {p1, p2, p3, p4}) scale = std::fmax(scale, std::fabs(p[k]));
    }
    auto dot = [](const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    double a = dot(d1, d1), b = dot(d1, d2), c = dot(d2, d2), d = dot(d1, r), e = dot(d2, r);
    double den = a * c - b * b;
    if (a == 0 || c == 0 || den <= 1e-20 * a * c) return RTERROR;  // degenerate or parallel
    double s = (b * e - c * d) / den, t = (a * e - b * d) / den;
    double q1[3], q2[3], gap = 0;
    for (int k = 0; k < 3; ++k) {
        q1[k] = p1[k] + s * d1[k];
        q2[k] = p3[k] + t * d2[k];
        gap = std::fmax(gap, std::fabs(q1[k] - q2[k]));
    }
    if (gap > 1e-10 * std::fmax(scale, 1.0)) return RTERROR;  // skew
    const double eps = 1e-10;
    if (segmentsOnly && (s < -eps || s > 1 + eps || t < -eps || t > 1 + eps)) return RTERROR;
    std::memcpy(result, q1, sizeof q1);
    return RTNORM;
}

HST_EXPORT void* hst_gethandle(void) {
    static char window;
    return &window;
}
