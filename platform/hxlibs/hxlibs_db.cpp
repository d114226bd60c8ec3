// Host libraries over the stand-in host, the import side: drawings made and freed in the slots
// of the database, their names, VPORT/LTYPE/LAYER records entered, default records, text-style
// fonts, the current layer and linetype of the global data handed back to the host's variables, the undo log,
// entity kinds and per-kind data, text insertion points, and the host's file search.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core_host.h"
#include "db_entities.h"
#include "hxlibs/hxutils.h"
#include "hxlibs/hxwin.h"
#include "hxlibs_view.h"

namespace {

hxdb::HostDrawing* DbOf(int16_t index) { return hxlibs::SlotDrawing(index); }

// Enters a record into a table, replacing one of the same name in the list and the array.
void Update(HostDrawing* drawing, int table, hxdb::RecArray* array, HxRecHead* record) {
    // The caller must pass the table number and the array of that same table, because the search
    // goes through the list while the array is patched in step with it.
    if (!drawing || !record) return;
    hxdb::HostDrawing& d = *hxlibs::Db(drawing);
    auto* rec = reinterpret_cast<hxdb::HxRecHead*>(record);
    for (hxdb::DbItem* it = d.tables[table].first; it; it = it->next) {
        auto* old = static_cast<hxdb::HxRecHead*>(it->data);
        if (!hxdb::SameName(old->name, rec->name)) continue;
        // The list item stays where it is and only its data pointer changes, so the order of the
        // table is kept.
        it->data = rec;
        // The array points at the same record objects as the list, so its pointer has to move to
        // the new record before the old one is freed, or it would dangle.
        for (int i = 0; i < array->count; ++i)
            if (array->rec[i] == old) array->rec[i] = rec;
        // The passed record itself becomes the stored one, with no copy, so it must be a different
        // object from the record it replaces.
        hxdb::FreeRecord(table, old);
        return;
    }
    hxdb::AddRecord(d, table, rec);
}

// A negative search result becomes -1 and leaves the output untouched. A null output is allowed,
// which lets a caller merely test whether a name exists.
int16_t IndexOf(int found, int16_t* index) {
    if (found < 0) return -1;
    if (index) *index = static_cast<int16_t>(found);
    return 0;
}

}  // namespace

// --- Drawings ------------------------------------------------------------------------------------

HXLIBS_API int16_t HXDB_CreateDbase(void) {
    return static_cast<int16_t>(hxdb::CreateDrawing(false));
}

HXLIBS_API void HXDB_DestroyDbase(int16_t index) { hxdb::DestroyDrawing(index); }

HXLIBS_API void HXDB_SetDwgName(int16_t index, const char* name) {
    // The name is stored even when the slot holds no drawing. A null name clears it, a long one is
    // cut to the array, and an index outside 0 to 3 is ignored.
    if (index >= 0 && index < 4)
        std::snprintf(hxdb::Context().names[index], sizeof hxdb::Context().names[index], "%s", name ? name : "");
}

HXLIBS_API void HXDB_UpdateVport(int16_t index, int16_t, int16_t, HxVportRec* record) {
    // This goes straight to AddRecord, without the search by name that layers and linetypes get in
    // Update.
    if (hxdb::HostDrawing* d = DbOf(index); d && record)
        hxdb::AddRecord(*d, hxdb::kVport, reinterpret_cast<hxdb::HxRecHead*>(record));
}

HXLIBS_API void HXFO_UpdateTstyleFont(int16_t, HxStyleRec* style) {
    if (!style || !style->font) return;
    std::string found;
    // A font that is found keeps its name as written, since the full path is dropped. An empty
    // name skips the search and goes on to the fallback.
    if (*style->font && hxcore::FindFile(style->font, found)) return;
    std::string fallback = hxcore::Setting("HXFONT");
    // The font text belongs to the style and must come from malloc, as it is freed here. The
    // fallback is not itself looked up; with HXFONT empty the style gets TXT.HSH.
    std::free(style->font);
    style->font = hxdb::DupText(fallback.empty() ? "TXT.HSH" : fallback.c_str());
}

HXLIBS_API void HXWT_SetDbParams(void) {
    hxdb::HostDrawing* d = hxdb::Current();
    if (!d) return;
    // The global data is read as it stands, without the RefreshGlobals call that HXDB_GetDbaseArea
    // makes first.
    const hxdb::GlobalData& g = d->globals;
    const char* layer = g.layer >= 0 && g.layer < d->layers.count
                            ? static_cast<hxdb::HxRecHead*>(d->layers.rec[g.layer])->name
                            : "0";
    char ltype[256];
    // Going through the view lets HXUI_GetLtypeName turn the index into text, including BYLAYER
    // and BYBLOCK. It writes up to 256 bytes, the size of this buffer.
    HXUI_GetLtypeName(hxlibs::View(d), &g.ltype, ltype);
    hxcore::SetVariableText("CLAYER", layer);
    hxcore::SetVariableText("CELTYPE", ltype);
}

HXLIBS_API void HXUndo_Open(void) {
    hxdb::HostDrawing* d = hxdb::Current();
    if (!d) return;
    // The old journal is dropped before the mark is set, so the mark is the first thing in the new
    // one.
    hxdb::FreeJournal(*d);
    hxdb::UndoMark(*d);  // a rollback stops at the drawing as it is now
    hst_resbuf ctl{};
    ctl.restype = RTSHORT;
    // Only the lowest bit is switched on and the other bits are kept, so a value of 4 becomes 5.
    ctl.resval.rint = static_cast<int16_t>(hxcore::ShortVariable("UNDOCTL") | 1);
    hxcore::SetVariable("UNDOCTL", &ctl);
}

HXLIBS_API int16_t VAR_WriteUni(int16_t, const char* name, const char* const* text, int16_t mode) {
    if (!name || !text || !*text) return -1;
    // The record is written before the variable is set, so a write that the host refuses shows up
    // too. The mode is only recorded and does not change how the value is set.
    hxcore::Record("var", std::string(name) + " " + *text + " (mode " + std::to_string(mode) + ")");
    return hxcore::SetVariableText(name, *text) == RTNORM ? 0 : -1;
}

// --- Entities ------------------------------------------------------------------------------------

HXLIBS_API int16_t zn_get_entity_type(const void* entity) {
    return entity ? static_cast<const hxdb::ZnEntity*>(entity)->kind : -1;
}

HXLIBS_API void* zn_get_entity_data(void* entity) {
    auto* e = static_cast<hxdb::ZnEntity*>(entity);
    if (!e) return nullptr;
    // The result points into the entity itself, so what the caller writes there changes the
    // entity, and the pointer must not be freed or outlive it.
    if (e->kind == 7 || e->kind == 11 || e->kind == 12) return e->align;
    return hxdb::IsHeaderKind(e->kind) ? &e->subList : nullptr;
}
// Callers see the returned pointer as one of these two structures, so their sizes must match the
// fields that really lie there.
static_assert(sizeof(ZnTextData) == sizeof(hxdb::ZnEntity::align));
static_assert(sizeof(ZnComplexData) == sizeof(hxdb::ZnEntity::subList));

HXLIBS_API void HXDR_GetTextInsPnt(int16_t, void* entity, void*) {
    auto* e = static_cast<hxdb::ZnEntity*>(entity);
    if (!e) return;
    const std::optional<hxdb::DbGroup> at = e->groups.Find(11);
    const std::optional<hxdb::DbGroup> text = e->groups.Find(1);
    const std::optional<hxdb::DbGroup> height = e->groups.Find(40);
    const std::optional<hxdb::DbGroup> width = e->groups.Find(41);
    const std::optional<hxdb::DbGroup> angle = e->groups.Find(50);
    // Without an alignment point or a text there is nothing to compute from, and the entity stays
    // as it was.
    if (!at || !text) return;
    double h = height ? height->v.real : 0, w = width ? width->v.real : 1;
    // The width is an estimate of 0.6 of the height for each byte of text: height 2, width factor
    // 1 and ten characters give 12. A missing height counts as 0, which leaves the insertion point
    // on the alignment point.
    double length = 0.6 * h * w * static_cast<double>(std::strlen(text->v.text));
    // Share of the length left of the alignment point: left 0, centre and middle 0.5, right 1;
    // aligned and fit texts (3, 5) run from the insertion point to the alignment point.
    double share = 0;
    switch (e->align[0]) {
    case 1: case 4: share = 0.5; break;
    case 2: share = 1; break;
    default: break;
    }
    // For these two the stored insertion point is already the start of the text, so it is not
    // overwritten.
    if (e->align[0] == 3 || e->align[0] == 5) return;
    double a = angle ? angle->v.real * 3.14159265358979323846 / 180 : 0;
    // Step back from the alignment point along the direction of the text. With length 12, a
    // centred text at (20, 5) and angle 0, the point becomes (14, 5).
    double p[3] = {at->v.point[0] - share * length * std::cos(a), at->v.point[1] - share * length * std::sin(a),
                   at->v.point[2]};
    double vertical[4] = {0, 0, 0.5, 1};  // baseline, bottom, middle, top (in heights)
    // An out-of-range vertical value is treated as baseline, which keeps the table lookup within
    // its four entries.
    int v = e->align[1] >= 0 && e->align[1] < 4 ? e->align[1] : 0;
    // Horizontal value 4 means middle in both directions, so it takes half the height whatever the
    // vertical value says.
    double up = e->align[0] == 4 ? 0.5 * h : vertical[v] * h;
    // The second step goes down at right angles to the text. At angle 0, a top-aligned text of
    // height 2 moves from y 5 to y 3; at 90 degrees the same step raises x instead.
    p[0] += up * std::sin(a);
    p[1] -= up * std::cos(a);
    hst_resbuf node{};
    node.restype = 10;
    std::memcpy(node.resval.rpoint, p, sizeof p);
    e->groups.Merge(node, 0);
}

// --- Default records -------------------------------------------------------------------------

HXLIBS_API HxVportRec* zn_create_vport_tbl(void) {
    // The new record is in no table yet; it has to be handed to HXDB_UpdateVport to be entered.
    // The other default records likewise wait for their update call.
    return reinterpret_cast<HxVportRec*>(hxdb::NewRecord(hxdb::kVport, "*ACTIVE"));
}
HXLIBS_API HxRecHead* zn_create_ltype_tbl(void) {
    return reinterpret_cast<HxRecHead*>(hxdb::NewRecord(hxdb::kLtype, "CONTINUOUS"));
}
HXLIBS_API HxLayerRec* zn_create_layer_tbl(void) {
    return reinterpret_cast<HxLayerRec*>(hxdb::NewRecord(hxdb::kLayer, "0"));
}
HXLIBS_API HxStyleRec* zn_create_style_tbl(void) {
    return reinterpret_cast<HxStyleRec*>(hxdb::NewRecord(hxdb::kStyle, "STANDARD"));
}

HXLIBS_API void zn_update_ltype_table(HostDrawing* drawing, int16_t, int16_t, HxRecHead* record) {
    // The drawing is tested here as well as in Update, because the address of its array is formed
    // before Update runs.
    if (drawing) Update(drawing, hxdb::kLtype, &hxlibs::Db(drawing)->ltypes, record);
}
HXLIBS_API void zn_update_layer_table(HostDrawing* drawing, int16_t, int16_t, HxLayerRec* record) {
    if (drawing) Update(drawing, hxdb::kLayer, &hxlibs::Db(drawing)->layers, reinterpret_cast<HxRecHead*>(record));
}

// --- Names and files -------------------------------------------------------------------------

HXLIBS_API int16_t HXUI_GetLayerIndex(const HostDrawing* drawing, const char* name, int16_t* index) {
    if (!drawing || !name) return -1;
    return IndexOf(hxdb::LayerIndex(*const_cast<hxdb::HostDrawing*>(hxlibs::Db(drawing)), name), index);
}

HXLIBS_API int16_t HXUI_GetLtypeIndex(const HostDrawing* drawing, const char* name, int16_t* index) {
    if (!drawing || !name) return -1;
    // These two names are answered with reserved values before the table is searched, so they
    // succeed whatever linetypes the drawing holds. HXUI_GetLtypeName does the reverse.
    if (hxdb::SameName(name, "BYLAYER") || hxdb::SameName(name, "BYBLOCK")) {
        if (index) *index = hxdb::SameName(name, "BYLAYER") ? HX_LTYPE_BYLAYER : HX_LTYPE_BYBLOCK;
        return 0;
    }
    return IndexOf(hxdb::LtypeIndex(*const_cast<hxdb::HostDrawing*>(hxlibs::Db(drawing)), name), index);
}

HXLIBS_API int16_t HXU_file_find(const char* name, char* found, int16_t) {
    std::string full;
    // The caller's buffer must hold 260 bytes. A path that would not fit with its terminator is
    // refused rather than cut, and the buffer is left untouched on failure.
    if (!name || !*name || !found || !hxcore::FindFile(name, full) || full.size() >= 260) return -1;
    std::snprintf(found, 260, "%s", full.c_str());
    return 0;
}
