// Host nodes: allocation, release, deep copies, host strings, and token chains built from
// (code, value) argument pairs. Every text of a node whose code carries a text (5005, entity
// groups 0-9 ...) is a host string, released with its node.
#include <cstdlib>
#include <cstring>

#include "core_host.h"
#include "db_groups.h"

namespace hxcore {

char* HostString(const std::string& text) {
    char* copy = hst_strmalloc(static_cast<int>(text.size() + 1));
    if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

hst_resbuf* CopyNode(const hst_resbuf& node) {
    hst_resbuf* copy = hst_newrb(node.restype);
    if (!copy) return nullptr;
    copy->resval = node.resval;
    if (hxdb::KindOfCode(node.restype) == hxdb::VKind::Text) {
        copy->resval.rstring = HostString(node.resval.rstring ? node.resval.rstring : "");
        if (!copy->resval.rstring) {
            hst_relrb(copy);
            return nullptr;
        }
    }
    return copy;
}

hst_resbuf* CopyChain(const hst_resbuf* list) {
    hst_resbuf *head = nullptr, **tail = &head;
    for (const hst_resbuf* n = list; n; n = n->rbnext) {
        *tail = CopyNode(*n);
        if (!*tail) {
            hst_relrb(head);
            return nullptr;
        }
        tail = &(*tail)->rbnext;
    }
    return head;
}

hst_resbuf* ChainFromArgs(int first, va_list args, bool* ok) {
    hst_resbuf *head = nullptr, **tail = &head;
    *ok = true;
    for (int code = first; code != 0 && code != RTNONE; code = va_arg(args, int)) {
        hst_resbuf node{};
        node.restype = static_cast<int16_t>(code);
        switch (hxdb::KindOfCode(code)) {
        case hxdb::VKind::Text: {
            const char* text = va_arg(args, const char*);
            node.resval.rstring = const_cast<char*>(text ? text : "");
            break;
        }
        case hxdb::VKind::Point: {
            // A 2D point is passed as two doubles: read no more than the caller has.
            size_t n = code == RTPOINT ? 2 : 3;
            std::memcpy(node.resval.rpoint, va_arg(args, const double*), n * sizeof(double));
            break;
        }
        case hxdb::VKind::Real: node.resval.rreal = va_arg(args, double); break;
        case hxdb::VKind::Short: node.resval.rint = static_cast<int16_t>(va_arg(args, int)); break;
        case hxdb::VKind::Long: node.resval.rlong = va_arg(args, int32_t); break;
        case hxdb::VKind::Name: std::memcpy(node.resval.rlname, va_arg(args, const int64_t*), 2 * sizeof(int64_t)); break;
        case hxdb::VKind::None: break;
        case hxdb::VKind::Unknown: *ok = false; break;
        }
        if (!*ok) break;
        *tail = CopyNode(node);
        if (!*tail) {
            *ok = false;
            break;
        }
        tail = &(*tail)->rbnext;
    }
    if (!*ok) {
        hst_relrb(head);
        return nullptr;
    }
    return head;
}

}  // namespace hxcore
