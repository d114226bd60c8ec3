// R10/R12 reading of crafted and mutated files: bad headers, records that do not progress,
// per-drawing reader memory, anonymous blocks; entity walking and handles; extended data.
// The mutation loop opens truncated and bit-flipped samples: no crash, leak or hang.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "dwg_testutil.h"
#include "records.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

struct Crafted {
  dwgtest::ScratchDir dir;
  // Writes the bytes and opens them; the status in *status.
  DwgDrawing* Open(const Bytes& b, int16_t* status) {
    std::string f = dir.File("t.dwg");
    std::ofstream(f, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                             static_cast<std::streamsize>(b.size()));
    return dwg_opendwg(f.c_str(), status);
  }
};

Bytes Sample(const char* rel) {
  std::string dir = dwgtest::DataDir();
  return dir.empty() ? Bytes() : ReadFile(dir + rel);
}

void Put32(Bytes& b, size_t at, int32_t v) { dwg_wr32(b.data() + at, v); }
void Put16(Bytes& b, size_t at, int16_t v) { dwg_wr16(b.data() + at, v); }

TEST(DwgCrafted, SignatureAndHeaderLength) {
  Bytes line = Sample("/ac1009/entity_line_LINE1.DWG");
  if (line.empty()) GTEST_SKIP() << "sample data absent";
  Crafted c;
  int16_t st;
  struct { const char* sig; int32_t start; int16_t status; } cases[] = {
      {"AC1004", -1, -5}, {"AB1009", -1, -5}, {"AC1009", 1017, -5}, {"AC1009", 2100, -5}};
  for (const auto& k : cases) {
    Bytes b = line;
    std::memcpy(b.data(), k.sig, 6);
    if (k.start > 0) Put32(b, 20, k.start);
    DwgErrno = 0;
    EXPECT_EQ(c.Open(b, &st), nullptr) << k.sig << " " << k.start;
    EXPECT_EQ(st, k.status);
    EXPECT_EQ(DwgErrno, DWG_E_NOT_DWG);
  }
  EXPECT_EQ(c.Open(Bytes(line.begin(), line.begin() + 20), &st), nullptr);
  EXPECT_EQ(st, -5);
}

// The entity section start of a sample, for patching its first record.
int32_t FirstRecord(const Bytes& b) { return dwg_rd32(b.data() + 20); }

TEST(DwgCrafted, RecordsThatDoNotProgressFailInsteadOfHanging) {
  Bytes line = Sample("/ac1009/entity_line_LINE1.DWG");
  if (line.empty()) GTEST_SKIP() << "sample data absent";
  Crafted c;
  int16_t st;
  int32_t first = FirstRecord(line);
  // An erased record of length 0, skipped by the walk, would never advance it.
  Bytes zero = line;
  zero[first] = DWG_T_LINE | DWG_T_ERASED;
  Put16(zero, first + 2, 0);
  EXPECT_EQ(c.Open(zero, &st), nullptr);
  EXPECT_EQ(st, -6);
  EXPECT_EQ(DwgErrno, DWG_E_WALK);
  // A jump record that points at itself.
  Bytes self = line;
  self[first] = DWG_T_PATCH;
  Put32(self, first + 4, first);
  EXPECT_EQ(c.Open(self, &st), nullptr);
  EXPECT_EQ(st, -6);
  // A record whose fields would run past its own length is refused.
  Bytes shortRec = line;
  Put16(shortRec, first + 2, 12);
  EXPECT_EQ(c.Open(shortRec, &st), nullptr);
  EXPECT_EQ(st, -7);
  EXPECT_EQ(DwgErrno, DWG_E_BAD_RECORD);
  // An unknown type.
  Bytes bad = line;
  bad[first] = 10;
  EXPECT_EQ(c.Open(bad, &st), nullptr);
  EXPECT_EQ(st, -7);
}

TEST(DwgCrafted, TableCountsAreBoundedByTheFile) {
  Bytes line = Sample("/ac1009/entity_line_LINE1.DWG");
  if (line.empty()) GTEST_SKIP() << "sample data absent";
  Crafted c;
  int16_t st;
  Bytes big = line;
  Put32(big, 54 + 2, 40000);  // LAYER count above what the file holds
  DwgErrno = 0;
  EXPECT_EQ(c.Open(big, &st), nullptr);
  EXPECT_EQ(st, -5);
  EXPECT_EQ(DwgErrno, DWG_E_NOT_DWG);
  Bytes small = line;
  Put16(small, 54, 20);  // record size below the minimum
  EXPECT_EQ(c.Open(small, &st), nullptr);
  EXPECT_EQ(st, -5);
  Bytes none = line;
  Put32(none, 84 + 2, 0);  // VIEW count 0: the table stays empty whatever its address
  Put32(none, 84 + 6, -1);
  DwgDrawing* d = c.Open(none, &st);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->tables[DWG_TBL_VIEW].count, 0);
  dwg_freefilell(d);
}

TEST(DwgReader, R10DrawingsHaveEightTablesAndReadThreeDimensionalLines) {
  std::string dir = dwgtest::DataDir();
  if (dir.empty()) GTEST_SKIP() << "sample data absent";
  DwgDrawing* d = dwg_opendwg((dir + "/ac1006/entity_3dline_3DLINE1.DWG").c_str(), nullptr);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->version, DWG_V_R10);
  EXPECT_EQ(d->tables[DWG_TBL_DIMSTYLE].count, 0);
  EXPECT_EQ(d->tables[DWG_TBL_VX].count, 0);
  ASSERT_NE(d->entities, nullptr);
  EXPECT_EQ(d->entities->type, DWG_T_LINE);
  auto* l = static_cast<DwgLineData*>(d->entities->data);
  EXPECT_EQ(l->end[2], 1.0);
  EXPECT_EQ(d->entities->ltype, 0);
  dwg_freefilell(d);
}

TEST(DwgReader, BlocksPolylinesAndWalks) {
  std::string dir = dwgtest::DataDir();
  if (dir.empty()) GTEST_SKIP() << "sample data absent";
  DwgDrawing* d = dwg_opendwg((dir + "/samples/r11_entities-2d.dwg").c_str(), nullptr);
  ASSERT_NE(d, nullptr);
  // Anonymous blocks are renumbered from 0 in table order.
  int anonymous = 0;
  DwgTable& blocks = d->tables[DWG_TBL_BLOCK];
  for (int i = 0; i < blocks.count; ++i) {
    auto* b = static_cast<DwgBlockRec*>(dwg_tabrec(&blocks, DWG_TBL_BLOCK, i));
    if (b->name[0] == '*') {
      EXPECT_EQ(std::string(b->name + 2), std::to_string(anonymous++)) << b->name;
    }
    // A loaded definition: a walk from its first entity ends with error 9 at the ENDBLK.
    ASSERT_NE(b->firstEntity.entity, nullptr) << b->name;
    DwgEname e = b->firstEntity;
    int n = 1;
    while (dwg_entnext(&e, &e, nullptr) == DWG_OK) ++n;
    EXPECT_EQ(DwgErrno, DWG_E_AT_ENDBLK) << b->name;
    EXPECT_GE(n, 1);
  }
  EXPECT_GT(anonymous, 0);
  // Every SEQEND points at the INSERT or POLYLINE it closes, in this drawing.
  DwgEntity* owner = nullptr;
  for (DwgEntity* e = d->entities; e; e = e->next) {
    if (e->type == DWG_T_INSERT || e->type == DWG_T_POLYLINE) owner = e;
    if (e->type == DWG_T_SEQEND) {
      EXPECT_EQ(static_cast<DwgSeqendData*>(e->data)->owner, owner);
    }
  }
  // The last main entity, erasing and restoring it.
  DwgEname last{};
  ASSERT_EQ(dwg_entlast(&last, d), DWG_OK);
  EXPECT_EQ(last.entity->type, DWG_T_DIMENSION);
  ASSERT_EQ(dwg_entdel(&last), DWG_OK);
  DwgEname before{};
  ASSERT_EQ(dwg_entlast(&before, d), DWG_OK);
  EXPECT_EQ(before.entity->type, DWG_T_POLYLINE);
  ASSERT_EQ(dwg_entdel(&last), DWG_OK);
  EXPECT_EQ(dwg_entlast(&before, d), DWG_OK);
  EXPECT_EQ(before.entity->type, DWG_T_POLYLINE);  // the cache keeps its answer
  EXPECT_EQ(dwg_entdel(nullptr), DWG_FAIL);
  dwg_freefilell(d);
}

TEST(DwgReader, SeqendBeforeAnyOwnerPointsNowhere) {
  Bytes line = Sample("/ac1009/entity_line_LINE1.DWG");
  if (line.empty()) GTEST_SKIP() << "sample data absent";
  // A drawing with polylines read (and freed) before leaves no owner behind for the next one.
  std::string dir = dwgtest::DataDir();
  dwg_freefilell(dwg_opendwg((dir + "/ac1009/entity_polyline_PL1.DWG").c_str(), nullptr));
  line[FirstRecord(line)] = DWG_T_SEQEND;  // the only record becomes a SEQEND
  line[FirstRecord(line) + 1] = 0x20;      // with its handle and nothing else
  Crafted c;
  int16_t st;
  DwgDrawing* d = c.Open(line, &st);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->entities->type, DWG_T_SEQEND);
  EXPECT_EQ(static_cast<DwgSeqendData*>(d->entities->data)->owner, nullptr);
  dwg_freefilell(d);
}

TEST(DwgWalk, EmptyAndErasedDrawings) {
  DwgDrawing d{};
  DwgEname e{};
  DwgErrno = 0;
  EXPECT_EQ(dwg_entnext(nullptr, &e, &d), DWG_FAIL);
  EXPECT_EQ(DwgErrno, DWG_E_NO_NEXT);
  DwgEntity a{}, b{};
  a.type = DWG_T_LINE | DWG_T_ERASED;
  b.type = DWG_T_CIRCLE | DWG_T_ERASED;
  a.next = &b;
  d.entities = &a;
  EXPECT_EQ(dwg_entnext(nullptr, &e, &d), DWG_FAIL);
  EXPECT_EQ(DwgErrno, DWG_E_NO_NEXT);
  DwgErrno = 0;
  EXPECT_EQ(dwg_entlast(&e, &d), DWG_FAIL);
  EXPECT_EQ(DwgErrno, DWG_E_NO_ENTITY);
  EXPECT_EQ(dwg_entnext(nullptr, nullptr, &d), DWG_FAIL);
  DwgEname none{nullptr, &d};
  EXPECT_EQ(dwg_entnext(&none, &e, nullptr), DWG_FAIL);
  EXPECT_EQ(DwgErrno, DWG_E_NO_NEXT);
}

TEST(DwgWalk, HandleLookupThroughTheIndex) {
  DwgDrawing d{};
  ASSERT_GT(dwg_makesvbuf(0, &d.header, nullptr), 0);
  DwgEntity n[4]{};
  const char* handles[] = {"1F", "A", "10", nullptr};
  for (int i = 0; i < 4; ++i) {
    n[i].type = DWG_T_LINE;
    n[i].handle = const_cast<char*>(handles[i]);
    if (i < 3) n[i].next = &n[i + 1];
  }
  n[1].type |= DWG_T_ERASED;  // erased entities are found too
  d.entities = &n[0];
  DwgEname e{};
  ASSERT_EQ(dwg_handent("a", &e, &d), DWG_OK);
  EXPECT_EQ(e.entity, &n[1]);
  ASSERT_EQ(dwg_handent("1f", &e, &d), DWG_OK);
  EXPECT_EQ(e.entity, &n[0]);
  DwgErrno = 0;
  EXPECT_EQ(dwg_handent("01F", &e, &d), DWG_FAIL);
  EXPECT_EQ(DwgErrno, DWG_E_NO_HANDLE);
  EXPECT_EQ(d.handleCount, 4);
  EXPECT_EQ(d.handleIndex[0], &n[3]);  // nodes without handle first
  std::free(d.handleIndex);
  d.handleIndex = nullptr;
  d.handleIndexValid = 0;
  DwgResbuf off{};
  off.code = DWG_RTSHORT;
  ASSERT_EQ(dwg_setvar("HANDLES", &off, &d, nullptr, nullptr, 1), DWG_OK);
  EXPECT_EQ(dwg_handent("A", &e, &d), DWG_FAIL);
  std::free(d.header.data);
}

TEST(DwgXdata, FileBytesToTheBlock) {
  int st;
  const unsigned char text[] = {0x00, 0x03, 'A', 'B', 'C'};
  unsigned char* b = dwg_r12xdata(text, sizeof text, &st);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(st, 0);
  const unsigned char want[] = {7, 0, 0, 3, 0, 12, 'A', 'B', 'C'};
  EXPECT_EQ(std::memcmp(b, want, sizeof want), 0);
  std::free(b);
  const unsigned char bad[] = {6, 0};
  EXPECT_EQ(dwg_r12xdata(bad, sizeof bad, &st), nullptr);
  EXPECT_EQ(st, -3);
  // An item that crosses the end of the input is malformed, not read past it.
  const unsigned char cut[] = {70, 1, 40, 0, 0, 0};
  EXPECT_EQ(dwg_r12xdata(cut, sizeof cut, &st), nullptr);
  EXPECT_EQ(st, -3);
  const unsigned char cutText[] = {0, 9, 'a'};
  EXPECT_EQ(dwg_r12xdata(cutText, sizeof cutText, &st), nullptr);
  EXPECT_EQ(st, -3);
  EXPECT_EQ(dwg_r12xdata(text, 0, &st), nullptr);
  EXPECT_EQ(st, 0);
  // Text items grow by 2 bytes each: a block past 65535 bytes cannot state its length.
  Bytes many;
  for (int i = 0; i < 300; ++i) {
    many.push_back(0);
    many.push_back(216);
    many.insert(many.end(), 216, 'x');
  }
  ASSERT_LE(many.size(), 65535u);
  EXPECT_EQ(dwg_r12xdata(many.data(), static_cast<int32_t>(many.size()), &st), nullptr);
  EXPECT_EQ(st, -3);
}

TEST(DwgXdata, ListToTheBlock) {
  DwgDrawing d{};
  d.tables = static_cast<DwgTable*>(std::calloc(DWG_TBL_COUNT, sizeof(DwgTable)));
  auto* apps = static_cast<DwgAppidRec*>(std::calloc(2, sizeof(DwgAppidRec)));
  apps[0].name = strdup("ACAD");
  apps[1].name = strdup("MYAPP");
  d.tables[DWG_TBL_APPID] = {2, apps};
  DwgEntity node{};
  DwgResbuf* list = dwg_buildlist(5020, "LINE", -3, 1001, "myapp", 1000, "ab", 0);
  ASSERT_EQ(dwg_listxdata(list, &node, &d), 0);
  ASSERT_NE(node.common, nullptr);
  const unsigned char want[] = {9, 0, 1, 1, 0, 0, 2, 0, 12, 'a', 'b'};
  EXPECT_EQ(std::memcmp(node.common->xdata, want, sizeof want), 0);
  dwg_relrb(list);
  // An application without data is dropped; a lone one leaves the old block.
  list = dwg_buildlist(-3, 1001, "ACAD", 1001, "MYAPP", 1070, 5, 0);
  ASSERT_EQ(dwg_listxdata(list, &node, &d), 0);
  const unsigned char want2[] = {6, 0, 1, 1, 0, 70, 5, 0};
  EXPECT_EQ(std::memcmp(node.common->xdata, want2, sizeof want2), 0);
  dwg_relrb(list);
  list = dwg_buildlist(-3, 1001, "ACAD", 0);
  ASSERT_EQ(dwg_listxdata(list, &node, &d), 0);
  EXPECT_EQ(std::memcmp(node.common->xdata, want2, sizeof want2), 0);
  dwg_relrb(list);
  std::string longText(300, 't');
  list = dwg_buildlist(-3, 1001, "ACAD", 1000, longText.c_str(), 0);
  ASSERT_EQ(dwg_listxdata(list, &node, &d), 0);
  EXPECT_EQ(node.common->xdata[6], 255);
  dwg_relrb(list);
  list = dwg_buildlist(-3, 1001, "NOAPP", 1070, 1, 0);
  EXPECT_EQ(dwg_listxdata(list, &node, &d), -2);
  EXPECT_EQ(node.common->xdata, nullptr);
  dwg_relrb(list);
  list = dwg_buildlist(-3, 1001, "ACAD", 1005, "XYZ", 0);
  EXPECT_EQ(dwg_listxdata(list, &node, &d), -3);
  dwg_relrb(list);
  std::free(node.common);
  dwg_freetabdata(d.tables);
}

// Opens every sample after truncations and bit flips: nothing may crash, leak or hang.
TEST(DwgMutation, TruncatedAndFlippedSamplesOpenSafely) {
  std::string dir = dwgtest::DataDir();
  if (dir.empty()) GTEST_SKIP() << "sample data absent";
  std::vector<Bytes> samples;
  for (const char* rel : {"/ac1009/entity_polyline_PL1.DWG", "/ac1009/entity_insert_INSERT1.DWG",
                          "/ac1006/entity_jump_JUMP1.DWG", "/ac1006/entity_dim_DIM1.DWG",
                          "/samples/r11_entities-2d.dwg", "/ac1009/entity_text_TEXT1.DWG",
                          "/ac1006/header_handseed_HS2.DWG"})
    samples.push_back(ReadFile(dir + rel));
  Crafted c;
  std::mt19937 rng(1234);
  int opened = 0, refused = 0;
  for (int round = 0; round < 2500; ++round) {
    Bytes b = samples[static_cast<size_t>(round) % samples.size()];
    if (round % 5 == 0) {
      b.resize(rng() % b.size());
    } else {
      int flips = 1 + static_cast<int>(rng() % 8);
      for (int i = 0; i < flips; ++i) {
        // Most flips land in the header and the records, where the structure is.
        size_t at = rng() % 2 ? rng() % std::min<size_t>(b.size(), 1800) : rng() % b.size();
        b[at] ^= static_cast<unsigned char>(1u << (rng() % 8));
      }
    }
    int16_t st = 0;
    DwgDrawing* d = c.Open(b, &st);
    if (d) {
      ++opened;
      for (DwgEntity* e = d->entities; e; e = e->next) (void)e->type;
      dwg_freefilell(d);
    } else {
      ++refused;
      EXPECT_LT(st, 0);
    }
  }
  EXPECT_GT(opened, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
