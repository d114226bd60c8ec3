// Writes the demonstration's survey: irregular spot heights over a hillside with a ridge and
// a valley, and the valley's floor as a breakline. The data are made here, from a fixed seed,
// so every run gives the same files.
//
//   make_survey POINTS.om BREAKS.om [COUNT]
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr double kWidth = 1000.0, kDepth = 800.0;

// A small linear congruential generator: the same sequence on every platform.
struct Random {
    uint64_t state = 0x2545F4914F6CDD1DULL;
    double Next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    }
};

// The valley floor runs from the west edge to the east edge and meanders north and south.
double ValleyY(double x) { return 300.0 + 60.0 * std::sin(x / 180.0); }

// Ground height: a slope rising to the north, a ridge along y = 600 and the valley.
double Height(double x, double y) {
    double slope = 100.0 + 0.05 * y + 0.01 * x;
    double ridge = 40.0 * std::exp(-std::pow((y - 600.0 - 0.05 * x) / 90.0, 2));
    double d = y - ValleyY(x);
    double valley = -30.0 * std::exp(-std::pow(d / 70.0, 2)) + 0.08 * std::fabs(d) * std::exp(-std::pow(d / 40.0, 2));
    return slope + ridge + valley;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_survey POINTS.om BREAKS.om [COUNT]\n");
        return 2;
    }
    long count = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 4000;
    if (count < 10 || count > 10000000) count = 4000;
    std::FILE* points = std::fopen(argv[1], "w");
    std::FILE* breaks = std::fopen(argv[2], "w");
    if (!points || !breaks) {
        std::perror("make_survey");
        return 1;
    }
    Random random;
    for (long i = 0; i < count; ++i) {
        double x = random.Next() * kWidth, y = random.Next() * kDepth;
        std::fprintf(points, "%.3f %.3f %.3f\n", x, y, Height(x, y));
    }
    // The breakline: the valley floor, a vertex every 25 units.
    for (double x = 5.0; x <= kWidth - 5.0; x += 25.0) {
        double y = ValleyY(x);
        std::fprintf(breaks, "%.3f %.3f %.3f\n", x, y, Height(x, y));
    }
    bool ok = std::fclose(points) == 0;
    ok = std::fclose(breaks) == 0 && ok;
    return ok ? 0 : 1;
}
