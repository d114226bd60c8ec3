// Closed boundary from connected entities: the end-point table of a selection, the walk
// along its joints that collects one ring of points, the drawing of the ring, and the
// command "C:CBND" and the LISP function "OMI_CBND".
//
// The end points of the lines, arcs, circles and polylines are sorted by x, then y; each
// sorted pair (0, 1), (2, 3), ... joins the two entities whose ends it holds. The walk
// starts at the entity of the first sorted end point and goes from joint to joint; an
// entity entered by its end is taken in reverse. Each entity appends its points to the one
// record of the BreakStore, which is handed out as the ring.
#include "ormesa/entity_boundary.h"

#include <cstdlib>
#include <cstring>

#include "ormesa/args.h"
#include "ormesa/drawmode.h"
#include "ormesa/entity_lists.h"
#include "ormesa/import.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/points.h"
#include "ormesa/surface_select.h"
#include "ormesa/tolerance.h"

EndPointTableState EndPointTable;

namespace {

constexpr int MsgSelectBoundary = 92;  // prompt line before the selection
constexpr int MsgNoRing = 93;          // the ring has no points
constexpr int DebugEndPoints = 1;      // bit of the option `debug`: list the end points
constexpr int DebugPage = 16;          // end points listed between two waits for a key
constexpr int Cancelled = -5002;       // status of a cancelled keyword answer
constexpr int RingColor = 7;
constexpr int RingPolylineFlags = 9, RingVertexFlags = 32;

// The first and the last VERTEX of a polyline (every VERTEX counts), or only the first for
// a closed one. False when it has no vertex.
bool PolylineEnds(const hst_name name, bool closed, double start[3], double end[3]) {
    VertexWalk walk(name);
    long vertices = 0;
    for (const hst_resbuf* v; (v = walk.Next()) != nullptr;) {
        const double* p = PointGroup(v, 10);
        if (!p) continue;
        std::memcpy(vertices++ == 0 ? start : end, p, 3 * sizeof(double));
        if (closed) break;
    }
    if (vertices == 1) std::memcpy(end, start, 3 * sizeof(double));
    return vertices > 0;
}

// The two end points of one entity, in its own coordinates. 1 when it has end points, 0
// when it stays in the set without any, -1 when it is not joinable, -2 when it cannot be
// read (a polyline without vertices).
int EntityEnds(const hst_name name, const hst_resbuf* list, double start[3], double end[3]) {
    const char* type = TextGroup(list, 0);
    const double* c = PointGroup(list, 10);
    if (std::strcmp(type, "POLYLINE") == 0) {
        const int flags = ShortGroup(list, 70, 0);
        const bool closed = (flags & kPolylineClosed) != 0;
        if (!closed && (flags & kPolyfaceMesh)) return 0;
        return PolylineEnds(name, closed, start, end) ? 1 : -2;
    }
    if (std::strcmp(type, "LINE") == 0) {
        const double* d = PointGroup(list, 11);
        if (!c || !d) return 0;
        std::memcpy(start, c, 3 * sizeof(double));
        std::memcpy(end, d, 3 * sizeof(double));
        return 1;
    }
    const bool arc = std::strcmp(type, "ARC") == 0;
    if (!arc && std::strcmp(type, "CIRCLE") != 0) return -1;
    if (!c) return 0;
    const double r = RealGroup(list, 40, 0);
    PointOnCircle(c, r, arc ? RealGroup(list, 50, 0) : 0, start);
    PointOnCircle(c, r, arc ? RealGroup(list, 51, 0) : 0, end);
    return 1;
}

// The end points of one entity in the current UCS (EntityMatrix set from the entity).
int EndsOf(const hst_name name, const hst_resbuf* list, double start[3], double end[3]) {
    const int ends = EntityEnds(name, list, start, end);
    if (ends != 1) return ends;
    EntityMatrix = EntityExtrusionMatrix(list);
    ToCurrentUcs(start, start);
    ToCurrentUcs(end, end);
    return 1;
}

// Lists the sorted end points (option `debug`), waiting for a key page by page.
void ListEndPoints(const EndPointRecord* r, int32_t records) {
    char reply[132];
    for (int32_t i = 0; i < records; ++i) {
        hst_printf("%.2lf,%.2lf - %u %d\n", r[i].Point[0], r[i].Point[1], r[i].Entity, r[i].End);
        if (i > 0 && i % DebugPage == 0) hst_getstring(0, "", reply);
    }
    hst_getstring(0, "", reply);
}

// The record place by which the entity after the one entered at `entry` is entered: the
// other record of the first joint (but the entry's own) holding a record of that entity;
// `entry` itself when there is none.
int32_t NextEntry(const EndPointRecord* t, int32_t pairs, int32_t entry) {
    const uint32_t current = t[entry].Entity;
    for (int32_t j = 0; j < pairs; ++j) {
        if (j == entry / 2) continue;
        if (t[2 * j].Entity == current) return 2 * j + 1;
        if (t[2 * j + 1].Entity == current) return 2 * j;
    }
    return entry;
}

// Appends the points of one entity of the walk to the ring being collected.
int AppendEntity(const hst_name name, const hst_resbuf* list, bool reverse, bool last,
                 double sagitta2) {
    const char* type = TextGroup(list, 0);
    EntityMatrix = EntityExtrusionMatrix(list);
    if (std::strcmp(type, "LINE") == 0) {
        const double* p = PointGroup(list, reverse ? 11 : 10);
        return p ? AddBreakVertex(p) : 0;
    }
    if (std::strcmp(type, "ARC") == 0) return AppendArc(list, reverse, sagitta2);
    if (std::strcmp(type, "CIRCLE") == 0) return AppendCircle(list, sagitta2);
    if (std::strcmp(type, "POLYLINE") != 0 || (ShortGroup(list, 70, 0) & kPolyfaceMesh)) return 0;
    RingRecord& ring = BreakStore.Records[0];
    const int32_t first = ring.VertexCount;
    const int status = AppendPolyline(name, reverse || last, false, sagitta2);
    if (reverse) {
        ReverseRingPoints(&ring, first, ring.VertexCount - 1);
        ring.Flags |= kRingReversed;
    }
    return status;
}

// Walks the chain of the EndPointTable, one entity per joint.
void WalkChain(const hst_name set, double sagitta2) {
    const EndPointRecord* t = EndPointTable.Records;
    const int32_t pairs = EndPointTable.Pairs;
    int32_t entry = 0;
    for (int32_t step = 0; step < pairs; ++step) {
        if (step > 0) entry = NextEntry(t, pairs, entry);
        hst_name name = {0, 0};
        hst_resbuf* list = nullptr;
        if (hst_ssname(set, static_cast<int32_t>(t[entry].Entity) - 1, name) == RTNORM)
            list = hst_entget(name);
        if (!list) continue;
        if (AppendEntity(name, list, t[entry].End == 1, step == pairs - 1, sagitta2) != 0)
            ImportGoOn = 0;
        hst_relrb(list);
    }
    EntityMatrix = nullptr;
}

// The squared curve error of the commands: SurfaceTolerance, or 1 when that is 0.
double CommandCurveError() {
    const double e2 = SurfaceTolerance();
    return e2 != 0 ? e2 : 1;
}

void DrawRingEntities(const RingRecord* ring) {
    DrawingVariableGuard guard;
    bool ok = MakeEntity(hst_buildlist(RTDXF0, "POLYLINE", 66, 1, 70, RingPolylineFlags, 0));
    for (int32_t i = 0; ok && i < ring->VertexCount; ++i) {
        if (i > 0 && hst_usrbrk()) ok = false;
        else ok = MakeEntity(hst_buildlist(RTDXF0, "VERTEX", 10, ring->Vertices + 3 * static_cast<size_t>(i), 70,
                                           RingVertexFlags, 0));
    }
    ok = ok && MakeEntity(hst_buildlist(RTDXF0, "SEQEND", 0));
    if (!ok) hst_entmake(nullptr);
}

void DrawRingVectors(const RingRecord* ring) {
    const double* p = ring->Vertices;
    const int32_t n = ring->VertexCount;
    if (n <= 0) return;
    for (int32_t i = 1; i < n; ++i) hst_grdraw(p + 3 * (i - 1), p + 3 * i, RingColor, 0);
    hst_grdraw(p, p + 3 * (n - 1), RingColor, 0);
}

}  // namespace

RingRecord* TakeRing() {
    RingRecord* ring = static_cast<RingRecord*>(std::malloc(sizeof(RingRecord)));
    if (!ring) {
        ReportNoMemory();
        FreeBreakStore();
        return nullptr;
    }
    *ring = BreakStore.Records[0];
    BreakStore.Records[0] = RingRecord{0, 0, nullptr};
    FreeBreakStore();
    return ring;
}

void FreeEndPointTable() {
    std::free(EndPointTable.Records);
    EndPointTable = EndPointTableState{};
}

int ChainSegmentsIntoRings(const hst_name set, int32_t count, int32_t* pairs) {
    FreeEndPointTable();
    *pairs = 0;
    const size_t room = 2 * static_cast<size_t>(count > 0 ? count : 0);
    EndPointRecord* records = static_cast<EndPointRecord*>(std::malloc((room ? room : 1) * sizeof(EndPointRecord)));
    if (!records) {
        ReportNoMemory();
        return 1;
    }
    ImportGoOn = 1;
    EntityCounter = 0;
    int32_t found = 0;
    bool failed = false;
    while (ImportGoOn && EntityCounter < count) {
        hst_name name = {0, 0};
        hst_resbuf* list = nullptr;
        if (hst_ssname(set, EntityCounter, name) == RTNORM) list = hst_entget(name);
        if (!list) {
            failed = true;
            break;
        }
        ++EntityCounter;
        EntityMatrix = nullptr;
        EndPointRecord* r = records + 2 * static_cast<size_t>(found);
        const int ends = EndsOf(name, list, r[0].Point, r[1].Point);
        if (ends == 1) {
            r[0].Entity = r[1].Entity = static_cast<uint32_t>(EntityCounter);
            r[0].End = 0;
            r[1].End = 1;
            ++found;
        } else if (ends == -1) {
            hst_ssdel(name, set);
            --count;
            --EntityCounter;
        } else if (ends == -2) {
            failed = true;
        }
        hst_relrb(list);
        if (failed) break;
        if (hst_usrbrk()) ImportGoOn = 0;
    }
    EntityMatrix = nullptr;
    if (failed || !ImportGoOn) {
        std::free(records);
        return 1;
    }
    MergeSort(records, 2 * static_cast<size_t>(found), sizeof(EndPointRecord), ComparePoints2D);
    if (debug & DebugEndPoints) ListEndPoints(records, 2 * found);
    EndPointTable = EndPointTableState{records, found};
    *pairs = found;
    return 0;
}

int CollectBoundarySegments(RingRecord** ring, double sagitta2, int32_t count, const int64_t* set) {
    *ring = nullptr;
    hst_name own = {0, 0};
    const bool select = count < 1 || !set;
    if (select) {
        count = static_cast<int32_t>(SelectEntitiesOrAll(own));
        if (count == 0) return -1;
        set = own;
    }
    int32_t pairs = 0;
    const bool chained = ChainSegmentsIntoRings(set, count, &pairs) == 0 && pairs > 0;
    FreeBreakStore();
    if (chained && BeginBreak(0) == 0) {
        WalkChain(set, sagitta2);
        *ring = TakeRing();
    }
    FreeEndPointTable();
    if (select) hst_ssfree(own);
    EntityMatrix = nullptr;
    return *ring ? 0 : -1;
}

void FreeRingRecord(RingRecord* ring) {
    if (!ring) return;
    std::free(ring->Vertices);
    std::free(ring);
}

void ReverseRingPoints(RingRecord* ring, int32_t first, int32_t last) {
    for (; first < last; ++first, --last) {
        double* a = ring->Vertices + 3 * static_cast<size_t>(first);
        double* b = ring->Vertices + 3 * static_cast<size_t>(last);
        for (int k = 0; k < 3; ++k) {
            const double t = a[k];
            a[k] = b[k];
            b[k] = t;
        }
    }
}

void DrawBoundaryRing(const RingRecord* ring) {
    if (!ring) return;
    if (DrawMode == DRAW_ENTITIES) DrawRingEntities(ring);
    else if (DrawMode == DRAW_VECTORS) DrawRingVectors(ring);
}

OM_EXPORT int u_cbnd(void) {
    const double sagitta2 = CommandCurveError();
    PrintMsg(MsgSelectBoundary);
    RingRecord* ring = nullptr;
    if (CollectBoundarySegments(&ring, sagitta2, 0, nullptr) == 0) {
        if (ring->VertexCount == 0) PrintMsg(MsgNoRing);
        else if (AskDrawMode() != Cancelled) DrawBoundaryRing(ring);
    }
    FreeRingRecord(ring);
    return RTNORM;
}

OM_EXPORT int a_cbnd(void) {
    hst_retnil();
    const hst_resbuf* node = hst_getargs();
    hst_name set = {0, 0};
    if (ArgSelSet(node, set) != 0) return -1;
    int32_t count = 0;
    hst_sslength(set, &count);
    if (count == 0) return RTNORM;
    if (ArgShort(node->rbnext, &DrawMode) != 0) return -1;
    RingRecord* ring = nullptr;
    if (CollectBoundarySegments(&ring, CommandCurveError(), count, set) == 0 && ring->VertexCount > 0)
        DrawBoundaryRing(ring);
    FreeRingRecord(ring);
    return RTNORM;
}
