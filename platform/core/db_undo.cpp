// Undo journal of a drawing and the ".UNDO" host command: "M" sets a mark, "B" rolls back to
// the last mark (a second "B" to the mark before, or to the start), "GROUP" / "END" open and
// close a group (bit 8 of UNDOCTL; a group is not rolled back as a whole).
//
// Creations are not journalled one by one: a mark keeps the number of records the drawing had,
// and a rollback takes every later record out of its list. Modifications and erasures keep the
// entity's previous state; a complex entity whose sub-entities are replaced also keeps its
// list of them.
#include "core_host.h"
#include "db_entities.h"

namespace hxdb {

struct UndoJournal {
    struct State {
        uint64_t id;  // a mark: the drawing's record count at the mark
        bool mark;
        uint16_t flags;
        int16_t layer, ltype, color;
        int16_t align[2];
        GroupList groups;
        bool complex = false;           // `subs` holds the header's sub-entities
        std::vector<ZnEntity*> subs;
    };
    std::vector<State> steps;
};

namespace {

UndoJournal& Journal(HostDrawing& d) {
    if (!d.undo) d.undo = new UndoJournal;
    return *d.undo;
}

void Restore(HostDrawing& d, const UndoJournal::State& s) {
    ZnEntity* e = EntityById(d, s.id);
    e->flags = s.flags;
    e->layer = s.layer;
    e->ltype = s.ltype;
    e->color = s.color;
    e->align[0] = s.align[0];
    e->align[1] = s.align[1];
    e->groups = s.groups;
    if (!s.complex) return;
    DbList& list = *e->Sub();
    while (list.first) ListUnlink(list, list.first);
    for (ZnEntity* sub : s.subs) ListAppendEmbedded(list, sub->item);
}

// Takes every main entity made after the first `count` records out of the entity list.
void DropNewer(HostDrawing& d, uint64_t count) {
    for (uint64_t id = EntityCount(d); id > count; --id) {
        ZnEntity& e = *EntityById(d, id);
        if (!e.Owner() && !(e.flags & kUndone)) ListUnlink(d.entities, &e.item);
        e.flags |= kUndone | kErased;
    }
}

int SetGroupBit(bool open) {
    int ctl = ShortVar("UNDOCTL", 5);
    hst_resbuf v{};
    v.restype = RTSHORT;
    v.resval.rint = static_cast<int16_t>(open ? ctl | 8 : ctl & ~8);
    return hxcore::SetVariable("UNDOCTL", &v);
}

int UndoCommand(const void* first) {
    const hst_resbuf* t = static_cast<const hst_resbuf*>(first);
    HostDrawing* d = Current();
    if (!d || !t || t->restype != RTSTR || !t->resval.rstring) return RTERROR;
    const char* word = t->resval.rstring[0] == '_' ? t->resval.rstring + 1 : t->resval.rstring;
    if (SameName(word, "M") || SameName(word, "MARK")) UndoMark(*d);
    else if (SameName(word, "B") || SameName(word, "BACK")) UndoBack(*d);
    else if (SameName(word, "GROUP") || SameName(word, "BEGIN")) return SetGroupBit(true);
    else if (SameName(word, "END")) return SetGroupBit(false);
    else return RTERROR;
    return RTNORM;
}

const bool kRegistered = [] {
    hxcore::RegisterHostCommand("UNDO", UndoCommand);
    return true;
}();

}  // namespace

void JournalChange(HostDrawing& d, const ZnEntity& e) {
    Journal(d).steps.push_back({e.Id(), false, e.flags, e.layer, e.ltype, e.color, {e.align[0], e.align[1]}, e.groups, false, {}});
}

void JournalVertices(HostDrawing& d, const ZnEntity& header) {
    JournalChange(d, header);
    UndoJournal::State& s = Journal(d).steps.back();
    s.complex = true;
    for (DbItem* it = header.Sub() ? header.Sub()->first : nullptr; it; it = it->next)
        s.subs.push_back(static_cast<ZnEntity*>(it->data));
}

void UndoMark(HostDrawing& d) {
    Journal(d).steps.push_back({EntityCount(d), true, 0, 0, 0, 0, {0, 0}, {}, false, {}});
}

void UndoBack(HostDrawing& d) {
    std::vector<UndoJournal::State>& steps = Journal(d).steps;
    while (!steps.empty() && !steps.back().mark) {
        Restore(d, steps.back());
        steps.pop_back();
    }
    DropNewer(d, steps.empty() ? 0 : steps.back().id);
    if (!steps.empty()) steps.pop_back();
}

void FreeJournal(HostDrawing& d) {
    delete d.undo;
    d.undo = nullptr;
}

}  // namespace hxdb
