// The fast TIN builder: the Delaunay triangulation of points in sweep order, built by
// inserting them in a space-filling-curve order (biased randomised rounds, each along a
// Hilbert curve) with a walk from the last triangle and a cavity of the triangles whose
// circumcircles hold the new point, all decided by exact predicates. The hull is closed by
// ghost triangles (one vertex at infinity), so points outside it are inserted the same way.
//
// Its result is the sweep's: the Delaunay triangulation is unique except where four or
// more points lie exactly on an empty circle. Four such points at the corners of an
// axis-aligned rectangle get the diagonal of the rectangle rule; any other such circle
// makes the result depend on the sweep order, and the builder then leaves the input to
// the sweep. A user break leaves the TIN the sweep would have left: that of the points
// the sweep would have inserted by then.
#include "ormesa/tin_delaunay.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "ormesa/tin_predicates.h"

namespace {

constexpr uint32_t kGhost = 0xFFFFFFFEu;  // the vertex at infinity
constexpr uint32_t kNone = 0xFFFFFFFFu;

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Counter-clockwise vertices; nb[k] is the triangle across the side opposite v[k]. A ghost
// triangle has kGhost as v[2]; its side v[0] -> v[1] is a hull edge with the TIN on its
// right.
struct Tri {
    uint32_t v[3];
    uint32_t nb[3];
};

// Position of vertex x in t (x must be a vertex of t).
int Pos(const Tri& t, uint32_t x) { return t.v[0] == x ? 0 : t.v[1] == x ? 1 : 2; }

constexpr uint32_t kCurveBits = 13;  // the Hilbert curve runs over 2^13 by 2^13 cells
constexpr uint32_t kRounds = 20;

// Hilbert index of cell (x, y).
uint32_t Hilbert(uint32_t x, uint32_t y) {
    const uint32_t last = (1u << kCurveBits) - 1;
    uint32_t d = 0;
    for (uint32_t s = 1u << (kCurveBits - 1); s > 0; s >>= 1) {
        const uint32_t rx = (x & s) ? 1 : 0, ry = (y & s) ? 1 : 0;
        d += s * s * ((3 * rx) ^ ry);
        if (ry == 0) {
            if (rx == 1) {
                x = last - x;
                y = last - y;
            }
            std::swap(x, y);
        }
    }
    return d;
}

// The insertion order of points [0, n) except the three of the first triangle: rounds of
// doubling size (a point's round is drawn from a hash of its number, so the order is the
// same on every run), each round along the Hilbert curve over the points' box. Sorted by
// two stable 16-bit radix passes over the round and curve index.
std::vector<uint32_t> InsertionOrder(const double* p, uint32_t n, const uint32_t first[3]) {
    double x0 = p[0], y0 = p[1], x1 = p[0], y1 = p[1];
    for (uint32_t i = 1; i < n; ++i) {
        const double* q = p + 3 * static_cast<size_t>(i);
        x0 = std::min(x0, q[0]), x1 = std::max(x1, q[0]);
        y0 = std::min(y0, q[1]), y1 = std::max(y1, q[1]);
    }
    const uint32_t last = (1u << kCurveBits) - 1;
    const double sx = x1 > x0 ? last / (x1 - x0) : 0, sy = y1 > y0 ? last / (y1 - y0) : 0;
    std::vector<uint32_t> keys(n), order, sorted;
    order.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        if (i == first[0] || i == first[1] || i == first[2]) continue;
        const double* q = p + 3 * static_cast<size_t>(i);
        const uint32_t cx = std::min(last, static_cast<uint32_t>((q[0] - x0) * sx));
        const uint32_t cy = std::min(last, static_cast<uint32_t>((q[1] - y0) * sy));
        const uint32_t hash = static_cast<uint32_t>((static_cast<uint64_t>(i) * 0x9E3779B97F4A7C15ull) >> 32);
        const uint32_t round = hash ? std::min<uint32_t>(kRounds, static_cast<uint32_t>(__builtin_ctz(hash))) : kRounds;
        keys[i] = ((kRounds - round) << (2 * kCurveBits)) | Hilbert(cx, cy);
        order.push_back(i);
    }
    sorted.resize(order.size());
    std::vector<uint32_t> count(65537);
    for (int shift = 0; shift < 32; shift += 16) {
        std::fill(count.begin(), count.end(), 0);
        for (const uint32_t i : order) ++count[((keys[i] >> shift) & 0xFFFFu) + 1];
        for (size_t b = 1; b < count.size(); ++b) count[b] += count[b - 1];
        for (const uint32_t i : order) sorted[count[(keys[i] >> shift) & 0xFFFFu]++] = i;
        order.swap(sorted);
    }
    return order;
}

class Delaunay {
public:
    Delaunay(const double* points, uint32_t n) : p_(points), n_(n) {}

    // Triangulates points [0, n); false when no three of them are off one line.
    bool Start(uint32_t first[3]);
    void Insert(uint32_t q);
    uint32_t Triangles() const { return finite_; }
    uint32_t VertexCount() const { return n_; }
    // Gives every exactly cocircular quadrilateral the rectangle rule's diagonal; false when
    // one is not an axis-aligned rectangle with an otherwise empty circle.
    bool ApplyRectangleRule(bool leanLeft);
    bool Pack(uint32_t total, TinArrays& out);
    // Takes new numbers for the points (vertex v becomes map[v]); the points now lie at
    // `points` and number n, those not yet inserted included.
    void Renumber(const double* points, uint32_t n, const uint32_t* map);
    // Inserts q with the walk starting at a triangle of the inserted vertex `near`.
    void InsertNear(uint32_t q, uint32_t near);
    // The rectangle rule on the quadrilaterals of the triangles around the given vertices;
    // false as ApplyRectangleRule.
    bool ApplyRectangleRuleAround(const uint32_t* vertices, size_t count, bool leanLeft);

private:
    const double* P(uint32_t v) const { return p_ + 3 * static_cast<size_t>(v); }
    bool IsGhost(uint32_t t) const { return tris_[t].v[2] == kGhost; }
    uint32_t NewTri();
    uint32_t Locate(uint32_t q);
    bool Conflicts(uint32_t t, uint32_t q) const;
    bool Between(uint32_t a, uint32_t b, uint32_t q) const;
    void Flip(uint32_t t, int k);
    bool RectangleDiagonal(uint32_t t, int k, bool leanLeft, bool& flip) const;

    const double* p_;
    uint32_t n_;
    std::vector<Tri> tris_;
    std::vector<uint32_t> free_, stamp_, vertexTri_, startTri_;
    std::vector<uint32_t> stack_, cavity_;
    struct Side {
        uint32_t e0, e1, outside, newTri;
    };
    std::vector<Side> sides_;
    uint32_t epoch_ = 0, last_ = 0, finite_ = 0, rng_ = 0x9E3779B9u;
};

uint32_t Delaunay::NewTri() {
    if (!free_.empty()) {
        const uint32_t t = free_.back();
        free_.pop_back();
        return t;
    }
    tris_.push_back(Tri{});
    stamp_.push_back(0);
    return static_cast<uint32_t>(tris_.size() - 1);
}

bool Delaunay::Start(uint32_t first[3]) {
    uint32_t& a = first[0];
    uint32_t& b = first[1];
    uint32_t& c = first[2];
    vertexTri_.assign(n_, kNone);
    startTri_.assign(static_cast<size_t>(n_) + 1, kNone);
    tris_.reserve(2 * static_cast<size_t>(n_) + 8);
    stamp_.reserve(2 * static_cast<size_t>(n_) + 8);
    a = 0, b = 1, c = 2;
    while (c < n_ && ExactOrient(P(a), P(b), P(c)) == 0) ++c;
    if (c == n_) return false;
    if (ExactOrient(P(a), P(b), P(c)) < 0) std::swap(b, c);
    // The triangle and the ghosts beyond its three sides.
    tris_.assign(4, Tri{});
    stamp_.assign(4, 0);
    tris_[0] = Tri{{a, b, c}, {1, 2, 3}};
    tris_[1] = Tri{{c, b, kGhost}, {3, 2, 0}};
    tris_[2] = Tri{{a, c, kGhost}, {1, 3, 0}};
    tris_[3] = Tri{{b, a, kGhost}, {2, 1, 0}};
    vertexTri_[a] = vertexTri_[b] = vertexTri_[c] = 0;
    finite_ = 1;
    return true;
}

// q strictly inside the segment a-b, q being on its line.
bool Delaunay::Between(uint32_t a, uint32_t b, uint32_t q) const {
    const int axis = P(a)[0] != P(b)[0] ? 0 : 1;
    const double lo = std::min(P(a)[axis], P(b)[axis]), hi = std::max(P(a)[axis], P(b)[axis]);
    return P(q)[axis] > lo && P(q)[axis] < hi;
}

bool Delaunay::Conflicts(uint32_t t, uint32_t q) const {
    const Tri& r = tris_[t];
    if (r.v[2] == kGhost) {
        const int o = ExactOrient(P(r.v[0]), P(r.v[1]), P(q));
        return o > 0 || (o == 0 && Between(r.v[0], r.v[1], q));
    }
    return ExactInCircle(P(r.v[0]), P(r.v[1]), P(r.v[2]), P(q)) > 0;
}

// Walks from the last triangle made towards q: the finite triangle that holds q (inside or
// on a side), or the ghost beyond the hull edge that q lies strictly outside of.
uint32_t Delaunay::Locate(uint32_t q) {
    uint32_t t = last_;
    if (IsGhost(t)) t = tris_[t].nb[2];
    for (;;) {
        rng_ ^= rng_ << 13, rng_ ^= rng_ >> 17, rng_ ^= rng_ << 5;
        const int first = static_cast<int>(rng_ % 3);
        bool moved = false;
        for (int r = 0; r < 3 && !moved; ++r) {
            const int k = (first + r) % 3;
            const Tri& tri = tris_[t];
            if (ExactOrient(P(tri.v[(k + 1) % 3]), P(tri.v[(k + 2) % 3]), P(q)) >= 0) continue;
            t = tri.nb[k];
            if (IsGhost(t)) return t;
            moved = true;
        }
        if (!moved) return t;
    }
}

void Delaunay::Insert(uint32_t q) {
    epoch_ += 2;
    const uint32_t in = epoch_, out = epoch_ + 1;
    const uint32_t start = Locate(q);
    stack_.assign(1, start);
    cavity_.clear();
    sides_.clear();
    stamp_[start] = in;
    while (!stack_.empty()) {
        const uint32_t t = stack_.back();
        stack_.pop_back();
        cavity_.push_back(t);
        for (int k = 0; k < 3; ++k) {
            const uint32_t u = tris_[t].nb[k];
            if (stamp_[u] == in) continue;
            if (stamp_[u] != out) {
                if (Conflicts(u, q)) {
                    stamp_[u] = in;
                    stack_.push_back(u);
                    continue;
                }
                stamp_[u] = out;
            }
            sides_.push_back(Side{tris_[t].v[(k + 1) % 3], tris_[t].v[(k + 2) % 3], u, kNone});
        }
    }
    for (const uint32_t t : cavity_) {
        if (!IsGhost(t)) --finite_;
        tris_[t].v[0] = kNone;  // free
        free_.push_back(t);
    }
    // One new triangle (e0, e1, q) per side of the cavity, the ghost vertex moved last.
    for (Side& s : sides_) {
        const uint32_t t = NewTri();
        s.newTri = t;
        Tri& r = tris_[t];
        uint32_t v[3] = {s.e0, s.e1, q};
        int rot = s.e0 == kGhost ? 1 : s.e1 == kGhost ? 2 : 0;  // rotation that puts kGhost last
        for (int k = 0; k < 3; ++k) r.v[k] = v[(k + rot) % 3];
        r.nb[Pos(r, q)] = s.outside;
        Tri& o = tris_[s.outside];
        for (int k = 0; k < 3; ++k)
            if (o.v[(k + 1) % 3] == s.e1 && o.v[(k + 2) % 3] == s.e0) o.nb[k] = t;
        startTri_[s.e0 == kGhost ? n_ : s.e0] = t;
        stamp_[t] = 0;
        if (r.v[2] != kGhost) {
            ++finite_;
            last_ = t;
            vertexTri_[r.v[0]] = vertexTri_[r.v[1]] = vertexTri_[r.v[2]] = t;
        }
    }
    // Each new triangle (e0, e1, q) meets the next one around q, (e1, e2, q), across (e1, q).
    for (const Side& s : sides_) {
        const uint32_t next = startTri_[s.e1 == kGhost ? n_ : s.e1];
        Tri& r = tris_[s.newTri];
        Tri& m = tris_[next];
        r.nb[Pos(r, s.e0)] = next;
        m.nb[3 - Pos(m, s.e1) - Pos(m, q)] = s.newTri;
    }
}

void Delaunay::Renumber(const double* points, uint32_t n, const uint32_t* map) {
    std::vector<uint32_t> vertexTri(n, kNone);
    for (uint32_t v = 0; v < n_; ++v)
        if (vertexTri_[v] != kNone) vertexTri[map[v]] = vertexTri_[v];
    for (Tri& t : tris_) {
        if (t.v[0] == kNone) continue;
        for (uint32_t& v : t.v)
            if (v != kGhost) v = map[v];
    }
    vertexTri_.swap(vertexTri);
    startTri_.assign(static_cast<size_t>(n) + 1, kNone);
    p_ = points;
    n_ = n;
}

void Delaunay::InsertNear(uint32_t q, uint32_t near) {
    if (near < n_ && vertexTri_[near] != kNone) last_ = vertexTri_[near];
    Insert(q);
}

bool Delaunay::ApplyRectangleRuleAround(const uint32_t* vertices, size_t count, bool leanLeft) {
    std::vector<uint32_t> around;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t v = vertices[i], first = vertexTri_[v];
        for (uint32_t t = first; first != kNone;) {
            around.push_back(t);
            const Tri& T = tris_[t];
            t = T.nb[Pos(T, T.v[(Pos(T, v) + 1) % 3])];
            if (t == first) break;
        }
    }
    for (const uint32_t t : around)
        for (int k = 0; k < 3; ++k) {
            const uint32_t u = tris_[t].nb[k];
            if (IsGhost(t) || IsGhost(u)) continue;
            const Tri& T = tris_[t];
            const Tri& U = tris_[u];
            const uint32_t c = T.v[k], a = T.v[(k + 1) % 3], b = T.v[(k + 2) % 3];
            const uint32_t d = U.v[3 - Pos(U, a) - Pos(U, b)];
            const int in = ExactInCircle(P(c), P(a), P(b), P(d));
            if (in < 0) continue;
            bool flip = false;
            if (in > 0 || !RectangleDiagonal(t, k, leanLeft, flip)) return false;
            if (flip) Flip(t, k);
        }
    return true;
}

// Flips the side opposite v[k] of t: (c, a, b) and (d, b, a) become (c, a, d) and (d, b, c).
void Delaunay::Flip(uint32_t t, int k) {
    const uint32_t u = tris_[t].nb[k];
    const Tri T = tris_[t], U = tris_[u];
    const uint32_t c = T.v[k], a = T.v[(k + 1) % 3], b = T.v[(k + 2) % 3];
    const uint32_t d = U.v[3 - Pos(U, a) - Pos(U, b)];
    const uint32_t tA = T.nb[(k + 1) % 3], tB = T.nb[(k + 2) % 3];  // across (b, c) and (c, a)
    const uint32_t uA = U.nb[Pos(U, a)], uB = U.nb[Pos(U, b)];      // across (d, b) and (a, d)
    tris_[t] = Tri{{c, a, d}, {uB, u, tB}};
    tris_[u] = Tri{{d, b, c}, {tA, t, uA}};
    for (int m = 0; m < 3; ++m) {
        if (tris_[uB].nb[m] == u) tris_[uB].nb[m] = t;
        if (tris_[tA].nb[m] == t) tris_[tA].nb[m] = u;
    }
    vertexTri_[a] = vertexTri_[c] = vertexTri_[d] = t;
    vertexTri_[b] = u;
}

// The quadrilateral of t and the triangle across its side opposite v[k] has its four corners
// on one circle. True when it is an axis-aligned rectangle (bit for bit) whose circle holds
// no fifth point of the neighbouring triangles; `flip` then says whether its diagonal must
// change to the one of the rectangle rule: lower left to upper right, or with `leanLeft`
// upper left to lower right.
bool Delaunay::RectangleDiagonal(uint32_t t, int k, bool leanLeft, bool& flip) const {
    const Tri& T = tris_[t];
    const uint32_t u = T.nb[k];
    const Tri& U = tris_[u];
    const uint32_t c = T.v[k], a = T.v[(k + 1) % 3], b = T.v[(k + 2) % 3];
    const uint32_t d = U.v[3 - Pos(U, a) - Pos(U, b)];
    const uint32_t i = std::max({a, b, c, d});  // the upper right corner, inserted last by the sweep
    uint32_t ul = kNone, lr = kNone, ll = kNone;
    for (const uint32_t o : {a, b, c, d}) {
        if (o == i) continue;
        const bool sameY = SameBits(P(o)[1], P(i)[1]), sameX = SameBits(P(o)[0], P(i)[0]);
        uint32_t& role = sameY && !sameX ? ul : sameX && !sameY ? lr : ll;
        if (role != kNone) return false;
        role = o;
    }
    if (!SameBits(P(ul)[0], P(ll)[0]) || !SameBits(P(lr)[1], P(ll)[1])) return false;
    // The far corners of the triangles around the rectangle lie off its circle.
    for (const uint32_t side : {t, u})
        for (int m = 0; m < 3; ++m) {
            const Tri& S = tris_[side];
            const uint32_t w = S.nb[m];
            if (w == t || w == u || IsGhost(w)) continue;
            const Tri& W = tris_[w];
            const uint32_t e = W.v[3 - Pos(W, S.v[(m + 1) % 3]) - Pos(W, S.v[(m + 2) % 3])];
            if (ExactInCircle(P(c), P(a), P(b), P(e)) >= 0) return false;
        }
    const bool upperLeft = (a == ul && b == lr) || (a == lr && b == ul);
    flip = leanLeft != upperLeft;
    return true;
}

bool Delaunay::ApplyRectangleRule(bool leanLeft) {
    for (uint32_t t = 0; t < tris_.size(); ++t) {
        if (tris_[t].v[0] == kNone || IsGhost(t)) continue;
        for (int k = 0; k < 3; ++k) {
            const uint32_t u = tris_[t].nb[k];
            if (u < t || IsGhost(u)) continue;
            const Tri& T = tris_[t];
            const Tri& U = tris_[u];
            const uint32_t c = T.v[k], a = T.v[(k + 1) % 3], b = T.v[(k + 2) % 3];
            const uint32_t d = U.v[3 - Pos(U, a) - Pos(U, b)];
            const int in = ExactInCircle(P(c), P(a), P(b), P(d));
            if (in < 0) continue;
            bool flip = false;
            if (in > 0 || !RectangleDiagonal(t, k, leanLeft, flip)) return false;
            if (flip) Flip(t, k);
        }
    }
    return true;
}

// Writes the TinAdjacency: for each point its lower neighbours, counter-clockwise from the
// -x side, read off the ring of triangles around it. Points from n on (not triangulated)
// get empty runs up to `total`.
bool Delaunay::Pack(uint32_t total, TinArrays& out) {
    if (!AllocateTinArrays(total, 3 * static_cast<size_t>(std::max(n_, total)), out)) return false;
    std::vector<uint32_t>& ring = stack_;
    uint32_t at = 0;
    for (uint32_t v = 0; v < n_; ++v) {
        ring.clear();
        const uint32_t first = vertexTri_[v];
        for (uint32_t t = first; first != kNone;) {
            const Tri& T = tris_[t];
            const uint32_t x = T.v[(Pos(T, v) + 1) % 3];
            ring.push_back(x);
            t = T.nb[Pos(T, x)];
            if (t == first) break;
        }
        // The lower neighbours are one block of the ring; it starts after a higher one or the
        // outside.
        const size_t m = ring.size();
        size_t s = 0;
        while (s < m && !(ring[s] < v && !(ring[(s + m - 1) % m] < v))) ++s;
        for (size_t j = s; s < m && j < s + m && ring[j % m] < v; ++j) out.neighbours[at++] = ring[j % m];
        out.runEnds[v] = at;
    }
    for (uint32_t v = n_; v < total; ++v) out.runEnds[v] = at;
    out.triangleCount = at - (n_ - 1);
    return true;
}

enum class Outcome { Built, Ambiguous, Stopped };

// Triangulates the points of d (at least three off one line, in sweep order), with the
// rectangle rule; Stopped when afterInsert asked to stop; *polls counts its calls.
Outcome Mesh(Delaunay& d, const double* points, uint32_t n, bool leanLeft, const TinBuildHooks* hooks,
             uint32_t* polls) {
    uint32_t first[3];
    if (!d.Start(first)) return Outcome::Ambiguous;
    for (const uint32_t q : InsertionOrder(points, n, first)) {
        d.Insert(q);
        if (!hooks || !hooks->afterInsert) continue;
        ++*polls;
        if (hooks->afterInsert(hooks->context, static_cast<long>(d.Triangles()))) return Outcome::Stopped;
    }
    return d.ApplyRectangleRule(leanLeft) ? Outcome::Built : Outcome::Ambiguous;
}

// Triangulates points [0, n) (at least three off one line, in sweep order) with d (made
// for them) into `out` with `total` run ends. Stopped (nothing in `out`) when afterInsert
// asked to stop; *polls counts its calls.
Outcome Triangulate(Delaunay& d, const double* points, uint32_t n, uint32_t total, bool leanLeft,
                    const TinBuildHooks* hooks, uint32_t* polls, TinArrays& out) {
    const Outcome outcome = Mesh(d, points, n, leanLeft, hooks, polls);
    if (outcome != Outcome::Built) return outcome;
    if (!d.Pack(total, out)) throw std::bad_alloc();
    return Outcome::Built;
}

// The arrays of a TIN over the first `inserted` points widened to `total` points.
void Widen(TinArrays& tin, uint32_t inserted, uint32_t total) {
    const uint32_t edges = tin.runEnds[inserted - 1];
    const size_t words = std::max<size_t>(edges, 3 * static_cast<size_t>(total));
    void* ends = std::realloc(tin.runEnds, static_cast<size_t>(total) * sizeof(uint32_t));
    if (!ends) throw std::bad_alloc();
    tin.runEnds = static_cast<uint32_t*>(ends);
    void* list = std::realloc(tin.neighbours, words * sizeof(uint32_t));
    if (!list) throw std::bad_alloc();
    tin.neighbours = static_cast<uint32_t*>(list);
    std::fill(tin.neighbours + edges, tin.neighbours + words, 0u);
    std::fill(tin.runEnds + inserted, tin.runEnds + total, edges);
}

// The result of DelaunayTinArrays, built with d (made for the points); `built` says whether
// d then holds the triangulation of all of them.
TinBuildResult BuildArrays(Delaunay& d, const double* points, uint32_t n, bool leanLeft, const TinBuildHooks& hooks,
                           TinArrays& out, bool& built) {
    built = false;
    out = TinArrays{};
    if (n < 3) return TIN_TOO_FEW;
    const uint32_t k = SweepFanPoint(points, n);
    if (k == n) return TIN_COLLINEAR;
    try {
        uint32_t polls = 0;
        const Outcome full = Triangulate(d, points, n, n, leanLeft, &hooks, &polls, out);
        built = full == Outcome::Built;
        if (built) return TIN_COMPLETE;
        if (full == Outcome::Ambiguous) return SweepTinArrays(points, n, leanLeft, hooks, out);
        // Stopped: the TIN of the points the sweep would have inserted by the same poll.
        const uint32_t inserted = static_cast<uint32_t>(std::min<uint64_t>(n, static_cast<uint64_t>(k) + polls + 1));
        Delaunay part(points, inserted);
        if (Triangulate(part, points, inserted, n, leanLeft, nullptr, nullptr, out) == Outcome::Ambiguous) {
            const TinBuildResult r = SweepTinArrays(points, inserted, leanLeft, TinBuildHooks{}, out);
            if (r != TIN_COMPLETE) return r;
            Widen(out, inserted, n);
        }
        return inserted == n ? TIN_COMPLETE : TIN_PARTIAL;
    } catch (const std::bad_alloc&) {
        std::free(out.runEnds);
        std::free(out.neighbours);
        out = TinArrays{};
        built = false;
        return TIN_NO_MEMORY;
    }
}

}  // namespace

TinBuildResult DelaunayTinArrays(const double* points, uint32_t n, bool leanLeft, const TinBuildHooks& hooks,
                                 TinArrays& out) {
    Delaunay d(points, n);
    bool built;
    return BuildArrays(d, points, n, leanLeft, hooks, out, built);
}

// ---------------------------------------------------------------------------------------
// The triangulation kept between builds.

struct DelaunayMesh::Impl : Delaunay {
    using Delaunay::Delaunay;
};

DelaunayMesh::DelaunayMesh() = default;
DelaunayMesh::~DelaunayMesh() = default;
void DelaunayMesh::Reset() { impl_.reset(); }

TinBuildResult DelaunayMesh::Build(const double* points, uint32_t n, bool leanLeft, const TinBuildHooks& hooks,
                                   TinArrays& out) {
    impl_.reset();
    out = TinArrays{};
    std::unique_ptr<Impl> mesh;
    try {
        mesh = std::make_unique<Impl>(points, n);
    } catch (const std::bad_alloc&) {
        return TIN_NO_MEMORY;
    }
    bool built;
    const TinBuildResult result = BuildArrays(*mesh, points, n, leanLeft, hooks, out, built);
    if (built) impl_ = std::move(mesh);
    return result;
}

void DelaunayMesh::Renumber(const double* points, uint32_t n, const uint32_t* map) { impl_->Renumber(points, n, map); }

bool DelaunayMesh::Insert(const uint32_t* points, const uint32_t* near, size_t count, bool leanLeft,
                          const TinBuildHooks& hooks) try {
    for (size_t i = 0; i < count; ++i) {
        impl_->InsertNear(points[i], near[i]);
        if (hooks.afterInsert) hooks.afterInsert(hooks.context, static_cast<long>(impl_->Triangles()));
    }
    if (impl_->ApplyRectangleRuleAround(points, count, leanLeft)) return true;
    impl_.reset();
    return false;
} catch (const std::bad_alloc&) {
    impl_.reset();
    return false;
}

bool DelaunayMesh::Write(TinArrays& out) try {
    out = TinArrays{};
    return impl_->Pack(impl_->VertexCount(), out);
} catch (const std::bad_alloc&) {
    std::free(out.runEnds);
    std::free(out.neighbours);
    out = TinArrays{};
    return false;
}
