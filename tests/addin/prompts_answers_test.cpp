// Prompt helpers over scripted answers: one table of questions, typed answers and the
// outcome (result, stored value, text buffer), with the stand-in host reading the answers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "hxad_test.h"
#include "ormesa/messages.h"
#include "ormesa/options.h"
#include "ormesa/prompts.h"

namespace {

// Every question starts from known output values, runs one prompt function against scripted
// replies and packs what is left into an Outcome, so one table can compare prompts of different
// types. The Ask helpers fill the outputs before the call, which makes an untouched output visible
// in the result. Replies must be fed before the question is asked, because the prompt reads them
// while it runs. The slope unit is a global that some tests change, so the teardown puts it back
// to 0.
struct PromptFixture : ::testing::Test {
    void SetUp() override {
        hxtest::Host::Reset();
        LoadMessageFile((std::string(HX_BINARY_DIR) + "/out/msgfile.olb").c_str());
        ResetOptions();
    }
    void TearDown() override { slpunit = 0; }
};

// What one question left behind.
struct Outcome {
    int result;
    std::string value;  // the stored value as text
    std::string text;   // the text or keyword buffer
};

// Ten significant digits are just enough for the int32 limits: 2147483647 prints whole. Trailing
// zeros vanish, so 4.0 becomes "4", and values that differ only beyond the tenth digit compare
// equal.
std::string Num(double v) {
    char t[64];
    std::snprintf(t, sizeof t, "%.10g", v);
    return t;
}

// The question is held as a callable, so building the table asks nothing; it runs in the loop,
// after its answers are fed. An empty expected value means the value is not compared, while an
// empty expected text must match exactly.
struct Case {
    const char* name;
    std::vector<std::string> answers;
    std::function<Outcome()> ask;
    Outcome expected;
};

// The start value separates keeping from storing: with start 5, Enter on the default Auto leaves
// 5, but typing Auto stores 0. Another keyword returns -1 and also leaves 5.
Outcome AskInt(const char* keywords, const char* dflt, int16_t start) {
    int16_t v = start;
    char text[PromptReplySize] = "";
    const int r = GetIntDefault(0, keywords, "Levels", dflt, &v, text);
    return {r, Num(v), text};
}

// The keyword buffer tells two ways to Auto apart. Both store 0, but Enter on the default leaves
// the buffer empty, while a typed "a" puts "Auto" in it.
Outcome AskDist(const char* dflt, double start) {
    double v = start;
    char kw[PromptReplySize] = "";
    const int r = GetDistDefault(0, "Auto", "Interval", dflt, &v, kw);
    return {r, Num(v), kw};
}

Outcome AskLong(int32_t start) {
    int32_t v = start;
    const int r = GetLongDefault(0, "Count", &v);
    return {r, Num(v), ""};
}

Outcome AskReal(double start) {
    double v = start;
    const int r = GetRealDefault(0, "Factor", &v);
    return {r, Num(v), ""};
}

// There is no number to report, so the value stays empty and the loop skips it. The buffer holds
// the default even after a cancel, so a caller must look at the result, not the text, to notice
// one.
Outcome AskKeyword(const char* dflt) {
    char answer[PromptReplySize] = "";
    const int r = GetKeywordDefault("Method", "TIn Grid TGrd", dflt, answer);
    return {r, "", answer};
}

// 7 is neither yes nor no, so a cancelled question shows that the flag was not written.
Outcome AskYesNo(const char* dflt) {
    uint8_t flag = 7;
    const int r = GetYesNo("Go on", dflt, &flag);
    return {r, Num(flag), ""};
}

// The 9s mark a point that was not written, and the base has three different coordinates so that
// taking it is unmistakable. With a base, a keyword reply returns -1 and still stores 1,2,3.
Outcome AskPoint(const char* keywords, bool withBase) {
    const double base[3] = {1, 2, 3};
    double p[3] = {9, 9, 9};
    char kw[PromptReplySize] = "";
    const int r = GetPointDefault(0, keywords, withBase ? base : nullptr, "Point", kw, p);
    return {r, Num(p[0]) + "," + Num(p[1]) + "," + Num(p[2]), kw};
}

// The corners start with different fills to show which coordinates are written. Max gives "0,0,9
// 0,0,8": x and y of both corners are zeroed and each z is left alone.
Outcome AskWindow() {
    double a[3] = {9, 9, 9}, b[3] = {8, 8, 8};
    const int r = GetWindow(a, b, "Window");
    return {r, Num(a[0]) + "," + Num(a[1]) + "," + Num(a[2]) + " " + Num(b[0]) + "," + Num(b[1]) + "," + Num(b[2]), ""};
}

// GetSlopeValue takes no unit argument, so the global must be set before the call. Under unit 1 a
// reply of 50 is 50/100 = 0.5; under unit 3, 4:1 is 1/4 = 0.25. A refused 95 under unit 0 returns
// 1 like a cancel, but leaves 0 instead of the start value.
Outcome AskSlopeValue(int16_t unit, double start) {
    slpunit = unit;
    double v = start;
    const int r = GetSlopeValue("Slope", &v);
    return {r, Num(v), ""};
}

}  // namespace

TEST_F(PromptFixture, ScriptedAnswers) {
    const std::vector<Case> cases = {
        {"int Enter keeps Auto", {""}, [] { return AskInt("Auto", "Auto", 5); }, {0, "5", "Auto"}},
        {"int keyword Auto", {"Auto"}, [] { return AskInt("Auto", "Auto", 5); }, {0, "0", "Auto"}},
        {"int number", {"12"}, [] { return AskInt("Auto", "Auto", 5); }, {0, "12", "12"}},
        {"int other keyword", {"o"}, [] { return AskInt("Auto Other", "Auto", 5); }, {-1, "5", "Other"}},
        {"int cancelled", {"^C"}, [] { return AskInt(nullptr, "4", 4); }, {1, "4", ""}},
        {"dist Enter with Auto", {""}, [] { return AskDist("Auto", 3.5); }, {0, "0", ""}},
        {"dist Enter keeps", {""}, [] { return AskDist("3.5", 3.5); }, {0, "3.5", ""}},
        {"dist typed", {"7.25"}, [] { return AskDist("Auto", 0); }, {0, "7.25", ""}},
        {"dist keyword Auto", {"a"}, [] { return AskDist("3.5", 3.5); }, {0, "0", "Auto"}},
        {"long clamped high", {"3000000000"}, [] { return AskLong(1); }, {0, "2147483647", ""}},
        {"long clamped low", {"-3000000000"}, [] { return AskLong(1); }, {0, "-2147483648", ""}},
        {"long truncated", {"-5.9"}, [] { return AskLong(1); }, {0, "-5", ""}},
        {"long Enter keeps", {""}, [] { return AskLong(77); }, {0, "77", ""}},
        {"real Enter keeps", {""}, [] { return AskReal(1.5); }, {0, "1.5", ""}},
        {"real typed", {"2.25"}, [] { return AskReal(1.5); }, {0, "2.25", ""}},
        {"keyword Enter default", {""}, [] { return AskKeyword("Grid"); }, {0, "", "Grid"}},
        {"keyword abbreviated", {"tg"}, [] { return AskKeyword("Grid"); }, {0, "", "TGrd"}},
        {"keyword cancelled", {"^C"}, [] { return AskKeyword("Grid"); }, {1, "", "Grid"}},
        {"yes/no refuses empty without default", {"", "y"}, [] { return AskYesNo(nullptr); }, {0, "1", ""}},
        {"yes/no default no", {""}, [] { return AskYesNo("No"); }, {0, "0", ""}},
        {"yes/no cancelled", {"^C"}, [] { return AskYesNo("Yes"); }, {1, "7", ""}},
        {"point typed", {"4,5,6"}, [] { return AskPoint(nullptr, false); }, {0, "4,5,6", ""}},
        {"point Enter without keywords", {""}, [] { return AskPoint(nullptr, true); }, {1, "9,9,9", ""}},
        {"point Enter with Max", {""}, [] { return AskPoint("Max", false); }, {-1, "9,9,9", "Max"}},
        {"point Enter takes the base", {""}, [] { return AskPoint("Other", true); }, {0, "1,2,3", ""}},
        {"point keyword takes the base", {"o"}, [] { return AskPoint("Other", true); }, {-1, "1,2,3", "Other"}},
        {"window Max by Enter", {""}, [] { return AskWindow(); }, {-1, "0,0,9 0,0,8", ""}},
        {"window corners", {"1,2", "5,6"}, [] { return AskWindow(); }, {0, "1,2,0 5,6,0", ""}},
        {"window cancelled corner", {"1,2", "^C"}, [] { return AskWindow(); }, {1, "1,2,0 8,8,8", ""}},
        {"slope Enter keeps", {""}, [] { return AskSlopeValue(1, 0.3); }, {0, "0.3", ""}},
        {"slope percent", {"50"}, [] { return AskSlopeValue(1, 0.3); }, {0, "0.5", ""}},
        {"slope ratio run:rise", {"4:1"}, [] { return AskSlopeValue(3, 1); }, {0, "0.25", ""}},
        {"slope degrees refused", {"95"}, [] { return AskSlopeValue(0, 0.3); }, {1, "0", ""}},
        {"slope cancelled", {"^C"}, [] { return AskSlopeValue(2, 0.3); }, {1, "0.3", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole table, so the host has to be reset here for each case.
        hxtest::Host::Reset();
        hxtest::Host::Feed(c.answers);
        const Outcome got = c.ask();
        EXPECT_EQ(got.result, c.expected.result);
        if (!c.expected.value.empty()) {
            EXPECT_EQ(got.value, c.expected.value);
        }
        EXPECT_EQ(got.text, c.expected.text);
    }
}

TEST_F(PromptFixture, PromptTextsShowTheDefault) {
    // One empty reply for each of the three questions below, so every one of them falls back on
    // its default.
    hxtest::Host::Feed({"", "", ""});
    int16_t v = 3;
    GetIntDefault(0, nullptr, "Levels", "3", &v, nullptr);
    int32_t n = 42;
    // This prompt has no default text argument; the 42 it shows comes from the variable itself.
    GetLongDefault(0, "Count", &n);
    char answer[PromptReplySize];
    GetKeywordDefault("Method", "TIn Grid", "Grid", answer);
    const std::string& t = hxtest::Host::Transcript();
    EXPECT_NE(t.find("Levels <3>: "), std::string::npos) << t;
    EXPECT_NE(t.find("Count <42>: "), std::string::npos) << t;
    EXPECT_NE(t.find("Method <Grid>: "), std::string::npos) << t;
}

TEST_F(PromptFixture, RetypingTheShownRatioKeepsTheSlope) {
    // The unit has to be set before the text is made, since the same unit governs writing the
    // ratio and reading it back.
    slpunit = 3;
    SlopeSetting s{};
    s.value = 0.5;
    RefreshSlopeText(&s);
    hxtest::Host::Feed({s.text});
    EXPECT_EQ(GetSlopeText("Slope", &s), 0);
    EXPECT_DOUBLE_EQ(s.value, 0.5);
    // The ratio is run to rise: a slope of 0.5 climbs 1 over a run of 2, hence "2 : 1", and
    // reading it back gives 1/2.
    EXPECT_NE(hxtest::Host::Transcript().find("<2 : 1>:"), std::string::npos);
}
