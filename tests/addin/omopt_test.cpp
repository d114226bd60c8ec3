// The options command through the host with the add-on loaded: get, set from LISP (checked
// against the input bits), edit on the command line, reset, read, write and the listing.
#include <fstream>
#include <sstream>
#include <string>

#include "omopt_fixture.h"

using hxtest::Host;

namespace {

// The add-on is loaded with FILEDIA 0, the fixture's default, so a prompt for a file name is
// answered from the fed command-line input.
class Omopt : public LoadedAddin {
protected:
    // Gives the value as the host prints it, so the tests compare text: a real carries its ".0", a
    // string keeps its quotes and no value reads "nil".
    static std::string Get(const std::string& key) { return Host::Call("(OMI_OPT \"get\" \"" + key + "\")"); }
};

TEST_F(Omopt, GetGivesEachForm) {
    const struct { const char* key; const char* value; } cases[] = {
        {"interval", "0.0"}, {"LEVELS", "0"}, {"surfsort", "1"}, {"cellmin", "500.0"},
        {"torder", "(4 4)"}, {"targetpnt", "(1.0 1.0 0.0)"}, {"curname", "\"\""},
        {"window", "((0.0 0.0 0.0) (0.0 0.0 0.0))"}, {"nosuchkey", "nil"},
    };
    for (const auto& c : cases) EXPECT_EQ(Get(c.key), c.value) << c.key;
    EXPECT_EQ(Host::Call("(OMI_OPT \"get\")"), "nil");
}

TEST_F(Omopt, SetFromLisp) {
    Host::Call("(OMI_OPT \"cellcnt\" 100 50)");
    EXPECT_EQ(Get("cellcnt"), "(100 50)");
    // The keyword stands for the first part only; the second keeps the 50 set before.
    Host::Call("(OMI_OPT \"cellcnt\" \"Auto\")");
    EXPECT_EQ(Get("cellcnt"), "(0 50)");
    Host::Call("(OMI_OPT \"window\" \"mAx\")");
    EXPECT_EQ(Get("window"), "((0.0 0.0 0.0) (0.0 0.0 0.0))");
    Host::Call("(OMI_OPT \"cmethod\" \"grid\")");
    EXPECT_EQ(Get("cmethod"), "1");
    // The fraction is dropped, not rounded: 2500.9 reads back as 2500.0.
    Host::Call("(OMI_OPT \"cellmax\" 2500.9)");
    EXPECT_EQ(Get("cellmax"), "2500.0");
    // An integer is taken for a real option and reads back as a real.
    Host::Call("(OMI_OPT \"interval\" 2)");
    EXPECT_EQ(Get("interval"), "2.0");
    Host::Call("(OMI_OPT \"curname\" \"NOSUCH\")");  // copied, the current surface stays
    EXPECT_EQ(Get("curname"), "\"NOSUCH\"");
    Host::Call("(OMI_OPT \"flag\" 1)");  // no such key: nothing
}

TEST_F(Omopt, SetFromLispChecksTheValue) {
    Host::Call("(OMI_OPT \"surfsort\" -5)");  // a flag holds 0 or 1
    EXPECT_EQ(Get("surfsort"), "1");
    Host::Call("(OMI_OPT \"surfsort\" 0)");
    EXPECT_EQ(Get("surfsort"), "0");
    Host::Call("(OMI_OPT \"cellfac\" 0)");
    EXPECT_EQ(Get("cellfac"), "4.0");
    Host::Call("(OMI_OPT \"ncolcyc\" 0)");
    EXPECT_EQ(Get("ncolcyc"), "24");
    Host::Call("(OMI_OPT \"levels\" -2)");
    EXPECT_EQ(Get("levels"), "0");
    // The 5.0 would pass alone, but the pair is stored whole or not at all, so both parts stay
    // 0.0.
    Host::Call("(OMI_OPT \"cellsize\" 5.0 -1.0)");  // one refused part refuses the value
    EXPECT_EQ(Get("cellsize"), "(0.0 0.0)");
    EXPECT_NE(Host::Transcript().find("refused"), std::string::npos);
    Host::Call("(OMI_OPT \"levels\" \"Auto\")");
    EXPECT_EQ(Get("levels"), "0");
}

// Both files are written while levels is 12. The reset before each read puts it back to 0, so a 12
// afterwards can only have come from the file.
TEST_F(Omopt, ResetWriteAndRead) {
    Host::Call("(OMI_OPT \"levels\" 12)");
    Host::Call("(OMI_OPT \"write\" \"mine\")");
    Host::Call("(OMI_OPT \"write\")");
    Host::Call("(OMI_OPT \"reset\")");
    EXPECT_EQ(Get("levels"), "0");
    Host::Call("(OMI_OPT \"READ\" \"mine\")");
    EXPECT_EQ(Get("levels"), "12");
    Host::Call("(OMI_OPT \"reset\")");
    Host::Call("(OMI_OPT \"read\")");  // om.ocf on the search path
    EXPECT_EQ(Get("levels"), "12");
    Host::Call("(OMI_OPT \"reset\")");
    // The answer has to be queued before the call, because "?" makes the read ask for the file
    // name while it runs.
    Host::Feed({"mine.ocf"});
    Host::Call("(OMI_OPT \"read\" \"?\")");
    EXPECT_EQ(Get("levels"), "12");
    std::ifstream in(folder_ + "/mine.ocf");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("levels     = 12 "), std::string::npos);
}

TEST_F(Omopt, ListShowsEveryListedOption) {
    Host::Call("(OMI_OPT \"?\")");
    const std::string t = Host::Transcript();
    EXPECT_NE(t.find("Ormesa for Windows 5.1 Options"), std::string::npos);
    EXPECT_NE(t.find(std::string(62, '-')), std::string::npos);
    // Names are right-aligned in ten columns: "interval" gets two leading spaces, "autocycles"
    // fills the width. An interval of 0.0 is listed as Auto.
    EXPECT_NE(t.find("\n  interval = Auto                  "), std::string::npos) << t;
    EXPECT_NE(t.find("\nautocycles = 6 "), std::string::npos);
    EXPECT_EQ(t.find(" debug = "), std::string::npos);
    EXPECT_EQ(t.find(" oem = "), std::string::npos);
}

TEST_F(Omopt, EditOnTheCommandLine) {
    // An empty answer keeps the present value.
    Host::Feed({"OMOPT", "levels", ""});
    Host::RunUntilIdle();
    EXPECT_EQ(Get("levels"), "0");
    Host::Feed({"OMOPT", "levels", "7"});
    Host::RunUntilIdle();
    EXPECT_EQ(Get("levels"), "7");
    Host::Feed({"OMOPT", "levels", "Auto"});
    Host::RunUntilIdle();
    EXPECT_EQ(Get("levels"), "0");
    // An option of two parts asks twice, once for each number.
    Host::Feed({"OMOPT", "cellcnt", "20", "30"});
    Host::RunUntilIdle();
    EXPECT_EQ(Get("cellcnt"), "(20 30)");
    Host::Feed({"OMOPT", "surfsort", "No"});
    Host::RunUntilIdle();
    EXPECT_EQ(Get("surfsort"), "0");
    // Two runs of the command in one feed: the first sets a name, the second empties it with ".".
    Host::Feed({"OMOPT", "elevfile", "levels.txt", "OMOPT", "elevfile", "."});
    Host::RunUntilIdle();
    EXPECT_EQ(Get("elevfile"), "\"\"");
    Host::Feed({"OMOPT", "curname", "NOSUCH"});
    Host::RunUntilIdle();
    EXPECT_EQ(Get("curname"), "\"\"");  // unknown: emptied, the working surface current
}

TEST_F(Omopt, WindowEditCancelledKeepsTheWindow) {
    Host::Feed({"OMOPT", "window", "Yes", "1,1", "5,6"});
    Host::RunUntilIdle();
    EXPECT_EQ(Get("window"), "((1.0 1.0 0.0) (5.0 6.0 0.0))");
    // The input ends after "Yes", so the corner prompt gets no answer and the corners set above
    // must survive.
    Host::Feed({"OMOPT", "window", "Yes"});  // no corner given: cancelled
    Host::RunUntilIdle();
    EXPECT_EQ(Get("window"), "((1.0 1.0 0.0) (5.0 6.0 0.0))");
    // "Max" in place of the first corner puts both corners back to zero.
    Host::Feed({"OMOPT", "window", "Yes", "Max"});
    Host::RunUntilIdle();
    EXPECT_EQ(Get("window"), "((0.0 0.0 0.0) (0.0 0.0 0.0))");
}

}  // namespace
