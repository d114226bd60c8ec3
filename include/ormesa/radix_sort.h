// A stable least-significant-digit radix sort in blocks on several threads: each pass
// counts the digits of every block, gives each block its places bucket by bucket in block
// order, and lets every block move its items in order, so the result is the one of a
// sequential stable sort whatever the number of blocks.
#pragma once
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "ormesa/parallel.h"

constexpr int kRadixBits = 11;
constexpr uint32_t kRadixBuckets = 1u << kRadixBits;

// Sorts `items` by their digits: digit(item, d) below kRadixBuckets for d = 0 (least
// significant) to passes - 1. A pass whose digit is the same in every item is skipped.
// `other` is scratch space of the same size. Throws bad_alloc when memory runs out.
template <class Item, class Digit>
void StableRadixSort(std::vector<Item>& items, std::vector<Item>& other, int passes, Digit digit) {
    const size_t n = items.size();
    if (n < 2) return;
    const size_t blocks = ParallelBlocks(n, size_t{1} << 16);
    std::vector<uint32_t> counts(blocks * kRadixBuckets);
    for (int d = 0; d < passes; ++d) {
        ParallelBlocksRun(n, blocks, [&](size_t b, size_t begin, size_t end) {
            uint32_t* count = counts.data() + b * kRadixBuckets;
            std::fill(count, count + kRadixBuckets, 0u);
            for (size_t i = begin; i < end; ++i) ++count[digit(items[i], d)];
        });
        size_t at = 0;
        bool constant = false;
        for (uint32_t bucket = 0; bucket < kRadixBuckets && !constant; ++bucket) {
            const size_t first = at;
            for (size_t b = 0; b < blocks; ++b) {
                uint32_t& count = counts[b * kRadixBuckets + bucket];
                const uint32_t c = count;
                count = static_cast<uint32_t>(at);
                at += c;
            }
            constant = at - first == n;
        }
        if (constant) continue;
        ParallelBlocksRun(n, blocks, [&](size_t b, size_t begin, size_t end) {
            uint32_t* place = counts.data() + b * kRadixBuckets;
            for (size_t i = begin; i < end; ++i) other[place[digit(items[i], d)]++] = items[i];
        });
        items.swap(other);
    }
}
