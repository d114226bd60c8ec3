// Reading the host's entity lists for the entity readers (points, breaklines, closed
// boundaries, welded faces): group values, the walk over a polyline's VERTEX entities, the
// shared start of a read, and the appenders that put lines, arcs, circles and polylines
// into the last record of the BreakStore.
//
// Points handed to the store are the entity's own coordinates; AddBreakVertex maps them by
// EntityMatrix, which the caller sets per entity. Arcs are replaced by chords whose sagitta
// is at most the curve error: the appenders take its square.
#pragma once
#include <cstdint>

#include "host/hst.h"

// Group values of an entity list: the point, real, short or text of group `code`, or the
// fallback (null point, empty text) when the list has no such group.
const double* PointGroup(const hst_resbuf* list, int code);
double RealGroup(const hst_resbuf* list, int code, double fallback);
int ShortGroup(const hst_resbuf* list, int code, int fallback);
const char* TextGroup(const hst_resbuf* list, int code);

// The point at `angle` (radians) on the circle of centre `c` (its z kept) and radius `r`.
void PointOnCircle(const double* c, double r, double angle, double* out);

// The VERTEX entities that follow a polyline header, one at a time: Next gives the list of
// the next VERTEX (valid until the following call; the caller may change it to hand it to
// hst_entmod), or null at the first entity that is not
// a VERTEX, at a failure of the host, or once ImportGoOn is cleared (when `followImport`:
// readers outside an import stop the walk themselves).
class VertexWalk {
public:
    explicit VertexWalk(const hst_name header, bool followImport = true);
    ~VertexWalk();
    VertexWalk(const VertexWalk&) = delete;
    VertexWalk& operator=(const VertexWalk&) = delete;
    hst_resbuf* Next();

private:
    hst_name at_;
    hst_resbuf* list_ = nullptr;
    bool done_ = false;
    bool followImport_;
};

// Polyline header bits (group 70) and vertex bits the readers look at.
constexpr int kPolylineClosed = 1, kPolyfaceMesh = 64, kHeaderSplineBit = 128;
constexpr int kVertexMesh = 64, kVertexFace = 128, kVertexFrame = 16, kVertexFitted = 1 | 8;

// Whether a vertex with these flags is a breakline vertex: mesh vertices and face records
// never; with the option `rough` off spline frame points are skipped, with it on curve-fit
// and spline-fit vertices.
bool AcceptBreakVertex(int flags);

// The common start of an entity read: shows message 65 on the status line with `count` and
// the word for one or several entities, sets EntityCounter to 0 and ImportGoOn.
void StartEntityRead(long count);
// Whether the entity passes the layer filter (`uselayer`, `filtlayer`, any case).
bool OnFilteredLayer(const hst_resbuf* list);

// Appenders to the last record of the BreakStore. Each returns 0, or -1 when the store
// failed (no memory); `sagitta2` is the squared curve error.
//   AppendArc: an ARC from its start angle to its end angle (forward) or back (reverse):
//     the entry point, the interior points, the exit point.
//   AppendCircle: a CIRCLE from angle 0: that point, the half circle to 180 degrees, that
//     point, the half circle back (interior points only).
//   AppendPolyline: the accepted vertices of the polyline `header`, each followed by the
//     interior points of its bulged segment; the last vertex only with `withLast`, and the
//     interior points of the closing arc with `closingArc`. The status line shows the count
//     of accepted vertices; a user break clears ImportGoOn and ends the walk.
int AppendArc(const hst_resbuf* list, bool reverse, double sagitta2);
int AppendCircle(const hst_resbuf* list, double sagitta2);
int AppendPolyline(const hst_name header, bool withLast, bool closingArc, double sagitta2);

// Makes one entity from `list` (released here); false when the list could not be built
// (null) or the host refused it.
bool MakeEntity(hst_resbuf* list);

// The host commands' frame around a worker: the user selects entities (an empty answer
// takes the whole drawing); with none the command ends; else the worker runs over the set,
// which is freed afterwards. Returns RTNORM.
int RunOnUserSelection(void (*worker)(long count, const hst_name set));
