// Inverse-distance gridding of the current surface and the triangle tables it is built on.
//
// Every TIN triangle whose y range meets the grid puts its nodes (chosen row by row from its
// sides, with a tolerance of 1e-6 of a node spacing at both ends) onto the grid; each node
// gets the inverse-distance mean of the vertices of the triangle and of all triangles that
// share a vertex with it. A node covered by several triangles keeps the value of the one
// listed last; nodes outside the TIN stay blank.
#include "ormesa/idw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "host/hst.h"
#include "ormesa/dialogs.h"
#include "ormesa/elevation.h"
#include "ormesa/grid.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/surface_select.h"
#include "ormesa/tin.h"

uint32_t IdwMode = 0;

namespace {

constexpr int MsgNoGrid = 800;
constexpr double kSpanTolerance = 1e-6;  // of a node spacing, at both ends of a span

bool Contains(const SerialList& list, uint32_t serial) {
    return std::find(list.items, list.items + list.count, serial) != list.items + list.count;
}

// Appends `serial`; false when the list cannot grow (the list is unchanged then).
bool Append(SerialList& list, uint32_t serial) {
    if (list.count == list.capacity) {
        const uint32_t grown = list.capacity ? list.capacity * 2 : 8;
        void* items = std::realloc(list.items, grown * sizeof(uint32_t));
        if (!items) return false;
        list.items = static_cast<uint32_t*>(items);
        list.capacity = grown;
    }
    list.items[list.count++] = serial;
    return true;
}

void Release(SerialList& list) {
    std::free(list.items);
    list = SerialList{};
}

TinView ViewOf(const SurfaceRecord* s) {
    TinView tin;
    if (s->TinRunEnds && s->TinNeighbours) {
        tin.runEnds = s->TinRunEnds;
        tin.neighbours = s->TinNeighbours;
        tin.pointCount = s->PCount;
    }
    return tin;
}

// Records `serial` in the list of point p (once) and adds the triangle's normal to p's sum.
bool ListAtPoint(TriangleTables& t, uint32_t p, uint32_t serial, const double* normal) {
    SerialList& list = t.pointTriangles[p];
    if (list.count && list.items[list.count - 1] == serial) return true;
    if (!Append(list, serial)) return false;
    if (t.normals)
        for (int c = 0; c < 3; ++c) t.normals[3 * p + c] += normal[c];
    return true;
}

// The node index range [first, last] on an axis of `cells` cells from `origin` over
// `extent` that lies in [low, high], widened by kSpanTolerance and clipped to 0 ... cells.
// False when it holds no node.
bool NodeSpan(double low, double high, double origin, double extent, int32_t cells, int32_t& first,
              int32_t& last) {
    if (!(extent > 0)) return false;
    const double f = std::max(std::ceil((low - origin) / extent * cells - kSpanTolerance), 0.0);
    const double l = std::min(std::floor((high - origin) / extent * cells + kSpanTolerance),
                              static_cast<double>(cells));
    if (!(f <= l)) return false;
    first = static_cast<int32_t>(f);
    last = static_cast<int32_t>(l);
    return true;
}

// x of the side p-q at height y: a vertex on the row gives its own x, a level side the x of q.
double SideX(const double* p, const double* q, double y) {
    if (y == q[1] || p[1] == q[1]) return q[0];
    if (y == p[1]) return p[0];
    return p[0] + (y - p[1]) * (q[0] - p[0]) / (q[1] - p[1]);
}

// One gridding: the surface, its lattice and node coordinates.
struct IdwRun {
    SurfaceRecord* s;
    TriangleTables& t;
    const double* nodeX;
    const double* nodeY;
    double minDistance2;
};

// Puts triangle `serial` onto the grid row by row.
void GridTriangle(IdwRun& run, uint32_t serial) {
    SurfaceRecord* s = run.s;
    const TinTriangle& tri = run.t.triangles[serial];
    const double* pi = s->Points + 3 * size_t(tri.i);
    const double* pa = s->Points + 3 * size_t(tri.a);
    const double* pb = s->Points + 3 * size_t(tri.b);
    const int32_t nx = s->CCount[0], ny = s->CCount[1];
    int32_t r0, r1;
    if (!NodeSpan(std::min(pa[1], pb[1]), pi[1], s->Gextents[1], s->Gextents[4] - s->Gextents[1], ny, r0, r1))
        return;
    for (int32_t r = r0; r <= r1; ++r) {
        const double y = run.nodeY[r];
        const double left = y >= pa[1] ? SideX(pi, pa, y) : SideX(pb, pa, y);
        const double right = y >= pb[1] ? SideX(pi, pb, y) : SideX(pa, pb, y);
        int32_t c0, c1;
        if (!NodeSpan(left, right, s->Gextents[0], s->Gextents[3] - s->Gextents[0], nx, c0, c1)) continue;
        for (int32_t c = c0; c <= c1; ++c) {
            const double node[2] = {run.nodeX[c], y};
            int failed = 0;
            const double v = IdwNodeValue(run.t, serial, node, s->Points, s->PCount, run.minDistance2, &failed);
            if (!failed) s->Grid[size_t(r) * (size_t(nx) + 1) + size_t(c)] = static_cast<float>(v);
        }
    }
}

// Fills the blank grid of `s` from the tables.
void FillIdwGrid(SurfaceRecord* s, TriangleTables& t) {
    if (!s->Points || !s->TinRunEnds || !s->TinNeighbours) return;
    if (s->PCount == 0) {
        UpdateSurfaceExtents(s);
        return;
    }
    IdwRun run{s, t, GridNodes.x, GridNodeY(), 0.01 * (s->CSize[0] * s->CSize[0] + s->CSize[1] * s->CSize[1])};
    for (uint32_t serial = 0; serial < t.triangleCount; ++serial) {
        const TinTriangle& tri = t.triangles[serial];
        const double low = std::min(s->Points[3 * size_t(tri.a) + 1], s->Points[3 * size_t(tri.b) + 1]);
        if (!(s->Gextents[1] < s->Points[3 * size_t(tri.i) + 1] && low < s->Gextents[4])) continue;
        if (LinkTriangleNeighbours(t, serial) != 0) {
            ReportNoMemory();
            break;
        }
        GridTriangle(run, serial);
        Release(t.triangles[serial].touching);
    }
    UpdateSurfaceExtents(s);
}

// The value point v contributes at (x, y).
double PointValue(const TriangleTables& t, const double* pv, uint32_t v, double x, double y) {
    if ((IdwMode & IDW_OWN_Z) || !(IdwMode & IDW_TANGENT) || !t.normals) return pv[2];
    const double* n = t.normals + 3 * size_t(v);
    if (n[2] == 0) return pv[2];  // no triangle of area around v: its own z
    return pv[2] - (n[0] * (x - pv[0]) + n[1] * (y - pv[1])) / n[2];
}

// Calls f(v) for the vertices of `serial` and of each triangle in its touching list.
template <class F>
void ForEachContributor(const TriangleTables& t, uint32_t serial, F f) {
    const TinTriangle& tri = t.triangles[serial];
    for (uint32_t v : {tri.i, tri.a, tri.b}) f(v);
    for (uint32_t k = 0; k < tri.touching.count; ++k) {
        const TinTriangle& u = t.triangles[tri.touching.items[k]];
        for (uint32_t v : {u.i, u.a, u.b}) f(v);
    }
}

}  // namespace

bool AllocTriangleTables(const SurfaceRecord* s, TriangleTables& t) {
    t = TriangleTables{};
    const TinView tin = ViewOf(s);
    uint32_t triangles = 0;
    tin.ForEachTriangle([&](uint32_t, uint32_t, uint32_t) { ++triangles; });
    const size_t n = std::max<size_t>(s->PCount, 1);
    t.pointCount = s->PCount;
    t.capacity = triangles;
    t.visited = static_cast<uint8_t*>(std::calloc(n, 1));
    t.firstTriangle = static_cast<uint32_t*>(std::malloc(n * sizeof(uint32_t)));
    t.triangles = static_cast<TinTriangle*>(std::calloc(std::max<size_t>(triangles, 1), sizeof(TinTriangle)));
    t.pointTriangles = static_cast<SerialList*>(std::calloc(n, sizeof(SerialList)));
    if (IdwMode & IDW_TANGENT) t.normals = static_cast<double*>(std::calloc(3 * n, sizeof(double)));
    if (!t.visited || !t.firstTriangle || !t.triangles || !t.pointTriangles ||
        ((IdwMode & IDW_TANGENT) && !t.normals)) {
        FreeTriangleTables(t);
        return false;
    }
    std::fill(t.firstTriangle, t.firstTriangle + n, kNoVertex);
    return true;
}

void FreeTriangleTables(TriangleTables& t) {
    if (t.triangles)
        for (uint32_t k = 0; k < t.capacity; ++k) Release(t.triangles[k].touching);
    if (t.pointTriangles)
        for (uint32_t p = 0; p < t.pointCount; ++p) Release(t.pointTriangles[p]);
    std::free(t.triangles);
    std::free(t.pointTriangles);
    std::free(t.firstTriangle);
    std::free(t.visited);
    std::free(t.normals);
    t = TriangleTables{};
}

int BuildTriangleTables(const SurfaceRecord* s, TriangleTables& t) {
    if (!s->Points || s->PCount == 0) return 0;
    const TinView tin = ViewOf(s);
    if (!tin.runEnds) return 0;
    int failed = 0;
    tin.ForEachTriangle([&](uint32_t i, uint32_t a, uint32_t b) {
        if (failed || t.triangleCount >= t.capacity || i >= t.pointCount || a >= t.pointCount ||
            b >= t.pointCount)
            return;
        const uint32_t serial = t.triangleCount++;
        TinTriangle& tri = t.triangles[serial];
        tri.i = i, tri.a = a, tri.b = b;
        if (t.firstTriangle[i] == kNoVertex) t.firstTriangle[i] = serial;
        double normal[3] = {};
        if (t.normals) {
            const double* pi = s->Points + 3 * size_t(i);
            const double* pa = s->Points + 3 * size_t(a);
            const double* pb = s->Points + 3 * size_t(b);
            const double u[3] = {pa[0] - pi[0], pa[1] - pi[1], pa[2] - pi[2]};
            const double v[3] = {pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
            normal[0] = u[1] * v[2] - u[2] * v[1];
            normal[1] = u[2] * v[0] - u[0] * v[2];
            normal[2] = u[0] * v[1] - u[1] * v[0];
        }
        for (uint32_t p : {i, a, b})
            if (!ListAtPoint(t, p, serial, normal)) failed = 1;
    });
    return failed;
}

int LinkTriangleNeighbours(TriangleTables& t, uint32_t serial) {
    TinTriangle& tri = t.triangles[serial];
    for (uint32_t p : {tri.i, tri.a, tri.b}) {
        const SerialList& around = t.pointTriangles[p];
        for (uint32_t k = 0; k < around.count; ++k) {
            const uint32_t other = around.items[k];
            if (!Contains(tri.touching, other) && !Append(tri.touching, other)) return 1;
            SerialList& back = t.triangles[other].touching;
            if (other != serial && !Contains(back, serial) && !Append(back, serial)) return 1;
        }
    }
    return 0;
}

double IdwNodeValue(TriangleTables& t, uint32_t serial, const double* node, const double* points,
                    uint32_t pointCount, double minDistance2, int* failed) {
    *failed = 1;
    if (!node) return 0;
    const int k = weight >> 1;
    const bool odd = (weight & 1) != 0;
    double weights = 0, sum = 0;
    ForEachContributor(t, serial, [&](uint32_t v) {
        if (v >= pointCount || t.visited[v]) return;
        t.visited[v] = 1;
        const double* pv = points + 3 * size_t(v);
        const double dx = pv[0] - node[0], dy = pv[1] - node[1];
        const double d2 = std::max(dx * dx + dy * dy, minDistance2);
        const double power = odd ? std::sqrt(d2) * std::pow(d2, k) : std::pow(d2, k);
        const double w = 1.0 / power;
        weights += w;
        sum += w * PointValue(t, pv, v, node[0], node[1]);
    });
    ForEachContributor(t, serial, [&](uint32_t v) {
        if (v < pointCount) t.visited[v] = 0;
    });
    // A weight sum that is not a positive number (all weights under- or overflowed) gives no
    // value: the node keeps its blank.
    if (!(weights > 0) || !std::isfinite(weights)) return 0;
    *failed = 0;
    return sum / weights;
}

bool LowestSurfaceElev(double* point) { return SurfaceZ(point); }

OM_EXPORT int idw_grid(void) {
    ResolveSurface(nullptr, 1);  // the current surface is gridded whatever the answer
    SurfaceRecord* s = CurrentSurface;
    TriangleTables t;
    if (!AllocTriangleTables(s, t)) return RTNORM;
    if (BuildTriangleTables(s, t) != 0) {
        ReportNoMemory();
        FreeTriangleTables(t);
        return RTNORM;
    }
    const int16_t method = gmethod;
    gmethod = 1;
    window.mode = 0;
    SetupGrid();
    gmethod = method;
    if (!s->Grid) {
        AlertBox(GetMsg(MsgNoGrid), nullptr);
    } else {
        ReleaseGridNodeCoords();
        if (!GridNodeCoords()) {
            ReportNoMemory();
        } else {
            const size_t nodes = (size_t(s->CCount[0]) + 1) * (size_t(s->CCount[1]) + 1);
            std::fill(s->Grid, s->Grid + nodes, GridNull);
            FillIdwGrid(s, t);
        }
    }
    FreeTriangleTables(t);
    return RTNORM;
}

OM_EXPORT int idwg(void) {
    IdwMode |= IDW_TANGENT;
    return static_cast<int>(IdwMode);
}

OM_EXPORT int idwo(void) {
    IdwMode |= IDW_OWN_Z;
    return static_cast<int>(IdwMode);
}
