// What the targets of the add-on's readers share: the stand-in host reset with the add-on's
// messages loaded (every reader reports through them), and a surface made by the system for
// the seeds of its file writers.
#pragma once
#include <cstdlib>
#include <cstring>

#include "fuzz_common.h"
#include "hxad_test.h"
#include "ormesa/messages.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/tin.h"

namespace fuzz {

inline bool StartAddin() {
    hxtest::Host::Reset();
    ResetOptions();
    return LoadMessageFile(HX_BINARY_DIR "/out/msgfile.olb") == 1;
}

// The state a reader may leave: every surface freed, the working surface current, the host's
// answers and transcript cleared.
inline void EndRun() {
    FreeAllSurfaces();
    CurrentSurface = &WorkingSurface;
    hxtest::Host::Reset();
}

// The working surface, current: an n x n lattice of survey points (a little off the grid,
// so the TIN has no ties) with its TIN.
inline void LatticeSurface(uint32_t n) {
    SurfaceRecord& s = WorkingSurface;
    FreeSurfaceData(&s);
    s.Points = static_cast<double*>(std::malloc(24 * n * n));
    for (uint32_t k = 0; k < n * n; ++k) {
        s.Points[3 * k] = 1000.0 + k % n * 2.5 + (k % 7) * 0.01;
        s.Points[3 * k + 1] = 2000.0 + k / n * 2.5 + (k % 5) * 0.01;
        s.Points[3 * k + 2] = 50.0 + (k * 37 % 101) / 4.0;
    }
    s.PointCount = s.PCount = n * n;
    UpdateSurfaceExtents(&s);
    CurrentSurface = &s;
    BuildTin();
}

}  // namespace fuzz
