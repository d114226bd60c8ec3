// Reading picked entities into the chain of alignment records CurrentAlignment.
//
// The end points of the selection are sorted by x, then y (ChainSegmentsIntoRings). The walk
// enters at the first sorted end point; after each entity it goes on from that entity's far
// end to any unused end point within tolerance of it, else starts a new record at the first
// unused end point. An entity entered by its end point is taken reversed.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ormesa/alignment.h"
#include "ormesa/args.h"
#include "ormesa/break_tin.h"
#include "ormesa/entity_boundary.h"
#include "ormesa/entity_lists.h"
#include "ormesa/import.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/points.h"

AlignmentRecord* CurrentAlignment = nullptr;

namespace {

constexpr int MsgRefusedType = 30;  // "%s": the entity type
constexpr uint32_t UsedEntry = 0xFFFFFFFFu;
constexpr int PolylineMeshFlags = 16;  // group 70 from here on: meshes and polyface meshes
constexpr int Vertex3D = 32;
constexpr double TwoPi = 6.283185307179586;

// State of one walk.
struct AlignmentWalk {
    AlignmentRecord* record = nullptr;  // the record being filled
    bool newRecord = true;              // the next entity starts a record
    bool failed = false;                // memory ran out
};

// Drops `record` (and its arrays) from the chain.
void DropRecord(AlignmentRecord* record) {
    AlignmentRecord** at = &CurrentAlignment;
    while (*at && *at != record) at = &(*at)->next;
    if (!*at) return;
    *at = record->next;
    record->next = nullptr;
    FreeAlignment(record);
}

bool RememberEntity(AlignmentRecord* r, const hst_name name) {
    void* grown = std::realloc(r->entities, (r->entityCount + 1) * sizeof *r->entities);
    if (!grown) return false;
    r->entities = static_cast<int64_t(*)[2]>(grown);
    r->entities[r->entityCount][0] = name[0];
    r->entities[r->entityCount][1] = name[1];
    ++r->entityCount;
    r->entityName[0] = name[0];
    r->entityName[1] = name[1];
    return true;
}

// The record an entity goes into: a new one when the switch is on.
AlignmentRecord* TargetRecord(AlignmentWalk& w) {
    if (w.newRecord || !w.record) {
        w.record = NewAlignmentRecord();
        if (!w.record) w.failed = true;
    }
    return w.record;
}

// Transforms a point taken from an entity with an extrusion (as a 3D point).
void ToWorld(const double* m, double* p) {
    if (!m) return;
    double e = p[2];
    AlignmentVertexToWorld(p, ALIGN_3D, &e, m);
}

// --- POLYLINE ---------------------------------------------------------------------

struct VertexList {
    double* v = nullptr;  // x, y, third value
    uint32_t count = 0, room = 0;
    ~VertexList() { std::free(v); }
    bool Add(double x, double y, double third) {
        if (count == room) {
            const uint32_t grown = room ? 2 * room : 16;
            void* p = std::realloc(v, grown * 3 * sizeof(double));
            if (!p) return false;
            v = static_cast<double*>(p);
            room = grown;
        }
        double* q = v + 3 * static_cast<size_t>(count++);
        q[0] = x, q[1] = y, q[2] = third;
        return true;
    }
};

// The accepted vertices of a polyline, third values by the record's kind.
bool ReadPolylineVertices(const hst_name header, AlignmentRecord* r, VertexList& out) {
    VertexWalk walk(header);
    for (const hst_resbuf* v; (v = walk.Next()) != nullptr;) {
        const int flags = ShortGroup(v, 70, 0) & ~kHeaderSplineBit;
        const double* p = PointGroup(v, 10);
        if (flags >= 64 || (flags & kVertexFrame) || !p) continue;
        double third = 0;
        if (!(r->flags & ALIGN_3D) && FindResbuf(v, 42)) {
            third = RealGroup(v, 42, 0);
            r->flags |= ALIGN_BULGES;
        }
        if (!(r->flags & ALIGN_BULGES)) {
            if (flags & Vertex3D) third = p[2];
            else r->flags |= ALIGN_BULGES;
        }
        if (!out.Add(p[0], p[1], third)) return false;
    }
    return true;
}

// Reverses a vertex list; in a plan record each segment keeps its bulge, negated, on the
// vertex where the reversed segment starts (the closing segment's on the last vertex).
void ReverseVertices(VertexList& l, bool bulges) {
    const uint32_t n = l.count;
    if (n == 0) return;
    double closing = bulges ? l.v[3 * (n - 1) + 2] : 0;
    for (uint32_t a = 0, b = n - 1; a < b; ++a, --b)
        for (int k = 0; k < 3; ++k) std::swap(l.v[3 * a + k], l.v[3 * b + k]);
    if (!bulges) return;
    for (uint32_t k = 0; k + 1 < n; ++k) l.v[3 * k + 2] = -l.v[3 * (k + 1) + 2];
    l.v[3 * (n - 1) + 2] = -closing;
}

void ReadPolyline(AlignmentWalk& w, const hst_name name, const hst_resbuf* list, bool reversed,
                  const double* m) {
    const int f = ShortGroup(list, 70, 0) & ~kHeaderSplineBit;
    if (f >= PolylineMeshFlags) return;
    AlignmentRecord* r = TargetRecord(w);
    if (!r) return;
    if (r->flags == 0) r->flags = static_cast<uint32_t>(f);
    else {
        if ((f & ALIGN_3D) && !(r->flags & ALIGN_BULGES)) r->flags |= ALIGN_3D;
        if (f & ALIGN_CLOSED) r->flags |= ALIGN_CLOSED;
    }
    w.newRecord = (f & ALIGN_CLOSED) != 0;
    const double* origin = PointGroup(list, 10);
    const double elevation = origin ? origin[2] : 0;
    r->elevation = elevation;
    VertexList l;
    if (!ReadPolylineVertices(name, r, l) || !RememberEntity(r, name)) {
        w.failed = true;
        return;
    }
    const bool bulges = (r->flags & ALIGN_BULGES) != 0;
    if (reversed) {
        ReverseVertices(l, bulges);
        r->flags |= ALIGN_REVERSED;
    }
    uint32_t first = 0;
    if (r->vertexCount > 0 && l.count > 0) {  // the joint is not stored again
        if (bulges) r->vertices[3 * (r->vertexCount - 1) + 2] = l.v[2];
        first = 1;
    }
    for (uint32_t k = first; k < l.count; ++k) {
        double* v = l.v + 3 * k;
        if (m) {
            double e = elevation;
            AlignmentVertexToWorld(v, r->flags, &e, m);
            r->elevation = e;
        }
        if (!AppendAlignmentVertex(r, v)) {
            w.failed = true;
            return;
        }
    }
}

// --- LINE and ARC -----------------------------------------------------------------

// Stores the point of an entity: the record's first point sets its elevation.
bool StorePoint(AlignmentRecord* r, const double* p, bool first) {
    const double v[3] = {p[0], p[1], (r->flags & ALIGN_BULGES) ? 0 : p[2]};
    if (first) r->elevation = p[2];
    return AppendAlignmentVertex(r, v);
}

// Joins two end points (start, end as taken) to the record; false when memory ran out.
bool StoreEnds(AlignmentRecord* r, double* start, double* end, const double* m) {
    ToWorld(m, start);
    ToWorld(m, end);
    if (r->vertexCount == 0) {
        if (!StorePoint(r, start, true)) return false;
    } else if (r->flags & ALIGN_BULGES) {
        r->vertices[3 * (r->vertexCount - 1) + 2] = 0;
    }
    if (m) r->elevation = end[2];
    return StorePoint(r, end, false);
}

void ReadLine(AlignmentWalk& w, const hst_name name, const hst_resbuf* list, bool reversed, const double* m) {
    const double* a = PointGroup(list, 10);
    const double* b = PointGroup(list, 11);
    if (!a || !b) return;
    AlignmentRecord* r = TargetRecord(w);
    if (!r) return;
    const bool empty = r->vertexCount == 0;
    if (empty && reversed) r->flags |= ALIGN_REVERSED;
    double start[3], end[3];
    std::memcpy(start, reversed ? b : a, sizeof start);
    std::memcpy(end, reversed ? a : b, sizeof end);
    if (!RememberEntity(r, name) || !StoreEnds(r, start, end, m)) {
        w.failed = true;
        return;
    }
    const uint32_t n = r->vertexCount;
    if (!(r->flags & ALIGN_BULGES) && n >= 2 && r->vertices[3 * (n - 1) + 2] != r->vertices[3 * (n - 2) + 2])
        r->flags |= ALIGN_3D;
    w.newRecord = false;
}

void ReadArc(AlignmentWalk& w, const hst_name name, const hst_resbuf* list, bool reversed, const double* m) {
    const double* c = PointGroup(list, 10);
    if (!c) return;
    AlignmentRecord* r = TargetRecord(w);
    if (!r) return;
    if (!(r->flags & ALIGN_3D)) r->flags |= ALIGN_BULGES;
    const double radius = RealGroup(list, 40, 0);
    const double a0 = RealGroup(list, 50, 0), a1 = RealGroup(list, 51, 0);
    if (r->vertexCount == 0 && reversed) r->flags |= ALIGN_REVERSED;
    double start[3], end[3];
    PointOnCircle(c, radius, reversed ? a1 : a0, start);
    PointOnCircle(c, radius, reversed ? a0 : a1, end);
    if (!RememberEntity(r, name) || !StoreEnds(r, start, end, m)) {
        w.failed = true;
        return;
    }
    if (!m) r->elevation = c[2];
    if (r->flags & ALIGN_BULGES) {
        const double s = a1 - a0 + (a1 < a0 ? TwoPi : 0);
        const double bulge = std::tan(s / 4);
        r->vertices[3 * (r->vertexCount - 2) + 2] = reversed ? -bulge : bulge;
        r->vertices[3 * (r->vertexCount - 1) + 2] = 0;
    }
    w.newRecord = a0 == a1;
}

void ReadEntity(AlignmentWalk& w, const hst_name set, uint32_t position, bool reversed) {
    hst_name name = {0, 0};
    hst_resbuf* list = nullptr;
    if (hst_ssname(set, static_cast<int32_t>(position) - 1, name) == RTNORM) list = hst_entget(name);
    if (!list) return;
    double matrix[9];
    const double* m = nullptr;
    if (const double* e = EntityExtrusionMatrix(list)) {
        std::memcpy(matrix, e, sizeof matrix);
        m = matrix;
    }
    const char* type = TextGroup(list, 0);
    if (std::strcmp(type, "POLYLINE") == 0) ReadPolyline(w, name, list, reversed, m);
    else if (std::strcmp(type, "LINE") == 0) ReadLine(w, name, list, reversed, m);
    else if (std::strcmp(type, "ARC") == 0) ReadArc(w, name, list, reversed, m);
    else PrintMsg(MsgRefusedType, type);
    hst_relrb(list);
}

// The entry of the entity after the one at position c: an unused end point within tolerance
// of c's far end; -1 when there is none. The far end is marked used.
int32_t NextEntry(EndPointRecord* t, int32_t records, uint32_t c) {
    int32_t x = 0;
    while (x < records && t[x].Entity != c) ++x;
    if (x == records) return -1;
    t[x].Entity = UsedEntry;
    int32_t i = x;
    while (i > 0 && WithinToleranceXY(t[i - 1].Point, t[x].Point)) --i;
    for (; i < records; ++i)
        if (t[i].Entity != UsedEntry && WithinToleranceXY(t[i].Point, t[x].Point)) return i;
    return -1;
}

int32_t FirstUnused(const EndPointRecord* t, int32_t records) {
    for (int32_t i = 0; i < records; ++i)
        if (t[i].Entity != UsedEntry) return i;
    return -1;
}

// Closed records: a copy of the first vertex at the end, then the first vertex moved to the
// middle of the first segment. False when the copy cannot be stored.
bool CloseRecord(AlignmentRecord* r) {
    if (r->vertexCount < 2) return true;
    double* v = r->vertices;
    if (!SameXYZ(v, v + 3 * (r->vertexCount - 1))) {
        const double first[3] = {v[0], v[1], v[2]};
        if (!AppendAlignmentVertex(r, first)) {
            ReportNoMemory();
            return false;
        }
        v = r->vertices;
    }
    double* last = v + 3 * (r->vertexCount - 1);
    const double* second = v + 3;
    if (r->flags & ALIGN_3D) {
        for (int k = 0; k < 3; ++k) v[k] = (last[k] + second[k]) / 2;
        return true;
    }
    // The arc midpoint of the first segment; both halves take the halved bulge.
    const double b = v[2];
    const double hx = (second[0] - v[0]) / 2, hy = (second[1] - v[1]) / 2;
    const double half = b != 0 ? (std::sqrt(b * b + 1) - 1) / b : 0;
    v[0] = v[0] + hx + b * hy;
    v[1] = v[1] + hy - b * hx;
    v[2] = half;
    last[2] = half;
    return true;
}

bool FinalPass() {
    for (AlignmentRecord* r = CurrentAlignment; r; r = r->next) {
        if (!(r->flags & ALIGN_BULGES)) r->flags |= ALIGN_3D;
        const uint32_t n = r->vertexCount;
        if (!(r->flags & ALIGN_CLOSED) && n >= 2 && SameXYZ(r->vertices, r->vertices + 3 * (n - 1)))
            r->flags |= ALIGN_CLOSED;
        if ((r->flags & ALIGN_CLOSED) && !CloseRecord(r)) return false;
    }
    return true;
}

}  // namespace

int ReadAlignment(const hst_name set, int32_t count) {
    ClearAlignment();
    ComputeCoordTolerance();
    int32_t n = 0;
    if (ChainSegmentsIntoRings(set, count, &n) != 0 || n == 0) {
        FreeEndPointTable();
        return -1;
    }
    EndPointRecord* t = EndPointTable.Records;
    const int32_t records = 2 * n;
    AlignmentWalk w;
    ImportGoOn = 1;
    int32_t e = 0;
    uint32_t c = t[0].Entity;
    for (int32_t step = 0; step < n && !w.failed; ++step) {
        if (step > 0) {
            e = NextEntry(t, records, c);
            if (e < 0) {
                e = FirstUnused(t, records);
                w.newRecord = true;
            }
            if (e < 0) break;
            c = t[e].Entity;
        }
        const bool reversed = t[e].End == 1;
        t[e].Entity = UsedEntry;
        ReadEntity(w, set, c, reversed);
        if (w.failed && w.record) DropRecord(w.record);
    }
    FreeEndPointTable();
    EntityMatrix = nullptr;
    if (w.failed || !FinalPass()) return 1;
    return CurrentAlignment ? 0 : -1;
}
