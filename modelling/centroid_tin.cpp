// Temporary insertion of one query point into the centroid TIN.
//
// The centroid TIN is copied once into linked triangle records (vertex 0 the highest in
// sweep order, counter-clockwise, one link across each edge). A query point is inserted
// incrementally: the triangle holding it is split in three, or, outside the hull, the
// point is joined to every hull edge it sees strictly; edge flips then restore the
// Delaunay property. Records made during the query come from a pool; every record of the
// centroid TIN is saved to the undo log before its first change, and restoring applies the
// log and checks the whole array against a pristine copy.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "host/hst.h"
#include "ormesa/extrapolate.h"
#include "ormesa/points.h"
#include "ormesa/sections_segments.h"
#include "ormesa/surface.h"
#include "ormesa/tin.h"

namespace {

constexpr uint32_t kNoSerial = 0xFFFFFFFFu;
constexpr size_t kPoolBlock = 1000;

struct UndoEntry {
    CentroidTriangle* triangle;
    CentroidTriangle before;
};

// The centroid triangles, their pristine copy, and the per-query pool, undo log, flip queue
// and list of the triangles containing the query point.
struct CentroidTinState {
    SurfaceRecord* surface = nullptr;
    CentroidTriangle* triangles = nullptr;
    CentroidTriangle* pristine = nullptr;
    uint32_t count = 0;
    uint32_t* firstSerial = nullptr;  // per point: serial of its first listed triangle
    uint32_t query = 0;               // point number of the query point
    BlockList<CentroidTriangle*> pool;  // blocks of kPoolBlock records
    size_t poolUsed = 0;
    BlockList<UndoEntry> undo;
    BlockList<CentroidTriangle*> queue;
    size_t queueHead = 0;
    BlockList<CentroidTriangle*> containing;
};
CentroidTinState CentroidTin;

const double* Pt(uint32_t k) { return CentroidTin.surface->Points + 3 * static_cast<size_t>(k); }

int Next(int e) { return e == 2 ? 0 : e + 1; }
int CodeIndex(int code) { return code == kEdgeI ? 0 : code == kEdgeJ0 ? 1 : 2; }
int IndexCode(int e) { return 1 << e; }

// The edge of t whose link is n, or -1.
int EdgeTo(const CentroidTriangle* t, const CentroidTriangle* n) {
    for (int e = 0; e < 3; ++e)
        if (t->link[e] == n) return e;
    return -1;
}

// The edge u -> v of t, or -1.
int EdgeOf(const CentroidTriangle* t, uint32_t u, uint32_t v) {
    for (int e = 0; e < 3; ++e)
        if (t->vertex[e] == u && t->vertex[Next(e)] == v) return e;
    return -1;
}

// Saves t to the undo log before its first change.
void Save(CentroidTriangle* t) {
    if (t->flags & kTriangleSaved) return;
    CentroidTin.undo.Push(UndoEntry{t, *t});
    t->flags |= kTriangleSaved;
}

void MarkReplaced(CentroidTriangle* t) {
    Save(t);
    t->flags |= kTriangleReplaced;
}

// A pool record for the counter-clockwise triangle (a, b, c), turned so that its highest
// vertex comes first, without links; null when memory ran out.
CentroidTriangle* NewTriangle(uint32_t a, uint32_t b, uint32_t c) {
    CentroidTinState& st = CentroidTin;
    if (st.poolUsed == st.pool.size * kPoolBlock) {
        auto* block = static_cast<CentroidTriangle*>(std::malloc(kPoolBlock * sizeof(CentroidTriangle)));
        if (!block) {
            ReportNoMemory();
            return nullptr;
        }
        if (!st.pool.Push(block)) {
            std::free(block);
            return nullptr;
        }
    }
    CentroidTriangle* t = st.pool.data[st.poolUsed / kPoolBlock] + st.poolUsed % kPoolBlock;
    ++st.poolUsed;
    const uint32_t v[3] = {a, b, c};
    int top = 0;
    for (int k = 1; k < 3; ++k)
        if (ComparePointsYX(Pt(v[k]), Pt(v[top])) > 0) top = k;
    *t = CentroidTriangle{};
    t->serial = kNoSerial;
    t->flags = kTriangleSaved;
    static constexpr uint16_t kQueryBit[3] = {kQueryIsVertex0, kQueryIsVertex1, kQueryIsVertex2};
    for (int k = 0; k < 3; ++k) {
        t->vertex[k] = v[(top + k) % 3];
        if (t->vertex[k] == st.query) t->flags |= kQueryBit[k];
    }
    return t;
}

bool HasQueryPoint(const CentroidTriangle* t) {
    return t->flags & (kQueryIsVertex0 | kQueryIsVertex1 | kQueryIsVertex2);
}

// Sets t's link across u -> v to n; false when t has no such edge.
bool Join(CentroidTriangle* t, uint32_t u, uint32_t v, CentroidTriangle* n) {
    const int e = EdgeOf(t, u, v);
    if (e < 0) return false;
    t->link[e] = n;
    return true;
}

// Makes the link of `neighbour` that led to `old` lead to `made`.
void adjust_neighbor(CentroidTriangle* made, CentroidTriangle* old, CentroidTriangle* neighbour) {
    if (!neighbour) return;
    const int e = EdgeTo(neighbour, old);
    if (e < 0) {
        hst_alert("adjust_neighbor:internal error");
        return;
    }
    Save(neighbour);
    neighbour->link[e] = made;
}

// A triangle that has the query point goes into the list of those containing it; every
// new triangle goes into the flip queue.
void Adopt(CentroidTriangle* t) {
    if (HasQueryPoint(t)) CentroidTin.containing.Push(t);
    CentroidTin.queue.Push(t);
}

// The offset from the edge of the circumcentre of the triangle with the edge (0, 0) to
// (length, 0) and the third vertex (x, y).
double CentreOffset(double length, double x, double y) { return ((x - length) * x / y + y) / 2; }

// The shared edge A -> B of t1 (edge e1), its opposite vertex, and the opposite vertex of
// t2, whose edge e2 must be B -> A.
struct Quad {
    uint32_t a, b, c1, c2;
};
bool QuadOf(const CentroidTriangle* t1, int e1, const CentroidTriangle* t2, int e2, Quad& q) {
    q = Quad{t1->vertex[e1], t1->vertex[Next(e1)], t1->vertex[Next(Next(e1))], t2->vertex[Next(Next(e2))]};
    return t2->vertex[e2] == q.b && t2->vertex[Next(e2)] == q.a;
}

// Splits `holder` at the query point into three triangles.
void SplitHolder(CentroidTriangle* holder) {
    const uint32_t p = CentroidTin.query;
    const uint32_t k0 = holder->vertex[0], k1 = holder->vertex[1], k2 = holder->vertex[2];
    CentroidTriangle* t0 = NewTriangle(k0, k1, p);
    CentroidTriangle* t1 = t0 ? NewTriangle(k1, k2, p) : nullptr;
    CentroidTriangle* t2 = t1 ? NewTriangle(k2, k0, p) : nullptr;
    if (!t2) return;
    Join(t0, k0, k1, holder->link[0]), Join(t0, k1, p, t1), Join(t0, p, k0, t2);
    Join(t1, k1, k2, holder->link[1]), Join(t1, k2, p, t2), Join(t1, p, k1, t0);
    Join(t2, k2, k0, holder->link[2]), Join(t2, k0, p, t0), Join(t2, p, k2, t1);
    adjust_neighbor(t0, holder, holder->link[0]);
    adjust_neighbor(t1, holder, holder->link[1]);
    adjust_neighbor(t2, holder, holder->link[2]);
    MarkReplaced(holder);
    for (CentroidTriangle* t : {t0, t1, t2}) Adopt(t);
}

struct HullEdge {
    CentroidTriangle* triangle;
    int edge;
};

// Joins the query point, outside the centroid TIN, to every hull edge it sees strictly.
void JoinHull() {
    CentroidTinState& st = CentroidTin;
    BlockList<HullEdge> first, second;
    for (uint32_t k = 0; k < st.count; ++k) {
        CentroidTriangle* t = st.triangles + k;
        const bool j0First = ComparePointsYX(Pt(t->vertex[2]), Pt(t->vertex[1])) < 0;
        if (!t->link[0]) first.Push(HullEdge{t, 0});
        if (!t->link[1]) (j0First ? first : second).Push(HullEdge{t, 1});
        if (!t->link[2]) second.Push(HullEdge{t, 2});
    }
    const double* p = Pt(st.query);
    const size_t start = st.containing.size;
    for (const BlockList<HullEdge>* list : {&first, &second})
        for (size_t k = 0; k < list->size; ++k) {
            CentroidTriangle* hull = list->data[k].triangle;
            const int e = list->data[k].edge;
            const uint32_t a = hull->vertex[e], b = hull->vertex[Next(e)];
            const double *A = Pt(a), *B = Pt(b);
            if (!((A[0] - p[0]) * (B[1] - p[1]) - (A[1] - p[1]) * (B[0] - p[0]) < 0)) continue;
            CentroidTriangle* t = NewTriangle(b, a, st.query);
            if (!t) break;
            Join(t, b, a, hull);
            Save(hull);
            hull->link[e] = t;
            Adopt(t);
        }
    first.Free();
    second.Free();
    // Join the new triangles to each other across their edges through the query point.
    for (size_t i = start; i < st.containing.size; ++i)
        for (size_t j = i + 1; j < st.containing.size; ++j) {
            CentroidTriangle *t = st.containing.data[i], *u = st.containing.data[j];
            for (int e = 0; e < 3; ++e) {
                const int f = EdgeOf(u, t->vertex[Next(e)], t->vertex[e]);
                if (f < 0) continue;
                t->link[e] = u;
                u->link[f] = t;
            }
        }
}

// Tests edge e of t against the triangle across it and flips when maybe_flip asks for it.
bool TestEdge(CentroidTriangle* t, int e) {
    static const char* const kError[3] = {"do_I_J0:internal error", "do_J0_J1:internal error",
                                          "do_J1_I:internal error"};
    CentroidTriangle* n = t->link[e];
    if (!n) return false;
    const int f = EdgeOf(n, t->vertex[Next(e)], t->vertex[e]);
    if (f < 0 || n->link[f] != t) {
        hst_alert(kError[e]);
        return false;
    }
    if (e == 1 && f == 1) return false;
    if (!maybe_flip(t, IndexCode(e), n, IndexCode(f))) return false;
    flip_pair(t, IndexCode(e), n, IndexCode(f));
    return true;
}

bool do_I_J0(CentroidTriangle* t) { return TestEdge(t, 0); }
bool do_J0_J1(CentroidTriangle* t) { return TestEdge(t, 1); }
bool do_J1_I(CentroidTriangle* t) { return TestEdge(t, 2); }

void Flip() {
    CentroidTinState& st = CentroidTin;
    while (st.queueHead < st.queue.size) {
        CentroidTriangle* t = st.queue.data[st.queueHead];
        if (!(t->flags & kTriangleReplaced) && (do_I_J0(t) || do_J0_J1(t) || do_J1_I(t))) continue;
        ++st.queueHead;
    }
}

bool SameTriangle(const CentroidTriangle& a, const CentroidTriangle& b) {
    return std::memcmp(a.vertex, b.vertex, sizeof a.vertex) == 0 && a.serial == b.serial &&
           std::memcmp(a.link, b.link, sizeof a.link) == 0 && a.flags == b.flags;
}

// Per point, the serials of the triangles listing it: offsets (n + 1) into one array.
struct PointTriangles {
    uint32_t* offsets = nullptr;
    uint32_t* serials = nullptr;
    ~PointTriangles() {
        std::free(offsets);
        std::free(serials);
    }
};

bool ListPointTriangles(uint32_t n, PointTriangles& lists) {
    CentroidTinState& st = CentroidTin;
    lists.offsets = static_cast<uint32_t*>(std::calloc(n + 1, sizeof(uint32_t)));
    lists.serials = static_cast<uint32_t*>(std::malloc(3 * static_cast<size_t>(st.count) * sizeof(uint32_t)));
    if (!lists.offsets || !lists.serials) return false;
    for (uint32_t t = 0; t < st.count; ++t)
        for (uint32_t v : st.triangles[t].vertex) ++lists.offsets[v + 1];
    for (uint32_t i = 0; i < n; ++i) lists.offsets[i + 1] += lists.offsets[i];
    for (uint32_t t = 0; t < st.count; ++t)
        for (uint32_t v : st.triangles[t].vertex) lists.serials[lists.offsets[v]++] = t;
    for (uint32_t i = n; i > 0; --i) lists.offsets[i] = lists.offsets[i - 1];
    lists.offsets[0] = 0;
    return true;
}

// Links every triangle across its edges through the lists of its vertices.
void LinkTriangles(const PointTriangles& lists) {
    CentroidTinState& st = CentroidTin;
    for (uint32_t k = 0; k < st.count; ++k) {
        CentroidTriangle* t = st.triangles + k;
        for (int e = 0; e < 3; ++e) {
            if (t->link[e]) continue;
            const uint32_t u = t->vertex[e], v = t->vertex[Next(e)];
            for (uint32_t j = lists.offsets[u]; j < lists.offsets[u + 1]; ++j) {
                CentroidTriangle* n = st.triangles + lists.serials[j];
                const int f = n == t ? -1 : EdgeOf(n, v, u);
                if (f < 0) continue;
                t->link[e] = n;
                n->link[f] = t;
                break;
            }
        }
    }
}

int FailMaking() {
    ReportNoMemory();
    FreeCentroidTriangles();
    return 1;
}

}  // namespace

int MakeCentroidTriangles() {
    FreeCentroidTriangles();
    CentroidTinState& st = CentroidTin;
    SurfaceRecord* s = CurrentSurface;
    if (!s->Points || !s->TinRunEnds || !s->TinNeighbours || s->PCount < 3) return 1;
    const uint32_t n = s->PCount;
    auto* grown = static_cast<double*>(std::realloc(s->Points, 3 * (static_cast<size_t>(n) + 1) * sizeof(double)));
    if (!grown) return FailMaking();
    s->Points = grown;
    std::memset(grown + 3 * static_cast<size_t>(n), 0, 3 * sizeof(double));
    const TinView tin{s->TinRunEnds, s->TinNeighbours, n};
    if (s->TriangleCount == 0) s->TriangleCount = tin.EdgeCount() - n + 1;
    uint32_t listed = 0;
    tin.ForEachTriangle([&](uint32_t, uint32_t, uint32_t) { ++listed; });
    if (s->TriangleCount == 0 || listed == 0) return 1;
    st.surface = s;
    st.query = n;
    st.triangles = static_cast<CentroidTriangle*>(std::calloc(listed, sizeof(CentroidTriangle)));
    st.firstSerial = static_cast<uint32_t*>(std::malloc(static_cast<size_t>(n) * sizeof(uint32_t)));
    if (!st.triangles || !st.firstSerial) return FailMaking();
    for (uint32_t i = 0; i < n; ++i) {
        st.firstSerial[i] = tin.RunLength(i) >= 2 ? st.count : kNoSerial;
        for (uint32_t k = tin.RunBegin(i); k + 1 < tin.RunEnd(i); ++k) {
            CentroidTriangle& t = st.triangles[st.count];
            t.vertex[0] = i, t.vertex[1] = tin.Entry(k), t.vertex[2] = tin.Entry(k + 1);
            t.serial = st.count++;
        }
    }
    PointTriangles lists;
    if (!ListPointTriangles(n, lists)) return FailMaking();
    LinkTriangles(lists);
    st.pristine = static_cast<CentroidTriangle*>(std::malloc(st.count * sizeof(CentroidTriangle)));
    if (!st.pristine) return FailMaking();
    std::memcpy(st.pristine, st.triangles, st.count * sizeof(CentroidTriangle));
    return 0;
}

CentroidTriangle* CentroidTriangleAt(uint32_t run, uint32_t slot) {
    const SurfaceRecord* s = CentroidTin.surface;
    const TinView tin{s->TinRunEnds, s->TinNeighbours, s->PCount};
    return CentroidTin.triangles + CentroidTin.firstSerial[run] + (slot - 1 - tin.RunBegin(run));
}

CentroidTriangle* CentroidTriangleArray() { return CentroidTin.triangles; }
uint32_t CentroidTriangleCount() { return CentroidTin.count; }

void InsertQueryPoint(SurfaceRecord* centroids, const double* point, CentroidTriangle* holder) {
    CentroidTinState& st = CentroidTin;
    st.surface = centroids;
    st.query = centroids->PCount;
    std::memcpy(centroids->Points + 3 * static_cast<size_t>(st.query), point, 3 * sizeof(double));
    st.undo.Clear();
    st.queue.Clear();
    st.queueHead = 0;
    st.containing.Clear();
    if (holder)
        SplitHolder(holder);
    else
        JoinHull();
    Flip();
}

CentroidTriangle* const* QueryTriangles(size_t* count) {
    *count = CentroidTin.containing.size;
    return CentroidTin.containing.data;
}

void RestoreCentroidTin(uint32_t count) {
    CentroidTinState& st = CentroidTin;
    for (size_t k = 0; k < st.undo.size; ++k) *st.undo.data[k].triangle = st.undo.data[k].before;
    for (uint32_t k = 0; k < count && k < st.count; ++k)
        if (!SameTriangle(st.triangles[k], st.pristine[k])) {
            std::memcpy(st.triangles, st.pristine, st.count * sizeof(CentroidTriangle));
            break;
        }
    st.undo.Clear();
    st.queue.Clear();
    st.queueHead = 0;
    st.containing.Clear();
    st.poolUsed = 0;
}

bool maybe_flip(CentroidTriangle* t1, int e1, CentroidTriangle* t2, int e2) {
    Quad q;
    if (!QuadOf(t1, CodeIndex(e1), t2, CodeIndex(e2), q)) {
        hst_alert("maybe_flip:internal error");
        return false;
    }
    const double *A = Pt(q.a), *B = Pt(q.b), *C1 = Pt(q.c1), *C2 = Pt(q.c2);
    const double length = std::hypot(B[0] - A[0], B[1] - A[1]);
    const double c = (B[0] - A[0]) / length, s = (B[1] - A[1]) / length;
    double x1, y1, x2, y2;
    RotateVector(C1[0] - A[0], C1[1] - A[1], c, -s, &x1, &y1);
    RotateVector(C2[0] - A[0], C2[1] - A[1], c, -s, &x2, &y2);
    return CentreOffset(length, x2, y2) > CentreOffset(length, x1, y1);
}

void flip_pair(CentroidTriangle* t1, int e1, CentroidTriangle* t2, int e2) {
    const int i1 = CodeIndex(e1), i2 = CodeIndex(e2);
    Quad q;
    if (!QuadOf(t1, i1, t2, i2, q)) {
        hst_alert("flip_pair:internal error");
        return;
    }
    if ((t1->flags | t2->flags) & kTriangleReplaced) {
        hst_alert("flip_pair:internal error 3");
        return;
    }
    CentroidTriangle* outerBC1 = t1->link[Next(i1)];
    CentroidTriangle* outerC1A = t1->link[Next(Next(i1))];
    CentroidTriangle* outerAC2 = t2->link[Next(i2)];
    CentroidTriangle* outerC2B = t2->link[Next(Next(i2))];
    CentroidTriangle* na = NewTriangle(q.a, q.c2, q.c1);
    CentroidTriangle* nb = na ? NewTriangle(q.b, q.c1, q.c2) : nullptr;
    if (!nb) return;
    const bool joined = Join(na, q.a, q.c2, outerAC2) && Join(na, q.c2, q.c1, nb) && Join(na, q.c1, q.a, outerC1A) &&
                        Join(nb, q.b, q.c1, outerBC1) && Join(nb, q.c1, q.c2, na) && Join(nb, q.c2, q.b, outerC2B);
    if (!joined) {
        hst_alert("flip_pair:internal error 2");
        return;
    }
    adjust_neighbor(na, t2, outerAC2);
    adjust_neighbor(na, t1, outerC1A);
    adjust_neighbor(nb, t1, outerBC1);
    adjust_neighbor(nb, t2, outerC2B);
    MarkReplaced(t1);
    MarkReplaced(t2);
    Adopt(na);
    Adopt(nb);
}

void FreeCentroidTriangles() {
    CentroidTinState& st = CentroidTin;
    for (size_t k = 0; k < st.pool.size; ++k) std::free(st.pool.data[k]);
    st.pool.Free();
    st.undo.Free();
    st.queue.Free();
    st.containing.Free();
    std::free(st.triangles);
    std::free(st.pristine);
    std::free(st.firstSerial);
    st = CentroidTinState{};
}

void TriangleCircumcentre(const double* pi, const double* pa, const double* pb, double* centre) {
    const double length = std::hypot(pi[0] - pa[0], pi[1] - pa[1]);
    const double c = (pi[0] - pa[0]) / length, s = (pi[1] - pa[1]) / length;
    double x, y;
    RotateVector(pb[0] - pa[0], pb[1] - pa[1], c, -s, &x, &y);
    RotateVector(length / 2, CentreOffset(length, x, y), c, s, &centre[0], &centre[1]);
    centre[0] += pa[0];
    centre[1] += pa[1];
}
