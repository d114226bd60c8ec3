// The split of an alignment record at its bends, the side of a point, plan angles, and the
// removal of self-crossing loops from a daylight line.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "host/hst.h"
#include "ormesa/break_tin.h"
#include "ormesa/color_map.h"
#include "ormesa/intersect.h"
#include "ormesa/intersect_slope.h"
#include "ormesa/options.h"
#include "ormesa/points.h"
#include "ormesa/road_geometry.h"

AlignmentPiecesState AlignmentPieces;

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double InLine = -0.999999;  // cosine at a vertex whose segments run straight on

// The plan vector from vertex i to the nearest vertex in direction `step` at another place;
// false when there is none.
bool NeighbourVector(const double* v, int n, int i, int step, bool ring, double* d) {
    for (int k = 1; k < n; ++k) {
        int j = i + step * k;
        if (ring) j = ((j % n) + n) % n;
        else if (j < 0 || j >= n) return false;
        d[0] = v[3 * j] - v[3 * i];
        d[1] = v[3 * j + 1] - v[3 * i + 1];
        if (d[0] != 0 || d[1] != 0) return true;
    }
    return false;
}

// Whether vertex i starts a new piece: an arc begins or ends there, or the plan direction
// turns there. A vertex at the place of the one before it is never a
// bend; the bend of a repeated vertex is judged from the distinct vertices around it.
bool IsBend(const AlignmentRecord* r, int n, int i, bool ring) {
    const double* v = r->vertices;
    if ((r->flags & ALIGN_BULGES) && (v[3 * i + 2] != 0 || v[3 * (i - 1) + 2] != 0)) return true;
    if (SameXY(v + 3 * i, v + 3 * (i - 1))) return false;
    double a[2], b[2];
    if (!NeighbourVector(v, n, i, -1, ring, a) || !NeighbourVector(v, n, i, 1, ring, b)) return false;
    const double cosine = (a[0] * b[0] + a[1] * b[1]) / (std::hypot(a[0], a[1]) * std::hypot(b[0], b[1]));
    return cosine > InLine;
}

// A piece holding vertices [first, last] of `v`, with vertex 0 appended when `closeWith`.
bool MakePiece(AlignmentRecord* piece, const AlignmentRecord* r, int first, int last, bool closeWith) {
    *piece = AlignmentRecord{};
    piece->flags = r->flags & ~ALIGN_CLOSED;
    piece->elevation = r->elevation;
    for (int k = first; k <= last; ++k)
        if (!AppendAlignmentVertex(piece, r->vertices + 3 * k)) return false;
    return !closeWith || AppendAlignmentVertex(piece, r->vertices);
}

void DrawPieces() {
    if (!debug) return;
    for (int k = 0; k < AlignmentPieces.count; ++k) {
        const AlignmentRecord& p = AlignmentPieces.pieces[k];
        for (uint32_t i = 1; i < p.vertexCount; ++i)
            DrawTempVector(p.vertices + 3 * (i - 1), p.vertices + 3 * i, ColorRemap[(k + 1) % ColorCount]);
    }
}

}  // namespace

void FreeAlignmentPieces() {
    if (AlignmentPieces.owned) {
        for (int k = 0; k < AlignmentPieces.count; ++k) {
            std::free(AlignmentPieces.pieces[k].vertices);
            std::free(AlignmentPieces.pieces[k].entities);
        }
        std::free(AlignmentPieces.pieces);
    }
    AlignmentPieces = AlignmentPiecesState{};
}

int SplitAlignmentAtBends(const AlignmentRecord* r, int* closed) {
    FreeAlignmentPieces();
    if (!r) return 0;
    const int n = static_cast<int>(r->vertexCount);
    if (n < 3) {
        AlignmentPieces = {const_cast<AlignmentRecord*>(r), 1, false};
        return 1;
    }
    const bool ring = (r->flags & ALIGN_CLOSED) != 0;
    *closed = ring ? 1 : 0;
    std::vector<int> starts = {0};
    // A ring's last vertex is followed by vertex 0; an open record's last is no bend.
    for (int i = 1; i <= (ring ? n - 1 : n - 2); ++i)
        if (IsBend(r, n, i, ring)) starts.push_back(i);
    const int count = static_cast<int>(starts.size());
    AlignmentRecord* pieces = static_cast<AlignmentRecord*>(std::calloc(static_cast<size_t>(count), sizeof(AlignmentRecord)));
    if (!pieces) {
        AlignmentPieces = {const_cast<AlignmentRecord*>(r), 1, false};
        return 1;
    }
    AlignmentPieces = {pieces, 0, true};
    for (int k = 0; k < count; ++k) {
        const bool lastPiece = k == count - 1;
        const int end = lastPiece ? n - 1 : starts[k + 1];
        const bool ok = MakePiece(&pieces[k], r, starts[k], end, lastPiece && ring);
        AlignmentPieces.count = k + 1;
        if (!ok) {
            // No memory: the record walked as one piece.
            FreeAlignmentPieces();
            AlignmentPieces = {const_cast<AlignmentRecord*>(r), 1, false};
            return 1;
        }
    }
    pieces[0].entityName[0] = r->entityName[0];
    pieces[0].entityName[1] = r->entityName[1];
    DrawPieces();
    return count;
}

double VectorAngle(double x, double y) {
    if (y == 0) return x <= 0 ? Pi : 0;
    if (x == 0) return y <= 0 ? 3 * Pi / 2 : Pi / 2;
    const double a = std::atan(y / x);
    if (y > 0) return x > 0 ? a : a + Pi;
    return x < 0 ? a + Pi : a + 2 * Pi;
}

int SideOfPolyline(const double* point, const BreakRecord* list) {
    const double* v = list->Vertices;
    double best = HugeValue;
    int32_t at = 0;
    for (int32_t i = 1; i < list->VertexCount; ++i) {
        const double d = PointSegmentDistance3D(point, v + 3 * (i - 1), v + 3 * i);
        if (d < best) {
            best = d;
            at = i - 1;
        }
    }
    const double* a = v + 3 * at;
    const double* b = list->VertexCount > 1 ? a + 3 : a;
    const double cross = (b[0] - a[0]) * (point[1] - a[1]) - (b[1] - a[1]) * (point[0] - a[0]);
    int side = cross >= 0 ? SIDE_LEFT : SIDE_RIGHT;
    if (list->Flags & ALIGN_REVERSED) side = side == SIDE_LEFT ? SIDE_RIGHT : SIDE_LEFT;
    return side;
}

namespace {

// Fan lines whose daylight end lies on a removed point (first .. last) end at X instead;
// when two or more were redirected, one line per alignment point is kept to X.
void RedirectFanLines(const std::vector<Point3>& line, size_t first, size_t last, PointPairs& fans, const Point3& x) {
    int redirected = 0;
    for (size_t f = 1; f < fans.size(); f += 2) {
        for (size_t k = first; k <= last; ++k) {
            if (!SameXY(fans[f].data(), line[k].data())) continue;
            fans[f] = x;
            ++redirected;
            break;
        }
    }
    if (redirected < 2 || fans.size() < 4) return;
    for (size_t f = 1; f < fans.size(); f += 2) {
        if (fans[f - 1][0] == HugeValue || !SameXYZ(fans[f].data(), x.data())) continue;
        for (size_t g = f + 2; g < fans.size(); g += 2)
            if (fans[g - 1][0] != HugeValue && SameXY(fans[g - 1].data(), fans[f - 1].data())) fans[g - 1][0] = HugeValue;
    }
}

enum : int { MeetA0B0 = 1, MeetA0B1 = 2, MeetA1B0 = 3, MeetA1B1 = 4, Overlap = 5, Same = 6, B0Inside = 7,
             B1Inside = 8, AtA0 = 9, AtA1 = 10, Crossing = 11 };

}  // namespace

void RemoveLineLoops(std::vector<Point3>& line, PointPairs& fans) {
    if (line.size() < 4) return;
    for (size_t i = 0; i + 2 < line.size(); ++i) {
        for (size_t j = i + 2; j + 1 < line.size(); ++j) {
            const double* a0 = line[i].data();
            const double* a1 = line[i + 1].data();
            const double dx = a1[0] - a0[0], dy = a1[1] - a0[1];
            double x[3] = {0, 0, 0}, q[3] = {0, 0, 0}, zb = 0;
            int code = 0;
            if (IntersectSegments2D(-a0[1], -a0[0], dx, dy, dx * dx + dy * dy, x, &zb, q, a0, a1, line[j].data(),
                                    line[j + 1].data(), 0, &code) == 0 ||
                code == Overlap || code == Same)
                continue;
            const Point3 cross = {x[0], x[1], x[2]};
            RedirectFanLines(line, i + 1, j, fans, cross);
            // Kept: line[0 .. keepTo], then `cross` when inserted, then line[resume ..].
            size_t keepTo = i, resume = j + 1;
            bool insert = false;
            switch (code) {
            case Crossing: insert = true; break;
            case AtA1: case MeetA1B0: keepTo = i + 1; break;
            case MeetA0B1: resume = j + 2; break;
            case MeetA1B1: keepTo = i + 1, resume = j + 2; break;
            case B0Inside: resume = j; break;
            default: break;  // at A0, A0 = B0, B1 inside A
            }
            std::vector<Point3> kept(line.begin(), line.begin() + static_cast<long>(keepTo + 1));
            if (insert) kept.push_back(cross);
            kept.insert(kept.end(), line.begin() + static_cast<long>(std::min(resume, line.size())), line.end());
            line.swap(kept);
            j = i + 1;  // restarts at i + 2
        }
    }
    line.shrink_to_fit();
}
