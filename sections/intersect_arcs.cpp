// The pair engine for path segments of which at least one is an arc: the meeting points of
// a line and an arc or of two arcs, and the pieces of both members split there.
//
// The work happens in local frames: for two arcs the origin is the larger circle's centre
// with the x axis towards the other centre; for a line and an arc the y axis runs along the
// line with the arc centre on its left or on it. Each arc is judged in a frame of the same
// axes with the origin at its own centre, where positions on the circle compare exactly by
// quadrant and then by y.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <numbers>

#include "ormesa/sections_intersect.h"

namespace {

constexpr int MaxCandidates = 2;

// One member of the pair as the engine sees it.
struct Member {
    const SegmentNode* node = nullptr;
    ArcWork work{};
    bool line = false;
    double s[2] = {}, e[2] = {};     // end points in the member's local frame
    double origin[2] = {};           // the member's centre (or line start) in the pair frame
    bool ccw = true;                 // arc direction from start to end
    bool inSet[MaxCandidates] = {};  // candidate lies on the member
    bool atEnd[MaxCandidates] = {};  // an end point lies at the candidate
    double along[MaxCandidates] = {};  // position along the member from its start
};

// The pair's frame and candidate points.
struct PairFrame {
    double ox = 0, oy = 0;          // origin in the drawing
    double cosA = 1, sinA = 0;      // rotation of the frame's x axis
    int count = 0;
    double local[MaxCandidates][2] = {};    // candidates in the pair frame
    double drawing[MaxCandidates][2] = {};  // candidates in the drawing
};

void ToFrame(const PairFrame& f, const double* p, double* out) {
    RotateVector(f.cosA, -f.sinA, p[0] - f.ox, p[1] - f.oy, &out[0], &out[1]);
}

void ToDrawing(const PairFrame& f, const double* p, double* out) {
    RotateVector(f.cosA, f.sinA, p[0], p[1], &out[0], &out[1]);
    out[0] += f.ox;
    out[1] += f.oy;
}

int Quadrant(const double* p) {
    if (p[0] >= 0) return p[1] >= 0 ? 1 : 4;
    return p[1] >= 0 ? 2 : 3;
}

// Exact comparison of the angles of p and q about the origin: -1, 0 or 1.
int CompareAngle(const double* p, const double* q) {
    const int a = Quadrant(p), b = Quadrant(q);
    if (a != b) return a < b ? -1 : 1;
    const bool rising = a == 1 || a == 4;
    if (p[1] == q[1]) return 0;
    return (p[1] < q[1]) == rising ? -1 : 1;
}

// Whether angle c lies within the sweep from `from` counter-clockwise to `to`.
bool WithinSweep(const double* from, const double* to, const double* c) {
    const bool wraps = CompareAngle(from, to) > 0;
    const bool afterFrom = CompareAngle(c, from) >= 0, beforeTo = CompareAngle(c, to) <= 0;
    return wraps ? afterFrom || beforeTo : afterFrom && beforeTo;
}

bool NearPoint(const double* p, const double* q) {
    return std::fabs(p[0] - q[0]) <= CoincidenceTolerance && std::fabs(p[1] - q[1]) <= CoincidenceTolerance;
}

// Angle turned from p to q in the direction given, in [0, 2 pi).
double TurnBetween(const double* p, const double* q, bool ccw) {
    double t = std::atan2(q[1], q[0]) - std::atan2(p[1], p[0]);
    if (!ccw) t = -t;
    while (t < 0) t += 2 * std::numbers::pi;
    return t;
}

// Places the arc member in its own frame (its centre, the pair frame's axes) and judges
// each candidate. False when the fast rejection applies (no contact).
bool JudgeArc(Member& m, const PairFrame& f, bool candidatesRight) {
    double start[2], end[2];
    ToFrame(f, m.node->start, start);
    ToFrame(f, m.node->end, end);
    for (int k = 0; k < 2; ++k) {
        m.s[k] = start[k] - m.origin[k];
        m.e[k] = end[k] - m.origin[k];
    }
    m.ccw = m.node->start[2] > 0;
    const double b = std::fabs(m.work.bulge);
    if (b > 0 && b < 1) {
        const bool sLeft = m.s[0] < 0, eLeft = m.e[0] < 0;
        if (candidatesRight ? sLeft && eLeft : !sLeft && !eLeft) return false;
    }
    const double* from = m.ccw ? m.s : m.e;
    const double* to = m.ccw ? m.e : m.s;
    bool bothEndsAtOne = false;
    for (int c = 0; c < f.count; ++c) {
        const double p[2] = {f.local[c][0] - m.origin[0], f.local[c][1] - m.origin[1]};
        const bool atS = NearPoint(m.s, p), atE = NearPoint(m.e, p);
        bothEndsAtOne = bothEndsAtOne || (atS && atE);
        m.atEnd[c] = atS || atE;
        m.inSet[c] = m.atEnd[c] || WithinSweep(from, to, p);
        m.along[c] = TurnBetween(m.s, p, m.ccw);
    }
    // An arc whose two ends lie at one candidate meets the other member nowhere.
    if (bothEndsAtOne)
        for (int c = 0; c < f.count; ++c) m.inSet[c] = false;
    return true;
}

// The bulge of the arc piece of `m` from local point u to v (member frame).
double PieceBulge(const Member& m, const double* u, const double* v) {
    const double rho = m.work.radius;
    const double h = std::hypot(v[0] - u[0], v[1] - u[1]) / 2;
    const double s = std::sqrt(std::fmax(rho * rho - h * h, 0.0));
    const double cross = u[0] * v[1] - u[1] * v[0];
    const bool opposite = Quadrant(v) == (Quadrant(u) + 1) % 4 + 1 && v[1] == -u[1];
    double bulge = 1;
    if (!opposite) bulge = (m.ccw ? cross > 0 : cross < 0) ? (rho - s) / h : (rho + s) / h;
    return m.ccw ? bulge : -bulge;
}

// Builds the pieces of `m` through the candidates of `common` that lie strictly inside it,
// in the order the member passes them. Null when memory fails.
SegmentNode* MakePieces(const Member& m, const PairFrame& f, const bool* common) {
    int order[MaxCandidates], n = 0;
    for (int c = 0; c < f.count; ++c)
        if (common[c] && !m.atEnd[c]) order[n++] = c;
    if (n == 2 && m.along[order[1]] < m.along[order[0]]) std::swap(order[0], order[1]);
    const double* drawn[MaxCandidates + 2];
    double local[MaxCandidates + 2][2];
    drawn[0] = m.node->start;
    std::memcpy(local[0], m.s, sizeof local[0]);
    for (int k = 0; k < n; ++k) {
        drawn[k + 1] = f.drawing[order[k]];
        local[k + 1][0] = f.local[order[k]][0] - m.origin[0];
        local[k + 1][1] = f.local[order[k]][1] - m.origin[1];
    }
    drawn[n + 1] = m.node->end;
    std::memcpy(local[n + 1], m.e, sizeof local[0]);
    SegmentNode *head = nullptr, **tail = &head;
    for (int k = 0; k <= n; ++k) {
        SegmentNode* p = NewSegmentNode();
        if (!p) {
            FreeSegmentList(head);
            return nullptr;
        }
        p->start[0] = drawn[k][0], p->start[1] = drawn[k][1];
        p->end[0] = drawn[k + 1][0], p->end[1] = drawn[k + 1][1];
        p->bulge = m.line ? 0.0 : n == 0 ? m.node->bulge : PieceBulge(m, local[k], local[k + 1]);
        p->start[2] = p->bulge;
        p->flags = k == 0 ? m.node->flags : m.node->flags | SegNewRun;
        p->group = m.node->group;
        *tail = p;
        tail = &p->next;
    }
    return head;
}

// Candidates of two arcs; false when the circles do not meet in two points.
bool ArcArcCandidates(Member*& ref, Member*& other, Member& a, Member& b, PairFrame& f) {
    const double dx = a.work.centre[0] - b.work.centre[0], dy = a.work.centre[1] - b.work.centre[1];
    const double d = std::hypot(dx, dy);
    const double big = std::fmax(a.work.radius, b.work.radius), small = std::fmin(a.work.radius, b.work.radius);
    if (a.work.radius + b.work.radius <= d || d < CoincidenceTolerance || big >= small + d) return false;
    ref = a.work.radius > b.work.radius ? &a : &b;
    other = ref == &a ? &b : &a;
    f.ox = ref->work.centre[0];
    f.oy = ref->work.centre[1];
    f.cosA = (other->work.centre[0] - f.ox) / d;
    f.sinA = (other->work.centre[1] - f.oy) / d;
    const double R = ref->work.radius, r = other->work.radius;
    double x0, y0;
    if (d * d < R * R - r * r) {
        const double beyond = (R * R - r * r - d * d) / (2 * d);
        x0 = d + beyond;
        y0 = std::sqrt(std::fmax(r * r - beyond * beyond, 0.0));
    } else {
        x0 = (d * d + R * R - r * r) / (2 * d);
        y0 = std::sqrt(std::fmax(R * R - x0 * x0, 0.0));
    }
    f.count = 2;
    f.local[0][0] = f.local[1][0] = x0;
    f.local[0][1] = y0;
    f.local[1][1] = -y0;
    other->origin[0] = d;
    return true;
}

// Candidates of a line and an arc; judges the line's side. False without contact.
bool LineArcCandidates(Member& line, Member& arc, PairFrame& f) {
    const double* s = line.node->start;
    const double ux = line.node->end[0] - s[0], uy = line.node->end[1] - s[1];
    const double L = std::hypot(ux, uy);
    if (L == 0) return false;
    // Frame x axis to the right of the line: (uy, -ux) / L.
    f.ox = s[0];
    f.oy = s[1];
    f.cosA = uy / L;
    f.sinA = -ux / L;
    double c[2];
    ToFrame(f, arc.work.centre, c);
    const bool turned = c[0] > 0;
    if (turned) {
        f.cosA = -f.cosA, f.sinA = -f.sinA;
        c[0] = -c[0], c[1] = -c[1];
    }
    const double R = arc.work.radius;
    if (std::fabs(c[0]) >= R) return false;
    const double y0 = std::sqrt(R * R - c[0] * c[0]);
    f.count = 2;
    f.local[0][0] = f.local[1][0] = 0;
    f.local[0][1] = c[1] + y0;
    f.local[1][1] = c[1] - y0;
    arc.origin[0] = c[0];
    arc.origin[1] = c[1];
    const double T = CoincidenceTolerance, lo = turned ? -(L + T) : -T, hi = turned ? T : L + T;
    const double endAt = turned ? -L : L;
    line.s[0] = line.s[1] = 0;
    line.e[0] = 0, line.e[1] = endAt;
    for (int k = 0; k < 2; ++k) {
        const double t = f.local[k][1];
        line.inSet[k] = t > lo && t < hi;
        line.atEnd[k] = std::fabs(t) < T || std::fabs(t - endAt) < T;
        line.along[k] = turned ? -t : t;
    }
    return true;
}

}  // namespace

int IntersectSegments(const SegmentNode* a, const SegmentNode* b, int* found, SegmentNode** piecesA,
                      SegmentNode** piecesB) {
    *found = 0;
    Member ma, mb;
    ma.node = a;
    mb.node = b;
    SegmentToArc(a, &ma.work);
    SegmentToArc(b, &mb.work);
    ma.line = ma.work.kind == SegStraight || a->bulge == 0.0;
    mb.line = mb.work.kind == SegStraight || b->bulge == 0.0;
    if (ma.line && mb.line) return IntersectLineSegments(a, b, found, piecesA, piecesB);
    // A whole circle given by centre and radius has no ends to split at.
    if (ma.work.kind == SegWholeCircle || mb.work.kind == SegWholeCircle) return 0;
    PairFrame f;
    bool contact;
    if (ma.line || mb.line) {
        Member& line = ma.line ? ma : mb;
        Member& arc = ma.line ? mb : ma;
        contact = LineArcCandidates(line, arc, f) && JudgeArc(arc, f, true);
    } else {
        Member *ref = nullptr, *other = nullptr;
        contact = ArcArcCandidates(ref, other, ma, mb, f) && JudgeArc(*ref, f, true) &&
                  JudgeArc(*other, f, f.local[0][0] > other->origin[0]);
    }
    if (!contact) return 0;
    for (int c = 0; c < f.count; ++c) ToDrawing(f, f.local[c], f.drawing[c]);
    bool common[MaxCandidates] = {};
    bool any = false;
    for (int c = 0; c < f.count; ++c) {
        common[c] = ma.inSet[c] && mb.inSet[c] && (ma.line || mb.line || !(ma.atEnd[c] && mb.atEnd[c]));
        any = any || common[c];
    }
    if (!any) return 0;
    SegmentNode* pa = MakePieces(ma, f, common);
    SegmentNode* pb = pa ? MakePieces(mb, f, common) : nullptr;
    if (!pb) {
        FreeSegmentList(pa);
        return 1;
    }
    for (SegmentNode* p : {pa, pb})
        for (; p; p = p->next) p->end[2] = 0;
    *piecesA = pa;
    *piecesB = pb;
    *found = 1;
    return 0;
}
