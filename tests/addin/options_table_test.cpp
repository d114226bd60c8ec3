// The option table: every key, type, input bits, keywords, messages, length and default as
// the add-on defines them, and ResetOptions bringing every option back to its default.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "ormesa/breaks.h"
#include "ormesa/commands.h"
#include "ormesa/messages.h"
#include "ormesa/options.h"
#include "ormesa/paint_mode.h"
#include "ormesa/surface.h"

namespace {

// Pins the option table to a hand-kept copy of its rows and checks that a reset brings every value
// in it back to the default, onearth excepted. Numeric options and the default texts are both
// turned into lists of doubles, so one comparison serves all numeric types, while texts are
// compared as strings. Messages must be loaded before a reset, because two defaults are message
// texts. A last test checks how the paint type and slope method texts select the paint mode. All
// tests work on the same globals, so each sets the state it depends on first.
void LoadTestMessages() { LoadMessageFile((std::string(HX_BINARY_DIR) + "/out/msgfile.olb").c_str()); }

// One expected row; `dflt` is comma-separated numbers (missing ones are 0), a text, or
// "@N" for the text of message N.
struct Expected {
    // Compared with case here, though the options file reader accepts keys in either case.
    const char* key;
    // Types are plain numbers and not the OPT_ names, so renumbering those names fails the test.
    // In bits, 2 refuses a zero and 4 a negative number, so 6 asks for a positive one.
    int type, bits;
    // Null when the option has no named values. The words are in the order of their numbers for
    // cmethod: TIn 0, Grid 1, TGrd 2, Auto 3.
    const char* keywords;
    // The first two are message numbers, and some rows use one message for both. length is the
    // longest text without its ending null, and is 0 for rows that are not texts.
    int prompt, comment, length;
    const char* dflt;
};

// Rows are matched by position, so a new option must go in here at the same place as in the table.
// A window default is either a mode alone, as "2", or a mode with two opposite corners, as in
// extents.
const Expected ExpectedRows[] = {
    {"curname", 13, 0, nullptr, 916, 916, 31, ""},
    {"surfsort", 1, 0, nullptr, 917, 917, 0, "1"},
    {"window", 7, 0, nullptr, 918, 919, 0, "2"},
    {"acute", 4, 4, nullptr, 920, 921, 0, "0"},
    {"cellsize", 11, 4, "Auto", 922, 923, 0, "0"},
    {"cellcnt", 9, 4, "Auto", 924, 925, 0, "0"},
    {"cellfac", 4, 6, nullptr, 926, 927, 0, "4"},
    {"cellmin", 3, 6, nullptr, 928, 929, 0, "500"},
    {"cellmax", 3, 6, nullptr, 930, 931, 0, "10000"},
    {"usegreg", 1, 0, nullptr, 932, 932, 0, "0"},
    {"pingrid", 12, 0, nullptr, 933, 934, 0, "0,0,0"},
    {"meshbase", 4, 0, nullptr, 935, 936, 0, "0"},
    {"interval", 8, 6, "Auto", 937, 938, 0, "0"},
    {"levels", 2, 6, "Auto", 939, 940, 0, "0"},
    {"elevfile", 13, 0, "Clear", 941, 942, 132, ""},
    {"rough", 1, 0, nullptr, 943, 944, 0, "0"},
    {"color", 1, 0, nullptr, 945, 945, 0, "1"},
    {"colcont", 13, 0, nullptr, 946, 947, 15, "@530"},
    {"c1split", 2, 6, nullptr, 948, 949, 0, "5"},
    {"c2split", 2, 6, nullptr, 950, 951, 0, "15"},
    {"cesplit", 4, 0, nullptr, 952, 953, 0, "0"},
    {"c1intvl", 2, 6, nullptr, 954, 955, 0, "5"},
    {"c2intvl", 2, 6, nullptr, 956, 957, 0, "15"},
    {"chintvl", 4, 0, "Auto", 958, 959, 0, "5"},
    {"scolcyc", 2, 6, nullptr, 960, 961, 0, "1"},
    {"ncolcyc", 2, 6, nullptr, 962, 963, 0, "24"},
    {"cmapfile", 13, 0, "Clear", 964, 965, 132, ""},
    {"howcolor", 13, 0, nullptr, 966, 967, 15, "@497"},
    {"slmeth", 13, 0, nullptr, 968, 969, 15, ""},
    {"startcol", 2, 6, nullptr, 970, 971, 0, "1"},
    {"ncolors", 2, 6, nullptr, 972, 973, 0, "20"},
    {"colintvl", 4, 0, nullptr, 974, 975, 0, "1"},
    {"blnkcolor", 2, 6, nullptr, 976, 977, 0, "251"},
    {"usecrange", 1, 0, nullptr, 978, 978, 0, "0"},
    {"cmaxv", 4, 0, nullptr, 979, 979, 0, "1e7"},
    {"cminv", 4, 0, nullptr, 980, 980, 0, "-1e7"},
    {"viewpnt", 12, 0, nullptr, 981, 982, 0, "0,0,0"},
    {"targetpnt", 12, 0, nullptr, 983, 984, 0, "1,1,0"},
    {"uselegend", 1, 0, nullptr, 985, 986, 0, "0"},
    {"showcolor", 2, 6, "Xor Invisible", 987, 988, 0, "-1"},
    {"debug", 3, 0, nullptr, 989, 990, 0, "0"},
    {"oem", 3, 0, nullptr, 1325, 1325, 0, "0"},
    {"verbose", 2, 0, nullptr, 1188, 1189, 0, "1"},
    {"gmethod", 2, 0, nullptr, 991, 992, 0, "1"},
    {"dorder", 2, 0, nullptr, 993, 994, 0, "2"},
    {"drapemode", 2, 0, nullptr, 1203, 1204, 0, "1"},
    {"drapesave", 2, 0, nullptr, 1330, 1331, 0, "0"},
    {"border", 2, 4, nullptr, 995, 996, 0, "2"},
    {"weight", 2, 4, nullptr, 997, 998, 0, "2"},
    {"honor", 1, 0, nullptr, 999, 999, 0, "0"},
    {"neighmethod", 2, 0, nullptr, 1158, 1159, 0, "1"},
    {"coorsys", 1, 0, nullptr, 1000, 1001, 0, "1"},
    {"rings", 2, 6, nullptr, 1002, 1003, 0, "4"},
    {"ttype", 2, 6, nullptr, 1004, 1005, 0, "2"},
    {"torder", 9, 4, nullptr, 1006, 1007, 0, "4,4"},
    {"cmethod", 2, 0, "TIn Grid TGrd Auto", 1008, 1009, 0, "3"},
    {"usecntrg", 1, 0, nullptr, 1010, 1011, 0, "0"},
    {"mincont", 4, 0, nullptr, 1012, 1012, 0, "-1e6"},
    {"maxcont", 4, 0, nullptr, 1013, 1013, 0, "1e6"},
    {"bmethod", 2, 0, nullptr, 1014, 1015, 0, "1"},
    {"maxsop", 1, 0, nullptr, 1016, 1017, 0, "1"},
    {"ptonbrk", 1, 0, nullptr, 1142, 1143, 0, "1"},
    {"drbase", 2, 4, "TIn Grid TGrd", 1018, 1019, 0, "0"},
    {"drorder", 2, 4, nullptr, 1020, 1021, 0, "1"},
    {"drstep", 8, 6, "Auto", 1022, 1023, 0, "0"},
    {"stackfac", 4, 4, nullptr, 1024, 1025, 0, "1e-13"},
    {"brkcrverr", 4, 6, nullptr, 1026, 1027, 0, "0"},
    {"brkacc", 4, 6, nullptr, 1028, 1029, 0, "0.01"},
    {"curvefac", 4, 4, nullptr, 1030, 1031, 0, "0.0005"},
    {"leanleft", 1, 0, nullptr, 1032, 1033, 0, "0"},
    {"avoid", 1, 0, nullptr, 1034, 1034, 0, "0"},
    {"showhi", 1, 0, nullptr, 1035, 1035, 0, "0"},
    {"usedstep", 1, 0, nullptr, 1036, 1036, 0, "0"},
    {"denstep", 8, 4, "Auto", 1037, 1038, 0, "0"},
    {"usefilter", 1, 0, nullptr, 1039, 1039, 0, "0"},
    {"uselayer", 1, 0, nullptr, 1040, 1040, 0, "0"},
    {"filtlayer", 13, 0, nullptr, 1041, 1042, 26, ""},
    {"userange", 1, 0, nullptr, 1043, 1043, 0, "0"},
    {"minelev", 4, 0, nullptr, 1044, 1045, 0, "-90000"},
    {"maxelev", 4, 0, nullptr, 1046, 1047, 0, "90000"},
    {"npmax", 3, 4, nullptr, 1048, 1049, 0, "2000000"},
    {"fname", 13, 0, "Clear", 1050, 1051, 132, ""},
    {"colpos", 10, 4, nullptr, 1052, 1053, 0, "1,2,3"},
    {"scalefac", 12, 2, nullptr, 1054, 1055, 0, "1,1,1"},
    {"bldtype", 2, 4, nullptr, 1056, 1057, 0, "0"},
    {"extents", 7, 0, nullptr, 1058, 1059, 0, "1,-1e8,-1e8,1e8,1e8"},
    {"postoff", 12, 0, nullptr, 1060, 1061, 0, "1,1,0"},
    {"camheight", 4, 0, nullptr, 1062, 1063, 0, "10"},
    {"camlens", 4, 6, nullptr, 1064, 1065, 0, "30"},
    {"slpunit", 2, 0, nullptr, 1066, 1067, 0, "0"},
    {"volconv", 4, 0, nullptr, 1068, 1069, 0, "1"},
    {"volunit", 13, 0, nullptr, 1070, 1070, 26, ""},
    {"vol_report", 2, 0, "Cut-fill Average-value", 1572, 1573, 0, "0"},
    {"arconv", 4, 0, nullptr, 1071, 1072, 0, "1"},
    {"arunit", 13, 0, nullptr, 1073, 1073, 26, ""},
    {"boundtol", 1, 0, nullptr, 1074, 1074, 0, "0"},
    {"intstep", 8, 6, "Auto", 1075, 1076, 0, "0"},
    {"intslpupr", 4, 6, nullptr, 1077, 1078, 0, "1"},
    {"endslpupr", 4, 6, nullptr, 1079, 1080, 0, "1"},
    {"intslpdnr", 4, 6, nullptr, 1081, 1082, 0, "1"},
    {"endslpdnr", 4, 6, nullptr, 1083, 1084, 0, "1"},
    {"intslpupl", 4, 6, nullptr, 1085, 1086, 0, "1"},
    {"endslpupl", 4, 6, nullptr, 1087, 1088, 0, "1"},
    {"intslpdnl", 4, 6, nullptr, 1089, 1090, 0, "1"},
    {"endslpdnl", 4, 6, nullptr, 1091, 1092, 0, "1"},
    {"genseed", 2, 4, "Auto", 1093, 1094, 0, "0"},
    {"onearth", 2, 6, nullptr, 976, 977, 0, "1"},
    {"variotype", 2, 0, "Linear Piecewise Exp Gauss Spherical Hole", 1168, 1177, 0, "0"},
    {"histintvl", 2, 0, nullptr, 1178, 1179, 0, "24"},
    {"nugget", 4, 0, nullptr, 1180, 1181, 0, "0"},
    {"range", 4, 0, nullptr, 1182, 1183, 0, "0"},
    {"sill", 4, 0, nullptr, 1184, 1185, 0, "0"},
    {"maxside", 4, 0, nullptr, 1207, 1208, 0, "0"},
    {"triwatch", 2, 0, nullptr, 1209, 1210, 0, "0"},
    {"ascii_prec", 10, 0, nullptr, 1313, 1314, 0, "4,4,4"},
    {"autocycles", 2, 0, nullptr, 1389, 1390, 0, "6"},
};

// A window counts 13 numbers: its mode and four corners of three coordinates. Texts would fall to
// the default of 1, but callers handle them before they get here.
int Count(int type) {
    switch (type) {
    case OPT_SHORT2: case OPT_REAL2: return 2;
    case OPT_SHORT3: case OPT_REAL3: return 3;
    case OPT_WINDOW: return 13;
    default: return 1;
    }
}

// The value of a non-text option as numbers (a window: mode, then its 12 corner values).
std::vector<double> Numbers(const OptionEntry& row) {
    // The type decides how the untyped value pointer is read, so a wrong type in a row would read
    // the wrong storage.
    std::vector<double> v;
    for (int i = 0; i < Count(row.type); ++i) {
        switch (row.type) {
        case OPT_FLAG: v.push_back(*static_cast<uint8_t*>(row.value)); break;
        case OPT_SHORT: case OPT_SHORT2: case OPT_SHORT3:
            v.push_back(static_cast<int16_t*>(row.value)[i]); break;
        case OPT_LONG: v.push_back(*static_cast<int32_t*>(row.value)); break;
        case OPT_WINDOW: {
            const auto& w = *static_cast<WindowRecord*>(row.value);
            // The index is shifted by one for the mode: i = 5 gives 4 / 3 = 1 and 4 % 3 = 1, the y
            // of corner 1.
            v.push_back(i == 0 ? w.mode : w.corner[(i - 1) / 3][(i - 1) % 3]);
            break;
        }
        // What is left are the types stored as doubles: reals, distances and their two- and
        // three-part forms.
        default: v.push_back(static_cast<double*>(row.value)[i]); break;
        }
    }
    return v;
}

std::vector<double> ExpectedNumbers(const Expected& e) {
    // Starts at zero so that numbers left out of the text count as 0, as for "0" in the two-part
    // cellsize.
    std::vector<double> v(Count(e.type), 0.0);
    const char* t = e.dflt;
    std::vector<double> given;
    // strtod stops at the comma, which is then stepped over; an empty text gives no numbers. The
    // loop advances only by what strtod reads, so the text must hold nothing but numbers and
    // commas.
    while (*t) {
        char* end;
        given.push_back(std::strtod(t, &end));
        t = *end == ',' ? end + 1 : end;
    }
    if (e.type == OPT_WINDOW) {
        // A window needs at least its mode; at() throws if the text is empty.
        v[0] = given.at(0);
        if (given.size() == 5) {  // mode, lower left, upper right
            // Spreads the two given corners over four, counter-clockwise from the lower left. For
            // extents this is (-1e8,-1e8), (1e8,-1e8), (1e8,1e8), (-1e8,1e8).
            const double xy[4][2] = {{given[1], given[2]}, {given[3], given[2]},
                                     {given[3], given[4]}, {given[1], given[4]}};
            for (int c = 0; c < 4; ++c) {
                // Corner c starts at 1 + 3 * c, after the mode; its third coordinate is left at 0.
                v[1 + 3 * c] = xy[c][0];
                v[2 + 3 * c] = xy[c][1];
            }
        }
        return v;
    }
    for (size_t i = 0; i < given.size() && i < v.size(); ++i) v[i] = given[i];
    return v;
}

// Joins all values into one text, so two states can be compared at once. onearth is part of it, so
// a caller must give it the same value before both snapshots.
std::string Snapshot() {
    std::string s;
    for (int i = 0; i < OptionCount; ++i) {
        const OptionEntry& row = OptionTable[i];
        if (row.type == OPT_TEXT) {
            s += static_cast<const char*>(row.value);
        } else {
            for (double d : Numbers(row)) s += std::to_string(d) + ",";
        }
        s += ";";
    }
    return s;
}

void Scribble() {
    // Spoils just the first part of a value, or the first two bytes of a long, which is enough to
    // differ from the default. The flag test must come before the range test up to OPT_LONG, as
    // flags have the lowest type number and hold a single byte. onearth is spoiled too.
    for (int i = 0; i < OptionCount; ++i) {
        const OptionEntry& row = OptionTable[i];
        if (row.type == OPT_TEXT)
            std::strcpy(static_cast<char*>(row.value), "X");
        else if (row.type == OPT_WINDOW)
            static_cast<WindowRecord*>(row.value)->mode = 9;
        else if (row.type == OPT_FLAG)
            *static_cast<uint8_t*>(row.value) = 0xAA;
        else if (row.type <= OPT_LONG || row.type == OPT_SHORT2 || row.type == OPT_SHORT3)
            *static_cast<int16_t*>(row.value) = 1234;
        else
            *static_cast<double*>(row.value) = 1234.5;
    }
}

}  // namespace

TEST(OptionTable, RowsAreTheDefinedOnes) {
    // Must stop the test on a mismatch, since the loop uses one index for both arrays.
    ASSERT_EQ(std::size(ExpectedRows), static_cast<size_t>(OptionCount));
    // The row after the last has a null key, which loops without a count use as their end.
    EXPECT_EQ(OptionTable[OptionCount].key, nullptr);
    for (int i = 0; i < OptionCount; ++i) {
        const OptionEntry& row = OptionTable[i];
        const Expected& e = ExpectedRows[i];
        SCOPED_TRACE(e.key);
        EXPECT_STREQ(row.key, e.key);
        EXPECT_EQ(row.type, e.type);
        EXPECT_EQ(row.bits, e.bits);
        // Null is replaced by a word, so two rows without keywords match and a failure shows
        // readable text.
        EXPECT_STREQ(row.keywords ? row.keywords : "(none)", e.keywords ? e.keywords : "(none)");
        EXPECT_EQ(row.prompt, e.prompt);
        EXPECT_EQ(row.comment, e.comment);
        EXPECT_EQ(row.length, e.length);
        // Keys must differ by more than case, because the reader ignores case. Looking only at
        // earlier rows tests each pair once.
        for (int j = 0; j < i; ++j) EXPECT_NE(strcasecmp(OptionTable[j].key, row.key), 0);
    }
}

TEST(OptionTable, ResetGivesEveryDefault) {
    // Must come before the reset, which takes the defaults of colcont and howcolor from the
    // messages.
    LoadTestMessages();
    onearth = 1;  // a reset keeps it: its value at load, whatever an earlier test left
    ResetOptions();
    for (int i = 0; i < OptionCount; ++i) {
        const OptionEntry& row = OptionTable[i];
        const Expected& e = ExpectedRows[i];
        SCOPED_TRACE(e.key);
        if (row.type == OPT_TEXT) {
            // "@530" skips the sign and asks for message 530; other texts are used as they stand.
            const std::string want = e.dflt[0] == '@' ? GetMsg(std::atoi(e.dflt + 1)) : e.dflt;
            EXPECT_EQ(std::string(static_cast<const char*>(row.value)), want);
        } else {
            // Exact comparison is intended: a default is set, not computed, so no tolerance is
            // needed.
            EXPECT_EQ(Numbers(row), ExpectedNumbers(e));
        }
    }
    // States the two message defaults once more without going through the "@" form of the expected
    // rows.
    EXPECT_STREQ(colcont, GetMsg(530));
    EXPECT_STREQ(howcolor, GetMsg(497));
}

TEST(OptionTable, ResetIsRepeatableAndKeepsOnearth) {
    LoadTestMessages();
    onearth = 1;  // its value at load, which the start-up below gives again
    ResetOptions();
    // The reference for both later comparisons, taken with onearth at 1.
    const std::string first = Snapshot();
    onearth = 0;
    Scribble();
    // Set again because Scribble has just written 1234 into it; the check after the reset expects
    // this 0.
    onearth = 0;
    // From here on the test spoils state that has no row in the table but that a reset must also
    // bring back.
    PaintMode = 5;
    UsePaintIntervals = 1;
    PaintIntervalTable[3][1] = 8;
    SurfaceRecord other{};
    // Points at a local record, so the reset has to move it back to the working surface before the
    // test ends.
    CurrentSurface = &other;
    // Starts a break so that the store holds memory for the reset to release.
    ASSERT_EQ(BeginBreak(0), 0);
    ResetOptions();
    EXPECT_EQ(BreakStore.Records, nullptr);  // released (the sanitizer checks for leaks)
    EXPECT_EQ(BreakStore.Count, 0);
    EXPECT_EQ(onearth, 0);
    // The reset rightly left 0 here, but the reference text was made with 1.
    onearth = 1;
    EXPECT_EQ(Snapshot(), first);
    EXPECT_EQ(interval, 0);
    EXPECT_EQ(cellcnt[0], 0);
    EXPECT_EQ(cellcnt[1], 0);
    EXPECT_EQ(window.mode, 2);
    // Corner 2 is the upper right one, so this reads the fourth number of the extents default.
    EXPECT_EQ(extents.corner[2][0], 1e8);
    EXPECT_EQ(CurrentSurface, &WorkingSurface);
    EXPECT_EQ(PaintMode, 1);
    EXPECT_EQ(UsePaintIntervals, 0);
    EXPECT_EQ(PaintIntervalTable[3][1], 0);
    // Start-up (no options files at hand) gives the same values.
    Scribble();
    // Start-up resets the options but keeps onearth, so the 1234 from Scribble must be replaced by
    // hand first.
    onearth = 1;
    LoadStartupOptions();
    EXPECT_EQ(Snapshot(), first);
}

TEST(PaintMode, FollowsThePaintType) {
    LoadTestMessages();
    ResetOptions();
    // The slope method matters in the pair with message 498: with message 536 it gives mode 2,
    // with an empty text mode 3. Empty and unknown paint types both give 0.
    struct Case {
        int howMessage;  // 0: the text below
        const char* text;
        // 0 leaves the slope method empty.
        int slopeMessage;
        int mode;
    } cases[] = {
        {0, "", 0, 0},       {367, nullptr, 0, 0}, {497, nullptr, 0, 1}, {498, nullptr, 536, 2},
        {498, nullptr, 0, 3}, {499, nullptr, 0, 4}, {500, nullptr, 0, 5}, {501, nullptr, 0, 6},
        {502, nullptr, 0, 7}, {562, nullptr, 0, 8}, {0, "Bogus", 0, 0},
    };
    for (const Case& c : cases) {
        std::snprintf(howcolor, sizeof howcolor, "%s", c.howMessage ? GetMsg(c.howMessage) : c.text);
        std::snprintf(slmeth, sizeof slmeth, "%s", c.slopeMessage ? GetMsg(c.slopeMessage) : "");
        // A value no case expects, so a mode of 0 must really have been stored and cannot be left
        // over from the case before.
        PaintMode = 99;
        PaintTypeToMode();
        EXPECT_EQ(PaintMode, c.mode) << howcolor;
    }
    std::snprintf(howcolor, sizeof howcolor, "%s", GetMsg(497));
    // Same text as the third case, in capitals. The mode is still 1 from a real match, since an
    // unknown text would have given 0.
    for (char* p = howcolor; *p; ++p) *p = static_cast<char>(std::toupper(*p));
    PaintTypeToMode();
    EXPECT_EQ(PaintMode, 1);  // case is ignored
}
