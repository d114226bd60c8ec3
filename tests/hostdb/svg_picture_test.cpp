// The host's screen as a picture: the picture's extents hold the texts as well as the lines, and
// the edges a 3D face marks invisible are not drawn.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "hostdb_fixture.h"

namespace {

std::string Picture() {
    const std::string file = std::string(HX_BINARY_DIR) + "/svg_picture_" + std::to_string(::getpid()) + ".svg";
    hxcore::RunDump("svg " + file);
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(file.c_str());
    return text.str();
}

TEST_F(HostDb, PictureExtentsHoldTheTexts) {
    double a[3] = {0, 0, 0}, b[3] = {10, 10, 0}, at[3] = {10, 5, 0};
    ASSERT_EQ(Make(hst_buildlist(RTDXF0, "LINE", 10, a, 11, b, 0)), RTNORM);
    // Ten characters of height 2 from x = 10: the text runs to about x = 22.
    ASSERT_EQ(Make(hst_buildlist(RTDXF0, "TEXT", 10, at, 40, 2.0, 1, "0123456789", 0)), RTNORM);
    std::smatch m;
    std::string svg = Picture();
    ASSERT_TRUE(std::regex_search(svg, m, std::regex("viewBox=\"(\\S+) (\\S+) (\\S+) (\\S+)\"")));
    double left = std::stod(m[1]), width = std::stod(m[3]);
    EXPECT_GE(left + width, 22.0) << svg;
    EXPECT_LE(left + width, 23.0) << svg;
}

TEST_F(HostDb, PictureLeavesOutInvisibleFaceEdges) {
    double p[4][3] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    // Edges 1 and 3 (bits 1 and 4) invisible: the bottom and the top edge are left out.
    ASSERT_EQ(Make(hst_buildlist(RTDXF0, "3DFACE", 10, p[0], 11, p[1], 12, p[2], 13, p[3], 70, 5, 0)), RTNORM);
    std::string svg = Picture();
    std::vector<std::string> strokes;
    std::regex stroke("points=\"([^\"]*)\"");
    for (std::sregex_iterator it(svg.begin(), svg.end(), stroke), end; it != end; ++it) strokes.push_back((*it)[1]);
    ASSERT_EQ(strokes.size(), 2u) << svg;
    EXPECT_EQ(strokes[0], "10,-0 10,-10 ");
    EXPECT_EQ(strokes[1], "0,-10 0,-0 ");
}

}  // namespace
