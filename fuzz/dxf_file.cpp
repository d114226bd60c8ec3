// DXF files: any file loaded by the host's reader and, when it loads, imported through the
// module (its repairs) and exported again. Seeds: DXF files the module writes of a drawing of
// several entity kinds; the sample DXF files.
#include <cstdio>

#include "dxfport.h"
#include "fuzz_common.h"
#include "host/hst.h"
#include "hxad_test.h"
#include "hxlibs/hxdbase.h"
#include "hxlibs/hxwin.h"
#include "hxlibs/zndxf.h"

namespace {

// Takes over the list: it is released once the entity is made, so callers pass a freshly built one
// and keep no pointer to it.
void Make(hst_resbuf* list) {
    hst_entmake(list);
    hst_relrb(list);
}

}  // namespace

void Seeds(const std::string& folder) {
    double p[][3] = {{1, 2, 0}, {4, 6, 0}, {7, 1, 3}, {2, 2, 0}, {0, 5, 0}};
    Make(hst_buildlist(RTDXF0, "LINE", 8, "ROAD", 10, p[0], 11, p[1], 0));
    Make(hst_buildlist(RTDXF0, "POINT", 8, "PTS", 10, p[2], 0));
    Make(hst_buildlist(RTDXF0, "CIRCLE", 10, p[3], 40, 2.5, 62, 1, 0));
    Make(hst_buildlist(RTDXF0, "ARC", 10, p[3], 40, 1.25, 50, 0.0, 51, 90.0, 0));
    Make(hst_buildlist(RTDXF0, "TEXT", 8, "TXT", 10, p[4], 40, 0.5, 1, "Level 12.5", 0));
    // The fourth corner repeats the third, which is how DXF stores a triangle.
    Make(hst_buildlist(RTDXF0, "3DFACE", 10, p[0], 11, p[1], 12, p[2], 13, p[2], 0));
    Make(hst_buildlist(RTDXF0, "POLYLINE", 8, "CONTOUR", 70, 8, 0));
    // Flag 32 marks vertices of a 3D polyline, matching the 8 in the header above; SEQEND must
    // follow the last one to close the sequence.
    for (int i = 0; i < 3; ++i) Make(hst_buildlist(RTDXF0, "VERTEX", 8, "CONTOUR", 10, p[i], 70, 32, 0));
    Make(hst_buildlist(RTDXF0, "SEQEND", 0));
    DxfOutProc(HXWI_GetGlobalData(), (folder + "/drawing.dxf").c_str(), 0);
}

// The inner parentheses keep the comma expression one macro argument; its value is true whatever
// the reset does.
HX_FUZZ_START((hxtest::Host::Reset(), true))

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::Input(data, size, "in.dxf");
    std::FILE* f = std::fopen(path.c_str(), "rb");
    const int16_t slot = HXDB_CreateDbase();
    if (!f || slot < 0) std::abort();
    DxfLoadParams params{};
    const int16_t loaded = zn_dxfi_load_dxf_file(f, HXDB_GetDbaseArea(slot), &params);
    std::fclose(f);
    // Released whether or not the load succeeded; the import below gets the path and a slot of its
    // own.
    HXDB_DestroyDbase(slot);
    if (loaded == 0) {
        HostContext* ctx = HXWI_GetGlobalData();
        const int16_t previous = ctx->current;
        hxtest::Host::Feed({"n"});
        if (DxfInProc(ctx, path.c_str(), 0) == 0) {
            // Must precede the destroy, since the export writes the drawing that ctx->current
            // selects.
            DxfOutProc(ctx, fuzz::Scratch("out.dxf").c_str(), 0);
            HXDB_DestroyDbase(ctx->current);
        }
        // Also runs after a failed import, so the next input doesn't start on a destroyed slot.
        ctx->current = previous;
    }
    hxtest::Host::Reset();
    return 0;
}
