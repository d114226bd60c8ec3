// Clipping a section run to a surface's outline: the run's active segments are split where
// they cross the edges of the active boundary (the outline loaded there), and the pieces
// whose midpoint lies outside stop being active.
#include <cstdlib>
#include <cstring>

#include "ormesa/boundary.h"
#include "ormesa/sections_cut.h"
#include "ormesa/sections_intersect.h"

namespace {

const double* OutlineVertex(int32_t i) {
    const BoundaryPolygonRecord& poly = ActiveBoundary.BoundaryPolygon;
    return poly.Vertices + 3 * static_cast<size_t>(i % poly.Count);
}

// Edge i of the active boundary as a straight segment: from vertex i (its bulge value left
// in the third value, the bulge field 0) to vertex i + 1, the closing edge back to vertex 0.
SegmentNode OutlineEdge(int32_t i) {
    SegmentNode edge{};
    std::memcpy(edge.start, OutlineVertex(i), sizeof edge.start);
    const double* to = OutlineVertex(i + 1);
    edge.end[0] = to[0];
    edge.end[1] = to[1];
    edge.flags = SegStraight;
    return edge;
}

SegmentNode* LastNode(SegmentNode* n) {
    while (n->next) n = n->next;
    return n;
}

}  // namespace

int SplitAtOutlineEdge(const SegmentNode* node, SegmentNode** pieces, int* found, int32_t firstEdge, int32_t* edge) {
    *found = 0;
    const int32_t edges = ActiveBoundary.BoundaryPolygon.Count;
    if (edges < 2 || !ActiveBoundary.BoundaryPolygon.Vertices) return 0;
    for (int32_t i = firstEdge; i < edges; ++i) {
        const SegmentNode side = OutlineEdge(i);
        int met = 0;
        SegmentNode *pa = nullptr, *pb = nullptr;
        const int failed = node->bulge == 0 ? IntersectLineSegments(node, &side, &met, &pa, &pb)
                                            : IntersectSegments(node, &side, &met, &pa, &pb);
        if (failed) return 1;
        FreeSegmentList(pb);
        if (met && pa && pa->next) {
            CopyClosedRunFlags(pa, node);
            *pieces = pa;
            *found = 1;
            *edge = i;
            return 0;
        }
        FreeSegmentList(pa);
    }
    return 0;
}

SegmentNode* ClipPathToOutline(SegmentNode* list) {
    SegmentNode *head = nullptr, **tail = &head;
    int32_t firstEdge = 0;
    const int32_t edges = ActiveBoundary.BoundaryPolygon.Count;
    while (list) {
        SegmentNode* node = list;
        list = node->next;
        node->next = nullptr;
        if (node->flags & SegActive) {
            SegmentNode* pieces = nullptr;
            int found = 0;
            int32_t edge = 0;
            if (SplitAtOutlineEdge(node, &pieces, &found, firstEdge, &edge)) {
                FreeSegmentList(node);
                FreeSegmentList(list);
                FreeSegmentList(head);
                return nullptr;
            }
            if (found) {
                // The first piece is tested again from the next edge on, the others later
                // from the first edge.
                FreeSegmentList(node);
                LastNode(pieces)->next = list;
                list = pieces;
                firstEdge = edge + 1;
                if (firstEdge < edges) continue;
                node = list;
                list = node->next;
                node->next = nullptr;
            }
        }
        firstEdge = 0;
        *tail = node;
        tail = &node->next;
    }
    return head;
}

void MarkSegmentsInside(SegmentNode* list) {
    for (SegmentNode* n = list; n; n = n->next) {
        if (!(n->flags & SegActive)) continue;
        const double hx = (n->end[0] - n->start[0]) / 2, hy = (n->end[1] - n->start[1]) / 2;
        const double mid[3] = {n->start[0] + hx + n->bulge * hy, n->start[1] + hy - n->bulge * hx, 0};
        if (PointInBoundary(mid)) n->flags |= SegActive;
        else n->flags &= ~SegActive;
    }
}
