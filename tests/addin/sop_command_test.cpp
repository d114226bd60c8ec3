// The surface-operation command: keyword lookup in both forms, operands that name no
// surface, unknown keywords, the working surface combined with itself, the union
// of two surfaces by `maxsop`, and the listing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../modelling/grid_fixture.h"
#include "host/hst.h"
#include "hxad_test.h"
#include "ormesa/messages.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/surface_ops.h"

namespace {

using gridfix::LoadTin;
using hxtest::Host;

class SopCommand : public gridfix::SurfaceTest {
protected:
    static SurfaceRecord* Make(const char* name, const std::vector<double>& pts) {
        SurfaceRecord* r = NewSurfaceRecord();
        EXPECT_EQ(LoadTin(pts, r), TIN_COMPLETE);
        SetStringField(&r->Name, name);
        InsertSurface(r, false);
        CurrentSurface = &WorkingSurface;
        return r;
    }
    static bool Said(int message) { return Host::Transcript().find(GetMsg(message) + 1) != std::string::npos; }
};

int Row(const char* keyword) { return FindSopRow(keyword, false); }

}  // namespace

// A second operand that names no surface ends the command with a message, before any
// computation (the arctangent would otherwise run with neither surface nor constant).
TEST_F(SopCommand, SecondOperandNamingNoSurface) {
    Make("A", gridfix::LatticeOf(3, 3, 1.0, [](double x, double) { return x + 1; }));
    RunSurfaceOp(Row("+"), "a", 0, "", 2.0);
    const double* before = WorkingSurface.Points;
    ASSERT_NE(before, nullptr);
    RunSurfaceOp(Row("ATan"), "a", 0, "NOSUCH", 0);
    EXPECT_TRUE(Said(406));
    EXPECT_EQ(WorkingSurface.Points, before);
    RunSurfaceOp(Row("*"), "a", 0, "NOSUCH", 0);
    EXPECT_TRUE(Said(479));
    RunSurfaceOp(Row("+"), "nowhere", 0, "a", 0);
    EXPECT_EQ(WorkingSurface.Points, before);
    // Asked for: an empty reply to "ATan" is the arctangent of A alone.
    Host::Feed({""});
    RunSurfaceOp(Row("ATan"), "a", 0, nullptr, 0);
    ASSERT_EQ(WorkingSurface.PCount, 9u);
    EXPECT_NEAR(WorkingSurface.Points[2], 45.0, 1e-12);  // z = 1 at the origin
}

// "." with "." reads the working surface twice and replaces it (copied and put back once).
TEST_F(SopCommand, WorkingSurfaceWithItself) {
    Make("A", gridfix::LatticeOf(4, 4, 1.0, [](double x, double y) { return x * y + 1; }));
    RunSurfaceOp(Row("+"), "a", 0, "", 1.0);
    RunSurfaceOp(Row("*"), ".", 0, ".", 0);
    ASSERT_EQ(WorkingSurface.PCount, 16u);
    for (uint32_t k = 0; k < 16; ++k) {
        const double* p = WorkingSurface.Points + 3 * k;
        EXPECT_DOUBLE_EQ(p[2], (p[0] * p[1] + 2) * (p[0] * p[1] + 2));
    }
    EXPECT_STREQ(WorkingSurface.Desc, ". * .");
}

// A's points inside B, and with `maxsop` on also B's points inside A.
TEST_F(SopCommand, MaxsopTakesTheUnion) {
    SurfaceRecord* a = Make("A", gridfix::LatticeOf(5, 5, 2.0, [](double, double) { return 1.0; }));
    Make("B", gridfix::LatticeOf(5, 5, 2.0, [](double x, double) { return x; }));
    // B's lattice shifted by one: 16 points of each lie inside the other.
    SurfaceRecord* b = FindSurface("B");
    for (uint32_t k = 0; k < b->PCount; ++k) b->Points[3 * k] += 1, b->Points[3 * k + 1] += 1;
    UpdateSurfaceExtents(b);
    CurrentSurface = b;
    ASSERT_EQ(BuildTin(), TIN_COMPLETE);
    CurrentSurface = &WorkingSurface;
    maxsop = 0;
    RunSurfaceOp(Row("+"), "a", 0, "b", 0);
    const uint32_t alone = WorkingSurface.PCount;
    maxsop = 1;
    RunSurfaceOp(Row("+"), "a", 0, "b", 0);
    EXPECT_EQ(alone, 16u);
    EXPECT_EQ(WorkingSurface.PCount, 32u);
    EXPECT_NE(WorkingSurface.TinRunEnds, nullptr);
    EXPECT_EQ(a->PCount, 25u);
}

// The LISP form: no keyword lists the keywords, no abbreviations, an unknown
// keyword is refused; the command takes the host's keyword rules.
TEST_F(SopCommand, KeywordsInBothForms) {
    ASSERT_EQ(Host::LoadApplication(HX_BINARY_DIR "/out/libormesa.so"), RTNORM) << Host::Transcript();
    Host::Call("(OMI_SOP)");
    EXPECT_NE(Host::Transcript().find("+ - * / % MIn MAx ABs"), std::string::npos) << Host::Transcript();
    EXPECT_NE(Host::Transcript().find("Offset ?"), std::string::npos);
    EXPECT_EQ(Host::Call("(OMI_SOP \"mi\" \".\" 1.0)"), "nil");
    EXPECT_TRUE(Said(402));
    const size_t before = Host::Transcript().size();
    EXPECT_EQ(Host::Call("(OMI_SOP \"Trends\" \".\" 1.0)"), "nil");
    EXPECT_NE(Host::Transcript().find(GetMsg(402) + 1, before), std::string::npos);
    Host::Feed({"SOP", "LIst", ""});
    Host::RunUntilIdle();
    EXPECT_NE(Host::Transcript().find(" [.              ]"), std::string::npos) << Host::Transcript();
    Host::Reset();
}
