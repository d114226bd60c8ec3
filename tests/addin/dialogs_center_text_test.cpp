// Centring of box texts: exact width, blanks before and after, cutting, empty results.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ormesa/dialogs.h"

namespace {

TEST(DialogsCenterText, TableOfCases) {
    struct Case {
        const char* text;
        int width;
        const char* out;
    };
    const Case cases[] = {
        {"ab", 5, " ab  "},       // whole part of (5 - 2) / 2 blanks before
        {"abc", 5, " abc "},
        {"", 4, "    "},
        {"abcdef", 4, "abcd"},    // cut to the width
        {"abcd", 4, "abcd"},
        {"a", 1, "a"},
        {nullptr, 5, ""},
        {"ab", 0, ""},
        {"ab", -3, ""},
    };
    for (const Case& c : cases) {
        char buffer[16];
        std::memset(buffer, 'x', sizeof buffer);
        CenterText(buffer, c.text, c.width);
        EXPECT_STREQ(buffer, c.out) << (c.text ? c.text : "(null)") << " in " << c.width;
    }
}

}  // namespace
