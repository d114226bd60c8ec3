// Drawings (R10, R12, R13): any file opened, its entities and block definitions walked,
// saved as R12 and the saved file opened again (what the library writes it must read).
// Seeds: drawings the library writes (R10 and R12 of a new drawing); the sample drawings.
#include <cstdlib>

#include "dwgkit.h"
#include "fuzz_common.h"

namespace {

// Touches every entity of a list: its type and its data.
long Walk(const DwgEntity* e) {
    long n = 0;
    for (; e; e = e->next) n += e->type + (e->data != nullptr);
    return n;
}

}  // namespace

void Seeds(const std::string& folder) {
    DwgDrawing* d = dwg_newdwg(nullptr);
    if (!d) return;
    dwg_savedwg((folder + "/new_r12.dwg").c_str(), d, 12);
    dwg_savedwg((folder + "/new_r10.dwg").c_str(), d, 10);
    dwg_freefilell(d);
}

HX_FUZZ_START(true)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int16_t status = 0;
    DwgDrawing* d = dwg_opendwg(fuzz::Input(data, size, "in.dwg").c_str(), &status);
    if (!d) return 0;
    volatile long touched = Walk(d->entities) + Walk(d->blockEntities);
    (void)touched;
    const std::string out = fuzz::Scratch("out.dwg");
    const bool saved = dwg_savedwg(out.c_str(), d, 12) == DWG_OK;
    dwg_freefilell(d);
    if (!saved) return 0;
    DwgDrawing* again = dwg_opendwg(out.c_str(), &status);
    if (!again) std::abort();  // a drawing the library wrote that it cannot read
    dwg_freefilell(again);
    return 0;
}
