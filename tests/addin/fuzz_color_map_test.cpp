// Colour-map files under damage: every read ends without fault, and every entry of the map
// is a host colour (1 to 255) whatever the file holds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_mutations.h"
#include "host/hst.h"
#include "hxad_test.h"
#include "ormesa/color_map.h"
#include "ormesa/messages.h"
#include "ormesa/options.h"

namespace {

TEST(FuzzColorMap, DamagedFilesGiveHostColors) {
    hxtest::Host::Reset();
    ASSERT_EQ(LoadMessageFile(HX_BINARY_DIR "/out/msgfile.olb"), 1);
    std::string many;
    // A full-size map as third seed, counting down from 255, with a carriage return and line feed
    // after each multiple of 16 and blanks elsewhere.
    for (int k = 255; k >= 1; --k) many += std::to_string(k) + (k % 16 ? " " : "\r\n");
    const std::vector<std::string> variants =
        fuzz::Variants({"1 2 3\n250\n0 7\n", "9,8;7\n  300 -4 12.5\n", many}, 150);
    // The process id keeps test runs going on side by side from overwriting each other's file.
    const std::string path = std::string(HX_BINARY_DIR) + "/fuzz_map_" + std::to_string(::getpid()) + ".cls";
    ResetOptions();
    std::snprintf(cmapfile, sizeof cmapfile, "%s", path.c_str());
    // snprintf cuts a path that does not fit, and the loads below would then look for a different
    // file.
    ASSERT_STREQ(cmapfile, path.c_str()) << "build folder path too long for the option";
    for (const std::string& v : variants) {
        std::ofstream(path, std::ios::binary) << v;
        // Zero is not a host colour, so an entry the load leaves untouched fails the check below
        // instead of passing with the previous variant's value.
        std::fill(std::begin(ColorRemap), std::end(ColorRemap), 0);
        ASSERT_EQ(LoadColorMap(), RTNORM);
        for (int k = 0; k < ColorCount; ++k) ASSERT_NE(ColorRemap[k], 0) << "entry " << k << " of:\n" << v;
    }
    std::remove(path.c_str());
    ResetOptions();
    FreeMessages();
    hxtest::Host::Reset();
}

}  // namespace
