// Options files: any file read over the defaults, written again and the written file read
// back. Seeds: the options file the add-on writes.
#include "fuzz_addin.h"
#include "ormesa/options_file.h"

void Seeds(const std::string& folder) { WriteOptionsFile((folder + "/defaults.ocf").c_str()); }

HX_FUZZ_START(fuzz::StartAddin())

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ResetOptions();
    if (ReadOptionsFile(fuzz::Input(data, size, "in.ocf").c_str()) == 0) {
        const std::string out = fuzz::Scratch("out.ocf");
        if (WriteOptionsFile(out.c_str()) == 0) ReadOptionsFile(out.c_str());
    }
    ResetOptions();
    fuzz::EndRun();
    return 0;
}
