// The ".TRIM" host command: cutting edges, then the objects to trim, each picked at a point;
// both lists end with "". A cutting edge is an entity name (alone, or in a list with its pick
// point) or a selection set; an empty edge list makes every entity of the drawing an edge.
// An object is an entity name with its pick point, in a list or as two tokens.
//
// The part of a POLYLINE between the two crossings with the edges that enclose the pick is
// removed, in plan: an open polyline keeps the piece before the gap in place and gets the piece
// after it as a new polyline, the newest entity; a gap at one end shortens it in place; a closed
// polyline becomes one open polyline, in place, running from the end of the gap round to its
// start. Circles and arcs cut exactly, every other edge along its chain of segments (bulges as
// chords). Cut ends take the elevation of the segment they lie on. Every change is journalled,
// so ".UNDO" "B" puts the polyline back whole.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>

#include "core_host.h"
#include "db_entities.h"
#include "db_geom.h"

namespace hxdb {

namespace {

using Point = std::array<double, 3>;
using Token = const hst_resbuf*;

constexpr double kTwoPi = 6.283185307179586;
constexpr double kSameParam = 1e-9;  // crossings closer than this along the polyline are one

// --- Edges ------------------------------------------------------------------------------------

struct Edge {
    const ZnEntity* entity = nullptr;
    bool round = false;        // circle or arc: centre, radius and angles
    Point centre{};
    double radius = 0, start = 0, span = kTwoPi;
    std::vector<Point> chain;  // every other kind
};

double Real(const ZnEntity& e, int code) {
    const std::optional<DbGroup> g = e.groups.Find(code);
    return g ? g->v.real : 0;
}

Edge EdgeOf(const ZnEntity& e) {
    Edge edge;
    edge.entity = &e;
    edge.round = e.kind == 3 || e.kind == 4;
    if (!edge.round) {
        edge.chain = Chain(e);
        return edge;
    }
    if (const std::optional<DbGroup> c = e.groups.Find(10)) std::copy(c->v.point, c->v.point + 3, edge.centre.begin());
    edge.radius = Real(e, 40);
    if (e.kind == 4) {
        edge.start = Real(e, 50);
        edge.span = std::fmod(Real(e, 51) - edge.start + 2 * kTwoPi, kTwoPi);
    }
    return edge;
}

bool OnArc(const Edge& edge, double x, double y) {
    if (edge.span >= kTwoPi) return true;
    double a = std::atan2(y - edge.centre[1], x - edge.centre[0]);
    return std::fmod(a - edge.start + 2 * kTwoPi, kTwoPi) <= edge.span;
}

// Parameters t in [0, 1] at which the plan segment a-b crosses the edge.
void Crossings(const Point& a, const Point& b, const Edge& edge, std::vector<double>& out) {
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    if (edge.round) {
        const double fx = a[0] - edge.centre[0], fy = a[1] - edge.centre[1];
        const double qa = dx * dx + dy * dy, qb = 2 * (fx * dx + fy * dy);
        const double qc = fx * fx + fy * fy - edge.radius * edge.radius;
        const double disc = qb * qb - 4 * qa * qc;
        if (qa == 0 || disc < 0) return;
        for (double sign : {-1.0, 1.0}) {
            const double t = (-qb + sign * std::sqrt(disc)) / (2 * qa);
            if (t >= 0 && t <= 1 && OnArc(edge, a[0] + t * dx, a[1] + t * dy)) out.push_back(t);
        }
        return;
    }
    for (size_t i = 0; i + 1 < edge.chain.size(); ++i) {
        const Point &p = edge.chain[i], &q = edge.chain[i + 1];
        const double ex = q[0] - p[0], ey = q[1] - p[1];
        const double den = dx * ey - dy * ex;
        if (den == 0) continue;  // parallel
        const double t = ((p[0] - a[0]) * ey - (p[1] - a[1]) * ex) / den;
        const double u = ((p[0] - a[0]) * dy - (p[1] - a[1]) * dx) / den;
        if (t >= 0 && t <= 1 && u >= 0 && u <= 1) out.push_back(t);
    }
}

// --- The polyline to trim -----------------------------------------------------------------------

struct Shape {
    std::vector<ZnEntity*> vertices;
    std::vector<Point> points;
    ZnEntity* seqend = nullptr;
    bool closed = false;
    size_t Segments() const { return closed ? points.size() : points.size() - 1; }
    const Point& At(size_t k) const { return points[k % points.size()]; }
};

std::optional<Shape> ShapeOf(ZnEntity& header) {
    Shape s;
    for (DbItem* it = header.Sub() ? header.Sub()->first : nullptr; it; it = it->next) {
        auto* v = static_cast<ZnEntity*>(it->data);
        const std::optional<DbGroup> p = v->groups.Find(10);
        if (v->kind == 15) s.seqend = v;
        else if (v->kind == 14 && p) {
            s.vertices.push_back(v);
            s.points.push_back({p->v.point[0], p->v.point[1], p->v.point[2]});
        }
    }
    const std::optional<DbGroup> flags = header.groups.Find(70);
    s.closed = flags && (flags->v.i16 & 1) && s.points.size() > 2;
    if (s.points.size() < 2 || !s.seqend) return std::nullopt;
    return s;
}

// The point at parameter s (segment index plus the fraction along it).
Point PointAt(const Shape& shape, double s) {
    const size_t i = std::min(static_cast<size_t>(s), shape.Segments() - 1);
    const double t = s - static_cast<double>(i);
    const Point &a = shape.At(i), &b = shape.At(i + 1);
    return {a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2])};
}

// The parameter of the point of the polyline nearest to the pick, in plan.
double PickParam(const Shape& shape, const double* pick) {
    double best = -1, param = 0;
    for (size_t i = 0; i < shape.Segments(); ++i) {
        const Point &a = shape.At(i), &b = shape.At(i + 1);
        const double dx = b[0] - a[0], dy = b[1] - a[1], len2 = dx * dx + dy * dy;
        const double t = len2 > 0 ? std::clamp(((pick[0] - a[0]) * dx + (pick[1] - a[1]) * dy) / len2, 0.0, 1.0) : 0;
        const double d = std::hypot(a[0] + t * dx - pick[0], a[1] + t * dy - pick[1]);
        if (best < 0 || d < best) best = d, param = static_cast<double>(i) + t;
    }
    return param;
}

// Sorted parameters of the crossings with every edge other than the polyline itself.
std::vector<double> CrossingParams(const Shape& shape, const ZnEntity& self, const std::vector<Edge>& edges) {
    std::vector<double> params;
    for (size_t i = 0; i < shape.Segments(); ++i) {
        std::vector<double> ts;
        for (const Edge& edge : edges)
            if (edge.entity != &self) Crossings(shape.At(i), shape.At(i + 1), edge, ts);
        for (double t : ts) params.push_back(static_cast<double>(i) + t);
    }
    std::sort(params.begin(), params.end());
    params.erase(std::unique(params.begin(), params.end(), [](double x, double y) { return y - x < kSameParam; }),
                 params.end());
    return params;
}

// --- Rebuilding ---------------------------------------------------------------------------------

// A vertex of a piece: the record it copies and its point.
struct PieceVertex {
    const ZnEntity* like;
    Point point;
    bool cut;  // a new end inside a segment
};
using Piece = std::vector<PieceVertex>;

// The vertices from parameter u to w (w may pass the end of a closed polyline).
Piece PieceBetween(const Shape& shape, double u, double w) {
    const size_t n = shape.points.size();
    auto vertex = [&](double s) { return shape.vertices[static_cast<size_t>(std::floor(s + kSameParam)) % n]; };
    auto inside = [](double s) { return s - std::floor(s) > kSameParam && std::ceil(s) - s > kSameParam; };
    Piece piece{{vertex(u), PointAt(shape, std::fmod(u, static_cast<double>(n))), inside(u)}};
    for (size_t k = static_cast<size_t>(std::floor(u + kSameParam)) + 1; static_cast<double>(k) < w - kSameParam; ++k)
        piece.push_back({shape.vertices[k % n], shape.At(k), false});
    const double end = w >= static_cast<double>(shape.Segments()) + kSameParam ? w - static_cast<double>(n) : w;
    piece.push_back({vertex(w), PointAt(shape, end), inside(w)});
    return piece;
}

ZnEntity& CopyRecord(HostDrawing& d, const ZnEntity& like) {
    ZnEntity& e = NewEntity(d);
    e.kind = like.kind;
    e.flags = like.flags & kPaperSpace;
    e.layer = like.layer;
    e.ltype = like.ltype;
    e.color = like.color;
    e.groups = like.groups;
    e.item.type = e.kind;
    return e;
}

void SetGroup(GroupList& groups, int code, const hst_resbuf& value) {
    hst_resbuf node = value;
    node.restype = static_cast<int16_t>(code);
    groups.Merge(node, 0);
}

void SetPoint(GroupList& groups, const Point& p) {
    hst_resbuf node{};
    std::copy(p.begin(), p.end(), node.resval.rpoint);
    SetGroup(groups, 10, node);
}

// Appends the piece's vertices and the SEQEND to the header's list; a cut end, and the vertex
// before it, lose their bulge (the segment they start is no longer the one it bent).
void FillVertices(HostDrawing& d, ZnEntity& header, const Piece& piece, const ZnEntity& seqend) {
    hst_resbuf straight{};
    for (size_t i = 0; i < piece.size(); ++i) {
        ZnEntity& v = CopyRecord(d, *piece[i].like);
        SetPoint(v.groups, piece[i].point);
        if ((piece[i].cut || (i + 1 < piece.size() && piece[i + 1].cut)) && v.groups.Find(42))
            SetGroup(v.groups, 42, straight);
        v.SetOwner(&header);
        ListAppendEmbedded(*header.Sub(), v.item);
    }
    ZnEntity& end = CopyRecord(d, seqend);
    end.SetOwner(&header);
    ListAppendEmbedded(*header.Sub(), end.item);
}

void ClearClosedBit(GroupList& groups) {
    const std::optional<DbGroup> flags = groups.Find(70);
    if (!flags || !(flags->v.i16 & 1)) return;
    hst_resbuf node{};
    node.resval.rint = static_cast<int16_t>(flags->v.i16 & ~1);
    SetGroup(groups, 70, node);
}

// The polyline in place gets the vertices of the piece and loses its closed bit.
void Reshape(HostDrawing& d, ZnEntity& header, const Shape& shape, const Piece& piece) {
    JournalVertices(d, header);
    while (header.Sub()->first) ListUnlink(*header.Sub(), header.Sub()->first);
    FillVertices(d, header, piece, *shape.seqend);
    ClearClosedBit(header.groups);
}

// A new polyline like the header holding the piece, linked last into the drawing.
void MakeLike(HostDrawing& d, const ZnEntity& header, const Shape& shape, const Piece& piece) {
    ZnEntity& made = CopyRecord(d, header);
    made.subList = new DbList{};
    ClearClosedBit(made.groups);
    FillVertices(d, made, piece, *shape.seqend);
    ListAppendEmbedded(d.entities, made.item);
}

void Erase(HostDrawing& d, ZnEntity& e) {
    JournalChange(d, e);
    e.flags |= kErased;
}

// Trims the polyline at the pick; false (with the host's answer printed) when nothing is cut.
bool TrimPolyline(HostDrawing& d, ZnEntity& header, const double* pick, const std::vector<Edge>& edges) {
    std::optional<Shape> shape = ShapeOf(header);
    if (!shape) return false;
    const std::vector<double> params = CrossingParams(*shape, header, edges);
    const double at = PickParam(*shape, pick);
    auto before = std::find_if(params.rbegin(), params.rend(), [&](double s) { return s < at; });
    auto after = std::find_if(params.begin(), params.end(), [&](double s) { return s > at; });
    const double last = static_cast<double>(shape->Segments());
    if (shape->closed) {
        if (params.size() < 2) return false;
        const double from = after != params.end() ? *after : params.front();
        double to = before != params.rend() ? *before : params.back();
        if (to <= from) to += last;
        Reshape(d, header, *shape, PieceBetween(*shape, from, to));
        return true;
    }
    const bool head = before != params.rend() && *before > kSameParam;
    const bool tail = after != params.end() && *after < last - kSameParam;
    if (before == params.rend() && after == params.end()) return false;
    if (!head && !tail) Erase(d, header);
    else if (!head) Reshape(d, header, *shape, PieceBetween(*shape, *after, last));
    else if (!tail) Reshape(d, header, *shape, PieceBetween(*shape, 0, *before));
    else {
        const Piece second = PieceBetween(*shape, *after, last);
        Reshape(d, header, *shape, PieceBetween(*shape, 0, *before));
        MakeLike(d, header, *shape, second);
    }
    return true;
}

// --- Tokens -----------------------------------------------------------------------------------

bool IsEnd(Token t) { return t && t->restype == RTSTR && t->resval.rstring && !*t->resval.rstring; }

bool IsPoint(Token t) { return t && (t->restype == RT3DPOINT || t->restype == RTPOINT); }

// One pick: a name, or a list (name point); the token after it. Null when malformed.
Token ReadPick(Token t, ZnEntity*& entity, const double*& point) {
    const bool listed = t->restype == RTLB;
    if (listed) t = t->rbnext;
    if (!t || t->restype != RTENAME) return nullptr;
    entity = EntityOfName(t->resval.rlname);
    t = t->rbnext;
    point = nullptr;
    if (IsPoint(t)) {
        point = t->resval.rpoint;
        t = t->rbnext;
    }
    if (listed) {
        if (!t || t->restype != RTLE) return nullptr;
        t = t->rbnext;
    }
    return t;
}

void AddEdge(std::vector<Edge>& edges, ZnEntity* e) {
    if (e && Selectable(*e)) edges.push_back(EdgeOf(*e));
}

// The cutting edges up to their "" (every entity when the list is empty); false when
// malformed. `t` is left on the token after the "".
bool ReadEdges(HostDrawing& d, Token& t, std::vector<Edge>& edges) {
    while (t && !IsEnd(t)) {
        if (t->restype == RTPICKS) {
            SelectionSet* set = SetOfName(t->resval.rlname);
            if (!set) return false;
            for (uint64_t id : set->ids) AddEdge(edges, EntityById(d, id));
            t = t->rbnext;
            continue;
        }
        ZnEntity* e = nullptr;
        const double* point = nullptr;
        if (!(t = ReadPick(t, e, point))) return false;
        AddEdge(edges, e);
    }
    if (!t) return false;
    if (edges.empty())
        for (ZnEntity* e = NextEntity(d, nullptr); e; e = NextEntity(d, e)) AddEdge(edges, e);
    t = t->rbnext;
    return true;
}

int TrimCommand(const void* first) {
    HostDrawing* d = Current();
    std::vector<Edge> edges;
    Token t = static_cast<Token>(first);
    if (!d || !ReadEdges(*d, t, edges)) return RTERROR;
    while (t && !IsEnd(t)) {
        ZnEntity* e = nullptr;
        const double* pick = nullptr;
        if (!(t = ReadPick(t, e, pick)) || !pick) return RTERROR;
        if (!e || !Selectable(*e)) continue;
        if (e->kind != 13) hxcore::Transcript("\nCannot trim this object.");
        else if (!TrimPolyline(*d, *e, pick, edges)) hxcore::Transcript("\nObject does not intersect an edge.");
    }
    return RTNORM;
}

const bool kRegistered = [] {
    hxcore::RegisterHostCommand("TRIM", TrimCommand);
    return true;
}();

}  // namespace

}  // namespace hxdb
