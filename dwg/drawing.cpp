// Drawing record, entity nodes and library errors: the error number, the host's release
// hooks, the freeing of drawings, tables, entity chains and fonts, and the exported functions
// that do nothing.
//
// The owned pointer fields of every table record type and of every per-type data block are
// listed once, in two tables, which drive all the freeing.
#include <cstddef>
#include <cstdlib>

#include "dwgint.h"

extern "C" {
// Library-wide error number with C linkage, one copy shared by all drawings in the process.
int16_t DwgErrno = 0;
// All hooks start null, and the freeing code tests each one before calling it, so a host that sets
// none can still free drawings.
DwgHostHooks dwg_hosthooks = {nullptr, nullptr, nullptr};
}

namespace {

// Set by the DIMSTYLE record, whose row uses all seven slots. A type with more owned pointers
// needs this raised before its row will compile.
constexpr int kMaxOwned = 7;
// Only the first `count` offsets are followed; the rest are zero and must not be read as fields. A
// pointer field missing from its row is never freed, so a new owned field needs both its offset
// and a higher count.
struct OwnedFields {
  size_t recordSize;
  int count;
  size_t offsets[kMaxOwned];  // offsets of owned pointers (texts, arrays, extrusions)
};

#define DWG_OFF(T, f) offsetof(T, f)

// Per table (in table order): record size and owned fields.
constexpr OwnedFields kTableOwned[DWG_TBL_COUNT] = {
    {sizeof(DwgBlockRec), 2, {DWG_OFF(DwgBlockRec, name), DWG_OFF(DwgBlockRec, extraText)}},
    {sizeof(DwgLayerRec), 2, {DWG_OFF(DwgLayerRec, name), DWG_OFF(DwgLayerRec, extraText)}},
    {sizeof(DwgStyleRec), 3,
     {DWG_OFF(DwgStyleRec, name), DWG_OFF(DwgStyleRec, fontFile),
      DWG_OFF(DwgStyleRec, bigFontFile)}},
    {sizeof(DwgLtypeRec), 3,
     {DWG_OFF(DwgLtypeRec, name), DWG_OFF(DwgLtypeRec, description),
      DWG_OFF(DwgLtypeRec, dashes)}},
    {sizeof(DwgViewRec), 1, {DWG_OFF(DwgViewRec, name)}},
    {sizeof(DwgUcsRec), 1, {DWG_OFF(DwgUcsRec, name)}},
    {sizeof(DwgVportRec), 1, {DWG_OFF(DwgVportRec, name)}},
    {sizeof(DwgAppidRec), 1, {DWG_OFF(DwgAppidRec, name)}},
    {sizeof(DwgDimstyleRec), 7,
     {DWG_OFF(DwgDimstyleRec, name), DWG_OFF(DwgDimstyleRec, dimpost),
      DWG_OFF(DwgDimstyleRec, dimapost), DWG_OFF(DwgDimstyleRec, dimblk),
      DWG_OFF(DwgDimstyleRec, dimblk1), DWG_OFF(DwgDimstyleRec, dimblk2),
      DWG_OFF(DwgDimstyleRec, extraText)}},
    {sizeof(DwgVxRec), 1, {DWG_OFF(DwgVxRec, name)}},
};

// `type` is the code without bit 7, since FreeEntityData masks that bit before comparing.
struct TypeOwned {
  uint8_t type;
  OwnedFields fields;
};

// Per entity type with owned fields in its data block. Table-record node types 39..47 hold
// the table's record type and are freed through kTableOwned.
constexpr TypeOwned kTypeOwned[] = {
    {DWG_T_LINE, {sizeof(DwgLineData), 1, {DWG_OFF(DwgLineData, extrusion)}}},
    {DWG_T_POINT, {sizeof(DwgPointData), 1, {DWG_OFF(DwgPointData, extrusion)}}},
    {DWG_T_CIRCLE, {sizeof(DwgCircleData), 1, {DWG_OFF(DwgCircleData, extrusion)}}},
    {DWG_T_SHAPE, {sizeof(DwgShapeData), 1, {DWG_OFF(DwgShapeData, extrusion)}}},
    {DWG_T_TEXT,
     {sizeof(DwgTextData), 2, {DWG_OFF(DwgTextData, text), DWG_OFF(DwgTextData, extrusion)}}},
    {DWG_T_ARC, {sizeof(DwgArcData), 1, {DWG_OFF(DwgArcData, extrusion)}}},
    {DWG_T_TRACE, {sizeof(DwgTraceData), 1, {DWG_OFF(DwgTraceData, extrusion)}}},
    {DWG_T_SOLID, {sizeof(DwgTraceData), 1, {DWG_OFF(DwgTraceData, extrusion)}}},
    {DWG_T_BLOCK,
     {sizeof(DwgBlockData), 2, {DWG_OFF(DwgBlockData, text3), DWG_OFF(DwgBlockData, name)}}},
    {DWG_T_INSERT, {sizeof(DwgInsertData), 1, {DWG_OFF(DwgInsertData, extrusion)}}},
    {DWG_T_ATTDEF,
     {sizeof(DwgAttdefData), 4,
      {DWG_OFF(DwgAttdefData, defaultValue), DWG_OFF(DwgAttdefData, prompt),
       DWG_OFF(DwgAttdefData, tag), DWG_OFF(DwgAttdefData, extrusion)}}},
    {DWG_T_ATTRIB,
     {sizeof(DwgAttribData), 3,
      {DWG_OFF(DwgAttribData, value), DWG_OFF(DwgAttribData, tag),
       DWG_OFF(DwgAttribData, extrusion)}}},
    {DWG_T_POLYLINE, {sizeof(DwgPolylineData), 1, {DWG_OFF(DwgPolylineData, extrusion)}}},
    {DWG_T_DIMENSION,
     {sizeof(DwgDimensionData), 2,
      {DWG_OFF(DwgDimensionData, text), DWG_OFF(DwgDimensionData, extrusion)}}},
    {DWG_T_ELLIPSE, {sizeof(DwgEllipseData), 1, {DWG_OFF(DwgEllipseData, extrusion)}}},
    {DWG_T_MTEXT,
     {sizeof(DwgMtextData), 2, {DWG_OFF(DwgMtextData, text), DWG_OFF(DwgMtextData, extrusion)}}},
    {DWG_T_BLOCK_RECORD,
     {sizeof(DwgBlockRecordData), 3,
      {DWG_OFF(DwgBlockRecordData, record.name), DWG_OFF(DwgBlockRecordData, record.extraText),
       DWG_OFF(DwgBlockRecordData, xrefPath)}}},
};

#undef DWG_OFF

// Goes one level deep: each listed pointer is freed as a single block, and nothing inside it is
// followed. Nulling the slot makes a second call on the same record harmless, because free()
// accepts null.
void FreeOwned(const OwnedFields& fields, void* record) {
  char* base = static_cast<char*>(record);
  for (int i = 0; i < fields.count; ++i) {
    void** slot = reinterpret_cast<void**>(base + fields.offsets[i]);
    std::free(*slot);
    *slot = nullptr;
  }
}

// Frees what the data block points to, not the block itself, which dwg_freeentll frees afterwards.
void FreeEntityData(DwgEntity* node) {
  int type = node->type & 0x7F;
  // Subtracting the block-record type turns a node type into a table index: LAYER, 39, gives row 1
  // and 47 gives row 9. BLOCK_RECORD itself stays out of this range because its data block holds
  // more than the table record, so it has its own row in kTypeOwned.
  if (type >= DWG_T_LAYER && type <= DWG_T_VX_TABLE_RECORD) {
    dwg_freerecfields(type - DWG_T_BLOCK_RECORD, node->data);
    return;
  }
  // A type without a row owns nothing beyond its data block, so finding no match is normal.
  for (const TypeOwned& t : kTypeOwned)
    if (t.type == type) FreeOwned(t.fields, node->data);
}

void FreeObjectInfo(DwgObjectInfo* info) {
  DwgHandleRef* ref = info->refs;
  while (ref) {
    DwgHandleRef* next = ref->next;
    std::free(ref->handle);
    std::free(ref);
    ref = next;
  }
  std::free(info);
}

}  // namespace

size_t dwg_tabrecsize(int table) {
  return table >= 0 && table < DWG_TBL_COUNT ? kTableOwned[table].recordSize : 0;
}

// Accepting a null record lets dwg_freetabrec pass on the result of dwg_tabrec unchecked.
void dwg_freerecfields(int table, void* record) {
  if (record && table >= 0 && table < DWG_TBL_COUNT) FreeOwned(kTableOwned[table], record);
}

// The result points into the drawing's own table array, so it is valid only until dwg_freetabdata
// runs.
DwgTable* dwg_table(DwgDrawing* drawing, int table) {
  if (!drawing || !drawing->tables || table < 0 || table >= DWG_TBL_COUNT) return nullptr;
  return &drawing->tables[table];
}

// The records lie in one untyped array, so `tableIndex` supplies the stride and must be the index
// of `table` itself. Record 3, for example, starts three record sizes after the first.
void* dwg_tabrec(DwgTable* table, int tableIndex, int index) {
  if (!table || !table->records || index < 0 || index >= table->count) return nullptr;
  return static_cast<char*>(table->records) + static_cast<size_t>(index) * dwg_tabrecsize(tableIndex);
}

// Empties the record but leaves it in its place with the count unchanged, so the indices of the
// other records stay valid.
DWG_EXPORT void dwg_freetabrec(DwgTable* tables, int table, int record) {
  if (!tables || table < 0 || table >= DWG_TBL_COUNT) return;
  dwg_freerecfields(table, dwg_tabrec(&tables[table], table, record));
}

// Expects the start of a full array of DWG_TBL_COUNT tables, since the array itself is freed at
// the end. The caller's pointer is stale afterwards.
DWG_EXPORT void dwg_freetabdata(DwgTable* tables) {
  if (!tables) return;
  for (int t = 0; t < DWG_TBL_COUNT; ++t) {
    if (!tables[t].records) continue;
    for (int i = 0; i < tables[t].count; ++i) dwg_freetabrec(tables, t, i);
    std::free(tables[t].records);
  }
  std::free(tables);
}

// Frees from the given node to the end of the chain. An earlier node that still links here must be
// cut off by the caller first.
DWG_EXPORT void dwg_freeentll(DwgEntity* node) {
  while (node) {
    DwgEntity* next = node->next;
    std::free(node->handle);
    if (node->common) {
      std::free(node->common->xdata);
      std::free(node->common->thickness);
      std::free(node->common->ltscale);
      std::free(node->common);
    }
    if (node->objectInfo) FreeObjectInfo(node->objectInfo);
    // The graphics data belongs to the host, so only its hook may release it; the library never
    // calls free() on it.
    if (node->hostGraphics && dwg_hosthooks.entityGraphics)
      dwg_hosthooks.entityGraphics(node->hostGraphics);
    std::free(node->spareBlock);
    int type = node->type & 0x7F;
    // Must come before the data block is freed, because the owned pointers are stored inside that
    // block.
    if (node->data && type >= 1 && type <= DWG_T_VX_TABLE_RECORD) FreeEntityData(node);
    std::free(node->data);
    std::free(node);
    node = next;
  }
}

DWG_EXPORT void dwg_freefonts(DwgFont* font) {
  while (font) {
    DwgFont* next = font->next;
    std::free(font->name);
    std::free(font->description);
    // The outline bytes are separate blocks reached through the shape array, so they go before the
    // array does.
    for (int i = 0; font->shapes && i < font->shapeCount; ++i) std::free(font->shapes[i].bytes);
    std::free(font->shapes);
    std::free(font);
    font = next;
  }
}

// Frees this drawing and every one linked after it, closing their open files on the way.
DWG_EXPORT void dwg_freefilell(DwgDrawing* drawing) {
  while (drawing) {
    std::free(drawing->fileName);
    if (drawing->file) std::fclose(drawing->file);
    std::free(drawing->spareBlock);
    if (drawing->spareFile) std::fclose(drawing->spareFile);
    std::free(drawing->header.data);
    drawing->header.data = nullptr;
    dwg_freetabdata(drawing->tables);
    std::free(drawing->tableCursor);
    dwg_freeentll(drawing->entities);
    dwg_freeentll(drawing->blockEntities);
    dwg_freeentll(drawing->objects);
    // The index cells only refer to entity nodes, which the chains own and have already freed, so
    // just the array goes here.
    std::free(drawing->handleIndex);
    for (DwgReadBuffer& rb : drawing->readBuffers) std::free(rb.data);
    // Both drawing hooks run when the tables and entities are already gone, so a hook must work
    // from the pointer it receives and not reach back into the drawing's contents.
    if (drawing->hostGraphics && dwg_hosthooks.drawingGraphics)
      dwg_hosthooks.drawingGraphics(drawing->hostGraphics);
    if (drawing->hostUndo && dwg_hosthooks.drawingUndo)
      dwg_hosthooks.drawingUndo(drawing->hostUndo);
    dwg_freefonts(drawing->fonts);
    DwgDrawing* next = drawing->next;
    std::free(drawing);
    drawing = next;
  }
}

DWG_EXPORT void dwg_freer(void* block, int line, const char* unit) {
  (void)line;
  (void)unit;
  if (block) std::free(block);
}

// Replaces both hooks together, so a null argument switches that one off. The undo hook is set
// separately.
DWG_EXPORT void dwg_setgrafunptrs(DwgHook entityGraphics, DwgHook drawingGraphics) {
  dwg_hosthooks.entityGraphics = entityGraphics;
  dwg_hosthooks.drawingGraphics = drawingGraphics;
}

DWG_EXPORT void dwg_setundofunptr(DwgHook drawingUndo) { dwg_hosthooks.drawingUndo = drawingUndo; }

DWG_EXPORT void dwg_db_dumpfilell(DwgDrawing* drawing) { (void)drawing; }
DWG_EXPORT void dwg_db_writerb(DwgResbuf* list) { (void)list; }
DWG_EXPORT void dwg_adscode(void) {}
DWG_EXPORT void dwg_clean(void) {}
DWG_EXPORT int dwg_db_readrb(void) { return 0; }

// The cast holds because every table record begins with the fields of DwgRecHead. The text still
// belongs to the record and must not be freed by the caller.
const char* dwg_recname(DwgDrawing* drawing, int table, int index) {
  const void* rec = dwg_tabrec(dwg_table(drawing, table), table, index);
  return rec ? static_cast<const DwgRecHead*>(rec)->name : nullptr;
}

// With duplicate names the lowest index wins. Records without a name, such as those emptied by
// dwg_freetabrec, are passed over, and a null drawing or name gives -1.
int dwg_recindex(DwgDrawing* drawing, int table, const char* name) {
  DwgTable* t = dwg_table(drawing, table);
  for (int i = 0; t && name && i < t->count; ++i) {
    const char* n = dwg_recname(drawing, table, i);
    if (n && dwg_stricmp(n, name) == 0) return i;
  }
  return -1;
}
