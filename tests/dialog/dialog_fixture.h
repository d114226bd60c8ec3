// Small helpers of the dialog tests over the in-process host: a fresh host, fed input lines,
// the records, the transcript, the temporary vectors and scratch files.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core_host.h"
#include "db_store.h"
#include "host/hxdialog.h"
#include "hxcore.h"
#include "hxdialog/hxdialog_runs.h"

namespace dialogtest {

inline void ResetHost() { hxcore::RunResets(); }

inline void Feed(const std::vector<std::string>& lines) { hxcore::FeedLines(lines); }

// True when a record of the kind contains the text.
inline bool HasRecord(const std::string& kind, const std::string& text) {
    for (const hxcore::RecordEntry& r : hxcore::Records()) {
        if (r.kind == kind && r.text.find(text) != std::string::npos) return true;
    }
    return false;
}

inline std::string TranscriptText() { return hxcore::TranscriptText(); }

inline void QueueMessageBoxAnswer(int answer) { hxcore::QueueMessageBoxAnswer(answer); }

struct Vector {
    double from[3], to[3];
    int color;
};

// The temporary vectors drawn since the last reset.
inline std::vector<Vector> Vectors() {
    std::vector<Vector> out;
    for (const hxdb::TempVector& t : hxdb::Vectors().history)
        out.push_back({{t.from[0], t.from[1], t.from[2]}, {t.to[0], t.to[1], t.to[2]}, t.color});
    return out;
}

// The scratch folder of this test program (one per process, so that programs run side by side
// do not overwrite each other's files), removed when the program ends.
struct ScratchFolder {
    std::filesystem::path dir =
        std::filesystem::path(HX_BINARY_DIR) / ("dialog_tests_tmp_" + std::to_string(::getpid()));
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

// Writes a scratch file below the build folder; returns its path.
inline std::string WriteTemp(const std::string& name, const std::string& text) {
    static const ScratchFolder folder;
    const std::filesystem::path& dir = folder.dir;
    std::filesystem::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary) << text;
    return (dir / name).string();
}

}  // namespace dialogtest
