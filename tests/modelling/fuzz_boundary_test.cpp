// Boundary files under damage: every read ends without fault or leak; a file that cannot
// hold three vertices (fewer than nine digits) leaves no polygon and clipping off; a read
// polygon has at least three vertices, turns clipping on, and its inside test ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>
#include <vector>

#include "../addin/fuzz_mutations.h"
#include "hxad_test.h"
#include "ormesa/boundary.h"
#include "ormesa/messages.h"
#include "ormesa/options.h"

namespace {

TEST(FuzzBoundary, DamagedFilesReadSafely) {
    hxtest::Host::Reset();
    ASSERT_EQ(LoadMessageFile(HX_BINARY_DIR "/out/msgfile.olb"), 1);
    ResetOptions();
    ActiveBoundary = ActiveBoundaryState{};
    const std::vector<std::string> variants = fuzz::Variants(
        {"Polygon 1\n0,0,0\n4,0,0\n4,4,0.5\n0,0,0\n\nPolygon 2\n10 10 0\n12 10 -1\n12 12 0\n",
         "1.5e1,-2,0\n3,4,0\n-5,6,2\n", "0,0,1\n1,0,1\n0,0,1\n1,1,0\n2,1,0\n2,2,0\n"},
        150);
    const std::string file = std::string(HX_BINARY_DIR) + "/fuzz_boundary_" + std::to_string(::getpid()) + ".dat";
    for (const std::string& v : variants) {
        std::ofstream(file, std::ios::binary) << v;
        hxtest::Host::Feed({file});
        const int status = ReadBoundaryFile(0);
        const BoundaryPolygonRecord& poly = ActiveBoundary.BoundaryPolygon;
        const long digits = std::count_if(v.begin(), v.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
        if (digits < 9) {  // not three vertices: refused, or no vertex line at all
            EXPECT_EQ(poly.Count, 0) << v;
        }
        if (status != 0 || poly.Count == 0) {
            EXPECT_EQ(poly.Count, 0) << v;
            EXPECT_EQ(ActiveBoundary.BoundaryClip, 0);
            if (status != 0) {
                EXPECT_EQ(poly.Vertices, nullptr);
            }
            continue;
        }
        ASSERT_GE(poly.Count, 3) << v;
        EXPECT_EQ(ActiveBoundary.BoundaryClip, 1);
        for (int32_t k = 0; k < poly.Count; ++k) {
            const double* p = poly.Vertices + 3 * k;
            const double q[2] = {p[0] + 0.25, p[1] + 0.25};
            const int in = PointInBoundary(q);
            EXPECT_TRUE(in == 0 || in == 1);
        }
    }
    std::remove(file.c_str());
    FreeBoundaryPolygon();
    ActiveBoundary = ActiveBoundaryState{};
    FreeMessages();
    hxtest::Host::Reset();
}

}  // namespace
