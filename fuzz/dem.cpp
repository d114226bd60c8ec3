// DEM files: any file imported as a grid and as points (the first byte's lowest bit
// chooses). Seeds: the sample DEM files only (the system writes none).
#include "fuzz_addin.h"
#include "ormesa/dem.h"

void Seeds(const std::string&) {}

HX_FUZZ_START(fuzz::StartAddin())

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::snprintf(fname, sizeof fname, "%s", fuzz::Input(data, size, "in.dem").c_str());
    CurrentSurface = &WorkingSurface;
    ReadDemFile(size && (data[0] & 1) ? 0 : 1);
    fuzz::EndRun();
    return 0;
}
