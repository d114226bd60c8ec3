// Colour-map files (.cls): any file loaded; every add-on colour must stay a host colour.
// Seeds: maps in the file's form, a whole one and a short one (the system writes none).
#include <algorithm>

#include "fuzz_addin.h"
#include "ormesa/color_map.h"

void Seeds(const std::string& folder) {
    std::string reversed;
    for (int k = ColorCount; k >= 1; --k) reversed += std::to_string(k) + (k % 16 ? " " : "\r\n");
    fuzz::WriteText(folder + "/reversed.cls", reversed);
    fuzz::WriteText(folder + "/short.cls", "1 2 3\n250\n0 7\n");
}

HX_FUZZ_START(fuzz::StartAddin())

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::snprintf(cmapfile, sizeof cmapfile, "%s", fuzz::Input(data, size, "in.cls").c_str());
    std::fill(std::begin(ColorRemap), std::end(ColorRemap), 0);
    LoadColorMap();
    for (int k = 0; k < ColorCount; ++k)
        if (ColorRemap[k] == 0) std::abort();
    fuzz::EndRun();
    return 0;
}
