// Makes one million LINE entities through hst_entmake in the stand-in host's drawing and
// reports the time per entity and the peak memory; then walks them with hst_entnext and
// selects them all with hst_ssget. Usage: entmake_bench [count]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_report.h"
#include "host/hst.h"

namespace {

using bench::Seconds;

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    long count = argc > 1 ? std::atol(argv[1]) : 1000000;
    long before = PeakKilobytes();

    // One list {0 "LINE", 10 a, 11 b}, its points changed in place for every entity.
    double a[3] = {0, 0, 0}, b[3] = {1, 1, 0};
    hst_resbuf* list = hst_buildlist(RTDXF0, "LINE", 10, a, 11, b, 0);
    if (!list) return 1;
    hst_resbuf* from = list->rbnext;
    hst_resbuf* to = from->rbnext;
    auto start = std::chrono::steady_clock::now();
    long refused = 0;
    for (long i = 0; i < count; ++i) {
        from->resval.rpoint[0] = static_cast<double>(i % 1000);
        from->resval.rpoint[1] = static_cast<double>(i / 1000);
        to->resval.rpoint[0] = from->resval.rpoint[0] + 0.5;
        to->resval.rpoint[1] = from->resval.rpoint[1] + 0.5;
        refused += hst_entmake(list) != RTNORM;
    }
    double makeTime = Seconds(start);
    hst_relrb(list);

    start = std::chrono::steady_clock::now();
    long walked = 0;
    hst_name name, next;
    for (int s = hst_entnext(nullptr, name); s == RTNORM; ++walked) {
        s = hst_entnext(name, next);
        name[0] = next[0];
        name[1] = next[1];
    }
    double walkTime = Seconds(start);

    start = std::chrono::steady_clock::now();
    hst_name set;
    int32_t selected = 0;
    if (hst_ssget("X", nullptr, nullptr, nullptr, set) == RTNORM) {
        hst_sslength(set, &selected);
        hst_ssfree(set);
    }
    double selectTime = Seconds(start);

    std::printf("entities made   %ld (refused %ld)\n", count, refused);
    std::printf("hst_entmake     %.3f s, %.0f ns per entity\n", makeTime, makeTime * 1e9 / count);
    std::printf("hst_entnext     %ld walked in %.3f s\n", walked, walkTime);
    std::printf("hst_ssget X     %d selected in %.3f s\n", selected, selectTime);
    std::printf("peak memory     %ld MB (%ld MB at start), %.0f bytes per entity\n",
                PeakKilobytes() / 1024, before / 1024,
                (PeakKilobytes() - before) * 1024.0 / count);
    const std::string result = "hst_entmake_" + std::to_string(count) + "_lines";
    bench::Result(result.c_str(), makeTime, bench::PeakMb());
    return refused ? 1 : 0;
}
