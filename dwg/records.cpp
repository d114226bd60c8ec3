// R10/R12 entity records: the two read windows through which all record bytes are fetched, and
// the walk from record to record over the entity, block and extra sections.
//
// Records come from outside files: a record shorter than its own 8-byte header, a walk that
// makes no progress (a jump back into records already read, or to itself) and a window read
// beyond the bytes the file gave all fail instead of looping or reading stale bytes.
#include <cstdlib>
#include <cstring>

#include "records.h"

DwgReadState* dwg_readstate(DwgDrawing* d) {
  if (!d->spareBlock) d->spareBlock = std::calloc(1, sizeof(DwgReadState));
  return static_cast<DwgReadState*>(d->spareBlock);
}


int dwg_fillbuf(int32_t address, int32_t count, DwgDrawing* d, int* window, int32_t* offset) {
  if (!d || !window || !offset || address < 0 || address < d->entitiesStart || count < 1)
    return -1;
  if (dwg_prepdwg(d, DWG_PREP_FILE | DWG_PREP_BUFFERS) != 0) return -2;
  int w = (d->version != DWG_V_R13 && d->extrasStart > 0 && address >= d->extrasStart) ? 1 : 0;
  DwgReadBuffer& rb = d->readBuffers[w];
  if (count > rb.size) return -3;
  // `spare` holds the number of bytes the last read gave: beyond them the window is stale.
  if (rb.filePosition >= 0 && address >= rb.filePosition &&
      static_cast<int64_t>(address) + count <= static_cast<int64_t>(rb.filePosition) + rb.spare) {
    *window = w;
    *offset = address - rb.filePosition;
    return 0;
  }
  rb.filePosition = DWG_WINDOW_EMPTY;
  rb.spare = 0;
  if (std::fseek(d->file, address, SEEK_SET) != 0) return -4;
  size_t n = std::fread(rb.data, 1, static_cast<size_t>(rb.size), d->file);
  if (std::ferror(d->file)) {
    std::clearerr(d->file);
    return -4;
  }
  if (n < static_cast<size_t>(count)) return -4;
  rb.filePosition = address;
  rb.spare = static_cast<int32_t>(n);
  *window = w;
  *offset = 0;
  return 0;
}

const unsigned char* dwg_fetch(DwgDrawing* d, int32_t address, int32_t count, int* status) {
  int w = 0;
  int32_t off = 0;
  *status = dwg_fillbuf(address, count, d, &w, &off);
  return *status == 0 ? d->readBuffers[w].data + off : nullptr;
}

namespace {

bool InSection(const DwgDrawing* d, int32_t pos) {
  return (pos >= d->entitiesStart && pos < d->entitiesEnd) ||
         (pos >= d->blocksStart && pos < d->blocksEnd) ||
         (pos >= d->extrasStart && pos < d->extrasEnd);
}

// Steps the walk may take: every step but a jump advances by at least 8 bytes, so a walk
// over the three sections takes no more steps than their bytes / 8, jumps included.
int32_t StepBudget(const DwgDrawing* d) {
  int64_t bytes = static_cast<int64_t>(d->entitiesEnd - d->entitiesStart) +
                  (d->blocksEnd - d->blocksStart) + (d->extrasEnd - d->extrasStart);
  int64_t steps = bytes / 4 + 16;
  return steps > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(steps);
}

}  // namespace

bool dwg_beginwalk(DwgDrawing* d) {
  DwgReadState* s = dwg_readstate(d);
  if (!s) return false;
  *s = DwgReadState{};
  s->stepsLeft = StepBudget(d);
  return true;
}

int dwg_nextrec(int32_t* position, DwgDrawing* d) {
  if (!position || !d) return -1;
  DwgReadState* s = dwg_readstate(d);
  if (!s) return -2;
  if (--s->stepsLeft < 0) return DWG_REC_NO_PROGRESS;
  int st;
  const unsigned char* rec = dwg_fetch(d, *position, 8, &st);
  if (!rec) return st;
  int64_t next;  // in 64 bits: both terms come from the file
  if (rec[0] != DWG_T_PATCH) {
    uint16_t length = dwg_rdu16(rec + 2);
    if (length < 8) return DWG_REC_NO_PROGRESS;
    next = int64_t{*position} + length;
  } else {
    uint32_t value = static_cast<uint32_t>(dwg_rd32(rec + 4));
    next = (value >> 29) == 4 ? int64_t{d->extrasStart} + (value & 0x1FFFFFFF)
                              : static_cast<int32_t>(value);
    if (next == *position) return DWG_REC_NO_PROGRESS;
  }
  if (next > INT32_MAX) return 1;  // beyond every section
  *position = static_cast<int32_t>(next);
  return InSection(d, *position) ? 0 : 1;
}

DWG_EXPORT int dwg_bentnext(int32_t* position, int skipErased, DwgDrawing* d) {
  if (!position || !d) return -1;
  if (!dwg_readstate(d)) return -2;
  if (*position == -1 || *position == -2) {
    bool blocks = *position == -2;
    int32_t start = blocks ? d->blocksStart : d->entitiesStart;
    int32_t end = blocks ? d->blocksEnd : d->entitiesEnd;
    if (end <= start) return 1;
    dwg_beginwalk(d);
    *position = start;
  } else {
    int r = dwg_nextrec(position, d);
    if (r != 0) return r;
  }
  for (;;) {
    int st;
    const unsigned char* rec = dwg_fetch(d, *position, 8, &st);
    if (!rec) return st;
    if (rec[0] != DWG_T_PATCH && (!skipErased || !(rec[0] & DWG_T_ERASED))) return 0;
    int r = dwg_nextrec(position, d);
    if (r != 0) return r;
  }
}
