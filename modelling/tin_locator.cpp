// The bucket grid of a TIN that turns the triangle search of an elevation query into a
// look-up: each cell lists the triangles whose box, widened by a small margin, meets it.
//
// The search must give the triangle the scan of the y-sorted points gives: the first one,
// in scan order, that the floating-point point-in-triangle test accepts. A triangle that is
// not too thin (twice its area at least kThin times its larger box side times the larger
// side of the TIN) can only be accepted for queries within the margin of its box: outside
// it the query lies further from the triangle's edges than the rounding of the test can
// reach. Thinner triangles, and those whose box covers many cells, are tested on every
// query. Among the accepted candidates the one first in scan order wins.
//
// A query makes a few random reads in arrays of hundreds of megabytes, so the layout is
// chosen for them: each triangle is kept once, as one cache line holding what the test and
// the scan's skips read (its corners' plan positions and numbers, its run and slot), in
// scan order, with its corners' elevations in a second array read for the winner only. A
// cell is half a cache line holding its first triangles itself (the rest in an overflow
// list), in ascending order, so that the first one accepted is the cell's answer. The grid
// keeps the points as they were when it was built: a change of them releases it with the
// other caches of the surface (ReleaseMinNeighbourTable).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include "ormesa/derivs.h"
#include "ormesa/elevation.h"
#include "ormesa/surface.h"
#include "ormesa/tin.h"

namespace {

constexpr double kThin = 1e-9;
constexpr uint32_t kMaxCells = 128;  // cells per triangle before it is tested on every query
constexpr double kCellsPerTriangle = 1;  // cells per triangle of the TIN
constexpr uint32_t kNone = UINT32_MAX;

// An array of plain records, left unset. One of at least 2 MB starts on a 2 MB boundary
// and is advised to be backed by huge pages: a random read in it then seldom misses the
// TLB as well as the cache.
template <class T>
class LargeArray {
public:
    LargeArray() = default;
    explicit LargeArray(size_t n) : size_(n) {
        const size_t align = n * sizeof(T) >= kHuge ? kHuge : 64;
        const size_t bytes = std::max<size_t>(align, (n * sizeof(T) + align - 1) / align * align);
        data_.reset(static_cast<T*>(std::aligned_alloc(align, bytes)));
        if (!data_) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        if (align == kHuge) madvise(data_.get(), bytes, MADV_HUGEPAGE);
#endif
    }
    T& operator[](size_t k) { return data_.get()[k]; }
    const T& operator[](size_t k) const { return data_.get()[k]; }
    size_t size() const { return size_; }

private:
    static constexpr size_t kHuge = size_t(2) << 20;
    struct Free {
        void operator()(T* p) const { std::free(p); }
    };
    std::unique_ptr<T, Free> data_;
    size_t size_ = 0;
};

// One triangle (C, A, B) listed at point `run` = C, A and B being the entries slot - 1 and
// slot of its run: the plan positions of A, B and C and the point numbers of A and B.
struct alignas(64) Candidate {
    double a[2], b[2], c[2];
    uint32_t pa, pb, run, slot;
};
static_assert(sizeof(Candidate) == 64);

struct Heights {
    double a, b, c;
};

// A cell: its triangle count and, when they fit, the triangles themselves; otherwise the
// first kInline - 1 of them and, last, where the others start in the overflow list.
constexpr uint32_t kInline = 7;
struct alignas(32) Cell {
    uint32_t count;
    uint32_t entry[kInline];
};
static_assert(sizeof(Cell) == 32);

// A triangle tested on every query, with the y of its run's point (which never decreases
// in scan order).
struct Everywhere {
    uint32_t triangle, run;
    double top;
};

struct TinLocator {
    // The TIN it was built for.
    const SurfaceRecord* owner = nullptr;
    const uint32_t* runEnds = nullptr;
    const uint32_t* neighbours = nullptr;
    const double* points = nullptr;
    uint32_t pointCount = 0;
    uint32_t queries = 0;  // scans made on that TIN before the grid was built
    bool built = false;
    double x0 = 0, y0 = 0, scale = 0;  // cell = (coordinate - origin) * scale
    uint32_t nx = 0, ny = 0;
    LargeArray<Candidate> triangles;  // in scan order: runs ascending, each from its last slot
    LargeArray<Heights> heights;      // of the triangles' corners
    LargeArray<Cell> cells;           // nx * ny, row by row
    LargeArray<uint32_t> overflow;
    std::vector<Everywhere> everywhere;  // ascending

    bool Fits(const SurfaceRecord* s) const {
        return owner == s && runEnds == s->TinRunEnds && neighbours == s->TinNeighbours && points == s->Points &&
               pointCount == s->PCount;
    }
    uint32_t CellOf(double v, double origin, uint32_t count) const {
        const double t = (v - origin) * scale;
        if (!(t > 0)) return 0;
        return t >= count - 1 ? count - 1 : static_cast<uint32_t>(t);
    }
};

// Two TINs are kept, so that a query that alternates between two surfaces (extrapolation
// through the centroid TIN) keeps both grids.
TinLocator Locators[2];
uint32_t NextLocator = 0;

const double* Pt(const SurfaceRecord* s, uint32_t v) { return s->Points + 3 * static_cast<size_t>(v); }

void CollectTriangles(const SurfaceRecord* s, TinLocator& L) {
    const TinView tin{s->TinRunEnds, s->TinNeighbours, s->PCount};
    size_t count = 0;
    for (uint32_t i = 1; i < s->PCount; ++i) count += tin.RunLength(i) > 1 ? tin.RunLength(i) - 1 : 0;
    L.triangles = LargeArray<Candidate>(count);
    L.heights = LargeArray<Heights>(count);
    size_t t = 0;
    for (uint32_t i = 1; i < s->PCount; ++i)
        for (uint32_t j = tin.RunEnd(i) - 1; j > tin.RunBegin(i) && j < tin.RunEnd(i); --j, ++t) {
            const uint32_t a = tin.Entry(j - 1), b = tin.Entry(j);
            const double *pa = Pt(s, a), *pb = Pt(s, b), *pc = Pt(s, i);
            L.triangles[t] = {{pa[0], pa[1]}, {pb[0], pb[1]}, {pc[0], pc[1]}, a, b, i, j};
            L.heights[t] = {pa[2], pb[2], pc[2]};
        }
}

struct Box {
    double x0, y0, x1, y1;
};

Box TriangleBox(const Candidate& t) {
    return {std::min({t.a[0], t.b[0], t.c[0]}), std::min({t.a[1], t.b[1], t.c[1]}),
            std::max({t.a[0], t.b[0], t.c[0]}), std::max({t.a[1], t.b[1], t.c[1]})};
}

bool IsThin(const Candidate& t, double side, double extent) {
    const double area2 = (t.a[0] - t.c[0]) * (t.b[1] - t.c[1]) - (t.a[1] - t.c[1]) * (t.b[0] - t.c[0]);
    return !(std::fabs(area2) >= kThin * side * extent);
}

// Calls f(triangle, first cell column, last column, first row, last row) for every triangle
// that goes into cells, in ascending order, and g(triangle) for every triangle tested on
// every query.
template <class F, class G>
void ForEachPlacement(const SurfaceRecord* s, const TinLocator& L, F f, G g) {
    const double extent = std::max(s->Pextents[3] - s->Pextents[0], s->Pextents[4] - s->Pextents[1]);
    for (uint32_t t = 0; t < L.triangles.size(); ++t) {
        const Box box = TriangleBox(L.triangles[t]);
        const double side = std::max(box.x1 - box.x0, box.y1 - box.y0), margin = side / 64;
        const uint32_t c0 = L.CellOf(box.x0 - margin, L.x0, L.nx), c1 = L.CellOf(box.x1 + margin, L.x0, L.nx);
        const uint32_t r0 = L.CellOf(box.y0 - margin, L.y0, L.ny), r1 = L.CellOf(box.y1 + margin, L.y0, L.ny);
        if (IsThin(L.triangles[t], side, extent) || static_cast<uint64_t>(c1 - c0 + 1) * (r1 - r0 + 1) > kMaxCells)
            g(t);
        else
            f(t, c0, c1, r0, r1);
    }
}

// Lists every placed triangle in the cells its widened box meets.
void FillCells(const SurfaceRecord* s, TinLocator& L) {
    const size_t cellCount = static_cast<size_t>(L.nx) * L.ny;
    std::vector<uint32_t> counts(cellCount, 0);
    ForEachPlacement(
        s, L,
        [&](uint32_t, uint32_t c0, uint32_t c1, uint32_t r0, uint32_t r1) {
            for (uint32_t r = r0; r <= r1; ++r)
                for (uint32_t c = c0; c <= c1; ++c) ++counts[static_cast<size_t>(r) * L.nx + c];
        },
        [&](uint32_t t) {
            const Candidate& c = L.triangles[t];
            L.everywhere.push_back({t, c.run, c.c[1]});
        });
    L.cells = LargeArray<Cell>(cellCount);
    size_t spilled = 0;
    for (size_t k = 0; k < cellCount; ++k) {
        L.cells[k] = Cell{counts[k], {}};
        if (counts[k] <= kInline) continue;
        L.cells[k].entry[kInline - 1] = static_cast<uint32_t>(spilled);
        spilled += counts[k] - (kInline - 1);
    }
    L.overflow = LargeArray<uint32_t>(spilled);
    std::vector<uint32_t>& filled = counts;
    std::fill(filled.begin(), filled.end(), 0);
    ForEachPlacement(
        s, L,
        [&](uint32_t t, uint32_t c0, uint32_t c1, uint32_t r0, uint32_t r1) {
            for (uint32_t r = r0; r <= r1; ++r)
                for (uint32_t c = c0; c <= c1; ++c) {
                    const size_t k = static_cast<size_t>(r) * L.nx + c;
                    Cell& cell = L.cells[k];
                    const uint32_t at = filled[k]++;
                    if (cell.count <= kInline || at < kInline - 1) cell.entry[at] = t;
                    else L.overflow[cell.entry[kInline - 1] + at - (kInline - 1)] = t;
                }
        },
        [](uint32_t) {});
}

void Build(const SurfaceRecord* s, TinLocator& L) {
    CollectTriangles(s, L);
    const double w = s->Pextents[3] - s->Pextents[0], h = s->Pextents[4] - s->Pextents[1];
    const double cells = std::max(1.0, static_cast<double>(L.triangles.size()) * kCellsPerTriangle);
    const double size = std::sqrt(std::max(w * h, 1e-300) / cells);
    L.x0 = s->Pextents[0];
    L.y0 = s->Pextents[1];
    L.scale = 1 / std::max({size, w / cells, h / cells});
    L.nx = static_cast<uint32_t>(std::min(cells, std::max(1.0, std::ceil(w * L.scale))));
    L.ny = static_cast<uint32_t>(std::min(cells, std::max(1.0, std::ceil(h * L.scale))));
    FillCells(s, L);
    L.built = true;
}

// The locator of the current surface's TIN once enough queries were made on it to pay for
// its building (a few, or about the square root of the point count); null before that and
// when memory runs out.
TinLocator* LocatorFor(const SurfaceRecord* s) {
    for (TinLocator& L : Locators)
        if (L.Fits(s)) {
            if (L.built) return &L;
            if (++L.queries < 8 + static_cast<uint32_t>(std::sqrt(static_cast<double>(s->PCount)) / 4)) return nullptr;
            try {
                Build(s, L);
                return &L;
            } catch (const std::bad_alloc&) {
                L = TinLocator{};
                return nullptr;
            }
        }
    TinLocator& L = Locators[NextLocator];
    NextLocator = (NextLocator + 1) % 2;
    L = TinLocator{};
    L.owner = s;
    L.runEnds = s->TinRunEnds;
    L.neighbours = s->TinNeighbours;
    L.points = s->Points;
    L.pointCount = s->PCount;
    return nullptr;
}

// The first triangle of the cell of q that `holds` accepts, or kNone.
template <class Holds>
uint32_t FirstInCell(const TinLocator& L, const double* q, Holds holds) {
    const Cell& cell = L.cells[static_cast<size_t>(L.CellOf(q[1], L.y0, L.ny)) * L.nx + L.CellOf(q[0], L.x0, L.nx)];
    const uint32_t count = cell.count, inline_ = count <= kInline ? count : kInline - 1;
    // The cell's triangles and the elevations of the one that wins are read at once.
    for (uint32_t k = 0; k < inline_; ++k) {
        __builtin_prefetch(&L.triangles[cell.entry[k]]);
        __builtin_prefetch(&L.heights[cell.entry[k]]);
    }
    for (uint32_t k = 0; k < inline_; ++k)
        if (holds(cell.entry[k])) return cell.entry[k];
    for (uint32_t k = inline_; k < count; ++k) {
        const uint32_t t = L.overflow[cell.entry[kInline - 1] + k - inline_];
        if (holds(t)) return t;
    }
    return kNone;
}

// The first triangle tested everywhere that `holds` accepts before `best` in scan order,
// else `best`. Those whose run's point lies below q come before the scan's first point
// (but for the last point) and are passed over at once.
template <class Holds>
uint32_t FirstEverywhere(const TinLocator& L, double y, uint32_t last, uint32_t best, Holds holds) {
    const auto& list = L.everywhere;
    auto e = std::lower_bound(list.begin(), list.end(), y, [](const Everywhere& w, double v) { return w.top < v; });
    while (e != list.begin() && (e - 1)->run == last) --e;
    for (; e != list.end() && e->triangle < best; ++e)
        if (holds(e->triangle)) return e->triangle;
    return best;
}

}  // namespace

void ReleaseTinLocators() {
    for (TinLocator& L : Locators) L = TinLocator{};
}

int LocateTinTriangle(const double* q, const uint32_t* lowest, uint32_t* run, uint32_t* slot) {
    const SurfaceRecord* s = CurrentSurface;
    const TinLocator* L = LocatorFor(s);
    if (!L) return -1;
    const uint32_t last = s->PCount - 1;
    // The scan's skips, then its test. The lowest neighbour of a run lies no higher than any
    // entry of it, so it is read only for a query below both A and B.
    auto holds = [&](uint32_t t) {
        const Candidate& c = L->triangles[t];
        if (c.run < last && c.c[1] < q[1]) return false;  // before the scan's first point
        if (lowest && q[1] < std::min(c.a[1], c.b[1]) && Pt(s, lowest[c.run])[1] > q[1]) return false;
        return PointInTriangleAt(c.pa, c.pb, c.run, c.slot, c.a, c.b, c.c, q);
    };
    const uint32_t best = FirstEverywhere(*L, q[1], last, FirstInCell(*L, q, holds), holds);
    if (best == kNone) return 0;
    // The hit state is that of the last triangle accepted, the winner.
    const Heights& z = L->heights[best];
    TriangleHitState.za = z.a, TriangleHitState.zb = z.b, TriangleHitState.zc = z.c;
    if (run) *run = L->triangles[best].run;
    if (slot) *slot = L->triangles[best].slot;
    return 1;
}
