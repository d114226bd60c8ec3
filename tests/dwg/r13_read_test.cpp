// R13 files: the file header and its refusals, the shape of an opened drawing, and a loop of
// truncated and bit-flipped copies of the sample that must open or fail cleanly.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "dwg_testutil.h"
#include "dwgint.h"
#include "r13.h"

namespace {

std::string Sample(const char* name) {
  std::string dir = dwgtest::DataDir();
  return dir.empty() ? "" : dir + "/samples/" + name;
}

std::vector<unsigned char> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::vector<unsigned char>& bytes, size_t n) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(n));
}

// The DwgErrno that a failed open leaves for its status.
int16_t ErrnoFor(int16_t status) {
  switch (status) {
    case -3: return DWG_E_OPEN;
    case -4: return DWG_E_SEEK_READ;
    case -5: return DWG_E_NOT_DWG;
    case -6: return DWG_E_WALK;
    case -7: return DWG_E_BAD_RECORD;
    default: return -1;
  }
}

// Size of an extended-data item in memory, its code included.
int ItemSize(const unsigned char* item) {
  switch (item[0]) {
    case 0: return item[1] + 4;
    case 4: return item[1] + 2;
    case 1: case 3: case 70: return 3;
    case 2: return 2;
    case 71: return 5;
    case 10: case 11: case 12: case 13: return 25;
    default: return 9;  // 5 and 40 to 42
  }
}

// Opens a copy; a failure must carry its status and error number, a success a drawing.
void OpenCleanly(const std::string& path, const std::string& what) {
  int16_t status = 99;
  DwgErrno = 0;
  DwgDrawing* d = dwg_opendwg(path.c_str(), &status);
  if (d) {
    EXPECT_EQ(status, 0) << what;
    dwg_freefilell(d);
    return;
  }
  ASSERT_LT(status, 0) << what;
  if (status != -2) {
    EXPECT_EQ(DwgErrno, ErrnoFor(status)) << what << " status " << status;
  }
}

class R13File : public ::testing::Test {
 protected:
  void SetUp() override {
    path = Sample("example_r13.dwg");
    if (path.empty()) GTEST_SKIP() << "sample data absent";
    bytes = ReadAll(path);
    ASSERT_GT(bytes.size(), 40000u);
  }
  std::string path;
  std::vector<unsigned char> bytes;
  dwgtest::ScratchDir scratch;
};

TEST_F(R13File, LocatorsOfTheSample) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::fseek(f, 7, SEEK_SET);
  int32_t objectsStart = 0, objectsEnd = 0, headerStart = 0, headerEnd = 0;
  EXPECT_EQ(dwg_r13locators(f, &objectsStart, &objectsEnd, &headerStart, &headerEnd), 1);
  EXPECT_EQ(std::ftell(f), 7);  // put back
  EXPECT_EQ(objectsEnd, dwg_rd32(bytes.data() + 25 + 9 * 2 + 1));
  EXPECT_EQ(headerStart, dwg_rd32(bytes.data() + 26) + 20);
  EXPECT_EQ(headerEnd, dwg_rd32(bytes.data() + 26) + dwg_rd32(bytes.data() + 30) - 18);
  EXPECT_GT(objectsStart, headerEnd);
  EXPECT_LT(objectsStart, objectsEnd);
  EXPECT_EQ(dwg_r13locators(nullptr, nullptr, nullptr, nullptr, nullptr), -1);
  std::fclose(f);
}

TEST_F(R13File, RefusedHeaders) {
  struct Case {
    const char* what;
    size_t offset;
    unsigned char value;
  } cases[] = {
      {"two locators", 21, 2},   {"eleven locators", 21, 11}, {"not AC", 0, 'B'},
      {"image address 0", 13, 0}, {"locator 0 at address 0", 26, 0},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> copy = bytes;
    copy[c.offset] = c.value;
    if (c.offset == 13 || c.offset == 26) std::memset(copy.data() + c.offset, 0, 4);
    std::string file = scratch.File("refused.dwg");
    WriteAll(file, copy, copy.size());
    int16_t status = 0;
    EXPECT_EQ(dwg_opendwg(file.c_str(), &status), nullptr) << c.what;
    EXPECT_EQ(status, -5) << c.what;
    EXPECT_EQ(DwgErrno, DWG_E_NOT_DWG) << c.what;
  }
}

TEST_F(R13File, LaterVersionIsRefused) {
  std::string r14 = Sample("example_r14.dwg");
  int16_t status = 0;
  EXPECT_EQ(dwg_opendwg(r14.c_str(), &status), nullptr);
  EXPECT_EQ(status, -5);
  EXPECT_EQ(DwgErrno, DWG_E_NOT_DWG);
}

TEST_F(R13File, OpenedDrawingHasTheR12Shape) {
  int16_t status = -1;
  DwgDrawing* d = dwg_opendwg(path.c_str(), &status);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->version, DWG_V_R13);
  for (DwgEntity* list : {d->entities, d->blockEntities})
    for (DwgEntity* e = list; e; e = e->next) {
      EXPECT_EQ(e->objectInfo, nullptr);
      EXPECT_NE(e->type, DWG_T_INVALID);
      EXPECT_GE(e->layer, 0);
      EXPECT_LT(e->layer, d->tables[DWG_TBL_LAYER].count);
      EXPECT_TRUE(e->ltype == DWG_LT_BYLAYER || e->ltype == DWG_LT_BYBLOCK ||
                  (e->ltype >= 0 && e->ltype < d->tables[DWG_TBL_LTYPE].count));
    }
  // Every block definition runs from BLOCK to ENDBLK, and its record names its first entity.
  int blocks = 0;
  for (DwgEntity* e = d->blockEntities; e; e = e->next)
    if (e->type == DWG_T_BLOCK) ++blocks;
  EXPECT_EQ(blocks, d->tables[DWG_TBL_BLOCK].count);
  auto* records = static_cast<DwgBlockRec*>(d->tables[DWG_TBL_BLOCK].records);
  for (int i = 0; i < d->tables[DWG_TBL_BLOCK].count; ++i) {
    ASSERT_NE(records[i].firstEntity.entity, nullptr) << records[i].name;
    EXPECT_EQ(records[i].firstEntity.drawing, d);
  }
  // Every SEQEND names the owner that opened its run.
  DwgEntity* owner = nullptr;
  for (DwgEntity* e = d->entities; e; e = e->next) {
    if (e->type == DWG_T_POLYLINE || e->type == DWG_T_INSERT) owner = e;
    if (e->type == DWG_T_SEQEND) {
      EXPECT_EQ(static_cast<DwgSeqendData*>(e->data)->owner, owner);
    }
  }
  // Table-record nodes carry their table index.
  for (DwgEntity* o = d->objects; o; o = o->next) {
    ASSERT_GE(o->type, DWG_T_BLOCK_RECORD);
    ASSERT_LE(o->type, DWG_T_DIMSTYLE);
    EXPECT_LT(o->layer, d->tables[o->type - DWG_T_BLOCK_RECORD].count);
  }
  // Extended data has the in-memory layout: application and layer items hold table indices.
  int xdata = 0;
  for (DwgEntity* list : {d->entities, d->blockEntities})
    for (DwgEntity* e = list; e; e = e->next) {
      if (!e->common || !e->common->xdata) continue;
      const unsigned char* x = e->common->xdata;
      int length = dwg_rdu16(x), at = 2;
      ASSERT_EQ(x[at], 1) << e->handle;  // each block starts with its application
      while (at < length + 2) {
        int code = x[at];
        if (code == 1 || code == 3) {
          int table = code == 1 ? DWG_TBL_APPID : DWG_TBL_LAYER;
          EXPECT_LT(dwg_rd16(x + at + 1), d->tables[table].count) << e->handle;
        }
        at += ItemSize(x + at);
      }
      EXPECT_EQ(at, length + 2) << e->handle;
      ++xdata;
    }
  EXPECT_GT(xdata, 0);
  DwgEname found{};
  ASSERT_EQ(dwg_handent("8b", &found, d), DWG_OK);  // the first model-space entity
  EXPECT_EQ(found.entity->type, DWG_T_LINE);
  dwg_freefilell(d);
}

TEST_F(R13File, MapAtTheObjectsStartGivesNoObjects) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  int32_t objectsStart = 0;
  ASSERT_GE(dwg_r13locators(f, &objectsStart, nullptr, nullptr, nullptr), 0);
  std::fclose(f);
  std::vector<unsigned char> copy = bytes;
  dwg_wr32(copy.data() + 25 + 9 * 2 + 1, objectsStart);
  std::string file = scratch.File("empty.dwg");
  WriteAll(file, copy, copy.size());
  int16_t status = -1;
  DwgDrawing* d = dwg_opendwg(file.c_str(), &status);
  ASSERT_NE(d, nullptr) << status;
  EXPECT_EQ(d->entities, nullptr);
  EXPECT_EQ(d->blockEntities, nullptr);
  dwg_freefilell(d);
}

// Truncations and bit flips; under the sanitizers each must end without a fault or a leak.
TEST_F(R13File, DamagedCopiesOpenOrFailCleanly) {
  std::string file = scratch.File("damaged.dwg");
  std::mt19937 random(1309);
  for (int i = 0; i < 100; ++i) {
    size_t n = i < 50 ? random() % 40000 : random() % bytes.size();
    WriteAll(file, bytes, n);
    OpenCleanly(file, "truncated at " + std::to_string(n));
  }
  for (int i = 0; i < 200; ++i) {
    std::vector<unsigned char> copy = bytes;
    // Half of the flips in the header, the header variables, the classes and the tables.
    for (int k = 0; k < 1 + i % 4; ++k) {
      size_t at = i % 2 ? random() % 40000 : random() % copy.size();
      copy[at] = static_cast<unsigned char>(copy[at] ^ (1u << (random() % 8)));
    }
    WriteAll(file, copy, copy.size());
    OpenCleanly(file, "flip " + std::to_string(i));
  }
}

}  // namespace
