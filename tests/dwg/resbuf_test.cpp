// Result buffers: value types of group codes, single buffers, list building and release.
// Leaks and bad frees show under the sanitizer build (LeakSanitizer at exit).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dwgint.h"

namespace {

// Probes sit on both edges of a code range and in the gaps beside it, so a range that is one code
// too long or too short shows up: 79 must give 5003 and 80 must give -5001. Codes from 5000 up are
// type codes themselves; several map to another type, such as 5002 to 5009 and 5004 to 5001.
TEST(DwgRbType, CodeTable) {
  struct { int code, type; } cases[] = {
      {-5, 5006}, {-4, 5005}, {-3, 5000}, {-2, 5006}, {-1, 5006}, {0, 5005}, {9, 5005},
      {10, 5009}, {19, 5009}, {20, 5001}, {59, 5001}, {60, 5003}, {79, 5003}, {80, -5001},
      {89, -5001}, {90, 5010}, {99, 5010}, {100, 5005}, {109, 5005}, {110, -5001},
      {139, -5001}, {140, 5001}, {159, 5001}, {160, 5003}, {179, 5003}, {180, -5001},
      {210, 5009}, {219, 5009}, {220, 5001}, {239, 5001}, {240, -5001}, {270, 5003},
      {289, 5003}, {290, -5001}, {300, 5005}, {309, 5005}, {310, 5014}, {319, 5014},
      {320, 5006}, {369, 5006}, {370, -5001}, {998, -5001}, {999, 5005}, {1003, 5005},
      {1004, 5014}, {1005, 5005}, {1006, -5001}, {1010, 5009}, {1013, 5009}, {1014, -5001},
      {1020, 5001}, {1024, -5001}, {1030, 5001}, {1033, 5001}, {1040, 5001}, {1042, 5001},
      {1043, -5001}, {1070, 5003}, {1071, 5010}, {1072, -5001}, {-6, -5001}, {2000, -5001},
      {5000, 5000}, {5001, 5001}, {5002, 5009}, {5003, 5003}, {5004, 5001}, {5005, 5005},
      {5006, 5006}, {5007, 5006}, {5008, 5001}, {5009, 5009}, {5010, 5010}, {5011, -5001},
      {5014, 5000}, {5015, -5001}, {5016, 5000}, {5021, 5000}, {5022, -5001},
  };
  for (const auto& c : cases) EXPECT_EQ(dwg_rbtype(c.code), c.type) << c.code;
}

TEST(DwgBuildList, PairsOfEveryType) {
  const double p[3] = {1, 2, 3};
  // Made-up addresses. The test compares the drawing pointer and nothing behind it, so building
  // and releasing the list must not follow either pointer.
  DwgEname name{reinterpret_cast<DwgEntity*>(0x10), reinterpret_cast<DwgDrawing*>(0x20)};
  // Arguments are read by the code before them, so their C types must fit: 40 needs a double
  // (2.5), 62 an int. A plain 0 would end the list, so the entity type is passed as 5020 and
  // arrives as code 0.
  DwgResbuf* list = dwg_buildlist(5020, "LINE", 10, p, 40, 2.5, 62, 7, 90, 70000, -1, &name,
                                  5002, p, -3, 1001, "APP", 5004, 1.0, 0);
  ASSERT_NE(list, nullptr);
  // Two codes differ from the arguments: 5020 is stored as 0 and 5004 as 5001.
  const int codes[] = {0, 10, 40, 62, 90, -1, 5002, -3, 1001, 5001};
  DwgResbuf* rb = list;
  // The assertion stops a short list before the null is followed; the null check after the loop
  // catches a list that is too long.
  for (int code : codes) {
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb->code, code);
    rb = rb->next;
  }
  EXPECT_EQ(rb, nullptr);
  rb = list;
  EXPECT_STREQ(rb->value.text, "LINE");
  rb = rb->next;
  EXPECT_EQ(rb->value.point[2], 3.0);
  rb = rb->next;
  EXPECT_EQ(rb->value.realValue, 2.5);
  rb = rb->next;
  EXPECT_EQ(rb->value.shortValue, 7);
  rb = rb->next;
  EXPECT_EQ(rb->value.longValue, 70000);
  rb = rb->next;
  EXPECT_EQ(rb->value.entityName.drawing, name.drawing);
  rb = rb->next;
  EXPECT_EQ(rb->value.point[1], 2.0);  // 5002 reads a pointer to three doubles too
  rb = rb->next;
  EXPECT_EQ(rb->value.shortValue, -1);  // -3 takes no value argument
  rb = rb->next;
  EXPECT_STREQ(rb->value.text, "APP");
  EXPECT_EQ(dwg_relrb(list), DWG_OK);
}

TEST(DwgBuildList, EndsAndRefusals) {
  // An end code in first place gives null, not an empty buffer.
  EXPECT_EQ(dwg_buildlist(0), nullptr);
  // 5000 ends the list just as 0 does, so the arguments behind it are not read as another pair.
  DwgResbuf* one = dwg_buildlist(1, "a", 5000, 1, "never read");
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->next, nullptr);
  dwg_relrb(one);
  // Neither 5016 nor 5017 takes a value. If 5016 did, it would swallow 5017, the 0 would end the
  // list, and the list would hold one buffer instead of two.
  DwgResbuf* marker = dwg_buildlist(5016, 5017, 0);
  ASSERT_NE(marker, nullptr);
  ASSERT_NE(marker->next, nullptr);
  EXPECT_EQ(marker->next->code, 5017);
  dwg_relrb(marker);
  // Refused codes fail the whole call and leave nothing allocated.
  EXPECT_EQ(dwg_buildlist(1, "a", 1004, "x", 0), nullptr);
  // 999 has a text type in the code table and is still refused here, so a valid type alone does
  // not make a code buildable.
  EXPECT_EQ(dwg_buildlist(1, "a", 999, "x", 0), nullptr);
  EXPECT_EQ(dwg_buildlist(1, "a", 310, "x", 0), nullptr);
  // 85 lies in the untyped gap 80 to 89. The text "a" comes first in these calls, so a buffer
  // already exists when the refusal happens and has to be released.
  EXPECT_EQ(dwg_buildlist(1, "a", 85, 1, 0), nullptr);
}

TEST(DwgBuildList, TextsOfEveryTextCodeAreReleased) {
  // Texts under 100..109 and 300..309 are owned like every other text (no leak at release).
  DwgResbuf* list = dwg_buildlist(100, "AcDbEntity", 300, "note", 309, "x", 1005, "A1",
                                  -4, "<AND", 1, nullptr, 0);
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(list->value.text, "AcDbEntity");
  EXPECT_EQ(dwg_rbowns(100), DWG_RB_OWNS_TEXT);
  EXPECT_EQ(dwg_rbowns(300), DWG_RB_OWNS_TEXT);
  EXPECT_EQ(dwg_rbowns(1004), DWG_RB_OWNS_BINARY);
  // A point lives inside the buffer itself, so there is nothing extra to free.
  EXPECT_EQ(dwg_rbowns(10), 0);
  dwg_relrb(list);
}

TEST(DwgNewRb, LettersAndValues) {
  // The letter decides how many bytes are read through the pointer, so the variables need exactly
  // these types: int16_t for I, int32_t for l, double for R, three doubles for p.
  int16_t s = -7;
  int32_t l = 123456;
  double r = 4.5, p[3] = {1, 2, 3};
  DwgResbuf* a = dwg_newrb(62, "I", &s);
  DwgResbuf* b = dwg_newrb(90, "l", &l);
  DwgResbuf* c = dwg_newrb(40, "R", &r);
  DwgResbuf* d = dwg_newrb(10, "p", p);
  DwgResbuf* e = dwg_newrb(1, "S", "text");
  DwgResbuf* f = dwg_newrb(40, "Q", &r);  // unknown letter: zero value
  DwgResbuf* g = dwg_newrb(1, "S", nullptr);
  ASSERT_TRUE(a && b && c && d && e && f && g);
  EXPECT_EQ(a->value.shortValue, -7);
  EXPECT_EQ(b->value.longValue, 123456);
  EXPECT_EQ(c->value.realValue, 4.5);
  EXPECT_EQ(d->value.point[2], 3.0);
  EXPECT_STREQ(e->value.text, "text");
  EXPECT_EQ(f->value.realValue, 0.0);
  // A null source still makes a buffer; its text stays null and does not become an empty string.
  EXPECT_EQ(g->value.text, nullptr);
  for (DwgResbuf* x : {a, b, c, d, e, f, g}) dwg_relrb(x);
}

TEST(DwgNewRb, TextAndBinaryLimits) {
  std::string big(40000, 'q');
  DwgResbuf* t = dwg_newrb(1, "s", big.c_str());
  ASSERT_NE(t, nullptr);
  // 40000 characters are cut to 32767, the largest int16_t, and the call still succeeds.
  EXPECT_EQ(std::strlen(t->value.text), 32767u);
  dwg_relrb(t);
  // The first byte is the length of the chunk and the data follow it. A length of 200 is cut to
  // 127, so the last byte kept, bytes[126], comes from source index 127 and has the value 127.
  unsigned char bytes[256] = {200};
  for (int i = 1; i < 256; ++i) bytes[i] = static_cast<unsigned char>(i);
  DwgResbuf* b = dwg_newrb(1004, "B", bytes);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->value.binary.length, 127);
  EXPECT_EQ(b->value.binary.bytes[126], 127);
  dwg_relrb(b);
  unsigned char none[1] = {0};
  DwgResbuf* z = dwg_newrb(1004, "B", none);
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(z->value.binary.length, 0);
  EXPECT_EQ(z->value.binary.bytes, nullptr);
  dwg_relrb(z);
}

TEST(DwgNewRb, LetterMustMatchWhatTheCodeOwns) {
  // A value that the release would free as a pointer, or a text it would not free, is refused.
  double r = 1.0;
  int16_t s = 1;
  EXPECT_EQ(dwg_newrb(1, "R", &r), nullptr);
  EXPECT_EQ(dwg_newrb(8, "I", &s), nullptr);
  // The reverse case: code 10 owns nothing, so a copied text would never be freed.
  EXPECT_EQ(dwg_newrb(10, "S", "text"), nullptr);
  // The data are a well-formed chunk of length 1, so the refusal can come from code 40 alone.
  EXPECT_EQ(dwg_newrb(40, "B", "\x01x"), nullptr);
  // Both sides own memory here, but of different kinds, and the kinds must agree.
  EXPECT_EQ(dwg_newrb(1004, "S", "text"), nullptr);
  // Without a value pointer nothing is stored, so any letter is fine.
  DwgResbuf* empty = dwg_newrb(1, "R", nullptr);
  ASSERT_NE(empty, nullptr);
  dwg_relrb(empty);
}

TEST(DwgRelrb, NullAndNullTexts) {
  EXPECT_EQ(dwg_relrb(nullptr), DWG_OK);
  DwgResbuf* list = dwg_buildlist(1, nullptr, 2, nullptr, 0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(dwg_relrb(list), DWG_OK);
}

}  // namespace
