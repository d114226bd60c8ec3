// Merge and splice of two surfaces A and B into the working surface ".".
//
// "MErge" keeps all of A and adds B's points where A has none, with B's breaklines; "SPlice"
// keeps all of A and adds the part of B outside A's TIN outline: the outline is made the
// active boundary for the time of the splice, B's points inside it are left out, and B's
// breaklines are cut at their crossings with it into pieces that end on the outline. Both
// results are left with points and breaklines only (no TIN, grid or triangle grid); the
// surface-operation command rebuilds them.
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "ormesa/boundary.h"
#include "ormesa/break_tin.h"
#include "ormesa/breaks.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/points.h"
#include "ormesa/surface.h"
#include "ormesa/surface_merge.h"
#include "ormesa/surface_ops.h"
#include "ormesa/surface_select.h"
#include "ormesa/tin.h"

namespace {

constexpr int MsgNoSecondSurface = 657;

const double* PointOf(const SurfaceRecord* s, uint32_t i) { return s->Points + 3 * static_cast<size_t>(i); }

// The points of s to take: its TIN points, bounded by the points it holds.
uint32_t UsablePoints(const SurfaceRecord* s) {
    return s->Points ? (s->PCount < s->PointCount ? s->PCount : s->PointCount) : 0;
}

// The break codes of s's first PCount points from its breaklines; empty when it has none.
std::vector<uint8_t> VertexCodes(const SurfaceRecord* s) {
    std::vector<uint8_t> codes;
    if (!s->Breaks || !s->BreakStarts || !s->BreakVertices) return codes;
    codes.resize((s->PCount >> 2) + 1);
    FillBreakCodes(codes.data(), s->PCount, s->BreakStarts, s->Breaks, s->BreakVertices, s->BreakVertexCount);
    return codes;
}

int CodeOf(const std::vector<uint8_t>& codes, uint32_t p) { return codes.empty() ? 0 : BreakCode(codes.data(), p); }

// Room for `count` points in s's point array. False when memory is lacking.
bool ReservePoints(SurfaceRecord* s, size_t count) {
    void* grown = std::realloc(s->Points, (count ? count : 1) * 3 * sizeof(double));
    if (!grown) return false;
    s->Points = static_cast<double*>(grown);
    return true;
}

void PushPoint(SurfaceRecord* s, const double* p) {
    std::memcpy(s->Points + 3 * static_cast<size_t>(s->PointCount++), p, 3 * sizeof(double));
}

// Fits s's point array and break codes to its PointCount points: the codes follow its
// breaklines, or (without breaklines) keep their values with zeros for the points from
// `oldCount` on. False when memory is lacking.
bool FitToPoints(SurfaceRecord* s, uint32_t oldCount) {
    if (s->Points && !ReservePoints(s, s->PointCount)) return false;
    if (!s->PointBreakCodes && !s->Breaks) return true;
    const size_t bytes = (s->PointCount >> 2) + 1;
    void* fitted = std::realloc(s->PointBreakCodes, bytes);
    if (!fitted) return false;
    uint8_t* codes = static_cast<uint8_t*>(fitted);
    s->PointBreakCodes = codes;
    if (s->Breaks) {
        FillBreakCodes(codes, s->PointCount, s->BreakStarts, s->Breaks, s->BreakVertices, s->BreakVertexCount);
        return true;
    }
    const size_t oldBytes = (static_cast<size_t>(oldCount) >> 2) + 1;
    if (bytes > oldBytes) std::memset(codes + oldBytes, 0, bytes - oldBytes);
    for (uint32_t p = oldCount; p < s->PointCount && p < 4 * oldBytes; ++p) SetBreakCode(codes, p, 0);
    return true;
}

// R without breaklines takes B's: every vertex of B names R's point at its x and y (among
// the first n), or a newly appended one; then R's TIN is made to follow them. False when
// memory is lacking.
bool AdoptBreaklines(SurfaceRecord* r, const SurfaceRecord* b, const std::vector<uint8_t>& codes, uint32_t n,
                     uint32_t m) {
    std::vector<uint32_t> map(m, kNoPoint);
    uint8_t* rCodes = static_cast<uint8_t*>(std::calloc((static_cast<size_t>(n) + m) / 4 + 1, 1));
    if (!rCodes) return false;
    for (uint32_t k = 0; k < m; ++k) {
        const int code = CodeOf(codes, k);
        if (code == 0) continue;
        int64_t at = FindPointIndex(r, PointOf(b, k));
        if (at < 0) {
            at = r->PointCount;
            PushPoint(r, PointOf(b, k));
        }
        map[k] = static_cast<uint32_t>(at);
        SetBreakCode(rCodes, map[k], code);
    }
    if (!InstallBreakLists(b->BreakStarts, b->Breaks, b->BreakVertices, b->BreakVertexCount)) {
        std::free(rCodes);
        return false;
    }
    RemapBreakVertices(r, map.data(), m);
    std::free(r->PointBreakCodes);
    r->PointBreakCodes = rCodes;
    r->PCount = r->PointCount;
    ConformTinToBreaks();
    r->PointCount = r->PCount;
    return true;
}

// B's breakline vertices in the store that lie at one of R's points (its first PCount, in
// (y, x) order) take that point's elevation, so that the breakline TIN keeps A's.
void KeepElevations(const SurfaceRecord* r) {
    for (int32_t k = 0; k < BreakStore.Count; ++k) {
        const BreakRecord& line = BreakStore.Records[k];
        for (int32_t v = 0; v < line.VertexCount; ++v) {
            double* p = line.Vertices + 3 * static_cast<size_t>(v);
            const int64_t at = FindPointIndex(r, p);
            if (at >= 0) p[2] = PointOf(r, static_cast<uint32_t>(at))[2];
        }
    }
}

enum class AddResult { Done, NoMemory, Stopped };

// B's points that R lacks and B's breaklines, into R (current) of n points; m B points.
// Throws std::bad_alloc when memory is lacking.
AddResult AddPointsAndBreaks(SurfaceRecord* r, const SurfaceRecord* b, uint32_t n, uint32_t m) {
    if (!ReservePoints(r, static_cast<size_t>(n) + m)) return AddResult::NoMemory;
    const std::vector<uint8_t> codes = VertexCodes(b);
    for (uint32_t k = 0; k < m; ++k)
        if (CodeOf(codes, k) == 0 && FindPointIndex(r, PointOf(b, k)) < 0) PushPoint(r, PointOf(b, k));
    if (!b->Breaks || codes.empty()) {
        r->PCount = r->PointCount;
    } else if (r->Breaks) {
        if (LoadBreaksFromSurface(b) != 0) return AddResult::Stopped;
        KeepElevations(r);
        r->PCount = r->PointCount;
        if (BuildBreakTin() != 0) return AddResult::Stopped;
        r->PointCount = r->PCount;
    } else if (!AdoptBreaklines(r, b, codes, n, m)) {
        return AddResult::NoMemory;
    }
    return AddResult::Done;
}

// `r` (owning its data) becomes the working surface, keeping the working surface's layer and
// its place at the head of the list.
void ReplaceWorkingSurface(SurfaceRecord& r) {
    std::free(r.Layer);
    r.Layer = WorkingSurface.Layer;
    WorkingSurface.Layer = nullptr;
    r.Next = WorkingSurface.Next;
    FreeSurfaceData(&WorkingSurface);
    WorkingSurface = r;
}

void Merge(const SurfaceRecord* a, const SurfaceRecord* b) {
    SurfaceRecord* const before = CurrentSurface;
    SurfaceRecord r{};
    if (!CopySurface(&r, a, nullptr)) {
        ReportNoMemory();
        return;
    }
    MergeSurfacePoints(a, b, &r);
    // Derived data, the triangle grid included: the result has none until it is rebuilt
    // from its own points.
    FreeDerivedData(&r);
    ReplaceWorkingSurface(r);
    CurrentSurface = &WorkingSurface;
    UpdateSurfaceExtents(&WorkingSurface);
    CurrentSurface = before;
    ReleaseMinNeighbourTable();
}

void Splice(const SurfaceRecord* a, const SurfaceRecord* b) {
    SurfaceRecord r{}, bc{};
    if (!CopySurface(&r, a, nullptr)) {
        ReportNoMemory();
        return;
    }
    if (!CopySurface(&bc, b, nullptr)) {
        FreeSurfaceData(&r);
        ReportNoMemory();
        return;
    }
    ReplaceWorkingSurface(r);
    SurfaceRecord* w = &WorkingSurface;
    UpdateSurfaceExtents(w);
    ResolveSurface(".", 0);
    ActiveBoundaryState& active = ActiveBoundary;
    const BoundaryPolygonRecord saved = active.BoundaryPolygon;
    if (!w->TinRunEnds) BuildTin();
    if (SurfaceOutline(w, &active.BoundaryPolygon) != 0) {
        FreeSurfaceData(&bc);
        return;
    }
    FreeDerivedData(w);
    const uint8_t quickExit = active.BoundaryQuickExit, clip = active.BoundaryClip;
    active.BoundaryQuickExit = active.BoundaryClip = 1;
    SpliceSurfacePoints(w, &bc);
    FreeDerivedData(w);
    FreeSurfaceData(&bc);
    std::free(active.BoundaryPolygon.Vertices);
    active.BoundaryPolygon = saved;
    active.BoundaryQuickExit = quickExit;
    active.BoundaryClip = clip;
    UpdateSurfaceExtents(w);
}

// The points of the B copy in a splice, with the crossings appended after them.
struct SplicePoints {
    std::vector<double> xyz;
    std::vector<uint8_t> keep;

    const double* At(uint32_t i) const { return xyz.data() + 3 * static_cast<size_t>(i); }
    uint32_t Add(const double* p, bool kept) {
        xyz.insert(xyz.end(), p, p + 3);
        keep.push_back(kept);
        return static_cast<uint32_t>(keep.size() - 1);
    }
};

// bc's breaklines (entries naming no point of its first m left out), each segment cut at
// its crossings with the active boundary; the crossings are appended to `pts` and kept.
std::vector<std::vector<uint32_t>> CutBreaklines(const SurfaceRecord* bc, uint32_t m, SplicePoints& pts) {
    std::vector<std::vector<uint32_t>> lines(bc->Breaks);
    for (uint32_t b = 0; b < bc->Breaks; ++b) {
        uint32_t first = 0, last = 0;
        BreakRange(bc->BreakStarts, bc->Breaks, bc->BreakVertexCount, b, &first, &last);
        std::vector<uint32_t>& line = lines[b];
        for (uint32_t k = first; k < last; ++k)
            if (bc->BreakVertices[k] < m) line.push_back(bc->BreakVertices[k]);
        for (size_t k = 0; k + 1 < line.size(); ++k) {
            double p0[3], p1[3];
            std::memcpy(p0, pts.At(line[k]), sizeof p0);
            std::memcpy(p1, pts.At(line[k + 1]), sizeof p1);
            double* crossings = nullptr;
            const int32_t count = SegmentBoundaryCrossings(p0, p1, &crossings);
            if (count == 0) continue;
            std::vector<uint32_t> added;
            for (int32_t c = 0; c < count; ++c) added.push_back(pts.Add(crossings + 3 * static_cast<size_t>(c), true));
            std::free(crossings);
            line.insert(line.begin() + static_cast<std::ptrdiff_t>(k) + 1, added.begin(), added.end());
            k += added.size();
        }
    }
    return lines;
}

// Whether the segment of a cut breakline from point u to point v stays: both ends kept and
// the segment outside the boundary (a segment between two crossings may lie inside).
bool SegmentStays(const SplicePoints& pts, uint32_t u, uint32_t v) {
    if (!pts.keep[u] || !pts.keep[v]) return false;
    const double* p = pts.At(u);
    const double* q = pts.At(v);
    const double middle[2] = {(p[0] + q[0]) / 2, (p[1] + q[1]) / 2};
    return !PointInBoundary(middle);
}

// The maximal runs of consecutive segments that stay, along each line.
std::vector<std::vector<uint32_t>> KeptPieces(const std::vector<std::vector<uint32_t>>& lines, const SplicePoints& pts) {
    std::vector<std::vector<uint32_t>> pieces;
    for (const std::vector<uint32_t>& line : lines) {
        std::vector<uint32_t> run;
        for (size_t k = 0; k + 1 < line.size(); ++k) {
            if (SegmentStays(pts, line[k], line[k + 1])) {
                if (run.empty()) run.push_back(line[k]);
                run.push_back(line[k + 1]);
                continue;
            }
            if (!run.empty()) pieces.push_back(run);
            run.clear();
        }
        if (!run.empty()) pieces.push_back(run);
    }
    return pieces;
}

// The splice proper; throws std::bad_alloc when memory is lacking (R is changed only at the
// end, after every allocation but the last ones).
void SplicePointsInto(SurfaceRecord* r, const SurfaceRecord* bc) {
    const uint32_t n = r->PointCount;
    const uint32_t m = UsablePoints(bc);
    const std::vector<uint8_t> codes = VertexCodes(bc);
    SplicePoints pts;
    for (uint32_t i = 0; i < m; ++i) {
        const double* p = PointOf(bc, i);
        const bool dropped = PointInBoundary(p) || (CodeOf(codes, i) == 0 && FindPointIndex(r, p) >= 0);
        pts.Add(p, !dropped);
    }
    const std::vector<std::vector<uint32_t>> pieces = KeptPieces(CutBreaklines(bc, m, pts), pts);
    // New numbers: a kept point with the x and y of one of R's points is that point.
    std::vector<uint32_t> number(pts.keep.size(), kNoPoint);
    std::vector<double> added;
    for (uint32_t i = 0; i < number.size(); ++i) {
        if (!pts.keep[i]) continue;
        const int64_t twin = FindPointIndex(r, pts.At(i));
        if (twin >= 0) {
            number[i] = static_cast<uint32_t>(twin);
            continue;
        }
        number[i] = n + static_cast<uint32_t>(added.size() / 3);
        added.insert(added.end(), pts.At(i), pts.At(i) + 3);
    }
    std::vector<uint32_t> starts, vertices;
    if (r->Breaks && r->BreakStarts && r->BreakVertices) {
        starts.assign(r->BreakStarts, r->BreakStarts + r->Breaks);
        vertices.assign(r->BreakVertices, r->BreakVertices + r->BreakVertexCount);
    }
    for (const std::vector<uint32_t>& piece : pieces) {
        starts.push_back(static_cast<uint32_t>(vertices.size()));
        for (uint32_t v : piece) vertices.push_back(number[v]);
    }
    const size_t count = n + added.size() / 3;
    if (count >= kNoPoint || !ReservePoints(r, count)) throw std::bad_alloc();
    if (!added.empty()) std::memcpy(r->Points + 3 * static_cast<size_t>(n), added.data(), added.size() * sizeof(double));
    if (!InstallBreakLists(starts.data(), static_cast<uint32_t>(starts.size()), vertices.data(),
                           static_cast<uint32_t>(vertices.size())))
        throw std::bad_alloc();
    r->PointCount = r->PCount = static_cast<uint32_t>(count);
    if (!FitToPoints(r, n)) throw std::bad_alloc();
}

}  // namespace

void MergeSurfacePoints(const SurfaceRecord* a, const SurfaceRecord* b, SurfaceRecord* r) {
    CurrentSurface = r;
    ReleaseMinNeighbourTable();
    QuietDuplicates = 1;
    if (!a->TinRunEnds && r->Points) PrepareTinPoints();
    QuietDuplicates = 0;
    r->PointCount = r->PCount;
    const uint32_t n = r->PCount;
    ComputeCoordTolerance();
    const uint32_t m = UsablePoints(b);
    AddResult added = AddResult::Done;
    try {
        if (m) added = AddPointsAndBreaks(r, b, n, m);
    } catch (const std::bad_alloc&) {
        added = AddResult::NoMemory;
    }
    if (added == AddResult::Stopped) return;
    if (added == AddResult::NoMemory) {
        FreeSurfaceData(r);
        ReportNoMemory();
        return;
    }
    if (!FitToPoints(r, n)) {
        r->PCount = 0;
        ReportNoMemory();
        return;
    }
    r->Flags |= SURF_MODIFIED;
}

void SpliceSurfacePoints(SurfaceRecord* r, SurfaceRecord* bc) {
    CurrentSurface = r;
    ComputeCoordTolerance();
    r->PointCount = r->Points ? r->PCount : 0;
    try {
        SplicePointsInto(r, bc);
    } catch (const std::bad_alloc&) {
        ReportNoMemory();
    }
}

void MergeOrSpliceSurfaces(int op, SurfaceRecord* a, SurfaceRecord* b) {
    if (!b) {
        PrintMsg(MsgNoSecondSurface);
        return;
    }
    if (op == 150) Merge(a, b);
    else Splice(a, b);
}
