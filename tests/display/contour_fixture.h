// Shared helpers of the display tests: a fresh host with the messages and options, polylines
// read back from the drawing, grid and TIN surfaces made in the working surface, and the
// independent contouring tools run as Python scripts.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/hst.h"
#include "hxad_test.h"
#include "ormesa/args.h"
#include "ormesa/boundary.h"
#include "ormesa/contours.h"
#include "ormesa/drawmode.h"
#include "ormesa/grid.h"
#include "ormesa/messages.h"
#include "ormesa/options.h"
#include "ormesa/polyline_out.h"
#include "ormesa/surface.h"

namespace contourtest {

// One POLYLINE read back from the drawing.
struct Line {
    int flags = 0;  // group 70 of the POLYLINE
    int color = 0;  // group 62 of the POLYLINE
    std::vector<std::array<double, 3>> points;
    bool Closed() const { return flags & 1; }
    double Length() const {
        double sum = 0;
        for (size_t k = 1; k < points.size(); ++k)
            sum += std::hypot(points[k][0] - points[k - 1][0], points[k][1] - points[k - 1][1]);
        if (Closed() && points.size() > 1)
            sum += std::hypot(points.back()[0] - points[0][0], points.back()[1] - points[0][1]);
        return sum;
    }
};

inline int Group(const hst_resbuf* list, int code, int otherwise) {
    const hst_resbuf* n = FindResbuf(list, code);
    return n ? n->resval.rint : otherwise;
}

// Sets a host variable; the test fails when the host refuses it.
inline void SetVar(const char* name, int value) {
    hst_resbuf v{};
    v.restype = RTSHORT;
    v.resval.rint = static_cast<int16_t>(value);
    ASSERT_EQ(hst_setvar(name, &v), RTNORM);
}
inline void SetVar(const char* name, double value) {
    hst_resbuf v{};
    v.restype = RTREAL;
    v.resval.rreal = value;
    ASSERT_EQ(hst_setvar(name, &v), RTNORM);
}

// Makes the text style "FIXED" of fixed height 2.5 and makes it current.
inline void UseFixedHeightStyle() {
    hst_resbuf* style = hst_buildlist(RTDXF0, "STYLE", 2, "FIXED", 70, 0, 40, 2.5, 0);
    ASSERT_EQ(hst_tblmake(style), RTNORM);
    hst_relrb(style);
    hst_resbuf name{};
    name.restype = RTSTR;
    name.resval.rstring = const_cast<char*>("FIXED");
    ASSERT_EQ(hst_setvar("TEXTSTYLE", &name), RTNORM);
}

// Erases every entity of the drawing.
inline void ClearDrawing() {
    for (hst_name e; hst_entnext(nullptr, e) == RTNORM;) ASSERT_EQ(hst_entdel(e), RTNORM);
}

// One TEXT read back from the drawing.
struct Text {
    std::string text;
    double at[3] = {};
    double height = 0, rotation = 0;
    int hjust = 0, vjust = 0, color = 0;
};

// Every TEXT of the drawing, in drawing order.
inline std::vector<Text> Texts() {
    std::vector<Text> out;
    hst_name name, next;
    for (int st = hst_entnext(nullptr, name); st == RTNORM; st = hst_entnext(name, next), std::memcpy(name, next, sizeof name)) {
        hst_resbuf* list = hst_entget(name);
        const hst_resbuf* type = FindResbuf(list, 0);
        if (type && std::string(type->resval.rstring) == "TEXT") {
            Text t;
            t.text = FindResbuf(list, 1)->resval.rstring;
            std::memcpy(t.at, FindResbuf(list, 10)->resval.rpoint, sizeof t.at);
            t.height = FindResbuf(list, 40)->resval.rreal;
            if (const hst_resbuf* n = FindResbuf(list, 50)) t.rotation = n->resval.rreal;
            t.hjust = Group(list, 72, 0);
            t.vjust = Group(list, 73, 0);
            t.color = Group(list, 62, 256);
            out.push_back(t);
        }
        hst_relrb(list);
    }
    return out;
}

// Runs hxhost on run.scr in `dir` and then check.py there with `args`; their output.
inline std::string RunHostAndCheck(const std::string& dir, const std::string& args) {
    const std::string bin = HX_BINARY_DIR "/out";
    const std::string run = "cd '" + dir + "' && '" + bin + "/hxhost' --libdir '" + bin + "' -s run.scr 2>&1 && " +
                            "/usr/bin/python3 check.py " + args + " 2>&1";
    std::string out;
    if (std::FILE* pipe = popen(run.c_str(), "r")) {
        char buffer[4096];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
        pclose(pipe);
    }
    return out;
}

// Every POLYLINE of the drawing with its vertices; `entities` counts every entity walked.
inline std::vector<Line> ReadLines(long* entities = nullptr) {
    std::vector<Line> lines;
    hst_name name, next;
    long count = 0;
    if (hst_entnext(nullptr, name) != RTNORM) return lines;
    for (;;) {
        ++count;
        hst_resbuf* list = hst_entget(name);
        const hst_resbuf* type = FindResbuf(list, 0);
        const std::string t = type && type->resval.rstring ? type->resval.rstring : "";
        if (t == "POLYLINE") {
            lines.push_back(Line{Group(list, 70, 0), Group(list, 62, 0), {}});
        } else if (t == "VERTEX" && !lines.empty()) {
            const hst_resbuf* p = FindResbuf(list, 10);
            lines.back().points.push_back({p->resval.rpoint[0], p->resval.rpoint[1], p->resval.rpoint[2]});
        }
        hst_relrb(list);
        if (hst_entnext(name, next) != RTNORM) break;
        std::memcpy(name, next, sizeof name);
    }
    if (entities) *entities = count;
    return lines;
}

class HostFixture : public ::testing::Test {
protected:
    void SetUp() override {
        hxtest::Host::Reset();
        ASSERT_EQ(LoadMessageFile(HX_BINARY_DIR "/out/msgfile.olb"), 1);
        ResetRunState();
    }
    // Options, surfaces, boundary, polyline output and draw mode as a fresh session has them.
    static void ResetRunState() {
        ResetOptions();
        FreeAllSurfaces();
        FreeBoundaryPolygon();
        ActiveBoundary = ActiveBoundaryState{};
        PolylineOutput = PolylineOutputState{};
        Contours.CloseContours = false;
        DrawMode = DRAW_ENTITIES;
    }
    void TearDown() override {
        // No tracer met an internal inconsistency.
        EXPECT_TRUE(hxtest::Host::RecordsOf("fail").empty()) << hxtest::Host::Transcript();
        FreeBoundaryPolygon();
        FreeAllSurfaces();
        FreeMessages();
        hxtest::Host::Reset();
    }
};

// Gives the working surface a grid of nx x ny cells of size cs from (x0, y0), node values
// from f (nodes for which f gives NaN are null).
inline void MakeGrid(int nx, int ny, double x0, double y0, double cs,
                     const std::function<double(double, double)>& f) {
    SurfaceRecord* s = &WorkingSurface;
    CurrentSurface = s;
    s->CCount[0] = nx;
    s->CCount[1] = ny;
    s->CSize[0] = s->CSize[1] = cs;
    s->Grid = static_cast<float*>(std::malloc(sizeof(float) * (nx + 1) * (ny + 1)));
    double lo = INFINITY, hi = -INFINITY;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            const double v = f(x0 + i * cs, y0 + j * cs);
            float& node = s->Grid[j * (nx + 1) + i];
            node = std::isnan(v) ? GridNull : static_cast<float>(v);
            if (!std::isnan(v)) lo = std::fmin(lo, node), hi = std::fmax(hi, node);
        }
    const double e[6] = {x0, y0, lo, x0 + nx * cs, y0 + ny * cs, hi};
    std::memcpy(s->Gextents, e, sizeof e);
}

// Runs a Python script of this folder with arguments; its standard output.
inline std::string RunPython(const std::string& script, const std::string& args) {
    const std::string command = "/usr/bin/python3 " HX_SOURCE_DIR "/tests/display/" + script + " " + args;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "";
    std::string out;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    pclose(pipe);
    return out;
}

inline bool HavePython(const char* module) {
    const std::string command = std::string("/usr/bin/python3 -c 'import ") + module + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

}  // namespace contourtest
