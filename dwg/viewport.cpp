// Viewports of the active tiled configuration: the VPORT records named "*ACTIVE", handed to
// the host one sub-list each, briefly (number and corners) or with every field of the record.
#include "dwgint.h"

namespace {

// Appends `rb` (may be null: the call then fails) at *tail.
bool Link(DwgResbuf*** tail, DwgResbuf* rb) {
  if (!rb) return false;
  **tail = rb;
  while (rb->next) rb = rb->next;
  *tail = &rb->next;
  return true;
}

// The sub-list of one viewport, without its brackets.
DwgResbuf* Viewport(DwgDrawing* d, int index, const DwgVportRec* r, bool full) {
  if (full) return dwg_tblreclist(d, DWG_TBL_VPORT, index);
  return dwg_buildlist(DWG_RTSHORT, static_cast<int>(r->viewportId), DWG_RTPOINT, r->lowerLeft,
                       DWG_RTPOINT, r->upperRight, 0);
}

}  // namespace

DWG_EXPORT int dwg_vports(DwgResbuf** result, DwgDrawing* d, int full) {
  if (result) *result = nullptr;
  if (!result || !d) return DWG_FAIL;
  DwgResbuf tile = {};
  if (dwg_getvar("TILEMODE", &tile, d, nullptr, nullptr) == DWG_OK && tile.value.shortValue == 0)
    return DWG_OK;
  DwgTable* t = dwg_table(d, DWG_TBL_VPORT);
  DwgResbuf* head = nullptr;
  DwgResbuf** tail = &head;
  for (int i = 0; t && i < t->count; ++i) {
    auto* r = static_cast<DwgVportRec*>(dwg_tabrec(t, DWG_TBL_VPORT, i));
    if (!r || !r->name || dwg_stricmp(r->name, "*ACTIVE") != 0) continue;
    if (!Link(&tail, dwg_newrbcode(DWG_RTLB)) || !Link(&tail, Viewport(d, i, r, full != 0)) ||
        !Link(&tail, dwg_newrbcode(DWG_RTLE))) {
      dwg_freerblist(head);
      return DWG_FAIL;
    }
  }
  *result = head;
  return DWG_OK;
}
