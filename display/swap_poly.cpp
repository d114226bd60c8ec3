// "C:SWAPPOLY": shows the direction of the selected lines and polylines with an arrowhead at
// every vertex and, on request, replaces them by copies that run the other way, inside one
// undo group. Only the entities that were read are deleted: circles, texts and meshes in
// the selection stay in the drawing. The copies are made by entity creation from the
// entities' own coordinates and carry their layer, colour, linetype, thickness, elevation,
// widths and extrusion.
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <span>
#include <type_traits>

#include "host/hst.h"
#include "ormesa/alignment.h"
#include "ormesa/args.h"
#include "ormesa/drawmode.h"
#include "ormesa/entity_lists.h"
#include "ormesa/import.h"
#include "ormesa/messages.h"
#include "ormesa/prompts.h"
#include "ormesa/sections_cut.h"
#include "ormesa/sections_host.h"
#include "ormesa/sections_segments.h"
#include "ormesa/view_commands.h"

namespace {

enum : int { MsgYes = 394, MsgReversePrompt = 739 };
enum : uint32_t { RunStart = 0x10, Run3D = 0x100, RunLine = 0x200 };
constexpr double ArrowFactor = 0.07;
constexpr int ArrowColour = 7;
constexpr int VertexSplineFit = 8, Vertex3D = 32;
// Header bits a 2D copy keeps: only the linetype generation. It is open (a closed entity
// gets its closing vertex) and runs through the fitted vertices as plain vertices.
constexpr int KeptPolylineFlags = 0x80;

// One vertex as read: the node that the arrows and the reversal work on (its start point
// mapped by the entity's extrusion), and what the copy needs: the vertex in the entity's
// own coordinates and the start and end widths of the segment that starts at it. The first
// node of each entity holds the entity's list (owned), whose header groups the copy carries.
struct VertexNode {
    SegmentNode node;
    double own[3];
    double widths[2];
    hst_resbuf* entity;
};
static_assert(std::is_standard_layout_v<VertexNode> && offsetof(VertexNode, node) == 0);

VertexNode* Vertex(SegmentNode* n) { return reinterpret_cast<VertexNode*>(n); }
const VertexNode* Vertex(const SegmentNode* n) { return reinterpret_cast<const VertexNode*>(n); }

// Groups of the selected entity that its copy carries, with the group each becomes. A 2D
// polyline's default widths change places: every segment now starts where it ended.
struct Carried {
    int16_t from, to;
};
constexpr Carried LineGroups[] = {{8, 8}, {62, 62}, {6, 6}, {67, 67}, {39, 39}, {210, 210}};
constexpr Carried Polyline2DGroups[] = {{8, 8},   {62, 62}, {6, 6},   {67, 67},  {39, 39},
                                        {38, 38}, {10, 10}, {40, 41}, {41, 40}, {210, 210}};
constexpr Carried Polyline3DGroups[] = {{8, 8}, {62, 62}, {6, 6}, {67, 67}};
// What the vertices and the end of a polyline copy take from its header.
constexpr Carried SubEntityGroups[] = {{8, 8}, {62, 62}, {67, 67}};

bool LastOfRun(const SegmentNode* n) { return !n->next || (n->next->flags & RunStart); }

// Frees the node list with the entity lists its runs hold.
void FreeRuns(SegmentNode* list) {
    for (SegmentNode* n = list; n; n = n->next) hst_relrb(Vertex(n)->entity);
    FreeSegmentList(list);
}

// Appends a node for `point` (the entity's own coordinates) behind *tail; false when out of
// memory.
bool AddNode(SegmentNode*** tail, const double* point, double bulge, const double* widths, uint32_t flags) {
    VertexNode* v = static_cast<VertexNode*>(std::calloc(1, sizeof(VertexNode)));
    if (!v) return false;
    SegmentNode* n = &v->node;
    std::memcpy(v->own, point, sizeof v->own);
    if (widths) std::memcpy(v->widths, widths, sizeof v->widths);
    ToCurrentUcs(n->start, point);
    n->bulge = bulge;
    n->flags = flags;
    **tail = n;
    *tail = &n->next;
    return true;
}

// The vertices of a polyline (2D or 3D, not a mesh; `header` its list) as a run; false on a
// failure. A vertex without widths of its own takes the header's default widths.
bool ReadPolylineVertices(const hst_name polyline, const hst_resbuf* header, SegmentNode*** tail) {
    SegmentNode** first = *tail;
    const double defaults[2] = {RealGroup(header, 40, 0), RealGroup(header, 41, 0)};
    hst_name at = {polyline[0], polyline[1]};
    while (hst_entnext(at, at) == RTNORM) {
        hst_resbuf* v = hst_entget(at);
        if (!v) return false;
        const char* type = TextGroup(v, 0);
        if (!type || std::strcmp(type, "VERTEX") != 0) {
            hst_relrb(v);
            break;
        }
        const int vf = ShortGroup(v, 70, 0);
        const double* p = PointGroup(v, 10);
        // Mesh and spline frame vertices are no part of the drawn path.
        bool ok = true;
        if (vf < kVertexMesh && !(vf & kVertexFrame)) {
            const double widths[2] = {RealGroup(v, 40, defaults[0]), RealGroup(v, 41, defaults[1])};
            const double bulge = (vf & VertexSplineFit) ? 0 : RealGroup(v, 42, 0);
            ok = p && AddNode(tail, p, bulge, widths, *first == nullptr ? uint32_t{RunStart} : uint32_t{0});
            if (ok && (vf & Vertex3D)) (*first)->flags |= Run3D;
        }
        hst_relrb(v);
        if (!ok) return false;
    }
    if (!*first) return true;
    return !(ShortGroup(header, 70, 0) & kPolylineClosed) || AddNode(tail, Vertex(*first)->own, 0, nullptr, 0);
}

// The runs of one entity behind *tail; *read tells whether it gave nodes. False on a failure.
bool ReadEntity(const hst_name name, SegmentNode*** tail, bool* read) {
    hst_resbuf* e = hst_entget(name);
    if (!e) return false;
    SegmentNode** before = *tail;
    EntityMatrix = EntityExtrusionMatrix(e);
    const char* type = TextGroup(e, 0);
    const int flags = ShortGroup(e, 70, 0);
    bool ok = true;
    if (type && std::strcmp(type, "LINE") == 0) {
        const double *a = PointGroup(e, 10), *b = PointGroup(e, 11);
        ok = a && b && AddNode(tail, a, 0, nullptr, RunStart | RunLine) && AddNode(tail, b, 0, nullptr, RunLine);
    } else if (type && std::strcmp(type, "POLYLINE") == 0 && (flags & ~0x80) < 16) {
        ok = ReadPolylineVertices(name, e, tail);
    }
    EntityMatrix = nullptr;
    *read = ok && *tail != before;
    if (*read) Vertex(*before)->entity = e;
    else hst_relrb(e);
    return ok;
}

// Sets the short host variable `name`; the host status.
int SetShort(const char* name, int16_t value) {
    hst_resbuf rb{};
    rb.restype = RTSHORT;
    rb.resval.rint = value;
    return hst_setvar(name, &rb);
}

// The user system becomes the world system (and stays so); false when UCSFOLLOW fails.
bool ToWorld() {
    hst_resbuf follow{};
    if (hst_getvar("UCSFOLLOW", &follow) != RTNORM || SetShort("UCSFOLLOW", 0) != RTNORM) return false;
    {
        DrawingVariableGuard guard;
        hst_command(RTSTR, ".UCS", RTSTR, "_W", 0);
    }
    return hst_setvar("UCSFOLLOW", &follow) == RTNORM;
}

// The selected lines and polylines as runs of nodes in selection order, and a selection set
// of the entities that gave them (*read, valid when the answer is 0). 0, or 1 on a failure.
int ReadPolylines(SegmentNode** head, hst_name read, bool* haveRead) {
    *head = nullptr;
    *haveRead = false;
    if (!ToWorld()) return 1;
    hst_name set;
    int32_t count = 0;
    if (hst_ssget(nullptr, nullptr, nullptr, nullptr, set) != RTNORM) return 1;
    int failed = hst_sslength(set, &count) != RTNORM;
    SegmentNode** tail = head;
    for (int32_t k = 0; !failed && k < count; ++k) {
        hst_name name;
        bool gave = false;
        failed = hst_ssname(set, k, name) != RTNORM || !ReadEntity(name, &tail, &gave);
        if (failed || !gave) continue;
        failed = hst_ssadd(name, *haveRead ? read : nullptr, read) != RTNORM;
        *haveRead = *haveRead || !failed;
    }
    hst_ssfree(set);
    return failed;
}

// The arrowhead at V with direction point D: pointing along the segment at a segment start
// (`back` 0), in the direction of arrival at a run's end (`back` 1).
void Arrowhead(const double* v, const double* d, double size, int back) {
    const double dx = d[0] - v[0], dy = d[1] - v[1], length = std::hypot(dx, dy);
    if (length == 0 || !(size > 0)) return;
    const double ux = dx / length, uy = dy / length, s = back ? size : -size;
    const double base[2] = {v[0] + s * ux, v[1] + s * uy};
    const double left[3] = {base[0] - size * uy, base[1] + size * ux, v[2]};
    const double right[3] = {base[0] + size * uy, base[1] - size * ux, v[2]};
    DrawTempVector(v, left, ArrowColour);
    DrawTempVector(v, right, ArrowColour);
}

// The point on the arc from `a` toward `v` of bulge b where the rest of the arc is nearly
// straight.
void DirectionPoint(const double* a, const double* v, double b, double* d) {
    d[0] = a[0];
    d[1] = a[1];
    while (std::fabs(b) > 0.02) {
        const double hx = (v[0] - d[0]) / 2, hy = (v[1] - d[1]) / 2;
        d[0] += hx + b * hy;
        d[1] += hy - b * hx;
        b = (std::sqrt(b * b + 1) - 1) / b;
    }
}

// Plan length of the segment from p to q with bulge b.
double SegmentLength(const double* p, const double* q, double b) {
    if (b == 0) return std::hypot(q[0] - p[0], q[1] - p[1]);
    SegmentNode s{};
    std::memcpy(s.start, p, sizeof s.start);
    std::memcpy(s.end, q, sizeof s.end);
    s.bulge = b;
    return std::fabs(ArcLength(&s, s.end));
}

void ShowDirectionArrows(const SegmentNode* list) {
    const SegmentNode* previous = nullptr;
    for (const SegmentNode* n = list; n; previous = n, n = n->next) {
        double d[2];
        if (!LastOfRun(n)) {
            const SegmentNode* q = n->next;
            DirectionPoint(q->start, n->start, -n->bulge, d);
            Arrowhead(n->start, d, ArrowFactor * SegmentLength(n->start, q->start, n->bulge), 0);
        } else if (previous && !(n->flags & RunStart)) {
            DirectionPoint(previous->start, n->start, previous->bulge, d);
            Arrowhead(n->start, d, ArrowFactor * SegmentLength(previous->start, n->start, previous->bulge), 1);
        }
    }
}

// A copy of the entity-list group `n` under group `code`; null when out of memory.
hst_resbuf* CopyGroup(const hst_resbuf* n, int code) {
    if (n->restype < 10) return hst_buildlist(code, n->resval.rstring, 0);
    if (n->restype < 20 || n->restype == 210) return hst_buildlist(code, n->resval.rpoint, 0);
    if (n->restype < 60) return hst_buildlist(code, n->resval.rreal, 0);
    return hst_buildlist(code, static_cast<int>(n->resval.rint), 0);
}

// The list {0 type, carried groups of `entity`...}; null when it could not be built. An
// entity without a colour of its own is given BYLAYER, never the current colour.
hst_resbuf* CopyEntity(const char* type, const hst_resbuf* entity, std::span<const Carried> carried) {
    hst_resbuf* head = hst_buildlist(RTDXF0, type, 0);
    hst_resbuf** tail = head ? &head->rbnext : &head;
    bool ok = head != nullptr;
    if (ok && !FindResbuf(entity, 62)) {
        ok = (*tail = hst_buildlist(62, 256, 0)) != nullptr;
        if (ok) tail = &(*tail)->rbnext;
    }
    for (const hst_resbuf* n = entity; ok && n; n = n->rbnext)
        for (const Carried& c : carried) {
            if (!ok || n->restype != c.from) continue;
            ok = (*tail = CopyGroup(n, c.to)) != nullptr;
            if (ok) tail = &(*tail)->rbnext;
        }
    if (ok) return head;
    hst_relrb(head);
    return nullptr;
}

// `list` with `rest` appended (both taken over); null, with both released, when either is.
hst_resbuf* Joined(hst_resbuf* list, hst_resbuf* rest) {
    if (!list || !rest) {
        hst_relrb(list);
        hst_relrb(rest);
        return nullptr;
    }
    hst_resbuf* last = list;
    while (last->rbnext) last = last->rbnext;
    last->rbnext = rest;
    return list;
}

// Makes the list (released here); 1 made, 0 refused by the host, -1 when it could not be built.
int Make(hst_resbuf* list) {
    if (!list) return -1;
    return MakeEntity(list) ? 1 : 0;
}

// Makes a polyline header with a VERTEX per node of the run `head` and the SEQEND; a refused
// entity abandons the polyline. False when a list could not be built.
bool MakePolyline(const SegmentNode* head, const hst_resbuf* entity, bool is3D) {
    const int flags = is3D ? 8 : ShortGroup(entity, 70, 0) & KeptPolylineFlags;
    const std::span<const Carried> carried = is3D ? std::span<const Carried>(Polyline3DGroups) : Polyline2DGroups;
    int made = Make(Joined(CopyEntity("POLYLINE", entity, carried), hst_buildlist(66, 1, 70, flags, 0)));
    for (const SegmentNode* n = head; made == 1 && n; n = LastOfRun(n) ? nullptr : n->next) {
        const VertexNode* v = Vertex(n);
        hst_resbuf* vertex = is3D ? hst_buildlist(10, v->own, 70, Vertex3D, 0)
                                  : hst_buildlist(10, v->own, 40, v->widths[0], 41, v->widths[1], 42, n->bulge, 70, 0, 0);
        made = Make(Joined(CopyEntity("VERTEX", entity, SubEntityGroups), vertex));
    }
    if (made == 1) made = Make(CopyEntity("SEQEND", entity, SubEntityGroups));
    if (made != 1) hst_entmake(nullptr);
    return made >= 0;
}

// Re-makes the reversed run `head` from the groups of its entity `entity`; `oldFlags` are
// those of the run's old first node. False when a host list could not be built.
bool MakeReversed(const SegmentNode* head, const hst_resbuf* entity, uint32_t oldFlags) {
    if (!(oldFlags & RunLine)) return MakePolyline(head, entity, oldFlags & Run3D);
    hst_resbuf* points = hst_buildlist(10, Vertex(head)->own, 11, Vertex(head->next)->own, 0);
    return Make(Joined(CopyEntity("LINE", entity, LineGroups), points)) >= 0;
}

// Reverses the run at `first` in place: every node takes the negated bulge and the swapped
// widths of the node that preceded it (the old first node: none), and *reversed becomes the
// new head. Re-makes the run and returns the first node of the next one; *built is false
// when a host list could not be built.
SegmentNode* ReversePolyline(SegmentNode* first, SegmentNode** reversed, bool* built) {
    const uint32_t oldFlags = first->flags;
    SegmentNode *previous = nullptr, *n = first;
    double bulge = 0, widths[2] = {0, 0};
    for (bool last = false; !last;) {
        last = LastOfRun(n);
        SegmentNode* next = n->next;
        VertexNode* v = Vertex(n);
        const double ownBulge = n->bulge, ownWidths[2] = {v->widths[0], v->widths[1]};
        n->bulge = -bulge;
        v->widths[0] = widths[1];
        v->widths[1] = widths[0];
        bulge = ownBulge;
        widths[0] = ownWidths[0];
        widths[1] = ownWidths[1];
        n->next = previous;
        n->flags &= ~RunStart;
        previous = n;
        n = next;
    }
    previous->flags |= RunStart | (oldFlags & (Run3D | RunLine));
    first->next = nullptr;
    *reversed = previous;
    *built = MakeReversed(previous, Vertex(first)->entity, oldFlags);
    return n;
}

// Deletes the entities of `read` and re-makes every run reversed; *list becomes the runs
// that were re-made. A list that cannot be built ends the reversal.
void ReplaceReversed(SegmentNode** list, hst_name read, bool haveRead) {
    const int deleted = haveRead ? hst_command(RTSTR, ".DELETE", RTPICKS, read, RTSTR, "", 0) : RTERROR;
    if (haveRead) hst_ssfree(read);
    if (deleted != RTNORM) return;
    SegmentNode *done = nullptr, *run = *list;
    while (run) {
        SegmentNode *head = nullptr, *oldFirst = run;
        bool built = true;
        run = ReversePolyline(run, &head, &built);
        oldFirst->next = built ? done : run;  // the old first node is the reversed run's last
        if (!built) {
            run = head;  // freed with the runs not reached
            break;
        }
        done = head;
    }
    FreeRuns(run);
    *list = done;
    if (hst_command(RTSTR, ".REDRAW", 0) == RTNORM) ShowDirectionArrows(done);
}

}  // namespace

OM_EXPORT int swap_poly(void) {
    SegmentNode* list = nullptr;
    hst_name read;
    bool haveRead = false;
    if (ReadPolylines(&list, read, &haveRead) != 0 || !list) {
        FreeRuns(list);
        if (haveRead) hst_ssfree(read);
        return RTNORM;
    }
    ShowDirectionArrows(list);
    uint8_t yes = 0;
    GetYesNo(GetMsg(MsgReversePrompt), GetMsg(MsgYes), &yes);
    if (!yes) {
        FreeRuns(list);
        hst_ssfree(read);
        return RTNORM;
    }
    UndoGroupBegin();
    {
        DrawingVariableGuard guard;
        ReplaceReversed(&list, read, haveRead);
    }
    UndoGroupEnd();
    FreeRuns(list);
    return RTNORM;
}
