// HST symbol-table and temporary-graphics functions over the drawing database.
#include <algorithm>
#include <cstdio>

#include "../core/db_store.h"
#include "../core/hxcore.h"

using namespace hxdb;

namespace {

// Walk position of hst_tblsearch per table: the name of the record last returned.
struct TableWalk {
    // The position is kept as a name and not as a pointer, and an empty string means that the walk
    // starts at the first record.
    std::string last[kTableCount];
};
TableWalk& Walk() {
    static TableWalk walk;
    return walk;
}
// The constant exists for its initializer, which registers the two hooks while the program's
// statics are set up. A reset sends the walk of every table back to its start.
const bool kRegistered = [] {
    hxcore::OnReset([] { Walk() = TableWalk{}; });
    hxcore::OnDump("vectors", [] {
        const TempGraphics& v = Vectors();
        char line[200];
        // The shown figure is the part of the history from visibleFrom on: 10 kept vectors with
        // visibleFrom 7 show 3. The count also includes vectors the history did not keep.
        std::snprintf(line, sizeof line, "\nvectors %llu, shown %zu, extents %g,%g %g,%g",
                      static_cast<unsigned long long>(v.count), v.history.size() - v.visibleFrom,
                      v.lo[0], v.lo[1], v.hi[0], v.hi[1]);
        hxcore::Transcript(line);
        for (size_t i = v.visibleFrom; i < v.history.size(); ++i) {
            const TempVector& t = v.history[i];
            std::snprintf(line, sizeof line, "\n%g,%g,%g %g,%g,%g color %d%s", t.from[0], t.from[1],
                          t.from[2], t.to[0], t.to[1], t.to[2], t.color, t.highlight ? " highlight" : "");
            hxcore::Transcript(line);
        }
    });
    return true;
}();

// The table and drawing of a table list ({0 TABLE ...}); -1 when either is missing.
int TableOfList(const hst_resbuf* list) {
    return list && list->restype == 0 && list->resval.rstring ? TableOfName(list->resval.rstring) : -1;
}

// The first group 2 decides, even if its string is null, and the callers treat that like a missing
// name.
const char* NameOfList(const hst_resbuf* list) {
    for (const hst_resbuf* n = list; n; n = n->rbnext)
        if (n->restype == 2) return n->resval.rstring;
    return nullptr;
}

// The record after the walk position (the first after a rewind or an unknown position).
HxRecHead* WalkNext(HostDrawing& d, int table, bool rewind) {
    // This is a reference, so the assignment below stores the new position for the next call.
    std::string& last = Walk().last[table];
    DbItem* it = d.tables[table].first;
    if (!rewind && !last.empty())
        for (DbItem* at = it; at; at = at->next)
            if (SameName(static_cast<HxRecHead*>(at->data)->name, last.c_str())) {
                it = at->next;
                break;
            }
    HxRecHead* rec = it ? static_cast<HxRecHead*>(it->data) : nullptr;
    // Running off the end clears the position, so the walk starts over after one null: a table of
    // A and B gives A, B, null, A.
    last = rec ? rec->name : "";
    return rec;
}

}  // namespace

// name given: the record of that name (next != 0 also moves the walk to it); name null or
// empty: the walk, next 0 from the first record, next != 0 the record after the last one.
HXDB_API hst_resbuf* hst_tblsearch(const char* table, const char* name, int next) {
    HostDrawing* d = Current();
    int t = TableOfName(table);
    if (!d || t < 0) return nullptr;
    HxRecHead* rec;
    if (name && *name) {
        rec = FindRecord(*d, t, name);
        // After this a walk with next set continues behind the named record. Without next the
        // lookup leaves the walk where it was.
        if (rec && next) Walk().last[t] = rec->name;
    } else {
        rec = WalkNext(*d, t, next == 0);
    }
    return rec ? RecordToList(t, rec) : nullptr;
}

HXDB_API int hst_tblmake(const hst_resbuf* list) {
    HostDrawing* d = Current();
    int t = TableOfList(list);
    const char* name = NameOfList(list);
    // A name already in the table is refused, so existing records change only through hst_tblmod.
    if (!d || t < 0 || !name || FindRecord(*d, t, name)) return RTERROR;
    HxRecHead* rec = RecordFromList(t, list);
    if (!rec) return RTERROR;
    AddRecord(*d, t, rec);
    return RTNORM;
}

HXDB_API int hst_tblmod(const hst_resbuf* list) {
    HostDrawing* d = Current();
    int t = TableOfList(list);
    const char* name = NameOfList(list);
    // The name in group 2 is the key that finds the record, and the tests before it keep a missing
    // drawing, table or name away from FindRecord.
    HxRecHead* rec = d && t >= 0 && name ? FindRecord(*d, t, name) : nullptr;
    return rec && MergeIntoRecord(t, rec, list) ? RTNORM : RTERROR;
}

HXDB_API int hst_grdraw(const double* from, const double* to, int color, int highlight) {
    if (!from || !to) return RTERROR;
    TempGraphics& v = Vectors();
    // The first vector starts the extents at its own from point, so that 0,0 is not included by
    // accident. From 3,4 to 1,6 gives 1,4 and 3,6; z is left out.
    if (v.count == 0)
        for (int i = 0; i < 2; ++i) v.lo[i] = v.hi[i] = from[i];
    for (const double* p : {from, to})
        for (int i = 0; i < 2; ++i) {
            v.lo[i] = std::min(v.lo[i], p[i]);
            v.hi[i] = std::max(v.hi[i], p[i]);
        }
    ++v.count;
    const TempVector drawn{{from[0], from[1], from[2]}, {to[0], to[1], to[2]}, color, highlight};
    // Without fullRecording the history stops growing at 100000 vectors, while the count and the
    // extents still take in later ones.
    if (v.fullRecording || v.history.size() < 100000) v.history.push_back(drawn);
    if (color == -1) {
        // Colour -1 works as a toggle: drawing the same vector a second time removes it from
        // xorShown. The endpoints must be exactly equal and in the same direction, while highlight
        // is not compared.
        auto same = std::find_if(v.xorShown.begin(), v.xorShown.end(), [&](const TempVector& t) {
            return std::equal(t.from, t.from + 3, drawn.from) && std::equal(t.to, t.to + 3, drawn.to);
        });
        if (same != v.xorShown.end()) v.xorShown.erase(same);
        else v.xorShown.push_back(drawn);
    }
    return RTNORM;
}

HXDB_API int hst_redraw(const hst_name name, int mode) {
    if (!name || (!name[0] && !name[1])) {
        // Clearing keeps the history and only moves the visible start to its end, so the dump
        // lists just the vectors drawn afterwards. The count and the extents stay as well.
        Vectors().visibleFrom = Vectors().history.size();
        Vectors().xorShown.clear();
        ++Vectors().clears;
        return RTNORM;
    }
    ZnEntity* e = EntityOfName(name);
    if (!e) return RTERROR;
    char text[64];
    // For an entity the call only records its hexadecimal handle and the mode: handle 31 with mode
    // 2 gives "1F 2".
    std::snprintf(text, sizeof text, "%llX %d", static_cast<unsigned long long>(e->handle), mode);
    hxcore::Record("redraw", text);
    return RTNORM;
}
