// The breakline-honouring TIN: the store of collected breaklines is merged into the current
// surface (snapped, closed lines completed, coincident points merged), overlapping segments
// are resolved, and then the surface is triangulated pass after pass; each pass inserts the
// points where TIN edges cross breakline segments that are not yet edges, with z taken
// from the breakline, until every segment is an edge or the pass limit is reached. The
// points of a pass go into the triangulation of the pass before, which gives the TIN that
// triangulating all points again would give.
//
// The segment table (one record per occurrence of a point in the breakline vertex list)
// carries the insertions and overlap codes of one pass. The crossing search of a segment
// takes its candidates from the kept triangulation (the edges near the segment, met by a
// walk from its lower end) or, where every pass is triangulated anew, from a bucket grid of
// the TIN's edges, and tests them in the order of the neighbour list, so it finds exactly
// what a test of every edge would find, in that order. TinAdjacency is written once, when
// the passes end.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "host/hst.h"
#include "ormesa/break_tin.h"
#include "ormesa/breaks.h"
#include "ormesa/elevation.h"
#include "ormesa/import.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/points.h"
#include "ormesa/surface.h"
#include "ormesa/tin.h"
#include "ormesa/tin_delaunay.h"
#include "ormesa/tin_predicates.h"

SegmentTableState SegmentTable{nullptr, 0};
bool BreakTinRebuilds = false;

namespace {

enum : int {
    MsgFitting = 32,      // start of the fitting passes
    MsgPointsAdded = 74,  // "%ld" points added, "%s" plural suffix
    MsgPlural = 83,
    MsgFittingBounded = 1760,  // "%ld" points added, the most the fitting may add
    MsgNoTinMemory = 42,       // no memory for the TIN of "%ld" points
};

const double* Pt(const SurfaceRecord* s, uint32_t i) { return s->Points + 3 * static_cast<size_t>(i); }

SegmentRecord* NewRecord(uint32_t position, uint32_t breakline, uint16_t code) {
    auto* r = static_cast<SegmentRecord*>(std::calloc(1, sizeof(SegmentRecord)));
    if (r) *r = SegmentRecord{position, breakline, 0, nullptr, code, 0, nullptr};
    return r;
}

}  // namespace

void SetBreakAccuracy() {
    const double b2 = brkacc * brkacc, c2 = CoordTolerance * CoordTolerance;
    BreakAccuracySquared = b2 > c2 ? b2 : c2;
    BreakAccuracy = std::sqrt(BreakAccuracySquared);
}

namespace {

// The head records of the last table, all free again, kept for the next one: the passes
// build a table each over a growing point count, and reusing one block spares them paging
// in fresh memory every time.
struct SpareHeads {
    SegmentRecord* heads = nullptr;
    uint32_t count = 0;
};
SpareHeads Spare;

// Frees the chained records and insertion arrays and keeps the cleared heads in Spare.
void ReleaseSegmentTable() {
    for (uint32_t i = 0; i < SegmentTable.Count; ++i) {
        SegmentRecord& head = SegmentTable.Heads[i];
        std::free(head.Insertions);
        for (SegmentRecord* r = head.Next; r;) {
            SegmentRecord* next = r->Next;
            std::free(r->Insertions);
            std::free(r);
            r = next;
        }
        head = SegmentRecord{};
    }
    if (SegmentTable.Heads) Spare = SpareHeads{SegmentTable.Heads, SegmentTable.Count};
    SegmentTable = SegmentTableState{nullptr, 0};
}

// n free heads: the spare ones, grown when they are fewer. Null when memory runs out.
SegmentRecord* TakeHeads(uint32_t n) {
    const uint32_t want = n ? n : 1;
    if (Spare.count < want) {
        void* grown = std::realloc(Spare.heads, static_cast<size_t>(want) * sizeof(SegmentRecord));
        if (!grown) return nullptr;
        Spare.heads = static_cast<SegmentRecord*>(grown);
        std::fill(Spare.heads + Spare.count, Spare.heads + want, SegmentRecord{});
        Spare.count = want;
    }
    SegmentRecord* heads = Spare.heads;
    Spare = SpareHeads{};
    return heads;
}

}  // namespace

void FreeSegmentTable() {
    ReleaseSegmentTable();
    std::free(Spare.heads);
    Spare = SpareHeads{};
}

int BuildSegmentTable() {
    ReleaseSegmentTable();
    SurfaceRecord* s = CurrentSurface;
    if (!s->PointBreakCodes && ComputePointBreakCodes() != 0) return 1;
    const uint32_t n = s->PCount;
    SegmentTable.Heads = TakeHeads(n);
    if (!SegmentTable.Heads) return 1;
    SegmentTable.Count = n;
    for (uint32_t b = 0; b < s->Breaks; ++b) {
        uint32_t first, last;
        BreakRange(s->BreakStarts, s->Breaks, s->BreakVertexCount, b, &first, &last);
        for (uint32_t k = first; k < last; ++k) {
            // Heads are met in no order: that of the vertex kAhead places on is fetched early.
            constexpr uint32_t kAhead = 16;
            if (k + kAhead < s->BreakVertexCount && s->BreakVertices[k + kAhead] < n)
                __builtin_prefetch(&SegmentTable.Heads[s->BreakVertices[k + kAhead]]);
            const uint32_t p = s->BreakVertices[k];
            if (p >= n) continue;
            const uint16_t code = static_cast<uint16_t>(BreakCode(s->PointBreakCodes, p));
            SegmentRecord* r = &SegmentTable.Heads[p];
            if (r->Code == 0) {
                *r = SegmentRecord{k, b, 0, nullptr, code, 0, nullptr};
                continue;
            }
            while (r->Next) r = r->Next;
            r->Next = NewRecord(k, b, code);
            if (!r->Next) {
                FreeSegmentTable();
                return 1;
            }
        }
    }
    return 0;
}

SegmentRecord* FindSegmentRecord(uint32_t breakline, uint32_t position) {
    const SurfaceRecord* s = CurrentSurface;
    if (position >= s->BreakVertexCount) return nullptr;
    const uint32_t p = s->BreakVertices[position];
    if (p >= SegmentTable.Count) return nullptr;
    for (SegmentRecord* r = &SegmentTable.Heads[p]; r; r = r->Next)
        if (r->Code != 0 && r->Position == position && r->Breakline == breakline) return r;
    return nullptr;
}

namespace {

// The record of an occurrence of p whose next vertex in its breakline is q, or null.
SegmentRecord* FindForward(uint32_t p, uint32_t q) {
    const SurfaceRecord* s = CurrentSurface;
    for (SegmentRecord* r = &SegmentTable.Heads[p]; r; r = r->Next) {
        uint32_t first, last;
        BreakRange(s->BreakStarts, s->Breaks, s->BreakVertexCount, r->Breakline, &first, &last);
        if (r->Position + 1 < last && s->BreakVertices[r->Position + 1] == q) return r;
    }
    return nullptr;
}

}  // namespace

SegmentRecord* FindBreakSegmentRecord(uint32_t p, uint32_t q) {
    if (p >= SegmentTable.Count || q >= SegmentTable.Count) return nullptr;
    if (SegmentTable.Heads[p].Code == 0 || SegmentTable.Heads[q].Code == 0) return nullptr;
    if (SegmentRecord* r = FindForward(p, q)) return r;
    return FindForward(q, p);
}

// The insertion array holds 4 entries, then twice as many whenever it is full.
bool AddInsertion(SegmentRecord* record, uint32_t point) {
    const uint32_t n = record->InsertionCount;
    if (n == 0 || (n >= 4 && (n & (n - 1)) == 0)) {
        void* grown = std::realloc(record->Insertions, std::max<size_t>(4, 2 * static_cast<size_t>(n)) * sizeof(uint32_t));
        if (!grown) return false;
        record->Insertions = static_cast<uint32_t*>(grown);
    }
    record->Insertions[record->InsertionCount++] = point;
    record->Code = 3;
    return true;
}

bool InstallBreakLists(const uint32_t* starts, uint32_t breaks, const uint32_t* vertices, uint32_t count) {
    SurfaceRecord* s = CurrentSurface;
    if (breaks == 0) {  // no breaklines: no lists
        std::free(s->BreakStarts);
        std::free(s->BreakVertices);
        s->BreakStarts = s->BreakVertices = nullptr;
        s->Breaks = s->BreakVertexCount = 0;
        return true;
    }
    uint32_t* st = static_cast<uint32_t*>(std::malloc((static_cast<size_t>(breaks) + 1) * sizeof(uint32_t)));
    uint32_t* vx = static_cast<uint32_t*>(std::malloc((static_cast<size_t>(count) + 1) * sizeof(uint32_t)));
    if (!st || !vx) {
        std::free(st);
        std::free(vx);
        return false;
    }
    if (breaks) std::memcpy(st, starts, breaks * sizeof(uint32_t));
    if (count) std::memcpy(vx, vertices, count * sizeof(uint32_t));
    std::free(s->BreakStarts);
    std::free(s->BreakVertices);
    s->BreakStarts = st;
    s->BreakVertices = vx;
    s->Breaks = breaks;
    s->BreakVertexCount = count;
    return true;
}

namespace {

// A point to be merged with its plan position copied beside its number (x, y as
// ComparePointsYX reads them), so that sorting them reads no point array.
struct MergeKey {
    double xy[2];
    uint32_t point;
};

}  // namespace

bool MergeCoincidentPoints(bool (*passesOn)(const void* context, uint32_t p), const void* context,
                           std::vector<uint32_t>* map) {
    SurfaceRecord* s = CurrentSurface;
    const uint32_t n = s->PointCount;
    try {
        // The points already in order (those of the TIN before new ones were appended) are
        // merged with the sorted rest (ties taken from the ordered points first), which is a
        // stable sort of them all.
        const auto less = [s](uint32_t a, uint32_t b) { return ComparePointsYX(Pt(s, a), Pt(s, b)) < 0; };
        uint32_t ordered = n ? 1 : 0;
        while (ordered < n && !less(ordered, ordered - 1)) ++ordered;
        std::vector<MergeKey> rest(n - ordered);
        std::vector<uint32_t> oldToNew(n);
        for (uint32_t i = ordered; i < n; ++i) rest[i - ordered] = MergeKey{{Pt(s, i)[0], Pt(s, i)[1]}, i};
        std::stable_sort(rest.begin(), rest.end(),
                         [](const MergeKey& a, const MergeKey& b) { return ComparePointsYX(a.xy, b.xy) < 0; });
        uint32_t nextOrdered = 0;
        size_t nextRest = 0;
        const auto peek = [&]() -> uint32_t {
            if (nextRest == rest.size()) return nextOrdered < ordered ? nextOrdered : kNoPoint;
            const MergeKey& next = rest[nextRest];
            return nextOrdered < ordered && ComparePointsYX(next.xy, Pt(s, nextOrdered)) >= 0 ? nextOrdered : next.point;
        };
        const auto take = [&](uint32_t p) {
            if (p < ordered) ++nextOrdered;
            else ++nextRest;
        };
        double* merged = static_cast<double*>(std::malloc((n ? n : 1) * 3 * sizeof(double)));
        if (!merged) return false;
        uint32_t kept = 0;
        for (uint32_t stayer = peek(); stayer != kNoPoint; stayer = peek()) {
            take(stayer);
            double* to = merged + 3 * static_cast<size_t>(kept);
            std::memcpy(to, Pt(s, stayer), 3 * sizeof(double));
            oldToNew[stayer] = kept;
            for (uint32_t m = peek(); m != kNoPoint && SameXY(Pt(s, m), Pt(s, stayer)); m = peek()) {
                take(m);
                if (passesOn(context, m)) to[2] = Pt(s, m)[2];
                oldToNew[m] = kept | kMergedPointBit;
            }
            ++kept;
        }
        RemapBreakVertices(s, oldToNew.data(), n);
        std::free(s->Points);
        s->Points = merged;
        s->PointCount = s->PCount = kept;
        if (void* shrunk = std::realloc(s->Points, (kept ? kept : 1) * 3 * sizeof(double)))
            s->Points = static_cast<double*>(shrunk);
        if (map) map->swap(oldToNew);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// ---------------------------------------------------------------------------------------
// Merging the store into the surface.

namespace {

// Every later vertex within CoordTolerance of an earlier one takes the earlier one's x, y,
// vertex after vertex in store order. A vertex only moves onto the position of one within
// the tolerance of it, which stands where a vertex linked to it by a chain of such pairs
// stood at the start; so the snapping runs within each group of linked vertices (found
// through a bucket grid of cells twice the tolerance wide) and gives what comparing every
// pair gives. False when memory runs out (nothing snapped).
bool SnapStoreVertices() try {
    std::vector<double*> v;
    for (int32_t r = 0; r < BreakStore.Count; ++r) {
        const BreakRecord& rec = BreakStore.Records[r];
        for (int32_t k = 0; k < rec.VertexCount; ++k) {
            double* p = rec.Vertices + 3 * static_cast<size_t>(k);
            if (std::isfinite(p[0]) && std::isfinite(p[1])) v.push_back(p);  // others never snap
        }
    }
    if (v.size() < 2) return true;
    double x0 = v[0][0], y0 = v[0][1], x1 = x0, y1 = y0;
    for (const double* p : v) x0 = std::min(x0, p[0]), y0 = std::min(y0, p[1]), x1 = std::max(x1, p[0]), y1 = std::max(y1, p[1]);
    double cell = std::max(2 * CoordTolerance, std::max(x1 - x0, y1 - y0) / (1 << 20));
    if (!(cell > 0)) cell = 1;
    const uint32_t m = static_cast<uint32_t>(v.size());
    std::vector<uint32_t> parent(m);
    for (uint32_t i = 0; i < m; ++i) parent[i] = i;
    auto root = [&parent](uint32_t i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    };
    std::unordered_map<uint64_t, std::vector<uint32_t>> grid;
    auto key = [](int64_t cx, int64_t cy) { return (static_cast<uint64_t>(cx) << 32) | static_cast<uint32_t>(cy); };
    for (uint32_t i = 0; i < m; ++i) {
        const int64_t cx = static_cast<int64_t>((v[i][0] - x0) / cell), cy = static_cast<int64_t>((v[i][1] - y0) / cell);
        for (int64_t gx = cx - 1; gx <= cx + 1; ++gx)
            for (int64_t gy = cy - 1; gy <= cy + 1; ++gy) {
                const auto it = grid.find(key(gx, gy));
                if (it == grid.end()) continue;
                for (const uint32_t j : it->second)
                    if (WithinToleranceXY(v[j], v[i])) parent[root(i)] = root(j);
            }
        grid[key(cx, cy)].push_back(i);
    }
    std::vector<std::vector<uint32_t>> groups(m);
    for (uint32_t i = 0; i < m; ++i) groups[root(i)].push_back(i);
    for (const std::vector<uint32_t>& g : groups)
        for (size_t a = 0; a + 1 < g.size(); ++a)
            for (size_t b = a + 1; b < g.size(); ++b) {
                if (!WithinToleranceXY(v[g[a]], v[g[b]])) continue;
                v[g[b]][0] = v[g[a]][0];
                v[g[b]][1] = v[g[a]][1];
            }
    return true;
} catch (const std::bad_alloc&) {
    return false;
}

// Removes records of fewer than two vertices and completes closed ones. False when a
// removal leaves the store empty or memory runs out.
bool NormaliseStore() {
    for (int32_t r = 0; r < BreakStore.Count;) {
        BreakRecord& rec = BreakStore.Records[r];
        if (rec.VertexCount < 2) {
            RemoveBreak(r);
            if (BreakStore.Count == 0) return false;
            continue;
        }
        if (rec.Flags & kBreakClosed) {
            double* first = rec.Vertices;
            double* last = rec.Vertices + 3 * static_cast<size_t>(rec.VertexCount - 1);
            if (SameXY(first, last)) {
                if (first[2] != last[2]) first[2] = last[2] = (first[2] + last[2]) / 2;
            } else {
                void* grown = std::realloc(rec.Vertices, (static_cast<size_t>(rec.VertexCount) + 1) * 3 * sizeof(double));
                if (!grown) return false;
                rec.Vertices = static_cast<double*>(grown);
                std::memcpy(rec.Vertices + 3 * static_cast<size_t>(rec.VertexCount), rec.Vertices, 3 * sizeof(double));
                ++rec.VertexCount;
            }
            rec.Flags &= ~kBreakClosed;
        }
        ++r;
    }
    return true;
}

// Appends the store's records as new points and breaklines of the current surface.
bool AppendStore(SurfaceRecord* s) {
    size_t vertices = 0;
    for (int32_t r = 0; r < BreakStore.Count; ++r) vertices += static_cast<size_t>(BreakStore.Records[r].VertexCount);
    const size_t points = static_cast<size_t>(s->PointCount) + vertices;
    const size_t listLength = static_cast<size_t>(s->BreakVertexCount) + vertices;
    if (points >= kNoPoint || listLength >= kNoPoint) return false;
    try {
        std::vector<uint32_t> starts(s->BreakStarts, s->BreakStarts + (s->BreakStarts ? s->Breaks : 0));
        std::vector<uint32_t> list(s->BreakVertices, s->BreakVertices + (s->BreakVertices ? s->BreakVertexCount : 0));
        void* grown = std::realloc(s->Points, (points ? points : 1) * 3 * sizeof(double));
        if (!grown) return false;
        s->Points = static_cast<double*>(grown);
        for (int32_t r = 0; r < BreakStore.Count; ++r) {
            const BreakRecord& rec = BreakStore.Records[r];
            starts.push_back(static_cast<uint32_t>(list.size()));
            for (int32_t v = 0; v < rec.VertexCount; ++v) {
                std::memcpy(s->Points + 3 * static_cast<size_t>(s->PointCount),
                            rec.Vertices + 3 * static_cast<size_t>(v), 3 * sizeof(double));
                list.push_back(s->PointCount++);
            }
        }
        return InstallBreakLists(starts.data(), static_cast<uint32_t>(starts.size()), list.data(),
                                 static_cast<uint32_t>(list.size()));
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Merge rule of the store: the store's vertices and points already on a breakline pass
// their z on.
struct StoreMerge {
    uint32_t firstNew;
    const uint8_t* codes;
};
bool StorePassesOn(const void* context, uint32_t p) {
    const auto* m = static_cast<const StoreMerge*>(context);
    return p >= m->firstNew || (m->codes && BreakCode(m->codes, p) != 0);
}

// Resolves overlapping segments until none is left. False on failure. The heads of each
// table serve the next one, and then the passes'.
bool ResolveOverlaps() {
    for (;;) {
        uint32_t changes = 0;
        const bool failed = BuildSegmentTable() != 0 || FindBreakOverlaps(&changes) != 0;
        if (failed) {
            FreeSegmentTable();
            return false;
        }
        ReleaseSegmentTable();
        if (changes == 0) return true;
    }
}

}  // namespace

int BuildBreakTin() {
    SurfaceRecord* s = CurrentSurface;
    if (s->PCount > 0 && s->Points && PrepareTinPoints() != 0) return 1;
    if (!s->Points) s->PCount = 0;
    s->PointCount = s->PCount;
    const uint32_t startCount = s->PCount;
    FreeDerivedData(s);
    if (!SnapStoreVertices()) {
        ReportNoMemory();
        return 1;
    }
    if (!NormaliseStore()) return 1;
    if (!AppendStore(s)) {
        ReportNoMemory();
        return 1;
    }
    const StoreMerge rule{startCount, s->PointBreakCodes};
    if (!MergeCoincidentPoints(StorePassesOn, &rule) || ComputePointBreakCodes() != 0) {
        ReportNoMemory();
        return 1;
    }
    UpdateSurfaceExtents(s);
    ComputeCoordTolerance();
    SetBreakAccuracy();
    if (!ResolveOverlaps()) return 1;
    if (ConformTinToBreaks() == -1) return 1;
    FreeBreakStore();
    if (s->PCount > startCount) {
        const long added = static_cast<long>(s->PCount - startCount);
        PrintMsg(MsgPointsAdded, added, added != 1 ? GetMsg(MsgPlural) : "");
    }
    s->Flags |= SURF_MODIFIED;
    s->PointCount = s->PCount;
    return 0;
}

// ---------------------------------------------------------------------------------------
// The conforming passes.

namespace {

// Bucket grid of the TIN's edges (entries of the neighbour list) by plan cell, over the
// cells that the segments to be searched pass through. An edge is registered in every one of
// those cells that its bounding box meets; edges spanning many cells are kept in one list
// that every query returns.
class EdgeGrid {
public:
    EdgeGrid(const SurfaceRecord* s, const TinView& tin) : s_(s), tin_(tin) {}

    // The grid for the segments given as pairs of point numbers.
    void Build(const std::vector<std::pair<uint32_t, uint32_t>>& segments) {
        const uint32_t n = tin_.pointCount;
        x0_ = y0_ = INFINITY;
        double x1 = -INFINITY, y1 = -INFINITY;
        for (uint32_t i = 0; i < n; ++i) {
            const double* p = Pt(s_, i);
            x0_ = std::min(x0_, p[0]), y0_ = std::min(y0_, p[1]);
            x1 = std::max(x1, p[0]), y1 = std::max(y1, p[1]);
        }
        const double w = x1 - x0_, h = y1 - y0_;
        const double cells = std::max(1.0, n / 2.0);
        cell_ = std::sqrt(w * h / cells);
        if (!(cell_ > 0)) cell_ = std::max(w, h) / cells;
        if (!(cell_ > 0)) cell_ = 1;
        while ((std::floor(w / cell_) + 1) * (std::floor(h / cell_) + 1) > 4 * cells + 4) cell_ *= 2;
        nx_ = static_cast<int64_t>(w / cell_) + 1;
        ny_ = static_cast<int64_t>(h / cell_) + 1;
        searched_.assign(static_cast<size_t>(nx_ * ny_), 0);
        for (const auto& [a, b] : segments) ForEachCell(Pt(s_, a), Pt(s_, b), [this](size_t c) { searched_[c] = 1; });
        // The cell range of an edge is that of its end points' cells (the cell of a coordinate
        // grows with it).
        std::vector<std::pair<int64_t, int64_t>> cellOf(n);
        for (uint32_t i = 0; i < n; ++i) cellOf[i] = {Cell(Pt(s_, i)[0], x0_, nx_), Cell(Pt(s_, i)[1], y0_, ny_)};
        std::vector<std::pair<size_t, uint32_t>> registered;  // cell, entry
        for (uint32_t q = 1; q < n; ++q)
            for (uint32_t k = tin_.RunBegin(q); k < tin_.RunEnd(q); ++k) {
                const auto [px, py] = cellOf[q];
                const auto [rx, ry] = cellOf[tin_.Entry(k)];
                const int64_t cx0 = std::min(px, rx), cx1 = std::max(px, rx);
                const int64_t cy0 = std::min(py, ry), cy1 = std::max(py, ry);
                if ((cx1 - cx0 + 1) * (cy1 - cy0 + 1) > kLongCells) {
                    long_.push_back(k);
                    continue;
                }
                for (int64_t cy = cy0; cy <= cy1; ++cy)
                    for (int64_t cx = cx0; cx <= cx1; ++cx) {
                        const size_t c = static_cast<size_t>(cy * nx_ + cx);
                        if (searched_[c]) registered.emplace_back(c, k);
                    }
            }
        offsets_.assign(static_cast<size_t>(nx_ * ny_) + 1, 0);
        for (const auto& r : registered) ++offsets_[r.first + 1];
        for (size_t c = 1; c < offsets_.size(); ++c) offsets_[c] += offsets_[c - 1];
        entries_.resize(offsets_.back());
        std::vector<size_t> fill(offsets_.begin(), offsets_.end() - 1);
        for (const auto& [c, k] : registered) entries_[fill[c]++] = k;
    }

    // Entries of every edge that may meet the segment from a to b (one of those the grid was
    // built for), ascending, each once: the edges registered in the cells it passes through.
    void Query(const double* a, const double* b, std::vector<uint32_t>& out) const {
        out.assign(long_.begin(), long_.end());
        ForEachCell(a, b, [this, &out](size_t c) {
            out.insert(out.end(), entries_.begin() + offsets_[c], entries_.begin() + offsets_[c + 1]);
        });
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }

private:
    // Calls f with each cell the segment from a to b passes through, found with a slop far
    // above the rounding of the crossing tests.
    template <class F>
    void ForEachCell(const double* a, const double* b, F f) const {
        const double sx0 = std::min(a[0], b[0]), sx1 = std::max(a[0], b[0]);
        const double sy0 = std::min(a[1], b[1]), sy1 = std::max(a[1], b[1]);
        const double big = std::max(std::max(std::fabs(a[0]), std::fabs(a[1])), std::max(std::fabs(b[0]), std::fabs(b[1])));
        const double slop = 1e-6 * cell_ + 1e-9 * big;
        const double dx = b[0] - a[0], dy = b[1] - a[1];
        const bool steep = sx1 - sx0 <= cell_;  // the y range of a column is the segment's own
        for (int64_t cx = Cell(sx0 - slop, x0_, nx_); cx <= Cell(sx1 + slop, x0_, nx_); ++cx) {
            double lo = sy0, hi = sy1;
            if (!steep) {
                const double xa = std::max(sx0, x0_ + cx * cell_ - slop);
                const double xb = std::min(sx1, x0_ + (cx + 1) * cell_ + slop);
                const double ya = a[1] + (xa - a[0]) / dx * dy, yb = a[1] + (xb - a[0]) / dx * dy;
                lo = std::max(sy0, std::min(ya, yb));
                hi = std::min(sy1, std::max(ya, yb));
            }
            for (int64_t cy = Cell(lo - slop, y0_, ny_); cy <= Cell(hi + slop, y0_, ny_); ++cy)
                f(static_cast<size_t>(cy * nx_ + cx));
        }
    }
    int64_t Cell(double v, double origin, int64_t count) const { return Clamp((v - origin) / cell_, count); }
    static int64_t Clamp(double c, int64_t count) {
        if (!(c > 0)) return 0;
        return c >= static_cast<double>(count - 1) ? count - 1 : static_cast<int64_t>(c);
    }
    static constexpr int64_t kLongCells = 64;
    const SurfaceRecord* s_;
    const TinView& tin_;
    double x0_ = 0, y0_ = 0, cell_ = 1;
    int64_t nx_ = 1, ny_ = 1;
    std::vector<size_t> offsets_;
    std::vector<uint32_t> entries_, long_;
    std::vector<uint8_t> searched_;  // per cell: a segment to be searched passes through it
};

}  // namespace

namespace {

// What the edge test of a pass found, for the next one: the segments that were TIN edges
// (per position of the breakline vertex list, carried to the positions of the next lists)
// and, once that pass's points are inserted into the mesh, the points whose edges may have
// changed: the new points and their neighbours. An insertion changes the edges of a vertex
// only when it joins the vertex to its new point, and the last one that does leaves that
// edge; the rectangle rule changes edges too, but only of rectangles with a new point at a
// corner, whose sides then join the point to one with its x and one with its y. A segment
// that was an edge is one still when an end of it is untouched, unless some new point has
// a neighbour with its x or its y (then every segment is tested).
struct EdgeMemo {
    std::vector<uint8_t> edge;     // per position: the segment starting there was an edge
    std::vector<uint8_t> touched;  // per point: its edges may have changed
    bool usable = false;
};

// One pass of the crossing search over the TIN built at its start: the kept triangulation,
// or where there is none the TinAdjacency.
struct Pass {
    SurfaceRecord* s;
    TinView tin;
    DelaunayMesh* mesh;      // the kept triangulation, or null
    double width;            // the search's margin around a segment in the mesh
    const uint32_t* lowest;  // MinNeighbourTable, or null
    EdgeGrid grid;
    size_t capacity;         // points the point array can hold
    uint32_t pointLimit;     // the point count the passes may reach
    long added = 0;
    bool full = false;       // the point limit stopped the search
    std::vector<std::pair<uint32_t, uint32_t>> candidates;  // edges (q, r), r before q
    std::vector<uint32_t> around, star;
    uint32_t starOf = kNoPoint;  // the vertex whose neighbours `star` holds

    EdgeMemo* memo;          // with the mesh: the last pass's edge test, and this one's

    Pass(SurfaceRecord* surface, const TinView& view, DelaunayMesh* kept, double margin, EdgeMemo* edges,
         uint32_t limit)
        : s(surface), tin(view), mesh(kept), width(margin), lowest(MinNeighbourTable.table), grid(surface, tin),
          capacity(surface->PointCount), pointLimit(limit), memo(edges) {}

    // Appends a point; its number, or kNoPoint when memory runs out.
    uint32_t Append(double x, double y, double z) {
        if (s->PointCount >= kNoPoint - 1) return kNoPoint;
        if (s->PointCount == capacity) {
            const size_t grown = capacity ? 2 * capacity : 16;
            void* p = std::realloc(s->Points, grown * 3 * sizeof(double));
            if (!p) return kNoPoint;
            s->Points = static_cast<double*>(p);
            capacity = grown;
        }
        double* to = s->Points + 3 * static_cast<size_t>(s->PointCount);
        to[0] = x, to[1] = y, to[2] = z;
        return s->PointCount++;
    }
    // Adds the point to the insertions of the record, noting the record's position in
    // `split` at its first. False when memory runs out.
    bool Record(SegmentRecord* record, uint32_t point) {
        if (record->InsertionCount == 0) split.push_back(record->Position);
        if (!AddInsertion(record, point)) return false;
        ++added;
        return true;
    }
    std::vector<uint32_t> split;  // positions of the segments that take insertions
    // The point whose run holds each entry of the neighbour list.
    std::vector<uint32_t> owner;
    void BuildOwners() {
        owner.resize(tin.EdgeCount());
        for (uint32_t q = 1; q < tin.pointCount; ++q)
            for (uint32_t k = tin.RunBegin(q); k < tin.RunEnd(q); ++k) owner[k] = q;
    }
    // Whether the segment from a to c is searched: not an edge, nor short. With the mesh,
    // `edge` tells whether it is an edge, when it is not short; `known` that the last pass
    // found it to be one.
    bool Searched(uint32_t a, uint32_t c, bool known, uint8_t& edge);
    // Marks the segments searched in `searched` (per position); without the mesh, builds
    // the grid for them and the owners.
    void Prepare();
    std::vector<uint8_t> searched;
    // The edges (q, r) that may cross the segment from lo to hi, in the order of the
    // neighbour list: q after lo and joined to a point before hi.
    void Candidates(uint32_t lo, uint32_t hi);
    void GridCandidates(uint32_t lo, uint32_t hi);
    void MeshCandidates(uint32_t lo, uint32_t hi);
    int Segment(uint32_t b, uint32_t k);
};

bool Pass::Searched(uint32_t a, uint32_t c, bool known, uint8_t& edge) {
    edge = 0;
    if (a == c || a >= tin.pointCount || c >= tin.pointCount) return false;
    const auto longEnough = [&] {
        const double dx = Pt(s, c)[0] - Pt(s, a)[0], dy = Pt(s, c)[1] - Pt(s, a)[1];
        return dx * dx + dy * dy > BreakAccuracySquared;
    };
    if (!mesh) return longEnough() && !tin.HasLowerNeighbour(std::max(a, c), std::min(a, c));
    if (known && (!memo->touched[a] || !memo->touched[c])) {
        edge = 1;
        return false;
    }
    // The neighbours of c serve the next segment of the line too, which starts at c.
    if (starOf != a && starOf != c) {
        mesh->Neighbours(c, star);
        starOf = c;
    }
    const uint32_t other = starOf == c ? a : c;
    edge = std::find(star.begin(), star.end(), other) != star.end();
    return !edge && longEnough();
}

void Pass::Prepare() {
    std::vector<std::pair<uint32_t, uint32_t>> segments;
    searched.assign(s->BreakVertexCount, 0);
    const bool recall = mesh && memo->usable && memo->edge.size() == s->BreakVertexCount &&
                        memo->touched.size() >= tin.pointCount;
    std::vector<uint8_t> edges(mesh ? s->BreakVertexCount : 0, 0);
    for (uint32_t b = 0; b < s->Breaks; ++b) {
        uint32_t first, last;
        BreakRange(s->BreakStarts, s->Breaks, s->BreakVertexCount, b, &first, &last);
        for (uint32_t k = first; k + 1 < last; ++k) {
            const uint32_t a = s->BreakVertices[k], c = s->BreakVertices[k + 1];
            uint8_t edge;
            const bool search = Searched(a, c, recall && memo->edge[k], edge);
            if (mesh) edges[k] = edge;
            if (!search) continue;
            searched[k] = 1;
            if (!mesh) segments.emplace_back(std::min(a, c), std::max(a, c));  // as queried
        }
    }
    if (mesh) {
        memo->edge.swap(edges);
        memo->usable = false;  // until the next pass's points are inserted
        return;
    }
    grid.Build(segments);
    BuildOwners();
}

void Pass::Candidates(uint32_t lo, uint32_t hi) {
    if (mesh) MeshCandidates(lo, hi);
    else GridCandidates(lo, hi);
}

void Pass::GridCandidates(uint32_t lo, uint32_t hi) {
    std::vector<uint32_t>& entries = around;
    grid.Query(Pt(s, lo), Pt(s, hi), entries);
    candidates.clear();
    for (const uint32_t entry : entries) {
        const uint32_t q = owner[entry];
        if (q > lo && !(lowest && lowest[q] >= hi)) candidates.emplace_back(q, tin.Entry(entry));
    }
}

// The edges near the segment in the mesh, put in the order of the neighbour list: by their
// higher end q, then counter-clockwise around q from its -x side, as the run of q goes.
void Pass::MeshCandidates(uint32_t lo, uint32_t hi) {
    mesh->EdgesNear(lo, hi, width, candidates);
    const auto skipped = [&](const std::pair<uint32_t, uint32_t>& e) {
        if (e.first <= lo) return true;
        if (e.second < hi) return false;  // q's lowest neighbour is below hi
        mesh->Neighbours(e.first, around);
        for (const uint32_t r : around)
            if (r < hi) return false;
        return true;
    };
    candidates.erase(std::remove_if(candidates.begin(), candidates.end(), skipped), candidates.end());
    std::sort(candidates.begin(), candidates.end(), [this](const auto& e, const auto& f) {
        if (e.first != f.first) return e.first < f.first;
        return ExactOrient(Pt(s, e.first), Pt(s, e.second), Pt(s, f.second)) > 0;
    });
}

// Records the crossings of TIN edges with segment k of breakline b (or its midpoint when no
// edge crosses it). 0, or -1 on failure.
int Pass::Segment(uint32_t b, uint32_t k) {
    const uint32_t a = s->BreakVertices[k], c = s->BreakVertices[k + 1];
    if (!searched[k]) return 0;
    const uint32_t lo = std::min(a, c), hi = std::max(a, c);
    double P0[3], P1[3];
    std::memcpy(P0, Pt(s, lo), sizeof P0);
    std::memcpy(P1, Pt(s, hi), sizeof P1);
    const double dx = P1[0] - P0[0], dy = P1[1] - P0[1];
    const double L = std::sqrt(dx * dx + dy * dy), ux = dx / L, uy = dy / L, dz = P1[2] - P0[2];
    SegmentRecord* rec = FindSegmentRecord(b, k);
    if (!rec) return -1;
    const double xmin = std::min(P0[0], P1[0]), xmax = std::max(P0[0], P1[0]);
    Candidates(lo, hi);
    long crossings = 0;
    for (const auto& [q, r] : candidates) {
        const double* Pq = Pt(s, q);
        const double* Pr = Pt(s, r);
        if ((Pq[0] > xmax && Pr[0] > xmax) || (Pq[0] < xmin && Pr[0] < xmin)) continue;
        if (q == hi || r == lo || r == hi) continue;
        const double qx = Pq[0] - P0[0], qy = Pq[1] - P0[1], rx = Pr[0] - P0[0], ry = Pr[1] - P0[1];
        const double dq = ux * qy - uy * qx, dr = ux * ry - uy * rx;
        if (!((dq > 0 && dr < 0) || (dq < 0 && dr > 0))) continue;
        if (!(std::max(std::fabs(dq), std::fabs(dr)) > BreakAccuracy)) continue;
        const double sq = ux * qx + uy * qy, sr = ux * rx + uy * ry;
        const double t = sq + (sr - sq) * dq / (dq - dr);
        if (!(t > 0 && t < L)) continue;
        if (s->PointCount >= pointLimit) {
            full = true;
            return 0;
        }
        const double z = dz == 0 ? P0[2] : P0[2] + (t / L) * dz;
        const uint32_t point = Append(P0[0] + t * ux, P0[1] + t * uy, z);
        if (point == kNoPoint || !Record(rec, point)) return -1;
        if (SegmentRecord* other = FindBreakSegmentRecord(q, r))
            if (!Record(other, point)) return -1;
        ++crossings;
    }
    if (crossings > 0) return 0;
    const double mx = (Pt(s, a)[0] + Pt(s, c)[0]) / 2, my = (Pt(s, a)[1] + Pt(s, c)[1]) / 2;
    const double mz = (Pt(s, a)[2] + Pt(s, c)[2]) / 2;
    if ((mx - P0[0]) * (mx - P0[0]) + (my - P0[1]) * (my - P0[1]) <= BreakAccuracySquared) return 0;
    if (s->PointCount >= pointLimit) {
        full = true;
        return 0;
    }
    const uint32_t point = Append(mx, my, mz);
    return point == kNoPoint || !Record(rec, point) ? -1 : 0;
}

// Orders the insertions of the segment from point a to point c along it.
void SortAlong(const SurfaceRecord* s, uint32_t a, uint32_t c, uint32_t* first, uint32_t* last) {
    const double dx = Pt(s, c)[0] - Pt(s, a)[0], dy = Pt(s, c)[1] - Pt(s, a)[1];
    const int axis = std::fabs(dx) >= std::fabs(dy) ? 0 : 1;
    const bool ascending = (axis == 0 ? dx : dy) > 0;
    std::stable_sort(first, last, [s, axis, ascending](uint32_t u, uint32_t v) {
        return ascending ? Pt(s, u)[axis] < Pt(s, v)[axis] : Pt(s, u)[axis] > Pt(s, v)[axis];
    });
}

// Merge rule of a pass: its new points and the points on a breakline pass their z on.
bool PassPassesOn(const void* context, uint32_t p) {
    const uint32_t firstNew = *static_cast<const uint32_t*>(context);
    return p >= firstNew || (p < SegmentTable.Count && SegmentTable.Heads[p].Code != 0);
}

// Writes the breakline lists with every recorded insertion in place (`split`: the positions
// of the segments that take insertions) and merges the points that now coincide; `edges`
// (per position, when not empty) is carried to the positions of the new lists, the
// segments made by the insertions taken as not known to be edges. False on failure.
bool InsertRecorded(SurfaceRecord* s, uint32_t firstNew, std::vector<uint32_t>& split, std::vector<uint32_t>& map,
                    std::vector<uint8_t>& edges) {
    try {
        std::sort(split.begin(), split.end());
        std::vector<uint32_t> starts, list;
        std::vector<uint8_t> known;
        const bool carry = edges.size() == s->BreakVertexCount;
        starts.reserve(s->Breaks);
        list.reserve(static_cast<size_t>(s->BreakVertexCount) + s->PointCount - firstNew);
        const uint32_t* vertices = s->BreakVertices;
        const auto copy = [&](uint32_t from, uint32_t to) {
            list.insert(list.end(), vertices + from, vertices + to);
            if (carry) known.insert(known.end(), edges.begin() + from, edges.begin() + to);
        };
        for (uint32_t b = 0; b < s->Breaks; ++b) {
            uint32_t first, last;
            BreakRange(s->BreakStarts, s->Breaks, s->BreakVertexCount, b, &first, &last);
            starts.push_back(static_cast<uint32_t>(list.size()));
            uint32_t k = first;
            for (auto at = std::lower_bound(split.begin(), split.end(), first); at != split.end() && *at + 1 < last; ++at) {
                copy(k, *at + 1);
                k = *at + 1;
                SegmentRecord* rec = FindSegmentRecord(b, *at);
                if (!rec) continue;
                SortAlong(s, vertices[*at], vertices[*at + 1], rec->Insertions, rec->Insertions + rec->InsertionCount);
                list.insert(list.end(), rec->Insertions, rec->Insertions + rec->InsertionCount);
                if (carry) {
                    known.back() = 0;
                    known.insert(known.end(), rec->InsertionCount, 0);
                }
            }
            if (k < last) copy(k, last);
        }
        if (!InstallBreakLists(starts.data(), static_cast<uint32_t>(starts.size()), list.data(),
                               static_cast<uint32_t>(list.size())))
            return false;
        edges.swap(known);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return MergeCoincidentPoints(PassPassesOn, &firstNew, &map) && ComputePointBreakCodes() == 0;
}

// Why a pass ended before it had searched every segment.
enum class PassStop { None, Full, Break };

// The most points the passes may add to a surface of n points: ten times as many and a
// thousand more, and no more than the point limit `npmax` leaves room for.
uint32_t FittingPointLimit(uint32_t n) {
    uint64_t room = 10 * static_cast<uint64_t>(n) + 1000;
    if (npmax > 0 && static_cast<uint64_t>(npmax) > n) room = std::min<uint64_t>(room, static_cast<uint64_t>(npmax) - n);
    return static_cast<uint32_t>(std::min<uint64_t>(n + room, kNoPoint - 2));
}

// The passes end at the point limit: says so, with the points added. 0.
int ReportFittingBounded(const SurfaceRecord* s, uint32_t startCount) {
    PrintMsg(MsgFittingBounded, static_cast<long>(s->PCount - startCount));
    return 0;
}

// One pass after the TIN was built: records and inserts the crossings, searched in `mesh`
// (with the margin `width`) or, without it, in the TinAdjacency, up to the point count
// `limit`; a user break (polled every 256 segments) or the limit ends the search early, and
// what was recorded is inserted. The number of insertions, or -1 on failure.
long RunPass(SurfaceRecord* s, DelaunayMesh* mesh, double width, EdgeMemo& memo, uint32_t limit, PassStop& stop,
             std::vector<uint32_t>& map) {
    if (!mesh) BuildMinNeighbourTable();
    s->PointCount = s->PCount;
    if (BuildSegmentTable() != 0) return -1;
    long added = -1;
    std::vector<uint32_t> split;
    try {
        Pass pass(s, TinView{s->TinRunEnds, s->TinNeighbours, s->PCount}, mesh, width, &memo, limit);
        pass.Prepare();
        added = 0;
        uint32_t searched = 0;
        for (uint32_t b = 0; b < s->Breaks && added >= 0 && stop == PassStop::None; ++b) {
            uint32_t first, last;
            BreakRange(s->BreakStarts, s->Breaks, s->BreakVertexCount, b, &first, &last);
            for (uint32_t k = first; k + 1 < last; ++k) {
                ProgressTick(static_cast<long>(k));
                if (pass.Segment(b, k) != 0) {
                    added = -1;
                    break;
                }
                if (pass.full) stop = PassStop::Full;
                else if (++searched % 256 == 0 && hst_usrbrk()) stop = PassStop::Break;
                if (stop != PassStop::None) break;
            }
        }
        if (added >= 0) added = pass.added;
        split.swap(pass.split);
    } catch (const std::bad_alloc&) {
        added = -1;
    }
    ReleaseMinNeighbourTable();
    if (!mesh) memo.edge.clear();
    if (added > 0 && !InsertRecorded(s, s->PCount, split, map, memo.edge)) added = -1;
    if (added < 0) {  // the points of a failed pass are dropped, with their list entries
        s->PointCount = s->PCount;
        ValidateBreakLists(s);
        memo.edge.clear();
    }
    s->PCount = s->PointCount;
    ReleaseSegmentTable();
    ProgressTick(static_cast<long>(s->BreakVertexCount));
    return added;
}

// The TIN of the passes: the first pass triangulates the points, every later one inserts
// its new points into that triangulation (with the same result as triangulating them all
// again). Where the triangulation of the points would be left to the sweep, or the sweep
// draws its edges, every pass builds its TIN from scratch.
struct PassTin {
    DelaunayMesh mesh;
    bool rebuild = BreakTinRebuilds;
    bool broke = false;  // a user break came while the TIN was made
    uint32_t firstNew = 0;       // the point count before the last pass
    std::vector<uint32_t> map;   // the last pass's renumbering of its points (old to new)
    EdgeMemo memo;
    const TinBuildHooks* host = nullptr;

    // Progress and user break of the host, the break kept for the end of the build.
    static bool AfterInsert(void* context, long triangles) {
        auto* tin = static_cast<PassTin*>(context);
        if (tin->host->afterInsert && tin->host->afterInsert(tin->host->context, triangles)) tin->broke = true;
        return false;
    }
    TinBuildResult Make(const double* points, uint32_t n, bool leanLeft, const TinBuildHooks& hooks, TinArrays& out);
    bool InsertNew(const double* points, uint32_t n, bool leanLeft, const TinBuildHooks& hooks);
    // Fills memo.touched after the points `inserted` went into the mesh, and makes the memo
    // usable unless one of them has a neighbour with its x or its y.
    void MarkTouched(const double* points, uint32_t n, const std::vector<uint32_t>& inserted);
    // The mesh, when the pass searches it: it holds the TIN of the current points.
    DelaunayMesh* Searched() { return !rebuild && mesh.Built() ? &mesh : nullptr; }
    // Writes the TinAdjacency of the mesh into the surface when the passes have left it
    // unwritten; the result of the passes, or -1 when memory runs out (message 42).
    int Finish(SurfaceRecord* s, int result);
};

TinBuildResult MakePassTin(void* context, const double* points, uint32_t n, bool leanLeft, const TinBuildHooks& hooks,
                           TinArrays& out) {
    return static_cast<PassTin*>(context)->Make(points, n, leanLeft, hooks, out);
}

TinBuildResult PassTin::Make(const double* points, uint32_t n, bool leanLeft, const TinBuildHooks& hooks,
                             TinArrays& out) {
    out = TinArrays{};
    rebuild = rebuild || hooks.edge;
    if (rebuild) return BuildTinArrays(points, n, leanLeft, hooks, out);
    if (!mesh.Built()) {
        const TinBuildResult result = mesh.Build(points, n, leanLeft, hooks, out);
        rebuild = !mesh.Built();
        return result;
    }
    // A user break while the points are inserted ends the passes after this TIN. Its
    // TinAdjacency is written when the passes end (Finish).
    host = &hooks;
    TinBuildHooks own;
    own.context = this;
    own.afterInsert = AfterInsert;
    if (InsertNew(points, n, leanLeft, own)) {
        out.triangleCount = mesh.Triangles();
        return TIN_COMPLETE;
    }
    mesh.Reset();
    rebuild = true;
    return BuildTinArrays(points, n, leanLeft, hooks, out);
}

int PassTin::Finish(SurfaceRecord* s, int result) {
    if (s->TinRunEnds || !mesh.Built()) return result;
    TinArrays out;
    if (!mesh.Write(out)) {
        PrintMsg(MsgNoTinMemory, static_cast<long>(s->PCount));
        return -1;
    }
    s->TinRunEnds = out.runEnds;
    s->TinNeighbours = out.neighbours;
    s->TriangleCount = out.triangleCount;
    return result;
}

// The margin of the crossing search in the mesh: far above the rounding of the crossing
// tests on coordinates as large as the points' (an edge they take as crossing a segment
// passes within a few units of the last place of those coordinates of it).
double SearchWidth(const SurfaceRecord* s) {
    double m = 0;
    for (uint32_t i = 0; i < s->PCount; ++i) m = std::max({m, std::fabs(Pt(s, i)[0]), std::fabs(Pt(s, i)[1])});
    return 1e-9 * m + 1e-300;
}

// Renumbers the mesh after the last pass and inserts that pass's points, each walk starting
// at the breakline vertex before it.
bool PassTin::InsertNew(const double* points, uint32_t n, bool leanLeft, const TinBuildHooks& hooks) {
    if (map.size() < firstNew) return false;
    mesh.Renumber(points, n, map.data());
    std::vector<uint8_t> fresh(n, 0);
    for (uint32_t m = firstNew; m < map.size(); ++m)
        if (!(map[m] & kMergedPointBit) && map[m] < n) fresh[map[m]] = 1;
    std::vector<uint32_t> order, near;
    const SurfaceRecord* s = CurrentSurface;
    for (uint32_t k = 0; k < s->BreakVertexCount; ++k) {
        const uint32_t v = s->BreakVertices[k];
        if (v >= n || !fresh[v]) continue;
        fresh[v] = 0;
        order.push_back(v);
        near.push_back(k > 0 ? s->BreakVertices[k - 1] : v);
    }
    for (uint32_t v = 0; v < n; ++v)
        if (fresh[v]) order.push_back(v), near.push_back(v);
    memo.usable = false;
    if (!mesh.Insert(order.data(), near.data(), order.size(), leanLeft, hooks)) return false;
    // The points whose edges may have changed, when there are few enough for the next edge
    // test to gain by them.
    if (order.size() * 4 < memo.edge.size()) MarkTouched(points, n, order);
    return true;
}

void PassTin::MarkTouched(const double* points, uint32_t n, const std::vector<uint32_t>& inserted) {
    memo.touched.assign(n, 0);
    std::vector<uint32_t> around;
    for (const uint32_t v : inserted) {
        memo.touched[v] = 1;
        mesh.Neighbours(v, around);
        const double* p = points + 3 * static_cast<size_t>(v);
        for (const uint32_t w : around) {
            const double* q = points + 3 * static_cast<size_t>(w);
            if (std::memcmp(p, q, sizeof(double)) == 0 || std::memcmp(p + 1, q + 1, sizeof(double)) == 0) return;
            memo.touched[w] = 1;
        }
    }
    memo.usable = true;
}

}  // namespace

namespace {

// The passes of ConformTinToBreaks over the TIN kept in `tin`.
int RunPasses(SurfaceRecord* s, PassTin& tin) {
    uint32_t lastCount = 0;
    const uint32_t startCount = s->PCount, limit = FittingPointLimit(startCount);
    const double width = SearchWidth(s);
    PassStop stop = PassStop::None;
    for (int passes = 0;; ++passes) {
        if (s->PCount == lastCount) return 0;
        lastCount = s->PCount;
        const int built = BuildTinWith(MakePassTin, &tin, passes == 0);
        if (built != TIN_COMPLETE && built != TIN_PARTIAL) {  // no TIN is left
            tin.mesh.Reset();
            return -1;
        }
        // A break taken inside the triangulation ends the passes as a break here does.
        if (built == TIN_PARTIAL || tin.broke || stop == PassStop::Break || hst_usrbrk()) return 0;
        if (stop == PassStop::Full) return ReportFittingBounded(s, startCount);
        if (passes >= autocycles) return 0;
        tin.firstNew = s->PCount;
        tin.map.clear();
        const long added = RunPass(s, tin.Searched(), width, tin.memo, limit, stop, tin.map);
        if (added < 0) return -1;
        if (added == 0 && stop == PassStop::Full) return ReportFittingBounded(s, startCount);
        if (added == 0 && stop == PassStop::Break) return 0;
        if (added == 0) {
            ProgressDone(static_cast<long>(s->BreakVertexCount));
            return ComputePointBreakCodes() != 0 ? -1 : 0;
        }
    }
}

}  // namespace

int ConformTinToBreaks() {
    SurfaceRecord* s = CurrentSurface;
    if (verbose) {
        ProgressInterval = 100;
        ProgressCountdown = 1;
    }
    PrintMsg(MsgFitting);
    ComputeCoordTolerance();
    SetBreakAccuracy();
    PassTin tin;
    const int result = RunPasses(s, tin);
    FreeSegmentTable();
    return tin.Finish(s, result);
}
