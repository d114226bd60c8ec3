// Entity lists read into the breakline store: group values, polyline vertex walks, the
// common start of a read and the appenders of lines, arcs, circles and polylines shared by
// the breakline reader and the closed boundary reader.
#include "ormesa/entity_lists.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "ormesa/args.h"
#include "ormesa/breaks.h"
#include "ormesa/entity_points.h"
#include "ormesa/import.h"
#include "ormesa/messages.h"
#include "ormesa/options.h"
#include "ormesa/surface_select.h"

namespace {

constexpr int MsgSelected = 65;  // "%ld %s": entity count and its word
constexpr int MsgEntity = 66, MsgEntities = 67;
// In radians, as PointOnCircle expects; it places the second end of a circle's first half.
constexpr double HalfTurn = 3.14159265358979323846;

// The interior points of the arc a-b with `bulge`, within the curve error.
int Interior(const double* a, const double* b, double bulge, double sagitta2) {
    return DensifyBulgeIntoBreak(a, b, bulge, sagitta2, DBL_MAX);
}

}  // namespace

// The pointer leads into the list itself and is good only until the list is released; copy the
// point to keep it longer.
const double* PointGroup(const hst_resbuf* list, int code) {
    const hst_resbuf* node = FindResbuf(list, code);
    return node ? node->resval.rpoint : nullptr;
}

// The fallback stands in only for a missing group; a stored 0 is returned as 0. The caller must
// ask for a code that holds a real, since the node's type is not checked.
double RealGroup(const hst_resbuf* list, int code, double fallback) {
    const hst_resbuf* node = FindResbuf(list, code);
    return node ? node->resval.rreal : fallback;
}

int ShortGroup(const hst_resbuf* list, int code, int fallback) {
    const hst_resbuf* node = FindResbuf(list, code);
    return node ? node->resval.rint : fallback;
}

// The result is never null, so callers can compare it directly.
const char* TextGroup(const hst_resbuf* list, int code) {
    const hst_resbuf* node = FindResbuf(list, code);
    return node && node->resval.rstring ? node->resval.rstring : "";
}

void PointOnCircle(const double* c, double r, double angle, double* out) {
    out[0] = c[0] + r * std::cos(angle);
    out[1] = c[1] + r * std::sin(angle);
    out[2] = c[2];
}

VertexWalk::VertexWalk(const hst_name header, bool followImport)
    : at_{header[0], header[1]}, followImport_(followImport) {}

VertexWalk::~VertexWalk() {
    if (list_) hst_relrb(list_);
}

// Each call releases the list returned by the one before, so pointers taken from it must not be
// used afterwards. The last list is released by the destructor.
hst_resbuf* VertexWalk::Next() {
    if (list_) hst_relrb(list_);
    list_ = nullptr;
    hst_name next = {0, 0};
    if (done_ || (followImport_ && !ImportGoOn) || hst_entnext(at_, next) != RTNORM) return nullptr;
    list_ = hst_entget(next);
    // The first entity that is not a VERTEX ends the polyline. `done_` keeps later calls from
    // searching on from the last vertex.
    if (!list_ || std::strcmp(TextGroup(list_, 0), "VERTEX") != 0) {
        done_ = true;
        return nullptr;
    }
    at_[0] = next[0];
    at_[1] = next[1];
    return list_;
}

bool AcceptBreakVertex(int flags) {
    if (flags & (kVertexMesh | kVertexFace)) return false;
    // With `rough` set, the vertices added by curve fitting are dropped and the frame points stay;
    // otherwise the frame points are dropped and the fitted curve stays. Vertices of meshes and
    // faces are refused in both cases.
    return rough ? (flags & kVertexFitted) == 0 : (flags & kVertexFrame) == 0;
}

void StartEntityRead(long count) {
    // This must run before the read loop, which counts with EntityCounter and stops as soon as
    // ImportGoOn is 0.
    EntityCounter = 0;
    ImportGoOn = 1;
    hst_grtext(FormatMsg(MsgSelected, count, GetMsg(count == 1 ? MsgEntity : MsgEntities)).c_str());
}

bool OnFilteredLayer(const hst_resbuf* list) {
    // Layer names are compared without regard to case, and with `uselayer` off every entity
    // passes.
    return !uselayer || strcasecmp(TextGroup(list, 8), filtlayer) == 0;
}

int AppendArc(const hst_resbuf* list, bool reverse, double sagitta2) {
    const double* c = PointGroup(list, 10);
    // An arc without a centre adds nothing and is no error. The caller has already begun the
    // record.
    if (!c) return 0;
    const double r = RealGroup(list, 40, 0);
    const double start = RealGroup(list, 50, 0), end = RealGroup(list, 51, 0);
    double a[3], b[3];
    PointOnCircle(c, r, reverse ? end : start, a);
    PointOnCircle(c, r, reverse ? start : end, b);
    // Arcs run counterclockwise from start to end. Reversing swaps the ends and negates the bulge,
    // so the same curve is followed backwards: a quarter arc's 0.4142 becomes -0.4142.
    const double bulge = ArcBulge(start, end);
    if (AddBreakVertex(a) != 0 || Interior(a, b, reverse ? -bulge : bulge, sagitta2) != 0)
        return -1;
    return AddBreakVertex(b);
}

int AppendCircle(const hst_resbuf* list, double sagitta2) {
    const double* c = PointGroup(list, 10);
    if (!c) return 0;
    const double r = RealGroup(list, 40, 0);
    double a[3], b[3];
    // The circle is taken as two half circles of bulge 1. With centre (0,0) and radius 5, `a` is
    // (5,0) and `b` is (-5,0).
    PointOnCircle(c, r, 0, a);
    PointOnCircle(c, r, HalfTurn, b);
    if (AddBreakVertex(a) != 0 || Interior(a, b, 1, sagitta2) != 0 || AddBreakVertex(b) != 0)
        return -1;
    // The second half ends without adding `a` again; the closed flag of the record joins the end
    // to the start.
    return Interior(b, a, 1, sagitta2);
}

int AppendPolyline(const hst_name header, bool withLast, bool closingArc, double sagitta2) {
    VertexWalk walk(header);
    double first[3] = {}, last[3] = {}, lastBulge = 0;
    long accepted = 0;
    int status = 0;
    while (const hst_resbuf* v = walk.Next()) {
        const double* p = PointGroup(v, 10);
        if (p && AcceptBreakVertex(ShortGroup(v, 70, 0))) {
            if (accepted == 0) {
                std::memcpy(first, p, sizeof first);
            } else if (AddBreakVertex(last) != 0 || Interior(last, p, lastBulge, sagitta2) != 0) {
                status = -1;
            }
            // The point must be copied because the next step of the walk releases the list that
            // `p` points into.
            std::memcpy(last, p, sizeof last);
            // A vertex's bulge belongs to the segment that leaves it, so it is used only when the
            // next accepted vertex is known.
            lastBulge = RealGroup(v, 42, 0);
            char text[24];
            std::snprintf(text, sizeof text, "%ld", ++accepted);
            hst_grtext(text);
        }
        // A user break clears ImportGoOn but leaves `status` at 0, so callers must test ImportGoOn
        // to tell it from a full read.
        if (status != 0 || hst_usrbrk()) ImportGoOn = 0;
    }
    if (status == 0 && accepted > 0 && withLast && AddBreakVertex(last) != 0) status = -1;
    // Closing needs two accepted vertices, since one alone would give an arc from a point to
    // itself. Only the points between `last` and `first` are added, not `first` again.
    if (status == 0 && accepted > 1 && closingArc && Interior(last, first, lastBulge, sagitta2) != 0)
        status = -1;
    return status;
}

// Takes over `list` and releases it whether or not the entity was made, so the caller must not use
// it afterwards.
bool MakeEntity(hst_resbuf* list) {
    const bool made = list && hst_entmake(list) == RTNORM;
    hst_relrb(list);
    return made;
}

int RunOnUserSelection(void (*worker)(long count, const hst_name set)) {
    hst_name set = {0, 0};
    const long count = SelectEntitiesOrAll(set);
    if (count == 0) return RTNORM;
    // The set belongs to this function and is freed after the worker returns; the worker must
    // neither free nor keep it.
    worker(count, set);
    hst_ssfree(set);
    return RTNORM;
}
