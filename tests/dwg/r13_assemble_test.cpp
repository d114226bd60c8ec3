// R13 assembly on hand-made objects: tables from control objects, entity chains by their link
// references (no-links bit, relative links), linetype references of BYBLOCK and BYLAYER, the
// last copy of a duplicated handle, and chains that loop through objects of no known type.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "r13.h"

namespace {

using Refs = std::vector<std::pair<int, const char*>>;

// Objects of one test, in file order, and the drawing they are assembled into.
class R13Assembly : public ::testing::Test {
 protected:
  // The tables are zeroed, so a table the test gives no control object starts with a count of 0
  // and no records.
  void SetUp() override {
    d = static_cast<DwgDrawing*>(std::calloc(1, sizeof(DwgDrawing)));
    d->version = DWG_V_R13;
    d->tables = static_cast<DwgTable*>(std::calloc(DWG_TBL_COUNT, sizeof(DwgTable)));
    ASSERT_GT(dwg_makesvbuf(0, &d->header, d->tables), 0);
  }
  // The lists and the drawing are freed separately, so a node may belong to only one of them.
  // Assemble passes the addresses of both list heads, so these pointers follow whatever the calls
  // leave behind.
  void TearDown() override {
    dwg_freeentll(objects);
    dwg_freeentll(controls);
    dwg_freefilell(d);
  }

  // Builds one node and appends it to its list. The strings in refs are copied, but data is stored
  // as given, so each call needs its own calloc block.
  DwgEntity* Add(const char* handle, uint8_t type, const Refs& refs, void* data = nullptr,
                 uint8_t modeBits = 0) {
    auto* n = static_cast<DwgEntity*>(std::calloc(1, sizeof(DwgEntity)));
    n->type = type;
    n->color = DWG_COLOR_BYLAYER;
    n->handle = strdup(handle);
    n->data = data;
    n->objectInfo = static_cast<DwgObjectInfo*>(std::calloc(1, sizeof(DwgObjectInfo)));
    n->objectInfo->ordinal = ordinal++;
    n->objectInfo->modeBits = modeBits;
    DwgHandleRef** tail = &n->objectInfo->refs;
    for (auto [code, h] : refs) {
      auto* r = static_cast<DwgHandleRef*>(std::calloc(1, sizeof(DwgHandleRef)));
      r->code = static_cast<uint8_t>(code);
      r->handle = strdup(h);
      *tail = r;
      tail = &r->next;
    }
    // The first code 5 reference is the layer and the second the linetype. With DWG_R13_BYLAYER_LT
    // set, a second one is not taken as a linetype and ltypeRef stays null.
    int five = 0;
    for (DwgHandleRef* r = n->objectInfo->refs; r; r = r->next)
      if (r->code == 5 && ++five == 1) n->objectInfo->layerRef = r;
      else if (r->code == 5 && five == 2 && !(modeBits & DWG_R13_BYLAYER_LT)) n->objectInfo->ltypeRef = r;
    // Control objects go to their own list. Appending at the tail keeps file order, which decides
    // which copy of a duplicated handle is the later one.
    DwgEntity** list = type == DWG_T_TABLE ? &controls : &objects;
    while (*list) list = &(*list)->next;
    *list = n;
    // count must equal the length of objects, because dedup and assembly receive the two together;
    // ordinal also counts the controls.
    if (type != DWG_T_TABLE) ++count;
    return n;
  }
  void Control(const char* handle, int table, const Refs& members) {
    auto* c = static_cast<DwgTableControlData*>(std::calloc(1, sizeof(DwgTableControlData)));
    c->tableIndex = static_cast<int16_t>(table);
    // Two empty references come first and the members follow from the third on, in the order of
    // their table slots.
    Refs refs = {{4, ""}, {3, ""}};
    refs.insert(refs.end(), members.begin(), members.end());
    Add(handle, DWG_T_TABLE, refs, c);
  }
  void Record(const char* handle, uint8_t type, const char* name) {
    void* rec = std::calloc(1, type == DWG_T_BLOCK_RECORD ? sizeof(DwgBlockRecordData)
                                                          : dwg_tabrecsize(type - DWG_T_BLOCK_RECORD));
    // The name is set through DwgVxRec whatever the type, so this relies on every record layout
    // having name at the same place.
    static_cast<DwgVxRec*>(rec)->name = strdup(name);
    Add(handle, type, {}, rec);
  }
  DwgEntity* Line(const char* handle, const Refs& refs, uint8_t modeBits = 0) {
    return Add(handle, DWG_T_LINE, refs, std::calloc(1, sizeof(DwgLineData)), modeBits);
  }
  // Model space from `first` to `last`, with layer 0 and the three linetypes.
  void Space(const char* first, const char* last) {
    Control("1", DWG_TBL_BLOCK, {{3, "10"}});
    Control("2", DWG_TBL_LAYER, {{2, "B0"}});
    Control("3", DWG_TBL_LTYPE, {{2, "A0"}, {3, "A1"}, {3, "A2"}});
    Record("B0", DWG_T_LAYER, "0");
    Record("A0", DWG_T_LTYPE, "CONTINUOUS");
    Record("A1", DWG_T_LTYPE, "BYBLOCK");
    Record("A2", DWG_T_LTYPE, "BYLAYER");
    // Order matters here: the control, an empty reference, the BLOCK, the first and last entity,
    // then the ENDBLK.
    DwgEntity* header = Add("10", DWG_T_BLOCK_RECORD,
                            {{4, "1"}, {3, ""}, {3, "11"}, {4, first}, {4, last}, {3, "12"}},
                            std::calloc(1, sizeof(DwgBlockRecordData)));
    static_cast<DwgBlockRecordData*>(header->data)->record.name = strdup("*MODEL_SPACE");
    Add("11", DWG_T_BLOCK, {{5, "B0"}});
    Add("12", DWG_T_ENDBLK, {{5, "B0"}});
  }
  // Dedup runs first so that assembly meets one node per handle. The first nonzero status ends the
  // sequence and is returned.
  int Assemble() {
    int r = dwg_r13dedup(&objects, &count);
    if (r == 0) r = dwg_r13assemble(d, &controls, &objects, &count);
    if (r == 0) r = dwg_r13resolve(d);
    return r;
  }
  std::vector<std::string> Handles() const {
    std::vector<std::string> out;
    for (DwgEntity* e = d->entities; e; e = e->next) out.push_back(e->handle);
    return out;
  }

  DwgDrawing* d = nullptr;
  DwgEntity* objects = nullptr;
  DwgEntity* controls = nullptr;
  int32_t count = 0;
  int32_t ordinal = 0;
};

TEST_F(R13Assembly, ChainFollowsNoLinksAndRelativeLinks) {
  Space("2F", "3D");
  Line("2F", {{5, "B0"}, {5, "A1"}}, DWG_R13_NO_LINKS);                  // next: 2F + 1
  // Handles are hexadecimal. Code 10 adds its offset, so 0x30 + 0x10 gives 40.
  Line("30", {{5, "B0"}, {5, "A2"}, {4, ""}, {10, "10"}});               // next: 30 + 10
  // Code 12 subtracts, so 0x40 - 3 gives 3D. The mode bit stands in for the linetype reference, so
  // only the layer has code 5.
  Line("40", {{5, "B0"}, {4, ""}, {12, "3"}}, DWG_R13_BYLAYER_LT);       // next: 40 - 3
  Line("3D", {{5, "B0"}, {5, "A0"}, {8, ""}, {4, ""}});
  ASSERT_EQ(Assemble(), 0);
  EXPECT_EQ(Handles(), (std::vector<std::string>{"2F", "30", "40", "3D"}));
  std::vector<int> ltypes;
  for (DwgEntity* e = d->entities; e; e = e->next) ltypes.push_back(e->ltype);
  // BYBLOCK record, BYLAYER record, by-layer mode bit, an ordinary linetype.
  EXPECT_EQ(ltypes, (std::vector<int>{DWG_LT_BYBLOCK, DWG_LT_BYLAYER, DWG_LT_BYLAYER, 0}));
  // BYBLOCK and BYLAYER keep their table slots although entities using them get special values, so
  // CONTINUOUS is index 0 and BYBLOCK index 1.
  DwgTable& lt = d->tables[DWG_TBL_LTYPE];
  ASSERT_EQ(lt.count, 3);
  EXPECT_STREQ(static_cast<DwgLtypeRec*>(lt.records)[1].name, "BYBLOCK");
  int recordNodes = 0;
  for (DwgEntity* o = d->objects; o; o = o->next) ++recordNodes;
  EXPECT_EQ(recordNodes, 4);  // a layer and three linetypes
}

// The chain runs 2F, 50, 51, 50 and so on, never reaching 3D. A limit counting only entities of
// known type would not stop it.
TEST_F(R13Assembly, LoopThroughUntypedObjectsEnds) {
  Space("2F", "3D");
  Line("2F", {{5, "B0"}, {4, ""}, {4, "50"}});
  Add("50", DWG_T_INVALID, {{5, "B0"}, {4, ""}, {4, "51"}});
  Add("51", DWG_T_INVALID, {{5, "B0"}, {4, ""}, {4, "50"}});
  Line("3D", {{5, "B0"}});
  EXPECT_EQ(Assemble(), -7);
}

// No object has handle 77, so the walk fails before it reaches the last entity, 3D.
TEST_F(R13Assembly, MissingNextEntityIsABrokenChain) {
  Space("2F", "3D");
  Line("2F", {{5, "B0"}, {4, ""}, {4, "77"}});
  Line("3D", {{5, "B0"}});
  EXPECT_EQ(Assemble(), -7);
}

// The chain's first and last entity are both 2F, so neither copy needs a link. The end[0] values 1
// and 2 tell which copy survived; early is not used after Assemble, since dedup may have dropped
// it.
TEST_F(R13Assembly, LaterCopyOfAHandleWins) {
  Space("2F", "2F");
  DwgEntity* early = Line("2F", {{5, "B0"}});
  static_cast<DwgLineData*>(early->data)->end[0] = 1;
  DwgEntity* late = Line("2F", {{5, "B0"}});
  static_cast<DwgLineData*>(late->data)->end[0] = 2;
  ASSERT_EQ(Assemble(), 0);
  ASSERT_EQ(Handles(), (std::vector<std::string>{"2F"}));
  EXPECT_EQ(static_cast<DwgLineData*>(d->entities->data)->end[0], 2);
}

// The style control lists a line before the real style. Slot 0 stays zeroed instead of closing up,
// so STANDARD keeps index 1, and the line still appears in model space.
TEST_F(R13Assembly, MemberOfAnotherTypeLeavesItsSlotEmpty) {
  Space("2F", "2F");
  Control("4", DWG_TBL_STYLE, {{2, "2F"}, {2, "C0"}});
  Record("C0", DWG_T_STYLE, "STANDARD");
  Line("2F", {{5, "B0"}});
  ASSERT_EQ(Assemble(), 0);
  DwgTable& st = d->tables[DWG_TBL_STYLE];
  ASSERT_EQ(st.count, 2);
  EXPECT_EQ(static_cast<DwgStyleRec*>(st.records)[0].name, nullptr);
  EXPECT_STREQ(static_cast<DwgStyleRec*>(st.records)[1].name, "STANDARD");
  EXPECT_EQ(Handles(), (std::vector<std::string>{"2F"}));
}

}  // namespace
