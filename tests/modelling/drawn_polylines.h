// The POLYLINE entities of the host's drawing with their vertices, for the tests that read
// back what a command drew.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "host/hst.h"
#include "ormesa/args.h"

namespace drawtest {

struct Polyline {
    int flags = 0;
    std::vector<std::array<double, 3>> vertices;
    std::vector<int> vertexFlags;
};

// The polylines of the drawing, in order.
inline std::vector<Polyline> DrawnPolylines() {
    std::vector<Polyline> out;
    hst_name e = {0, 0};
    for (int status = hst_entnext(nullptr, e); status == RTNORM;) {
        hst_resbuf* list = hst_entget(e);
        const std::string type = FindResbuf(list, 0)->resval.rstring;
        const hst_resbuf* flags = FindResbuf(list, 70);
        if (type == "POLYLINE") out.push_back({flags ? flags->resval.rint : 0, {}, {}});
        if (type == "VERTEX" && !out.empty()) {
            const double* p = FindResbuf(list, 10)->resval.rpoint;
            out.back().vertices.push_back({p[0], p[1], p[2]});
            out.back().vertexFlags.push_back(flags ? flags->resval.rint : 0);
        }
        hst_relrb(list);
        hst_name next = {0, 0};
        status = hst_entnext(e, next);
        e[0] = next[0], e[1] = next[1];
    }
    return out;
}

}  // namespace drawtest
