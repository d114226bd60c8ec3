// The TIN of a surface prepared for display (from its points, or from its grid's nodes), a
// polygon prepared as the boundary is, and the keyword help. Used by the TIN display and by
// the section graphs.
#include "ormesa/display_tin.h"

#include <cstdlib>
#include <cstring>

#include "host/winui.h"
#include "ormesa/dialogs.h"
#include "ormesa/grid.h"
#include "ormesa/messages.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/surface_ops.h"
#include "ormesa/tin.h"

namespace {

constexpr int MsgTooFewNodes = 908;
constexpr const char* HelpFile = "om.HLP";

// The non-null nodes of the current surface's grid, row by row from row 0, as a new array
// of points (x, y, value); null after the out-of-memory alert.
double* GridNodePoints(uint32_t* count) {
    const SurfaceRecord* s = CurrentSurface;
    const double* x = GridNodeCoords();
    const double* y = GridNodeY();
    const size_t cols = static_cast<size_t>(s->CCount[0]) + 1, rows = static_cast<size_t>(s->CCount[1]) + 1;
    double* points = x ? static_cast<double*>(std::malloc(cols * rows * 3 * sizeof(double))) : nullptr;
    if (!points) {
        NoMemoryAlert();
        return nullptr;
    }
    size_t n = 0;
    for (size_t i = 0; i < rows; ++i)
        for (size_t j = 0; j < cols; ++j) {
            const float value = s->Grid[i * cols + j];
            if (IsGridNull(value)) continue;
            points[3 * n] = x[j];
            points[3 * n + 1] = y[i];
            points[3 * n + 2] = value;
            ++n;
        }
    *count = static_cast<uint32_t>(n);
    return points;
}

// Triangulates the current surface with both interpolation options at `order` for the build.
int TriangulateForDisplay(int16_t order) {
    SurfaceRecord* s = CurrentSurface;
    const int16_t savedDorder = dorder, savedBorder = border;
    dorder = border = order;
    UpdateSurfaceExtents(s);
    double& zmin = s->Pextents[2];
    double& zmax = s->Pextents[5];
    if (zmin == zmax) zmax *= 1.125;
    if (zmin == zmax) zmax = 1.0;
    ReleaseMinNeighbourTable();
    const int built = BuildTin();
    ReleaseMinNeighbourTable();
    dorder = savedDorder;
    border = savedBorder;
    return (built == TIN_COMPLETE || built == TIN_PARTIAL) && s->TinRunEnds && s->TinNeighbours ? 0 : 1;
}

// Gives `target` the grid nodes of the current surface as its points; 1 on failure.
int TakeGridNodes(SurfaceRecord* target) {
    uint32_t count = 0;
    double* points = GridNodePoints(&count);
    if (!points) return 1;
    if (count < 3) {
        std::free(points);
        AlertBox(GetMsg(MsgTooFewNodes), nullptr);
        return 1;
    }
    std::free(target->Points);
    std::free(target->OldIndexMap);
    std::free(target->Stats);
    target->OldIndexMap = nullptr;
    target->Stats = nullptr;
    target->Points = points;
    target->PointCount = target->PCount = count;
    return 0;
}

}  // namespace

int16_t DisplayTinOrder(const SurfaceRecord*) { return dorder; }

int RebuildDisplayTin(SurfaceRecord* surface, int fromGrid, int16_t order, SurfaceRecord** shown) {
    *shown = nullptr;
    if (!surface) return 1;
    const SurfaceQueryGuard kept;
    CurrentSurface = surface;
    if (!fromGrid) {
        if (!surface->Points || surface->PCount == 0) return 1;
        if (TriangulateForDisplay(order) != 0) return 1;
        *shown = surface;
        return 0;
    }
    if (!surface->Grid) return 1;
    // A surface that holds points of its own keeps them: the nodes go into a record apart.
    SurfaceRecord* target = surface;
    if (surface->Points && surface->PointCount > 0) {
        target = NewSurfaceRecord();
        if (!target) {
            NoMemoryAlert();
            return 1;
        }
    }
    int failed = TakeGridNodes(target);
    if (!failed) {
        CurrentSurface = target;
        failed = TriangulateForDisplay(order);
    }
    if (failed) {
        FreeDisplayTinRecord(target, surface);
        return 1;
    }
    *shown = target;
    return 0;
}

void FreeDisplayTinRecord(SurfaceRecord* shown, const SurfaceRecord* surface) {
    if (!shown || shown == surface) return;
    if (CurrentSurface == shown) CurrentSurface = const_cast<SurfaceRecord*>(surface);
    FreeSurfaceData(shown);
    std::free(shown);
}

int LoadPointList(BoundaryPolygonRecord* polygon) {
    BoundaryPolygonRecord& active = ActiveBoundary.BoundaryPolygon;
    if (!polygon->Vertices) return 0;
    const size_t count = polygon->Count > 0 ? static_cast<size_t>(polygon->Count) : 0;
    // Room for the chain and the two wrap-around copies behind it.
    double* room = static_cast<double*>(std::malloc((count + 3) * 3 * sizeof(double)));
    if (!room) return 1;
    if (count) std::memcpy(room, polygon->Vertices, count * 3 * sizeof(double));
    const BoundaryPolygonRecord kept = active;
    active.Count = static_cast<int32_t>(count);
    active.Word = polygon->Word;
    active.Vertices = room;
    active.Capacity = static_cast<int32_t>(count + 3);
    CleanBoundaryChain(1, 0);
    SettleBoundaryPolygon();
    std::free(polygon->Vertices);
    polygon->Count = active.Count;
    polygon->Vertices = active.Vertices;
    polygon->Capacity = active.Capacity;
    polygon->Word = ActiveBoundary.BoundaryQuickExit ? polygon->Word | PolygonConvexBit : polygon->Word & ~PolygonConvexBit;
    active = kept;
    return 0;
}

int ShowHelpTopic(const char* keyword) {
    return WinHelpA(GetForegroundWindow(), HelpFile, HELP_KEY, reinterpret_cast<unsigned long>(keyword));
}
