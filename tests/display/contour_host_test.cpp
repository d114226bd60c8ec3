// The whole path as a user drives it through the host: the add-on loaded as a library, survey
// points read from a text file, contours drawn from the TIN and from the grid as entities;
// the entity count and the elevation of every vertex are checked.
#include <fstream>
#include <random>
#include <set>

#include "contour_fixture.h"

using hxtest::Host;

namespace {

class ContourHost : public ::testing::Test {
protected:
    void SetUp() override {
        Host::Reset();
        ASSERT_EQ(Host::LoadApplication(HX_BINARY_DIR "/out/libormesa.so"), RTNORM) << Host::Transcript();
    }
    void TearDown() override { Host::Reset(); }

    // Counts POLYLINE, VERTEX and SEQEND entities and checks the polylines' vertices.
    static void CheckDrawing(double step, long* polylines) {
        long entities = 0;
        const std::vector<contourtest::Line> lines = contourtest::ReadLines(&entities);
        long vertices = 0;
        for (const auto& l : lines) {
            ASSERT_GE(l.points.size(), 2u);
            for (const auto& p : l.points) {
                ASSERT_EQ(p[2], l.points[0][2]);
                const double k = p[2] / step;
                ASSERT_NEAR(k, std::round(k), 1e-9) << p[2];
            }
            vertices += static_cast<long>(l.points.size());
        }
        EXPECT_EQ(entities, 2 * static_cast<long>(lines.size()) + vertices);
        *polylines = static_cast<long>(lines.size());
    }
};

TEST_F(ContourHost, SurveyPointsToTinAndGridContours) {
    const std::string file = std::string(HX_BINARY_DIR "/display_survey_") + std::to_string(::getpid()) + ".txt";
    {
        std::ofstream out(file);
        out.precision(12);
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> u(0, 200);
        for (int k = 0; k < 800; ++k) {
            const double x = u(rng), y = u(rng);
            out << x << ' ' << y << ' ' << 50 + 0.001 * (x * x - y * y) + 0.1 * y << '\n';
        }
    }
    EXPECT_EQ(Host::Call("(OMI_OML \"" + file + "\")"), "800.0") << Host::Transcript();
    Host::Call("(OMI_OPT \"cmethod\" 0)");
    Host::Call("(OMI_CONT 2 0 5.0)");
    long tinLines = 0;
    CheckDrawing(5, &tinLines);
    EXPECT_GT(tinLines, 5);

    for (hst_name e; hst_entnext(nullptr, e) == RTNORM;) ASSERT_EQ(hst_entdel(e), RTNORM);
    ASSERT_TRUE(contourtest::ReadLines().empty());
    Host::Call("(OMI_OPT \"cmethod\" 1)");
    Host::Call("(OMI_CONT 2 1 2.5)");
    long gridLines = 0;
    CheckDrawing(2.5, &gridLines);
    EXPECT_GT(gridLines, tinLines);
    std::printf("TIN polylines %ld, grid polylines %ld\n", tinLines, gridLines);
}

}  // namespace
