// The triangle grid's display: "C:TGRD" / "OMI_TGRD" build the surface's tgrd when it has
// none and draw it through DisplayTin, with the tgrd current for the drawing and the
// surface current again afterwards.
#include "host/hst.h"
#include "ormesa/args.h"
#include "ormesa/drawmode.h"
#include "ormesa/prompts.h"
#include "ormesa/surface.h"
#include "ormesa/surface_select.h"
#include "ormesa/tgrd.h"
#include "ormesa/tin_display.h"

namespace {

void MakeRecordCurrent(SurfaceRecord* record) {
    CurrentSurface = record;
    ReleaseMinNeighbourTable();
}

// The tgrd of the current surface, built when the surface has none; null when none results.
SurfaceRecord* TgrdOfCurrent() {
    if (!(CurrentSurface->Flags & SURF_HAS_TGRD)) BuildTgrd();
    return CurrentSurface->Flags & SURF_HAS_TGRD ? CurrentSurface->Tgrd : nullptr;
}

// Draws the tgrd of `surface` with the given texts, then makes the surface current again.
void DisplayTgrd(SurfaceRecord* surface, SurfaceRecord* tgrd, char* style, char* edgeOption) {
    MakeRecordCurrent(tgrd);
    DisplayTin(style, edgeOption);
    MakeRecordCurrent(surface);
}

}  // namespace

OM_EXPORT int a_tgrd(void) {
    hst_retnil();
    const hst_resbuf* arg = hst_getargs();
    if (ArgShort(arg, &DrawMode) != 0) return RTERROR;
    char style[TinStyleSize], edgeOption[TinEdgeOptionSize];
    arg = arg->rbnext;
    if (ArgString(arg, style, sizeof style) != 0) return RTERROR;
    arg = arg->rbnext;
    if (ArgString(arg, edgeOption, sizeof edgeOption) != 0) return RTERROR;
    arg = arg->rbnext;
    char name[kSurfaceReplySize];  // a long name is refused by the lookup, never cut to another one
    if (arg && ArgString(arg, name, sizeof name) == 0 && ResolveSurface(name, 0) != 0) return RTERROR;
    SurfaceRecord* surface = CurrentSurface;
    SurfaceRecord* tgrd = TgrdOfCurrent();
    if (!tgrd) return RTNORM;
    DisplayTgrd(surface, tgrd, style, edgeOption);
    return hst_retvoid();
}

OM_EXPORT int u_tgrd(void) {
    if (ResolveSurface(nullptr, 1) != 0) return RTERROR;
    if (AskDrawMode() == RTCAN) return RTCAN;
    SurfaceRecord* surface = CurrentSurface;
    SurfaceRecord* tgrd = TgrdOfCurrent();
    if (!tgrd) return RTNORM;
    char style[TinStyleSize], edgeOption[PromptReplySize];
    MakeRecordCurrent(tgrd);  // the edge question looks at the tgrd's breaklines
    const int asked = AskTinDisplayStyle(false, style, edgeOption);
    MakeRecordCurrent(surface);
    if (asked != 0) return RTCAN;
    TinDisplay.TinDisplayInteractive = 1;
    DisplayTgrd(surface, tgrd, style, edgeOption);
    TinDisplay.TinDisplayInteractive = 0;
    return RTNORM;
}
