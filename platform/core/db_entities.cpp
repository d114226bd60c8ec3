// Entities of the drawing database: entity lists read into drafts, the required groups per
// type, the pending complex entity, modification, entity lists written out, walks.
#include "db_entities.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "core_host.h"

namespace hxdb {

// --- Variables ------------------------------------------------------------------------------

std::string TextVar(const char* name) {
    hst_resbuf rb{};
    if (hst_getvar(name, &rb) != RTNORM || rb.restype != RTSTR || !rb.resval.rstring) return "";
    std::string value = rb.resval.rstring;
    hst_strfree(rb.resval.rstring);
    return value;
}

int ShortVar(const char* name, int fallback) {
    hst_resbuf rb{};
    return hst_getvar(name, &rb) == RTNORM && rb.restype == RTSHORT ? rb.resval.rint : fallback;
}

double RealVar(const char* name, double fallback) {
    hst_resbuf rb{};
    return hst_getvar(name, &rb) == RTNORM && rb.restype == RTREAL ? rb.resval.rreal : fallback;
}

bool PointVar(const char* name, double* point) {
    hst_resbuf rb{};
    if (hst_getvar(name, &rb) != RTNORM || (rb.restype != RTPOINT && rb.restype != RT3DPOINT))
        return false;
    std::memcpy(point, rb.resval.rpoint, 3 * sizeof(double));
    if (rb.restype == RTPOINT) point[2] = 0;
    return true;
}

namespace {

// --- Drafts ---------------------------------------------------------------------------------

// An entity read from a list but not yet stored.
struct Draft {
    int16_t kind = 0;
    uint16_t flags = 0;
    int16_t color = kColorByLayer;
    int16_t ltype = kLtypeByLayer;
    int16_t layerIndex = -1;  // the layer when it exists, else
    std::string layer;        // its name, the layer made when the entity is stored
    GroupList groups;
};

struct Required {
    int16_t kind;
    int16_t codes[4];  // 0 ends
};
constexpr Required kRequired[] = {
    {1, {10, 11}},     {2, {10}},         {3, {10, 40}},      {4, {10, 40, 50, 51}},
    {5, {10, 11, 12, 13}}, {7, {1, 10, 40}}, {8, {10, 11, 12}}, {9, {2, 10, 40}},
    {10, {10, 11, 12}}, {11, {1, 2, 10, 40}}, {12, {1, 2, 10, 40}}, {14, {10}},
    {18, {10, 11}},    {23, {2, 10}},
};

// The rows of kRequired by kind (kinds 0-23); -1: no row.
struct RequiredIndex {
    int8_t row[24] = {};
    constexpr RequiredIndex() {
        for (int8_t& r : row) r = -1;
        for (size_t i = 0; i < std::size(kRequired); ++i) row[kRequired[i].kind] = static_cast<int8_t>(i);
    }
};
constexpr RequiredIndex kRequiredIndex;

// has(code) tells whether the entity holds a group of that code.
template <class Has>
bool HasRequired(int kind, Has has) {
    if (kind < 0 || kind >= static_cast<int>(std::size(kRequiredIndex.row)) || kRequiredIndex.row[kind] < 0)
        return true;
    for (int16_t code : kRequired[kRequiredIndex.row[kind]].codes)
        if (code && !has(code)) return false;
    return true;
}

// The first node of the list with this code, or null.
const hst_resbuf* NodeOf(const hst_resbuf* list, int code) {
    while (list && list->restype != code) list = list->rbnext;
    return list;
}

bool IsText(int kind) { return kind == 7 || kind == 11 || kind == 12; }
bool IsSubEntity(int kind) { return kind == 14 || kind == 12 || kind == 15; }

// A text entity must name an existing style (its group 7, else TEXTSTYLE).
bool StyleExists(HostDrawing& d, const char* style) {
    std::string name = style ? style : TextVar("TEXTSTYLE");
    return FindRecord(d, kStyle, name.c_str()) != nullptr;
}

// Sub-entities and the headers of complex entities (POLYLINE, INSERT with 66 1) wait for their
// SEQEND in the pending complex entity.
bool WaitsForSeqend(int kind, const hst_resbuf* list) {
    if (kind == 13 || IsSubEntity(kind)) return true;
    const hst_resbuf* follow = kind == 23 ? NodeOf(list, 66) : nullptr;
    return follow && follow->resval.rint == 1;
}

// Linetype index of a name: BYLAYER, BYBLOCK or a record; false when absent.
bool LtypeOf(HostDrawing& d, const char* name, int16_t& ltype) {
    if (SameName(name, "BYLAYER")) ltype = kLtypeByLayer;
    else if (SameName(name, "BYBLOCK")) ltype = kLtypeByBlock;
    else if (int i = LtypeIndex(d, name); i >= 0) ltype = static_cast<int16_t>(i);
    else return false;
    return true;
}

// Groups that name the entity (type, name, owner, handle): never stored.
bool IsNameCode(int code) { return code == 0 || code == -1 || code == -2 || code == 5; }
// Groups held in the record's fields rather than its group list.
bool IsHeaderCode(int code) {
    return IsNameCode(code) || code == 8 || code == 62 || code == 6 || code == 67;
}

// Applies one header group (8, 62, 6, 67) to the draft; false when it is not one or is bad.
enum class Header { No, Ok, Bad };
Header ApplyHeader(HostDrawing& d, const hst_resbuf& n, Draft& out) {
    switch (n.restype) {
    case 8:
        if (!n.resval.rstring || !*n.resval.rstring) return Header::Bad;
        out.layerIndex = static_cast<int16_t>(LayerIndex(d, n.resval.rstring));
        if (out.layerIndex < 0) out.layer = n.resval.rstring;
        return Header::Ok;
    case 62:
        if (n.resval.rint < 0 || n.resval.rint > 256) return Header::Bad;
        out.color = n.resval.rint;
        return Header::Ok;
    case 6:
        return n.resval.rstring && LtypeOf(d, n.resval.rstring, out.ltype) ? Header::Ok : Header::Bad;
    case 67:
        out.flags = static_cast<uint16_t>(n.resval.rint ? out.flags | kPaperSpace : out.flags & ~kPaperSpace);
        return Header::Ok;
    default: return Header::No;
    }
}

// The layer and colour of an entity list without groups 8 and 62: CLAYER ("0" when empty) and
// CECOLOR, read again only after a variable changed, and the index of that layer in the drawing
// it was last looked up in.
struct EntityDefaults {
    uint64_t generation = 0;
    bool read = false;
    std::string layer;
    int16_t color = kColorByLayer;
    const HostDrawing* drawing = nullptr;
    int16_t layerIndex = -1;
};
EntityDefaults& Defaults() {
    static EntityDefaults defaults;
    const uint64_t now = hxcore::VariableGeneration();
    if (defaults.read && defaults.generation == now) return defaults;
    defaults.layer = TextVar("CLAYER");
    if (defaults.layer.empty()) defaults.layer = "0";
    defaults.color = static_cast<int16_t>(ShortVar("CECOLOR", kColorByLayer));
    defaults.generation = now;
    defaults.read = true;
    defaults.drawing = nullptr;
    return defaults;
}

const char* LayerName(const HostDrawing& d, int index) {
    return static_cast<const HxRecHead*>(d.layers.rec[index])->name;
}

// The draft goes on the default layer.
void DefaultLayer(HostDrawing& d, EntityDefaults& defaults, Draft& out) {
    const int i = defaults.layerIndex;
    // Layers are never removed; the name check catches a record renamed in place and another
    // drawing at the same address.
    const bool known = defaults.drawing == &d && i >= 0 && i < d.layers.count &&
                       SameName(LayerName(d, i), defaults.layer.c_str());
    if (!known) {
        defaults.drawing = &d;
        defaults.layerIndex = static_cast<int16_t>(LayerIndex(d, defaults.layer.c_str()));
    }
    out.layerIndex = defaults.layerIndex;
    if (out.layerIndex < 0) out.layer = defaults.layer;
}

// The draft's layer, made when it does not exist.
int16_t LayerOf(HostDrawing& d, const Draft& draft) {
    return draft.layerIndex >= 0 ? draft.layerIndex : static_cast<int16_t>(EnsureLayer(d, draft.layer.c_str()));
}

// A draft that waits for its SEQEND names its layer: the index may not hold by then.
Draft Waiting(const HostDrawing& d, Draft&& draft) {
    if (draft.layerIndex >= 0) draft.layer = LayerName(d, draft.layerIndex);
    draft.layerIndex = -1;
    return std::move(draft);
}

// Reads an entity list; false when the type is unknown, a value is bad or a required group is
// missing. Nothing in the drawing changes. The groups of an entity that is stored at once go
// straight to the drawing's group store, those of one that waits for its SEQEND to a block of
// their own.
bool DraftFromList(HostDrawing& d, const hst_resbuf* list, Draft& out) {
    const char* type = nullptr;
    for (const hst_resbuf* n = list; n && !type; n = n->rbnext)
        if (n->restype == 0) type = n->resval.rstring;
    if (!type || (out.kind = static_cast<int16_t>(KindOfType(type))) < 0) return false;
    bool hasLayer = false, hasColor = false;
    for (const hst_resbuf* n = list; n; n = n->rbnext) {
        if (IsNameCode(n->restype)) continue;
        Header h = ApplyHeader(d, *n, out);
        if (h == Header::Bad) return false;
        hasLayer |= n->restype == 8;
        hasColor |= n->restype == 62;
        if (h == Header::No && KindOfCode(n->restype) == VKind::Text && !n->resval.rstring) return false;
    }
    EntityDefaults& defaults = Defaults();
    if (!hasLayer) DefaultLayer(d, defaults, out);
    if (!hasColor) out.color = defaults.color;
    if (!HasRequired(out.kind, [list](int code) { return NodeOf(list, code) != nullptr; })) return false;
    if (IsText(out.kind)) {
        const hst_resbuf* style = NodeOf(list, 7);
        if (!StyleExists(d, style ? style->resval.rstring : nullptr)) return false;
    }
    GroupStore* store = WaitsForSeqend(out.kind, list) ? nullptr : &GroupsOf(d);
    return out.groups.Assign(list, [](int code) { return !IsHeaderCode(code); }, store);
}

}  // namespace

void SyncAlign(ZnEntity& e) {
    if (!IsText(e.kind)) return;
    const std::optional<DbGroup> h = e.groups.Find(72);
    const std::optional<DbGroup> v = e.groups.Find(e.kind == 7 ? 73 : 74);
    e.align[0] = h ? h->v.i16 : 0;
    e.align[1] = v ? v->v.i16 : 0;
}

namespace {

// Stores a draft as a new record linked into list (owner: header of a sub-entity).
ZnEntity& Store(HostDrawing& d, Draft& draft, DbList& list, ZnEntity* owner) {
    ZnEntity& e = NewEntity(d);
    e.kind = draft.kind;
    e.flags = draft.flags;
    e.layer = LayerOf(d, draft);
    e.ltype = draft.ltype;
    e.color = draft.color;
    e.groups = std::move(draft.groups);
    PlaceGroups(d, e);
    e.SetOwner(owner);
    e.item.type = e.kind;
    SyncAlign(e);
    ListAppendEmbedded(list, e.item);
    return e;
}

// --- Pending complex entity -------------------------------------------------------------------

struct PendingComplex {
    bool open = false;
    int slot = -1;
    Draft header;
    std::vector<Draft> subs;
};
PendingComplex& Pending() {
    static PendingComplex pending;
    return pending;
}

void CommitPending(HostDrawing& d) {
    PendingComplex& p = Pending();
    ZnEntity& header = Store(d, p.header, d.entities, nullptr);
    header.subList = new DbList{};
    for (Draft& sub : p.subs) Store(d, sub, *header.subList, &header);
    AbandonPending();
}

const bool kResetRegistered = [] {
    hxcore::OnReset(AbandonPending);
    return true;
}();

}  // namespace

void AbandonPending() { Pending() = PendingComplex{}; }

int MakeFromList(const hst_resbuf* list) {
    PendingComplex& p = Pending();
    HostDrawing* d = Current();
    if (p.open && (!d || d->slot != p.slot)) AbandonPending();
    if (!list) {
        bool had = p.open;
        AbandonPending();
        return had ? RTNORM : RTERROR;
    }
    if (!d) return RTERROR;
    Draft draft;
    if (!DraftFromList(*d, list, draft)) return RTERROR;
    if (IsSubEntity(draft.kind)) {
        bool fits = p.open && (draft.kind == 15 || draft.kind == (p.header.kind == 13 ? 14 : 12));
        if (!fits) return RTERROR;
        p.subs.push_back(Waiting(*d, std::move(draft)));
        if (p.subs.back().kind == 15) CommitPending(*d);
        return RTNORM;
    }
    if (p.open) {
        hxcore::Record("warning", "incomplete complex entity abandoned");
        AbandonPending();
    }
    if (WaitsForSeqend(draft.kind, list)) {
        p.open = true;
        p.slot = d->slot;
        p.header = Waiting(*d, std::move(draft));
        return RTNORM;
    }
    Store(*d, draft, d->entities, nullptr);
    return RTNORM;
}

int ModifyFromList(const hst_resbuf* list) {
    const hst_resbuf* nameNode = list;
    while (nameNode && nameNode->restype != -1) nameNode = nameNode->rbnext;
    HostDrawing* d = nullptr;
    ZnEntity* e = nameNode ? EntityOfName(nameNode->resval.rlname, &d) : nullptr;
    if (!e || (e->flags & kErased) || (e->Owner() && (e->Owner()->flags & kErased))) return RTERROR;
    Draft draft;
    draft.kind = e->kind;
    draft.flags = e->flags;
    draft.color = e->color;
    draft.ltype = e->ltype;
    draft.layerIndex = e->layer;
    draft.groups = e->groups;
    std::vector<int16_t> seen;
    for (const hst_resbuf* n = list; n; n = n->rbnext) {
        if (n->restype == -1 || n->restype == -2 || n->restype == 5) continue;  // names
        if (n->restype == 0) {
            if (!n->resval.rstring || KindOfType(n->resval.rstring) != e->kind) return RTERROR;
            continue;
        }
        Header h = ApplyHeader(*d, *n, draft);
        if (h == Header::Bad) return RTERROR;
        if (h == Header::Ok) continue;
        if (KindOfCode(n->restype) == VKind::Text && !n->resval.rstring) return RTERROR;
        int occurrence = 0;
        for (int16_t c : seen) occurrence += c == n->restype;
        seen.push_back(n->restype);
        if (!draft.groups.Merge(*n, occurrence)) return RTERROR;
    }
    if (!HasRequired(draft.kind, [&draft](int code) { return draft.groups.Has(code); })) return RTERROR;
    if (IsText(draft.kind)) {
        const std::optional<DbGroup> style = draft.groups.Find(7);
        if (!StyleExists(*d, style ? style->v.text : nullptr)) return RTERROR;
    }
    JournalChange(*d, *e);
    e->flags = draft.flags;
    e->color = draft.color;
    e->ltype = draft.ltype;
    e->layer = LayerOf(*d, draft);
    e->groups = std::move(draft.groups);
    SyncAlign(*e);
    return RTNORM;
}

hst_resbuf* EntityList(int slot, const ZnEntity& e) {
    HostDrawing& d = *Context().slots[slot];
    NodeChain chain;
    auto nameNode = [slot](int code, const ZnEntity& named) {
        hst_resbuf* n = hst_newrb(code);
        if (n) MakeName(kTagEntity, slot, named.Id(), n->resval.rlname);
        return n;
    };
    auto shortNode = [](int code, int value) {
        hst_resbuf* n = hst_newrb(code);
        if (n) n->resval.rint = static_cast<int16_t>(value);
        return n;
    };
    chain.Add(nameNode(-1, e));
    if (const ZnEntity* owner = e.Owner()) chain.Add(nameNode(-2, *owner));
    char handle[24];
    std::snprintf(handle, sizeof handle, "%llX", static_cast<unsigned long long>(e.handle));
    chain.Add(TextNode(0, TypeName(e)));
    chain.Add(TextNode(5, handle));
    chain.Add(TextNode(8, LayerName(d, e.layer)));
    if (e.color != kColorByLayer) chain.Add(shortNode(62, e.color));
    if (e.ltype == kLtypeByBlock) chain.Add(TextNode(6, "BYBLOCK"));
    else if (e.ltype >= 0) chain.Add(TextNode(6, static_cast<HxRecHead*>(d.ltypes.rec[e.ltype])->name));
    if (e.flags & kPaperSpace) chain.Add(shortNode(67, 1));
    for (const DbGroup& g : e.groups)
        if (g.code != 0) chain.Add(GroupToNode(g));
    return chain.Take();
}

// --- Walks ----------------------------------------------------------------------------------

bool Selectable(const ZnEntity& e) { return !e.Owner() && !(e.flags & (kErased | kUndone)); }

ZnEntity* NextEntity(HostDrawing& d, const ZnEntity* from) {
    auto data = [](DbItem* it) { return static_cast<ZnEntity*>(it->data); };
    if (from && from->Sub() && from->Sub()->first && !(from->flags & kErased)) return data(from->Sub()->first);
    if (const ZnEntity* owner = from ? from->Owner() : nullptr) {
        if (from->item.next) return data(from->item.next);
        from = owner;
    }
    DbItem* it = from ? from->item.next : d.entities.first;
    while (it && (data(it)->flags & kErased)) it = it->next;
    return it ? data(it) : nullptr;
}

ZnEntity* LastEntity(HostDrawing& d) {
    DbItem* it = d.entities.last;
    while (it && (static_cast<ZnEntity*>(it->data)->flags & kErased)) it = it->prev;
    return it ? static_cast<ZnEntity*>(it->data) : nullptr;
}

}  // namespace hxdb
