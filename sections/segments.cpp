// Section path nodes: creating, completing, closing and freeing node lists, the engine's
// work record of a segment, and the arc centre of a bulge.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "ormesa/dialogs.h"
#include "ormesa/sections_segments.h"

uint32_t SegmentIdCounter = 1;

SegmentNode* NewSegmentNode() { return static_cast<SegmentNode*>(std::calloc(1, sizeof(SegmentNode))); }

void SegmentsFromVertices(SegmentNode* head) {
    if (!head || !head->next) return;
    SegmentNode* node = head;
    for (; node->next->next; node = node->next) std::memcpy(node->end, node->next->start, sizeof node->end);
    std::memcpy(node->end, node->next->start, sizeof node->end);
    std::free(node->next);
    node->next = nullptr;
}

void CloseSectionRun(SegmentNode* head, int close) {
    if (!head || !head->next) return;
    SegmentNode* last = head;
    while (last->next) last = last->next;
    if (!close) {
        if (last->end[0] == head->start[0] && last->end[1] == head->start[1]) {
            head->flags |= SegClosedFirst;
            last->flags |= SegClosedLast;
        }
        return;
    }
    SegmentNode* closing = NewSegmentNode();
    if (!closing) {
        NoMemoryAlert();
        return;
    }
    std::memcpy(closing->start, last->end, sizeof closing->start);
    closing->bulge = last->end[2];
    closing->end[0] = head->start[0];
    closing->end[1] = head->start[1];
    closing->flags = SegActive | (closing->bulge != 0.0 ? SegArc : SegStraight);
    if (last->flags & SegStraight) closing->flags |= SegNewRun;
    closing->group = SegmentIdCounter++;
    last->next = closing;
    head->flags |= SegClosedFirst;
    closing->flags |= SegClosedLast;
}

void FreeSegmentList(SegmentNode* head) {
    while (head) {
        SegmentNode* next = head->next;
        for (SegmentAttachment* a = head->attached; a;) {
            SegmentAttachment* after = a->next;
            std::free(a);
            a = after;
        }
        for (SegmentCrossing* c = head->crossings; c;) {
            SegmentCrossing* after = c->next;
            std::free(c->point);
            std::free(c);
            c = after;
        }
        std::free(head);
        head = next;
    }
}

void SegmentToArc(const SegmentNode* node, ArcWork* work) {
    std::memset(work, 0, sizeof *work);
    if (node->flags & SegWholeCircle) {
        std::memcpy(work->centre, node->centre, sizeof work->centre);
        work->radius = node->radius;
        work->kind = SegWholeCircle;
        return;
    }
    if (node->flags & SegStraight) work->kind = SegStraight;
    else if (node->flags & SegArc) work->kind = SegArc;
    std::memcpy(work->start, node->start, sizeof work->start);
    std::memcpy(work->end, node->end, sizeof work->end);
    double centre[3] = {node->start[0], node->start[1], node->bulge};
    if (ArcCentreFromBulge(centre, node->end)) {
        work->centre[0] = centre[0];
        work->centre[1] = centre[1];
        work->radius = centre[2];
    } else {
        work->centre[0] = node->start[0];
        work->centre[1] = node->start[1];
        work->radius = node->bulge;
    }
    work->bulge = node->bulge;
}

int ArcCentreFromBulge(double* startBulge, const double* end) {
    const double x1 = startBulge[0], y1 = startBulge[1], b = startBulge[2];
    const double hx = (end[0] - x1) / 2, hy = (end[1] - y1) / 2;
    const double mx = x1 + hx, my = y1 + hy;
    const double sx = mx + b * hy, sy = my - b * hx;
    const double qx = (sx - x1) / 2, qy = (sy - y1) / 2;
    const double cx0 = x1 + qx, cy0 = y1 + qy;
    const double det = hx * qy - hy * qx;
    if (det == 0.0) return 0;
    const double m = mx * hx + my * hy, n = cx0 * qx + cy0 * qy;
    const double cx = (qy * m - hy * n) / det, cy = (hx * n - qx * m) / det;
    startBulge[0] = cx;
    startBulge[1] = cy;
    startBulge[2] = std::hypot(x1 - cx, y1 - cy);
    return 1;
}

void RotateVector(double a, double b, double c, double d, double* outX, double* outY) {
    const double x = a * c - b * d, y = b * c + a * d;
    *outX = x;
    *outY = y;
}

int FindNameInList(const char* name, const NameListRecord* list) {
    for (; list; list = list->next)
        if (strncasecmp(list->name, name, NameListFieldSize) == 0) return 1;
    return 0;
}
