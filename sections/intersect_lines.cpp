// The list driver of the path intersection and the pair engine for two straight segments.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ormesa/break_tin.h"
#include "ormesa/intersect.h"
#include "ormesa/sections_intersect.h"

// Cuts the segments of a linked list where members of different groups meet, replacing both
// members of a pair by their pieces. IntersectSegmentList walks the pairs and sends those with a
// bulge to IntersectSegments, the rest to IntersectLineSegments, which turns the code from
// ClassifyLinePair into split or whole copies. The straight engine just reads its inputs; the list
// driver links the pieces in and frees the originals.
double CoincidenceTolerance = 1e-8;

namespace {

// A straight piece of `member` from `from` to `to` (x and y; third values as given).
SegmentNode* LinePiece(const SegmentNode* member, const double* from, const double* to, uint32_t flags) {
    SegmentNode* n = NewSegmentNode();
    if (!n) return nullptr;
    std::memcpy(n->start, from, sizeof n->start);
    std::memcpy(n->end, to, sizeof n->end);
    n->flags = flags;
    n->group = member->group;
    return n;
}

// The pieces of `member`: split at `at` when `split`, else one copy of its ends. Null when
// memory fails.
SegmentNode* LinePieces(const SegmentNode* member, bool split, const double* at) {
    if (!split) return LinePiece(member, member->start, member->end, member->flags);
    SegmentNode* first = LinePiece(member, member->start, at, member->flags);
    if (!first) return nullptr;
    // Just the second piece gains SegNewRun. Its start takes the third value of the split point,
    // which ClassifyLinePair sets to 0.
    first->next = LinePiece(member, at, member->end, member->flags | SegNewRun);
    if (!first->next) {
        std::free(first);
        return nullptr;
    }
    return first;
}

bool Degenerate(const SegmentNode* pieces) {
    for (const SegmentNode* p = pieces; p; p = p->next)
        if (PointsCoincide(p->start, p->end)) return true;
    return false;
}

// A complete copy of `member` (every field, the next link cleared); null when memory fails.
SegmentNode* WholeCopy(const SegmentNode* member) {
    SegmentNode* n = NewSegmentNode();
    if (!n) return nullptr;
    *n = *member;
    n->next = nullptr;
    return n;
}

// Before a pair is handled: a bulge below the threshold makes the node straight.
void StraightenTinyBulge(SegmentNode* node) {
    if (std::fabs(node->bulge) >= BulgeEpsilon) return;
    node->bulge = 0;
    // LinePiece copies all three start values, so a leftover third value would pass into the
    // pieces.
    node->start[2] = 0;
    if (node->flags & SegArc) node->flags = (node->flags & ~SegArc) | SegStraight;
}

SegmentNode* LastOf(SegmentNode* n) {
    while (n->next) n = n->next;
    return n;
}

}  // namespace

int PointsCoincide(const double* p, const double* q) {
    // A test per axis, not a distance: offsets of 0.9e-8 in both x and y coincide although the
    // points lie about 1.27e-8 apart.
    return std::fabs(p[0] - q[0]) < CoincidenceTolerance && std::fabs(p[1] - q[1]) < CoincidenceTolerance;
}

int ClassifyLinePair(const SegmentNode* a, const SegmentNode* b, double* first, double* second, int* code) {
    const double dx = a->end[0] - a->start[0], dy = a->end[1] - a->start[1];
    double p[3] = {}, q[3] = {}, zB = 0;
    IntersectSegments2D(-a->start[1], -a->start[0], dx, dy, dx * dx + dy * dy, p, &zB, q, a->start, a->end,
                        b->start, b->end, 0, code);
    if (*code != 0) {
        first[0] = p[0], first[1] = p[1], first[2] = 0;
        if (*code == 5 || *code == 6) second[0] = q[0], second[1] = q[1], second[2] = 0;
    }
    return *code;
}

int IntersectLineSegments(const SegmentNode* a, const SegmentNode* b, int* found, SegmentNode** piecesA,
                          SegmentNode** piecesB) {
    *found = 0;
    if (!a || !b) return 1;
    double at[3] = {}, other[3] = {};
    int code = 0;
    ClassifyLinePair(a, b, at, other, &code);
    if (code < 0 || code > 11) return 1;
    // Code 7 or 8 splits a, 9 or 10 splits b, 11 both. Codes 1 to 6 have a point but split
    // nothing, so the pair counts as not found.
    const bool splitA = code == 7 || code == 8 || code == 11, splitB = code >= 9;
    if (!splitA && !splitB) return 0;
    SegmentNode* pa = LinePieces(a, splitA, at);
    SegmentNode* pb = pa ? LinePieces(b, splitB, at) : nullptr;
    if (!pb) {
        FreeSegmentList(pa);
        return 1;
    }
    // A split point within tolerance of an end leaves a piece without length. Under code 11 with
    // one such side, that segment stays whole and the other is still split; otherwise the pair is
    // dropped as not found.
    const bool flatA = splitA && Degenerate(pa), flatB = splitB && Degenerate(pb);
    if ((code != 11 && (flatA || flatB)) || (flatA && flatB)) {
        FreeSegmentList(pa);
        FreeSegmentList(pb);
        return 0;
    }
    if (flatA || flatB) {
        SegmentNode*& pieces = flatA ? pa : pb;
        FreeSegmentList(pieces);
        pieces = WholeCopy(flatA ? a : b);
        if (!pieces) {
            FreeSegmentList(flatA ? pb : pa);
            return 1;
        }
    }
    *piecesA = pa;
    *piecesB = pb;
    *found = 1;
    return 0;
}

void CopyClosedRunFlags(SegmentNode* pieces, const SegmentNode* segment) {
    // LinePieces gives the segment's flags to both pieces, so the mark has to be taken off again
    // wherever it no longer holds: a first mark stays on the first piece, a last mark on the last.
    if (segment->flags & SegClosedFirst) {
        for (SegmentNode* p = pieces; p; p = p->next)
            p->flags = p == pieces ? p->flags | SegClosedFirst : p->flags & ~SegClosedFirst;
    } else if (segment->flags & SegClosedLast) {
        for (SegmentNode* p = pieces; p; p = p->next)
            p->flags = p->next ? p->flags & ~SegClosedLast : p->flags | SegClosedLast;
    }
}

SegmentNode* IntersectSegmentList(SegmentNode* head) {
    for (SegmentNode** aLink = &head; *aLink; aLink = &(*aLink)->next) {
        SegmentNode* a = *aLink;
        for (SegmentNode** bLink = &a->next; *bLink;) {
            SegmentNode* b = *bLink;
            // Straight pieces inherit their member's group, so the two halves of one segment are
            // not tested against each other.
            if (a->group == b->group) {
                bLink = &b->next;
                continue;
            }
            StraightenTinyBulge(a);
            StraightenTinyBulge(b);
            int found = 0;
            SegmentNode *pa = nullptr, *pb = nullptr;
            const int failed = a->bulge != 0.0 || b->bulge != 0.0 ? IntersectSegments(a, b, &found, &pa, &pb)
                                                                  : IntersectLineSegments(a, b, &found, &pa, &pb);
            if (failed) return nullptr;
            if (!found) {
                bLink = &b->next;
                continue;
            }
            CopyClosedRunFlags(pa, a);
            CopyClosedRunFlags(pb, b);
            SegmentNode *lastA = LastOf(pa), *lastB = LastOf(pb), *afterB = b->next;
            *aLink = pa;
            // When b directly follows a, bLink points into a itself, which is freed below, so b's
            // pieces must hang on a's last piece.
            if (a->next == b) {
                lastA->next = pb;
            } else {
                lastA->next = a->next;
                *bLink = pb;
            }
            lastB->next = afterB;
            std::free(a);
            std::free(b);
            // If A and B split in the list A, B, C, it becomes A1, A2, B1, B2, C. A1 goes on with
            // C; A2 meets B1, B2 and C when the outer loop reaches it.
            a = pa;
            bLink = &lastB->next;
        }
    }
    return head;
}
