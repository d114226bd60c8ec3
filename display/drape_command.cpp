// The drape command: each entity of a selection put onto the current surface by its type.
//
// Line work becomes new 3D polylines through the drape primitives and the polyline output,
// made on the source's layer in the source's colour; the source is deleted afterwards
// (`drapesave` 0) only when its polyline stands whole in the drawing and no user break cut
// it short. Points of 2D polylines, circles and arcs are in the entity's own coordinate
// system and are mapped by its extrusion before they are draped. Meshes, 3D faces and
// other entities keep their place and get their elevations where the surface has a value.
#include "ormesa/drape_command.h"

#include <cmath>
#include <cstring>

#include "host/hst.h"
#include "ormesa/args.h"
#include "ormesa/drape.h"
#include "ormesa/drawmode.h"
#include "ormesa/elevation.h"
#include "ormesa/entity_lists.h"
#include "ormesa/import.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/polyline_out.h"
#include "ormesa/sections_host.h"
#include "ormesa/surface.h"
#include "ormesa/surface_select.h"
#include "ormesa/tgrd.h"

DrapeCommandState DrapeCommand;

namespace {

constexpr int MsgDrapeStep = 150;  // "%s" the step
constexpr int MsgNoTin = 1552, MsgNoGrid = 1553, MsgNoTgrd = 1554;
constexpr int kPolygonMesh = 16;
constexpr int kVertexFaceRecord = 128;
constexpr int kMeshBreakPoll = 16;
constexpr int16_t kByLayer = 256;
constexpr double kFullTurn = 6.283185307179586;

// One run of DrapeEntities.
struct DrapeRun {
    bool stopped = false;      // a user break (or a refused halving) ended the run
    bool madePolyline = false; // at least one new polyline stands
};

// Polls the user break; true (and the run stopped) on a break.
bool BreakOff(DrapeRun& run) {
    if (!run.stopped && hst_usrbrk()) run.stopped = true;
    return run.stopped;
}

// The plan position of an entity's own point and the sense of its arcs: by the extrusion
// matrix of the entity (EntityMatrix), whose plan part turns arcs over when N points down.
struct EntityFrame {
    explicit EntityFrame(const hst_resbuf* list) { EntityMatrix = EntityExtrusionMatrix(list); }
    ~EntityFrame() { EntityMatrix = nullptr; }
    EntityFrame(const EntityFrame&) = delete;
    EntityFrame& operator=(const EntityFrame&) = delete;
    void Map(const double* own, double* out) const { ToCurrentUcs(out, own); }
    double Bulge(double b) const { return EntityMatrix && EntityMatrix[8] < 0 ? -b : b; }
};

// The end point of a chain: its elevation, then the vertex.
void AddEndVertex(const double* p) {
    double q[3] = {p[0], p[1], p[2]};
    SurfaceZ(q);
    AddVertex(q);
}

// One new polyline for a source entity: the source's layer and colour while it is made,
// and the source deleted at the end when the polyline stands whole and the run was not
// broken off meanwhile.
class NewPolyline {
public:
    NewPolyline(DrapeRun& run, const hst_name source, const hst_resbuf* list, bool closed)
        : run_(run), written_(PolylineOutput.WrittenPolylines), refused_(PolylineOutput.RefusedPolylines) {
        std::memcpy(source_, source, sizeof source_);
        SaveSetColorLayer(list);
        BeginPolyline(closed ? 1 : 0, 1);
    }
    ~NewPolyline() {
        const bool stoppedMeanwhile = run_.stopped && !stoppedBefore_;
        EndPolyline();
        RestoreColorLayer();
        const bool whole = PolylineOutput.WrittenPolylines > written_ && PolylineOutput.RefusedPolylines == refused_;
        if (!whole) return;
        run_.madePolyline = true;
        if (drapesave == 0 && !stoppedMeanwhile) hst_entdel(source_);
    }
    NewPolyline(const NewPolyline&) = delete;
    NewPolyline& operator=(const NewPolyline&) = delete;

private:
    DrapeRun& run_;
    hst_name source_;
    long written_, refused_;
    bool stoppedBefore_ = run_.stopped;
};

// A polygon or polyface mesh: its vertices (face records apart) get the surface's z.
void DrapeMesh(DrapeRun& run, const hst_name header) {
    VertexWalk walk(header, false);
    long visited = 0;
    while (!run.stopped) {
        hst_resbuf* vertex = walk.Next();
        if (!vertex) break;
        hst_resbuf* point = FindResbuf(vertex, 10);
        if (ShortGroup(vertex, 70, 0) != kVertexFaceRecord && point && SurfaceZ(point->resval.rpoint))
            hst_entmod(vertex);
        if (++visited % kMeshBreakPoll == 0) BreakOff(run);
    }
    hst_entupd(header);
}

// A 2D or 3D polyline: each segment from one usable vertex to the next with the bulge of
// the first, then the closing segment or the last vertex. A polyline without a usable
// vertex makes nothing and keeps its source.
void DrapePolyline(DrapeRun& run, const hst_name header, const hst_resbuf* list, int flags) {
    const bool closed = flags & kPolylineClosed;
    const EntityFrame frame(flags & 8 ? nullptr : list);  // 3D polylines are in world coordinates
    NewPolyline polyline(run, header, list, closed);
    VertexWalk walk(header, false);
    double first[3] = {}, current[3] = {};
    double bulge = 0;
    bool any = false;
    while (!run.stopped) {
        const hst_resbuf* vertex = walk.Next();
        if (!vertex) break;
        const double* p = PointGroup(vertex, 10);
        if (!p || (ShortGroup(vertex, 70, 0) & kVertexFrame)) continue;
        double here[3];
        frame.Map(p, here);
        if (any && DrapeSegmentStepped(current, here, bulge, 0, nullptr, 0) == 0) run.stopped = true;
        if (!any) std::memcpy(first, here, sizeof first);
        std::memcpy(current, here, sizeof current);
        bulge = frame.Bulge(RealGroup(vertex, 42, 0));
        any = true;
        BreakOff(run);
    }
    if (!any) return;
    if (!closed)
        AddEndVertex(current);
    else if (DrapeSegmentStepped(current, first, bulge, 0, nullptr, 0) == 0)
        run.stopped = true;
}

// A circle: two counter-clockwise half circles from angle 0.
void DrapeCircle(DrapeRun& run, const hst_name name, const hst_resbuf* list) {
    const double* c = PointGroup(list, 10);
    if (!c) return;
    const EntityFrame frame(list);
    const double r = RealGroup(list, 40, 0);
    const double own[2][3] = {{c[0] + r, c[1], c[2]}, {c[0] - r, c[1], c[2]}};
    double a[3], b[3];
    frame.Map(own[0], a);
    frame.Map(own[1], b);
    NewPolyline polyline(run, name, list, true);
    DrapeSegmentStepped(a, b, frame.Bulge(1.0), 0, nullptr, 0);
    DrapeSegmentStepped(b, a, frame.Bulge(1.0), 0, nullptr, 0);
}

// An arc: counter-clockwise from its start angle to its end angle (through angle 0 when the
// end angle is the smaller).
void DrapeArc(DrapeRun& run, const hst_name name, const hst_resbuf* list) {
    const double* c = PointGroup(list, 10);
    if (!c) return;
    const EntityFrame frame(list);
    const double r = RealGroup(list, 40, 0), s = RealGroup(list, 50, 0);
    double e = RealGroup(list, 51, 0);
    if (e < s) e += kFullTurn;
    const double own[2][3] = {{c[0] + r * std::cos(s), c[1] + r * std::sin(s), c[2]},
                              {c[0] + r * std::cos(e), c[1] + r * std::sin(e), c[2]}};
    double a[3], b[3];
    frame.Map(own[0], a);
    frame.Map(own[1], b);
    NewPolyline polyline(run, name, list, false);
    if (DrapeSegmentStepped(a, b, frame.Bulge(std::tan((e - s) / 4)), 0, nullptr, 0) == 0) run.stopped = true;
    AddEndVertex(b);
}

void DrapeLine(DrapeRun& run, const hst_name name, const hst_resbuf* list) {
    const double *a = PointGroup(list, 10), *b = PointGroup(list, 11);
    if (!a || !b) return;
    NewPolyline polyline(run, name, list, false);
    DrapeSegment(a, b, 0, nullptr, 0);
    AddEndVertex(b);
}

// A 3D face: its four corners get the surface's z (a corner outside then has `meshbase`),
// written when any corner lies on the surface.
void DrapeFace(hst_resbuf* list) {
    bool any = false;
    for (int code = 10; code <= 13; ++code)
        if (hst_resbuf* corner = FindResbuf(list, code)) any = SurfaceZ(corner->resval.rpoint) || any;
    if (any) hst_entmod(list);
}

// Any other entity: the z of its point of group 10, where the surface has a value there.
void DrapeOther(const hst_name name, hst_resbuf* list) {
    hst_resbuf* point = FindResbuf(list, 10);
    if (!point) return;
    double q[3];
    std::memcpy(q, point->resval.rpoint, sizeof q);
    if (!SurfaceZ(q)) return;
    point->resval.rpoint[2] = q[2];
    hst_entmod(list);
    hst_entupd(name);
}

void DrapeOne(DrapeRun& run, const hst_name name, hst_resbuf* list) {
    const char* type = TextGroup(list, 0);
    if (std::strcmp(type, "POLYLINE") == 0) {
        const int flags = ShortGroup(list, 70, 0);
        if (flags & (kPolygonMesh | kPolyfaceMesh)) DrapeMesh(run, name);
        else DrapePolyline(run, name, list, flags);
    } else if (std::strcmp(type, "CIRCLE") == 0) {
        DrapeCircle(run, name, list);
    } else if (std::strcmp(type, "ARC") == 0) {
        DrapeArc(run, name, list);
    } else if (std::strcmp(type, "LINE") == 0 || std::strcmp(type, "3DLINE") == 0) {
        DrapeLine(run, name, list);
    } else if (std::strcmp(type, "3DFACE") == 0) {
        DrapeFace(list);
    } else {
        DrapeOther(name, list);
    }
}

// The query method for `drapemode`, after checking that the surface has what it needs;
// false (after the alert) when it lacks it.
bool ChooseQueryMethod() {
    const SurfaceRecord* s = CurrentSurface;
    const bool tin = s->TinRunEnds && s->TinNeighbours;
    switch (drapemode) {
        case 0:
        case 1:
            if (!tin) return hst_alert(GetMsg(MsgNoTin)), false;
            if (drapemode == 0) dorder = 0;
            drbase = 0;
            return true;
        case 2:
            if (!s->Grid) return hst_alert(GetMsg(MsgNoGrid)), false;
            drbase = 1;
            return true;
        case 3:
            if (!TriangulateTgrd()) return hst_alert(GetMsg(MsgNoTgrd)), false;
            drbase = 2;
            return true;
        default:
            return true;
    }
}

// The walk over the selection, with the drawing variables set for drawing.
void DrapeSelection(long count, const hst_name set) {
    const std::string runLayer = CurrentLayerName();
    DrawingVariableGuard guard;
    DrapeRun run;
    for (long i = 0; i < count && !run.stopped; ++i) {
        hst_name name = {0, 0};
        if (hst_ssname(set, static_cast<int32_t>(i), name) != RTNORM) continue;
        hst_resbuf* list = hst_entget(name);
        if (!list) continue;
        ProgressTick(i);
        DrapeOne(run, name, list);
        hst_relrb(list);
        BreakOff(run);
    }
    EnsureLayer(runLayer.c_str(), 0);
    SetCeColor(SavedCeColor);
    if (run.madePolyline) hst_redraw(nullptr, 0);
    if (verbose) hst_grtext("");
}

}  // namespace

void SaveSetColorLayer(const hst_resbuf* list) {
    ReadCeColor();
    DrapeCommand.SavedLayerName = CurrentLayerName();
    EnsureLayer(TextGroup(list, 8), 0);
    SetCeColor(static_cast<int16_t>(ShortGroup(list, 62, kByLayer)));
}

void RestoreColorLayer() {
    EnsureLayer(DrapeCommand.SavedLayerName.c_str(), 0);
    SetCeColor(SavedCeColor);
}

void DrapeEntities(long count, const hst_name set) {
    const int16_t savedOrder = dorder, savedBase = drbase;
    if (!ChooseQueryMethod()) return;
    DrawMode = DRAW_ENTITIES;
    if (ComputeDrapeStep() == 0) {
        PrintMsg(MsgDrapeStep, RealToTextFixed(DrapeStep));
        ReleaseMinNeighbourTable();
        DrapeSelection(count, set);
    }
    dorder = savedOrder;
    drbase = savedBase;
}

OM_EXPORT int u_drape(void) {
    if (ResolveSurface(nullptr, 1) != 0) return RTERROR;
    hst_name set = {0, 0};
    const long count = SelectEntitiesOrAll(set);
    if (count == 0) return RTNORM;
    DrapeEntities(count, set);
    return hst_ssfree(set);
}

OM_EXPORT int a_drape(void) {
    hst_retnil();
    const hst_resbuf* arg = hst_getargs();
    hst_name set = {0, 0};
    if (ArgSelSet(arg, set) != 0) return RTERROR;
    arg = arg->rbnext;
    if (arg) {
        if (ArgReal(arg, &drstep) != 0) return RTERROR;
        arg = arg->rbnext;
    }
    char name[kSurfaceReplySize];  // a long name is refused by the lookup, never cut to another one
    if (arg && arg->restype == RTSTR && ArgString(arg, name, sizeof name) == 0 && ResolveSurface(name, 0) != 0)
        return RTERROR;
    int32_t count = 0;
    if (hst_sslength(set, &count) != RTNORM || count <= 0) return RTNORM;
    DrapeEntities(count, set);
    return hst_retvoid();
}
