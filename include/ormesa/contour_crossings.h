// The elements (grid cells or TIN triangles) of a contour run listed under every level they
// cross, so that each level visits only its own elements.
//
// The run's levels are known before the first is traced. An element crosses a level when its
// lowest corner is below the level and its highest corner is not; with rank(z) = the number
// of levels <= z, those are exactly the levels t with rank(lowest) <= t < rank(highest). One
// pass over the elements counts the elements of every level; the lists are then filled by a
// counting sort (each level's elements in ascending order) for a window of consecutive levels
// whose lists fit the budget, and filled again for another window when a level outside it is
// asked for. The work is O(elements + crossings) per window instead of O(elements) per level.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class ContourCrossings {
public:
    static constexpr uint32_t NoLevel = UINT32_MAX;

    // Takes the levels `planned` (any order, repeats allowed) and counts the elements of each.
    // `spans(emit)` calls emit(element, lo, hi) for every element in ascending order with its
    // rank range [lo, hi) (elements with hi <= lo may be left out). `budget` is the most
    // entries a window holds (a single level may exceed it). False when out of memory.
    template <class Spans>
    bool Plan(std::vector<double> planned, size_t budget, Spans spans) {
        try {
            std::sort(planned.begin(), planned.end());
            planned.erase(std::unique(planned.begin(), planned.end()), planned.end());
            levels_ = std::move(planned);
            start_.assign(levels_.size() + 1, 0);
            spans([&](uint32_t, uint32_t lo, uint32_t hi) {
                for (uint32_t t = lo; t < hi; ++t) ++start_[t + 1];
            });
            size_t largest = 0;
            for (size_t t = 0; t < levels_.size(); ++t) {
                largest = std::max<size_t>(largest, start_[t + 1]);
                start_[t + 1] += start_[t];
            }
            requested_ = budget;
            budget_ = std::max(largest, std::min(budget, start_.back()));
            entries_.resize(budget_);
            cursor_.resize(levels_.size());
        } catch (...) {
            Release();
            return false;
        }
        first_ = last_ = 0;
        return true;
    }

    // The index of `level` among the levels; NoLevel when it is none of them.
    uint32_t Find(double level) const {
        const auto at = std::lower_bound(levels_.begin(), levels_.end(), level);
        return at != levels_.end() && *at == level ? static_cast<uint32_t>(at - levels_.begin()) : NoLevel;
    }

    // rank(z): the number of levels <= z, searched from `hint` (a neighbour's rank); a value
    // that is not a number is above every level.
    uint32_t Rank(double z, uint32_t hint) const {
        const uint32_t n = static_cast<uint32_t>(levels_.size());
        if (std::isnan(z)) return n;
        uint32_t r = std::min(hint, n);
        for (int step = 0; step < 4; ++step) {
            if (r < n && levels_[r] <= z) ++r;
            else if (r > 0 && levels_[r - 1] > z) --r;
            else return r;
        }
        return static_cast<uint32_t>(std::upper_bound(levels_.begin(), levels_.end(), z) - levels_.begin());
    }

    // The elements that cross level t, ascending; fills the window holding t when needed.
    template <class Spans>
    std::span<const uint32_t> Elements(uint32_t t, Spans spans) {
        if (t < first_ || t >= last_) Fill(t, spans);
        return {entries_.data() + (start_[t] - start_[first_]), start_[t + 1] - start_[t]};
    }
    // The elements that cross `level`; a level that was not planned is planned alone (none
    // when that runs out of memory).
    template <class Spans>
    std::span<const uint32_t> ElementsOf(double level, Spans spans) {
        uint32_t t = Find(level);
        if (t == NoLevel) {
            if (!Plan({level}, requested_, spans)) return {};
            t = 0;
        }
        return Elements(t, spans);
    }

    void Release() {
        levels_ = {};
        start_ = {};
        entries_ = {};
        cursor_ = {};
        first_ = last_ = 0;
    }

private:
    size_t Span(uint32_t a, uint32_t b) const { return start_[b] - start_[a]; }

    // The window: level t, then the levels above it and below it while their lists fit.
    template <class Spans>
    void Fill(uint32_t t, Spans spans) {
        const uint32_t n = static_cast<uint32_t>(levels_.size());
        uint32_t a = t, b = t + 1;
        while (b < n && Span(a, b + 1) <= budget_) ++b;
        while (a > 0 && Span(a - 1, b) <= budget_) --a;
        for (uint32_t k = a; k < b; ++k) cursor_[k] = start_[k] - start_[a];
        spans([&](uint32_t element, uint32_t lo, uint32_t hi) {
            for (uint32_t k = std::max(lo, a), end = std::min(hi, b); k < end; ++k) entries_[cursor_[k]++] = element;
        });
        first_ = a;
        last_ = b;
    }

    std::vector<double> levels_;   // sorted, distinct
    std::vector<size_t> start_;    // first entry of each level in the whole sorted order
    std::vector<uint32_t> entries_;
    std::vector<size_t> cursor_;
    size_t requested_ = 0, budget_ = 0;
    uint32_t first_ = 0, last_ = 0;  // the levels of the window [first_, last_)
};
