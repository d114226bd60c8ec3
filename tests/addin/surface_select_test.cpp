// Making a surface current: by name, by prompt (Enter keeps the default), through the picker
// "surfbox" (with scripted dialog events), creation on demand, and the first-word helper.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "hxad_test.h"
#include "hxdialog_runs.h"
#include "surface_select_fixture.h"
#include "ormesa/dialogs.h"
#include "ormesa/messages.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/surface_select.h"

using hxtest::Host;

namespace {

// The tests check three things after each call: the return value (0 for success, -1 for failure or
// cancel), CurrentSurface and curname, the remembered name that serves as the default.
class SurfaceSelect : public SurfaceStoreTest {
protected:
    void SetUp() override {
        SurfaceStoreTest::SetUp();
        ResetDialogState();
        // A name left from an earlier test would become the default of the next prompt or nameless
        // call.
        curname[0] = '\0';
        // With 0 new surfaces go to the end of the list, which the expected orders rely on.
        surfsort = 0;
    }
    void TearDown() override {
        UnloadDialogFiles();
        ResetDialogState();
        SurfaceStoreTest::TearDown();
    }
    // The name is stored here as the tests write it, in capitals. The list takes over the record,
    // and the base fixture frees it with all surfaces.
    static SurfaceRecord* Make(const char* name) {
        SurfaceRecord* r = NewSurfaceRecord();
        SetStringField(&r->Name, name);
        InsertSurface(r, false);
        return r;
    }
    // Starts after WorkingSurface, so the working surface itself is not among the names.
    static std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (SurfaceRecord* r = WorkingSurface.Next; r && r->Name; r = r->Next)
            names.push_back(r->Name);
        return names;
    }
    // A failed ASSERT leaves only this helper, so DialogsOn then stays as it was and the test
    // carries on.
    void DialogsOnWithFiles() {
        ASSERT_TRUE(LoadDialogFiles());
        DialogsOn = 1;
    }
};

// The second argument 0 means no prompt, so no input is fed anywhere in this test.
TEST_F(SurfaceSelect, ByNameWithoutPrompting) {
    SurfaceRecord* hill = Make("HILL");
    SurfaceRecord* vale = Make("VALE");
    EXPECT_EQ(ResolveSurface("hill", 0), 0);  // any case finds the stored name
    EXPECT_EQ(CurrentSurface, hill);
    EXPECT_STREQ(curname, "HILL");
    EXPECT_EQ(ResolveSurface(nullptr, 0), 0);  // no name: curname
    EXPECT_EQ(CurrentSurface, hill);
    // The transcript's length is kept to prove that the failed lookup prints nothing.
    const size_t before = Host::Transcript().size();
    EXPECT_EQ(ResolveSurface("nowhere", 0), -1);  // unknown: nothing changes, nothing said
    EXPECT_EQ(CurrentSurface, hill);
    EXPECT_STREQ(curname, "HILL");
    EXPECT_EQ(Host::Transcript().size(), before);
    EXPECT_EQ(ResolveSurface("VALE", 0), 0);
    EXPECT_EQ(CurrentSurface, vale);
    EXPECT_EQ(ResolveSurface(".anything", 0), 0);  // a leading "." is the working surface
    EXPECT_EQ(CurrentSurface, &WorkingSurface);
    EXPECT_STREQ(curname, "");
    EXPECT_EQ(ResolveSurface(nullptr, 0), 0);  // empty curname: nothing changes
    EXPECT_EQ(CurrentSurface, &WorkingSurface);
}

// curname keeps a whole name: Enter and the name-less form find the same surface again, not
// another whose name is a prefix of it.
TEST_F(SurfaceSelect, LongNamesStayWholeInCurname) {
    const std::string longName = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234";  // 31 characters
    // This holds the first 25 characters and comes first in the list, so a shortened curname would
    // find it instead of the whole name.
    SurfaceRecord* prefix = Make(longName.substr(0, 25).c_str());
    SurfaceRecord* whole = Make(longName.c_str());
    ASSERT_EQ(ResolveSurface(longName.c_str(), 0), 0);
    EXPECT_EQ(CurrentSurface, whole);
    EXPECT_EQ(std::string(curname), longName);
    // Setting the pointer directly leaves curname alone, so the next call can get back to the long
    // name only through curname.
    CurrentSurface = prefix;
    EXPECT_EQ(ResolveSurface(nullptr, 0), 0);
    EXPECT_EQ(CurrentSurface, whole);
    Host::Feed({""});
    EXPECT_EQ(ResolveSurface(nullptr, 1), 0);
    EXPECT_EQ(CurrentSurface, whole);
}

TEST_F(SurfaceSelect, PromptDefaultsAndCancel) {
    SurfaceRecord* hill = Make("HILL");
    Host::Feed({""});
    EXPECT_EQ(ResolveSurface("HILL", 1), 0);  // the name is ignored; Enter with "" gives "."
    EXPECT_EQ(CurrentSurface, &WorkingSurface);
    Host::Feed({"hill"});
    EXPECT_EQ(ResolveSurface(nullptr, 1), 0);
    EXPECT_EQ(CurrentSurface, hill);
    Host::Feed({""});
    EXPECT_EQ(ResolveSurface(nullptr, 1), 0);  // Enter keeps HILL
    EXPECT_EQ(CurrentSurface, hill);
    EXPECT_NE(Host::Transcript().find("<HILL>"), std::string::npos) << Host::Transcript();
    // A typed name that no surface has fails like a cancel: HILL stays current and stays the
    // default.
    Host::Feed({"other"});
    EXPECT_EQ(ResolveSurface(nullptr, 1), -1);
    EXPECT_EQ(CurrentSurface, hill);
    EXPECT_EQ(ResolveSurface(nullptr, 1), -1);  // end of input cancels
    EXPECT_STREQ(curname, "HILL");
}

TEST_F(SurfaceSelect, PickerRowsAndAnswers) {
    Make("HILL");
    SurfaceRecord* vale = Make("VALE");
    DialogsOnWithFiles();
    // The first input answers the prompt and the rest are dialog events. Rows count from 0, with
    // "." as row 0, so row 2 is VALE.
    struct Case {
        std::vector<std::string> input;
        int result;
        SurfaceRecord* current;
    };
    const std::vector<Case> cases = {
        {{"?", "select pick_surf 2", "press IDOK"}, 0, vale},
        {{"surfaces?", "select pick_surf 0", "press IDOK"}, 0, &WorkingSurface},
        {{"?", "dclick pick_surf 2"}, 0, vale},
        {{"?", "select pick_surf 1", "press IDCANCEL"}, -1, vale},
    };
    // The cases build on each other: the last one cancels with row 1 selected, and VALE is still
    // current only because the case before it chose VALE.
    for (const Case& c : cases) {
        Host::Feed(c.input);
        EXPECT_EQ(ResolveSurface(nullptr, 1), c.result) << c.input[1];
        EXPECT_EQ(CurrentSurface, c.current) << c.input[1];
    }
    // The list holds "." and the names in list order; the current surface is selected.
    const hxdialog::DialogRun& last = hxdialog::Runs().back();
    EXPECT_EQ(last.key, "surfbox");
    const hxdialog::TileState* list = hxdialog::FindTile(last.initial, "pick_surf");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->rows, (std::vector<std::string>{".", "HILL", "VALE"}));
    // The last run opened with VALE current, so row 2 was selected before any event. The later
    // choice of row 1 does not show in the initial state.
    EXPECT_EQ(list->value, "2");
}

TEST_F(SurfaceSelect, PickerThatCannotBeShownAlerts) {
    Make("HILL");
    // The dialog files are not loaded in this test, so the "?" cannot open the picker: message 732
    // appears and the call fails.
    Host::Feed({"?"});
    EXPECT_EQ(ResolveSurface(nullptr, 1), -1);
    EXPECT_NE(Host::Transcript().find(GetMsg(732)), std::string::npos) << Host::Transcript();
    EXPECT_EQ(CurrentSurface, &WorkingSurface);
}

TEST_F(SurfaceSelect, CreateOnDemand) {
    Make("HILL");
    // No surface has this name, so an empty one is added. Its name is stored in capitals and it
    // has no points yet.
    EXPECT_EQ(ResolveOrCreateSurface("dem", 0), 0);
    ASSERT_NE(CurrentSurface->Name, nullptr);
    EXPECT_STREQ(CurrentSurface->Name, "DEM");
    EXPECT_EQ(CurrentSurface->Points, nullptr);
    EXPECT_EQ(Names(), (std::vector<std::string>{"HILL", "DEM"}));
    // From here a new surface is placed by name: APEX goes before HILL, while HILL and DEM keep
    // the order they already had.
    surfsort = 1;
    EXPECT_EQ(ResolveOrCreateSurface("apex", 0), 0);
    EXPECT_EQ(ResolveOrCreateSurface("hill", 0), 0);  // found, not created again
    EXPECT_EQ(Names(), (std::vector<std::string>{"APEX", "HILL", "DEM"}));
    EXPECT_STREQ(curname, "HILL");
    Host::Feed({""});
    EXPECT_EQ(ResolveOrCreateSurface(nullptr, 1), 0);  // Enter keeps the current one
    EXPECT_STREQ(CurrentSurface->Name, "HILL");
}

TEST_F(SurfaceSelect, EnterSelectsTheWholeDrawing) {
    // The same set serves both calls. The first finds nothing and returns 0; the second returns
    // the number of entities selected, and that set is freed at the end.
    hst_name set = {0, 0};
    Host::Feed({""});
    EXPECT_EQ(SelectEntitiesOrAll(set), 0);  // an empty drawing
    // Enter stands for the whole drawing, so with no entities a message takes the place of a
    // selection.
    const std::string said = Host::Transcript();
    EXPECT_NE(said.find("Oops! The drawing is empty. Nothing to select."), std::string::npos)
        << said;
    const double a[3] = {0, 0, 0}, b[3] = {10, 5, 0}, c[3] = {-3, 8, 1};
    MakeLine(a, b);
    MakeLine(b, c);
    Host::Feed({""});
    EXPECT_EQ(SelectEntitiesOrAll(set), 2);
    hst_ssfree(set);
}

// A plain TEST, since FirstWord works on its arguments alone and needs no host or surfaces. The
// result is the word's length plus 1, or 0 without a word; leading blanks are not counted, so "
// 12 34" gives 2 + 1 = 3. The length argument ends the text too: "abcdef" with 3 gives "abc" and
// 4.
TEST(SurfaceSelectWords, FirstWord) {
    struct Case {
        const char* text;
        int length;
        const char* word;
        int result;
    } cases[] = {
        {"  12 34", 7, "12", 3}, {"abc", 3, "abc", 4}, {"   ", 3, "", 0},
        {"abcdef", 3, "abc", 4}, {"", 0, "", 0},       {"\tx y", 4, "x", 2},
    };
    for (const Case& c : cases) {
        // The buffer starts with other text to show that it is emptied when there is no word.
        char out[256] = "junk";
        EXPECT_EQ(FirstWord(c.text, c.length, out), c.result) << c.text;
        EXPECT_STREQ(out, c.word) << c.text;
    }
}

}  // namespace
