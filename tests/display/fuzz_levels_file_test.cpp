// Contour levels files under damage, plain and with level and colour pairs, for grid runs
// that take their interval from the file and for TIN runs: every read ends without fault,
// traces only levels within the run's range, sets only host colours, and an interval taken
// from a damaged file is either usable or refused by the interval check; the levels announced
// to the tracer before the first are the levels it then traces.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "../addin/fuzz_mutations.h"
#include "hxad_test.h"
#include "ormesa/contours.h"
#include "ormesa/messages.h"
#include "ormesa/options.h"

namespace {

std::vector<double> Traced, Planned;

void Trace() { Traced.push_back(Contours.ContourLevel); }
bool Plan(const std::vector<double>& levels) {
    Planned = levels;
    return true;
}

TEST(FuzzLevelsFile, DamagedFilesReadSafely) {
    hxtest::Host::Reset();
    ASSERT_EQ(LoadMessageFile(HX_BINARY_DIR "/out/msgfile.olb"), 1);
    const std::string pairs = GetMsg(470);
    const std::vector<std::string> variants = fuzz::Variants(
        {"10\n20.5\n-3\n1e1\n", pairs + "\n10 3\n20 7\n30 300\n", "0 5 10 15 20 25 30 35 40\n"}, 150);
    char cwd[4096] = "";
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(HX_BINARY_DIR), 0);
    const std::string name = "fuzz_levels_" + std::to_string(::getpid()) + ".txt";
    for (size_t k = 0; k < variants.size(); ++k) {
        ResetOptions();
        color = 1;
        std::snprintf(elevfile, sizeof elevfile, "%s", name.c_str());
        std::ofstream(name, std::ios::binary) << variants[k];
        ContourLevelRun run{Trace, k % 2 ? Plan : nullptr, -5, 30};
        run.gridRun = k % 2 == 0;
        Contours.CloseContours = k % 4 == 0;
        Contours.ContourColorIndex = 1;
        Traced.clear();
        Planned.clear();
        ASSERT_TRUE(LevelsFromFile(run));
        if (run.plan) {
            EXPECT_EQ(Planned, Traced) << "the levels announced are the levels traced";
        }
        for (double level : Traced) {
            EXPECT_TRUE(level >= -5 && level <= 30) << level << " from:\n" << variants[k];
        }
        EXPECT_GE(Contours.ContourColorIndex, 1);
        EXPECT_LE(Contours.ContourColorIndex, 255);
        double used = 0;
        if (ContourInterval(-5, 30, &used)) {
            EXPECT_TRUE(used > 0 && std::isfinite(used));
        }
    }
    std::remove(name.c_str());
    ASSERT_EQ(::chdir(cwd), 0);
    ResetOptions();
    FreeMessages();
    hxtest::Host::Reset();
}

}  // namespace
