// Flattened profiles: defaults offered from the first polyline (text height, intervals, label
// steps), the scale as a polygon mesh or lines, the profile line and its labels, and a
// selection without polylines that draws nothing.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../modelling/grid_fixture.h"
#include "host/hst.h"
#include "ormesa/args.h"
#include "ormesa/entity_lists.h"
#include "ormesa/export.h"

OM_EXPORT int flatten(void);

namespace {

class Flatten : public gridfix::SurfaceTest {
protected:
    static void Make(hst_resbuf* list) {
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(hst_entmake(list), RTNORM);
        hst_relrb(list);
    }
    // A 3D polyline through the points.
    static void Polyline(const std::vector<std::array<double, 3>>& pts) {
        Make(hst_buildlist(RTDXF0, "POLYLINE", 66, 1, 70, 8, 0));
        for (const auto& p : pts) Make(hst_buildlist(RTDXF0, "VERTEX", 10, p.data(), 70, 32, 0));
        Make(hst_buildlist(RTDXF0, "SEQEND", 0));
    }
    struct Entity {
        std::string type;
        int flags, m, n;
        double at[3];
        std::string text;
    };
    static std::vector<Entity> Entities() {
        std::vector<Entity> out;
        hst_name name, next;
        for (int st = hst_entnext(nullptr, name); st == RTNORM; st = hst_entnext(name, next), name[0] = next[0], name[1] = next[1]) {
            hst_resbuf* e = hst_entget(name);
            Entity x{TextGroup(e, 0), ShortGroup(e, 70, 0), ShortGroup(e, 71, 0), ShortGroup(e, 72, 0), {}, TextGroup(e, 1)};
            if (const double* p = PointGroup(e, 10)) std::copy(p, p + 3, x.at);
            out.push_back(x);
            hst_relrb(e);
        }
        return out;
    }
};

TEST_F(Flatten, ScaleMeshProfileAndLabels) {
    // 1000 units long, elevations 100 to 137.
    Polyline({{0, 0, 100}, {600, 0, 137}, {600, 400, 110}});
    const size_t before = Entities().size();
    // Selection, exaggeration, text height, base, scale, intervals and steps by default.
    hxtest::Host::Feed({"ALL", "", "", "", "", "", "", "", "", "50,-20"});
    flatten();
    const std::string& t = hxtest::Host::Transcript();
    EXPECT_NE(t.find("<2.055556>"), std::string::npos) << t;  // text height 37 / 18
    EXPECT_NE(t.find("<2.5>"), std::string::npos) << t;        // vertical interval
    EXPECT_NE(t.find("<20>"), std::string::npos) << t;         // horizontal interval
    std::vector<Entity> all = Entities();
    const std::vector<Entity> made(all.begin() + static_cast<long>(before), all.end());
    std::map<std::string, int> count;
    for (const Entity& e : made) ++count[e.type];
    // nv = 15 raised to 16 (label step 2), nh = 50: a mesh of 51 x 17 vertices.
    ASSERT_GE(made.size(), 1u);
    EXPECT_EQ(made[0].type, "POLYLINE");
    EXPECT_EQ(made[0].flags, 16);
    EXPECT_EQ(made[0].m, 51);
    EXPECT_EQ(made[0].n, 17);
    EXPECT_EQ(count["VERTEX"], 51 * 17 + 3);
    // Labels: elevations 100, 105, ..., 140 and distances 0, 100, ..., 1000.
    EXPECT_EQ(count["TEXT"], 9 + 11);
    std::vector<std::string> texts;
    for (const Entity& e : made)
        if (e.type == "TEXT") texts.push_back(e.text);
    EXPECT_EQ(texts.front(), "100");
    EXPECT_EQ(texts[8], "140");
    EXPECT_EQ(texts.back(), "1000");
    // The profile's vertices: distance along it, elevation above the base 100.
    std::vector<const Entity*> profile;
    for (size_t k = 0; k < made.size(); ++k)
        if (made[k].type == "POLYLINE" && made[k].flags == 8)
            for (size_t j = k + 1; j < made.size() && made[j].type == "VERTEX"; ++j) profile.push_back(&made[j]);
    ASSERT_EQ(profile.size(), 3u);
    EXPECT_DOUBLE_EQ(profile[1]->at[0], 50 + 600);
    EXPECT_DOUBLE_EQ(profile[1]->at[1], -20 + 37);
    EXPECT_DOUBLE_EQ(profile[2]->at[0], 50 + 1000);
    EXPECT_EQ(count["LINE"], 2);
}

TEST_F(Flatten, ShortPolylineDefaultsAndLines) {
    // 100 units long over a range of 100: vertical interval 10, horizontal 20 after the
    // rounds 2, 2.5, 4, 5, 10.
    Polyline({{0, 0, 0}, {100, 0, 100}});
    // A typed horizontal interval of 50 with every line labelled: two intervals, so lines.
    hxtest::Host::Feed({"ALL", "", "", "", "", "", "", "50", "1", "0,0"});
    flatten();
    const std::string& t = hxtest::Host::Transcript();
    EXPECT_NE(t.find("<10>"), std::string::npos) << t;
    EXPECT_NE(t.find("<20>"), std::string::npos) << t;
    // nv = 10, nh = 2: lines, 11 across and 3 up, beside the two axis lines.
    std::map<std::string, int> count;
    for (const Entity& e : Entities()) ++count[e.type];
    EXPECT_EQ(count["LINE"], 11 + 3 + 2) << t;
    EXPECT_EQ(count["TEXT"], 6 + 3) << t;
}

TEST_F(Flatten, TinyIntervalNeitherOverflowsNorFloods) {
    Polyline({{0, 0, 0}, {10, 0, 1000}});
    // A typed horizontal interval of 1e-6 against a text height of 55: the label step stops
    // within its range, and the scale's line count needs consent (declined here).
    hxtest::Host::Feed({"ALL", "", "", "", "", "", "", "0.000001", "", "0,0", "No"});
    flatten();
    const std::string& t = hxtest::Host::Transcript();
    EXPECT_NE(t.find("<20480>"), std::string::npos) << t;
    EXPECT_NE(t.find("Go on"), std::string::npos) << t;
    for (const Entity& e : Entities()) EXPECT_NE(e.type, "TEXT");
}

TEST_F(Flatten, NoPolylineDrawsNothing) {
    const double a[3] = {0, 0, 0}, b[3] = {5, 5, 1};
    Make(hst_buildlist(RTDXF0, "LINE", 10, a, 11, b, 0));
    hxtest::Host::Feed({"ALL", ""});
    flatten();
    EXPECT_NE(hxtest::Host::Transcript().find("No 2D or 3D polyline"), std::string::npos) << hxtest::Host::Transcript();
    EXPECT_EQ(Entities().size(), 1u);
}

}  // namespace
