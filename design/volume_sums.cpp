// Volume sums: cut, fill and plan area of the difference surface over its triangles, broken
// down by area polylines and limited by a boundary polyline, and over its grid cells.
//
// The triangle report works on a copy of the difference surface (the area copy). With areas
// or a boundary, their edges are draped on the surface and forced into the copy's TIN as
// breaklines, so that every triangle lies wholly inside or outside each area and its centroid
// decides where it counts:
//
//   rows 0 .. n - 1   the areas in selection order (the first area holding it wins)
//   row n             triangles outside every area
//   row n + 1         the total
//
// A triangle whose centroid lies outside the boundary counts in no row. At the end the area
// copy replaces the working surface "." and the report is printed (VolumeReport).
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "host/hst.h"
#include "ormesa/boundary.h"
#include "ormesa/break_tin.h"
#include "ormesa/breaks.h"
#include "ormesa/commands.h"
#include "ormesa/cutfill.h"
#include "ormesa/drape.h"
#include "ormesa/drawmode.h"
#include "ormesa/entity_lists.h"
#include "ormesa/grid.h"
#include "ormesa/import.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/tin.h"
#include "ormesa/tin_display.h"
#include "ormesa/triangle_flags.h"
#include "ormesa/volumes.h"

namespace {

enum : int {
    MsgCopying = 36, MsgEntity = 66, MsgEntities = 67, MsgChords = 69, MsgDrapeStep = 150,
    MsgVolumes = 157, MsgSelected = 159, MsgBoundary = 163, MsgProgress = 165, MsgArea = 420,
    MsgNotBoundary = 1750,
};

constexpr double kCurveFactor = 0.0005;
constexpr uint32_t kProgressPoints = 16;

bool HasTin(const SurfaceRecord* s) { return s->TinRunEnds && s->TinNeighbours && s->PCount; }

bool UsablePolyline(const hst_resbuf* list) {
    return list && std::strcmp(TextGroup(list, 0), "POLYLINE") == 0 &&
           (ShortGroup(list, 70, 0) & ~kHeaderSplineBit) < 16;
}

// Everything one triangle report holds; whatever it still owns when it ends is freed and the
// state it changed is put back.
struct TriangleRun {
    int n = 0;
    std::vector<VolumeRow> rows;          // n + 2
    std::vector<AreaPolygon> polygons;    // n + 1 with areas or a boundary, else none
    bool boundary = false;                // a usable boundary polyline was traced
    int accepted = 0;
    double tolerance = 0;                 // the curve tolerance t
    SurfaceRecord* former = CurrentSurface;
    SurfaceRecord* copy = nullptr;        // the area copy while it is not yet "."
    bool queryOptionsSaved = false;
    int16_t drbase = 0, dorder = 0;
    BoundaryPolygonRecord active{};       // the active boundary while ours are installed
    bool boundaryInstalled = false;
    bool breaks = false;                  // the run fills the breakline store

    ~TriangleRun() {
        RestoreActiveBoundary();
        RestoreQueryOptions();
        EntityMatrix = nullptr;
        if (breaks) FreeBreakStore();
        if (copy) {
            if (CurrentSurface == copy) CurrentSurface = former;
            FreeSurfaceData(copy);
            std::free(copy);
        }
        ReleaseMinNeighbourTable();
    }
    void SaveQueryOptions() {
        drbase = ::drbase;
        dorder = ::dorder;
        queryOptionsSaved = true;
    }
    void RestoreQueryOptions() {
        if (!queryOptionsSaved) return;
        ::drbase = drbase;
        ::dorder = dorder;
        queryOptionsSaved = false;
    }
    // Makes `polygon` the active boundary for an inside test (the quick exit cleared).
    void Install(const AreaPolygon& polygon) {
        if (!boundaryInstalled) {
            active = ActiveBoundary.BoundaryPolygon;
            boundaryInstalled = true;
        }
        BoundaryPolygonRecord& p = ActiveBoundary.BoundaryPolygon;
        p.Count = polygon.Count();
        p.Word = 0;
        p.Vertices = const_cast<double*>(polygon.vertices.data());
        p.Capacity = p.Count;
        ActiveBoundary.BoundaryQuickExit = 0;
    }
    void RestoreActiveBoundary() {
        if (!boundaryInstalled) return;
        ActiveBoundary.BoundaryPolygon = active;
        boundaryInstalled = false;
    }
    bool Zoned() const { return !polygons.empty(); }
};

// The curve tolerance of the run: 0.0005 of the surface's plan extent (of the view without
// points), or `brkcrverr` when set.
double CurveTolerance(const SurfaceRecord* s) {
    curvefac = kCurveFactor;
    double t = s->PCount == 0 ? GetViewSize() * kCurveFactor
                              : ((s->Pextents[3] + s->Pextents[4]) - s->Pextents[0] - s->Pextents[1]) * kCurveFactor;
    if (brkcrverr != 0.0) t = brkcrverr;
    return t;
}

// The points of the grid nodes that hold a value, triangulated, as the area copy.
bool CopyGridAsPoints(const SurfaceRecord* s, SurfaceRecord* copy) {
    const int32_t nx = s->CCount[0], ny = s->CCount[1];
    const size_t nodes = size_t(nx + 1) * size_t(ny + 1);
    copy->Points = static_cast<double*>(std::malloc(nodes * 3 * sizeof(double)));
    if (!copy->Points) return false;
    uint32_t count = 0;
    for (int32_t j = 0; j <= ny; ++j)
        for (int32_t i = 0; i <= nx; ++i) {
            const float z = s->Grid[size_t(j) * size_t(nx + 1) + size_t(i)];
            if (IsGridNull(z)) continue;
            double* p = copy->Points + 3 * size_t(count++);
            p[0] = s->Gextents[0] + i * s->CSize[0];
            p[1] = s->Gextents[1] + j * s->CSize[1];
            p[2] = z;
        }
    copy->PointCount = copy->PCount = count;
    UpdateSurfaceExtents(copy);
    SurfaceRecord* current = CurrentSurface;
    CurrentSurface = copy;
    BuildTin();
    CurrentSurface = current;
    return SetStringField(&copy->Desc, s->Desc) == 0;
}

// The area copy of the current surface: its TIN without derivatives, grid and statistics;
// else its tgrd; else its grid nodes triangulated. False when memory ran out.
bool MakeAreaCopy(TriangleRun& run) {
    SurfaceRecord* s = CurrentSurface;
    run.copy = NewSurfaceRecord();
    if (!run.copy) return false;
    if (HasTin(s)) {
        DerivRecord* deriv = s->Deriv;
        float* grid = s->Grid;
        SurfaceStats* stats = s->Stats;
        s->Deriv = nullptr;
        s->Grid = nullptr;
        s->Stats = nullptr;
        const int copied = CopySurface(run.copy, s, nullptr);
        s->Deriv = deriv;
        s->Grid = grid;
        s->Stats = stats;
        return copied != 0;
    }
    if (s->Tgrd)
        return CopySurface(run.copy, s->Tgrd, nullptr) != 0 && SetStringField(&run.copy->Desc, s->Desc) == 0;
    if (s->Grid) return CopyGridAsPoints(s, run.copy);
    return true;
}

// DrapeStep for the run: half the grid cell (or `drstep`, confirmed when very small); on a
// surface without a grid `drstep`, else 1/200 of the copy's width. False when declined.
bool SetRunDrapeStep(const TriangleRun& run) {
    const SurfaceRecord* s = CurrentSurface;
    if (s->CSize[0] == 0.0) {
        DrapeStep = drstep != 0.0 ? drstep : (run.copy->Pextents[3] - run.copy->Pextents[0]) / 200;
    } else if (SetDrapeStep(s->CSize[0] / 2) != 0) {
        return false;
    }
    PrintMsg(MsgDrapeStep, RealToTextFixed(DrapeStep));
    return true;
}

// The area polylines of the selection. False when the run must end (a store failure).
bool TraceAreas(TriangleRun& run, const int64_t* areas) {
    for (int k = 0; k < run.n && ImportGoOn; ++k) {
        hst_name name = {0, 0};
        hst_resbuf* list = hst_ssname(areas, k, name) == RTNORM ? hst_entget(name) : nullptr;
        VolumeRow& row = run.rows[size_t(k)];
        row.id = -1;
        bool stored = true;
        if (UsablePolyline(list)) {
            row.id = ++run.accepted;
            hst_grtext(FormatMsg(MsgArea, run.accepted).c_str());
            stored = TraceAreaPolyline(name, list, run.polygons[size_t(k)], &row);
        }
        hst_relrb(list);
        if (!stored) return false;
        if (hst_usrbrk()) ImportGoOn = 0;
    }
    return true;
}

// The boundary polyline. A boundary that is not a polyline, or whose vertices enclose
// nothing, is refused with a message and the run goes on without it. False on a store
// failure.
bool TraceBoundary(TriangleRun& run, const int64_t* boundary) {
    hst_name name = {boundary[0], boundary[1]};
    hst_resbuf* list = hst_entget(name);
    bool stored = true;
    if (UsablePolyline(list)) {
        hst_grtext(GetMsg(MsgBoundary));
        AreaPolygon& polygon = run.polygons[size_t(run.n)];
        stored = TraceAreaPolyline(name, list, polygon, nullptr);
        run.boundary = polygon.Encloses();
    }
    hst_relrb(list);
    if (stored && !run.boundary) PrintMsg(MsgNotBoundary);
    if (hst_usrbrk()) ImportGoOn = 0;
    return stored;
}

// The row a triangle with centroid g counts in, or -1 for none (outside the boundary).
int RowOf(TriangleRun& run, const double* g) {
    if (run.Zoned()) run.Install(run.polygons[size_t(run.n)]);
    if (run.boundary && !PointInBoundary(g)) return -1;
    for (int k = 0; k < run.n; ++k) {
        const VolumeRow& row = run.rows[size_t(k)];
        if (row.id == -1) continue;
        const AreaPolygon& polygon = run.polygons[size_t(k)];
        if (!polygon.arcs && !(row.xmin <= g[0] && g[0] <= row.xmax && row.ymin <= g[1] && g[1] <= row.ymax))
            continue;
        run.Install(polygon);
        if (PointInBoundary(g)) return k;
    }
    return run.n;
}

void AddTo(VolumeRow& row, double cut, double fill, double area) {
    if (cut > 0) row.cut += cut;
    if (fill < 0) row.fill += fill;
    row.area += area;
}

void ShowProgress(const VolumeRow& total) {
    char text[NumberTextSize];
    VolumeText(total.cut, text, sizeof text);
    hst_grtext(FormatMsg(MsgProgress, text).c_str());
}

// Sums every triangle of the copy that its flags do not leave out.
void TriangleLoop(TriangleRun& run) {
    const SurfaceRecord* s = run.copy;
    const TinView tin{s->TinRunEnds, s->TinNeighbours, s->PCount};
    VolumeRow& total = run.rows[size_t(run.n) + 1];
    uint32_t t = 0;
    for (uint32_t i = 0; i < s->PCount && ImportGoOn; ++i) {
        const double* pi = s->Points + 3 * size_t(i);
        for (uint32_t k = tin.RunBegin(i); k + 1 < tin.RunEnd(i); ++k, ++t) {
            if (TriangleSkipped(s, t)) continue;
            const double* pa = s->Points + 3 * size_t(tin.Entry(k));
            const double* pb = s->Points + 3 * size_t(tin.Entry(k + 1));
            double g[3], cut = 0, fill = 0;
            TriangleCentroid(pi, pa, pb, g);
            TriangleCutFill(pi, pa, pb, &cut, &fill, 1);
            const double area = PlanArea(pi, pa, pb);
            if (cut != 0.0 || fill != 0.0) {
                const int row = RowOf(run, g);
                if (row >= 0) {
                    AddTo(run.rows[size_t(row)], cut, fill, area);
                    AddTo(total, cut, fill, area);
                }
            }
            if (hst_usrbrk()) ImportGoOn = 0;
        }
        if (i % kProgressPoints == 0) {
            ShowProgress(total);
            if (hst_usrbrk()) break;
            if (hst_usrbrk()) ImportGoOn = 0;
        }
    }
}

// The area copy becomes the working surface "." and the current surface.
void ReplaceWorkingSurface(TriangleRun& run) {
    SurfaceRecord* next = WorkingSurface.Next;
    FreeSurfaceData(&WorkingSurface);
    WorkingSurface = *run.copy;
    WorkingSurface.Next = next;
    std::free(run.copy);
    run.copy = nullptr;
    CurrentSurface = &WorkingSurface;
    run.former = &WorkingSurface;
    ReleaseMinNeighbourTable();
}

// The skip mask, the curve tolerance, the status text, the rows and (with areas or a
// boundary) the polygons; a report with areas starts with an empty breakline store.
void StartRun(TriangleRun& run, long count, bool zoned) {
    ReleaseMinNeighbourTable();
    TriangleSkipMask = 1;
    if (triwatch) {
        TriangleSkipMask = 0x80000001u;
        if (!(CurrentSurface->Flags & SURF_TRIFLAGS_EDITED)) MarkLongEdges(CurrentSurface);
    }
    if (zoned) {
        ComputeCoordTolerance();
        FreeBreakStore();
        run.breaks = true;
        run.tolerance = CurveTolerance(CurrentSurface);
        PrintMsg(MsgChords, RealToTextFixed(run.tolerance));
    }
    run.n = static_cast<int>(count);
    const std::string what = FormatMsg(MsgSelected, count, GetMsg(count == 1 ? MsgEntity : MsgEntities));
    hst_grtext((std::string(GetMsg(MsgVolumes)) + " " + what).c_str());
    ImportGoOn = 1;
    run.rows.assign(size_t(run.n) + 2, VolumeRow{});
    if (zoned) run.polygons.assign(size_t(run.n) + 1, AreaPolygon{});
}

// The area copy with the area edges in its TIN, current. False when no report follows.
bool PrepareCopy(TriangleRun& run, const int64_t* areas, const int64_t* boundary) {
    hst_grtext(GetMsg(MsgCopying));
    if (!MakeAreaCopy(run)) {
        ReportNoMemory();
        return false;
    }
    if (!SetRunDrapeStep(run)) return false;
    run.SaveQueryOptions();
    ::drbase = 0;
    if (!HasTin(run.copy)) return false;
    CurrentSurface = run.copy;
    run.copy->PointCount = run.copy->PCount;
    ReleaseMinNeighbourTable();
    if (run.n > 0 && !TraceAreas(run, areas)) return false;
    if (boundary && ImportGoOn && !TraceBoundary(run, boundary)) return false;
    run.RestoreQueryOptions();
    ReleaseMinNeighbourTable();
    if (BreakStore.Count > 0) {
        if (BuildBreakTin() != 0) return false;
        if (triwatch) MarkLongEdges(run.copy);
    }
    if (debug) {
        if (AskDrawMode() == RTCAN) return false;
        char style[] = "p", edges[] = "n";
        DrawTin(style, edges);
    }
    return HasTin(run.copy);
}

void Report(TriangleRun& run, const char* code) {
    VolumeReport report;
    if (!report.BeginTriangleReport(code)) return;
    report.TriangleRows(run.rows.data(), run.n, run.Zoned(), run.accepted, run.tolerance);
    report.EndTriangleReport();
}

}  // namespace

void VolumeByTriangles(const int64_t* areas, long count, const int64_t* boundary, const char* code) {
    if (!areas) count = 0;
    const bool zoned = count > 0 || boundary;
    try {
        TriangleRun run;
        StartRun(run, count, zoned);
        if (!PrepareCopy(run, areas, boundary)) return;
        hst_grtext((FormatMsg(MsgProgress, "0.0") + " ").c_str());
        TriangleLoop(run);
        run.RestoreActiveBoundary();
        ReplaceWorkingSurface(run);
        if (!ImportGoOn) return;
        Report(run, code);
    } catch (const std::bad_alloc&) {
        ReportNoMemory();
    }
}

void VolumeByGrid() {
    const SurfaceRecord* s = CurrentSurface;
    VolumeReport report;
    if (!report.BeginGridReport()) return;
    if (!GridNodeCoords()) {
        ReportNoMemory();
        return;
    }
    const int32_t nx = s->CCount[0], ny = s->CCount[1];
    const double dx = s->CSize[0], dy = s->CSize[1];
    double cut = 0, fill = 0;
    long cells = 0;
    for (int32_t j = 0; j < ny; ++j) {
        const float* row0 = s->Grid + size_t(j) * size_t(nx + 1);
        const float* row1 = row0 + (nx + 1);
        for (int32_t i = 0; i < nx; ++i) {
            if (IsGridNull(row0[i]) || IsGridNull(row0[i + 1]) || IsGridNull(row1[i + 1]) || IsGridNull(row1[i]))
                continue;
            double c = 0, f = 0;
            CellCutFill(row0[i], row0[i + 1], row1[i + 1], row1[i], dx, dy, &c, &f);
            cut += c;
            fill += f;
            ++cells;
        }
    }
    const double o[3] = {0, 0, 0}, ex[3] = {dx, 0, 0}, ey[3] = {0, dy, 0};
    report.GridSums(cut, fill, double(cells) * 2 * PlanArea(o, ex, ey));
}
