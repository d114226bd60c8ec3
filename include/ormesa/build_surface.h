// Design surfaces built from primitives instead of survey data: a plane (through three
// points, through a LINE and a point, through a LINE with a cross slope), a cone (apex and
// slope) and a surface of revolution (a profile turned about a vertical axis). The result
// always replaces the working surface "."; planes and the cone cover the build window of the
// option `extents`, cone and revolution turn through the rotation range.
//
// The profile of a revolution comes from entities picked in the drawing or from the
// standard section template (dialog "stdsection"), which turns up to eight straight segments
// of given lengths and slopes into BuildProfile.
#pragma once
#include <cstdint>

#include "host/hxdialog.h"
#include "ormesa/breaks.h"
#include "ormesa/export.h"

// Build types (option `bldtype`, the LISP argument).
enum : int {
    BUILD_PLANE_3P = 0,       // plane through three points
    BUILD_PLANE_LINE_PT = 1,  // plane through a LINE and a point
    BUILD_PLANE_LINE_SLOPE = 2,  // plane through a LINE, rising with a slope to its right
    BUILD_CONE = 3,
    BUILD_REVOLUTION = 4,
    BUILD_REVOLUTION_ALT = 5,  // the same build as 4
    BUILD_TYPE_COUNT = 6,
};

// State of the command kept between runs while the add-on is loaded.
struct BuildSurfaceState {
    int type = 0;                        // the type of the run
    double low[3] = {0, 0, 0};           // lower-left corner while the window is edited
    double high[3] = {0, 0, 0};          // upper-right corner
    double beginRotation = 0;            // degrees
    double endRotation = 360;            // degrees
    int sectionSegments = 1;             // segments of the standard section template, 1..8
    BreakRecord* profile = nullptr;      // the profile of the last revolution (x distance, y height)
};
extern BuildSurfaceState BuildState;

// Releases the profile and puts the state back to its values at load.
void ResetBuildSurface();

// Plane A x + B y + C z + D = 0 through three points: 0, or 24 when two points coincide
// (every coordinate of a difference within 1e-11), 25 when they are collinear. The
// coefficients are not normalised.
int PlaneThrough3Points(const double* p1, const double* p2, const double* p3, double* abcd);
// (A, B, C) = u x v, D = -(A, B, C) . point; 25 when |A|, |B| and |C| are all at most 1e-11.
int PlaneFromVectors(const double* point, const double* u, const double* v, double* abcd);

// The worker: builds BuildState.type into "." (asks at the command line for what it needs).
void BuildSurface();

// Rise over run of a slope typed in the current unit `slpunit` (read as a slope text of
// that unit); false when the text is refused.
bool SlopeFromUnits(const char* text, double* value);

// Runs the standard section template dialog; true when it ended with OK and filled
// BuildState.profile.
bool RunStdSectionDialog();

// Host command and LISP function.
OM_EXPORT int u_build(void);  // "C:OMBLD"
OM_EXPORT int a_build(void);  // "OMI_OMBLD": (type) -> void
