// End to end with a DXF file: ezdxf writes a drawing of every entity type the point reader
// takes (one arc and one circle on a tilted extrusion), the host's DXF module imports it with
// the typed command DXFIN, OMX with "all" reads its points into "." and a TIN is built from
// them. ezdxf's world coordinates (OCS mapping, SOLID outline order) are the oracle.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "omx_fixture.h"
#include "ormesa/tin.h"

namespace {

TEST_F(OmxTest, DxfDrawingImportedWithDxfinGivesItsPointsAndATin) {
    const std::string dir = std::string(HX_BINARY_DIR) + "/omx_dxfin_" + std::to_string(::getpid());
    std::system(("mkdir -p '" + dir + "'").c_str());
    const std::string path = dir + "/site.dxf";
    std::string oracle;
    const std::string cmd = "/usr/bin/python3 " HX_SOURCE_DIR "/tests/addin/omx_dxf_make.py '" +
                            path + "' 2>/dev/null";
    if (std::FILE* p = ::popen(cmd.c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, p)) oracle += line;
        if (::pclose(p) != 0) oracle.clear();
    }
    if (oracle.empty()) {
        std::system(("rm -rf '" + dir + "'").c_str());
        GTEST_SKIP() << "python3-ezdxf not installed";
    }
    std::vector<Pt> want;
    std::istringstream in(oracle);
    for (Pt p; in >> p[0] >> p[1] >> p[2];) want.push_back(p);
    ASSERT_EQ(want.size(), 27u);
    const Pt arcCentre = want.back();
    want.pop_back();

    hxtest::Host::Feed({"@module hxdxfport", "DXFIN", path, ""});  // KONVERT: the default, No
    hxtest::Host::RunUntilIdle();
    ASSERT_NE(hxtest::Host::Transcript().find("; DXFIN returned 0"), std::string::npos)
        << hxtest::Host::Transcript();

    coorsys = 1;  // world coordinates, as ezdxf gives them
    RunOmx();
    const std::vector<Pt> got = Points();
    ASSERT_EQ(got.size(), want.size()) << hxtest::Host::Transcript();
    // The arc's ends (points 7 and 8) lie on its tilted circle. Where they lie on it depends
    // on the angle unit the import gives groups 50 and 51 (the readers take radians).
    const double normal[3] = {0.6, 0, 0.8};
    for (size_t i = 0; i < got.size(); ++i) {
        if (i == 7 || i == 8) {
            EXPECT_NEAR(Distance(got[i], arcCentre), 4, 1e-9);
            double offPlane = 0;
            for (int k = 0; k < 3; ++k) offPlane += (got[i][k] - arcCentre[k]) * normal[k];
            EXPECT_NEAR(offPlane, 0, 1e-9);
            continue;
        }
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[i][k], want[i][k], 1e-9) << "point " << i;
    }
    EXPECT_EQ(WorkingSurface.PCount, 26u);

    EXPECT_EQ(BuildTin(), TIN_COMPLETE);
    EXPECT_GT(WorkingSurface.TriangleCount, 20u);
    std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
