// Boundary files: any file read as the active boundary, then points tested against it.
// Seeds: the boundary file the add-on writes of a polygon with an arc.
#include "fuzz_addin.h"
#include "ormesa/boundary.h"

void Seeds(const std::string& folder) {
    const double polygon[][3] = {{0, 0, 0}, {40, 0, 0.5}, {40, 30, 0}, {10, 35, -0.25}, {0, 20, 0}};
    for (const auto& v : polygon) AppendBoundaryVertex(v[0], v[1], v[2]);
    hxtest::Host::Feed({folder + "/polygon.bnd"});
    WriteBoundaryFile(0);
    ResetActiveBoundary();
}

HX_FUZZ_START(fuzz::StartAddin())

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hxtest::Host::Feed({fuzz::Input(data, size, "in.bnd")});
    if (ReadBoundaryFile(0) == 0) {
        const BoundaryPolygonRecord& poly = ActiveBoundary.BoundaryPolygon;
        for (int32_t k = 0; k < poly.Count; ++k) {
            const double* v = poly.Vertices + 3 * k;
            const double p[3] = {v[0] + 0.25, v[1] - 0.25, 0};
            PointInBoundary(p);
        }
    }
    ResetActiveBoundary();
    fuzz::EndRun();
    return 0;
}
