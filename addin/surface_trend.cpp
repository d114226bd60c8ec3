// Trend and residual surfaces: the working surface "." becomes a grid-only surface holding
// the polynomial trend of a surface A ("Trend") or A's TIN grid less that trend, gridded
// again ("RESidual"). The gridding method is forced for each gridding step and put back at
// once; the subtraction is the surface arithmetic's "-" of the two grids' copies.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ormesa/drawmode.h"
#include "ormesa/grid.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/surface_ops.h"
#include "ormesa/surface_select.h"
#include "ormesa/trend.h"

namespace {

constexpr int MsgGriddingTrend = 333;
constexpr int MsgGriddingTin = 334;
constexpr int MsgSubtracting = 335;
constexpr int MsgResidualDesc = 336;  // "%s" the surface the residual is of
constexpr int MsgNoSuchSurface = 406;

constexpr int OpResidual = 118;
constexpr int OpTrend = 119;
constexpr int OpMinus = 2;
constexpr size_t TextSize = 132;

// Grids the working surface with `gmethod` set to `method` for the call only (announced by
// `message` with `verbose` on). True when it has a grid afterwards.
bool GridWith(int16_t method, int message) {
    if (verbose) PrintMsg(message);
    const int16_t saved = gmethod;
    gmethod = method;
    GridSurface();
    gmethod = saved;
    return WorkingSurface.Grid != nullptr;
}

// The working surface's contents become a deep copy of `a` without a name; it keeps its
// place at the head of the list. False when the copy fails (the working surface unchanged).
bool CopyIntoWorking(const SurfaceRecord* a) {
    if (a == &WorkingSurface) return true;
    SurfaceRecord copy{};
    if (!CopySurface(&copy, a, nullptr)) return false;
    copy.Next = WorkingSurface.Next;
    FreeSurfaceData(&WorkingSurface);
    WorkingSurface = copy;
    return true;
}

void FreeGridAndTgrd(SurfaceRecord* s) {
    std::free(s->Grid);
    s->Grid = nullptr;
    if (s->Tgrd) {
        FreeSurfaceData(s->Tgrd);
        std::free(s->Tgrd);
        s->Tgrd = nullptr;
    }
    s->Flags &= ~SURF_HAS_TGRD;
    ReleaseMinNeighbourTable();
}

// The working surface, made current, without the parts a new grid replaces.
void ClearForGridding() {
    ResolveSurface(".", 0);
    SurfaceRecord* w = &WorkingSurface;
    std::free(w->OldIndexMap);
    w->OldIndexMap = nullptr;
    std::free(w->Deriv);
    w->Deriv = nullptr;
    FreeGridAndTgrd(w);
}

// A deep copy of the working surface into `out` (zero-filled); false when it fails.
bool KeepCopy(SurfaceRecord* out) { return CopySurface(out, &WorkingSurface, nullptr) != 0; }

// The residual: the working surface's trend grid kept, its TIN grid made, the difference of
// the two at A's points gridded again by the user's method with the residual description.
bool MakeResidual() {
    SurfaceRecord trend{}, tin{};
    bool done = KeepCopy(&trend);
    if (done) {
        FreeGridAndTgrd(&WorkingSurface);
        done = GridWith(1, MsgGriddingTin);
    }
    if (done) {
        if (verbose) PrintMsg(MsgSubtracting);
        done = KeepCopy(&tin);
    }
    if (done) {
        ApplySurfaceOp(OpMinus, 3, &tin, &trend, 0, 0);
        std::free(WorkingSurface.Desc);
        WorkingSurface.Desc = nullptr;
        SetStringField(&WorkingSurface.Desc, FormatMsg(MsgResidualDesc, ".").c_str());
        GridSurface();
        done = WorkingSurface.Grid != nullptr;
    }
    FreeSurfaceData(&trend);
    FreeSurfaceData(&tin);
    return done;
}

// The working surface becomes a record of its description and grid alone.
void KeepOnlyGrid(int op) {
    SurfaceRecord* w = &WorkingSurface;
    SurfaceRecord r{};
    r.Desc = w->Desc;
    r.Grid = w->Grid;
    w->Desc = nullptr;
    w->Grid = nullptr;
    std::memcpy(r.Gextents, w->Gextents, sizeof r.Gextents);
    std::memcpy(r.CSize, w->CSize, sizeof r.CSize);
    std::memcpy(r.CCount, w->CCount, sizeof r.CCount);
    r.Flags = SURF_GRID_NO_TIN | (op == OpTrend ? SURF_GRID_TREND : 0u);
    r.Next = w->Next;
    FreeSurfaceData(w);
    *w = r;
}

}  // namespace

int TrendOrResidual(SurfaceRecord* a, int op) {
    DrawMode = DRAW_NOTHING;
    if (!a || !a->Points || a->PCount == 0) return 1;
    if (!CopyIntoWorking(a)) return 1;
    ClearForGridding();
    if (!GridWith(3, MsgGriddingTrend)) return 1;
    if (op == OpResidual && !MakeResidual()) return 1;
    KeepOnlyGrid(op);
    return 0;
}

void RunTrendOp(int op, const char* first) {
    char name[TextSize];
    std::snprintf(name, sizeof name, "%s", first && first[0] ? first : ".");
    UpperCaseInPlace(name);
    SurfaceRecord* a = FindSurface(name);
    if (!a) return PrintMsg(MsgNoSuchSurface);
    TrendOrResidual(a, op);
}
