// The checked formatter of message texts: conversions matched against their arguments by
// count and kind; a mismatch leaves the text unformatted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ormesa/messages.h"

namespace {

// Each case gives a format, its arguments, the verdict and the resulting text. The formatter
// checks the arguments against the conversions before anything is printed, so a refused case
// expects its own format back unchanged. A separate test covers the counting of conversions
// without arguments.
struct FormatCase {
    const char* format;
    std::vector<MsgArg> args;
    bool ok;
    const char* out;
};

TEST(MessagesFormat, TableOfFormats) {
    const std::string two = "two";  // a MsgArg keeps a pointer to the text
    // A star takes an integer argument of its own: "[%*d]" with 4 and 1 prints 1 in four columns,
    // and a width of -3 aligns left in three. Surplus arguments are refused like missing ones, and
    // so are the widths 99999 and 100000, whether written in the format or passed for a star.
    const std::vector<FormatCase> cases = {
        {"plain", {}, true, "plain"},
        {"100%% done", {}, true, "100% done"},
        {"%d points", {42}, true, "42 points"},
        {"%ld of %5d", {7L, 3}, true, "7 of     3"},
        {"%-4d|", {5}, true, "5   |"},
        {"%x %o %u", {255, 8, 9u}, true, "ff 10 9"},
        {"%c%c", {'o', 'k'}, true, "ok"},
        {"%.3f", {2.0}, true, "2.000"},
        {"%8.2lf", {3.14159}, true, "    3.14"},
        {"%g", {5}, true, "5"},  // an integer may stand for a real
        {"%s and %s", {"one", two}, true, "one and two"},
        {"[%-6s]", {"ab"}, true, "[ab    ]"},
        {"[%6.2s]", {"abcd"}, true, "[    ab]"},
        {"[%*d]", {4, 1}, true, "[   1]"},
        {"[%.*s]", {2, "xyz"}, true, "[xy]"},
        {"[%*s]", {-3, "a"}, true, "[a  ]"},
        {"%s", {static_cast<const char*>(nullptr)}, true, "(null)"},
        // Mismatches: the text is given back unformatted.
        {"%d", {}, false, "%d"},
        {"%d", {1, 2}, false, "%d"},
        {"%d", {"text"}, false, "%d"},
        {"%s", {3}, false, "%s"},
        {"%f", {"1.0"}, false, "%f"},
        {"%n", {1}, false, "%n"},
        {"%p", {1}, false, "%p"},
        {"50%", {}, false, "50%"},
        {"%*d", {1.5, 2}, false, "%*d"},
        {"%99999d", {1}, false, "%99999d"},
        {"%*d", {100000, 1}, false, "%*d"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.format);
        std::string out;
        EXPECT_EQ(FormatChecked(c.format, c.args.data(), c.args.size(), out), c.ok);
        // Compared for refused cases too: the output must be filled in even when the result is
        // false.
        EXPECT_EQ(out, c.out);
    }
}

TEST(MessagesFormat, LongTextsAreNotCut) {
    std::string longText(5000, 'x');
    std::string out;
    // The argument only points at longText, which must outlive the call.
    MsgArg arg(longText);
    ASSERT_TRUE(FormatChecked("<%s>", &arg, 1, out));
    EXPECT_EQ(out, "<" + longText + ">");
}

TEST(MessagesFormat, CountConversions) {
    // Stars count as arguments, so "%*.*f" needs 3: width, precision and value. "%%" needs none,
    // length letters add nothing, and -1 marks a format that is refused outright, such as one with
    // %n or a lone % at its end.
    const std::pair<const char*, int> cases[] = {
        {"", 0}, {"no conversions", 0}, {"%%", 0}, {"%d", 1}, {"%s %ld %.2f", 3},
        {"%*.*f", 3}, {"%-20s      ", 1}, {"%n", -1}, {"trailing %", -1}, {"%lld%c", 2},
    };
    for (const auto& [format, count] : cases) EXPECT_EQ(CountConversions(format), count) << format;
}

}  // namespace
