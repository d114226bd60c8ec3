// Multi-column ASCII point files: the header directives, delimited and fixed data lines,
// hostile lines, the surface file written (checked by an independent reader of its byte
// layout), the existing-file answers, the LISP forms through the loaded add-on, and a
// quoted table written by Python's csv module read back as that module reads it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/hst.h"
#include "hxad_test.h"
#include "omopt_fixture.h"
#include "surface_select_fixture.h"
#include "ormesa/export.h"
#include "ormesa/grid.h"
#include "ormesa/surface.h"

OM_EXPORT int u_ascii_load(void);
OM_EXPORT int u_ascii2omb(void);

using hxtest::Host;
using Pt = std::array<double, 3>;

namespace {

const std::string Folder = std::string(HX_BINARY_DIR) + "/ascii_points_" + std::to_string(::getpid());

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}
bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }
bool Said(const std::string& text) { return Host::Transcript().find(text) != std::string::npos; }

std::vector<Pt> PointsOf(const char* name) {
    std::vector<Pt> out;
    const SurfaceRecord* s = FindSurface(name);
    if (!s) return out;
    for (uint32_t k = 0; k < s->PCount; ++k) out.push_back({s->Points[3 * k], s->Points[3 * k + 1], s->Points[3 * k + 2]});
    return out;
}
std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const SurfaceRecord* r = WorkingSurface.Next; r; r = r->Next) names.push_back(r->Name);
    return names;
}

class AsciiPoints : public SurfaceStoreTest {
protected:
    AsciiPoints() : SurfaceStoreTest(Folder) {}
    void SetUp() override {
        SurfaceStoreTest::SetUp();
        surfsort = 0;
    }
    // Writes `text` as `file` and runs the load command (mode 0) or the convert-only command
    // on it, with `answers` for the questions that follow the file dialog.
    static void Run(const std::string& text, const std::string& file = "pts.txt", int mode = 0,
                    const std::vector<std::string>& answers = {}) {
        WriteText(Folder + "/" + file, text);
        RunOn(Folder + "/" + file, mode, answers);
    }
    static void RunOn(const std::string& path, int mode, const std::vector<std::string>& answers = {}) {
        std::vector<std::string> input{path};
        input.insert(input.end(), answers.begin(), answers.end());
        Host::Feed(input);
        EXPECT_EQ(mode == 0 ? u_ascii_load() : u_ascii2omb(), RTNORM);
    }
};

// Four numbers a line and no header: two surfaces named S1 and S2; the empty first record
// of the file empties the working surface.
TEST_F(AsciiPoints, PlainTableGivesOneSurfacePerElevationColumn) {
    WorkingSurface.Points = static_cast<double*>(std::calloc(3, sizeof(double)));
    WorkingSurface.PointCount = WorkingSurface.PCount = 1;
    Run("1,2,10,20\n3,4,11,21\n5,6,12,22\n");
    EXPECT_TRUE(Said("Reading 2 surfaces from " + Folder + "/pts.OMB")) << Host::Transcript();
    EXPECT_EQ(Names(), (std::vector<std::string>{"S1", "S2"}));
    EXPECT_EQ(PointsOf("S1"), (std::vector<Pt>{{1, 2, 10}, {3, 4, 11}, {5, 6, 12}}));
    EXPECT_EQ(PointsOf("S2"), (std::vector<Pt>{{1, 2, 20}, {3, 4, 21}, {5, 6, 22}}));
    EXPECT_EQ(WorkingSurface.Points, nullptr);
    EXPECT_EQ(WorkingSurface.PCount, 0u);
    const SurfaceRecord* s1 = FindSurface("S1");
    EXPECT_EQ(s1->Pextents[2], 10.0);
    EXPECT_EQ(s1->Pextents[5], 12.0);
    EXPECT_TRUE(s1->Flags & SURF_MODIFIED);
}

// Directives, names, quotes, empty fields, skipped lines, extra columns and characters that
// are not printable, all in one file.
TEST_F(AsciiPoints, HeaderDirectivesAndDelimitedFields) {
    Run("# a comment line of the header\n"
        "   \n"
        "#Delimiter ;\n"
        "#QUOTEMARK '\n"
        "#  x , y , top layer,  base  ,\n"
        "1;2;'10;5';20\r\n"           // the quoted delimiter becomes a blank: 10 only
        "3;4;;21\n"                   // empty field: no TOP_LAYER point on this line
        "x;y;top;base\n"              // x is not a number: skipped
        "5;6;12;text;7\n"             // a third elevation column, created unnamed
        "7;\t8 ;\x01" "13 ;22 m\n"    // blanks, a tab and a control character around numbers
        "9;\n");                      // no y: skipped
    ASSERT_EQ(Names(), (std::vector<std::string>{"TOP_LAYER", "BASE", "S3"})) << Host::Transcript();
    EXPECT_EQ(PointsOf("TOP_LAYER"), (std::vector<Pt>{{1, 2, 10}, {5, 6, 12}, {7, 8, 13}}));
    EXPECT_EQ(PointsOf("BASE"), (std::vector<Pt>{{1, 2, 20}, {3, 4, 21}, {7, 8, 22}}));
    EXPECT_EQ(PointsOf("S3"), (std::vector<Pt>{{5, 6, 7}}));
}

// Names: at most 31 characters, marks kept, trailing "_" dropped, empty ones numbered; a
// name with a mark that the surface reader refuses stops the loading at that surface.
TEST_F(AsciiPoints, ColumnNamesAndARefusedName) {
    Run("#X,Y,abcdefghijklmnopqrstuvwxyz0123456789,  ,a$-b__ \n1,2,3,4,5\n");
    EXPECT_EQ(Names(), (std::vector<std::string>{"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", "S2", "A$-B"}))
        << Host::Transcript();
    FreeAllSurfaces();
    Run("#X,Y,good,a+b,later\n1,2,3,4,5\n", "refused.txt");
    EXPECT_EQ(Names(), std::vector<std::string>{"GOOD"}) << Host::Transcript();
    // A names line whose second field is not Y names nothing.
    FreeAllSurfaces();
    Run("#X,Z,top\n1,2,3\n", "noy.txt");
    EXPECT_EQ(Names(), std::vector<std::string>{"S1"});
}

// Fixed columns: positions are 1-based and inclusive; x and y must lie within the line; an
// elevation column takes what the line has of it.
TEST_F(AsciiPoints, FixedColumns) {
    Run("#fixed,1,4,5,8,9,12,13,16\n"
        "#X,Y,a,b\n"
        "   1   2  10  20\n"
        "\"3\"    4  11 2\n"  // quotes become blanks; b is cut at the line's end: " 2"
        "   5   6  12\n"     // no b
        "   7   8\n"         // no elevation at all
        "   9  1\n");        // y ends beyond the line: skipped
    ASSERT_EQ(Names(), (std::vector<std::string>{"A", "B"})) << Host::Transcript();
    EXPECT_EQ(PointsOf("A"), (std::vector<Pt>{{1, 2, 10}, {3, 4, 11}, {5, 6, 12}}));
    EXPECT_EQ(PointsOf("B"), (std::vector<Pt>{{1, 2, 20}, {3, 4, 2}}));
    // Columns of the fixed directive without names get theirs; positions beyond every line
    // give an empty surface.
    FreeAllSurfaces();
    Run("#fixed 1,2,3,4,5,6,300,310\n1 2 3\n", "unnamed.txt");
    EXPECT_EQ(Names(), (std::vector<std::string>{"S1", "S2"})) << Host::Transcript();
    EXPECT_EQ(PointsOf("S1"), (std::vector<Pt>{{1, 2, 3}}));
    EXPECT_TRUE(PointsOf("S2").empty());
}

TEST_F(AsciiPoints, FaultyFilesConvertNothing) {
    const std::string header25(25, '\n');
    const struct {
        const char* what;
        std::string text;
        const char* said;
    } cases[] = {
        {"y starts within x", "#fixed,1,5,5,8,9,12\n1 2 3\n", "Faulty column positions"},
        {"fewer than four numbers", "#fixed,1,5,6\n1 2 3\n", "Faulty column positions"},
        {"x end before its start", "#fixed,3,2,6,8\n1 2 3\n", "Faulty column positions"},
        {"x starts at 0", "#fixed,0,2,6,8\n1 2 3\n", "Faulty column positions"},
        {"elevation starts within y", "#fixed,1,2,3,4,4,6\n1 2 3\n", "Faulty column positions"},
        {"elevation without its end", "#fixed,1,2,3,4,5\n1 2 3\n", "Faulty column positions"},
        {"data after 25 lines", header25 + "1,2,3\n", "No data line within the first 25"},
        {"file ends in the header", "#X,Y,a\n\n", "No data line within the first 25"},
        {"empty file", "", "No data line within the first 25"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Host::Reset();
        Run(c.text, "bad.txt");
        EXPECT_TRUE(Said(c.said)) << Host::Transcript();
        EXPECT_FALSE(Exists(Folder + "/bad.OMB"));
        EXPECT_TRUE(Names().empty());
    }
    Host::Reset();
    RunOn(Folder + "/missing.txt", 0);
    EXPECT_TRUE(Said("Unable to open the point file.")) << Host::Transcript();
    // Data lines with no number in them: no column, no file.
    Host::Reset();
    Run("a,b,c\n", "words.txt");
    EXPECT_FALSE(Exists(Folder + "/words.OMB"));
    // A cancelled file dialog does nothing.
    Host::Reset();
    Host::Feed({"^C"});
    EXPECT_EQ(u_ascii_load(), RTNORM);
    EXPECT_TRUE(Names().empty());
}

// Lines longer than the line buffer go on as the next line; NUL bytes and very long numbers
// are read safely; a coordinate equal to the grid null value is removed.
TEST_F(AsciiPoints, HostileLines) {
    const std::string filler(196, ' ');
    char null[64];
    std::snprintf(null, sizeof null, "%.17g", static_cast<double>(GridNull));
    std::string text = "1,2,3\n17,18," + std::string(null) + "\n";           // removed
    text += "4,5,6" + filler + "7,8,9\n";                                   // 201 + "7,8,9"
    text += std::string("10,11,") + '\0' + "12\n";                          // NUL: a blank
    text += "13,14,1e999\n";                                                // not finite
    text += "15,16,1e5x\n";
    text += "19,20,0x10\n";                                                 // reads 0
    Run(text);
    // The removed point's place is taken by the last one.
    EXPECT_EQ(PointsOf("S1"),
              (std::vector<Pt>{{1, 2, 3}, {19, 20, 0}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, {15, 16, 1e5}}))
        << Host::Transcript();
}

// Output paths: the extension of the file part is replaced; a "." in a folder is not one.
TEST_F(AsciiPoints, OutputPathBesideTheTextFile) {
    ASSERT_EQ(std::system(("mkdir -p " + Folder + "/data.v2").c_str()), 0);
    Run("1,2,3\n", "data.v2/pts", 1);
    EXPECT_TRUE(Exists(Folder + "/data.v2/pts.OMB"));
    Run("1,2,3\n", "data.v2/pts.csv.txt", 1);
    EXPECT_TRUE(Exists(Folder + "/data.v2/pts.csv.OMB"));
    EXPECT_FALSE(Exists(Folder + "/data.OMB"));
    EXPECT_TRUE(Said("The surfaces were not loaded.")) << Host::Transcript();
    EXPECT_TRUE(Names().empty());
}

// An existing output file: keep it (load mode loads it unwritten), neither (nothing loaded),
// or overwrite it.
TEST_F(AsciiPoints, ExistingOutputFileAnswers) {
    Run("#X,Y,old\n1,2,3\n", "pts.txt", 1);
    ASSERT_TRUE(Exists(Folder + "/pts.OMB"));
    WriteText(Folder + "/pts.txt", "#X,Y,new\n1,2,3\n");
    RunOn(Folder + "/pts.txt", 0, {"Existing"});
    EXPECT_EQ(Names(), std::vector<std::string>{"OLD"}) << Host::Transcript();
    FreeAllSurfaces();
    Host::Reset();
    RunOn(Folder + "/pts.txt", 0, {"Neither"});
    EXPECT_TRUE(Names().empty());
    EXPECT_TRUE(Said("The existing surface file was kept; nothing was loaded.")) << Host::Transcript();
    RunOn(Folder + "/pts.txt", 1, {"Overwrite"});
    EXPECT_TRUE(Names().empty());
    RunOn(Folder + "/pts.txt", 0, {"Existing"});
    EXPECT_EQ(Names(), std::vector<std::string>{"NEW"}) << Host::Transcript();
}

// The file written, read by an independent reader of the 196-byte layout: the version, the
// directory, an empty first record, the modified flag, names and points at their offsets.
TEST_F(AsciiPoints, WrittenFileLayout) {
    Run("#X,Y,lower,Upper\n1.5,2,3,4\n-1,-2,-3,\n", "layout.txt", 1);
    const std::string path = Folder + "/layout.OMB";
    ASSERT_TRUE(Exists(path));
    const std::string script =
        "import struct, sys\n"
        "b = open(sys.argv[1], 'rb').read()\n"
        "v, n = struct.unpack_from('<II', b, 0)\n"
        "print(hex(v), n)\n"
        "for k in range(n):\n"
        "    r = struct.unpack_from('<I', b, 8 + 4 * k)[0]\n"
        "    name = struct.unpack_from('<I', b, r)[0]\n"
        "    text = b[name:b.index(0, name)].decode() if name else '-'\n"
        "    ext = struct.unpack_from('<12d', b, r + 16)\n"
        "    pc, tc = struct.unpack_from('<II', b, r + 112)\n"
        "    pts = struct.unpack_from('<I', b, r + 144)[0]\n"
        "    flags, nxt = struct.unpack_from('<II', b, r + 188)\n"
        "    xyz = struct.unpack_from('<%dd' % (3 * pc), b, pts) if pc else ()\n"
        "    print(text, pc, tc, hex(flags), nxt, ext[2], ext[5], ' '.join('%g' % c for c in xyz))\n";
    WriteText(Folder + "/layout.py", script);
    const std::string cmd = "/usr/bin/python3 " + Folder + "/layout.py " + path;
    std::string out;
    if (std::FILE* p = ::popen(cmd.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, p)) out += line;
        ::pclose(p);
    }
    EXPECT_EQ(out,
              "0xa000b14 3\n"
              "- 0 0 0x1000 0 0.0 0.0 \n"
              "lower 2 2 0x1000 0 -3.0 3.0 1.5 2 3 -1 -2 -3\n"
              "Upper 1 1 0x1000 0 4.0 4.0 1.5 2 4\n");
}

// A table written by Python's csv module (every field quoted, some elevations empty, names
// with blanks) is read to the points that the csv module itself reads from it.
TEST_F(AsciiPoints, QuotedTableAgreesWithPythonCsv) {
    const std::string data = std::string(HX_SHARED_DATA) + "/terrain/volcano.xyz";
    if (!Exists(data)) GTEST_SKIP() << "sample data not found";
    if (std::system("/usr/bin/python3 -c 'import csv' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
    const std::string script =
        "import csv, sys\n"
        "rows = [l.split() for l in open(sys.argv[1]) if l.strip()]\n"
        "with open(sys.argv[2], 'w', newline='') as f:\n"
        "    f.write('#X,Y,crater rim,half height\\n')\n"
        "    w = csv.writer(f, quoting=csv.QUOTE_ALL, lineterminator='\\r\\n')\n"
        "    for k, (x, y, z) in enumerate(rows):\n"
        "        w.writerow([x, y, z if k % 7 else '', repr(float(z) / 2) if k % 5 else ''])\n"
        "with open(sys.argv[3], 'w') as out:\n"
        "    with open(sys.argv[2], newline='') as f:\n"
        "        for r in csv.reader(f):\n"
        "            if r[0].startswith('#'): continue\n"
        "            for c, name in ((2, 'A'), (3, 'B')):\n"
        "                if r[c]: out.write('%s %r %r %r\\n' % (name, float(r[0]), float(r[1]), float(r[c])))\n";
    WriteText(Folder + "/csvmake.py", script);
    const std::string table = Folder + "/volcano.csv";
    ASSERT_EQ(std::system(("/usr/bin/python3 " + Folder + "/csvmake.py " + data + " " + table + " " + Folder +
                           "/expected.txt")
                              .c_str()),
              0);
    RunOn(table, 0);
    ASSERT_EQ(Names(), (std::vector<std::string>{"CRATER_RIM", "HALF_HEIGHT"})) << Host::Transcript();
    std::ifstream expected(Folder + "/expected.txt");
    std::vector<Pt> a, b;
    std::string name;
    Pt p;
    while (expected >> name >> p[0] >> p[1] >> p[2]) (name == "A" ? a : b).push_back(p);
    EXPECT_GT(a.size(), 4000u);
    EXPECT_EQ(PointsOf("CRATER_RIM"), a);
    EXPECT_EQ(PointsOf("HALF_HEIGHT"), b);
}

// ---- the LISP forms -------------------------------------------------------------------

class AsciiPointsLisp : public LoadedAddin {};

TEST_F(AsciiPointsLisp, ConvertAndLoadOrConvertOnly) {
    WriteText(folder_ + "/two.txt", "#X,Y,hill,vale\n1,2,3,4\n5,6,7,8\n9,10,11,12\n");
    EXPECT_EQ(Host::Call("(OMI_OMAOMB \"two.txt\")"), "nil");
    EXPECT_TRUE(Exists(folder_ + "/two.OMB")) << Host::Transcript();
    EXPECT_EQ(Host::Call("(OMI_SURFLIST)"), "(1 \".\")");
    EXPECT_EQ(Host::Call("(OMI_LSTOMB \"two.OMB\")"), "(\".\" \"hill\" \"vale\")");
    Host::Feed({"Overwrite"});
    EXPECT_EQ(Host::Call("(OMI_OMML \"two.txt\")"), "nil");
    EXPECT_EQ(Host::Call("(OMI_SURFLIST)"), "(3 \".\" \"HILL\" \"VALE\")") << Host::Transcript();
    EXPECT_EQ(Host::Call("(OMI_GETSTAT \"PCount\" \"VALE\")"), "3.0");
    // No argument, a wrong type, a path longer than 254 characters: nothing converted.
    EXPECT_EQ(Host::Call("(OMI_OMML)"), "nil");
    EXPECT_EQ(Host::Call("(OMI_OMML 5)"), "nil");
    const std::string longPath(255, 'p');
    EXPECT_EQ(Host::Call("(OMI_OMML \"" + longPath + "\")"), "nil");
    EXPECT_TRUE(Said("Unable to open the point file."));
    EXPECT_EQ(Host::Call("(OMI_SURFLIST)"), "(3 \".\" \"HILL\" \"VALE\")");
}

}  // namespace
