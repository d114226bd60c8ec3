// Symbol tables: walking and looking up records as lists, the table operations (add, modify,
// rename, erase and restore) with the protection of the default records, application names,
// and the table contents of the sample drawings against python3-ezdxf's reading of their DXF
// twins.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dwg_testutil.h"
#include "dwgint.h"
#include "entmake_fixture.h"

namespace {

// Returns the first node with the code, or null when the list is null or lacks it, so a repeated
// group gives its first value only. The pointer lies inside the list and must be used before
// dwg_relrb. Tests that follow it straight on to value rely on the group being there.
const DwgResbuf* Find(const DwgResbuf* l, int code) {
  while (l && l->code != code) l = l->next;
  return l;
}
std::string Text(const DwgResbuf* l, int code) {
  const DwgResbuf* rb = Find(l, code);
  return rb && rb->value.text ? rb->value.text : "<none>";
}
// Meant for groups that repeat, such as the dashes (49) of a linetype, of which Find would show
// just the first.
int Count(const DwgResbuf* l, int code) {
  int n = 0;
  for (; l; l = l->next) n += l->code == code;
  return n;
}

// A list {0 table, 2 name, further (code, value) pairs} built with dwg_buildlist.
template <typename... A>
DwgResbuf* Rec(const char* table, const char* name, A... more) {
  // The closing 0 ends the variable argument list, so the leading group is given as DWG_RTDXF0 and
  // not as a plain 0. The compiler does not check the values against their codes: a real must be
  // written 0.5 or 20.0, never 20.
  return dwg_buildlist(DWG_RTDXF0, table, 2, name, more..., 0);
}

class DwgTables : public dwgtest::NewDrawing {
 protected:
  // Runs one table operation and uses up the list, so each list serves for a single call. The
  // modes are 0 erase or restore, 1 add, 2 modify and 3 rename. The result is saved before the
  // list is released.
  int Mess(DwgResbuf* list, int mode) {
    int r = dwg_tblmesser(list, mode, d);
    dwg_relrb(list);
    return r;
  }
  // Names of the records a walk of the table gives, in order.
  std::vector<std::string> Walk(const char* table) {
    // The first call passes 1 to rewind the table's cursor and the later ones pass 0 to step on.
    // Each name is copied out before its list is released, and the cursor is left behind the last
    // record.
    std::vector<std::string> names;
    for (DwgResbuf* l = dwg_tblgetter(table, nullptr, 1, d); l;
         l = dwg_tblgetter(table, nullptr, 0, d)) {
      names.push_back(Text(l, 2));
      dwg_relrb(l);
    }
    return names;
  }
  // A lookup by name with the flag 0, so it can be used in the middle of a walk without moving the
  // cursor. After the release the pointer is only compared with null, not followed.
  bool Has(const char* table, const char* name) {
    DwgResbuf* l = dwg_tblgetter(table, name, 0, d);
    dwg_relrb(l);
    return l != nullptr;
  }
};

TEST_F(DwgTables, WalkRewindAndLookup) {
  ASSERT_EQ(Mess(Rec("LAYER", "WALLS", 62, 3), 1), DWG_OK);
  ASSERT_EQ(Mess(Rec("LAYER", "DOORS"), 1), DWG_OK);
  // Every call with the flag 1 starts over, so three in a row give the first record three times
  // and leave the cursor behind it.
  for (int i = 0; i < 3; ++i) {
    DwgResbuf* l = dwg_tblgetter("LAYER", nullptr, 1, d);
    EXPECT_EQ(Text(l, 2), "0");
    dwg_relrb(l);
  }
  // The flag 0 steps on from the record that the last rewinding call gave, here from "0" to WALLS.
  DwgResbuf* l = dwg_tblgetter("LAYER", nullptr, 0, d);
  EXPECT_EQ(Text(l, 2), "WALLS");
  EXPECT_EQ(Find(l, 62)->value.shortValue, 3);
  // WALLS was added without a group 6, so this is the linetype a new layer gets by default.
  EXPECT_EQ(Text(l, 6), "CONTINUOUS");
  dwg_relrb(l);
  // A lookup by name with the flag 0 leaves the cursor where it was.
  l = dwg_tblgetter("layer", "0", 0, d);
  ASSERT_NE(l, nullptr);
  // The table was asked for as "layer": table names match in either case, and the list carries the
  // upper-case form.
  EXPECT_EQ(Text(l, 0), "LAYER");
  dwg_relrb(l);
  l = dwg_tblgetter("LAYER", nullptr, 0, d);
  EXPECT_EQ(Text(l, 2), "DOORS");
  dwg_relrb(l);
  // The end of a walk is lasting: further calls keep giving null and do not wrap round to the
  // first record, until a call with the flag 1 rewinds.
  EXPECT_EQ(dwg_tblgetter("LAYER", nullptr, 0, d), nullptr);
  EXPECT_EQ(dwg_tblgetter("LAYER", nullptr, 0, d), nullptr);
  EXPECT_EQ(Walk("LAYER"), (std::vector<std::string>{"0", "WALLS", "DOORS"}));

  // Cleared first, so that the check below cannot pass on a code left by an earlier call.
  DwgErrno = 0;
  EXPECT_EQ(dwg_tblgetter("LAYER", "", 0, d), nullptr);
  EXPECT_EQ(DwgErrno, DWG_E_EMPTY_NAME);
  for (const char* bad : {"VX", "BLOCKS", "NOSUCH"}) {
    DwgErrno = 0;
    EXPECT_EQ(dwg_tblgetter(bad, nullptr, 1, d), nullptr);
    EXPECT_EQ(DwgErrno, DWG_E_BAD_TABLE) << bad;
  }
  EXPECT_EQ(dwg_tblgetter(nullptr, nullptr, 1, d), nullptr);
  EXPECT_EQ(dwg_tblgetter("LAYER", nullptr, 1, nullptr), nullptr);
}

TEST_F(DwgTables, LinetypeWalkPassesByLayerAndByBlock) {
  // Both names are stored as ordinary records and a lookup finds them, but a walk leaves them out
  // in whatever case they are written.
  ASSERT_EQ(Mess(Rec("LTYPE", "BYLAYER"), 1), DWG_OK);
  ASSERT_EQ(Mess(Rec("LTYPE", "ByBlock"), 1), DWG_OK);
  ASSERT_EQ(Mess(Rec("LTYPE", "DASHED", 3, "__ __", 49, 0.5, 49, -0.25, 49, 0.5), 1), DWG_OK);
  EXPECT_EQ(Walk("LTYPE"), (std::vector<std::string>{"CONTINUOUS", "DASHED"}));
  EXPECT_TRUE(Has("LTYPE", "BYLAYER"));
  DwgResbuf* l = dwg_tblgetter("LTYPE", "DASHED", 0, d);
  // The count (73) and the pattern length (40) were not in the request: they are worked out from
  // the dashes. The length adds absolute values, so 0.5, -0.25 and 0.5 give 1.25 and not 0.75.
  EXPECT_EQ(Find(l, 73)->value.shortValue, 3);
  EXPECT_DOUBLE_EQ(Find(l, 40)->value.realValue, 1.25);
  EXPECT_EQ(Count(l, 49), 3);
  EXPECT_EQ(Text(l, 3), "__ __");
  dwg_relrb(l);
  // Fourteen dashes: only twelve count; a modify without dashes leaves none.
  DwgResbuf* many = Rec("LTYPE", "MANY");
  // Rec made just two nodes here, the table and the name, so the second is the tail. With further
  // pairs in the call, the loop would cut them off the list.
  DwgResbuf* tail = many->next;
  for (int i = 0; i < 14; ++i) {
    // dwg_newrb takes the address of the value, so it needs a variable of the type that "R" stands
    // for, a double.
    double v = i + 1.0;
    tail->next = dwg_newrb(49, "R", &v);
    tail = tail->next;
  }
  ASSERT_EQ(Mess(many, 1), DWG_OK);
  l = dwg_tblgetter("LTYPE", "MANY", 0, d);
  EXPECT_EQ(Find(l, 73)->value.shortValue, 12);
  // 1 + 2 + ... + 12 = 78. The dashes 13 and 14 are left out of the length as well as of the
  // count; with them it would be 105.
  EXPECT_DOUBLE_EQ(Find(l, 40)->value.realValue, 78.0);
  dwg_relrb(l);
  ASSERT_EQ(Mess(Rec("LTYPE", "MANY", 3, "none"), 2), DWG_OK);
  l = dwg_tblgetter("LTYPE", "MANY", 0, d);
  EXPECT_EQ(Find(l, 73)->value.shortValue, 0);
  EXPECT_EQ(Count(l, 49), 0);
  dwg_relrb(l);
}

// The table operations: one row per request, applied in order on one drawing.
TEST_F(DwgTables, OperationsAndProtection) {
  // One request with its expected result. The lists are all built before the first operation runs,
  // and Mess releases each as its row is applied.
  struct Step {
    const char* what;
    DwgResbuf* list;
    int mode;
    int result;
  };
  const double u1[3] = {1, 2, 3};
  // The order of the rows matters, as each starts from the state the rows before it left. "A" is
  // added, recoloured, erased, added afresh with colour 2 and then renamed to "B", and the checks
  // after the loop look at what remains.
  const Step steps[] = {
      {"add a layer", Rec("LAYER", "A", 62, 5, 6, "CONTINUOUS"), 1, DWG_OK},
      {"add it again", Rec("LAYER", "a"), 1, DWG_TBL_REFUSED},
      {"modify it", Rec("LAYER", "A", 62, 1), 2, DWG_OK},
      {"modify a missing one", Rec("LAYER", "NONE", 62, 1), 2, DWG_TBL_REFUSED},
      {"erase it", Rec("LAYER", "A"), 0, DWG_OK},
      {"add it while erased", Rec("LAYER", "A", 62, 2), 1, DWG_OK},
      {"rename to a live name", dwg_buildlist(DWG_RTDXF0, "LAYER", 2, "A", 1, "0", 0), 3, DWG_TBL_REFUSED},
      {"rename", dwg_buildlist(DWG_RTDXF0, "LAYER", 2, "A", 1, "B", 0), 3, DWG_OK},
      {"rename without a new name", Rec("LAYER", "B"), 3, DWG_TBL_REFUSED},
      {"erase layer 0", Rec("LAYER", "0"), 0, DWG_TBL_REFUSED},
      {"rename layer 0", dwg_buildlist(DWG_RTDXF0, "LAYER", 2, "0", 1, "X", 0), 3, DWG_TBL_REFUSED},
      {"modify layer 0", Rec("LAYER", "0", 62, 4), 2, DWG_OK},
      {"erase CONTINUOUS", Rec("LTYPE", "continuous"), 0, DWG_TBL_REFUSED},
      {"erase the first style", Rec("STYLE", "STANDARD"), 0, DWG_TBL_REFUSED},
      {"add a block record", Rec("BLOCK", "DOOR"), 1, DWG_TBL_REFUSED},
      {"add a viewport", Rec("VPORT", "OTHER"), 1, DWG_TBL_REFUSED},
      {"rename *ACTIVE", dwg_buildlist(DWG_RTDXF0, "VPORT", 2, "*ACTIVE", 1, "X", 0), 3, DWG_TBL_REFUSED},
      {"modify *ACTIVE", Rec("VPORT", "*ACTIVE", 40, 20.0), 2, DWG_OK},
      {"add a VX record", Rec("VX", "V"), 1, DWG_TBL_REFUSED},
      {"bad mode", Rec("LAYER", "Q"), 4, DWG_TBL_REFUSED},
      {"no record name", dwg_buildlist(DWG_RTDXF0, "LAYER", 0), 1, DWG_TBL_REFUSED},
      {"empty record name", Rec("LAYER", ""), 1, DWG_TBL_REFUSED},
      {"unknown table", Rec("TABLES", "Q"), 1, DWG_TBL_REFUSED},
      {"add a view", Rec("VIEW", "TOP", 40, 9.0, 71, 3), 1, DWG_OK},
      {"add a UCS", Rec("UCS", "U1", 10, u1), 1, DWG_OK},
      {"add a dimension style", Rec("DIMSTYLE", "DS", 41, 0.25, 176, 3, 3, "mm"), 1, DWG_OK},
      {"erase the dimension style", Rec("DIMSTYLE", "DS"), 0, DWG_OK},
  };
  for (const Step& s : steps) {
    ASSERT_NE(s.list, nullptr) << s.what;
    // A wrong result does not stop the loop, so the rows after it run on a changed state and may
    // fail as a consequence. Look at the first failing row first.
    EXPECT_EQ(Mess(s.list, s.mode), s.result) << s.what;
  }
  EXPECT_EQ(dwg_tblmesser(nullptr, 1, d), DWG_TBL_REFUSED);
  EXPECT_EQ(Walk("LAYER"), (std::vector<std::string>{"0", "B"}));
  // The table is read directly here because a walk skips erased records, while the count includes
  // them.
  DwgTable* layers = dwg_table(d, DWG_TBL_LAYER);
  ASSERT_EQ(layers->count, 3);  // 0, the erased A and B
  // Bit 0x80 marks an erased record. It is still set at index 1, so adding "A" again appended a
  // new record and did not revive the old one.
  EXPECT_EQ(static_cast<DwgLayerRec*>(layers->records)[1].flags & 0x80, 0x80);
  DwgResbuf* l = dwg_tblgetter("LAYER", "B", 0, d);
  // Colour 2 came with the second "A". The modify to colour 1 reached the first one, before it was
  // erased.
  EXPECT_EQ(Find(l, 62)->value.shortValue, 2);
  dwg_relrb(l);
  l = dwg_tblgetter("LAYER", "0", 0, d);
  EXPECT_EQ(Find(l, 62)->value.shortValue, 4);
  dwg_relrb(l);
  l = dwg_tblgetter("VIEW", "TOP", 0, d);
  EXPECT_DOUBLE_EQ(Find(l, 40)->value.realValue, 9.0);
  EXPECT_EQ(Find(l, 71)->value.shortValue, 3);
  dwg_relrb(l);
  l = dwg_tblgetter("UCS", "U1", 0, d);
  EXPECT_EQ(Find(l, 10)->value.point[2], 3.0);
  dwg_relrb(l);
  EXPECT_FALSE(Has("DIMSTYLE", "DS"));
  ASSERT_EQ(Mess(Rec("DIMSTYLE", "DS"), 0), DWG_OK);  // erasing twice restores
  l = dwg_tblgetter("DIMSTYLE", "DS", 0, d);
  ASSERT_NE(l, nullptr);
  // Erasing only sets the mark: the values given when the style was added are back unchanged after
  // the restore.
  EXPECT_DOUBLE_EQ(Find(l, 41)->value.realValue, 0.25);
  EXPECT_EQ(Find(l, 176)->value.shortValue, 3);
  EXPECT_EQ(Text(l, 3), "mm");
  EXPECT_EQ(Text(l, 4), "");
  // The group 340 is present even though this drawing has no STYLE node to name, and then carries
  // a null entity.
  EXPECT_EQ(Find(l, 340)->value.entityName.entity, nullptr);
  dwg_relrb(l);
  l = dwg_tblgetter("VPORT", "*ACTIVE", 0, d);
  EXPECT_DOUBLE_EQ(Find(l, 40)->value.realValue, 20.0);
  dwg_relrb(l);
}

TEST_F(DwgTables, ViewportConfigurationsRenameAndEraseAllRecords) {
  DwgTable* t = dwg_table(d, DWG_TBL_VPORT);
  // The records are made by hand because adding to VPORT through dwg_tblmesser is refused. They
  // land at indexes 1 and 2, behind *ACTIVE.
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(dwg_growtab(&t->records, t, sizeof(DwgVportRec)), 0);
    // Growing may move the array, so the record pointer is taken afresh from t->records in each
    // round. dwg_growtab has already raised the count, which puts the new record at count - 1.
    auto* r = static_cast<DwgVportRec*>(t->records) + t->count - 1;
    // Each record gets a heap copy of its own, so no two records share one name pointer.
    r->name = strdup("FOUR");
    r->viewportId = static_cast<int16_t>(10 + i);
  }
  // One record starts out erased and the other live. This shows that a rename reaches both, and
  // that an erase flips each mark separately instead of setting both alike.
  static_cast<DwgVportRec*>(t->records)[2].flags = 0x80;
  EXPECT_EQ(Mess(dwg_buildlist(DWG_RTDXF0, "VPORT", 2, "four", 1, "TWO", 0), 3), DWG_OK);
  EXPECT_STREQ(static_cast<DwgVportRec*>(t->records)[1].name, "TWO");
  EXPECT_STREQ(static_cast<DwgVportRec*>(t->records)[2].name, "TWO");
  EXPECT_EQ(Mess(Rec("VPORT", "TWO"), 0), DWG_OK);  // toggles both
  // The live record is now erased and the erased one live again.
  EXPECT_EQ(static_cast<DwgVportRec*>(t->records)[1].flags & 0x80, 0x80);
  EXPECT_EQ(static_cast<DwgVportRec*>(t->records)[2].flags & 0x80, 0);
}

TEST_F(DwgTables, RegisteredApplications) {
  EXPECT_EQ(dwg_regapp("MYAPP", d), DWG_OK);
  EXPECT_EQ(dwg_regapp("myapp", d), DWG_FAIL);
  EXPECT_EQ(dwg_regapp(nullptr, d), DWG_FAIL);
  EXPECT_EQ(dwg_regapp("X", nullptr), DWG_FAIL);
  // An erased application no longer blocks its name, so the registration that failed above
  // succeeds now. The walk then lists the name once.
  EXPECT_EQ(Mess(Rec("APPID", "MYAPP"), 0), DWG_OK);
  EXPECT_EQ(dwg_regapp("MYAPP", d), DWG_OK);
  EXPECT_EQ(Walk("APPID"), (std::vector<std::string>{"ACAD", "MYAPP"}));
  ASSERT_EQ(Mess(Rec("APPID", "MYAPP", 71, 0x1234), 2), DWG_OK);
  DwgResbuf* l = dwg_tblgetter("APPID", "MYAPP", 0, d);
  // Of the 16-bit value only the low byte comes back: 0x1234 gives 0x34.
  EXPECT_EQ(Find(l, 71)->value.shortValue, 0x34);
  dwg_relrb(l);
  l = dwg_tblgetter("APPID", "ACAD", 0, d);
  EXPECT_EQ(Find(l, 71), nullptr);  // a zero low byte is not handed out
  dwg_relrb(l);
}

// A layer may index a linetype that the table does not hold (trailing records trimmed on
// loading): the walk names it and goes on to the layers behind it.
TEST_F(DwgTables, LayerWithLinetypeOutsideTheTableDoesNotStopTheWalk) {
  ASSERT_EQ(Mess(Rec("LAYER", "ORPHAN"), 1), DWG_OK);
  ASSERT_EQ(Mess(Rec("LAYER", "BEHIND"), 1), DWG_OK);
  // The index is set directly, since a request names its linetype by text. ORPHAN is record 1,
  // behind layer 0, and 40 lies far beyond the few linetypes of a new drawing.
  static_cast<DwgLayerRec*>(dwg_table(d, DWG_TBL_LAYER)->records)[1].ltype = 40;
  EXPECT_EQ(Walk("LAYER"), (std::vector<std::string>{"0", "ORPHAN", "BEHIND"}));
  DwgResbuf* l = dwg_tblgetter("LAYER", "ORPHAN", 0, d);
  // A placeholder stands in for the name that cannot be resolved, and the lookup itself still
  // succeeds.
  EXPECT_EQ(Text(l, 6), "INVALID");
  dwg_relrb(l);
}

TEST_F(DwgTables, DimensionStyleTextStyleNeedsAStyleNodeOfTheDrawing) {
  // A new drawing has no dimension styles, so DS becomes record 0, which rec relies on below.
  ASSERT_EQ(Mess(Rec("DIMSTYLE", "DS"), 1), DWG_OK);
  // A node of the right type that is not among the drawing's objects is not taken (and not
  // read through: its fields are left at values that would pass).
  DwgEntity stray{};
  stray.type = DWG_T_STYLE;
  DwgEname name{&stray, d};
  // The request still succeeds: a style name that cannot be used is passed over and does not make
  // the whole modify fail.
  ASSERT_EQ(Mess(dwg_buildlist(DWG_RTDXF0, "DIMSTYLE", 2, "DS", 340, &name, 0), 2), DWG_OK);
  // Stays valid to the end of the test, because no further DIMSTYLE record is added; the style
  // added below grows a different table.
  auto* rec = static_cast<DwgDimstyleRec*>(dwg_table(d, DWG_TBL_DIMSTYLE)->records);
  EXPECT_EQ(rec->textStyle, 0);
  // A STYLE node among the objects whose record index is inside the table is taken.
  ASSERT_EQ(Mess(Rec("STYLE", "S2", 3, "  txt"), 1), DWG_OK);
  auto* node = static_cast<DwgEntity*>(std::calloc(1, sizeof(DwgEntity)));
  node->type = DWG_T_STYLE;
  // For a STYLE node this field holds the index of its record in the STYLE table: 1 is S2, behind
  // STANDARD at 0.
  node->layer = 1;
  // Being reachable from d->objects is what sets this node apart from the stray one above.
  d->objects = node;
  name.entity = node;
  ASSERT_EQ(Mess(dwg_buildlist(DWG_RTDXF0, "DIMSTYLE", 2, "DS", 340, &name, 0), 2), DWG_OK);
  EXPECT_EQ(rec->textStyle, 1);
  DwgResbuf* l = dwg_tblgetter("DIMSTYLE", "DS", 0, d);
  // Reading goes the other way: the stored index 1 is turned back into the node that carries this
  // index.
  EXPECT_EQ(Find(l, 340)->value.entityName.entity, node);
  dwg_relrb(l);
  l = dwg_tblgetter("STYLE", "S2", 0, d);
  EXPECT_EQ(Text(l, 3), "txt");  // leading white space dropped
  dwg_relrb(l);
  node->layer = 5;  // outside the STYLE table
  // Set back by hand, so that the 1 from the earlier step cannot be mistaken for a result of this
  // request.
  rec->textStyle = 0;
  ASSERT_EQ(Mess(dwg_buildlist(DWG_RTDXF0, "DIMSTYLE", 2, "DS", 340, &name, 0), 2), DWG_OK);
  EXPECT_EQ(rec->textStyle, 0);
}

TEST_F(DwgTables, R10DrawingsHaveNoDimensionStyles) {
  // The version is looked at on every call, so changing it on a finished drawing is enough to
  // close the table to reading and to writing.
  d->version = DWG_V_R10;
  DwgErrno = 0;
  EXPECT_EQ(dwg_tblgetter("DIMSTYLE", nullptr, 1, d), nullptr);
  EXPECT_EQ(DwgErrno, DWG_E_BAD_TABLE);
  EXPECT_EQ(Mess(Rec("DIMSTYLE", "DS"), 1), DWG_TBL_REFUSED);
}

TEST(DwgGrowtab, CountsAndLimits) {
  DwgTable t{};
  EXPECT_EQ(dwg_growtab(nullptr, &t, 8), -1);
  EXPECT_EQ(dwg_growtab(&t.records, nullptr, 8), -1);
  EXPECT_EQ(dwg_growtab(&t.records, &t, 0), -1);
  ASSERT_EQ(dwg_growtab(&t.records, &t, sizeof(DwgAppidRec)), 0);
  ASSERT_EQ(dwg_growtab(&t.records, &t, sizeof(DwgAppidRec)), 0);
  EXPECT_EQ(t.count, 2);
  // New records come zeroed, so a name is null until it is set.
  EXPECT_EQ(static_cast<DwgAppidRec*>(t.records)[1].name, nullptr);
  // The 16-bit count: the 32768th record is refused and the table is unchanged.
  void* before = t.records;
  // Only the count is raised; the array still holds two records. The refusal therefore has to come
  // from the count alone, and nothing may index by it from here on.
  t.count = 32767;
  EXPECT_EQ(dwg_growtab(&t.records, &t, sizeof(DwgAppidRec)), -1);
  EXPECT_EQ(t.count, 32767);
  EXPECT_EQ(t.records, before);
  std::free(t.records);
}

// ---- The sample drawings against their DXF twins --------------------------------------------

const char* kTableDump = R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
for l in doc.layers:
    print('LAYER', l.dxf.name.upper(), abs(l.dxf.color), l.dxf.linetype.upper())
for t in doc.linetypes:
    if t.dxf.name.upper() in ('BYLAYER', 'BYBLOCK'): continue
    print('LTYPE', t.dxf.name.upper(), ([g.value for g in t.pattern_tags.tags if g.code == 40] or [0])[0])
for s in doc.styles:
    if not s.dxf.name: continue
    print('STYLE', s.dxf.name.upper(), '%.9g' % s.dxf.height, '%.9g' % s.dxf.width)
)PY";

// The parameter is a file name without its extension, shared by the drawing and its DXF twin.
class DwgTablesTwin : public ::testing::TestWithParam<const char*> {};

TEST_P(DwgTablesTwin, WalksGiveTheRecordsOfTheDxfTwin) {
  std::string dir = dwgtest::DataDir();
  if (dir.empty()) GTEST_SKIP() << "sample data absent";
  if (!dwgtest::HavePython("ezdxf")) GTEST_SKIP() << "python3-ezdxf not installed";
  std::string base = dir + "/samples/" + GetParam();
  std::istringstream twin(dwgtest::RunPython(kTableDump, base + ".dxf"));
  DwgDrawing* d = dwg_opendwg((base + ".dwg").c_str(), nullptr);
  ASSERT_NE(d, nullptr);
  // Keyed by "TABLE NAME" and holding the whole line in the form the script prints, so most
  // records can be compared as text.
  std::map<std::string, std::string> ours;
  for (const char* table : {"LAYER", "LTYPE", "STYLE"}) {
    for (DwgResbuf* l = dwg_tblgetter(table, nullptr, 1, d); l;
         l = dwg_tblgetter(table, nullptr, 0, d)) {
      std::ostringstream line;
      std::string name = Text(l, 2);
      // The script prints its names in upper case. The cast to unsigned char is needed because
      // toupper is undefined for negative values.
      for (auto& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      line << table << ' ' << name << ' ';
      if (std::string(table) == "LAYER") {
        std::string lt = Text(l, 6);
        for (auto& c : lt) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // A layer that is switched off has a negative colour number; both sides compare the
        // absolute value.
        line << std::abs(Find(l, 62)->value.shortValue) << ' ' << lt;
      } else if (std::string(table) == "LTYPE") {
        line << Find(l, 40)->value.realValue;
      } else {
        char buf[64];
        // The same format as in the script, so that equal reals give equal text.
        std::snprintf(buf, sizeof buf, "%.9g %.9g", Find(l, 40)->value.realValue,
                      Find(l, 41)->value.realValue);
        line << buf;
      }
      ours[table + (" " + name)] = line.str();
      dwg_relrb(l);
    }
  }
  std::string line;
  int compared = 0;
  while (std::getline(twin, line)) {
    std::istringstream in(line);
    std::string table, name;
    in >> table >> name;
    auto it = ours.find(table + " " + name);
    // The converter that made the twins adds the layer DEFPOINTS to drawings without it.
    if (it == ours.end() && line == "LAYER DEFPOINTS 7 CONTINUOUS") continue;
    ASSERT_NE(it, ours.end()) << "missing: " << line;
    // Lengths are compared as numbers because the two sides write them differently: Python prints
    // 1.0 where the stream prints 1.
    if (table == "LTYPE") {
      double theirs = std::stod(line.substr(line.rfind(' ') + 1));
      double mine = std::stod(it->second.substr(it->second.rfind(' ') + 1));
      EXPECT_NEAR(mine, theirs, 1e-9) << line;
    } else {
      EXPECT_EQ(it->second, line);
    }
    ++compared;
  }
  // Guards against an empty run: if both sides gave nothing, the comparison of the counts below
  // would still hold.
  EXPECT_GE(compared, 3);
  // The loop finds records of the twin that are absent here; equal counts also rule out records
  // here that the twin does not have.
  EXPECT_EQ(static_cast<size_t>(compared), ours.size());
  dwg_freefilell(d);
}

// Test names may hold only letters, digits and underscores, so the file names are mapped to short
// labels. Anything not starting with r10 or r11 becomes R13, and a second sample of one group
// would clash.
INSTANTIATE_TEST_SUITE_P(Samples, DwgTablesTwin,
                         ::testing::Values("r10_tmp_line", "r11_entities-2d", "example_r13"),
                         [](const auto& info) { return std::string(info.param).substr(0, 3) == "r10" ? std::string("R10") : std::string(info.param).substr(0, 3) == "r11" ? std::string("R11") : std::string("R13"); });

}  // namespace
