// Shape fonts: any bytes parsed as a font source or compiled font. Seeds: the sample fonts
// (the system writes none).
#include <cstdlib>

#include "dwgkit.h"
#include "font.h"
#include "fuzz_common.h"

void Seeds(const std::string&) {}

HX_FUZZ_START(true)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DwgFont* font = static_cast<DwgFont*>(std::calloc(1, sizeof(DwgFont)));
    if (!font) return 0;
    dwg_parsefont(data, size, font);
    dwg_freefonts(font);
    return 0;
}
