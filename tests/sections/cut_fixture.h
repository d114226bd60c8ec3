// Helpers of the section cut tests: surfaces with a TIN made in named records, references
// on them, segment lists from vertex tables and the geometry oracle script.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../modelling/grid_fixture.h"
#include "ormesa/grid.h"
#include "ormesa/sections_cut.h"

namespace cutfix {

// A surface record of its own with the points and their TIN.
struct Surface {
    SurfaceRecord* s = nullptr;
    explicit Surface(const std::vector<double>& pts) {
        s = NewSurfaceRecord();
        gridfix::LoadTin(pts, s);
        CurrentSurface = &WorkingSurface;
    }
    ~Surface() {
        if (CurrentSurface == s) CurrentSurface = &WorkingSurface;
        FreeSurfaceData(s);
        std::free(s);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
};

// A reference on `s` with linear order and no pending point.
inline SurfaceRef Ref(SurfaceRecord* s, double step = 1) {
    SurfaceRef r{};
    r.surface = s;
    r.step = step;
    r.last[1] = GridNull;
    return r;
}

inline void FreeRef(SurfaceRef& r) { FreeRefRunData(&r); }

struct Seg {
    double x1, y1, x2, y2, bulge;
    uint32_t flags;
};

// A path list of the segments in order (SegActive and SegStraight or SegArc added).
inline SegmentNode* Path(const std::vector<Seg>& segs) {
    SegmentNode *head = nullptr, **tail = &head;
    for (const Seg& g : segs) {
        SegmentNode* n = NewSegmentNode();
        n->start[0] = g.x1, n->start[1] = g.y1, n->start[2] = g.bulge;
        n->end[0] = g.x2, n->end[1] = g.y2;
        n->bulge = g.bulge;
        n->flags = g.flags | SegActive | (g.bulge != 0 ? SegArc : SegStraight);
        n->group = SegmentIdCounter++;
        *tail = n;
        tail = &n->next;
    }
    return head;
}

inline bool IsNullValue(double v) { return v == static_cast<double>(GridNull); }

// Runs the oracle script in `mode` on `input`; its output.
inline std::string Oracle(const char* mode, const std::string& input) {
    const std::string in = std::string(HX_BINARY_DIR) + "/sections_cut_oracle_" + mode + "_" +
                           std::to_string(::getpid()) + ".txt";
    if (std::FILE* f = std::fopen(in.c_str(), "w")) {
        std::fputs(input.c_str(), f);
        std::fclose(f);
    }
    const std::string cmd = "/usr/bin/python3 " + std::string(HX_SOURCE_DIR) + "/tests/sections/cut_oracle.py " +
                            mode + " < " + in + " 2>/dev/null";
    std::string out;
    if (std::FILE* p = popen(cmd.c_str(), "r")) {
        char buffer[4096];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, got);
        pclose(p);
    }
    std::remove(in.c_str());
    return out;
}

inline bool HasPython(const char* module) {
    const std::string cmd = std::string("/usr/bin/python3 -c 'import ") + module + "' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

}  // namespace cutfix
