// The points worker of the surface operations: an operator evaluated at A's points, at B's
// points that A did not reach, and at the crossings of both surfaces' breaklines.
//
// The operands are worked on as private copies that stand in their own records (so that
// elevation queries, which work on the current record, see the copies): each record is
// copied into itself at the start and its own contents put back at the end. When A and B
// are one record, it is copied and put back once.
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "host/hst.h"
#include "ormesa/break_tin.h"
#include "ormesa/breaks.h"
#include "ormesa/elevation.h"
#include "ormesa/grid.h"
#include "ormesa/import.h"
#include "ormesa/intersect.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/points.h"
#include "ormesa/surface.h"
#include "ormesa/surface_ops.h"
#include "ormesa/tin.h"

namespace {

constexpr int MsgNoValueRule = 337;
constexpr int MsgBreaklinesLost = 658;
constexpr int MsgCrossings = 81;
const double kNullValue = static_cast<double>(GridNull);

// A record's own contents, set aside while a deep copy of them stands in the record.
class StandIn {
public:
    StandIn() = default;
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;
    // The point count becomes the TIN point count for good; false when the copy failed.
    bool Begin(SurfaceRecord* record) {
        record->PointCount = record->PCount;
        saved_ = *record;
        if (!CopySurface(record, &saved_, saved_.Name)) {
            *record = saved_;
            return false;
        }
        record_ = record;
        ReleaseMinNeighbourTable();
        return true;
    }
    ~StandIn() {
        if (!record_) return;
        FreeSurfaceData(record_);
        *record_ = saved_;
        ReleaseMinNeighbourTable();
    }

private:
    SurfaceRecord* record_ = nullptr;
    SurfaceRecord saved_{};
};

template <class T>
void FreeArray(T** field) {
    std::free(*field);
    *field = nullptr;
}

void FreeBreaklines(SurfaceRecord* s) {
    FreeArray(&s->PointBreakCodes);
    FreeArray(&s->BreakVertices);
    FreeArray(&s->BreakStarts);
    s->Breaks = s->BreakVertexCount = 0;
}

void FreeTin(SurfaceRecord* s) {
    FreeArray(&s->TinRunEnds);
    FreeArray(&s->TinNeighbours);
    FreeArray(&s->Own);
    FreeArray(&s->Deriv);
    s->TriangleCount = 0;
    s->Flags &= ~(SURF_HAS_OWN | SURF_TRIFLAGS_EDITED);
}

bool GridStandsIn(const SurfaceRecord* s) {
    return s->Grid && (!s->TinRunEnds || (s->Flags & SURF_GRID_NO_TIN));
}

// The non-null grid nodes replace the points (row after row, so in sweep order); what
// referred to the old points goes.
bool GridToPoints(SurfaceRecord* s) {
    const int32_t nx = s->CCount[0], ny = s->CCount[1];
    std::vector<double> nodes;
    for (int32_t j = 0; j <= ny; ++j)
        for (int32_t i = 0; i <= nx; ++i) {
            const float z = s->Grid[static_cast<size_t>(j) * (nx + 1) + i];
            if (IsGridNull(z)) continue;
            nodes.insert(nodes.end(), {s->Gextents[0] + i * s->CSize[0], s->Gextents[1] + j * s->CSize[1], z});
        }
    double* points = static_cast<double*>(std::malloc((nodes.size() ? nodes.size() : 1) * sizeof(double)));
    if (!points) {
        ReportNoMemory();
        return false;
    }
    if (!nodes.empty()) std::memcpy(points, nodes.data(), nodes.size() * sizeof(double));
    FreeTin(s);
    FreeBreaklines(s);
    FreeArray(&s->OldIndexMap);
    std::free(s->Points);
    s->Points = points;
    s->PointCount = s->PCount = static_cast<uint32_t>(nodes.size() / 3);
    UpdateSurfaceExtents(s);
    return true;
}

bool BuildTinOf(SurfaceRecord* s) {
    CurrentSurface = s;
    BuildTin();
    return s->TinRunEnds != nullptr;
}

// Copies of A's breaklines and TIN into the result (one-value operations).
bool CopyStructure(SurfaceRecord* r, const SurfaceRecord* a) {
    auto dup = [](auto** target, const auto* source, size_t bytes) {
        if (!source || bytes == 0) return true;
        void* copy = std::malloc(bytes);
        if (!copy) return false;
        std::memcpy(copy, source, bytes);
        *target = static_cast<std::remove_reference_t<decltype(*target)>>(copy);
        return true;
    };
    if (a->Breaks && a->BreakVertices) {
        if (!dup(&r->PointBreakCodes, a->PointBreakCodes, (a->PCount >> 2) + 1) ||
            !dup(&r->BreakVertices, a->BreakVertices, a->BreakVertexCount * sizeof(uint32_t)) ||
            !dup(&r->BreakStarts, a->BreakStarts, a->Breaks * sizeof(uint32_t)))
            return false;
        r->Breaks = a->Breaks;
        r->BreakVertexCount = a->BreakVertexCount;
    }
    if (a->TinRunEnds && a->TinNeighbours && a->PCount) {
        if (!dup(&r->TinRunEnds, a->TinRunEnds, a->PCount * sizeof(uint32_t)) ||
            !dup(&r->TinNeighbours, a->TinNeighbours, a->TinRunEnds[a->PCount - 1] * sizeof(uint32_t)))
            return false;
        r->PCount = a->PCount;
        r->TriangleCount = a->TriangleCount;
    }
    return true;
}

// An elevation query on the current surface; `dorder` 0 for surfaces with a triangle grid.
bool QueryZ(const SurfaceRecord* s, double* q) {
    const int16_t order = dorder;
    if (s->Flags & SURF_HAS_TGRD) dorder = 0;
    const bool found = SurfaceZ(q);
    dorder = order;
    return found;
}

// The work of one call: the growing result points and the way they are made.
struct PointWork {
    int op, kind;
    bool oneValue;
    std::vector<double> points;  // x, y, z
    bool failed = false;         // operator error or user break
    bool appended = false;       // points beyond A's own were added

    // Runs the operator with a and b; appends (x, y, result) unless the result is null.
    // False after an operator error.
    bool Append(double x, double y, double a, double b) {
        double value[3] = {x, y, kNullValue};
        if (ApplyOpToValue(op, 1, value, a, b) != 0) {
            PrintMsg(MsgNoValueRule);
            return false;
        }
        if (value[2] != kNullValue) {
            points.insert(points.end(), {x, y, value[2]});
            appended = true;
        }
        return true;
    }
};

// Step over A's points. Fills `kept` with the new number of each A point (kNoPoint when
// dropped); returns whether a dropped point was a breakline vertex.
bool WorkOnAPoints(PointWork& w, const SurfaceRecord* a, SurfaceRecord* b, double constant,
                   std::vector<uint8_t>& seen, std::vector<uint32_t>& kept) {
    bool lostVertex = false;
    kept.assign(a->PCount, kNoPoint);
    for (uint32_t i = 0; i < a->PCount && !w.failed; ++i) {
        const double* p = a->Points + 3 * static_cast<size_t>(i);
        bool hasB = false;
        double bz = 0;
        if (b) {
            const int64_t k = FindPointIndex(b, p);
            if (k >= 0) {
                hasB = true;
                bz = b->Points[3 * k + 2];
                if (!seen.empty()) seen[k >> 3] |= static_cast<uint8_t>(1u << (k & 7));
            } else {
                double q[3] = {p[0], p[1], 0};
                hasB = QueryZ(b, q);
                bz = q[2];
            }
        } else if (w.oneValue) {
            hasB = true;
            bz = constant;
        }
        double value[3] = {p[0], p[1], kNullValue};
        if (OperatorRuns(w.kind, hasB, b != nullptr, w.oneValue) &&
            ApplyOpToValue(w.op, hasB, value, p[2], bz) != 0) {
            PrintMsg(MsgNoValueRule);
            w.failed = true;
        }
        if (value[2] == kNullValue) {
            if (a->PointBreakCodes && BreakCode(a->PointBreakCodes, i) != 0) lostVertex = true;
        } else {
            kept[i] = static_cast<uint32_t>(w.points.size() / 3);
            w.points.insert(w.points.end(), {p[0], p[1], value[2]});
        }
        if (hst_usrbrk()) w.failed = true;
        ProgressTick(static_cast<long>(i));
    }
    return lostVertex;
}

// The result's breaklines after points were dropped: renumbered, or discarded with a
// message when a vertex was lost.
void FixBreaklines(SurfaceRecord* r, const std::vector<uint32_t>& kept, bool lostVertex) {
    FreeTin(r);
    if (!r->Breaks) return;
    for (uint32_t k = 0; k < r->BreakVertexCount; ++k)
        if (r->BreakVertices[k] >= kept.size() || kept[r->BreakVertices[k]] == kNoPoint) lostVertex = true;
    if (lostVertex) {
        PrintMsg(MsgBreaklinesLost);
        FreeBreaklines(r);
        return;
    }
    for (uint32_t k = 0; k < r->BreakVertexCount; ++k) r->BreakVertices[k] = kept[r->BreakVertices[k]];
    if (!r->PointBreakCodes) return;
    std::vector<uint8_t> codes((kept.size() >> 2) + 1, 0);
    for (uint32_t i = 0; i < kept.size(); ++i)
        if (kept[i] != kNoPoint) SetBreakCode(codes.data(), kept[i], BreakCode(r->PointBreakCodes, i));
    std::memcpy(r->PointBreakCodes, codes.data(), codes.size());
}

// B's points that no A point coincided with, where A answers a query.
void AddUntouchedBPoints(PointWork& w, SurfaceRecord* a, const SurfaceRecord* b,
                         const std::vector<uint8_t>& seen) {
    if (!a->Breaks && !a->TinRunEnds && !a->Grid) return;
    CurrentSurface = a;
    for (uint32_t k = 0; k < b->PCount; ++k) {
        if (seen[k >> 3] & (1u << (k & 7))) continue;
        const double* p = b->Points + 3 * static_cast<size_t>(k);
        double q[3] = {p[0], p[1], 0};
        if (QueryZ(a, q) && !w.Append(p[0], p[1], q[2], p[2])) return;
        if (hst_usrbrk()) return;
    }
}

const double* Vertex(const SurfaceRecord* s, uint32_t v) { return s->Points + 3 * static_cast<size_t>(v); }

// The crossings of every segment of A's breaklines with every segment of B's.
void AddBreaklineCrossings(PointWork& w, SurfaceRecord* a, const SurfaceRecord* b) {
    CurrentSurface = a;
    ComputeCoordTolerance();
    PrintMsg(MsgCrossings);
    for (uint32_t la = 0; la < a->Breaks; ++la) {
        uint32_t first = 0, last = 0;
        BreakRange(a->BreakStarts, a->Breaks, a->BreakVertexCount, la, &first, &last);
        for (uint32_t sa = first; sa + 1 < last; ++sa) {
            const uint32_t ia = a->BreakVertices[sa], ja = a->BreakVertices[sa + 1];
            if (ia == ja || ia >= a->PCount || ja >= a->PCount) continue;
            const double *A0 = Vertex(a, ia), *A1 = Vertex(a, ja);
            const double dx = A1[0] - A0[0], dy = A1[1] - A0[1];
            for (uint32_t lb = 0; lb < b->Breaks; ++lb) {
                uint32_t bf = 0, bl = 0;
                BreakRange(b->BreakStarts, b->Breaks, b->BreakVertexCount, lb, &bf, &bl);
                for (uint32_t sb = bf; sb + 1 < bl; ++sb) {
                    const uint32_t ib = b->BreakVertices[sb], jb = b->BreakVertices[sb + 1];
                    if (ib == jb || ib >= b->PCount || jb >= b->PCount) continue;
                    double P[3] = {0, 0, 0}, Q[3] = {0, 0, 0}, zB = 0;
                    int code = 0;
                    IntersectSegments2D(-A0[1], -A0[0], dx, dy, dx * dx + dy * dy, P, &zB, Q, A0, A1,
                                        Vertex(b, ib), Vertex(b, jb), 0, &code);
                    if (code == 11 && !w.Append(P[0], P[1], P[2], zB)) return;
                }
            }
            if (hst_usrbrk()) return;
        }
        ProgressTick(static_cast<long>(la));
    }
}

void StoreResult(SurfaceRecord* r, const std::vector<double>& points) {
    const uint32_t n = static_cast<uint32_t>(points.size() / 3);
    r->Points = static_cast<double*>(std::malloc(points.size() * sizeof(double)));
    if (!r->Points) {
        ReportNoMemory();
        FreeSurfaceData(r);
        return;
    }
    std::memcpy(r->Points, points.data(), points.size() * sizeof(double));
    r->PointCount = r->PCount = n;
    for (int c = 0; c < 3; ++c) r->Pextents[c] = r->Pextents[c + 3] = points[c];
    for (uint32_t i = 1; i < n; ++i)
        for (int c = 0; c < 3; ++c) {
            const double v = points[3 * static_cast<size_t>(i) + c];
            if (v < r->Pextents[c]) r->Pextents[c] = v;
            if (v > r->Pextents[c + 3]) r->Pextents[c + 3] = v;
        }
}

}  // namespace

int64_t FindPointIndex(const SurfaceRecord* s, const double* point) {
    if (!s->Points) return -1;
    uint32_t low = 0, high = s->PCount;
    while (low < high) {
        const uint32_t mid = low + (high - low) / 2;
        if (s->Points[3 * static_cast<size_t>(mid) + 1] > point[1]) high = mid;
        else low = mid + 1;
    }
    uint32_t k = low;
    while (k > 0 && s->Points[3 * static_cast<size_t>(k - 1) + 1] == point[1]) --k;
    for (; k < low; ++k)
        if (s->Points[3 * static_cast<size_t>(k)] == point[0]) return k;
    return -1;
}

int ApplyOpToPoints(int op, SurfaceRecord* result, SurfaceRecord* a, SurfaceRecord* b, int kind,
                    int oneValue, double constant) {
    ReleaseMinNeighbourTable();
    if (!a || !result) return 0;
    if (kind == 1 || oneValue) b = nullptr;
    const bool gridA = GridStandsIn(a), gridB = b && GridStandsIn(b);
    StandIn standA, standB;
    if (!standA.Begin(a) || (b && b != a && !standB.Begin(b))) return 0;
    SurfaceQueryGuard guard;
    if (gridA && !GridToPoints(a)) return 0;
    if (gridB && ((b != a && !GridToPoints(b)) || !BuildTinOf(b))) return 0;
    if (b && a->Points && !a->TinRunEnds && (b->Points || b->Grid) && maxsop && !BuildTinOf(a)) return 0;
    drbase = 0;
    PointWork w{op, kind, oneValue != 0, {}};
    if (!b && !CopyStructure(result, a)) {
        ReportNoMemory();
        FreeSurfaceData(result);
        return 0;
    }
    if (b) {
        CurrentSurface = b;
        if (b->Points && !b->TinRunEnds && PrepareTinPoints() != 0) return 0;
    }
    std::vector<uint8_t> seen;
    if (b && b->Points && b->PCount && maxsop) seen.assign((b->PCount + 7) / 8 + 1, 0);
    ProgressInterval = 100;
    ProgressCountdown = 1;
    std::vector<uint32_t> kept;
    const bool lostVertex = a->Points ? WorkOnAPoints(w, a, b, constant, seen, kept) : false;
    ProgressDone(static_cast<long>(a->PCount));
    if (w.failed || (w.points.empty() && seen.empty())) {
        FreeSurfaceData(result);
        return 0;
    }
    if (w.points.size() / 3 < a->PCount) FixBreaklines(result, kept, lostVertex);
    if (!seen.empty()) AddUntouchedBPoints(w, a, b, seen);
    if (b && a->Breaks && b->Breaks) AddBreaklineCrossings(w, a, b);
    if (w.appended) FreeTin(result);
    if (w.points.empty()) {
        FreeSurfaceData(result);
        return 0;
    }
    StoreResult(result, w.points);
    return result->Points != nullptr;
}
