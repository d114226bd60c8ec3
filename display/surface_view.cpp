// The zoom onto the current surface (see surface_view.h).
#include "ormesa/surface_view.h"

#include <algorithm>

#include "host/hst.h"
#include "ormesa/drawmode.h"
#include "ormesa/surface.h"

namespace {

constexpr double kLeastMargin = 10;

// The extents the zoom frames, or null.
const double* ZoomExtents(const SurfaceRecord* s) {
    if (s->Points && s->PCount) return s->Pextents;
    if (s->Tgrd) return s->Tgrd->Gextents;
    if (s->Grid) return s->Gextents;
    return nullptr;
}

}  // namespace

int ZoomToSurface() {
    DrawingVariableGuard guard;
    const double* e = CurrentSurface ? ZoomExtents(CurrentSurface) : nullptr;
    if (!e) return hst_command(RTSTR, ".ZOOM", RTSTR, "e", 0);
    const double margin = std::max(0.1 * (e[3] - e[0]), kLeastMargin);
    double low[3], high[3];
    for (int k = 0; k < 3; ++k) {
        low[k] = e[k] - margin;
        high[k] = e[k + 3] + margin;
    }
    return hst_command(RTSTR, ".ZOOM", RTSTR, "W", RT3DPOINT, low, RT3DPOINT, high, 0);
}
