// Point posting: where each of the ten placements puts the elevation text (and how it turns
// with the rotation), the justifications, the split at the decimal point, the height taken
// from a fixed-height style or TEXTSIZE, clipping, temporary vectors through the text
// application, the LISP and command forms through the host, and the posted drawing read back
// from its DXF by ezdxf.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>
#include <fstream>

#include "contour_fixture.h"
#include "db_store.h"
#include "hxcore.h"
#include "ormesa/point_posting.h"

using contourtest::HostFixture;
using hxtest::Host;

namespace {

using contourtest::ClearDrawing;
using contourtest::SetVar;

using contourtest::Text;
using contourtest::Texts;




class PointPosting : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        Posting = PostingSettings{};
        SetVar("TEXTSIZE", 2.0);
        SetVar("LUPREC", int16_t{2});
    }
    static void MakePoints(const std::vector<std::array<double, 3>>& pts) {
        SurfaceRecord* s = &WorkingSurface;
        CurrentSurface = s;
        s->Points = static_cast<double*>(std::malloc(sizeof(double) * 3 * (pts.size() + 1)));
        for (size_t k = 0; k < pts.size(); ++k) std::memcpy(s->Points + 3 * k, pts[k].data(), sizeof pts[k]);
        s->PointCount = s->PCount = static_cast<uint32_t>(pts.size());
    }
};

// Offsets of the placements with h = 2 (TEXTSIZE), at rotations 0 and 90 degrees, and the
// TEXT justification codes (72: 0 left, 2 right, 4 middle).
struct PlacementCase {
    int32_t placement;
    double rotation;
    double dx, dy;
    int hjust;
};

TEST_F(PointPosting, EveryPlacementPutsTheTextWhereItsTileSays) {
    const PlacementCase cases[] = {
        {0, 0, -2, 2, 2},  {1, 0, 0, 3, 4},   {2, 0, 2, 2, 0},   {3, 0, -2, -1, 2}, {5, 0, 2, -1, 0},
        {6, 0, -2, -4, 2}, {7, 0, 0, -3, 4},  {8, 0, 2, -4, 0},
        // Turned by 90 degrees: the middle placements move along x, the others stay.
        {0, 90, -2, 2, 2}, {1, 90, -3, 0, 4}, {2, 90, 2, 2, 0},  {3, 90, -2, -1, 2}, {5, 90, 2, -1, 0},
        {6, 90, -2, -4, 2}, {7, 90, 3, 0, 4}, {8, 90, 2, -4, 0},
    };
    MakePoints({{10, 20, 5.25}});
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "placement " << c.placement << " rotation " << c.rotation);
        ClearDrawing();
        Posting.PostJustification = c.placement;
        Posting.PostRotation = c.rotation;
        PostPoints();
        const std::vector<Text> texts = Texts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, "5.25");
        EXPECT_NEAR(texts[0].at[0], 10 + c.dx, 1e-12);
        EXPECT_NEAR(texts[0].at[1], 20 + c.dy, 1e-12);
        EXPECT_EQ(texts[0].hjust, c.hjust);
        EXPECT_EQ(texts[0].vjust, 1);
        EXPECT_EQ(texts[0].height, 2);
        EXPECT_DOUBLE_EQ(texts[0].rotation, c.rotation * M_PI / 180);  // the drawing's radians
    }
    EXPECT_STREQ(Posting.PostJustText, "M");  // the last justification other than left
}

TEST_F(PointPosting, FreeOffsetFollowsPostoffAndTheAlignment) {
    MakePoints({{10, 20, 5.25}});
    const int expected[3] = {0, 4, 2};  // left, middle, right
    for (int32_t align = 0; align < 3; ++align) {
        ClearDrawing();
        Posting.PostAlign = align;
        PostPoints();
        const std::vector<Text> texts = Texts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].at[0], 11);
        EXPECT_EQ(texts[0].at[1], 21);
        EXPECT_EQ(texts[0].hjust, expected[align]);
    }
}

TEST_F(PointPosting, CentreMiddleSplitsAtTheDecimalPoint) {
    Posting.PostJustification = POST_CENTRE_MIDDLE;
    MakePoints({{10, 20, 123.45}});
    for (double rotation : {0.0, 90.0}) {
        SCOPED_TRACE(rotation);
        ClearDrawing();
        Posting.PostRotation = rotation;
        PostPoints();
        const std::vector<Text> texts = Texts();
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0].text, "123");
        EXPECT_EQ(texts[0].hjust, 2);  // ends half a height before the point along the text
        EXPECT_EQ(texts[1].text, "45");
        EXPECT_EQ(texts[1].hjust, 0);  // starts half a height after it
        const double along[2] = {std::cos(rotation * M_PI / 180), std::sin(rotation * M_PI / 180)};
        for (int k = 0; k < 2; ++k) {
            EXPECT_NEAR(texts[0].at[k], (k ? 20 : 10) - along[k], 1e-12);
            EXPECT_NEAR(texts[1].at[k], (k ? 20 : 10) + along[k], 1e-12);
        }
    }
    // Without a decimal point: one right-justified text.
    ClearDrawing();
    SetVar("LUPREC", int16_t{0});
    Posting.PostRotation = 0;
    PostPoints();
    const std::vector<Text> texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "123");
    EXPECT_EQ(texts[0].hjust, 2);
}

TEST_F(PointPosting, HeightComesFromAFixedStyleElseFromTextsize) {
    MakePoints({{0, 0, 1}});
    contourtest::UseFixedHeightStyle();
    Posting.PostHeight = 9;
    PostPoints();
    EXPECT_EQ(Posting.PostHeight, 2.5);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0].height, 2.5);  // the style's own height, not TEXTSIZE
    EXPECT_EQ(Texts()[0].at[0], 1);     // the free offset does not scale with the height

    hst_resbuf name{};
    name.restype = RTSTR;
    name.resval.rstring = const_cast<char*>("STANDARD");
    ASSERT_EQ(hst_setvar("TEXTSTYLE", &name), RTNORM);
    ClearDrawing();
    Posting.PostJustification = POST_TOP_RIGHT;
    PostPoints();
    EXPECT_EQ(Posting.PostHeight, 2);  // TEXTSIZE
    EXPECT_EQ(Texts()[0].at[0], 2);
}

TEST_F(PointPosting, ClippingAndAnEmptySurfacePostNothing) {
    MakePoints({{1, 1, 1}, {5, 5, 2}, {9, 9, 3}});
    for (auto [x, y] : std::vector<std::pair<double, double>>{{4, 4}, {6, 4}, {6, 6}, {4, 6}})
        AppendBoundaryVertex(x, y, 0);
    ActiveBoundary.BoundaryClip = 1;
    PostPoints();
    std::vector<Text> texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "2.00");
    ActiveBoundary.BoundaryClip = 0;
    ClearDrawing();
    WorkingSurface.PCount = 0;
    PostPoints();
    EXPECT_TRUE(Texts().empty());
}

TEST_F(PointPosting, UserBreakStopsThePosting) {
    MakePoints({{0, 0, 1}, {1, 0, 2}, {2, 0, 3}, {3, 0, 4}});
    Host::ArmBreak(3);  // polled before each point
    PostPoints();
    EXPECT_EQ(Texts().size(), 2u);
}

TEST_F(PointPosting, TemporaryVectorsThroughTheTextApplication) {
    const std::string txpane = HX_BINARY_DIR "/out/libtxpane.so";
    if (!std::filesystem::exists(txpane)) GTEST_SKIP() << "the text application is not built";
    hxcore::SetSetting("SUPPORT", HX_BINARY_DIR "/out");
    DrawMode = DRAW_VECTORS;
    showcolor = -4;
    postoff[0] = postoff[1] = 0;
    postoff[2] = 2;  // right above the point, lifted by 2
    MakePoints({{10, 20, 5.25}});
    auto& drawn = hxdb::Vectors().history;
    drawn.clear();
    PostPoints();
    ASSERT_FALSE(drawn.empty()) << Host::Transcript();
    double xmin = INFINITY, ymin = INFINITY;
    for (const auto& v : drawn) {
        EXPECT_EQ(v.color, 4);
        EXPECT_EQ(v.from[2], 7.25);
        xmin = std::fmin(xmin, std::fmin(v.from[0], v.to[0]));
        ymin = std::fmin(ymin, std::fmin(v.from[1], v.to[1]));
    }
    EXPECT_NEAR(xmin, 10, 1e-9);  // left-justified at the point
    EXPECT_NEAR(ymin, 20, 1e-9);
    EXPECT_TRUE(Texts().empty());
}

// The LISP and command forms with the add-on loaded into the host.
TEST(PostingCommands, LispAndCommandForms) {
    Host::Reset();
    ASSERT_EQ(Host::LoadApplication(HX_BINARY_DIR "/out/libormesa.so"), RTNORM) << Host::Transcript();
    const std::string file = std::string(HX_BINARY_DIR "/posting_") + std::to_string(::getpid()) + ".om";
    std::ofstream(file) << "0 0 10\n5 0 11.5\n5 5 12\n";
    ASSERT_EQ(Host::Call("(OMI_OML \"" + file + "\" \"SITE\")"), "3.0") << Host::Transcript();
    std::remove(file.c_str());
    EXPECT_EQ(Host::Call("(OMI_POST \"SITE\" 2)"), "nil");
    EXPECT_EQ(Texts().size(), 3u);
    EXPECT_EQ(Host::Call("(OMI_POST 7 2)"), "nil");  // not a name: the current surface
    EXPECT_EQ(Texts().size(), 6u);
    EXPECT_EQ(Host::Call("(OMI_POST \"NOSUCH\" 2)"), "nil");
    EXPECT_EQ(Host::Call("(OMI_POST)"), "nil");
    EXPECT_EQ(Texts().size(), 6u);

    Host::Feed({"POST", ".", "POST", "SITE", "Entities"});  // "." has no points
    Host::RunUntilIdle();
    EXPECT_NE(Host::Transcript().find("The surface has no points."), std::string::npos) << Host::Transcript();
    EXPECT_EQ(Texts().size(), 9u) << Host::Transcript();
    Host::Reset();
}

// The host program posts the points of a surface read from a text file and writes the drawing
// as DXF; ezdxf reads it and checks every text against its point, independently of our code.
const char* const PostingCheck = R"(import sys
import ezdxf
doc = ezdxf.readfile(sys.argv[1])
msp = doc.modelspace()
points = [e.dxf.location for e in msp if e.dxftype() == "POINT"]
texts = [e for e in msp if e.dxftype() == "TEXT"]
bad = 0
for p, t in zip(points, texts):
    bad += t.dxf.text != "%.4f" % p.z
    bad += abs(t.dxf.insert.x - (p.x + 1)) > 1e-9 or abs(t.dxf.insert.y - (p.y + 1)) > 1e-9
    bad += t.dxf.get("halign", 0) != 0
print("audit", len(doc.audit().errors), "points", len(points), "texts", len(texts), "bad", bad)
)";

TEST(PostingDxf, PostedTextsReadBackByEzdxf) {
    const std::string bin = HX_BINARY_DIR "/out";
    if (!std::filesystem::exists(bin + "/hxhost") || !std::filesystem::exists(bin + "/libhxdxfport.so"))
        GTEST_SKIP() << "the host program or the DXF module is not built";
    if (!contourtest::HavePython("ezdxf")) GTEST_SKIP() << "python3-ezdxf is not installed";
    const std::string dir = std::string(HX_BINARY_DIR "/posting_dxf_") + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    {
        std::ofstream out(dir + "/pts.om");
        out.precision(10);
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> u(0, 500);
        for (int k = 0; k < 200; ++k) out << u(rng) << ' ' << u(rng) << ' ' << 100 + u(rng) / 7 << '\n';
    }
    std::ofstream(dir + "/run.scr") << "@load ormesa\n@module hxdxfport\n(OMI_OML \"pts.om\" \"SITE\")\n"
                                       "(OMI_PNTS 2 \"SITE\")\n(OMI_POST \"SITE\" 2)\nDXFOUT\nsite\n";
    std::ofstream(dir + "/check.py") << PostingCheck;
    const std::string out = contourtest::RunHostAndCheck(dir, "SITE.DXF");
    const size_t at = out.find("audit ");
    ASSERT_NE(at, std::string::npos) << out;
    std::istringstream facts(out.substr(at));
    std::string word;
    long audit = -1, points = -1, texts = -1, bad = -1;
    facts >> word >> audit >> word >> points >> word >> texts >> word >> bad;
    EXPECT_EQ(audit, 0) << out;
    EXPECT_EQ(points, 200) << out;
    EXPECT_EQ(texts, 200) << out;
    EXPECT_EQ(bad, 0) << out;
    std::filesystem::remove_all(dir);
}

}  // namespace
