// The drawing database: lists, the drawing store, drawing slots, names, selection sets and the
// recorded temporary graphics; the reset and the "@dump entities" / "@dump tables" handlers.
#include "db_store.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <unordered_map>

#include "hxcore.h"
#include "hxlibs/hxdbase.h"

namespace hxdb {

// --- Lists ----------------------------------------------------------------------------------

namespace {
// Works for an empty list as well: with no last item the new one becomes first. The item's data
// and type are left as they stand, so an embedded item must have them set by its record.
void Link(DbList& list, DbItem* item) {
    item->prev = list.last;
    item->next = nullptr;
    (list.last ? list.last->next : list.first) = item;
    list.last = item;
    ++list.count;
}
}  // namespace

// The list owns the item but not the data behind it, so whoever unlinks the item must free the
// data separately.
void ListAppend(DbList& list, void* data, int16_t type) {
    DbItem* item = new DbItem{nullptr, nullptr, data, type, false};
    Link(list, item);
}

void ListAppendEmbedded(DbList& list, DbItem& item) {
    item.embedded = true;
    Link(list, &item);
}

// A missing neighbour means the item stood at an end, so the list's own first or last pointer is
// moved instead. An embedded item keeps its old prev and next until it is linked again.
void ListUnlink(DbList& list, DbItem* item) {
    (item->prev ? item->prev->next : list.first) = item->next;
    (item->next ? item->next->prev : list.last) = item->prev;
    // A walk parked on this item would otherwise be left holding a pointer to a freed item.
    if (list.current == item) list.current = nullptr;
    --list.count;
    if (!item->embedded) delete item;
}

// --- Entity kinds ---------------------------------------------------------------------------

namespace {
struct KindName {
    int16_t kind;
    const char* name;
};
// The numbers have gaps, so a position in this table is not a kind: INSERT stands at position 17
// and has kind 23.
constexpr KindName kKinds[] = {
    {1, "LINE"},    {2, "POINT"},     {3, "CIRCLE"},   {4, "ARC"},        {5, "TRACE"},
    {7, "TEXT"},    {8, "SOLID"},     {9, "SHAPE"},    {10, "3DFACE"},    {11, "ATTDEF"},
    {12, "ATTRIB"}, {13, "POLYLINE"}, {14, "VERTEX"},  {15, "SEQEND"},    {16, "DIMENSION"},
    {17, "VIEWPORT"}, {18, "3DLINE"}, {23, "INSERT"},
};
}  // namespace

int KindOfType(const char* type) {
    // Built once, on the first call. The array of names may be local because the index keeps its
    // own upper-cased copies of them.
    static const NameIndex index = [] {
        const char* names[std::size(kKinds)];
        for (size_t i = 0; i < std::size(kKinds); ++i) names[i] = kKinds[i].name;
        return NameIndex(names, std::size(kKinds));
    }();
    const int at = index.Find(type);
    return at < 0 ? -1 : kKinds[at].kind;
}

// For a kind outside the table the result points into the entity's own group list, so it must be
// used before those groups change. An entity without group 0 gives an empty string, never null.
const char* TypeName(const ZnEntity& e) {
    for (const KindName& k : kKinds)
        if (k.kind == e.kind) return k.name;
    const std::optional<DbGroup> g = e.groups.Find(0);
    return g ? g->v.text : "";
}

// --- Drawing store --------------------------------------------------------------------------

// The drawing's entity records in chunks (never moved), the group blocks they keep, and the name
// indexes of the layer and linetype arrays. A chunk is a mapping of its own aligned to its size
// (pages are taken as records are made); its first slot holds the chunk's head (its store and
// number), the others records, so a record's id and its owner follow from its address.
class DrawingStore {
public:
    static constexpr size_t kPerChunk = kRecordsPerChunk;
    static constexpr size_t kSlots = kPerChunk + 1;  // the head's slot and the records'
    // 32768 slots of 64 bytes make 2 MiB. Changing the record size or kRecordsPerChunk must keep
    // this a power of two, since the head is found by masking a record's address.
    static constexpr size_t kChunkBytes = kSlots * sizeof(ZnEntity);
    struct ChunkHead {
        DrawingStore* store;
        uint32_t number;
    };
    static_assert(sizeof(ChunkHead) <= sizeof(ZnEntity));
    static_assert((kChunkBytes & (kChunkBytes - 1)) == 0);

    DrawingStore() = default;
    DrawingStore(const DrawingStore&) = delete;
    DrawingStore& operator=(const DrawingStore&) = delete;
    ~DrawingStore() {
        // The records were made by placement new in mapped memory, so their destructors must be
        // called by hand before the chunks are unmapped. The sub-entity lists are not freed here;
        // DestroyIn does that beforehand.
        for (uint64_t id = 1; id <= size_; ++id) At(id)->~ZnEntity();
        for (ZnEntity* chunk : chunks_) ::munmap(chunk, kChunkBytes);
    }
    // A fresh record; a chunk's records are made one by one as they are needed.
    ZnEntity& Add() {
        if (size_ == UINT32_MAX) std::abort();  // ids are 32-bit
        // True for the very first record and again after every 32767, when the last chunk has no
        // free slot left.
        if (size_ % kPerChunk == 0) NewChunk();
        ZnEntity* e = new (Slot(size_)) ZnEntity{};
        ++size_;
        return *e;
    }
    // Ids start at 1, so 0 can stand for no entity. An id past the last record made gives null,
    // which lets callers pass ids from names unchecked.
    ZnEntity* At(uint64_t id) {
        if (id == 0 || id > size_) return nullptr;
        return std::launder(static_cast<ZnEntity*>(Slot(id - 1)));
    }
    // The head takes slot 0, so the slot number already includes the + 1 of the id. The first
    // record of chunk 1 has slot 1: 1 * 32767 + 1 = 32768, and At(32768) leads back to it through
    // k = 32767.
    static uint32_t IdOf(const ZnEntity& e) {
        const ChunkHead& head = HeadOf(e);
        const size_t slot = (reinterpret_cast<uintptr_t>(&e) & (kChunkBytes - 1)) / sizeof(ZnEntity);
        return static_cast<uint32_t>(head.number * kPerChunk + slot);
    }
    static DrawingStore& StoreOf(const ZnEntity& e) { return *HeadOf(e).store; }
    size_t Size() const { return size_; }
    GroupStore& Groups() { return groups_; }
    // Any table other than LAYER gets the linetype index, so this is meant for those two tables
    // only.
    NameIndex& Names(int table) { return table == kLayer ? layers_ : ltypes_; }
    // The slots in use (the chunks' pages are taken as records are made) and the groups.
    size_t Bytes() const { return (chunks_.size() + size_) * sizeof(ZnEntity) + groups_.Used(); }

private:
    static const ChunkHead& HeadOf(const ZnEntity& e) {
        return *reinterpret_cast<const ChunkHead*>(reinterpret_cast<uintptr_t>(&e) & ~(kChunkBytes - 1));
    }
    void NewChunk() {
        // Twice the size mapped, then all but the aligned chunk given back.
        void* mapped = ::mmap(nullptr, 2 * kChunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) std::abort();
        const uintptr_t at = reinterpret_cast<uintptr_t>(mapped);
        // Rounds up to the next multiple of the chunk size. With 2 MiB chunks, a mapping ending in
        // 0x300000 starts its chunk at 0x400000; 1 MiB is given back in front and 1 MiB behind.
        const uintptr_t start = (at + kChunkBytes - 1) & ~(kChunkBytes - 1);
        if (start > at) ::munmap(mapped, start - at);
        ::munmap(reinterpret_cast<void*>(start + kChunkBytes), at + kChunkBytes - start);
        void* chunk = reinterpret_cast<void*>(start);
        // The number is the chunk's position in chunks_, so it must be taken before the push_back
        // below.
        new (chunk) ChunkHead{this, static_cast<uint32_t>(chunks_.size())};
        chunks_.push_back(static_cast<ZnEntity*>(chunk));
    }
    // The slot of the record at position k (id k + 1).
    void* Slot(uint64_t k) { return chunks_[k / kPerChunk] + 1 + k % kPerChunk; }

    GroupStore groups_;  // destroyed after the records: their lists read it
    std::vector<ZnEntity*> chunks_;
    size_t size_ = 0;
    NameIndex layers_, ltypes_;
};

uint32_t ZnEntity::Id() const { return DrawingStore::IdOf(*this); }

ZnEntity* ZnEntity::Owner() const {
    // The kind is tested first because a header's subList shares its bytes with ownerId; read as
    // an id, the pointer would name an unrelated record.
    return IsHeaderKind(kind) || ownerId == 0 ? nullptr : DrawingStore::StoreOf(*this).At(ownerId);
}

// --- Database state -------------------------------------------------------------------------

namespace {

void DestroyIn(HostContext& c, int slot);

struct Database {
    HostContext ctx{};
    std::unordered_map<uint64_t, SelectionSet> sets;
    uint64_t nextSet = 1;
    std::vector<uint64_t> previous;
    TempGraphics vectors;

    Database() {
        ctx.current = -1;
        // Takes the database as an argument because Db() is still building its static here, and
        // calling CreateDrawing would enter that initialisation again.
        CreateDrawingIn(*this, true);
        ctx.current = 0;
    }
    ~Database() {
        for (int s = 0; s < 4; ++s) DestroyIn(ctx, s);
    }
    static int CreateDrawingIn(Database& db, bool defaults);
};

Database& Db() {
    static Database db;
    return db;
}

// Each record is freed through its table's list, while the item still gives its address. The
// arrays point to the same records, so only their pointer blocks are freed.
void FreeTables(HostDrawing& d) {
    for (int t = 0; t < kTableCount; ++t)
        while (d.tables[t].first) {
            FreeRecord(t, static_cast<HxRecHead*>(d.tables[t].first->data));
            ListUnlink(d.tables[t], d.tables[t].first);
        }
    for (RecArray* a : {&d.vports, &d.ltypes, &d.layers}) std::free(a->rec);
    while (d.blocks.first) {  // block definitions: name, entity list (entities live in the store)
        auto* block = static_cast<HxBlock*>(d.blocks.first->data);
        ListUnlink(d.blocks, d.blocks.first);
        delete reinterpret_cast<DbList*>(block->entities);
        std::free(block->name);
        delete block;
    }
}

void DestroyIn(HostContext& c, int slot) {
    // An empty or invalid slot is ignored, so callers may simply run through all four.
    if (slot < 0 || slot >= 4 || !c.slots[slot]) return;
    HostDrawing* d = c.slots[slot];
    // Must come before the store goes, since the lists are reached through its records. Deleting a
    // list frees only its head: the items are embedded in the sub-entities' own records.
    for (uint64_t id = 1; id <= d->store->Size(); ++id) delete d->store->At(id)->Sub();
    delete d->store;
    FreeJournal(*d);
    FreeTables(*d);
    delete d;
    c.slots[slot] = nullptr;
    c.names[slot][0] = 0;
    // When the current drawing goes, the lowest slot still in use becomes current, or -1 when none
    // is left.
    if (c.current == slot) {
        c.current = -1;
        for (int s = 0; s < 4 && c.current < 0; ++s)
            if (c.slots[s]) c.current = static_cast<int16_t>(s);
    }
}

void AddDefaultTables(HostDrawing& d) {
    AddRecord(d, kLtype, NewRecord(kLtype, "CONTINUOUS"));
    AddRecord(d, kLayer, NewRecord(kLayer, "0"));
    AddRecord(d, kStyle, NewRecord(kStyle, "STANDARD"));
    AddRecord(d, kVport, NewRecord(kVport, "*ACTIVE"));
}

}  // namespace

// Leaves the current slot unchanged; the caller decides whether to switch to the new drawing.
int Database::CreateDrawingIn(Database& db, bool defaults) {
    for (int s = 0; s < 4; ++s) {
        if (db.ctx.slots[s]) continue;
        HostDrawing* d = new HostDrawing{};
        d->slot = static_cast<int16_t>(s);
        // The zeroed struct would mean entry 0 of the LTYPE array, so BYLAYER has to be set
        // explicitly.
        d->globals.ltype = kLtypeByLayer;
        d->nextHandle = 1;
        d->store = new DrawingStore;
        db.ctx.slots[s] = d;
        db.ctx.names[s][0] = 0;
        if (defaults) AddDefaultTables(*d);
        return s;
    }
    return -1;
}

HostContext& Context() { return Db().ctx; }

HostDrawing* Current() {
    HostContext& c = Db().ctx;
    return c.current >= 0 && c.current < 4 ? c.slots[c.current] : nullptr;
}

int CreateDrawing(bool defaults) { return Database::CreateDrawingIn(Db(), defaults); }

void DestroyDrawing(int slot) { DestroyIn(Db().ctx, slot); }

void ResetDatabase() {
    Database& db = Db();
    for (int s = 0; s < 4; ++s) DestroyDrawing(s);
    db.sets.clear();
    db.nextSet = 1;
    db.previous.clear();
    // The recording mode is a setting rather than recorded data, so it survives the reset.
    bool full = db.vectors.fullRecording;
    db.vectors = TempGraphics{};
    db.vectors.fullRecording = full;
    // All four slots are empty by now, so the drawing lands in slot 0, which is then made current.
    Database::CreateDrawingIn(db, true);
    db.ctx.current = 0;
}

ZnEntity* EntityById(HostDrawing& d, uint64_t id) { return d.store->At(id); }

ZnEntity& NewEntity(HostDrawing& d) {
    ZnEntity& e = d.store->Add();
    // The item is embedded, so list walks get back to the record through this pointer. The kind,
    // and the item type that must equal it, are left to the caller.
    e.item.data = &e;
    e.handle = d.nextHandle++;
    return e;
}

size_t EntityCount(const HostDrawing& d) { return d.store->Size(); }

NameIndex& ArrayIndex(HostDrawing& d, int table) { return d.store->Names(table); }

GroupStore& GroupsOf(HostDrawing& d) { return d.store->Groups(); }

void PlaceGroups(HostDrawing& d, ZnEntity& e) { e.groups.PlaceIn(GroupsOf(d)); }

size_t EntityBytes(const HostDrawing& d) { return d.store->Bytes(); }

// Tests no flags, so erased and undone records are found too.
ZnEntity* EntityByHandle(HostDrawing& d, uint64_t handle) {
    for (uint64_t id = 1; id <= d.store->Size(); ++id)
        if (d.store->At(id)->handle == handle) return d.store->At(id);
    return nullptr;
}

// --- Names ----------------------------------------------------------------------------------

void MakeName(int64_t tag, int slot, uint64_t id, int64_t* name) {
    // An entity in slot 2 gets word 0 = 0x4502. EntityOfName takes this apart again with >> 8 and
    // & 0xFF.
    name[0] = tag << 8 | slot;
    name[1] = static_cast<int64_t>(id);
}

ZnEntity* EntityOfName(const int64_t* name, HostDrawing** drawing) {
    if (!name || (name[0] >> 8) != kTagEntity) return nullptr;
    int64_t slot = name[0] & 0xFF;
    if (slot >= 4 || !Db().ctx.slots[slot]) return nullptr;
    HostDrawing* d = Db().ctx.slots[slot];
    if (drawing) *drawing = d;
    ZnEntity* e = d->store->At(static_cast<uint64_t>(name[1]));
    // Erased entities are returned so that they can be restored; callers that want live ones must
    // test kErased themselves.
    return e && !(e->flags & kUndone) ? e : nullptr;
}

// --- Selection sets ---------------------------------------------------------------------------

void NewSet(int slot, std::vector<uint64_t> ids, int64_t* name) {
    Database& db = Db();
    uint64_t id = db.nextSet++;
    db.sets[id] = SelectionSet{slot, std::move(ids)};
    MakeName(kTagSet, slot, id, name);
}

SelectionSet* SetOfName(const int64_t* name) {
    if (!name || (name[0] >> 8) != kTagSet) return nullptr;
    auto it = Db().sets.find(static_cast<uint64_t>(name[1]));
    return it == Db().sets.end() ? nullptr : &it->second;
}

// The lookup checks the tag first, so an entity name, a null or a set already freed gives false
// and erases nothing.
bool FreeSet(const int64_t* name) {
    return SetOfName(name) && Db().sets.erase(static_cast<uint64_t>(name[1])) == 1;
}

std::vector<uint64_t>& PreviousSelection() { return Db().previous; }

TempGraphics& Vectors() { return Db().vectors; }

// --- Dumps ----------------------------------------------------------------------------------

namespace {

void DumpEntity(HostDrawing& d, const ZnEntity& e, const char* indent) {
    // The index is checked against the array, and a layer that is not there prints as "?".
    const HxRecHead* layer = e.layer >= 0 && e.layer < d.layers.count
                                 ? static_cast<const HxRecHead*>(d.layers.rec[e.layer])
                                 : nullptr;
    char head[160];
    std::snprintf(head, sizeof head, "\n%s%llX %s layer=%s color=%d%s", indent,
                  static_cast<unsigned long long>(e.handle), TypeName(e),
                  layer ? layer->name : "?", e.color, (e.flags & kErased) ? " erased" : "");
    // Only the head is bounded by the 160-byte buffer; the groups are appended to a string and may
    // be of any length.
    std::string line = head;
    for (const DbGroup& g : e.groups) line += DumpGroup(g);
    hxcore::Transcript(line);
}

void DumpEntities() {
    HostDrawing* d = Current();
    if (!d) return hxcore::Transcript("\nno current drawing");
    for (DbItem* it = d->entities.first; it; it = it->next) {
        ZnEntity& e = *static_cast<ZnEntity*>(it->data);
        DumpEntity(*d, e, "");
        if (DbList* sub = e.Sub())
            for (DbItem* s = sub->first; s; s = s->next)
                DumpEntity(*d, *static_cast<ZnEntity*>(s->data), "  ");
    }
}

// The initialiser runs for its side effect: it registers the handlers during static
// initialisation, with no call needed from elsewhere.
const bool kRegistered = [] {
    hxcore::OnReset(ResetDatabase);
    hxcore::OnDump("entities", DumpEntities);
    hxcore::OnDump("tables", [] {
        HostDrawing* d = Current();
        hxcore::Transcript(d ? DumpTables(*d) : "\nno current drawing");
    });
    return true;
}();

}  // namespace

}  // namespace hxdb
