// Makes one million LINE entities through hst_entmake in the stand-in host's drawing, in several
// rounds of a fresh drawing each, and reports the median time per entity (wall and processor
// time: the machine may be shared), the peak memory per entity of the first round and the bytes
// the drawing's store counts for its entities; then walks them with hst_entnext and selects them
// all with hst_ssget. Usage: entmake_bench [count [rounds]]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_report.h"
#include "db_store.h"
#include "host/hst.h"

namespace {

using bench::Seconds;

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double ProcessorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Round {
    double wall, processor;
    long refused;
};

// One list {0 "LINE", 10 a, 11 b}, its points changed in place for every entity.
Round MakeLines(long count) {
    double a[3] = {0, 0, 0}, b[3] = {1, 1, 0};
    hst_resbuf* list = hst_buildlist(RTDXF0, "LINE", 10, a, 11, b, 0);
    if (!list) std::exit(1);
    hst_resbuf* from = list->rbnext;
    hst_resbuf* to = from->rbnext;
    const double cpu = ProcessorSeconds();
    auto start = std::chrono::steady_clock::now();
    long refused = 0;
    for (long i = 0; i < count; ++i) {
        from->resval.rpoint[0] = static_cast<double>(i % 1000);
        from->resval.rpoint[1] = static_cast<double>(i / 1000);
        to->resval.rpoint[0] = from->resval.rpoint[0] + 0.5;
        to->resval.rpoint[1] = from->resval.rpoint[1] + 0.5;
        refused += hst_entmake(list) != RTNORM;
    }
    Round r{Seconds(start), ProcessorSeconds() - cpu, refused};
    hst_relrb(list);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::atol(argv[1]) : 1000000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const long before = PeakKilobytes();

    std::vector<double> wall, processor;
    long refused = 0, made = 0;
    size_t stored = 0;
    for (int r = 0; r < rounds; ++r) {
        if (r > 0) hxdb::ResetDatabase();
        const Round round = MakeLines(count);
        wall.push_back(round.wall);
        processor.push_back(round.processor);
        refused += round.refused;
        if (r == 0) {
            made = PeakKilobytes();
            stored = hxdb::EntityBytes(*hxdb::Current());
        }
    }

    auto start = std::chrono::steady_clock::now();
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

    const double makeTime = Median(wall);
    std::printf("entities made   %ld per round, %d rounds (refused %ld)\n", count, rounds, refused);
    std::printf("hst_entmake     %.3f s, %.0f ns per entity (median; processor %.3f s)\n", makeTime,
                makeTime * 1e9 / count, Median(processor));
    std::printf("hst_entnext     %ld walked in %.3f s\n", walked, walkTime);
    std::printf("hst_ssget X     %d selected in %.3f s\n", selected, selectTime);
    std::printf("peak memory     %ld MB after the first round (%ld MB at start), %.0f bytes per entity\n",
                made / 1024, before / 1024, (made - before) * 1024.0 / count);
    std::printf("store           %.0f bytes per entity (records and their groups)\n",
                static_cast<double>(stored) / static_cast<double>(count));
    const std::string result = "hst_entmake_" + std::to_string(count) + "_lines";
    bench::Result(result.c_str(), makeTime, bench::PeakMb());
    return refused ? 1 : 0;
}
