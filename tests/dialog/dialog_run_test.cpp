// Dialog runs of the headless dialog library on the toy dialog file: values, presses, rows,
// image picks, packets, disabled tiles, nested dialogs, records and errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_fixture.h"

namespace {

using hxdialog::FindTile;
using hxdialog::Runs;

// What the actions saw.
struct Seen {
    // The strings are copies, so an entry stays valid after the action that recorded it has
    // returned.
    DlgHandle dialog;
    std::string key, value;
    // In the expected packets only an image pick has a place: "pick plan 12 70" gives x 12 and y
    // 70, the others give 0 and 0.
    int reason, x, y;
};
// A global because the actions are free functions that receive nothing but the packet. It holds
// the calls in the order they happened, across nested dialogs too.
std::vector<Seen> seen;
// Set by ToyInit, so a test can check that the packets carry the handle of the dialog that was
// started.
DlgHandle toyDialog = 0;
// Set by SetUp before each test; StartInner needs it to make the inner dialog from the same file.
DlgFileHandle toyFile = 0;

void Remember(DlgPacket* p) { seen.push_back({p->dialog, p->key, p->value, p->reason, p->x, p->y}); }
// Mode 0 enables the tile. "later" starts disabled, so a press of it is refused until this action
// has run.
void EnableLater(DlgPacket* p) {
    Remember(p);
    Dlg_TileMode(p->dialog, "later", 0);
}
// The status 7 differs from the 0 of a cancel, so a run of this action would show in the returned
// status as well as in seen.
void FinishWithSeven(DlgPacket* p) {
    Remember(p);
    Dlg_DialogDone(p->dialog, 7);
}
void InnerInit(DlgHandle dialog) { Dlg_TileAction(dialog, "depth", Remember); }
// Dlg_DialogStart returns only when the inner dialog has ended, so the outer dialog waits inside
// this action while the inner one takes the input lines. A failed ASSERT leaves only this action,
// not the test.
void StartInner(DlgPacket* p) {
    Remember(p);
    DlgHandle inner = 0;
    ASSERT_EQ(Dlg_DialogNew("inner", toyFile, nullptr, &inner), 5100);
    int status = -1;
    ASSERT_EQ(Dlg_DialogStart(inner, &status, InnerInit), 5100);
    // Not a packet but an entry made here. It lands after everything the inner actions recorded,
    // which lets a test check both the order and the inner status.
    seen.push_back({inner, "inner status", std::to_string(status), 0, 0, 0});
}

// Fills the list, popup and images, binds the actions.
void ToyInit(DlgHandle dialog) {
    toyDialog = dialog;
    // Dlg_ListAdd names neither dialog nor tile: it adds to the list that Dlg_ListStart opened, up
    // to Dlg_ListEnd. Operation 3 fills the list with the rows that follow.
    Dlg_ListStart(dialog, "rows", 3, 0);
    for (const char* row : {"alpha", "beta", "gamma"}) Dlg_ListAdd(row);
    Dlg_ListEnd();
    Dlg_ListStart(dialog, "pop", 3, 0);
    Dlg_ListAdd("red");
    Dlg_ListAdd("green");
    Dlg_ListEnd();
    // The image calls work in the same way on the opened image. Each is kept as a line of text,
    // such as "fill 0 0 40 20 3", which the tests compare.
    Dlg_ImageStart(dialog, "swatch");
    Dlg_ImageFill(0, 0, 40, 20, 3);
    Dlg_ImageVector(0, 0, 40, 20, 7);
    Dlg_ImageEnd();
    // The radios m1 and m2 get no action of their own. Only their group "mode" is bound, and its
    // action serves "set m1 1" with a packet whose key is m1.
    for (const char* key : {"tog", "mode", "name", "rows", "pop", "plan", "level", "later"})
        Dlg_TileAction(dialog, key, Remember);
    Dlg_TileAction(dialog, "apply", EnableLater);
    Dlg_TileAction(dialog, "nest", StartInner);
    Dlg_TileAction(dialog, "IDCANCEL", FinishWithSeven);  // never runs: IDCANCEL runs nothing
}

class DialogRun : public ::testing::Test {
protected:
    // The reset comes first so that the runs, records and transcript start empty, and seen is
    // cleared by hand because it is this file's own global. If the load fails, gtest skips the
    // test body.
    void SetUp() override {
        dialogtest::ResetHost();
        seen.clear();
        ASSERT_EQ(Dlg_DialogLoad(HX_SOURCE_DIR "/tests/dialog/toy.dlg", &toyFile), 5100);
    }
    // Runs the toy dialog on the given events; returns the status.
    int Run(const std::vector<std::string>& events, DlgAction defaultAction = nullptr) {
        // The lines are queued before the start because Dlg_DialogStart reads them until the
        // dialog ends. If they run out first, the dialog is cancelled and the status is 0.
        dialogtest::Feed(events);
        DlgHandle dialog = 0;
        EXPECT_EQ(Dlg_DialogNewPositioned("toy", toyFile, defaultAction, 30, 40, &dialog), 5100);
        // Starts at -1 so that a status never written cannot pass for 0 (cancelled) or 1
        // (accepted).
        int status = -1;
        EXPECT_EQ(Dlg_DialogStart(dialog, &status, ToyInit), 5100);
        return status;
    }
};

// Nine events give eight packets: the closing "ok" ends the dialog with 1 and calls nothing, as
// IDOK has no action here and there is no default action.
TEST_F(DialogRun, EventsReachActionsWithTheirPackets) {
    int status = Run({"set name \"three four\"", "press tog", "select rows 0 2", "select pop 1",
                      "pick plan 12 70", "set m1 1", "dclick rows 1", "set level 9 3", "ok"});
    EXPECT_EQ(status, 1);
    struct Want {
        const char* key;
        const char* value;
        // The reason tells how the tile was used: 1 for a press or selection, 2 for the edit box,
        // 4 for a double click, and 3 for "set level 9 3".
        int reason, x, y;
    } const want[] = {
        {"name", "three four", 2, 0, 0}, {"tog", "1", 1, 0, 0},  {"rows", "0 2", 1, 0, 0},
        {"pop", "1", 1, 0, 0},           {"plan", "", 1, 12, 70}, {"m1", "m1", 1, 0, 0},
        {"rows", "1", 4, 0, 0},          {"level", "9", 3, 0, 0},
    };
    // Must be fatal, since the loop below indexes want by the size of seen.
    ASSERT_EQ(seen.size(), std::size(want));
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(want[i].key);
        EXPECT_EQ(seen[i].dialog, toyDialog);
        EXPECT_EQ(seen[i].key, want[i].key);
        EXPECT_EQ(seen[i].value, want[i].value);
        EXPECT_EQ(seen[i].reason, want[i].reason);
        EXPECT_EQ(seen[i].x, want[i].x);
        EXPECT_EQ(seen[i].y, want[i].y);
    }
    // The run's record: position, initial and final values, rows, image operations.
    ASSERT_EQ(Runs().size(), 1u);
    const hxdialog::DialogRun& run = Runs()[0];
    EXPECT_EQ(run.key, "toy");
    EXPECT_EQ(run.x, 30);
    EXPECT_EQ(run.y, 40);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(FindTile(run.initial, "name")->value, "one two");
    EXPECT_EQ(FindTile(run.initial, "mode")->value, "m2");
    EXPECT_EQ(FindTile(run.initial, "m2")->value, "1");
    EXPECT_EQ(FindTile(run.final, "name")->value, "three four");
    EXPECT_EQ(FindTile(run.final, "tog")->value, "1");
    // The double click on row 1 replaced the earlier selection "0 2".
    EXPECT_EQ(FindTile(run.final, "rows")->value, "1");
    // Setting m1 moved the group's value from m2 to m1 and switched m2 off, though no event named
    // "mode" or "m2".
    EXPECT_EQ(FindTile(run.final, "mode")->value, "m1");
    EXPECT_EQ(FindTile(run.final, "m2")->value, "0");
    EXPECT_EQ(FindTile(run.final, "rows")->rows, (std::vector<std::string>{"alpha", "beta", "gamma"}));
    EXPECT_EQ(FindTile(run.final, "swatch")->image,
              (std::vector<std::string>{"fill 0 0 40 20 3", "vector 0 0 40 20 7"}));
    // The log counts the closing "ok" too, hence nine entries against eight packets.
    EXPECT_EQ(run.events.size(), 9u);
    EXPECT_TRUE(dialogtest::HasRecord("dialog", "end toy status 1"));
}

// The first seven events are all refused, each for another reason, and reach no action. "press
// later" appears twice: refused at first, accepted once "press apply" has enabled the tile.
TEST_F(DialogRun, RefusedEventsRunNothing) {
    int status = Run({"press later", "select rows 0 1 9", "select pop 0 1", "pick plan 500 5",
                      "press caption", "press nosuch", "wave rows", "press apply", "press later",
                      "cancel"});
    EXPECT_EQ(status, 0);  // IDCANCEL ends with 0 without running its action
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].key, "apply");
    EXPECT_EQ(seen[1].key, "later");  // enabled by the action of "apply"
    const std::vector<std::string>& events = Runs()[0].events;
    const char* const refusals[] = {
        "refused press later (disabled)",         "refused select rows 0 1 9 (no row 9)",
        "refused select pop 0 1 (one row only)",  "refused pick plan 500 5 (outside the tile)",
        "refused press caption (not for a text)", "refused press nosuch (no such tile)",
        "refused wave rows (unknown event)",
    };
    // The refusals are the first seven entries of the log, in the order of the events, so the
    // index serves both lists.
    for (size_t i = 0; i < std::size(refusals); ++i) EXPECT_EQ(events[i], refusals[i]);
    EXPECT_TRUE(dialogtest::HasRecord("dialog", "toy: refused press later (disabled)"));
}

// The inner dialog takes the lines from "set depth 2" to the first "ok"; "press tog" and the
// second "ok" go to the outer one after StartInner returns.
TEST_F(DialogRun, NestedDialogReadsTheFollowingEvents) {
    int status = Run({"press nest", "set depth 2", "set name x", "ok", "press tog", "ok"});
    EXPECT_EQ(status, 1);
    // "set name x" reached the inner dialog, which has no tile "name": refused there.
    ASSERT_EQ(Runs().size(), 2u);
    // Runs are listed in the order they began: the outer dialog is entry 0 although the inner one
    // ended first.
    EXPECT_EQ(Runs()[1].key, "inner");
    EXPECT_EQ(Runs()[1].status, 1);
    EXPECT_EQ(FindTile(Runs()[1].final, "depth")->value, "2");
    EXPECT_EQ(Runs()[1].events[1], "refused set name x (no such tile)");
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].key, "nest");
    EXPECT_EQ(seen[1].key, "depth");
    EXPECT_EQ(seen[2].key, "inner status");
    EXPECT_EQ(seen[2].value, "1");
    EXPECT_EQ(seen[3].key, "tog");
    EXPECT_EQ(FindTile(Runs()[0].final, "tog")->value, "1");
}

// The lines run out inside the inner dialog, which is cancelled with 0. The outer dialog then
// resumes, finds no input either and is cancelled in turn, so both logs close with the same entry.
TEST_F(DialogRun, EndOfInputCancelsEveryRunningDialog) {
    int status = Run({"press nest", "set depth 5"});
    EXPECT_EQ(status, 0);
    ASSERT_EQ(Runs().size(), 2u);
    EXPECT_EQ(Runs()[1].status, 0);
    EXPECT_EQ(Runs()[1].events.back(), "end of input");
    EXPECT_EQ(Runs()[0].events.back(), "end of input");
}

TEST_F(DialogRun, DumpsShowTheRunningDialogs) {
    Run({"dump", "press nest", "@dump dialog", "ok", "ok"});
    const std::string transcript = dialogtest::TranscriptText();
    size_t first = transcript.find("[dialog toy at 30,40]");
    ASSERT_NE(first, std::string::npos);
    // "dump" ran before the nesting and shows the toy dialog once, so a second heading can only
    // come from "@dump dialog".
    size_t second = transcript.find("[dialog toy at 30,40]", first + 1);
    ASSERT_NE(second, std::string::npos);  // "@dump dialog" shows the caller and the nested one
    // Searching from the second heading proves that the caller is printed before the nested
    // dialog. The place 100,100 is what a dialog made without a position gets.
    EXPECT_NE(transcript.find("[dialog inner at 100,100]", second), std::string::npos);
    EXPECT_NE(transcript.find("list rows=\"\" rows=[alpha|beta|gamma]"), std::string::npos);
    EXPECT_NE(transcript.find("button later=\"\" disabled"), std::string::npos);
    EXPECT_NE(transcript.find("    vector 0 0 40 20 7"), std::string::npos);
}

TEST_F(DialogRun, DefaultActionServesTilesWithoutTheirOwn) {
    // Remember does not call Dlg_DialogDone, so pressing IDOK does not close the dialog once an
    // action serves it. The input then ends and the status is 0, whereas "ok" with no action at
    // all gives 1.
    int status = Run({"press later", "press IDOK"}, Remember);
    // "later" is disabled; IDOK without its own action falls to the default action.
    EXPECT_EQ(status, 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].key, "IDOK");
}

TEST_F(DialogRun, UnknownKeysAnswerErrorAndAreLogged) {
    DlgHandle dialog = 0;
    EXPECT_EQ(Dlg_DialogNew("nosuch", toyFile, nullptr, &dialog), -5001);
    EXPECT_TRUE(dialogtest::HasRecord("dialog", "error: Dlg_DialogNew: no dialog nosuch"));
    // The offset of 99 makes a handle that was not given out, so the file is refused although the
    // dialog key is right.
    EXPECT_EQ(Dlg_DialogNew("toy", toyFile + 99, nullptr, &dialog), -5001);
    // A valid dialog is needed from here on, so that each following error comes from the key, kind
    // or mode and not from the handle.
    ASSERT_EQ(Dlg_DialogNew("toy", toyFile, nullptr, &dialog), 5100);
    char buffer[8];
    EXPECT_EQ(Dlg_TileSet(dialog, "nosuch", "1"), -5001);
    EXPECT_EQ(Dlg_TileGet(dialog, "nosuch", buffer, 8), -5001);
    EXPECT_EQ(Dlg_TileAction(dialog, "nosuch", Remember), -5001);
    EXPECT_EQ(Dlg_TileMode(dialog, "nosuch", 1), -5001);
    EXPECT_EQ(Dlg_ListStart(dialog, "nosuch", 3, 0), -5001);
    EXPECT_EQ(Dlg_ImageStart(dialog, "nosuch"), -5001);
    EXPECT_TRUE(dialogtest::HasRecord("dialog", "error: Dlg_TileSet: no tile nosuch in toy"));
    EXPECT_EQ(Dlg_TileSet(dialog + 99, "name", "1"), -5001);
    // Wrong kinds and states.
    EXPECT_EQ(Dlg_ListStart(dialog, "name", 3, 0), -5001);
    EXPECT_EQ(Dlg_ImageStart(dialog, "rows"), -5001);
    // The failed Dlg_ListStart calls above left no list open, so there is nothing to add to. The
    // image call below fails for the same reason.
    EXPECT_EQ(Dlg_ListAdd("x"), -5001);
    EXPECT_EQ(Dlg_ImageVector(0, 0, 1, 1, 1), -5001);
    EXPECT_EQ(Dlg_TileMode(dialog, "name", 9), -5001);
    EXPECT_EQ(Dlg_DialogLoad("nosuch.dlg", &toyFile), -5001);
}

TEST_F(DialogRun, TilesListsAndImagesOutsideARun) {
    DlgHandle dialog = 0;
    ASSERT_EQ(Dlg_DialogNew("toy", toyFile, nullptr, &dialog), 5100);
    char buffer[5];
    // The size counts the terminating null: five bytes hold four characters of "one two", the
    // fourth being the blank.
    ASSERT_EQ(Dlg_TileGet(dialog, "name", buffer, sizeof buffer), 5100);
    EXPECT_STREQ(buffer, "one ");  // cut to the size
    // Radios and their group agree whichever is set.
    Dlg_TileSet(dialog, "m1", "1");
    ASSERT_EQ(Dlg_TileGet(dialog, "mode", buffer, sizeof buffer), 5100);
    EXPECT_STREQ(buffer, "m1");
    Dlg_TileSet(dialog, "mode", "m2");
    Dlg_TileGet(dialog, "m1", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "0");
    // Lists: fill, change a row, read the selection.
    Dlg_ListStart(dialog, "rows", 3, 0);
    for (const char* row : {"a", "b", "c", "d"}) Dlg_ListAdd(row);
    Dlg_ListEnd();
    // Operation 1 replaces rows starting at the given index: C goes to row 2 and D to row 3. A
    // third row would be row 4 of a list that ends at 3, so it is refused and the list does not
    // grow.
    ASSERT_EQ(Dlg_ListStart(dialog, "rows", 1, 2), 5100);
    Dlg_ListAdd("C");
    Dlg_ListAdd("D");
    EXPECT_EQ(Dlg_ListAdd("E"), -5001);  // no row 4
    Dlg_ListEnd();
    // Operation 2 appends, so "e" becomes row 4.
    Dlg_ListStart(dialog, "rows", 2, 0);
    Dlg_ListAdd("e");
    Dlg_ListEnd();
    Dlg_TileSet(dialog, "rows", "4 2 17");
    // Operation 12 walks the tile's selection with Dlg_ListGet, in the order written and not in
    // row order: "4 2 17" gives row 4, then row 2. Setting the value does not remove row 17; only
    // reading it fails.
    ASSERT_EQ(Dlg_ListStart(dialog, "rows", 12, 0), 5100);
    int index = -1;
    char text[32];
    ASSERT_EQ(Dlg_ListGet(&index, text, 32), 5100);
    EXPECT_EQ(index, 4);
    EXPECT_STREQ(text, "e");
    ASSERT_EQ(Dlg_ListGet(&index, text, 32), 5100);
    EXPECT_EQ(index, 2);
    EXPECT_STREQ(text, "C");
    EXPECT_EQ(Dlg_ListGet(&index, text, 32), -5001);  // row 17 does not exist
    Dlg_ListEnd();
    // Images: dimensions from the file, a whole-tile fill clears what was drawn.
    int w = 0, h = 0;
    ASSERT_EQ(Dlg_TileDimensions(dialog, "plan", &w, &h), 5100);
    EXPECT_EQ(w, 120);
    EXPECT_EQ(h, 80);
    Dlg_ImageStart(dialog, "plan");
    Dlg_ImageVector(1, 2, 3, 4, 5);
    Dlg_ImageFill(10, 10, 20, 20, 1);
    Dlg_ImageEnd();
    Dlg_ImageStart(dialog, "plan");
    // The fill covers the whole 120 by 80 tile, so the vector and the small fill before it are
    // dropped. The earlier fill from 10,10 covered only a part and would not have done so.
    Dlg_ImageFill(0, 0, 120, 80, -2);
    Dlg_ImageVector(5, 6, 7, 8, 2);
    Dlg_ImageEnd();
    // The dialog has to run once because the image operations and rows are read from the run's
    // final tile states. No init function is needed, as everything was filled beforehand.
    dialogtest::Feed({"ok"});
    int status = -1;
    ASSERT_EQ(Dlg_DialogStart(dialog, &status, nullptr), 5100);
    EXPECT_EQ(status, 1);
    const hxdialog::TileState* plan = FindTile(Runs()[0].final, "plan");
    EXPECT_EQ(plan->image, (std::vector<std::string>{"fill 0 0 120 80 -2", "vector 5 6 7 8 2"}));
    EXPECT_EQ(FindTile(Runs()[0].final, "rows")->rows,
              (std::vector<std::string>{"a", "b", "C", "D", "e"}));
    // The dialog is gone after its run.
    EXPECT_EQ(Dlg_TileSet(dialog, "name", "x"), -5001);
}

TEST_F(DialogRun, DonePositionedGivesThePosition) {
    DlgHandle dialog = 0;
    ASSERT_EQ(Dlg_DialogNew("inner", toyFile, nullptr, &dialog), 5100);
    int x = 0, y = 0;
    // Works on a dialog that was never started. x and y begin at 0, so the 100s must have been
    // written by the call.
    ASSERT_EQ(Dlg_DialogDonePositioned(dialog, 3, &x, &y), 5100);
    EXPECT_EQ(x, 100);  // the library's place for -1, -1
    EXPECT_EQ(y, 100);
}

// Each expected text begins with the line the fault is reported at: a duplicate key at its second
// appearance, a missing end at the last line read. The records pile up over the cases without a
// reset, which works because the expected texts all differ.
TEST(DialogFile, FaultsAreRefusedWithTheirLine) {
    dialogtest::ResetHost();
    struct Case {
        const char* text;
        const char* error;
    } const cases[] = {
        {"dialog a\n  wheel w\nend\n", "2: unknown tile type wheel"},
        {"dialog a\n  edit e\n  edit e\nend\n", "3: duplicate tile key e"},
        {"dialog a\n  edit e\n", "2: dialog a has no end"},
        {"edit e\n", "1: tile outside a dialog"},
        {"dialog a\n  image i size=0x3\nend\n", "2: bad size 0x3"},
        {"dialog a\n  edit e colour=2\nend\n", "2: unknown attribute colour"},
        {"dialog a\nend\ndialog a\nend\n", "3: duplicate dialog key a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string path = dialogtest::WriteTemp("bad.dlg", c.text);
        DlgFileHandle file = 0;
        EXPECT_EQ(Dlg_DialogLoad(path.c_str(), &file), -5001);
        EXPECT_TRUE(dialogtest::HasRecord("dialog", c.error));
    }
}

}  // namespace
