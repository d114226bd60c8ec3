// Multi-column point files: any text converted to a surface file beside it and loaded (the
// existing-file questions answered yes). Seeds: the ASCII export of a surface.
#include "fuzz_addin.h"
#include "ormesa/ascii_export.h"

OM_EXPORT int u_ascii_load(void);

void Seeds(const std::string& folder) {
    fuzz::LatticeSurface(10);
    ExportSurfaceAscii(0, (folder + "/lattice.txt").c_str());
}

HX_FUZZ_START(fuzz::StartAddin())

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hxtest::Host::Feed({fuzz::Input(data, size, "columns.txt"), "Y", "Y", "Y"});
    u_ascii_load();
    fuzz::EndRun();
    return 0;
}
