// Exchange files: point records read from their values column, the survey points finished
// at the first separator, breaklines between separators with their break codes, the point
// limit, a file that cannot be opened, the LISP form and the command.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "host/hst.h"
#include "hxad_test.h"
#include "surface_select_fixture.h"
#include "ormesa/breaks.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/tin.h"
#include "ormesa/xng_file.h"

using hxtest::Host;

namespace {

// A point record of kind `kind`: 35 characters of label, then y, x and z.
std::string Record(double x, double y, double z, char kind = '4') {
    char values[96];
    std::snprintf(values, sizeof values, "%.3f %.3f %.3f", y, x, z);
    std::string line(1, kind);
    line += " 99 88 77 label";  // numbers before the values column are not read
    line.resize(35, ' ');
    return line + values + " 123.0\n";
}

class XngFile : public SurfaceStoreTest {
protected:
    XngFile() : SurfaceStoreTest(Scratch("xng")) {}
    std::string File(const char* name) const { return Scratch("xng") + "/" + name; }
    std::string Write(const char* name, const std::string& text) const {
        std::ofstream(File(name), std::ios::binary) << text;
        return File(name);
    }
    static bool Said(const std::string& text) { return Host::Transcript().find(text) != std::string::npos; }
    static std::vector<int> CodesOfBreak(const SurfaceRecord& s, uint32_t b) {
        uint32_t first = 0, last = 0;
        BreakRange(s.BreakStarts, s.Breaks, s.BreakVertexCount, b, &first, &last);
        std::vector<int> codes;
        for (uint32_t k = first; k < last; ++k) codes.push_back(BreakCode(s.PointBreakCodes, s.BreakVertices[k]));
        return codes;
    }
    static const double* PointAt(const SurfaceRecord& s, double x, double y) {
        for (uint32_t i = 0; i < s.PointCount; ++i)
            if (s.Points[3 * i] == x && s.Points[3 * i + 1] == y) return s.Points + 3 * i;
        return nullptr;
    }
};

}  // namespace

// Values from character 36 as y, x, z, scaled; other kinds of line and short records are
// passed over; a line longer than 131 characters goes on as the next line; without a separator the surface has points only.
TEST_F(XngFile, PointRecordsWithoutSeparator) {
    CurrentSurface = &WorkingSurface;
    const std::string path = Write("points.xng", Record(1000, 2000, 50) + Record(1010, 2000, 51, '5') +
                                                     Record(5, 5, 5, '3') + "4 short 1 2 3\n" +
                                                     std::string(35, ' ') + "1 2 3\n" +
                                                     "4" + std::string(34, ' ') + "7 8\n" +
                                                     std::string(131, 'x') + Record(7, 8, 9));
    ASSERT_EQ(ReadXngFile(path.c_str()), 0) << Host::Transcript();
    const SurfaceRecord& s = WorkingSurface;
    ASSERT_EQ(s.PCount, 3u);  // a line goes on as the next one after 131 characters
    EXPECT_NE(PointAt(s, 7, 8), nullptr);
    EXPECT_EQ(s.Points[0], 1000);
    EXPECT_EQ(s.Points[1], 2000);
    EXPECT_EQ(s.Points[2], 50);
    EXPECT_EQ(s.Breaks, 0u);
    EXPECT_EQ(s.TinRunEnds, nullptr);
    // Factors per coordinate; the point limit stops the reading.
    scalefac[0] = 2, scalefac[1] = 3, scalefac[2] = 0.5;
    ASSERT_EQ(ReadXngFile(path.c_str()), 0);
    EXPECT_EQ(s.Points[0], 2000);
    EXPECT_EQ(s.Points[1], 6000);
    EXPECT_EQ(s.Points[2], 25);
    npmax = 1;
    ASSERT_EQ(ReadXngFile(path.c_str()), 0);
    EXPECT_EQ(s.PCount, 1u);
}

// Survey points (one of them twice), a separator, a breakline of three vertices, a
// separator, one of two (its first vertex on a survey point with another z), a separator,
// a single vertex (dropped): two breaklines with codes 1, 2, 1 and 1, 1, and the TIN.
TEST_F(XngFile, BreaklinesAndTheirCodes) {
    SurfaceRecord& s = WorkingSurface;
    CurrentSurface = &s;
    SetStringField(&s.Desc, "old description");
    std::string text = Record(0, 0, 10) + Record(100, 0, 20) + Record(0, 100, 30) + Record(100, 100, 40) +
                       Record(50, 50, 25) + Record(50, 50, 25) + "$ breaklines\n";
    text += Record(10, 10, 1) + Record(11, 10, 2) + Record(12, 10, 3) + "$\n";
    text += "ignored line\n" + Record(50, 50, 99) + Record(51, 50, 5) + "$\n" + Record(80, 20, 7);
    ASSERT_EQ(ReadXngFile(Write("breaks.xng", text).c_str()), 0) << Host::Transcript();
    EXPECT_EQ(s.Desc, nullptr);
    EXPECT_EQ(s.PCount, 9u);
    // The view was zoomed onto the surface (0..100 with the least margin of 10).
    EXPECT_EQ(Host::Variable("VIEWCTR"), "(50.0 50.0 0.0)");
    ASSERT_EQ(s.Breaks, 2u);
    EXPECT_EQ(CodesOfBreak(s, 0), (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(CodesOfBreak(s, 1), (std::vector<int>{1, 1}));
    const double* reused = PointAt(s, 50, 50);
    ASSERT_NE(reused, nullptr);
    EXPECT_EQ(reused[2], 25);
    EXPECT_EQ(PointAt(s, 80, 20), nullptr);
    ASSERT_NE(s.TinRunEnds, nullptr);
    const TinView tin{s.TinRunEnds, s.TinNeighbours, s.PCount};
    for (uint32_t b = 0; b < s.Breaks; ++b) {
        uint32_t first = 0, last = 0;
        BreakRange(s.BreakStarts, s.Breaks, s.BreakVertexCount, b, &first, &last);
        for (uint32_t k = first; k + 1 < last; ++k)
            EXPECT_TRUE(tin.HasEdge(s.BreakVertices[k], s.BreakVertices[k + 1])) << b << " " << k;
    }
}

// The real survey points through an exchange file: scipy's Delaunay triangulation of the
// data file is the TIN of the points read (so every y, x, z was read in its place).
TEST_F(XngFile, SurveyPointsAgreeWithScipy) {
    const std::string data = std::string(HX_SHARED_DATA) + "/terrain/topo.xyz";
    std::ifstream in(data);
    if (!in) GTEST_SKIP() << "no survey data";
    if (std::system("/usr/bin/python3 -c 'import scipy.spatial' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-scipy not installed";
    std::string text;
    for (double x, y, z; in >> x >> y >> z;) text += Record(x, y, z);
    CurrentSurface = &WorkingSurface;
    ASSERT_EQ(ReadXngFile(Write("topo.xng", text).c_str()), 0);
    const SurfaceRecord& s = WorkingSurface;
    ASSERT_EQ(BuildTin(), TIN_COMPLETE);
    using Triangle = std::array<std::array<double, 3>, 3>;
    std::set<Triangle> ours, theirs;
    const TinView tin{s.TinRunEnds, s.TinNeighbours, s.PCount};
    tin.ForEachTriangle([&](uint32_t i, uint32_t a, uint32_t b) {
        Triangle t;
        const uint32_t v[3] = {i, a, b};
        for (int k = 0; k < 3; ++k) t[k] = {s.Points[3 * v[k]], s.Points[3 * v[k] + 1], s.Points[3 * v[k] + 2]};
        std::sort(t.begin(), t.end());
        ours.insert(t);
    });
    const std::string out = File("scipy.out");
    const std::string cmd =
        "/usr/bin/python3 -c 'import sys, numpy; from scipy.spatial import Delaunay\n"
        "p = numpy.loadtxt(sys.argv[1]); t = Delaunay(p[:, :2])\n"
        "numpy.savetxt(sys.argv[2], p[t.simplices].reshape(-1, 9), fmt=\"%.17g\")' " + data + " " + out;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream result(out);
    for (Triangle t; result >> t[0][0] >> t[0][1] >> t[0][2] >> t[1][0] >> t[1][1] >> t[1][2] >> t[2][0] >>
                     t[2][1] >> t[2][2];) {
        std::sort(t.begin(), t.end());
        theirs.insert(t);
    }
    ASSERT_FALSE(theirs.empty());
    EXPECT_EQ(ours, theirs);
}

// A file that cannot be opened: message 248 with its name, the surface as it was.
TEST_F(XngFile, MissingFileLeavesTheSurface) {
    CurrentSurface = &WorkingSurface;
    ASSERT_EQ(ReadXngFile(Write("one.xng", Record(1, 2, 3)).c_str()), 0);
    Host::Reset();
    EXPECT_EQ(ReadXngFile(File("none.xng").c_str()), -1);
    EXPECT_TRUE(Said("Unable to open the file " + File("none.xng"))) << Host::Transcript();
    EXPECT_EQ(WorkingSurface.PCount, 1u);
}

// The LISP form into a new named surface and the command with its prompts.
TEST(XngFileLisp, LispFormAndCommand) {
    Host::Reset();
    ASSERT_EQ(Host::LoadApplication(HX_BINARY_DIR "/out/libormesa.so"), RTNORM) << Host::Transcript();
    const std::string folder = std::string(HX_BINARY_DIR) + "/xng_lisp_" + std::to_string(::getpid());
    std::system(("mkdir -p " + folder).c_str());
    const std::string path = folder + "/lisp.xng";
    std::ofstream(path) << Record(0, 0, 1) << Record(10, 0, 2) << Record(0, 10, 3) << "$\n"
                        << Record(2, 2, 4) << Record(3, 2, 5);
    EXPECT_EQ(Host::Call("(OMI_OMXNG \"" + path + "\" \"hill\")"), "5.0") << Host::Transcript();
    EXPECT_EQ(Host::Call("(OMI_OMXNG \"" + path + "\" \"bad name\")"), "nil");
    EXPECT_EQ(Host::Call("(OMI_OMXNG \"" + folder + "/none.xng\")"), "nil");
    EXPECT_EQ(Host::Call("(OMI_OMXNG \"" + std::string(140, 'a') + "\")"), "nil");
    EXPECT_EQ(Host::Call("(OMI_OMXNG \"" + path + "\")"), "5.0") << Host::Transcript();
    Host::Feed({"OMXNG", path, "HILL"});
    Host::RunUntilIdle();
    EXPECT_NE(Host::Transcript().find("Exchange file"), std::string::npos) << Host::Transcript();
    Host::Reset();
    std::system(("rm -rf " + folder).c_str());
}
