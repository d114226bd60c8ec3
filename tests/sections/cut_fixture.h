// Helpers of the section cut tests: surfaces with a TIN made in named records, references
// on them, segment lists from vertex tables and the geometry oracle script.
#pragma once
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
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

// The host run of a script on a surface "SITE" of `points` random points on a curved
// ground (pts.om, seed `seed`), its drawing exported to SITE.DXF, then the python `check`
// in the same folder; the check's output and then the host's. Empty when the host program,
// the DXF module, ezdxf, matplotlib or shapely is missing.
inline std::string RunSiteScript(int points, unsigned seed, const std::string& script, const std::string& check) {
    const std::string bin = HX_BINARY_DIR "/out";
    if (!std::filesystem::exists(bin + "/hxhost")) return "";
    if (!std::filesystem::exists(bin + "/libhxdxfport.so")) return "";
    if (!HasPython("matplotlib.tri") || !HasPython("shapely") || !HasPython("ezdxf")) return "";
    const std::string dir = std::string(HX_BINARY_DIR "/site_run_") + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    {
        std::ofstream out(dir + "/pts.om");
        out.precision(17);
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> u(0, 100);
        for (int k = 0; k < points; ++k) {
            const double x = u(rng), y = u(rng);
            out << x << ' ' << y << ' ' << 0.02 * x * x - 0.5 * y + 3 * std::sin(x / 7.0) << '\n';
        }
    }
    std::ofstream(dir + "/run.scr") << "@load ormesa\n@module hxdxfport\n(OMI_OML \"pts.om\" \"SITE\")\n"
                                    << "(OMI_OPT \"dorder\" 0)\n" << script << "DXFOUT\nsite\n";
    std::ofstream(dir + "/check.py") << check;
    const std::string run = "cd '" + dir + "' && '" + bin + "/hxhost' --libdir '" + bin + "' -s run.scr > out.txt 2>&1; " +
                            "/usr/bin/python3 check.py 2>&1; cat out.txt";
    std::string out;
    if (std::FILE* pipe = popen(run.c_str(), "r")) {
        char buffer[4096];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
        pclose(pipe);
    }
    std::filesystem::remove_all(dir);
    return out.empty() ? "no output" : out;
}

}  // namespace cutfix
