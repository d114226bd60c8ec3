// Handles in their three forms: binary (8 bytes, most significant first), counted (a length
// byte then the significant bytes) and text (hexadecimal digits, upper case, no leading zeros;
// the zero handle is the empty text).
#include <cctype>
#include <cstring>

#include "dwgint.h"

namespace {

int HexValue(char ch) {
  int c = std::toupper(static_cast<unsigned char>(ch));
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Brings a handle of form `from` to the binary form; -2 for a bad source.
int ToBinary(const void* source, int from, unsigned char bin[8]) {
  std::memset(bin, 0, 8);
  if (from == 0) {
    std::memcpy(bin, source, 8);
    return 0;
  }
  if (from == 1) {
    const unsigned char* p = static_cast<const unsigned char*>(source);
    if (p[0] > 8) return -2;
    std::memcpy(bin + 8 - p[0], p + 1, p[0]);
    return 0;
  }
  const char* text = static_cast<const char*>(source);
  size_t n = strnlen(text, 17);
  if (n > 16) return -2;
  char digits[16];
  std::memset(digits, '0', 16);
  std::memcpy(digits + 16 - n, text, n);
  for (int i = 0; i < 8; ++i) {
    int hi = HexValue(digits[2 * i]), lo = HexValue(digits[2 * i + 1]);
    if (hi < 0 || lo < 0) return -2;
    bin[i] = static_cast<unsigned char>(hi * 16 + lo);
  }
  return 0;
}

void FromBinary(const unsigned char bin[8], int to, void* target) {
  int first = 0;
  while (first < 8 && bin[first] == 0) ++first;
  if (to == 0) {
    std::memcpy(target, bin, 8);
  } else if (to == 1) {
    unsigned char* p = static_cast<unsigned char*>(target);
    p[0] = static_cast<unsigned char>(8 - first);
    std::memcpy(p + 1, bin + first, static_cast<size_t>(8 - first));
  } else {
    char* out = static_cast<char*>(target);
    int k = 0;
    for (int i = first; i < 8; ++i) {
      out[k++] = "0123456789ABCDEF"[bin[i] >> 4];
      out[k++] = "0123456789ABCDEF"[bin[i] & 15];
    }
    out[k] = '\0';
    if (out[0] == '0') std::memmove(out, out + 1, static_cast<size_t>(k));
  }
}

}  // namespace

int dwg_convhandle(const void* source, void* target, int from, int to) {
  if (!source || !target || from < 0 || from > 2 || to < 0 || to > 2) return -1;
  unsigned char bin[8];
  if (ToBinary(source, from, bin) != 0) return -2;
  FromBinary(bin, to, target);
  return 0;
}
