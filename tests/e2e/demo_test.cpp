// End to end: the demonstration script on its generated survey. The host program loads the
// add-on and the DXF module, reads the points and the breakline, contours the breakline-honouring
// TIN with coloured index contours, labels three of them, pictures the drawing, saves the surface
// and exports the drawing; an independent DXF reader then checks the drawing (every contour
// crosses the breakline at the breakline's own elevation), and the surface file is read byte by
// byte from its layout.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

std::string Shell(const std::string& command, int* status) {
    std::string out;
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
        char line[4096];
        while (std::fgets(line, sizeof line, p)) out += line;
        *status = ::pclose(p);
    }
    return out;
}

bool HaveEzdxf() {
    return std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") == 0;
}

TEST(Demo, SurveyToContourMapInDxf) {
    const std::string dir = std::string(HX_BINARY_DIR) + "/e2e_demo_" + std::to_string(::getpid());
    ASSERT_EQ(std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str()), 0);
    const std::string bin = HX_BINARY_DIR "/out";
    int status = -1;
    Shell("cd '" + dir + "' && '" + bin + "/make_survey' survey.om valley.om 4000", &status);
    ASSERT_EQ(status, 0);
    const std::string transcript = Shell("cd '" + dir + "' && '" + bin + "/hxhost' --libdir '" + bin +
                                           "' -s " HX_SOURCE_DIR "/host/scripts/demo.scr 2>&1",
                                       &status);
    ASSERT_EQ(status, 0) << transcript;
    EXPECT_NE(transcript.find("4000 points in the surface."), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("; DXFOUT returned 0"), std::string::npos) << transcript;
    // The polyline count the host reports after the summary heading.
    const size_t at = transcript.find("(sslength (ssget");
    ASSERT_NE(at, std::string::npos) << transcript;
    const long reported = std::strtol(transcript.c_str() + transcript.find('\n', at) + 1, nullptr, 10);
    EXPECT_GT(reported, 5);
    // The TIN point count and the grid the host reports in its summary.
    const size_t pcountAt = transcript.find("(OMI_GETSTAT \"PCount\"");
    ASSERT_NE(pcountAt, std::string::npos) << transcript;
    const long points = std::strtol(transcript.c_str() + transcript.find('\n', pcountAt) + 1, nullptr, 10);
    EXPECT_GT(points, 4000);  // the survey and the points added on the breakline

    if (!HaveEzdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    const std::string check = Shell("/usr/bin/python3 " HX_SOURCE_DIR "/tests/e2e/demo_check.py '" + dir +
                                      "/DEMO.DXF' '" + dir + "/demo.svg' 2.0 '" + dir +
                                      "/demo.omb' '" + dir + "/survey.om' '" + dir + "/valley.om'",
                                  &status);
    ASSERT_EQ(status, 0) << check;
    std::map<std::string, long> facts;
    std::istringstream in(check);
    for (std::string key; in >> key;) in >> facts[key];
    EXPECT_EQ(facts["audit_errors"], 0) << check;
    EXPECT_EQ(facts["polylines"], reported) << check;
    EXPECT_EQ(facts["off_level"], 0) << check;
    EXPECT_EQ(facts["svg_ok"], 1) << check;
    EXPECT_EQ(facts["omb_ok"], 1) << check;
    EXPECT_EQ(facts["omb_points"], points) << check;
    EXPECT_EQ(facts["omb_tin"], 1) << check;
    EXPECT_EQ(facts["omb_missing"], 0) << check;
    EXPECT_GE(facts["break_crossings"], 5) << check;
    EXPECT_EQ(facts["break_off"], 0) << check;
    EXPECT_EQ(facts["index_wrong"], 0) << check;
    EXPECT_EQ(facts["labels"], 3) << check;
    EXPECT_EQ(facts["label_off"], 0) << check;
    std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
