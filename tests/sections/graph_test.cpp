// The section graph: interval and label tables (the rounding cases included), a scripted
// section run whose profile equals matplotlib's linear interpolation along the path, and a
// cancelled run that leaves every setting as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "../modelling/grid_fixture.h"
#include "cut_fixture.h"
#include "host/hst.h"
#include "ormesa/args.h"
#include "ormesa/break_tin.h"
#include "ormesa/drawmode.h"
#include "ormesa/options.h"
#include "ormesa/sections.h"
#include "ormesa/sections_driver.h"
#include "ormesa/sections_graph.h"

namespace {

TEST(GraphIntervals, NiceIntervalsAreExactDecimalSteps) {
    struct Case {
        double range, step, mantissa;
    };
    for (const Case& c : {Case{1000, 50, 5}, Case{37, 2, 2}, Case{9, 0.5, 5}, Case{140, 10, 1}, Case{0.09, 0.005, 5},
                          Case{0.37, 0.02, 2}, Case{50, 2.5, 2.5}, Case{3.3e-5, 2e-6, 2}}) {
        double m = 0;
        EXPECT_EQ(NiceInterval(c.range, &m), c.step) << c.range;
        EXPECT_EQ(m, c.mantissa) << c.range;
    }
    double m = 7;
    int e = 3;
    for (double bad : {0.0, -1.0, double(INFINITY), double(NAN)}) {
        EXPECT_FALSE(Decompose(bad, &m, &e)) << bad;
        EXPECT_EQ(NiceInterval(bad, &m), 0) << bad;
    }
    ASSERT_TRUE(Decompose(1000, &m, &e));
    EXPECT_EQ(m, 1);
    EXPECT_EQ(e, 3);
}

TEST(GraphIntervals, FirstTickOffsets) {
    struct Case {
        double start, step, mantissa, offset, first;
    };
    for (const Case& c : {Case{12, 5, 5, 3, 15}, Case{10, 5, 5, 5, 15}, Case{-3, 5, 5, 3, 0}, Case{-12, 5, 5, 2, -10},
                          Case{12, 3, 3, 3, 15}, Case{0, 2, 2, 2, 2}}) {
        double first = 0;
        EXPECT_DOUBLE_EQ(FirstTickOffset(c.start, c.step, c.mantissa, &first), c.offset) << c.start;
        EXPECT_DOUBLE_EQ(first, c.first) << c.start;
    }
}

TEST(GraphIntervals, LabelCadenceAndDecimals) {
    struct Case {
        double interval, range;
        int every, minor, decimals;
    };
    for (const Case& c : {Case{50, 1000, 2, 2, 0}, Case{0.25, 3, 4, 4, 2}, Case{10, 15, 1, 0, 0}, Case{0.3, 100, 5, 5, 1},
                          Case{1.5, 100, 5, 5, 1}, Case{0.375, 100, 5, 5, 3}, Case{0.005000000000000001, 1, 2, 2, 3},
                          Case{0.020000000000000004, 10, 5, 5, 2}, Case{1e-40, 1e-37, 10, 2, 17}, Case{3.7, 100, 5, 5, 1}}) {
        const LabelCadenceRecord r = LabelCadence(c.interval, c.range);
        EXPECT_EQ(r.every, c.every) << c.interval;
        EXPECT_EQ(r.minor, c.minor) << c.interval;
        EXPECT_EQ(r.decimals, c.decimals) << c.interval;
    }
    EXPECT_EQ(LabelText(1.125, 3, true), "1.125");
    EXPECT_EQ(LabelText(-1.5e-40, 17, false).size(), 24u);
}

TEST(GraphIntervals, TickPhaseRoundsTheQuotient) {
    // From 4.21 by 0.1 the first tick is 4.3: the longer ticks and labels fall on 5.0, 6.0.
    EXPECT_EQ(TickPhase(4.3, 0.1, 10), 3);
    EXPECT_EQ(TickPhase(50, 50, 2), 1);
    EXPECT_EQ(TickPhase(-10, 5, 2), 0);
    EXPECT_EQ(TickPhase(-5, 5, 2), -1);
    EXPECT_EQ(TickPhase(1, 0, 2), 0);
    // Over a sweep of starts every phase puts the counter's multiples of `every` on the
    // multiples of every x interval.
    for (double interval : {0.02, 0.1, 0.25, 0.5, 2.0, 5.0})
        for (int k = -500; k <= 500; ++k) {
            const double start = k * 0.01;
            double first = 0;
            double m = 0;
            int e = 0;
            ASSERT_TRUE(Decompose(interval, &m, &e));
            FirstTickOffset(start, interval, m, &first);
            const LabelCadenceRecord c = LabelCadence(interval, 100 * interval);
            long counter = TickPhase(first, interval, c.every);
            for (int t = 0; t < 3 * c.every; ++t, ++counter) {
                const double value = first + t * interval;
                const double q = value / (c.every * interval);
                const bool multiple = std::fabs(q - std::round(q)) < 1e-6;
                ASSERT_EQ(counter % c.every == 0, multiple) << interval << " " << start << " " << value;
            }
        }
}

TEST(GraphDriver, SamplingStepAndCoordinateTolerance) {
    SurfaceRecord s{};
    s.Grid = reinterpret_cast<float*>(&s);  // any non-null grid: only the cell sizes are read
    s.CSize[0] = 3, s.CSize[1] = 4;
    EXPECT_DOUBLE_EQ(SurfaceSamplingStep(&s), 5 * 0.33);
    s.Grid = nullptr;
    EXPECT_EQ(SurfaceSamplingStep(&s), 0);
    EXPECT_EQ(SurfaceSamplingStep(nullptr), 0);
    struct Case {
        double m, tolerance;
    };
    for (const Case& c : {Case{500, 1e-11}, Case{1, 1e-13}, Case{0.05, 1e-16}, Case{5e5, 1e-8}, Case{0, 1e-14}}) {
        SegmentNode* n = cutfix::Path({{0, 0, c.m, 0, 0, 0}});
        PathCoordTolerance(n);
        EXPECT_DOUBLE_EQ(CoordTolerance, c.tolerance) << c.m;
        FreeSegmentList(n);
    }
    SegmentNode* n = cutfix::Path({{0, 0, INFINITY, 7, 0, 0}});
    PathCoordTolerance(n);
    EXPECT_DOUBLE_EQ(CoordTolerance, 1e-13);
    FreeSegmentList(n);
    EXPECT_EQ(FitVerticalScale(10, 0, 0), 1.0);
    EXPECT_EQ(FitVerticalScale(10, 5, 5), 1e-15);
    EXPECT_EQ(FitVerticalScale(10, 7, 5), 5);
}

// The host run of a script on the surface "SITE" of 300 random points.
std::string RunSection(const std::string& script, const std::string& check) {
    return cutfix::RunSiteScript(300, 41, script, check);
}

// Reads the profile polylines (layer 0) from the DXF export (ezdxf), maps them back to
// (distance, z) through the affine graph mapping fitted by least squares, and compares them
// with matplotlib's interpolator on the Delaunay triangles at the path positions (shapely).
const char* ProfileCheck = R"PY(
import math, re, sys
import numpy as np
import matplotlib.tri as mtri
from shapely.geometry import LineString
pts = np.loadtxt("pts.om")
tri = mtri.Triangulation(pts[:, 0], pts[:, 1])
f = mtri.LinearTriInterpolator(tri, pts[:, 2])
import ezdxf
doc = ezdxf.readfile("SITE.DXF")
lines = [[(v.dxf.location.x, v.dxf.location.y) for v in e.vertices] for e in doc.modelspace()
         if e.dxftype() == "POLYLINE" and e.dxf.layer == "0"]
print("audit", len(doc.audit().errors))
print("profiles", len(lines))
path = LineString([(-10, 20), (90, 115)])
v = np.array([p for l in lines for p in l])
# The window is 0,0 to 100,50: x maps to the distance along the path.
d = v[:, 0] / 100.0 * path.length
xy = [path.interpolate(t) for t in d]
z = np.ma.filled(f([q.x for q in xy], [q.y for q in xy]), np.nan)
ok = ~np.isnan(z)
A = np.vstack([z[ok], np.ones(ok.sum())]).T
coef, res, _, _ = np.linalg.lstsq(A, v[ok, 1], rcond=None)
worst = np.max(np.abs(A @ coef - v[ok, 1])) / coef[0]
print("vertices", len(v), "inside", int(ok.sum()), "worst %.3g" % worst, "top %.9f" % v[:, 1].max(),
      "bottom %.9f" % v[:, 1].min())
)PY";

TEST(SectionCommand, ProfileEqualsLinearInterpolation) {
    const std::string script =
        "(command \"LINE\" '(-10 20 0) '(90 115 0))\n"
        "SECT\nSITE\nALL\nE\n0,0\n100,50\n";
    const std::string out = RunSection(script, ProfileCheck);
    if (out.empty()) GTEST_SKIP() << "the host program, the DXF module, ezdxf, matplotlib or shapely is missing";
    ASSERT_NE(out.find("vertices"), std::string::npos) << out;
    std::istringstream in(out.substr(out.find("vertices")));
    std::string word;
    long vertices = 0, inside = 0;
    double worst = 1, top = 0, bottom = 1;
    in >> word >> vertices >> word >> inside >> word >> worst >> word >> top >> word >> bottom;
    EXPECT_NE(out.find("profiles 1"), std::string::npos) << out;
    EXPECT_NE(out.find("audit 0"), std::string::npos) << out;
    EXPECT_GT(vertices, 60) << out;
    // The ends lie on the TIN's outline, where the interpolator may call them outside.
    EXPECT_GE(inside, vertices - 2) << out;
    EXPECT_LT(worst, 1e-9) << out;
    // The fitted graph fills the window's height.
    EXPECT_NEAR(top, 50, 1e-6) << out;
    EXPECT_NEAR(bottom, 0, 1e-6) << out;
}

class SectionCancel : public gridfix::SurfaceTest {};

TEST_F(SectionCancel, CancelledDrawModeRestoresEverySetting) {
    const std::string bin = HX_BINARY_DIR "/out";
    // The surface: a TIN of a lattice in the working surface, named.
    std::vector<double> pts = gridfix::LatticeOf(11, 11, 1, [](double x, double y) { return x + y; });
    ASSERT_EQ(gridfix::LoadTin(pts), 0);
    dorder = 1;
    border = 2;
    drbase = 1;
    SurfaceRecord* current = CurrentSurface;
    hxtest::Host::Command("(command \"LINE\" '(2 2 0) '(8 7 0))");
    hst_resbuf v{};
    v.restype = RTSHORT;
    v.resval.rint = 0;
    ASSERT_EQ(hst_setvar("HIGHLIGHT", &v), RTNORM);
    v.resval.rint = 5;
    ASSERT_EQ(hst_setvar("CECOLOR", &v), RTNORM);
    const std::string ucsicon = hxtest::Host::Variable("UCSICON");
    hxtest::Host::Feed({".", "ALL"});  // the surface, the path; then the draw-mode prompt is cancelled
    EXPECT_EQ(interp_section(), RTNORM) << hxtest::Host::Transcript();
    EXPECT_EQ(dorder, 1);
    EXPECT_EQ(border, 2);
    EXPECT_EQ(drbase, 1);
    EXPECT_EQ(CurrentSurface, current);
    EXPECT_EQ(hxtest::Host::Variable("HIGHLIGHT"), "0");
    EXPECT_EQ(hxtest::Host::Variable("CECOLOR"), "5");
    EXPECT_EQ(hxtest::Host::Variable("UCSICON"), ucsicon);
    EXPECT_EQ(hxtest::Host::Variable("UNDOCTL").find("8"), std::string::npos);
    EXPECT_EQ(SectionConfig.graph_rows, 1);
}

}  // namespace

namespace {

// Three paths stacked in one column: three frames 1.2 graph heights apart inside the window,
// every profile inside its own frame; the export audited by ezdxf and pictured as SVG.
const char* StackCheck = R"PY(
import os
import ezdxf
doc = ezdxf.readfile("SITE.DXF")
frames, profiles = [], []
for e in doc.modelspace():
    if e.dxftype() != "POLYLINE":
        continue
    pts = [(v.dxf.location.x, v.dxf.location.y) for v in e.vertices]
    (frames if e.dxf.layer == "om_axes" else profiles if e.dxf.layer == "0" else []).append(pts)
# Frame tops and bottoms: horizontal lines from x 0 to x 100.
bottoms = sorted({round(p[0][1], 6) + 0.0 for p in frames if len(p) == 2 and p[0][1] == p[1][1] and
                  min(p[0][0], p[1][0]) == 0 and max(p[0][0], p[1][0]) == 100}, reverse=True)
print("audit", len(doc.audit().errors), "profiles", len(profiles), "svg", int(os.path.getsize("drawing.svg") > 1000))
print("levels", " ".join("%.6f" % b for b in bottoms))
lo = min(y for l in profiles for x, y in l)
hi = max(y for l in profiles for x, y in l)
print("range %.6f %.6f" % (lo, hi))
)PY";

TEST(SectionCommand, ThreeStackedGraphsFitTheWindow) {
    const std::string script =
        "(command \"LINE\" '(5 10 0) '(95 20 0))\n(command \"LINE\" '(10 50 0) '(90 60 0))\n"
        "(command \"LINE\" '(20 95 0) '(80 70 0))\nSECT\nSITE\nALL\nok\nE\n0,0\n100,170\n@dump svg drawing.svg\n";
    const std::string out = RunSection(script, StackCheck);
    if (out.empty()) GTEST_SKIP() << "the host program, the DXF module, ezdxf, matplotlib or shapely is missing";
    EXPECT_NE(out.find("audit 0 profiles 3 svg 1"), std::string::npos) << out;
    // Graph height h = 170 / (3 x 1.2 - 0.2) = 50: frames from 120, 60 and 0 up.
    EXPECT_NE(out.find("levels 170.000000 120.000000 110.000000 60.000000 50.000000 0.000000"), std::string::npos)
        << out;
    const size_t at = out.find("range ");
    ASSERT_NE(at, std::string::npos) << out;
    double lo = -1, hi = -1;
    std::istringstream(out.substr(at + 6)) >> lo >> hi;
    EXPECT_GE(lo, -1e-9);
    EXPECT_LE(hi, 170 + 1e-9);
}

// Bad input changes nothing and draws nothing.
TEST_F(SectionCancel, BadInputDrawsNothing) {
    hxtest::Host::Command("(command \"LINE\" '(2 2 0) '(8 7 0))");
    struct Case {
        std::vector<std::string> lines;
        const char* why;
    };
    // An unknown surface; a surface without points or TIN; a cancelled selection.
    const std::vector<Case> cases = {{{"NOSUCH"}, "unknown surface"}, {{"."}, "no TIN"}, {{".", ""}, "no selection"}};
    for (const Case& c : cases) {
        if (c.lines.size() == 2) {
            std::vector<double> pts = gridfix::LatticeOf(5, 5, 1, [](double x, double y) { return x * y; });
            ASSERT_EQ(gridfix::LoadTin(pts), 0);
        }
        hxtest::Host::Feed(c.lines);
        interp_section();
        hst_name last;
        ASSERT_EQ(hst_entlast(last), RTNORM);
        hst_resbuf* e = hst_entget(last);
        const hst_resbuf* type = FindResbuf(e, 0);
        EXPECT_STREQ(type->resval.rstring, "LINE") << c.why;
        hst_relrb(e);
        EXPECT_EQ(hxtest::Host::Variable("UNDOCTL").find("8"), std::string::npos) << c.why;
    }
}

}  // namespace
