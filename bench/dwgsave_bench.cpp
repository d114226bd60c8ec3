// Makes a drawing of one million entities in memory (lines, and polylines of three vertices
// with their SEQEND) through dwg_newdwg and the entity adders, saves it as an R12 file, and
// reads the file back with dwg_opendwg; prints the time and the peak memory of each step. The
// reading runs in a fresh process of this program, so that its peak memory is its own.
// Usage: dwgsave_bench [quick | count]   (dwgsave_bench --open <file> is the reading step)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench_report.h"
#include "../dwg/dwgkit.h"

namespace {

using bench::Seconds;

// Entity nodes of a drawing's entity list.
long CountEntities(const DwgDrawing* d) {
    long n = 0;
    for (const DwgEntity* e = d->entities; e; e = e->next) ++n;
    return n;
}

// Adds `count` entity nodes: every sixth item is a polyline of three vertices and its SEQEND
// (five nodes), the others are lines, so half the nodes are lines. Returns the nodes added, or
// -1 when an adder failed.
long MakeEntities(DwgDrawing* d, long count) {
    long made = 0;
    for (long i = 0; made < count; ++i) {
        const double x = static_cast<double>(i % 1000), y = static_cast<double>(i / 1000);
        if (i % 6 == 5 && made + 5 <= count) {
            const double at[3] = {0, 0, 0};
            if (dwg_addpolyline(nullptr, nullptr, 1, at, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, d) != DWG_OK)
                return -1;
            for (int v = 0; v < 3; ++v) {
                const double p[3] = {x + v, y + 0.5 * v, 0};
                if (dwg_addvertex(nullptr, p, 0, 0, 0, 0, 0, nullptr, d) != DWG_OK) return -1;
            }
            if (dwg_addseqend(d) != DWG_OK) return -1;
            made += 5;
        } else {
            const double from[3] = {x, y, 0}, to[3] = {x + 0.5, y + 0.5, 0};
            if (dwg_addline(nullptr, nullptr, from, to, nullptr, d) != DWG_OK) return -1;
            made += 1;
        }
    }
    return made;
}

// The reading step: opens the file, prints "<entities> <seconds>" and exits 0.
int OpenStep(const char* path) {
    const auto start = std::chrono::steady_clock::now();
    DwgDrawing* d = dwg_opendwg(path, nullptr);
    const double seconds = Seconds(start);
    if (!d) return 1;
    std::printf("%ld %.6f\n", CountEntities(d), seconds);
    dwg_freefilell(d);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::strcmp(argv[1], "--open") == 0) return OpenStep(argv[2]);
    long count = 1000000;
    if (argc > 1) count = std::strcmp(argv[1], "quick") == 0 ? 100000 : std::atol(argv[1]);
    if (count <= 0) return 2;

    auto start = std::chrono::steady_clock::now();
    DwgDrawing* d = dwg_newdwg(nullptr);
    if (!d) return 1;
    const long made = MakeEntities(d, count);
    const double makeTime = Seconds(start);
    const double makeMb = bench::PeakMb();
    if (made != count || CountEntities(d) != count) {
        std::fprintf(stderr, "making the entities failed after %ld\n", made);
        return 1;
    }
    std::printf("make: %ld entities in %.3f s (%.2f us each), peak %.0f MB\n", made, makeTime,
                1e6 * makeTime / made, makeMb);

    const std::filesystem::path dir = bench::ScratchDir("dwgsave_bench");
    const std::string file = (dir / "big.dwg").string();
    start = std::chrono::steady_clock::now();
    const int saved = dwg_savedwg(file.c_str(), d, 12);
    const double saveTime = Seconds(start);
    const double saveMb = bench::PeakMb();
    dwg_freefilell(d);
    if (saved != DWG_OK) {
        std::fprintf(stderr, "saving failed: DwgErrno %d\n", DwgErrno);
        std::filesystem::remove_all(dir);
        return 1;
    }
    const double fileMb = static_cast<double>(std::filesystem::file_size(file)) / (1024.0 * 1024.0);
    std::printf("save: %.1f MB R12 file in %.3f s, peak %.0f MB\n", fileMb, saveTime, saveMb);

    const bench::ToolRun open = bench::RunTool("'" + std::string(argv[0]) + "' --open '" + file + "'");
    std::filesystem::remove_all(dir);
    long opened = 0;
    double openTime = 0;
    if (!open.ok || std::sscanf(open.firstLine.c_str(), "%ld %lf", &opened, &openTime) != 2 ||
        opened != count) {
        std::fprintf(stderr, "reading back failed (%ld entities)\n", opened);
        return 1;
    }
    std::printf("open: %ld entities in %.3f s (process %.3f s), peak %.0f MB\n", opened, openTime,
                open.seconds, open.mb);

    bench::Result("dwgsave_make", makeTime, makeMb);
    bench::Result("dwgsave_save", saveTime, saveMb);
    bench::Result("dwgsave_open", openTime, open.mb);
    return 0;
}
