// DEM import: the field readers on buffers, small DEM files written here (the lattice of
// profiles of different starts, line-ended records, voids, resolutions, the point limit,
// the plane conversion), DEM files written by GDAL from synthetic rasters and the real
// sample files compared node by node with what GDAL reads of them, and a loop of truncated
// and mutated sample files that must import without faults.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "hxad_test.h"
#include "surface_select_fixture.h"
#include "ormesa/dem.h"
#include "ormesa/grid.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/tin.h"

using hxtest::Host;

namespace {

const std::string Folder = std::string(HX_BINARY_DIR) + "/dem_import_" + std::to_string(::getpid());
const std::string Oracle = "/usr/bin/python3 " HX_SOURCE_DIR "/tests/addin/dem_oracle.py";

bool HaveGdal() {
    static const bool have = std::system("/usr/bin/python3 -c 'import osgeo.gdal' 2>/dev/null") == 0;
    return have;
}

std::string RunText(const std::string& cmd) {
    std::string out;
    if (std::FILE* p = ::popen(cmd.c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

// A profile of a DEM written by the tests.
struct Profile {
    double x, y;
    std::vector<int> z;
    double datum = 0;
};

void Put(std::string& record, size_t pos, const std::string& text) { record.replace(pos - 1, text.size(), text); }
std::string Int6(long v) {
    char t[16];
    std::snprintf(t, sizeof t, "%6ld", v);
    return t;
}
std::string Real(double v, int width, const char* format) {
    char t[40];
    std::snprintf(t, sizeof t, format, width, v);
    std::string s = t;
    for (char& c : s)
        if (c == 'e' || c == 'E') c = 'D';
    return s;
}

// A DEM of the given profiles: reference system, ground and elevation units, resolution.
std::string MakeDem(const std::vector<Profile>& profiles, const char* ending = "", int ref = 1,
                    int groundUnit = 2, int elevUnit = 2, double dx = 30, double dy = 30, double dz = 1) {
    std::string a(kDemRecordSize, ' ');
    Put(a, 1, "SYNTHETIC");
    Put(a, 151, Int6(1));
    Put(a, 157, Int6(ref));
    Put(a, 529, Int6(groundUnit));
    Put(a, 535, Int6(elevUnit));
    const double corners[8] = {profiles[0].x, profiles[0].y, profiles[0].x, profiles[0].y + 100,
                               profiles.back().x, profiles[0].y + 100, profiles.back().x, profiles[0].y};
    for (int i = 0; i < 8; ++i) Put(a, 547 + 24 * i, Real(corners[i], 24, "%*.15E"));
    Put(a, 817, Real(dx, 12, "%*.6E"));
    Put(a, 829, Real(dy, 12, "%*.6E"));
    Put(a, 841, Real(dz, 12, "%*.6E"));
    Put(a, 853, Int6(1));
    Put(a, 859, Int6(static_cast<long>(profiles.size())));
    std::string out = a + ending;
    for (size_t k = 0; k < profiles.size(); ++k) {
        const Profile& p = profiles[k];
        std::string r(kDemRecordSize, ' ');
        Put(r, 1, Int6(1));
        Put(r, 7, Int6(static_cast<long>(k + 1)));
        Put(r, 13, Int6(static_cast<long>(p.z.size())));
        Put(r, 19, Int6(1));
        Put(r, 25, Real(p.x, 24, "%*.15E"));
        Put(r, 49, Real(p.y, 24, "%*.15E"));
        Put(r, 73, Real(p.datum, 24, "%*.15E"));
        size_t pos = 145;
        for (int z : p.z) {
            if (pos + 6 > kDemRecordSize + 1) {
                out += r + ending;
                r.assign(kDemRecordSize, ' ');
                pos = 1;
            }
            Put(r, pos, Int6(z));
            pos += 6;
        }
        out += r + ending;
    }
    return out;
}

class DemImport : public SurfaceStoreTest {
protected:
    DemImport() : SurfaceStoreTest(Folder) {}
    void SetUp() override {
        SurfaceStoreTest::SetUp();
        npmax = 100000000;
    }
    static void Write(const std::string& name, const std::string& text) {
        std::ofstream(Folder + "/" + name, std::ios::binary) << text;
    }
    // Imports file `path` into the working surface; the status of ReadDemFile.
    static int Import(const std::string& path, int mode) {
        std::snprintf(fname, sizeof fname, "%s", path.c_str());
        CurrentSurface = &WorkingSurface;
        return ReadDemFile(mode);
    }
    static int ImportText(const std::string& text, int mode) {
        Write("t.dem", text);
        return Import(Folder + "/t.dem", mode);
    }
    static float Node(int row, int col) {
        const SurfaceRecord& s = WorkingSurface;
        return s.Grid[static_cast<size_t>(row) * (s.CCount[0] + 1) + col];
    }
    static std::vector<uint32_t> Run(uint32_t i) {
        const SurfaceRecord& s = WorkingSurface;
        TinView v{s.TinRunEnds, s.TinNeighbours, s.PCount};
        return std::vector<uint32_t>(s.TinNeighbours + v.RunBegin(i), s.TinNeighbours + v.RunEnd(i));
    }
};

TEST(DemFields, IntegersAndRealsStayInsideTheirFields) {
    struct Case {
        const char* text;
        int32_t value;
        bool ok;
    } cases[] = {{"    12", 12, true},  {"   -12", -12, true}, {"+7    ", 7, true},   {"      ", 0, false},
                 {"12abcd", 12, true}, {"   - 5", 0, false},  {"999999", 999999, true}, {"-32767", -32767, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string record = std::string(c.text) + "123456";  // the next field never counts
        int32_t v = -1;
        EXPECT_EQ(DemInteger(record.c_str(), 1, 6, &v), c.ok);
        EXPECT_EQ(v, c.value);
    }
    int32_t big = 0;
    EXPECT_FALSE(DemInteger("99999999999", 1, 11, &big));  // clamped, not wrapped
    EXPECT_EQ(big, INT32_MAX);
    char reals[] = "   0.165740000000000D+06  1.5d-2   nan        x                 ";
    double v = 0;
    EXPECT_TRUE(DemReal(reals, 1, 24, &v));
    EXPECT_EQ(v, 165740.0);
    EXPECT_TRUE(DemReal(reals, 25, 8, &v));
    EXPECT_EQ(v, 0.015);
    EXPECT_FALSE(DemReal(reals, 33, 8, &v));  // not finite
    EXPECT_FALSE(DemReal(reals, 41, 12, &v));
    int32_t e = 0;
    std::string b(kDemRecordSize, ' ');
    b.replace(144, 12, "-32767    42");
    EXPECT_FALSE(DemElevation(b.c_str(), true, 0, &e));  // void
    EXPECT_TRUE(DemElevation(b.c_str(), true, 1, &e));
    EXPECT_EQ(e, 42);
}

TEST(DemFields, HeaderResolutionAndItsFallback) {
    std::string text = MakeDem({{0, 0, {1, 2, 3}}}, "", 1, 2, 2, 10, 5, 0.25);
    DemHeader h = ParseDemHeader(text.data());
    EXPECT_EQ(h.spacing[0], 10.0);
    EXPECT_EQ(h.spacing[1], 5.0);
    EXPECT_EQ(h.zResolution, 0.25);
    EXPECT_EQ(h.columns, 1);
    text.replace(816, 36, std::string(36, ' '));  // no resolution: the system's usual spacing
    h = ParseDemHeader(text.data());
    EXPECT_EQ(h.spacing[0], 30.0);
    EXPECT_EQ(h.zResolution, 1.0);
    text = MakeDem({{0, 0, {1, 2, 3}}}, "", 0, 3, 2, 0, -1, 0);
    h = ParseDemHeader(text.data());
    EXPECT_EQ(h.spacing[0], 3.0);
    EXPECT_EQ(h.spacing[1], 3.0);
}

// Profiles starting at y 30, 0, 0 with 3, 4, 4 elevations: 4 rows, node (0, 0) empty; as
// points the TIN comes from the lattice.
TEST_F(DemImport, LatticeOfProfilesWithDifferentStarts) {
    const std::vector<Profile> profiles = {{1000, 30, {1, 2, 3}}, {1030, 0, {4, 5, 6, 7}}, {1060, 0, {8, 9, 10, 11}}};
    ASSERT_EQ(ImportText(MakeDem(profiles), 1), 0) << Host::Transcript();
    const SurfaceRecord& s = WorkingSurface;
    ASSERT_NE(s.Grid, nullptr);
    EXPECT_EQ(s.CCount[0], 2);
    EXPECT_EQ(s.CCount[1], 3);
    EXPECT_TRUE(IsGridNull(Node(0, 0)));
    EXPECT_EQ(Node(1, 0), 1.0f);
    EXPECT_EQ(Node(3, 2), 11.0f);
    EXPECT_EQ(s.Gextents[2], 1.0);
    EXPECT_EQ(s.Gextents[5], 11.0);
    EXPECT_EQ(s.Gextents[0], 1000.0);
    EXPECT_EQ(s.Gextents[4], 90.0);
    EXPECT_NE(s.Flags & SURF_GRID_TIN, 0u);
    EXPECT_NE(s.Flags & SURF_MODIFIED, 0u);

    ASSERT_EQ(ImportText(MakeDem(profiles), 0), 0);
    ASSERT_EQ(s.PCount, 11u);
    ASSERT_NE(s.TinRunEnds, nullptr);
    EXPECT_EQ(Run(2), (std::vector<uint32_t>{0}));        // (1, 0): down-right (0, 1)
    EXPECT_EQ(Run(3), (std::vector<uint32_t>{2, 0}));     // (1, 1): left, down
    EXPECT_EQ(Run(4), (std::vector<uint32_t>{3, 0, 1}));  // (1, 2): left, down-left, down
    EXPECT_EQ(s.Points[3 * 2 + 0], 1000.0);
    EXPECT_EQ(s.Points[3 * 2 + 1], 30.0);
    EXPECT_EQ(s.TriangleCount, 11u);  // 6 cells of 2 triangles, less the one at the empty node
}

// The same profiles back to back, line-ended (LF and CR LF), and a spacing of 10 m with a
// z resolution of 0.5: positions from the file's spacing, elevations scaled by it.
TEST_F(DemImport, RecordEndingsAndResolutions) {
    std::vector<Profile> profiles;
    for (int c = 0; c < 4; ++c) {
        Profile p{500.0 + 10 * c, 200, {}, 100};
        for (int r = 0; r < 200; ++r) p.z.push_back(r * 3 + c);  // spans continuation records
        profiles.push_back(p);
    }
    std::vector<float> reference;
    for (const char* ending : {"", "\n", "\r\n"}) {
        SCOPED_TRACE(std::strlen(ending));
        ASSERT_EQ(ImportText(MakeDem(profiles, ending, 1, 2, 2, 10, 10, 0.5), 1), 0) << Host::Transcript();
        const SurfaceRecord& s = WorkingSurface;
        ASSERT_EQ(s.CCount[1], 199);
        EXPECT_EQ(s.CSize[0], 10.0);
        EXPECT_EQ(s.Gextents[4], 200 + 199 * 10.0);
        EXPECT_EQ(Node(150, 3), static_cast<float>(100 + (150 * 3 + 3) * 0.5));
        std::vector<float> values(s.Grid, s.Grid + 4 * 200);
        if (reference.empty()) reference = values;
        EXPECT_EQ(values, reference);
    }
    // A short line-ended record is blank beyond its end: no stale fields of the record before.
    std::string text = MakeDem({{0, 0, {1, 2, 3}}, {30, 0, {5, 6, 7}}, {60, 0, {8, 9, 10}}}, "\n");
    const size_t second = 3 * (kDemRecordSize + 1);
    text = text.substr(0, second + 150) + "\n";  // profile 2 ends after its first elevation
    ASSERT_EQ(ImportText(text, 1), 0);
    EXPECT_EQ(Node(0, 2), 8.0f);
    EXPECT_TRUE(IsGridNull(Node(1, 2)));
    EXPECT_TRUE(IsGridNull(Node(2, 2)));
}

TEST_F(DemImport, VoidsAreNoDataAndHolesStillTriangulate) {
    std::vector<Profile> profiles;
    for (int c = 0; c < 5; ++c) {
        Profile p{30.0 * c, 0, {}};
        for (int r = 0; r < 5; ++r) p.z.push_back((r == 2 && c == 2) || (r == 1 && c == 3) ? kDemVoid : 10 + r);
        profiles.push_back(p);
    }
    ASSERT_EQ(ImportText(MakeDem(profiles), 1), 0);
    EXPECT_TRUE(IsGridNull(Node(2, 2)));
    EXPECT_EQ(WorkingSurface.Gextents[2], 10.0);  // no spike at -32767
    ASSERT_EQ(ImportText(MakeDem(profiles), 0), 0);
    const SurfaceRecord& s = WorkingSurface;
    ASSERT_EQ(s.PCount, 23u);
    EXPECT_EQ(s.Pextents[2], 10.0);
    ASSERT_NE(s.TinRunEnds, nullptr);
    TinView v{s.TinRunEnds, s.TinNeighbours, s.PCount};
    uint32_t triangles = 0;
    v.ForEachTriangle([&](uint32_t i, uint32_t a, uint32_t b) {
        ++triangles;
        EXPECT_TRUE(v.HasEdge(a, b)) << i;
        const double* p = s.Points;
        const double cross = (p[3 * a] - p[3 * i]) * (p[3 * b + 1] - p[3 * i + 1]) -
                             (p[3 * a + 1] - p[3 * i + 1]) * (p[3 * b] - p[3 * i]);
        EXPECT_GT(cross, 0) << i;
    });
    EXPECT_EQ(triangles, s.TriangleCount);
}

TEST_F(DemImport, PointLimitQuestionAndFactors) {
    std::vector<Profile> profiles;
    for (int c = 0; c < 3; ++c) profiles.push_back({30.0 * c, 0, {1, 2, 3, 4, 5, 6, 7}});
    npmax = 10;
    Host::Feed({"N"});
    EXPECT_EQ(ImportText(MakeDem(profiles), 0), -1);
    EXPECT_EQ(WorkingSurface.PointCount, 0u);
    EXPECT_EQ(npmax, 10);
    Host::Feed({"Y"});
    ASSERT_EQ(ImportText(MakeDem(profiles), 0), 0);
    EXPECT_EQ(npmax, 100);  // 21 rounded up to a multiple of 100
    scalefac[0] = 2, scalefac[2] = 0.5;
    ASSERT_EQ(ImportText(MakeDem(profiles), 1), 0);
    EXPECT_EQ(WorkingSurface.CSize[0], 60.0);
    EXPECT_EQ(WorkingSurface.Gextents[3], 120.0);
    EXPECT_EQ(Node(6, 0), 3.5f);
}

TEST_F(DemImport, ArcSecondsConvertedToAPlane) {
    std::vector<Profile> profiles;
    for (int c = 0; c < 4; ++c) {
        Profile p{-421200.0 + 3 * c, 122400, {}};
        for (int r = 0; r < 6; ++r) p.z.push_back(r + c);
        profiles.push_back(p);
    }
    const std::string text = MakeDem(profiles, "", 0, 3, 2, 3, 3, 1);
    Host::Feed({"Y"});
    ASSERT_EQ(ImportText(text, 0), 0) << Host::Transcript();
    const SurfaceRecord& s = WorkingSurface;
    ASSERT_EQ(s.PCount, 24u);
    EXPECT_NE(s.TinRunEnds, nullptr);
    // 3 arc-seconds at 34 degrees north: about 92 m north-south and 77 m east-west.
    EXPECT_NEAR(s.Pextents[4] - s.Pextents[1], 5 * 92.5, 2);
    EXPECT_NEAR(s.Pextents[3] - s.Pextents[0], 3 * 77.0, 2);
    EXPECT_LT(std::fabs(s.Pextents[0] + s.Pextents[3]), 1000);  // near the centre of the corners
    Host::Feed({"N"});
    ASSERT_EQ(ImportText(text, 0), 0);
    EXPECT_EQ(s.Points[0], -421200.0);  // arc-seconds as they stand
    Host::Feed({"Y", "N"});  // convert, but refuse points in place of the grid
    EXPECT_EQ(ImportText(text, 1), -1);
}

TEST_F(DemImport, MalformedFilesSayWhy) {
    const std::string good = MakeDem({{0, 0, {1, 2, 3}}, {30, 0, {4, 5, 6}}, {60, 0, {7, 8, 9}}});
    struct Case {
        const char* name;
        std::string text;
        int status;
        const char* message;
    } cases[] = {
        {"empty", "", -1, "does not begin with a DEM header"},
        {"short header", good.substr(0, 700), -1, "does not begin with a DEM header"},
        {"not regular", std::string(good).replace(150, 6, "     2"), -1, "regular elevation pattern"},
        {"too few", MakeDem({{0, 0, {1, 2, 3}}, {30, 0, {4, 5, 6}}}), -1, "fewer than 3 profiles"},
        {"truncated", good.substr(0, 3072), 0, "ends after 2 of its 3 profiles"},
        {"damaged head", std::string(good).replace(2048 + 12, 6, "    -4"), 0, "cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host::Reset();
        EXPECT_EQ(ImportText(c.text, 1), c.status);
        EXPECT_NE(Host::Transcript().find(c.message), std::string::npos) << Host::Transcript();
    }
    std::snprintf(fname, sizeof fname, "%s/none", Folder.c_str());
    EXPECT_EQ(ReadDemFile(1), -1);
    EXPECT_NE(Host::Transcript().find("Unable to open"), std::string::npos);
}

// Headers and profile heads that announce far more than the file holds are refused before
// any node is allocated: columns without profiles, rows without elevations, a y span between
// profiles of one elevation each.
TEST_F(DemImport, LatticeBeyondWhatTheFileHoldsIsRefused) {
    const std::string three = MakeDem({{0, 0, {1}}, {30, 0, {2}}, {60, 0, {3}}});
    std::string columns = three, rows = three.substr(0, 2048), span = three;
    Put(columns, 859, Int6(32767));
    Put(rows, 859, Int6(32767));  // and one profile of one elevation that announces 32768
    Put(rows, 1024 + 13, Int6(32768));
    Put(span, 3 * 1024 + 49, Real(30.0 * 1e6, 24, "%*.15E"));
    struct Case {
        const char* name;
        const std::string& text;
        const char* message;
    } cases[] = {
        {"32767 columns, 3 profiles", columns, "holds only 3 elevations"},
        {"32767 x 32768 nodes, 1 elevation", rows, "holds only 1 elevations"},
        {"a million rows between profiles", span, "holds only 3 elevations"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int mode : {1, 0}) {
            Host::Reset();
            Host::Feed({"N"});
            EXPECT_EQ(ImportText(c.text, mode), -1);
            EXPECT_NE(Host::Transcript().find(c.message), std::string::npos) << Host::Transcript();
            EXPECT_EQ(WorkingSurface.Grid, nullptr);
            EXPECT_EQ(WorkingSurface.Points, nullptr);
        }
    }
    EXPECT_EQ(ImportText(three, 1), 0) << Host::Transcript();
}

// GDAL's reading of a file: size, geotransform and every pixel with data.
struct GdalRead {
    long width = 0, height = 0;
    double gt[6] = {};
    bool readable = true;
    std::map<std::pair<long, long>, double> values;  // (col, row)
};

GdalRead ReadWithGdal(const std::string& path) {
    GdalRead g;
    std::istringstream in(RunText(Oracle + " dump '" + path + "'"));
    in >> g.width >> g.height;
    for (double& v : g.gt) in >> v;
    std::string word;
    while (in >> word) {
        if (word == "unreadable") {
            g.readable = false;
            break;
        }
        long row = 0;
        double value = 0;
        in >> row >> value;
        g.values[{std::stol(word), row}] = value;
    }
    return g;
}

// Our grid of the file against GDAL's reading: the spacing, and for every GDAL pixel with
// data the node of its column (profile order in both) and of its row (by y) and its value;
// no node with data that GDAL does not have. GDAL places profiles on its own lattice of
// multiples of the spacing, rounding the start of each profile to it, and takes x from the
// header's corners: on files whose nodes lie on that lattice (`aligned`) the positions must
// agree exactly, on others within half a cell in y. `columns`, when not 0, is our column
// count in place of GDAL's width.
void CompareWithGdal(const std::string& path, bool geographic, bool aligned, long columns = 0) {
    const GdalRead g = ReadWithGdal(path);
    ASSERT_GT(g.width, 0) << path;
    const SurfaceRecord& s = WorkingSurface;
    ASSERT_NE(s.Grid, nullptr);
    const double unit = geographic ? 3600.0 : 1.0;  // GDAL in degrees, the file in arc-seconds
    EXPECT_NEAR(s.CSize[0], g.gt[1] * unit, 1e-9 * unit);
    EXPECT_NEAR(s.CSize[1], -g.gt[5] * unit, 1e-9 * unit);
    const long cols = s.CCount[0] + 1, rows = s.CCount[1] + 1;
    EXPECT_EQ(cols, columns ? columns : g.width);
    size_t ours = 0;
    for (long k = 0; k < cols * rows; ++k) ours += IsGridNull(s.Grid[k]) ? 0 : 1;
    EXPECT_EQ(ours, g.values.size());
    const double yTolerance = aligned ? 1e-6 : 0.5 + 1e-9;
    for (const auto& [at, value] : g.values) {
        const double x = (g.gt[0] + (at.first + 0.5) * g.gt[1]) * unit;
        const double y = (g.gt[3] + (at.second + 0.5) * g.gt[5]) * unit;
        if (aligned) {
            ASSERT_NEAR(s.Gextents[0] + at.first * s.CSize[0], x, 1e-6 * s.CSize[0]);
        }
        const double r = (y - s.Gextents[1]) / s.CSize[1];
        ASSERT_NEAR(r, std::round(r), yTolerance) << at.first << " " << at.second;
        ASSERT_GE(r, -0.5);
        ASSERT_LT(r, rows - 0.5);
        const float ourValue = s.Grid[static_cast<size_t>(std::lround(r)) * cols + at.first];
        ASSERT_NEAR(ourValue, value, 1e-6 * std::fabs(value) + 1e-6) << at.first << " " << at.second;
    }
}

TEST_F(DemImport, GdalWrittenFilesMatchGdalsReading) {
    if (!HaveGdal()) GTEST_SKIP() << "python3-gdal not installed";
    ASSERT_EQ(std::system((Oracle + " make '" + Folder + "'").c_str()), 0);
    for (const char* name : {"utm", "utm10", "geo"}) {
        SCOPED_TRACE(name);
        const bool geographic = name[0] == 'g';
        if (geographic) Host::Feed({"N"});  // keep arc-seconds
        ASSERT_EQ(Import(Folder + "/" + name + ".dem", 1), 0) << Host::Transcript();
        CompareWithGdal(Folder + "/" + name + ".dem", geographic, true);
        const GdalRead g = ReadWithGdal(Folder + "/" + name + ".dem");
        EXPECT_EQ(WorkingSurface.CCount[1] + 1, g.height);  // full profiles: the same raster
        if (geographic) Host::Feed({"N"});
        ASSERT_EQ(Import(Folder + "/" + name + ".dem", 0), 0);
        EXPECT_EQ(WorkingSurface.PCount, g.values.size());
        ASSERT_NE(WorkingSurface.TinRunEnds, nullptr);
    }
}

std::string Sample(const char* name) { return std::string(HX_SHARED_DATA) + "/dem/" + name; }

// The samples of fewer than 3 profiles are refused as they stand; with the header's profile
// count raised to 3 they are read (the missing profile reported) and compared with GDAL's
// reading of the original, the third column staying empty.
TEST_F(DemImport, SampleFilesMatchGdalsReading) {
    if (!std::ifstream(Sample("README.txt"))) GTEST_SKIP() << "no DEM samples";
    if (!HaveGdal()) GTEST_SKIP() << "python3-gdal not installed";
    struct Case {
        const char* file;
        bool geographic;
        int profiles;         // in the file
        const char* message;  // of a file GDAL cannot read either, or null
    } cases[] = {
        {"usgsdem_with_extra_values_at_end_of_profile.dem", false, 3, nullptr},
        {"record_1025_ending_with_linefeed.dem", false, 1024, nullptr},
        {"usgsdem_with_spaces_after_byte_864.dem", false, 1, nullptr},
        {"4619old_truncated.dem", true, 2, nullptr},
        {"114p01_0100_deme_truncated.dem", true, 1, nullptr},
        // 106 bytes of one profile for a lattice of 2129 x 2797 nodes: refused unread.
        {"fema06-140cm_2995441b_truncated.dem", false, 2129, "holds only 0 elevations"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Host::Reset();
        if (c.geographic) Host::Feed({"N"});
        std::ifstream in(Sample(c.file), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (c.profiles < 3) {
            EXPECT_EQ(ImportText(text, 1), -1);
            EXPECT_NE(Host::Transcript().find("fewer than 3 profiles"), std::string::npos);
            text.replace(858, 6, "     3");
            if (c.geographic) Host::Feed({"N"});
        }
        ASSERT_EQ(ImportText(text, 1), c.message ? -1 : 0) << Host::Transcript();
        if (c.message) {
            EXPECT_NE(Host::Transcript().find(c.message), std::string::npos) << Host::Transcript();
            EXPECT_FALSE(ReadWithGdal(Sample(c.file)).readable);
            continue;
        }
        if (c.profiles < 3) {
            const std::string missing = "ends after " + std::to_string(c.profiles) + " of its 3";
            EXPECT_NE(Host::Transcript().find(missing), std::string::npos) << Host::Transcript();
        }
        CompareWithGdal(Sample(c.file), c.geographic, false, c.profiles < 3 ? 3 : 0);
    }
}

// Truncations and byte mutations of every sample: each imports (or is refused) without a
// fault, in both modes; what is placed stays inside the arrays (checked by the sanitizers).
TEST_F(DemImport, TruncatedAndMutatedSamplesImportSafely) {
    if (!std::ifstream(Sample("README.txt"))) GTEST_SKIP() << "no DEM samples";
    std::mt19937 random(1147);
    const char noise[] = " 0123456789-+.DE\n\r\0x";
    for (const char* file : {"usgsdem_with_extra_values_at_end_of_profile.dem", "usgsdem_with_spaces_after_byte_864.dem",
                             "4619old_truncated.dem", "114p01_0100_deme_truncated.dem",
                             "fema06-140cm_2995441b_truncated.dem"}) {
        std::ifstream in(Sample(file), std::ios::binary);
        const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (int trial = 0; trial < 60; ++trial) {
            std::string text = original;
            if (trial % 3 == 0) {
                text.resize(random() % (text.size() + 1));
            } else {
                for (int k = 0; k < 1 + trial % 7; ++k) {
                    const size_t at = trial % 2 ? random() % text.size() : 840 + random() % 1300 % text.size();
                    text[at % text.size()] = noise[random() % (sizeof noise - 1)];
                }
            }
            Host::Reset();
            Host::Feed({"N", "N", "N"});
            const int status = ImportText(text, trial % 2);
            const SurfaceRecord& s = WorkingSurface;
            if (status == 0 && s.Grid) {
                const int64_t n = int64_t{s.CCount[0] + 1} * (s.CCount[1] + 1);
                for (int64_t k = 0; k < n; ++k) ASSERT_TRUE(IsGridNull(s.Grid[k]) || std::isfinite(s.Grid[k]));
            }
            for (uint32_t k = 0; k < s.PointCount; ++k) ASSERT_TRUE(std::isfinite(s.Points[3 * k + 2]));
        }
    }
}

}  // namespace

namespace {

// End to end: the host program loads the add-on and imports a DEM with OMI_OMLDEM as points
// into a new named surface (the result is the TIN point count) and as a grid with factors
// (the result is the node count).
TEST(DemScript, HostImportsPointsAndGrid) {
    const std::string dir = std::string(HX_BINARY_DIR) + "/dem_script_" + std::to_string(::getpid());
    std::system(("mkdir -p " + dir).c_str());
    std::vector<Profile> profiles;
    for (int c = 0; c < 4; ++c) profiles.push_back({30.0 * c, 0, {1, 2, kDemVoid, 4, 5}});
    std::ofstream(dir + "/hill.dem", std::ios::binary) << MakeDem(profiles);
    std::ofstream(dir + "/run.scr") << "@load ormesa\n"
                                       "(OMI_OMLDEM \"hill\" 0 \"hill\")\n"
                                       "@expect 16.0\n"
                                       "(OMI_OMLDEM \"hill\" 1 \"hillgrid\" 2.0 2.0 1.0)\n"
                                       "@expect 20.0\n";
    const std::string out = RunText("cd '" + dir + "' && " HX_BINARY_DIR "/out/hxhost -s run.scr 2>&1; echo status $?");
    EXPECT_NE(out.find("status 0"), std::string::npos) << out;  // every @expect held
    EXPECT_NE(out.find("The DEM grid has 4 columns and 5 rows."), std::string::npos) << out;
    std::system(("rm -rf " + dir).c_str());
}

}  // namespace
