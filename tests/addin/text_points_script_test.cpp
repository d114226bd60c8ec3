// End to end: the host program runs a script that loads the add-on, reads the survey points
// of a file into a named surface with OMI_OML and a breakline file with OMI_OMBL.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

TEST(TextPointsScript, HostLoadsPointsAndBreaklines) {
    const std::string data = std::string(HX_SHARED_DATA) + "/terrain/topo.xyz";
    if (!std::ifstream(data)) GTEST_SKIP() << "no survey data";
    const std::string dir =
        std::string(HX_BINARY_DIR) + "/text_points_script_" + std::to_string(::getpid());
    std::system(("mkdir -p " + dir).c_str());
    std::ofstream(dir + "/ridge.om") << "1.0 1.0 800\n3.0 3.0 810\n5.0 5.5 820\n";
    std::ofstream(dir + "/run.scr") << "@load ormesa\n"
                                       "(OMI_OML \""
                                    << data
                                    << "\" \"topo\")\n"
                                       "@expect 52.0\n"
                                       "(OMI_OMBL \"ridge\" \"topo\")\n"
                                       "@expect 12.0\n";
    std::string out;
    const std::string cmd = "cd '" + dir + "' && " HX_BINARY_DIR "/out/hxhost -s run.scr 2>&1";
    if (std::FILE* p = ::popen(cmd.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, p)) out += line;
        EXPECT_EQ(::pclose(p), 0) << out;  // every @expect held
    }
    EXPECT_NE(out.find("52 points in the surface."), std::string::npos) << out;
    // The breakline is triangulated into TOPO: its vertices and the points inserted where it
    // crosses TIN edges form the growth of the vertex list.
    EXPECT_NE(out.find("triangles made"), std::string::npos) << out;
    EXPECT_NE(out.find("points added on breaklines"), std::string::npos) << out;
    std::system(("rm -rf " + dir).c_str());
}

}  // namespace
