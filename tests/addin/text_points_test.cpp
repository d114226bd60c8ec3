// Text point and breakline files: the column scanner (against grep's reading of the same
// lines), malformed files, the name retries, the point limit, breakline runs, the LISP
// form through the loaded add-on, and the real survey points with their TIN compared with
// scipy's Delaunay triangulation.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/hst.h"
#include "hxad_test.h"
#include "surface_select_fixture.h"
#include "ormesa/breaks.h"
#include "ormesa/messages.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/text_points.h"
#include "ormesa/tin.h"

using hxtest::Host;

namespace {

// The process id in the name keeps two runs of the test program out of each other's files.
// WriteFile does not create this directory, and a write into a missing one fails without a sign,
// so it has to exist before the first file is written.
const std::string Folder =
    std::string(HX_BINARY_DIR) + "/text_points_" + std::to_string(::getpid());

void WriteFile(const std::string& name, const std::string& text) {
    // Binary mode keeps the CR LF and NUL bytes of the malformed cases as given. The temporary
    // stream closes at the end of the statement, so the text is on disk before a reader opens the
    // file.
    std::ofstream(Folder + "/" + name, std::ios::binary) << text;
}

// The numbers grep finds on a line (the independent reading of the columns).
std::vector<double> GrepNumbers(const std::string& line) {
    const std::string path = Folder + "/grep.in";
    WriteFile("grep.in", line + "\n");
    // With -o grep prints each match on a line of its own. The exponent counts only with a digit
    // in it, so "5e x" gives 5; "0x10" gives 0 and 10, "1.2.3" gives 1.2 and .3, and "--5" gives
    // -5.
    const std::string cmd =
        "grep -oE '[-+]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][-+]?[0-9]+)?' " + path;
    std::vector<double> numbers;
    // If the pipe cannot be opened the list stays empty, which the caller takes as a line without
    // numbers.
    if (std::FILE* p = ::popen(cmd.c_str(), "r")) {
        char text[256];
        while (std::fgets(text, sizeof text, p)) numbers.push_back(std::strtod(text, nullptr));
        ::pclose(p);
    }
    return numbers;
}

class TextPoints : public SurfaceStoreTest {
protected:
    TextPoints() : SurfaceStoreTest(Folder) {}
    // Reads `text` as a point file into the working surface; the points read.
    std::vector<std::array<double, 3>> Load(const std::string& text, const char* file = "pts.om") {
        // The reader gets its input through globals: fname names the file and CurrentSurface the
        // target, so both are set before the call. Its result is dropped here; tests of failing
        // reads call ReadOmPoints themselves. Points are added to those already in the surface.
        WriteFile(file, text);
        std::snprintf(fname, sizeof fname, "%s/%s", Folder.c_str(), file);
        CurrentSurface = &WorkingSurface;
        ReadOmPoints();
        return Points(WorkingSurface);
    }
    static std::vector<std::array<double, 3>> Points(const SurfaceRecord& s) {
        std::vector<std::array<double, 3>> out;
        // Coordinates lie in one flat array, x, y, z per point, so point k starts at 3 * k.
        for (uint32_t k = 0; k < s.PointCount; ++k)
            out.push_back({s.Points[3 * k], s.Points[3 * k + 1], s.Points[3 * k + 2]});
        return out;
    }
};

TEST_F(TextPoints, ScannerAgreesWithGrep) {
    const std::vector<std::string> lines = {"P12 1000.5,2000.25 55",
                                            "A-7 1 2",
                                            "1 2",
                                            "1e5 2E-3 +4 9",
                                            "5e x 3 4",
                                            "0x10 1 2",
                                            "1.2.3 4",
                                            "--5 .5 6.",
                                            "x=1;y=2;z=3",
                                            "  7\t8\t9\r",
                                            "no numbers here",
                                            "",
                                            "-.5e+2 3e 4e-",
                                            "12,34,56,78"};
    // Columns count from 1 and name the numbers that become x, y and z. With {3, 1, 2} the line
    // "12,34,56,78" gives x 56, y 12 and z 34.
    const int16_t columnSets[][3] = {{1, 2, 3}, {2, 3, 4}, {3, 1, 2}};
    for (const auto& columns : columnSets) {
        std::copy(columns, columns + 3, colpos);
        for (const std::string& line : lines) {
            SCOPED_TRACE(line + " columns " + std::to_string(columns[0]));
            const std::vector<double> numbers = GrepNumbers(line);
            double p[3];
            // A line is a point when it has at least as many numbers as the highest column asks
            // for. "P12 1000.5,2000.25 55" holds four, because the 12 of the label counts, so it
            // passes even with columns {2, 3, 4}.
            const bool expected =
                numbers.size() >=
                static_cast<size_t>(std::max({columns[0], columns[1], columns[2]}));
            ASSERT_EQ(ScanPointLine(line.c_str(), p), expected);
            // After a refusal p has no values worth comparing.
            if (!expected) continue;
            // The comparison is exact: the scanner has to arrive at the same double as strtod.
            for (int i = 0; i < 3; ++i) EXPECT_EQ(p[i], numbers[columns[i] - 1]);
        }
    }
}

TEST_F(TextPoints, ScannerColumnsFactorsAndNonFinite) {
    double p[3];
    // Column 1 is skipped as a point number, so the 7 that starts the lines below never reaches p.
    colpos[0] = 2, colpos[1] = 3, colpos[2] = 4;
    ASSERT_TRUE(ScanPointLine("7, 100.0, 200.0, 10.5", p));
    EXPECT_EQ(p[0], 100.0);
    EXPECT_EQ(p[2], 10.5);
    scalefac[0] = scalefac[1] = scalefac[2] = 0.3048;
    ASSERT_TRUE(ScanPointLine("7 100 200 10", p));
    // The same product is formed here, so even the rounding has to match.
    EXPECT_EQ(p[1], 200 * 0.3048);
    // Either outcome passes unless the line is accepted with an infinite x. 1e308 * 0.3048 is
    // about 3e307, which a double still holds.
    EXPECT_FALSE(ScanPointLine("7 1e308 1 1", p) && std::isfinite(p[0]) == false);
    scalefac[0] = 1e10;
    EXPECT_FALSE(ScanPointLine("7 1e300 1 1", p));  // scaled beyond a double
    // With the factor back at 1, the next refusal comes from the number itself: 1e999 is too large
    // for a double before any scaling.
    scalefac[0] = 1;
    EXPECT_FALSE(ScanPointLine("7 1e999 1 1", p));
    colpos[0] = 1, colpos[1] = 1, colpos[2] = 2;  // a column named twice feeds only x
    EXPECT_FALSE(ScanPointLine("1 2 3 4 5", p));
}

TEST_F(TextPoints, MalformedFilesKeepWhatIsGood) {
    // The tail is long enough to overrun a line buffer of 1024 characters. Its 7 8 9 must not turn
    // up as a point of its own when the rest of the line is passed over.
    const std::string hugeTail = std::string(1100, 'x') + " 7 8 9";
    // In the NUL case the length 13 is given explicitly, since a plain literal would end at the
    // NUL. The expected point 4 5 6 shows that the byte separates numbers and does not end the
    // line.
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::array<double, 3>> points;
    } cases[] = {
        {"lf", "1 2 3\n4 5 6\n", {{1, 2, 3}, {4, 5, 6}}},
        {"crlf", "1 2 3\r\n4 5 6\r\n", {{1, 2, 3}, {4, 5, 6}}},
        {"no final break", "1 2 3\n4 5 6", {{1, 2, 3}, {4, 5, 6}}},
        {"empty", "", {}},
        {"short and text", "1 2\nx y z\n\n1 b 2 c 3\n", {{1, 2, 3}}},
        {"huge line tail not a point", "1 2 3 " + hugeTail + "\n4 5 6\n", {{1, 2, 3}, {4, 5, 6}}},
        {"huge line without numbers at its start", hugeTail + "\n", {}},
        {"nul byte", std::string("1 2 3\n4\0 5 6\n", 13), {{1, 2, 3}, {4, 5, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reading appends, so without this the points of the previous case would still be in the
        // surface.
        FreeAllSurfaces();
        EXPECT_EQ(Load(c.text), c.points);
        EXPECT_EQ(WorkingSurface.PCount, c.points.size());
    }
}

TEST_F(TextPoints, NameRetriesAndMissingFiles) {
    WriteFile("pts", "1 2 3\n");
    std::snprintf(fname, sizeof fname, "%s/pts", Folder.c_str());  // pts.om missing: pts read
    EXPECT_EQ(ReadOmPoints(), 0);
    EXPECT_EQ(WorkingSurface.PointCount, 1u);
    std::snprintf(fname, sizeof fname, "%s/pts.txt", Folder.c_str());  // retried as "pts."
    EXPECT_EQ(ReadOmPoints(), -1);
    EXPECT_NE(Host::Transcript().find(Folder + "/pts."), std::string::npos);
    EXPECT_EQ(WorkingSurface.PointCount, 1u);  // the surface is not touched
    // These names are shorter than the extension ".om", so code that looks at the last three
    // characters has nothing to look at; the read must simply fail.
    for (const char* shortName : {"", "a", "ab"}) {
        std::snprintf(fname, sizeof fname, "%s", shortName);
        EXPECT_EQ(ReadOmPoints(), -1) << shortName;
    }
    // Together with its terminator this name fills fname exactly, which leaves no room to append
    // an extension in place.
    std::string longName(sizeof fname - 1, 'n');  // the longest name, no "." in it
    std::snprintf(fname, sizeof fname, "%s", longName.c_str());
    EXPECT_EQ(ReadOmPoints(), -1);
    EXPECT_NE(Host::Transcript().find(longName + "."), std::string::npos);  // cut back from ".om"
}

TEST_F(TextPoints, PointLimitCountsThePointsThere) {
    std::string ten, many;
    for (int k = 0; k < 10; ++k) ten += std::to_string(k) + " 0 1\n";
    Load(ten);
    ASSERT_EQ(WorkingSurface.PCount, 10u);
    // Ten points are there already, so a limit of 12 leaves room for two of the five in the next
    // file.
    npmax = 12;
    for (int k = 0; k < 5; ++k) many += std::to_string(k) + " 9 2\n";
    Load(many, "more.om");
    EXPECT_EQ(WorkingSurface.PCount, 12u);
    // Index 11 is the twelfth point. Its y of 9 shows that it came from the second file, as the
    // first has y 0 throughout.
    EXPECT_EQ(WorkingSurface.Points[3 * 11 + 1], 9.0);
}

// Breakline runs: two runs of three point lines give two breaklines of the surface; a run of
// one line is dropped by the breakline TIN; a file that cannot be read changes nothing.
TEST_F(TextPoints, BreaklineRunsEndAtNonPointLines) {
    // The two blank lines in a row must not produce an empty breakline between the runs, and "end"
    // closes the second run just as a blank line does.
    WriteFile("b.om", "0 0 1\n10 0 1\n20 5 1\n\n\n0 10 2\n10 10 2\n20 15 2\nend\n30 30 3\n");
    // Load also makes WorkingSurface the current surface, which the breakline read below relies
    // on.
    Load("0 20 0\n20 20 0\n10 -10 0\n-5 -5 0\n40 40 0\n", "base.om");
    std::snprintf(fname, sizeof fname, "%s/b.om", Folder.c_str());
    ASSERT_EQ(ReadOmFile(1), 0) << Host::Transcript();
    const SurfaceRecord& s = WorkingSurface;
    ASSERT_EQ(s.Breaks, 2u);
    std::vector<uint32_t> lengths;
    // A breakline ends where the next one starts, and the last one ends at BreakVertexCount.
    // Starts 0 and 3 with 6 vertices give the lengths 3 and 3.
    for (uint32_t b = 0; b < s.Breaks; ++b)
        lengths.push_back((b + 1 < s.Breaks ? s.BreakStarts[b + 1] : s.BreakVertexCount) -
                          s.BreakStarts[b]);
    EXPECT_EQ(lengths, (std::vector<uint32_t>{3, 3}));
    // Reading breaklines leaves the surface triangulated, without a separate call of BuildTin.
    EXPECT_NE(s.TinRunEnds, nullptr);
    const uint32_t points = s.PCount;
    std::snprintf(fname, sizeof fname, "%s/none.om", Folder.c_str());
    EXPECT_EQ(ReadOmFile(1), -1);
    EXPECT_EQ(s.PCount, points);
    EXPECT_EQ(s.Breaks, 2u);
}

// The real survey points: loaded as the file says and triangulated as scipy does.
TEST_F(TextPoints, SurveyPointsLoadAndTriangulate) {
    const std::string data = std::string(HX_SHARED_DATA) + "/terrain/";
    std::ifstream probe(data + "topo.xyz");
    // Only topo.xyz is probed. If one of the other two files is absent, the test fails at
    // ReadOmPoints instead of being skipped.
    if (!probe) GTEST_SKIP() << "no survey data";
    for (const char* file : {"topo.xyz", "meuse_zinc.xyz", "volcano.xyz"}) {
        SCOPED_TRACE(file);
        FreeAllSurfaces();
        std::ifstream in(data + file);
        std::vector<std::array<double, 3>> expected;
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::array<double, 3> p;
            // Stream extraction serves as the second reading: a line counts when its first three
            // words are numbers, which suits these plain files but not labelled ones.
            if (words >> p[0] >> p[1] >> p[2]) expected.push_back(p);
        }
        std::snprintf(fname, sizeof fname, "%s%s", data.c_str(), file);
        CurrentSurface = &WorkingSurface;
        ASSERT_EQ(ReadOmPoints(), 0);
        // Order and values must both match exactly.
        EXPECT_EQ(Points(WorkingSurface), expected);
        EXPECT_EQ(BuildTin(), TIN_COMPLETE);
        EXPECT_GT(WorkingSurface.TriangleCount, 0u);
    }
}

bool HaveScipy() {
    return std::system("/usr/bin/python3 -c 'import scipy.spatial' >/dev/null 2>&1") == 0;
}

using Triangle = std::array<std::array<double, 2>, 3>;

std::set<Triangle> ScipyTriangles(const std::string& file) {
    const std::string out = Folder + "/scipy.out";
    // Seventeen significant digits bring a double back unchanged from text, so the corners can be
    // compared with == and need no tolerance.
    const std::string cmd =
        "/usr/bin/python3 -c 'import sys, numpy; from scipy.spatial import Delaunay\n"
        "p = numpy.loadtxt(sys.argv[1])[:, :2]; t = Delaunay(p)\n"
        "numpy.savetxt(sys.argv[2], p[t.simplices].reshape(-1, 6), fmt=\"%.17g\")' " +
        file + " " + out;
    std::set<Triangle> triangles;
    // A failed script gives an empty set, which the caller has to tell apart from a real result.
    if (std::system(cmd.c_str()) != 0) return triangles;
    std::ifstream in(out);
    Triangle t;
    while (in >> t[0][0] >> t[0][1] >> t[1][0] >> t[1][1] >> t[2][0] >> t[2][1]) {
        // Sorting the corners gives a triangle one form, whatever corner it starts from and
        // whichever way round it runs.
        std::sort(t.begin(), t.end());
        triangles.insert(t);
    }
    return triangles;
}

TEST_F(TextPoints, TopoTinEqualsScipyDelaunay) {
    const std::string file = std::string(HX_SHARED_DATA) + "/terrain/topo.xyz";
    if (!std::ifstream(file)) GTEST_SKIP() << "no survey data";
    if (!HaveScipy()) GTEST_SKIP() << "python3-scipy not installed";
    std::snprintf(fname, sizeof fname, "%s", file.c_str());
    CurrentSurface = &WorkingSurface;
    ASSERT_EQ(ReadOmPoints(), 0);
    ASSERT_EQ(BuildTin(), TIN_COMPLETE);
    const SurfaceRecord& s = WorkingSurface;
    TinView view{s.TinRunEnds, s.TinNeighbours, s.PCount};
    std::set<Triangle> ours;
    view.ForEachTriangle([&](uint32_t i, uint32_t a, uint32_t b) {
        Triangle t;
        const uint32_t v[3] = {i, a, b};
        // Corners are compared by coordinates, so the two programs may number the points
        // differently.
        for (int k = 0; k < 3; ++k) t[k] = {s.Points[3 * v[k]], s.Points[3 * v[k] + 1]};
        std::sort(t.begin(), t.end());
        ours.insert(t);
    });
    const std::set<Triangle> theirs = ScipyTriangles(file);
    ASSERT_FALSE(theirs.empty());
    EXPECT_EQ(ours.size(), theirs.size());
    // Equal sets presume that the Delaunay triangulation is unique. Four neighbouring points on
    // one circle could be split along either diagonal, and both answers would be right.
    EXPECT_TRUE(ours == theirs);
}

// The LISP form in the loaded add-on: a new named surface, the columns and factors kept.
TEST(TextPointsLisp, OmlIntoANamedSurface) {
    Host::Reset();
    ASSERT_EQ(Host::LoadApplication(HX_BINARY_DIR "/out/libormesa.so"), RTNORM)
        << Host::Transcript();
    // This test does not use the TextPoints fixture, so it makes and removes the directory itself.
    std::system(("mkdir -p " + Folder).c_str());
    WriteFile("lisp.om", "id 1 10 20 5\nid 2 11 21 6\nid 3 12 20 7\n");
    const std::string path = Folder + "/lisp";
    // The path lacks ".om", which the reader adds. Columns 2 3 4 skip the id number, and the
    // factors 1 1 2 double z: "id 1 10 20 5" becomes 10, 20, 10.
    EXPECT_EQ(Host::Call("(OMI_OML \"" + path + "\" \"hill\" 2 3 4 1 1 2)"), "3.0")
        << Host::Transcript();
    EXPECT_EQ(Host::Call("(OMI_OML \"" + path + "\" \"hill\")"), "6.0");  // appended, columns kept
    EXPECT_EQ(Host::Call("(OMI_OML \"" + path + "\" \"bad name\")"), "nil");  // refused name
    EXPECT_EQ(Host::Call("(OMI_OML \"" + path + "\" \"hill\" 3 4)"), "nil");  // missing z column
    // The commands: OML into ".", asked whether to keep the points already there; CSURF.
    Host::Feed({"OML", path, "OML", "", "No", "OML", "", "Yes"});
    Host::RunUntilIdle();
    // The LISP calls above have already written to the transcript, so the search starts at the
    // first OML command.
    const std::string t = Host::Transcript().substr(Host::Transcript().find("Command: OML"));
    const size_t first = t.find("3 points in the surface");  // the counts, command by command
    // Searching on from first + 1 enforces the order of the counts. If the first count is missing,
    // npos + 1 wraps to 0 and this search fails too, so one assertion covers both.
    const size_t second = t.find("3 points in the surface", first + 1);
    ASSERT_NE(second, std::string::npos) << t;
    EXPECT_NE(t.find("6 points in the surface", second), std::string::npos) << t;
    EXPECT_EQ(Host::Call("(OMI_CSURF 5)"), "nil");  // the reader's type error
    // This makes "hill" the current surface, so the CSURF command with an empty answer has to show
    // it, in capitals.
    Host::Call("(OMI_CSURF \"hill\")");
    Host::Feed({"CSURF", ""});
    Host::RunUntilIdle();
    EXPECT_NE(Host::Transcript().find("<HILL>"), std::string::npos) << Host::Transcript();
    Host::Reset();
    std::system(("rm -rf " + Folder).c_str());
}

}  // namespace
