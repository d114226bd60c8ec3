// Drawing record and entity nodes: freeing with every owned field, the release hooks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "dwgint.h"

namespace {

// Hook calls recorded per slot.
struct HookLog {
  // Each vector keeps the pointers in call order, so one comparison checks the number, the order
  // and the arguments of the calls.
  std::vector<void*> entity, drawing, undo;
};
// A hook receives nothing but the slot pointer, so the log has to be reachable as a global.
HookLog hookLog;
void EntityHook(void* p) { hookLog.entity.push_back(p); }
void DrawingHook(void* p) { hookLog.drawing.push_back(p); }
void UndoHook(void* p) { hookLog.undo.push_back(p); }

// Each test starts with an empty log and ends with the hooks removed.
class DwgFreeing : public ::testing::Test {
 protected:
  void SetUp() override { hookLog = HookLog(); }
  void TearDown() override {
    // The setters take no drawing, so the hooks belong to the whole library and would still be
    // installed when a later test frees something.
    dwg_setgrafunptrs(nullptr, nullptr);
    dwg_setundofunptr(nullptr);
  }
};

// The copy comes from the C allocator and belongs to the record it is stored in, which a string
// literal could not.
char* Text(const char* s) { return strdup(s); }
double* Vec() { return static_cast<double*>(std::calloc(3, sizeof(double))); }

// Takes over data. The node is zeroed, so next, common, objectInfo, spareBlock and the host slot
// are null until a test sets them.
DwgEntity* Node(uint8_t type, void* data) {
  DwgEntity* e = static_cast<DwgEntity*>(std::calloc(1, sizeof(DwgEntity)));
  e->type = type;
  e->data = data;
  e->handle = Text("1F");
  return e;
}

template <typename T>
T* Block() {
  return static_cast<T*>(std::calloc(1, sizeof(T)));
}

// The smallest drawing with its owned arrays present: every table has count 0 and no records, and
// there are no entities, fonts or next drawing.
DwgDrawing* Drawing() {
  DwgDrawing* d = Block<DwgDrawing>();
  d->fileName = Text("a.dwg");
  d->tables = static_cast<DwgTable*>(std::calloc(DWG_TBL_COUNT, sizeof(DwgTable)));
  d->tableCursor = static_cast<int16_t*>(std::calloc(DWG_TBL_COUNT, sizeof(int16_t)));
  d->header.data = static_cast<unsigned char*>(std::calloc(10, 1));
  return d;
}

// Builds one chain in which each node type owns different fields and frees it with a single call.
// There is nothing to compare afterwards: a missed field shows as a leak, a field freed twice as a
// crash or a sanitizer report.
TEST_F(DwgFreeing, EveryOwnedFieldOfEntitiesIsFreed) {
  auto* text = Block<DwgTextData>();
  text->text = Text("hello");
  text->extrusion = Vec();
  auto* attdef = Block<DwgAttdefData>();
  attdef->defaultValue = Text("d");
  attdef->prompt = Text("p");
  attdef->tag = Text("t");
  attdef->extrusion = Vec();
  auto* block = Block<DwgBlockData>();
  block->name = Text("B");
  block->text3 = Text("x");
  auto* mtext = Block<DwgMtextData>();
  mtext->text = Text("m");
  auto* layer = Block<DwgLayerRec>();
  layer->name = Text("L");
  layer->extraText = Text("5A");
  auto* brec = Block<DwgBlockRecordData>();
  brec->record.name = Text("*MODEL_SPACE");
  brec->xrefPath = Text("x.dwg");
  // An erased node frees the same fields as an unerased one.
  DwgEntity* a = Node(DWG_T_TEXT | DWG_T_ERASED, text);
  // The erased flag of the first node is part of its type value, so the type has to be compared
  // without it to find the text fields.
  a->next = Node(DWG_T_ATTDEF, attdef);
  a->next->next = Node(DWG_T_BLOCK, block);
  a->next->next->next = Node(DWG_T_MTEXT, mtext);
  // The assignment runs from right to left, so last is the layer node just linked in, and the
  // chain goes on from there.
  DwgEntity* last = a->next->next->next->next = Node(DWG_T_LAYER, layer);
  last->next = Node(DWG_T_BLOCK_RECORD, brec);
  last->next->next = Node(DWG_T_VERTEX, Block<DwgVertexData>());
  // Only the first node gets common data, object information and a spare block. The others leave
  // them null, so one chain covers both cases.
  a->common = Block<DwgCommonData>();
  a->common->xdata = static_cast<unsigned char*>(std::malloc(4));
  a->common->thickness = static_cast<double*>(std::malloc(8));
  a->objectInfo = Block<DwgObjectInfo>();
  a->objectInfo->refs = Block<DwgHandleRef>();
  a->objectInfo->refs->handle = Text("2");
  // The second reference has no handle, so the walk over the references must accept a null one.
  a->objectInfo->refs->next = Block<DwgHandleRef>();
  a->spareBlock = std::malloc(3);
  dwg_freeentll(a);  // the sanitizer build reports any leak
  dwg_freeentll(nullptr);
}

TEST_F(DwgFreeing, ChainOfDrawingsCallsEachHookOncePerSetSlot) {
  dwg_setgrafunptrs(EntityHook, DrawingHook);
  dwg_setundofunptr(UndoHook);
  // Only the addresses are used, as four distinct marks. The values are never read.
  int slots[4];
  DwgDrawing* first = Drawing();
  first->hostGraphics = &slots[0];
  first->hostUndo = &slots[1];
  first->entities = Node(DWG_T_LINE, Block<DwgLineData>());
  first->entities->hostGraphics = &slots[2];
  first->next = Drawing();
  // The second drawing sets its undo slot but no graphics slot, so two undo calls and only one
  // drawing call are expected.
  first->next->hostUndo = &slots[3];
  first->next->readBuffers[0].data = static_cast<unsigned char*>(std::malloc(16));
  first->next->handleIndex = static_cast<DwgEntity**>(std::malloc(16));
  DwgFont* font = Block<DwgFont>();
  font->name = Text("txt");
  // The first shape has no bytes and the second has some, so the walk must go by shapeCount and
  // not stop at a null pointer.
  font->shapeCount = 2;
  font->shapes = static_cast<DwgShape*>(std::calloc(2, sizeof(DwgShape)));
  font->shapes[1].bytes = static_cast<unsigned char*>(std::malloc(4));
  first->fonts = font;
  dwg_freefilell(first);
  EXPECT_EQ(hookLog.entity, std::vector<void*>{&slots[2]});
  EXPECT_EQ(hookLog.drawing, std::vector<void*>{&slots[0]});
  // The outer parentheses keep the comma inside the braces from splitting the macro argument.
  EXPECT_EQ(hookLog.undo, (std::vector<void*>{&slots[1], &slots[3]}));
  dwg_freefilell(nullptr);
}

// The slot is set but no hook is installed, so freeing must check the function pointer as well as
// the slot.
TEST_F(DwgFreeing, NoHooksInstalledCallsNothing) {
  int slot;
  DwgDrawing* d = Drawing();
  d->hostGraphics = &slot;
  dwg_freefilell(d);
  EXPECT_TRUE(hookLog.drawing.empty());
}

TEST_F(DwgFreeing, TablesWithAndWithoutRecords) {
  DwgTable* tables = static_cast<DwgTable*>(std::calloc(DWG_TBL_COUNT, sizeof(DwgTable)));
  auto* styles = static_cast<DwgStyleRec*>(std::calloc(2, sizeof(DwgStyleRec)));
  styles[0].name = Text("STANDARD");
  styles[0].fontFile = Text("txt");
  // The second style fills only the field that the first leaves null.
  styles[1].bigFontFile = Text("big");
  tables[DWG_TBL_STYLE] = {2, styles};
  auto* ltypes = static_cast<DwgLtypeRec*>(std::calloc(1, sizeof(DwgLtypeRec)));
  ltypes[0].dashes = static_cast<double*>(std::calloc(2, sizeof(double)));
  ltypes[0].description = Text("dash");
  tables[DWG_TBL_LTYPE] = {1, ltypes};
  auto* dims = static_cast<DwgDimstyleRec*>(std::calloc(1, sizeof(DwgDimstyleRec)));
  dims[0].dimblk2 = Text("ARROW");
  dims[0].extraText = Text("11");
  tables[DWG_TBL_DIMSTYLE] = {1, dims};
  // One record freed on its own: its fields become null; outside indices do nothing.
  dwg_freetabrec(tables, DWG_TBL_STYLE, 0);
  // The null matters because the whole table is freed later: a pointer left in place would be
  // freed a second time there.
  EXPECT_EQ(styles[0].name, nullptr);
  EXPECT_EQ(styles[0].fontFile, nullptr);
  // The table holds two records, so index 5 lies past its end.
  dwg_freetabrec(tables, DWG_TBL_STYLE, 5);
  dwg_freetabrec(tables, 10, 0);
  dwg_freetabrec(tables, -1, 0);
  dwg_freetabdata(tables);  // the VIEW table without records is skipped
  dwg_freetabdata(nullptr);
}

TEST(DwgNoOps, ReturnAtOnce) {
  dwg_db_dumpfilell(nullptr);
  dwg_db_writerb(nullptr);
  dwg_adscode();
  dwg_clean();
  EXPECT_EQ(dwg_db_readrb(), 0);
  dwg_freer(nullptr, __LINE__, __FILE__);
  // The block is not freed afterwards, since the call takes it over.
  dwg_freer(std::malloc(4), __LINE__, __FILE__);
}

}  // namespace
