// What the daylight tools (intersecting slope, apply section) set up once per run: the
// step of their daylight search and the elevation source they query.
#pragma once
#include <cstdint>

#include "ormesa/alignment.h"
#include "ormesa/surface.h"

// The step from the option `intstep`, else half the current surface's grid cell (with
// `smallerCell` the smaller of its x and y sizes, else the x size), else from the extent of
// the option `window` (mode 1) or of the surface's points and the TIN point count times
// `cellfac` within [`cellmin`, `cellmax`]. Never below `floor` nor 2.6e-12. Message 704
// shows it; 0 after message 145 when there is no positive extent to derive it from.
double DaylightStep(bool smallerCell, double floor);

// The elevation source of a run: the TIN (`drbase` 0), else the tgrd's TIN made current
// (linear, `dorder` 0), else the grid (`drbase` 1); everything is put back when the run
// ends.
class ElevationSource {
public:
    ElevationSource();
    ~ElevationSource();
    ElevationSource(const ElevationSource&) = delete;
    ElevationSource& operator=(const ElevationSource&) = delete;

private:
    SurfaceRecord* surface_;
    int16_t drbase_, dorder_;
};

// The alignment point, unit direction and left plan normal at a station of a piece.
struct StationPoint {
    double p[3], dir[3], n[3];
};
inline StationPoint At(const AlignmentRecord* piece, double station) {
    StationPoint s;
    PointAtStation(piece, station, s.p, s.dir, s.n);
    return s;
}
