// Surface operations: every operator of the table on one surface with a constant and on two
// surfaces (in process, from LISP and from the command line in the loaded add-on), grids
// node by node, slope grids against numpy.gradient, and the failures the command reports.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "../modelling/grid_fixture.h"
#include "host/hst.h"
#include "hxad_test.h"
#include "ormesa/elevation.h"
#include "ormesa/messages.h"
#include "ormesa/omb_file.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/surface_ops.h"

namespace {

using gridfix::LoadTin;
using hxtest::Host;

// Plan lattice shared by A and B; z of A in (0.2, 0.9), of B in (0.3, 1.1).
double ZA(double x, double y) { return 0.2 + 0.05 * x + 0.03 * y; }
double ZB(double x, double y) { return 0.3 + 0.02 * x * y + 0.01 * x; }
constexpr double kConstant = 0.3;
const double kDeg = 180.0 / std::acos(-1.0);

struct OpCase {
    const char* keyword;
    std::function<double(double, double)> expect;  // (a, b) -> result
};

// Every value operator of the table, with what it should give.
const std::vector<OpCase>& Cases() {
    static const std::vector<OpCase> cases = {
        {"+", [](double a, double b) { return a + b; }},
        {"-", [](double a, double b) { return a - b; }},
        {"*", [](double a, double b) { return a * b; }},
        {"/", [](double a, double b) { return a / b; }},
        {"%", [](double a, double b) { return std::fmod(a, b); }},
        {"MIn", [](double a, double b) { return std::min(a, b); }},
        {"MAx", [](double a, double b) { return std::max(a, b); }},
        {"ABs", [](double a, double) { return std::fabs(a); }},
        {"SQrt", [](double a, double) { return std::sqrt(a); }},
        {"EXP", [](double a, double) { return std::exp(a); }},
        {"LN", [](double a, double) { return std::log(a); }},
        {"LOG", [](double a, double) { return std::log10(a); }},
        {"POW10", [](double a, double) { return std::pow(10.0, a); }},
        {"SIn", [](double a, double) { return std::sin(a); }},
        {"COS", [](double a, double) { return std::cos(a); }},
        {"ATan", [](double a, double b) { return std::atan2(a, b) * kDeg; }},
        {"Floor", [](double a, double) { return std::trunc(a); }},
        {"RECip", [](double a, double) { return 1 / a; }},
        {"SEt", [](double, double b) { return b; }},
    };
    return cases;
}

class SopOps : public gridfix::SurfaceTest {
protected:
    static SurfaceRecord* Named(const char* name) {
        SurfaceRecord* r = NewSurfaceRecord();
        SetStringField(&r->Name, name);
        InsertSurface(r, false);
        return r;
    }
    // A and B: 5 x 5 lattices of spacing 2 with TINs.
    void MakeOperands() {
        a_ = NewSurfaceRecord();
        b_ = NewSurfaceRecord();
        ASSERT_EQ(LoadTin(gridfix::LatticeOf(5, 5, 2.0, ZA), a_), TIN_COMPLETE);
        ASSERT_EQ(LoadTin(gridfix::LatticeOf(5, 5, 2.0, ZB), b_), TIN_COMPLETE);
        SetStringField(&a_->Name, "A");
        SetStringField(&b_->Name, "B");
        InsertSurface(a_, false);
        InsertSurface(b_, false);
        CurrentSurface = &WorkingSurface;
    }
    // The working surface's z at each lattice point, by exact plan position.
    static std::vector<double> ResultAt(const std::vector<double>& plan) {
        std::vector<double> z;
        for (size_t k = 0; k < plan.size(); k += 3) {
            const int64_t i = FindPointIndex(&WorkingSurface, &plan[k]);
            z.push_back(i < 0 ? NAN : WorkingSurface.Points[3 * i + 2]);
        }
        return z;
    }
    SurfaceRecord* a_ = nullptr;
    SurfaceRecord* b_ = nullptr;
};

int Row(const char* keyword) { return FindSopRow(keyword, false); }

}  // namespace

TEST_F(SopOps, TableIsWholeAndKeywordsAreUnique) {
    int rows = 0;
    while (SopOperatorTable[rows].keyword) ++rows;
    EXPECT_EQ(rows, SopRowCount);
    for (int r = 0; r < rows; ++r) EXPECT_EQ(FindSopRow(SopOperatorTable[r].keyword, true), r);
    EXPECT_EQ(FindSopRow("min", true), Row("MIn"));
    EXPECT_EQ(FindSopRow("mi", true), -1);
}

// Every operator, in process: A with the constant and A with B.
TEST_F(SopOps, EveryOperatorOnAConstantAndOnTwoSurfaces) {
    MakeOperands();
    const std::vector<double> plan = gridfix::LatticeOf(5, 5, 2.0, [](double, double) { return 0.0; });
    for (const OpCase& c : Cases()) {
        SCOPED_TRACE(c.keyword);
        const int row = Row(c.keyword);
        ASSERT_GE(row, 0);
        const bool oneSurface = SopOperatorTable[row].kind == 1;
        for (bool twoSurfaces : {false, true}) {
            RunSurfaceOp(row, "a", 0, twoSurfaces ? "b" : "", kConstant);
            const std::vector<double> got = ResultAt(plan);
            ASSERT_EQ(WorkingSurface.PCount, 25u);
            for (size_t k = 0; k < got.size(); ++k) {
                const double x = plan[3 * k], y = plan[3 * k + 1];
                const double b = twoSurfaces && !oneSurface ? ZB(x, y) : kConstant;
                EXPECT_NEAR(got[k], c.expect(ZA(x, y), b), 1e-12) << twoSurfaces << " at " << x << "," << y;
            }
            EXPECT_NE(WorkingSurface.TinRunEnds, nullptr);  // rebuilt, or A's TIN carried over
            ASSERT_NE(WorkingSurface.Desc, nullptr);
            const std::string desc = WorkingSurface.Desc;
            const std::string what = SopOperatorTable[row].description;
            EXPECT_EQ(desc, oneSurface ? what + " A" : "A " + what + (twoSurfaces ? " B" : " 0.3"));
        }
        EXPECT_EQ(CurrentSurface, &WorkingSurface);
        EXPECT_EQ(a_->PCount, 25u);  // the operands are unchanged
        EXPECT_EQ(b_->Points[2], ZB(0, 0));
    }
}

// The same operators through the loaded add-on: surfaces read from a file, LISP with a
// constant and with a second surface, and the command with a typed number.
TEST_F(SopOps, EveryOperatorFromLispAndTheCommandLine) {
    MakeOperands();
    const std::string file = std::string(HX_BINARY_DIR) + "/sop_ops_" + std::to_string(::getpid()) + ".omb";
    ASSERT_EQ(SaveOmbFile("*", file.c_str(), 0), 0);
    FreeAllSurfaces();
    Host::Reset();
    ASSERT_EQ(Host::LoadApplication(HX_BINARY_DIR "/out/libormesa.so"), RTNORM) << Host::Transcript();
    Host::Call("(OMI_SOP \"REAd\" \"" + file + "\" 0)");
    std::remove(file.c_str());
    const double x = 4, y = 2;
    char at[64];
    std::snprintf(at, sizeof at, "(SURFELEV %g %g \".\")", x, y);
    for (const OpCase& c : Cases()) {
        SCOPED_TRACE(c.keyword);
        const bool oneSurface = SopOperatorTable[Row(c.keyword)].kind == 1;
        const std::string kw = c.keyword;
        struct Way {
            std::string run;
            double b;
        } ways[] = {
            {"L(OMI_SOP \"" + kw + "\" \"a\" 0.3)", kConstant},
            {"L(OMI_SOP \"" + kw + "\" \"a\" \"b\")", oneSurface ? kConstant : ZB(x, y)},
            {"C" + kw, kConstant},
        };
        for (const Way& w : ways) {
            SCOPED_TRACE(w.run);
            // Each run is typed at "Command:" after something else was put into ".": the
            // user-break poll of the stand-in host answers 1 once its input has run out.
            std::vector<std::string> lines = {"(OMI_SOP \"SEt\" \".\" 99.0)"};
            if (w.run[0] == 'L') lines.push_back(w.run.substr(1));
            else lines.insert(lines.end(), {"SOP", w.run.substr(1), "A"});
            if (w.run[0] == 'C' && !oneSurface) lines.push_back("0.3");
            Host::Feed(lines);
            Host::RunUntilIdle();
            const std::string z = Host::Call(at);
            ASSERT_NE(z, "nil") << Host::Transcript();
            EXPECT_NEAR(std::stod(z), c.expect(ZA(x, y), w.b), 1e-4 * (1 + std::fabs(std::stod(z))));
        }
    }
    Host::Reset();
}

// A grid without a TIN minus itself: zero at every node, node by node; also as "." - ".".
TEST_F(SopOps, GridMinusItselfIsZero) {
    SurfaceRecord* g = Named("G");
    CurrentSurface = g;
    gridfix::MakeGrid(6, 4, 10, 20, 2.5, 1.5, [](double x, double y) { return x * 0.3 - y * y * 0.01 + 7; });
    g->Grid[3] = GridNull;
    UpdateSurfaceExtents(g);
    CurrentSurface = &WorkingSurface;
    RunSurfaceOp(Row("-"), "g", 0, "G", 0);
    for (int round = 0; round < 2; ++round) {
        ASSERT_NE(WorkingSurface.Grid, nullptr);
        EXPECT_EQ(WorkingSurface.CCount[0], 6);
        for (int k = 0; k < 7 * 5; ++k) {
            if (k == 3) EXPECT_TRUE(IsGridNull(WorkingSurface.Grid[k]));
            else EXPECT_EQ(WorkingSurface.Grid[k], 0.0f) << k;
        }
        // The working surface with itself: copied once, put back once.
        RunSurfaceOp(Row("-"), ".", 0, ".", 0);
    }
    EXPECT_EQ(g->Grid[0], static_cast<float>(10 * 0.3 - 0.04 * 100 + 7));
}

// A zero divisor leaves every value undefined: nothing results and "." is emptied.
TEST_F(SopOps, DivisionByZeroClearsTheWorkingSurface) {
    MakeOperands();
    RunSurfaceOp(Row("+"), "a", 0, "b", 0);
    ASSERT_NE(WorkingSurface.Points, nullptr);
    ApplySurfaceOp(4, 2, a_, nullptr, 1, 0.0);
    EXPECT_EQ(WorkingSurface.Points, nullptr);
    EXPECT_EQ(WorkingSurface.Grid, nullptr);
    EXPECT_NE(Host::Transcript().find(GetMsg(485) + 1), std::string::npos) << Host::Transcript();
}

// Value rules at their limits: the remainder and truncation beyond 32 bits, nulls, ties.
TEST_F(SopOps, ValueRulesAtTheirLimits) {
    const double null = static_cast<double>(GridNull);
    struct Case {
        int op, hasB;
        double a, b, want;
    } cases[] = {
        {5, 1, 1e12, 1e-3, 1e12 - std::trunc(1e12 / 1e-3) * 1e-3},
        {5, 1, -7.5, 2, -1.5},
        {12, 0, -2.5, 0, -2},
        {12, 0, 3e12 + 0.5, 0, 3e12},
        {11, 1, 1, 1, 45},
        {11, 0, 1, 0, 45},
        {11, 1, 0, 0, 0},
        {2, 0, 3, 0, -3},
        {6, 0, -1, 0, null},
        {7, 0, 101, 0, null},
        {8, 0, 0, 0, null},
        {13, 0, -1, 0, null},
        {14, 0, 31, 0, null},
        {27, 0, -0.0, 0, null},
    };
    for (const Case& c : cases) {
        double v[3] = {0, 0, 123};
        ASSERT_EQ(ApplyOpToValue(c.op, c.hasB, v, c.a, c.b), 0);
        EXPECT_NEAR(v[2], c.want, 1e-9 * (1 + std::fabs(c.want))) << c.op << " " << c.a << " " << c.b;
    }
    double v[3] = {0, 0, 123};
    EXPECT_EQ(ApplyOpToValue(4, 1, v, 5, -0.0), 0);
    EXPECT_EQ(v[2], 123);  // a zero divisor leaves z as it was
    EXPECT_EQ(ApplyOpToValue(5, 1, v, 5, 0.0), 0);
    EXPECT_EQ(v[2], 123);
    EXPECT_EQ(ApplyOpToValue(99, 1, v, 5, 1), -1);
}

// The slope grids against numpy.gradient on the same grid (central inside, one-sided at the
// edges); "DSLope" is the magnitude scaled by 180/pi.
TEST_F(SopOps, SlopeGridsMatchNumpyGradient) {
    if (std::system("/usr/bin/python3 -c 'import numpy' >/dev/null 2>&1") != 0) GTEST_SKIP() << "numpy absent";
    const int nx = 9, ny = 6;
    const double cx = 2.0, cy = 0.5;
    SurfaceRecord* g = Named("G");
    CurrentSurface = g;
    gridfix::MakeGrid(nx, ny, 0, 0, cx, cy, [](double x, double y) { return std::sin(x * 0.3) * 20 + y * y; });
    UpdateSurfaceExtents(g);
    std::string text = std::to_string(ny + 1) + "\n" + std::to_string(nx + 1) + "\n";
    for (int k = 0; k < (nx + 1) * (ny + 1); ++k) {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%.9g\n", g->Grid[k]);
        text += buffer;
    }
    const std::vector<double> np = gridfix::RunPython(
        "import sys, numpy as np\n"
        "v = np.loadtxt(sys.argv[1])\n"
        "z = v[2:].reshape(int(v[0]), int(v[1])).astype(np.float64)\n"
        "gy, gx = np.gradient(z, " + std::to_string(cy) + ", " + std::to_string(cx) + ")\n"
        "s = np.hypot(gx, gy)\n"
        "np.savetxt(sys.argv[2], np.concatenate([gx.ravel(), gy.ravel(), s.ravel(), (s * 180 / np.pi).ravel()]))\n",
        text);
    const size_t nodes = size_t(nx + 1) * (ny + 1);
    ASSERT_EQ(np.size(), 4 * nodes);
    const char* keywords[] = {"XSLope", "YSLope", "ASLope", "DSLope"};
    CurrentSurface = &WorkingSurface;
    for (int q = 0; q < 4; ++q) {
        SCOPED_TRACE(keywords[q]);
        RunSurfaceOp(Row(keywords[q]), "G", 0, nullptr, 0);
        ASSERT_NE(WorkingSurface.Grid, nullptr);
        for (size_t k = 0; k < nodes; ++k) EXPECT_NEAR(WorkingSurface.Grid[k], np[q * nodes + k], 1e-4) << k;
    }
    // A surface without a grid: message 556 and "." untouched.
    MakeOperands();
    RunSurfaceOp(Row("+"), "a", 0, "b", 0);
    const double* before = WorkingSurface.Points;
    RunSurfaceOp(Row("XSLope"), "a", 0, nullptr, 0);
    EXPECT_EQ(WorkingSurface.Points, before);
    EXPECT_NE(Host::Transcript().find(GetMsg(556) + 1), std::string::npos);
}
