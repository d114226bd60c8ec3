// Saving an R13 drawing as R12: the sample opened, saved and reopened keeps its header values
// and, entity by entity, every kind the R12 format holds with its type, layer, colour,
// linetype, geometry and extended data. MTEXT becomes TEXT; SHAPE, VIEWPORT and the kinds only
// R13 has are left out of the file.
#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "dwg_testutil.h"
#include "dwgint.h"

namespace {

// The kinds an R12 file holds as they are (MTEXT is converted, so it is checked apart).
bool KeptAsIs(int type) {
  switch (type) {
    case DWG_T_LINE: case DWG_T_POINT: case DWG_T_CIRCLE: case DWG_T_TEXT: case DWG_T_ARC:
    case DWG_T_TRACE: case DWG_T_SOLID: case DWG_T_BLOCK: case DWG_T_ENDBLK: case DWG_T_INSERT:
    case DWG_T_ATTDEF: case DWG_T_ATTRIB: case DWG_T_SEQEND: case DWG_T_POLYLINE:
    case DWG_T_VERTEX: case DWG_T_3DFACE: case DWG_T_DIMENSION:
      return true;
    default:
      return false;
  }
}

// A value of the given type as text: entity names as "e" or "0", reals to 15 digits, binary
// blocks in hexadecimal.
std::string Value(const DwgResbuf* rb, int type) {
  std::ostringstream out;
  out.precision(15);
  if (rb->code == -1 || rb->code == -2) out << (rb->value.entityName.entity ? "e" : "0");
  else if (type == DWG_RTSTR) out << (rb->value.text ? rb->value.text : "");
  else if (type == DWG_RTREAL || type == DWG_RTANG) out << rb->value.realValue;
  else if (type == DWG_RTSHORT) out << rb->value.shortValue;
  else if (type == DWG_RTLONG) out << rb->value.longValue;
  else if (type == DWG_RTPOINT || type == DWG_RT3DPOINT)
    out << rb->value.point[0] << "," << rb->value.point[1] << "," << rb->value.point[2];
  else if (type == DWG_RTVOID)
    for (int i = 0; i < rb->value.binary.length; ++i) out << std::hex << int(rb->value.binary.bytes[i]) << " ";
  return out.str();
}

// One buffer of an entity list as "(code value)".
std::string Item(const DwgResbuf* rb) {
  return "(" + std::to_string(rb->code) + " " + Value(rb, dwg_rbtype(rb->code)) + ")";
}

// An anonymous block's name as its kind and its place among the BLOCK records of that kind:
// the number in such a name is given anew when a drawing is read.
std::string AnonymousName(DwgDrawing* d, const char* name) {
  std::string kind = std::string(name).substr(0, 2);
  int ordinal = 0;
  for (int i = 0; i < d->tables[DWG_TBL_BLOCK].count; ++i) {
    const char* other = dwg_recname(d, DWG_TBL_BLOCK, i);
    if (!dwg_stricmp(other, name)) return kind + "#" + std::to_string(ordinal);
    if (other[0] == '*' && ::strncasecmp(other, name, 2) == 0) ++ordinal;
  }
  return kind + "#?";
}

// The entity's full list (with all extended data) as text, without what an R12 record has no
// place for: the visibility (60) and a dimension's "block of this dimension only" bit. A
// BLOCK's name, flags and definition link come from its table record, which R13 and R12 files
// hold apart.
std::string EntityText(DwgDrawing* d, DwgEntity* e) {
  DwgResbuf* all = dwg_newrb(1, "S", "*");
  DwgEname name{e, d};
  DwgResbuf* list = dwg_entgetx(&name, all);
  std::string text;
  for (DwgResbuf* rb = list; rb; rb = rb->next) {
    if (rb->code == 60 || (e->type == DWG_T_BLOCK && (rb->code == 2 || rb->code == 70 || rb->code == -2)))
      continue;
    if (e->type == DWG_T_DIMENSION && rb->code == 70) rb->value.shortValue &= ~0x20;
    if (rb->code == 2 && rb->value.text && rb->value.text[0] == '*')
      text += "(2 " + AnonymousName(d, rb->value.text) + ")";
    else
      text += Item(rb);
  }
  dwg_relrb(list);
  dwg_relrb(all);
  return text;
}

// The value of one group of a list as text, or "" when absent.
std::string Group(DwgDrawing* d, DwgEntity* e, int code) {
  DwgEname name{e, d};
  DwgResbuf* list = dwg_entgetx(&name, nullptr);
  std::string text;
  for (DwgResbuf* rb = list; rb && text.empty(); rb = rb->next)
    if (rb->code == code) text = Item(rb);
  dwg_relrb(list);
  return text;
}

// The nodes of a list that were not erased.
std::vector<DwgEntity*> Live(DwgEntity* head) {
  std::vector<DwgEntity*> nodes;
  for (DwgEntity* e = head; e; e = e->next)
    if (!(e->type & DWG_T_ERASED)) nodes.push_back(e);
  return nodes;
}

TEST(DwgR13Save, SampleKeepsItsEntitiesAndHeaderAsR12) {
  std::string dir = dwgtest::DataDir();
  if (dir.empty()) GTEST_SKIP() << "sample data absent";
  std::string sample = dir + "/samples/example_r13.dwg";
  DwgDrawing* d = dwg_opendwg(sample.c_str(), nullptr);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->version, DWG_V_R13);
  dwgtest::ScratchDir scratch;
  std::string saved = scratch.File("r13.dwg");
  ASSERT_EQ(dwg_savedwg(saved.c_str(), d, 12), DWG_OK);
  DwgDrawing* again = dwg_opendwg(saved.c_str(), nullptr);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->version, DWG_V_R12);
  std::string header = dwgtest::StoredHeaderText(d);
  EXPECT_GT(std::count(header.begin(), header.end(), '\n'), 100);
  EXPECT_EQ(dwgtest::StoredHeaderText(again), header);

  int compared = 0, mtexts = 0;
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<DwgEntity*> before = Live(pass == 0 ? d->entities : d->blockEntities);
    std::vector<DwgEntity*> after = Live(pass == 0 ? again->entities : again->blockEntities);
    size_t j = 0;
    for (DwgEntity* e : before) {
      bool mtext = e->type == DWG_T_MTEXT;
      if (!e->data && e->type != DWG_T_ENDBLK) continue;
      if (!mtext && !KeptAsIs(e->type)) continue;
      ASSERT_LT(j, after.size()) << "pass " << pass << ": entities missing after " << compared;
      DwgEntity* r = after[j++];
      if (mtext) {
        // Written as a TEXT of the same layer, colour and height.
        ++mtexts;
        EXPECT_EQ(r->type, DWG_T_TEXT);
        for (int code : {8, 62, 40})
          EXPECT_EQ(Group(again, r, code), Group(d, e, code)) << "MTEXT " << (e->handle ? e->handle : "-") << " group " << code;
        continue;
      }
      ++compared;
      EXPECT_EQ(EntityText(again, r), EntityText(d, e)) << "pass " << pass << " handle " << (e->handle ? e->handle : "-");
    }
    EXPECT_EQ(j, after.size()) << "pass " << pass << ": entities the R13 drawing does not have";
  }
  EXPECT_GT(compared, 5000);  // the sample's drawing, not a part of it
  EXPECT_GT(mtexts, 0);
  dwg_freefilell(again);
  dwg_freefilell(d);
}

}  // namespace
