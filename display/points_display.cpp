// The points and breaklines displays: "C:PNTS" / "OMI_PNTS" draw a surface's points,
// "C:BREAKS" / "OMI_BREAKS" its breaklines, in the current DrawMode. Both pairs share the
// command pattern: the LISP form reads (draw-mode [surface-name]), the command form prompts
// for the surface and the draw mode, and one worker draws.
#include "ormesa/points_display.h"

#include <cstdlib>
#include <string>

#include "host/hst.h"
#include "ormesa/args.h"
#include "ormesa/boundary.h"
#include "ormesa/breaks.h"
#include "ormesa/dialogs.h"
#include "ormesa/drawmode.h"
#include "ormesa/messages.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/surface_select.h"

namespace {

constexpr int MsgNoPoints = 16, MsgNoBreaklines = 85;
constexpr int BreakPollEvery = 16;  // points drawn between two polls of the user break

// Makes one entity of a list built by hst_buildlist (released here); false when refused.
bool Make(hst_resbuf* list) {
    const bool made = list && hst_entmake(list) == RTNORM;
    hst_relrb(list);
    return made;
}

const double* PointOf(const SurfaceRecord* s, uint32_t index) { return s->Points + 3 * static_cast<size_t>(index); }

// One breakline as a POLYLINE with its vertices; false (after its message, the pending
// polyline abandoned) when an entity is refused.
bool MakeBreakline(const SurfaceRecord* s, uint32_t first, uint32_t last, const char* layer) {
    if (!Make(hst_buildlist(RTDXF0, "POLYLINE", 8, layer, 66, 1, 70, 8, 0))) {
        hst_printf("\nError creating entity in breaks()");
        return false;
    }
    for (uint32_t k = first; k < last; ++k) {
        if (!Make(hst_buildlist(RTDXF0, "VERTEX", 10, PointOf(s, s->BreakVertices[k]), 8, layer, 70, 32, 0))) {
            hst_printf("\nError creating vertex in breaks()");
            hst_entmake(nullptr);
            return false;
        }
    }
    if (!Make(hst_buildlist(RTDXF0, "SEQEND", 0))) {
        hst_printf("\nError creating seqend in breaks()");
        hst_entmake(nullptr);
        return false;
    }
    return true;
}

// The emptiness tests: true when there is nothing to draw, after the report; *status gets
// the status the command answers then.
bool NoPoints(int* status) {
    if (CurrentSurface->PCount != 0) return false;
    PrintMsg(MsgNoPoints);
    *status = RTNORM;
    return true;
}

bool NoBreaklines(int* status) {
    if (CurrentSurface->Breaks != 0) return false;
    *status = hst_prompt(GetMsg(MsgNoBreaklines));
    return true;
}

// The LISP form: (draw-mode [surface-name]); answers nothing.
int LispDisplay(bool (*empty)(int*), int (*worker)()) {
    hst_retnil();
    const hst_resbuf* arg = hst_getargs();
    if (ArgShort(arg, &DrawMode) != 0) return RTERROR;
    arg = arg->rbnext;
    char name[kSurfaceReplySize];  // a long name is refused by the lookup, never cut to another one
    if (arg && ArgString(arg, name, sizeof name) == 0 && ResolveSurface(name, 0) != 0) return RTERROR;
    int status = RTNORM;
    if (empty(&status)) return status;
    worker();
    return hst_retvoid();
}

// The command form: prompts for the surface and the draw mode.
int CommandDisplay(bool (*empty)(int*), int (*worker)()) {
    if (ResolveSurface(nullptr, 1) != 0) return RTERROR;
    int status = RTNORM;
    if (empty(&status)) return status;
    if (AskDrawMode() == RTCAN) return RTCAN;
    return worker();
}

}  // namespace

void DrawPoint(const double* point) {
    if (ActiveBoundary.BoundaryClip && !PointInBoundary(point)) return;
    if (DrawMode == DRAW_ENTITIES)
        Make(hst_buildlist(RTDXF0, "POINT", 10, point, 0));
    else if (DrawMode == DRAW_VECTORS)
        hst_grdraw(point, point, std::abs(showcolor), showhi);
}

int DrawPoints() {
    const SurfaceRecord* s = CurrentSurface;
    DrawingVariableGuard guard;
    LayerScope layer(DrawMode == DRAW_ENTITIES ? s->Layer : nullptr);
    for (uint32_t i = 0; i < s->PCount; ++i) {
        const bool stop = i % BreakPollEvery == 0 && hst_usrbrk();
        DrawPoint(PointOf(s, i));
        if (stop) break;
    }
    return RTNORM;
}

int DrawBreaklines() {
    const SurfaceRecord* s = CurrentSurface;
    const std::string layer = CurrentLayerName();
    if (DrawMode == DRAW_VECTORS) {
        for (uint32_t b = 0; b < s->Breaks; ++b) {
            uint32_t first = 0, last = 0;
            BreakRange(s->BreakStarts, s->Breaks, s->BreakVertexCount, b, &first, &last);
            for (uint32_t k = first; k + 1 < last; ++k)
                hst_grdraw(PointOf(s, s->BreakVertices[k]), PointOf(s, s->BreakVertices[k + 1]), showcolor, showhi);
        }
        return RTNORM;
    }
    if (DrawMode != DRAW_ENTITIES) return RTNORM;
    DrawingVariableGuard guard;
    for (uint32_t b = 0; b < s->Breaks; ++b) {
        uint32_t first = 0, last = 0;
        BreakRange(s->BreakStarts, s->Breaks, s->BreakVertexCount, b, &first, &last);
        if (!MakeBreakline(s, first, last, layer.c_str())) return RTERROR;
    }
    return RTNORM;
}

OM_EXPORT int u_points(void) { return CommandDisplay(NoPoints, DrawPoints); }
OM_EXPORT int a_points(void) { return LispDisplay(NoPoints, DrawPoints); }
OM_EXPORT int u_breaks(void) { return CommandDisplay(NoBreaklines, DrawBreaklines); }
OM_EXPORT int a_breaks(void) { return LispDisplay(NoBreaklines, DrawBreaklines); }
