// Helpers of the grid, derivative and elevation tests: a fresh host and options per test,
// a working surface with given points and its TIN, a hand-made grid, and scipy run through
// python3 on text files.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hxad_test.h"
#include "ormesa/derivs.h"
#include "ormesa/grid.h"
#include "ormesa/messages.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/tin.h"

namespace gridfix {

class SurfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        hxtest::Host::Reset();
        LoadMessageFile(HX_BINARY_DIR "/out/msgfile.olb");
        ResetOptions();
        FreeAllSurfaces();
        verbose = 0;
    }
    void TearDown() override {
        FreeAllSurfaces();
        ResetOptions();
        FreeMessages();
        hxtest::Host::Reset();
    }
};

// Gives `s` (made current) the points (x, y, z triples) and builds its TIN.
inline int LoadTin(const std::vector<double>& pts, SurfaceRecord* s = &WorkingSurface) {
    FreeSurfaceData(s);
    CurrentSurface = s;
    const uint32_t n = static_cast<uint32_t>(pts.size() / 3);
    s->Points = static_cast<double*>(std::malloc(pts.size() * sizeof(double)));
    std::memcpy(s->Points, pts.data(), pts.size() * sizeof(double));
    s->PointCount = s->PCount = n;
    UpdateSurfaceExtents(s);
    return BuildTin();
}

// Points of a lattice nx by ny with spacing `step`, z = f(x, y).
template <class F>
std::vector<double> LatticeOf(int nx, int ny, double step, F f) {
    std::vector<double> p;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) p.insert(p.end(), {i * step, j * step, f(i * step, j * step)});
    return p;
}

// Reads "x y z" lines of a sample file; empty when it is absent.
inline std::vector<double> ReadXyz(const std::string& name) {
    std::vector<double> p;
    std::ifstream in(std::string(HX_SHARED_DATA) + "/terrain/" + name);
    double x, y, z;
    while (in >> x >> y >> z) p.insert(p.end(), {x, y, z});
    return p;
}

// A hand-made grid of the current surface: origin (x0, y0), cells cx by cy, node values
// f(x, y) (or GridNull where f gives NaN).
template <class F>
void MakeGrid(int nx, int ny, double x0, double y0, double cx, double cy, F f) {
    SurfaceRecord* s = CurrentSurface;
    std::free(s->Grid);
    s->Grid = static_cast<float*>(std::malloc(size_t(nx + 1) * size_t(ny + 1) * sizeof(float)));
    for (int r = 0; r <= ny; ++r)
        for (int c = 0; c <= nx; ++c) {
            const double v = f(x0 + c * cx, y0 + r * cy);
            s->Grid[r * (nx + 1) + c] = v == v ? static_cast<float>(v) : GridNull;
        }
    s->CCount[0] = nx, s->CCount[1] = ny;
    s->CSize[0] = cx, s->CSize[1] = cy;
    s->Gextents[0] = x0, s->Gextents[1] = y0;
    s->Gextents[3] = x0 + nx * cx, s->Gextents[4] = y0 + ny * cy;
}

// Runs f(name) with the TIN of each sample terrain loaded and `dorder` 0 (linear), skipping
// when the sample data are absent.
template <class F>
void ForEachSampleTin(F f) {
    for (const char* name : {"topo.xyz", "volcano.xyz"}) {
        SCOPED_TRACE(name);
        const auto pts = ReadXyz(name);
        if (pts.empty()) GTEST_SKIP() << "sample data absent";
        ASSERT_EQ(LoadTin(pts), TIN_COMPLETE);
        dorder = 0;
        f(name);
    }
}

inline bool HaveScipy() {
    return std::system("/usr/bin/python3 -c 'import scipy.interpolate' >/dev/null 2>&1") == 0;
}

// Runs a python3 script on an input text (a file of numbers); returns its output numbers
// (empty when it failed). The script reads sys.argv[1] and writes sys.argv[2].
inline std::vector<double> RunPython(const std::string& script, const std::string& input) {
    const std::string base = std::string(HX_BINARY_DIR) + "/grid_oracle_" + std::to_string(::getpid());
    std::ofstream(base + ".py") << script;
    std::ofstream(base + ".in") << input;
    const std::string cmd = "/usr/bin/python3 " + base + ".py " + base + ".in " + base + ".out";
    std::vector<double> out;
    if (std::system(cmd.c_str()) == 0) {
        std::ifstream in(base + ".out");
        double v;
        while (in >> v) out.push_back(v);
    }
    for (const char* ext : {".py", ".in", ".out"}) std::remove((base + ext).c_str());
    return out;
}

// The text "x y z" per point, full precision.
inline std::string PointsText(const double* p, size_t n) {
    std::ostringstream o;
    o.precision(17);
    for (size_t i = 0; i < n; ++i) o << p[3 * i] << ' ' << p[3 * i + 1] << ' ' << p[3 * i + 2] << '\n';
    return o.str();
}

// Whether the triangle of the last successful PointInTriangle has the sorted point numbers
// ids[0..2] (as an oracle gives them).
inline bool HitIs(const double* ids) {
    std::array<uint32_t, 3> t{TriangleHitState.a, TriangleHitState.b, TriangleHitState.c};
    std::sort(t.begin(), t.end());
    return t[0] == ids[0] && t[1] == ids[1] && t[2] == ids[2];
}

inline bool Transcribed(const std::string& text) {
    return hxtest::Host::Transcript().find(text) != std::string::npos;
}

}  // namespace gridfix
