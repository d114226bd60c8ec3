// Opening a drawing: the file signature, the R10/R12 header and section addresses, the ten
// table descriptors and their records, the entity section and the block definitions. R13
// files go to the R13 reader.
//
// Every count, size and address of the header is checked against the file before anything is
// allocated or read; a bad file gives its status and error number and frees what was read.
#include <cstdlib>
#include <cstring>
#include <string>

#include "records.h"

namespace {

// Where each table's descriptor lies in the header and the least record size per version.
struct DwgTableDesc {
  const char* name;
  int16_t headerOffset;
  int16_t recordSize;  // as written in R12 files
  int16_t minR10;      // 0: the table is not in R10 files
  int16_t minR12;
};

constexpr DwgTableDesc kTableDescs[DWG_TBL_COUNT] = {
    {"BLOCK", 44, 45, 37, 45},      {"LAYER", 54, 41, 37, 41},   {"STYLE", 64, 198, 194, 198},
    {"LTYPE", 74, 191, 187, 191},   {"VIEW", 84, 153, 149, 153}, {"UCS", 1007, 109, 105, 109},
    {"VPORT", 1280, 253, 249, 253}, {"APPID", 1298, 37, 33, 37}, {"DIMSTYLE", 1314, 324, 0, 324},
    {"VX", 1695, 43, 0, 43},
};

// Open statuses and the error numbers they leave.
enum { kNoName = -1, kNoMemory = -2, kCannotOpen = -3, kReadFailed = -4, kBadFile = -5,
       kBadWalk = -6, kBadRecord = -7 };

int16_t ErrnoFor(int status) {
  switch (status) {
    case kNoName: case kCannotOpen: return DWG_E_OPEN;
    case kReadFailed: return DWG_E_SEEK_READ;
    case kBadFile: return DWG_E_NOT_DWG;
    case kBadWalk: return DWG_E_WALK;
    case kBadRecord: return DWG_E_BAD_RECORD;
    default: return 0;
  }
}

// Field reader of one file table record (offsets from 33 on grow by `shift`).
struct FileRec {
  const unsigned char* p;
  int shift;
  double Real(int off) const { return dwg_rdreal(p + Off(off)); }
  int16_t I16(int off) const { return dwg_rd16(p + Off(off)); }
  uint8_t U8(int off) const { return p[Off(off)]; }
  int Off(int off) const { return off >= 33 ? off + shift : off; }
  void Reals(int off, double* v, int n) const {
    for (int i = 0; i < n; ++i) v[i] = Real(off + 8 * i);
  }
  // A zero-padded text of at most `width` characters at an absolute offset; false on no memory.
  static bool Text(const unsigned char* at, int width, char** slot) {
    std::string s(reinterpret_cast<const char*>(at), strnlen(reinterpret_cast<const char*>(at),
                                                              static_cast<size_t>(width)));
    return dwg_setstr(slot, s.c_str(), width) == 0;
  }
  bool Text(int off, int width, char** slot) const { return Text(p + Off(off), width, slot); }
};

bool DecodeBlock(const FileRec& f, DwgBlockRec* r, DwgDrawing* d) {
  r->fileAddress = dwg_rd32(f.p + f.Off(33)) & 0x1FFFFFFF;
  if (r->name[0] == '*' && r->name[1]) {  // anonymous: renumbered for this drawing
    std::string renamed = std::string(r->name, 2) + std::to_string(d->anonymousCounter++);
    if (dwg_setstr(&r->name, renamed.c_str(), 32767) != 0) return false;
  }
  return true;
}

bool DecodeStyle(const FileRec& f, DwgStyleRec* r) {
  r->height = f.Real(33);
  r->widthFactor = f.Real(41);
  r->oblique = f.Real(49);
  r->generation = f.U8(57);
  r->lastHeight = f.Real(58);
  return f.Text(66, 64, &r->fontFile) && f.Text(130, 64, &r->bigFontFile);
}

bool DecodeLtype(const FileRec& f, DwgLtypeRec* r) {
  if (!f.Text(33, 48, &r->description)) return false;
  r->alignment = f.U8(81);
  r->dashCount = f.U8(82) > 12 ? 12 : f.U8(82);
  r->patternLength = f.Real(83);
  if (r->dashCount == 0) return true;
  r->dashes = static_cast<double*>(std::calloc(r->dashCount, sizeof(double)));
  if (!r->dashes) return false;
  f.Reals(91, r->dashes, r->dashCount);
  return true;
}

void DecodeView(const FileRec& f, DwgViewRec* r) {
  r->height = f.Real(33);
  f.Reals(41, r->center, 2);
  r->width = f.Real(57);
  f.Reals(65, r->direction, 3);
  r->viewWord = f.I16(89);
  f.Reals(91, r->target, 3);
  r->lensLength = f.Real(115);
  r->twist = f.Real(123);
  r->frontClip = f.Real(131);
  r->backClip = f.Real(139);
  r->viewMode = f.I16(147);
}

void DecodeVport(const FileRec& f, DwgVportRec* r) {
  f.Reals(33, r->lowerLeft, 2);
  f.Reals(49, r->upperRight, 2);
  f.Reals(65, r->target, 3);
  f.Reals(89, r->direction, 3);
  r->twist = f.Real(113);
  r->height = f.Real(121);
  f.Reals(129, r->center, 2);
  r->aspect = f.Real(145);
  r->lensLength = f.Real(153);
  r->frontClip = f.Real(161);
  r->backClip = f.Real(169);
  int16_t* words[] = {&r->viewMode, &r->circleZoom, &r->fastZoom, &r->ucsIcon,
                      &r->snapOn,   &r->gridOn,     &r->snapStyle, &r->snapIsopair};
  for (int i = 0; i < 8; ++i) *words[i] = f.I16(177 + 2 * i);
  r->snapRotation = f.Real(193);
  f.Reals(201, r->snapBase, 2);
  f.Reals(217, r->snapSpacing, 2);
  f.Reals(233, r->gridSpacing, 2);
}

// DIMSTYLE records exist only in R12 files; the offsets are those of the R12 record.
bool DecodeDimstyle(const unsigned char* p, DwgDimstyleRec* r) {
  for (int i = 0; i < 15; ++i) r->reals[i] = dwg_rdreal(p + 35 + 8 * i);
  std::memcpy(r->flags71, p + 155, 8);
  std::memcpy(r->flags170, p + 163, 6);
  struct { int off, width; char** slot; } texts[] = {
      {169, 16, &r->dimpost}, {185, 16, &r->dimapost}, {201, 33, &r->dimblk},
      {234, 33, &r->dimblk1}, {267, 33, &r->dimblk2}};
  for (const auto& t : texts)
    if (!FileRec::Text(p + t.off, t.width, t.slot)) return false;
  for (int i = 0; i < 3; ++i) r->colors[i] = dwg_rd16(p + 300 + 2 * i);
  r->dimtfac = dwg_rdreal(p + 306);
  r->dimgap = dwg_rdreal(p + 314);
  const uint8_t defaults[15] = {2, 4, 4, 2, 2, 0, 0, 0, 0, 1, 0, 0, 0, 3, 0};
  std::memcpy(r->flags270, defaults, sizeof defaults);
  return true;
}

// Gives every text field of a record an empty text.
bool EmptyTexts(int table, void* rec) {
  char** name = &static_cast<DwgRecHead*>(rec)->name;
  if (dwg_setstr(name, "", 0) != 0) return false;
  auto empty = [](char** slot) { return dwg_setstr(slot, "", 0) == 0; };
  switch (table) {
    case DWG_TBL_BLOCK: return empty(&static_cast<DwgBlockRec*>(rec)->extraText);
    case DWG_TBL_LAYER: return empty(&static_cast<DwgLayerRec*>(rec)->extraText);
    case DWG_TBL_STYLE: {
      auto* r = static_cast<DwgStyleRec*>(rec);
      return empty(&r->fontFile) && empty(&r->bigFontFile);
    }
    case DWG_TBL_LTYPE: return empty(&static_cast<DwgLtypeRec*>(rec)->description);
    case DWG_TBL_DIMSTYLE: {
      auto* r = static_cast<DwgDimstyleRec*>(rec);
      return empty(&r->dimpost) && empty(&r->dimapost) && empty(&r->dimblk) &&
             empty(&r->dimblk1) && empty(&r->dimblk2) && empty(&r->extraText);
    }
    default: return true;
  }
}

}  // namespace

int dwg_readtabrec(const unsigned char* p, void* rec, int table, int recordSize, DwgDrawing* d) {
  if (!p || !rec || !d || table < 0 || table >= DWG_TBL_COUNT) return -1;
  int16_t min = d->version == DWG_V_R10 ? kTableDescs[table].minR10 : kTableDescs[table].minR12;
  if (min == 0 || recordSize < min) return -1;
  std::memset(rec, 0, dwg_tabrecsize(table));
  auto* head = static_cast<DwgRecHead*>(rec);
  head->flags = p[0];
  if (!EmptyTexts(table, rec)) return -2;
  if (head->flags & 0x80) return 0;
  FileRec f{p, d->version == DWG_V_R10 ? 0 : 2};
  if (!FileRec::Text(p + 1, 32, &head->name)) return -2;
  bool ok = true;
  switch (table) {
    case DWG_TBL_BLOCK: ok = DecodeBlock(f, static_cast<DwgBlockRec*>(rec), d); break;
    case DWG_TBL_LAYER: {
      auto* r = static_cast<DwgLayerRec*>(rec);
      r->color = f.I16(33);
      r->ltype = f.I16(35);
      break;
    }
    case DWG_TBL_STYLE: ok = DecodeStyle(f, static_cast<DwgStyleRec*>(rec)); break;
    case DWG_TBL_LTYPE: ok = DecodeLtype(f, static_cast<DwgLtypeRec*>(rec)); break;
    case DWG_TBL_VIEW: DecodeView(f, static_cast<DwgViewRec*>(rec)); break;
    case DWG_TBL_UCS: {
      auto* r = static_cast<DwgUcsRec*>(rec);
      f.Reals(33, r->origin, 3);
      f.Reals(57, r->xAxis, 3);
      f.Reals(81, r->yAxis, 3);
      break;
    }
    case DWG_TBL_VPORT: DecodeVport(f, static_cast<DwgVportRec*>(rec)); break;
    case DWG_TBL_DIMSTYLE: ok = DecodeDimstyle(p, static_cast<DwgDimstyleRec*>(rec)); break;
    case DWG_TBL_VX: static_cast<DwgVxRec*>(rec)->viewportAddress = dwg_rd32(p + 35); break;
    default: break;
  }
  return ok ? 0 : -2;
}

namespace {

long FileSize(std::FILE* f) {
  if (std::fseek(f, 0, SEEK_END) != 0) return -1;
  return std::ftell(f);
}

// Reads the records of one table; an open status.
int ReadTable(DwgDrawing* d, int t, long fileSize) {
  const DwgTableDesc& desc = kTableDescs[t];
  if (desc.headerOffset + 10 > d->header.size) return 0;
  const unsigned char* h = d->header.data + desc.headerOffset;
  int16_t recordSize = dwg_rd16(h);
  int32_t countValue = dwg_rd32(h + 2);
  int32_t address = dwg_rd32(h + 6);
  if (countValue < 1) return 0;
  uint16_t count = static_cast<uint16_t>(countValue & 0xFFFF);
  if (count == 0) return 0;
  int16_t min = d->version == DWG_V_R10 ? desc.minR10 : desc.minR12;
  // The records must lie inside the file, and their count fit the table's count field.
  if (recordSize < min || count > 0x7FFF || address < 0 ||
      static_cast<int64_t>(address) + static_cast<int64_t>(count) * recordSize > fileSize)
    return kBadFile;
  unsigned char* buf = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(recordSize)));
  if (!buf) return kNoMemory;
  int status = 0;
  size_t recSize = dwg_tabrecsize(t);
  char* recs = static_cast<char*>(std::calloc(count, recSize));
  if (!recs) status = kNoMemory;
  if (status == 0 && std::fseek(d->file, address, SEEK_SET) != 0) status = kReadFailed;
  if (recs) d->tables[t] = {0, recs};
  for (int i = 0; status == 0 && i < count; ++i) {
    if (std::fread(buf, 1, static_cast<size_t>(recordSize), d->file) != static_cast<size_t>(recordSize))
      status = kReadFailed;
    else if (dwg_readtabrec(buf, recs + recSize * i, t, recordSize, d) != 0)
      status = kNoMemory;
    d->tables[t].count = static_cast<int16_t>(i + 1);  // what the record holds is freed with it
  }
  std::free(buf);
  return status;
}

void Append(DwgEntity* node, DwgEntity** head, DwgEntity** tail) {
  if (*tail) (*tail)->next = node;
  else *head = node;
  *tail = node;
}

// Reads one record into a new node; an open status, the node in *out on success.
int ReadNode(DwgDrawing* d, int32_t address, DwgEntity** out) {
  *out = nullptr;
  DwgEntity* node = static_cast<DwgEntity*>(std::calloc(1, sizeof(DwgEntity)));
  if (!node) return kNoMemory;
  int st = dwg_readent(node, address, d);
  if (st != 0) {
    dwg_freeentll(node);
    return st == -7 ? kNoMemory : kBadRecord;
  }
  *out = node;
  return 0;
}

int ReadEntities(DwgDrawing* d) {
  int32_t pos = -1;
  int r;
  while ((r = dwg_bentnext(&pos, 1, d)) == 0) {
    DwgEntity* node;
    int st = ReadNode(d, pos, &node);
    if (st != 0) return st;
    Append(node, &d->entities, &d->entitiesTail);
  }
  return r == 1 ? 0 : kBadWalk;
}

// Loads the definition of one BLOCK record; an open status.
int ReadDefinition(DwgDrawing* d, DwgBlockRec* rec) {
  int64_t address = static_cast<int64_t>(rec->fileAddress) + d->blocksStart;
  if (address < d->blocksStart || address >= d->blocksEnd) return 0;
  int32_t pos = static_cast<int32_t>(address);
  if (!dwg_beginwalk(d)) return kNoMemory;
  DwgEntity* node;
  int st = ReadNode(d, pos, &node);
  if (st != 0) return st;
  if (node->type != DWG_T_BLOCK) {
    dwg_freeentll(node);
    return 0;
  }
  dwg_copypoint(rec->basePoint, static_cast<DwgBlockData*>(node->data)->basePoint);
  Append(node, &d->blockEntities, &d->blockEntitiesTail);
  for (;;) {
    int r = dwg_bentnext(&pos, 1, d);
    if (r != 0) return kBadWalk;
    st = ReadNode(d, pos, &node);
    if (st != 0) return st;
    Append(node, &d->blockEntities, &d->blockEntitiesTail);
    if (!rec->firstEntity.entity) rec->firstEntity = {node, d};
    if (node->type == DWG_T_ENDBLK) return 0;
  }
}

int ReadDefinitions(DwgDrawing* d) {
  DwgTable& blocks = d->tables[DWG_TBL_BLOCK];
  for (int i = 0; i < blocks.count; ++i) {
    auto* rec = static_cast<DwgBlockRec*>(dwg_tabrec(&blocks, DWG_TBL_BLOCK, i));
    if (rec->flags & 0x80) continue;
    int st = ReadDefinition(d, rec);
    if (st != 0) return st;
  }
  return 0;
}

// The section of `length` bytes at `start` (in 64 bits: both come from the file) into
// *first / *end; false when it starts before the file or ends after it (or beyond 32-bit
// addresses). A negative length leaves an empty section.
bool PlaceSection(int64_t start, int64_t length, long fileSize, int32_t* first, int32_t* end) {
  const int64_t last = start + (length > 0 ? length : 0);
  if (start < 0 || last > fileSize || last > INT32_MAX) return false;
  *first = static_cast<int32_t>(start);
  *end = static_cast<int32_t>(last);
  return true;
}

// Reads an R10/R12 file after its signature; an open status.
int ReadR12(DwgDrawing* d) {
  unsigned char start[4];
  if (std::fseek(d->file, 20, SEEK_SET) != 0 || std::fread(start, 1, 4, d->file) != 4)
    return kReadFailed;
  int64_t length = static_cast<int64_t>(dwg_rd32(start)) - (d->version == DWG_V_R12 ? 18 : 2);
  if (length < 1000 || length > 2000) return kBadFile;
  if (length > d->header.size) length = d->header.size;
  if (std::fseek(d->file, 0, SEEK_SET) != 0 ||
      std::fread(d->header.data, 1, static_cast<size_t>(length), d->file) != static_cast<size_t>(length))
    return kReadFailed;
  const unsigned char* h = d->header.data;
  long fileSize = FileSize(d->file);
  if (fileSize < 0) return kReadFailed;
  const int64_t entitiesEnd = dwg_rd32(h + 24);
  if (!PlaceSection(dwg_rd32(h + 20), entitiesEnd - dwg_rd32(h + 20), fileSize, &d->entitiesStart,
                    &d->entitiesEnd) ||
      !PlaceSection(dwg_rd32(h + 28), dwg_rd32(h + 32) & 0x1FFFFFFF, fileSize, &d->blocksStart,
                    &d->blocksEnd) ||
      !PlaceSection(dwg_rd32(h + 36), dwg_rd32(h + 40) & 0x1FFFFFFF, fileSize, &d->extrasStart,
                    &d->extrasEnd))
    return kBadFile;
  if (d->blocksEnd <= d->blocksStart && dwg_rd32(h + 44 + 2) > 0 && d->extrasStart > 0)
    d->blocksEnd = d->extrasStart - 32;
  int tables = d->version == DWG_V_R10 ? 8 : DWG_TBL_COUNT;
  for (int t = 0; t < tables; ++t) {
    int st = ReadTable(d, t, fileSize);
    if (st != 0) return st;
  }
  int st = ReadEntities(d);
  return st != 0 ? st : ReadDefinitions(d);
}

// Makes the drawing record with its tables; an open status.
int MakeDrawing(const char* path, DwgDrawing** out) {
  DwgDrawing* d = static_cast<DwgDrawing*>(std::calloc(1, sizeof(DwgDrawing)));
  *out = d;
  if (!d) return kNoMemory;
  if (dwg_setstr(&d->fileName, path, 0x7FFFFFFF) != 0) return kNoMemory;
  d->tables = static_cast<DwgTable*>(std::calloc(DWG_TBL_COUNT, sizeof(DwgTable)));
  d->tableCursor = static_cast<int16_t*>(std::calloc(DWG_TBL_COUNT, sizeof(int16_t)));
  return d->tables && d->tableCursor ? 0 : kNoMemory;
}

// Reads the signature and the version; an open status.
int ReadSignature(DwgDrawing* d) {
  if (dwg_prepdwg(d, DWG_PREP_FILE) != 0) return kCannotOpen;
  unsigned char sig[24];
  if (std::fread(sig, 1, 24, d->file) != 24 || sig[0] != 'A' || sig[1] != 'C') return kBadFile;
  std::string digits(reinterpret_cast<const char*>(sig + 2), 4);
  if (digits == "1009") d->version = DWG_V_R12;
  else if (digits == "1012") d->version = DWG_V_R13;
  else if (digits == "1006") d->version = DWG_V_R10;
  else return kBadFile;
  return 0;
}

}  // namespace

DWG_EXPORT DwgDrawing* dwg_opendwg(const char* path, int16_t* status) {
  if (status) *status = 0;
  DwgDrawing* d = nullptr;
  int st = (!path || !*path) ? kNoName : MakeDrawing(path, &d);
  if (st == 0) st = ReadSignature(d);
  if (st == 0 && (dwg_prepdwg(d, DWG_PREP_BUFFERS) != 0 || !dwg_beginwalk(d))) st = kNoMemory;
  if (st == 0 && dwg_makesvbuf(0, &d->header, d->tables) < 0) st = kNoMemory;
  if (st == 0) st = d->version == DWG_V_R13 ? dwg_r13read(d) : ReadR12(d);
  if (status) *status = static_cast<int16_t>(st);
  if (st == 0) {
    dwg_fixtables(d);  // its result does not matter: a drawing that was read is handed out
    return d;
  }
  if (st != kNoMemory) DwgErrno = ErrnoFor(st);
  dwg_freefilell(d);
  return nullptr;
}
