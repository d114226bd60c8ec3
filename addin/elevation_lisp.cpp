// The LISP function "SURFELEV" (also "OMI_SURFELEV"): the elevation of a surface at a plan
// position, (SURFELEV x y [name]), a real or nil.
#include "host/hst.h"
#include "ormesa/args.h"
#include "ormesa/elevation.h"
#include "ormesa/export.h"
#include "ormesa/messages.h"
#include "ormesa/surface.h"
#include "ormesa/surface_select.h"

namespace {

constexpr int MsgNoValues = 153;  // the surface has neither grid values nor points

}  // namespace

// The working surface, or the surface named by the third argument, becomes current and
// stays so. The name is read whole (a longer name than any surface may have cannot match
// a shorter one by truncation); an argument that is not a string is ignored.
OM_EXPORT int SurfaceElev(void) {
    hst_retnil();
    ResolveSurface(".", 0);
    const hst_resbuf* args = hst_getargs();
    double point[3] = {0, 0, 0};
    if (!ArgPlanPosition(args, point)) return RTNORM;
    const hst_resbuf* third = args->rbnext->rbnext;
    if (third && third->restype == RTSTR) {
        char name[kSurfaceReplySize];
        if (ArgString(third, name, sizeof name) == 0 && ResolveSurface(name, 0) != 0) return RTNORM;
    }
    const SurfaceRecord* s = CurrentSurface;
    if (!s->Grid && !s->Points) {
        PrintMsg(MsgNoValues);
        return RTNORM;
    }
    if (SurfaceZ(point)) hst_retreal(point[2]);
    return RTNORM;
}
