// Overlapping breakline segments: segments of the current surface's breaklines that lie on
// one line (within BreakAccuracy) and overlap are found by a scan over the segments sorted
// by slope class; one segment of each pair is shortened, split or removed (its overlap code
// and cut points go into the segment table), and the breakline lists are rewritten so that
// every stretch is carried by one breakline only.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "ormesa/break_tin.h"
#include "ormesa/breaks.h"
#include "ormesa/points.h"
#include "ormesa/surface.h"

namespace {

// One breakline segment of the scan.
struct OverlapEntry {
    uint32_t Breakline;
    uint32_t Position;   // of the segment's first vertex in the vertex list
    double Slope;        // slope class: |dy / dx| clamped to 0 and 1000
    uint16_t Status;     // 0 until an overlap is found for the segment, then its code
    uint16_t Direction;  // 0 when dx and dy have the same sign (or one is 0), else 1
};

constexpr double kSteep = 1000, kFlat = 0.001;

const double* Vertex(const SurfaceRecord* s, uint32_t position) {
    return s->Points + 3 * static_cast<size_t>(s->BreakVertices[position]);
}

double SlopeClass(double dx, double dy) {
    if (std::fabs(dy) * 0.0001 >= std::fabs(dx)) return kSteep;
    const double m = std::fabs(dy / dx);
    return m >= kSteep ? kSteep : m <= kFlat ? 0 : m;
}

double Cross(const double* u, double vx, double vy) { return u[0] * vy - u[1] * vx; }

std::vector<OverlapEntry> CollectEntries(const SurfaceRecord* s) {
    std::vector<OverlapEntry> entries;
    for (uint32_t b = 0; b < s->Breaks; ++b) {
        uint32_t first, last;
        BreakRange(s->BreakStarts, s->Breaks, s->BreakVertexCount, b, &first, &last);
        for (uint32_t k = first; k + 1 < last; ++k) {
            const double* a = Vertex(s, k);
            const double* c = Vertex(s, k + 1);
            const double dx = c[0] - a[0], dy = c[1] - a[1];
            if (std::fabs(dx) < BreakAccuracy && std::fabs(dy) < BreakAccuracy) continue;
            const uint16_t direction = (dx >= 0 && dy >= 0) || (dx <= 0 && dy <= 0) ? 0 : 1;
            entries.push_back(OverlapEntry{b, k, SlopeClass(dx, dy), 0, direction});
        }
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const OverlapEntry& x, const OverlapEntry& y) { return x.Slope < y.Slope; });
    return entries;
}

// Records `code` for the segment of entry i with the cut points of J (point numbers c and
// d, J running from c to d). Returns the number of list edits, or -1 when memory runs out.
long RecordOverlap(const OverlapEntry& i, int code, bool nearerIsC, uint32_t c, uint32_t d) {
    SegmentRecord* rec = FindSegmentRecord(i.Breakline, i.Position);
    if (!rec) return 0;
    rec->Overlap = static_cast<uint16_t>(code);
    std::free(rec->Insertions);
    rec->Insertions = nullptr;
    rec->InsertionCount = 0;
    const uint32_t nearer = nearerIsC ? c : d, farther = nearerIsC ? d : c;
    bool ok = true;
    switch (code) {
    case 1:
        ok = AddInsertion(rec, nearer) && AddInsertion(rec, farther);
        return ok ? 2 : -1;
    case 2:
    case 8:
        ok = AddInsertion(rec, nearer);
        break;
    case 3:
    case 6:
        ok = AddInsertion(rec, farther);
        break;
    default:
        break;
    }
    return ok ? 1 : -1;
}

}  // namespace

int ClassifyOverlap(const double* A, const double* B, const double* d, const double* C,
                    const double* D, int* reverseI, int* reverseJ) {
    const int axis = std::fabs(d[0]) >= std::fabs(d[1]) ? 0 : 1;
    *reverseI = B[axis] < A[axis];
    *reverseJ = D[axis] < C[axis];
    double loI = std::min(A[axis], B[axis]), hiI = std::max(A[axis], B[axis]);
    double loJ = std::min(C[axis], D[axis]), hiJ = std::max(C[axis], D[axis]);
    if (*reverseI) {  // mirror, so that i runs towards larger values
        const double l = -hiI, h = -loI;
        loI = l, hiI = h;
        const double lj = -hiJ, hj = -loJ;
        loJ = lj, hiJ = hj;
    }
    if (loJ >= hiI) return 0;
    if (loJ == loI) return hiJ < hiI ? 6 : hiJ == hiI ? 5 : 7;
    if (loJ > loI) return hiJ < hiI ? 1 : hiJ == hiI ? 8 : 2;
    if (hiJ <= loI) return 0;
    return hiJ < hiI ? 3 : hiJ == hiI ? 9 : 4;
}

int FindBreakOverlaps(uint32_t* changes) {
    const SurfaceRecord* s = CurrentSurface;
    *changes = 0;
    long edits = 0;
    try {
        std::vector<OverlapEntry> entries = CollectEntries(s);
        for (size_t i = 0; i < entries.size(); ++i) {
            OverlapEntry& e = entries[i];
            if (e.Status != 0) continue;
            const double* A = Vertex(s, e.Position);
            const double* B = Vertex(s, e.Position + 1);
            const double d[2] = {B[0] - A[0], B[1] - A[1]};
            const double t = std::max(std::fabs(d[0]), std::fabs(d[1])) * BreakAccuracy;
            for (size_t j = i + 1; j < entries.size(); ++j) {
                const OverlapEntry& f = entries[j];
                if (f.Status != 0) continue;
                const double* C = Vertex(s, f.Position);
                const double* D = Vertex(s, f.Position + 1);
                if ((SameXY(A, C) && SameXY(B, D)) || (SameXY(A, D) && SameXY(B, C))) {
                    e.Status = 5;
                    if (SegmentRecord* rec = FindSegmentRecord(e.Breakline, e.Position)) rec->Overlap = 5;
                    ++edits;
                    break;
                }
                if (f.Direction != e.Direction) continue;
                if (std::fabs(Cross(d, D[0] - C[0], D[1] - C[1])) <= t) {
                    if (std::fabs(Cross(d, C[0] - A[0], C[1] - A[1])) > t) continue;
                    int reverseI = 0, reverseJ = 0;
                    const int code = ClassifyOverlap(A, B, d, C, D, &reverseI, &reverseJ);
                    if (code == 0) continue;  // a pair that does not overlap keeps i's status
                    e.Status = static_cast<uint16_t>(code);
                    const long n = RecordOverlap(e, code, reverseI == reverseJ, s->BreakVertices[f.Position],
                                                 s->BreakVertices[f.Position + 1]);
                    if (n < 0) return 1;
                    edits += n;
                } else if (f.Slope > kFlat && f.Slope < kSteep) {
                    break;  // sorted by slope: no later entry is parallel to i
                }
            }
        }
    } catch (const std::bad_alloc&) {
        return 1;
    }
    *changes = static_cast<uint32_t>(edits);
    return edits > 0 ? RebuildBreakLists(*changes) : 0;
}

int RebuildBreakLists(uint32_t changes) {
    const SurfaceRecord* s = CurrentSurface;
    try {
        std::vector<uint32_t> starts, list;
        starts.reserve(static_cast<size_t>(s->Breaks) + changes);
        list.reserve(static_cast<size_t>(s->BreakVertexCount) + changes);
        const auto holds = [&] { return !starts.empty() && list.size() > starts.back(); };
        const auto startNew = [&] { starts.push_back(static_cast<uint32_t>(list.size())); };
        for (uint32_t b = 0; b < s->Breaks; ++b) {
            uint32_t first, last;
            BreakRange(s->BreakStarts, s->Breaks, s->BreakVertexCount, b, &first, &last);
            startNew();
            for (uint32_t k = first; k < last; ++k) {
                const uint32_t v = s->BreakVertices[k];
                const SegmentRecord* rec = k + 1 < last ? FindSegmentRecord(b, k) : nullptr;
                const int code = rec ? rec->Overlap : 0;
                const uint32_t n = rec ? rec->InsertionCount : 0;
                const bool nextIsLast = k + 2 == last;
                bool skipNext = false;
                switch (code) {
                case 1:
                    list.push_back(v);
                    if (n >= 2) {
                        list.push_back(rec->Insertions[0]);
                        startNew();
                        list.push_back(rec->Insertions[1]);
                    }
                    break;
                case 2:
                case 8:
                    list.push_back(v);
                    if (n >= 1) list.push_back(rec->Insertions[0]);
                    if (!nextIsLast) startNew();
                    else skipNext = true;
                    break;
                case 3:
                case 6:
                    if (holds()) {
                        list.push_back(v);
                        startNew();
                    }
                    if (n >= 1) list.push_back(rec->Insertions[0]);
                    break;
                case 4:
                case 5:
                case 7:
                case 9:
                    if (holds()) {
                        list.push_back(v);
                        if (!nextIsLast) startNew();
                        else skipNext = true;
                    } else if (nextIsLast) {
                        skipNext = true;
                        starts.pop_back();
                    }
                    break;
                default:
                    list.push_back(v);
                    break;
                }
                if (skipNext) ++k;
            }
        }
        // Breaklines left without a vertex are dropped.
        std::vector<uint32_t> kept;
        kept.reserve(starts.size());
        for (size_t b = 0; b < starts.size(); ++b) {
            const size_t end = b + 1 < starts.size() ? starts[b + 1] : list.size();
            if (end > starts[b]) kept.push_back(starts[b]);
        }
        if (!InstallBreakLists(kept.data(), static_cast<uint32_t>(kept.size()), list.data(),
                               static_cast<uint32_t>(list.size())))
            return 1;
    } catch (const std::bad_alloc&) {
        return 1;
    }
    return ComputePointBreakCodes() != 0 ? 1 : 0;
}
