// Sampling section segments through surfaces: arcs replaced by chords, chords split at the
// breakline crossings of the surfaces, and the sub-chords sampled at the sampling step,
// with the pending point left at the end for the next segment.
#include <algorithm>
#include <initializer_list>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "ormesa/breaks.h"
#include "ormesa/dialogs.h"
#include "ormesa/elevation.h"
#include "ormesa/grid.h"
#include "ormesa/idw.h"
#include "ormesa/intersect.h"
#include "ormesa/options.h"
#include "ormesa/points.h"
#include "ormesa/sections_cut.h"
#include "ormesa/sections_points.h"
#include "ormesa/surface_ops.h"
#include "ormesa/tin.h"

double SampleStep = 0;

namespace {

// Most chords an arc is cut into (the halving stops there whatever the step).
constexpr size_t MaxArcChords = size_t{1} << 16;
// Tries of a search per sub-step: tenths of it.
constexpr int TriesPerStep = 10;

// Makes the reference's table the active one for a query on its surface.
void InstallTable(const SurfaceRef* ref) {
    if (MinNeighbourTable.table && MinNeighbourTable.table != ref->neighbourTable) ReleaseMinNeighbourTable();
    const SurfaceRecord* s = ref->surface;
    MinNeighbourTable = ref->neighbourTable ? MinNeighbourState{ref->neighbourTable, s, s->TinRunEnds, s->PCount}
                                            : MinNeighbourState{};
}

// Takes the active table back into the reference (a query may have rebuilt it) and clears it.
void TakeTableBack(SurfaceRef* ref) {
    if (MinNeighbourTable.owner == ref->surface) ref->neighbourTable = MinNeighbourTable.table;
    MinNeighbourTable = MinNeighbourState{};
}

// The samples of both surfaces at one plan position.
struct Probe {
    double q1[3];
    double q2[3];
};

bool ProbeAt(SurfaceRef* r1, SurfaceRef* r2, double x, double y, Probe& p) {
    p.q1[0] = p.q2[0] = x;
    p.q1[1] = p.q2[1] = y;
    p.q1[2] = p.q2[2] = 0;
    return QueryReference(r1, p.q1) && (!r2 || QueryReference(r2, p.q2));
}

int Keep(SurfaceRef* r1, SurfaceRef* r2, const Probe& p) {
    if (AppendPoint(p.q1, &r1->points, &r1->count, &r1->capacity)) return 1;
    return r2 && AppendPoint(p.q2, &r2->points, &r2->count, &r2->capacity) ? 1 : 0;
}

void SetPending(SurfaceRef* r1, SurfaceRef* r2, const Probe& p) {
    std::memcpy(r1->last, p.q1, sizeof r1->last);
    if (r2) std::memcpy(r2->last, p.q2, sizeof r2->last);
}

void ClearPending(SurfaceRef* ref) {
    if (ref) ref->last[1] = GridNull;
}

bool Usable(const SurfaceRef* r1, const SurfaceRef* r2) { return r1 && r1->surface && (!r2 || r2->surface); }

// Breakline crossings of the chord from both surfaces, appended to `found`.
void SurfaceCrossings(SurfaceRef* ref, const double* p1, const double* p2, std::vector<double>& found, bool& failed) {
    if (!ref || !ref->surface->Breaks || !ref->surface->PointBreakCodes) return;
    CurrentSurface = ref->surface;
    InstallTable(ref);
    double* points = nullptr;
    uint32_t count = 0;
    failed = failed || BreaklineCrossings(p1, p2, &points, &count) != 0;
    TakeTableBack(ref);
    found.insert(found.end(), points, points + 3 * static_cast<size_t>(count));
    std::free(points);
}

}  // namespace

int QueryReference(SurfaceRef* ref, double* point) {
    CurrentSurface = ref->surface;
    dorder = border = static_cast<int16_t>(ref->order);
    InstallTable(ref);
    const bool found = LowestSurfaceElev(point);
    TakeTableBack(ref);
    return found ? 1 : 0;
}

void BuildReferenceTable(SurfaceRef* ref) {
    const SurfaceQueryGuard kept;
    std::free(ref->neighbourTable);
    ref->neighbourTable = nullptr;
    if (MinNeighbourTable.table) ReleaseMinNeighbourTable();
    CurrentSurface = ref->surface;
    BuildMinNeighbourTable();
    TakeTableBack(ref);
}

int CutSegmentThroughSurfaces(double* start, const double* end, double step, double bulge, SurfaceRef* r1,
                              SurfaceRef* r2) {
    if (!Usable(r1, nullptr)) return 1;
    const double saved = SampleStep;
    SampleStep = step;
    start[2] = bulge;
    const int failed = CutArcByChords(start, end, bulge, r1, r2);
    SampleStep = saved;
    return failed;
}

int CutArcByChords(const double* start, const double* end, double bulge, SurfaceRef* r1, SurfaceRef* r2) {
    if (bulge == 0) return CutChordAtBreaklines(start, end, r1, r2);
    std::vector<double> chain, halved;
    try {
        chain = {start[0], start[1], 0, end[0], end[1], 0};
        for (double b = bulge;;) {
            // Every chord from P to Q is replaced by two through the arc's midpoint
            // P + h + b (h.y, -h.x), h = (Q - P) / 2.
            halved.assign(3, 0);
            std::copy_n(chain.begin(), 3, halved.begin());
            double half = 0;
            for (size_t k = 0; k + 3 < chain.size(); k += 3) {
                const double hx = (chain[k + 3] - chain[k]) / 2, hy = (chain[k + 4] - chain[k + 1]) / 2;
                half = std::hypot(hx, hy);
                halved.insert(halved.end(), {chain[k] + hx + b * hy, chain[k + 1] + hy - b * hx, 0});
                halved.insert(halved.end(), chain.begin() + static_cast<long>(k) + 3, chain.begin() + static_cast<long>(k) + 6);
            }
            chain.swap(halved);
            b = (std::sqrt(b * b + 1) - 1) / b;
            const size_t chords = chain.size() / 3 - 1;
            if ((half <= SampleStep && std::fabs(b) <= 0.25) || chords >= MaxArcChords) break;
        }
    } catch (const std::bad_alloc&) {
        NoMemoryAlert();
        return 1;
    }
    for (size_t k = 0; k + 3 < chain.size(); k += 3)
        if (CutChordAtBreaklines(&chain[k], &chain[k + 3], r1, r2)) return 1;
    return 0;
}

int CutChordAtBreaklines(const double* p1, const double* p2, SurfaceRef* r1, SurfaceRef* r2) {
    if (!Usable(r1, r2)) return 1;
    const SurfaceQueryGuard kept;
    std::vector<double> found;
    bool failed = false;
    try {
        SurfaceCrossings(r1, p1, p2, found, failed);
        SurfaceCrossings(r2, p1, p2, found, failed);
    } catch (const std::bad_alloc&) {
        NoMemoryAlert();
        return 1;
    }
    if (failed) return 1;
    const size_t count = found.size() / 3;
    if (count == 0) return SampleSubChord(p1, p2, r1, r2);
    // Ordered from p1 towards p2.
    const bool upwards = p1[1] < p2[1] || (p1[1] == p2[1] && p2[0] > p1[0]);
    if (count > 1) MergeSort(found.data(), count, 3 * sizeof(double), upwards ? ComparePointsYX : ComparePointsYXDesc);
    const double* first = found.data();
    const double* last = found.data() + 3 * (count - 1);
    if (!SameXY(first, p1) && SampleSubChord(p1, first, r1, r2)) return 1;
    for (size_t k = 0; k + 1 < count; ++k)
        if (SampleSubChord(first + 3 * k, first + 3 * (k + 1), r1, r2)) return 1;
    if (!SameXY(last, p2) && SampleSubChord(last, p2, r1, r2)) return 1;
    return 0;
}

int BreaklineCrossings(const double* p1, const double* p2, double** points, uint32_t* count) {
    *points = nullptr;
    *count = 0;
    const SurfaceRecord* s = CurrentSurface;
    const uint32_t n = s->PCount;
    const double dx = p2[0] - p1[0], dy = p2[1] - p1[1], l2 = dx * dx + dy * dy;
    if (!s->Points || !s->TinRunEnds || !s->TinNeighbours || !s->PointBreakCodes || n == 0 || l2 == 0) return 0;
    const TinView tin{s->TinRunEnds, s->TinNeighbours, n};
    auto at = [s](uint32_t i) { return s->Points + 3 * static_cast<size_t>(i); };
    // The band of the chord in the y order of the TIN points.
    const double ymin = std::fmin(p1[1], p2[1]), ymax = std::fmax(p1[1], p2[1]);
    uint32_t low = 0, high = n - 1;
    {
        uint32_t lo = 0, hi = n;  // first point with y > ymin
        while (lo < hi) {
            const uint32_t mid = lo + (hi - lo) / 2;
            if (at(mid)[1] <= ymin) lo = mid + 1;
            else hi = mid;
        }
        low = lo > 0 ? lo - 1 : 0;
        lo = low, hi = n;  // first point with y > ymax
        while (lo < hi) {
            const uint32_t mid = lo + (hi - lo) / 2;
            if (at(mid)[1] <= ymax) lo = mid + 1;
            else hi = mid;
        }
        high = lo < n ? lo : n - 1;
    }
    const uint32_t* table = MinNeighbourTable.owner == s ? MinNeighbourTable.table : nullptr;
    std::vector<double> found;
    auto add = [&](const double* q, bool skipEnds) {
        if (skipEnds && (SameXY(q, p1) || SameXY(q, p2))) return;
        found.insert(found.end(), {q[0], q[1], 0.0});
    };
    try {
        for (uint32_t i = low; i < n; ++i) {
            if (!BreakCode(s->PointBreakCodes, i) || (table && table[i] >= high)) continue;
            for (uint32_t k = tin.RunBegin(i); k < tin.RunEnd(i); ++k) {
                const uint32_t j = tin.Entry(k);
                if (!IsBreakSegment(i, j)) continue;
                double p[3] = {}, q[3] = {}, zB = 0;
                int code = 0;
                IntersectSegments2D(-p1[1], -p1[0], dx, dy, l2, p, &zB, q, p1, p2, at(j), at(i), 0, &code);
                if (code >= 9 && code <= 11) add(p, false);
                if (code == 5 || code == 6) {
                    add(p, true);
                    add(q, true);
                }
            }
        }
    } catch (const std::bad_alloc&) {
        NoMemoryAlert();
        return 1;
    }
    if (found.empty()) return 0;
    *points = static_cast<double*>(std::malloc(found.size() * sizeof(double)));
    if (!*points) {
        NoMemoryAlert();
        return 1;
    }
    std::memcpy(*points, found.data(), found.size() * sizeof(double));
    *count = static_cast<uint32_t>(found.size() / 3);
    return 0;
}

// Samples at P1 + k sub-steps for k = 0 .. n - 1 (n = L / SampleStep + 0.9, at least one
// position). Where a position lies off the surfaces the stretch is void: its edge is
// searched backwards by tenths of a sub-step, and the surface is looked for again by tenths
// forward within each further sub-step, never past P2. A sample found after a void is kept
// after the void's edge, so the profile resumes there. At the end the pending point is
// searched back from P2 (or is the edge of a void that reaches P2).
int SampleSubChord(const double* p1, const double* p2, SurfaceRef* r1, SurfaceRef* r2) {
    if (!Usable(r1, r2)) return 1;
    const SurfaceQueryGuard kept;
    const double dx = p2[0] - p1[0], dy = p2[1] - p1[1];
    const double length = std::hypot(dx, dy);
    const double ratio = SampleStep > 0 ? length / SampleStep + 0.9 : 0;
    const long n = ratio < 1 ? 0 : ratio >= 1e9 ? 1000000000L : static_cast<long>(ratio);
    const long slots = n > 0 ? n : 1;
    const double sx = dx / static_cast<double>(slots), sy = dy / static_cast<double>(slots);
    bool inside = false, any = false, haveEdge = false;
    Probe p{}, edge{};
    for (long k = 0; k < slots; ++k) {
        const double bx = p1[0] + static_cast<double>(k) * sx, by = p1[1] + static_cast<double>(k) * sy;
        int firstTry = 0;
        if (inside) {
            if (ProbeAt(r1, r2, bx, by, p)) {
                if (Keep(r1, r2, p)) return 1;
                continue;
            }
            inside = false;
            haveEdge = false;
            for (int j = 1; j < TriesPerStep && !haveEdge; ++j) {
                const double t = j / static_cast<double>(TriesPerStep);
                if (ProbeAt(r1, r2, bx - t * sx, by - t * sy, edge)) haveEdge = true;
            }
            firstTry = 1;
        }
        for (int j = firstTry; j < TriesPerStep; ++j) {
            const double t = j / static_cast<double>(TriesPerStep);
            if (!ProbeAt(r1, r2, bx + t * sx, by + t * sy, p)) continue;
            if ((haveEdge && Keep(r1, r2, edge)) || Keep(r1, r2, p)) return 1;
            haveEdge = false;
            inside = any = true;
            break;
        }
    }
    if (inside) return FindPendingPoint(p2, sx, sy, r1, r2);
    if (haveEdge) {
        SetPending(r1, r2, edge);
        return 0;
    }
    if (!any) return FindPendingPoint(p1, sx, sy, r1, r2);
    ClearPending(r1);
    ClearPending(r2);
    return 0;
}

int FindPendingPoint(const double* base, double stepX, double stepY, SurfaceRef* r1, SurfaceRef* r2) {
    if (!Usable(r1, r2)) return 1;
    const SurfaceQueryGuard kept;
    const int tries = stepX != 0 || stepY != 0 ? TriesPerStep : 1;
    Probe p{};
    for (int j = 0; j < tries; ++j) {
        const double t = j / static_cast<double>(TriesPerStep);
        if (!ProbeAt(r1, r2, base[0] - t * stepX, base[1] - t * stepY, p)) continue;
        SetPending(r1, r2, p);
        return 0;
    }
    for (SurfaceRef* ref : {r1, r2}) {
        if (!ref || ref->count == 0) continue;
        ref->last[0] = base[0];
        ref->last[1] = base[1];
        ref->last[2] = ref->points[3 * static_cast<size_t>(ref->count) - 1];
    }
    return 0;
}
