// The host's R12 ASCII DXF writer: output files with a sticky error flag, section and table
// frames, the line primitives, table records, blocks and entities of the drawing database.
//
// Every line ends in CR LF; text handed in through zn_write_file has its LF widened the same way.
// Group codes take three columns, integers of groups 60-79 six, reals the shortest text that
// reads back to the same double. Points go out as x, y, z under code, code + 10, code + 20
// (viewport corners and screen points of VPORT records as x, y only).
#include <charconv>
#include <cstdio>
#include <cstring>

#include "db_entities.h"
#include "host/hxpath.h"
#include "hxlibs/zndxf.h"
#include "hxlibs_view.h"

// Builds DXF text in a 64 KB buffer and passes it to a C stream in large pieces. The caller
// decides the order of sections, tables, blocks and entities, and must pair each start with its
// end, since nothing here checks the nesting. Records and entities are walked as lists of stored
// groups, broken down into code and value lines that all end in Raw. Layer and linetype names come
// from the drawing's tables. A failed write only sets a flag, so output calls return nothing and
// zn_dxf_close gives the verdict for the whole file.
struct ZnDxfFile {
    std::FILE* f;
    bool failed;
    size_t used;
    char buf[1 << 16];
};

namespace {

using hxdb::DbGroup;
using hxdb::VKind;
using hxdb::ZnEntity;

// A short write marks the file as failed, and the buffer is emptied even then, so later output
// still finds room.
void Flush(ZnDxfFile* f) {
    if (f->used && std::fwrite(f->buf, 1, f->used, f->f) != f->used) f->failed = true;
    f->used = 0;
}

// Flushing before a direct write keeps the bytes in order. A piece larger than the whole buffer
// bypasses it; after the flush any other piece is sure to fit.
void Raw(ZnDxfFile* f, const char* bytes, size_t n) {
    if (n > sizeof f->buf - f->used) Flush(f);
    if (n > sizeof f->buf) {
        if (std::fwrite(bytes, 1, n, f->f) != n) f->failed = true;
        return;
    }
    std::memcpy(f->buf + f->used, bytes, n);
    f->used += n;
}

void Line(ZnDxfFile* f, const char* text, size_t n) {
    Raw(f, text, n);
    Raw(f, "\r\n", 2);
}
// A null text counts as empty, so its value line still appears and the code/value pairing of the
// file holds.
void Line(ZnDxfFile* f, const char* text) { Line(f, text, text ? std::strlen(text) : 0); }

void Code(ZnDxfFile* f, int code) {
    char b[16];
    if (code >= 0 && code < 1000) {  // the common case, without a formatted print
        // Leading places are blanks, inner zeros are digits: 5 gives two blanks and "5", 62 one
        // blank and "62", 105 gives "105".
        b[0] = code >= 100 ? static_cast<char>('0' + code / 100) : ' ';
        b[1] = code >= 10 ? static_cast<char>('0' + code / 10 % 10) : ' ';
        b[2] = static_cast<char>('0' + code % 10);
        b[3] = '\r', b[4] = '\n';
        return Raw(f, b, 5);
    }
    int n = std::snprintf(b, sizeof b, "%3d\r\n", code);
    Raw(f, b, static_cast<size_t>(n));
}

// The shortest text of value that reads back to it; ".0" added to whole numbers. Returns length.
size_t RealText(double value, char* out) {
    // The limit of 28 leaves room for the added ".0", so out needs at least 30 bytes.
    auto r = std::to_chars(out, out + 28, value);
    size_t n = static_cast<size_t>(r.ptr - out);
    // A point or an exponent already marks a real, and the "n" test catches "inf" and "nan". So 5
    // becomes "5.0", while 2.5 and 1e+30 stay as they are.
    if (!std::memchr(out, '.', n) && !std::memchr(out, 'e', n) && !std::memchr(out, 'n', n)) {
        std::memcpy(out + n, ".0", 2);
        n += 2;
    }
    return n;
}

void Real(ZnDxfFile* f, int code, double value) {
    char b[32];
    Code(f, code);
    Line(f, b, RealText(value, b));
}

void Integer(ZnDxfFile* f, int code, long value) {
    char b[24];
    // The width depends on the group code, not the value: 1 under code 62 is padded with five
    // blanks, under code 90 it is a bare "1".
    int n = std::snprintf(b, sizeof b, code >= 60 && code <= 79 ? "%6ld" : "%ld", value);
    Code(f, code);
    Line(f, b, static_cast<size_t>(n));
}

void Text(ZnDxfFile* f, int code, const char* text) {
    Code(f, code);
    Line(f, text);
}

// Handles are upper-case hexadecimal without leading zeros, so 255 goes out as "FF".
void Handle(ZnDxfFile* f, uint64_t handle) {
    char b[20];
    int n = std::snprintf(b, sizeof b, "%llX", static_cast<unsigned long long>(handle));
    Code(f, 5);
    Line(f, b, static_cast<size_t>(n));
}

// One stored group; dims: coordinates written for points.
void Group(ZnDxfFile* f, const DbGroup& g, int dims) {
    // The code alone selects which member of the value is read, so a group must have been stored
    // under the kind that KindOfCode gives for its code.
    switch (hxdb::KindOfCode(g.code)) {
    case VKind::Text: Text(f, g.code, g.v.text); break;
    case VKind::Point:
        // A point under code 11 goes out as 11, 21 and 31; with dims 2 the last is left out.
        for (int k = 0; k < dims; ++k) Real(f, g.code + 10 * k, g.v.point[k]);
        break;
    case VKind::Real:
        // Angles (groups 50-58) are radians in the drawing and degrees in the file.
        Real(f, g.code, hxdb::IsAngleCode(g.code) ? g.v.real * (180.0 / 3.14159265358979323846) : g.v.real);
        break;
    case VKind::Short: Integer(f, g.code, g.v.i16); break;
    case VKind::Long: Integer(f, g.code, g.v.i32); break;
    default: break;  // names and unknown values have no DXF form
    }
}

// --- Table records -------------------------------------------------------------------------------

// A table record: the host's table list of the record, group by group.
void Record(ZnDxfFile* f, int table, const void* record) {
    // A null record writes nothing and is no error, whereas a record that yields no list fails the
    // whole file.
    if (!record) return;
    hst_resbuf* list = hxdb::RecordToList(table, static_cast<const hxdb::HxRecHead*>(record));
    if (!list) {
        f->failed = true;
        return;
    }
    hxdb::GroupList groups;
    for (const hst_resbuf* n = list; n; n = n->rbnext) groups.Add(n->restype, *n);
    hst_relrb(list);
    for (const DbGroup& g : groups)
        Group(f, g, table == hxdb::kVport && g.code >= 10 && g.code <= 15 ? 2 : 3);
}

// --- Entities ------------------------------------------------------------------------------------

bool Written(const ZnEntity& e) { return !(e.flags & (hxdb::kErased | hxdb::kUndone)); }

// An index outside the table gives "0", the layer that every drawing has, so an entity with a bad
// layer index still gets a valid layer.
const char* RecName(const hxdb::RecArray& a, int i) {
    return i >= 0 && i < a.count ? static_cast<const hxdb::HxRecHead*>(a.rec[i])->name : "0";
}

// Type, handle, layer, linetype and colour unless BYLAYER, paper space.
void EntityHead(ZnDxfFile* f, const hxdb::HostDrawing& d, const char* type, uint64_t handle,
                const ZnEntity& e) {
    Text(f, 0, type);
    Handle(f, handle);
    Text(f, 8, RecName(d.layers, e.layer));
    // BYBLOCK is tested before the sign, because it is a special value and no table index. Other
    // negative values write no group 6, which DXF readers take as BYLAYER.
    if (e.ltype == hxdb::kLtypeByBlock) Text(f, 6, "BYBLOCK");
    else if (e.ltype >= 0) Text(f, 6, RecName(d.ltypes, e.ltype));
    if (e.color != hxdb::kColorByLayer) Integer(f, 62, e.color);
    if (e.flags & hxdb::kPaperSpace) Integer(f, 67, 1);
}

void Entity(ZnDxfFile* f, const hxdb::HostDrawing& d, const ZnEntity& e);

// Sub-entities in order and their SEQEND (from the virtual counter when the list has none).
void SubEntities(ZnDxfFile* f, const hxdb::HostDrawing& d, const ZnEntity& e) {
    // The caller must have checked that e has a sub-entity list. Each item goes back through
    // Entity, so its own flags and groups are honoured.
    const ZnEntity* last = nullptr;
    for (const hxdb::DbItem* it = e.Sub()->first; it; it = it->next) {
        last = static_cast<const ZnEntity*>(it->data);
        Entity(f, d, *last);
    }
    // Unless the last item is of kind 15, a SEQEND is made up with the parent's layer, linetype,
    // colour and space. The counter moves on after use, giving each made-up SEQEND its own handle.
    if (!last || last->kind != 15) EntityHead(f, d, "SEQEND", hxlibs::VirtualCounter()++, e);
}

void Entity(ZnDxfFile* f, const hxdb::HostDrawing& d, const ZnEntity& e) {
    // Returning here drops the sub-entities too, so an erased parent leaves no stray vertices or
    // SEQEND behind.
    if (!Written(e)) return;
    EntityHead(f, d, hxdb::TypeName(e), e.handle, e);
    // Kind 13 is announced as complex even with an empty list, as long as it has one; other kinds
    // need at least one sub-entity. The same flag controls group 66 and the SEQEND, so the two
    // can't disagree.
    bool complex = e.Sub() && (e.kind == 13 || e.Sub()->count > 0);
    if (complex) Integer(f, 66, 1);
    // An entity of kind 13 without a group 10 gets one made here. Only its z comes from the first
    // sub-entity: if that lies at z 2.5, group 30 is 2.5. Without a first point z is 0.
    if (e.kind == 13 && !e.groups.Find(10)) {
        const hxdb::DbItem* first = e.Sub() ? e.Sub()->first : nullptr;
        const std::optional<DbGroup> p = first ? static_cast<const ZnEntity*>(first->data)->groups.Find(10) : std::nullopt;
        DbGroup origin{10, {}};
        origin.v.point[2] = p ? p->v.point[2] : 0;
        Group(f, origin, 3);
    }
    // Groups 0 and 66 are derived above from the entity itself. Passing stored copies on would
    // repeat them, or announce sub-entities that don't follow.
    for (const DbGroup& g : e.groups)
        if (g.code != 0 && g.code != 66) Group(f, g, 3);
    if (complex) SubEntities(f, d, e);
}

// For example SECTION and HEADER give the pairs 0/SECTION and 2/HEADER.
void Frame(ZnDxfFile* f, const char* kind, const char* name) {
    Text(f, 0, kind);
    Text(f, 2, name);
}

}  // namespace

// --- Files ---------------------------------------------------------------------------------------

HXLIBS_API ZnDxfFile* zn_dxf_open(const char* name, int16_t mode) {
    // Mode 1 is the only one accepted; others return null without touching the disk.
    if (!name || mode != 1) return nullptr;
    // Binary mode keeps the C library from altering the CR LF ends written here.
    std::FILE* out = hxpath::Open(name, "wb");
    if (!out) return nullptr;
    ZnDxfFile* f = new ZnDxfFile;
    f->f = out;
    f->failed = false;
    f->used = 0;
    return f;
}

HXLIBS_API int16_t zn_dxf_close(ZnDxfFile* f) {
    if (!f) return -1;
    // The buffered rest must go out before the error state is read, or a failure in the last piece
    // would be missed.
    Flush(f);
    bool failed = f->failed || std::ferror(f->f);
    // fclose stands first in the condition so that it runs even after an earlier failure. It can
    // itself report an error from the stream's last write.
    failed = std::fclose(f->f) != 0 || failed;
    delete f;
    return failed ? -1 : 0;
}

HXLIBS_API void zn_dxfo_start_header_sec(ZnDxfFile* f) { Frame(f, "SECTION", "HEADER"); }
HXLIBS_API void zn_dxfo_start_tables_sec(ZnDxfFile* f) { Frame(f, "SECTION", "TABLES"); }
HXLIBS_API void zn_dxfo_start_blocks_sec(ZnDxfFile* f) { Frame(f, "SECTION", "BLOCKS"); }
HXLIBS_API void zn_dxfo_start_entity_sec(ZnDxfFile* f) { Frame(f, "SECTION", "ENTITIES"); }
HXLIBS_API void zn_dxfo_end_section(ZnDxfFile* f) { Text(f, 0, "ENDSEC"); }
HXLIBS_API void zn_dxfo_end_of_file(ZnDxfFile* f) { Text(f, 0, "EOF"); }

HXLIBS_API void zn_dxfo_start_table(ZnDxfFile* f, int16_t code) {
    static const char* const kNames[] = {nullptr, nullptr, nullptr, "VPORT", "LTYPE", "LAYER", "STYLE",
                                         "VIEW", "UCS", nullptr, nullptr, "APPID", "DIMSTYLE"};
    // The code is the index into kNames, so 5 opens the LAYER table. Codes outside the range or on
    // an empty slot write nothing.
    if (code >= 0 && code <= ZN_TBL_DIMSTYLE && kNames[code]) Frame(f, "TABLE", kNames[code]);
}
HXLIBS_API void zn_dxfo_put_grpval(ZnDxfFile* f, int16_t group, const char* text) { Text(f, group, text); }
HXLIBS_API void zn_dxfo_end_table(ZnDxfFile* f) { Text(f, 0, "ENDTAB"); }

// This and the next seven calls differ only in the table number, which must match the record's
// real type because Record takes an untyped pointer.
HXLIBS_API void zn_dxfo_put_vport_tbl(ZnDxfFile* f, const HxVportRec* r) { Record(f, hxdb::kVport, r); }
HXLIBS_API void zn_dxfo_put_ltype_tbl(ZnDxfFile* f, const HxRecHead* r) { Record(f, hxdb::kLtype, r); }
HXLIBS_API void zn_dxfo_put_layer_tbl(ZnDxfFile* f, const HxLayerRec* r) { Record(f, hxdb::kLayer, r); }
HXLIBS_API void zn_dxfo_put_style_tbl(ZnDxfFile* f, const HxStyleRec* r) { Record(f, hxdb::kStyle, r); }
HXLIBS_API void zn_dxfo_put_view_tbl(ZnDxfFile* f, const HxRecHead* r) { Record(f, hxdb::kView, r); }
HXLIBS_API void zn_dxfo_put_ucs_tbl(ZnDxfFile* f, const HxRecHead* r) { Record(f, hxdb::kUcs, r); }
HXLIBS_API void zn_dxfo_put_appid_tbl(ZnDxfFile* f, const HxRecHead* r) { Record(f, hxdb::kAppid, r); }
HXLIBS_API void zn_dxfo_put_dimstyle_tbl(ZnDxfFile* f, const HxRecHead* r) { Record(f, hxdb::kDimstyle, r); }

HXLIBS_API void zn_dxfo_put_block(ZnDxfFile* f, const HxBlock* block) {
    hxdb::HostDrawing* d = hxdb::Current();
    // Without a current drawing the layer and linetype indexes of the entities can't be turned
    // into names, so nothing is written.
    if (!block || !d) return;
    Text(f, 0, "BLOCK");
    Text(f, 8, "0");
    Text(f, 2, block->name);
    Integer(f, 70, block->flags);
    for (int k = 0; k < 3; ++k) Real(f, 10 + 10 * k, block->base[k]);
    // R12 block headers carry the name twice, under group 2 and again under group 3.
    Text(f, 3, block->name);
    if (block->entities)
        for (const ll_item* it = block->entities->first; it; it = it->next)
            Entity(f, *d, *static_cast<const ZnEntity*>(it->data));
    Text(f, 0, "ENDBLK");
    Text(f, 8, "0");
}

// One call writes the entity with its sub-entities and SEQEND, so the caller must not pass those
// separately.
HXLIBS_API void zn_dxfo_put_entity(ZnDxfFile* f, const void* entity) {
    hxdb::HostDrawing* d = hxdb::Current();
    if (entity && d) Entity(f, *d, *static_cast<const ZnEntity*>(entity));
}

// --- Line primitives -------------------------------------------------------------------------------

HXLIBS_API void WriteDxfCode(ZnDxfFile* f, int16_t code) { Code(f, code); }
HXLIBS_API void DxfWriteText(ZnDxfFile* f, const char* text) { Line(f, text); }

// The buffer needs 32 bytes: up to 30 for the number, then LF and the terminator. The bare LF
// suits zn_write_file, so 2 becomes "2.0" and LF here and gets its CR there.
HXLIBS_API void DxfRealToStr(double value, char* buffer) {
    size_t n = RealText(value, buffer);
    buffer[n] = '\n';
    buffer[n + 1] = 0;
}

HXLIBS_API void zn_write_file(ZnDxfFile* f, const void* bytes, size_t length) {
    const char* p = static_cast<const char*>(bytes);
    for (const char* end = p + length; p < end;) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        // A tail without LF goes out unended, so one line may be built from several calls.
        if (!lf) return Raw(f, p, static_cast<size_t>(end - p));
        Line(f, p, static_cast<size_t>(lf - p));
        p = lf + 1;
    }
}
