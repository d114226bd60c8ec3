// Surface files (.omb): any file read, saved again and the saved file read back (what was
// read must save, and what was saved must read). Seeds: surface files the add-on writes, in
// both byte orders.
#include "fuzz_addin.h"
#include "ormesa/omb_file.h"

void Seeds(const std::string& folder) {
    fuzz::LatticeSurface(7);
    SaveOmbFileInOrder("*", (folder + "/lattice.omb").c_str(), 0, false);
    SaveOmbFileInOrder("*", (folder + "/lattice_big_endian.omb").c_str(), 0, true);
}

HX_FUZZ_START(fuzz::StartAddin())

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string in = fuzz::Input(data, size, "in.omb"), out = fuzz::Scratch("out.omb");
    if (ReadOmbFile(in.c_str(), 0) > 0) {
        if (SaveOmbFile("*", out.c_str(), 0) != 0) std::abort();
        FreeAllSurfaces();
        if (ReadOmbFile(out.c_str(), 0) < 0) std::abort();
    }
    fuzz::EndRun();
    return 0;
}
