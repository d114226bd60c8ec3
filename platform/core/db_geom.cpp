// Plan geometry of drawing entities: segment chains, extents, window and crossing tests,
// nearest points.
#include "db_geom.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace hxdb {

namespace {

using Point = std::array<double, 3>;

constexpr double kTwoPi = 6.283185307179586;
constexpr int kChordsPerTurn = 64;

double Real(const ZnEntity& e, int code, double fallback) {
    const std::optional<DbGroup> g = e.groups.Find(code);
    return g ? g->v.real : fallback;
}

bool PointOf(const ZnEntity& e, int code, Point& p) {
    const std::optional<DbGroup> g = e.groups.Find(code);
    if (g) std::copy(g->v.point, g->v.point + 3, p.begin());
    return g.has_value();
}

// Samples the arc counterclockwise from a0 to a1, in radians, both ends included. An end angle not
// above the start gets whole turns added: 5.5 to 0.78 becomes 5.5 to 7.06, and equal angles give a
// full circle.
void ArcPoints(const ZnEntity& e, double a0, double a1, std::vector<Point>& pts) {
    Point c{};
    PointOf(e, 10, c);
    double r = Real(e, 40, 0);
    while (a1 <= a0) a1 += kTwoPi;
    // A quarter turn gives 16 chords and so 17 points; a chord strays from the arc by at most
    // about 0.0012 of the radius.
    int n = std::max(1, static_cast<int>(std::ceil((a1 - a0) / kTwoPi * kChordsPerTurn)));
    for (int i = 0; i <= n; ++i) {
        double a = a0 + (a1 - a0) * i / n;
        pts.push_back({c[0] + r * std::cos(a), c[1] + r * std::sin(a), c[2]});
    }
}

}  // namespace

std::vector<Point> Chain(const ZnEntity& e) {
    std::vector<Point> pts;
    Point p{};
    switch (e.kind) {
    case 3: ArcPoints(e, 0, kTwoPi, pts); break;
    case 4: ArcPoints(e, Real(e, 50, 0), Real(e, 51, 0), pts); break;
    case 13: {
        if (!e.Sub()) break;
        for (DbItem* it = e.Sub()->first; it; it = it->next) {
            const ZnEntity& v = *static_cast<const ZnEntity*>(it->data);
            if (v.kind == 14 && PointOf(v, 10, p)) pts.push_back(p);
        }
        const std::optional<DbGroup> flags = e.groups.Find(70);
        // Bit 1 of group 70 closes the polyline. Repeating the first vertex lets callers treat the
        // closing side like the other segments.
        if (flags && (flags->v.i16 & 1) && pts.size() > 2) pts.push_back(pts.front());
        break;
    }
    default:
        // Takes whichever of groups 10 to 13 exist, in code order. One point stays alone, two form
        // an open segment, and three or four become a closed outline.
        for (int code = 10; code <= 13; ++code)
            if (PointOf(e, code, p)) pts.push_back(p);
        if (pts.size() > 2) pts.push_back(pts.front());
        break;
    }
    return pts;
}

namespace {

bool In(const Point& p, const Box& b) {
    return p[0] >= b.lo[0] && p[0] <= b.hi[0] && p[1] >= b.lo[1] && p[1] <= b.hi[1];
}

// Liang-Barsky: does the plan segment a-b meet the box?
bool SegmentMeetsBox(const Point& a, const Point& b, const Box& box) {
    double t0 = 0, t1 = 1;
    for (int axis = 0; axis < 2; ++axis) {
        double d = b[axis] - a[axis];
        for (double edge : {box.lo[axis], box.hi[axis]}) {
            bool low = edge == box.lo[axis];
            double num = low ? a[axis] - edge : edge - a[axis];  // >= 0 inside
            double den = low ? -d : d;
            if (den == 0) {
                if (num < 0) return false;
                continue;
            }
            // t is where the segment crosses this edge's line; a negative den means entering, a
            // positive one leaving. From (-1,0.5) to (3,0.5) with a box from 0 to 1, x gives t0 =
            // 1/4 and t1 = 2/4, y is parallel and inside, and 0.25 <= 0.5 means they meet.
            double t = num / den;
            if (den < 0) t0 = std::max(t0, t);
            else t1 = std::min(t1, t);
        }
    }
    return t0 <= t1;
}

}  // namespace

bool EntityExtents(const ZnEntity& e, Box& box) {
    std::vector<Point> pts = Chain(e);
    if (pts.empty()) return false;
    box = {{pts[0][0], pts[0][1]}, {pts[0][0], pts[0][1]}};
    for (const Point& p : pts)
        for (int i = 0; i < 2; ++i) {
            box.lo[i] = std::min(box.lo[i], p[i]);
            box.hi[i] = std::max(box.hi[i], p[i]);
        }
    return true;
}

bool InsideBox(const ZnEntity& e, const Box& box) {
    std::vector<Point> pts = Chain(e);
    // all_of is true for an empty range, so an entity without points has to be ruled out first.
    return !pts.empty() && std::all_of(pts.begin(), pts.end(), [&](const Point& p) { return In(p, box); });
}

bool CrossesBox(const ZnEntity& e, const Box& box) {
    std::vector<Point> pts = Chain(e);
    // A lone point forms no segment and needs its own test. A segment wholly inside the box counts
    // as crossing too, since t0 stays 0 and t1 stays 1.
    if (pts.size() == 1) return In(pts[0], box);
    for (size_t i = 1; i < pts.size(); ++i)
        if (SegmentMeetsBox(pts[i - 1], pts[i], box)) return true;
    return false;
}

bool FirstPoint(const ZnEntity& e, double* out) {
    std::vector<Point> pts = Chain(e);
    if (!pts.empty()) std::copy(pts[0].begin(), pts[0].end(), out);
    return !pts.empty();
}

// Distances are measured in plan only; out also gets a height, taken from the centre or
// interpolated along the segment. The result is -1, with out untouched, when the entity has no
// points.
double NearestPoint(const ZnEntity& e, const double* p, double* out) {
    if (e.kind == 3 || e.kind == 4) {
        Point c{};
        PointOf(e, 10, c);
        double r = Real(e, 40, 0);
        double a = std::atan2(p[1] - c[1], p[0] - c[0]);
        bool onArc = true;
        if (e.kind == 4) {
            // The two added turns keep the fmod dividend positive for a start angle within one
            // turn. For an arc from 5.5 to 0.78 the span is about 1.56; direction 0.2 lies 0.98
            // past the start, so it is on the arc.
            double a0 = Real(e, 50, 0), span = std::fmod(Real(e, 51, 0) - a0 + 2 * kTwoPi, kTwoPi);
            onArc = std::fmod(a - a0 + 2 * kTwoPi, kTwoPi) <= span;
        }
        if (onArc) {
            out[0] = c[0] + r * std::cos(a);
            out[1] = c[1] + r * std::sin(a);
            out[2] = c[2];
            return std::hypot(out[0] - p[0], out[1] - p[1]);
        }
    }
    std::vector<Point> pts = Chain(e);
    if (pts.empty()) return -1;
    double best = -1;
    for (size_t i = 0; i < pts.size(); ++i) {
        const Point& a = pts[i];
        // The last point pairs with itself, which gives zero length and t = 0, so a one-point
        // entity still yields its point.
        const Point& b = pts[i + 1 < pts.size() ? i + 1 : i];
        double dx = b[0] - a[0], dy = b[1] - a[1], len2 = dx * dx + dy * dy;
        double t = len2 > 0 ? std::clamp(((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / len2, 0.0, 1.0) : 0;
        Point q{a[0] + t * dx, a[1] + t * dy, a[2] + t * (b[2] - a[2])};
        double dist = std::hypot(q[0] - p[0], q[1] - p[1]);
        if (best < 0 || dist < best) {
            best = dist;
            std::copy(q.begin(), q.end(), out);
        }
    }
    return best;
}

}  // namespace hxdb
