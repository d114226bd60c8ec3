// Host commands that act on the drawing database, reachable through hst_command / hst_cmd:
// ".CIRCLE" point radius; ".LINE" points... ""; ".POLY3D" points... "" (one 3D polyline);
// ".COLOR" colour (sets CECOLOR); ".DELETE" set-or-entity... "";
// ".ZOOM" W|WINDOW corner corner, or E|EXTENTS; ".REDRAW"; ".UCS" W, O point or P.
// Option words may carry a leading "_" and compare without regard to case.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "core_host.h"
#include "db_entities.h"
#include "db_geom.h"

namespace hxdb {

namespace {

using Token = const hst_resbuf*;

// A point token (2D or 3D point, or "x,y[,z]" text).
bool TokenPoint(Token t, double* p) {
    if (!t) return false;
    // A 2D token takes its height from ELEVATION, or 0 when that cannot be read as a real; text
    // points are left to ParsePoint.
    if (t->restype == RT3DPOINT || t->restype == RTPOINT) {
        std::memcpy(p, t->resval.rpoint, 3 * sizeof(double));
        if (t->restype == RTPOINT) p[2] = RealVar("ELEVATION", 0);
        return true;
    }
    return t->restype == RTSTR && t->resval.rstring && hxcore::ParsePoint(t->resval.rstring, nullptr, p);
}

bool TokenReal(Token t, double& v) {
    if (!t) return false;
    if (t->restype == RTREAL) v = t->resval.rreal;
    else if (t->restype == RTSHORT) v = t->resval.rint;
    else if (t->restype == RTLONG) v = t->resval.rlong;
    else return t->restype == RTSTR && t->resval.rstring && hxcore::ParseReal(t->resval.rstring, &v);
    return true;
}

// An option word without its "_", or empty.
std::string TokenWord(Token t) {
    if (!t || t->restype != RTSTR || !t->resval.rstring) return "";
    const char* s = t->resval.rstring;
    return s[0] == '_' ? s + 1 : s;
}

// A null or non-text token becomes the empty word, which matches none of the words used here. A
// true result therefore proves that t is not null, and callers rely on that when they read
// t->rbnext next.
bool IsWord(Token t, std::initializer_list<const char*> words) {
    std::string w = TokenWord(t);
    return std::any_of(words.begin(), words.end(), [&](const char* x) { return SameName(w.c_str(), x); });
}

// Makes {0 type, code point, ...} from stack nodes.
int MakeSimple(const char* type, std::initializer_list<hst_resbuf> groups) {
    // The vector gets its final size at once, because the links set below are addresses of its own
    // elements. Linking follows the copy, since the copied groups bring rbnext values that must be
    // overwritten.
    std::vector<hst_resbuf> nodes(1 + groups.size());
    std::string typeText = type;
    nodes[0].restype = 0;
    nodes[0].resval.rstring = typeText.data();
    std::copy(groups.begin(), groups.end(), nodes.begin() + 1);
    for (size_t i = 0; i < nodes.size(); ++i) nodes[i].rbnext = i + 1 < nodes.size() ? &nodes[i + 1] : nullptr;
    return MakeFromList(nodes.data());
}

hst_resbuf PointGroup(int code, const double* p) {
    hst_resbuf n{};
    n.restype = static_cast<int16_t>(code);
    std::memcpy(n.resval.rpoint, p, 3 * sizeof(double));
    return n;
}

int Circle(Token t) {
    double c[3], r;
    if (!TokenPoint(t, c) || !TokenReal(t->rbnext, r) || r <= 0) return RTERROR;
    hst_resbuf radius{};
    radius.restype = 40;
    radius.resval.rreal = r;
    return MakeSimple("CIRCLE", {PointGroup(10, c), radius});
}

// Chains the points into separate LINE entities: A, B, C give A-B and B-C. The first token that is
// not a point ends the input, and if one line is refused, those made before it stay.
int Line(Token t) {
    double a[3], b[3];
    if (!TokenPoint(t, a)) return RTERROR;
    int made = 0;
    for (t = t->rbnext; TokenPoint(t, b); t = t->rbnext, ++made) {
        if (MakeSimple("LINE", {PointGroup(10, a), PointGroup(11, b)}) != RTNORM) return RTERROR;
        std::copy(b, b + 3, a);
    }
    return made ? RTNORM : RTERROR;
}

// A 3D polyline through the points: header, one VERTEX each, SEQEND.
int Poly3d(Token t) {
    std::vector<std::array<double, 3>> points;
    // The points are gathered before the header goes out, so too short an input returns without
    // opening a pending complex entity.
    for (double p[3]; TokenPoint(t, p); t = t->rbnext) points.push_back({p[0], p[1], p[2]});
    if (points.size() < 2) return RTERROR;
    hst_resbuf flags{};
    flags.restype = 70;
    // In DXF, bit 8 of group 70 marks a polyline as 3D, and bit 32, set below, marks a vertex as
    // belonging to one.
    flags.resval.rint = 8;
    hst_resbuf follows{};
    follows.restype = 66;
    follows.resval.rint = 1;
    const double origin[3] = {0, 0, 0};
    if (MakeSimple("POLYLINE", {follows, PointGroup(10, origin), flags}) != RTNORM) return RTERROR;
    flags.resval.rint = 32;
    for (const auto& p : points)
        if (MakeSimple("VERTEX", {PointGroup(10, p.data()), flags}) != RTNORM) return RTERROR;
    // Until this call the header and vertices are only drafts in the pending complex entity;
    // SEQEND makes MakeFromList store them together. After an earlier refusal nothing of the
    // polyline is stored, and the next main entity drops what is pending.
    return MakeSimple("SEQEND", {});
}

// A 2D polyline through the points; "ARC" "3POINT" mid end adds an arc segment (the bulge
// kept on the vertex it starts from); a last word "C" (or "CLOSE") closes it.
int Polyline2d(Token t) {
    std::vector<std::array<double, 4>> vertices;  // x, y, z, bulge
    for (double p[3], m[3]; t;) {
        if (IsWord(t, {"ARC", "_ARC"}) && IsWord(t->rbnext, {"3POINT", "_3POINT"}) && !vertices.empty() &&
            TokenPoint(t->rbnext->rbnext, m) && TokenPoint(t->rbnext->rbnext->rbnext, p)) {
            auto& a = vertices.back();
            // Bulge from the sagitta: signed height of the midpoint over the chord's half.
            const double cx = p[0] - a[0], cy = p[1] - a[1], half = std::hypot(cx, cy) / 2;
            if (!(half > 0)) return RTERROR;
            // The cross product of start-to-mid with the chord, divided by the chord length, gives
            // the signed height. From (0,0) to (2,0) through (1,-1): half is 1 and h = (1*0 -
            // -1*2) / 2 = 1, so the bulge is 1, a counterclockwise half circle. A midpoint left of
            // the chord gives a negative bulge.
            const double h = ((m[0] - a[0]) * cy - (m[1] - a[1]) * cx) / (2 * half);
            a[3] = h / half;
            vertices.push_back({p[0], p[1], p[2], 0});
            t = t->rbnext->rbnext->rbnext->rbnext;
        } else if (TokenPoint(t, p)) {
            vertices.push_back({p[0], p[1], p[2], 0});
            t = t->rbnext;
        } else {
            break;
        }
    }
    if (vertices.size() < 2) return RTERROR;
    hst_resbuf follows{}, flags{}, bulge{};
    follows.restype = 66;
    follows.resval.rint = 1;
    flags.restype = 70;
    // t still points at the token that stopped the loop, so the closing word counts only directly
    // after the last point; a null t leaves the polyline open.
    flags.resval.rint = IsWord(t, {"C", "_C", "CLOSE", "_CLOSE"}) ? 1 : 0;
    bulge.restype = 42;
    const double origin[3] = {0, 0, vertices[0][2]};
    if (MakeSimple("POLYLINE", {follows, PointGroup(10, origin), flags}) != RTNORM) return RTERROR;
    for (const auto& v : vertices) {
        bulge.resval.rreal = v[3];
        if (MakeSimple("VERTEX", {PointGroup(10, v.data()), bulge}) != RTNORM) return RTERROR;
    }
    return MakeSimple("SEQEND", {});
}

int SetViewDirection(const double* dir) {
    hst_resbuf value{};
    value.restype = RT3DPOINT;
    std::memcpy(value.resval.rpoint, dir, 3 * sizeof(double));
    return hxcore::SetVariable("VIEWDIR", &value);
}

int Color(Token t) {
    double colour = 0;
    if (!TokenReal(t, colour)) return RTERROR;
    hst_resbuf value{};
    value.restype = RTSHORT;
    value.resval.rint = static_cast<int16_t>(colour);
    return hxcore::SetVariable("CECOLOR", &value);
}

// Marks entities erased and leaves their records linked in the drawing's lists. The first token
// that is neither a set nor an entity name ends the loop, and an empty list returns RTNORM.
int Erase(Token t) {
    for (; t && (t->restype == RTPICKS || t->restype == RTENAME); t = t->rbnext) {
        std::vector<uint64_t> ids;
        if (SelectionSet* s = SetOfName(t->resval.rlname)) ids = s->ids;
        else if (t->restype == RTENAME) ids = {static_cast<uint64_t>(t->resval.rlname[1])};
        else return RTERROR;
        int64_t name[2];
        for (uint64_t id : ids) {
            // A set keeps bare ids, so a full name is rebuilt for each, with the drawing slot from
            // the low byte of the token's own name. Selectable then passes over sub-entities and
            // entities already erased, so an id met twice is journalled once.
            MakeName(kTagEntity, static_cast<int>(t->resval.rlname[0] & 0xFF), id, name);
            ZnEntity* e = EntityOfName(name);
            if (!e || !Selectable(*e)) continue;
            // The journal call comes before the flag changes, as in ModifyFromList, so that it
            // sees the entity's old state.
            JournalChange(*Context().slots[name[0] & 0xFF], *e);
            e->flags |= kErased;
        }
    }
    return RTNORM;
}

// VIEWCTR and VIEWSIZE of a plan box, widened to the screen's aspect.
int ZoomTo(const Box& box) {
    double screen[3] = {800, 600, 0};
    PointVar("SCREENSIZE", screen);
    double aspect = screen[1] > 0 ? screen[0] / screen[1] : 4.0 / 3.0;
    // The view must hold the box in both directions, so the width is turned into the height it
    // needs. A box 400 by 100 on an 800 by 600 screen needs 400 / 1.333 = 300, so the height is
    // 300 and not 100.
    double height = std::max(box.hi[1] - box.lo[1], (box.hi[0] - box.lo[0]) / aspect);
    if (!(height > 0)) height = 1;
    hst_resbuf ctr{}, size{};
    ctr.restype = RT3DPOINT;
    ctr.resval.rpoint[0] = (box.lo[0] + box.hi[0]) / 2;
    ctr.resval.rpoint[1] = (box.lo[1] + box.hi[1]) / 2;
    size.restype = RTREAL;
    size.resval.rreal = height;
    int status = hxcore::SetVariable("VIEWCTR", &ctr);
    return status == RTNORM ? hxcore::SetVariable("VIEWSIZE", &size) : status;
}

int Zoom(Token t) {
    HostDrawing* d = Current();
    if (!d) return RTERROR;
    if (IsWord(t, {"W", "WINDOW"})) {
        double a[3], b[3];
        Token first = t->rbnext;
        if (!TokenPoint(first, a) || !TokenPoint(first->rbnext, b)) return RTERROR;
        return ZoomTo({{std::min(a[0], b[0]), std::min(a[1], b[1])}, {std::max(a[0], b[0]), std::max(a[1], b[1])}});
    }
    if (!IsWord(t, {"E", "EXTENTS"})) return RTERROR;
    Box all{}, one{};
    bool any = false;
    for (const ZnEntity* e = NextEntity(*d, nullptr); e; e = NextEntity(*d, e)) {
        // NextEntity also visits sub-entities; Selectable leaves them out, since Chain already
        // takes a polyline's vertices through its header.
        if (!Selectable(*e) || !EntityExtents(*e, one)) continue;
        for (int i = 0; i < 2; ++i) {
            // The first entity replaces the zeroed box instead of growing it; otherwise the origin
            // would be part of every extents view.
            all.lo[i] = any ? std::min(all.lo[i], one.lo[i]) : one.lo[i];
            all.hi[i] = any ? std::max(all.hi[i], one.hi[i]) : one.hi[i];
        }
        any = true;
    }
    // A drawing with nothing to measure is no error; the view stays as it is.
    return any ? ZoomTo(all) : RTNORM;
}

// The UCS states that ".UCS" P goes back to, most recent last.
struct UcsState {
    hst_resbuf origin{}, world{};
};
std::vector<UcsState>& UcsHistory() {
    static std::vector<UcsState> history;
    return history;
}

int SetUcs(const double* origin, int world) {
    UcsState now;
    // Both variables are read before either changes, and the pair is pushed only after both writes
    // succeed, so a failed command adds no step for P.
    if (hst_getvar("UCSORG", &now.origin) != RTNORM || hst_getvar("WORLDUCS", &now.world) != RTNORM) return RTERROR;
    hst_resbuf o{}, w{};
    o.restype = RT3DPOINT;
    std::memcpy(o.resval.rpoint, origin, 3 * sizeof(double));
    w.restype = RTSHORT;
    w.resval.rint = static_cast<int16_t>(world);
    int status = hxcore::SetVariable("UCSORG", &o);
    if (status == RTNORM) status = hxcore::SetVariable("WORLDUCS", &w);
    if (status == RTNORM) UcsHistory().push_back(now);
    return status;
}

// ".UCS" W (World), O point (World axes moved to the point) or P (the previous UCS).
int Ucs(Token t) {
    static const double zero[3] = {0, 0, 0};
    if (IsWord(t, {"W", "WORLD"})) return SetUcs(zero, 1);
    double origin[3];
    if (IsWord(t, {"O", "ORIGIN"})) return TokenPoint(t->rbnext, origin) ? SetUcs(origin, 0) : RTERROR;
    if (!IsWord(t, {"P", "PREVIOUS"}) || UcsHistory().empty()) return RTERROR;
    const UcsState back = UcsHistory().back();
    // The restore sets the variables directly and not through SetUcs, which would push the state
    // being left and make a second P return to it. This way repeated P commands walk further back.
    UcsHistory().pop_back();
    const int status = hxcore::SetVariable("UCSORG", &back.origin);
    return status == RTNORM ? hxcore::SetVariable("WORLDUCS", &back.world) : status;
}

// The constant exists for its initialiser, which registers the commands during static
// initialisation. The reset hook empties the UCS history, so P cannot go back to a state from
// before a reset.
const bool kRegistered = [] {
    using Handler = int (*)(Token);
    const std::pair<const char*, Handler> commands[] = {
        {"CIRCLE", Circle}, {"LINE", Line}, {"POLY3D", Poly3d}, {"COLOR", Color},
        {"DELETE", Erase}, {"ZOOM", Zoom}, {"UCS", Ucs}, {"POLYLINE", Polyline2d},
        {"SETVIEWDIR", [](Token t) {
             double d[3];
             // A zero vector has no direction and is refused before VIEWDIR is touched.
             return TokenPoint(t, d) && (d[0] || d[1] || d[2]) ? SetViewDirection(d) : RTERROR;
         }},
        {"PLANVIEW", [](Token) {
             const double up[3] = {0, 0, 1};
             return SetViewDirection(up);
         }},
        {"REDRAW", [](Token) { return hst_redraw(nullptr, 0); }},
    };
    hxcore::OnReset([] { UcsHistory().clear(); });
    for (const auto& [name, handler] : commands)
        hxcore::RegisterHostCommand(name, [run = handler](const void* first) {
            return run(static_cast<Token>(first));
        });
    return true;
}();

}  // namespace

}  // namespace hxdb
