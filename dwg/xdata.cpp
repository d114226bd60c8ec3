// Extended data in memory: the one block layout (16-bit length, then items of a code byte and
// a value) built from R10/R12 file bytes and from the -3 part of a result-buffer list.
//
// Item sizes are one table, used by both conversions. File bytes come from outside: an item
// that crosses the end of the input is malformed, and no block grows beyond what its 16-bit
// length can state.
#include <cstdlib>
#include <cstring>
#include <string>

#include "records.h"

namespace {

constexpr int32_t kMaxBlock = 0xFFFF + 2;

// Bytes after the code byte of an item in the file form (text items: n + 1), or -1 for a code
// that is not in the table. `next` is the byte after the code (the length byte of texts and
// binary items), or -1 when absent.
int32_t FileItemSize(int code, int next) {
  switch (code) {
    case 0: case 4: return next < 0 ? -1 : next + 1;
    case 1: case 3: case 70: return 2;
    case 2: return 1;
    case 5: case 40: case 41: case 42: return 8;
    case 10: case 11: case 12: case 13: return 24;
    case 71: return 4;
    default: return -1;
  }
}

}  // namespace

int32_t dwg_xitemsize(const unsigned char* item, int32_t left) {
  if (!item || left < 1) return -1;
  int32_t size = FileItemSize(item[0], left > 1 ? item[1] : -1);
  if (size < 0) return -1;
  size += 1 + (item[0] == 0 ? 2 : 0);
  return size <= left ? size : -1;
}

unsigned char* dwg_r12xdata(const unsigned char* bytes, int32_t length, int* status) {
  if (!status) return nullptr;
  *status = 0;
  if (!bytes || length < 0) {
    *status = -1;
    return nullptr;
  }
  // First pass: check every item and size the block.
  int64_t size = 2;
  for (int32_t pos = 0; pos < length;) {
    int code = bytes[pos];
    int next = pos + 1 < length ? bytes[pos + 1] : -1;
    int32_t item = FileItemSize(code, next);
    if (item < 0 || static_cast<int64_t>(pos) + 1 + item > length) {
      *status = -3;
      return nullptr;
    }
    size += 1 + item + (code == 0 ? 2 : 0);
    pos += 1 + item;
  }
  if (size < 3) return nullptr;
  if (size > kMaxBlock) {
    *status = -3;
    return nullptr;
  }
  unsigned char* block = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
  if (!block) {
    *status = -2;
    return nullptr;
  }
  dwg_wr16(block, static_cast<int16_t>(static_cast<uint16_t>(size - 2)));
  unsigned char* out = block + 2;
  for (int32_t pos = 0; pos < length;) {
    int code = bytes[pos];
    int32_t item = FileItemSize(code, pos + 1 < length ? bytes[pos + 1] : -1);
    if (code == 0) {
      int n = bytes[pos + 1];
      const unsigned char text[4] = {0, static_cast<unsigned char>(n), 0, 12};
      std::memcpy(out, text, 4);
      std::memcpy(out + 4, bytes + pos + 2, static_cast<size_t>(n));
      out += 4 + n;
    } else {
      std::memcpy(out, bytes + pos, static_cast<size_t>(1 + item));
      out += 1 + item;
    }
    pos += 1 + item;
  }
  return block;
}

// ---- From a result-buffer list -------------------------------------------------------------------
namespace {

// Writes the items of a list into `out` (null: only sizes). Status 0, -2 (a name not found) or
// -3 (bad handle text); the size in *size.
int ListItems(const DwgResbuf* from, DwgDrawing* d, unsigned char* out, int64_t* size) {
  int64_t n = 2;
  const DwgResbuf* pendingApp = nullptr;
  auto put = [&](const void* src, int64_t count) {
    if (out) std::memcpy(out + n, src, static_cast<size_t>(count));
    n += count;
  };
  auto putByte = [&](int v) {
    unsigned char b = static_cast<unsigned char>(v);
    put(&b, 1);
  };
  auto put16 = [&](int v) {
    unsigned char b[2];
    dwg_wr16(b, static_cast<int16_t>(v));
    put(b, 2);
  };
  for (const DwgResbuf* rb = from; rb; rb = rb->next) {
    if (rb->code == 1001) {
      pendingApp = rb;  // written only when data follows it
      continue;
    }
    if (pendingApp) {
      int app = dwg_recindex(d, DWG_TBL_APPID, pendingApp->value.text);
      if (app < 0) return -2;
      putByte(1);
      put16(app);
      pendingApp = nullptr;
    }
    int code = rb->code;
    switch (code) {
      case 1000: {
        if (!rb->value.text) break;
        size_t len = strnlen(rb->value.text, 255);
        const unsigned char head[4] = {0, static_cast<unsigned char>(len), 0, 12};
        put(head, 4);
        put(rb->value.text, static_cast<int64_t>(len));
        break;
      }
      case 1002: putByte(2); putByte(rb->value.text && rb->value.text[0] == '}' ? 1 : 0); break;
      case 1003: {
        int layer = dwg_recindex(d, DWG_TBL_LAYER, rb->value.text);
        if (layer < 0) return -2;
        putByte(3);
        put16(layer);
        break;
      }
      case 1004: {
        int len = rb->value.binary.length > 127 ? 127 : rb->value.binary.length;
        if (len < 1 || !rb->value.binary.bytes) break;
        putByte(4);
        putByte(len);
        put(rb->value.binary.bytes, len);
        break;
      }
      case 1005: {
        unsigned char h[8];
        if (!rb->value.text || dwg_convhandle(rb->value.text, h, 2, 0) != 0) return -3;
        putByte(5);
        put(h, 8);
        break;
      }
      case 1010: case 1011: case 1012: case 1013: case 1040: case 1041: case 1042: {
        putByte(code - 1000);
        int count = code >= 1040 ? 1 : 3;
        for (int i = 0; i < count; ++i) {
          unsigned char b[8];
          dwg_wrreal(b, code >= 1040 ? rb->value.realValue : rb->value.point[i]);
          put(b, 8);
        }
        break;
      }
      case 1070: putByte(70); put16(rb->value.shortValue); break;
      case 1071: {
        unsigned char b[4];
        dwg_wr32(b, rb->value.longValue);
        putByte(71);
        put(b, 4);
        break;
      }
      default: break;
    }
  }
  *size = n;
  return 0;
}

void DropXdata(DwgEntity* node) {
  if (!node->common) return;
  std::free(node->common->xdata);
  node->common->xdata = nullptr;
}

}  // namespace

int dwg_listxdata(const DwgResbuf* list, DwgEntity* node, DwgDrawing* drawing) {
  if (!node) return -1;
  const DwgResbuf* rb = list;
  while (rb && rb->code != -3) rb = rb->next;
  while (rb && rb->code != 1001) rb = rb->next;
  if (!rb) return 0;
  DwgTable* apps = dwg_table(drawing, DWG_TBL_APPID);
  if (!apps || apps->count < 1) {
    DropXdata(node);
    return -2;
  }
  int64_t size = 0;
  int st = ListItems(rb, drawing, nullptr, &size);
  if (st != 0) {
    DropXdata(node);
    return st;
  }
  if (size < 3) return 0;
  if (size > kMaxBlock) {  // its length would not fit the 16-bit field
    DropXdata(node);
    return -1;
  }
  unsigned char* block = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
  DwgCommonData* common = node->common ? node->common
                                       : static_cast<DwgCommonData*>(std::calloc(1, sizeof(DwgCommonData)));
  if (!block || !common) {
    std::free(block);
    if (common != node->common) std::free(common);
    DropXdata(node);
    return -1;
  }
  node->common = common;
  ListItems(rb, drawing, block, &size);
  dwg_wr16(block, static_cast<int16_t>(static_cast<uint16_t>(size - 2)));
  std::free(common->xdata);
  common->xdata = block;
  return 0;
}
