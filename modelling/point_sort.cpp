// Sweep order of TIN points and duplicate removal: the comparators, the stable merge sort
// shared by the add-on, the preparation of a surface's points for triangulation with the
// renumbering of its breakline vertices, and the command that removes duplicated points.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "host/hst.h"
#include "ormesa/break_tin.h"
#include "ormesa/breaks.h"
#include "ormesa/dialogs.h"
#include "ormesa/drawmode.h"
#include "ormesa/import.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/parallel.h"
#include "ormesa/points.h"
#include "ormesa/radix_sort.h"
#include "ormesa/surface.h"

int QuietDuplicates = 0;

namespace {

// Record layout of the merge sort: its size and order. `Ops` provides
//   size_t size() const; bool lessEqual(const char* a, const char* b) const;
template <class Ops>
struct Merger {
    Ops ops;
    long merges = 0;

    void copy(char* to, const char* from, size_t n) const {
        if (n) std::memcpy(to, from, n * ops.size());
    }

    // Sorts count records of base; returns 0 when the result lies in base, 1 when it lies in
    // scratch at the same offset.
    int run(char* base, char* scratch, size_t count) {
        const size_t sz = ops.size();
        if (count < 2) return 0;
        if (count == 2) {
            if (ops.lessEqual(base, base + sz)) return 0;
            copy(scratch, base + sz, 1);
            copy(scratch + sz, base, 1);
            return 1;
        }
        const size_t h = count / 2;
        const int upper = run(base + h * sz, scratch + h * sz, count - h);
        const int lower = run(base, scratch, h);
        if (lower != upper) copy(upper ? scratch : base, lower ? scratch : base, h);
        char* src = upper ? scratch : base;
        char* dst = upper ? base : scratch;
        if (ops.lessEqual(src + (h - 1) * sz, src + h * sz)) return upper;
        ProgressTick(merges);
        ++merges;
        merge(src, h, src + h * sz, count - h, dst);
        return !upper;
    }

    // Stable merge: on ties the lower record comes first.
    void merge(const char* lo, size_t nlo, const char* hi, size_t nhi, char* out) const {
        const size_t sz = ops.size();
        size_t i = 0, j = 0;
        while (i < nlo && j < nhi) {
            size_t k = j;
            while (k < nhi && !ops.lessEqual(lo + i * sz, hi + k * sz)) ++k;
            copy(out, hi + j * sz, k - j);
            out += (k - j) * sz;
            j = k;
            if (j == nhi) break;
            k = i;
            while (k < nlo && ops.lessEqual(lo + k * sz, hi + j * sz)) ++k;
            copy(out, lo + i * sz, k - i);
            out += (k - i) * sz;
            i = k;
        }
        copy(out, lo + i * sz, nlo - i);
        out += (nlo - i) * sz;
        copy(out, hi + j * sz, nhi - j);
    }
};

struct GenericOps {
    size_t recordSize;
    int (*compare)(const void*, const void*);
    size_t size() const { return recordSize; }
    bool lessEqual(const char* a, const char* b) const { return compare(a, b) <= 0; }
};

inline bool YXLessEqual(const double* a, const double* b) {
    if (a[1] != b[1]) return a[1] < b[1];
    return !(a[0] > b[0]);
}

struct PointOps {
    size_t size() const { return 3 * sizeof(double); }
    bool lessEqual(const char* a, const char* b) const {
        return YXLessEqual(reinterpret_cast<const double*>(a), reinterpret_cast<const double*>(b));
    }
};

// A point with its old number, sorted together.
struct TrackedPoint {
    double p[3];
    uint32_t old;
};
struct TrackedOps {
    size_t size() const { return sizeof(TrackedPoint); }
    bool lessEqual(const char* a, const char* b) const {
        return YXLessEqual(reinterpret_cast<const TrackedPoint*>(a)->p,
                           reinterpret_cast<const TrackedPoint*>(b)->p);
    }
};

// Sorts with `Ops`; false when the scratch buffer cannot be had (nothing sorted then).
template <class Ops>
bool SortRecords(void* base, size_t count, Ops ops) {
    if (count < 2) return true;
    char* scratch = static_cast<char*>(std::malloc(count * ops.size()));
    if (!scratch) return false;
    ProgressInterval = 100;
    ProgressCountdown = 1;
    Merger<Ops> merger{ops};
    if (merger.run(static_cast<char*>(base), scratch, count))
        std::memcpy(base, scratch, count * ops.size());
    ProgressDone(merger.merges);
    std::free(scratch);
    return true;
}

struct Point3 {
    double p[3];
};

// A key whose unsigned order is the numeric order of v (-0.0 taken as 0.0).
uint64_t OrderKey(double v) {
    v += 0.0;
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits >> 63 ? ~bits : bits | (uint64_t{1} << 63);
}

// The smallest and largest final rank of a run of the merge sort.
struct RankSpan {
    uint64_t lo, hi;
};

// The merges the merge sort makes on records with these final ranks, counted and ticked
// in its order: a run is merged exactly when a record of its lower half ends after one of
// its upper half.
RankSpan ReplayMerges(const uint64_t* rank, size_t count, long& merges) {
    if (count < 3) {
        const uint64_t last = rank[count - 1];
        return {std::min(rank[0], last), std::max(rank[0], last)};
    }
    const size_t h = count / 2;
    const RankSpan upper = ReplayMerges(rank + h, count - h, merges);
    const RankSpan lower = ReplayMerges(rank, h, merges);
    if (lower.hi > upper.lo) {
        ProgressTick(merges);
        ++merges;
    }
    return {std::min(lower.lo, upper.lo), std::max(lower.hi, upper.hi)};
}

// Sorts records whose first two doubles are x and y into sweep order, equal records in
// their order: a stable radix sort of the y keys, 11 bits a pass (a pass whose digit is the
// same in every key is skipped), then each run of equal y sorted by x and record number,
// and the records moved once. Records already in order are left alone. The progress shown
// is the merge sort's (with `verbose` on its merges are replayed from the ranks). False
// when memory runs out (nothing is changed then).
template <class Record>
bool RadixSortYX(Record* records, size_t count) {
    if (count < 2) return true;
    const auto xy = [&](size_t i) { return reinterpret_cast<const double*>(records + i); };
    ProgressInterval = 100;
    ProgressCountdown = 1;
    long merges = 0;
    size_t sorted = 1;
    while (sorted < count && YXLessEqual(xy(sorted - 1), xy(sorted))) ++sorted;
    if (sorted >= count) {
        ProgressDone(merges);
        return true;
    }
    try {
        struct Item {
            uint64_t key;
            uint64_t index;
        };
        std::vector<Item> items(count), other(count);
        constexpr int kPasses = (64 + kRadixBits - 1) / kRadixBits;
        ParallelFor(count, size_t{1} << 15, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) items[i] = {OrderKey(xy(i)[1]), i};
        });
        StableRadixSort(items, other, kPasses, [](const Item& item, int d) {
            return static_cast<uint32_t>(item.key >> (kRadixBits * d)) & (kRadixBuckets - 1);
        });
        for (size_t i = 0; i < count;) {
            size_t end = i + 1;
            while (end < count && items[end].key == items[i].key) ++end;
            if (end - i > 1) {
                for (size_t k = i; k < end; ++k) items[k].key = OrderKey(xy(items[k].index)[0]);
                std::sort(items.begin() + i, items.begin() + end, [](const Item& a, const Item& b) {
                    return a.key < b.key || (a.key == b.key && a.index < b.index);
                });
            }
            i = end;
        }
        if (verbose) {
            std::vector<uint64_t> rank(count);
            for (size_t i = 0; i < count; ++i) rank[items[i].index] = i;
            ReplayMerges(rank.data(), count, merges);
        }
        std::vector<Item>().swap(other);
        std::vector<Record> moved(count);
        constexpr size_t kAhead = 16;  // records fetched ahead of the copy
        ParallelFor(count, size_t{1} << 15, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) {
                if (i + kAhead < end) __builtin_prefetch(records + items[i + kAhead].index);
                moved[i] = records[items[i].index];
            }
        });
        std::copy(moved.begin(), moved.end(), records);
    } catch (const std::bad_alloc&) {
        return false;
    }
    ProgressDone(merges);
    return true;
}

void SortTracked(TrackedPoint* records, size_t count) {
    if (RadixSortYX(records, count)) return;
    if (SortRecords(records, count, TrackedOps{})) return;
    std::stable_sort(records, records + count, [](const TrackedPoint& a, const TrackedPoint& b) {
        return !YXLessEqual(b.p, a.p);
    });
}

double MarkerRadius(const SurfaceRecord* s) {
    const double r = 0.01 * (s->Pextents[3] - s->Pextents[0]);
    if (r > 0) return r;
    const double ry = 0.01 * (s->Pextents[4] - s->Pextents[1]);
    return ry > 0 ? ry : 1.0;
}

struct DuplicateMarker {
    double radius;
};

void MarkDuplicate(const double* kept, void* context) {
    const auto* marker = static_cast<const DuplicateMarker*>(context);
    hst_command(RTSTR, ".CIRCLE", RT3DPOINT, kept, RTREAL, marker->radius, 0);
    hst_alert(FormatMsg(1190).c_str());
}

}  // namespace

int ComparePointsYX(const void* a, const void* b) {
    const double* p = static_cast<const double*>(a);
    const double* q = static_cast<const double*>(b);
    if (p[1] < q[1]) return -1;
    if (p[1] > q[1]) return 1;
    if (p[0] < q[0]) return -1;
    if (p[0] > q[0]) return 1;
    return 0;
}

int ComparePointsYXDesc(const void* a, const void* b) { return ComparePointsYX(b, a); }

void MergeSort(void* base, size_t count, size_t size, int (*compare)(const void*, const void*)) {
    if (SortRecords(base, count, GenericOps{size, compare})) return;
    // No scratch memory: binary insertion, stable and in place (slow, but it cannot fail).
    char* b = static_cast<char*>(base);
    char hold[256];
    if (size > sizeof hold) return;
    for (size_t i = 1; i < count; ++i) {
        size_t lo = 0, hi = i;
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            if (compare(b + mid * size, b + i * size) <= 0) lo = mid + 1;
            else hi = mid;
        }
        if (lo == i) continue;
        std::memcpy(hold, b + i * size, size);
        std::memmove(b + (lo + 1) * size, b + lo * size, (i - lo) * size);
        std::memcpy(b + lo * size, hold, size);
    }
}

void SortPointsYX(double* points, size_t count) {
    Point3* first = reinterpret_cast<Point3*>(points);
    if (RadixSortYX(first, count)) return;
    if (SortRecords(points, count, PointOps{})) return;
    std::stable_sort(first, first + count, [](const Point3& a, const Point3& b) {
        return !YXLessEqual(b.p, a.p);
    });
}

uint32_t SortAndRemoveDuplicates(double* points, uint32_t count, bool wholeGroups,
                                 uint32_t* oldToNew,
                                 void (*onDropped)(const double* kept, void* context),
                                 void* context) {
    TrackedPoint* tracked = nullptr;
    if (oldToNew && count) {
        tracked = static_cast<TrackedPoint*>(std::malloc(count * sizeof(TrackedPoint)));
        if (!tracked) return kNoPoint;
        for (uint32_t i = 0; i < count; ++i) {
            std::memcpy(tracked[i].p, points + 3 * static_cast<size_t>(i), 3 * sizeof(double));
            tracked[i].old = i;
        }
        SortTracked(tracked, count);
        for (uint32_t i = 0; i < count; ++i)
            std::memcpy(points + 3 * static_cast<size_t>(i), tracked[i].p, 3 * sizeof(double));
    } else {
        SortPointsYX(points, count);
    }
    // One pass over the sorted points, compacting in place.
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count;) {
        uint32_t end = i + 1;
        const double* first = points + 3 * static_cast<size_t>(i);
        while (end < count && SameXY(points + 3 * static_cast<size_t>(end), first)) ++end;
        const bool keep = !(wholeGroups && end - i > 1);
        if (keep && kept != i)
            std::memmove(points + 3 * static_cast<size_t>(kept), first, 3 * sizeof(double));
        for (uint32_t k = i; k < end; ++k) {
            if (oldToNew)
                oldToNew[tracked[k].old] = !keep ? kNoPoint : k == i ? kept : (kept | kMergedPointBit);
            if (k > i && onDropped && keep) onDropped(points + 3 * static_cast<size_t>(kept), context);
        }
        if (keep) ++kept;
        i = end;
    }
    std::free(tracked);
    return kept;
}

namespace {

// Sorts and deduplicates the current surface's TIN points, filling `oldToNew` when given.
// False when memory runs out.
bool RemoveSurfaceDuplicates(SurfaceRecord* s, uint32_t* oldToNew) {
    if (verbose) hst_grtext(FormatMsg(245).c_str());
    if (CoordTolerance == 0) ComputeCoordTolerance();
    DuplicateMarker marker{MarkerRadius(s)};
    uint32_t kept;
    if (oldToNew && !QuietDuplicates) {
        DrawingVariableGuard guard;
        SetCeColor(1);
        kept = SortAndRemoveDuplicates(s->Points, s->PCount, false, oldToNew, MarkDuplicate, &marker);
    } else {
        kept = SortAndRemoveDuplicates(s->Points, s->PCount, false, oldToNew, nullptr, nullptr);
    }
    if (kept == kNoPoint) {
        ReportNoMemory();
        return false;
    }
    if (verbose) hst_grtext(FormatMsg(493).c_str());
    const uint32_t dropped = s->PCount - kept;
    s->PCount = s->PointCount = kept;
    if (dropped > 0) {
        if (verbose) PrintMsg(254, static_cast<long>(dropped), dropped != 1 ? GetMsg(83) : "");
        if (kept > 0) {
            if (void* shrunk = std::realloc(s->Points, kept * 3 * sizeof(double)))
                s->Points = static_cast<double*>(shrunk);
        }
    }
    return true;
}

// Rebuilds the break codes of the current surface after a renumbering: from the breaklines
// when there are any, all zero otherwise. False after message 78.
bool RebuildCodesAfterSort(SurfaceRecord* s) {
    if (!s->PointBreakCodes && s->Breaks == 0) return true;
    const size_t size = (s->PCount >> 2) + 1;
    uint8_t* codes = static_cast<uint8_t*>(std::calloc(size, 1));
    if (!codes) {
        PrintMsg(78);
        return false;
    }
    FillBreakCodes(codes, s->PCount, s->BreakStarts, s->Breaks, s->BreakVertices,
                   s->BreakVertexCount);
    std::free(s->PointBreakCodes);
    s->PointBreakCodes = codes;
    return true;
}

}  // namespace

int CheckDuplicatePoints() {
    SurfaceRecord* s = CurrentSurface;
    if (!s->Points) return 1;
    return RemoveSurfaceDuplicates(s, nullptr) ? 0 : 1;
}

int PrepareTinPoints() {
    SurfaceRecord* s = CurrentSurface;
    std::free(s->OldIndexMap);
    s->OldIndexMap = nullptr;
    if (!s->Points) return 1;
    if (s->PCount > s->PointCount) s->PCount = s->PointCount;
    const bool tracked = s->Breaks > 0 || s->PointBreakCodes;
    if (!tracked) {
        if (!RemoveSurfaceDuplicates(s, nullptr)) return 1;
        s->PointCount = s->PCount;
        return 0;
    }
    const uint32_t oldCount = s->PCount;
    s->OldIndexMap = static_cast<uint32_t*>(std::malloc((oldCount ? oldCount : 1) * sizeof(uint32_t)));
    if (!s->OldIndexMap) {
        ReportNoMemory();
        return 1;
    }
    const bool done = RemoveSurfaceDuplicates(s, s->OldIndexMap);
    s->PointCount = s->PCount;
    if (done) {
        if (verbose) hst_grtext(FormatMsg(489).c_str());
        const uint32_t merged = RemapBreakVertices(s, s->OldIndexMap, oldCount);
        if (merged > 0) PrintMsg(75, static_cast<long>(merged), GetMsg(merged == 1 ? 77 : 76));
        ProgressDone(static_cast<long>(s->BreakVertexCount));
    }
    std::free(s->OldIndexMap);
    s->OldIndexMap = nullptr;
    if (!done) return 1;
    return RebuildCodesAfterSort(s) ? 0 : 1;
}

int kill_duplicate_points(void) {
    SurfaceRecord* s = CurrentSurface;
    if (!s->Points || s->PCount == 0) {
        hst_printf("\nNo points removed.");
        return RTNORM;
    }
    if (s->PCount > s->PointCount) s->PCount = s->PointCount;
    const uint32_t oldCount = s->PCount;
    uint32_t* oldToNew = static_cast<uint32_t*>(std::malloc(oldCount * sizeof(uint32_t)));
    if (!oldToNew) {
        hst_printf("\nError getting memory. Serious error.");
        return RTNORM;
    }
    const uint32_t kept = SortAndRemoveDuplicates(s->Points, oldCount, true, oldToNew, nullptr, nullptr);
    if (kept == kNoPoint) {
        std::free(oldToNew);
        hst_printf("\nError getting memory. Serious error.");
        return RTNORM;
    }
    // The old TIN and derived data no longer match the points; breakline vertices follow
    // their points, those whose point went are taken out of their breaklines.
    FreeDerivedData(s);
    RemapBreakVertices(s, oldToNew, oldCount);
    std::free(oldToNew);
    s->PCount = s->PointCount = kept;
    if (kept == 0) {
        std::free(s->Points);
        s->Points = nullptr;
    } else if (void* shrunk = std::realloc(s->Points, kept * 3 * sizeof(double))) {
        s->Points = static_cast<double*>(shrunk);
    }
    RebuildCodesAfterSort(s);
    UpdateSurfaceExtents(s);
    hst_printf(kept == oldCount ? "\nNo points removed." : "\nPoints removed. Re-triangulate surface.");
    return RTNORM;
}
