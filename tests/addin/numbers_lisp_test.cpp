// The LISP function "OMI_MAXPREC" through the host, and the messages of the name check and
// of the argument readers.
#include <gtest/gtest.h>

#include <string>

#include "hxad_test.h"
#include "ormesa/args.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"

namespace {

// Shared start for these tests: the host is reset first and the message file loaded after it,
// since the expected texts are themselves fetched with GetMsg and FormatMsg.
struct NumbersLisp : ::testing::Test {
    void SetUp() override {
        hxtest::Host::Reset();
        LoadMessageFile((std::string(HX_BINARY_DIR) + "/out/msgfile.olb").c_str());
    }
};

}  // namespace

TEST_F(NumbersLisp, MaxPrecFromLisp) {
    // Without the loaded library none of the calls below could be answered, so a failure ends the
    // test and prints what the host wrote.
    ASSERT_EQ(hxtest::Host::LoadApplication(std::string(HX_BINARY_DIR) + "/out/libormesa.so"), RTNORM)
        << hxtest::Host::Transcript();
    struct Case {
        const char* call;
        const char* result;
    } cases[] = {
        {"(OMI_MAXPREC 5)", "\"5.\""},
        {"(OMI_MAXPREC 2.5)", "\"2.5\""},
        {"(OMI_MAXPREC 1000000)", "\"1e+06\""},
        {"(OMI_MAXPREC 0)", "\"0\""},
        {"(OMI_MAXPREC \"0.125\")", "\"0.125\""},
        {"(OMI_MAXPREC)", "nil"},
        {"(OMI_MAXPREC '(1 2))", "nil"},
    };
    // Results are compared as LISP prints them: a returned string keeps its quotes, so 5 gives
    // "5." in quotes, while nil for a missing or list argument stands bare.
    for (const Case& c : cases) EXPECT_EQ(hxtest::Host::Call(c.call), c.result) << c.call;
}

TEST_F(NumbersLisp, ValidNameReports) {
    struct Case {
        const char* name;
        int message;
        int bad;  // the refused character (message 255), 0 for none
    } cases[] = {
        {"GOOD-1_$", 0, 0}, {nullptr, 369, 0}, {"", 370, 0},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", 371, 0}, {"TWO WORDS", 255, ' '},
        {"lower", 255, 'l'},
    };
    for (const Case& c : cases) {
        const char* error = ValidName(c.name);
        if (!c.message) {
            EXPECT_EQ(error, nullptr);
            continue;
        }
        // This has to stop the test, because building a std::string from a null pointer below is
        // undefined.
        ASSERT_NE(error, nullptr);
        // The cast passes the refused character as a char; as an int it would reach the formatter
        // as a number.
        const std::string want = c.bad ? FormatMsg(255, static_cast<char>(c.bad)) : GetMsg(c.message);
        EXPECT_EQ(std::string(error), want);
        EXPECT_NE(hxtest::Host::Transcript().find(want), std::string::npos);
    }
}

TEST_F(NumbersLisp, ArgumentMessages) {
    int16_t s = 0;
    ArgShort(nullptr, &s);
    EXPECT_NE(hxtest::Host::Transcript().find(GetMsg(146)), std::string::npos);
    EXPECT_EQ(ArgTypeError(RTDXF0, "short"), -1);
    // The expected type name is empty for RTDXF0, whereas the RTREAL node below is reported as
    // REAL.
    EXPECT_NE(hxtest::Host::Transcript().find(FormatMsg(214, "", "short")), std::string::npos);
    hst_resbuf node{};
    node.restype = RTREAL;
    hst_name set;
    ArgSelSet(&node, set);
    EXPECT_NE(hxtest::Host::Transcript().find(FormatMsg(214, "REAL", "selection set")), std::string::npos);
}

TEST_F(NumbersLisp, DrawingUnitsAndPrecision) {
    // The drawing's precision (LUPREC 4 here) decides what survives the round trip.
    EXPECT_STREQ(RealToDrawingText(2.0), "2");
    EXPECT_STREQ(RealToDrawingText(1.23456), "1.2346");
    EXPECT_STREQ(RealToDrawingText(0.00001), "0.0");
    hst_resbuf prec{};
    prec.restype = RTSHORT;
    prec.resval.rint = 2;
    ASSERT_EQ(hst_setvar("LUPREC", &prec), RTNORM);
    char buf[NumberTextSize];
    RealToLuprecText(buf, sizeof buf, 3.14159);
    EXPECT_STREQ(buf, "3.14");
    RealToLuprecText(buf, sizeof buf, 0.0005);
    // Two decimals would show 0.0005 as 0.00, so a nonzero value that small turns to exponent
    // form; a true zero keeps the fixed form.
    EXPECT_STREQ(buf, "5.00e-04");
    RealToLuprecText(buf, sizeof buf, 0.0);
    EXPECT_STREQ(buf, "0.00");
}
