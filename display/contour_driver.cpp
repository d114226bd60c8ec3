// The contour driver: the commands "C:CONT" and "OMI_CONT", the choice of the model (TIN,
// grid or tgrd), the set-up of a run (work arrays, colours, drawing variables, the surface's
// layer) and its end, which restores everything also when the run stops early.
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/hst.h"
#include "ormesa/args.h"
#include "ormesa/contours.h"
#include "ormesa/dialogs.h"
#include "ormesa/drawmode.h"
#include "ormesa/grid.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/prompts.h"
#include "ormesa/surface.h"
#include "ormesa/surface_select.h"
#include "ormesa/tgrd.h"
#include "ormesa/tin.h"

namespace {

constexpr int MsgCellFlagsNoMemory = 94, MsgNoValidCell = 95, MsgIntervalUsed = 98;
constexpr int MsgYes = 446, MsgCloseQuestion = 467, MsgFlat = 468;
constexpr int MsgGridRunning = 469, MsgTinRunning = 471, MsgNoTgrd = 1315;

// The colour state of a run: set up at its start, showcolor restored at its end.
class ColorScope {
public:
    // The old showcolor is taken before anything changes it. Under cycle colouring the index goes
    // back to scolcyc, so each run starts the cycle at the same colour whatever the previous run
    // ended on.
    ColorScope() : saved_(showcolor) {
        if (!color) return;
        if (CurrentColoring() == ContourColoring::Cycle) Contours.ContourColorIndex = scolcyc;
        showcolor = HostColor(Contours.ContourColorIndex);
    }
    // Only showcolor is put back; Contours.ContourColorIndex keeps the value the run left in it.
    ~ColorScope() {
        if (color) showcolor = saved_;
    }
    ColorScope(const ColorScope&) = delete;
    ColorScope& operator=(const ColorScope&) = delete;

private:
    int16_t saved_;
};

// Drawing variables and, in entity mode, the surface's layer for the time of the levels.
class DrawingScope {
public:
    explicit DrawingScope(const char* layer) : layer_(DrawMode == DRAW_ENTITIES ? layer : nullptr) {}
    // This body runs before the members are destroyed, so the entity colour is reset while the
    // layer and the drawing variables are still held. Then layer_ ends, and guard_ last, because
    // members end in reverse order of declaration.
    ~DrawingScope() { SetCeColor(SavedCeColor); }
    DrawingScope(const DrawingScope&) = delete;
    DrawingScope& operator=(const DrawingScope&) = delete;

private:
    DrawingVariableGuard guard_;
    LayerScope layer_;
};

// Prints its message when it returns true, so callers just return. The comparison is exact: any
// difference in height, however small, goes on to the levels.
bool FlatRange(double zmin, double zmax) {
    if (zmax != zmin) return false;
    PrintMsg(MsgFlat, RealToTextFixed(zmin));
    return true;
}

// The levels of a run, by file or by interval; the interval message at the end.
void RunLevels(ContourLevelRun& run, const char* layer) {
    DrawingScope drawing(layer);
    // A non-empty elevfile takes precedence over the interval, and such a run ends without the
    // interval message.
    if (elevfile[0]) LevelsFromFile(run);
    else LevelsByInterval(run);
    if (run.outOfMemory) ReportNoMemory();
    else if (!elevfile[0]) hst_grtext(FormatMsg(MsgIntervalUsed, RealToTextFixed(run.interval)).c_str());
}

// Marks the valid cells (no null corner); false when there is none.
bool MarkValidCells(const SurfaceRecord* s, uint8_t* flags) {
    const int32_t nx = s->CCount[0], ny = s->CCount[1];
    const size_t cols = static_cast<size_t>(nx) + 1;
    bool any = false;
    for (int32_t j = 0; j < ny; ++j) {
        const float* low = s->Grid + static_cast<size_t>(j) * cols;
        const float* high = low + cols;
        uint8_t* row = flags + static_cast<size_t>(j) * nx;
        for (int32_t i = 0; i < nx; ++i) {
            const bool valid = !IsGridNull(low[i]) && !IsGridNull(low[i + 1]) && !IsGridNull(high[i]) &&
                               !IsGridNull(high[i + 1]);
            // 16 is the valid bit alone. The low four bits stay zero, which the tracer reads as a
            // cell holding no piece, until a level classifies the cell.
            row[i] = valid ? 16 : 0;
            any = any || valid;
        }
    }
    return any;
}

void ContourGrid() {
    SurfaceRecord* s = CurrentSurface;
    if (!s->Grid) GridSurface();
    if (!s->Grid) return;
    if (FlatRange(s->Gextents[2], s->Gextents[5])) return;
    if (!GridNodeCoords()) {
        ReportNoMemory();
        return;
    }
    const int32_t nx = s->CCount[0], ny = s->CCount[1];
    GridCols = nx + 1;
    GridRows = ny + 1;
    const size_t cells = static_cast<size_t>(nx) * static_cast<size_t>(ny);
    // calloc may return null for a size of zero, which would be taken for lack of memory. At least
    // one byte is requested, so a grid without cells gets the "no valid cell" message instead.
    Contours.ContourCellFlags = static_cast<uint8_t*>(std::calloc(cells ? cells : 1, 1));
    if (!Contours.ContourCellFlags) {
        PrintMsg(MsgCellFlagsNoMemory, static_cast<long>(cells));
        return;
    }
    hst_grtext(GetMsg(MsgGridRunning));
    {
        ColorScope colors;
        if (!MarkValidCells(s, Contours.ContourCellFlags)) {
            PrintMsg(MsgNoValidCell);
        } else if (BeginGridContours()) {
            // The global interval holds the run's value only while the levels are drawn. It is
            // restored also when ContourInterval returns false.
            const double saved = interval;
            ContourLevelRun run{ContourGridLevel, PlanGridLevels, s->Gextents[2], s->Gextents[5]};
            if (ContourInterval(run.zmin, run.zmax, &run.interval)) {
                interval = run.interval;
                run.indexInterval = IndexInterval(run.interval);
                RunLevels(run, s->Layer);
            }
            interval = saved;
            EndGridContours();
        } else {
            ReportNoMemory();
        }
    }
    std::free(Contours.ContourCellFlags);
    Contours.ContourCellFlags = nullptr;
}

// The size follows CurrentSurface, which must still be the surface ContourTin allocated the codes
// for: two bytes per point. In a tgrd run that is the tgrd, not the surface it belongs to.
void ClearTinCodes() {
    std::memset(Contours.ContourTinCodes, 0, 2 * static_cast<size_t>(CurrentSurface->PCount));
}

}  // namespace

void ContourTin() {
    SurfaceRecord* s = CurrentSurface;
    ColorScope colors;
    if (s->PCount < 3) return;
    if (!s->TinRunEnds) BuildTin();
    if (!s->TinRunEnds) return;
    if (FlatRange(s->Pextents[2], s->Pextents[5])) return;
    // The extents are brought up to date without marking the surface modified: contouring
    // changes nothing that would need saving.
    const uint32_t modified = s->Flags & SURF_MODIFIED;
    UpdateSurfaceExtents(s);
    // Only the modified bit is put back to its earlier value; other flags keep whatever the update
    // made of them.
    s->Flags = (s->Flags & ~SURF_MODIFIED) | modified;
    Contours.ContourTinCodes = static_cast<uint8_t*>(std::malloc(2 * static_cast<size_t>(s->PCount)));
    if (!Contours.ContourTinCodes) {
        ReportNoMemory();
        return;
    }
    hst_grtext(GetMsg(MsgTinRunning));
    // Built after UpdateSurfaceExtents, so the levels cover the updated height range.
    ContourLevelRun run{ContourTinLevel, PlanTinLevels, s->Pextents[2], s->Pextents[5]};
    run.gridRun = false;
    if (!BeginTinContours()) {
        ReportNoMemory();
    } else if (ContourInterval(run.zmin, run.zmax, &run.interval)) {
        run.indexInterval = IndexInterval(run.interval);
        // malloc leaves the codes undefined, so they are zeroed before the first level.
        ClearTinCodes();
        RunLevels(run, s->Layer);
    }
    // Reached also when BeginTinContours returned false, unlike EndGridContours, which follows
    // only a successful begin.
    EndTinContours();
    std::free(Contours.ContourTinCodes);
    Contours.ContourTinCodes = nullptr;
}

int ContourSurface() {
    // An out-of-range method is corrected in the option itself, so the change to 3, the automatic
    // choice, outlasts this run.
    if (cmethod < 0 || cmethod > 3) cmethod = 3;
    SurfaceRecord* s = CurrentSurface;
    int16_t source = cmethod;
    // 0 is the TIN, 1 the grid, 2 the tgrd. An existing tgrd wins; without breaks the grid is
    // used. With breaks, a missing grid leads to the tgrd, and an existing grid gives way to the
    // TIN if that is already built. For example, breaks, a grid and no TIN give 1.
    if (source == 3) source = s->Tgrd ? 2 : !s->Breaks ? 1 : !s->Grid ? 2 : s->TinRunEnds ? 0 : 1;
    Contours.ContourSource = source;
    if (source == 0) {
        ContourTin();
    } else if (source == 2) {
        if (!s->Tgrd) BuildTgrd();
        if (!s->Tgrd) {
            PrintMsg(MsgNoTgrd);
            return RTNORM;
        }
        // ContourTin works on CurrentSurface, so the tgrd takes its place for the call. The early
        // returns in ContourTin come back here too, and the original surface is restored.
        CurrentSurface = s->Tgrd;
        ContourTin();
        CurrentSurface = s;
    } else {
        ContourGrid();
    }
    return RTNORM;
}

OM_EXPORT int u_cont(void) {
    if (ResolveSurface(nullptr, 1) != 0) return RTERROR;
    if (AskDrawMode() == RTCAN) return RTCAN;
    // Cleared first because the question is asked only in entity mode; otherwise the answer of an
    // earlier run would carry over to the other modes.
    Contours.CloseContours = false;
    if (DrawMode == DRAW_ENTITIES) {
        uint8_t answer = 0;
        if (GetYesNo(GetMsg(MsgCloseQuestion), GetMsg(MsgYes), &answer) != 0) return RTCAN;
        Contours.CloseContours = answer != 0;
    }
    return ContourSurface();
}

// Takes the draw mode and the close flag, then optionally an interval and a surface name, by
// position: a name can be given only after an interval. Values are stored as they are read, so an
// error in a later argument leaves the earlier ones in force.
OM_EXPORT int a_cont(void) {
    hst_retvoid();
    const hst_resbuf* arg = hst_getargs();
    int16_t mode = 0, close = 0;
    if (ArgShort(arg, &mode) != 0) return RTERROR;
    DrawMode = mode;
    arg = arg->rbnext;
    if (ArgShort(arg, &close) != 0) return RTERROR;
    Contours.CloseContours = close != 0;
    arg = arg->rbnext;
    if (arg) {
        // Written straight to the global interval, so it remains the setting after the call.
        if (ArgReal(arg, &interval) != 0) return RTERROR;
        arg = arg->rbnext;
    }
    char name[kSurfaceReplySize];  // a long name is refused by the lookup, never cut to another one
    if (arg && ArgString(arg, name, sizeof name) == 0 && ResolveSurface(name, 0) != 0) return RTERROR;
    ContourSurface();
    return hst_retvoid();
}
