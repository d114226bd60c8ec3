// Text point files (OML): the points of any text read into the working surface and
// triangulated. Seeds: the ASCII export of a surface.
#include "fuzz_addin.h"
#include "ormesa/ascii_export.h"
#include "ormesa/text_points.h"

void Seeds(const std::string& folder) {
    fuzz::LatticeSurface(12);
    ExportSurfaceAscii(0, (folder + "/lattice.dat").c_str());
}

HX_FUZZ_START(fuzz::StartAddin())

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::snprintf(fname, sizeof fname, "%s", fuzz::Input(data, size, "points.om").c_str());
    CurrentSurface = &WorkingSurface;
    ReadOmPoints();
    fuzz::EndRun();
    return 0;
}
