// The standard boxes with dialogs on (scripted dialog events in the stand-in host) and off
// (command-line transcript), their answers, and the fall-backs when a box cannot be made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hxad_test.h"
#include "hxdialog_runs.h"
#include "ormesa/dialogs.h"
#include "ormesa/messages.h"
#include "ormesa/options.h"

using hxtest::Host;

namespace {

// Shared setup for tests of the standard boxes, which read global switches (DialogsOn, oem) and
// leave their traces in the host: a transcript, records and a list of dialog runs. Every test
// therefore starts and ends with a host reset. A test that wants real dialogs must call
// DialogsOnWithFiles before asking.
class DialogBoxes : public ::testing::Test {
protected:
    void SetUp() override {
        Host::Reset();
        ResetDialogState();
        oem = 0;
        // Many expected texts come from GetMsg, so a failed load ends the test here, before its
        // body runs.
        ASSERT_EQ(LoadMessageFile(HX_BINARY_DIR "/out/msgfile.olb"), 1);
    }
    void TearDown() override {
        UnloadDialogFiles();
        ResetDialogState();
        FreeMessages();
        Host::Reset();
    }
    // The files are loaded before the switch is set. A failed load leaves this helper early, with
    // DialogsOn as it was.
    void DialogsOnWithFiles() {
        ASSERT_TRUE(LoadDialogFiles());
        DialogsOn = 1;
    }
    // The value of a text tile as the last run of a dialog started with it.
    static std::string InitialText(const std::string& key, const std::string& tile) {
        // Walks backwards because one test may run the same dialog several times and the newest
        // run counts. The bracketed results keep a missing run or tile apart from a tile whose
        // value is empty.
        for (auto run = hxdialog::Runs().rbegin(); run != hxdialog::Runs().rend(); ++run) {
            if (run->key != key) continue;
            const hxdialog::TileState* t = hxdialog::FindTile(run->initial, tile);
            return t ? t->value : "(no tile)";
        }
        return "(no run)";
    }
    // The buffer holds 50 characters and the closing null. "go on?" has 6 characters, so it gets
    // (50 - 6) / 2 = 22 blanks on each side.
    static std::string Centred(const char* text) {
        char line[51];
        CenterText(line, text, 50);
        return line;
    }
};

// The Z at index 69 is the 70th character and marks the cut. The first search needs it to be
// followed directly by the line break and the second text; the other would match only if a 71st
// character were printed.
TEST_F(DialogBoxes, AlertOnTheCommandLineCutsAt70) {
    std::string hundred(100, 'a');
    hundred[69] = 'Z';
    AlertBox(hundred.c_str(), "second");
    const std::string& t = Host::Transcript();
    EXPECT_NE(t.find("\n" + hundred.substr(0, 70) + "\nsecond"), std::string::npos) << t;
    EXPECT_EQ(t.find(hundred.substr(0, 71)), std::string::npos);
}

// Tried with dialogs off and then on, because oem must silence both the transcript and the dialog.
TEST_F(DialogBoxes, AlertWithOemShowsNothing) {
    oem = 1;
    AlertBox("quiet", nullptr);
    DialogsOnWithFiles();
    AlertBox("quiet", nullptr);
    EXPECT_EQ(Host::Transcript().find("quiet"), std::string::npos);
    EXPECT_TRUE(hxdialog::Runs().empty());
}

TEST_F(DialogBoxes, AlertInItsDialogCentred) {
    DialogsOnWithFiles();
    Host::Feed({"press IDOK"});
    AlertBox("first line", nullptr);
    ASSERT_EQ(hxdialog::Runs().size(), 1u);
    EXPECT_EQ(hxdialog::Runs()[0].status, 1);
    EXPECT_EQ(InitialText("om_alert_box", "txt1"), Centred("first line"));
    // A null second text leaves its tile empty, not filled with 50 blanks.
    EXPECT_EQ(InitialText("om_alert_box", "txt2"), "");
}

TEST_F(DialogBoxes, AlertWithoutItsDialogUsesTheHostAlert) {
    DialogsOn = 1;  // on, but no file loaded
    AlertBox("lost", nullptr);
    // The host alert reports the missing dialog file, and that report is what the test looks for,
    // not the caller's text.
    std::vector<std::string> alerts = Host::RecordsOf("alert");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("Error! Perhaps file zuzer.dlg is missing."), std::string::npos);
}

TEST_F(DialogBoxes, AnswersOfTheQuestionBoxes) {
    DialogsOnWithFiles();
    struct Case {
        const char* name;
        std::vector<std::string> events;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        int (*ask)();
        int answer;
    };
    // For the two-way boxes 0 means go on and 1 means stop or skip. In the overwrite box a press
    // on a choice only selects it, the last selection wins, and IDOK confirms it. Running out of
    // events counts as closing the box, which gives the cautious answer: stop for abort, neither
    // for overwrite.
    const Case cases[] = {
        {"abort: OK goes on", {"press IDOK"}, [] { return AbortBox("go on?"); }, 0},
        {"abort: cancel stops", {"cancel"}, [] { return AbortBox("go on?"); }, 1},
        {"abort: end of input stops", {}, [] { return AbortBox("go on?"); }, 1},
        {"ok/skip: OK", {"press IDOK"}, [] { return OkSkipBox("a", "b"); }, 0},
        {"ok/skip: skip", {"press skip"}, [] { return OkSkipBox("a", "b"); }, 1},
        {"continue: cont", {"press cont"}, [] { return ContinueBox("a", "b"); }, 0},
        {"continue: skip", {"press skip"}, [] { return ContinueBox("a", "b"); }, 1},
        {"overwrite: default", {"press IDOK"}, [] { return OverwriteBox(nullptr); }, OVERWRITE_YES},
        {"overwrite: existing", {"press existing", "press IDOK"}, [] { return OverwriteBox(nullptr); },
         OVERWRITE_KEEP},
        {"overwrite: neither", {"press neither", "press IDOK"}, [] { return OverwriteBox(nullptr); },
         OVERWRITE_NEITHER},
        {"overwrite: back to over", {"press neither", "press over", "press IDOK"},
         [] { return OverwriteBox(nullptr); }, OVERWRITE_YES},
        {"overwrite: closed without OK", {}, [] { return OverwriteBox(nullptr); }, OVERWRITE_NEITHER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host::Feed(c.events);
        EXPECT_EQ(c.ask(), c.answer);
    }
    // The host is not reset between cases, so the runs of all boxes are still listed here.
    // abort_box ran three times, for example, and its last run is read.
    EXPECT_EQ(InitialText("abort_box", "txt1_abort_box"), Centred("go on?"));
    EXPECT_EQ(InitialText("continue_box", "txt2_ok_skip_box"), Centred("b"));
    // With a null text the overwrite box shows message 1164 as its question.
    EXPECT_EQ(InitialText("overwrite_box", "txt_over1"), Centred(GetMsg(1164)));
    // The over tile starts selected, which is why IDOK alone answered OVERWRITE_YES in the table.
    EXPECT_EQ(InitialText("overwrite_box", "over"), "1");
}

TEST_F(DialogBoxes, BoxesThatCannotBeMade) {
    // Dialogs off: no box can be made; the failure is reported on the command line.
    EXPECT_EQ(AbortBox("x"), 1);
    // Unlike the abort box, which answers stop when it cannot be shown, these two answer 0, so the
    // caller carries on.
    EXPECT_EQ(OkSkipBox("x", nullptr), 0);
    EXPECT_EQ(ContinueBox("x", nullptr), 0);
    EXPECT_NE(Host::Transcript().find(std::string("\n") + GetMsg(732) + "\n" + GetMsg(733)),
              std::string::npos);
    // Dialogs on without the files: the overwrite box answers "neither", never "overwrite".
    DialogsOn = 1;
    // DialogsOn must be set first: with dialogs off this box would ask its question on the command
    // line.
    EXPECT_EQ(OverwriteBox(nullptr), OVERWRITE_NEITHER);
}

TEST_F(DialogBoxes, OverwriteOnTheCommandLine) {
    // Answers may be a whole keyword or one letter, in either case. An empty answer takes the
    // default, overwrite, while a cancel means neither.
    const std::pair<const char*, int> cases[] = {
        {"Existing", OVERWRITE_KEEP}, {"o", OVERWRITE_YES}, {"", OVERWRITE_YES},
        {"N", OVERWRITE_NEITHER},     {"^C", OVERWRITE_NEITHER},
    };
    for (const auto& [answer, choice] : cases) {
        Host::Feed({answer});
        EXPECT_EQ(OverwriteBox(nullptr), choice) << answer;
    }
    EXPECT_TRUE(hxdialog::Runs().empty());
}

// Tile and message numbers do not advance in step: from txt10 to txt26 is 16 tiles, but 1223 to
// 1236 is only 13 messages. Each pair is therefore given outright instead of being worked out from
// an offset.
TEST_F(DialogBoxes, AboutBoxShowsTheCredits) {
    DialogsOnWithFiles();
    Host::Feed({"press IDOK"});
    AboutBox("Version line", nullptr);
    EXPECT_EQ(InitialText("om_about_box", "txt1"), Centred("Version line"));
    EXPECT_EQ(InitialText("om_about_box", "txt3"), Centred(GetMsg(905)));
    EXPECT_EQ(InitialText("om_about_box", "txt10"), Centred(GetMsg(1223)));
    EXPECT_EQ(InitialText("om_about_box", "txt26"), Centred(GetMsg(1236)));
    EXPECT_EQ(InitialText("om_about_box", "txt35"), Centred(GetMsg(1242)));
    EXPECT_EQ(InitialText("om_about_box", "txt44"), Centred(GetMsg(1247)));
}

// Loads twice and unloads twice, then counts the host's records: two files must give two loads and
// two unloads, not four of each.
TEST_F(DialogBoxes, OnlyLoadedFilesAreUnloaded) {
    ASSERT_TRUE(LoadDialogFiles());
    EXPECT_TRUE(DialogFileLoaded(0));
    EXPECT_TRUE(DialogFileLoaded(1));
    ASSERT_TRUE(LoadDialogFiles());  // loaded files are not loaded again
    UnloadDialogFiles();
    EXPECT_FALSE(DialogFileLoaded(0));
    EXPECT_FALSE(DialogFileLoaded(1));
    UnloadDialogFiles();  // nothing loaded: nothing unloaded
    int unloads = 0;
    // rfind with position 0 is a test for a prefix, so "load" below does not also count the
    // "unload" records.
    for (const std::string& t : Host::RecordsOf("dialog")) unloads += t.rfind("unload", 0) == 0;
    EXPECT_EQ(unloads, 2);
    int loads = 0;
    for (const std::string& t : Host::RecordsOf("dialog")) loads += t.rfind("load", 0) == 0;
    EXPECT_EQ(loads, 2);
}

}  // namespace
