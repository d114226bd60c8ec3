// Entity walking and handles: the host's cursor over a drawing's entities, the erase toggle,
// the lookup by handle through a sorted index, and the preparation of a drawing's read stream,
// read windows and handle index.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "dwgint.h"
#include "host/hxpath.h"

namespace {

// The erased mark is a bit inside type, so an erased entity equals none of the plain DWG_T_ codes
// until the bit is cleared.
bool Erased(const DwgEntity* e) { return (e->type & DWG_T_ERASED) != 0; }

bool Qualifies(const DwgEntity* e) {
  int t = e->type;
  return !Erased(e) && t != DWG_T_VERTEX && t != DWG_T_ATTRIB && t != DWG_T_SEQEND;
}

int CountNodes(const DwgEntity* e) {
  int n = 0;
  for (; e; e = e->next) ++n;
  return n;
}

// A return of 0 does not promise an index: with HANDLES off or no entities there is none, so
// callers must also test handleIndex. The index holds bare node pointers, so code that adds or
// frees entities must clear handleIndexValid to force a rebuild.
int16_t PrepIndex(DwgDrawing* d) {
  if (!d->entities && !d->blockEntities && !d->objects) return 0;
  if (d->handleIndex && d->handleIndexValid) return 0;
  std::free(d->handleIndex);
  d->handleIndex = nullptr;
  d->handleCount = 0;
  d->handleIndexValid = 0;
  DwgResbuf handles{};
  if (dwg_getvar("HANDLES", &handles, d, nullptr, nullptr) != DWG_OK ||
      handles.value.shortValue == 0)
    return 0;
  int n = CountNodes(d->entities) + CountNodes(d->blockEntities) + CountNodes(d->objects);
  if (n < 1) return 0;
  auto** cells = static_cast<DwgEntity**>(std::malloc(sizeof(DwgEntity*) * static_cast<size_t>(n)));
  if (!cells) return DWG_PREP_INDEX;
  int k = 0;
  for (DwgEntity* list : {d->entities, d->blockEntities, d->objects})
    for (DwgEntity* e = list; e; e = e->next) cells[k++] = e;
  // The lookup searches with the same comparison, which takes pointers to cells, hence the
  // addresses of a and b.
  std::sort(cells, cells + n, [](DwgEntity* a, DwgEntity* b) { return dwg_cmphandle(&a, &b) < 0; });
  d->handleIndex = cells;
  d->handleCount = n;
  d->handleIndexValid = 1;
  return 0;
}

}  // namespace

// Entities without a handle sort before those with one and equal each other. Handles compare as
// text, not as numbers, so "10" comes before "9".
int dwg_cmphandle(const void* a, const void* b) {
  const DwgEntity* x = *static_cast<DwgEntity* const*>(a);
  const DwgEntity* y = *static_cast<DwgEntity* const*>(b);
  if (!x->handle || !y->handle) return x->handle ? 1 : (y->handle ? -1 : 0);
  return dwg_stricmp(x->handle, y->handle);
}

// Returns the bits of the requested steps that failed, or all of them without a drawing. What is
// already open, allocated or valid is kept, so repeated calls are cheap.
int16_t dwg_prepdwg(DwgDrawing* d, int what) {
  if (!d) return static_cast<int16_t>(what);
  int16_t failed = 0;
  if ((what & DWG_PREP_FILE) && !d->file) {
    if (!d->fileName || !*d->fileName) failed |= DWG_PREP_FILE;
    else if (!(d->file = hxpath::Open(d->fileName, "rb"))) failed |= DWG_PREP_FILE;
  }
  if (what & DWG_PREP_BUFFERS) {
    int windows = d->version == DWG_V_R13 ? 1 : 2;
    for (int i = 0; i < windows; ++i) {
      DwgReadBuffer& rb = d->readBuffers[i];
      if (rb.data) continue;
      rb = DwgReadBuffer{};
      // A new window holds no file bytes yet, and this position marks it so.
      rb.filePosition = DWG_WINDOW_EMPTY;
      rb.data = static_cast<unsigned char*>(std::malloc(DWG_READ_WINDOW));
      if (!rb.data) {
        failed |= DWG_PREP_BUFFERS;
        continue;
      }
      rb.size = DWG_READ_WINDOW;
    }
  }
  if (what & DWG_PREP_INDEX) failed |= PrepIndex(d);
  return failed;
}

// With a start the drawing argument is ignored; without one the walk begins at the head of the
// entity list. On failure result stays untouched.
DWG_EXPORT int dwg_entnext(const DwgEname* start, DwgEname* result, DwgDrawing* drawing) {
  if (!result) return DWG_FAIL;
  DwgDrawing* d = start ? start->drawing : drawing;
  if (!d) return DWG_FAIL;
  DwgEntity* e;
  if (start) {
    if (!start->entity) {
      DwgErrno = DWG_E_NO_NEXT;
      return DWG_FAIL;
    }
    e = start->entity->next;
  } else {
    e = d->entities;
  }
  while (e && Erased(e)) e = e->next;
  if (!e) {
    DwgErrno = DWG_E_NO_NEXT;
    return DWG_FAIL;
  }
  if (e->type == DWG_T_ENDBLK) {
    DwgErrno = DWG_E_AT_ENDBLK;
    return DWG_FAIL;
  }
  *result = {e, d};
  return DWG_OK;
}

DWG_EXPORT int dwg_entlast(DwgEname* result, DwgDrawing* d) {
  if (!result || !d) return DWG_FAIL;
  DwgEntity* found = d->lastEntity;
  if (!found || !Qualifies(found)) {
    found = nullptr;
    // The list links only forward, so the scan runs to its end and keeps the latest match.
    for (DwgEntity* e = d->entities; e; e = e->next)
      if (Qualifies(e)) found = e;
    d->lastEntity = found;
  }
  if (!found) {
    DwgErrno = DWG_E_NO_ENTITY;
    return DWG_FAIL;
  }
  *result = {found, d};
  return DWG_OK;
}

// A toggle: a second call restores the entity. The node stays linked and indexed, so a walk can
// continue from it and dwg_handent still finds it.
DWG_EXPORT int dwg_entdel(const DwgEname* ename) {
  if (!ename || !ename->entity) return DWG_FAIL;
  ename->entity->type ^= DWG_T_ERASED;
  return DWG_OK;
}

DWG_EXPORT int dwg_handent(const char* handle, DwgEname* result, DwgDrawing* d) {
  if (!handle || !result || !d) return DWG_FAIL;
  if (dwg_prepdwg(d, DWG_PREP_INDEX) != 0 || !d->handleIndex || d->handleCount < 1)
    return DWG_FAIL;
  DwgEntity key{};
  // The cast only satisfies the field's type; the comparison just reads the text.
  key.handle = const_cast<char*>(handle);
  DwgEntity* keyCell = &key;
  void* hit = std::bsearch(&keyCell, d->handleIndex, static_cast<size_t>(d->handleCount),
                           sizeof(DwgEntity*), dwg_cmphandle);
  if (!hit) {
    DwgErrno = DWG_E_NO_HANDLE;
    return DWG_FAIL;
  }
  *result = {*static_cast<DwgEntity**>(hit), d};
  return DWG_OK;
}
