// The Delaunay triangulation kept between builds: a part of the points triangulated,
// renumbered into all of them and the rest inserted gives the TIN that the fast builder
// gives for all the points, byte for byte (rectangle rule included), or gives up where the
// builder would leave the points to the sweep.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "ormesa/tin_delaunay.h"
#include "tin_fixture.h"

namespace {

// The mesh grown by insertion gives the TIN that the fast builder gives for all the points:
// a part of the points triangulated, renumbered into all of them, the rest inserted.
TEST(DelaunayMeshInsert, GrownMeshGivesTheBuiltTin) {
    std::mt19937_64 rng(4403);
    struct Input {
        const char* what;
        std::vector<double> points;
    };
    size_t grown = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const bool lean = round % 2;
        const unsigned seed = unsigned(rng());
        for (const Input& in : {Input{"uniform", tinfix::Uniform(50 + rng() % 2000, seed, 100)},
                                Input{"lattice", tinfix::Lattice(3 + int(rng() % 30), 3 + int(rng() % 30), 0.5)},
                                Input{"offset", tinfix::Uniform(100 + rng() % 500, seed, 10, 4.5e5)}}) {
            SCOPED_TRACE(in.what);
            tinfix::Built all;
            tinfix::Build(all, in.points, lean);
            std::free(all.arrays.runEnds);
            std::free(all.arrays.neighbours);
            all.arrays = TinArrays{};
            ASSERT_EQ(DelaunayTinArrays(all.pts.data(), all.n(), lean, {}, all.arrays), TIN_COMPLETE);
            // Every point kept with probability 1/4 (the first three always), in order.
            std::vector<uint32_t> kept, rest;
            for (uint32_t i = 0; i < all.n(); ++i) (i < 3 || rng() % 4 == 0 ? kept : rest).push_back(i);
            std::vector<double> part;
            for (const uint32_t i : kept) part.insert(part.end(), all.pts.begin() + 3 * i, all.pts.begin() + 3 * i + 3);
            DelaunayMesh mesh;
            TinArrays first;
            mesh.Build(part.data(), uint32_t(kept.size()), lean, {}, first);
            std::free(first.runEnds);
            std::free(first.neighbours);
            if (!mesh.Built()) continue;  // collinear, or left to the sweep
            mesh.Renumber(all.pts.data(), all.n(), kept.data());
            const std::vector<uint32_t> near(rest.size(), kept[0]);
            const bool inserted = mesh.Insert(rest.data(), near.data(), rest.size(), lean, {});
            ASSERT_EQ(inserted, mesh.Built());
            if (!inserted) continue;  // left to the sweep
            TinArrays out;
            ASSERT_TRUE(mesh.Write(out));
            EXPECT_EQ(out.triangleCount, all.arrays.triangleCount);
            EXPECT_EQ(0, std::memcmp(out.runEnds, all.arrays.runEnds, all.n() * sizeof(uint32_t)));
            EXPECT_EQ(0, std::memcmp(out.neighbours, all.arrays.neighbours, 3 * size_t(all.n()) * sizeof(uint32_t)));
            std::free(out.runEnds);
            std::free(out.neighbours);
            ++grown;
        }
    }
    EXPECT_GT(grown, 60u);
}

}  // namespace
