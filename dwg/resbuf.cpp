// Result buffers: the value type of each group code, single buffers, whole lists built from
// (code, value) pairs, and their release.
//
// Ownership: what a buffer owns follows from its code (dwg_rbowns): texts under the text codes
// (every code of value type 5005, and 1006..1009), binary blocks under the binary codes (1004,
// 310..319). Every maker stores a text or binary value only under such a code, so a release
// frees exactly what was made.
#include <cstdlib>
#include <cstring>

#include "dwgint.h"

namespace {

struct CodeRange {
  int lo, hi, type;
};

// Group codes and value-type codes with their value types; every other code is -5001.
constexpr CodeRange kCodeTypes[] = {
    {-5, -5, DWG_RTENAME},    {-4, -4, DWG_RTSTR},       {-3, -3, DWG_RTNONE},
    {-2, -1, DWG_RTENAME},    {0, 9, DWG_RTSTR},         {10, 19, DWG_RT3DPOINT},
    {20, 59, DWG_RTREAL},     {60, 79, DWG_RTSHORT},     {90, 99, DWG_RTLONG},
    {100, 109, DWG_RTSTR},    {140, 159, DWG_RTREAL},    {160, 179, DWG_RTSHORT},
    {210, 219, DWG_RT3DPOINT}, {220, 239, DWG_RTREAL},   {270, 289, DWG_RTSHORT},
    {300, 309, DWG_RTSTR},    {310, 319, DWG_RTVOID},    {320, 369, DWG_RTENAME},
    {999, 1003, DWG_RTSTR},   {1004, 1004, DWG_RTVOID},  {1005, 1005, DWG_RTSTR},
    {1010, 1013, DWG_RT3DPOINT}, {1020, 1023, DWG_RTREAL}, {1030, 1033, DWG_RTREAL},
    {1040, 1042, DWG_RTREAL}, {1070, 1070, DWG_RTSHORT}, {1071, 1071, DWG_RTLONG},
    {5000, 5000, DWG_RTNONE}, {5001, 5001, DWG_RTREAL},  {5002, 5002, DWG_RT3DPOINT},
    {5003, 5003, DWG_RTSHORT}, {5004, 5004, DWG_RTREAL}, {5005, 5005, DWG_RTSTR},
    {5006, 5007, DWG_RTENAME}, {5008, 5008, DWG_RTREAL}, {5009, 5009, DWG_RT3DPOINT},
    {5010, 5010, DWG_RTLONG}, {5014, 5014, DWG_RTNONE},  {5016, 5021, DWG_RTNONE},
};

// How the letter of dwg_newrb reads its value.
enum LetterKind { kNone, kText, kBinary, kShort, kLong, kReal, kPoint, kName };

LetterKind KindOf(const char* letter) {
  switch (letter ? *letter : 0) {
    case 'S': case 's': return kText;
    case 'B': case 'b': return kBinary;
    case 'I': case 'i': case 'H': case 'h': return kShort;
    case 'L': case 'l': return kLong;
    case 'R': case 'r': return kReal;
    case 'P': case 'p': return kPoint;
    case 'N': case 'n': return kName;
    default: return kNone;
  }
}

// Copies a count byte and up to 127 bytes into the buffer's binary value; false on no memory.
bool SetBinary(DwgResbuf* rb, const unsigned char* source) {
  int count = source[0] > 127 ? 127 : source[0];
  rb->value.binary.length = static_cast<int16_t>(count);
  if (count == 0) return true;
  rb->value.binary.bytes = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(count)));
  if (!rb->value.binary.bytes) return false;
  std::memcpy(rb->value.binary.bytes, source + 1, static_cast<size_t>(count));
  return true;
}

}  // namespace

int dwg_rbtype(int code) {
  for (const CodeRange& r : kCodeTypes)
    if (code >= r.lo && code <= r.hi) return r.type;
  return DWG_FAIL;
}

int dwg_rbowns(int code) {
  int type = dwg_rbtype(code);
  if (type == DWG_RTSTR || (code >= 1006 && code <= 1009)) return DWG_RB_OWNS_TEXT;
  if (type == DWG_RTVOID) return DWG_RB_OWNS_BINARY;
  return 0;
}

DwgResbuf* dwg_newrbcode(int code) {
  DwgResbuf* rb = static_cast<DwgResbuf*>(std::calloc(1, sizeof(DwgResbuf)));
  if (rb) rb->code = static_cast<int16_t>(code);
  return rb;
}

void dwg_copyename(DwgEname* target, const DwgEname* source) {
  target->entity = source->entity;
  target->drawing = source->drawing;
}

void dwg_freerblist(DwgResbuf* list) {
  while (list) {
    DwgResbuf* next = list->next;
    int owns = dwg_rbowns(list->code);
    if (owns == DWG_RB_OWNS_TEXT) std::free(list->value.text);
    if (owns == DWG_RB_OWNS_BINARY) std::free(list->value.binary.bytes);
    std::free(list);
    list = next;
  }
}

DWG_EXPORT int dwg_relrb(DwgResbuf* list) {
  dwg_freerblist(list);
  return DWG_OK;
}

DWG_EXPORT void dwg_free(void* block) { std::free(block); }

DWG_EXPORT DwgResbuf* dwg_newrb(int code, const char* letter, const void* value) {
  LetterKind kind = value ? KindOf(letter) : kNone;
  int owns = dwg_rbowns(code);
  // A text or binary value goes only under a code that owns one, and such a code takes no
  // other value: anything else would be freed as a pointer, or leak.
  if (kind != kNone && ((kind == kText) != (owns == DWG_RB_OWNS_TEXT) ||
                        (kind == kBinary) != (owns == DWG_RB_OWNS_BINARY)))
    return nullptr;
  DwgResbuf* rb = dwg_newrbcode(code);
  if (!rb) return nullptr;
  bool ok = true;
  switch (kind) {
    case kText: ok = dwg_setstr(&rb->value.text, static_cast<const char*>(value), 32767) == 0; break;
    case kBinary: ok = SetBinary(rb, static_cast<const unsigned char*>(value)); break;
    case kShort: std::memcpy(&rb->value.shortValue, value, sizeof(int16_t)); break;
    case kLong: std::memcpy(&rb->value.longValue, value, sizeof(int32_t)); break;
    case kReal: std::memcpy(&rb->value.realValue, value, sizeof(double)); break;
    case kPoint: std::memcpy(rb->value.point, value, 3 * sizeof(double)); break;
    case kName: dwg_copyename(&rb->value.entityName, static_cast<const DwgEname*>(value)); break;
    case kNone: break;
  }
  if (!ok) {
    dwg_freerblist(rb);
    return nullptr;
  }
  return rb;
}

namespace {
// Reads the value argument of one pair into a buffer of value type `type`; false to fail.
bool ReadPairValue(DwgResbuf* rb, int type, va_list& args) {
  switch (type) {
    case DWG_RTREAL: rb->value.realValue = va_arg(args, double); return true;
    case DWG_RTSHORT: rb->value.shortValue = static_cast<int16_t>(va_arg(args, int)); return true;
    case DWG_RTLONG: rb->value.longValue = static_cast<int32_t>(va_arg(args, int)); return true;
    case DWG_RTSTR: {
      const char* text = va_arg(args, const char*);
      return !text || dwg_setstr(&rb->value.text, text, 0x7FFFFFFF) == 0;
    }
    case DWG_RTENAME: {
      const DwgEname* name = va_arg(args, const DwgEname*);
      if (name) dwg_copyename(&rb->value.entityName, name);
      return true;
    }
    case DWG_RT3DPOINT: {
      const double* p = va_arg(args, const double*);
      if (p) std::memcpy(rb->value.point, p, 3 * sizeof(double));
      return true;
    }
    case DWG_RTNONE: rb->value.shortValue = -1; return true;
    default: return false;
  }
}
}  // namespace

DwgResbuf* dwg_vbuildlist(int code, va_list argsIn) {
  va_list args;
  va_copy(args, argsIn);
  DwgResbuf* head = nullptr;
  DwgResbuf* tail = nullptr;
  bool failed = false;
  while (code != 0 && code != DWG_RTNONE) {
    if (code == DWG_RTDXF0) code = 0;
    if (code == 999 || code == 1004) { failed = true; break; }
    if (code == DWG_RTANG || code == DWG_RTORINT) code = DWG_RTREAL;
    int type = dwg_rbtype(code);
    if (type == DWG_RTVOID || type == DWG_FAIL) { failed = true; break; }
    DwgResbuf* rb = dwg_newrbcode(code);
    if (!rb) { failed = true; break; }
    bool ok = ReadPairValue(rb, type, args);
    if (tail) tail->next = rb; else head = rb;
    tail = rb;
    if (!ok) { failed = true; break; }
    code = va_arg(args, int);
  }
  va_end(args);
  if (failed) {
    dwg_freerblist(head);
    return nullptr;
  }
  return head;
}

DWG_EXPORT DwgResbuf* dwg_buildlist(int code, ...) {
  va_list args;
  va_start(args, code);
  DwgResbuf* list = dwg_vbuildlist(code, args);
  va_end(args);
  return list;
}
