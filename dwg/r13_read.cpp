// R13 file layout and the object walk.
//
// The file header gives the section locators; the objects lie back to back between the objects
// start and the object map and are read strictly in file order through the drawing's first read
// buffer. Each object is its size, its data as a bit stream and a two-byte check value that is
// not examined. This unit reads what all objects share (type, handle, extended data, the common
// fields and the handle stream), hands the rest to the per-type readers and runs the whole read:
// walk, duplicate removal, assembly, resolution, header variables.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "r13.h"

namespace {

constexpr int kFileHeader = 128;
constexpr int kSizeWindow = 30;
constexpr int kClassTextLimit = 512;

// Slots of the locators the reader keeps.
struct Locator {
  int32_t address;
  int32_t size;
};

// Positions of the file's sections (file offsets).
struct Layout {
  int32_t objectsStart = 0, objectsEnd = 0, headerStart = 0, headerEnd = 0;
  int32_t classesStart = 0, classesSize = 0;  // locator 1
};

// Object list and control list of one read, each with its tail.
struct ObjectLists {
  DwgEntity* objects = nullptr;
  DwgEntity* objectsTail = nullptr;
  int32_t count = 0;
  DwgEntity* controls = nullptr;
  std::vector<int> entityClasses;  // object types of the classes that are entities
};

bool InInt32(int64_t v) { return v >= 0 && v <= INT32_MAX; }

int ReadAt(std::FILE* file, int32_t offset, unsigned char* out, int n) {
  if (std::fseek(file, offset, SEEK_SET) != 0) return -1;
  return std::fread(out, 1, static_cast<size_t>(n), file) == static_cast<size_t>(n) ? 0 : -1;
}

int ReadLocators(std::FILE* file, Layout* out) {
  unsigned char h[kFileHeader];
  if (ReadAt(file, 0, h, kFileHeader) != 0) return -2;
  if (h[0] != 'A' || h[1] != 'C') return -2;
  int version = 0;
  for (int i = 2; i < 6 && h[i] >= '0' && h[i] <= '9'; ++i) version = version * 10 + (h[i] - '0');
  int32_t image = dwg_rd32(h + 13);
  int count = static_cast<int8_t>(h[21]);
  if (version < 1012 || image <= 0 || count < 3 || count > 10) return -2;
  Locator slots[4] = {};
  for (int k = 0; k < count; ++k) {
    const unsigned char* p = h + 25 + 9 * k;
    if (p[0] > 3) continue;
    slots[p[0]] = {dwg_rd32(p + 1), dwg_rd32(p + 5)};
  }
  for (int k = 0; k < 4 && k < count; ++k)
    if (slots[k].address < 1 || slots[k].size < 0) return -2;
  unsigned char v[4];
  int64_t start;
  if (count > 3) {
    if (!InInt32(static_cast<int64_t>(slots[3].address) + 16) ||
        ReadAt(file, slots[3].address + 16, v, 4) != 0)
      return -2;
    start = dwg_rd32(v);
  } else {
    if (!InInt32(static_cast<int64_t>(image) + 16) || ReadAt(file, image + 16, v, 4) != 0)
      return -2;
    start = static_cast<int64_t>(dwg_rd32(v)) + image + 36;
  }
  int64_t hdrStart = static_cast<int64_t>(slots[0].address) + 20;
  int64_t hdrEnd = static_cast<int64_t>(slots[0].address) + slots[0].size - 18;
  if (!InInt32(start) || !InInt32(hdrStart) || !InInt32(hdrEnd)) return -2;
  out->objectsStart = static_cast<int32_t>(start);
  out->objectsEnd = slots[2].address;
  out->headerStart = static_cast<int32_t>(hdrStart);
  out->headerEnd = static_cast<int32_t>(hdrEnd);
  out->classesStart = slots[1].address;
  out->classesSize = slots[1].size;
  return count > 3 ? 1 : 0;
}

// ReadLocators with the file position put back; -1 without a file.
int Locate(std::FILE* file, Layout* layout) {
  if (!file) return -1;
  long saved = std::ftell(file);
  int r = ReadLocators(file, layout);
  if (saved >= 0) std::fseek(file, saved, SEEK_SET);
  return r;
}

// Makes the read buffer hold at least `length` bytes (for an object longer than the usual
// window), after checking that the file has them from `offset` on. Returns 0, -2 or -4.
int GrowWindow(DwgDrawing* drawing, int32_t offset, int32_t length) {
  long here = std::ftell(drawing->file);
  if (std::fseek(drawing->file, 0, SEEK_END) != 0) return -4;
  long fileSize = std::ftell(drawing->file);
  std::fseek(drawing->file, here, SEEK_SET);
  if (fileSize < 0 || static_cast<int64_t>(offset) + length > fileSize) return -4;
  DwgReadBuffer& rb = drawing->readBuffers[0];
  void* grown = std::realloc(rb.data, static_cast<size_t>(length));
  if (!grown) return -2;
  rb.data = static_cast<unsigned char*>(grown);
  rb.size = length;
  rb.filePosition = DWG_WINDOW_EMPTY;
  rb.spare = 0;
  return 0;
}

// ---- Extended data -----------------------------------------------------------------------------

// Payload bytes (after the code byte) that an item of `code` copies from the stream; for codes
// 0 and 4 the length byte is read first and counted here.
int ItemFixedSize(int code) {
  switch (code) {
    case 2: return 1;
    case 3: case 5: return 8;
    case 10: case 11: case 12: case 13: return 24;
    case 40: case 41: case 42: return 8;
    case 70: return 2;
    case 71: return 4;
    default: return -1;
  }
}

// Appends n bytes to the block being measured (out null) or filled.
void Put(unsigned char* out, int32_t* size, const void* bytes, int n) {
  if (out) std::memcpy(out + *size, bytes, static_cast<size_t>(n));
  *size += n;
}

// Reads one item at the cursor into the block. Returns 0 or -7.
int ReadItem(DwgR13Cursor* c, unsigned char* out, int32_t* size) {
  unsigned char code = 0;
  unsigned char raw[260];
  if (dwg_r13value(c, &code, 0, DWG_R13_RC) != 0) return -7;
  Put(out, size, &code, 1);
  int n;
  if (code == 0 || code == 4) {
    unsigned char length = 0;
    if (dwg_r13value(c, &length, 0, DWG_R13_RC) != 0) return -7;
    Put(out, size, &length, 1);
    n = length + (code == 0 ? 2 : 0);
  } else {
    n = ItemFixedSize(code);
    if (n < 0) return -7;
  }
  if (n > 0 && dwg_r13value(c, raw, 0, 8 * n) != 0) return -7;
  Put(out, size, raw, n);
  return 0;
}

// One pass over the extended data: measures (out null) or fills. The cursor ends after the
// closing zero size. Returns 0 or -7; *groups receives the number of groups.
int XdataPass(DwgR13Cursor* c, unsigned char* out, int32_t* size, int* groups) {
  *size = 2;
  *groups = 0;
  for (;;) {
    int16_t groupSize = 0;
    if (dwg_r13value(c, &groupSize, 0, DWG_R13_BS) != 0) return -7;
    if (groupSize == 0) return 0;
    char handle[DWG_HANDLE_TEXT];
    unsigned char binary[8];
    if (groupSize < 0 || dwg_r13value(c, handle, 0, DWG_R13_CH) < 0) return -7;
    if (dwg_convhandle(handle, binary, 2, 0) != 0) return -7;
    int64_t startBits = static_cast<int64_t>(c->byte) * 8 + c->bit;
    if (startBits + 8 * static_cast<int64_t>(groupSize) > static_cast<int64_t>(c->end) * 8)
      return -7;
    unsigned char one = 1;
    Put(out, size, &one, 1);
    Put(out, size, binary, 8);
    while (static_cast<int64_t>(c->byte) * 8 + c->bit - startBits < 8 * groupSize)
      if (ReadItem(c, out, size) != 0) return -7;
    int64_t endBits = startBits + 8 * static_cast<int64_t>(groupSize);
    c->byte = static_cast<int32_t>(endBits / 8);
    c->bit = static_cast<int16_t>(endBits % 8);
    if (*size > 0xFFFF + 2) return -7;
    ++*groups;
  }
}

// Reads the object's extended data; *block receives a new block or null. Returns 0, -2 or -7.
int ReadXdata(DwgR13Cursor* c, unsigned char** block) {
  *block = nullptr;
  DwgR13Cursor measure = *c;
  int32_t size = 0;
  int groups = 0;
  if (XdataPass(&measure, nullptr, &size, &groups) != 0) return -7;
  if (groups == 0) {
    *c = measure;
    return 0;
  }
  unsigned char* out = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
  if (!out) return -2;
  XdataPass(c, out, &size, &groups);
  dwg_wr16(out, static_cast<int16_t>(static_cast<uint16_t>(size - 2)));
  *block = out;
  return 0;
}

// ---- Common object fields ----------------------------------------------------------------------

int AppendRef(DwgObjectInfo* info, DwgHandleRef** tail, int code, const char* handle) {
  DwgHandleRef* ref = static_cast<DwgHandleRef*>(std::calloc(1, sizeof(DwgHandleRef)));
  if (!ref) return -2;
  ref->code = static_cast<uint8_t>(code);
  ref->handle = strdup(handle);
  if (!ref->handle) {
    std::free(ref);
    return -2;
  }
  if (*tail) (*tail)->next = ref;
  else info->refs = ref;
  *tail = ref;
  return 0;
}

// Reads the common fields and the handle stream of one object (data from dataStart to dataEnd,
// buffer offsets). The cursor ends right after the mode bits. Returns 0, -2 or -7.
int ReadObjectInfo(DwgR13Cursor* c, int category, int32_t dataStart, int32_t dataEnd,
                   DwgEntity* node) {
  if (category == 0) return 0;
  DwgR13Fields in(c);
  bool entity = category >= 1 && category <= 3;
  if (entity && in.bit()) {
    int32_t graphics = 0;
    if (dwg_r13value(c, &graphics, 0, DWG_R13_RL) != 0 || graphics < 0 ||
        graphics > c->end - c->byte)
      return -7;
    c->byte += graphics;
  }
  int32_t dataBits = 0;
  if (in.status() != 0 || dwg_r13value(c, &dataBits, 0, DWG_R13_RL) != 0) return -7;
  // Entities: entity mode (2 bits), reactor count, by-layer linetype bit, no-links bit; other
  // objects: the reactor count. The count is a bit long, whose two bits stand alone only when
  // it is 0; the reactors themselves are handle references.
  uint8_t mode = entity ? in.bits(2) : 0;
  int32_t reactors = in.bl();
  uint8_t flags = entity ? in.bits(2) : 0;
  if (in.status() != 0 || reactors < 0) return -7;
  node->objectInfo->modeBits = static_cast<uint8_t>(mode << 4 | flags);
  int64_t streamBits = static_cast<int64_t>(dataStart) * 8 + dataBits;
  if (dataBits <= 0 || streamBits >= static_cast<int64_t>(dataEnd) * 8) return -7;
  DwgR13Cursor hs = {c->data, static_cast<int32_t>(streamBits / 8),
                     static_cast<int16_t>(streamBits % 8), dataEnd};
  int32_t limit = dataEnd - (hs.bit != 0 ? 1 : 0);
  DwgHandleRef* tail = nullptr;
  while (hs.byte < limit) {
    char handle[DWG_HANDLE_TEXT];
    int code = dwg_r13value(&hs, handle, 0, DWG_R13_CH);
    if (code < 0) break;
    if (AppendRef(node->objectInfo, &tail, code, handle) != 0) return -2;
  }
  return 0;
}

// ---- Classes ----------------------------------------------------------------------------------

// Object types from 500 on are the file's classes. Those whose item class is 0x1F2 are entities
// and have the common entity fields; the others are objects. A classes section that cannot be
// read leaves the list empty (every such type then has no fields read).
void ReadClasses(DwgDrawing* drawing, const Layout& layout, std::vector<int>* entityClasses) {
  int32_t off = 0;
  if (layout.classesStart < 1 || layout.classesSize < 20 ||
      dwg_r13window(layout.classesStart, layout.classesSize, drawing, &off) != 0)
    return;
  const unsigned char* base = drawing->readBuffers[0].data + off;
  int32_t length = dwg_rd32(base + 16);
  if (length < 0 || length > layout.classesSize - 20) return;
  DwgR13Cursor c = {drawing->readBuffers[0].data, off + 20, 0, off + 20 + length};
  while (c.byte < c.end) {
    DwgR13Fields in(&c);
    int16_t number = in.bs();
    in.bs();  // version
    for (int i = 0; i < 3; ++i) std::free(in.tv(kClassTextLimit));
    in.bit();  // was a zombie
    int16_t itemClass = in.bs();
    if (in.status() != 0) return;
    if (itemClass == 0x1F2) entityClasses->push_back(number);
  }
}

// ---- Object walk -------------------------------------------------------------------------------

DwgEntity* NewNode(int32_t ordinal, const char* handle) {
  DwgEntity* node = static_cast<DwgEntity*>(std::calloc(1, sizeof(DwgEntity)));
  if (!node) return nullptr;
  node->color = DWG_COLOR_BYLAYER;
  node->objectInfo = static_cast<DwgObjectInfo*>(std::calloc(1, sizeof(DwgObjectInfo)));
  node->handle = strdup(handle);
  if (!node->objectInfo || !node->handle) {
    dwg_freeentll(node);
    return nullptr;
  }
  node->objectInfo->ordinal = ordinal;
  return node;
}

int AttachXdata(DwgEntity* node, unsigned char* block) {
  if (!block) return 0;
  if (!node->common) node->common = static_cast<DwgCommonData*>(std::calloc(1, sizeof(DwgCommonData)));
  if (!node->common) {
    std::free(block);
    return -2;
  }
  node->common->xdata = block;
  return 0;
}

void Keep(ObjectLists* lists, DwgEntity* node, int category) {
  if (category != 4) {
    if (lists->objectsTail) lists->objectsTail->next = node;
    else lists->objects = node;
    lists->objectsTail = node;
    ++lists->count;
    return;
  }
  if (node->type != DWG_T_TABLE) {
    dwg_freeentll(node);
    return;
  }
  int index = static_cast<DwgTableControlData*>(node->data)->tableIndex;
  for (DwgEntity** p = &lists->controls; *p; p = &(*p)->next) {
    if (static_cast<DwgTableControlData*>((*p)->data)->tableIndex != index) continue;
    DwgEntity* old = *p;
    node->next = old->next;
    old->next = nullptr;
    dwg_freeentll(old);
    *p = node;
    return;
  }
  node->next = lists->controls;
  lists->controls = node;
}

// Reads the object at file position `pos`; *next receives the following position.
int ReadObject(DwgDrawing* drawing, int32_t pos, int32_t objectsEnd, int32_t ordinal,
               ObjectLists* lists, int32_t* next) {
  int32_t off = 0;
  if (dwg_r13window(pos, kSizeWindow, drawing, &off) != 0) return -4;
  int32_t size = 0;
  int field = 0;
  dwg_r13objsize(drawing->readBuffers[0].data + off, &size, &field);
  int64_t total = static_cast<int64_t>(size) + field + 2;
  if (total < 5) return -6;
  if (static_cast<int64_t>(pos) + total > objectsEnd) return -7;
  *next = static_cast<int32_t>(pos + total);
  int r = dwg_r13window(pos, static_cast<int32_t>(total), drawing, &off);
  if (r == -3) {
    r = GrowWindow(drawing, pos, static_cast<int32_t>(total));
    if (r == 0) r = dwg_r13window(pos, static_cast<int32_t>(total), drawing, &off);
  }
  if (r == -2) return -2;
  if (r != 0) return -4;
  int32_t dataStart = off + field;
  int32_t dataEnd = dataStart + size;
  DwgR13Cursor c = {drawing->readBuffers[0].data, dataStart, 0, dataEnd};
  int16_t type = 0;
  char handle[DWG_HANDLE_TEXT];
  if (dwg_r13value(&c, &type, 0, DWG_R13_BS) != 0 || dwg_r13value(&c, handle, 0, DWG_R13_H) != 0)
    return -7;
  int category = dwg_r13category(static_cast<uint16_t>(type));
  if (category == 0 && std::find(lists->entityClasses.begin(), lists->entityClasses.end(), type) !=
                           lists->entityClasses.end())
    category = 1;
  DwgEntity* node = NewNode(ordinal, handle);
  if (!node) return -2;
  unsigned char* block = nullptr;
  r = ReadXdata(&c, &block);
  if (r == 0) r = AttachXdata(node, block);
  if (r == 0) r = ReadObjectInfo(&c, category, dataStart, dataEnd, node);
  if (r == 0 && type >= 1 && type <= 69) r = dwg_r13readtype(drawing, &c, type, node);
  if (r != 0) {
    dwg_freeentll(node);
    return r;
  }
  Keep(lists, node, category);
  return 0;
}

}  // namespace

int dwg_r13locators(std::FILE* file, int32_t* objectsStart, int32_t* objectsEnd,
                    int32_t* headerStart, int32_t* headerEnd) {
  Layout layout;
  int r = Locate(file, &layout);
  if (r < 0) return r;
  if (objectsStart) *objectsStart = layout.objectsStart;
  if (objectsEnd) *objectsEnd = layout.objectsEnd;
  if (headerStart) *headerStart = layout.headerStart;
  if (headerEnd) *headerEnd = layout.headerEnd;
  return r;
}

int dwg_r13window(int32_t offset, int32_t length, DwgDrawing* drawing, int32_t* bufferOffset) {
  if (!drawing || !bufferOffset || offset < 0 || length < 1) return -1;
  if (dwg_prepdwg(drawing, 1 | 2) != 0 || !drawing->file || !drawing->readBuffers[0].data)
    return -2;
  DwgReadBuffer& rb = drawing->readBuffers[0];
  if (length > rb.size) return -3;
  int64_t loadedEnd = static_cast<int64_t>(rb.filePosition) + rb.spare;
  if (rb.filePosition >= 0 && offset >= rb.filePosition && offset + static_cast<int64_t>(length) <= loadedEnd) {
    *bufferOffset = offset - rb.filePosition;
    return 0;
  }
  rb.filePosition = DWG_WINDOW_EMPTY;
  rb.spare = 0;
  if (std::fseek(drawing->file, offset, SEEK_SET) != 0) return -4;
  size_t n = std::fread(rb.data, 1, static_cast<size_t>(rb.size), drawing->file);
  rb.filePosition = offset;
  rb.spare = static_cast<int32_t>(n);
  if (n < static_cast<size_t>(length)) return -4;
  *bufferOffset = 0;
  return 0;
}

int16_t dwg_r13read(DwgDrawing* drawing) {
  if (!drawing) return -2;
  if (dwg_prepdwg(drawing, 1 | 2) != 0) return -4;
  Layout layout;
  if (Locate(drawing->file, &layout) < 0) return -5;
  int32_t objectsStart = layout.objectsStart, objectsEnd = layout.objectsEnd;
  ObjectLists lists;
  ReadClasses(drawing, layout, &lists.entityClasses);
  int r = 0;
  for (int32_t pos = objectsStart, ordinal = 0; r == 0 && pos < objectsEnd; ++ordinal)
    r = ReadObject(drawing, pos, objectsEnd, ordinal, &lists, &pos);
  if (r == 0) r = dwg_r13dedup(&lists.objects, &lists.count);
  if (r == 0) r = dwg_r13assemble(drawing, &lists.controls, &lists.objects, &lists.count);
  if (r == 0) r = dwg_r13resolve(drawing);
  if (r == 0) {
    for (DwgEntity* list : {drawing->entities, drawing->blockEntities})
      for (DwgEntity* n = list; n; n = n->next) dwg_r13release(n, DWG_R13_RELEASE_INFO);
    r = dwg_r13hdrvars(drawing, layout.headerStart, layout.headerEnd);
    if (r == 0) dwg_r13vportvars(drawing);
  }
  dwg_freeentll(lists.objects);
  dwg_freeentll(lists.controls);
  return static_cast<int16_t>(r);
}
