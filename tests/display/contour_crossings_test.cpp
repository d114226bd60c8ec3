// The elements listed under the levels they cross: against a plain scan of every element for
// every level, with budgets that force windows of levels, levels asked for in any order, and
// ranks from any hint.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "ormesa/contour_crossings.h"

namespace {

struct Element {
    double low, high;  // lowest and highest corner
};

TEST(ContourCrossings, ListsMatchAScanOfEveryElementInEveryWindow) {
    std::mt19937 rng(3);
    std::vector<Element> elements(3000);
    for (Element& e : elements) {
        const double a = static_cast<double>(rng() % 400) / 8, b = a + static_cast<double>(rng() % 40) / 8;
        e = {a, b};
    }
    // Repeats and any order: the plan sorts them and drops the repeats.
    const std::vector<double> levels = {30, 2.5, 10, 10, 0, 47.5, 12.125, 20, 2.5, 33, 40, 5, 25, 60, -1};
    for (const size_t budget : {size_t(1), size_t(700), size_t(5000), size_t(1) << 20}) {
        ContourCrossings index;
        auto spans = [&](auto emit) {
            uint32_t hint = 0;
            for (uint32_t k = 0; k < elements.size(); ++k) {
                const uint32_t lo = index.Rank(elements[k].low, hint);
                const uint32_t hi = index.Rank(elements[k].high, lo);
                hint = lo;
                if (hi > lo) emit(k, lo, hi);
            }
        };
        ASSERT_TRUE(index.Plan(levels, budget, spans));
        EXPECT_EQ(index.Find(11), ContourCrossings::NoLevel);
        // Up, down and back again, so that windows are filled in both directions; last a level
        // that was not planned.
        for (const double level : {0.0, 2.5, 47.5, 60.0, 5.0, -1.0, 33.0, 12.125, 10.0, 40.0, 20.0, 30.0, 25.0, 2.5, 11.0}) {
            std::vector<uint32_t> expected;
            for (uint32_t k = 0; k < elements.size(); ++k)
                if (elements[k].low < level && level <= elements[k].high) expected.push_back(k);
            const auto got = index.ElementsOf(level, spans);
            EXPECT_EQ(std::vector<uint32_t>(got.begin(), got.end()), expected) << "level " << level << " budget " << budget;
        }
    }
}

TEST(ContourCrossings, RankCountsTheLevelsAtOrBelowFromAnyHint) {
    ContourCrossings index;
    std::vector<double> levels;
    for (int k = 0; k < 200; ++k) levels.push_back(k * 0.5 - 20);
    ASSERT_TRUE(index.Plan(levels, 1, [](auto) {}));
    std::mt19937 rng(5);
    for (int k = 0; k < 5000; ++k) {
        const double z = static_cast<double>(rng() % 2400) / 20 - 60;  // also beyond both ends and on levels
        const uint32_t hint = rng() % 260;                               // also beyond the last level
        const auto expected = static_cast<uint32_t>(std::upper_bound(levels.begin(), levels.end(), z) - levels.begin());
        ASSERT_EQ(index.Rank(z, hint), expected) << z << " from " << hint;
    }
    EXPECT_EQ(index.Rank(NAN, 7), levels.size());  // not a number: never below a level
}

}  // namespace
