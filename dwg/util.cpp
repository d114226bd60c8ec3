// Library utilities: byte order of file fields, the CRC-16 of R12 headers and sections,
// hexadecimal handle arithmetic, owned and bounded text copies, blank trimming, application
// name patterns and small geometric helpers. None of them keeps state.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "dwgint.h"

// Reversing bytes is its own inverse, so the same routine serves the dwg_rd and dwg_wr helpers. n
// is the size of a single field; a run of several values passed at once would be reversed as a
// whole on a big-endian machine.
void dwg_getle(void* target, const void* source, int n) {
  if (n <= 0 || !target || !source) return;
  unsigned char* out = static_cast<unsigned char*>(target);
  std::memmove(out, source, static_cast<size_t>(n));
  if (dwg_bigendian() > 0)
    for (int i = 0; i < n / 2; ++i) std::swap(out[i], out[n - 1 - i]);
}

int dwg_bigendian() {
  const uint32_t probe = 0x04030201u;
  unsigned char first;
  std::memcpy(&first, &probe, 1);
  return first == 0x04 ? 1 : -1;
}

// Works in place on each element separately. It does nothing on a little-endian machine, where
// file order already matches memory.
void dwg_swapvals(void* array, int count, int elementSize) {
  if (!array || count < 1 || elementSize < 2 || dwg_bigendian() < 0) return;
  unsigned char* p = static_cast<unsigned char*>(array);
  for (int i = 0; i < count; ++i, p += elementSize)
    for (int j = 0; j < elementSize / 2; ++j) std::swap(p[j], p[elementSize - 1 - j]);
}

// The zero start value is what a null pointer yields in these readers, since dwg_getle then
// returns without writing.
int16_t dwg_rd16(const unsigned char* p) { int16_t v = 0; dwg_getle(&v, p, 2); return v; }
uint16_t dwg_rdu16(const unsigned char* p) { uint16_t v = 0; dwg_getle(&v, p, 2); return v; }
int32_t dwg_rd32(const unsigned char* p) { int32_t v = 0; dwg_getle(&v, p, 4); return v; }
double dwg_rdreal(const unsigned char* p) { double v = 0; dwg_getle(&v, p, 8); return v; }
void dwg_wr16(unsigned char* p, int16_t v) { dwg_getle(p, &v, 2); }
void dwg_wr32(unsigned char* p, int32_t v) { dwg_getle(p, &v, 4); }
void dwg_wrreal(unsigned char* p, double v) { dwg_getle(p, &v, 8); }

// ---- CRC-16 ------------------------------------------------------------------------------------
namespace {
struct CrcTable {
  uint16_t t[256];
  constexpr CrcTable() : t() {
    // Each entry is the effect of one byte shifted out low bit first, so dwg_crc16 can take a byte
    // per step instead of a bit. Entry 0 is 0, and entry 1 works out to 0xC0C1.
    for (int i = 0; i < 256; ++i) {
      uint16_t c = static_cast<uint16_t>(i);
      for (int k = 0; k < 8; ++k) c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0xA001) : c >> 1;
      t[i] = c;
    }
  }
};
constexpr CrcTable kCrc;
}  // namespace

uint16_t dwg_crc16(const unsigned char* bytes, long length, unsigned char pair[2], int cont) {
  uint16_t crc = 0xC0C1;
  // The pair holds a running value, low byte first. Passing it back with cont set lets a block be
  // summed in pieces with the same result as in one call; otherwise the fixed seed is used and the
  // old pair is ignored.
  if (cont && pair) crc = static_cast<uint16_t>(pair[0] | (pair[1] << 8));
  for (long i = 0; bytes && i < length; ++i)
    crc = static_cast<uint16_t>((crc >> 8) ^ kCrc.t[(crc ^ bytes[i]) & 0xFF]);
  // This also runs for null or empty input, which stores the starting value unchanged.
  if (pair) {
    pair[0] = static_cast<unsigned char>(crc & 0xFF);
    pair[1] = static_cast<unsigned char>(crc >> 8);
  }
  return crc;
}

// ---- Handle arithmetic ---------------------------------------------------------------------------
namespace {
// Right-aligns a handle text into 16 digit values; false for a bad text.
bool HandleDigits(const char* text, int digits[16]) {
  // An empty text passes and counts as zero. "1F" puts 1 in digits[14] and 15 in digits[15].
  size_t n = std::strlen(text);
  if (n > 16) return false;
  for (int i = 0; i < 16; ++i) digits[i] = 0;
  for (size_t i = 0; i < n; ++i) {
    int c = std::toupper(static_cast<unsigned char>(text[i]));
    int v = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (v < 0) return false;
    digits[16 - n + i] = v;
  }
  return true;
}

void WriteDigits(const int digits[16], char* out) {
  // The search stops at the last digit, so zero is written as "0" and not as an empty text. The
  // output needs up to 17 bytes with its terminator.
  int first = 0;
  while (first < 15 && digits[first] == 0) ++first;
  int k = 0;
  for (int i = first; i < 16; ++i) out[k++] = "0123456789ABCDEF"[digits[i]];
  out[k] = '\0';
}
}  // namespace

// Op 0 adds one to a in place, 1 adds b and 2 subtracts b. It returns 0, or 1 when the value
// wrapped past 16 digits, -1 for bad arguments and -2 for a bad text. result is emptied before
// parsing, so it must not share a buffer with a or b.
int dwg_hexhandle(char* a, const char* b, char* result, int op) {
  if (result) result[0] = '\0';
  if (op < 0 || op > 2 || !a || (op != 0 && (!b || !result))) return -1;
  int da[16], db[16];
  if (!HandleDigits(a, da)) return -2;
  if (op == 0) {
    for (int i = 0; i < 16; ++i) db[i] = i == 15 ? 1 : 0;
  } else if (!HandleDigits(b, db)) {
    return -2;
  }
  int code = 0, carry = 0;
  // Runs from the lowest digit, with carry doubling as borrow. Sums reach at most 31 and
  // differences at least -16, so one correction by 16 is enough. "FF" plus one gives 0, 0, then 1,
  // hence "100"; "0" minus "1" gives sixteen Fs and code 1.
  for (int i = 15; i >= 0; --i) {
    int v = op == 2 ? da[i] - db[i] - carry : da[i] + db[i] + carry;
    carry = 0;
    if (v > 15) { v -= 16; carry = 1; }
    if (v < 0) { v += 16; carry = 1; }
    da[i] = v;
  }
  if (carry) code = 1;
  char text[DWG_HANDLE_TEXT];
  WriteDigits(da, text);
  // a may gain a digit here, so its buffer needs room for more than the text it came with.
  if (op == 0) std::memcpy(a, text, std::strlen(text) + 1);
  if (result) std::memcpy(result, text, std::strlen(text) + 1);
  return code;
}

// ---- Texts -------------------------------------------------------------------------------------
int dwg_setstr(char** slot, const char* source, int maximum) {
  if (!slot) return 0;
  // The slot owns its text, which must be null or come from malloc. The old text goes first, so
  // source must not point into it. A null source or a failed allocation leaves the slot null.
  std::free(*slot);
  *slot = nullptr;
  if (!source) return 0;
  size_t n = maximum < 1 ? 0 : strnlen(source, static_cast<size_t>(maximum));
  char* copy = static_cast<char*>(std::malloc(n + 1));
  if (!copy) return -1;
  std::memcpy(copy, source, n);
  copy[n] = '\0';
  *slot = copy;
  return 0;
}

// n counts characters without the terminator, so target needs n + 1 bytes. Even with n below 1,
// one byte is written.
void dwg_strncpyz(char* target, const char* source, int n) {
  if (!target) return;
  size_t k = (!source || n < 1) ? 0 : strnlen(source, static_cast<size_t>(n));
  if (k) std::memcpy(target, source, k);
  target[k] = '\0';
}

int dwg_stricmp(const char* a, const char* b) {
  // Null sorts before any text, and two nulls are equal.
  if (!a || !b) return a ? 1 : (b ? -1 : 0);
  for (;; ++a, ++b) {
    int ca = std::toupper(static_cast<unsigned char>(*a));
    int cb = std::toupper(static_cast<unsigned char>(*b));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (!ca) return 0;
  }
}

char* dwg_trim(char* text, const char* modes) {
  if (!text || !modes) return text;
  size_t n = std::strlen(text);
  size_t first = 0;
  while (first < n && text[first] == ' ') ++first;
  // A text of blanks alone is emptied whatever the modes say, even if there are none.
  if (first == n) {
    text[0] = '\0';
    return text;
  }
  for (const char* m = modes; *m; ++m) {
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(*m)));
    // Measured again for each mode, because the one before may have shortened the text.
    n = std::strlen(text);
    if (c == 'b') {
      size_t k = 0;
      while (text[k] == ' ') ++k;
      std::memmove(text, text + k, n - k + 1);
    } else if (c == 'e') {
      while (n > 0 && text[n - 1] == ' ') text[--n] = '\0';
    } else if (c == 'm') {
      // Removes blanks between the first and last other characters but keeps the outer ones: " a b
      // c " becomes " abc ". The final move brings the trailing blanks and the terminator along.
      size_t lo = 0, hi = n;
      while (lo < n && text[lo] == ' ') ++lo;
      while (hi > lo && text[hi - 1] == ' ') --hi;
      size_t w = lo;
      for (size_t r = lo; r < hi; ++r)
        if (text[r] != ' ') text[w++] = text[r];
      std::memmove(text + w, text + hi, n - hi + 1);
    }
  }
  return text;
}

int dwg_namematch(const char* name, const char* patterns) {
  if (!name || !patterns) return DWG_FAIL;
  const char* p = patterns;
  for (;;) {
    const char* end = std::strchr(p, ',');
    size_t len = end ? static_cast<size_t>(end - p) : std::strlen(p);
    // The search is limited to the current pattern, so a star after the next comma is not picked
    // up.
    const char* star = static_cast<const char*>(std::memchr(p, '*', len));
    if (len == 1 && *p == '*') return DWG_OK;
    if (!star && std::strlen(name) == len) {
      size_t i = 0;
      while (i < len && std::toupper(static_cast<unsigned char>(name[i])) ==
                            std::toupper(static_cast<unsigned char>(p[i])))
        ++i;
      if (i == len) return DWG_OK;
    }
    // Only the part before the star is compared, byte for byte, and what follows it is ignored.
    // With "ACAD,DWG*", the name "DWGX" fails the first pattern and matches the second on three
    // characters.
    if (star && std::strncmp(name, p, static_cast<size_t>(star - p)) == 0) return DWG_OK;
    if (!end) return DWG_FAIL;
    p = end + 1;
  }
}

// ---- Geometry ----------------------------------------------------------------------------------
double dwg_angle2d(const double from[3], const double to[3]) {
  double dx = to[0] - from[0], dy = to[1] - from[1];
  if (dx == 0.0 && dy == 0.0) return 0.0;
  double a = std::atan2(dy, dx);
  if (a < 0.0) a += 6.283185307179586;
  // Adding a full turn to a tiny negative angle can round to the full turn itself. Mapping that to
  // 0 keeps the result below it.
  return a >= 6.283185307179586 ? 0.0 : a;
}

void dwg_copypoint(double target[3], const double source[3]) {
  for (int i = 0; i < 3; ++i) target[i] = source[i];
}

// Changes v as well as testing it: a zero vector becomes (0, 0, 1), others are scaled to unit
// length. So (0, 0, 5) returns 1, and (0, 0, -1) returns 0.
int dwg_isdefextrusion(double v[3]) {
  if (v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0) {
    v[2] = 1.0;
    return 1;
  }
  double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (len != 1.0)
    for (int i = 0; i < 3; ++i) v[i] /= len;
  return (v[0] == 0.0 && v[1] == 0.0 && v[2] == 1.0) ? 1 : 0;
}
