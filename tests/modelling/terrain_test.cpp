// The synthetic terrain: the random generator against an independent python rendering of its
// arithmetic (32-bit wrap-around, truncating remainders) and a golden table; the terrain of a
// fixed seed point for point, its bounds, and its TIN and contours in the host.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "../addin/omopt_fixture.h"
#include "drawn_polylines.h"
#include "grid_fixture.h"
#include "host/hst.h"
#include "ormesa/args.h"
#include "ormesa/messages.h"
#include "hxad_test.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/terrain.h"
#include "ormesa/tin.h"

namespace {

using drawtest::DrawnPolylines;
using drawtest::Polyline;
using hxtest::Host;

// The generator written from its description: LCGs in int32 with wrap-around, C remainders.
const char* const kOracle = R"(
import sys
def wrap(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v & 0x80000000 else v
def rem(a, m):
    r = abs(a) % m
    return -r if a < 0 else r
class Gen:
    def __init__(self): self.init = False
    def step1(self): self.ix1 = rem(wrap(7141 * self.ix1 + 54773), 259200)
    def step2(self): self.ix2 = rem(wrap(84589 * self.ix2 + 45989), 217728)
    def step3(self): self.ix3 = rem(wrap(4561 * self.ix3 + 51349), 243000)
    def value(self): return (self.ix1 + self.ix2 * (1.0 / 217728)) * (1.0 / 259200)
    def initialise(self, s):
        self.ix1 = rem(wrap(54773 - s), 259200)
        self.step1(); self.ix2 = rem(self.ix1, 217728)
        self.step1(); self.ix3 = rem(self.ix1, 243000)
        self.r = []
        for _ in range(98):
            self.step1(); self.step2(); self.r.append(self.value())
        self.init = True
    def draw(self):
        if not self.init: self.initialise(1)
        self.step1(); self.step2(); self.step3()
        j = (97 * self.ix3) // 243000 + 1
        out = self.r[j]; self.r[j] = self.value()
        return out
out = []
for seed in [int(w) for w in open(sys.argv[1]).read().split()]:
    g = Gen()
    if seed != 0:
        g.initialise(-abs(seed)); g.draw()
    out += [g.draw() for _ in range(2000)]
open(sys.argv[2], "w").write("\n".join(repr(v) for v in out))
)";

std::vector<double> Draws(int32_t seed, int count) {
    ResetRandomGenerator();
    if (seed != 0) RandomSeed(seed);
    std::vector<double> v;
    for (int k = 0; k < count; ++k) v.push_back(RandomUniform());
    return v;
}

TEST(RandomGenerator, FollowsItsArithmetic) {
    // Golden: the first draws unseeded (seed 1 at the first draw) and after RandomSeed(5).
    const std::vector<double> unseeded = Draws(0, 3), five = Draws(5, 3);
    const double goldenUnseeded[] = {0.18747887770109925, 0.51312593702327536, 0.55337278009775248};
    const double goldenFive[] = {0.9903938889617514, 0.066306865339770413, 0.46176402841908082};
    for (int k = 0; k < 3; ++k) {
        EXPECT_DOUBLE_EQ(unseeded[k], goldenUnseeded[k]) << k;
        EXPECT_DOUBLE_EQ(five[k], goldenFive[k]) << k;
    }
    EXPECT_EQ(Draws(5, 200), Draws(-5, 200));
    EXPECT_NE(Draws(1, 5), Draws(0, 5));  // seeding with 1 is not the unseeded start
    // The wrap of the second generator gives draws a hair below 0 now and then, never 1.
    const std::vector<double> many = Draws(7, 200000);
    for (double u : many) {
        EXPECT_GT(u, -1.0 / 259200);
        EXPECT_LT(u, 1.0);
    }
    if (!gridfix::HaveScipy()) GTEST_SKIP() << "python3 absent";
    const int32_t seeds[] = {0, 1, 5, -5, 12345, 32767, -32768};
    std::ostringstream input;
    for (int32_t s : seeds) input << s << ' ';
    const std::vector<double> oracle = gridfix::RunPython(kOracle, input.str());
    ASSERT_EQ(oracle.size(), 2000u * 7) << "oracle failed";
    for (size_t k = 0; k < 7; ++k) {
        const std::vector<double> ours = Draws(seeds[k], 2000);
        for (size_t i = 0; i < 2000; ++i) ASSERT_DOUBLE_EQ(ours[i], oracle[k * 2000 + i]) << seeds[k] << " " << i;
    }
}

class Terrain : public gridfix::SurfaceTest {};

// FNV-1a over the bytes of the working surface's points.
uint64_t Checksum() {
    uint64_t h = 1469598103934665603ull;
    const auto* bytes = reinterpret_cast<const unsigned char*>(WorkingSurface.Points);
    for (size_t k = 0; k < size_t(WorkingSurface.PointCount) * 3 * sizeof(double); ++k) h = (h ^ bytes[k]) * 1099511628211ull;
    return h;
}

TEST_F(Terrain, FixedSeedGivesTheSameTerrain) {
    genseed = 5;
    const WindowRecord before = window;
    SyntheticTerrain(500);
    const SurfaceRecord& s = WorkingSurface;
    ASSERT_EQ(s.PointCount, 500u);
    EXPECT_EQ(s.PCount, s.PointCount);
    EXPECT_EQ(s.TinRunEnds, nullptr);
    EXPECT_EQ(s.Grid, nullptr);
    ASSERT_NE(s.Desc, nullptr);
    const std::string desc = s.Desc;
    const uint64_t first = Checksum();
    EXPECT_EQ(verbose, 1);
    EXPECT_EQ(gmethod, 1);
    EXPECT_EQ(window.mode, before.mode);
    EXPECT_EQ(color, 1);
    EXPECT_STREQ(howcolor, GetMsg(497));
    SyntheticTerrain(500);
    EXPECT_EQ(Checksum(), first);
    EXPECT_EQ(desc, WorkingSurface.Desc);
    EXPECT_EQ(first, 16114639722460970583ull);  // the golden checksum of seed 5
    // Every point lies inside the outer lines; the samples inside the area.
    for (uint32_t k = 0; k < s.PointCount; ++k) {
        const double* p = s.Points + 3 * size_t(k);
        for (int a = 0; a < 3; ++a) {
            EXPECT_GE(p[a], s.Pextents[a]);
            EXPECT_LE(p[a], s.Pextents[a + 3]);
        }
        EXPECT_GE(p[2], 100.0 - 1e-9 - 0.05 * 1100);
    }
    // Another seed gives another terrain; a count below 100 gives 100 points or more.
    genseed = 6;
    SyntheticTerrain(500);
    EXPECT_NE(Checksum(), first);
    SyntheticTerrain(10);
    EXPECT_GE(WorkingSurface.PointCount, 100u);
    EXPECT_EQ(BuildTin(), TIN_COMPLETE);
}

TEST_F(Terrain, ClockSeedsDiffer) {
    genseed = 0;
    SyntheticTerrain(200);
    const uint64_t first = Checksum();
    // The clock seed changes by 10 every second.
    ::sleep(1);
    SyntheticTerrain(200);
    EXPECT_NE(Checksum(), first);
}

// The commands in the host: typed and LISP forms, then the terrain's TIN and contours.
class TerrainCommand : public LoadedAddin {};

TEST_F(TerrainCommand, TypedAndLispForms) {
    Host::Call("(OMI_TGEN 300 5)");
    EXPECT_NE(Host::Transcript().find("Synthetic terrain made."), std::string::npos) << Host::Transcript();
    EXPECT_EQ(Host::Call("(OMI_GETSTAT \"PCount\")"), "300.0");
    size_t from = Host::Transcript().size();
    EXPECT_EQ(Host::Call("(OMI_TGEN)"), "nil");  // no count: the reader's message
    EXPECT_EQ(Host::Transcript().find("Synthetic terrain made.", from), std::string::npos);
    // Typed: 0 and negative counts are refused by the prompt.
    Host::Feed({"-5", "0", "250"});
    Host::Command("TGEN");
    EXPECT_NE(Host::Transcript().find("Synthetic terrain made.", from), std::string::npos) << Host::Transcript();
    EXPECT_EQ(Host::Call("(OMI_GETSTAT \"PCount\")"), "250.0");
    // The terrain's TIN and contours.
    Host::Call("(OMI_CONT 2 0 5.0)");
    const size_t polylines = DrawnPolylines().size();
    EXPECT_GT(polylines, 10u) << Host::Transcript();
    // A cancelled prompt changes nothing.
    from = Host::Transcript().size();
    Host::Command("TGEN");
    EXPECT_EQ(Host::Transcript().find("Synthetic terrain made.", from), std::string::npos);
    EXPECT_EQ(Host::Call("(OMI_GETSTAT \"PCount\")"), "250.0");
}

}  // namespace
