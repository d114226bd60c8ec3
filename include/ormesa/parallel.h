// Splits a loop over [0, count) into contiguous blocks run on worker threads, for the
// O(n) passes that touch no host hook (sorting keys, writing arrays). Each block's results
// depend only on its own range, so the outcome is the same whatever the number of threads.
#pragma once
#include <algorithm>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

// The number of threads a loop may use; 0: one per core, at most 8. (Tests set it to see
// that the results do not depend on it.)
inline size_t ParallelThreads = 0;

// The number of blocks a loop of `count` items is split into: one per thread, none smaller
// than `grain` items.
inline size_t ParallelBlocks(size_t count, size_t grain) {
    const size_t threads =
        ParallelThreads ? ParallelThreads : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
    return std::clamp<size_t>(count / std::max<size_t>(grain, 1), 1, threads);
}

// Calls f(block, begin, end) for `blocks` contiguous blocks of [0, count), the last on the
// calling thread; returns when all are done. An exception thrown by a block (bad_alloc) is
// rethrown here after every thread has finished.
template <class F>
void ParallelBlocksRun(size_t count, size_t blocks, F f) {
    const auto begin = [&](size_t b) { return count * b / blocks; };
    std::vector<std::exception_ptr> errors(blocks);
    const auto run = [&](size_t b) {
        try {
            f(b, begin(b), begin(b + 1));
        } catch (...) {
            errors[b] = std::current_exception();
        }
    };
    std::vector<std::thread> workers;
    workers.reserve(blocks);
    for (size_t b = 0; b + 1 < blocks; ++b) {
        try {
            workers.emplace_back(run, b);
        } catch (const std::system_error&) {
            run(b);  // no thread to be had: this block on the calling thread
        }
    }
    run(blocks - 1);
    for (std::thread& w : workers) w.join();
    for (const std::exception_ptr& e : errors)
        if (e) std::rethrow_exception(e);
}

// Calls f(begin, end) over [0, count) in blocks of at least `grain` items.
template <class F>
void ParallelFor(size_t count, size_t grain, F f) {
    ParallelBlocksRun(count, ParallelBlocks(count, grain), [&](size_t, size_t begin, size_t end) { f(begin, end); });
}
