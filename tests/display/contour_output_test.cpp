// The contour output, byte for byte: every polyline of a set of grid and TIN runs (flags,
// colour, the bytes of every vertex, in drawing order) and the status-line texts of the run,
// against the digests recorded in contour_output.txt. The cases cover the contour test
// grids and TINs, random ones with saddles and null nodes, closing along the edge of the
// data, levels files out of order and with repeats, the level filter, colour cycles, the
// boundary cut and a user break.
//
// CONTOUR_OUTPUT_RECORD=1 in the environment writes the file from the current output instead
// of comparing with it.
#include <cstdint>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "contour_fixture.h"
#include "ormesa/tin.h"

using namespace contourtest;

namespace {

const char* const kFixture = HX_SOURCE_DIR "/tests/display/contour_output.txt";

struct Digest {
    uint64_t hash = 1469598103934665603ull;  // FNV-1a
    // Each byte is folded into the hash left by the bytes before it, so the order of the calls
    // counts as much as their values. The multiplication wraps modulo 2^64, which is well defined
    // for an unsigned type.
    void Add(const void* data, size_t size) {
        const auto* b = static_cast<const unsigned char*>(data);
        for (size_t k = 0; k < size; ++k) hash = (hash ^ b[k]) * 1099511628211ull;
    }
    void Add(int64_t v) { Add(&v, sizeof v); }
};

// One row of the record: the polylines of one run of consecutive polylines on the same
// level (in drawing order), or the status line texts ("text") of the whole run.
std::string Row(const std::string& name, const std::string& part, size_t lines, size_t vertices, uint64_t hash) {
    std::ostringstream out;
    out << name << ' ' << part << ' ' << lines << ' ' << vertices << ' ' << std::hex << hash;
    return out.str();
}

// A row ends where the level changes, so a level that comes back later in the run, as a repeat in
// a levels file can, gets a second row and the drawing order stays visible in the record.
std::vector<std::string> RunRows(const std::string& name) {
    std::vector<std::string> rows;
    const std::vector<Line> lines = ReadLines();
    for (size_t a = 0; a < lines.size();) {
        size_t b = a, vertices = 0;
        Digest d;
        const double level = lines[a].points.empty() ? 0 : lines[a].points[0][2];
        for (; b < lines.size() && !lines[b].points.empty() && lines[b].points[0][2] == level; ++b) {
            d.Add(lines[b].flags);
            d.Add(lines[b].color);
            // The vertex count goes in ahead of the coordinates, so a vertex moved from the end of
            // one polyline to the start of the next changes the digest although the coordinate
            // bytes stay the same.
            d.Add(static_cast<int64_t>(lines[b].points.size()));
            for (const auto& p : lines[b].points) d.Add(p.data(), sizeof(double) * 3);
            vertices += lines[b].points.size();
        }
        // Without this step a would not advance and the loop would never end. Such a row has 1
        // line, 0 vertices and the start value of the hash.
        if (b == a) ++b;  // a polyline without vertices: a row of its own
        std::ostringstream part;
        part.precision(17);
        part << "level=" << level;
        rows.push_back(Row(name, part.str(), b - a, vertices, d.hash));
        a = b;
    }
    Digest texts;
    const std::vector<std::string> grtext = hxtest::Host::RecordsOf("grtext");
    // The terminating zero is hashed too and separates the texts: "ab", "c" and "a", "bc" give
    // different digests.
    for (const std::string& t : grtext) texts.Add(t.c_str(), t.size() + 1);
    rows.push_back(Row(name, "text", grtext.size(), 0, texts.hash));
    return rows;
}

// Node values of a random grid: multiples of 0.25 (many nodes exactly on the levels, plateaus
// and saddles), a smooth surface plus steps from the raw output of a fixed generator.
double RandomNode(std::mt19937& rng, double x, double y) {
    // The first term is a multiple of 0.25 from -3 to 3 and the second adds 0 to 2, so values lie
    // between -3 and 5. A sum of 5.3 rounds to 5 and gives 1.25; a remainder of 7 then adds 1.75,
    // for a node at 3.
    return std::round(8 * std::sin(x / 7) + 4 * std::cos(y / 5)) * 0.25 + static_cast<double>(rng() % 9) * 0.25;
}

// Every node takes two draws, the value first and then the null test, even when the node ends up
// null. Changing nullPercent therefore leaves the values of the remaining nodes as they were for
// that seed.
void RandomGrid(int nx, int ny, uint32_t seed, unsigned nullPercent) {
    std::mt19937 rng(seed);
    MakeGrid(nx, ny, 100, 200, 1.5, [&](double x, double y) {
        const double v = RandomNode(rng, x, y);
        return rng() % 100 < nullPercent ? NAN : v;
    });
}

void RandomTin(uint32_t seed, int count) {
    std::mt19937 rng(seed);
    SurfaceRecord* s = &WorkingSurface;
    CurrentSurface = s;
    s->Points = static_cast<double*>(std::malloc(sizeof(double) * 3 * count));
    for (int k = 0; k < count; ++k) {
        double* p = s->Points + 3 * k;
        p[0] = static_cast<double>(rng() % 100000) / 1000;
        p[1] = static_cast<double>(rng() % 100000) / 1000;
        // The height is computed from the stored coordinates, so it needs both of them assigned
        // first. It is a multiple of 0.5 between -10 and 12, which puts many points exactly on the
        // levels of the TIN cases.
        p[2] = std::round(20 * std::sin(p[0] / 17) * std::cos(p[1] / 13)) * 0.5 + static_cast<double>(rng() % 5) * 0.5;
    }
    s->PointCount = s->PCount = static_cast<uint32_t>(count);
    ASSERT_EQ(BuildTin(), TIN_COMPLETE);
    UpdateSurfaceExtents(s);
}

std::string LevelsFile(const std::string& text) {
    const std::string file = std::string(HX_BINARY_DIR "/display_output_levels_") + std::to_string(::getpid()) + ".txt";
    // The temporary stream is closed at the end of this statement, so the text is fully written
    // before the path is handed on.
    std::ofstream(file) << text;
    return file;
}

void UseLevelsFile(const std::string& text) {
    std::snprintf(elevfile, sizeof elevfile, "%s", LevelsFile(text).c_str());
}

void Cycle() {
    std::snprintf(colcont, sizeof colcont, "%s", GetMsg(530));
    scolcyc = 3;
    ncolcyc = 7;
    colintvl = 1;
}

// A plain function pointer takes only lambdas without captures, so a setup can pass its settings
// to the run only through the global state.
struct Case {
    const char* name;
    void (*setup)();
};

// The rows are recorded in the order of this table and start with the case name. Adding, renaming
// or moving a case means recording the file again.
const Case kCases[] = {
    {"cone", [] {
         MakeGrid(60, 50, 0, 0, 0.2, [](double x, double y) { return 10 - std::hypot(x - 3.3, y - 4.1); });
         interval = 0.75;
     }},
    {"paraboloid_null_block", [] {
         // The return type is spelled out because NAN is a float and the other return is a double,
         // which type deduction would reject.
         MakeGrid(40, 40, -4, -4, 0.2, [](double x, double y) -> double {
             if (x > 0.5 && x < 1.7 && y > -1.1 && y < 0.9) return NAN;
             return x * x + 0.5 * y * y + 0.013;
         });
         interval = 0.875;
     }},
    {"plane_hole_closed", [] {
         // The strict bounds blank the nodes x = 9.5 to 11.5 and y = 3.5 to 6, 5 by 6 nodes well
         // inside the 15 by 10 grid, so the hole has an edge of its own to close along.
         MakeGrid(30, 20, 0, 0, 0.5, [](double x, double y) -> double {
             if (x > 9 && x < 11.6 && y > 3 && y < 6.2) return NAN;
             return x + 0.3 * y + 0.001;
         });
         Contours.CloseContours = true;
         interval = 4;
     }},
    {"scattered_nulls_closed", [] {
         std::mt19937 rng(9);
         std::uniform_real_distribution<double> u(0, 1);
         // 40 cells have 41 nodes a side. The pattern is drawn before the grid is made, so it does
         // not depend on the order in which nodes are visited. With origin 0 and cell size 1, node
         // (3, 2) reads entry 2 * 41 + 3 = 85.
         std::vector<bool> blank(41 * 41);
         for (size_t k = 0; k < blank.size(); ++k) blank[k] = u(rng) < 0.25;
         MakeGrid(40, 40, 0, 0, 1, [&](double x, double y) {
             return blank[static_cast<size_t>(y) * 41 + static_cast<size_t>(x)]
                        ? NAN
                        : std::sin(x / 5) * std::cos(y / 7) * 10 + 0.01;
         });
         Contours.CloseContours = true;
         interval = 1.5;
     }},
    {"random", [] {
         RandomGrid(90, 70, 1, 0);
         interval = 0.25;
     }},
    {"random_closed", [] {
         RandomGrid(90, 70, 2, 0);
         Contours.CloseContours = true;
         interval = 0.5;
     }},
    {"random_nulls_closed_cycle", [] {
         RandomGrid(70, 90, 3, 6);
         Contours.CloseContours = true;
         Cycle();
         interval = 0.5;
     }},
    {"random_nulls_open_filtered", [] {
         RandomGrid(80, 80, 4, 3);
         usecntrg = 1;
         // Both limits are multiples of the interval, 2 and 11 times 0.25, so the record also pins
         // what happens to a level exactly on a limit.
         mincont = 0.5;
         maxcont = 2.75;
         interval = 0.25;
     }},
    {"random_levels_file", [] {
         RandomGrid(60, 60, 5, 2);
         Cycle();
         UseLevelsFile("2 -1 0.5 2 3.25 1e9 0.5 -0.25 1.75\n");
     }},
    {"random_levels_file_colours_closed", [] {
         RandomGrid(60, 60, 6, 0);
         Contours.CloseContours = true;
         UseLevelsFile("colors\n1.5 4 0.25 9 3 2 1.5 5\n");
     }},
    {"random_boundary_cut", [] {
         RandomGrid(60, 60, 7, 0);
         // The grid covers x 100 to 190 and y 200 to 290, so the whole quadrilateral lies inside
         // it and each of its sides can cut contours.
         for (auto [x, y] : std::vector<std::pair<double, double>>{{130, 230}, {170, 225}, {180, 270}, {120, 260}})
             AppendBoundaryVertex(x, y, 0);
         ActiveBoundary.BoundaryClip = 1;
         ActiveBoundary.BoundaryTolerance = 1e-6;
         // This has to remain the square of the tolerance above; the two are set separately here.
         ActiveBoundary.BoundaryToleranceSquared = 1e-12;
         interval = 0.5;
     }},
    {"random_user_break", [] {
         RandomGrid(60, 60, 8, 0);
         interval = 0.25;
         hxtest::Host::ArmBreak(5);
     }},
    {"tin_terrain", [] {
         // Seed, formula and interval are those of RandomTerrainMatchesTricontour, which checks
         // the geometry of these contours while this case pins their bytes.
         std::mt19937 rng(7);
         std::uniform_real_distribution<double> u(0, 100);
         SurfaceRecord* s = &WorkingSurface;
         CurrentSurface = s;
         constexpr int n = 1500;
         s->Points = static_cast<double*>(std::malloc(sizeof(double) * 3 * n));
         for (int k = 0; k < n; ++k) {
             const double x = u(rng), y = u(rng);
             const double p[3] = {x, y, 20 * std::sin(x / 17) * std::cos(y / 13) + 0.05 * x + 0.1234567};
             std::memcpy(s->Points + 3 * k, p, sizeof p);
         }
         s->PointCount = s->PCount = n;
         ASSERT_EQ(BuildTin(), TIN_COMPLETE);
         UpdateSurfaceExtents(s);
         cmethod = 0;
         interval = 2.5;
     }},
    {"tin_random", [] {
         RandomTin(11, 3000);
         cmethod = 0;
         Cycle();
         interval = 0.5;
     }},
    {"tin_random_levels_file_down", [] {
         RandomTin(12, 2000);
         cmethod = 0;
         UseLevelsFile("4 -3 0.5 0.5 7 -8 2\n");
     }},
    {"tin_random_filtered_break", [] {
         RandomTin(13, 2000);
         cmethod = 0;
         usecntrg = 1;
         mincont = -4;
         maxcont = 6;
         interval = 0.5;
         hxtest::Host::ArmBreak(25);
     }},
};

class ContourOutput : public HostFixture {
protected:
    void TearDown() override {
        // The path is global state, so a levels file left set here could reach the tests that
        // follow.
        elevfile[0] = '\0';
        HostFixture::TearDown();
    }
};

TEST_F(ContourOutput, EveryPolylineAndStatusTextAsRecorded) {
    std::vector<std::string> rows;
    for (const Case& c : kCases) {
        // The records of the previous case have to go first, because RunRows reads everything
        // recorded. The setup comes last so that its settings override the defaults.
        hxtest::Host::Reset();
        ResetRunState();
        c.setup();
        // The user break cases are held to this as well: a run that is broken off still returns
        // RTNORM.
        ASSERT_EQ(ContourSurface(), RTNORM) << c.name;
        EXPECT_TRUE(hxtest::Host::RecordsOf("fail").empty()) << c.name;
        const std::vector<std::string> mine = RunRows(c.name);
        // RunRows adds the text row even when nothing is drawn, so one row alone means no
        // polylines.
        ASSERT_GT(mine.size(), 1u) << c.name << " draws nothing";
        rows.insert(rows.end(), mine.begin(), mine.end());
    }
    // Only the presence of the variable counts, so a value of 0 records too. The file is written
    // after the last case, and a failed ASSERT in the loop above leaves the old one untouched.
    if (std::getenv("CONTOUR_OUTPUT_RECORD")) {
        std::ofstream out(kFixture);
        for (const std::string& r : rows) out << r << '\n';
        GTEST_SKIP() << "recorded " << rows.size() << " rows in " << kFixture;
    }
    std::ifstream in(kFixture);
    ASSERT_TRUE(in) << kFixture;
    std::vector<std::string> recorded;
    for (std::string r; std::getline(in, r);) recorded.push_back(r);
    // The common rows are compared before the totals, so a missing or extra row is reported at the
    // place where the two lists part.
    const size_t n = std::min(rows.size(), recorded.size());
    for (size_t k = 0; k < n; ++k) ASSERT_EQ(rows[k], recorded[k]) << "row " << k + 1;
    EXPECT_EQ(rows.size(), recorded.size());
}

}  // namespace
