// Breaklines from drawing entities: the record each entity type puts into the breakline
// store (seen by stopping the read with a user break before anything is built), the TIN
// built from them, the curve error and its options, and the failure paths.
#include <cmath>
#include <string>

#include "omx_fixture.h"
#include "ormesa/break_tin.h"
#include "ormesa/entity_breaks.h"

namespace {

constexpr double Pi = 3.14159265358979323846;

struct Record {
    uint32_t flags;
    std::vector<Pt> vertices;
};

std::vector<Record> StoreRecords() {
    std::vector<Record> out;
    for (int32_t r = 0; r < BreakStore.Count; ++r) {
        const BreakRecord& rec = BreakStore.Records[r];
        Record copy{rec.Flags, {}};
        for (int32_t v = 0; v < rec.VertexCount; ++v)
            copy.vertices.push_back({rec.Vertices[3 * v], rec.Vertices[3 * v + 1], rec.Vertices[3 * v + 2]});
        out.push_back(copy);
    }
    return out;
}

// The breaklines of the working surface as point sequences.
std::vector<std::vector<Pt>> SurfaceBreaklines() {
    const SurfaceRecord& s = WorkingSurface;
    std::vector<std::vector<Pt>> out;
    for (uint32_t b = 0; b < s.Breaks; ++b) {
        const uint32_t first = s.BreakStarts[b];
        const uint32_t last = b + 1 < s.Breaks ? s.BreakStarts[b + 1] : s.BreakVertexCount;
        std::vector<Pt> line;
        for (uint32_t k = first; k < last; ++k) {
            const double* p = s.Points + 3 * s.BreakVertices[k];
            line.push_back({p[0], p[1], p[2]});
        }
        out.push_back(line);
    }
    return out;
}

class OmbxTest : public OmxTest {
public:
    // OMBX over the whole drawing; `polls` > 0 arms a user break at that poll.
    static void RunOmbx(int polls = 0) {
        if (polls > 0) hxtest::Host::ArmBreak(polls);
        hxtest::Host::Feed({""});
        EXPECT_EQ(u_ombx(), RTNORM) << hxtest::Host::Transcript();
        hxtest::Host::ArmBreak(0);
    }
    static bool Said(const std::string& text) {
        return hxtest::Host::Transcript().find(text) != std::string::npos;
    }
};

void ExpectVertices(const std::vector<Pt>& got, const std::vector<Pt>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[i][k], want[i][k], 1e-12) << "vertex " << i;
}

// One entity per case; the read is stopped by a break at the loop's poll after the entity
// (the polyline walk polls once per vertex), so the store is seen as the reader left it.
struct StoreCase {
    const char* name;
    void (*make)();
    int polls;
    std::vector<Record> want;
};

TEST_F(OmbxTest, EachEntityTypeGivesItsRecord) {
    const std::vector<StoreCase> cases = {
        {"line", [] { Line({0, 0, 1}, {5, 2, 3}); }, 1, {{0, {{0, 0, 1}, {5, 2, 3}}}}},
        {"closed straight polyline: no repeated first vertex",
         [] { Polyline(1, {{{0, 0, 1}}, {{4, 0, 2}}, {{4, 4, 3}}, {{0, 4, 4}}}); }, 5,
         {{1, {{0, 0, 1}, {4, 0, 2}, {4, 4, 3}, {0, 4, 4}}}}},
        {"3D polyline with a frame point skipped",
         [] { Polyline(8, {{{0, 0, 1}}, {{1, 1, 2}, 0, 16}, {{2, 0, 3}}}); }, 4,
         {{8, {{0, 0, 1}, {2, 0, 3}}}}},
        {"3DFACE whose fourth corner repeats the third",
         [] { Corners("3DFACE", {0, 0, 0}, {3, 0, 1}, {0, 3, 2}, {0, 3, 2}); }, 1,
         {{1, {{0, 0, 0}, {3, 0, 1}, {0, 3, 2}}}}},
        {"solid in group order", [] { Corners("SOLID", {0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}); },
         1, {{1, {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}}}}},
        {"polygon mesh: a record without vertices",
         [] { Polyline(16, {{{0, 0, 0}, 0, 64}, {{1, 0, 0}, 0, 64}, {{0, 1, 0}, 0, 64}}); }, 4,
         {{16, {}}}},
        {"polyface mesh: nothing", [] {
             Polyline(64, {{{0, 0, 0}, 0, 192}, {{1, 0, 0}, 0, 192}, {{0, 1, 0}, 0, 192}});
         }, 1, {}},
        {"text: nothing", [] { Make(hst_buildlist(RTDXF0, "TEXT", 1, "a", 10, Pt{1, 1, 1}.data(), 40, 1.0, 0)); },
         1, {}},
    };
    for (const StoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        hxtest::Host::Reset();
        FreeAllSurfaces();
        FreeBreakStore();
        c.make();
        RunOmbx(c.polls);
        EXPECT_FALSE(hxtest::Host::RecordsOf("break").empty());
        const std::vector<Record> got = StoreRecords();
        ASSERT_EQ(got.size(), c.want.size());
        for (size_t r = 0; r < got.size(); ++r) {
            EXPECT_EQ(got[r].flags, c.want[r].flags);
            ExpectVertices(got[r].vertices, c.want[r].vertices);
        }
        // A break builds nothing.
        EXPECT_EQ(WorkingSurface.PCount, 0u);
        EXPECT_EQ(WorkingSurface.Breaks, 0u);
        EXPECT_EQ(EntityMatrix, nullptr);
    }
}

// Arcs and circles become chords within the curve error; the TIN honours every breakline.
TEST_F(OmbxTest, CurvesBecomeChordsWithinTheCurveErrorAndTheTinIsBuilt) {
    brkcrverr = 0.01;
    Circle({10, 20, 5}, 3);
    RunOmbx();
    EXPECT_TRUE(Said("0.01"));
    const auto lines = SurfaceBreaklines();
    ASSERT_EQ(lines.size(), 1u);
    const std::vector<Pt>& ring = lines[0];
    // Starts at angle 0, holds the 180-degree point, closed by the build.
    ExpectVertices({ring.front()}, {{13, 20, 5}});
    EXPECT_EQ(ring.front(), ring.back());
    bool half = false;
    for (size_t i = 0; i + 1 < ring.size(); ++i) {
        const Pt& a = ring[i];
        const Pt& b = ring[i + 1];
        EXPECT_NEAR(std::hypot(a[0] - 10, a[1] - 20), 3, 1e-9);
        EXPECT_EQ(a[2], 5);
        half = half || (std::fabs(a[0] - 7) < 1e-12 && std::fabs(a[1] - 20) < 1e-12);
        // Sagitta of the chord: r - sqrt(r^2 - (c/2)^2), at most the curve error.
        const double c = std::hypot(b[0] - a[0], b[1] - a[1]);
        EXPECT_LE(3 - std::sqrt(9 - c * c / 4), 0.01 + 1e-12);
    }
    EXPECT_TRUE(half);
    EXPECT_GT(WorkingSurface.PCount, 3u);
    EXPECT_NE(WorkingSurface.TinRunEnds, nullptr);
    EXPECT_EQ(WorkingSurface.PointCount, WorkingSurface.PCount);
    EXPECT_EQ(BreakStore.Count, 0);
    EXPECT_TRUE(Said("1 breaklines read"));
}

TEST_F(OmbxTest, ArcRunsFromStartToEndThroughZeroDegrees) {
    brkcrverr = 0.001;
    Arc({0, 0, 2}, 10, 350 * Pi / 180, 10 * Pi / 180);
    RunOmbx();
    const auto lines = SurfaceBreaklines();
    ASSERT_EQ(lines.size(), 1u);
    const std::vector<Pt>& arc = lines[0];
    ASSERT_GE(arc.size(), 4u);
    ExpectVertices({arc.front(), arc.back()}, {{10 * std::cos(10 * Pi / 180), -10 * std::sin(10 * Pi / 180), 2},
                                               {10 * std::cos(10 * Pi / 180), 10 * std::sin(10 * Pi / 180), 2}});
    for (size_t i = 1; i < arc.size(); ++i) {
        EXPECT_GT(arc[i][1], arc[i - 1][1]);  // counter-clockwise through angle 0
        EXPECT_GT(arc[i][0], 9.8);
    }
}

TEST_F(OmbxTest, AutomaticCurveErrorFollowsTheSurfaceOrTheView) {
    // Empty working surface: the view height (VIEWSIZE 9) times curvefac, which the command
    // sets to 0.0005 first whatever the user had.
    curvefac = 0.25;
    Line({0, 0, 0}, {1, 1, 1});
    RunOmbx();
    EXPECT_DOUBLE_EQ(curvefac, 0.0005);
    EXPECT_TRUE(Said("within 0.0045 units")) << hxtest::Host::Transcript();
    // With TIN points: (x extent + y extent) times 0.0005.
    hxtest::Host::Reset();
    Point({0, 0, 0});
    Point({100, 0, 0});
    Point({0, 60, 0});
    RunOmx();
    Line({10, 10, 0}, {20, 20, 0});
    RunOmbx();
    EXPECT_TRUE(Said("within 0.08 units")) << hxtest::Host::Transcript();
    EXPECT_EQ(WorkingSurface.Breaks, 1u);
    EXPECT_EQ(WorkingSurface.PCount, 5u);
}

TEST_F(OmbxTest, LayerRuleFilterAndNothingRead) {
    Make(hst_buildlist(RTDXF0, "LINE", 8, "RIDGE", 10, Pt{0, 0, 0}.data(), 11, Pt{1, 0, 0}.data(), 0));
    Make(hst_buildlist(RTDXF0, "LINE", 8, "OTHER", 10, Pt{0, 1, 0}.data(), 11, Pt{1, 1, 0}.data(), 0));
    Point({5, 5, 5});
    uselayer = 1;
    std::snprintf(filtlayer, sizeof filtlayer, "ridge");
    RunOmbx(2);  // stopped after the second entity
    ASSERT_EQ(StoreRecords().size(), 1u);
    ExpectVertices(StoreRecords()[0].vertices, {{0, 0, 0}, {1, 0, 0}});
    // The filter without dialogs: only points allowed, so nothing is read.
    uselayer = 0;
    usefilter = 1;
    EntityFilterMask = EntityTypeBit("POINT");
    RunOmbx();
    EXPECT_TRUE(Said("No breaklines")) << hxtest::Host::Transcript();
    EXPECT_EQ(WorkingSurface.Breaks, 0u);
    // An empty layer name switches the layer rule off.
    usefilter = 0;
    uselayer = 1;
    filtlayer[0] = '\0';
    RunOmbx();
    EXPECT_EQ(uselayer, 0);
    EXPECT_EQ(WorkingSurface.Breaks, 2u);
}

}  // namespace
