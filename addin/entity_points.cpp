// Points from drawing entities: the commands "C:OMX", "C:OMMX", "OMI_OMX" and "OMI_OMMX",
// their worker PointsFromEntities, the readers of each entity type and the densifiers that
// put points along lines and arcs at the step of the option `denstep`.
//
// Every point goes through the point import core (AddSurfacePoint), which applies the
// entity's matrix, the elevation range and the growth of the point array. The densifiers
// are bounded: a step below 1e-15 adds no interior points to a line and only the midpoint to
// an arc, and no segment adds more points than the room left below the point limit `npmax`.
#include "ormesa/entity_points.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "host/hst.h"
#include "ormesa/args.h"
#include "ormesa/break_tin.h"
#include "ormesa/commands.h"
#include "ormesa/dialogs.h"
#include "ormesa/entity_lists.h"
#include "ormesa/import.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/surface_select.h"

namespace {

enum : int {
    MsgSelected = 65,         // "%ld %s": entity count and its word
    MsgEntity = 66,           // singular word
    MsgEntities = 67,         // plural word
    MsgNoArcMemory = 79,      // the densifier's working array could not be allocated
    MsgMeshLimit = 246,       // "%ld": vertex limit of a polyface mesh without a count
    MsgStep = 526,            // "%s": the densification step
};

constexpr double FullTurn = 6.283185307179586;
constexpr double TinyStep = 1e-15;
constexpr size_t FirstArcCapacity = 257;
constexpr long MeshVertexLimit = 1000000;
constexpr int32_t ProgressEvery = 100;
constexpr int16_t PolylineClosed = 1, PolylineNoMatrix = 8 | 16 | 64, PolyfaceMesh = 64;
constexpr int16_t VertexFaceRecord = 128, VertexFrame = 16, VertexFitted = 1 | 8;

// State of one read of PointsFromEntities.
struct EntityReadState {
    char type[32] = "";       // type of the previous entity (progress line)
    double step = 0;          // densification step (0: off)
    double stepSquared = 0;
    bool densify = false;     // the option usedstep was on at the start
};
EntityReadState Read;

// Points the surface may still take below npmax.
int64_t RoomLeft() {
    const int64_t room = static_cast<int64_t>(npmax) - CurrentSurface->PointCount;
    return room > 0 ? room : 0;
}

void AddPoint(const double* p, const char* type) {
    const double copy[3] = {p[0], p[1], p[2]};
    AddSurfacePoint(copy, type);
}

// Shows "%ld %ld %s" on the status line.
void ShowStatus(long points, long entities, const char* type) {
    char text[96];
    std::snprintf(text, sizeof text, "%ld %ld %.31s", points, entities, type);
    hst_grtext(text);
}

// --- Readers --------------------------------------------------------------------------------

// One point per entity: group 10 (insertion point, centre, definition point).
void ReadInsertionPoint(const hst_name, const hst_resbuf* list, const char* type) {
    if (const double* p = PointGroup(list, 10)) AddPoint(p, type);
}

void ReadLine(const hst_name, const hst_resbuf* list, const char* type) {
    const double* a = PointGroup(list, 10);
    const double* b = PointGroup(list, 11);
    if (!a || !b) return;
    AddPoint(a, type);
    if (Read.densify) DensifyLinePoints(b, a, Read.step, type);
    AddPoint(b, type);
}

// The point of a circle (centre c, radius r) at angle `angle`, z of the centre.
void OnCircle(const double* c, double r, double angle, double* out) {
    out[0] = c[0] + r * std::cos(angle);
    out[1] = c[1] + r * std::sin(angle);
    out[2] = c[2];
}

void ReadArc(const hst_name, const hst_resbuf* list, const char* type) {
    const double* c = PointGroup(list, 10);
    if (!c) return;
    const double r = RealGroup(list, 40, 0), s = RealGroup(list, 50, 0), e = RealGroup(list, 51, 0);
    double a[3], b[3];
    OnCircle(c, r, s, a);
    OnCircle(c, r, e, b);
    AddPoint(a, type);
    if (Read.densify) DensifyArcPoints(a, b, ArcBulge(s, e), Read.stepSquared, type, Read.step);
    AddPoint(b, type);
}

void ReadCircle(const hst_name, const hst_resbuf* list, const char* type) {
    const double* c = PointGroup(list, 10);
    if (!c) return;
    if (!Read.densify) return AddPoint(c, type);
    const double r = RealGroup(list, 40, 0);
    double a[3], b[3];
    OnCircle(c, r, 0, a);
    OnCircle(c, r, FullTurn / 2, b);
    AddPoint(a, type);
    DensifyArcPoints(a, b, 1.0, Read.stepSquared, type, Read.step);
    AddPoint(b, type);
    DensifyArcPoints(b, a, 1.0, Read.stepSquared, type, Read.step);
}

// Corners of a SOLID or TRACE run 10, 11, 13, 12 around the outline; of a 3DFACE 10 to 13.
void ReadCorners(const hst_resbuf* list, const char* type, const int* codes) {
    double corners[4][3];
    int n = 0;
    for (int k = 0; k < 4; ++k) {
        const double* p = PointGroup(list, codes[k]);
        if (!p) continue;
        std::memcpy(corners[n], p, sizeof corners[n]);
        AddPoint(corners[n], type);
        if (Read.densify && n > 0) DensifyLinePoints(corners[n], corners[n - 1], Read.step, type);
        ++n;
    }
    if (Read.densify && n > 2) DensifyLinePoints(corners[n - 1], corners[0], Read.step, type);
}
void ReadSolid(const hst_name, const hst_resbuf* list, const char* type) {
    static const int codes[4] = {10, 11, 13, 12};
    ReadCorners(list, type, codes);
}
void ReadFace(const hst_name, const hst_resbuf* list, const char* type) {
    static const int codes[4] = {10, 11, 12, 13};
    ReadCorners(list, type, codes);
}

// Whether a vertex with these flags is read by the polyline vertex rule.
bool AcceptVertex(int flags) {
    if (flags == VertexFaceRecord) return false;
    return rough ? (flags & VertexFitted) == 0 : (flags & VertexFrame) == 0;
}

// A polyline vertex kept for the closing segment.
struct PolylineVertex {
    double p[3];
    double bulge;
};

void ReadPolyline(const hst_name header, const hst_resbuf* list, const char* type) {
    const int flags = ShortGroup(list, 70, 0) & ~128;
    const bool mesh = (flags & PolyfaceMesh) != 0;
    const bool densify = Read.densify && !mesh;
    long limit = -1;
    if (mesh) {
        limit = ShortGroup(list, 71, -1);
        if (!FindResbuf(list, 71)) {
            limit = MeshVertexLimit;
            PrintMsg(MsgMeshLimit, MeshVertexLimit);
        }
    }
    PolylineVertex first{}, last{};
    long accepted = 0;
    hst_name at = {header[0], header[1]}, next = {0, 0};
    while (ImportGoOn && (limit < 0 || accepted < limit) && hst_entnext(at, next) == RTNORM) {
        hst_resbuf* v = hst_entget(next);
        const bool vertex = v && std::strcmp(TextGroup(v, 0), "VERTEX") == 0;
        const double* p = vertex ? PointGroup(v, 10) : nullptr;
        if (vertex && p && AcceptVertex(ShortGroup(v, 70, 0))) {
            PolylineVertex cur{{p[0], p[1], p[2]}, RealGroup(v, 42, 0)};
            if (accepted == 0) first = cur;
            else if (densify)
                DensifyArcPoints(last.p, cur.p, last.bulge, Read.stepSquared, type, Read.step);
            AddPoint(cur.p, type);
            last = cur;
            ++accepted;
        }
        if (v) hst_relrb(v);
        if (!vertex) break;
        at[0] = next[0];
        at[1] = next[1];
    }
    if (densify && (flags & PolylineClosed) && accepted > 1)
        DensifyArcPoints(last.p, first.p, last.bulge, Read.stepSquared, type, Read.step);
}

// --- Dispatch -------------------------------------------------------------------------------

enum class Matrix { None, Always, Polyline };
using Reader = void (*)(const hst_name, const hst_resbuf*, const char*);

struct TypeReader {
    const char* type;
    Matrix matrix;
    Reader read;
};
constexpr TypeReader Readers[] = {
    {"POLYLINE", Matrix::Polyline, ReadPolyline}, {"ARC", Matrix::Always, ReadArc},
    {"TEXT", Matrix::Always, ReadInsertionPoint}, {"SHAPE", Matrix::Always, ReadInsertionPoint},
    {"INSERT", Matrix::Always, ReadInsertionPoint}, {"ATTDEF", Matrix::Always, ReadInsertionPoint},
    {"ATTRIB", Matrix::Always, ReadInsertionPoint}, {"CIRCLE", Matrix::Always, ReadCircle},
    {"DIMENSION", Matrix::None, ReadInsertionPoint}, {"SOLID", Matrix::Always, ReadSolid},
    {"TRACE", Matrix::Always, ReadSolid},       {"LINE", Matrix::Always, ReadLine},
    {"POINT", Matrix::None, ReadInsertionPoint}, {"3DFACE", Matrix::Always, ReadFace},
};

const TypeReader* ReaderOf(const char* type) {
    for (const TypeReader& r : Readers)
        if (std::strcmp(r.type, type) == 0) return &r;
    return nullptr;
}

// Reads one entity of a type in the mask.
void ReadEntity(const hst_name name, const hst_resbuf* list, const char* type, uint32_t mask) {
    const TypeReader* r = ReaderOf(type);
    if (!r || !(EntityTypeBit(type) & mask)) return;
    const bool matrix = r->matrix == Matrix::Always ||
                        (r->matrix == Matrix::Polyline &&
                         ((ShortGroup(list, 70, 0) & ~128) & PolylineNoMatrix) == 0);
    if (matrix) EntityMatrix = EntityExtrusionMatrix(list);
    if (uselayer && strcasecmp(TextGroup(list, 8), filtlayer) != 0) return;
    r->read(name, list, type);
}

// Step 1 of a read: the working surface current, emptied or opened for more points.
void OpenWorkingSurface(int add) {
    ResolveSurface(".", 0);
    SurfaceRecord* s = CurrentSurface;
    s->PointCount = s->PCount;
    if (add) {
        FreeDerivedData(s);
    } else {
        FreeSurfaceData(s);
    }
    BeginPointImport();
    PointCapacity = add ? s->PointCount : 0;
    ReleaseImportReserve();
}

// The densification step of this read (message 526 when densifying).
void SetStep() {
    Read.densify = usedstep != 0;
    Read.step = Read.stepSquared = 0;
    if (!Read.densify) return;
    Read.step = denstep != 0 ? denstep : 0.05 * GetViewSize();
    Read.stepSquared = Read.step * Read.step;
    PrintMsg(MsgStep, RealToTextFixed(Read.step));
}

// The LISP forms: (selection [step]); the result is the working surface's TIN point count.
int LispPoints(int add) {
    hst_retnil();
    const hst_resbuf* node = hst_getargs();
    hst_name set = {0, 0};
    if (ArgSelSet(node, set) != 0) return -1;
    if (node->rbnext) {
        if (ArgReal(node->rbnext, &denstep) != 0) return -1;
        usedstep = 1;
    }
    int32_t count = 0;
    hst_sslength(set, &count);
    PointsFromEntities(count, set, add);
    hst_retreal(static_cast<double>(WorkingSurface.PCount));
    return RTNORM;
}

// The commands: the filter dialog (with usefilter and dialogs on), the selection, the read.
int CommandPoints(int add) {
    if (usefilter && DialogsOn) {
        const int status = RunEntityFilterDialog();
        if (status != 0) return status;
    }
    hst_name set = {0, 0};
    const long count = SelectEntitiesOrAll(set);
    if (count == 0) return RTNORM;
    PointsFromEntities(count, set, add);
    hst_ssfree(set);
    return RTNORM;
}

}  // namespace

double ArcBulge(double start, double end) {
    double included = std::fmod(end - start, FullTurn);
    if (included < 0) included += FullTurn;
    if (!(included > 0)) return 0;
    const double h = included / 2;
    return (1 - std::cos(h)) / std::sin(h);
}

void DensifyLinePoints(const double* a, const double* b, double step, const char* type) {
    if (!(step >= TinyStep)) return;
    const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (!(length > step)) return;
    const double wanted = std::ceil(length / step);
    const int64_t cap = RoomLeft() + 1;
    const int64_t k = wanted < static_cast<double>(cap) ? static_cast<int64_t>(wanted) : cap;
    for (int64_t i = 1; i < k && ImportGoOn; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(k);
        const double p[3] = {a[0] + t * d[0], a[1] + t * d[1], a[2] + t * d[2]};
        AddSurfacePoint(p, type);
    }
}

void DensifyArcPoints(const double* a, const double* b, double bulge, double stepSquared,
                      const char* type, double step) {
    if (bulge == 0) return DensifyLinePoints(a, b, step, type);
    size_t capacity = FirstArcCapacity;
    double* pts = static_cast<double*>(std::malloc(capacity * 3 * sizeof(double)));
    if (!pts) {
        PrintMsg(MsgNoArcMemory);
        return;
    }
    std::memcpy(pts, a, 3 * sizeof(double));
    std::memcpy(pts + 3, b, 3 * sizeof(double));
    const int64_t room = RoomLeft();
    size_t s = 1;
    for (bool more = true; more;) {
        if (2 * s + 1 > capacity) {
            void* grown = std::realloc(pts, (2 * s + 1) * 3 * sizeof(double));
            if (!grown) break;
            pts = static_cast<double*>(grown);
            capacity = 2 * s + 1;
        }
        double hx = 0, hy = 0;
        for (size_t i = s; i >= 1; --i) {
            const double* st = pts + 3 * (i - 1);
            const double end[3] = {pts[3 * i], pts[3 * i + 1], pts[3 * i + 2]};
            hx = (end[0] - st[0]) / 2;
            hy = (end[1] - st[1]) / 2;
            double* mid = pts + 3 * (2 * i - 1);
            const double mx = st[0] + hx + bulge * hy, my = st[1] + hy - bulge * hx;
            std::memcpy(pts + 3 * (2 * i), end, sizeof end);
            mid[0] = mx;
            mid[1] = my;
            mid[2] = a[2];
        }
        // (sqrt(b^2 + 1) - 1) / b, written without the cancellation of small bulges.
        bulge = bulge / (std::sqrt(bulge * bulge + 1) + 1);
        s *= 2;
        // The spacing now: the chord of the new segments (from the arc's start).
        const double cx = pts[3] - pts[0], cy = pts[4] - pts[1];
        const bool brk = hst_usrbrk() != 0;
        if (brk) ImportGoOn = 0;
        more = bulge != 0 && (hx != 0 || hy != 0) && !brk && step >= TinyStep &&
               cx * cx + cy * cy > stepSquared && static_cast<int64_t>(2 * s - 1) <= room;
    }
    for (size_t i = 1; i < s && ImportGoOn; ++i) AddSurfacePoint(pts + 3 * i, type);
    std::free(pts);
}

void PointsFromEntities(long count, const hst_name selectionSet, int add) {
    OpenWorkingSurface(add);
    SurfaceRecord* s = CurrentSurface;
    const uint32_t start = s->PointCount;
    Read.type[0] = '\0';
    EntityCounter = 0;
    ImportGoOn = 1;
    const uint32_t mask = ActiveEntityMask();
    if (uselayer && !filtlayer[0]) uselayer = 0;
    hst_grtext(FormatMsg(MsgSelected, count, GetMsg(count == 1 ? MsgEntity : MsgEntities)).c_str());
    SetStep();
    while (ImportGoOn && EntityCounter < count && static_cast<int64_t>(s->PointCount) < npmax) {
        hst_name name = {0, 0};
        hst_resbuf* list = nullptr;
        if (hst_ssname(selectionSet, EntityCounter, name) == RTNORM) list = hst_entget(name);
        const char* type = list ? TextGroup(list, 0) : "";
        if (EntityCounter % ProgressEvery == 0 || std::strcmp(type, Read.type) != 0)
            ShowStatus(static_cast<long>(s->PointCount), EntityCounter, type);
        ++EntityCounter;
        std::snprintf(Read.type, sizeof Read.type, "%s", type);
        EntityMatrix = nullptr;
        if (list) ReadEntity(name, list, Read.type, mask);
        EntityMatrix = nullptr;
        if (list) hst_relrb(list);
        if (hst_usrbrk()) ImportGoOn = 0;
    }
    ShowStatus(static_cast<long>(s->PointCount) - static_cast<long>(start), EntityCounter,
               Read.type);
    FinishPointSet(nullptr);
    if (add && s->BreakVertexCount > 0) ConformTinToBreaks();
    s->PointCount = s->PCount;
}

OM_EXPORT int u_omx(void) { return CommandPoints(0); }
OM_EXPORT int u_ommx(void) { return CommandPoints(1); }
OM_EXPORT int a_omx(void) { return LispPoints(0); }
OM_EXPORT int a_ommx(void) { return LispPoints(1); }
