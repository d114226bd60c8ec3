// Elevations beyond the TIN for the extrapolated drape: the work state of one drape, the
// centroid surface, the answer of each query and the blend of triangle planes.
//
// A query inside a centroid triangle whose circumcentre lies in the centroid TIN is
// answered by the ordinary TIN query of the source. Any other query point is inserted
// into the centroid TIN for the moment; each centroid joined to it contributes the plane
// of its source triangle extended to the point, weighted by the inverse fourth power of
// its distance.
#include "ormesa/extrapolate.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "ormesa/derivs.h"
#include "ormesa/elevation.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/tin.h"

uint32_t EditionFlags = 0;

namespace {

// The source triangle of a centroid: its vertices as listed (i, a, b) and its value at the
// centroid.
struct TriangleVertices {
    uint32_t vertex[3];
    double centroidZ;
};

// The gradient of a source triangle's plane, with what of it is known.
struct PlaneCache {
    double gx, gy;
    uint8_t gradientKnown, valueKnown;
};

struct Neighbour {
    uint32_t point;
    double dx, dy, dx2, dy2, weight;
};

// The work state of one extrapolated drape.
struct ExtrapolationState {
    SurfaceRecord* source = nullptr;
    MinNeighbourState sourceTable;
    SurfaceRecord* centroids = nullptr;
    MinNeighbourState centroidTable;
    bool centroidsFailed = false;  // the centroid TIN cannot be made in this drape
    TriangleVertices* vertices = nullptr;
    PlaneCache* planes = nullptr;
    BlockList<Neighbour> neighbours;
};
ExtrapolationState Extrapolation;

// Makes `surface` current with its own lowest-neighbour table for the scope.
class UseSurface {
public:
    UseSurface(SurfaceRecord* surface, MinNeighbourState& table) : saved_(CurrentSurface), table_(table) {
        CurrentSurface = surface;
        std::swap(MinNeighbourTable, table_);
    }
    ~UseSurface() {
        std::swap(MinNeighbourTable, table_);
        CurrentSurface = saved_;
    }
    UseSurface(const UseSurface&) = delete;
    UseSurface& operator=(const UseSurface&) = delete;

private:
    SurfaceRecord* saved_;
    MinNeighbourState& table_;
};

// SurfaceZ of the current surface as an ordinary query (the extrapolating bit cleared).
bool OrdinaryZ(double* point) {
    const uint32_t flags = EditionFlags;
    EditionFlags &= ~kEditionExtrapolating;
    const bool found = SurfaceZ(point);
    EditionFlags = flags;
    return found;
}

const double* Pt(const SurfaceRecord* s, uint32_t k) { return s->Points + 3 * static_cast<size_t>(k); }

// Whether the circumcentre of the triangle (i, entry k - 1, entry k) of the current
// surface lies in its TIN: in the triangle itself, or found by a linear TIN query.
bool CircumcentreInTin(uint32_t i, uint32_t k) {
    const SurfaceRecord* s = CurrentSurface;
    double centre[3] = {0, 0, 0};
    TriangleCircumcentre(Pt(s, i), Pt(s, s->TinNeighbours[k - 1]), Pt(s, s->TinNeighbours[k]), centre);
    // A degenerate triangle (its vertices on one line) has no circumcentre.
    if (!std::isfinite(centre[0]) || !std::isfinite(centre[1])) return false;
    if (PointInTriangle(i, k, centre)) return true;
    const int16_t base = drbase, order = dorder;
    drbase = 0;
    dorder = 0;
    const bool found = OrdinaryZ(centre);
    drbase = base;
    dorder = order;
    return found;
}

void FreeCentroidSurface() {
    ExtrapolationState& st = Extrapolation;
    if (st.centroids) FreeSurfaceData(st.centroids);
    std::free(st.centroids);
    std::free(st.vertices);
    std::free(st.centroidTable.table);
    st.centroids = nullptr;
    st.vertices = nullptr;
    st.centroidTable = MinNeighbourState{};
}

bool FailCentroidSurface() {
    ReportNoMemory();
    FreeCentroidSurface();
    return false;
}

// The centroid surface: a centroid for every source triangle whose circumcentre lies in
// the source TIN, its serial as z, and its TIN.
bool BuildCentroidSurface() {
    ExtrapolationState& st = Extrapolation;
    SurfaceRecord* src = st.source;
    const uint32_t capacity = src->TriangleCount;
    if (capacity == 0) return false;
    st.centroids = NewSurfaceRecord();
    if (!st.centroids) return FailCentroidSurface();
    SurfaceRecord* c = st.centroids;
    c->Points = static_cast<double*>(std::malloc(3 * static_cast<size_t>(capacity) * sizeof(double)));
    st.vertices = static_cast<TriangleVertices*>(std::malloc(capacity * sizeof(TriangleVertices)));
    if (!c->Points || !st.vertices) return FailCentroidSurface();
    uint32_t serial = 0;
    {
        UseSurface use(src, st.sourceTable);
        const TinView tin{src->TinRunEnds, src->TinNeighbours, src->PCount};
        for (uint32_t i = 1; i < tin.pointCount; ++i)
            for (uint32_t k = tin.RunBegin(i) + 1; k < tin.RunEnd(i) && serial < capacity; ++k) {
                if (!CircumcentreInTin(i, k)) continue;
                const uint32_t a = tin.Entry(k - 1), b = tin.Entry(k);
                double* p = c->Points + 3 * static_cast<size_t>(serial);
                p[0] = (Pt(src, i)[0] + Pt(src, a)[0] + Pt(src, b)[0]) / 3;
                p[1] = (Pt(src, i)[1] + Pt(src, a)[1] + Pt(src, b)[1]) / 3;
                p[2] = serial;
                st.vertices[serial] = TriangleVertices{{i, a, b}, 0.0};
                ++serial;
            }
    }
    c->PointCount = c->PCount = serial;
    {
        UseSurface use(c, st.centroidTable);
        BuildTin();
        UpdateSurfaceExtents(c);
        if (c->TinRunEnds) BuildMinNeighbourTable();
    }
    if (c->TinRunEnds) return true;
    FreeCentroidSurface();
    return false;
}

// The centroid surface and its triangle records, made at the first query that needs them.
bool CentroidTinReady() {
    ExtrapolationState& st = Extrapolation;
    if (st.centroidsFailed) return false;
    if (!st.centroids && !BuildCentroidSurface()) {
        st.centroidsFailed = true;
        return false;
    }
    if (CentroidTriangleCount() == 0) {
        UseSurface use(st.centroids, st.centroidTable);
        if (MakeCentroidTriangles() != 0) {
            st.centroidsFailed = true;
            return false;
        }
    }
    return true;
}

// The plane of the source triangle of centroid serial `k`: its value at the centroid and
// its gradient, computed once.
const PlaneCache& PlaneOf(uint32_t k) {
    ExtrapolationState& st = Extrapolation;
    PlaneCache& plane = st.planes[k];
    TriangleVertices& tv = st.vertices[k];
    const double *I = Pt(st.source, tv.vertex[0]), *A = Pt(st.source, tv.vertex[1]), *B = Pt(st.source, tv.vertex[2]);
    if (!plane.valueKnown) {
        tv.centroidZ = (I[2] + A[2] + B[2]) / 3;
        plane.valueKnown = 1;
    }
    if (!plane.gradientKnown) {
        const double ux = I[0] - A[0], uy = I[1] - A[1], uz = I[2] - A[2];
        const double vx = B[0] - A[0], vy = B[1] - A[1], vz = B[2] - A[2];
        const double d = uy * vx - ux * vy;
        plane.gx = -(vy * uz - uy * vz) / d;
        plane.gy = (vx * uz - vz * ux) / d;
        plane.gradientKnown = 1;
    }
    return plane;
}

// Adds point k to the neighbour list, kept sorted by point number with each point once.
bool AddNeighbour(uint32_t k) {
    BlockList<Neighbour>& list = Extrapolation.neighbours;
    size_t at = 0;
    while (at < list.size && list.data[at].point < k) ++at;
    if (at < list.size && list.data[at].point == k) return true;
    if (!list.Push(Neighbour{})) return false;
    std::memmove(list.data + at + 1, list.data + at, (list.size - 1 - at) * sizeof(Neighbour));
    list.data[at] = Neighbour{k, 0, 0, 0, 0, 1};
    return true;
}

}  // namespace

double interp_z(const double* point, int* failed) {
    ExtrapolationState& st = Extrapolation;
    *failed = 1;
    BlockList<Neighbour>& list = st.neighbours;
    list.Clear();
    if (!st.planes) st.planes = static_cast<PlaneCache*>(std::calloc(st.centroids->PCount, sizeof(PlaneCache)));
    if (!st.planes) {
        ReportNoMemory();
        return 0.0;
    }
    size_t count = 0;
    CentroidTriangle* const* around = QueryTriangles(&count);
    const uint32_t query = st.centroids->PCount;
    for (size_t k = 0; k < count; ++k) {
        if (around[k]->flags & kTriangleReplaced) continue;
        for (uint32_t v : around[k]->vertex)
            if (v != query && !AddNeighbour(v)) return 0.0;
    }
    if (list.size == 0) return 0.0;
    double wmax = 0;
    for (size_t k = 0; k < list.size; ++k) {
        Neighbour& n = list.data[k];
        const double* c = Pt(st.centroids, n.point);
        n.dx = point[0] - c[0], n.dy = point[1] - c[1];
        n.dx2 = n.dx * n.dx, n.dy2 = n.dy * n.dy;
        n.weight = 1 / (n.dx2 + n.dy2);
        if (n.weight > wmax) wmax = n.weight;
    }
    // A centroid at the query point itself takes all the weight.
    const bool onCentroid = wmax == HUGE_VAL;
    double sum = 0, weights = 0;
    for (size_t k = 0; k < list.size; ++k) {
        Neighbour& n = list.data[k];
        n.weight = onCentroid ? (n.weight == HUGE_VAL ? 1.0 : 0.0) : (n.weight / wmax) * (n.weight / wmax);
        if (!(n.weight > 0)) continue;
        const uint32_t serial = static_cast<uint32_t>(Pt(st.centroids, n.point)[2]);
        const PlaneCache& plane = PlaneOf(serial);
        sum += n.weight * (st.vertices[serial].centroidZ + plane.gx * n.dx + plane.gy * n.dy);
        weights += n.weight;
    }
    *failed = 0;
    return sum / weights;
}

bool ExtrapolateZ(double* point) {
    ExtrapolationState& st = Extrapolation;
    if (!st.source || !CentroidTinReady()) return false;
    CentroidTriangle* holder = nullptr;
    bool usable = false;
    {
        UseSurface use(st.centroids, st.centroidTable);
        uint32_t run = 0, slot = 0;
        if (FindTinTriangle(point, &run, &slot)) {
            holder = CentroidTriangleAt(run, slot);
            usable = CircumcentreInTin(run, slot);
        }
    }
    if (usable) {
        UseSurface use(st.source, st.sourceTable);
        double q[3] = {point[0], point[1], point[2]};
        if (OrdinaryZ(q)) {
            point[2] = q[2];
            return true;
        }
    }
    InsertQueryPoint(st.centroids, point, holder);
    int failed = 1;
    point[2] = interp_z(point, &failed);
    RestoreCentroidTin(CentroidTriangleCount());
    st.neighbours.Clear();
    return failed == 0;
}

bool PrepareExtrapolation() {
    EndExtrapolation();
    SurfaceRecord* s = CurrentSurface;
    if (!s->TinNeighbours || !s->TinRunEnds) {
        if (!s->Points || s->PCount == 0) return false;
        BuildTin();
        if (!s->TinNeighbours || !s->TinRunEnds) return false;
    }
    if (s->TriangleCount == 0 && s->PCount > 0) s->TriangleCount = s->TinRunEnds[s->PCount - 1] - s->PCount + 1;
    ReleaseMinNeighbourTable();
    BuildMinNeighbourTable();
    Extrapolation.source = s;
    Extrapolation.sourceTable = MinNeighbourTable;
    MinNeighbourTable = MinNeighbourState{};
    return true;
}

void EndExtrapolation() {
    ExtrapolationState& st = Extrapolation;
    FreeCentroidTriangles();
    FreeCentroidSurface();
    std::free(st.sourceTable.table);
    std::free(st.planes);
    st.neighbours.Free();
    st = ExtrapolationState{};
    ReleaseMinNeighbourTable();
}

ExtrapolationMode::ExtrapolationMode() : savedDrbase(drbase) {
    EditionFlags |= kEditionExtrapolating;
    drbase = 0;
}

ExtrapolationMode::~ExtrapolationMode() {
    drbase = savedDrbase;
    EditionFlags &= ~kEditionExtrapolating;
}
