// Drape primitives: straight and arc segments put onto the current surface, point by point.
//
// DrapeSegment outputs the segment's start and then either the crossings with the TIN's
// edges (linear interpolation, or breakline edges only with step samples between them) or
// samples at the fixed step DrapeStep; DrapeSegmentStepped first halves an arc into chords.
// Output goes to the polyline writer or into the collected array DrapePoints.
#include "ormesa/drape.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "host/hst.h"
#include "ormesa/breaks.h"
#include "ormesa/drawmode.h"
#include "ormesa/elevation.h"
#include "ormesa/intersect.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/points.h"
#include "ormesa/polyline_out.h"
#include "ormesa/prompts.h"
#include "ormesa/surface.h"
#include "ormesa/tin.h"

double DrapeStep = 0.0;
double* DrapePoints = nullptr;
int32_t DrapeOnSurfaceOnly = 0;
ArcPointBufferState ArcPointBuffer;

ArcPointBufferState::~ArcPointBufferState() { std::free(points); }

namespace {

constexpr int64_t kFirstArcPoints = 257;
constexpr double kMaxSubArcBulge = 0.25;

// Where the points of one primitive go, and the state of the rule for points off the
// surface: the previous sample's state and the point held back from a run outside.
struct DrapeOutput {
    int collect;
    long* count;
    int keepOff;
    bool previousOn = false;
    bool holding = false;
    bool stopped = false;
    double held[3] = {};

    // Outputs p; false (and stopped) when the collected array cannot grow.
    bool Put(const double* p) {
        if (stopped) return false;
        if (!collect) {
            AddVertex(p);
            return true;
        }
        if (AppendDrapePoint(p, count) == 0) return true;
        stopped = true;
        return false;
    }
    // A sample point under the rule for points off the surface.
    void Sample(double* p) {
        const bool on = SurfaceZ(p);
        if (!on && !previousOn && !keepOff) {
            std::memcpy(held, p, sizeof held);
            holding = true;
        } else {
            if (holding) Put(held);
            holding = false;
            Put(p);
        }
        previousOn = on;
    }
    // The held point goes out when the surface has a value at `target`.
    void ReleaseBefore(bool targetOn) {
        if (holding && targetOn) {
            Put(held);
            holding = false;
        }
    }
    // The n - 1 equally spaced points strictly between from and to, n = plan length / step
    // + 0.9 (integer part).
    void Steps(const double* from, const double* to) {
        const double d[2] = {to[0] - from[0], to[1] - from[1]};
        const double pieces = DrapeStep > 0 ? std::sqrt(d[0] * d[0] + d[1] * d[1]) / DrapeStep + 0.9 : 0;
        if (!(pieces >= 2)) return;
        const double n = std::floor(pieces);
        for (double k = 1; k < n && !stopped; ++k) {
            double p[3] = {from[0] + k * d[0] / n, from[1] + k * d[1] / n, 0.0};
            Sample(p);
        }
    }
};

bool HasTin(const SurfaceRecord* s) { return s && s->TinRunEnds && s->TinNeighbours && s->Points; }

const double* TinPoint(const SurfaceRecord* s, uint32_t i) { return s->Points + 3 * static_cast<size_t>(i); }

// z of the edge a-b at the plan position of p (which lies on the edge).
double EdgeZ(const double* a, const double* b, const double* p) {
    const double dx = b[0] - a[0], dy = b[1] - a[1], l2 = dx * dx + dy * dy;
    if (l2 == 0) return a[2];
    const double t = ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / l2;
    return a[2] + t * (b[2] - a[2]);
}

// The crossing points of one segment, grown one point at a time; a point that cannot be
// added is dropped.
struct CrossingList {
    double* points = nullptr;
    size_t count = 0;
    ~CrossingList() { std::free(points); }
    void Add(double x, double y, double z) {
        void* grown = std::realloc(points, (count + 1) * 3 * sizeof(double));
        if (!grown) return;
        points = static_cast<double*>(grown);
        double* p = points + 3 * count++;
        p[0] = x;
        p[1] = y;
        p[2] = z;
    }
};

// The skip table, when it belongs to this TIN.
const uint32_t* PruneTable(const SurfaceRecord* s) {
    const MinNeighbourState& m = MinNeighbourTable;
    if (m.table && m.owner == s && m.runEnds == s->TinRunEnds && m.pointCount == s->PCount) return m.table;
    return nullptr;
}

// Band of candidate points: iLow the last point below ylo (0 when none), iHigh the first
// point at or above yhi (the last point when none).
void CandidateBand(const SurfaceRecord* s, double ylo, double yhi, uint32_t* iLow, uint32_t* iHigh) {
    uint32_t lo = 0, hi = s->PCount;  // first index with y >= ylo
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (TinPoint(s, mid)[1] < ylo) lo = mid + 1; else hi = mid;
    }
    *iLow = lo > 0 ? lo - 1 : 0;
    lo = 0;
    hi = s->PCount;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (TinPoint(s, mid)[1] < yhi) lo = mid + 1; else hi = mid;
    }
    *iHigh = lo < s->PCount ? lo : s->PCount - 1;
}

// Adds the meeting of the segment start-end with the edge a-b.
void AddEdgeMeeting(CrossingList& list, const double* start, const double* end, const double* a,
                    const double* b) {
    const double dx = end[0] - start[0], dy = end[1] - start[1];
    double P[3] = {}, Q[3] = {}, zB = 0;
    int code = 0;
    if (!IntersectSegments2D(-start[1], -start[0], dx, dy, dx * dx + dy * dy, P, &zB, Q, start, end, a, b, 0,
                             &code))
        return;
    if (code >= 7 && code <= 11) {
        // A crossing, or a TIN vertex lying inside the segment, which keeps its own z; an
        // edge through an end of the segment meets it there, and the ends are not crossings.
        if (!SameXY(P, start) && !SameXY(P, end)) list.Add(P[0], P[1], zB);
    } else if (code == 5 || code == 6) {
        for (const double* p : {static_cast<const double*>(P), static_cast<const double*>(Q)})
            if (!SameXY(p, start) && !SameXY(p, end)) list.Add(p[0], p[1], EdgeZ(a, b, p));
    }
}

// Every meeting of the segment with the (breakline) edges of the current surface's TIN, in
// order from start to end.
void CollectCrossings(CrossingList& list, const double* start, const double* end, int breaklinesOnly) {
    const SurfaceRecord* s = CurrentSurface;
    if (s->PCount < 2) return;
    uint32_t iLow = 0, iHigh = 0;
    CandidateBand(s, std::fmin(start[1], end[1]), std::fmax(start[1], end[1]), &iLow, &iHigh);
    const uint32_t* prune = PruneTable(s);
    const TinView tin{s->TinRunEnds, s->TinNeighbours, s->PCount};
    for (uint32_t i = iLow + 1; i < s->PCount; ++i) {
        if (breaklinesOnly && (!s->PointBreakCodes || BreakCode(s->PointBreakCodes, i) == 0)) continue;
        if (prune && prune[i] >= iHigh) continue;
        for (uint32_t k = tin.RunBegin(i); k < tin.RunEnd(i); ++k) {
            const uint32_t j = tin.Entry(k);
            if (breaklinesOnly && !IsBreakSegment(i, j)) continue;
            AddEdgeMeeting(list, start, end, TinPoint(s, i), TinPoint(s, j));
        }
    }
    if (list.count < 2) return;
    const bool ascending = end[1] > start[1] || (end[1] == start[1] && end[0] > start[0]);
    MergeSort(list.points, list.count, 3 * sizeof(double), ascending ? ComparePointsYX : ComparePointsYXDesc);
    // A vertex on the segment is met by each of its edges: keep it once.
    size_t kept = 1;
    for (size_t k = 1; k < list.count; ++k)
        if (!SameXY(list.points + 3 * k, list.points + 3 * (kept - 1)))
            std::memmove(list.points + 3 * kept++, list.points + 3 * k, 3 * sizeof(double));
    list.count = kept;
}

}  // namespace

int AppendDrapePoint(const double* point, long* count) {
    if (!count) return 1;
    void* grown = std::realloc(DrapePoints, static_cast<size_t>(*count + 1) * 3 * sizeof(double));
    if (!grown) {
        ReportNoMemory();
        return 1;
    }
    DrapePoints = static_cast<double*>(grown);
    std::memcpy(DrapePoints + 3 * *count, point, 3 * sizeof(double));
    ++*count;
    return 0;
}

int ComputeDrapeStep() {
    const SurfaceRecord* s = CurrentSurface;
    double automatic = 0;
    if (s->CSize[0] != 0.0) {
        automatic = s->CSize[0] / 2;
    } else {
        double width = s->Pextents[3] - s->Pextents[0], height = s->Pextents[4] - s->Pextents[1];
        if (window.mode == 1) {
            width = window.corner[2][0] - window.corner[0][0];
            height = window.corner[2][1] - window.corner[0][1];
        }
        if (!(width > 0) || !(height > 0)) {
            PrintMsg(148);
            return 1;
        }
        double cells = s->PCount * cellfac;
        if (cells < cellmin)
            cells = cellmin;
        else if (cells > cellmax)
            cells = cellmax;
        automatic = 0.5 * std::sqrt(width * height / cells);
    }
    return SetDrapeStep(automatic);
}

int SetDrapeStep(double automatic) {
    DrapeStep = automatic;
    if (drstep == 0.0) return 0;
    if (!(0.1 * automatic <= drstep)) {
        PrintMsg(149, RealToTextFixed(drstep));
        uint8_t yes = 0;
        if (GetYesNo(GetMsg(161), GetMsg(446), &yes) != 0 || !yes) return 1;
    }
    DrapeStep = drstep;
    return 0;
}

void DrapeSegment(const double* start, const double* end, int collect, long* count, int keepOff) {
    DrapeOutput out{collect, count, keepOff};
    double q[3] = {start[0], start[1], start[2]};
    const bool onStart = SurfaceZ(q);
    if ((!DrapeOnSurfaceOnly || onStart) && !out.Put(q)) return;
    const SurfaceRecord* s = CurrentSurface;
    if (LastZFromGrid == 0 && HasTin(s) && (s->Breaks != 0 || dorder == 0)) {
        DrapeSegmentAtCrossings(start, end, collect, count, keepOff, onStart, dorder != 0);
        return;
    }
    out.previousOn = onStart;
    out.Steps(start, end);
    double e[3] = {end[0], end[1], end[2]};
    out.ReleaseBefore(SurfaceZ(e));
}

void DrapeSegmentAtCrossings(const double* start, const double* end, int collect, long* count,
                             int keepOff, int startOnSurface, int breaklinesOnly) {
    CrossingList list;
    if (HasTin(CurrentSurface)) CollectCrossings(list, start, end, breaklinesOnly);
    DrapeOutput out{collect, count, keepOff};
    out.previousOn = startOnSurface != 0;
    const double* from = start;
    for (size_t k = 0; k <= list.count && !out.stopped; ++k) {
        const bool listed = k < list.count;
        const double* target = listed ? list.points + 3 * k : end;
        if (breaklinesOnly) out.Steps(from, target);
        double t[3] = {target[0], target[1], target[2]};
        const bool on = SurfaceZ(t);
        out.ReleaseBefore(on);
        if (!listed) break;
        from = target;
        if (!on) t[2] = target[2];
        out.Put(t);
    }
}

int DrapeSegmentStepped(const double* start, const double* end, double bulge, int collect,
                        long* count, int keepOff) {
    ArcPointBufferState& buffer = ArcPointBuffer;
    if (bulge == 0.0) {
        DrapeSegment(start, end, collect, count, keepOff);
        return 1;
    }
    if (buffer.capacity == 0) {
        buffer.points = static_cast<double*>(std::malloc(kFirstArcPoints * 3 * sizeof(double)));
        buffer.capacity = buffer.points ? kFirstArcPoints : -1;
        if (!buffer.points) PrintMsg(152);
    }
    if (buffer.capacity < 0) {
        DrapeSegment(start, end, collect, count, keepOff);
        return 1;
    }
    double* buf = buffer.points;
    std::memcpy(buf, start, 3 * sizeof(double));
    std::memcpy(buf + 3, end, 3 * sizeof(double));
    int64_t n = 1;
    double b = bulge, h[2] = {0, 0};
    bool go = true;
    for (;;) {
        if (buffer.capacity <= 2 * n) {
            void* grown = std::realloc(buffer.points, static_cast<size_t>(2 * n + 1) * 3 * sizeof(double));
            if (grown) {
                buffer.points = buf = static_cast<double*>(grown);
                buffer.capacity = 2 * n + 1;
            }
        }
        if (buffer.capacity > 2 * n) {
            for (int64_t i = n; i >= 1; --i) {
                const double* lo = buf + 3 * (i - 1);
                std::memcpy(buf + 6 * i, buf + 3 * i, 3 * sizeof(double));
                h[0] = (buf[3 * i] - lo[0]) / 2;
                h[1] = (buf[3 * i + 1] - lo[1]) / 2;
                double* mid = buf + 3 * (2 * i - 1);
                mid[0] = lo[0] + h[0] + b * h[1];
                mid[1] = lo[1] + h[1] - b * h[0];
                mid[2] = 0.0;
            }
            b = b / (std::sqrt(b * b + 1) + 1);  // (sqrt(b^2 + 1) - 1) / b without cancellation
            n *= 2;
        } else {
            h[0] = h[1] = 0;
            b = 0;
        }
        if (hst_usrbrk()) go = false;
        if (go && h[0] * h[0] + h[1] * h[1] > DrapeStep * DrapeStep) continue;
        if (std::fabs(b) > kMaxSubArcBulge) continue;
        break;
    }
    for (int64_t i = 1; i <= n; ++i) DrapeSegment(buf + 3 * (i - 1), buf + 3 * i, collect, count, keepOff);
    return go ? 1 : 0;
}
