// "C:SWAPPOLY": shows the direction of the selected lines and polylines with an arrowhead at
// every vertex and, on request, replaces them by copies that run the other way, inside one
// undo group. Only the entities that were read are deleted: circles, texts and meshes in
// the selection stay in the drawing.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "host/hst.h"
#include "ormesa/alignment.h"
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

bool LastOfRun(const SegmentNode* n) { return !n->next || (n->next->flags & RunStart); }

// Appends a node for `point` behind *tail; false when out of memory.
bool AddNode(SegmentNode*** tail, const double* point, double bulge, uint32_t flags) {
    SegmentNode* n = static_cast<SegmentNode*>(std::calloc(1, sizeof(SegmentNode)));
    if (!n) return false;
    ToCurrentUcs(n->start, point);
    n->bulge = bulge;
    n->flags = flags;
    **tail = n;
    *tail = &n->next;
    return true;
}

// The vertices of a polyline (2D or 3D, not a mesh) as a run; false on a failure.
bool ReadPolylineVertices(const hst_name polyline, int flags, SegmentNode*** tail) {
    SegmentNode** first = *tail;
    hst_name at = {polyline[0], polyline[1]};
    int lastFlags = 0;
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
        if (vf < 64 && !(vf & 16)) {
            ok = p && AddNode(tail, p, (vf & 8) ? 0 : RealGroup(v, 42, 0), *first == nullptr ? uint32_t{RunStart} : uint32_t{0});
            if (ok && (vf & 32)) (*first)->flags |= Run3D;
            lastFlags = vf;
        }
        hst_relrb(v);
        if (!ok) return false;
    }
    if (!*first) return true;
    if ((flags & 1) && !AddNode(tail, (*first)->start, 0, 0)) return false;
    if (lastFlags & 8) (*first)->flags |= Run3D;
    return true;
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
        ok = a && b && AddNode(tail, a, 0, RunStart | RunLine) && AddNode(tail, b, 0, RunLine);
    } else if (type && std::strcmp(type, "POLYLINE") == 0 && (flags & ~0x80) < 16) {
        ok = ReadPolylineVertices(name, flags, tail);
    }
    EntityMatrix = nullptr;
    hst_relrb(e);
    *read = ok && *tail != before;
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

// Re-makes the reversed run `head`; `oldFlags` are those of the run's old first node.
void MakeReversed(const SegmentNode* head, uint32_t oldFlags) {
    if (oldFlags & Run3D) {
        hst_resbuf* p = hst_buildlist(0, "POLYLINE", 66, 1, 70, 8, 0);
        bool ok = p && hst_entmake(p) == RTNORM;
        hst_relrb(p);
        for (const SegmentNode* n = head; ok && n; n = LastOfRun(n) ? nullptr : n->next) {
            hst_resbuf* v = hst_buildlist(0, "VERTEX", 10, n->start, 70, 32, 0);
            ok = v && hst_entmake(v) == RTNORM;
            hst_relrb(v);
        }
        if (!ok) return;
        hst_resbuf* end = hst_buildlist(0, "SEQEND", 0);
        if (end) hst_entmake(end);
        hst_relrb(end);
        return;
    }
    if (oldFlags & RunLine) {
        hst_command(RTSTR, ".LINE", RT3DPOINT, head->start, RT3DPOINT, head->next->start, RTSTR, "", 0);
        return;
    }
    hst_resbuf* list = hst_buildlist(RTSTR, ".POLYLINE", RTPOINT, head->start, 0);
    hst_resbuf* tail = list;
    for (const SegmentNode* n = head; tail && !LastOfRun(n); n = n->next) {
        const SegmentNode* q = n->next;
        while (tail->rbnext) tail = tail->rbnext;
        if (n->bulge != 0) {
            const double hx = (q->start[0] - n->start[0]) / 2, hy = (q->start[1] - n->start[1]) / 2;
            const double mid[2] = {n->start[0] + hx + n->bulge * hy, n->start[1] + hy - n->bulge * hx};
            tail->rbnext = hst_buildlist(RTSTR, "_ARC", RTSTR, "_3Point", RTPOINT, mid, RTPOINT, q->start, 0);
        } else {
            tail->rbnext = hst_buildlist(RTPOINT, q->start, 0);
        }
        tail = tail->rbnext;
    }
    if (tail) {
        while (tail->rbnext) tail = tail->rbnext;
        tail->rbnext = hst_buildlist(RTSTR, "", 0);
    }
    if (tail && tail->rbnext) hst_cmd(list);
    hst_relrb(list);
}

// Reverses the run at `first` in place (bulges moved and negated), sets *reversed to its new
// head, re-makes it, and returns the first node of the next run.
SegmentNode* ReversePolyline(SegmentNode* first, SegmentNode** reversed) {
    const uint32_t oldFlags = first->flags;
    SegmentNode *previous = nullptr, *n = first;
    double carried = 0;
    for (bool last = false; !last;) {
        last = LastOfRun(n);
        SegmentNode* next = n->next;
        const double own = n->bulge;
        n->bulge = -carried;
        carried = own;
        n->next = previous;
        n->flags &= ~RunStart;
        previous = n;
        n = next;
    }
    previous->flags |= RunStart | (oldFlags & (Run3D | RunLine));
    first->next = nullptr;
    *reversed = previous;
    MakeReversed(previous, oldFlags);
    return n;
}

// Deletes the entities of `read` and re-makes every run reversed; *list becomes the reversed
// runs.
void ReplaceReversed(SegmentNode** list, hst_name read, bool haveRead) {
    const int deleted = haveRead ? hst_command(RTSTR, ".DELETE", RTPICKS, read, RTSTR, "", 0) : RTERROR;
    if (haveRead) hst_ssfree(read);
    if (deleted != RTNORM) return;
    SegmentNode* done = nullptr;
    for (SegmentNode* run = *list; run;) {
        SegmentNode* head = nullptr;
        SegmentNode* oldFirst = run;
        run = ReversePolyline(run, &head);
        oldFirst->next = done;  // the old first node is the reversed run's last
        done = head;
    }
    *list = done;
    if (hst_command(RTSTR, ".REDRAW", 0) == RTNORM) ShowDirectionArrows(done);
}

}  // namespace

OM_EXPORT int swap_poly(void) {
    SegmentNode* list = nullptr;
    hst_name read;
    bool haveRead = false;
    if (ReadPolylines(&list, read, &haveRead) != 0 || !list) {
        FreeSegmentList(list);
        if (haveRead) hst_ssfree(read);
        return RTNORM;
    }
    ShowDirectionArrows(list);
    uint8_t yes = 0;
    GetYesNo(GetMsg(MsgReversePrompt), GetMsg(MsgYes), &yes);
    if (!yes) {
        FreeSegmentList(list);
        hst_ssfree(read);
        return RTNORM;
    }
    UndoGroupBegin();
    {
        DrawingVariableGuard guard;
        ReplaceReversed(&list, read, haveRead);
    }
    UndoGroupEnd();
    FreeSegmentList(list);
    return RTNORM;
}
