// The breakline store filled by importers, the arc densifier, the break codes of a surface
// and the rewriting of its breakline lists after its points were renumbered.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "host/hst.h"
#include "ormesa/breaks.h"
#include "ormesa/import.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/points.h"
#include "ormesa/surface.h"

// Builds breaklines as coordinate lists in one global store, and keeps the index form a surface
// holds, where BreakStarts gives each line's offset into BreakVertices. BeginBreak opens a record
// and AddBreakVertex appends to the last one; DensifyBulgeIntoBreak feeds arc points through the
// same path. LoadBreaksFromSurface turns index form into store records. The surface functions read
// lines through BreakRange, which bounds the offsets. The point codes are a snapshot: rewriting
// the lists leaves them as they were until ComputePointBreakCodes runs again.
BreakStoreState BreakStore{nullptr, 0};

// Growing may move the array, so pointers and references to records don't survive this call. On
// failure the old array and count stay in force.
int BeginBreak(uint32_t flags) {
    void* grown = std::realloc(BreakStore.Records, (static_cast<size_t>(BreakStore.Count) + 1) *
                                                       sizeof(BreakRecord));
    if (!grown) {
        ReportNoMemory();
        return -1;
    }
    BreakStore.Records = static_cast<BreakRecord*>(grown);
    BreakStore.Records[BreakStore.Count++] = BreakRecord{0, flags, nullptr};
    return 0;
}

// Elevation is tested after the conversion to the current UCS. A vertex outside the range returns
// 0 like a stored one, so its neighbours become directly connected; -1 means no open line or no
// memory.
int AddBreakVertex(const double* point) {
    if (BreakStore.Count <= 0) return -1;
    double p[3];
    ToCurrentUcs(p, point);
    if (userange && !(minelev <= p[2] && p[2] <= maxelev)) return 0;
    BreakRecord& r = BreakStore.Records[BreakStore.Count - 1];
    void* grown = std::realloc(r.Vertices, (static_cast<size_t>(r.VertexCount) + 1) * 3 * sizeof(double));
    if (!grown) {
        ReportNoMemory();
        return -1;
    }
    r.Vertices = static_cast<double*>(grown);
    std::memcpy(r.Vertices + 3 * static_cast<size_t>(r.VertexCount), p, sizeof p);
    ++r.VertexCount;
    return 0;
}

// Adds only the points between p0 and p1; the ends are left to the caller. Each round halves every
// arc piece, and all points take p0's elevation. A positive bulge bends to the right of p0 -> p1:
// from (0,0) to (2,0) with bulge 1 the first midpoint is (1,-1).
int DensifyBulgeIntoBreak(const double* p0, const double* p1, double bulge, double maxSagitta2,
                          double maxHalfChord2) {
    if (bulge == 0) return 0;
    size_t capacity = 257;
    double* pts = static_cast<double*>(std::malloc(capacity * 3 * sizeof(double)));
    if (!pts) {
        PrintMsg(79);
        return 0;
    }
    std::memcpy(pts, p0, 3 * sizeof(double));
    std::memcpy(pts + 3, p1, 3 * sizeof(double));
    size_t count = 2;
    double b = bulge;
    for (;;) {
        // The point count runs 2, 3, 5, 9 and so on, so the initial 257 slots last eight rounds.
        const size_t need = 2 * (count - 1) + 1;
        if (need > capacity) {
            void* grown = std::realloc(pts, need * 3 * sizeof(double));
            // The old block is still valid here, so the coarser arc reached so far is used.
            if (!grown) break;
            pts = static_cast<double*>(grown);
            capacity = need;
        }
        // Split every segment at its arc midpoint, from the back so nothing is overwritten.
        double firstHalf2 = 0;
        for (size_t k = count - 1; k-- > 0;) {
            const double* a = pts + 3 * k;
            const double* c = pts + 3 * (k + 1);
            const double hx = (c[0] - a[0]) / 2, hy = (c[1] - a[1]) / 2;
            const double mid[3] = {a[0] + hx + b * hy, a[1] + hy - b * hx, p0[2]};
            // At k == 0 the midpoint lands in slot 1, where c lies, so c must be copied away
            // first.
            std::memcpy(pts + 3 * (2 * k + 2), c, 3 * sizeof(double));
            std::memcpy(pts + 3 * (2 * k + 1), mid, 3 * sizeof(double));
            if (k > 0) std::memcpy(pts + 3 * (2 * k), a, 3 * sizeof(double));
            if (k == 0) firstHalf2 = hx * hx + hy * hy;
        }
        count = need;
        const double before = b;
        // The bulge is the tangent of a quarter of the arc angle, so halving the arc needs the
        // half-angle formula: 1 becomes 0.4142, then 0.1989.
        b = (std::sqrt(b * b + 1) - 1) / b;
        const bool broke = hst_usrbrk() != 0;
        if (before == 0 || firstHalf2 == 0 || broke) break;
        // Half chord times bulge is the arc's height, compared squared. The values are those
        // before this round's split, so the result is one level finer than the piece tested. With
        // half chord 1, bulge 1, maxSagitta2 0.01 and a large chord limit, the heights squared are
        // 1, 0.086 and 0.0058: three rounds, seven inner points.
        if (!(firstHalf2 * before * before > maxSagitta2 || firstHalf2 > maxHalfChord2)) break;
        // For a tiny bulge b * b + 1 rounds to 1 and b becomes 0; another round would divide by
        // it.
        if (b == 0) break;
    }
    int result = 0;
    for (size_t k = 1; k + 1 < count && result == 0; ++k)
        if (AddBreakVertex(pts + 3 * k) != 0) result = -1;
    std::free(pts);
    return result;
}

// Later records move down by one, so indices held above the removed one change. An index out of
// range is ignored.
int RemoveBreak(int32_t index) {
    if (index < 0 || index >= BreakStore.Count) return 0;
    std::free(BreakStore.Records[index].Vertices);
    std::memmove(BreakStore.Records + index, BreakStore.Records + index + 1,
                 static_cast<size_t>(BreakStore.Count - index - 1) * sizeof(BreakRecord));
    if (--BreakStore.Count == 0) {
        std::free(BreakStore.Records);
        BreakStore.Records = nullptr;
    } else if (void* shrunk = std::realloc(BreakStore.Records,
                                           static_cast<size_t>(BreakStore.Count) * sizeof(BreakRecord))) {
        BreakStore.Records = static_cast<BreakRecord*>(shrunk);
    }
    return 0;
}

void FreeBreakStore() {
    for (int32_t i = 0; i < BreakStore.Count; ++i) std::free(BreakStore.Records[i].Vertices);
    std::free(BreakStore.Records);
    BreakStore = BreakStoreState{nullptr, 0};
}

// Yields the half-open range of line b, with first <= last <= vertexCount even for disordered
// starts. Starts 0, 4, 2 with 6 vertices give 0-4, 4-4 and 2-6, so ranges can still overlap.
void BreakRange(const uint32_t* starts, uint32_t breaks, uint32_t vertexCount, uint32_t b,
                uint32_t* first, uint32_t* last) {
    uint32_t f = starts[b] < vertexCount ? starts[b] : vertexCount;
    uint32_t l = b + 1 < breaks ? starts[b + 1] : vertexCount;
    if (l > vertexCount) l = vertexCount;
    if (l < f) l = f;
    *first = f;
    *last = l;
}

int LoadBreaksFromSurface(const SurfaceRecord* s) {
    FreeBreakStore();
    if (s->Breaks == 0 || !s->BreakVertices || !s->BreakStarts || !s->Points) return 0;
    for (uint32_t b = 0; b < s->Breaks; ++b) {
        uint32_t first, last;
        BreakRange(s->BreakStarts, s->Breaks, s->BreakVertexCount, b, &first, &last);
        if (BeginBreak(0) != 0) return 0;
        BreakRecord& r = BreakStore.Records[BreakStore.Count - 1];
        // The extra slot keeps the request above zero for an empty range, so null does mean
        // failure.
        r.Vertices = static_cast<double*>(std::malloc((last - first + 1) * 3 * sizeof(double)));
        if (!r.Vertices) {
            ReportNoMemory();
            return 0;
        }
        for (uint32_t k = first; k < last; ++k) {
            const uint32_t v = s->BreakVertices[k];
            if (v >= s->PointCount) continue;  // names no point: left out
            std::memcpy(r.Vertices + 3 * static_cast<size_t>(r.VertexCount),
                        s->Points + 3 * static_cast<size_t>(v), 3 * sizeof(double));
            ++r.VertexCount;
        }
    }
    return 0;
}

// A line end adds 1 and an inner vertex 2, capped at 3 because the buffer has two bits per point.
// Code 2 is therefore ambiguous: one inner vertex, or two line ends meeting.
void FillBreakCodes(uint8_t* codes, uint32_t pointCount, const uint32_t* starts, uint32_t breaks,
                    const uint32_t* vertices, uint32_t vertexCount) {
    std::memset(codes, 0, (pointCount >> 2) + 1);
    if (!starts || !vertices) return;
    for (uint32_t b = 0; b < breaks; ++b) {
        uint32_t first, last;
        BreakRange(starts, breaks, vertexCount, b, &first, &last);
        for (uint32_t k = first; k < last; ++k) {
            const uint32_t p = vertices[k];
            if (p >= pointCount) continue;
            const int add = k == first || k + 1 == last ? 1 : 2;
            const int code = BreakCode(codes, p) + add;
            SetBreakCode(codes, p, code > 3 ? 3 : code);
        }
    }
}

int ComputePointBreakCodes() {
    SurfaceRecord* s = CurrentSurface;
    uint8_t* codes = static_cast<uint8_t*>(std::malloc((s->PCount >> 2) + 1));
    // The old codes go even when the allocation failed; IsBreakSegment then answers 0 throughout.
    std::free(s->PointBreakCodes);
    s->PointBreakCodes = codes;
    if (!codes) return 1;
    FillBreakCodes(codes, s->PCount, s->BreakStarts, s->Breaks, s->BreakVertices,
                   s->BreakVertexCount);
    return 0;
}

int IsBreakSegment(uint32_t a, uint32_t b) {
    const SurfaceRecord* s = CurrentSurface;
    if (!s->PointBreakCodes || !s->BreakVertices || a >= s->PCount || b >= s->PCount) return 0;
    // A point with code 0 was on no line when the codes were computed, which spares the scan over
    // all lines.
    if (BreakCode(s->PointBreakCodes, a) == 0 || BreakCode(s->PointBreakCodes, b) == 0) return 0;
    for (uint32_t line = 0; line < s->Breaks; ++line) {
        uint32_t first, last;
        BreakRange(s->BreakStarts, s->Breaks, s->BreakVertexCount, line, &first, &last);
        for (uint32_t k = first; k + 1 < last; ++k) {
            const uint32_t u = s->BreakVertices[k], v = s->BreakVertices[k + 1];
            if ((u == a && v == b) || (u == b && v == a)) return 1;
        }
    }
    return 0;
}

// Returns how many kept entries carried the merged bit, counting repeats. A null oldToNew keeps
// numbers below oldCount unchanged. Dropping an inner vertex connects its neighbours.
uint32_t RemapBreakVertices(SurfaceRecord* s, const uint32_t* oldToNew, uint32_t oldCount) {
    if (!s->BreakVertices || !s->BreakStarts) {
        std::free(s->BreakVertices);
        std::free(s->BreakStarts);
        s->BreakVertices = s->BreakStarts = nullptr;
        s->Breaks = s->BreakVertexCount = 0;
        return 0;
    }
    uint32_t merged = 0, written = 0, lines = 0, previousLast = 0;
    // Rewritten in place: written never passes the position being read (ranges of
    // disordered starts are cut so that they do not overlap).
    for (uint32_t b = 0; b < s->Breaks; ++b) {
        uint32_t first, last;
        BreakRange(s->BreakStarts, s->Breaks, s->BreakVertexCount, b, &first, &last);
        // With starts 0, 4, 2 and 6 vertices the third line is cut from 2-6 to 4-6, since entries
        // 2 and 3 were already consumed by the first.
        if (first < previousLast) first = previousLast;
        if (last < first) last = first;
        previousLast = last;
        const uint32_t start = written;
        for (uint32_t k = first; k < last; ++k) {
            const uint32_t old = s->BreakVertices[k];
            const uint32_t mapped = old < oldCount ? (oldToNew ? oldToNew[old] : old) : kNoPoint;
            if (mapped == kNoPoint) continue;
            if (mapped & kMergedPointBit) ++merged;
            s->BreakVertices[written++] = mapped & ~kMergedPointBit;
        }
        // Lines left without vertices vanish and later ones move down. lines never exceeds b, so
        // starts still to be read aren't overwritten.
        if (written > start) s->BreakStarts[lines++] = start;
    }
    s->Breaks = lines;
    s->BreakVertexCount = written;
    if (lines == 0) {
        std::free(s->BreakVertices);
        std::free(s->BreakStarts);
        s->BreakVertices = s->BreakStarts = nullptr;
    }
    return merged;
}

// The returned count includes entries no line covers, such as those before the first start,
// besides numbers beyond the points.
uint32_t ValidateBreakLists(SurfaceRecord* s) {
    const uint32_t before = s->BreakVertexCount;
    RemapBreakVertices(s, nullptr, s->PCount);
    return before - s->BreakVertexCount;
}
