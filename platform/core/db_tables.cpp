// Symbol tables of the drawing database: one field description per record type (group code,
// value type, field, default) used to make records, to read them from table lists, to merge
// changes, to write them back as table lists and to dump them.
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "db_store.h"

namespace hxdb {

namespace {

// Says how the bytes at a field's offset are read: Text is a char* the record owns and frees,
// Short an int16_t, Real a double, Point2 two doubles side by side. SetDefault, SetField and
// FieldGroup each switch on it, so a new kind needs a case in all three, and in FreeRecord too if
// it owns memory.
enum class FKind : uint8_t { Text, Short, Real, Point2 };

struct FieldDesc {
    int16_t code;
    FKind kind;
    // Counted from the start of the whole record, yet added to a HxRecHead pointer in At, so head
    // has to stay the first member of each record type.
    size_t offset;
    const char* text;  // default of a text field
    double number;     // default of a number field (both coordinates of a point)
};

// Puts the name and flags first in each table, so they also come first in the lists and dumps made
// from a record.
#define HEAD_FIELDS(T)                                              \
    {2, FKind::Text, offsetof(T, head.name), "", 0},               \
    {70, FKind::Short, offsetof(T, head.flags), nullptr, 0}

// The order of the entries in these arrays is the order in which RecordToList and DumpTables write
// the groups. A group code may stand only once per array, since FieldOf stops at the first match.
constexpr FieldDesc kVportFields[] = {
    HEAD_FIELDS(HxVportRec),
    {10, FKind::Point2, offsetof(HxVportRec, ll), nullptr, 0},
    {11, FKind::Point2, offsetof(HxVportRec, ur), nullptr, 1},
};
constexpr FieldDesc kLtypeFields[] = {
    HEAD_FIELDS(HxLtypeRec),
    {3, FKind::Text, offsetof(HxLtypeRec, descr), "", 0},
    {72, FKind::Short, offsetof(HxLtypeRec, align), nullptr, 65},
    {73, FKind::Short, offsetof(HxLtypeRec, count), nullptr, 0},
    {40, FKind::Real, offsetof(HxLtypeRec, total), nullptr, 0},
};
constexpr FieldDesc kLayerFields[] = {
    HEAD_FIELDS(HxLayerRec),
    {62, FKind::Short, offsetof(HxLayerRec, color), nullptr, 7},
    {6, FKind::Text, offsetof(HxLayerRec, ltype), "CONTINUOUS", 0},
};
constexpr FieldDesc kStyleFields[] = {
    HEAD_FIELDS(HxStyleRec),
    {40, FKind::Real, offsetof(HxStyleRec, height), nullptr, 0},
    {41, FKind::Real, offsetof(HxStyleRec, width), nullptr, 1},
    {50, FKind::Real, offsetof(HxStyleRec, oblique), nullptr, 0},
    {71, FKind::Short, offsetof(HxStyleRec, gen), nullptr, 0},
    {42, FKind::Real, offsetof(HxStyleRec, lastheight), nullptr, 0.2},
    {3, FKind::Text, offsetof(HxStyleRec, font), "TXT.HSH", 0},
    {4, FKind::Text, offsetof(HxStyleRec, bigfont), "", 0},
};
constexpr FieldDesc kPlainFields[] = {HEAD_FIELDS(HxTableRec)};
#undef HEAD_FIELDS

struct TableDesc {
    const char* name;
    int16_t dataType;  // list data type of the table's records
    size_t size;
    const FieldDesc* fields;
    size_t nfields;
};

// N is deduced from the array, so nfields follows by itself when a field is added or removed.
template <size_t N>
constexpr TableDesc Table(const char* name, int16_t type, size_t size, const FieldDesc (&f)[N]) {
    return {name, type, size, f, N};
}

// Indexed by TableId.
constexpr TableDesc kTables[kTableCount] = {
    Table("VPORT", 3, sizeof(HxVportRec), kVportFields),
    Table("LTYPE", 4, sizeof(HxLtypeRec), kLtypeFields),
    Table("LAYER", 5, sizeof(HxLayerRec), kLayerFields),
    Table("STYLE", 6, sizeof(HxStyleRec), kStyleFields),
    Table("VIEW", 7, sizeof(HxTableRec), kPlainFields),
    Table("UCS", 8, sizeof(HxTableRec), kPlainFields),
    Table("APPID", 11, sizeof(HxTableRec), kPlainFields),
    Table("DIMSTYLE", 12, sizeof(HxTableRec), kPlainFields),
};

char* At(HxRecHead* rec, const FieldDesc& f) { return reinterpret_cast<char*>(rec) + f.offset; }
const char* At(const HxRecHead* rec, const FieldDesc& f) {
    return reinterpret_cast<const char*>(rec) + f.offset;
}

// Null means the table has no fixed field for the code; MergeIntoRecord then keeps the group in
// the record's extra list.
const FieldDesc* FieldOf(int table, int code) {
    const TableDesc& t = kTables[table];
    for (size_t i = 0; i < t.nfields; ++i)
        if (t.fields[i].code == code) return &t.fields[i];
    return nullptr;
}

// The old string is freed before the new one is copied, so text must not point into the string
// being replaced. The place must hold null or an owned string, never uninitialised memory.
void SetText(char* place, const char* text) {
    char** p = reinterpret_cast<char**>(place);
    std::free(*p);
    *p = DupText(text);
}

void SetDefault(HxRecHead* rec, const FieldDesc& f) {
    char* p = At(rec, f);
    switch (f.kind) {
    case FKind::Text: SetText(p, f.text); break;
    case FKind::Short: *reinterpret_cast<int16_t*>(p) = static_cast<int16_t>(f.number); break;
    case FKind::Real: *reinterpret_cast<double*>(p) = f.number; break;
    case FKind::Point2: reinterpret_cast<double*>(p)[0] = reinterpret_cast<double*>(p)[1] = f.number; break;
    }
}

// Sets a field from a node whose value type matches the field's group code.
void SetField(HxRecHead* rec, const FieldDesc& f, const hst_resbuf& node) {
    char* p = At(rec, f);
    switch (f.kind) {
    case FKind::Text: SetText(p, node.resval.rstring ? node.resval.rstring : ""); break;
    case FKind::Short: *reinterpret_cast<int16_t*>(p) = node.resval.rint; break;
    case FKind::Real: *reinterpret_cast<double*>(p) = node.resval.rreal; break;
    case FKind::Point2: std::memcpy(p, node.resval.rpoint, 2 * sizeof(double)); break;
    }
}

// The field's value as a group (texts borrowed, not copied).
DbGroup FieldGroup(const HxRecHead* rec, const FieldDesc& f) {
    DbGroup g{};
    g.code = f.code;
    const char* p = At(rec, f);
    switch (f.kind) {
    case FKind::Text: g.v.text = *reinterpret_cast<char* const*>(p); break;
    case FKind::Short: g.v.i16 = *reinterpret_cast<const int16_t*>(p); break;
    case FKind::Real: g.v.real = *reinterpret_cast<const double*>(p); break;
    case FKind::Point2: std::memcpy(g.v.point, p, 2 * sizeof(double)); break;
    }
    return g;
}

// Capacity goes 8, 16, 32 and so on. The block may move when it grows, so keep indexes into the
// array rather than pointers to its slots.
void Grow(RecArray& a, void* rec) {
    if (a.count == a.capacity) {
        a.capacity = static_cast<int16_t>(a.capacity ? a.capacity * 2 : 8);
        a.rec = static_cast<void**>(std::realloc(a.rec, sizeof(void*) * a.capacity));
        if (!a.rec) std::abort();
    }
    a.rec[a.count++] = rec;
}

}  // namespace

const char* TableName(int table) { return kTables[table].name; }

int TableOfName(const char* table) {
    for (int t = 0; table && t < kTableCount; ++t)
        if (SameName(kTables[t].name, table)) return t;
    return -1;
}

HxRecHead* NewRecord(int table, const char* name) {
    const TableDesc& t = kTables[table];
    // Zeroed memory is needed here: SetText frees whatever pointer it finds, and extra must start
    // as null for MergeIntoRecord and FreeRecord.
    HxRecHead* rec = static_cast<HxRecHead*>(std::calloc(1, t.size));
    if (!rec) std::abort();
    for (size_t i = 0; i < t.nfields; ++i) SetDefault(rec, t.fields[i]);
    SetText(reinterpret_cast<char*>(&rec->name), name);
    // The flag is worked out from the name once, at creation; merging groups into the record later
    // does not touch it.
    if (table == kVport) reinterpret_cast<HxVportRec*>(rec)->active = SameName(name, "*ACTIVE");
    return rec;
}

// Releases the record only. It does not take it out of the drawing's lists, arrays or name index,
// so it suits a record that was never added, as in RecordFromList.
void FreeRecord(int table, HxRecHead* rec) {
    const TableDesc& t = kTables[table];
    for (size_t i = 0; i < t.nfields; ++i)
        if (t.fields[i].kind == FKind::Text) std::free(*reinterpret_cast<char**>(At(rec, t.fields[i])));
    delete rec->extra;
    std::free(rec);
}

// Works in two passes: the first checks the whole list, so a bad group code or a null text returns
// false with the record unchanged. The second stores the values, in fixed fields where the table
// has one and in extra otherwise.
bool MergeIntoRecord(int table, HxRecHead* rec, const hst_resbuf* list) {
    // Groups 0, 2 and -1 are passed over in both passes, so a merge never renames a record, and a
    // list that starts with the table name is accepted.
    auto skipped = [](const hst_resbuf* n) { return n->restype == 0 || n->restype == 2 || n->restype == -1; };
    for (const hst_resbuf* n = list; n; n = n->rbnext) {
        VKind kind = KindOfCode(n->restype);
        if (!skipped(n) && (kind == VKind::Unknown || kind == VKind::None ||
                            (kind == VKind::Text && !n->resval.rstring)))
            return false;
    }
    // The k-th group of a code in the list replaces the k-th stored one.
    std::vector<int16_t> seen;
    for (const hst_resbuf* n = list; n; n = n->rbnext) {
        if (skipped(n)) continue;
        if (const FieldDesc* f = FieldOf(table, n->restype)) {
            SetField(rec, *f, *n);
            continue;
        }
        // Counts how often this code has already come up in this list. With code 49 given three
        // times the occurrences are 0, 1 and 2, so each addresses a different stored group instead
        // of overwriting the first.
        int occurrence = 0;
        for (int16_t c : seen) occurrence += c == n->restype;
        seen.push_back(n->restype);
        if (!rec->extra) rec->extra = new GroupList;
        rec->extra->Merge(*n, occurrence);
    }
    return true;
}

// The first group 2 gives the name; if it is missing, null or empty the result is null. The new
// record starts from the table's defaults, so groups absent from the list keep them. It is not yet
// in the drawing: that takes AddRecord.
HxRecHead* RecordFromList(int table, const hst_resbuf* list) {
    const hst_resbuf* nameNode = nullptr;
    for (const hst_resbuf* n = list; n && !nameNode; n = n->rbnext)
        if (n->restype == 2) nameNode = n;
    if (!nameNode || !nameNode->resval.rstring || !*nameNode->resval.rstring) return nullptr;
    HxRecHead* rec = NewRecord(table, nameNode->resval.rstring);
    if (MergeIntoRecord(table, rec, list)) return rec;
    FreeRecord(table, rec);
    return nullptr;
}

// Takes the record as it is, without looking for one of the same name. Viewports, linetypes and
// layers also go into arrays, and the last two into a name index, so a record linked into the list
// by other means would not be found by LayerIndex or LtypeIndex.
void AddRecord(HostDrawing& d, int table, HxRecHead* rec) {
    ListAppend(d.tables[table], rec, kTables[table].dataType);
    if (table == kVport) Grow(d.vports, rec);
    if (table == kLtype || table == kLayer) {
        RecArray& a = table == kLtype ? d.ltypes : d.layers;
        Grow(a, rec);
        // Grow has already raised the count, so the new record sits at count - 1.
        ArrayIndex(d, table).Add(rec->name, a.count - 1);
    }
}

HxRecHead* FindRecord(HostDrawing& d, int table, const char* name) {
    for (DbItem* it = d.tables[table].first; it; it = it->next)
        if (SameName(static_cast<HxRecHead*>(it->data)->name, name))
            return static_cast<HxRecHead*>(it->data);
    return nullptr;
}

namespace {
// The records are the module's too, which may rename one in place: a hit is checked against the
// record, and a miss or a stale hit falls back to a scan of the array.
int IndexIn(HostDrawing& d, int table, const char* name) {
    // Anything but kLayer reads the linetype array, so call this for those two tables only.
    const RecArray& a = table == kLayer ? d.layers : d.ltypes;
    const int i = ArrayIndex(d, table).Find(name);
    if (i >= 0 && i < a.count && SameName(static_cast<const HxRecHead*>(a.rec[i])->name, name)) return i;
    for (int k = 0; k < a.count; ++k)
        if (SameName(static_cast<const HxRecHead*>(a.rec[k])->name, name)) return k;
    return -1;
}
}  // namespace

int LayerIndex(HostDrawing& d, const char* name) { return IndexIn(d, kLayer, name); }
int LtypeIndex(HostDrawing& d, const char* name) { return IndexIn(d, kLtype, name); }

// Returns -1 for a null or empty name. A layer created here has the defaults of kLayerFields:
// colour 7 and linetype CONTINUOUS.
int EnsureLayer(HostDrawing& d, const char* name) {
    if (!name || !*name) return -1;
    int index = LayerIndex(d, name);
    if (index >= 0) return index;
    AddRecord(d, kLayer, NewRecord(kLayer, name));
    return d.layers.count - 1;
}

// Group 0 with the table name leads, then the fixed fields in table order, then the extra groups
// in stored order. MergeIntoRecord skips the leading group, so RecordFromList can take such a
// list.
hst_resbuf* RecordToList(int table, const HxRecHead* rec) {
    const TableDesc& t = kTables[table];
    NodeChain chain;
    chain.Add(TextNode(0, t.name));
    for (size_t i = 0; i < t.nfields; ++i) chain.Add(GroupToNode(FieldGroup(rec, t.fields[i])));
    if (rec->extra)
        for (const DbGroup& g : *rec->extra) chain.Add(GroupToNode(g));
    return chain.Take();
}

// Goes through the tables in TableId order and the records in list order, so the text is the same
// for the same contents. Fixed fields are written even when they hold their defaults.
std::string DumpTables(HostDrawing& d) {
    std::string out;
    for (int table = 0; table < kTableCount; ++table) {
        const TableDesc& t = kTables[table];
        for (DbItem* it = d.tables[table].first; it; it = it->next) {
            const HxRecHead* rec = static_cast<const HxRecHead*>(it->data);
            out += "\n" + std::string(t.name);
            for (size_t i = 0; i < t.nfields; ++i) out += DumpGroup(FieldGroup(rec, t.fields[i]));
            if (rec->extra)
                for (const DbGroup& g : *rec->extra) out += DumpGroup(g);
        }
    }
    return out;
}

}  // namespace hxdb
