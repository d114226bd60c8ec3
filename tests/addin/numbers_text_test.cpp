// Number texts and scanners: table cases, the ring of texts, and the C library's printf
// (through python3's %-formatting, which follows the same rules) for the trimming rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "ormesa/numbers.h"

// The rows sit on both sides of the two switching points. From 0.001 up to but not including 1e6
// the text has six decimals with trailing zeros cut, so 123.4567891 gives 123.456789. Outside that
// range it follows %g, so 1e6 gives 1e+06. Negative zero loses its sign.
TEST(NumberTexts, RealToText) {
    struct Case {
        double v;
        const char* text;
    } cases[] = {
        {0.0, "0"}, {-0.0, "0"}, {1e6, "1e+06"}, {999999.5, "999999.5"}, {0.001, "0.001"},
        {0.0009, "0.0009"}, {2.5, "2.5"}, {-3.0, "-3"}, {123.4567891, "123.456789"},
        {1.5e-7, "1.5e-07"}, {-2e9, "-2e+09"},
    };
    for (const Case& c : cases) EXPECT_STREQ(RealToText(c.v), c.text) << c.v;
}

TEST(NumberTexts, RingHoldsEightTexts) {
    const char* t[9];
    // Only the pointers are kept, so each text lasts just until its buffer comes round again. Nine
    // calls on eight buffers overwrite the first text and leave the second, "2", as the oldest
    // intact one.
    for (int i = 0; i < 9; ++i) t[i] = RealToText(i + 1);
    EXPECT_STREQ(t[1], "2");
    EXPECT_STREQ(t[7], "8");
    EXPECT_STREQ(t[0], "9");  // the ninth call reused the first buffer
    EXPECT_EQ(t[0], t[8]);
}

TEST(NumberTexts, FixedNeverUsesExponents) {
    EXPECT_STREQ(RealToTextFixed(2.50), "2.5");
    EXPECT_STREQ(RealToTextFixed(3.0), "3");
    EXPECT_STREQ(RealToTextFixed(0.0), "0");
    EXPECT_STREQ(RealToTextFixed(1e7), "10000000");
    EXPECT_STREQ(RealToTextFixed(1e-7), "0");
    // Copied into a string at once, so the length is taken from a text that later calls cannot
    // change.
    const std::string huge = RealToTextFixed(-std::numeric_limits<double>::max());
    EXPECT_EQ(huge.size(), 310u);  // "-" and 309 digits: the ring buffer holds it
}

TEST(NumberTexts, TileTexts) {
    struct Case {
        double v;
        int precision;
        const char* tile;
        const char* tilePrec;
    } cases[] = {
        {0.0, 3, "0.000000", "0"},
        {1.5, 3, "1.5000", "1.500"},
        {1e9, 2, "1.0000e+09", "1000000000.00"},
        {1.5e9, 2, "1.5000e+09", "1.50e+09"},
        {5e-9, 2, "5.0000e-09", "5.00e-09"},
        {-1e6, 1, "-1000000.0000", "-1000000.0"},
        {2.5, -3, "2.5000", "2"},
    };
    char buf[NumberTextSize];
    for (const Case& c : cases) {
        RealToTile(buf, sizeof buf, c.v);
        EXPECT_STREQ(buf, c.tile) << c.v;
        RealToTilePrec(buf, sizeof buf, c.v, c.precision);
        EXPECT_STREQ(buf, c.tilePrec) << c.v;
    }
    // Eight bytes hold seven characters and the terminator, so the text is cut right after the
    // decimal point.
    RealToTilePrec(buf, 8, 123456.789, 6);  // bounded by the buffer, never beyond
    EXPECT_STREQ(buf, "123456.");
}

// Whole numbers below 1e6 keep a bare decimal point, so 3 gives "3.", but zero does not. The small
// end switches between 1e-5, written out, and 1e-6, written with an exponent. One third shows
// fourteen digits.
TEST(NumberTexts, MaxPrecision) {
    struct Case {
        double v;
        const char* text;
    } cases[] = {
        {0.0, "0"}, {3.0, "3."}, {5.0, "5."}, {0.1, "0.1"}, {2.5, "2.5"}, {-0.25, "-0.25"},
        {1e6, "1e+06"}, {1.5e6, "1.5e+06"}, {1e-5, "0.00001"}, {1e-6, "1e-06"},
        {1.0 / 3, "0.33333333333333"}, {123456789.125, "1.23456789125e+08"},
    };
    char buf[NumberTextSize];
    for (const Case& c : cases) {
        RealToTextMaxPrec(buf, sizeof buf, c.v);
        EXPECT_STREQ(buf, c.text) << c.v;
    }
    RealToTextMaxPrec(nullptr, 0, 1.0);  // nothing written
    FormatMaxPrec(nullptr, 0, 1.0);
}

// The trimming rules against python3's printf-style formatting (an independent
// implementation of the C rules "%f", "%g" and "%.*e").
TEST(NumberTexts, AgreesWithPythonPrintf) {
    // The list includes both edges of the fixed range, 0.001 and 1e6, and a near neighbour outside
    // or inside each.
    const double values[] = {0.001, 0.0009, 999999.5, 1e6, 12.5, -7.25e-4, 3.14159265358979,
                             4.2e12, -1e-10, 0.1, 65536.0};
    std::string expr = "import sys\nfor v in [";
    for (double v : values) {
        char t[40];
        // Seventeen significant digits carry a double through text without loss, so python3
        // formats exactly the same values.
        std::snprintf(t, sizeof t, "%.17g,", v);
        expr += t;
    }
    expr +=
        "]:\n a=abs(v)\n if 0.001<=a<1e6:\n  s='%f'%v\n  s=s.rstrip('0').rstrip('.') if '.' in s else s\n"
        " else:\n  s='%g'%v\n print(s)\n";
    const std::string script = std::string(HX_BINARY_DIR) + "/numbers_oracle.py";
    FILE* f = std::fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(expr.c_str(), f);
    std::fclose(f);
    FILE* pipe = popen(("python3 '" + script + "' 2>/dev/null").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[128];
    size_t i = 0;
    // The bound on i keeps surplus output lines from indexing past the values.
    while (std::fgets(line, sizeof line, pipe) && i < std::size(values)) {
        line[std::strcspn(line, "\n")] = '\0';
        EXPECT_STREQ(RealToText(values[i]), line) << values[i];
        ++i;
    }
    // popen starts a shell and so succeeds even without python3; only the exit status or the lack
    // of any line shows that there was nothing to compare with.
    if (pclose(pipe) != 0 || i == 0) GTEST_SKIP() << "python3 not available";
    EXPECT_EQ(i, std::size(values));
}

// Reading stops at the first character that cannot continue the number, so "  7 8" gives 7. The
// nineteen-digit row expects the value of its first eighteen digits. Empty text and a null value
// pointer both give 0.
TEST(NumberTexts, TileToReal) {
    struct Case {
        const char* value;
        double v;
    } cases[] = {
        {"12.5", 12.5}, {"  7 8", 7}, {"", 0}, {"1234567890123456789", 123456789012345678.0},
        {"-3e2xyz", -300},
    };
    for (const Case& c : cases) {
        DlgPacket p{};
        p.value = c.value;
        EXPECT_DOUBLE_EQ(TileToReal(&p), c.v) << c.value;
    }
    DlgPacket none{};
    EXPECT_EQ(TileToReal(&none), 0);
}

// SkipToNumber and SkipReal work as a pair: the last column counts from the number found, not from
// the start of the text. In "abc -7e" the number is found at offset 4 and is two characters long,
// because an "e" with no digits after it is left out; in "x1e+5" the whole exponent belongs to it.
TEST(NumberScanning, StartsAndSkips) {
    struct Case {
        const char* text;
        bool starts;
        int toNumber;  // offset found by SkipToNumber, -1 for none
        int pastReal;  // offset after SkipReal from the found number
    } cases[] = {
        {"12.5e3x", true, 0, 6}, {"+.5", true, 1, 2},  {"abc -7e", false, 4, 2},
        {"x1e+5", false, 1, 4},  {"-.e5", false, 3, 1}, {"..5", false, 1, 2},
        {"7E-2 ", true, 0, 4},   {"", false, -1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StartsNumber(c.text), c.starts) << c.text;
        const char* n = SkipToNumber(c.text);
        EXPECT_EQ(n ? static_cast<int>(n - c.text) : -1, c.toNumber) << c.text;
        if (n) {
            EXPECT_EQ(static_cast<int>(SkipReal(n) - n), c.pastReal) << c.text;
        }
    }
    EXPECT_EQ(SkipToNumber(nullptr), nullptr);
    EXPECT_TRUE(IsNumberChar('+'));
    EXPECT_FALSE(IsNumberChar('e'));
}

// Values are raised to the next of 1, 2, 2.5, 5 or 10 times a power of ten: 2.2 becomes 2.5 and
// 1234 becomes 2000. Values already on a step stay there. Zero, negative, infinite and NaN inputs
// give 0, where the relative tolerance is zero too and demands an exact match.
TEST(NumberUtilities, NiceNumber) {
    struct Case {
        double v, nice;
    } cases[] = {
        {0.03, 0.05}, {7, 10}, {2.2, 2.5}, {2, 2}, {10, 10}, {100, 100}, {1, 1}, {0.5, 0.5},
        {1234, 2000}, {0, 0}, {-5, 0}, {HUGE_VAL, 0}, {NAN, 0},
    };
    for (const Case& c : cases) EXPECT_NEAR(NiceNumber(c.v), c.nice, 1e-12 * c.nice) << c.v;
}

TEST(NumberUtilities, SmallHelpers) {
    EXPECT_EQ(FloorToInt(-2.5), -3);
    EXPECT_EQ(FloorToInt(2.9), 2);
    // Values outside the int range stop at its ends and NaN gives 0, so the result is defined for
    // every case tried here.
    EXPECT_EQ(FloorToInt(1e12), 2147483647);
    EXPECT_EQ(FloorToInt(-1e12), -2147483647 - 1);
    EXPECT_EQ(FloorToInt(NAN), 0);
    const double a = 1, b = 2;
    EXPECT_EQ(CompareDoubles(&a, &b), -1);
    EXPECT_EQ(CompareDoubles(&b, &a), 1);
    EXPECT_EQ(CompareDoubles(&a, &a), 0);
    char text[] = "abZ9-";
    UpperCaseInPlace(text);
    EXPECT_STREQ(text, "ABZ9-");
    char lower[8];
    EXPECT_EQ(CopyLower(lower, "AbC"), 0);
    EXPECT_STREQ(lower, "abc");
    EXPECT_EQ(CopyLower(nullptr, "x"), 1);
    // A marker address that is only compared, never read: it shows that a null source leaves the
    // caller's pointer as it was.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(DupString(&p, nullptr, 4), 1);
    EXPECT_EQ(p, reinterpret_cast<void*>(1));
    // The result is 1 here as well as for the null source, so a caller cannot tell the two apart
    // by it; the pointer tells.
    EXPECT_EQ(DupString(&p, "abc", 4), 1);
    EXPECT_STREQ(static_cast<char*>(p), "abc");
    std::free(p);
}
