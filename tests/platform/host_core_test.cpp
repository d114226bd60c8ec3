// The stand-in host core: user breaks, variables, symbols, settings, the file search, the
// command interpreter and its log, script directives, and the small services.
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "host_fixture.h"

namespace fs = std::filesystem;

// The tests drive the host either by feeding script lines and running it until idle, or by calling
// hst_ functions directly with no command active, then check status codes, variables, records and
// the transcript. The host is one static object that keeps its state for the length of a test, so
// earlier writes, armed breaks and log entries still count further down. The fixture resets it
// between tests, which is why expected defaults do not depend on test order.
TEST_F(HostTest, ScriptedBreakFiresOnceAndIsClearedWhenCommandReturns) {
    LoadToy();
    // The break fires on the fifth poll of the first TOYLOOP, so toy_loop prints "polls 5". The
    // second TOYLOOP is the last line, which leaves the input empty while it runs.
    Host::Feed({"@break 5", "TOYLOOP", "TOYLOOP"});
    Host::RunUntilIdle();
    const std::string& t = Host::Transcript();
    // The offset makes the next search start at the first run's output, so the order of the two
    // runs is checked as well.
    size_t first = t.find("polls 5");
    ASSERT_NE(first, std::string::npos);
    // The second run had no break armed, but the input had ended: the break stays up.
    EXPECT_NE(t.find("polls 1", first), std::string::npos);
    EXPECT_EQ(hst_usrbrk(), 0);  // no command runs any more
}

TEST_F(HostTest, ArmedBreakNotFiredIsDroppedWhenCommandReturns) {
    LoadToy();
    // 5000 lies beyond the 1000 polls of toy_loop, so this break cannot fire during the run.
    Host::ArmBreak(5000);
    // A line must stay unread while the command runs: an ended input raises the break by itself,
    // and the loop would stop at its first poll instead of reaching 1000.
    Host::Feed({"TOYLOOP", "(toy_list)"});
    Host::Command("TOYLOOP");
    EXPECT_TRUE(Contains(Host::Transcript(), "polls 1000"));
    // The count starts at the next poll, so the second one answers 1. Had the earlier 5000
    // survived the command, it would have shown that a finished command leaves breaks behind.
    Host::ArmBreak(2);
    EXPECT_EQ(hst_usrbrk(), 0);
    EXPECT_EQ(hst_usrbrk(), 1);
    EXPECT_EQ(hst_usrbrk(), 0);  // once
}

namespace {

// n{} also clears rbnext, so the node is a complete chain of one. The value is narrowed to 16 bits
// and must lie between -32768 and 32767.
hst_resbuf Short(int v) {
    hst_resbuf n{};
    n.restype = RTSHORT;
    n.resval.rint = static_cast<int16_t>(v);
    return n;
}

hst_resbuf Real(double v) {
    hst_resbuf n{};
    n.restype = RTREAL;
    n.resval.rreal = v;
    return n;
}

}  // namespace

TEST_F(HostTest, VariablesCheckTypeRangeAndReadOnly) {
    struct {
        const char* name;
        hst_resbuf value;
        int status;
    } cases[] = {
        {"CECOLOR", Short(0), RTNORM},     {"CECOLOR", Short(256), RTNORM}, {"CECOLOR", Short(257), RTERROR},
        {"CECOLOR", Short(-1), RTERROR},   {"CECOLOR", Real(3), RTERROR},   {"TEXTSIZE", Real(0), RTNORM},
        {"TEXTSIZE", Real(-0.1), RTERROR}, {"TEXTSIZE", Short(2), RTNORM},  {"VIEWSIZE", Real(5), RTERROR},
        {"LUPREC", Short(9), RTERROR},     {"ELEVATION", Real(-3), RTNORM}, {"NOSUCHVAR", Short(1), RTERROR},
        {"DWGNAME", Short(1), RTERROR},    {"osmode", Short(512), RTNORM},
    };
    // The rows run in order on the same host, so each accepted value stays until a later row
    // replaces it.
    for (auto& c : cases) EXPECT_EQ(hst_setvar(c.name, &c.value), c.status) << c.name;
    // 256 was accepted; the later 257, -1 and real 3 were refused and left it alone.
    EXPECT_EQ(Host::Variable("CECOLOR"), "256");
    // A short is accepted for a real variable and converted, hence "2.0" from the short 2. The
    // reverse, a real for CECOLOR, is refused.
    EXPECT_EQ(Host::Variable("TEXTSIZE"), "2.0");
    EXPECT_EQ(Host::Variable("OSMODE"), "512");
    EXPECT_TRUE(HasRecord("warning", "setvar VIEWSIZE refused (read-only)"));

    hst_resbuf text{};
    ASSERT_EQ(hst_getvar("CLAYER", &text), RTNORM);
    // Asserted rather than expected, because the next lines read rstring as a pointer and free it.
    // The caller owns the text that hst_getvar hands out.
    ASSERT_EQ(text.restype, RTSTR);
    EXPECT_STREQ(text.resval.rstring, "0");
    hst_strfree(text.resval.rstring);
    hst_resbuf dir{};
    ASSERT_EQ(hst_getvar("VIEWDIR", &dir), RTNORM);
    EXPECT_EQ(dir.restype, RT3DPOINT);
    EXPECT_EQ(dir.resval.rpoint[2], 1.0);
    EXPECT_EQ(Host::Call("(setvar \"CLAYER\" \"NOLAYER\")"), "nil");  // must name a layer
    EXPECT_EQ(Host::Call("(setvar \"TEXTSTYLE\" \"standard\")"), "\"standard\"");
    EXPECT_EQ(Host::Call("(setvar \"TEXTSTYLE\" \"NOSTYLE\")"), "nil");  // must name a style
    EXPECT_EQ(Host::Call("(setvar \"CECOLOR\" 300)"), "nil");  // refused from LISP too
    EXPECT_EQ(Host::Call("(setvar \"CECOLOR\" 3)"), "3");
}

// The directive gets past the read-only mark that stops hst_setvar on VIEWSIZE, but not past the
// range check.
TEST_F(HostTest, SetDirectiveWritesReadOnlyVariables) {
    Host::Feed({"@set UCSORG 1,2,3", "@set VIEWSIZE 12.5", "@set CECOLOR 999"});
    Host::RunUntilIdle();
    EXPECT_EQ(Host::Variable("UCSORG"), "(1.0 2.0 3.0)");
    EXPECT_EQ(Host::Variable("VIEWSIZE"), "12.5");
    // This is the fresh host's value, not one stored by another test.
    EXPECT_EQ(Host::Variable("CECOLOR"), "256");  // the range still holds
    EXPECT_TRUE(HasRecord("warning", "cannot set CECOLOR"));
}

TEST_F(HostTest, SymbolsAreSharedWithLisp) {
    hst_resbuf* value = nullptr;
    // An unset symbol gives an error and a null result, so callers must check the status before
    // reading the node.
    EXPECT_EQ(hst_getsym("kvcad", &value), RTERROR);
    EXPECT_EQ(value, nullptr);
    hst_resbuf one = Short(1);
    ASSERT_EQ(hst_putsym("ormesa", &one), RTNORM);
    EXPECT_EQ(Host::Call("(progn ormesa)"), "1");
    Host::Call("(setq kvcad 1)");
    // Set in lower case and read in capitals: symbol names compare without regard to case.
    ASSERT_EQ(hst_getsym("KVCAD", &value), RTNORM);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->restype, RTSHORT);
    EXPECT_EQ(value->resval.rint, 1);
}

TEST_F(HostTest, SettingsFromEnvDirective) {
    char buffer[260];
    Host::Feed({"@env HXADSYS /opt/hxad"});
    Host::RunUntilIdle();
    ASSERT_EQ(hst_fgetenv("HXADSYS", buffer), RTNORM);
    EXPECT_STREQ(buffer, "/opt/hxad");
    EXPECT_EQ(hst_fgetenv("HX_SURELY_UNSET_SETTING", buffer), RTERROR);
}

TEST_F(HostTest, FindFileAlongSearchPath) {
    // The process id keeps test runs going on at the same time out of each other's folders.
    fs::path root = fs::temp_directory_path() / ("hxfind_" + std::to_string(::getpid()));
    fs::create_directories(root / "support");
    fs::create_directories(root / "cwd");
    std::ofstream(root / "support" / "MsgFile.olb") << "x";
    std::ofstream(root / "support" / "libtxpane.so") << "x";
    std::ofstream(root / "cwd" / "here.txt") << "x";
    fs::path saved = fs::current_path();
    // The current folder belongs to the whole process, so it is saved above and must be put back
    // before the test ends.
    fs::current_path(root / "cwd");
    // The first folder does not exist; the search has to pass over it and go on to the second.
    Host::Feed({"@path " + (root / "nothing").string() + ";" + (root / "support").string()});
    Host::RunUntilIdle();
    char full[260];
    EXPECT_EQ(hst_findfile("msgfile.olb", full), RTNORM);  // case ignored
    EXPECT_EQ(fs::path(full), root / "support" / "MsgFile.olb");
    EXPECT_EQ(hst_findfile("txpane.dll", full), RTNORM);  // X.dll as libX.so
    EXPECT_EQ(fs::path(full), root / "support" / "libtxpane.so");
    EXPECT_EQ(hst_findfile("here.txt", full), RTNORM);  // as given, in the current folder
    EXPECT_EQ(hst_findfile("sub\\msgfile.olb", full), RTERROR);  // a folder part: no search
    EXPECT_EQ(hst_findfile("absent.olb", full), RTERROR);
    // Leave the folder before deleting it, or later tests would start in a current folder that is
    // gone.
    fs::current_path(saved);
    fs::remove_all(root);
}

TEST_F(HostTest, CommandInterpreterBuiltinsAndLog) {
    // The arguments are pairs of type and value, closed by 0 or RTNONE. Without the end marker the
    // call would read past its arguments.
    EXPECT_EQ(hst_command(RTSTR, ".EXPERT", RTSHORT, 5, 0), RTNORM);
    EXPECT_EQ(Host::Variable("EXPERT"), "5");
    EXPECT_EQ(hst_command(RTSTR, "._FILEDIA", RTSTR, "0", RTNONE), RTNORM);
    EXPECT_EQ(Host::Variable("FILEDIA"), "0");
    EXPECT_EQ(hst_command(RTSTR, ".NOSUCH", RTREAL, 1.5, 0), RTERROR);
    EXPECT_EQ(hst_command(RTNONE), RTNORM);  // the end marker alone
    // Strings are logged in quotes and numbers bare. The refused command and the empty call are
    // logged too, so the log shows what was asked, not what succeeded.
    EXPECT_EQ(Host::RecordsOf("command"),
              (std::vector<std::string>{"\".EXPERT\" 5", "\"._FILEDIA\" \"0\"", "\".NOSUCH\" 1.5", ""}));
    EXPECT_TRUE(HasRecord("warning", "unknown host command .NOSUCH"));
    Host::Call("(command \".EXPERT\" 2)");
    EXPECT_EQ(Host::Variable("EXPERT"), "2");
    EXPECT_EQ(hst_command(RTSTR, ".exit", 0), RTNORM);
    Host::Feed({"(toy_list)"});
    Host::RunUntilIdle();  // the host has been told to exit: nothing more is read
    // The single result is that of the command call above; a second would mean that the toy_list
    // line was read after the exit.
    EXPECT_TRUE(Host::LispResults().size() == 1);
}

TEST_F(HostTest, ExpectDirective) {
    // Each expectation is compared with the latest LISP result, (1 2). The first matches, the
    // second adds one failure, and the script still runs on to the echo.
    Host::Feed({"(list 1 2)", "@expect (1 2)", "@expect (3 4)", "# a comment", "@echo done"});
    Host::RunUntilIdle();
    EXPECT_EQ(Host::ExpectFailures(), 1);
    EXPECT_EQ(Host::LastLine(), "done");
}

TEST_F(HostTest, OutputRecords) {
    hst_alert("look");
    hst_fail("bad");
    hst_grtext("status");
    hst_printf("\n%s %d", "n", 3);
    EXPECT_TRUE(Contains(Host::Transcript(), "ALERT: look\nError: bad\nn 3"));
    EXPECT_EQ(Host::RecordsOf("grtext"), std::vector<std::string>{"status"});
}

TEST_F(HostTest, SmallServices) {
    char text[64];
    // Passing -1 for both mode and precision takes the current settings, which give four decimals
    // here.
    hst_rtos(3.14159, -1, -1, text);
    EXPECT_STREQ(text, "3.1416");
    hst_rtos(2, 2, 0, text);
    EXPECT_STREQ(text, "2");
    double o[3] = {0, 0, 0}, x[3] = {0, -1, 0};
    // From the origin to (0,-1) points straight down: 270 degrees, reported as a positive angle
    // and not as -90.
    EXPECT_DOUBLE_EQ(hst_angle(o, x), 1.5 * M_PI);
    double a1[3] = {0, 0, 0}, a2[3] = {2, 2, 2}, b1[3] = {2, 0, 0}, b2[3] = {0, 2, 2}, r[3];
    // The segments are two diagonals of a cube with side 2 and cross at its centre, (1,1,1).
    ASSERT_EQ(hst_inters(a1, a2, b1, b2, 1, r), RTNORM);
    EXPECT_DOUBLE_EQ(r[0], 1);
    EXPECT_DOUBLE_EQ(r[2], 1);
    double c1[3] = {3, 0, 0}, c2[3] = {3, 1, 0};  // meets a1-a2's line outside both segments
    double d1[3] = {0, 0, 0}, d2[3] = {1, 1, 0};
    // The lines y = x and x = 3 meet at (3,3,0), but the first segment ends at x = 1. With 1 the
    // point must lie on both segments; with 0 they are extended.
    EXPECT_EQ(hst_inters(d1, d2, c1, c2, 1, r), RTERROR);
    EXPECT_EQ(hst_inters(d1, d2, c1, c2, 0, r), RTNORM);
    EXPECT_DOUBLE_EQ(r[1], 3);
    double e1[3] = {0, 0, 1}, e2[3] = {1, 0, 1};  // skew to d1-d2
    EXPECT_EQ(hst_inters(d1, d2, e1, e2, 0, r), RTERROR);
    EXPECT_EQ(hst_inters(d1, d2, d1, d2, 0, r), RTERROR);  // parallel
    EXPECT_NE(hst_gethandle(), nullptr);
}

TEST_F(HostTest, LispDrawingBuiltinsUseTheDatabase) {
    double from[3] = {0, 0, 0}, to[3] = {3, 4, 0};
    // RTDXF0 stands for group code 0, since a plain 0 would end the list before its first item.
    hst_resbuf* line = hst_buildlist(RTDXF0, "LINE", 10, from, 11, to, 0);
    ASSERT_EQ(hst_entmake(line), RTNORM);
    // hst_entmake does not take over the chain, so the caller releases it.
    hst_relrb(line);
    std::string list = Host::Call("(entget (entlast))");
    EXPECT_TRUE(Contains(list, "(0 . \"LINE\")")) << list;
    EXPECT_TRUE(Contains(list, "(11 3.0 4.0 0.0)")) << list;
    EXPECT_EQ(Host::Call("(sslength (ssget \"X\"))"), "1");
    EXPECT_EQ(Host::Call("(car (entget (ssname (ssget \"X\" '((0 . \"LINE\"))) 0)))"), Host::Call("(car (entget (entlast)))"));
    EXPECT_EQ(Host::Call("(entnext (entlast))"), "nil");
    // Call returns the printed form, so the handle comes back ready to be pasted into the next
    // expression. nth counts from 0: this is the third item.
    std::string handle = Host::Call("(cdr (nth 2 (entget (entlast))))");
    EXPECT_EQ(Host::Call("(handent " + handle + ")"), Host::Call("(entlast)"));
}

TEST_F(HostTest, MessageBoxAnswersFromQueueElseDefaultButton) {
    Host::Feed({"@msgbox no", "@msgbox bogus"});
    Host::RunUntilIdle();
    // Joins the same queue behind the scripted "no". The bogus answer was only warned about and
    // takes no place in it.
    Host::QueueMessageBoxAnswer(2);
    EXPECT_EQ(hxcore::MessageBoxAnswer(4), 7);  // queued "no" first
    // A queued answer is returned as it is, even though a Yes/No box has no button numbered 2.
    EXPECT_EQ(hxcore::MessageBoxAnswer(4), 2);
    EXPECT_EQ(hxcore::MessageBoxAnswer(16), 1);     // OK with an error icon
    EXPECT_EQ(hxcore::MessageBoxAnswer(4), 6);      // Yes/No: Yes
    EXPECT_EQ(hxcore::MessageBoxAnswer(0x104), 7);  // Yes/No, second default: No
    EXPECT_TRUE(HasRecord("warning", "unknown message-box answer bogus"));
}
