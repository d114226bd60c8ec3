// Returning a list to LISP from nodes built on the caller's stack or in a vector: the host
// copies the chain, so the nodes (and the texts they point to) only need to live for the call.
#pragma once
#include <vector>

#include "host/hst.h"

// Links `nodes` in order and returns them to LISP as a list (nil when empty).
inline int ReturnLispList(std::vector<hst_resbuf>& nodes) {
    if (nodes.empty()) return hst_retnil();
    for (size_t k = 0; k + 1 < nodes.size(); ++k) nodes[k].rbnext = &nodes[k + 1];
    nodes.back().rbnext = nullptr;
    return hst_retlist(nodes.data());
}

// Nodes of one value each.
inline hst_resbuf RealNode(double v) {
    hst_resbuf n{};
    n.restype = RTREAL;
    n.resval.rreal = v;
    return n;
}
inline hst_resbuf ShortNode(int v) {
    hst_resbuf n{};
    n.restype = RTSHORT;
    n.resval.rint = static_cast<int16_t>(v);
    return n;
}
inline hst_resbuf TextNode(const char* text) {
    hst_resbuf n{};
    n.restype = RTSTR;
    n.resval.rstring = const_cast<char*>(text);  // the host copies the text
    return n;
}
