// Saving R12 drawings: every sample survives open, save, reopen with the same header values,
// tables and entities; the files written carry valid checksums, sentinels and section
// addresses; the record rules hold on drawings built in memory; a failed save keeps the old
// file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dwg_testutil.h"
#include "dwgint.h"

namespace {

namespace fs = std::filesystem;

// Stream buffer iterators take the bytes as they are, without skipping white space. A file that
// cannot be opened gives an empty vector, which the size check in CheckFrame then reports.
std::vector<unsigned char> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// The sum starts from 0. The call also wants a two-byte buffer, which is dropped here because the
// callers compare the returned number.
uint16_t Crc(const unsigned char* p, long n) {
  unsigned char pair[2];
  return dwg_crc16(p, n, pair, 0);
}

// Checks the frame of a written file: header CRC, the sentinels around every part, every
// table and entity record's CRC, and the trailer.
void CheckFrame(const std::vector<unsigned char>& f, const std::string& what) {
  // The fixed offsets below need this many bytes: 1727 of header with its CRC, 28 runs of 16
  // bytes, and the 138-byte trailer. A failed assertion leaves this helper, but the calling test
  // goes on.
  ASSERT_GT(f.size(), 1727u + 16 * 28 + 138) << what;
  const unsigned char* h = f.data();
  EXPECT_EQ(std::memcmp(h, "AC1009", 6), 0) << what;
  EXPECT_EQ(Crc(h, 1725), dwg_rdu16(h + 1725)) << what << " header CRC";
  int32_t es = dwg_rd32(h + 20), ee = dwg_rd32(h + 24), bs = dwg_rd32(h + 28);
  // The upper three bits of the word are not part of the size, so the mask keeps the low 29.
  int32_t bsize = dwg_rd32(h + 32) & 0x1FFFFFFF;
  // The entities start 16 bytes after the header ends: 1727 + 16 = 1743.
  EXPECT_EQ(es, 1743) << what;
  // Walks records laid end to end. The 16-bit length at offset 2 counts the whole record,
  // including the CRC in its last two bytes, so adding it leads to the next record.
  auto records = [&](int32_t from, int32_t to, const char* part) {
    for (int32_t pos = from; pos < to;) {
      uint16_t len = dwg_rdu16(h + pos + 2);
      // Must stop the walk and not just report: a length of 0 would keep pos in place and loop
      // forever. The assertion returns from the lambda alone, so the checks after it still run.
      ASSERT_GE(len, 10) << what << " " << part << " at " << pos;
      ASSERT_LE(pos + len, to) << what << " " << part;
      EXPECT_EQ(Crc(h + pos, len - 2), dwg_rdu16(h + pos + len - 2)) << what << " " << part << " at " << pos;
      pos += len;
    }
  };
  records(es, ee, "entity");
  records(bs, bs + bsize, "block");
  // Header positions of the ten table descriptors. A descriptor holds a 16-bit record size, then a
  // 32-bit record count at +2 and the 32-bit file address of the first record at +6.
  const int offsets[10] = {44, 54, 64, 74, 84, 1007, 1280, 1298, 1314, 1695};
  for (int t = 0; t < 10; ++t) {
    int16_t size = dwg_rd16(h + offsets[t]);
    int32_t count = dwg_rd32(h + offsets[t] + 2), at = dwg_rd32(h + offsets[t] + 6);
    for (int32_t i = 0; i < count; ++i) {
      const unsigned char* r = h + at + size * i;
      EXPECT_EQ(Crc(r, size - 2), dwg_rdu16(r + size - 2)) << what << " table " << t;
    }
    // Both sentinels of a table are each other's complement.
    const unsigned char* open = h + at - 16;
    // With no records the closing sentinel follows the opening one directly, so empty tables are
    // checked too.
    const unsigned char* close = h + at + size * count;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(open[i] ^ close[i], 0xFF) << what << " table " << t;
  }
  // The file ends with a 16-byte sentinel, the 138-byte trailer and another sentinel, 170 bytes in
  // all. In a file of 5000 bytes trailerAt is 4830 and the trailer itself begins at 4846. It
  // stores the address of its opening sentinel at offset 132.
  int32_t trailerAt = static_cast<int32_t>(f.size()) - 16 - 138 - 16;
  const unsigned char* tr = h + trailerAt + 16;
  EXPECT_EQ(dwg_rd32(tr + 132), trailerAt) << what;
  EXPECT_EQ(Crc(tr, 136), dwg_rdu16(tr + 136)) << what << " trailer CRC";
  // The trailer repeats the three header words at 20, 24 and 28: start and end of the entities and
  // start of the blocks.
  EXPECT_EQ(std::memcmp(tr + 4, h + 20, 12), 0) << what;
}

// Everything of a drawing that a save must keep, as text.
std::string Dump(DwgDrawing* d) {
  std::ostringstream out;
  out.precision(15);
  out << dwgtest::StoredHeaderText(d);
  // Tables from DWG_TBL_VX on are left out of the comparison.
  for (int t = 0; t < DWG_TBL_VX; ++t) {
    const DwgTable& table = d->tables[t];
    for (int i = 0; i < table.count; ++i) {
      const char* name = dwg_recname(d, t, i);
      // A save drops these two records, so they would appear in the dump of the first drawing and
      // be absent from the second.
      if (t == DWG_TBL_LTYPE && (!dwg_stricmp(name, "BYLAYER") || !dwg_stricmp(name, "BYBLOCK"))) continue;
      out << "T" << t << " " << name;
      if (t == DWG_TBL_LAYER) {
        auto* r = static_cast<DwgLayerRec*>(dwg_tabrec(&d->tables[t], t, i));
        // The linetype is printed by name because its index changes when records are dropped on
        // saving.
        out << " " << r->color << " " << dwg_recname(d, DWG_TBL_LTYPE, r->ltype);
      } else if (t == DWG_TBL_STYLE) {
        auto* r = static_cast<DwgStyleRec*>(dwg_tabrec(&d->tables[t], t, i));
        out << " " << r->height << " " << r->widthFactor << " " << r->fontFile;
      } else if (t == DWG_TBL_LTYPE) {
        auto* r = static_cast<DwgLtypeRec*>(dwg_tabrec(&d->tables[t], t, i));
        out << " " << r->description << " " << int(r->dashCount) << " " << r->patternLength;
      } else if (t == DWG_TBL_VPORT) {
        auto* r = static_cast<DwgVportRec*>(dwg_tabrec(&d->tables[t], t, i));
        out << " " << r->center[0] << " " << r->height << " " << r->gridSpacing[0];
      } else if (t == DWG_TBL_DIMSTYLE) {
        auto* r = static_cast<DwgDimstyleRec*>(dwg_tabrec(&d->tables[t], t, i));
        out << " " << r->reals[0] << " " << r->dimblk1 << " " << r->dimgap;
      }
      out << "\n";
    }
  }
  // One request buffer serves all the dwg_entgetx calls, so it is released after both entity lists
  // are done.
  DwgResbuf* all = dwg_newrb(1, "S", "*");
  // The array holds copies of the two list heads, so the inner loop can advance e without moving
  // the heads in the drawing.
  for (DwgEntity* lists[2] = {d->entities, d->blockEntities}; DwgEntity* e : lists) {
    for (; e; e = e->next) {
      if (e->type == DWG_T_VIEWPORT || e->type == DWG_T_SHAPE) continue;  // not written
      DwgEname name{e, d};
      DwgResbuf* list = dwg_entgetx(&name, all);
      for (DwgResbuf* rb = list; rb; rb = rb->next) {
        // A BLOCK record is written with its table record's name, which files may leave out
        // (R10 files, anonymous blocks): the name and what is found by it may appear.
        if (e->type == DWG_T_BLOCK && (rb->code == 2 || rb->code == 70 || rb->code == -2)) continue;
        out << "(" << rb->code << " ";
        int type = dwg_rbtype(rb->code);
        // Entity names are addresses and differ from one load to the next. What can be compared is
        // whether there is one, printed as "e" or "0".
        if (rb->code == -1 || rb->code == -2) out << (rb->value.entityName.entity ? "e" : "0");
        else if (type == DWG_RTSTR) out << (rb->value.text ? rb->value.text : "");
        else if (type == DWG_RTREAL) out << rb->value.realValue;
        else if (type == DWG_RTSHORT) out << rb->value.shortValue;
        else if (type == DWG_RTLONG) out << rb->value.longValue;
        else if (type == DWG_RTPOINT || type == DWG_RT3DPOINT)
          out << rb->value.point[0] << "," << rb->value.point[1] << "," << rb->value.point[2];
        // Types without a branch above, such as binary chunks, show their code and no value.
        out << ")";
      }
      out << "\n";
      dwg_relrb(list);
    }
  }
  dwg_relrb(all);
  return out.str();
}


TEST(DwgSave, EverySampleRoundTrips) {
  std::vector<std::string> files = dwgtest::R12Samples();
  // Without sample files the test is skipped, not failed.
  if (files.empty()) GTEST_SKIP() << "sample data absent";
  dwgtest::ScratchDir dir;
  for (const std::string& file : files) {
    DwgDrawing* d = dwg_opendwg(file.c_str(), nullptr);
    ASSERT_NE(d, nullptr) << file;
    std::string saved = dir.File("out.dwg");
    ASSERT_EQ(dwg_savedwg(saved.c_str(), d, 12), DWG_OK) << file;
    // Taken after the save, so the file is compared with the drawing as the save left it in
    // memory.
    std::string before = Dump(d);
    DwgDrawing* again = dwg_opendwg(saved.c_str(), nullptr);
    ASSERT_NE(again, nullptr) << file;
    EXPECT_EQ(Dump(again), before) << file;
    CheckFrame(ReadAll(saved), file);
    // A second save of the drawing read back gives the same bytes.
    std::string twice = dir.File("twice.dwg");
    // Version 10 is passed here and 12 above. The bytes must still be equal, so the two numbers
    // give the same file.
    ASSERT_EQ(dwg_savedwg(twice.c_str(), again, 10), DWG_OK);
    EXPECT_EQ(ReadAll(twice), ReadAll(saved)) << file;
    dwg_freefilell(again);
    dwg_freefilell(d);
  }
}

// ---- Drawings built in memory ---------------------------------------------------------------------

struct Built {
  DwgDrawing* d = dwg_newdwg(nullptr);
  // Releases the drawing with all that was hung on it. Data given to Add must therefore be heap
  // memory from calloc or strdup, and a test must not free it itself.
  ~Built() { dwg_freefilell(d); }
  // Appends an entity to the drawing's main list or its block list and takes over the data. Call
  // order is file order, which matters for runs such as POLYLINE, VERTEX, SEQEND. Linetype and
  // colour are set because the zero left by calloc would be a real value: linetype 0 is the first
  // table record.
  DwgEntity* Add(uint8_t type, void* data, bool blocks = false) {
    auto* n = static_cast<DwgEntity*>(std::calloc(1, sizeof(DwgEntity)));
    n->type = type;
    n->data = data;
    n->ltype = DWG_LT_BYLAYER;
    n->color = DWG_COLOR_BYLAYER;
    // References to the drawing's own pointers, so the assignments below update the drawing and
    // not local copies.
    DwgEntity*& head = blocks ? d->blockEntities : d->entities;
    DwgEntity*& tail = blocks ? d->blockEntitiesTail : d->entitiesTail;
    if (tail) tail->next = n;
    else head = n;
    tail = n;
    return n;
  }
  // Returns zeroed memory without running a constructor, so it suits plain structs. Fields a test
  // leaves alone are 0.
  template <typename T>
  T* Data() { return static_cast<T*>(std::calloc(1, sizeof(T))); }
  // Grows the linetype table to the given names. Record 0 of the new drawing is kept and names[0]
  // merely stands for it, so the list needs at least one entry.
  void Ltypes(const std::vector<const char*>& names) {
    DwgTable& t = d->tables[DWG_TBL_LTYPE];
    t.records = std::realloc(t.records, names.size() * sizeof(DwgLtypeRec));
    for (size_t i = 1; i < names.size(); ++i) {
      // The memory added by realloc is not cleared, so the record is reset before its texts are
      // set.
      auto* r = static_cast<DwgLtypeRec*>(t.records) + i;
      *r = DwgLtypeRec{};
      r->name = strdup(names[i]);
      r->description = strdup("");
    }
    t.count = static_cast<int16_t>(names.size());
  }
};

// Offsets of the records of the entity section of a written file.
std::vector<int32_t> EntityRecords(const std::vector<unsigned char>& f) {
  std::vector<int32_t> at;
  // Steps by the length stored in the record, which must not be 0 or the loop would not end.
  for (int32_t pos = dwg_rd32(f.data() + 20); pos < dwg_rd32(f.data() + 24); pos += dwg_rdu16(f.data() + pos + 2))
    at.push_back(pos);
  return at;
}

TEST(DwgSave, RecordRulesOnABuiltDrawing) {
  Built b;
  ASSERT_NE(b.d, nullptr);
  // The position is the index: DASHED is 3 here. BYBLOCK and BYLAYER are not written as records,
  // so in the file it becomes 1.
  b.Ltypes({"CONTINUOUS", "BYBLOCK", "BYLAYER", "DASHED"});
  auto* flat = b.Data<DwgLineData>();
  flat->end[0] = flat->end[1] = 1;
  DwgEntity* l1 = b.Add(DWG_T_LINE, flat);
  l1->ltype = 3;
  // The z of 2 at one end forces the form with full 3D points; the line before has both ends at z
  // 0 and gets the short form.
  auto* deep = b.Data<DwgLineData>();
  deep->end[0] = deep->end[1] = 1;
  deep->end[2] = 2;
  b.Add(DWG_T_LINE, deep)->ltype = DWG_LT_BYBLOCK;
  auto* c = b.Data<DwgCircleData>();
  c->center[2] = 5;
  c->radius = 1;
  b.Add(DWG_T_CIRCLE, c);
  auto* ins = b.Data<DwgInsertData>();
  ins->xScale = ins->yScale = ins->zScale = 1;
  b.Add(DWG_T_INSERT, ins);
  b.Add(DWG_T_ATTRIB, b.Data<DwgAttribData>());
  b.Add(DWG_T_SEQEND, b.Data<DwgSeqendData>());
  auto* gone = b.Data<DwgPolylineData>();  // erased: its vertex and SEQEND go with it
  b.Add(DWG_T_POLYLINE | DWG_T_ERASED, gone);
  b.Add(DWG_T_VERTEX, b.Data<DwgVertexData>());
  b.Add(DWG_T_SEQEND, b.Data<DwgSeqendData>());
  auto* pl = b.Data<DwgPolylineData>();
  pl->startWidth = pl->endWidth = 0.5;
  b.Add(DWG_T_POLYLINE, pl);
  auto* v1 = b.Data<DwgVertexData>();
  v1->startWidth = v1->endWidth = 0.5;
  v1->flags = 0x80;  // a polyface face: no coordinates
  b.Add(DWG_T_VERTEX, v1);
  b.Add(DWG_T_SEQEND, b.Data<DwgSeqendData>());
  auto* m = b.Data<DwgMtextData>();
  m->text = strdup("AB");
  m->insertion[0] = m->insertion[1] = 10;
  m->height = 2;
  m->attachment = 5;
  m->xDirection[0] = 1;
  b.Add(DWG_T_MTEXT, m);
  auto* one = b.Data<DwgMtextData>();
  one->text = strdup("X");
  one->height = 1;
  one->attachment = 1;
  b.Add(DWG_T_MTEXT, one);
  dwgtest::ScratchDir dir;
  std::string path = dir.File("built.dwg");
  ASSERT_EQ(dwg_savedwg(path.c_str(), b.d, 12), DWG_OK);
  std::vector<unsigned char> f = ReadAll(path);
  CheckFrame(f, "built");
  EXPECT_EQ(dwg_rd32(f.data() + 74 + 2), 2);  // LTYPE: CONTINUOUS and DASHED only
  std::vector<int32_t> at = EntityRecords(f);
  // Fourteen entities were added and the erased polyline takes three with it. The assertion also
  // guards the fixed indexes into the vector below.
  ASSERT_EQ(at.size(), 11u);  // the erased run is absent
  const unsigned char* p = f.data();
  EXPECT_EQ(p[at[0] + 1] & 0x04, 0x04);
  // By parts: 8 bytes of record head, 2 of linetype, 4 doubles for two 2D points and 2 of CRC make
  // 44.
  EXPECT_EQ(dwg_rdu16(p + at[0] + 2), 8 + 2 + 32 + 2);  // linetype word, 2D points
  EXPECT_EQ(dwg_rd16(p + at[0] + 8), 1);                // DASHED lowered past two records
  EXPECT_EQ(p[at[1] + 1] & 0x04, 0);
  // BYBLOCK is a special value and not a table index, so it is not lowered.
  EXPECT_EQ(dwg_rd16(p + at[1] + 8), DWG_LT_BYBLOCK);
  // The circle has the default linetype and colour, so no optional word comes between the head and
  // the elevation.
  EXPECT_EQ(dwg_rdreal(p + at[2] + 8), 5.0);  // the circle's elevation
  EXPECT_EQ(p[at[3] + 1] & 0x80, 0x80);      // attributes follow
  EXPECT_EQ(dwg_rd32(p + at[5] + 8), at[3]);  // SEQEND: the INSERT record's address
  EXPECT_EQ(dwg_rdu16(p + at[7] + 6), 0x4000 | 0x08);  // face vertex: no widths, no points
  DwgDrawing* d = dwg_opendwg(path.c_str(), nullptr);
  ASSERT_NE(d, nullptr);
  DwgEntity* e = d->entities;
  // Nine steps lead to index 9, the first MTEXT, which was written as a TEXT.
  for (int i = 0; i < 9; ++i) e = e->next;
  ASSERT_EQ(e->type, DWG_T_TEXT);
  auto* t = static_cast<DwgTextData*>(e->data);
  EXPECT_NEAR(t->insertion[0], 10 - 10.0 / 6, 1e-12);
  EXPECT_NEAR(t->insertion[1], 9, 1e-12);
  EXPECT_STREQ(t->text, "AB");
  EXPECT_STREQ(static_cast<DwgTextData*>(e->next->data)->text, "X");  // one character kept
  EXPECT_EQ(d->entities->ltype, 1);
  dwg_freefilell(d);
}

TEST(DwgSave, FailedSavesKeepTheOldFile) {
  Built b;
  dwgtest::ScratchDir dir;
  std::string path = dir.File("keep.dwg");
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // first save.
  std::ofstream(path) << "old drawing";
  // 11 is not an accepted version.
  EXPECT_EQ(dwg_savedwg(path.c_str(), b.d, 11), DWG_FAIL);
  EXPECT_EQ(DwgErrno, DWG_E_NOT_DWG);
  // A record whose length would pass its 16-bit field fails the save before the rename.
  auto* a = b.Data<DwgAttdefData>();
  // Three texts of 30000 characters make 90000 bytes, above the 65535 a 16-bit length can hold,
  // though one alone would fit.
  std::string big(30000, 'x');
  a->defaultValue = strdup(big.c_str());
  a->prompt = strdup(big.c_str());
  a->tag = strdup(big.c_str());
  b.Add(DWG_T_ATTDEF, a);
  // Clears the error of the save before, so the next check sees the one set by this call.
  DwgErrno = 0;
  EXPECT_EQ(dwg_savedwg(path.c_str(), b.d, 12), DWG_FAIL);
  EXPECT_EQ(DwgErrno, DWG_E_WRITE);
  std::vector<unsigned char> kept = ReadAll(path);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "old drawing");
  // One entry is the old file; a temporary file left behind would make it two.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator{}), 1);
  EXPECT_EQ(dwg_savedwg(dir.File("no/such/folder.dwg").c_str(), b.d, 12), DWG_FAIL);
  EXPECT_EQ(DwgErrno, DWG_E_CREATE);
  EXPECT_EQ(dwg_savedwg(nullptr, b.d, 12), DWG_FAIL);  // no name at all
  EXPECT_EQ(dwg_savedwg(path.c_str(), nullptr, 12), DWG_FAIL);
}

TEST(DwgSave, BlocksWithoutADefinitionAreRejectedOnReading) {
  Built b;
  DwgTable& t = b.d->tables[DWG_TBL_BLOCK];
  // Overwrites the table pointer, so this counts on the new drawing having no block records yet.
  t.records = std::calloc(2, sizeof(DwgBlockRec));
  t.count = 2;
  auto* recs = static_cast<DwgBlockRec*>(t.records);
  recs[0].name = strdup("GOOD");
  recs[1].name = strdup("LOST");
  auto* bd = b.Data<DwgBlockData>();
  bd->name = strdup("GOOD");
  b.Add(DWG_T_BLOCK, bd, true);
  auto* l = b.Data<DwgLineData>();
  l->end[0] = 1;
  // The table record points at the entity after BLOCK, not at the BLOCK itself. LOST is given no
  // such link and keeps the null from calloc.
  recs[0].firstEntity = {b.Add(DWG_T_LINE, l, true), b.d};
  b.Add(DWG_T_ENDBLK, nullptr, true);
  auto* orphan = b.Data<DwgBlockData>();  // no table record names its successor
  orphan->name = strdup("ORPHAN");
  b.Add(DWG_T_BLOCK, orphan, true);
  b.Add(DWG_T_LINE, b.Data<DwgLineData>(), true);
  b.Add(DWG_T_ENDBLK, nullptr, true);
  dwgtest::ScratchDir dir;
  std::string path = dir.File("blocks.dwg");
  ASSERT_EQ(dwg_savedwg(path.c_str(), b.d, 12), DWG_OK);
  DwgDrawing* d = dwg_opendwg(path.c_str(), nullptr);
  ASSERT_NE(d, nullptr);
  int n = 0;
  for (DwgEntity* e = d->blockEntities; e; e = e->next) ++n;
  EXPECT_EQ(n, 3);  // GOOD's BLOCK, LINE, ENDBLK; nothing under LOST, no orphans
  // The record of LOST itself survives at its index, with no entity behind it.
  auto* lost = static_cast<DwgBlockRec*>(dwg_tabrec(&d->tables[DWG_TBL_BLOCK], DWG_TBL_BLOCK, 1));
  EXPECT_EQ(lost->firstEntity.entity, nullptr);
  dwg_freefilell(d);
}

}  // namespace
