// "C:SWAPPOLY": lines and polylines re-made the other way (arcs with the opposite bulge, a
// closed polyline opened with its first vertex repeated); entities that were not read stay;
// answering no changes nothing; every vertex gets an arrowhead. The copies keep their
// entity's header groups and widths, compared by ezdxf with the originals.
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "contour_fixture.h"
#include "db_store.h"
#include "ormesa/entity_lists.h"
#include "ormesa/view_commands.h"

using hxtest::Host;

namespace {

struct Shape {
    std::string type;
    std::vector<std::array<double, 3>> points;  // x, y, bulge
};

std::vector<Shape> Drawing() {
    std::vector<Shape> out;
    hst_name e;
    for (int st = hst_entnext(nullptr, e); st == RTNORM; st = hst_entnext(e, e)) {
        hst_resbuf* list = hst_entget(e);
        const std::string type = TextGroup(list, 0);
        if (type == "VERTEX") {
            const double* p = PointGroup(list, 10);
            out.back().points.push_back({p[0], p[1], RealGroup(list, 42, 0)});
        } else if (type != "SEQEND") {
            out.push_back({type, {}});
            if (type == "LINE") {
                const double *a = PointGroup(list, 10), *b = PointGroup(list, 11);
                out.back().points = {{a[0], a[1], 0}, {b[0], b[1], 0}};
            }
        }
        hst_relrb(list);
    }
    return out;
}

void Make(hst_resbuf* list) {
    ASSERT_EQ(hst_entmake(list), RTNORM);
    hst_relrb(list);
}

void MakePolyline(int flags, const std::vector<std::array<double, 3>>& vertices) {
    Make(hst_buildlist(RTDXF0, "POLYLINE", 66, 1, 70, flags, 0));
    for (const auto& v : vertices) {
        const double p[3] = {v[0], v[1], 0};
        Make(hst_buildlist(RTDXF0, "VERTEX", 10, p, 42, v[2], 0));
    }
    Make(hst_buildlist(RTDXF0, "SEQEND", 0));
}

class SwapPoly : public contourtest::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        const double a[3] = {0, 0, 0}, b[3] = {10, 5, 0}, c[3] = {50, 50, 0};
        Make(hst_buildlist(RTDXF0, "LINE", 10, a, 11, b, 0));
        MakePolyline(0, {{0, 0, 0}, {10, 0, 1}, {20, 0, 0}});  // a half circle from (10,0) to (20,0)
        Make(hst_buildlist(RTDXF0, "CIRCLE", 10, c, 40, 3.0, 0));
    }
    static size_t Run(const std::string& answer) {
        hxdb::Vectors().history.clear();
        Host::Feed({"all", answer});
        swap_poly();
        return hxdb::Vectors().history.size();
    }
};

TEST_F(SwapPoly, NoLeavesTheDrawingAndShowsAnArrowPerVertex) {
    const std::vector<Shape> before = Drawing();
    // Two vertices of the line and three of the polyline: two wings each.
    EXPECT_EQ(Run("No"), 10u) << Host::Transcript();
    const std::vector<Shape> after = Drawing();
    ASSERT_EQ(after.size(), before.size());
    for (size_t k = 0; k < after.size(); ++k) EXPECT_EQ(after[k].points, before[k].points) << k;
}

TEST_F(SwapPoly, ReversesLinesAndArcsAndKeepsOtherEntities) {
    Run("Yes");
    const std::vector<Shape> after = Drawing();
    ASSERT_EQ(after.size(), 3u) << Host::Transcript();
    EXPECT_EQ(after[0].type, "CIRCLE");
    // The line from its end to its start.
    EXPECT_EQ(after[1].type, "LINE");
    EXPECT_EQ(after[1].points, (std::vector<std::array<double, 3>>{{10, 5, 0}, {0, 0, 0}}));
    // The polyline from (20,0) with the half circle running back clockwise.
    ASSERT_EQ(after[2].type, "POLYLINE");
    ASSERT_EQ(after[2].points.size(), 3u) << Host::Transcript();
    const double want[3][3] = {{20, 0, -1}, {10, 0, 0}, {0, 0, 0}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(after[2].points[k][0], want[k][0], 1e-9) << k;
        EXPECT_NEAR(after[2].points[k][1], want[k][1], 1e-9) << k;
        EXPECT_NEAR(after[2].points[k][2], want[k][2], 1e-9) << k;
    }
}

TEST_F(SwapPoly, ClosedPolylineComesBackOpenWithItsFirstVertexRepeated) {
    contourtest::ClearDrawing();
    MakePolyline(1, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    Run("Yes");
    const std::vector<Shape> after = Drawing();
    ASSERT_EQ(after.size(), 1u);
    std::vector<std::array<double, 2>> xy;
    for (const auto& p : after[0].points) xy.push_back({p[0], p[1]});
    EXPECT_EQ(xy, (std::vector<std::array<double, 2>>{{0, 0}, {10, 10}, {10, 0}, {0, 0}}));
}

// A spline-fit polyline comes back as a plain 2D polyline through its fitted vertices (the
// frame left out, no arcs), on its layer and at its elevation.
TEST_F(SwapPoly, SplineFitPolylineComesBackPlainThroughItsFittedVertices) {
    contourtest::ClearDrawing();
    const double elevation[3] = {0, 0, 3};
    Make(hst_buildlist(RTDXF0, "POLYLINE", 8, "FIT", 66, 1, 10, elevation, 70, 4, 0));
    const double frame[3][2] = {{0, 0}, {10, 10}, {20, 0}};
    const double fitted[4][2] = {{0, 0}, {6, 4}, {14, 4}, {20, 0}};
    for (const auto& f : frame) {
        const double p[3] = {f[0], f[1], 3};
        Make(hst_buildlist(RTDXF0, "VERTEX", 10, p, 70, 16, 0));
    }
    for (const auto& f : fitted) {
        const double p[3] = {f[0], f[1], 3};
        Make(hst_buildlist(RTDXF0, "VERTEX", 10, p, 42, 0.3, 70, 8, 0));
    }
    Make(hst_buildlist(RTDXF0, "SEQEND", 0));
    Run("Yes");
    hst_name e;
    ASSERT_EQ(hst_entnext(nullptr, e), RTNORM);
    hst_resbuf* header = hst_entget(e);
    EXPECT_STREQ(TextGroup(header, 0), "POLYLINE");
    EXPECT_STREQ(TextGroup(header, 8), "FIT");
    EXPECT_EQ(ShortGroup(header, 70, 0), 0);
    ASSERT_NE(PointGroup(header, 10), nullptr);
    EXPECT_EQ(PointGroup(header, 10)[2], 3);
    hst_relrb(header);
    std::vector<std::array<double, 4>> got;  // x, y, z, bulge
    while (hst_entnext(e, e) == RTNORM) {
        hst_resbuf* v = hst_entget(e);
        if (std::string(TextGroup(v, 0)) == "VERTEX") {
            const double* p = PointGroup(v, 10);
            got.push_back({p[0], p[1], p[2], RealGroup(v, 42, 0)});
            EXPECT_EQ(ShortGroup(v, 70, 0), 0);
        }
        hst_relrb(v);
    }
    EXPECT_EQ(got, (std::vector<std::array<double, 4>>{{20, 0, 3, 0}, {14, 4, 3, 0}, {6, 4, 3, 0}, {0, 0, 3, 0}}));
}

// Writes the drawing as DXF to `base` (the module may upper-case the name); the file written.
std::string ExportDxf(const std::string& base) {
    Host::Feed({"@module hxdxfport", "DXFOUT", base});
    Host::RunUntilIdle();
    EXPECT_NE(Host::Transcript().find("; DXFOUT returned 0"), std::string::npos) << Host::Transcript();
    const size_t slash = base.rfind('/');
    std::string upper = base.substr(0, slash + 1);
    for (char c : base.substr(slash + 1)) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ::access((upper + ".DXF").c_str(), R_OK) == 0 ? upper + ".DXF" : base + ".dxf";
}

// Lines and 2D and 3D polylines with arcs, widths, layers, colours, a linetype, thickness,
// elevation and extrusion: ezdxf finds each copy running backwards with its header kept,
// every segment's arc midpoint and length unchanged and its widths swapped.
TEST_F(SwapPoly, EzdxfFindsEveryCopyReversedWithItsHeaderKept) {
    contourtest::ClearDrawing();
    hst_resbuf* ltype = hst_buildlist(RTDXF0, "LTYPE", 2, "DASHED", 70, 0, 3, "__ __", 72, 65, 73, 0, 40, 0.0, 0);
    ASSERT_EQ(hst_tblmake(ltype), RTNORM);
    hst_relrb(ltype);
    const double a[3] = {1, 2, 3}, b[3] = {11, 7, 4};
    Make(hst_buildlist(RTDXF0, "LINE", 8, "ROAD", 62, 3, 6, "DASHED", 39, 2.5, 10, a, 11, b, 0));
    // A closed polyline at elevation 12.5 with default widths, one vertex of its own widths
    // and an arc on the closing segment.
    const double elevation[3] = {0, 0, 12.5};
    Make(hst_buildlist(RTDXF0, "POLYLINE", 8, "EDGE", 62, 5, 66, 1, 10, elevation, 70, 1, 39, 1.5, 40, 0.5, 41, 1.0, 0));
    const double closed[4][3] = {{0, 0, 0.4142135623730951}, {20, 0, 0}, {20, 10, 0}, {0, 10, -1}};
    for (int k = 0; k < 4; ++k) {
        const double p[3] = {closed[k][0], closed[k][1], 12.5};
        if (k == 2) Make(hst_buildlist(RTDXF0, "VERTEX", 8, "EDGE", 10, p, 40, 2.0, 41, 3.0, 42, closed[k][2], 0));
        else Make(hst_buildlist(RTDXF0, "VERTEX", 8, "EDGE", 10, p, 42, closed[k][2], 0));
    }
    Make(hst_buildlist(RTDXF0, "SEQEND", 0));
    // An open polyline seen from below (its own coordinates mirror x), colour by layer.
    const double down[3] = {0, 0, -1}, origin[3] = {0, 0, -4};
    Make(hst_buildlist(RTDXF0, "POLYLINE", 8, "EDGE", 62, 256, 66, 1, 10, origin, 70, 0, 210, down, 0));
    const double open[3][3] = {{30, 0, -0.5}, {40, 5, 0.25}, {50, 0, 0}};
    for (const auto& v : open) {
        const double p[3] = {v[0], v[1], -4};
        Make(hst_buildlist(RTDXF0, "VERTEX", 8, "EDGE", 10, p, 40, 0.25, 41, 0.75, 42, v[2], 0));
    }
    Make(hst_buildlist(RTDXF0, "SEQEND", 0));
    const double zero[3] = {0, 0, 0};
    Make(hst_buildlist(RTDXF0, "POLYLINE", 8, "THREED", 62, 1, 66, 1, 10, zero, 70, 8, 0));
    const double corners[3][3] = {{0, 20, 1}, {10, 25, 4}, {20, 20, 2}};
    for (const auto& p : corners) Make(hst_buildlist(RTDXF0, "VERTEX", 8, "THREED", 10, p, 70, 32, 0));
    Make(hst_buildlist(RTDXF0, "SEQEND", 0));

    const std::string dir = std::string(HX_BINARY_DIR) + "/swap_dxf_" + std::to_string(::getpid());
    std::system(("mkdir -p '" + dir + "'").c_str());
    const std::string before = ExportDxf(dir + "/before");
    contourtest::SetVar("CECOLOR", 4);  // the copies never take the current colour
    Run("Yes");
    const std::string after = ExportDxf(dir + "/after");
    std::string out;
    const std::string cmd = "/usr/bin/python3 " HX_SOURCE_DIR "/tests/display/swap_poly_dxf.py '" + before + "' '" +
                            after + "' 2>&1";
    if (std::FILE* p = ::popen(cmd.c_str(), "r")) {
        char line[1024];
        while (std::fgets(line, sizeof line, p)) out += line;
        ::pclose(p);
    }
    std::system(("rm -rf '" + dir + "'").c_str());
    if (out.find("No module named 'ezdxf'") != std::string::npos) GTEST_SKIP() << "python3-ezdxf not installed";
    EXPECT_NE(out.find("checked 4\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("FAIL"), std::string::npos) << out;
}

}  // namespace
