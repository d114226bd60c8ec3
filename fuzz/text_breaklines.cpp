// Text breakline files (OMBL): the runs of any text read as breaklines into a surface of
// survey points, and the breakline TIN built. Seeds: the breakline export of a surface.
#include "fuzz_addin.h"
#include "ormesa/ascii_export.h"
#include "ormesa/text_points.h"

namespace {

// Two breaklines across the lattice: along its second row and up its third column.
void AddBreaklines(SurfaceRecord& s, uint32_t n) {
    s.Breaks = 2;
    s.BreakVertexCount = 2 * n;
    s.BreakStarts = static_cast<uint32_t*>(std::malloc(2 * sizeof(uint32_t)));
    s.BreakVertices = static_cast<uint32_t*>(std::malloc(2 * n * sizeof(uint32_t)));
    s.BreakStarts[0] = 0, s.BreakStarts[1] = n;
    for (uint32_t k = 0; k < n; ++k) {
        s.BreakVertices[k] = n + k;
        s.BreakVertices[n + k] = 2 + k * n;
    }
}

}  // namespace

void Seeds(const std::string& folder) {
    fuzz::LatticeSurface(8);
    AddBreaklines(WorkingSurface, 8);
    ExportSurfaceAscii(1, (folder + "/breaklines.dat").c_str());
}

HX_FUZZ_START(fuzz::StartAddin())

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::LatticeSurface(6);
    std::snprintf(fname, sizeof fname, "%s", fuzz::Input(data, size, "breaks.om").c_str());
    ReadOmFile(1);
    fuzz::EndRun();
    return 0;
}
