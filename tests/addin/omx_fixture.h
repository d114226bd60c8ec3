// A drawing in the stand-in host for the entity point readers: messages loaded, options at
// their defaults, an empty working surface, and small makers of entity lists.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "host/hst.h"
#include "hxad_test.h"
#include "ormesa/breaks.h"
#include "ormesa/entity_points.h"
#include "ormesa/import.h"
#include "ormesa/messages.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"

using Pt = std::array<double, 3>;

class OmxTest : public ::testing::Test {
public:
    void SetUp() override {
        hxtest::Host::Reset();
        ASSERT_EQ(LoadMessageFile(HX_BINARY_DIR "/out/msgfile.olb"), 1);
        ResetOptions();
        FreeAllSurfaces();
    }
    void TearDown() override {
        FreeAllSurfaces();
        FreeBreakStore();
        FreeMessages();
        hxtest::Host::Reset();
    }
    // Makes one entity from a list built by hst_buildlist (released here).
    static void Make(hst_resbuf* list) {
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(hst_entmake(list), RTNORM);
        hst_relrb(list);
    }
    static void Line(Pt a, Pt b) { Make(hst_buildlist(RTDXF0, "LINE", 10, a.data(), 11, b.data(), 0)); }
    static void Arc(Pt c, double r, double s, double e) {
        Make(hst_buildlist(RTDXF0, "ARC", 10, c.data(), 40, r, 50, s, 51, e, 0));
    }
    static void Circle(Pt c, double r) { Make(hst_buildlist(RTDXF0, "CIRCLE", 10, c.data(), 40, r, 0)); }
    static void Point(Pt p) { Make(hst_buildlist(RTDXF0, "POINT", 10, p.data(), 0)); }
    // A polyline: header flags, then vertices (x, y, z, bulge) with vertex flags.
    struct Vertex {
        Pt p;
        double bulge = 0;
        int flags = 0;
    };
    static void Polyline(int flags, const std::vector<Vertex>& vertices) {
        const Pt origin{0, 0, 0};
        Make(hst_buildlist(RTDXF0, "POLYLINE", 66, 1, 10, origin.data(), 70, flags, 0));
        for (const Vertex& v : vertices)
            Make(hst_buildlist(RTDXF0, "VERTEX", 10, v.p.data(), 42, v.bulge, 70, v.flags, 0));
        Make(hst_buildlist(RTDXF0, "SEQEND", 0));
    }
    static void Corners(const char* type, Pt a, Pt b, Pt c, Pt d) {
        Make(hst_buildlist(RTDXF0, type, 10, a.data(), 11, b.data(), 12, c.data(), 13, d.data(), 0));
    }
    // Runs OMX over the whole drawing (an empty answer selects all).
    static void RunOmx() {
        hxtest::Host::Feed({""});
        EXPECT_EQ(u_omx(), RTNORM) << hxtest::Host::Transcript();
    }
    static std::vector<Pt> Points() {
        std::vector<Pt> out;
        for (uint32_t i = 0; i < WorkingSurface.PointCount; ++i)
            out.push_back({WorkingSurface.Points[3 * i], WorkingSurface.Points[3 * i + 1],
                           WorkingSurface.Points[3 * i + 2]});
        return out;
    }
    static double Distance(const Pt& a, const Pt& b) {
        return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                         (a[2] - b[2]) * (a[2] - b[2]));
    }
};
