// Elevation tracking ("C:TRACKZ"): the current surface's elevation under the cursor on the
// status line while the cursor moves, until a pick, a key or a break; rounded to the snap
// spacing while snapping is on. Outside plan view a temporary marker joins the cursor and the
// surface point, drawn in XOR ink so that drawing it again takes it off.
#include <cmath>
#include <string>

#include "host/hst.h"
#include "ormesa/elevation.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/surface_select.h"
#include "ormesa/tracking.h"
#include "ormesa/tgrd.h"

namespace {

constexpr int MsgElevation = 62;  // "%s" the elevation, or message 63
constexpr int MsgOffSurface = 63;
constexpr int kCursorMoved = 5;
constexpr int kXorInk = -1;

// The host settings read at the start.
struct TrackingView {
    double snap = 0;      // the snap spacing, 0 when snapping is off
    bool marker = false;  // the view is not straight down
};

TrackingView ReadView() {
    TrackingView v;
    hst_resbuf value{};
    const bool snapOn = hst_getvar("SNAPMODE", &value) == RTNORM && value.restype == RTSHORT && value.resval.rint != 0;
    if (snapOn && hst_getvar("SNAPUNIT", &value) == RTNORM && (value.restype == RTPOINT || value.restype == RT3DPOINT))
        v.snap = std::fmin(value.resval.rpoint[0], value.resval.rpoint[1]);
    if (hst_getvar("VIEWDIR", &value) == RTNORM && (value.restype == RTPOINT || value.restype == RT3DPOINT))
        v.marker = value.resval.rpoint[0] != 0 || value.resval.rpoint[1] != 0;
    return v;
}

// The nearest multiple of the snap spacing, halves away from zero.
double Snapped(double z, double snap) { return std::round(z / snap) * snap; }

// A query method the current surface can answer, in place of `drbase`; false when it has no
// TIN, grid or tgrd.
bool ChooseTrackingSource() {
    const SurfaceRecord* s = CurrentSurface;
    const bool tin = s->TinRunEnds != nullptr, grid = s->Grid != nullptr, tgrd = s->Tgrd != nullptr;
    if (!tin && !grid && !tgrd) return false;
    if (drbase == 2 && !tgrd) drbase = tin ? 0 : 1;
    else if (drbase == 1 && !grid) drbase = tin ? 0 : 2;
    else if (drbase == 0 && !tin) drbase = tgrd ? 2 : 1;
    if (drbase == 2) TriangulateTgrd();
    return true;
}

// Reads input until a cursor movement; false at a break or the end of input.
bool NextMove(int* type, hst_resbuf* event) {
    while (!hst_usrbrk()) {
        if (hst_grread(1, 1, type, event) != RTNORM) return false;
        if (*type == kCursorMoved) return true;
    }
    return false;
}

// The tracking loop from the first movement on; the event type that ended it (0 for a break
// or the end of input).
int Track(const TrackingView& view) {
    int type = 0;
    hst_resbuf event{};
    if (!NextMove(&type, &event)) return 0;
    double p[3] = {NAN, NAN, NAN}, q[3] = {0, 0, 0};
    bool found = false;
    while (type == kCursorMoved) {
        const double* c = event.resval.rpoint;
        if (c[0] != p[0] || c[1] != p[1]) {
            if (found && view.marker) hst_grdraw(p, q, kXorInk, 0);
            for (int k = 0; k < 3; ++k) p[k] = q[k] = c[k];
            found = SurfaceZ(q);
            if (found && view.snap != 0) q[2] = Snapped(q[2], view.snap);
            if (found && view.marker) hst_grdraw(p, q, kXorInk, 0);
            hst_grtext(FormatMsg(MsgElevation, found ? RealToText(q[2]) : GetMsg(MsgOffSurface)).c_str());
        }
        if (hst_usrbrk() || hst_grread(1, 1, &type, &event) != RTNORM) type = 0;
    }
    if (found && view.marker) hst_grdraw(p, q, kXorInk, 0);
    return type;
}

}  // namespace

OM_EXPORT int trackz(void) {
    const TrackingView view = ReadView();
    if (ResolveSurface(nullptr, 1) != 0) return RTNORM;
    const int16_t savedBase = drbase;
    if (!ChooseTrackingSource()) {
        hst_alert("\nError. No TIN, GRID, or TGRD on that surface. Please TIN or GRID surface.");
        drbase = savedBase;
        return RTNORM;
    }
    // A pick or a key ends the tracking; the cursor movement that follows it is taken too.
    if (Track(view) != 0) {
        int type = 0;
        hst_resbuf event{};
        NextMove(&type, &event);
    }
    hst_grtext("");
    drbase = savedBase;
    return RTNORM;
}
