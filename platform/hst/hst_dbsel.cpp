// HST selection functions over the drawing database: selection sets by mode, filter or the
// scripted "Select objects:" answer, the set operations, and entity picks.
//
// Script answers at "Select objects:": all | last | previous | window x1,y1 x2,y2 |
// crossing x1,y1 x2,y2 | handles H... | type T... | layer NAME; an empty line is Enter, "^C"
// cancels. At an entity pick: "x,y" (the entity nearest to the point within VIEWSIZE/100) or
// "handle H [x,y]", or a keyword of hst_initget (-5003).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "../core/db_entities.h"
#include "../core/db_geom.h"
#include "../core/core_host.h"

using namespace hxdb;

namespace {

using Ids = std::vector<uint64_t>;

std::string Upper(std::string s) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a signed char holds for bytes above 127.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The corners may come in either order, since each axis is sorted by itself: 5,1 and 2,7 give the
// low corner 2,1 and the high corner 5,7. Only x and y are read.
Box BoxOf(const double* a, const double* b) {
    return {{std::fmin(a[0], b[0]), std::fmin(a[1], b[1])}, {std::fmax(a[0], b[0]), std::fmax(a[1], b[1])}};
}

// An entity stores its layer as an index into the layer records of its drawing, so d must be the
// drawing that holds e.
const char* LayerName(HostDrawing& d, const ZnEntity& e) {
    return static_cast<HxRecHead*>(d.layers.rec[e.layer])->name;
}

// Does the entity pass every entry of the filter list (0 type and 8 layer with wildcards,
// 62 colour, other codes against the stored group)?
bool PassesFilter(HostDrawing& d, const ZnEntity& e, const hst_resbuf* filter) {
    // The entries are joined by "and": the first one that fails rejects the entity. A null filter
    // never enters the loop and passes everything.
    for (const hst_resbuf* f = filter; f; f = f->rbnext) {
        const char* text = f->resval.rstring ? f->resval.rstring : "";
        bool pass;
        if (f->restype == 0) pass = WildMatch(text, TypeName(e));
        else if (f->restype == 8) pass = WildMatch(text, LayerName(d, e));
        else if (f->restype == 62) pass = f->resval.rint == e.color;
        else {
            // A group the entity does not have fails the entry. The kind of the code decides which
            // member is compared, and a code of another kind than these four never matches. Reals
            // are compared exactly, without a tolerance.
            const std::optional<DbGroup> g = e.groups.Find(f->restype);
            VKind kind = KindOfCode(f->restype);
            pass = g && ((kind == VKind::Text && WildMatch(text, g->v.text)) ||
                         (kind == VKind::Short && g->v.i16 == f->resval.rint) ||
                         (kind == VKind::Long && g->v.i32 == f->resval.rlong) ||
                         (kind == VKind::Real && g->v.real == f->resval.rreal));
        }
        if (!pass) return false;
    }
    return true;
}

// The ids come out in the order of the drawing's entity list. Selectable is tested first, so pred
// sees only entities that may be selected.
template <class Pred>
Ids Collect(HostDrawing& d, Pred pred) {
    Ids ids;
    for (DbItem* it = d.entities.first; it; it = it->next) {
        const ZnEntity& e = *static_cast<ZnEntity*>(it->data);
        if (Selectable(e) && pred(e)) ids.push_back(e.Id());
    }
    return ids;
}

Ids Last(HostDrawing& d) {
    ZnEntity* e = LastEntity(d);
    return e ? Ids{e->Id()} : Ids{};
}

// The saved ids are looked up again in d, because an entity may have stopped being selectable
// since hst_ssget stored them. Those that fail are dropped and the rest keep their order.
Ids Previous(HostDrawing& d) {
    Ids ids;
    for (uint64_t id : PreviousSelection())
        if (ZnEntity* e = EntityById(d, id); e && Selectable(*e)) ids.push_back(id);
    return ids;
}

// The whole word must be hexadecimal: "1F" gives 31, while "1G" stops at the G and gives 0. An
// empty word gives 0 too.
uint64_t ParseHandle(const std::string& word) {
    char* end = nullptr;
    unsigned long long h = std::strtoull(word.c_str(), &end, 16);
    return end && *end == 0 ? h : 0;
}

// Ids chosen by one "Select objects:" answer; false when the answer is not understood.
bool FromAnswer(HostDrawing& d, const std::string& line, Ids& ids) {
    // A refused answer leaves ids untouched, so UserSelection can pass the same vector again for
    // the next answer.
    std::istringstream in(line);
    std::string word;
    in >> word;
    word = Upper(word);
    std::vector<std::string> args;
    for (std::string a; in >> a;) args.push_back(a);
    if (word == "ALL") ids = Collect(d, [](const ZnEntity&) { return true; });
    else if (word == "LAST") ids = Last(d);
    else if (word == "PREVIOUS") ids = Previous(d);
    else if (word == "WINDOW" || word == "CROSSING") {
        double a[3], b[3];
        if (args.size() != 2 || !hxcore::ParsePoint(args[0], nullptr, a) || !hxcore::ParsePoint(args[1], nullptr, b)) return false;
        Box box = BoxOf(a, b);
        bool window = word == "WINDOW";
        ids = Collect(d, [&](const ZnEntity& e) { return window ? InsideBox(e, box) : CrossesBox(e, box); });
    } else if (word == "HANDLES") {
        // A handle without a selectable entity is skipped and does not refuse the answer. The
        // answer can therefore succeed with no ids, which hst_ssget turns into RTERROR.
        for (const std::string& h : args)
            if (ZnEntity* e = EntityByHandle(d, ParseHandle(h)); e && Selectable(*e)) ids.push_back(e->Id());
    } else if (word == "TYPE") {
        ids = Collect(d, [&](const ZnEntity& e) {
            // One matching pattern is enough, so "type" with several patterns selects the union.
            // With no pattern nothing matches.
            for (const std::string& t : args)
                if (WildMatch(t.c_str(), TypeName(e))) return true;
            return false;
        });
    } else if (word == "LAYER" && args.size() == 1) {
        ids = Collect(d, [&](const ZnEntity& e) { return WildMatch(args[0].c_str(), LayerName(d, e)); });
    } else {
        return false;
    }
    return true;
}

// The user's selection: RTNORM with ids, RTNONE, RTCAN.
int UserSelection(HostDrawing& d, Ids& ids) {
    std::string line;
    // Only an understood answer, Enter or a cancel leaves the loop; anything else is complained
    // about and asked again.
    for (;;) {
        if (!hxcore::Ask("\nSelect objects: ", line)) return RTCAN;
        if (line.empty()) return RTNONE;
        if (FromAnswer(d, line, ids)) return RTNORM;
        hxcore::Complain("\n*Invalid selection*");
    }
}

// Selection by mode ("W", "C", "X", "L", "P", "_" prefix allowed); false for an unknown mode.
bool ModeSelection(HostDrawing& d, std::string mode, const double* p1, const double* p2, Ids& ids) {
    // One leading underscore is dropped before the case is folded, so "_w", "W" and "w" are the
    // same mode.
    if (!mode.empty() && mode[0] == '_') mode.erase(0, 1);
    mode = Upper(mode);
    if (mode == "X") ids = Collect(d, [](const ZnEntity&) { return true; });
    else if (mode == "L") ids = Last(d);
    else if (mode == "P") ids = Previous(d);
    else if ((mode == "W" || mode == "C") && p1 && p2) {
        Box box = BoxOf(p1, p2);
        bool window = mode == "W";
        ids = Collect(d, [&](const ZnEntity& e) { return window ? InsideBox(e, box) : CrossesBox(e, box); });
    } else {
        // W and C also end here when either corner pointer is null.
        return false;
    }
    return true;
}

// The entity nearest to p within the pick box, or null.
ZnEntity* Pick(HostDrawing& d, const double* p) {
    // The pick radius is a hundredth of VIEWSIZE, so a view 9 high gives 0.09. A best of -1 means
    // that nothing has been found yet.
    double box = RealVar("VIEWSIZE", 9) / 100, best = -1, q[3];
    ZnEntity* found = nullptr;
    for (DbItem* it = d.entities.first; it; it = it->next) {
        ZnEntity& e = *static_cast<ZnEntity*>(it->data);
        double dist = Selectable(e) ? NearestPoint(e, p, q) : -1;
        // A negative distance means no hit, which also covers entities that are not selectable.
        // The strict comparison lets the earlier entity win a tie: with radius 0.09, distances
        // 0.05, 0.02 and 0.02 pick the second.
        if (dist >= 0 && dist <= box && (best < 0 || dist < best)) {
            best = dist;
            found = &e;
        }
    }
    return found;
}

// The entity of a pick answer and the picked point.
ZnEntity* FromPick(HostDrawing& d, const std::string& line, double* point, bool& hasPoint) {
    std::istringstream in(line);
    std::string first, second, third;
    in >> first >> second >> third;
    // The point after the handle is optional, but one that cannot be parsed fails the whole pick.
    // hasPoint tells hst_entsel whether it must supply a point itself.
    if (Upper(first) == "HANDLE") {
        ZnEntity* e = EntityByHandle(d, ParseHandle(second));
        hasPoint = !third.empty() && hxcore::ParsePoint(third, nullptr, point);
        return e && Selectable(*e) && (third.empty() || hasPoint) ? e : nullptr;
    }
    // This form takes a single word, so "1,2 3,4" is refused.
    hasPoint = second.empty() && hxcore::ParsePoint(first, nullptr, point);
    return hasPoint ? Pick(d, point) : nullptr;
}

}  // namespace

HXDB_API int hst_ssget(const char* mode, const void* pt1, const void* pt2, const hst_resbuf* filter,
                       hst_name set) {
    HostDrawing* d = Current();
    if (!d) return RTERROR;
    Ids ids;
    if (!mode) {
        int status = UserSelection(*d, ids);
        // Enter and cancel reach the caller as RTNONE and RTCAN, with set not written.
        if (status != RTNORM) return status;
    } else if (!ModeSelection(*d, mode, static_cast<const double*>(pt1), static_cast<const double*>(pt2), ids)) {
        return RTERROR;
    }
    // The filter applies to typed answers and to modes alike. The lookup is dereferenced directly
    // because the ids were just gathered from entities of this same drawing.
    std::erase_if(ids, [&](uint64_t id) { return !PassesFilter(*d, *EntityById(*d, id), filter); });
    // An empty result returns before the next step, so the previous selection survives a failed
    // call.
    if (ids.empty()) return RTERROR;
    // This copy must come before the move into NewSet, which takes the contents of ids.
    PreviousSelection() = ids;
    NewSet(d->slot, std::move(ids), set);
    return RTNORM;
}

HXDB_API int hst_sslength(const hst_name set, int32_t* length) {
    SelectionSet* s = SetOfName(set);
    if (!s || !length) return RTERROR;
    *length = static_cast<int32_t>(s->ids.size());
    return RTNORM;
}

HXDB_API int hst_ssname(const hst_name set, int32_t index, hst_name name) {
    SelectionSet* s = SetOfName(set);
    // The index counts from 0, and the negative test must precede the cast, which would turn -1
    // into a huge value.
    if (!s || index < 0 || static_cast<size_t>(index) >= s->ids.size()) return RTERROR;
    // The slot comes from the set, not from the current drawing, so the name stays right after
    // another drawing becomes current.
    MakeName(kTagEntity, s->slot, s->ids[static_cast<size_t>(index)], name);
    return RTNORM;
}

HXDB_API int hst_ssdel(const hst_name name, const hst_name set) {
    SelectionSet* s = SetOfName(set);
    // The low byte of name[0] is the drawing slot. It must match because the set stores bare ids,
    // which say nothing about their drawing.
    if (!s || !name || (name[0] & 0xFF) != s->slot) return RTERROR;
    // The entity itself is not looked up, so an id can be removed even after its entity was
    // erased.
    auto it = std::find(s->ids.begin(), s->ids.end(), static_cast<uint64_t>(name[1]));
    if (it == s->ids.end()) return RTERROR;
    s->ids.erase(it);
    return RTNORM;
}

HXDB_API int hst_ssadd(const hst_name name, const hst_name set, hst_name result) {
    HostDrawing* d = nullptr;
    ZnEntity* e = name ? EntityOfName(name, &d) : nullptr;
    if (name && (!e || !Selectable(*e))) return RTERROR;
    if (!set) {
        // A new set belongs to the drawing of the entity, or to the current drawing when name is
        // null and the set starts empty.
        HostDrawing* cur = d ? d : Current();
        if (!cur) return RTERROR;
        NewSet(cur->slot, e ? Ids{e->Id()} : Ids{}, result);
        return RTNORM;
    }
    SelectionSet* s = SetOfName(set);
    if (!s || (e && d->slot != s->slot)) return RTERROR;
    // Adding an entity that is already in the set succeeds and changes nothing.
    if (e && std::find(s->ids.begin(), s->ids.end(), e->Id()) == s->ids.end()) s->ids.push_back(e->Id());
    // The existing set was changed in place, so result receives the same name and no second set is
    // made.
    result[0] = set[0];
    result[1] = set[1];
    return RTNORM;
}

HXDB_API int hst_ssfree(const hst_name set) { return FreeSet(set) ? RTNORM : RTERROR; }

HXDB_API int hst_entsel(const char* prompt, hst_name name, double* point) {
    HostDrawing* d = Current();
    if (!d) return RTERROR;
    hxcore::InputRules rules = hxcore::TakeRules();
    std::string line;
    if (!hxcore::Ask(prompt ? prompt : "\nSelect object: ", line)) return RTCAN;
    if (line.empty()) return RTERROR;
    // Keywords are tried before the pick, so a line that matches one is never read as a point or
    // handle. hst_getinput can then fetch the stored keyword.
    if (std::string k = hxcore::MatchKeyword(rules, line); !k.empty()) {
        hxcore::SetLastKeyword(k);
        return RTKWORD;
    }
    double p[3] = {0, 0, 0};
    bool hasPoint = false;
    ZnEntity* e = FromPick(*d, line, p, hasPoint);
    if (!e) return RTERROR;
    // A handle typed without a point still yields one, taken from the entity.
    if (!hasPoint) FirstPoint(*e, p);
    else if (ShortVar("OSMODE", 0) & 512) {
        double q[3];
        if (NearestPoint(*e, p, q) >= 0) std::copy(q, q + 3, p);
    }
    MakeName(kTagEntity, d->slot, e->Id(), name);
    if (point) std::copy(p, p + 3, point);
    return RTNORM;
}
