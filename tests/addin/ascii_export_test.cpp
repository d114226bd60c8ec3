// ASCII export and the TIN triangle list: number forms, appending and replacing, the
// breakline and grid kinds, clipping at the active boundary (against shapely's reading of
// the same polygon), the triangle list of the real survey points against scipy's Delaunay
// triangulation, the triangle flags left as they were, user breaks, and the commands.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/hst.h"
#include "hxad_test.h"
#include "omopt_fixture.h"
#include "surface_select_fixture.h"
#include "ormesa/ascii_export.h"
#include "ormesa/boundary.h"
#include "ormesa/grid.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/tin.h"
#include "ormesa/triangle_flags.h"

using hxtest::Host;
using Pt = std::array<double, 3>;

namespace {

const std::string Folder = std::string(HX_BINARY_DIR) + "/ascii_export_" + std::to_string(::getpid());

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
bool Said(const std::string& text) { return Host::Transcript().find(text) != std::string::npos; }

std::vector<Pt> ReadXyz(const std::string& path) {
    std::vector<Pt> points;
    std::ifstream in(path);
    Pt p;
    while (in >> p[0] >> p[1] >> p[2]) points.push_back(p);
    return points;
}

// Lines of nine numbers as triangles of three corners.
using Tri = std::array<Pt, 3>;
std::vector<Tri> ReadTriangles(const std::string& path) {
    std::vector<Tri> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        Tri t;
        int n = 0;
        for (Pt& p : t)
            for (double& v : p) n += static_cast<bool>(words >> v);
        EXPECT_EQ(n, 9) << line;
        out.push_back(t);
    }
    return out;
}
// A triangle without regard to corner order, at the six decimals of the list.
using TriKey = std::array<std::array<long long, 3>, 3>;
TriKey KeyOf(const Tri& t) {
    TriKey k;
    for (int c = 0; c < 3; ++c)
        for (int d = 0; d < 3; ++d) k[c][d] = std::llround(t[c][d] * 1e6);
    std::sort(k.begin(), k.end());
    return k;
}

bool HavePython(const char* modules) {
    return std::system(("/usr/bin/python3 -c 'import " + std::string(modules) + "' >/dev/null 2>&1").c_str()) == 0;
}

class AsciiExport : public SurfaceStoreTest {
protected:
    AsciiExport() : SurfaceStoreTest(Folder) {}
    void TearDown() override {
        FreeBoundaryPolygon();
        ActiveBoundary.BoundaryClip = 0;
        TriangleSkipMask = 1;
        SurfaceStoreTest::TearDown();
    }
    // The working surface, current, holding `points`.
    static SurfaceRecord& Surface(const std::vector<Pt>& points) {
        SurfaceRecord& s = WorkingSurface;
        FreeSurfaceData(&s);
        s.PointCount = s.PCount = static_cast<uint32_t>(points.size());
        s.Points = static_cast<double*>(std::malloc(24 * points.size() + 24));
        if (!points.empty()) std::memcpy(s.Points, points.data(), 24 * points.size());
        UpdateSurfaceExtents(&s);
        CurrentSurface = &s;
        return s;
    }
    static std::string Export(int16_t kind, const std::string& file, const std::vector<std::string>& answers = {}) {
        Host::Feed(answers);
        ExportSurfaceAscii(kind, (Folder + "/" + file).c_str());
        return ReadText(Folder + "/" + file);
    }
    static void Boundary(const std::vector<std::array<double, 2>>& polygon) {
        for (const auto& v : polygon) ASSERT_EQ(AppendBoundaryVertex(v[0], v[1], 0), 0);
        ActiveBoundary.BoundaryClip = 1;
    }
};

// Decimals per coordinate, "0" for zero, the exponent form beyond 1e9 and below 1e-8, a
// negative precision counted as 0.
TEST_F(AsciiExport, NumberForms) {
    Surface({{1234.5, 0, 0.5}, {1, 2, 2e9}, {1e-9, -3.14159, 1e9}, {-7.25, 1.5e-8, -2e9}});
    ascii_prec[0] = 2, ascii_prec[1] = 2, ascii_prec[2] = 3;
    EXPECT_EQ(Export(0, "forms.dat"),
              "1234.50,0,0.500\n"
              "1.00,2.00,2.000e+09\n"
              "1.00e-09,-3.14,1000000000.000\n"
              "-7.25,0.00,-2.000e+09\n");
    ascii_prec[0] = -1, ascii_prec[1] = 0, ascii_prec[2] = 1;
    EXPECT_EQ(Export(0, "negative.dat").substr(0, 12), "1234,0,0.5\n1");
}

// An existing file: yes appends, no replaces, a cancelled question leaves it.
TEST_F(AsciiExport, AppendReplaceOrCancel) {
    Surface({{1, 2, 3}});
    ascii_prec[0] = ascii_prec[1] = ascii_prec[2] = 0;
    WriteText(Folder + "/out.dat", "old line\n");
    EXPECT_EQ(Export(0, "out.dat", {"Yes"}), "old line\n1,2,3\n");
    EXPECT_EQ(Export(0, "out.dat", {""}), "old line\n1,2,3\n1,2,3\n");  // Enter: the default yes
    EXPECT_EQ(Export(0, "out.dat", {"No"}), "1,2,3\n");
    EXPECT_EQ(Export(0, "out.dat", {"^C"}), "1,2,3\n");
    // A folder that does not exist: the file message with its name.
    ExportSurfaceAscii(0, (Folder + "/no/such/out.dat").c_str());
    EXPECT_TRUE(Said("Unable to open the file " + Folder + "/no/such/out.dat")) << Host::Transcript();
}

TEST_F(AsciiExport, BreaklinesAndGrid) {
    SurfaceRecord& s = Surface({{0, 0, 1}, {1, 0, 2}, {2, 0, 3}, {3, 0, 4}, {4, 0, 5}});
    ascii_prec[0] = ascii_prec[1] = ascii_prec[2] = 0;
    s.Breaks = 2;
    s.BreakStarts = static_cast<uint32_t*>(std::malloc(8));
    s.BreakStarts[0] = 0, s.BreakStarts[1] = 2;
    s.BreakVertexCount = 6;
    s.BreakVertices = static_cast<uint32_t*>(std::malloc(24));
    const uint32_t vertices[6] = {4, 0, 1, 2, 3, 77};  // 77 names no point: passed over
    std::memcpy(s.BreakVertices, vertices, sizeof vertices);
    EXPECT_EQ(Export(1, "breaks.dat"), "Breakline 1\n4,0,5\n0,0,1\n\nBreakline 2\n1,0,2\n2,0,3\n3,0,4\n\n");
    // A 3 x 2 node grid with blank nodes; y of row r is the origin plus r cell sizes.
    s.CCount[0] = 2, s.CCount[1] = 1;
    s.CSize[0] = 10, s.CSize[1] = 5;
    s.Gextents[0] = 100, s.Gextents[1] = 200;
    s.Grid = static_cast<float*>(std::malloc(6 * sizeof(float)));
    const float nodes[6] = {1, GridNull, 3, 4, 5, GridNull};
    std::memcpy(s.Grid, nodes, sizeof nodes);
    EXPECT_EQ(Export(2, "grid.dat"), "100,200,1\n120,200,3\n100,205,4\n110,205,5\n");
    // Clipping leaves out the vertices and nodes outside the boundary (headers stay).
    Boundary({{-0.5, -1}, {2.5, -1}, {2.5, 1}, {-0.5, 1}});
    EXPECT_EQ(Export(1, "breaks.dat", {"No"}), "Breakline 1\n0,0,1\n\nBreakline 2\n1,0,2\n2,0,3\n\n");
    FreeBoundaryPolygon();
    Boundary({{95, 195}, {115, 195}, {115, 210}, {95, 210}});
    EXPECT_EQ(Export(2, "grid.dat", {"No"}), "100,200,1\n100,205,4\n110,205,5\n");
}

TEST_F(AsciiExport, NothingToWrite) {
    Surface({});
    const struct {
        int16_t kind;
        const char* said;
    } cases[] = {
        {0, "has no points"},
        {1, "has no breaklines to write"},
        {2, "has no grid"},
    };
    for (const auto& c : cases) {
        Host::Reset();
        Export(c.kind, "none.dat");
        EXPECT_TRUE(Said(c.said)) << c.kind << Host::Transcript();
        EXPECT_FALSE(std::ifstream(Folder + "/none.dat").good());
    }
    // Another kind opens the file and writes nothing.
    Surface({{1, 2, 3}});
    EXPECT_EQ(Export(3, "other.dat"), "");
    WriteText(Folder + "/other.dat", "kept\n");
    EXPECT_EQ(Export(-1, "other.dat", {"Yes"}), "kept\n");
}

// With clipping on, the points outside the boundary are missing from every kind and the
// triangles outside it from the list; the sets agree with shapely's reading of the polygon
// and scipy's triangulation of the real survey points. The surface's triangle flags are the
// same afterwards, whether it had flags or not.
TEST_F(AsciiExport, ClippingAgreesWithShapelyAndScipy) {
    const std::string data = std::string(HX_SHARED_DATA) + "/terrain/topo.xyz";
    if (!std::ifstream(data)) GTEST_SKIP() << "no survey data";
    if (!HavePython("shapely, scipy.spatial, numpy")) GTEST_SKIP() << "shapely or scipy missing";
    const std::vector<std::array<double, 2>> polygon = {
        {0.37, 0.41}, {5.93, 0.77}, {3.11, 2.53}, {6.27, 5.89}, {0.83, 4.97}};
    const std::string script =
        "import sys, numpy\n"
        "from scipy.spatial import Delaunay\n"
        "from shapely.geometry import Point, Polygon\n"
        "p = numpy.loadtxt(sys.argv[1])\n"
        "poly = Polygon([(0.37, 0.41), (5.93, 0.77), (3.11, 2.53), (6.27, 5.89), (0.83, 4.97)])\n"
        "for x, y, z in p:\n"
        "    if poly.contains(Point(x, y)): print('P %.17g %.17g %.17g' % (x, y, z))\n"
        "for t in Delaunay(p[:, :2]).simplices:\n"
        "    c = p[t].mean(axis=0)\n"
        "    print('T %d ' % poly.contains(Point(c[0], c[1])) +  ' '.join('%.17g' % v for v in p[t].ravel()))\n";
    WriteText(Folder + "/oracle.py", script);
    const std::string cmd = "/usr/bin/python3 " + Folder + "/oracle.py " + data + " > " + Folder + "/oracle.out";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::vector<Pt> inside;
    std::set<TriKey> all, kept;
    std::ifstream oracle(Folder + "/oracle.out");
    for (std::string kind; oracle >> kind;) {
        if (kind == "P") {
            Pt p;
            oracle >> p[0] >> p[1] >> p[2];
            inside.push_back(p);
            continue;
        }
        int in = 0;
        Tri t;
        oracle >> in;
        for (Pt& p : t) oracle >> p[0] >> p[1] >> p[2];
        all.insert(KeyOf(t));
        if (in) kept.insert(KeyOf(t));
    }
    ASSERT_GT(inside.size(), 10u);
    ASSERT_LT(kept.size(), all.size());

    SurfaceRecord& s = Surface(ReadXyz(data));
    ascii_prec[0] = ascii_prec[1] = 1, ascii_prec[2] = 0;
    // The whole list first (clipping off): scipy's triangles, each listed at its corner that
    // comes last in the sweep order (y, then x).
    ASSERT_EQ(BuildTin(), TIN_COMPLETE);
    EXPECT_EQ(WriteTinTriangles((Folder + "/all.tri").c_str()), static_cast<int64_t>(all.size()));
    std::set<TriKey> listed;
    for (const Tri& t : ReadTriangles(Folder + "/all.tri")) {
        listed.insert(KeyOf(t));
        for (int c = 1; c < 3; ++c)
            EXPECT_TRUE(t[0][1] > t[c][1] || (t[0][1] == t[c][1] && t[0][0] > t[c][0]));
    }
    EXPECT_EQ(listed, all);
    EXPECT_EQ(s.Own, nullptr);

    Boundary(polygon);
    std::sort(inside.begin(), inside.end());
    std::vector<Pt> exported;
    Export(0, "inside.dat");
    std::ifstream in(Folder + "/inside.dat");
    for (std::string line; std::getline(in, line);) {
        Pt p;
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%lf,%lf", &p[0], &p[1], &p[2]), 3) << line;
        exported.push_back(p);
    }
    std::sort(exported.begin(), exported.end());
    EXPECT_EQ(exported, inside);

    // No flags before: none after, and the flag bits as they were.
    const uint32_t flagsBefore = s.Flags;
    const int64_t n = WriteTinTriangles((Folder + "/clipped.tri").c_str());
    std::set<TriKey> clipped;
    for (const Tri& t : ReadTriangles(Folder + "/clipped.tri")) clipped.insert(KeyOf(t));
    EXPECT_EQ(clipped, kept);
    EXPECT_EQ(n, static_cast<int64_t>(kept.size()));
    EXPECT_EQ(s.Own, nullptr);
    EXPECT_EQ(s.Flags, flagsBefore);

    // Flags of its own (one triangle turned off, the edited bit set): the same afterwards;
    // the turned-off triangle is left out only while triwatch is on.
    ASSERT_EQ(CreateTriangleFlags(&s), 0);
    const TinView tin{s.TinRunEnds, s.TinNeighbours, s.PCount};
    uint32_t off = 0, t = 0;
    bool found = false;
    tin.ForEachTriangle([&](uint32_t i, uint32_t a, uint32_t b) {
        const Tri corners = {Pt{s.Points[3 * i], s.Points[3 * i + 1], s.Points[3 * i + 2]},
                             Pt{s.Points[3 * a], s.Points[3 * a + 1], s.Points[3 * a + 2]},
                             Pt{s.Points[3 * b], s.Points[3 * b + 1], s.Points[3 * b + 2]}};
        if (!found && kept.count(KeyOf(corners))) off = t, found = true;
        ++t;
    });
    ASSERT_TRUE(found);
    s.Own[off].flags = TRIANGLE_EXCLUDED;
    s.Flags |= SURF_TRIFLAGS_EDITED;
    const std::vector<TriangleFlags> own(s.Own, s.Own + s.TriangleCount);
    const uint32_t ownBits = s.Flags;
    for (int16_t watch : {0, 1}) {
        SCOPED_TRACE(watch);
        triwatch = watch;
        EXPECT_EQ(WriteTinTriangles((Folder + "/own.tri").c_str()), static_cast<int64_t>(kept.size()) - watch);
        ASSERT_EQ(s.TriangleCount, own.size());
        for (uint32_t k = 0; k < s.TriangleCount; ++k) {
            EXPECT_EQ(s.Own[k].flags, own[k].flags) << k;
            EXPECT_EQ(s.Own[k].position, own[k].position) << k;
        }
        EXPECT_EQ(s.Flags, ownBits);
    }
    // Clipping off: the boundary marks nothing, the turned-off triangle still counts.
    ActiveBoundary.BoundaryClip = 0;
    EXPECT_EQ(WriteTinTriangles((Folder + "/own.tri").c_str()), static_cast<int64_t>(all.size()) - 1);
    triwatch = 0;
}

// Corner numbers as the list writes them; the corners in listing order.
TEST_F(AsciiExport, TriangleListNumbersAndOrder) {
    Surface({{0, 0, 12.5}, {100, 0, 100}, {0, 100, -0.25}});
    ASSERT_EQ(BuildTin(), TIN_COMPLETE);
    EXPECT_EQ(WriteTinTriangles((Folder + "/one.tri").c_str()), 1u);
    EXPECT_EQ(ReadText(Folder + "/one.tri"), "0 100 -0.25 0 0 12.5 100 0 100\n");
    // A file that cannot be created: -1 after the message.
    EXPECT_EQ(WriteTinTriangles((Folder + "/no/such.tri").c_str()), -1);
    EXPECT_TRUE(Said("was not written")) << Host::Transcript();
    // A surface with points and no TIN says so and leaves an existing list as it was.
    FreeAllSurfaces();
    Surface({{0, 0, 1}, {1, 0, 2}, {0, 1, 3}});
    EXPECT_EQ(WriteTinTriangles((Folder + "/one.tri").c_str()), -1);
    EXPECT_TRUE(Said("has no TIN")) << Host::Transcript();
    EXPECT_EQ(ReadText(Folder + "/one.tri"), "0 100 -0.25 0 0 12.5 100 0 100\n");
}

// A user break ends the walk; the lines written stay.
TEST_F(AsciiExport, UserBreakKeepsTheLinesWritten) {
    std::vector<Pt> lattice;
    for (int k = 0; k < 100; ++k) lattice.push_back({double(k % 10), double(k / 10), double(k)});
    Surface(lattice);
    ASSERT_EQ(BuildTin(), TIN_COMPLETE);
    const int64_t whole = WriteTinTriangles((Folder + "/whole.tri").c_str());
    EXPECT_EQ(whole, 162);
    Host::ArmBreak(2);  // the second poll, at point 16, breaks
    const int64_t part = WriteTinTriangles((Folder + "/part.tri").c_str());
    EXPECT_GT(part, 0);
    EXPECT_LT(part, whole);
    EXPECT_EQ(static_cast<int64_t>(ReadTriangles(Folder + "/part.tri").size()), part);
}

// The interactive commands: kind keyword, file and surface prompts.
TEST_F(AsciiExport, Commands) {
    SurfaceRecord& s = Surface({{0, 0, 1}, {10, 0, 2}, {0, 10, 3}, {10, 10, 4}});
    ascii_prec[0] = ascii_prec[1] = ascii_prec[2] = 0;
    s.CCount[0] = s.CCount[1] = 0;
    s.Gextents[0] = s.Gextents[1] = 0;
    s.Grid = static_cast<float*>(std::malloc(sizeof(float)));
    s.Grid[0] = 7;
    const std::string grid = Folder + "/cmd_grid.dat";
    Host::Feed({"Grid", grid, ""});
    EXPECT_EQ(u_omxport(), RTNORM) << Host::Transcript();
    EXPECT_EQ(ReadText(grid), "0,0,7\n");
    Host::Feed({"", Folder + "/cmd_points", ""});  // the default kind; "dat" appended
    EXPECT_EQ(u_omxport(), RTNORM);
    EXPECT_EQ(ReadText(Folder + "/cmd_points.dat"), "0,0,1\n10,0,2\n0,10,3\n10,10,4\n");
    Host::Feed({"^C"});
    EXPECT_EQ(u_omxport(), RTCAN);
    ASSERT_EQ(BuildTin(), TIN_COMPLETE);
    Host::Reset();
    Host::Feed({Folder + "/cmd", ""});
    EXPECT_EQ(u_omxtin(), RTNORM);
    EXPECT_TRUE(Said("2 triangles written to " + Folder + "/cmd.DAT")) << Host::Transcript();
    EXPECT_EQ(ReadTriangles(Folder + "/cmd.DAT").size(), 2u);
}

// The LISP form through the loaded add-on: kind, file, optional surface.
class AsciiExportLisp : public LoadedAddin {};

TEST_F(AsciiExportLisp, ExportsTheNamedOrCurrentSurface) {
    WriteText(folder_ + "/hill.om", "1 2 3\n4 5 6\n");
    Host::Call("(OMI_OML \"hill.om\" \"HILL\")");
    Host::Call("(OMI_OPT \"ascii_prec\" 1 1 1)");
    Host::Call("(OMI_OMXPORT 0 \"hill.dat\" \"hill\")");
    EXPECT_EQ(ReadText(folder_ + "/hill.dat"), "1.0,2.0,3.0\n4.0,5.0,6.0\n") << Host::Transcript();
    // Without a surface the current one; an unknown surface or a wrong kind writes nothing.
    Host::Call("(OMI_OMXPORT 0 \"current.dat\")");
    EXPECT_EQ(ReadText(folder_ + "/current.dat"), "1.0,2.0,3.0\n4.0,5.0,6.0\n");
    Host::Call("(OMI_OMXPORT 0 \"nosuch.dat\" \"NOSUCH\")");
    Host::Call("(OMI_OMXPORT 9 \"nine.dat\")");
    EXPECT_EQ(ReadText(folder_ + "/nine.dat"), "");
    Host::Call("(OMI_OMXPORT 0 \"" + std::string(140, 'f') + "\")");
    Host::Call("(OMI_OMXPORT 0 \"long.dat\" \"" + std::string(40, 'H') + "\")");
    for (const char* file : {"nosuch.dat", "long.dat"})
        EXPECT_FALSE(std::ifstream(folder_ + "/" + file).good()) << file;
    EXPECT_TRUE(Said("Unable to open the file " + std::string(140, 'f')));
}

}  // namespace
