// The step and the elevation source of the daylight tools.
#include "ormesa/daylight_run.h"

#include <cmath>

#include "ormesa/drawmode.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"

namespace {

// Derives a step from the intstep setting, the grid cell or the point density, and lets an
// ElevationSource switch the surface globals for its lifetime: the triangulation is preferred,
// then the grid in Tgrd.
enum : int {
    MsgNoExtent = 145,
    MsgStep = 704,  // "%s": the step
};

constexpr double MinimumStep = 2.6e-12;

void SurfaceChanged() {
    if (ReleaseSurfaceCaches) ReleaseSurfaceCaches();
}

}  // namespace

double DaylightStep(bool smallerCell, double floor) {
    const SurfaceRecord* s = CurrentSurface;
    double step = intstep;
    if (step == 0 && s->Grid && s->CSize[0] != 0) {
        step = s->CSize[0] / 2;
        if (smallerCell && s->CSize[1] != 0 && s->CSize[1] < s->CSize[0]) step = s->CSize[1] / 2;
    } else if (step == 0) {
        double w = s->Pextents[3] - s->Pextents[0], h = s->Pextents[4] - s->Pextents[1];
        if (window.mode == 1) {
            w = window.corner[2][0] - window.corner[0][0];
            h = window.corner[2][1] - window.corner[0][1];
        }
        if (!(w > 0) || !(h > 0)) {
            PrintMsg(MsgNoExtent);
            return 0;
        }
        double cells = s->PCount * cellfac;
        if (cells < cellmin) cells = cellmin;
        if (cells > cellmax) cells = cellmax;
        // Half the side of a square cell: 1000 x 400 with 4000 cells gives an area of 100, a side
        // of 10 and a step of 5.
        step = std::sqrt(h / cells * w) / 2;
    }
    // Written as a negation so that a NaN also becomes the minimum.
    if (!(step >= MinimumStep)) step = MinimumStep;
    if (step < floor) step = floor;
    PrintMsg(MsgStep, RealToTextFixed(step));
    return step;
}

ElevationSource::ElevationSource() : surface_(CurrentSurface), drbase_(drbase), dorder_(dorder) {
    if (surface_->TinRunEnds) {
        drbase = 0;
    } else if (surface_->Tgrd) {
        CurrentSurface = surface_->Tgrd;
        SurfaceChanged();
        drbase = 0;
        dorder = 0;
    } else {
        drbase = 1;
    }
}

ElevationSource::~ElevationSource() {
    drbase = drbase_;
    dorder = dorder_;
    // The caches are released only if the constructor really switched surfaces.
    if (CurrentSurface != surface_) {
        CurrentSurface = surface_;
        SurfaceChanged();
    }
}
