// The segment-list readers of the section graphs and the region command: entities picked
// by the user become runs of SegmentNode records, in world coordinates.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <strings.h>

#include "ormesa/args.h"
#include "ormesa/dialogs.h"
#include "ormesa/drawmode.h"
#include "ormesa/entity_lists.h"
#include "ormesa/import.h"
#include "ormesa/messages.h"
#include "ormesa/sections.h"
#include "ormesa/sections_cut.h"
#include "ormesa/sections_points.h"
#include "ormesa/segment_readers.h"

// Turns a picked selection into one linked list of SegmentNode runs, with POINT entities going to
// a separate point list when the caller supplies one. Both public readers switch to the World UCS,
// run the selection, and hand the set to ReadEntities, which sets EntityMatrix for each entity and
// picks the reader for its type. That reader converts the coordinates, builds a run of its own and
// gives it to Reader::Append. A failure at any entity ends the reading, and the public reader then
// frees the nodes gathered so far.
int32_t GraphCount = 0;

namespace {

constexpr int MsgTooManyPaths = 1329;
// A bulge is the tangent of a quarter of the swept angle, so this treats sweeps below about 4e-6
// radians as straight.
constexpr double TinyBulge = 1e-6;

// Releases a host list when it goes out of scope.
struct HostList {
    // Owned by this struct: a copy of it would release the same list twice.
    hst_resbuf* list = nullptr;
    ~HostList() { hst_relrb(list); }
};

const hst_resbuf* Group(const hst_resbuf* list, int code) { return FindResbuf(list, code); }

// Sends ".UCS" with `option`, with UCSFOLLOW off meanwhile. False when UCSFOLLOW cannot be
// read or set.
bool SendUcs(const char* option) {
    hst_resbuf follow{};
    if (hst_getvar("UCSFOLLOW", &follow) != RTNORM) return false;
    // Copying the whole buffer keeps its type code, so only the integer differs; `follow` stays
    // untouched for the restore below.
    hst_resbuf off = follow;
    off.resval.rint = 0;
    if (hst_setvar("UCSFOLLOW", &off) != RTNORM) return false;
    {
        // The inner block ends the guard before UCSFOLLOW is put back, undoing the changes in
        // reverse order.
        DrawingVariableGuard guard;
        hst_command(RTSTR, ".UCS", RTSTR, option, 0);
    }
    return hst_setvar("UCSFOLLOW", &follow) == RTNORM;
}

// The World UCS while a reader runs; the user's UCS is put back when it ends.
struct WorldUcs {
    const char* previous;
    bool switched;
    WorldUcs(const char* world, const char* back) : previous(back), switched(SendUcs(world)) {}
    ~WorldUcs() {
        // Without the test, a switch that failed would still send the "previous" option and step
        // back past the user's own UCS.
        if (switched) SendUcs(previous);
    }
};

// The third coordinate of `start` carries the bulge, not a height, so the height of the point
// passed in is dropped. `end` is left for the caller or SegmentsFromVertices to fill. Null means
// that no node could be had.
SegmentNode* NewNode(const double* start, double bulge, uint32_t flags) {
    SegmentNode* n = NewSegmentNode();
    if (!n) return nullptr;
    n->start[0] = start[0];
    n->start[1] = start[1];
    n->start[2] = bulge;
    n->bulge = bulge;
    n->flags = flags;
    n->group = SegmentIdCounter++;
    return n;
}

void Convert(double* out, const double* in) { ToCurrentUcs(out, in); }

SegmentNode* LastNode(SegmentNode* n) {
    while (n && n->next) n = n->next;
    return n;
}

// The reading of one selection.
struct Reader {
    SegmentNode* head = nullptr;
    // Points into this very object while the list is empty, so a Reader must be passed by
    // reference and not copied.
    SegmentNode** tail = &head;
    // Runs read from polylines and lines; in graph mode this becomes GraphCount.
    long paths = 0;
    SectionPointList* points = nullptr;  // null: POINT entities are passed over
    bool failed = false;

    // Takes over the run. The walk to its last node lets a run of several nodes be linked in one
    // step; a null run leaves `tail` where it was.
    void Append(SegmentNode* run) {
        *tail = run;
        if (SegmentNode* last = LastNode(run)) tail = &last->next;
    }
};

// The VERTEX entities after a POLYLINE header, as one run. False on failure.
bool ReadPolyline(Reader& r, const hst_name header, const hst_resbuf* list) {
    // Bit 128 only concerns the linetype pattern and is masked out first. What remains at 16 or
    // above is a mesh, which is passed over without an error: 129 becomes 1 and is read as a
    // closed polyline, while 16 is skipped.
    const int f = ShortGroup(list, 70, 0) & ~128;
    if (f >= 16) return true;
    SegmentNode *run = nullptr, **tail = &run, *last = nullptr;
    hst_name at = {header[0], header[1]}, next;
    while (hst_entnext(at, next) == RTNORM) {
        at[0] = next[0], at[1] = next[1];
        HostList v{hst_entget(at)};
        const hst_resbuf* type = Group(v.list, 0);
        if (!type || !type->resval.rstring || strcasecmp(type->resval.rstring, "VERTEX") != 0) break;
        const int vf = ShortGroup(v.list, 70, 0);
        const hst_resbuf* point = Group(v.list, 10);
        // A mesh vertex or one without a point makes the whole selection fail, unlike a mesh
        // header, which is just skipped.
        if (vf >= 64 || !point) {
            FreeSegmentList(run);
            return false;
        }
        if (vf & 16) continue;  // a control point of the spline frame, not on the path
        double p[3];
        Convert(p, point->resval.rpoint);
        // Drops a vertex at the same plan position as the last one kept, which would give a
        // segment of zero length. The comparison is exact and ignores height.
        if (last && last->start[0] == p[0] && last->start[1] == p[1]) continue;
        double bulge = vf & 8 ? 0 : RealGroup(v.list, 42, 0);
        if (std::fabs(bulge) < TinyBulge) bulge = 0;
        uint32_t flags = SegActive | (bulge != 0 ? SegArc : SegStraight);
        // The first vertex starts a new run, and so does a straight one that follows a straight
        // one. For straight, straight, arc, straight, the first two get SegNewRun; the arc and the
        // straight after it do not.
        if (!last || ((flags & SegStraight) && (last->flags & SegStraight))) flags |= SegNewRun;
        SegmentNode* n = NewNode(p, bulge, flags);
        if (!n) {
            FreeSegmentList(run);
            return false;
        }
        *tail = last = n;
        tail = &n->next;
    }
    // A closed polyline that repeats its first vertex would get a closing segment of zero
    // length.
    if ((f & 1) && run && run->next && run->next->next && last->start[0] == run->start[0] &&
        last->start[1] == run->start[1]) {
        // The test above guarantees at least three nodes, so `last` is not the head and the walk
        // finds the node before it. It must be unlinked before it is freed.
        SegmentNode* before = run;
        while (before->next != last) before = before->next;
        before->next = nullptr;
        FreeSegmentList(last);
    }
    // Fewer than two distinct vertices make no path; that is no error and is not counted.
    if (!run || !run->next) {
        FreeSegmentList(run);
        return true;
    }
    ++r.paths;
    // Both calls work on this run alone, so they must come before Append links it to the rest.
    SegmentsFromVertices(run);
    CloseSectionRun(run, f & 1);
    r.Append(run);
    return true;
}

bool ReadLine(Reader& r, const hst_resbuf* list) {
    const hst_resbuf *a = Group(list, 10), *b = Group(list, 11);
    if (!a || !b) return true;
    // Compares plan positions in the entity's own coordinates, so a line that differs only in
    // height is passed over as well.
    if (a->resval.rpoint[0] == b->resval.rpoint[0] && a->resval.rpoint[1] == b->resval.rpoint[1]) return true;
    double p[3], q[3];
    Convert(p, a->resval.rpoint);
    Convert(q, b->resval.rpoint);
    const uint32_t flags = SegStraight | SegActive | SegNewRun;
    SegmentNode* first = NewNode(p, 0, flags);
    // The second node is tried only if the first exists, so one test covers both failures and
    // freeing `first` is enough.
    SegmentNode* second = first ? NewNode(q, 0, flags) : nullptr;
    if (!second) {
        FreeSegmentList(first);
        return false;
    }
    first->next = second;
    ++r.paths;
    SegmentsFromVertices(first);
    CloseSectionRun(first, 0);
    r.Append(first);
    return true;
}

// Makes two half circles, east to west and back. Each sweeps 180 degrees, and tan(180 / 4) gives
// the bulge 1. The end points are filled in here, so SegmentsFromVertices is not needed.
bool ReadCircle(Reader& r, const hst_resbuf* list) {
    const hst_resbuf* c = Group(list, 10);
    if (!c) return true;
    const double radius = RealGroup(list, 40, 0);
    const double* o = c->resval.rpoint;
    const double east[3] = {o[0] + radius, o[1], o[2]}, west[3] = {o[0] - radius, o[1], o[2]};
    double e[3], w[3];
    Convert(e, east);
    Convert(w, west);
    SegmentNode* first = NewNode(e, 1, SegArc | SegActive | SegNewRun | SegClosedFirst);
    SegmentNode* second = first ? NewNode(w, 1, SegArc | SegActive | SegClosedLast) : nullptr;
    if (!second) {
        FreeSegmentList(first);
        return false;
    }
    std::memcpy(first->end, w, sizeof first->end);
    // The copy brought a height into the third place; it is replaced by the bulge of the node that
    // follows, and by 0 on the last node.
    first->end[2] = 1;
    std::memcpy(second->end, e, sizeof second->end);
    second->end[2] = 0;
    first->next = second;
    r.Append(first);
    return true;
}

bool ReadArc(Reader& r, const hst_resbuf* list) {
    const hst_resbuf* c = Group(list, 10);
    if (!c) return true;
    const double radius = RealGroup(list, 40, 0), a0 = RealGroup(list, 50, 0), a1 = RealGroup(list, 51, 0);
    // An arc that crosses angle zero has an end angle below its start. From 3π/2 to π/2 the
    // difference is -π; adding 2π gives the true sweep π, and so the bulge tan(π/4) = 1.
    double sweep = a1 - a0;
    if (a1 < a0) sweep += 2 * std::numbers::pi;
    const double* o = c->resval.rpoint;
    // The arc lies in its plane at the centre's elevation.
    const double s[3] = {o[0] + radius * std::cos(a0), o[1] + radius * std::sin(a0), o[2]};
    const double t[3] = {o[0] + radius * std::cos(a0 + sweep), o[1] + radius * std::sin(a0 + sweep), o[2]};
    double p[3], q[3];
    Convert(p, s);
    Convert(q, t);
    double bulge = std::tan(sweep / 4);
    if (std::fabs(bulge) < TinyBulge) bulge = 0;
    SegmentNode* n = NewNode(p, bulge, SegActive | (bulge != 0 ? SegArc : 0u));
    if (!n) return false;
    n->end[0] = q[0];
    n->end[1] = q[1];
    n->end[2] = 0;
    r.Append(n);
    return true;
}

bool ReadPoint(Reader& r, const hst_resbuf* list) {
    const hst_resbuf* c = Group(list, 10);
    // Without a list to fill, or without a position, the entity is skipped and counts as read.
    if (!r.points || !c) return true;
    double p[3];
    Convert(p, c->resval.rpoint);
    p[2] = 0;
    return AppendPoint(p, &r.points->points, &r.points->count, &r.points->capacity) == 0;
}

// Reads every entity of the set. False on failure (the nodes are freed).
bool ReadEntities(Reader& r, const hst_name set, int32_t length) {
    // On false, the runs read so far are still in r.head, and both callers free them from there.
    for (int32_t i = 0; i < length; ++i) {
        hst_name name;
        if (hst_ssname(set, i, name) != RTNORM) return false;
        HostList e{hst_entget(name)};
        if (!e.list) return false;
        // Cleared first so that no earlier matrix is in force while the new one is worked out.
        EntityMatrix = nullptr;
        EntityMatrix = EntityExtrusionMatrix(e.list);
        const hst_resbuf* type = Group(e.list, 0);
        const char* t = type && type->resval.rstring ? type->resval.rstring : "";
        // Stays true for entity types not listed below, which are thus ignored.
        bool ok = true;
        if (strcasecmp(t, "POLYLINE") == 0) ok = ReadPolyline(r, name, e.list);
        else if (strcasecmp(t, "LINE") == 0) ok = ReadLine(r, e.list);
        else if (strcasecmp(t, "CIRCLE") == 0) ok = ReadCircle(r, e.list);
        else if (strcasecmp(t, "ARC") == 0) ok = ReadArc(r, e.list);
        else if (strcasecmp(t, "POINT") == 0) ok = ReadPoint(r, e.list);
        // Cleared before the test, so a failed entity leaves no matrix behind either.
        EntityMatrix = nullptr;
        if (!ok) return false;
    }
    return true;
}

// n / d rounded up (d >= 1).
int CeilDiv(long n, int d) { return static_cast<int>((n + d - 1) / d); }

// Fits graph rows x columns to n graphs (step 4 of the section reader); false when they
// are fewer and the user declines.
bool FitLayout(long n, bool ask) {
    // A reference to the shared settings: the rows and columns changed here stay changed after the
    // command.
    SectionConfigRecord& c = SectionConfig;
    if (c.graph_rows < 1) c.graph_rows = 1;
    if (c.graph_columns < 1) c.graph_columns = 1;
    const long cells = static_cast<long>(c.graph_rows) * c.graph_columns;
    if (cells >= n) {
        if (n == 1 && cells != 1) c.graph_rows = c.graph_columns = 1;
        else if (cells > n && n > 0) {
            // Only one dimension shrinks, chosen by row_order. With 3 rows of 4 columns and n = 5,
            // the rows become (5 + 3) / 4 = 2.
            if (c.row_order) c.graph_rows = CeilDiv(n, c.graph_columns);
            else c.graph_columns = CeilDiv(n, c.graph_rows);
        }
        return true;
    }
    // Too few cells leave the layout as it is; without `ask` that is accepted silently.
    return !ask || OkSkipBox(GetMsg(MsgTooManyPaths), nullptr) == 0;
}

// Steps 2 and 3 of both readers: the prompt, the selection and its length.
bool Select(const char* prompt, bool newline, hst_name set, int32_t* length) {
    if (prompt) hst_printf(newline ? "%s\n" : "%s", prompt);
    if (hst_ssget(nullptr, nullptr, nullptr, nullptr, set) != RTNORM) return false;
    if (hst_sslength(set, length) == RTNORM) return true;
    // Freed here because the callers return at once on false.
    hst_ssfree(set);
    return false;
}

}  // namespace

void FreeSectionSelection(SectionPointList* list) {
    if (!list) return;
    std::free(list->points);
    *list = SectionPointList{};
}

// Returns 0 on success and 1 on failure. On success the selection set stays open and the caller
// must free it; `count` is the number of entities picked, not of segments. `list` is written only
// on success.
int ReadSelectionSegments(SegmentNode** list, const char* prompt, hst_name set, long* count) {
    if (!list || !set || !count) return 1;
    const WorldUcs world("_W", "_P");
    if (!world.switched) return 1;
    int32_t length = 0;
    set[0] = set[1] = 0;
    if (!Select(prompt, false, set, &length)) return 1;
    *count = length;
    Reader r;
    if (!ReadEntities(r, set, length)) {
        FreeSegmentList(r.head);
        hst_ssfree(set);
        return 1;
    }
    *list = r.head;
    return 0;
}

// Unlike ReadSelectionSegments, this frees the set itself. If reading fails, points already
// appended stay in `points` for the caller to release.
int ReadSectionSelection(SegmentNode** list, SectionPointList* points, const char* prompt) {
    if (!list || !points) return 1;
    const WorldUcs world("W", "P");
    if (!world.switched) return 1;
    hst_name set = {0, 0};
    int32_t length = 0;
    if (!Select(prompt ? prompt : "", true, set, &length)) return 1;
    const bool graph = (SectionModeFlags & ModeGraph) != 0;
    if (graph) {
        GraphCount = 1;
        // An entity gives at most one path, so its count is an upper bound that lets the user
        // decline before anything is read.
        if (!FitLayout(length, true)) {
            hst_ssfree(set);
            return 1;
        }
    }
    Reader r;
    r.points = points;
    const bool read = ReadEntities(r, set, length);
    hst_ssfree(set);
    if (!read) {
        FreeSegmentList(r.head);
        return 1;
    }
    if (graph) {
        GraphCount = static_cast<int32_t>(r.paths);
        // Fits again to the paths really found, without asking. With none, the layout is kept.
        FitLayout(r.paths, false);
    }
    *list = r.head;
    return 0;
}
