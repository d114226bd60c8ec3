// Helpers of the breakline TIN tests: a surface with given points and breaklines (as point
// lists or through the BreakStore), and the conformity check of a finished surface.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "grid_fixture.h"
#include "ormesa/break_tin.h"
#include "ormesa/breaks.h"
#include "ormesa/surface.h"
#include "tin_check.h"

namespace btfix {

using Polyline = std::vector<std::array<double, 3>>;

// Gives the working surface (made current) the points, without a TIN or breaklines.
inline void SetPoints(const std::vector<double>& pts) {
    SurfaceRecord* s = &WorkingSurface;
    FreeSurfaceData(s);
    CurrentSurface = s;
    const uint32_t n = static_cast<uint32_t>(pts.size() / 3);
    s->Points = static_cast<double*>(std::malloc((pts.size() + 3) * sizeof(double)));
    if (!pts.empty()) std::memcpy(s->Points, pts.data(), pts.size() * sizeof(double));
    s->PointCount = s->PCount = n;
    UpdateSurfaceExtents(s);
}

// Sets the working surface's breakline lists (point numbers per line) and codes.
inline void SetLines(const std::vector<std::vector<uint32_t>>& lines) {
    std::vector<uint32_t> starts, list;
    for (const auto& l : lines) {
        starts.push_back(static_cast<uint32_t>(list.size()));
        list.insert(list.end(), l.begin(), l.end());
    }
    ASSERT_TRUE(InstallBreakLists(starts.data(), static_cast<uint32_t>(starts.size()), list.data(),
                                  static_cast<uint32_t>(list.size())));
    ASSERT_EQ(ComputePointBreakCodes(), 0);
}

// The working surface's breakline lists.
inline std::vector<std::vector<uint32_t>> Lines() {
    const SurfaceRecord* s = CurrentSurface;
    std::vector<std::vector<uint32_t>> out;
    for (uint32_t b = 0; b < s->Breaks; ++b) {
        uint32_t first, last;
        BreakRange(s->BreakStarts, s->Breaks, s->BreakVertexCount, b, &first, &last);
        out.emplace_back(s->BreakVertices + first, s->BreakVertices + last);
    }
    return out;
}

// Puts the polylines into the BreakStore (flags per line, 0 when not given).
inline void StoreLines(const std::vector<Polyline>& lines, const std::vector<uint32_t>& flags = {}) {
    FreeBreakStore();
    for (size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(BeginBreak(i < flags.size() ? flags[i] : 0), 0);
        for (const auto& v : lines[i]) ASSERT_EQ(AddBreakVertex(v.data()), 0);
    }
}

// Terrain plane that random breaklines take their z from, so that crossing breaklines
// agree at their crossings and z along every breakline is exactly its interpolation.
inline double PlaneZ(double x, double y) { return 5 + 0.03 * x + 0.02 * y; }

// Random polylines of `vertices` vertices inside (0, scale)^2 (steps that would leave it
// are turned back), z on PlaneZ.
inline std::vector<Polyline> RandomLines(size_t count, size_t vertices, unsigned seed, double scale) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(0, scale), step(-scale / 8, scale / 8);
    std::vector<Polyline> out(count);
    for (auto& l : out) {
        double x = u(rng), y = u(rng);
        for (size_t k = 0; k < vertices; ++k) {
            l.push_back({x, y, PlaneZ(x, y)});
            const double sx = step(rng), sy = step(rng);
            x += x + sx > 0 && x + sx < scale ? sx : -sx;
            y += y + sy > 0 && y + sy < scale ? sy : -sy;
        }
    }
    return out;
}

// Distance of p from segment a-b in plan, and the linear z of a-b at p's projection.
inline double SegmentDistance(const double* p, const double* a, const double* b, double* z) {
    const double dx = b[0] - a[0], dy = b[1] - a[1], l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / l2 : 0;
    t = std::min(std::max(t, 0.0), 1.0);
    const double x = a[0] + t * dx, y = a[1] + t * dy;
    *z = a[2] + t * (b[2] - a[2]);
    return std::hypot(p[0] - x, p[1] - y);
}

// Checks the finished working surface against the original polylines: a valid Delaunay TIN
// over all points; every breakline segment an edge of it, except those the passes leave by
// rule (no longer than twice BreakAccuracy: no longer than it, or with their midpoint within
// it of their ends); every breakline vertex on some original segment with that segment's
// linear z.
inline void ExpectConforming(const std::vector<Polyline>& original, double scale) {
    const SurfaceRecord* s = CurrentSurface;
    ASSERT_TRUE(s->TinRunEnds && s->TinNeighbours);
    const TinView tin{s->TinRunEnds, s->TinNeighbours, s->PCount};
    const auto report = tincheck::Check(s->Points, tin, s->TriangleCount, true, true);
    EXPECT_TRUE(report.ok()) << report.text();
    size_t open = 0, offLine = 0, wrongZ = 0;
    for (const auto& line : Lines()) {
        for (size_t k = 0; k + 1 < line.size(); ++k) {
            const double* a = s->Points + 3 * size_t(line[k]);
            const double* b = s->Points + 3 * size_t(line[k + 1]);
            if (line[k] != line[k + 1] && std::hypot(b[0] - a[0], b[1] - a[1]) > 2 * BreakAccuracy &&
                !tin.HasEdge(line[k], line[k + 1]))
                ++open;
        }
        for (const uint32_t v : line) {
            const double* p = s->Points + 3 * size_t(v);
            bool on = false, zOk = false;
            for (const auto& o : original)
                for (size_t k = 0; k + 1 < o.size(); ++k) {
                    double z;
                    if (SegmentDistance(p, o[k].data(), o[k + 1].data(), &z) > 1e-9 * scale) continue;
                    on = true;
                    zOk = zOk || std::fabs(z - p[2]) <= 1e-9 * scale;
                }
            offLine += !on;
            wrongZ += on && !zOk;
        }
    }
    EXPECT_EQ(open, 0u) << "breakline segments that are no TIN edge";
    EXPECT_EQ(offLine, 0u) << "breakline vertices off every original segment";
    EXPECT_EQ(wrongZ, 0u) << "breakline vertices whose z is not the breakline's";
}

}  // namespace btfix
