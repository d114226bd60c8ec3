// The zero-crossing diagnostic: shows, triangle after triangle of the current surface's TIN,
// how the cut and fill kernel splits a triangle at z = 0. Each triangle is drawn in colour 1
// (as temporary vectors and as a 3D polyline) and announced by an alert, then its pieces in
// the colours 2, 3 and 4. The walk ends at the first triangle that does not cross zero.
//
// A developer's tool: the export has no row in the command table, so neither a typed command
// nor a LISP function reaches it.
#include "host/hst.h"
#include "ormesa/cutfill.h"
#include "ormesa/export.h"
#include "ormesa/surface.h"
#include "ormesa/tin.h"
#include "ormesa/volumes.h"

namespace {

const char* const PieceAlerts[3] = {"first sub-triangle", "second sub-triangle", "third sub-triangle"};

// The triangle's edges as temporary vectors and as a closed 3D polyline, in `colour`.
void ShowTriangle(const double* p0, const double* p1, const double* p2, int colour, const char* alert) {
    hst_grdraw(p0, p1, colour, 0);
    hst_grdraw(p1, p2, colour, 0);
    hst_grdraw(p2, p0, colour, 0);
    hst_command(RTSTR, ".COLOR", RTSHORT, colour, RTNONE);
    hst_command(RTSTR, ".POLY3D", RT3DPOINT, p0, RT3DPOINT, p1, RT3DPOINT, p2, RT3DPOINT, p0, RTSTR, "", RTNONE);
    hst_alert(alert);
}

}  // namespace

OM_EXPORT int test_zero_cross(void) {
    const SurfaceRecord* s = CurrentSurface;
    if (!s || !s->Points || !s->TinRunEnds || !s->TinNeighbours) return RTNORM;
    const TinView tin{s->TinRunEnds, s->TinNeighbours, s->PCount};
    for (uint32_t i = 1; i < s->PCount; ++i)
        for (uint32_t k = tin.RunBegin(i); k + 1 < tin.RunEnd(i); ++k) {
            const double* pi = s->Points + 3 * size_t(i);
            const double* pa = s->Points + 3 * size_t(tin.Entry(k));
            const double* pb = s->Points + 3 * size_t(tin.Entry(k + 1));
            ShowTriangle(pi, pa, pb, 1, "original triangle");
            double pieces[3][3][3];
            const int n = SplitAtZero(pi, pa, pb, pieces);
            if (n == 0) return RTNORM;
            for (int p = 0; p < n; ++p)
                ShowTriangle(pieces[p][0], pieces[p][1], pieces[p][2], 2 + p, PieceAlerts[p]);
        }
    return RTNORM;
}
