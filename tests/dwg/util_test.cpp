// Library utilities: checksum (against python3-crcmod), handle arithmetic (against 64-bit
// integer arithmetic), handle forms, texts, name patterns and geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dwg_testutil.h"
#include "dwgint.h"

namespace {

TEST(DwgByteOrder, LittleEndianFieldsReadAndWrite) {
  const unsigned char bytes[8] = {0x01, 0x02, 0x03, 0x04, 0, 0, 0, 0};
  EXPECT_EQ(dwg_rd16(bytes), 0x0201);
  EXPECT_EQ(dwg_rd32(bytes), 0x04030201);
  unsigned char out[8] = {};
  dwg_wr32(out, -2);
  // -2 is 0xFFFFFFFE, so the low byte FE comes first.
  EXPECT_EQ(out[0], 0xFE);
  EXPECT_EQ(out[3], 0xFF);
  dwg_wrreal(out, 1.5);
  EXPECT_EQ(dwg_rdreal(out), 1.5);
  unsigned char keep[2] = {7, 8};
  dwg_getle(keep, bytes, 0);  // a count of 0 copies nothing
  EXPECT_EQ(keep[0], 7);
  EXPECT_EQ(dwg_bigendian(), -1);
}

TEST(DwgCrc, KnownValueAndContinuation) {
  unsigned char pair[2];
  const unsigned char abc[3] = {'a', 'b', 'c'};
  // The last argument 0 starts a new checksum, and 1 continues from the one held in pair. The pair
  // is stored low byte first, so 0x6B39 becomes 39 6B.
  EXPECT_EQ(dwg_crc16(abc, 3, pair, 0), 0x6B39);
  EXPECT_EQ(pair[0], 0x39);
  EXPECT_EQ(pair[1], 0x6B);
  // Continuing over the rest gives the same as one run.
  dwg_crc16(abc, 1, pair, 0);
  EXPECT_EQ(dwg_crc16(abc + 1, 2, pair, 1), 0x6B39);
}

TEST(DwgCrc, MatchesCrcmodOnRandomData) {
  if (!dwgtest::HavePython("crcmod")) GTEST_SKIP() << "python3-crcmod not installed";
  // The fixed seed gives the same blocks on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::vector<std::vector<unsigned char>> blocks;
  std::ostringstream hex;
  // The length 0 gives an empty line, which the script keeps: its [:-1] drops only the piece
  // behind the last line break. The results thus stay in step with the blocks.
  for (int len : {0, 1, 2, 17, 255, 1000, 4099}) {
    std::vector<unsigned char> b(static_cast<size_t>(len));
    for (auto& c : b) c = static_cast<unsigned char>(rng());
    for (unsigned char c : b) hex << "0123456789abcdef"[c >> 4] << "0123456789abcdef"[c & 15];
    hex << "\n";
    blocks.push_back(b);
  }
  std::string program =
      "import sys, crcmod\n"
      "f = crcmod.mkCrcFun(0x18005, initCrc=0xC0C1, rev=True, xorOut=0)\n"
      "for line in sys.stdin.read().split('\\n')[:-1]:\n"
      "    print(f(bytes.fromhex(line)))\n";
  dwgtest::ScratchDir dir;
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before Python reads it.
  std::ofstream(dir.File("in.txt")) << hex.str();
  std::istringstream expected(dwgtest::RunPython(program, "< " + dir.File("in.txt")));
  for (const auto& b : blocks) {
    unsigned want = 0;
    // Stops when the output runs short, instead of comparing against a leftover 0.
    ASSERT_TRUE(expected >> want);
    unsigned char pair[2];
    EXPECT_EQ(dwg_crc16(b.data(), static_cast<long>(b.size()), pair, 0), want) << b.size();
  }
}

// The operations are 0 add one, 1 add and 2 subtract. The code is 1 when the result wraps round at
// 64 bits, and b may be null for operation 0 only.
struct HexCase {
  const char* a;
  const char* b;
  int op;
  const char* result;
  int code;
};

TEST(DwgHexHandle, ArithmeticTable) {
  const HexCase cases[] = {
      {"FFFF", nullptr, 0, "10000", 0},
      {"FFFFFFFFFFFFFFFF", nullptr, 0, "0", 1},
      {"10", "1", 2, "F", 0},
      {"0", "1", 2, "FFFFFFFFFFFFFFFF", 1},
      {"abc", "1", 1, "ABD", 0},
      {"0001", "0", 1, "1", 0},
      {"FFFFFFFFFFFFFFFF", "2", 1, "1", 1},
  };
  for (const HexCase& c : cases) {
    char a[DWG_HANDLE_TEXT], result[DWG_HANDLE_TEXT];
    // Copied into a full-size buffer because operation 0 writes its result back into a, which a
    // string literal would not allow.
    std::snprintf(a, sizeof a, "%s", c.a);
    EXPECT_EQ(dwg_hexhandle(a, c.b, result, c.op), c.code) << c.a;
    EXPECT_STREQ(result, c.result) << c.a;
    if (c.op == 0) {
      EXPECT_STREQ(a, c.result) << "operation 0 writes back into a";
    }
  }
}

TEST(DwgHexHandle, IncrementGrowsIntoAnExactSizeSeedBuffer) {
  // Operation 0 may give one digit more than the seed: a 17-byte target always holds it.
  char a[DWG_HANDLE_TEXT] = "FFFFFFFFFFFFFFF";
  // The result pointer may be null here, as the sum goes back into a. Fifteen digits grow to
  // sixteen, and the terminator fills the 17th byte.
  EXPECT_EQ(dwg_hexhandle(a, nullptr, nullptr, 0), 0);
  EXPECT_STREQ(a, "1000000000000000");
}

TEST(DwgHexHandle, AgreesWithIntegerArithmetic) {
  std::mt19937_64 rng(11);
  for (int i = 0; i < 2000; ++i) {
    // The random shifts by 0 to 63 bits give handles of every length, where plain random values
    // would nearly all have sixteen digits.
    uint64_t x = rng() >> (rng() % 64), y = rng() >> (rng() % 64);
    char a[DWG_HANDLE_TEXT], b[DWG_HANDLE_TEXT], r[DWG_HANDLE_TEXT], want[DWG_HANDLE_TEXT];
    std::snprintf(a, sizeof a, "%llx", static_cast<unsigned long long>(x));
    std::snprintf(b, sizeof b, "%llX", static_cast<unsigned long long>(y));
    std::snprintf(want, sizeof want, "%llX", static_cast<unsigned long long>(x + y));
    // Unsigned addition wraps, so the sum is below x exactly when a carry was lost. For the
    // subtraction, a borrow happens exactly when y is greater than x.
    EXPECT_EQ(dwg_hexhandle(a, b, r, 1), x + y < x ? 1 : 0);
    EXPECT_STREQ(r, want);
    std::snprintf(want, sizeof want, "%llX", static_cast<unsigned long long>(x - y));
    EXPECT_EQ(dwg_hexhandle(a, b, r, 2), y > x ? 1 : 0);
    EXPECT_STREQ(r, want);
  }
}

TEST(DwgHexHandle, BadArguments) {
  char a[DWG_HANDLE_TEXT] = "1", r[DWG_HANDLE_TEXT];
  // Seventeen digits are one too many. Malformed handle text gives -2, while a missing argument or
  // an unknown operation gives -1.
  EXPECT_EQ(dwg_hexhandle(a, "12345678901234567", r, 1), -2);
  EXPECT_EQ(dwg_hexhandle(a, "G", r, 1), -2);
  EXPECT_EQ(dwg_hexhandle(a, nullptr, r, 1), -1);
  EXPECT_EQ(dwg_hexhandle(a, "1", r, 3), -1);
  EXPECT_EQ(dwg_hexhandle(nullptr, "1", r, 1), -1);
}

TEST(DwgConvHandle, ThreeForms) {
  const unsigned char counted[3] = {2, 0x00, 0x1F};
  char text[DWG_HANDLE_TEXT];
  // The last two arguments are the forms of source and target: 0 is eight bytes, 1 a count
  // followed by that many bytes, 2 hexadecimal text. Leading zeros are dropped, so 00 1F gives
  // "1F".
  EXPECT_EQ(dwg_convhandle(counted, text, 1, 2), 0);
  EXPECT_STREQ(text, "1F");
  // Filled with 9, so that the count 0 below is seen to be written.
  unsigned char out[9] = {9, 9};
  EXPECT_EQ(dwg_convhandle("0", out, 2, 1), 0);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(dwg_convhandle("12345678901234567", out, 2, 1), -2);
  EXPECT_EQ(dwg_convhandle("1x", out, 2, 1), -2);
  // A handle has at most eight bytes, so a count of 9 is refused.
  const unsigned char badCount[1] = {9};
  EXPECT_EQ(dwg_convhandle(badCount, text, 1, 2), -2);
  EXPECT_EQ(dwg_convhandle(nullptr, text, 1, 2), -1);
  EXPECT_EQ(dwg_convhandle(counted, text, 1, 3), -1);
  // Text to binary and back, in place.
  unsigned char both[DWG_HANDLE_TEXT] = "a2b";
  EXPECT_EQ(dwg_convhandle(both, both, 2, 0), 0);
  // The value is right-aligned with its high byte first: "a2b" has an odd number of digits and
  // fills the last two of the eight bytes as 0A 2B.
  EXPECT_EQ(both[6], 0x0A);
  EXPECT_EQ(both[7], 0x2B);
  EXPECT_EQ(dwg_convhandle(both, both, 0, 2), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(both), "A2B");
  unsigned char zero[8] = {};
  EXPECT_EQ(dwg_convhandle(zero, text, 0, 2), 0);
  // A zero handle becomes an empty text and not "0", although "0" is accepted as input.
  EXPECT_STREQ(text, "");
  EXPECT_EQ(dwg_convhandle("1234", out, 2, 1), 0);
  EXPECT_EQ(out[0], 2);
  EXPECT_EQ(out[1], 0x12);
  EXPECT_EQ(out[2], 0x34);
}

TEST(DwgTexts, SetstrAndBoundedCopy) {
  char* slot = nullptr;
  std::string longText(100, 'x');
  // The third argument is the longest length to keep, so 0 stores an empty string, which is not
  // the same as a null slot.
  EXPECT_EQ(dwg_setstr(&slot, longText.c_str(), 0), 0);
  EXPECT_STREQ(slot, "");
  EXPECT_EQ(dwg_setstr(&slot, "abcdef", 3), 0);
  EXPECT_STREQ(slot, "abc");
  // A null source clears the slot, so nothing is left to free at the end of the test.
  EXPECT_EQ(dwg_setstr(&slot, nullptr, 3), 0);
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(dwg_setstr(nullptr, "a", 3), 0);
  // The limit does not count the terminator: a limit of 3 needs four bytes.
  char buf[4];
  dwg_strncpyz(buf, "abcdef", 3);
  EXPECT_STREQ(buf, "abc");
  dwg_strncpyz(buf, "a", 3);
  EXPECT_STREQ(buf, "a");
}

TEST(DwgTexts, TrimModes) {
  // The letters are b for leading, e for trailing and m for inner blanks, in either case. The
  // letter x names no side: " a b " with "xe" loses only its trailing blank. A text of nothing but
  // blanks is emptied even with x alone.
  struct { const char* in; const char* modes; const char* out; } cases[] = {
      {"  ab ", "be", "ab"}, {"a b c", "m", "abc"}, {"   ", "b", ""}, {"   ", "x", ""},
      {" a b ", "m", " ab "}, {" a ", "B", "a "}, {" a ", "E", " a"}, {" a b ", "xe", " a b"},
  };
  for (const auto& c : cases) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s", c.in);
    dwg_trim(buf, c.modes);
    EXPECT_STREQ(buf, c.out) << '"' << c.in << "\" " << c.modes;
  }
}

TEST(DwgTexts, NameMatch) {
  EXPECT_EQ(dwg_namematch("ACAD", "MY*,acad"), DWG_OK);
  // A pattern with a star heeds the case, while the plain name in the row above matched without
  // regard to it.
  EXPECT_EQ(dwg_namematch("acadx", "ACAD*"), DWG_FAIL);
  EXPECT_EQ(dwg_namematch("ACADX", "ACAD*"), DWG_OK);
  EXPECT_EQ(dwg_namematch("anything", "X,*"), DWG_OK);
  // Without a star the whole name has to match; a shared beginning is not enough.
  EXPECT_EQ(dwg_namematch("AC", "ACAD"), DWG_FAIL);
  EXPECT_EQ(dwg_namematch("ACAD", ""), DWG_FAIL);
}

TEST(DwgGeometry, AngleInEveryQuadrant) {
  const double from[3] = {1, 1, 0};
  struct { double x, y; } to[] = {{1, 0}, {2, 2}, {0, 2}, {0, 0}, {1, 3}, {0, 1}, {2, 1}, {0.5, 0}};
  for (const auto& t : to) {
    const double p[3] = {t.x, t.y, 0};
    double want = std::atan2(t.y - 1, t.x - 1);
    // atan2 gives values from -pi to pi, whereas dwg_angle2d counts from 0 up to 2 pi. The point
    // (0, 0), for example, gives -3/4 pi, which becomes 5/4 pi.
    if (want < 0) want += 2 * M_PI;
    EXPECT_NEAR(dwg_angle2d(from, p), want, 1e-15) << t.x << "," << t.y;
  }
  const double below[3] = {1, 0, 0};
  EXPECT_NEAR(dwg_angle2d(from, below), 3 * M_PI / 2, 1e-15);
  // Two equal points have no direction; the result is then 0.
  EXPECT_EQ(dwg_angle2d(from, from), 0.0);
}

TEST(DwgGeometry, DefaultExtrusion) {
  double zero[3] = {0, 0, 0};
  // The vector is changed in place: a zero one becomes (0, 0, 1) and counts as the default.
  EXPECT_EQ(dwg_isdefextrusion(zero), 1);
  EXPECT_EQ(zero[2], 1.0);
  double up[3] = {0, 0, 5};
  EXPECT_EQ(dwg_isdefextrusion(up), 1);
  EXPECT_EQ(up[2], 1.0);
  double tilted[3] = {3, 0, 4};
  EXPECT_EQ(dwg_isdefextrusion(tilted), 0);
  // The length of (3, 0, 4) is 5, so X becomes 3 / 5 = 0.6. Vectors that are not the default are
  // scaled too, so a caller who needs the old values must keep a copy.
  EXPECT_DOUBLE_EQ(tilted[0], 0.6);
  double down[3] = {-0.0, 0, -1};
  EXPECT_EQ(dwg_isdefextrusion(down), 0);
}

}  // namespace
