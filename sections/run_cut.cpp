// The cut of one run of the section path for one request: the run clipped to the surfaces'
// outlines, its segments over the surfaces sampled, and the samples turned into graph
// stations (graph mode) or collected, with the vertices of the closed runs, into the
// request's surface records (region build). Also the boundary chain of the region build.
#include <initializer_list>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/hst.h"
#include "ormesa/dialogs.h"
#include "ormesa/display_tin.h"
#include "ormesa/grid.h"
#include "ormesa/points.h"
#include "ormesa/sections_cut.h"
#include "ormesa/sections_points.h"
#include "ormesa/surface_merge.h"

// Carries the walk's state from node to node and from one CutSectionRun call to the next: whether
// a closed run is open, the first point of the first closed run, and the count of cut segments.
// CutSectionRun does not clear it, so ResetRunCut has to come before the first run of a request.
RunCutState RunCut;
CapBoundaryChain CapBoundary;
SectionRequest* CurrentSectionRequest = nullptr;
uint32_t SectionModeFlags = 0;

namespace {

// The last sample of a cut can still wait in ref.last, outside the array. A null Y there means
// that none is waiting.
bool HasPending(const SurfaceRef& ref) { return !IsNullCoordinate(ref.last[1]); }

// The walk's view of the request and the mode.
struct RunWalk {
    SectionRequest* request;
    SurfaceRef* r1;
    SurfaceRef* r2;   // null without a second surface
    bool graph;       // graph mode
    bool region;      // region build with a region request
    int record;       // record the pieces in PathStations
};

int AppendTo(SurfaceRecord& record, const double* p) { return AppendSurfacePoints(p, &record, 1); }

// The two vertices of a segment into the second and third records.
int AddVertices(RunWalk& w, const double* a, const double* b) {
    // The end of one segment and the start of the next are both passed in, but AppendSurfacePoints
    // merges equal neighbours, so a shared vertex is stored once, with the Z given last.
    for (SurfaceRecord* r : {&w.request->records[1], &w.request->records[2]})
        if (AppendTo(*r, a) || AppendTo(*r, b)) return 1;
    return 0;
}

// The end of a closed run: the remembered first point closes the second record, a separator
// the third.
int CloseRun(RunWalk& w) {
    // The first point is that of the first closed run, also when a later run ends. The second
    // record thus returns to the same point after each run and stays one connected chain, while
    // the third keeps the runs apart.
    const double first[3] = {RunCut.firstPoint[0], RunCut.firstPoint[1], 0};
    const double separator[3] = {GridNull, 0, 0};
    return AppendTo(w.request->records[1], first) || AppendTo(w.request->records[2], separator) ? 1 : 0;
}

// The first point is taken just once, while it is still null; later closed runs leave it alone
// until ResetRunCut.
void EnterClosedRun(const RunWalk& w, const SegmentNode* node) {
    if (!w.region || !(node->flags & SegClosedFirst)) return;
    RunCut.inside = true;
    if (IsNullCoordinate(RunCut.firstPoint[0])) {
        RunCut.firstPoint[0] = node->start[0];
        RunCut.firstPoint[1] = node->start[1];
        RunCut.firstPoint[2] = 0;
    }
}

// A node off the surfaces has no samples, yet region build still needs its vertices to keep the
// outline whole. The bulge travels as the Z of the start vertex: if a straight segment ends at
// (10,0) and an arc of bulge 0.5 starts there, the stored (10,0,0) becomes (10,0,0.5) through the
// merge in AppendSurfacePoints.
int UncutNode(RunWalk& w, const SegmentNode* node) {
    if (w.graph) return AddPathGap(w.request, node, w.record);
    if (w.region && RunCut.inside) {
        const double a[3] = {node->start[0], node->start[1], node->bulge}, b[3] = {node->end[0], node->end[1], 0};
        if (AddVertices(w, a, b)) return 1;
        if ((node->flags & SegClosedLast) && CloseRun(w)) return 1;
    }
    if (node->flags & SegClosedLast) RunCut.inside = false;
    return 0;
}

// Region build after one cut node: samples to the first record, the node's vertices to the
// second and third (the samples of an arc, flattened), the run closed at its last node.
int CollectRegionNode(RunWalk& w, const SegmentNode* node) {
    SurfaceRef& a = *w.r1;
    if (w.region && RunCut.inside) {
        double top = 0, bottom = 0;
        // Just the result matters here: it tells whether the node gave at least one sample without
        // null coordinates, in the array or pending. The two elevations are not used.
        const bool sampled = RequestElevationRange(w.request, &top, &bottom) == 0;
        SurfaceRecord* records = w.request->records;
        if (sampled) {
            if (AppendSurfacePoints(a.points, &records[0], a.count)) return 1;
            if (HasPending(a) && AppendTo(records[0], a.last)) return 1;
        }
        if (node->bulge == 0 || !sampled) {
            if (AddVertices(w, node->start, node->end)) return 1;
        } else {
            // The samples are flattened in place, so this has to follow the copy into the first
            // record, which needs the elevations.
            for (uint32_t k = 0; k < a.count; ++k) a.points[3 * static_cast<size_t>(k) + 2] = 0;
            a.last[2] = 0;
            for (SurfaceRecord* r : {&records[1], &records[2]}) {
                if (AppendSurfacePoints(a.points, r, a.count)) return 1;
                if (HasPending(a) && AppendTo(*r, a.last)) return 1;
            }
        }
        if ((node->flags & SegClosedLast) && CloseRun(w)) return 1;
    }
    // Each node's samples are already in the records, so the array is emptied here; otherwise the
    // next node of the stretch would add them again.
    std::free(a.points);
    a.points = nullptr;
    a.count = a.capacity = 0;
    if (node->flags & SegClosedLast) RunCut.inside = false;
    return 0;
}

// Before a stretch of cut nodes: graph mode closes the previous piece with its pending point
// and opens a new one; region build starts from empty sample arrays. Returns the stretch
// start, or -1 on failure.
long BeginCutStretch(RunWalk& w) {
    // In graph mode both surfaces get the separator, a null X with the path number as Z. With 5
    // samples and a pending one, the pending point takes index 5, the separator index 6, and 7 is
    // returned as the stretch start.
    for (SurfaceRef* ref : {w.r1, w.r2}) {
        if (!ref) continue;
        if (!w.graph) {
            ref->count = 0;
            continue;
        }
        if (ref->count > 0 && HasPending(*ref) && AppendPoint(ref->last, &ref->points, &ref->count, &ref->capacity))
            return -1;
        const double separator[3] = {GridNull, 0, static_cast<double>(PathNumber)};
        if (AppendPoint(separator, &ref->points, &ref->count, &ref->capacity)) return -1;
    }
    return w.r1->count;
}

int CutNode(RunWalk& w, const SegmentNode* node, uint32_t& stretchStart) {
    for (SurfaceRef* ref : {w.r1, w.r2}) {
        if (!ref) continue;
        std::memcpy(ref->segStart, node->start, sizeof ref->segStart);
        std::memcpy(ref->segEnd, node->end, sizeof ref->segEnd);
    }
    // The cut works on its own copy of the start, since the node is read again afterwards for the
    // stations or the region records.
    double start[3] = {node->start[0], node->start[1], node->start[2]};
    if (CutSegmentThroughSurfaces(start, node->end, w.r1->step, node->bulge, w.r1, w.r2)) return 1;
    char count[16];
    std::snprintf(count, sizeof count, "%u", ++RunCut.segments);
    hst_grtext(count);
    if (!w.graph) return CollectRegionNode(w, node);
    // The samples from stretchStart up to r1->count - 1 are the ones this node added. The start
    // then moves on: if the count goes from 7 to 12 to 20, the first node gets 7 to 11 and the
    // second 12 to 19.
    StationsAlongSegment(node, w.request, stretchStart, w.r1->count, w.record);
    stretchStart = w.r1->count;
    return 0;
}

int WalkClippedRun(RunWalk& w, const SegmentNode* node) {
    while (node) {
        EnterClosedRun(w, node);
        if (!(node->flags & SegActive)) {
            if (UncutNode(w, node)) return 1;
            node = node->next;
            continue;
        }
        const long begun = BeginCutStretch(w);
        if (begun < 0) return 1;
        uint32_t stretchStart = static_cast<uint32_t>(begun);
        const SegmentNode* first = node;
        // A stretch ends at an inactive node or at one that begins a new run. The test against
        // first lets a stretch open with a node that itself begins a run; without it the inner
        // loop would not advance and the outer one would never end.
        for (; node && (node->flags & SegActive) && (node == first || !(node->flags & SegNewRun)); node = node->next) {
            if (node != first) EnterClosedRun(w, node);
            if (CutNode(w, node, stretchStart)) return 1;
        }
    }
    return 0;
}

// Replaces the active boundary polygon for the clip and puts it back on every exit.
class OutlineScope {
public:
    // The polygon is set aside by a plain copy, so the active one must be blanked at once: Drop
    // frees the active vertices and would otherwise free the ones to be put back.
    OutlineScope() : polygon_(ActiveBoundary.BoundaryPolygon), quickExit_(ActiveBoundary.BoundaryQuickExit) {
        ActiveBoundary.BoundaryPolygon = BoundaryPolygonRecord{};
        ActiveBoundary.BoundaryQuickExit = 1;
    }
    ~OutlineScope() {
        Drop();
        ActiveBoundary.BoundaryPolygon = polygon_;
        ActiveBoundary.BoundaryQuickExit = quickExit_;
    }
    OutlineScope(const OutlineScope&) = delete;
    OutlineScope& operator=(const OutlineScope&) = delete;
    void Drop() {
        std::free(ActiveBoundary.BoundaryPolygon.Vertices);
        ActiveBoundary.BoundaryPolygon = BoundaryPolygonRecord{};
    }

private:
    BoundaryPolygonRecord polygon_;
    uint8_t quickExit_;
};

}  // namespace

void ResetRunCut() {
    RunCut = RunCutState{};
    // A null X means that no closed run has been met yet; zero would not do, as it is a valid
    // coordinate.
    RunCut.firstPoint[0] = GridNull;
}

// Null comes back both for an empty list and when memory fails, so a caller that needs to tell
// them apart must check the list first. Crossings and attached data are not taken over, so the two
// lists do not share them.
SegmentNode* CopySegmentList(const SegmentNode* list) {
    SegmentNode *head = nullptr, **tail = &head;
    for (; list; list = list->next) {
        SegmentNode* copy = NewSegmentNode();
        if (!copy) {
            FreeSegmentList(head);
            return nullptr;
        }
        *copy = *list;
        copy->crossings = nullptr;
        copy->attached = nullptr;
        copy->next = nullptr;
        *tail = copy;
        tail = &copy->next;
    }
    return head;
}

// With two surfaces the second clip works on the result of the first. The run passed in stays
// unchanged, and null means failure or no main surface.
SegmentNode* ClipRunToSurfaces(const SegmentNode* run, SurfaceRecord* main, SurfaceRecord* second) {
    if (!main) return nullptr;
    SegmentNode* copy = CopySegmentList(run);
    if (!copy) return nullptr;
    OutlineScope scope;
    for (SurfaceRecord* s : {main, second}) {
        if (!s) continue;
        if (SurfaceOutline(s, &ActiveBoundary.BoundaryPolygon) != 0) {
            FreeSegmentList(copy);
            return nullptr;
        }
        copy = ClipPathToOutline(copy);
        if (!copy) return nullptr;
        MarkSegmentsInside(copy);
        // The outline of the first surface has to go before that of the second is built in the
        // same active polygon.
        scope.Drop();
    }
    return copy;
}

int CutSectionRun(const SegmentNode* run, SectionRequest* request, uint32_t mode) {
    const bool graph = (mode & ModeGraph) != 0;
    // Pieces are recorded in graph mode for the current request alone. Outside graph mode a
    // request without the region flag is still cut, but its samples are not collected.
    RunWalk w{request, &request->first, request->second.surface ? &request->second : nullptr, graph,
              !graph && (request->flags & RequestRegionBuild) != 0, graph && request == CurrentSectionRequest};
    if (!request->first.surface) return 1;
    SegmentNode* clipped = ClipRunToSurfaces(run, request->first.surface, request->second.surface);
    if (!clipped) return 1;
    const int failed = WalkClippedRun(w, clipped);
    FreeSegmentList(clipped);
    return failed;
}

int AppendSurfacePoints(const double* points, SurfaceRecord* record, uint32_t n) {
    if (!record) return 1;
    if (n == 0) return 0;
    const uint32_t have = record->Points ? record->PCount : 0;
    // When the block starts where the record ends, the stored point takes the new Z and the
    // block's first point is skipped: 4 points plus a block of 3 give 6. Equal neighbours inside
    // the block are kept.
    if (have > 0 && SameXY(points, record->Points + 3 * static_cast<size_t>(have - 1))) {
        record->Points[3 * static_cast<size_t>(have - 1) + 2] = points[2];
        points += 3;
        --n;
        if (n == 0) return 0;
    }
    // Tested by subtraction because the 32-bit sum could wrap.
    if (n > UINT32_MAX - have) {
        NoMemoryAlert();
        return 1;
    }
    const size_t total = static_cast<size_t>(have) + n;
    // With no array yet this allocates one. On failure the old array and its counts stay valid in
    // the record.
    void* room = std::realloc(record->Points, total * 3 * sizeof(double));
    if (!room) {
        NoMemoryAlert();
        return 1;
    }
    record->Points = static_cast<double*>(room);
    std::memcpy(record->Points + 3 * static_cast<size_t>(have), points, static_cast<size_t>(n) * 3 * sizeof(double));
    record->PCount = record->PointCount = static_cast<uint32_t>(total);
    return 0;
}

// Returns 1 and leaves both outputs untouched when there is no usable sample. The first usable one
// sets both, so their earlier values do not count: -5 and -2 give -2 and -5 even if both began at
// 0.
int RequestElevationRange(const SectionRequest* request, double* largest, double* smallest) {
    bool found = false;
    auto take = [&](const double* p) {
        if (IsNullCoordinate(p[0]) || IsNullCoordinate(p[1]) || IsNullCoordinate(p[2])) return;
        if (!found || p[2] > *largest) *largest = p[2];
        if (!found || p[2] < *smallest) *smallest = p[2];
        found = true;
    };
    for (const SurfaceRef* ref : {&request->first, &request->second}) {
        if (!ref->surface) continue;
        for (uint32_t k = 0; ref->points && k < ref->count; ++k) take(ref->points + 3 * static_cast<size_t>(k));
        take(ref->last);
    }
    return found ? 0 : 1;
}

void FreeCapBoundary() {
    std::free(CapBoundary.chain.Vertices);
    CapBoundary = CapBoundaryChain{};
}

// Joins all closed runs into one chain, returning to the first point after every run but the
// first. Squares A and B give A1 A2 A3 A4 A1 B1 B2 B3 B4 B1 A1. A null path returns 1 and keeps
// the earlier chain.
int BuildCapBoundary(const SegmentNode* path) {
    if (!path) return 1;
    FreeCapBoundary();
    const SegmentNode* node = path;
    while (node && !(node->flags & SegClosedFirst)) node = node->next;
    // No closed run is a success with an empty chain; present is set only once a chain is
    // complete.
    if (!node) return 0;
    const double first[2] = {node->start[0], node->start[1]};
    BoundaryPolygonRecord& chain = CapBoundary.chain;
    // AppendBoundaryVertex adds to the active boundary, so the user's polygon is set aside while
    // the chain grows there.
    const BoundaryPolygonRecord kept = ActiveBoundary.BoundaryPolygon;
    ActiveBoundary.BoundaryPolygon = BoundaryPolygonRecord{};
    bool inside = false, failed = false;
    int closedRuns = 0;
    for (; node && !failed; node = node->next) {
        if (node->flags & SegClosedFirst) inside = true;
        if (!inside) continue;
        failed = AppendBoundaryVertex(node->start[0], node->start[1], node->bulge) != 0;
        if (failed || !(node->flags & SegClosedLast)) continue;
        inside = false;
        failed = AppendBoundaryVertex(node->end[0], node->end[1], 0) != 0;
        if (!failed && ++closedRuns > 1) failed = AppendBoundaryVertex(first[0], first[1], 0) != 0;
    }
    // The chain is taken over even after a failure, so that FreeCapBoundary can free the vertices
    // added so far and the active polygon is back on both paths.
    chain = ActiveBoundary.BoundaryPolygon;
    ActiveBoundary.BoundaryPolygon = kept;
    if (failed || LoadPointList(&chain) != 0) {
        FreeCapBoundary();
        return 1;
    }
    CapBoundary.present = 1;
    return 0;
}
