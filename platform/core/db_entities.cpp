// Entities of the drawing database: entity lists read into drafts, the required groups per
// type, the pending complex entity, modification, entity lists written out, walks.
#include "db_entities.h"

#include <cstdio>
#include <cstring>

#include "hxcore.h"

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
    std::string layer;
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

bool HasRequired(int kind, const GroupList& groups) {
    for (const Required& r : kRequired)
        if (r.kind == kind)
            for (int16_t code : r.codes)
                if (code && !groups.Find(code)) return false;
    return true;
}

bool IsText(int kind) { return kind == 7 || kind == 11 || kind == 12; }

// A text entity must name an existing style (group 7, else TEXTSTYLE).
bool StyleExists(HostDrawing& d, const GroupList& groups) {
    const DbGroup* style = groups.Find(7);
    std::string name = style ? style->v.text : TextVar("TEXTSTYLE");
    return FindRecord(d, kStyle, name.c_str()) != nullptr;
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
        out.layer = n.resval.rstring;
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

// Reads an entity list; false when the type is unknown, a value is bad or a required group is
// missing. Nothing in the drawing changes.
bool DraftFromList(HostDrawing& d, const hst_resbuf* list, Draft& out) {
    const char* type = nullptr;
    size_t count = 0;
    for (const hst_resbuf* n = list; n; n = n->rbnext) {
        if (n->restype == 0 && !type) type = n->resval.rstring;
        count += !IsHeaderCode(n->restype);
    }
    if (!type || (out.kind = static_cast<int16_t>(KindOfType(type))) < 0) return false;
    bool hasLayer = false, hasColor = false;
    out.groups.Reserve(count);
    for (const hst_resbuf* n = list; n; n = n->rbnext) {
        if (IsNameCode(n->restype)) continue;
        Header h = ApplyHeader(d, *n, out);
        if (h == Header::Bad) return false;
        hasLayer |= n->restype == 8;
        hasColor |= n->restype == 62;
        if (h == Header::Ok) continue;
        if (KindOfCode(n->restype) == VKind::Text && !n->resval.rstring) return false;
        if (!out.groups.Add(n->restype, *n)) return false;
    }
    if (!hasLayer) out.layer = TextVar("CLAYER");
    if (!hasColor) out.color = static_cast<int16_t>(ShortVar("CECOLOR", kColorByLayer));
    if (out.layer.empty()) out.layer = "0";
    return HasRequired(out.kind, out.groups) && (!IsText(out.kind) || StyleExists(d, out.groups));
}

}  // namespace

void SyncAlign(ZnEntity& e) {
    if (!IsText(e.kind)) return;
    const DbGroup* h = e.groups.Find(72);
    const DbGroup* v = e.groups.Find(e.kind == 7 ? 73 : 74);
    e.align[0] = h ? h->v.i16 : 0;
    e.align[1] = v ? v->v.i16 : 0;
}

namespace {

// Stores a draft as a new record linked into list (owner: header of a sub-entity).
ZnEntity& Store(HostDrawing& d, Draft& draft, DbList& list, ZnEntity* owner) {
    ZnEntity& e = NewEntity(d);
    e.kind = draft.kind;
    e.flags = draft.flags;
    e.layer = static_cast<int16_t>(EnsureLayer(d, draft.layer.c_str()));
    e.ltype = draft.ltype;
    e.color = draft.color;
    e.groups = std::move(draft.groups);
    e.owner = owner;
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

bool OpensComplex(const Draft& draft) {
    if (draft.kind == 13) return true;
    const DbGroup* follow = draft.groups.Find(66);
    return draft.kind == 23 && follow && follow->v.i16 == 1;
}

void CommitPending(HostDrawing& d) {
    PendingComplex& p = Pending();
    ZnEntity& header = Store(d, p.header, d.entities, nullptr);
    header.sub = new DbList{};
    for (Draft& sub : p.subs) Store(d, sub, *header.sub, &header);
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
    bool sub = draft.kind == 14 || draft.kind == 12 || draft.kind == 15;
    if (sub) {
        bool fits = p.open && (draft.kind == 15 || draft.kind == (p.header.kind == 13 ? 14 : 12));
        if (!fits) return RTERROR;
        p.subs.push_back(std::move(draft));
        if (p.subs.back().kind == 15) CommitPending(*d);
        return RTNORM;
    }
    if (p.open) {
        hxcore::Record("warning", "incomplete complex entity abandoned");
        AbandonPending();
    }
    if (OpensComplex(draft)) {
        p.open = true;
        p.slot = d->slot;
        p.header = std::move(draft);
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
    if (!e || (e->flags & kErased) || (e->owner && (e->owner->flags & kErased))) return RTERROR;
    Draft draft;
    draft.kind = e->kind;
    draft.flags = e->flags;
    draft.color = e->color;
    draft.ltype = e->ltype;
    draft.layer = static_cast<HxRecHead*>(d->layers.rec[e->layer])->name;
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
    if (!HasRequired(draft.kind, draft.groups) || (IsText(draft.kind) && !StyleExists(*d, draft.groups)))
        return RTERROR;
    JournalChange(*d, *e);
    e->flags = draft.flags;
    e->color = draft.color;
    e->ltype = draft.ltype;
    e->layer = static_cast<int16_t>(EnsureLayer(*d, draft.layer.c_str()));
    e->groups = std::move(draft.groups);
    SyncAlign(*e);
    return RTNORM;
}

hst_resbuf* EntityList(int slot, const ZnEntity& e) {
    HostDrawing& d = *Context().slots[slot];
    NodeChain chain;
    auto nameNode = [slot](int code, const ZnEntity& named) {
        hst_resbuf* n = hst_newrb(code);
        if (n) MakeName(kTagEntity, slot, named.id, n->resval.rlname);
        return n;
    };
    auto shortNode = [](int code, int value) {
        hst_resbuf* n = hst_newrb(code);
        if (n) n->resval.rint = static_cast<int16_t>(value);
        return n;
    };
    chain.Add(nameNode(-1, e));
    if (e.owner) chain.Add(nameNode(-2, *e.owner));
    char handle[24];
    std::snprintf(handle, sizeof handle, "%llX", static_cast<unsigned long long>(e.handle));
    chain.Add(TextNode(0, TypeName(e)));
    chain.Add(TextNode(5, handle));
    chain.Add(TextNode(8, static_cast<HxRecHead*>(d.layers.rec[e.layer])->name));
    if (e.color != kColorByLayer) chain.Add(shortNode(62, e.color));
    if (e.ltype == kLtypeByBlock) chain.Add(TextNode(6, "BYBLOCK"));
    else if (e.ltype >= 0) chain.Add(TextNode(6, static_cast<HxRecHead*>(d.ltypes.rec[e.ltype])->name));
    if (e.flags & kPaperSpace) chain.Add(shortNode(67, 1));
    for (const DbGroup& g : e.groups)
        if (g.code != 0) chain.Add(GroupToNode(g));
    return chain.Take();
}

// --- Walks ----------------------------------------------------------------------------------

bool Selectable(const ZnEntity& e) { return !e.owner && !(e.flags & (kErased | kUndone)); }

ZnEntity* NextEntity(HostDrawing& d, const ZnEntity* from) {
    auto data = [](DbItem* it) { return static_cast<ZnEntity*>(it->data); };
    if (from && from->sub && from->sub->first && !(from->flags & kErased)) return data(from->sub->first);
    if (from && from->owner) {
        if (from->item.next) return data(from->item.next);
        from = from->owner;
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
