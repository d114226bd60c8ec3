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
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "ormesa/derivs.h"
#include "ormesa/elevation.h"
#include "ormesa/surface.h"
#include "ormesa/tin.h"

namespace {

constexpr double kThin = 1e-9;
constexpr uint32_t kMaxCells = 128;  // cells per triangle before it is tested on every query
constexpr double kCellsPerTriangle = 1;  // cells per triangle of the TIN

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
    std::vector<uint32_t> cellStart;  // nx * ny + 1 offsets into slots
    std::vector<uint32_t> slots;      // second-vertex slot of each listed triangle
    // The triangles tested on every query, with what the scan's skips read: the y of their
    // run's point and of its lowest neighbour.
    struct Everywhere {
        uint32_t slot, run;
        double y, lowestY;
    };
    std::vector<Everywhere> everywhere;
    std::vector<uint32_t> runOf;      // slot -> the point whose run holds it

    bool Fits(const SurfaceRecord* s) const {
        return owner == s && runEnds == s->TinRunEnds && neighbours == s->TinNeighbours && points == s->Points &&
               pointCount == s->PCount;
    }
    uint32_t Cell(double v, double origin, uint32_t count) const {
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

struct Box {
    double x0, y0, x1, y1;
};

Box TriangleBox(const SurfaceRecord* s, uint32_t i, uint32_t a, uint32_t b) {
    const double *p = Pt(s, i), *pa = Pt(s, a), *pb = Pt(s, b);
    return {std::min({p[0], pa[0], pb[0]}), std::min({p[1], pa[1], pb[1]}), std::max({p[0], pa[0], pb[0]}),
            std::max({p[1], pa[1], pb[1]})};
}

bool IsThin(const SurfaceRecord* s, uint32_t i, uint32_t a, uint32_t b, double side, double extent) {
    const double *p = Pt(s, i), *pa = Pt(s, a), *pb = Pt(s, b);
    const double area2 = (pa[0] - p[0]) * (pb[1] - p[1]) - (pa[1] - p[1]) * (pb[0] - p[0]);
    return !(std::fabs(area2) >= kThin * side * extent);
}

// Calls f(slot, first cell column, last column, first row, last row) for every triangle
// that goes into cells, and g(slot) for every triangle tested on every query.
template <class F, class G>
void ForEachPlacement(const SurfaceRecord* s, const TinLocator& L, F f, G g) {
    const TinView tin{s->TinRunEnds, s->TinNeighbours, s->PCount};
    const double extent = std::max(s->Pextents[3] - s->Pextents[0], s->Pextents[4] - s->Pextents[1]);
    for (uint32_t i = 1; i < s->PCount; ++i)
        for (uint32_t j = tin.RunBegin(i) + 1; j < tin.RunEnd(i); ++j) {
            const uint32_t a = tin.Entry(j - 1), b = tin.Entry(j);
            const Box box = TriangleBox(s, i, a, b);
            const double side = std::max(box.x1 - box.x0, box.y1 - box.y0), margin = side / 64;
            const uint32_t c0 = L.Cell(box.x0 - margin, L.x0, L.nx), c1 = L.Cell(box.x1 + margin, L.x0, L.nx);
            const uint32_t r0 = L.Cell(box.y0 - margin, L.y0, L.ny), r1 = L.Cell(box.y1 + margin, L.y0, L.ny);
            if (IsThin(s, i, a, b, side, extent) || static_cast<uint64_t>(c1 - c0 + 1) * (r1 - r0 + 1) > kMaxCells)
                g(j);
            else
                f(j, c0, c1, r0, r1);
        }
}

void Build(const SurfaceRecord* s, TinLocator& L) {
    const TinView tin{s->TinRunEnds, s->TinNeighbours, s->PCount};
    const double w = s->Pextents[3] - s->Pextents[0], h = s->Pextents[4] - s->Pextents[1];
    const double cells = std::max(1.0, s->TriangleCount * kCellsPerTriangle);
    const double size = std::sqrt(std::max(w * h, 1e-300) / cells);
    L.x0 = s->Pextents[0];
    L.y0 = s->Pextents[1];
    L.scale = 1 / std::max({size, w / cells, h / cells});
    L.nx = static_cast<uint32_t>(std::min(cells, std::max(1.0, std::ceil(w * L.scale))));
    L.ny = static_cast<uint32_t>(std::min(cells, std::max(1.0, std::ceil(h * L.scale))));
    L.runOf.assign(tin.EdgeCount(), 0);
    for (uint32_t i = 1; i < s->PCount; ++i)
        std::fill(L.runOf.begin() + tin.RunBegin(i), L.runOf.begin() + tin.RunEnd(i), i);
    L.cellStart.assign(static_cast<size_t>(L.nx) * L.ny + 1, 0);
    ForEachPlacement(
        s, L,
        [&](uint32_t, uint32_t c0, uint32_t c1, uint32_t r0, uint32_t r1) {
            for (uint32_t r = r0; r <= r1; ++r)
                for (uint32_t c = c0; c <= c1; ++c) ++L.cellStart[static_cast<size_t>(r) * L.nx + c + 1];
        },
        [&](uint32_t j) {
            const uint32_t k = L.runOf[j];
            uint32_t lowest = s->PCount - 1;
            for (uint32_t e = tin.RunBegin(k); e < tin.RunEnd(k); ++e) lowest = std::min(lowest, tin.Entry(e));
            L.everywhere.push_back({j, k, Pt(s, k)[1], Pt(s, lowest)[1]});
        });
    for (size_t c = 1; c < L.cellStart.size(); ++c) L.cellStart[c] += L.cellStart[c - 1];
    L.slots.resize(L.cellStart.back());
    std::vector<uint32_t> fill(L.cellStart.begin(), L.cellStart.end() - 1);
    ForEachPlacement(
        s, L,
        [&](uint32_t j, uint32_t c0, uint32_t c1, uint32_t r0, uint32_t r1) {
            for (uint32_t r = r0; r <= r1; ++r)
                for (uint32_t c = c0; c <= c1; ++c) L.slots[fill[static_cast<size_t>(r) * L.nx + c]++] = j;
        },
        [](uint32_t) {});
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

}  // namespace

void ReleaseTinLocators() {
    for (TinLocator& L : Locators) L = TinLocator{};
}

int LocateTinTriangle(const double* q, const uint32_t* lowest, uint32_t* run, uint32_t* slot) {
    const SurfaceRecord* s = CurrentSurface;
    const TinLocator* L = LocatorFor(s);
    if (!L) return -1;
    uint32_t bestRun = kNoVertex, bestSlot = 0;
    const uint32_t last = s->PCount - 1;
    // Both lists run in scan order of the runs (ascending slots): once a triangle is found,
    // the slots past the end of its run come later in the scan and cannot win. The lowest
    // neighbour's y is that of the skip table, which is built from the same runs.
    auto scan = [&](const uint32_t* e, const uint32_t* end) {
        for (; e != end; ++e) {
            const uint32_t j = *e;
            if (bestRun != kNoVertex && j >= s->TinRunEnds[bestRun]) return;
            const uint32_t k = L->runOf[j];
            if (k > bestRun || (k == bestRun && j < bestSlot)) continue;
            if (k < last && Pt(s, k)[1] < q[1]) continue;  // before the scan's first point
            if (!PointInTriangle(k, j, q)) continue;
            if (lowest && Pt(s, lowest[k])[1] > q[1]) continue;  // a point the scan skips
            bestRun = k;
            bestSlot = j;
        }
    };
    const size_t cell = static_cast<size_t>(L->Cell(q[1], L->y0, L->ny)) * L->nx + L->Cell(q[0], L->x0, L->nx);
    const uint32_t *first = L->slots.data() + L->cellStart[cell], *end = L->slots.data() + L->cellStart[cell + 1];
    scan(first, end);
    for (const TinLocator::Everywhere& w : L->everywhere) {
        if (bestRun != kNoVertex && w.slot >= s->TinRunEnds[bestRun]) break;
        if (w.run > bestRun || (w.run == bestRun && w.slot < bestSlot)) continue;
        if ((w.run < last && w.y < q[1]) || (lowest && w.lowestY > q[1])) continue;
        if (!PointInTriangle(w.run, w.slot, q)) continue;
        bestRun = w.run;
        bestSlot = w.slot;
    }
    if (bestRun == kNoVertex) return 0;
    PointInTriangle(bestRun, bestSlot, q);  // leaves the hit state of the winner
    if (run) *run = bestRun;
    if (slot) *slot = bestSlot;
    return 1;
}
