// Options files under damage: truncations, flips, NUL bytes, lost line ends, long lines and
// odd numbers, read by the file reader, by the start-up sequence and by the options command.
// Every read ends without fault; no refused value is ever stored; text options stay within
// their lengths; what is read is written and read back unchanged.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_mutations.h"
#include "hxad_test.h"
#include "omopt_fixture.h"
#include "surface_select_fixture.h"
#include "ormesa/commands.h"
#include "ormesa/options.h"
#include "ormesa/options_file.h"
#include "ormesa/surface.h"

using hxtest::Host;

namespace {

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Hand-written files that touch every kind of value.
const std::vector<std::string>& Seeds() {
    static const std::vector<std::string> seeds = {
        "cellfac = 2.5 ; c\r\ncellcnt = 30, 40\r\nwindow = 1,2 x 3,4\r\nshowcolor = Layer\r\n"
        "cmethod = tgrd\r\nsurfsort = no\r\n",
        "levels = 9\nscalefac = 2,3\ntorder = 3,2,1\nelevfile = lv.txt ; c\ncurname = HILL\n"
        "interval = Auto\ncellmax = 20000\n",
        "; head\nwindow = Max\ncmapfile = <none>\nncolors = 12\ncellsize = 1.5,2.5\nlevels = Auto",
    };
    return seeds;
}

// The value of every option but `debug` (which files do not carry) as its file text.
std::vector<std::string> Snapshot() {
    std::vector<std::string> values;
    for (const OptionEntry* row = OptionTable; row->key; ++row) {
        if (row->value == &debug) continue;
        char text[OptionTextSize];
        OptionValueText(*row, true, text, sizeof text);
        values.push_back(std::string(row->key) + "=" + text);
    }
    return values;
}

// The bytes of every option's value.
std::vector<std::string> ValueBytes() {
    std::vector<std::string> bytes;
    for (const OptionEntry* row = OptionTable; row->key; ++row)
        bytes.emplace_back(static_cast<const char*>(row->value), OptionValueSize(*row));
    return bytes;
}

// The options hold nothing a file may not give them (a default some rows refuse stays
// allowed while it is unchanged).
void ExpectSoundOptions(const std::vector<std::string>& defaults, const std::string& variant) {
    const std::vector<std::string> now = ValueBytes();
    for (const OptionEntry* row = OptionTable; row->key; ++row) {
        if (now[size_t(row - OptionTable)] == defaults[size_t(row - OptionTable)]) continue;
        if (row->type == OPT_TEXT) {
            const char* t = static_cast<const char*>(row->value);
            EXPECT_LE(strnlen(t, size_t(row->length) + 1), size_t(row->length)) << row->key;
            continue;
        }
        double v[3] = {};
        int n = 0;
        if (row->type == OPT_SHORT || row->type == OPT_SHORT2 || row->type == OPT_SHORT3) {
            n = row->type == OPT_SHORT ? 1 : row->type == OPT_SHORT2 ? 2 : 3;
            for (int k = 0; k < n; ++k) v[k] = static_cast<const int16_t*>(row->value)[k];
        } else if (row->type == OPT_LONG) {
            n = 1;
            v[0] = *static_cast<const int32_t*>(row->value);
        } else if (row->type == OPT_REAL || row->type == OPT_DISTANCE || row->type == OPT_REAL2 ||
                   row->type == OPT_REAL3) {
            n = row->type == OPT_REAL2 ? 2 : row->type == OPT_REAL3 ? 3 : 1;
            for (int k = 0; k < n; ++k) v[k] = static_cast<const double*>(row->value)[k];
        }
        if (n) {
            EXPECT_TRUE(OptionValuesAllowed(*row, v, n, "")) << row->key << " after:\n" << variant;
        }
    }
    EXPECT_GE(cmethod, 0);
    EXPECT_LE(cmethod, 3);
}

class FuzzOptionsFile : public SurfaceStoreTest {
protected:
    FuzzOptionsFile() : SurfaceStoreTest(Scratch("fuzzopt")), folder_(Scratch("fuzzopt")) {}
    void SetUp() override {
        SurfaceStoreTest::SetUp();
        ASSERT_NE(::getcwd(cwd_, sizeof cwd_), nullptr);
        ASSERT_EQ(::chdir(folder_.c_str()), 0);  // the drawing's folder: searched first
    }
    void TearDown() override {
        ASSERT_EQ(::chdir(cwd_), 0);
        onearth = 1;
        SurfaceStoreTest::TearDown();
    }
    std::string folder_;
    char cwd_[4096] = "";
};

TEST_F(FuzzOptionsFile, DamagedFilesReadSafelyAndRoundTrip) {
    SurfaceRecord* hill = NewSurfaceRecord();
    hill->Name = strdup("HILL");
    InsertSurface(hill, false);
    ResetOptions();
    const std::vector<std::string> defaults = ValueBytes();
    // The seeds, and a whole written file damaged at random.
    std::vector<std::string> variants = fuzz::Variants(Seeds());
    ASSERT_EQ(WriteOptionsFile("full.ocf"), 0);
    const std::string full = ReadAll("full.ocf");
    std::mt19937 rng(77);
    for (int k = 0; k < 60; ++k) variants.push_back(fuzz::Damage(full, rng));
    for (size_t k = 0; k < variants.size(); ++k) {
        const std::string& v = variants[k];
        ResetOptions();
        WriteAll("v.ocf", v);
        if (k % 8 == 0) {  // the start-up path: the site file, then defaults for the rest
            std::rename("v.ocf", "rmx2d.ocf");
            LoadStartupOptions();
            std::remove("rmx2d.ocf");
        } else {
            ASSERT_EQ(ReadOptionsFile("v.ocf"), 0);
        }
        ExpectSoundOptions(defaults, v);
        const std::vector<std::string> read = Snapshot();
        ASSERT_EQ(WriteOptionsFile("w.ocf"), 0);
        ResetOptions();
        ASSERT_EQ(ReadOptionsFile("w.ocf"), 0);
        // Fifteen digits of a value next to the largest double round past it, to infinity.
        const bool nearLargest = std::any_of(read.begin(), read.end(), [](const std::string& t) {
            return t.find("e+308") != std::string::npos;
        });
        if (!nearLargest) {
            EXPECT_EQ(Snapshot(), read) << "variant " << k << ":\n" << v;
        }
        if (HasFailure()) return;
    }
    Host::Reset();  // the transcript of refusals is not needed
}

// The options command reads and lists damaged files in the loaded add-on.
class FuzzOmopt : public LoadedAddin {};

TEST_F(FuzzOmopt, ReadAndListDamagedFiles) {
    std::mt19937 rng(91);
    for (int k = 0; k < 40; ++k) {
        const std::string v = fuzz::Damage(Seeds()[size_t(k) % Seeds().size()], rng);
        WriteAll(folder_ + "/d.ocf", v);
        Host::Call("(OMI_OPT \"read\" \"d\")");
        Host::Call("(OMI_OPT \"?\")");
        for (const char* key : {"window", "cellcnt", "elevfile", "cmethod", "levels", "torder"})
            Host::Call(std::string("(OMI_OPT \"get\" \"") + key + "\")");
        Host::Call("(OMI_OPT \"write\" \"e\")");
        Host::Call("(OMI_OPT \"read\" \"e\")");
    }
    EXPECT_TRUE(Host::RecordsOf("fail").empty()) << Host::Transcript();
    Host::Call("(OMI_OPT \"levels\" 7)");
    EXPECT_EQ(Host::Call("(OMI_OPT \"get\" \"levels\")"), "7");  // still answering
}

}  // namespace
