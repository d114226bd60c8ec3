// "OMI_ISURF": the intersection lines of two surfaces, the level 0 of their difference.
//
// The difference is made in the working surface "." while its own contents wait in a copy;
// an operand that is "." itself is read from that copy. The contour driver traces the level
// 0 with the contour range narrowed to it.
#include "ormesa/intersect_surface.h"

#include "host/hst.h"
#include "ormesa/args.h"
#include "ormesa/contours.h"
#include "ormesa/drawmode.h"
#include "ormesa/messages.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/surface_ops.h"
#include "ormesa/surface_select.h"

IntersectOperands IntSurfaceOperands;

namespace {

constexpr int MsgNoModel = 31;  // "%s": the operand's name
constexpr int OpSubtract = 2, KindOneOrTwo = 3;
constexpr size_t NameSize = 32;  // surface names hold at most 31 characters

bool HasModel(const SurfaceRecord* s) { return s->TinRunEnds || s->Grid; }

const char* NameOf(const SurfaceRecord* s) { return s->Name ? s->Name : "."; }

// Contours the level 0 of the current surface only.
void ContourLevelZero() {
    const uint8_t saveRange = usecntrg;
    const double saveMin = mincont, saveMax = maxcont;
    usecntrg = 1;
    mincont = maxcont = 0.0;
    ContourSurface();
    usecntrg = saveRange;
    mincont = saveMin;
    maxcont = saveMax;
}

// The current surface made `s` with its derived caches released.
void MakeCurrent(SurfaceRecord* s) {
    CurrentSurface = s;
    if (ReleaseSurfaceCaches) ReleaseSurfaceCaches();
}

}  // namespace

int IntSurface() {
    SurfaceRecord* a = IntSurfaceOperands.a;
    SurfaceRecord* b = IntSurfaceOperands.b;
    const bool aOk = HasModel(a), bOk = HasModel(b);
    if (!aOk) PrintMsg(MsgNoModel, NameOf(a));
    if (!bOk) PrintMsg(MsgNoModel, NameOf(b));
    if (!aOk || !bOk) return 1;
    // "." waits in a copy; the list stays linked through it.
    SurfaceRecord saved = WorkingSurface;
    WorkingSurface = SurfaceRecord{};
    WorkingSurface.Next = saved.Next;
    if (a == &WorkingSurface) a = &saved;
    if (b == &WorkingSurface) b = &saved;
    MakeCurrent(&WorkingSurface);
    const uint8_t saveMaxsop = maxsop;
    maxsop = 1;
    ApplySurfaceOp(OpSubtract, KindOneOrTwo, a, b, 0, 0.0);
    maxsop = saveMaxsop;
    MakeCurrent(&WorkingSurface);
    if (WorkingSurface.PointCount != 0 || WorkingSurface.Grid || WorkingSurface.Tgrd) ContourLevelZero();
    FreeSurfaceData(&WorkingSurface);
    WorkingSurface = saved;
    saved = SurfaceRecord{};
    MakeCurrent(&WorkingSurface);
    return 0;
}

OM_EXPORT int u_IntSurface(void) { return RTNORM; }

OM_EXPORT int a_IntSurface(void) {
    IntSurfaceOperands = IntersectOperands{};
    hst_retnil();
    const hst_resbuf* node = hst_getargs();
    if (ArgShort(node, &DrawMode) != 0) return RTNORM;
    const SurfaceRecord* const current = CurrentSurface;
    SurfaceRecord** operands[2] = {&IntSurfaceOperands.a, &IntSurfaceOperands.b};
    int status = RTNORM;
    for (SurfaceRecord** operand : operands) {
        node = node ? node->rbnext : nullptr;
        char name[NameSize] = "";
        if (ArgString(node, name, sizeof name) != 0) break;
        status = ResolveSurface(name, 0);
        if (status != 0) break;
        *operand = CurrentSurface;
    }
    if (IntSurfaceOperands.b && IntSurface() == 0) hst_retvoid();
    ResolveSurface(current->Name ? current->Name : ".", 0);
    return status == 0 ? RTNORM : status;
}
