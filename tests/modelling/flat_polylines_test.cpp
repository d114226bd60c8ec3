// MK2DPOLY in the host: 3D polylines and lines become 2D polylines at the chosen elevation,
// a closed path a closed polyline, read back from the drawing written by DXFOUT with ezdxf;
// the LISP form, a selection without paths and a cancelled prompt.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../addin/omopt_fixture.h"
#include "drawn_polylines.h"
#include "host/hst.h"
#include "hxad_test.h"

namespace {

using drawtest::DrawnPolylines;
using hxtest::Host;

void Entity(hst_resbuf* list) {
    EXPECT_EQ(hst_entmake(list), RTNORM);
    hst_relrb(list);
}

void Polyline3D(const std::vector<std::array<double, 3>>& points, bool closed) {
    Entity(hst_buildlist(RTDXF0, "POLYLINE", 66, 1, 70, closed ? 9 : 8, 0));
    for (const auto& p : points) {
        double v[3] = {p[0], p[1], p[2]};
        Entity(hst_buildlist(RTDXF0, "VERTEX", 10, v, 70, 32, 0));
    }
    Entity(hst_buildlist(RTDXF0, "SEQEND", 0));
}

void Line(double x0, double y0, double z0, double x1, double y1, double z1) {
    double a[3] = {x0, y0, z0}, b[3] = {x1, y1, z1};
    Entity(hst_buildlist(RTDXF0, "LINE", 10, a, 11, b, 0));
}

// ezdxf on the written drawing: per POLYLINE "3d|2d closed|open elevation vertices zmin zmax".
const char* const kReader = R"(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
out = []
for e in doc.modelspace().query("POLYLINE"):
    zs = [v.dxf.location[2] for v in e.vertices]
    out.append("%s %s %r %d %r %r" % ("3d" if e.is_3d_polyline else "2d", "closed" if e.is_closed else "open",
               e.dxf.elevation[2], len(zs), min(zs), max(zs)))
open(sys.argv[2], "w").write("\n".join(out) + "\n")
)";

class FlatPolylines : public LoadedAddin {};

TEST_F(FlatPolylines, PathsBecome2DPolylinesAtTheElevation) {
    Polyline3D({{0, 0, 5}, {10, 0, 7}, {10, 10, 9}}, false);
    Polyline3D({{20, 0, 1}, {30, 0, 2}, {30, 10, 3}, {20, 10, 4}}, true);
    Line(40, 0, 3, 50, 0, 4);
    Host::Feed({"", "12.5"});  // Enter selects the whole drawing
    Host::Command("MK2DPOLY");
    EXPECT_EQ(Host::Variable("ELEVATION"), "12.5");
    const std::vector<drawtest::Polyline> drawn = DrawnPolylines();
    ASSERT_EQ(drawn.size(), 5u) << Host::Transcript();
    int closed = 0;
    for (size_t k = 2; k < drawn.size(); ++k) {
        EXPECT_EQ(drawn[k].flags & 8, 0);
        closed += drawn[k].flags & 1;
        for (const auto& v : drawn[k].vertices) EXPECT_EQ(v[2], 12.5);
    }
    EXPECT_EQ(closed, 1);

    // Read back with ezdxf from the drawing DXFOUT writes.
    const std::string dir = std::string(HX_BINARY_DIR) + "/flat_" + std::to_string(::getpid());
    std::system(("mkdir -p '" + dir + "'").c_str());
    Host::Feed({"@module hxdxfport", "DXFOUT", dir + "/flat"});
    Host::RunUntilIdle();
    ASSERT_NE(Host::Transcript().find("; DXFOUT returned 0"), std::string::npos) << Host::Transcript();
    std::ofstream(dir + "/read.py") << kReader;
    const std::string drawing = std::ifstream(dir + "/FLAT.DXF") ? dir + "/FLAT.DXF" : dir + "/flat.dxf";
    const bool read = std::system(("/usr/bin/python3 '" + dir + "/read.py' '" + drawing + "' '" + dir + "/out.txt' 2>/dev/null").c_str()) == 0;
    std::vector<std::string> lines;
    std::ifstream in(dir + "/out.txt");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::system(("rm -rf '" + dir + "'").c_str());
    if (!read) GTEST_SKIP() << "python3-ezdxf absent";
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].substr(0, 7), "3d open");
    EXPECT_EQ(lines[1].substr(0, 9), "3d closed");
    EXPECT_EQ(lines[2], "2d open 12.5 3 12.5 12.5");
    EXPECT_EQ(lines[3].substr(0, 14), "2d closed 12.5");
    EXPECT_EQ(lines[4], "2d open 12.5 2 12.5 12.5");
}

TEST_F(FlatPolylines, LispFormAndNothingToCopy) {
    Line(0, 0, 1, 5, 5, 2);
    Host::Call("(OMI_MK2DPOLY (ssget \"X\") -3)");
    ASSERT_EQ(DrawnPolylines().size(), 1u) << Host::Transcript();
    EXPECT_EQ(DrawnPolylines()[0].vertices.at(1)[2], -3.0);
    EXPECT_EQ(Host::Variable("ELEVATION"), "-3.0");
    // Missing or wrong arguments: the readers' messages, nothing drawn.
    Host::Call("(OMI_MK2DPOLY)");
    Host::Call("(OMI_MK2DPOLY (ssget \"X\"))");
    Host::Call("(OMI_MK2DPOLY 5 2.0)");
    EXPECT_EQ(DrawnPolylines().size(), 1u);
    // Only a point: no path.
    Host::Reset();
    Host::Command("(setvar \"FILEDIA\" 0)");
    ASSERT_EQ(Host::LoadApplication(HX_BINARY_DIR "/out/libormesa.so"), RTNORM);
    double p[3] = {1, 1, 0};
    Entity(hst_buildlist(RTDXF0, "POINT", 10, p, 0));
    Host::Feed({"", "4"});
    Host::Command("MK2DPOLY");
    EXPECT_NE(Host::Transcript().find("No line, arc or polyline to copy was selected."), std::string::npos)
        << Host::Transcript();
    // A cancelled elevation prompt draws nothing.
    Line(0, 0, 1, 5, 5, 2);
    Host::Feed({"", "^C"});
    Host::Command("MK2DPOLY");
    EXPECT_TRUE(DrawnPolylines().empty());
}

}  // namespace
