// The drawing database of the stand-in host.
//
// One HostContext with four drawing slots; the HST functions work on the current slot. A drawing
// holds its symbol tables (a list per table, records whose first field is the name, and counted
// arrays of the VPORT, LTYPE and LAYER records), its block list and its entity list. Entities are
// ZnEntity records with kind, flags, handle, layer/linetype/colour and their own group list;
// they live once, in chunks of the drawing's store (id = position + 1, so lookup by name is
// O(1), and the id follows from the record's address), their groups in one packed block each in
// the drawing's group store (PlaceGroups), and they are linked into their owner's list through
// the item embedded in each record.
// Sub-entities of a POLYLINE or INSERT sit in the header's own list, the SEQEND last. The DXF
// module's host libraries walk the same lists.
//
// Erased entities stay in place with a flag until the drawing is freed, so a second erase
// restores them and stale names fail cleanly.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db_groups.h"

#define HXDB_API extern "C" __attribute__((visibility("default")))

namespace hxdb {

// --- Lists ----------------------------------------------------------------------------------
// Doubly linked list of items carrying a data pointer and a data type; `current` belongs to
// walks of the DXF module and is never used by the HST side.
struct DbItem {
    DbItem* prev;
    DbItem* next;
    void* data;
    int16_t type;
    bool embedded;  // part of its data record (entities): never freed by the list
};
struct DbList {
    DbItem* first;
    DbItem* last;
    DbItem* current;
    int32_t count;
};
// Appends a heap item for data; the item is freed by ListUnlink / ListClear.
void ListAppend(DbList& list, void* data, int16_t type);
// Appends an item that lives inside its data record.
void ListAppendEmbedded(DbList& list, DbItem& item);
// Removes the item (frees it unless embedded).
void ListUnlink(DbList& list, DbItem* item);

// --- Table records ---------------------------------------------------------------------------
enum TableId : int { kVport, kLtype, kLayer, kStyle, kView, kUcs, kAppid, kDimstyle, kTableCount };

// Common head of every record: the name first. Texts are malloc'ed; `extra` holds the groups
// without a typed field (null when none).
struct HxRecHead {
    char* name;
    int16_t flags;
    GroupList* extra;
};
struct HxLayerRec { HxRecHead head; int16_t color; char* ltype; };  // color < 0: layer off
struct HxLtypeRec { HxRecHead head; char* descr; int16_t align; int16_t count; double total; };
struct HxStyleRec {
    HxRecHead head;
    double height, width, oblique;
    int16_t gen;
    double lastheight;
    char* font;
    char* bigfont;
};
struct HxVportRec { HxRecHead head; double ll[2]; double ur[2]; int16_t active; };
struct HxTableRec { HxRecHead head; };  // VIEW, UCS, APPID, DIMSTYLE

// Counted record array (arrays only grow; the records are those of the table's list).
struct RecArray {
    int16_t count;
    int16_t capacity;
    void** rec;
};

// --- Entities -------------------------------------------------------------------------------
enum : uint16_t { kErased = 1, kPaperSpace = 2, kUndone = 4 /* creation undone: gone */ };
enum : int16_t { kColorByBlock = 0, kColorByLayer = 256, kLtypeByLayer = -1, kLtypeByBlock = -2 };

// Kinds whose record holds a list of sub-entities (POLYLINE, INSERT).
constexpr bool IsHeaderKind(int kind) { return kind == 13 || kind == 23; }

// 64 bytes, in chunks of the drawing's store; a record's id and its owner follow from where it
// lies there (Id, Owner), so a record is never copied or moved.
struct ZnEntity {
    DbItem item;       // link in the owner's list; item.data == this, item.type == kind
    int8_t kind;       // 1 LINE ... 23 INSERT, 0 other (its type name is group 0 of `groups`)
    uint8_t flags;     // kErased, kPaperSpace, kUndone
    int16_t layer;     // index into the LAYER array
    int16_t ltype;     // index into the LTYPE array, kLtypeByLayer or kLtypeByBlock
    int16_t color;     // 0..256
    uint64_t handle;
    GroupList groups;  // the groups without a field, in the order given
    union {
        DbList* subList;  // header kinds: sub-entities, SEQEND last (null when none)
        struct {
            uint32_t ownerId;  // other kinds: id of the header of a sub-entity, 0 for none
            int16_t align[2];  // texts (7, 11, 12): groups 72 and 73 (74 for ATTDEF/ATTRIB)
        };
    };

    ZnEntity() : item{}, kind(0), flags(0), layer(0), ltype(0), color(0), handle(0), subList(nullptr) {}
    ZnEntity(const ZnEntity&) = delete;
    ZnEntity& operator=(const ZnEntity&) = delete;

    // Position in the drawing's store + 1.
    uint32_t Id() const;
    // The sub-entity list of a header (null for other kinds and headers without one).
    DbList* Sub() const { return IsHeaderKind(kind) ? subList : nullptr; }
    // The header of a sub-entity, or null.
    ZnEntity* Owner() const;
    void SetOwner(const ZnEntity* owner) { ownerId = owner ? owner->Id() : 0; }
};
static_assert(sizeof(ZnEntity) == 64);
// Records in one chunk of a drawing's store.
constexpr size_t kRecordsPerChunk = 32767;

// Kind number of an entity type name (case ignored); -1 when unknown.
int KindOfType(const char* type);
// Type name of an entity.
const char* TypeName(const ZnEntity& e);

// --- Drawings --------------------------------------------------------------------------------
class DrawingStore;
struct UndoJournal;

// A drawing's global data as the host libraries hand it out: the header variables (filled by
// the libraries from the host's variables when they hand out the drawing), the current-layer and
// current-linetype indices and three state words of the drawing.
struct GlobalData {
    const void* vars;
    int16_t count;
    int16_t layer;
    int16_t ltype;
    int16_t state[3];
};

struct HostDrawing {
    int16_t slot;
    GlobalData globals;
    DbList tables[kTableCount];
    DbList blocks;
    DbList entities;
    RecArray vports, ltypes, layers;
    uint64_t nextHandle;  // the drawing's handle counter
    DrawingStore* store;  // the entity records, their groups, the name indexes of the arrays
    UndoJournal* undo;    // null until the first journalled change
};

struct HostContext {
    void* window;
    int16_t current;  // < 0: no current drawing
    HostDrawing* slots[4];
    char names[4][260];
};

// Fills the drawing's global data from the host's variables (the host does so whenever it hands a
// drawing to a module); every drawing of the context.
void RefreshGlobals(HostDrawing& d);
void RefreshAllGlobals();
// The kind of a drawing variable the host keeps for every drawing (HxVarKind) and its name as the
// host spells it (`known`); 0 for another name.
int DrawingVarKind(const char* name, const char** known);

// The current drawing, or null.
HostDrawing* Current();
HostContext& Context();
// A new drawing in the first free slot; with default tables when `defaults`; -1 when full.
int CreateDrawing(bool defaults);
void DestroyDrawing(int slot);
// Frees every drawing, selection set and recorded vector; slot 0 with default tables.
void ResetDatabase();

// Entity by id in the drawing, or null.
ZnEntity* EntityById(HostDrawing& d, uint64_t id);
// A new record with the next id and handle (not yet linked into a list).
ZnEntity& NewEntity(HostDrawing& d);
// Number of records made in the drawing (erased ones included).
size_t EntityCount(const HostDrawing& d);
// The drawing's group store, where made entities keep their groups; PlaceGroups moves the
// entity's groups there.
GroupStore& GroupsOf(HostDrawing& d);
void PlaceGroups(HostDrawing& d, ZnEntity& e);
// Bytes the drawing's entities take: their records and their groups in the store (blocks of
// modified entities, held apart, not counted).
size_t EntityBytes(const HostDrawing& d);
// Entity by handle (linear), or null.
ZnEntity* EntityByHandle(HostDrawing& d, uint64_t handle);

// --- Undo journal (db_undo.cpp) -----------------------------------------------------------------
// Records the state of an entity before a modification or an erase / restore.
void JournalChange(HostDrawing& d, const ZnEntity& e);
// The same for a complex entity whose list of sub-entities is about to be replaced.
void JournalVertices(HostDrawing& d, const ZnEntity& header);
// Sets a mark; rolls back to the last mark (removing it), or to the start without one: entities
// made since then are gone, modified and erased ones get their state back.
void UndoMark(HostDrawing& d);
void UndoBack(HostDrawing& d);
void FreeJournal(HostDrawing& d);

// --- Names ----------------------------------------------------------------------------------
enum : int64_t { kTagEntity = 0x45, kTagSet = 0x53 };  // word 0 = tag << 8 | slot
void MakeName(int64_t tag, int slot, uint64_t id, int64_t* name);
// The entity (erased ones too) of an entity name, or null (also for an undone creation).
ZnEntity* EntityOfName(const int64_t* name, HostDrawing** drawing = nullptr);

// --- Tables ---------------------------------------------------------------------------------
// Table by its name ("LAYER", case ignored); -1 when unknown.
int TableOfName(const char* table);
// Record of a table by name (case ignored), or null.
HxRecHead* FindRecord(HostDrawing& d, int table, const char* name);
// Index of a layer / linetype in its array (by hash, case ignored); -1 when absent.
int LayerIndex(HostDrawing& d, const char* name);
int LtypeIndex(HostDrawing& d, const char* name);
// Index of the named layer, made with the defaults when missing; -1 for an empty name.
int EnsureLayer(HostDrawing& d, const char* name);
// A new record of the table with its defaults and the given name.
HxRecHead* NewRecord(int table, const char* name);
// A record built from a table list ({0 TABLE, 2 name, ...}); null when the list lacks a name
// or holds a value the table cannot take. The caller enters it (AddRecord) or frees it.
HxRecHead* RecordFromList(int table, const hst_resbuf* list);
// Merges the list's groups (other than 0 and 2) into the record; false on a bad value.
bool MergeIntoRecord(int table, HxRecHead* rec, const hst_resbuf* list);
void AddRecord(HostDrawing& d, int table, HxRecHead* rec);
// The name index of the drawing's LAYER or LTYPE array.
NameIndex& ArrayIndex(HostDrawing& d, int table);
void FreeRecord(int table, HxRecHead* rec);
// The record as a table list {0 TABLE, 2 name, 70 flags, fields..., extra}; null on no memory.
hst_resbuf* RecordToList(int table, const HxRecHead* rec);
// One line per record for "@dump tables".
std::string DumpTables(HostDrawing& d);
const char* TableName(int table);

// --- Selection sets ---------------------------------------------------------------------------
struct SelectionSet {
    int slot;
    std::vector<uint64_t> ids;  // in selection order
};
// A new set holding ids; its name in `name`.
void NewSet(int slot, std::vector<uint64_t> ids, int64_t* name);
// The set of a name, or null.
SelectionSet* SetOfName(const int64_t* name);
bool FreeSet(const int64_t* name);
// The ids of the last set made by a selection ("previous").
std::vector<uint64_t>& PreviousSelection();

// --- Temporary graphics ------------------------------------------------------------------------
struct TempVector {
    double from[3], to[3];
    int color, highlight;
};
struct TempGraphics {
    std::vector<TempVector> history;  // every vector kept (up to the cap)
    size_t visibleFrom = 0;           // history[visibleFrom..] is on screen
    uint64_t count = 0;               // every vector drawn, kept or not
    double lo[2] = {0, 0}, hi[2] = {0, 0};
    uint64_t clears = 0;
    bool fullRecording = false;       // keep every vector, not only the first 100,000
    // Vectors drawn in XOR ink (colour -1) and on screen: the same vector drawn again in XOR
    // ink takes it off; a redraw clears them.
    std::vector<TempVector> xorShown;
};
TempGraphics& Vectors();

}  // namespace hxdb
