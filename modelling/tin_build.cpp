// The TIN builder: an incremental sweep over points in (y, x) order. Each new point is
// joined to the hull vertices it sees, then the edges opposite it are swapped by the
// circumcircle criterion (division-free comparison of circumcentres), with one fixed rule
// for axis-aligned rectangles.
//
// While building, each point's run of lower neighbours is held as a [begin, end) window
// into one growing buffer: a swap only removes the first or the last entry of an older run
// (a window edge moves) and adds one entry to the run of the point being inserted. The runs
// are packed into TinAdjacency at the end; the result is the same as keeping them packed
// throughout. Entries dropped from the end of the newest run are given back at once (that
// run ends the buffer); the others are squeezed out in place when the gaps grow large.
//
// On a regular lattice the sweep does quadratic work per row: the first point of a row sees
// the whole row below (its fan takes every point of that row), and each later point of the
// row takes over the part of the fan to its right by swaps, one per lattice column. Each of
// those intermediate triangulations is the only Delaunay one of the points inserted so far,
// so the swaps are what the sweep order prescribes; the buffer handling above keeps them
// free of allocation. BuildTinArrays therefore builds with the Delaunay builder
// (tin_delaunay.cpp), which gives the same TIN in O(n log n) and leaves to the sweep the
// inputs whose TIN depends on the sweep order.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/hst.h"
#include "ormesa/import.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/points.h"
#include "ormesa/surface.h"
#include "ormesa/tin.h"
#include "ormesa/tin_delaunay.h"

int LastTinWasPartial = 0;

namespace {

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class SweepBuilder {
public:
    SweepBuilder(const double* points, uint32_t n, bool leanLeft, const TinBuildHooks& hooks)
        : p_(points), n_(n), leanLeft_(leanLeft), hooks_(hooks), begin_(n), end_(n) {}

    TinBuildResult Run(TinArrays& out);

private:
    double X(uint32_t v) const { return p_[3 * static_cast<size_t>(v)]; }
    double Y(uint32_t v) const { return p_[3 * static_cast<size_t>(v) + 1]; }
    const double* P(uint32_t v) const { return p_ + 3 * static_cast<size_t>(v); }
    uint32_t First(uint32_t v) const { return buf_[begin_[v]]; }
    uint32_t Last(uint32_t v) const { return buf_[end_[v] - 1]; }
    uint32_t Length(uint32_t v) const { return end_[v] - begin_[v]; }
    void Edge(uint32_t a, uint32_t b) const {
        if (hooks_.edge) hooks_.edge(hooks_.context, P(a), P(b));
    }
    // cross(P[u] - P[i], P[v] - P[i])
    double Cross(uint32_t i, uint32_t u, uint32_t v) const {
        const double ux = X(u) - X(i), uy = Y(u) - Y(i);
        const double vx = X(v) - X(i), vy = Y(v) - Y(i);
        return ux * vy - uy * vx;
    }
    // Appends run_ as the run of i. The newest run (of i - 1) ends the buffer, so the
    // space of entries swapped off its end is taken back first.
    void StoreRun(uint32_t i) {
        if (i > 0) buf_.resize(end_[i - 1]);
        if (buf_.size() + run_.size() > 2 * static_cast<size_t>(edges_) + 4 * static_cast<size_t>(n_))
            Compact(i);
        begin_[i] = static_cast<uint32_t>(buf_.size());
        buf_.insert(buf_.end(), run_.begin(), run_.end());
        end_[i] = static_cast<uint32_t>(buf_.size());
    }
    // Drops the space of removed entries: runs 0 to last - 1 are moved down in place (each
    // run lies after the runs of lower points, so nothing is overwritten before it is moved).
    void Compact(uint32_t last) {
        uint32_t at = 0;
        for (uint32_t v = 0; v < last; ++v) {
            const uint32_t from = begin_[v], length = Length(v);
            if (from != at) std::copy(buf_.begin() + from, buf_.begin() + from + length, buf_.begin() + at);
            begin_[v] = at;
            end_[v] = at + length;
            at += length;
        }
        buf_.resize(at);
    }
    uint32_t StartFan();
    void Insert(uint32_t i);
    bool ShouldSwap(uint32_t i, uint32_t a, uint32_t b, uint32_t c) const;
    void SwapPass(uint32_t i);
    bool Pack(uint32_t inserted, TinArrays& out) const;

    const double* p_;
    uint32_t n_;
    bool leanLeft_;
    const TinBuildHooks& hooks_;
    std::vector<uint32_t> begin_, end_;  // run windows into buf_
    std::vector<uint32_t> buf_;
    std::vector<uint32_t> run_;          // run of the point being inserted
    std::vector<uint32_t> done_;         // swap pass: the part of the run already passed
    long edges_ = 0;
};

// Chain of the leading collinear points and the fan of the first point off their line.
// Returns k (the fan point), or n when every point lies on one line.
uint32_t SweepBuilder::StartFan() {
    const double dx = X(1) - X(0), dy = Y(1) - Y(0);
    const uint32_t k = SweepFanPoint(p_, n_);
    if (k == n_) return k;
    begin_[0] = end_[0] = 0;
    for (uint32_t j = 1; j < k; ++j) {
        run_.assign(1, j - 1);
        StoreRun(j);
        Edge(j - 1, j);
    }
    const bool left = dx * (Y(k) - Y(0)) - dy * (X(k) - X(0)) > 0;
    run_.clear();
    for (uint32_t j = 0; j < k; ++j) run_.push_back(left ? j : k - 1 - j);
    StoreRun(k);
    for (uint32_t j = 0; j < k; ++j) Edge(j, k);
    edges_ = 2 * static_cast<long>(k) - 1;
    return k;
}

void SweepBuilder::Insert(uint32_t i) {
    run_.clear();
    // Walk one way along the hull (gathered clockwise, reversed below).
    uint32_t u = i - 1;
    uint32_t v = First(u);
    while (Cross(i, u, v) < 0) {
        run_.push_back(v);
        if (v == 0) break;
        u = v;
        v = First(v);
    }
    std::reverse(run_.begin(), run_.end());
    run_.push_back(i - 1);
    // Walk the other way.
    u = i - 1;
    v = Last(u);
    while (Cross(i, u, v) > 0) {
        run_.push_back(v);
        if (v == 0) break;
        u = v;
        v = Last(v);
    }
    for (uint32_t w : run_) Edge(w, i);
    SwapPass(i);
    StoreRun(i);
    edges_ += static_cast<long>(run_.size());
}

bool SweepBuilder::ShouldSwap(uint32_t i, uint32_t a, uint32_t b, uint32_t c) const {
    if (a > b && SameBits(X(a), X(c)) && SameBits(X(b), X(i)) && SameBits(Y(a), Y(i)) &&
        SameBits(Y(b), Y(c)))
        return !leanLeft_;  // axis-aligned rectangle with i at its upper right corner
    const double ax = X(a) - X(i), ay = Y(a) - Y(i);
    const double bx = X(b) - X(i), by = Y(b) - Y(i);
    const double cx = X(c) - X(i), cy = Y(c) - Y(i);
    const double s1 = ax * cy - ay * cx;  // cross(A, C)
    const double s2 = cx * by - cy * bx;  // cross(C, B)
    if (!(s1 > 0 && s2 > 0)) return false;
    const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
    const double l = (c2 * by - cy * b2) * s1 - (cy * a2 - ay * c2) * s2;
    const double r = (b2 * cx - bx * c2) * s1 - (ax * c2 - a2 * cx) * s2;
    return l * cy < r * cx;
}

// The run is walked as a gap buffer: done_ holds the entries before the position examined,
// in order, and run_ the entries from it on, last entry first, so that the entry put in
// by a swap (and the step back after it) costs O(1) however long the run is.
void SweepBuilder::SwapPass(uint32_t i) {
    if (run_.size() < 2) return;
    std::reverse(run_.begin(), run_.end());
    done_.assign(1, run_.back());
    run_.pop_back();
    while (!run_.empty()) {
        const uint32_t a = done_.back(), b = run_.back();
        uint32_t c = kNoVertex;
        if (a < b) {
            if (Length(b) >= 2 && First(b) == a) c = buf_[begin_[b] + 1];
        } else if (Length(a) >= 2 && Last(a) == b) {
            c = buf_[end_[a] - 2];
        }
        if (c == kNoVertex || !ShouldSwap(i, a, b, c)) {
            done_.push_back(b);
            run_.pop_back();
            continue;
        }
        if (a < b) ++begin_[b];
        else --end_[a];
        run_.push_back(c);  // ..., a, c, b, ...; the pair (a, c) comes next
        Edge(a, b);
        Edge(c, i);
        --edges_;  // the run of i grew by one, the removed edge is gone
    }
    run_.swap(done_);
}

bool SweepBuilder::Pack(uint32_t inserted, TinArrays& out) const {
    size_t total = 0;
    for (uint32_t i = 0; i <= inserted; ++i) total += Length(i);
    const size_t capacity = total > 3 * static_cast<size_t>(n_) ? total : 3 * static_cast<size_t>(n_);
    if (!AllocateTinArrays(n_, capacity, out)) return false;
    uint32_t at = 0;
    for (uint32_t i = 0; i < n_; ++i) {
        if (i <= inserted) {
            std::memcpy(out.neighbours + at, buf_.data() + begin_[i], Length(i) * sizeof(uint32_t));
            at += Length(i);
        }
        out.runEnds[i] = at;
    }
    const uint32_t lastEnd = out.runEnds[inserted];
    out.triangleCount = lastEnd - inserted;
    return true;
}

TinBuildResult SweepBuilder::Run(TinArrays& out) {
    out = TinArrays{};
    if (n_ < 3) return TIN_TOO_FEW;
    try {
        buf_.reserve(4 * static_cast<size_t>(n_));
        const uint32_t k = StartFan();
        if (k == n_) return TIN_COLLINEAR;
        uint32_t inserted = k;
        bool stopped = false;
        for (uint32_t i = k + 1; i < n_ && !stopped; ++i) {
            Insert(i);
            inserted = i;
            if (hooks_.afterInsert)
                stopped = hooks_.afterInsert(hooks_.context, edges_ - static_cast<long>(i));
        }
        if (!Pack(inserted, out)) return TIN_NO_MEMORY;
        return inserted + 1 == n_ ? TIN_COMPLETE : TIN_PARTIAL;
    } catch (const std::bad_alloc&) {
        return TIN_NO_MEMORY;
    }
}

// Host side of a build: progress, user break, debug drawing.
bool HostAfterInsert(void*, long triangles) {
    ProgressTick(triangles);
    return hst_usrbrk() != 0;
}

void HostEdge(void*, const double* from, const double* to) { hst_grdraw(from, to, 1, 0); }

void DiscardTin(SurfaceRecord* s) {
    std::free(s->TinNeighbours);
    std::free(s->TinRunEnds);
    std::free(s->Own);
    s->TinNeighbours = s->TinRunEnds = nullptr;
    s->Own = nullptr;
    s->TriangleCount = 0;
    s->Flags &= ~(SURF_HAS_OWN | SURF_TRIFLAGS_EDITED);
    ReleaseMinNeighbourTable();
}

void MarkTinStatsStale(SurfaceRecord* s) {
    if (!s->Stats) return;
    const float zero = 0;
    std::memcpy(reinterpret_cast<unsigned char*>(s->Stats) + 2 * sizeof(float), &zero, sizeof zero);
}

}  // namespace

bool AllocateTinArrays(uint32_t n, size_t words, TinArrays& out) {
    out.runEnds = static_cast<uint32_t*>(std::calloc(n, sizeof(uint32_t)));
    out.neighbours = static_cast<uint32_t*>(std::calloc(words, sizeof(uint32_t)));
    if (out.runEnds && out.neighbours) return true;
    std::free(out.runEnds);
    std::free(out.neighbours);
    out = TinArrays{};
    return false;
}

uint32_t SweepFanPoint(const double* p, uint32_t n) {
    const double dx = p[3] - p[0], dy = p[4] - p[1];
    uint32_t k = 2;
    while (k < n && (p[3 * static_cast<size_t>(k)] - p[0]) * dy == (p[3 * static_cast<size_t>(k) + 1] - p[1]) * dx) ++k;
    return k;
}

TinBuildResult SweepTinArrays(const double* points, uint32_t n, bool leanLeft, const TinBuildHooks& hooks,
                              TinArrays& out) {
    SweepBuilder builder(points, n, leanLeft, hooks);
    return builder.Run(out);
}

// Both builders give the same TIN; the Delaunay builder is the faster on every input. The
// debug drawing shows the sweep's own edges, so it takes the sweep.
TinBuildResult BuildTinArrays(const double* points, uint32_t n, bool leanLeft,
                              const TinBuildHooks& hooks, TinArrays& out) {
    if (hooks.edge) return SweepTinArrays(points, n, leanLeft, hooks, out);
    return DelaunayTinArrays(points, n, leanLeft, hooks, out);
}

namespace {

TinBuildResult DefaultTinArrays(void*, const double* points, uint32_t n, bool leanLeft, const TinBuildHooks& hooks,
                                TinArrays& out) {
    return BuildTinArrays(points, n, leanLeft, hooks, out);
}

}  // namespace

int BuildTinWith(TinArrayBuilder build, void* context, bool prepare) {
    SurfaceRecord* s = CurrentSurface;
    LastTinWasPartial = 0;
    if (verbose) {
        ProgressInterval = 100;
        ProgressCountdown = 1;
    }
    DiscardTin(s);
    if (s->PCount < 3 || !s->Points) {
        PrintMsg(s->Points ? 678 : 16);
        return TIN_TOO_FEW;
    }
    MarkTinStatsStale(s);
    if (prepare && PrepareTinPoints() != 0) return TIN_NO_MEMORY;
    const uint32_t n = s->PCount;
    if (n < 3) {  // duplicates can leave too few points
        PrintMsg(678);
        return TIN_TOO_FEW;
    }
    if (verbose) hst_grtext(FormatMsg(378).c_str());
    TinBuildHooks hooks;
    hooks.afterInsert = HostAfterInsert;
    if (debug) hooks.edge = HostEdge;
    TinArrays tin;
    const TinBuildResult result = build(context, s->Points, n, leanleft != 0, hooks, tin);
    switch (result) {
    case TIN_COLLINEAR:
        hst_prompt(FormatMsg(39).c_str());
        return result;
    case TIN_NO_MEMORY:
        PrintMsg(42, static_cast<long>(n));
        return result;
    case TIN_TOO_FEW:
        return result;
    case TIN_COMPLETE:
    case TIN_PARTIAL:
        break;
    }
    s->TinRunEnds = tin.runEnds;
    s->TinNeighbours = tin.neighbours;
    s->TriangleCount = tin.triangleCount;
    LastTinWasPartial = result == TIN_PARTIAL;
    if (verbose) {
        ProgressDone(static_cast<long>(s->TriangleCount));
        hst_grtext("");
        PrintMsg(44, static_cast<long>(s->TriangleCount), s->TriangleCount != 1 ? GetMsg(83) : "");
    }
    s->Flags |= SURF_MODIFIED;
    return result;
}

int BuildTin() { return BuildTinWith(DefaultTinArrays, nullptr, true); }
