// Area polylines of the volume report: each polyline is draped on the difference surface
// into breaklines of the BreakStore (so that the TIN gets the area's edges) and kept as a
// polygon of (x, y, bulge) vertices for the inside test of the triangles.
//
// The vertices are taken in world coordinates: a polyline with an extrusion direction is
// converted before it is draped, and its polygon is stored converted, so that the polygon and
// the breaklines lie on the same lines. The closing segment from the last vertex back to the
// first is always traced, whether the polyline is closed or not.
#include <cstdlib>
#include <cstring>

#include "host/hst.h"
#include "ormesa/breaks.h"
#include "ormesa/drape.h"
#include "ormesa/elevation.h"
#include "ormesa/entity_lists.h"
#include "ormesa/import.h"
#include "ormesa/options.h"
#include "ormesa/volumes.h"

namespace {

// Vertex flags that leave a vertex out of an area: mesh vertices, face records and spline
// frame points.
bool AreaVertex(int flags) { return flags < 64 && (flags & kVertexFrame) == 0; }

// The object-to-world conversion of one polyline.
struct PolylineFrame {
    double matrix[9] = {};
    bool convert = false;
    bool mirrored = false;  // the conversion reverses the plan orientation (bulges flip)

    explicit PolylineFrame(const hst_resbuf* list) {
        if (const double* m = EntityExtrusionMatrix(list)) {
            std::memcpy(matrix, m, sizeof matrix);
            convert = true;
            mirrored = matrix[0] * matrix[4] - matrix[1] * matrix[3] < 0;
        }
    }
    void ToWorld(double* p) {
        if (!convert) return;
        EntityMatrix = matrix;
        ToCurrentUcs(p, p);
        EntityMatrix = nullptr;
    }
};

// True when the last breakline of the store exists and holds no vertex yet.
bool LastBreakEmpty() {
    return BreakStore.Count > 0 && BreakStore.Records[BreakStore.Count - 1].VertexCount == 0;
}

// The breaklines of one polyline as they are traced: a new one is begun after a vertex where
// the surface gives no value.
struct BreakTrace {
    bool wantNew = true;

    // The segment from p (with its bulge) to c: c.z from the surface, the draped points into
    // the current breakline. *found tells whether the surface holds c. False when the store
    // failed (reported).
    bool Segment(const double* p, double bulge, double* c, bool* found) {
        if (wantNew && !LastBreakEmpty() && BeginBreak(0) != 0) return false;
        const int16_t order = dorder;
        dorder = 0;
        *found = SurfaceZ(c);
        wantNew = !*found;
        DrapeOnSurfaceOnly = 1;
        DrapePoints = nullptr;
        long count = 0;
        if (!DrapeSegmentStepped(p, c, bulge, 1, &count, 1)) ImportGoOn = 0;
        dorder = order;
        DrapeOnSurfaceOnly = 0;
        bool stored = true;
        for (long k = 0; k < count && stored; ++k) stored = AddBreakVertex(DrapePoints + 3 * k) == 0;
        std::free(DrapePoints);
        DrapePoints = nullptr;
        return stored;
    }
};

void Widen(VolumeRow* row, const double* p, bool first) {
    if (!row) return;
    if (first) {
        row->xmin = row->xmax = p[0];
        row->ymin = row->ymax = p[1];
        return;
    }
    if (p[0] < row->xmin) row->xmin = p[0];
    if (p[0] > row->xmax) row->xmax = p[0];
    if (p[1] < row->ymin) row->ymin = p[1];
    if (p[1] > row->ymax) row->ymax = p[1];
}

void Append(AreaPolygon& polygon, const double* p, double bulge) {
    polygon.vertices.insert(polygon.vertices.end(), {p[0], p[1], bulge});
    if (bulge != 0.0) polygon.arcs = true;
}

}  // namespace

bool AreaPolygon::Encloses() const {
    const int32_t n = Count();
    return n >= 3 || (n == 2 && arcs);
}

bool TraceAreaPolyline(const hst_name header, const hst_resbuf* list, AreaPolygon& polygon,
                       VolumeRow* row) {
    polygon = AreaPolygon{};
    PolylineFrame frame(list);
    BreakTrace trace;
    VertexWalk walk(header);
    double start[3] = {}, current[3] = {}, bulge = 0;
    bool any = false, found = false;
    while (ImportGoOn) {
        const hst_resbuf* vertex = walk.Next();
        if (!vertex) break;
        const double* at = PointGroup(vertex, 10);
        if (!at || !AreaVertex(ShortGroup(vertex, 70, 0))) continue;
        double v[3] = {at[0], at[1], at[2]};
        frame.ToWorld(v);
        const double b = RealGroup(vertex, 42, 0.0) * (frame.mirrored ? -1 : 1);
        Widen(row, v, !any);
        if (!any) {
            std::memcpy(start, v, sizeof start);
            std::memcpy(current, v, sizeof current);
        } else {
            const double previous[3] = {current[0], current[1], current[2]};
            std::memcpy(current, v, sizeof current);
            if (!trace.Segment(previous, bulge, current, &found)) return false;
        }
        bulge = b;
        Append(polygon, current, b);
        any = true;
        if (hst_usrbrk()) ImportGoOn = 0;
    }
    if (!any || !ImportGoOn) return true;
    double closing[3] = {start[0], start[1], start[2]};
    if (!trace.Segment(current, bulge, closing, &found)) return false;
    if (found && AddBreakVertex(closing) != 0) return false;
    if (BreakStore.Count > 0 && BreakStore.Records[BreakStore.Count - 1].VertexCount < 2)
        return RemoveBreak(BreakStore.Count - 1) == 0;
    return true;
}
