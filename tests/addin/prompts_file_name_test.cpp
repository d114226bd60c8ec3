// The file-name prompt on the command line and through the host's file dialog, including
// names that do not fit the caller's buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hxad_test.h"
#include "ormesa/dialogs.h"
#include "ormesa/filename.h"
#include "ormesa/messages.h"

namespace {

// A name buffer is loaded with the current name, one reply is scripted, and both the return value
// and the buffer are checked after the prompt. DialogsOn decides whether GetFileName reads the
// reply from the command line or from the file dialog, so it is set before each call and cleared
// in the teardown because it is global. The last test calls the dialog function directly with a
// much smaller buffer.
struct FileNameFixture : ::testing::Test {
    void SetUp() override {
        hxtest::Host::Reset();
        LoadMessageFile((std::string(HX_BINARY_DIR) + "/out/msgfile.olb").c_str());
    }
    void TearDown() override { DialogsOn = 0; }
};

// The chosen name is the buffer after the call, on failure too: in every row with result -1 it
// equals the current name. A null ext differs from an empty one, which still adds the dot.
struct Case {
    const char* name;
    int dialogs;
    const char* current;
    const char* ext;
    std::string answer;
    int result;
    std::string chosen;
};

}  // namespace

TEST_F(FileNameFixture, Answers) {
    const std::string longName(140, 'a');
    // The command-line row that is too long has 128 letters plus ".dat", 132 characters in all, so
    // the added extension counts towards the limit.
    const Case cases[] = {
        {"extension added", 0, "", "dat", "survey", 0, "survey.dat"},
        {"typed extension kept", 0, "", "dat", "survey.txt", 0, "survey.txt"},
        {"a dot in a folder is no extension", 0, "", "dat", "../dir.v2/survey", 0, "../dir.v2/survey.dat"},
        {"a dot in the file part is one", 0, "", "dat", "../dir.v2/survey.v1", 0, "../dir.v2/survey.v1"},
        {"empty ext gives a lone dot", 0, "", "", "survey", 0, "survey."},
        {"no ext: as typed", 0, "", nullptr, "survey", 0, "survey"},
        {"Enter takes the current", 0, "old.om", "om", "", 0, "old.om"},
        {"Enter without a current name", 0, "", "dat", "", -1, ""},
        {"cancelled", 0, "keep", "dat", "^C", -1, "keep"},
        {"too long with the extension", 0, "keep", "dat", std::string(128, 'b'), -1, "keep"},
        {"dialog name", 1, "", "om", "site.om", 0, "site.om"},
        {"dialog default", 1, "old.om", "om", "", 0, "old.om"},
        {"dialog cancelled", 1, "keep", "om", "^C", -1, "keep"},
        {"dialog result not a name", 1, "keep", "om", "~", -1, "keep"},
        {"dialog name too long", 1, "keep", "om", longName, -1, "keep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hxtest::Host::Reset();
        DialogsOn = c.dialogs;
        char name[FileNameSize];
        // The buffer is both input and output: it supplies the default and receives the answer, so
        // it must be loaded afresh for each case.
        std::snprintf(name, sizeof name, "%s", c.current);
        hxtest::Host::Feed({c.answer});
        EXPECT_EQ(GetFileName(name, c.ext, "Points file", 0), c.result);
        EXPECT_EQ(std::string(name), c.chosen);
    }
}

TEST_F(FileNameFixture, MessagesAndDialogArguments) {
    char name[FileNameSize] = "";
    hxtest::Host::Feed({""});
    EXPECT_EQ(GetFileName(name, "dat", "Points", 0), -1);
    EXPECT_NE(hxtest::Host::Transcript().find(GetMsg(404)), std::string::npos);

    DialogsOn = 1;
    std::snprintf(name, sizeof name, "old.om");
    hxtest::Host::Feed({"new"});
    EXPECT_EQ(GetFileName(name, "om", "Read points", 5), 0);
    const auto filed = hxtest::Host::RecordsOf("filed");
    // Calling back() on an empty list is undefined, so the test stops here if nothing was
    // recorded.
    ASSERT_FALSE(filed.empty());
    // The recorded default is the buffer's content when the dialog opened, before the reply was
    // stored.
    EXPECT_EQ(filed.back(), "Read points default \"old.om\" ext \"om\" flags 5");
}

// "short.txt" needs 10 of the 16 bytes with its terminator. The second name has 33 characters, so
// it returns 1 and the earlier name stays.
TEST_F(FileNameFixture, FileBoxIsBounded) {
    char buffer[16] = "unchanged";
    hxtest::Host::Feed({"short.txt"});
    EXPECT_EQ(host_file_box("Text file", "", "txt", 4, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "short.txt");
    hxtest::Host::Feed({"a_name_longer_than_the_buffer.txt"});
    EXPECT_EQ(host_file_box("Text file", "", "txt", 4, buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "short.txt");
    // Here the call returns 0 yet stores nothing, so 0 alone does not prove that a name arrived.
    // GetFileName turns the same reply into -1.
    hxtest::Host::Feed({"~"});
    EXPECT_EQ(host_file_box("Text file", "", "txt", 4, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "short.txt");
    hxtest::Host::Feed({"^C"});
    EXPECT_EQ(host_file_box("Text file", "", "txt", 4, buffer, sizeof buffer), 1);
}
