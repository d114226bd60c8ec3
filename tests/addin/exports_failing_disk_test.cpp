// The exports on a failing disk: the ASCII export (replacing and appending), the triangle
// list and the 3D Studio file, each run in a child process under a file-size limit smaller
// than what it writes. The previous file stays byte for byte, no temporary file is left, and
// the command says that the file was not written instead of reporting success. A temporary
// file left by a killed save is removed by the next save of the same file.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "file_size_limit.h"
#include "hxad_test.h"
#include "surface_select_fixture.h"
#include "ormesa/ascii_export.h"
#include "ormesa/export_3ds.h"
#include "ormesa/surface.h"
#include "ormesa/tin.h"

using hxtest::Host;

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
bool Said(const char* text) { return Host::Transcript().find(text) != std::string::npos; }

// What a child run reports: bit 0 when the failure was said, bit 1 when success was.
constexpr int SaidFailure = 1, SaidSuccess = 2;
int Report(const char* success) {
    return (Said("was not written") ? SaidFailure : 0) |
           (success && Said(success) ? SaidSuccess : 0);
}

class ExportsOnAFailingDisk : public SurfaceStoreTest {
protected:
    ExportsOnAFailingDisk() : SurfaceStoreTest(Scratch("failing_disk")) {}
    std::string File(const char* name) const { return Scratch("failing_disk") + "/" + name; }
    // The working surface, current: a 30 x 30 lattice of points with its TIN.
    static void Lattice() {
        SurfaceRecord& s = WorkingSurface;
        FreeSurfaceData(&s);
        const uint32_t n = 900;
        s.Points = static_cast<double*>(std::malloc(24 * n));
        for (uint32_t k = 0; k < n; ++k) {
            s.Points[3 * k] = 1000.0 + k % 30 + (k % 7) * 0.01;
            s.Points[3 * k + 1] = 2000.0 + k / 30 + (k % 5) * 0.01;
            s.Points[3 * k + 2] = (k * 37 % 101) / 4.0;
        }
        s.PointCount = s.PCount = n;
        UpdateSurfaceExtents(&s);
        CurrentSurface = &s;
        ASSERT_EQ(BuildTin(), TIN_COMPLETE);
    }
    // Runs `work` under a limit of 4000 bytes; the previous file `path` must stay as it was.
    void ExpectKept(const std::string& path, const char* success, const std::function<void()>& work) {
        const std::string before = ReadAll(path);
        ASSERT_GT(before.size(), 4000u);
        const int said = hxtest::UnderFileSizeLimit(4000, [&] {
            Host::Reset();
            work();
            return Report(success);
        });
        EXPECT_EQ(said, SaidFailure) << "1: failure said, 2: success said";
        EXPECT_EQ(ReadAll(path), before);
        EXPECT_FALSE(std::ifstream(path + ".~tmp").good());
    }
};

TEST_F(ExportsOnAFailingDisk, AsciiExportKeepsThePreviousFile) {
    Lattice();
    const std::string path = File("points.dat");
    ExportSurfaceAscii(0, path.c_str());
    ExpectKept(path, nullptr, [&] {
        Host::Feed({"No"});  // replace it
        ExportSurfaceAscii(0, path.c_str());
    });
    ExpectKept(path, nullptr, [&] {
        Host::Feed({"Yes"});  // append to it
        ExportSurfaceAscii(0, path.c_str());
    });
}

TEST_F(ExportsOnAFailingDisk, TriangleListKeepsThePreviousFile) {
    Lattice();
    const std::string path = File("tin.dat");
    ASSERT_GT(WriteTinTriangles(path.c_str()), 0);
    ExpectKept(path, nullptr, [&] { EXPECT_EQ(WriteTinTriangles(path.c_str()), -1); });
}

TEST_F(ExportsOnAFailingDisk, ThreeDStudioFileKeepsThePreviousFile) {
    Lattice();
    const std::string path = File("tin.3ds");
    ASSERT_EQ(Export3ds(kSource3dsTin, path.c_str()), 0);
    ExpectKept(path, "3D Studio file written", [&] {
        EXPECT_NE(Export3ds(kSource3dsTin, path.c_str()), 0);
    });
}

// A list of a surface without a TIN leaves an existing list alone.
TEST_F(ExportsOnAFailingDisk, TriangleListOfNoTinKeepsTheFile) {
    const std::string path = File("kept.dat");
    std::ofstream(path) << "1 2 3 4 5 6 7 8 9\n";
    Host::Feed({path, ""});
    u_omxtin();
    EXPECT_TRUE(Said("has no TIN")) << Host::Transcript();
    EXPECT_FALSE(Said("triangles written"));
    EXPECT_EQ(ReadAll(path), "1 2 3 4 5 6 7 8 9\n");
}

// What a killed save left beside the target goes with the next save of it.
TEST_F(ExportsOnAFailingDisk, TemporaryFileOfAKilledSaveIsRemoved) {
    Lattice();
    const std::array<std::string, 3> paths = {File("a.dat"), File("b.dat"), File("c.3ds")};
    for (const std::string& p : paths) std::ofstream(p + ".~tmp") << "left by a killed save";
    ExportSurfaceAscii(0, paths[0].c_str());
    EXPECT_GT(WriteTinTriangles(paths[1].c_str()), 0);
    EXPECT_EQ(Export3ds(kSource3dsTin, paths[2].c_str()), 0);
    for (const std::string& p : paths) {
        EXPECT_FALSE(std::ifstream(p + ".~tmp").good()) << p;
        EXPECT_GT(ReadAll(p).size(), 4000u) << p;
    }
}

}  // namespace
