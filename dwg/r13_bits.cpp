// The bit-stream value reader of R13 files.
//
// Values of an R13 object are packed most significant bit first; multi-byte raw values are
// little-endian. Every read is checked against the cursor's valid end before a bit is taken, so
// lengths from the file can never move a read past the object or the loaded stretch.
#include <cstdlib>
#include <cstring>

#include "r13.h"

namespace {

// Brings the bit offset into 0..7 by moving whole bytes. False when the byte offset is then
// below 0.
bool Normalise(DwgR13Cursor* c) {
  // Whole bytes are carried over: byte 4, bit 19 becomes byte 6, bit 3.
  if (c->bit > 7) {
    c->byte += c->bit / 8;
    c->bit = static_cast<int16_t>(c->bit % 8);
  } else if (c->bit < 0) {
    // Rounds up to the number of bytes to borrow: bits -1 and -8 each borrow 1 byte and become
    // bits 7 and 0, while bit -9 borrows 2 and becomes bit 7.
    int back = (-1 - c->bit) / 8 + 1;
    c->byte -= back;
    c->bit = static_cast<int16_t>(c->bit + 8 * back);
  }
  return c->byte >= 0;
}

// Bits still readable before the valid end (negative when past it).
int64_t BitsLeft(const DwgR13Cursor* c) {
  // Widened before the multiplication, because a 32-bit byte count times 8 could overflow. With
  // end 10, byte 9 and bit 3, 5 bits are left.
  return (static_cast<int64_t>(c->end) - c->byte) * 8 - c->bit;
}

// Reads n (0..32) bits as an unsigned number, first bit highest; the caller checked the room.
uint32_t TakeBits(DwgR13Cursor* c, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) {
    // Bit offset 0 is the highest bit of the byte, hence the shift by 7 - bit. Three bits holding
    // 1, 0, 1 build up v as 1, 2, 5.
    v = (v << 1) | ((c->data[c->byte] >> (7 - c->bit)) & 1u);
    if (++c->bit == 8) {
      c->bit = 0;
      ++c->byte;
    }
  }
  return v;
}

// Reads n little-endian bytes from the stream into dest (host order through dwg_getle).
void TakeLE(DwgR13Cursor* c, void* dest, int n) {
  // The value may start in the middle of a byte, so its bytes are gathered through TakeBits
  // instead of being copied. The buffer limits n to 8.
  unsigned char raw[8];
  for (int i = 0; i < n; ++i) raw[i] = static_cast<unsigned char>(TakeBits(c, 8));
  dwg_getle(dest, raw, n);
}

bool Room(const DwgR13Cursor* c, int64_t bits) { return BitsLeft(c) >= bits; }

// A 2-bit prefix selects the form: 0 for a full raw short, 1 for one unsigned byte, 2 for the
// value 0 and 3 for 256. Room is checked again after the prefix because only then is the length
// known. On failure the prefix is already consumed; dwg_r13value puts the cursor back.
int ReadBitShort(DwgR13Cursor* c, int16_t* out) {
  if (!Room(c, 2)) return -7;
  switch (TakeBits(c, 2)) {
    case 0:
      if (!Room(c, 16)) return -7;
      TakeLE(c, out, 2);
      return 0;
    case 1:
      // The byte is not sign-extended: 200 stays 200, so negative values need the full form.
      if (!Room(c, 8)) return -7;
      *out = static_cast<int16_t>(TakeBits(c, 8));
      return 0;
    case 2: *out = 0; return 0;
    default: *out = 256; return 0;
  }
}

// Same scheme as ReadBitShort, but prefixes 2 and 3 both give 0.
int ReadBitLong(DwgR13Cursor* c, int32_t* out) {
  if (!Room(c, 2)) return -7;
  switch (TakeBits(c, 2)) {
    case 0:
      if (!Room(c, 32)) return -7;
      TakeLE(c, out, 4);
      return 0;
    case 1:
      if (!Room(c, 8)) return -7;
      *out = static_cast<int32_t>(TakeBits(c, 8));
      return 0;
    default: *out = 0; return 0;
  }
}

// Prefix 1 stands for 1.0, prefixes 2 and 3 for 0.0; only prefix 0 is followed by the 8 raw bytes.
int ReadBitDouble(DwgR13Cursor* c, double* out) {
  if (!Room(c, 2)) return -7;
  switch (TakeBits(c, 2)) {
    case 0:
      if (!Room(c, 64)) return -7;
      TakeLE(c, out, 8);
      return 0;
    case 1: *out = 1.0; return 0;
    default: *out = 0.0; return 0;
  }
}

// Handle bytes after the count: turned into handle text.
int ReadHandleBytes(DwgR13Cursor* c, int count, char* text) {
  // Must come before the copy: the count comes from the file, and counted has space for 8 bytes
  // after the count itself.
  if (count > 8) return -3;
  if (!Room(c, 8 * count)) return -7;
  unsigned char counted[9];
  counted[0] = static_cast<unsigned char>(count);
  for (int i = 0; i < count; ++i) counted[1 + i] = static_cast<unsigned char>(TakeBits(c, 8));
  return dwg_convhandle(counted, text, 1, 2) == 0 ? 0 : -7;
}

int ReadText(DwgR13Cursor* c, char* out, int maximum) {
  int16_t n = 0;
  int r = ReadBitShort(c, &n);
  if (r != 0) return r;
  // The length is a signed short from the file, so both ends are checked. The buffer needs maximum
  // + 1 bytes, as the terminator goes in at index n.
  if (n < 0 || n > maximum) return -4;
  if (!Room(c, 8 * static_cast<int64_t>(n))) return -7;
  for (int i = 0; i < n; ++i) out[i] = static_cast<char>(TakeBits(c, 8));
  out[n] = '\0';
  return 0;
}

int ReadValue(DwgR13Cursor* c, void* dest, int maximum, int code) {
  unsigned char* bytes = static_cast<unsigned char*>(dest);
  switch (code) {
    case DWG_R13_RC: if (!Room(c, 8)) return -7; TakeLE(c, dest, 1); return 0;
    case DWG_R13_RS: if (!Room(c, 16)) return -7; TakeLE(c, dest, 2); return 0;
    case DWG_R13_RL: if (!Room(c, 32)) return -7; TakeLE(c, dest, 4); return 0;
    case DWG_R13_RD: if (!Room(c, 64)) return -7; TakeLE(c, dest, 8); return 0;
    case DWG_R13_BS: return ReadBitShort(c, static_cast<int16_t*>(dest));
    case DWG_R13_BL: return ReadBitLong(c, static_cast<int32_t*>(dest));
    case DWG_R13_BD: return ReadBitDouble(c, static_cast<double*>(dest));
    case DWG_R13_TV: return ReadText(c, static_cast<char*>(dest), maximum);
    case DWG_R13_H: {
      if (!Room(c, 8)) return -7;
      int count = static_cast<int>(TakeBits(c, 8));
      return ReadHandleBytes(c, count, static_cast<char*>(dest));
    }
    case DWG_R13_CH: {
      if (!Room(c, 8)) return -7;
      int first = static_cast<int>(TakeBits(c, 8));
      int r = ReadHandleBytes(c, first & 0x0F, static_cast<char*>(dest));
      // The first byte holds the reference code in its high half and the byte count in its low
      // half: 0x51 means code 5 and 1 handle byte. The code is the return value, so success can be
      // positive and callers must test for r < 0.
      return r < 0 ? r : first >> 4;
    }
    default:
      if (code <= 0) return -1;
      if (!Room(c, code)) return -7;
      for (int i = 0; i < code; ++i) {
        // Each output byte is cleared before its first bit is set, so old contents of the
        // destination do not leak in. Bits fill from the top: three bits 1, 0, 1 give 0xA0.
        if (i % 8 == 0) bytes[i / 8] = 0;
        if (TakeBits(c, 1)) bytes[i / 8] = static_cast<unsigned char>(bytes[i / 8] | (0x80 >> (i % 8)));
      }
      return 0;
  }
}

}  // namespace

int dwg_r13value(DwgR13Cursor* cursor, void* destination, int maximum, int code) {
  // A width of 0 bits reads nothing and succeeds, even with null pointers.
  if (code == 0) return 0;
  if (!cursor || !cursor->data || !destination) return -1;
  if (code < 0 && code != DWG_R13_RC && code != DWG_R13_RS && code != DWG_R13_RL &&
      code != DWG_R13_RD && code != DWG_R13_H && code != DWG_R13_CH && code != DWG_R13_BS &&
      code != DWG_R13_BL && code != DWG_R13_BD && code != DWG_R13_TV)
    return -1;
  // A failed read may have consumed a prefix or a count by the time it gives up. Restoring this
  // copy makes the call all or nothing for the cursor.
  DwgR13Cursor saved = *cursor;
  if (!Normalise(cursor)) {
    *cursor = saved;
    return -2;
  }
  int r = ReadValue(cursor, destination, maximum, code);
  if (r < 0) *cursor = saved;
  return r;
}

void dwg_r13objsize(const unsigned char* bytes, int32_t* size, int* fieldLength) {
  // The high bit of the first word announces a second word that supplies bits 15 to 30. Words
  // 0x8005 and 2 give 5 + 2 * 32768 = 65541. Four bytes must be readable when that bit is set.
  uint16_t w0 = dwg_rdu16(bytes);
  if (w0 & 0x8000) {
    uint16_t w1 = dwg_rdu16(bytes + 2);
    *size = static_cast<int32_t>((w0 & 0x7FFFu) | (static_cast<uint32_t>(w1) << 15));
    *fieldLength = 4;
  } else {
    *size = w0;
    *fieldLength = 2;
  }
}

// ---- DwgR13Fields ------------------------------------------------------------------------------

int DwgR13Fields::read(void* destination, int maximum, int code) {
  // The first failure sticks: later reads return it without moving the cursor. A reader can
  // therefore fetch a whole run of fields and test status() once at the end.
  if (status_ != 0) return status_;
  int r = dwg_r13value(cursor_, destination, maximum, code);
  if (r < 0) status_ = -7;
  return r;
}

bool DwgR13Fields::bit() { return bits(1) != 0; }

// Works for 1 to 8 bits, as the target is one byte. The bits arrive left-aligned, so they are
// shifted down: 0xA0 from a 3-bit read becomes 5.
uint8_t DwgR13Fields::bits(int count) {
  unsigned char v = 0;
  if (read(&v, 0, count) < 0) return 0;
  return static_cast<uint8_t>(v >> (8 - count));
}

uint8_t DwgR13Fields::rc() {
  uint8_t v = 0;
  return read(&v, 0, DWG_R13_RC) < 0 ? 0 : v;
}

double DwgR13Fields::rd() {
  double v = 0;
  return read(&v, 0, DWG_R13_RD) < 0 ? 0.0 : v;
}

int16_t DwgR13Fields::bs() {
  int16_t v = 0;
  return read(&v, 0, DWG_R13_BS) < 0 ? 0 : v;
}

int32_t DwgR13Fields::bl() {
  int32_t v = 0;
  return read(&v, 0, DWG_R13_BL) < 0 ? 0 : v;
}

double DwgR13Fields::bd() {
  double v = 0;
  return read(&v, 0, DWG_R13_BD) < 0 ? 0.0 : v;
}

void DwgR13Fields::bd3(double v[3]) {
  for (int i = 0; i < 3; ++i) v[i] = bd();
}

// Returns allocated text that the caller must free, or null with the status set. One byte is added
// for the terminator.
char* DwgR13Fields::tv(int maximum) {
  if (status_ != 0) return nullptr;
  char* text = static_cast<char*>(std::malloc(static_cast<size_t>(maximum) + 1));
  if (!text) {
    status_ = -2;
    return nullptr;
  }
  if (read(text, maximum, DWG_R13_TV) < 0) {
    std::free(text);
    return nullptr;
  }
  return text;
}

// Returns the reference code, or 0 on failure; the text is emptied first so that it is terminated
// even when nothing is read.
int DwgR13Fields::ch(char* handle) {
  handle[0] = '\0';
  int r = read(handle, 0, DWG_R13_CH);
  return r < 0 ? 0 : r;
}
