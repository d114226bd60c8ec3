// The HST input functions answering from script lines: value, Enter, cancel, keyword; the
// initget bits 1, 2 and 4; keyword abbreviations; end of input; replies cut to their buffers.
#include <cmath>
#include <cstdio>

#include "host_fixture.h"

namespace {

// A table pairs scripted lines with the status and value expected from one input function. Ask
// feeds the lines, sets the initget rules, calls the function the row names and turns its answer
// into text, so that numbers, points and keywords compare alike. The main test resets the host for
// each row, which keeps unread lines and leftover rules from reaching the next. The remaining
// tests cover what a single row cannot show, such as two calls in sequence, the transcript and
// event tracking.
struct InputCase {
    const char* function;  // int real dist angle point corner kword string string1
    int bits;
    const char* keywords;
    std::vector<std::string> lines;
    int status;
    std::string value;  // the value written ("" when none is expected)
};

// Four decimals make computed values such as pi/2 comparable as text.
std::string Fixed(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    return buf;
}

// Runs one input function on the case's lines: its status and the value it gave.
std::pair<int, std::string> Ask(const InputCase& c) {
    Host::Feed(c.lines);
    // This must come directly before the input call, since the rules serve only the next one.
    hst_initget(c.bits, c.keywords);
    std::string f = c.function, value;
    static const double base[3] = {1, 1, 1};
    int status = RTERROR;
    // Room for 131 characters and the closing zero, the length at which the host cuts replies.
    char reply[132] = "";
    if (f == "int") {
        int v = 0;
        status = hst_getint("\nInt: ", &v);
        value = std::to_string(v);
    } else if (f == "real" || f == "dist" || f == "distbase" || f == "angle") {
        double v = 0;
        status = f == "real"   ? hst_getreal("\nReal: ", &v)
                 : f == "dist" ? hst_getdist(nullptr, "\nDist: ", &v)
                 : f == "distbase" ? hst_getdist(base, "\nDist: ", &v)
                                   : hst_getangle(nullptr, "\nAngle: ", &v);
        value = Fixed(v);
    } else if (f == "point" || f == "corner") {
        double p[3] = {0, 0, 0};
        status = f == "point" ? hst_getpoint(nullptr, "\nPoint: ", p) : hst_getcorner(base, "\nCorner: ", p);
        value = Fixed(p[0]) + "," + Fixed(p[1]) + "," + Fixed(p[2]);
    } else if (f == "kword") {
        status = hst_getkword("\nKeyword: ", reply);
        value = reply;
    } else {
        // With 1 the whole line is the reply. With 0 leading blanks are skipped and the next blank
        // ends it, so "  hello world" gives "hello".
        status = hst_getstring(f == "string1", "\nText: ", reply);
        value = reply;
    }
    // A keyword typed at a number or point prompt comes back as a status only; its full spelling
    // has to be fetched separately and replaces the unused value.
    if (status == RTKWORD) {
        hst_getinput(reply);
        value = reply;
    }
    return {status, value};
}

// The capitals mark the shortest accepted abbreviation: "ti", "g", "tg" and "a" are enough, and
// longer beginnings such as "au" work too.
const char* const kTin = "TIn Grid TGrd Auto";

// A refused reply makes the function ask again, so such rows list further lines: "abc", "2.5" and
// "70000" are no 16-bit integers, and 7 answers. An empty list means that the input has ended,
// which cancels. Bits add up: 6 refuses both zero and negative values. Distances may be typed as
// two points (0,0 to 3,4 gives 5) or as one point measured from the base: (1,1,1) to (4,5,1) also
// gives 5. "@1,2" is added to the base, giving (2,3,1). Angles are typed in degrees and returned
// in radians.
const InputCase kCases[] = {
    {"int", 0, nullptr, {"12"}, RTNORM, "12"},
    {"int", 0, nullptr, {""}, RTNOINPUT, ""},
    {"int", 0, nullptr, {"^C"}, RTCAN, ""},
    {"int", 0, kTin, {"au"}, RTKWORD, "Auto"},
    {"int", 0, nullptr, {"abc", "2.5", "70000", "7"}, RTNORM, "7"},
    {"int", 1, nullptr, {"", "3"}, RTNORM, "3"},
    {"int", 2, nullptr, {"0", "4"}, RTNORM, "4"},
    {"int", 4, nullptr, {"-1", "0"}, RTNORM, "0"},
    {"int", 0, nullptr, {}, RTCAN, ""},
    {"real", 0, nullptr, {"2.5"}, RTNORM, "2.5000"},
    {"real", 0, nullptr, {""}, RTNOINPUT, ""},
    {"real", 0, nullptr, {"^C"}, RTCAN, ""},
    {"real", 0, kTin, {"TG"}, RTKWORD, "TGrd"},
    {"real", 6, nullptr, {"0", "-2", "1e-3"}, RTNORM, "0.0010"},
    {"dist", 0, nullptr, {"3"}, RTNORM, "3.0000"},
    {"dist", 0, nullptr, {"0,0 3,4"}, RTNORM, "5.0000"},
    {"dist", 0, nullptr, {"0,0", "0,2"}, RTNORM, "2.0000"},
    {"distbase", 0, nullptr, {"4,5,1"}, RTNORM, "5.0000"},
    {"dist", 0, nullptr, {""}, RTNOINPUT, ""},
    {"dist", 0, kTin, {"grid"}, RTKWORD, "Grid"},
    {"dist", 0, nullptr, {"^C"}, RTCAN, ""},
    {"angle", 0, nullptr, {"90"}, RTNORM, Fixed(M_PI / 2)},
    {"angle", 0, nullptr, {"0,0 -1,0"}, RTNORM, Fixed(M_PI)},
    {"angle", 0, nullptr, {""}, RTNOINPUT, ""},
    {"angle", 0, kTin, {"a"}, RTKWORD, "Auto"},
    {"angle", 0, nullptr, {"^C"}, RTCAN, ""},
    {"point", 0, nullptr, {"1,2"}, RTNORM, "1.0000,2.0000,0.0000"},
    {"point", 0, nullptr, {"1,2,3"}, RTNORM, "1.0000,2.0000,3.0000"},
    {"point", 0, nullptr, {"1", "1,2,3,4", "5,6"}, RTNORM, "5.0000,6.0000,0.0000"},
    {"point", 0, nullptr, {""}, RTNOINPUT, ""},
    {"point", 1, nullptr, {"", "^C"}, RTCAN, ""},
    {"point", 33, kTin, {"tin"}, RTKWORD, "TIn"},
    {"corner", 0, nullptr, {"@1,2"}, RTNORM, "2.0000,3.0000,1.0000"},
    {"corner", 0, nullptr, {""}, RTNOINPUT, ""},
    {"kword", 256, kTin, {"ti"}, RTNORM, "TIn"},
    {"kword", 0, kTin, {"t", "TGR"}, RTNORM, "TGrd"},  // "t" abbreviates neither TIn nor TGrd
    {"kword", 0, kTin, {"g"}, RTNORM, "Grid"},
    {"kword", 0, kTin, {"gridx", "AUTO"}, RTNORM, "Auto"},
    {"kword", 0, "Lines 3dFaces Polyface", {"3"}, RTNORM, "3dFaces"},
    {"kword", 0, "yes no", {"y", "yes"}, RTNORM, "yes"},  // no capitals: the whole word
    {"kword", 0, kTin, {""}, RTNOINPUT, ""},
    {"kword", 257, kTin, {"", "grid"}, RTNORM, "Grid"},
    {"kword", 0, kTin, {"^C"}, RTCAN, ""},
    {"string", 0, nullptr, {"  hello world"}, RTNORM, "hello"},
    {"string1", 0, nullptr, {"hello world"}, RTNORM, "hello world"},
    {"string", 0, nullptr, {""}, RTNORM, ""},
    {"string", 0, nullptr, {"^C"}, RTCAN, ""},
    {"string", 0, kTin, {"auto"}, RTNORM, "auto"},  // keywords do not apply to texts
};

}  // namespace

TEST_F(HostTest, InputFunctionsAnswerFromScriptLines) {
    for (const InputCase& c : kCases) {
        Host::Reset();
        auto [status, value] = Ask(c);
        // The guard matters for rows without lines, where lines[0] would not exist.
        std::string where = std::string(c.function) + " " + (c.lines.empty() ? "<end>" : c.lines[0]);
        EXPECT_EQ(status, c.status) << where;
        // After Enter or a cancel nothing is written, and Ask returns its own starting value, "0"
        // for an integer, which says nothing about the host.
        if (c.status == RTNORM || c.status == RTKWORD) {
            EXPECT_EQ(value, c.value) << where;
        }
    }
}

TEST_F(HostTest, InitgetRulesServeOneCallOnly) {
    Host::Feed({"", "5", ""});
    hst_initget(1, kTin);
    int v = 0;
    EXPECT_EQ(hst_getint("\nA: ", &v), RTNORM);  // the empty line was refused, then 5
    EXPECT_EQ(hst_getint("\nB: ", &v), RTNOINPUT);  // the rules are gone
}

TEST_F(HostTest, PromptsAndAnswersInTranscript) {
    Host::Feed({"abc", "4"});
    int v = 0;
    ASSERT_EQ(hst_getint("\nHow many: ", &v), RTNORM);
    // The reply is echoed after the prompt, and a refusal prints the reason and then the whole
    // prompt again.
    EXPECT_TRUE(Contains(Host::Transcript(), "\nHow many: abc\nAn integer between -32768 and 32767 is required.\nHow many: 4"));
}

TEST_F(HostTest, LongRepliesAreCutWithAWarning) {
    char reply[132];
    Host::Feed({std::string(200, 'x')});
    ASSERT_EQ(hst_getstring(1, "\nText: ", reply), RTNORM);
    EXPECT_EQ(std::string(reply), std::string(131, 'x'));
    EXPECT_TRUE(HasRecord("warning", "cut to 131"));
}

TEST_F(HostTest, EndOfInputCancelsPendingPromptInsideCommand) {
    LoadToy();
    // TOYASK is the only line, so the hst_getint inside toy_ask finds the input at its end. The
    // command still finishes and prints the cancel status.
    Host::Feed({"TOYASK"});
    Host::RunUntilIdle();
    EXPECT_TRUE(Contains(Host::Transcript(), "status -5002"));
}

TEST_F(HostTest, FileDialogLine) {
    struct {
        std::vector<std::string> lines;
        int status;
        std::string value;
    } cases[] = {{{"plan"}, RTNORM, "plan.dxf"},
                 {{""}, RTNORM, "site.dxf"},
                 {{"a.b\\c"}, RTNORM, "a.b\\c.dxf"},
                 {{"~"}, RTNORM, "1"},
                 {{}, RTCAN, ""}};
    for (const auto& c : cases) {
        Host::Reset();
        Host::Feed(c.lines);
        hst_resbuf node{};
        int status = hst_getfiled("Open", "site.dxf", "dxf", 0, &node);
        EXPECT_EQ(status, c.status);
        // Without RTNORM the node holds no answer to check or free.
        if (status != RTNORM) continue;
        // Only the text form owns memory, so only the other branch frees it.
        if (node.restype == RTSHORT) {
            EXPECT_EQ(std::to_string(node.resval.rint), c.value);
        } else {
            ASSERT_EQ(node.restype, RTSTR);
            EXPECT_EQ(std::string(node.resval.rstring), c.value);
            hst_strfree(node.resval.rstring);
        }
    }
}

TEST_F(HostTest, TrackingEvents) {
    // The junk line is passed over without an event, so three reads give move (5), key (2) and
    // pick (3). The fourth finds no input and is cancelled.
    Host::Feed({"move 1,2,3", "junk", "key q", "pick 4,5"});
    int type = 0;
    hst_resbuf node{};
    ASSERT_EQ(hst_grread(1, 0, &type, &node), RTNORM);
    EXPECT_EQ(type, 5);
    EXPECT_EQ(node.resval.rpoint[2], 3);
    ASSERT_EQ(hst_grread(1, 0, &type, &node), RTNORM);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(node.resval.rint, 'q');
    ASSERT_EQ(hst_grread(1, 0, &type, &node), RTNORM);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(hst_grread(1, 0, &type, &node), RTCAN);
}
