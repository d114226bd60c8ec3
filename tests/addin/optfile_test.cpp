// Options files: a written file read back gives every option again; hand-written forms; values
// the rows refuse; the start-up order (site file, drawing file or older ".cfg", system file).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hxad_test.h"
#include "surface_select_fixture.h"
#include "ormesa/color_map.h"
#include "ormesa/commands.h"
#include "ormesa/options.h"
#include "ormesa/options_file.h"
#include "ormesa/surface.h"

using hxtest::Host;

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Binary mode keeps the line ends exactly as the test gives them. The unnamed stream closes at the
// end of the statement, so the file is complete before anything reads it.
void WriteAll(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// Gives every option a value other than its default that its row accepts.
void SetEveryOption() {
    // The walk ends at the row with a null key.
    for (const OptionEntry* row = OptionTable; row->key; ++row) {
        // Both pointers look at the same storage; only the one that fits the row's type is used
        // below.
        auto* s = static_cast<int16_t*>(row->value);
        auto* d = static_cast<double*>(row->value);
        switch (row->type) {
        case OPT_FLAG: *static_cast<uint8_t*>(row->value) ^= 1; break;
        // Two rows need their own value: cmethod takes one of four words numbered 0 to 3, so 7
        // would not do, and showcolor gets a number beyond its named -1 and 0.
        case OPT_SHORT: *s = row->value == &cmethod ? 1 : row->value == &showcolor ? 256 : 7; break;
        case OPT_SHORT2: s[0] = 9, s[1] = 8; break;
        case OPT_SHORT3: s[0] = 4, s[1] = 5, s[2] = 6; break;
        case OPT_LONG: *static_cast<int32_t*>(row->value) = 12345; break;
        case OPT_REAL: case OPT_DISTANCE: *d = 2.75; break;
        case OPT_REAL2: d[0] = 1.5, d[1] = 2.5; break;
        case OPT_REAL3: d[0] = 1.25, d[1] = -2.5, d[2] = 3.75; break;
        case OPT_WINDOW: {
            auto& w = *static_cast<WindowRecord*>(row->value);
            const double a[3] = {1, 2, 0}, b[3] = {3.5, -4, 0};
            SetWindowRecord(a, b, w, 1);
            break;
        }
        case OPT_TEXT:
            // The row's length leaves out the ending null, hence the extra one. curname must name
            // a surface that exists when the file is read, and "a b" shows that a blank inside a
            // text survives.
            std::snprintf(static_cast<char*>(row->value), size_t(row->length) + 1, "%s",
                          row->value == curname ? "HILL" : "a b");
            break;
        default: break;
        }
    }
}

// The value of every option as its file text (windows compared by mode and corners).
std::vector<std::string> Snapshot() {
    // The entries are in table order, so entry k belongs to OptionTable[k]; the round-trip test
    // relies on this to skip one row.
    std::vector<std::string> values;
    for (const OptionEntry* row = OptionTable; row->key; ++row) {
        char text[OptionTextSize];
        OptionValueText(*row, true, text, sizeof text);
        values.push_back(std::string(row->key) + "=" + text);
    }
    return values;
}

class OptionsFile : public SurfaceStoreTest {
protected:
    OptionsFile() : SurfaceStoreTest(Scratch("optfile")), folder_(Scratch("optfile")) {}
    void SetUp() override {
        SurfaceStoreTest::SetUp();
        ::getcwd(cwd_, sizeof cwd_);
        // The drawing's folder is the current folder when the host starts.
        ASSERT_EQ(::chdir(folder_.c_str()), 0);
        // The host must start again after the change of folder, because it takes the drawing's
        // folder from the current one.
        Host::Reset();
    }
    void TearDown() override {
        ::chdir(cwd_);
        // Start-up tests point this at the scratch folder; empty means that there is no system
        // file.
        hxcore::SetSetting("HXADSYS", "");
        onearth = 1;  // the one option a reset keeps
        SurfaceStoreTest::TearDown();
    }
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }
    // Reads an options text written into a file.
    void ReadText(const std::string& text) {
        // Each call overwrites the same file but does not reset the options, so a second call in a
        // test builds on the values of the first.
        WriteAll(Path("t.ocf"), text);
        // A failed assertion here leaves only this helper; the calling test goes on.
        ASSERT_EQ(ReadOptionsFile(Path("t.ocf").c_str()), 0);
    }
    std::string folder_;
    char cwd_[4096] = "";
};

TEST_F(OptionsFile, WriteResetReadGivesEveryOption) {
    // The surface must be in the store before the file is read, or "curname = HILL" would have
    // nothing to make current.
    SurfaceRecord* hill = NewSurfaceRecord();
    hill->Name = strdup("HILL");
    InsertSurface(hill, false);
    SetEveryOption();
    // debug is 5 when the file is written and 3 when it is read. Still finding 3 afterwards proves
    // that the file neither holds nor changes it.
    debug = 5;
    const std::vector<std::string> before = Snapshot();
    ASSERT_EQ(WriteOptionsFile(Path("all.ocf").c_str()), 0);
    ResetOptions();
    debug = 3;
    // Without this the comparison below could pass although the reset had changed nothing.
    ASSERT_NE(Snapshot(), before);
    ASSERT_EQ(ReadOptionsFile(Path("all.ocf").c_str()), 0);
    std::vector<std::string> after = Snapshot();
    for (size_t k = 0; k < after.size(); ++k)
        if (OptionTable[k].value != &debug) {
            EXPECT_EQ(after[k], before[k]);
        }
    EXPECT_EQ(debug, 3);  // not in the file
    EXPECT_EQ(CurrentSurface, hill);  // the named surface became current
    const std::string file = ReadAll(Path("all.ocf"));
    EXPECT_EQ(file.find("debug"), std::string::npos);
    // Searching backwards from position 0 can match only there, so this tests how the file begins.
    EXPECT_EQ(file.rfind(";\r\n;  File: ", 0), 0u);
    EXPECT_NE(file.find(std::string(VersionText) + " Options\r\n"), std::string::npos);
    // Keys are padded to 11 characters before the equals sign, and short values are padded so that
    // the comments line up.
    EXPECT_NE(file.find("\r\ncellfac    = 2.75                  ; "), std::string::npos) << file;
    EXPECT_EQ(file.find("\n\n"), std::string::npos);  // every line end is CR LF
}

TEST_F(OptionsFile, SpecialValueTexts) {
    cellfac = 5;
    std::snprintf(fname, sizeof fname, " lead");
    // Thirty characters run past the column where comments start, so that line ends right after
    // the value.
    std::snprintf(elevfile, sizeof elevfile, "%s", std::string(30, 'e').c_str());
    ASSERT_EQ(WriteOptionsFile(Path("s.ocf").c_str()), 0);
    const std::string file = ReadAll(Path("s.ocf"));
    EXPECT_NE(file.find("cellfac    = 5.  "), std::string::npos);
    // These four are defaults written as words: interval 0, window mode 2, showcolor -1 and
    // cmethod 3.
    EXPECT_NE(file.find("interval   = Auto  "), std::string::npos);
    EXPECT_NE(file.find("window     = Max  "), std::string::npos);
    EXPECT_NE(file.find("showcolor  = XOR  "), std::string::npos);
    EXPECT_NE(file.find("cmethod    = Auto  "), std::string::npos);
    EXPECT_NE(file.find("fname      = <none>  "), std::string::npos);
    EXPECT_NE(file.find("elevfile   = " + std::string(30, 'e') + "\r\n"), std::string::npos);  // no comment
    ResetOptions();
    ASSERT_EQ(ReadOptionsFile(Path("s.ocf").c_str()), 0);
    EXPECT_EQ(cellfac, 5.0);
    EXPECT_STREQ(fname, " ");
    EXPECT_EQ(showcolor, -1);
}

TEST_F(OptionsFile, HandWrittenForms) {
    // Covers blanks before the key, capitals in keys, LF and CR LF mixed, a missing equals sign
    // and an unknown key, which is passed over without failing the read.
    ReadText("interval = Auto ; a comment\n  CELLFAC   =   2.5\r\nunknown = 7\ncellcnt 30, 40\n"
             "window = 1,2 x 3,4\nshowcolor=Layer\ncmethod = tgrd\nsurfsort = no\n"
             "scalefac = 2 ; only the first\nelevfile = two words  ; c\nlevels = 9 ; no line end");
    EXPECT_EQ(interval, 0.0);
    EXPECT_EQ(cellfac, 2.5);
    EXPECT_EQ(cellcnt[0], 30);
    EXPECT_EQ(cellcnt[1], 40);
    EXPECT_EQ(window.mode, 1);
    EXPECT_EQ(window.corner[0][0], 1.0);
    // "1,2 x 3,4" gives two opposite corners, stored as corners 0 and 2 of the four.
    EXPECT_EQ(window.corner[2][1], 4.0);
    EXPECT_EQ(showcolor, 257);
    EXPECT_EQ(cmethod, 2);
    EXPECT_EQ(surfsort, 0);
    EXPECT_EQ(scalefac[0], 2.0);
    EXPECT_EQ(scalefac[1], 1.0);  // parts not given keep their values
    EXPECT_STREQ(elevfile, "two words");
    EXPECT_EQ(levels, 9);
    // The last line ends in a bare comment sign with no line end after it.
    ReadText("cellsize = Auto\ninterval = 3 ;");
    EXPECT_EQ(cellsize[0], 0.0);
    EXPECT_EQ(interval, 3.0);
}

TEST_F(OptionsFile, RefusedValuesKeepTheOldOnes) {
    // One bad part refuses the whole value: "-1,2" leaves both parts of cellsize at 0, and "3,-1"
    // leaves the first part of torder at 4.
    ReadText("cellfac = 0\nncolcyc = 0\nlevels = -3\ncellmin = 0\ncellsize = -1,2\ncellmax = nan\n"
             "ncolors = 0x\ntorder = 3,-1\n");
    EXPECT_EQ(cellfac, 4.0);
    EXPECT_EQ(ncolcyc, 24);
    EXPECT_EQ(levels, 0);
    EXPECT_EQ(cellmin, 500);
    EXPECT_EQ(cellsize[0], 0.0);
    EXPECT_EQ(cellsize[1], 0.0);
    EXPECT_EQ(cellmax, 10000);
    EXPECT_EQ(ncolors, 20);
    EXPECT_EQ(torder[0], 4);
    EXPECT_NE(Host::Transcript().find("cellfac: the value 0 is refused"), std::string::npos)
        << Host::Transcript();
    // Words bypass the number check: Auto gives levels 0, though these rows refuse a typed zero,
    // and Inv is accepted as short for Invisible.
    ReadText("levels = Auto\nshowcolor = Inv\ncellcnt = Auto\n");  // the named values pass
    EXPECT_EQ(levels, 0);
    EXPECT_EQ(showcolor, 0);
}

TEST_F(OptionsFile, OverlongKeysAndValuesAreCut) {
    const std::string longText(200, 'v');
    // The overlong unknown key comes first, to show that it does not spoil the lines after it.
    ReadText(std::string(100, 'k') + " = 5\nelevfile = " + longText + "\ncolcont = " + longText +
             "\nlevels = " + std::string(120, '7') + "\nncolors = 12\n");
    // The reader's own limit of 80 cuts this one, as the row would allow 132; colcont is cut by
    // its row's length of 15.
    EXPECT_EQ(std::string(elevfile), longText.substr(0, 80));
    EXPECT_EQ(std::string(colcont), longText.substr(0, 15));
    EXPECT_EQ(levels, 32767);  // the number is clamped, not overflowed
    EXPECT_EQ(ncolors, 12);
}

TEST_F(OptionsFile, WriteFailureIsReported) {
    EXPECT_EQ(WriteOptionsFile(Path("no/such/folder/x.ocf").c_str()), 1);
    EXPECT_NE(Host::Transcript().find("Unable to write the options file"), std::string::npos);
    EXPECT_EQ(ReadOptionsFile(Path("missing.ocf").c_str()), 1);
}

// The drawing of the test is "UNNAMED" in the scratch folder (the host's current folder).
TEST_F(OptionsFile, StartUpReadsSiteThenDrawingFile) {
    // The drawing's file is read second and overrides only what it names: levels goes from 9 to 11
    // while cellfac stays 7.
    WriteAll(Path("rmx2d.ocf"), "cellfac = 7\nlevels = 9\n");
    WriteAll(Path("UNNAMED.ocf"), "levels = 11\n");
    std::system(("mkdir -p " + Path("om")).c_str());
    WriteAll(Path("om/om.ocf"), "ncolors = 33\n");
    // With "bin" dropped this leads to om/om.ocf, which exists, so an unchanged ncolors shows that
    // the file was passed over and not just missing.
    hxcore::SetSetting("HXADSYS", folder_ + "/bin");
    LoadStartupOptions();
    EXPECT_EQ(cellfac, 7.0);
    EXPECT_EQ(levels, 11);
    EXPECT_EQ(ncolors, 20);  // the system file is not read
}

TEST_F(OptionsFile, StartUpFallsBackToTheSystemFile) {
    std::system(("mkdir -p " + Path("om") + " " + Path("sys/om")).c_str());
    WriteAll(Path("om/om.ocf"), "ncolors = 33\n");
    WriteAll(Path("sys/om/om.ocf"), "ncolors = 44\n");
    hxcore::SetSetting("HXADSYS", folder_ + "/bin");  // last component dropped
    LoadStartupOptions();
    EXPECT_EQ(ncolors, 33);
    hxcore::SetSetting("HXADSYS", folder_ + "/sys/");  // kept whole
    LoadStartupOptions();
    EXPECT_EQ(ncolors, 44);
    hxcore::SetSetting("HXADSYS", "");  // none: defaults only
    // ncolors falls from 44 to 20 because start-up resets the options before it looks for files.
    LoadStartupOptions();
    EXPECT_EQ(ncolors, 20);
}

TEST_F(OptionsFile, StartUpConvertsTheDrawingsCfg) {
    WriteAll(Path("UNNAMED.cfg"), "levels = 13\n");
    LoadStartupOptions();
    EXPECT_EQ(levels, 13);
    EXPECT_FALSE(Exists(Path("UNNAMED.cfg")));
    ASSERT_TRUE(Exists(Path("UNNAMED.ocf")));
    // The reset clears the 13 already in memory, so the second read proves that the new file holds
    // it.
    ResetOptions();
    ASSERT_EQ(ReadOptionsFile(Path("UNNAMED.ocf").c_str()), 0);
    EXPECT_EQ(levels, 13);
}

TEST_F(OptionsFile, FailedConversionKeepsTheCfg) {
    WriteAll(Path("UNNAMED.cfg"), "levels = 13\n");
    // A folder with the output's name makes the write fail. The ".cfg" is then the only copy of
    // the settings and must stay, though its values are already in use.
    std::system(("mkdir -p " + Path("UNNAMED.ocf")).c_str());  // a folder: cannot be written
    LoadStartupOptions();
    EXPECT_EQ(levels, 13);
    EXPECT_TRUE(Exists(Path("UNNAMED.cfg")));
}

TEST_F(OptionsFile, StartUpLoadsTheNamedColorMap) {
    // The name has no ending; start-up finds mine.cls for it.
    WriteAll(Path("rmx2d.ocf"), "cmapfile = mine\n");
    WriteAll(Path("mine.cls"), "9\n");
    LoadStartupOptions();
    EXPECT_EQ(ColorRemap[0], 9);
    // The file gives only the first entry; the rest keep their own number, which is index plus
    // one. A reset undoes the loaded map too.
    EXPECT_EQ(ColorRemap[1], 2);
    ResetOptions();
    EXPECT_EQ(ColorRemap[0], 1);
}

}  // namespace
