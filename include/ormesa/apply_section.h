// The apply section: a road cross-section, drawn flat across the road (x across, y up, a base
// point on the alignment), swept along an alignment as one 3D polyline per section vertex,
// with the daylight lines where side slopes from the section's outer edges meet the current
// surface. An optional end section makes the shape change along the sweep; a range limits
// it. Drawn as entities, the survey POINTs under the built strip move to "OLD_DATA".
#pragma once
#include <cstdint>

#include "host/hst.h"
#include "ormesa/export.h"

// Bits of the worker's input flags.
enum : int {
    APSEC_END_SECTION = 1,  // an end section is given
    APSEC_END_POINT = 2,    // the range ends at a picked point
    APSEC_LENGTH = 4,       // the range has a typed length
    APSEC_STATION = 8,      // the range starts at a typed station (else at the start point)
};

// What the worker is given besides the flags and the selections.
struct ApplySectionInput {
    int flags = 0;
    double sectionBase[3] = {0, 0, 0};
    double endSectionBase[3] = {0, 0, 0};
    int slopeSet = 3;    // 1 down slopes, 2 up slopes, 3 both
    int side = 3;        // 0 none, 1 right, 2 left, 3 both
    int splineBits = 0;  // 1 slopes, 2 horizontal, 4 vertical offsets blend by BlendSpline
    double startPoint[3] = {0, 0, 0};
    double endPoint[3] = {0, 0, 0};
    double startStation = 0;
    double length = 0;
};

// Sweeps the section over every record of the alignment in the current DrawMode. 0 after a
// complete run, 1 when it stopped early (message printed where there is one).
int ApplySection(const ApplySectionInput& in, const hst_name section, int32_t sectionCount,
                 const hst_name alignment, int32_t alignmentCount, const hst_name endSection,
                 int32_t endSectionCount);

// Host command and LISP function.
OM_EXPORT int u_ApplySection(void);  // "C:APSEC"
// "OMI_APSEC": (section base alignment slopeset side spline drawmode [surface [endsection
// endbase] [start [length-or-end]]]) -> nil.
OM_EXPORT int a_ApplySection(void);
