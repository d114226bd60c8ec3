// Message files under damage: every load ends without fault or leak; a refused file leaves
// nothing loaded; every message of a loaded file is a text, and formatting it with arguments
// of any kind never hands printf a format that does not fit them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_mutations.h"
#include "hxad_test.h"
#include "ormesa/messages.h"

namespace {

TEST(FuzzMessages, DamagedFilesLoadSafely) {
    hxtest::Host::Reset();
    const std::vector<std::string> variants = fuzz::Variants(
        {"First\r\nvalue %s of %d\r\n# note\r\n\r\n%5.2f and %ld\\n\\t%%\r\n\x1A",
         "A\r\n  \r\n%s: %s is refused\r\nx\\\\y\\\r\n%*d %-10s\r\n", "%n%p%c\r\n%99999999d\r\n%.*s\r\n%"},
        150);
    const std::string path = std::string(HX_BINARY_DIR) + "/fuzz_msg_" + std::to_string(::getpid()) + ".olb";
    for (const std::string& v : variants) {
        std::ofstream(path, std::ios::binary) << v;
        if (LoadMessageFile(path.c_str()) != 1) {
            EXPECT_EQ(MessageCount(), 0) << v;
            EXPECT_STREQ(GetMsg(0), " ");
            continue;
        }
        for (int k = -1; k <= MessageCount(); ++k) {
            ASSERT_NE(GetMsg(k), nullptr);
            FormatMsg(k);
            FormatMsg(k, 7);
            FormatMsg(k, "text", 12345678901LL);
            FormatMsg(k, 2.5, "a", 3);
            PrintMsg(k, "b", "c");
        }
    }
    std::remove(path.c_str());
    FreeMessages();
    hxtest::Host::Reset();
}

}  // namespace
