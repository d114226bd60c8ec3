// Start-up of the add-on when the host finds no message file: the system message box, the
// line of the loader, and nothing left behind (no registration, EXIT untouched, no symbol).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/hst.h"
#include "hxad_test.h"

using hxtest::Host;

namespace {

TEST(LifeCycleStartUp, MissingMessageFileRegistersNothing) {
    Host::Reset();
    EXPECT_NE(Host::LoadApplication(HX_BINARY_DIR "/out/libormesa.so"), RTNORM);
    std::vector<std::string> boxes = Host::RecordsOf("msgbox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("\"Error: Unable to locate message file.\"", 0), 0u) << boxes[0];
    EXPECT_NE(boxes[0].find("style 16"), std::string::npos) << boxes[0];
    EXPECT_NE(Host::Transcript().find("\nUnable to find file \"msgfile.olb\"."), std::string::npos);
    EXPECT_TRUE(Host::Registrations().empty());
    EXPECT_TRUE(Host::RecordsOf("register").empty());
    EXPECT_TRUE(Host::RecordsOf("delcmd").empty());
    EXPECT_EQ(Host::Call("(progn ormesa)"), "nil");
    Host::Reset();
}

}  // namespace
