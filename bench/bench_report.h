// Shared helpers of the benchmark programs: the peak resident memory of the process and of
// one piece of work in it, a comparison tool run as a child process with its wall time and
// peak memory, and the one machine-readable line per comparison that bench/run gathers into
// its table:
//
//   RESULT <name> ours=<s> ours_mb=<MB> other=<tool>:<s> other_mb=<MB>
//
// where "other=<tool>:-" marks a comparison tool that is absent or failed, and "other=-" a
// benchmark with no comparison tool.
#pragma once
#include <sys/resource.h>
#include <sys/wait.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// Wall seconds since `since`.
inline double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Peak resident memory of this process so far, in MB.
inline double PeakMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Resident memory now and its high-water mark since the last ResetPeak(), in MB (Linux
// /proc/self/status: VmRSS, VmHWM); 0 where they cannot be read.
inline double StatusMb(const char* key) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    double kb = 0;
    const size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, n) == 0 && line[n] == ':') kb = std::atof(line + n + 1);
    std::fclose(f);
    return kb / 1024.0;
}
inline double ResidentMb() { return StatusMb("VmRSS"); }
inline double HighWaterMb() { return StatusMb("VmHWM"); }
// Hands freed heap back to the system and restarts the high-water mark at the present
// resident size, so that the next HighWaterMb() is the peak of the work that follows.
inline void ResetPeak() {
    ::malloc_trim(0);
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// One side of an in-process comparison: its seconds and the rise of its resident memory.
struct Measured {
    bool ok = false;
    double seconds = 0;
    double mb = 0;
};
// Runs `work` (which returns false when it could not run) and measures its wall time and
// the peak of resident memory above the resident size at its start.
template <class Work>
inline Measured Measure(Work work) {
    ResetPeak();
    const double base = ResidentMb();
    const auto start = std::chrono::steady_clock::now();
    Measured m;
    m.ok = work();
    m.seconds = Seconds(start);
    m.mb = HighWaterMb() - base;
    return m;
}

// One human-readable line of a step: its name, its time and the peak memory so far.
inline void ReportStep(const char* step, double seconds) {
    std::printf("%-34s %8.3f s  peak %.0f MB\n", step, seconds, PeakMb());
}

// What a comparison tool did: whether it ran and exited 0, its wall seconds, its peak resident
// memory in MB (the largest of the shell and the processes it waited for), and the first line
// it printed.
struct ToolRun {
    bool ok = false;
    double seconds = 0;
    double mb = 0;
    std::string firstLine;
};

// Runs `command` through /bin/sh as a child process (stderr discarded), reading its standard
// output; the child's own resource usage gives its peak memory.
inline ToolRun RunTool(const std::string& command) {
    ToolRun run;
    int out[2];
    if (::pipe(out) != 0) return run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) return ::close(out[0]), ::close(out[1]), run;
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        const std::string quiet = command + " 2>/dev/null";
        ::execl("/bin/sh", "sh", "-c", quiet.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.mb = usage.ru_maxrss / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.firstLine = text.substr(0, text.find('\n'));
    return run;
}

// True when `program` is found on the PATH.
inline bool HaveTool(const std::string& program) {
    return std::system(("command -v " + program + " > /dev/null 2>&1").c_str()) == 0;
}

// A fresh scratch folder for one benchmark's files, under the system's temporary folder.
inline std::filesystem::path ScratchDir(const char* name) {
    const auto dir = std::filesystem::temp_directory_path() /
                     (std::string(name) + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

// Prints the RESULT line of one comparison: `otherSeconds` is the tool's time for the work
// (its wall time, or the time it reported itself); `tool` null means no comparison.
inline void Result(const char* name, double ours, double oursMb, const char* tool, const ToolRun& other,
                   double otherSeconds) {
    std::printf("RESULT %s ours=%.3f ours_mb=%.0f", name, ours, oursMb);
    if (!tool) std::printf(" other=- other_mb=-\n");
    else if (!other.ok) std::printf(" other=%s:- other_mb=-\n", tool);
    else std::printf(" other=%s:%.3f other_mb=%.0f\n", tool, otherSeconds, other.mb);
    std::fflush(stdout);
}

// Runs ours and the comparison tool in turn, `rounds` times each (the machine may be shared:
// pairing the runs lets both see the same load), and prints the RESULT line of the medians
// with each side's times. `ours` returns its seconds; `tool` runs the tool once and returns
// its run, whose seconds `toolSeconds` reads.
template <class Ours, class Tool, class ToolSeconds>
inline void PairedResult(const char* name, int rounds, const char* toolName, Ours ours, Tool tool,
                         ToolSeconds toolSeconds) {
    std::vector<double> mine, theirs;
    ToolRun last;
    for (int r = 0; r < rounds; ++r) {
        mine.push_back(ours());
        last = tool();
        if (last.ok) theirs.push_back(toolSeconds(last));
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    std::printf("%s: ours", name);
    for (const double t : mine) std::printf(" %.3f", t);
    std::printf(" s; %s", toolName);
    for (const double t : theirs) std::printf(" %.3f", t);
    std::printf(" s\n");
    if (theirs.size() != mine.size()) last.ok = false;
    Result(name, median(mine), PeakMb(), toolName, last, median(theirs));
}

// Runs ours and the other tool in turn, `rounds` times each, each measured by the caller, and prints
// the RESULT line of the medians of both times and of both memory figures (each side's
// peak rise in resident memory plus `sharedMb`, the input both hold), with every round's
// figures. `ours` and `tool` return their Measured; a tool that does not run gives "—".
template <class Ours, class Tool>
inline void PairedMeasured(const char* name, int rounds, const char* toolName, double sharedMb, Ours ours,
                            Tool tool) {
    std::vector<double> mine, mineMb, theirs, theirsMb;
    bool ok = true;
    for (int r = 0; r < rounds; ++r) {
        const Measured a = ours();
        mine.push_back(a.seconds), mineMb.push_back(a.mb + sharedMb);
        const Measured b = tool();
        ok = ok && b.ok;
        if (b.ok) theirs.push_back(b.seconds), theirsMb.push_back(b.mb + sharedMb);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    std::printf("%s: ours", name);
    for (size_t k = 0; k < mine.size(); ++k) std::printf(" %.3f s %.0f MB;", mine[k], mineMb[k]);
    std::printf(" %s", toolName);
    for (size_t k = 0; k < theirs.size(); ++k) std::printf(" %.3f s %.0f MB;", theirs[k], theirsMb[k]);
    std::printf("\n");
    ToolRun other;
    other.ok = ok && !theirs.empty();
    other.mb = median(theirsMb);
    Result(name, median(mine), median(mineMb), toolName, other, median(theirs));
}

// The RESULT line of a benchmark with no comparison tool.
inline void Result(const char* name, double ours, double oursMb) {
    Result(name, ours, oursMb, nullptr, ToolRun{}, 0);
}

}  // namespace bench
