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
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "ormesa/parallel.h"
#include "ormesa/radix_sort.h"
#include "ormesa/tin_predicates.h"

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kGhost = 0xFFFFFFFEu;  // the vertex at infinity

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

constexpr uint32_t kCurveBits = 13;  // the Hilbert curve runs over 2^13 by 2^13 cells
constexpr uint32_t kRounds = 20;

// One level of the Hilbert curve as a table: from the state (bit 0: the axes swapped, bit 1:
// both complemented, relative to the cell's own) and the cell's next bits of x and y, the
// quarter of the curve they fall in (bits 0-1) and the state below (bits 2-3).
constexpr std::array<uint8_t, 16> HilbertLevels() {
    std::array<uint8_t, 16> table{};
    for (uint32_t state = 0; state < 4; ++state)
        for (uint32_t bits = 0; bits < 4; ++bits) {
            uint32_t rx = bits >> 1, ry = bits & 1;
            if (state & 1) std::swap(rx, ry);
            if (state & 2) rx ^= 1, ry ^= 1;
            const uint32_t next = ry ? state : state ^ 1 ^ (rx << 1);
            table[state << 2 | bits] = static_cast<uint8_t>(((3 * rx) ^ ry) | next << 2);
        }
    return table;
}
constexpr std::array<uint8_t, 16> kHilbertLevels = HilbertLevels();

// Hilbert index of cell (x, y).
uint32_t Hilbert(uint32_t x, uint32_t y) {
    uint32_t d = 0, state = 0;
    for (int level = kCurveBits - 1; level >= 0; --level) {
        const uint32_t step = kHilbertLevels[state << 2 | ((x >> level) & 1) << 1 | ((y >> level) & 1)];
        d = d << 2 | (step & 3);
        state = step >> 2;
    }
    return d;
}

// The insertion order of points [0, n): rounds of doubling size (a point's round is drawn
// from a hash of its number, so the order is the same on every run), each round along the
// Hilbert curve over the points' box. Sorted by a stable radix sort of (key, number) pairs
// over the round and curve index.
std::vector<uint32_t> InsertionOrder(const double* p, uint32_t n) {
    double x0 = p[0], y0 = p[1], x1 = p[0], y1 = p[1];
    for (uint32_t i = 1; i < n; ++i) {
        const double* q = p + 3 * static_cast<size_t>(i);
        x0 = std::min(x0, q[0]), x1 = std::max(x1, q[0]);
        y0 = std::min(y0, q[1]), y1 = std::max(y1, q[1]);
    }
    const uint32_t last = (1u << kCurveBits) - 1;
    const double sx = x1 > x0 ? last / (x1 - x0) : 0, sy = y1 > y0 ? last / (y1 - y0) : 0;
    constexpr int kPasses = 3;  // the keys have 2 * kCurveBits + 5 bits
    static_assert(kPasses * kRadixBits >= 2 * kCurveBits + 5);
    struct Item {
        uint32_t key, point;
    };
    std::vector<Item> items(n), other(n);
    ParallelFor(n, size_t{1} << 15, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            const double* q = p + 3 * i;
            const uint32_t cx = std::min(last, static_cast<uint32_t>((q[0] - x0) * sx));
            const uint32_t cy = std::min(last, static_cast<uint32_t>((q[1] - y0) * sy));
            const uint32_t hash = static_cast<uint32_t>((static_cast<uint64_t>(i) * 0x9E3779B97F4A7C15ull) >> 32);
            const uint32_t round =
                hash ? std::min<uint32_t>(kRounds, static_cast<uint32_t>(__builtin_ctz(hash))) : kRounds;
            items[i] = {((kRounds - round) << (2 * kCurveBits)) | Hilbert(cx, cy), static_cast<uint32_t>(i)};
        }
    });
    StableRadixSort(items, other, kPasses, [](const Item& item, int d) {
        return (item.key >> (kRadixBits * d)) & (kRadixBuckets - 1);
    });
    std::vector<uint32_t> order(n);
    for (uint32_t i = 0; i < n; ++i) order[i] = items[i].point;
    return order;
}

// Counter-clockwise vertices; nb[k] is the corner across the side opposite v[k], as
// 3 * triangle + position: the corner of the neighbour opposite the same side. A ghost
// triangle has the vertex at infinity as v[2]; its side v[0] -> v[1] is a hull edge with the
// TIN on its right. `stamp` marks the triangle as met by an insertion (its epoch and what
// the test found); a record fills half a cache line, so a visit touches one line.
struct alignas(32) Tri {
    uint32_t v[3];
    uint32_t nb[3];
    uint32_t stamp;
};

inline uint32_t Next(uint32_t k) { return k == 2 ? 0 : k + 1; }
inline uint32_t Prev(uint32_t k) { return k == 0 ? 2 : k - 1; }

// The mesh works on its own numbering of the points, the insertion order, with the
// coordinates copied in that order so that points inserted one after another lie side by
// side in memory.
class Delaunay {
    friend struct MeshQuery;  // the queries of the kept triangulation, at the end

public:
    Delaunay(const double* points, uint32_t n) : p_(points), n_(n) {}

    // Numbers the points in insertion order and makes the first triangle; false when no
    // three points are off one line.
    bool Start();
    // Inserts the points after the first triangle, calling poll() after each; stops (false)
    // when it returns true.
    template <class Poll>
    bool InsertAll(Poll poll) {
        for (uint32_t q = 3; q < Vertices(); ++q) {
            Insert(q);
            if (poll(finite_)) return false;
        }
        return true;
    }
    // Gives every exactly cocircular quadrilateral the rectangle rule's diagonal; false when
    // one is not an axis-aligned rectangle with an otherwise empty circle.
    bool ApplyRectangleRule(bool leanLeft);
    bool Pack(uint32_t total, TinArrays& out);
    // Frees what only insertions need (the coordinates, the corners of the vertices), for a
    // mesh that is only written from here on.
    void DropInsertionState() {
        std::vector<double>().swap(xy_);
        std::vector<uint32_t>().swap(startCorner_);
        std::vector<uint32_t>().swap(localOf_);
        std::vector<uint32_t>().swap(free_);
    }
    uint32_t Triangles() const { return finite_; }
    // The number of points in sweep order (the vertices and those still to be inserted).
    uint32_t PointCount() const { return n_; }
    // Takes new numbers for the points (vertex v becomes map[v]); the points now lie at
    // `points` and number n, those not yet inserted included.
    void Renumber(const double* points, uint32_t n, const uint32_t* map);
    // Inserts point q (in sweep numbers) with the walk starting near the vertex `near`.
    void InsertNear(uint32_t q, uint32_t near);

private:
    const double* P(uint32_t v) const { return xy_.data() + 2 * static_cast<size_t>(v); }
    uint32_t Vertices() const { return static_cast<uint32_t>(global_.size()); }
    // The sweep number of vertex v; kNone, above every point, for the vertex at infinity.
    uint32_t Sweep(uint32_t v) const { return v == kGhost ? kNone : global_[v]; }
    uint32_t& StartCorner(uint32_t v) { return v == kGhost ? ghostCorner_ : startCorner_[v]; }
    bool IsGhost(uint32_t t) const { return tris_[t].v[2] == kGhost; }
    // The vertex of the corner c.
    uint32_t CornerVertex(uint32_t c) const { return tris_[c / 3].v[c % 3]; }
    void Link(uint32_t c, uint32_t d) {
        tris_[c / 3].nb[c % 3] = d;
        tris_[d / 3].nb[d % 3] = c;
    }
    uint32_t NewTri();
    uint32_t Locate(uint32_t q);
    // > 0 when q lies strictly inside the circumcircle of t (for a ghost: beyond its hull
    // edge, or on that edge), 0 when it lies on the circle, < 0 outside.
    int Conflicts(uint32_t t, uint32_t q) const;
    bool Between(uint32_t a, uint32_t b, uint32_t q) const;
    void Insert(uint32_t q);
    void Flip(uint32_t t, uint32_t k);
    bool RectangleDiagonal(uint32_t t, uint32_t k, bool leanLeft, bool& flip) const;

    const double* p_;
    uint32_t n_;
    std::vector<double> xy_;         // x, y of each vertex, in the mesh's numbering
    std::vector<uint32_t> global_;   // the mesh's numbering -> number in sweep order
    std::vector<uint32_t> localOf_;  // number in sweep order -> the mesh's (after Renumber)
    std::vector<Tri> tris_;
    std::vector<uint32_t> free_, startCorner_;
    std::vector<uint32_t> stack_, cavity_;
    struct Side {
        uint32_t e0, e1, outside;
    };
    std::vector<Side> sides_;
    uint32_t ghostCorner_ = kNone, epoch_ = 0, last_ = 0, finite_ = 0, rng_ = 0x9E3779B9u;
    // The corners, opposite the shared side, of the triangles made across from a triangle
    // whose circle their new point lay on. Two triangles of the result share a circle only
    // if the later of them is among these: it was made by a point on the other one's circle.
    std::vector<uint32_t> cocircular_;
};

uint32_t Delaunay::NewTri() {
    if (!free_.empty()) {
        const uint32_t t = free_.back();
        free_.pop_back();
        return t;
    }
    tris_.push_back(Tri{});
    return static_cast<uint32_t>(tris_.size() - 1);
}

bool Delaunay::Start() {
    global_ = InsertionOrder(p_, n_);
    const auto at = [&](uint32_t k) { return p_ + 3 * static_cast<size_t>(global_[k]); };
    uint32_t third = 2;
    while (third < n_ && ExactOrient(at(0), at(1), at(third)) == 0) ++third;
    if (third == n_) return false;
    std::swap(global_[2], global_[third]);
    if (ExactOrient(at(0), at(1), at(2)) < 0) std::swap(global_[1], global_[2]);
    xy_.resize(2 * static_cast<size_t>(n_));
    constexpr uint32_t kAhead = 16;  // points fetched ahead of the copy
    ParallelFor(n_, size_t{1} << 15, [&](size_t begin, size_t end) {
        for (size_t k = begin; k < end; ++k) {
            if (k + kAhead < end) __builtin_prefetch(at(static_cast<uint32_t>(k + kAhead)));
            xy_[2 * k] = at(static_cast<uint32_t>(k))[0];
            xy_[2 * k + 1] = at(static_cast<uint32_t>(k))[1];
        }
    });
    startCorner_.assign(n_, kNone);
    tris_.reserve(2 * static_cast<size_t>(n_) + 8);
    // The triangle and the ghosts beyond its three sides.
    const uint32_t g = kGhost;
    tris_.assign(4, Tri{});
    tris_[0].v[0] = 0, tris_[0].v[1] = 1, tris_[0].v[2] = 2;
    tris_[1].v[0] = 2, tris_[1].v[1] = 1, tris_[1].v[2] = g;
    tris_[2].v[0] = 0, tris_[2].v[1] = 2, tris_[2].v[2] = g;
    tris_[3].v[0] = 1, tris_[3].v[1] = 0, tris_[3].v[2] = g;
    for (uint32_t c = 0; c < 12; ++c)  // corners whose sides run the other way
        for (uint32_t d = 0; d < 12; ++d)
            if (CornerVertex(3 * (c / 3) + Next(c % 3)) == CornerVertex(3 * (d / 3) + Prev(d % 3)) &&
                CornerVertex(3 * (c / 3) + Prev(c % 3)) == CornerVertex(3 * (d / 3) + Next(d % 3)))
                tris_[c / 3].nb[c % 3] = d;
    finite_ = 1;
    return true;
}

// q strictly inside the segment a-b, q being on its line.
bool Delaunay::Between(uint32_t a, uint32_t b, uint32_t q) const {
    const int axis = P(a)[0] != P(b)[0] ? 0 : 1;
    const double lo = std::min(P(a)[axis], P(b)[axis]), hi = std::max(P(a)[axis], P(b)[axis]);
    return P(q)[axis] > lo && P(q)[axis] < hi;
}

int Delaunay::Conflicts(uint32_t t, uint32_t q) const {
    const Tri& r = tris_[t];
    if (r.v[2] == kGhost) {
        const int o = ExactOrient(P(r.v[0]), P(r.v[1]), P(q));
        return o > 0 || (o == 0 && Between(r.v[0], r.v[1], q)) ? 1 : -1;
    }
    return ExactInCircle(P(r.v[0]), P(r.v[1]), P(r.v[2]), P(q));
}

// Walks from the last triangle made towards q: the finite triangle that holds q (inside or
// on a side), or the ghost beyond the hull edge that q lies strictly outside of. The side
// the walk came in by is not tested again; the others in a random order.
uint32_t Delaunay::Locate(uint32_t q) {
    uint32_t t = last_, from = 3;
    const double* pq = P(q);
    for (;;) {
        rng_ ^= rng_ << 13, rng_ ^= rng_ >> 17, rng_ ^= rng_ << 5;
        const Tri& tri = tris_[t];
        uint32_t k = rng_ % 3, exit = 3;
        for (int r = 0; r < 3 && exit == 3; ++r, k = Next(k))
            if (k != from && ExactOrient(P(tri.v[Next(k)]), P(tri.v[Prev(k)]), pq) < 0) exit = k;
        if (exit == 3) return t;
        const uint32_t c = tri.nb[exit];
        t = c / 3;
        from = c % 3;
        if (IsGhost(t)) return t;
    }
}

void Delaunay::Insert(uint32_t q) {
    epoch_ += 3;
    const uint32_t in = epoch_, out = epoch_ + 1, onCircle = epoch_ + 2;
    const uint32_t start = Locate(q);
    stack_.assign(1, start);
    cavity_.clear();
    sides_.clear();
    tris_[start].stamp = in;
    while (!stack_.empty()) {
        const uint32_t t = stack_.back();
        stack_.pop_back();
        cavity_.push_back(t);
        for (uint32_t k = 0; k < 3; ++k) {
            const uint32_t c = tris_[t].nb[k], u = c / 3;
            if (tris_[u].stamp == in) continue;
            if (tris_[u].stamp != out && tris_[u].stamp != onCircle) {
                const int conflict = Conflicts(u, q);
                if (conflict > 0) {
                    tris_[u].stamp = in;
                    stack_.push_back(u);
                    continue;
                }
                tris_[u].stamp = conflict == 0 ? onCircle : out;
            }
            sides_.push_back(Side{tris_[t].v[Next(k)], tris_[t].v[Prev(k)], c});
        }
    }
    for (const uint32_t t : cavity_) {
        if (!IsGhost(t)) --finite_;
        tris_[t].v[0] = kNone;  // free
        free_.push_back(t);
    }
    // One new triangle (e0, e1, q) per side of the cavity, the ghost vertex moved last;
    // startCorner_[e0] is the corner of q in it.
    for (const Side& s : sides_) {
        const uint32_t t = NewTri();
        Tri& r = tris_[t];
        const uint32_t rot = s.e0 == kGhost ? 1 : s.e1 == kGhost ? 2 : 0;  // puts the ghost last
        const uint32_t v[3] = {s.e0, s.e1, q};
        for (uint32_t k = 0; k < 3; ++k) r.v[k] = v[(k + rot) % 3];
        const uint32_t qAt = (5 - rot) % 3;
        Link(3 * t + qAt, s.outside);
        StartCorner(s.e0) = 3 * t + qAt;
        if (tris_[s.outside / 3].stamp == onCircle) cocircular_.push_back(3 * t + qAt);
        r.stamp = 0;
        if (rot == 0) {
            ++finite_;
            last_ = t;
        }
    }
    // Each new triangle (e0, e1, q) meets the next one around q, (e1, e2, q), across (e1, q):
    // the corner of e0 in the one and of e2 in the other.
    for (const Side& s : sides_) {
        const uint32_t c = StartCorner(s.e0), d = StartCorner(s.e1);
        Link(3 * (c / 3) + Next(c % 3), 3 * (d / 3) + Prev(d % 3));
    }
}

void Delaunay::Renumber(const double* points, uint32_t n, const uint32_t* map) {
    localOf_.assign(n, kNone);
    for (uint32_t v = 0; v < Vertices(); ++v) {
        global_[v] = map[global_[v]];
        localOf_[global_[v]] = v;
    }
    p_ = points;
    n_ = n;
}

void Delaunay::InsertNear(uint32_t q, uint32_t near) {
    const uint32_t v = Vertices();
    const double* pq = p_ + 3 * static_cast<size_t>(q);
    xy_.insert(xy_.end(), {pq[0], pq[1]});
    global_.push_back(q);
    startCorner_.push_back(kNone);
    localOf_[q] = v;
    // A triangle that had `near` as a corner when it was made; the walk works from any.
    const uint32_t c = near < n_ && localOf_[near] != kNone ? startCorner_[localOf_[near]] : kNone;
    if (c != kNone && tris_[c / 3].v[0] != kNone && !IsGhost(c / 3)) last_ = c / 3;
    Insert(v);
}

// Flips the side opposite v[k] of t: (c, a, b) and (d, b, a) become (c, a, d) and (d, b, c).
void Delaunay::Flip(uint32_t t, uint32_t k) {
    const Tri T = tris_[t];
    const uint32_t u = T.nb[k] / 3, j = T.nb[k] % 3;
    const Tri U = tris_[u];
    const uint32_t c = T.v[k], a = T.v[Next(k)], b = T.v[Prev(k)], d = U.v[j];
    const uint32_t tA = T.nb[Next(k)], tB = T.nb[Prev(k)];  // across (b, c) and (c, a)
    const uint32_t uB = U.nb[Next(j)], uA = U.nb[Prev(j)];  // across (a, d) and (d, b)
    tris_[t] = Tri{{c, a, d}, {0, 3 * u + 1, 0}, 0};
    tris_[u] = Tri{{d, b, c}, {0, 3 * t + 1, 0}, 0};
    Link(3 * t + 0, uB);
    Link(3 * t + 2, tB);
    Link(3 * u + 0, tA);
    Link(3 * u + 2, uA);
}

// The quadrilateral of t and the triangle across its side opposite v[k] has its four corners
// on one circle. True when it is an axis-aligned rectangle (bit for bit) whose circle holds
// no fifth point of the neighbouring triangles; `flip` then says whether its diagonal must
// change to the one of the rectangle rule: lower left to upper right, or with `leanLeft`
// upper left to lower right.
bool Delaunay::RectangleDiagonal(uint32_t t, uint32_t k, bool leanLeft, bool& flip) const {
    const Tri& T = tris_[t];
    const uint32_t u = T.nb[k] / 3;
    const uint32_t c = T.v[k], a = T.v[Next(k)], b = T.v[Prev(k)], d = CornerVertex(T.nb[k]);
    // The upper right corner, inserted last by the sweep: the highest in (y, x) order (on a
    // rectangle, the sweep's order, whose heights differ).
    uint32_t i = a;
    for (const uint32_t o : {b, c, d})
        if (P(o)[1] > P(i)[1] || (P(o)[1] == P(i)[1] && P(o)[0] > P(i)[0])) i = o;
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
        for (uint32_t m = 0; m < 3; ++m) {
            const uint32_t w = tris_[side].nb[m] / 3;
            if (w == t || w == u || IsGhost(w)) continue;
            if (ExactInCircle(P(c), P(a), P(b), P(CornerVertex(tris_[side].nb[m]))) >= 0) return false;
        }
    const bool upperLeft = (a == ul && b == lr) || (a == lr && b == ul);
    flip = leanLeft != upperLeft;
    return true;
}

bool Delaunay::ApplyRectangleRule(bool leanLeft) {
    std::vector<uint32_t> corners;
    corners.swap(cocircular_);
    // The triangles of later corners are fetched ahead, and then the triangles around them.
    constexpr size_t kAhead = 16;
    for (size_t at = 0; at < corners.size(); ++at) {
        if (at + 2 * kAhead < corners.size()) __builtin_prefetch(&tris_[corners[at + 2 * kAhead] / 3]);
        if (at + kAhead < corners.size())
            for (const uint32_t c : tris_[corners[at + kAhead] / 3].nb) __builtin_prefetch(&tris_[c / 3]);
        const uint32_t t = corners[at] / 3, k = corners[at] % 3;
        if (tris_[t].v[0] == kNone || IsGhost(t)) continue;  // gone since
        const Tri& T = tris_[t];
        if (IsGhost(T.nb[k] / 3)) continue;
        const int in = ExactInCircle(P(T.v[k]), P(T.v[Next(k)]), P(T.v[Prev(k)]), P(CornerVertex(T.nb[k])));
        if (in < 0) continue;
        bool flip = false;
        if (in > 0 || !RectangleDiagonal(t, k, leanLeft, flip)) return false;
        if (flip) Flip(t, k);
    }
    return true;
}

// Puts the `length` entries of a run in order, given for each the point that comes just
// before it in the run (kNone for the first): the last entry is the one that comes before
// no other, and each entry's predecessor is found from it. Short runs are searched entry by
// entry, long ones (a fan) through `index`, their points sorted; `run` is scratch space.
void OrderRun(uint32_t* list, const uint32_t* before, uint32_t length, std::vector<uint32_t>& run,
              std::vector<std::pair<uint32_t, uint32_t>>& index) {
    constexpr uint32_t kShort = 16;
    run.resize(length);
    if (length <= kShort) {
        uint32_t e = 0;
        while (std::find(before, before + length, list[e]) != before + length) ++e;
        for (uint32_t at = length; at-- > 0;) {
            run[at] = list[e];
            if (at) e = static_cast<uint32_t>(std::find(list, list + length, before[e]) - list);
        }
    } else {
        index.resize(length);
        for (uint32_t e = 0; e < length; ++e) index[e] = {list[e], e};
        std::sort(index.begin(), index.end());
        const auto entryOf = [&](uint32_t point) {
            return std::lower_bound(index.begin(), index.end(), std::pair<uint32_t, uint32_t>{point, 0})->second;
        };
        std::vector<bool> earlier(length);  // comes before another entry
        for (uint32_t e = 0; e < length; ++e)
            if (before[e] != kNone) earlier[entryOf(before[e])] = true;
        uint32_t e = static_cast<uint32_t>(std::find(earlier.begin(), earlier.end(), false) - earlier.begin());
        for (uint32_t at = length; at-- > 0;) {
            run[at] = list[e];
            if (at) e = entryOf(before[e]);
        }
    }
    std::copy(run.begin(), run.end(), list);
}

// The scratch space of SortSlab, kept from one slab to the next.
struct SlabScratch {
    std::vector<uint32_t> fill, list, before, run;
    std::vector<std::pair<uint32_t, uint32_t>> index;
};

// Sorts the entries [first, last) of `list` and `before`, those of the `width` runs whose
// ends go to `ends`, by run (low[i]: the run of entry i among them), keeping their order
// within a run; writes the run ends and puts every run in order.
void SortSlab(uint32_t* list, uint32_t* before, const uint8_t* low, uint32_t first, uint32_t last, uint32_t* ends,
              uint32_t width, SlabScratch& scratch) {
    std::vector<uint32_t>& fill = scratch.fill;
    fill.assign(width, 0);
    for (uint32_t i = first; i < last; ++i) ++fill[low[i]];
    for (uint32_t v = 0, at = first; v < width; ++v) {
        const uint32_t edges = fill[v];
        fill[v] = at;
        ends[v] = at += edges;
    }
    scratch.list.assign(list + first, list + last);
    scratch.before.assign(before + first, before + last);
    for (uint32_t i = first; i < last; ++i) {
        const uint32_t at = fill[low[i]]++;
        list[at] = scratch.list[i - first];
        before[at] = scratch.before[i - first];
    }
    for (uint32_t v = 0, begin = first; v < width; begin = ends[v++])
        if (ends[v] - begin >= 2)
            OrderRun(list + begin, before + begin, ends[v] - begin, scratch.run, scratch.index);
}

// Writes the TinAdjacency from the triangles in memory order, ghosts included, each edge
// taken once, in the triangle where it runs from its lower to its higher end in sweep
// order: its lower end x goes in the run of its higher end h, with a note of the third
// corner w of that triangle when w is lower than h too (the triangle (h, w, x) is then
// listed at h and w comes just before x in the run). The edges are put in runs by a stable
// counting sort in two steps, on several threads: blocks of triangles scatter their edges
// to slabs of 2^kSlabBits runs (each block counts its edges per slab, and gets its places in
// each slab after those of the blocks before it), then each slab sorts its own edges by run
// and puts every run in order by following the notes back from the entry that comes before
// none. Each step keeps the order of the triangles, so the arrays are the same whatever the
// number of threads. Points from n on (not triangulated) get empty runs up to `total`.
bool Delaunay::Pack(uint32_t total, TinArrays& out) {
    if (!AllocateTinArrays(total, 3 * static_cast<size_t>(total), out)) return false;
    constexpr uint32_t kSlabBits = 8;
    uint32_t* ends = out.runEnds;
    uint32_t* list = out.neighbours;
    // Calls f(x, h, w) for each side from x up to h in sweep order of the triangles
    // [begin, end) (w: the third corner, in sweep numbers; kNone for the vertex at infinity).
    const auto forEachEdge = [&](size_t begin, size_t end, auto f) {
        for (size_t t = begin; t < end; ++t) {
            const Tri& T = tris_[t];
            if (T.v[0] == kNone) continue;
            const uint32_t s[3] = {Sweep(T.v[0]), Sweep(T.v[1]), Sweep(T.v[2])};
            for (uint32_t k = 0; k < 3; ++k) {
                const uint32_t x = s[Next(k)], h = s[Prev(k)];
                if (x < h && h != kNone) f(x, h, s[k]);
            }
        }
    };
    const size_t blocks = ParallelBlocks(tris_.size(), size_t{1} << 16);
    const size_t slabs = ((total - 1) >> kSlabBits) + 1;
    std::vector<uint32_t> place(blocks * slabs);  // per block and slab: its edges, then its first place
    ParallelBlocksRun(tris_.size(), blocks, [&](size_t b, size_t begin, size_t end) {
        forEachEdge(begin, end, [&](uint32_t, uint32_t h, uint32_t) { ++place[b * slabs + (h >> kSlabBits)]; });
    });
    std::vector<uint32_t> slabStart(slabs + 1);
    uint32_t sum = 0;
    for (size_t s = 0; s < slabs; ++s) {
        slabStart[s] = sum;
        for (size_t b = 0; b < blocks; ++b) {
            const uint32_t edges = place[b * slabs + s];
            place[b * slabs + s] = sum;
            sum += edges;
        }
    }
    slabStart[slabs] = sum;
    std::vector<uint32_t> before(sum);  // entry -> the point before it in its run, or kNone
    std::vector<uint8_t> low(sum);      // entry -> the low bits of its run's point
    static_assert(kSlabBits <= 8);
    ParallelBlocksRun(tris_.size(), blocks, [&](size_t b, size_t begin, size_t end) {
        uint32_t* at = place.data() + b * slabs;
        forEachEdge(begin, end, [&](uint32_t x, uint32_t h, uint32_t w) {
            const uint32_t i = at[h >> kSlabBits]++;
            list[i] = x;
            before[i] = w < h ? w : kNone;
            low[i] = static_cast<uint8_t>(h);
        });
    });
    std::vector<uint32_t>().swap(place);
    ParallelFor(slabs, 1, [&](size_t from, size_t to) {
        SlabScratch scratch;
        for (size_t s = from; s < to; ++s) {
            const uint32_t v0 = static_cast<uint32_t>(s << kSlabBits);
            SortSlab(list, before.data(), low.data(), slabStart[s], slabStart[s + 1], ends + v0,
                     std::min(total - v0, 1u << kSlabBits), scratch);
        }
    });
    out.triangleCount = ends[total - 1] - (Vertices() - 1);
    return true;
}

enum class Outcome { Built, Ambiguous, Stopped };

// The running triangle counts that the sweep reports, one after each of its insertions,
// replayed from its hull walks alone: after point i its TIN covers points 0 to i inside
// the boundary it walks (the same strict cross products), so it holds 2 (i + 1) - 2 - B
// triangles, B being the number of boundary edges. The hull is kept as the sweep reads it:
// first[v] and last[v], the first and last lower neighbour of v, which along the hull are
// its neighbours on the hull.
class SweepCounts {
public:
    SweepCounts(const double* points, uint32_t n) : p_(points), first_(n), last_(n) {
        const uint32_t k = SweepFanPoint(points, n);
        i_ = k;
        if (k >= n) return;
        for (uint32_t j = 1; j < k; ++j) first_[j] = last_[j] = j - 1;
        const double dx = X(1) - X(0), dy = Y(1) - Y(0);
        const bool left = dx * (Y(k) - Y(0)) - dy * (X(k) - X(0)) > 0;
        first_[k] = left ? 0 : k - 1;
        last_[k] = left ? k - 1 : 0;
        boundary_ = k + 1;
    }
    // The count after the sweep's next insertion (the last count once every point is in:
    // the builder may poll more often than the sweep after a long collinear start).
    long Next() {
        if (i_ + 1 >= first_.size()) return 2 * static_cast<long>(i_) - static_cast<long>(boundary_);
        const uint32_t i = ++i_;
        uint32_t edges = 0;
        first_[i] = Walk(i, first_, -1, edges);
        last_[i] = Walk(i, last_, 1, edges);
        boundary_ = boundary_ + 2 - edges;
        return 2 * static_cast<long>(i) - static_cast<long>(boundary_);
    }

private:
    double X(uint32_t v) const { return p_[3 * static_cast<size_t>(v)]; }
    double Y(uint32_t v) const { return p_[3 * static_cast<size_t>(v) + 1]; }
    // The last hull vertex that i sees walking from i - 1 by `next` (i - 1 when none),
    // counting the hull edges walked.
    uint32_t Walk(uint32_t i, const std::vector<uint32_t>& next, int sign, uint32_t& edges) const {
        uint32_t u = i - 1;
        for (;;) {
            const uint32_t v = next[u];
            const double cross = (X(u) - X(i)) * (Y(v) - Y(i)) - (Y(u) - Y(i)) * (X(v) - X(i));
            if (!(sign * cross > 0)) return u;
            ++edges;
            if (v == 0) return v;
            u = v;
        }
    }

    const double* p_;
    std::vector<uint32_t> first_, last_;
    uint32_t i_ = 0, boundary_ = 0;
};

// Triangulates the points of d (at least three off one line, in sweep order), with the
// rectangle rule; Stopped when afterInsert asked to stop; *polls counts its calls, each
// given the triangle count the sweep reports at the same call.
Outcome Mesh(Delaunay& d, const double* points, uint32_t n, const TinBuildHooks* hooks, uint32_t* polls,
             bool leanLeft) {
    if (!d.Start()) return Outcome::Ambiguous;
    const bool polled = hooks && hooks->afterInsert;
    std::unique_ptr<SweepCounts> counts;
    if (polled) counts = std::make_unique<SweepCounts>(points, n);
    const bool complete = d.InsertAll([&](uint32_t) {
        if (!polled) return false;
        ++*polls;
        return hooks->afterInsert(hooks->context, counts->Next());
    });
    if (!complete) return Outcome::Stopped;
    return d.ApplyRectangleRule(leanLeft) ? Outcome::Built : Outcome::Ambiguous;
}

// Triangulates the points of d into `out` with `total` run ends. Stopped (nothing in
// `out`) when afterInsert asked to stop; *polls counts its calls. Unless d is to be `kept`
// for more insertions, what only they need is freed before the arrays are written.
Outcome Triangulate(Delaunay& d, const double* points, uint32_t n, uint32_t total, bool leanLeft,
                    const TinBuildHooks* hooks, uint32_t* polls, bool kept, TinArrays& out) {
    const Outcome outcome = Mesh(d, points, n, hooks, polls, leanLeft);
    if (outcome != Outcome::Built) return outcome;
    if (!kept) d.DropInsertionState();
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
// d then holds the triangulation of all of them, ready for more insertions when `kept`.
TinBuildResult BuildArrays(Delaunay& d, const double* points, uint32_t n, bool leanLeft, const TinBuildHooks& hooks,
                           bool kept, TinArrays& out, bool& built) {
    built = false;
    out = TinArrays{};
    if (n < 3) return TIN_TOO_FEW;
    const uint32_t k = SweepFanPoint(points, n);
    if (k == n) return TIN_COLLINEAR;
    try {
        uint32_t polls = 0;
        const Outcome full = Triangulate(d, points, n, n, leanLeft, &hooks, &polls, kept, out);
        built = full == Outcome::Built;
        if (built) return TIN_COMPLETE;
        if (full == Outcome::Ambiguous) return SweepTinArrays(points, n, leanLeft, hooks, out);
        // Stopped: the TIN of the points the sweep would have inserted by the same poll.
        const uint32_t inserted = static_cast<uint32_t>(std::min<uint64_t>(n, static_cast<uint64_t>(k) + polls + 1));
        Delaunay part(points, inserted);
        if (Triangulate(part, points, inserted, n, leanLeft, nullptr, nullptr, false, out) == Outcome::Ambiguous) {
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
    return BuildArrays(d, points, n, leanLeft, hooks, false, out, built);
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
    const TinBuildResult result = BuildArrays(*mesh, points, n, leanLeft, hooks, true, out, built);
    if (built) impl_ = std::move(mesh);
    return result;
}

void DelaunayMesh::Renumber(const double* points, uint32_t n, const uint32_t* map) { impl_->Renumber(points, n, map); }

// The rectangle rule after the insertions looks at the triangles made across a circle that
// their point lay on, as after a build.
bool DelaunayMesh::Insert(const uint32_t* points, const uint32_t* near, size_t count, bool leanLeft,
                          const TinBuildHooks& hooks) try {
    for (size_t i = 0; i < count; ++i) {
        impl_->InsertNear(points[i], near[i]);
        if (hooks.afterInsert) hooks.afterInsert(hooks.context, static_cast<long>(impl_->Triangles()));
    }
    if (impl_->ApplyRectangleRule(leanLeft)) return true;
    impl_.reset();
    return false;
} catch (const std::bad_alloc&) {
    impl_.reset();
    return false;
}

bool DelaunayMesh::Write(TinArrays& out) try {
    out = TinArrays{};
    return impl_->Pack(impl_->PointCount(), out);
} catch (const std::bad_alloc&) {
    std::free(out.runEnds);
    std::free(out.neighbours);
    out = TinArrays{};
    return false;
}

// ---------------------------------------------------------------------------------------
// Queries of the kept triangulation: the edges at a vertex and the edges near a segment.

namespace {

struct MeshQuery {
    static bool Live(const Delaunay& d, uint32_t t) {
        return t < d.tris_.size() && d.tris_[t].v[0] != kNone && !d.IsGhost(t);
    }
    // The mesh's number of the point numbered v in sweep order.
    static uint32_t Local(Delaunay& d, uint32_t v) {
        if (d.localOf_.size() < d.n_) {  // not renumbered since it was built
            d.localOf_.assign(d.n_, kNone);
            for (uint32_t l = 0; l < d.Vertices(); ++l) d.localOf_[d.global_[l]] = l;
        }
        return v < d.localOf_.size() ? d.localOf_[v] : kNone;
    }
    // The corner of vertex v in triangle t, or kNone.
    static uint32_t CornerIn(const Delaunay& d, uint32_t t, uint32_t v) {
        for (uint32_t k = 0; k < 3; ++k)
            if (d.tris_[t].v[k] == v) return 3 * t + k;
        return kNone;
    }
    // A corner of vertex v: in the triangle it was last given, or found by walking towards
    // it from triangle `from` (any live one when that is not), or at last by looking at
    // every triangle; kNone when v is no vertex. What is found is given to v (the
    // insertion only starts its walks there, and sets the corners it links by itself).
    static uint32_t Corner(Delaunay& d, uint32_t v, uint32_t from) {
        const uint32_t found = Find(d, v, from);
        if (found != kNone) d.startCorner_[v] = found;
        return found;
    }
    static uint32_t Find(const Delaunay& d, uint32_t v, uint32_t from) {
        const uint32_t given = d.startCorner_[v];
        if (given != kNone && given / 3 < d.tris_.size() && d.tris_[given / 3].v[0] != kNone) {
            const uint32_t c = CornerIn(d, given / 3, v);
            if (c != kNone) return c;
        }
        uint32_t t = Live(d, from) ? from : Live(d, d.last_) ? d.last_ : kNone, entry = 3;
        const double* pv = d.P(v);
        for (size_t steps = 0; t != kNone && steps <= d.tris_.size(); ++steps) {
            const uint32_t c = CornerIn(d, t, v);
            if (c != kNone) return c;
            const Tri& T = d.tris_[t];
            uint32_t exit = 3;
            for (uint32_t k = 0; k < 3 && exit == 3; ++k)
                if (k != entry && ExactOrient(d.P(T.v[Next(k)]), d.P(T.v[Prev(k)]), pv) < 0) exit = k;
            if (exit == 3 || d.IsGhost(T.nb[exit] / 3)) break;
            t = T.nb[exit] / 3;
            entry = T.nb[exit] % 3;
        }
        for (t = 0; t < d.tris_.size(); ++t)
            if (d.tris_[t].v[0] != kNone) {
                const uint32_t c = CornerIn(d, t, v);
                if (c != kNone) return c;
            }
        return kNone;
    }
    // Calls f(corner) for every triangle around the vertex of corner c, ghosts included.
    template <class F>
    static void Around(const Delaunay& d, uint32_t c, F f) {
        uint32_t at = c;
        do {
            f(at);
            const uint32_t across = d.tris_[at / 3].nb[Next(at % 3)];
            at = 3 * (across / 3) + Next(across % 3);
        } while (at != c);
    }
    // Whether the side x-y may come within w of the segment a-b: it is not beyond w of the
    // segment's box, nor wholly beyond w on one side of either line.
    static bool Near(const double* a, const double* b, const double* x, const double* y, double w) {
        for (int i = 0; i < 2; ++i)
            if (std::min(x[i], y[i]) > std::max(a[i], b[i]) + w || std::max(x[i], y[i]) < std::min(a[i], b[i]) - w)
                return false;
        const auto beyond = [w](const double* p, const double* q, const double* r, const double* s) {
            const double dx = q[0] - p[0], dy = q[1] - p[1], l = std::sqrt(dx * dx + dy * dy);
            if (!(l > 0)) return false;
            const double dr = (dx * (r[1] - p[1]) - dy * (r[0] - p[0])) / l;
            const double ds = (dx * (s[1] - p[1]) - dy * (s[0] - p[0])) / l;
            return (dr > w && ds > w) || (dr < -w && ds < -w);
        };
        return !beyond(a, b, x, y) && !beyond(x, y, a, b);
    }
    // The neighbours of the point numbered v (sweep numbers), the walk to it starting at
    // triangle `hint`, which becomes one of the triangles around it.
    static void Neighbours(Delaunay& d, uint32_t v, uint32_t& hint, std::vector<uint32_t>& out) {
        out.clear();
        const uint32_t l = Local(d, v);
        if (l == kNone || l >= d.Vertices()) return;
        const uint32_t c = Corner(d, l, hint);
        if (c == kNone) return;
        hint = c / 3;
        Around(d, c, [&](uint32_t at) {
            const uint32_t a = d.tris_[at / 3].v[Next(at % 3)];
            if (a != kGhost) out.push_back(d.global_[a]);
        });
    }
    // DelaunayMesh::EdgesNear: the triangles around a, then every triangle across a side
    // near the segment (they are all met: the triangles within w of the segment are joined
    // through such sides); seen[t] == epoch marks those met.
    static void EdgesNear(Delaunay& d, uint32_t a, uint32_t b, double w, uint32_t& hint, std::vector<uint32_t>& seen,
                          uint32_t epoch, std::vector<std::pair<uint32_t, uint32_t>>& out) {
        out.clear();
        const uint32_t la = Local(d, a), lb = Local(d, b);
        if (la == kNone || lb == kNone || la >= d.Vertices() || lb >= d.Vertices()) return;
        const uint32_t c = Corner(d, la, hint);
        if (c == kNone) return;
        if (seen.size() < d.tris_.size()) seen.resize(d.tris_.size(), 0);
        std::vector<uint32_t>& stack = d.stack_;
        stack.clear();
        Around(d, c, [&](uint32_t at) {
            if (d.IsGhost(at / 3)) return;
            seen[at / 3] = epoch;
            stack.push_back(at / 3);
        });
        const double *pa = d.P(la), *pb = d.P(lb);
        while (!stack.empty()) {
            const uint32_t t = stack.back();
            stack.pop_back();
            hint = t;
            const Tri& T = d.tris_[t];
            for (uint32_t k = 0; k < 3; ++k) {
                const uint32_t x = T.v[Next(k)], y = T.v[Prev(k)];
                if (!Near(pa, pb, d.P(x), d.P(y), w)) continue;
                const uint32_t gx = d.global_[x], gy = d.global_[y];
                out.emplace_back(std::max(gx, gy), std::min(gx, gy));
                const uint32_t u = T.nb[k] / 3;
                if (d.IsGhost(u) || seen[u] == epoch) continue;
                seen[u] = epoch;
                stack.push_back(u);
            }
        }
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }
};

}  // namespace

uint32_t DelaunayMesh::Triangles() const { return impl_->Triangles(); }

void DelaunayMesh::Neighbours(uint32_t v, std::vector<uint32_t>& out) { MeshQuery::Neighbours(*impl_, v, hint_, out); }

void DelaunayMesh::EdgesNear(uint32_t a, uint32_t b, double width, std::vector<std::pair<uint32_t, uint32_t>>& out) {
    if (++seenEpoch_ == 0) {  // the marks have wrapped round
        seen_.assign(seen_.size(), 0);
        seenEpoch_ = 1;
    }
    MeshQuery::EdgesNear(*impl_, a, b, width, hint_, seen_, seenEpoch_, out);
}
