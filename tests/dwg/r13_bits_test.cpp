// The R13 bit-stream value reader: the value forms, their errors with the cursor put back,
// reads bounded by the cursor's valid end, the modular object size and the type categories.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "r13.h"

namespace {

// Bits given as text ("0" and "1", blanks ignored) packed most significant bit first.
std::vector<unsigned char> Bits(const std::string& text) {
  std::vector<unsigned char> out;
  int n = 0;
  for (char c : text) {
    if (c != '0' && c != '1') continue;
    if (n % 8 == 0) out.push_back(0);
    if (c == '1') out.back() = static_cast<unsigned char>(out.back() | (0x80 >> (n % 8)));
    ++n;
  }
  return out;
}

DwgR13Cursor At(const std::vector<unsigned char>& b, int32_t byte = 0, int16_t bit = 0) {
  return {b.data(), byte, bit, static_cast<int32_t>(b.size())};
}

TEST(R13Bits, BitShortLongAndDoubleByPrefix) {
  struct Case {
    const char* bits;
    int code;
    double value;
    int bitsUsed;
  } cases[] = {
      {"11 000000", DWG_R13_BS, 256, 2},
      {"10 000000", DWG_R13_BS, 0, 2},
      {"01 11111111 000000", DWG_R13_BS, 255, 10},
      {"00 00000001 00000010 000000", DWG_R13_BS, 0x0201, 18},
      {"11 000000", DWG_R13_BL, 0, 2},
      {"01 10000000 000000", DWG_R13_BL, 128, 10},
      {"01 000000", DWG_R13_BD, 1.0, 2},
      {"10 000000", DWG_R13_BD, 0.0, 2},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> b = Bits(c.bits);
    DwgR13Cursor cur = At(b);
    double got = 0;
    if (c.code == DWG_R13_BS) {
      int16_t v = -1;
      ASSERT_EQ(dwg_r13value(&cur, &v, 0, c.code), 0) << c.bits;
      got = v;
    } else if (c.code == DWG_R13_BL) {
      int32_t v = -1;
      ASSERT_EQ(dwg_r13value(&cur, &v, 0, c.code), 0) << c.bits;
      got = v;
    } else {
      ASSERT_EQ(dwg_r13value(&cur, &got, 0, c.code), 0) << c.bits;
    }
    EXPECT_EQ(got, c.value) << c.bits;
    EXPECT_EQ(cur.byte * 8 + cur.bit, c.bitsUsed) << c.bits;
  }
}

TEST(R13Bits, RawValuesAreLittleEndianAfterAnyBitOffset) {
  // Three leading bits, then the raw short 0x1234 (bytes 34 12).
  std::vector<unsigned char> b = Bits("101 00110100 00010010 00000");
  DwgR13Cursor cur = At(b, 0, 3);
  int16_t v = 0;
  ASSERT_EQ(dwg_r13value(&cur, &v, 0, DWG_R13_RS), 0);
  EXPECT_EQ(v, 0x1234);
  // Bit offsets outside 0..7 are normalised first: byte 0 bit 11 is byte 1 bit 3.
  cur = At(b, 0, 11);
  unsigned char raw[2] = {};
  ASSERT_EQ(dwg_r13value(&cur, raw, 0, 5), 0);
  EXPECT_EQ(raw[0], 0x10);  // bits 00010 from byte 1 bit 3
  cur = At(b, 0, -1);
  EXPECT_EQ(dwg_r13value(&cur, raw, 0, 1), -2);
  EXPECT_EQ(cur.bit, -1);  // put back
}

TEST(R13Bits, TextUpToItsLimit) {
  std::vector<unsigned char> b = Bits("01 00000011 01000001 01000010 01000011 000000");
  DwgR13Cursor cur = At(b);
  char text[8];
  ASSERT_EQ(dwg_r13value(&cur, text, 3, DWG_R13_TV), 0);
  EXPECT_STREQ(text, "ABC");
  cur = At(b);
  EXPECT_EQ(dwg_r13value(&cur, text, 2, DWG_R13_TV), -4);
  EXPECT_EQ(cur.byte, 0);
  EXPECT_EQ(cur.bit, 0);
}

TEST(R13Bits, HandlesAndCodedHandles) {
  std::vector<unsigned char> b = {0x51, 0x2F, 0x02, 0x01, 0x00, 0x09};
  DwgR13Cursor cur = At(b);
  char handle[DWG_HANDLE_TEXT];
  EXPECT_EQ(dwg_r13value(&cur, handle, 0, DWG_R13_CH), 5);
  EXPECT_STREQ(handle, "2F");
  EXPECT_EQ(dwg_r13value(&cur, handle, 0, DWG_R13_H), 0);
  EXPECT_STREQ(handle, "100");
  EXPECT_EQ(dwg_r13value(&cur, handle, 0, DWG_R13_H), -3);  // nine bytes
  EXPECT_EQ(cur.byte, 5);
}

TEST(R13Bits, ReadsStopAtTheValidEnd) {
  std::vector<unsigned char> b = {0x00, 0x10, 0x00, 0x00, 0xFF, 0xFF};
  DwgR13Cursor cur = {b.data(), 0, 0, 3};  // the object ends after three bytes
  int16_t v = 0;
  EXPECT_EQ(dwg_r13value(&cur, &v, 0, DWG_R13_BS), 0);  // 2 + 16 bits fit
  int32_t l = 0;
  DwgR13Cursor at1 = {b.data(), 1, 0, 3};
  EXPECT_EQ(dwg_r13value(&at1, &l, 0, DWG_R13_RL), -7);
  EXPECT_EQ(at1.byte, 1);
  // A text whose length reaches past the end is refused before a byte is copied.
  std::vector<unsigned char> t = Bits("01 00100000 010000");
  DwgR13Cursor ct = At(t);
  char text[64];
  EXPECT_EQ(dwg_r13value(&ct, text, 63, DWG_R13_TV), -7);
  char h[DWG_HANDLE_TEXT];
  std::vector<unsigned char> hb = {0x08, 0x01};
  DwgR13Cursor chb = At(hb);
  EXPECT_EQ(dwg_r13value(&chb, h, 0, DWG_R13_H), -7);
  EXPECT_EQ(dwg_r13value(&chb, h, 0, -999), -1);
}

TEST(R13Bits, ModularObjectSize) {
  const unsigned char small[] = {0x34, 0x12, 0, 0};
  const unsigned char large[] = {0x01, 0x80, 0x03, 0x00};
  int32_t size = 0;
  int field = 0;
  dwg_r13objsize(small, &size, &field);
  EXPECT_EQ(size, 0x1234);
  EXPECT_EQ(field, 2);
  dwg_r13objsize(large, &size, &field);
  EXPECT_EQ(size, 1 | (3 << 15));
  EXPECT_EQ(field, 4);
}

TEST(R13Bits, CategoriesOfObjectTypes) {
  const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {2, 2}, {6, 2}, {9, 0}, {14, 2}, {36, 1},
                                       {37, 3}, {42, 6}, {43, 0}, {47, 1}, {48, 4}, {49, 5},
                                       {54, 0}, {70, 4}, {71, 5}, {73, 6}, {74, 0}, {500, 6},
                                       {501, 0}, {-1, 0}};
  for (auto [type, category] : cases) EXPECT_EQ(dwg_r13category(type), category) << type;
}

TEST(R13Bits, FieldReaderKeepsTheFirstFailure) {
  std::vector<unsigned char> b = Bits("11 01 000000");
  DwgR13Cursor cur = At(b);
  DwgR13Fields in(&cur);
  EXPECT_EQ(in.bs(), 256);
  EXPECT_EQ(in.bd(), 1.0);
  EXPECT_EQ(in.status(), 0);
  EXPECT_EQ(in.rd(), 0.0);  // 64 bits are not there
  EXPECT_EQ(in.status(), -7);
  EXPECT_EQ(in.bit(), false);  // and nothing more is read
  EXPECT_EQ(cur.byte * 8 + cur.bit, 4);
}

}  // namespace
