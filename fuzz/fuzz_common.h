// What the fuzz targets share: the input written to a scratch file of the process (the
// readers read files) and the writing of seed files made by the system itself.
//
// Each target defines Seeds(folder): when the environment names a folder in HX_FUZZ_SEEDS,
// the target writes the files the system makes for its reader there and exits, so that the
// test script can build the seed corpus from them (and from the sample files) at run time.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>


namespace fuzz {

// A file of this process in the temporary folder, named after `name`.
inline std::string Scratch(const std::string& name) {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/hxfuzz_" + std::to_string(::getpid()) + "_" + name;
}

// Writes the input to the scratch file `name`; its path.
inline std::string Input(const uint8_t* data, size_t size, const std::string& name) {
    const std::string path = Scratch(name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Calls seeds(folder) and exits when HX_FUZZ_SEEDS names a folder.
inline void SeedsIfAsked(void (*seeds)(const std::string& folder)) {
    const char* folder = std::getenv("HX_FUZZ_SEEDS");
    if (!folder || !*folder) return;
    seeds(folder);
    std::exit(0);
}

}  // namespace fuzz

// The target's seed writer, called by its LLVMFuzzerInitialize.
void Seeds(const std::string& folder);

// Every target starts the same way: `ready` (an expression) prepares what its reader
// needs, then the seeds are written when they are asked for.
#define HX_FUZZ_START(ready)                             \
    extern "C" int LLVMFuzzerInitialize(int*, char***) { \
        if (!(ready)) std::abort();                      \
        fuzz::SeedsIfAsked(Seeds);                       \
        return 0;                                        \
    }
