// The section command and the profile graph driver: the path picked in the drawing is cut
// against the surfaces of the request list, the cut points become graph points, and the
// graph is drawn placed at a point or fitted into a window, inside one undo group. In region
// build the path is the region command's boundary and each cut region is built. Every
// exit after the undo group opens runs one clean-up that puts back every host variable and
// option the run changed.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/hst.h"
#include "ormesa/break_tin.h"
#include "ormesa/derivs.h"
#include "ormesa/dialogs.h"
#include "ormesa/display_tin.h"
#include "ormesa/drawmode.h"
#include "ormesa/export.h"
#include "ormesa/grid.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/points.h"
#include "ormesa/sections.h"
#include "ormesa/sections_cut.h"
#include "ormesa/sections_driver.h"
#include "ormesa/sections_graph.h"
#include "ormesa/sections_host.h"
#include "ormesa/sections_intersect.h"
#include "ormesa/sections_region.h"
#include "ormesa/segment_readers.h"
#include "ormesa/surface_select.h"

namespace {

enum : int {
    MsgUcsActive = 738, MsgHorizontalMult = 742, MsgVerticalMult = 743, MsgNoSamplingStep = 832,
    MsgPathPrompt = 839, MsgCollecting = 845, MsgOriginPrompt = 846, MsgDrawing = 847, MsgNothingToDraw = 848,
    MsgCornerPrompt = 851, MsgNoGraphSize = 852, MsgSelectionFailed = 898, MsgNoPath = 899, MsgCutting = 900,
    MsgPaperSpace = 1327, MsgPaperSpaceGoOn = 1328,
};

bool SectionDefaultsDone = false;

// A display TIN made for this run in a record apart (the surface keeps its own points).
struct DisplayCopy {
    SurfaceRef* ref;
    SurfaceRecord* surface;  // the user's surface, put back into the reference at the end
    SurfaceRecord* shown;
};
std::vector<DisplayCopy> DisplayCopies;

bool HasTin(const SurfaceRecord* s) { return s && s->TinRunEnds && s->TinNeighbours; }

bool GraphMode() { return (SectionModeFlags & ModeGraph) != 0; }

// The requests of the run: the section list in graph mode, the cap list in region build.
SectionRequest* RunRequests() { return GraphMode() ? CurrentSectionRequest : RegionRun.CapRequest; }

int16_t ShortVar(const hst_resbuf& v) { return static_cast<int16_t>(v.resval.rint); }

// The user's surface behind a reference's surface (itself unless a display copy stands in).
const SurfaceRecord* UserSurface(const SurfaceRecord* s) {
    for (const DisplayCopy& c : DisplayCopies)
        if (c.shown == s) return c.surface;
    return s;
}

void PutBackDisplayCopies() {
    for (const DisplayCopy& c : DisplayCopies) {
        c.ref->surface = c.surface;
        FreeDisplayTinRecord(c.shown, c.surface);
    }
    DisplayCopies.clear();
}

int PrepareReference(SurfaceRef& ref) {
    SurfaceRecord* s = ref.surface;
    ref.order = DisplayTinOrder(s);
    if (!HasTin(s)) {
        SurfaceRecord* shown = nullptr;
        if (RebuildDisplayTin(s, s->Grid != nullptr, static_cast<int16_t>(ref.order), &shown)) return 1;
        if (shown != s) {
            DisplayCopies.push_back({&ref, s, shown});
            ref.surface = shown;
        }
    }
    dorder = static_cast<int16_t>(ref.order);
    if (ref.order != 0 && !ref.surface->Deriv) {
        border = static_cast<int16_t>(ref.order);
        SurfaceRecord* kept = CurrentSurface;
        CurrentSurface = ref.surface;
        if (!(ref.surface->Flags & SURF_HAS_TGRD)) ComputeDerivatives();
        CurrentSurface = kept;
    }
    return 0;
}

int PrepareRequestSurfaces(SectionRequest* r) {
    if (!r->first.surface) return 1;
    if (PrepareReference(r->first)) return 1;
    return r->second.surface && PrepareReference(r->second) ? 1 : 0;
}

}  // namespace

double SurfaceSamplingStep(const SurfaceRecord* s) {
    if (!s) return 0;
    double dx = 0, dy = 0;
    if (s->Grid) {
        dx = s->CSize[0], dy = s->CSize[1];
    } else if (HasTin(s)) {
        const double w = s->Pextents[3] - s->Pextents[0], h = s->Pextents[4] - s->Pextents[1];
        if (!(w > 0) || !(h > 0)) return 0;
        double cells = static_cast<double>(s->PCount) * cellfac;
        if (cells < cellmin) cells = cellmin;
        if (cells > cellmax) cells = cellmax;
        double nx = std::floor(std::sqrt(cells / h * w) + 0.51);
        if (nx < 2) nx = 2;
        double ny = std::floor(cells / nx + 0.51);
        if (ny < 2) {
            ny = 2;
            nx = std::fmax(2, std::floor(cells * 0.5 + 0.5));
        }
        dx = w / nx, dy = h / ny;
    } else {
        return 0;
    }
    return std::sqrt(dx * dx + dy * dy) * 0.33;
}

double SectionSamplingStep(const SectionRequest* list) {
    double best = 0;
    for (const SectionRequest* r = list; r; r = r->next)
        for (const SurfaceRef* ref : {&r->first, &r->second}) {
            const double step = SurfaceSamplingStep(UserSurface(ref->surface));
            if (step > 0 && (best == 0 || step < best)) best = step;
        }
    if (best <= 0) AlertBox(GetMsg(MsgNoSamplingStep), nullptr);
    return best;
}

void PathCoordTolerance(const SegmentNode* list) {
    if (!list) return;
    double m = 0;
    for (const SegmentNode* n = list; n; n = n->next)
        for (double v : {n->start[0], n->start[1], n->end[0], n->end[1]})
            if (std::isfinite(v)) m = std::fmax(m, std::fabs(v));
    // k: the number of decimal digits before the point for m >= 1, minus the number of
    // places to its first digit below 1.
    int k = 0;
    if (m > 0) {
        k = static_cast<int>(std::floor(std::log10(m)));
        if (PowerOfTen(1, k) > m) --k;
        else if (PowerOfTen(1, k + 1) <= m) ++k;
        if (m >= 1) ++k;
    }
    CoordTolerance = PowerOfTen(1, k - 14);
}

double FitVerticalScale(double h, double largest, double smallest) {
    if (largest == 0 && smallest == 0) return 1.0;
    const double r = largest - smallest;
    return h * 1e-15 < r ? h / r : 1e-15;
}

int PickGraphWindow(double* a, double* b) {
    if (hst_getpoint(nullptr, GetMsg(MsgOriginPrompt), a) != RTNORM) return 1;
    if (hst_getcorner(a, GetMsg(MsgCornerPrompt), b) != RTNORM) return 1;
    if (a[0] == b[0] || a[1] == b[1]) return 1;
    if (a[0] > b[0]) std::swap(a[0], b[0]);
    if (a[1] > b[1]) std::swap(a[1], b[1]);
    return 0;
}

namespace {

// Everything one run of the driver changes, and its clean-up.
struct GraphRun {
    hst_resbuf ucsicon{}, cecolor{}, highlight{};
    char* clayer = nullptr;
    int16_t dorder = 0, border = 0, drbase = 0;
    SurfaceRecord* current = nullptr;
    int rows = 1, columns = 1;
    bool undoOpen = false;
    SegmentNode* path = nullptr;
    SectionPointList selection;
    SectionRequest* copies = nullptr;  // graph mode: the list's copies holding the second surfaces

    bool SaveHost() {
        if (hst_getvar("UCSICON", &ucsicon) != RTNORM) return false;
        hst_resbuf layer{};
        if (hst_getvar("CLAYER", &layer) != RTNORM) return false;
        clayer = layer.resval.rstring;
        if (hst_getvar("CECOLOR", &cecolor) != RTNORM || hst_getvar("HIGHLIGHT", &highlight) != RTNORM) {
            ReleaseLayer();
            return false;
        }
        dorder = ::dorder, border = ::border, drbase = ::drbase;
        current = CurrentSurface;
        return true;
    }
    void ReleaseLayer() {
        if (clayer) hst_strfree(clayer);
        clayer = nullptr;
    }
    void MoveSecondSurfacesBack() {
        SectionRequest* c = copies;
        for (SectionRequest* r = CurrentSectionRequest; r && c; r = r->next, c = c->next) {
            r->second.surface = c->second.surface;
            c->second.surface = nullptr;
        }
        FreeSectionRequests(copies);
        copies = nullptr;
    }
    void CleanUp() {
        hst_grtext("");
        hst_setvar("UCSICON", &ucsicon);
        hst_setvar("HIGHLIGHT", &highlight);
        SectionConfig.graph_rows = rows;
        SectionConfig.graph_columns = columns;
        SetCeColor(ShortVar(cecolor));
        if (undoOpen) UndoGroupEnd();
        FreeSegmentList(path);
        path = nullptr;
        FreeSectionSelection(&selection);
        for (SectionRequest* list : {CurrentSectionRequest, RegionRun.CapRequest})
            for (SectionRequest* r = list; r; r = r->next) FreeRequestRunData(r);
        PutBackDisplayCopies();
        MoveSecondSurfacesBack();
        ReleaseLayer();
        FreeCapBoundary();
        CurrentSurface = current;
        ::drbase = drbase, ::dorder = dorder, ::border = border;
        GraphLayout.currentLayer.clear();
    }
};

enum class CutOutcome { Done, Failed, Break };

// Cuts every run of the path for one request. A failed cut frees the request's run data.
CutOutcome CutPathRuns(const GraphRun& run, SectionRequest* r) {
    const bool graph = GraphMode();
    RunningDistance = 0;
    PathNumber = 0;
    const SegmentNode* previous = nullptr;
    for (SegmentNode* node = run.path; node;) {
        SegmentNode* last = node;
        while (last->next && !(last->next->flags & SegNewRun)) last = last->next;
        SegmentNode* rest = last->next;
        last->next = nullptr;
        if (graph && previous && !SameXY(node->start, previous->end)) {
            RunningDistance = 0;
            ++PathNumber;
        }
        const int failed = CutSectionRun(node, r, SectionModeFlags);
        last->next = rest;
        previous = last;
        node = rest;
        if (failed) {
            FreeRequestRunData(r);
            return CutOutcome::Failed;
        }
        if (hst_usrbrk()) return CutOutcome::Break;
    }
    return CutOutcome::Done;
}

// Region build: the request's layer made (current) under the drawing-variable guard and
// given to the first record, whose triangles are drawn on it. False when memory fails.
bool TakeRegionLayer(SectionRequest* r) {
    const DrawingVariableGuard guard;
    const char* layer = RequestLayerName(r);
    EnsureLayer(layer, 0);
    std::free(r->records[0].Layer);
    r->records[0].Layer = nullptr;
    return SetStringField(&r->records[0].Layer, layer) == 0;
}

// Cuts every run of the path for every taking part request and, in region build, builds
// each cut region; false when the run is to end (a break, a failed region layer or pass).
bool CutRequests(GraphRun& run, double step) {
    const bool graph = GraphMode();
    for (SectionRequest* r = RunRequests(); r; r = r->next) {
        if (((r->flags & RequestRegionBuild) != 0) == graph) continue;
        if (!HasTin(r->first.surface) || (r->second.surface && !HasTin(r->second.surface))) continue;
        if (!graph && !TakeRegionLayer(r)) return false;
        for (SurfaceRef* ref : {&r->first, &r->second}) {
            if (!ref->surface) continue;
            BuildReferenceTable(ref);
            ref->step = step;
            ref->last[1] = GridNull;
        }
        const CutOutcome cut = CutPathRuns(run, r);
        if (cut == CutOutcome::Break) return false;
        if (graph || cut == CutOutcome::Failed) continue;
        if (CapBuildPass(r, RegionRun.ElevationFactor)) return false;
        FreeRequestRunData(r);
    }
    return true;
}

// The number of graphs: one more than the highest path number recorded.
long GraphsOfRun() {
    long graphs = 0;
    for (uint32_t k = 0; k + 2 < PathStations.count; k += 3)
        graphs = std::max(graphs, SeparatorGraph(PathStations.points + 3 * static_cast<size_t>(k)) + 1);
    return graphs > 0 ? graphs : 1;
}

// Steps 20.4 to 20.7: range, span and scales. False (after its message) when nothing can be
// drawn.
bool SetRangeAndScales(const double* a, const double* b) {
    SectionConfigRecord& c = SectionConfig;
    double top = 0, bottom = 0;
    bool any = false;
    for (const SectionRequest* r = CurrentSectionRequest; r; r = r->next) {
        double hi = 0, lo = 0;
        if (RequestElevationRange(r, &hi, &lo)) continue;
        if (!any || hi > top) top = hi;
        if (!any || lo < bottom) bottom = lo;
        any = true;
    }
    if (!any) {
        AlertBox(GetMsg(MsgNothingToDraw), nullptr);
        return false;
    }
    if (c.auto_vert_range) {
        // A flat profile still gets a graph of some height.
        if (top == bottom) top += top != 0 ? std::fabs(top) * 0.125 : 1.0;
        c.vert_max = top;
        c.vert_min = bottom;
    } else {
        ClampToVerticalRange(CurrentSectionRequest);
    }
    c.vert_span = c.vert_max - c.vert_min;
    const double length = PathStations.farthest;
    if (!c.scaled_to_fit) {
        if (!(c.horiz_mult > 0)) {
            AlertBox(GetMsg(MsgHorizontalMult), nullptr);
            return false;
        }
        if (!(c.vert_mult > 0)) {
            AlertBox(GetMsg(MsgVerticalMult), nullptr);
            return false;
        }
        GraphLayout.originX = a[0];
        GraphLayout.originY = a[1];
        return true;
    }
    if (!(length > 0)) {
        AlertBox(GetMsg(MsgNoGraphSize), "");
        return false;
    }
    // The graphs of several paths stand one below the other, 1.2 graph heights apart: the
    // window holds them all, the first at its top.
    const double graphs = static_cast<double>(GraphsOfRun());
    const double h = (b[1] - a[1]) / (1.2 * graphs - 0.2);
    c.horiz_mult = (b[0] - a[0]) / length;
    c.vert_mult = FitVerticalScale(h, c.vert_max, c.vert_min);
    GraphLayout.originX = a[0];
    GraphLayout.originY = b[1] - h;
    return true;
}

// Step 20: the draw mode, the placement and the graph.
void DrawTheGraph() {
    SectionConfigRecord& c = SectionConfig;
    if (AskDrawMode() == RTCAN || DrawMode == DRAW_NOTHING) return;
    c.graph_draw_mode = DrawMode;
    double a[3] = {}, b[3] = {};
    if (!c.scaled_to_fit) {
        if (hst_getpoint(nullptr, GetMsg(MsgOriginPrompt), a) != RTNORM) return;
    } else if (PickGraphWindow(a, b)) {
        return;
    }
    hst_grtext(GetMsg(MsgDrawing));
    if (!SetRangeAndScales(a, b)) return;
    if (DrawGraphAxes(CurrentSectionRequest) || hst_usrbrk()) return;
    for (SectionRequest* r = CurrentSectionRequest; r; r = r->next) {
        if (r->first.points) DrawProfileLines(r);
        FreeRequestRunData(r);
        if (hst_usrbrk()) return;
    }
}

// Steps 9 to 20 once the path is picked; every return goes to the clean-up.
void CutAndDraw(GraphRun& run) {
    const bool graph = GraphMode();
    UndoGroupBegin();
    run.undoOpen = true;
    if (!graph) {
        hst_resbuf off{};
        off.restype = RTSHORT;
        off.resval.rint = 0;
        if (hst_setvar("UCSICON", &off) != RTNORM) return;
    } else {
        if (CopySectionRequests(&run.copies, CurrentSectionRequest)) return;
        SectionRequest* c = run.copies;
        for (SectionRequest* r = CurrentSectionRequest; r && c; r = r->next, c = c->next) {
            c->second.surface = r->second.surface;
            r->second.surface = nullptr;
        }
    }
    drbase = 0;
    for (SectionRequest* r = RunRequests(); r; r = r->next)
        if (r->first.surface && PrepareRequestSurfaces(r)) return;
    const double step = SectionSamplingStep(RunRequests());
    if (!(step > 0)) return;
    CoincidenceTolerance = step * 0.01;
    if (!run.path) {
        PrintMsg(MsgNoPath);
        return;
    }
    PathCoordTolerance(run.path);
    run.path = IntersectSegmentList(run.path);
    if (!run.path) return;
    if (!graph) {
        hst_grtext(GetMsg(MsgCollecting));
        BuildCapBoundary(run.path);
    }
    if (!CutRequests(run, step)) return;
    if (graph) DrawTheGraph();
}

}  // namespace

void DrawProfileGraph() {
    ResetRunCut();
    FreeRefRunData(&PathStations);
    PathStations = SurfaceRef{};
    hst_resbuf v{};
    if (hst_getvar("TILEMODE", &v) == RTNORM && ShortVar(v) == 0 &&
        ContinueBox(GetMsg(MsgPaperSpace), GetMsg(MsgPaperSpaceGoOn)) != 0)
        return;
    const bool graph = GraphMode();
    if (graph && hst_getvar("WORLDUCS", &v) == RTNORM && ShortVar(v) != 1 && AbortBox(GetMsg(MsgUcsActive)) != 0)
        return;
    FreeCapBoundary();
    GraphRun run;
    if (!run.SaveHost()) return;
    SectionConfigRecord& c = SectionConfig;
    if (c.graph_rows < 1 || c.graph_columns < 1) c.graph_rows = c.graph_columns = 1;
    run.rows = c.graph_rows;
    run.columns = c.graph_columns;
    GraphLayout.currentLayer = run.clayer ? run.clayer : "";
    if (graph) {
        const uint8_t savedCoorsys = coorsys;
        coorsys = 1;
        SetHighlight(1);
        const int failed = ReadSectionSelection(&run.path, &run.selection, GetMsg(MsgPathPrompt));
        coorsys = savedCoorsys;
        if (failed) {
            FreeSegmentList(run.path);
            FreeSectionSelection(&run.selection);
            c.graph_rows = run.rows;
            c.graph_columns = run.columns;
            hst_setvar("HIGHLIGHT", &run.highlight);
            run.ReleaseLayer();
            GraphLayout.currentLayer.clear();
            hst_printf("%s", GetMsg(MsgSelectionFailed));
            return;
        }
    } else {
        run.path = RegionRun.SectionPathList;  // the run consumes the boundary list
        RegionRun.SectionPathList = nullptr;
    }
    PrintMsg(MsgCutting);
    SetHighlight(0);
    CutAndDraw(run);
    run.CleanUp();
}

OM_EXPORT int interp_section(void) {
    const int status = ResolveSurface(nullptr, 1);
    if (status != 0) return status;
    if (!SectionDefaultsDone) {
        SectionDefaults();
        SectionDefaultsDone = true;
    }
    SectionRequest request{};
    request.color = 256;
    request.first.surface = CurrentSurface;
    const char* layer = CurrentSurface->Layer ? CurrentSurface->Layer : CurrentLayerWord;
    if (SetStringField(&request.first.name, CurrentSurface->Name) || SetStringField(&request.label, layer)) {
        FreeRefData(&request.first);
        std::free(request.label);
        ReportNoMemory();
        return RTNORM;
    }
    const uint32_t savedMode = SectionModeFlags;
    SectionModeFlags = ModeSections | ModeGraph;
    CurrentSectionRequest = &request;
    DrawProfileGraph();
    SectionModeFlags = savedMode;
    CurrentSectionRequest = nullptr;
    FreeRequestRunData(&request);
    FreeRefData(&request.first);
    std::free(request.label);
    hst_retvoid();
    return RTNORM;
}
