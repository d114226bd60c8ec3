// Entity volumes: 3D faces, a polygon mesh and a polyface mesh written by ezdxf and imported
// with DXFIN, against the exact cut and fill of the same triangles (sympy); then meshes made
// by hand that announce more than they hold or name vertices they do not have.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "../modelling/grid_fixture.h"
#include "host/hst.h"
#include "hxad_test.h"
#include "ormesa/options.h"
#include "ormesa/volumes.h"
#include "volume_sums_fixture.h"

namespace {

// The output of a command run through the shell; empty when it failed.
std::string Output(const std::string& command) {
    std::string out;
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, p)) out += line;
        if (::pclose(p) != 0) out.clear();
    }
    return out;
}

class EntityVolumes : public gridfix::SurfaceTest {
protected:
    // The volume of every entity of the drawing; false when the run failed.
    static bool All(double* cut, double* fill, long* faces) {
        hst_name set;
        EXPECT_EQ(hst_ssget("X", nullptr, nullptr, nullptr, set), RTNORM);
        int32_t count = 0;
        hst_sslength(set, &count);
        long index = 0;
        *faces = 0;
        const bool done = EntityVolume(set, count, cut, fill, &index, faces, 1);
        EXPECT_EQ(index, done ? count : index);
        hst_ssfree(set);
        return done;
    }
    static void Make(hst_resbuf* list) { volfix::Make(list); }
    static void Vertex(double x, double y, double z, int flags, int a = 0, int b = 0, int c = 0, int d = 0) {
        const double p[3] = {x, y, z};
        Make(hst_buildlist(RTDXF0, "VERTEX", 10, p, 70, flags, 71, a, 72, b, 73, c, 74, d, 0));
    }
    static void Header(int flags, int m, int n) {
        const double o[3] = {0, 0, 0};
        Make(hst_buildlist(RTDXF0, "POLYLINE", 66, 1, 10, o, 70, flags, 71, m, 72, n, 0));
    }
    static void Seqend() { Make(hst_buildlist(RTDXF0, "SEQEND", 0)); }
    static void Clear() {
        for (hst_name e; hst_entnext(nullptr, e) == RTNORM;) hst_entdel(e);
    }
};

TEST_F(EntityVolumes, EzdxfFacesAndMeshesImportedWithDxfinMatchSympy) {
    const std::string dir = std::string(HX_BINARY_DIR) + "/entity_volume_" + std::to_string(::getpid());
    std::system(("mkdir -p '" + dir + "'").c_str());
    const std::string dxf = dir + "/faces.dxf", tris = dir + "/faces.txt";
    const std::string made = Output("/usr/bin/python3 " HX_SOURCE_DIR "/tests/design/entity_volume_dxf.py '" + dxf +
                                    "' > '" + tris + "' 2>/dev/null && echo ok");
    const std::string exact = made.empty() ? std::string()
                                           : Output("/usr/bin/python3 " HX_SOURCE_DIR "/tests/design/cutfill_oracle.py < '" +
                                                    tris + "' 2>/dev/null");
    if (exact.empty()) {
        std::system(("rm -rf '" + dir + "'").c_str());
        GTEST_SKIP() << "python3-ezdxf or python3-sympy absent";
    }
    double wantCut = 0, wantFill = 0;
    std::istringstream in(exact);
    for (double c, f; in >> c >> f;) wantCut += c, wantFill += f;

    hxtest::Host::Feed({"@module hxdxfport", "DXFIN", dxf, ""});
    hxtest::Host::RunUntilIdle();
    std::system(("rm -rf '" + dir + "'").c_str());
    ASSERT_NE(hxtest::Host::Transcript().find("; DXFIN returned 0"), std::string::npos) << hxtest::Host::Transcript();
    double cut = 0, fill = 0;
    long faces = 0;
    ASSERT_TRUE(All(&cut, &fill, &faces)) << hxtest::Host::Transcript();
    EXPECT_EQ(faces, 6);  // two 3D faces, two mesh quadrilaterals, two polyface faces
    EXPECT_NEAR(cut, wantCut, 1e-9);
    EXPECT_NEAR(fill, wantFill, 1e-9);
}

TEST_F(EntityVolumes, MalformedMeshesAreRefusedAndBadFacesSkipped) {
    double cut = 0, fill = 0;
    long faces = 0;
    // A polyface face with an invisible edge (negative number) is the same triangle.
    Header(64, 3, 2);
    Vertex(0, 0, 1, 192);
    Vertex(2, 0, 1, 192);
    Vertex(0, 2, 1, 192);
    Vertex(0, 0, 0, 128, 1, -2, 3);
    Vertex(0, 0, 0, 128, 1, 2, 9);  // names a vertex the mesh does not have: skipped
    Seqend();
    ASSERT_TRUE(All(&cut, &fill, &faces));
    EXPECT_NEAR(cut, 2, 1e-12);
    EXPECT_EQ(faces, 1);
    EXPECT_TRUE(gridfix::Transcribed("1 polyface faces with vertex numbers out of range were skipped"));

    struct Case {
        const char* name;
        void (*draw)();
    };
    const Case cases[] = {
        {"mesh of one row", [] { Header(16, 1, 3); for (int k = 0; k < 3; ++k) Vertex(k, 0, 1, 64); Seqend(); }},
        {"mesh of 3 x 32000", [] { Header(16, 3, 32000); Vertex(0, 0, 1, 64); Seqend(); }},
        {"mesh short of vertices", [] { Header(16, 2, 2); Vertex(0, 0, 1, 64); Vertex(1, 0, 1, 64); Vertex(0, 1, 1, 64); Seqend(); }},
        {"polyface with a face before too many positions",
         [] { Header(64, 1, 1); Vertex(0, 0, 1, 192); Vertex(1, 0, 1, 192); Seqend(); }},
        {"polyface cut short", [] { Header(64, 3, 1); Vertex(0, 0, 1, 192); Seqend(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        c.draw();
        cut = fill = -7;
        EXPECT_FALSE(All(&cut, &fill, &faces));
        EXPECT_EQ(cut, -7);  // no result is written
        EXPECT_EQ(fill, -7);
    }
}

TEST_F(EntityVolumes, VolumeFactorScalesOnlyWhatIsShown) {
    Make(hst_buildlist(RTDXF0, "3DFACE", 10, std::vector<double>{0, 0, -2}.data(), 11,
                       std::vector<double>{1, 0, -2}.data(), 12, std::vector<double>{1, 1, -2}.data(), 13,
                       std::vector<double>{0, 1, -2}.data(), 0));
    const double p0[3] = {0, 0, 0}, p1[3] = {1, 1, 0};
    Make(hst_buildlist(RTDXF0, "LINE", 10, p0, 11, p1, 0));
    double cut = 0, fill = 0;
    long faces = 0;
    volconv = 0.5;
    ASSERT_TRUE(All(&cut, &fill, &faces));
    EXPECT_EQ(faces, 1);
    EXPECT_EQ(cut, 0);
    EXPECT_NEAR(fill, -2, 1e-12);  // the sums stay in drawing units
}

}  // namespace
