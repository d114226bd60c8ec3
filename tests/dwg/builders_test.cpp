// Entity builders and handle assignment: handles from HANDSEED (with its 16-digit limit), the
// common properties resolved against the drawing's tables and current values, and the data
// blocks the builders fill.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "dwgint.h"
#include "entmake_fixture.h"

namespace {

// Calls the builders and checks the node they hand back. The node comes through an out pointer and
// is the caller's to free, so the fixture keeps the current one in n. The drawing still matters,
// because layer, line type, colour and handle are looked up in its tables and header variables,
// which the tests set first. With handles on, a successful build also moves HANDSEED forward,
// unless the last argument asks for no handle.
const double kA[3] = {1, 2, 3}, kB[3] = {4, 5, 6}, kC[3] = {7, 8, 9};

class DwgBuilders : public dwgtest::NewDrawing {
 protected:
  DwgEntity* n = nullptr;
  void TearDown() override {
    // n is null until the first Take, so dwg_freeentll has to accept null.
    dwg_freeentll(n);
    NewDrawing::TearDown();
  }
  // Takes ownership of node and frees the one before, so pointers into the old n->data are dead
  // after the call.
  void Take(DwgEntity* node) {
    dwg_freeentll(n);
    n = node;
  }
  void SetText(const char* var, const char* text) {
    DwgResbuf v{};
    v.code = DWG_RTSTR;
    // The text is only lent for the call, hence the const_cast; nothing here frees it. A failed
    // ASSERT leaves this helper but not the test that called it.
    v.value.text = const_cast<char*>(text);
    ASSERT_EQ(dwg_setvar(var, &v, d, nullptr, nullptr, 0), DWG_OK) << var;
  }
  void SetShort(const char* var, int16_t s) {
    DwgResbuf v{};
    v.code = DWG_RTSHORT;
    v.value.shortValue = s;
    ASSERT_EQ(dwg_setvar(var, &v, d, nullptr, nullptr, 0), DWG_OK) << var;
  }
  std::string Seed() {
    DwgResbuf v{};
    // EXPECT and not ASSERT, since a fatal ASSERT cannot be used in a function that returns a
    // value. The string from dwg_getvar is copied and then freed here.
    EXPECT_EQ(dwg_getvar("HANDSEED", &v, d, nullptr, nullptr), DWG_OK);
    std::string s = v.value.text ? v.value.text : "";
    std::free(v.value.text);
    return s;
  }
  int Line(const DwgProps* p, int noHandle = 0) {
    DwgEntity* node = nullptr;
    int r = dwg_buildline(p, nullptr, kA, kB, nullptr, d, &node, noHandle);
    Take(node);
    return r;
  }
};

TEST_F(DwgBuilders, HandlesComeFromTheSeed) {
  SetShort("HANDLES", 1);
  SetText("HANDSEED", "2F");
  ASSERT_EQ(Line(nullptr), DWG_OK);
  EXPECT_STREQ(n->handle, "2F");
  EXPECT_EQ(Seed(), "30");
  // A seed of 0 is not handed out: numbering starts at 1 and the seed becomes 2. Seeds count in
  // hexadecimal, as 2F followed by 30 shows above.
  SetText("HANDSEED", "0");
  ASSERT_EQ(Line(nullptr), DWG_OK);
  EXPECT_STREQ(n->handle, "1");
  EXPECT_EQ(Seed(), "2");
  ASSERT_EQ(Line(nullptr, 1), DWG_OK);  // the no-handle flag
  EXPECT_EQ(n->handle, nullptr);
  EXPECT_EQ(Seed(), "2");
  SetShort("HANDLES", 0);
  ASSERT_EQ(Line(nullptr), DWG_OK);
  EXPECT_EQ(n->handle, nullptr);
  EXPECT_EQ(Seed(), "2");
  // The last 16-digit handle cannot be followed: refused, the seed unchanged.
  SetShort("HANDLES", 1);
  SetText("HANDSEED", "FFFFFFFFFFFFFFFF");
  char* h = nullptr;
  EXPECT_EQ(dwg_nexthandle(&h, d), DWG_FAIL);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(Seed(), "FFFFFFFFFFFFFFFF");
  // One lower still works: its successor FFFFFFFFFFFFFFFF fits in 16 digits, while that value plus
  // one would need 17.
  SetText("HANDSEED", "FFFFFFFFFFFFFFFE");
  ASSERT_EQ(dwg_nexthandle(&h, d), DWG_OK);
  EXPECT_STREQ(h, "FFFFFFFFFFFFFFFE");
  std::free(h);
  EXPECT_EQ(dwg_nexthandle(nullptr, d), DWG_FAIL);
}

TEST_F(DwgBuilders, CommonPropertiesFromNamesAndCurrentValues) {
  ASSERT_EQ(dwg_addlayer("WALLS", 0, 1, nullptr, d), DWG_OK);
  // Colour 65535 stands for no colour given and takes CECOLOR. The layer name matches WALLS
  // without regard to case.
  DwgProps p{"walls", "bylayer", 0.0, 65535, 1.0, 0, 1, 0};
  ASSERT_EQ(Line(&p), DWG_OK);
  EXPECT_EQ(n->layer, 1);
  EXPECT_EQ(n->ltype, DWG_LT_BYLAYER);
  EXPECT_EQ(n->color, 256);  // CECOLOR BYLAYER
  EXPECT_EQ(n->paperSpace, 1);
  // With thickness 0 and ltscale 1 there is nothing to keep in the common block, so none is made.
  // The ltscale of 0.5 below creates it, and its thickness stays null.
  EXPECT_EQ(n->common, nullptr);
  p.ltype = "ByBlock";
  p.color = 0;
  p.ltscale = 0.5;
  ASSERT_EQ(Line(&p), DWG_OK);
  EXPECT_EQ(n->ltype, DWG_LT_BYBLOCK);
  EXPECT_EQ(n->color, 0);
  ASSERT_NE(n->common, nullptr);
  EXPECT_EQ(n->common->thickness, nullptr);
  EXPECT_EQ(*n->common->ltscale, 0.5);
  // Current values: a null layer takes CLAYER, a layer that does not exist gives 0.
  dwg_wr16(d->header.data + dwg_findsysvar("CLAYER")->offset, 1);
  SetText("CECOLOR", "3");
  ASSERT_EQ(Line(nullptr), DWG_OK);
  EXPECT_EQ(n->layer, 1);
  EXPECT_EQ(n->color, 3);
  // Written to the header bytes as a table index: with layers at 0 and 1, 9 points at nothing.
  dwg_wr16(d->header.data + dwg_findsysvar("CLAYER")->offset, 9);
  DwgProps q{nullptr, "NOSUCH", -2.0, 65535, 1.0, 7, 0, 12};
  ASSERT_EQ(Line(&q), DWG_OK);
  EXPECT_EQ(n->layer, 0);
  EXPECT_EQ(n->ltype, 0);
  ASSERT_NE(n->common, nullptr);
  EXPECT_EQ(*n->common->thickness, -2.0);
  EXPECT_EQ(n->common->visibility, 7);
  EXPECT_EQ(n->common->value90, 12);
  DwgEntity* node = nullptr;
  EXPECT_EQ(dwg_buildline(nullptr, nullptr, kA, kB, nullptr, nullptr, &node, 0), DWG_FAIL);
  EXPECT_EQ(dwg_buildline(nullptr, nullptr, kA, kB, nullptr, d, nullptr, 0), DWG_FAIL);
}

TEST_F(DwgBuilders, DataBlocks) {
  DwgEntity* node = nullptr;
  const double up[3] = {0, 1, 0};
  ASSERT_EQ(dwg_buildsolid(nullptr, up, kA, kB, kC, nullptr, nullptr, d, &node, 0), DWG_OK);
  Take(node);
  auto* s = static_cast<DwgTraceData*>(n->data);
  EXPECT_EQ(n->type, DWG_T_SOLID);
  // The solid repeats its third corner, z 9, for the missing fourth; the trace below leaves it 0.
  EXPECT_EQ(s->corners[3][2], 9);
  ASSERT_NE(s->extrusion, nullptr);
  EXPECT_EQ(s->extrusion[1], 1);
  ASSERT_EQ(dwg_buildtrace(nullptr, nullptr, kA, kB, kC, nullptr, nullptr, d, &node, 0), DWG_OK);
  Take(node);
  EXPECT_EQ(static_cast<DwgTraceData*>(n->data)->corners[3][2], 0);
  ASSERT_EQ(dwg_buildinsert(nullptr, nullptr, 1, "NOSUCH", kA, 1, 1, 1, 0, 0, 0, 0, 0, nullptr, d,
                            &node, 0), DWG_OK);
  Take(node);
  auto* ins = static_cast<DwgInsertData*>(n->data);
  EXPECT_EQ(ins->rowCount, 1);
  EXPECT_EQ(ins->columnCount, 1);
  EXPECT_EQ(ins->blockIndex, 0);
  EXPECT_EQ(ins->attribsFollow, 1);
  ASSERT_EQ(dwg_builddimension(nullptr, nullptr, nullptr, nullptr, kA, kB, kC, 1, "<>", kA, kB,
                               kC, kA, 1, 2, 3, 4, 5, nullptr, d, &node, 0), DWG_OK);
  Take(node);
  auto* dim = static_cast<DwgDimensionData*>(n->data);
  // A null style name gives -1, while a name that is not found gives 0, as the next dimension
  // shows.
  EXPECT_EQ(dim->styleIndex, -1);
  EXPECT_STREQ(dim->text, "<>");
  EXPECT_EQ(dim->point16[0], 1);
  EXPECT_EQ(dim->textRotation, 5);
  ASSERT_EQ(dwg_builddimension(nullptr, nullptr, nullptr, "NOSUCH", kA, kB, kC, 1, nullptr, kA,
                               kB, kC, kA, 1, 2, 3, 4, 5, nullptr, d, &node, 0), DWG_OK);
  Take(node);
  EXPECT_EQ(static_cast<DwgDimensionData*>(n->data)->styleIndex, 0);
  ASSERT_EQ(dwg_buildleader(nullptr, nullptr, kA, 0, 1, nullptr, d, &node, 0), DWG_OK);
  Take(node);
  EXPECT_EQ(n->type, DWG_T_INVALID);
  EXPECT_EQ(n->data, nullptr);
  const double p1[3] = {1, 0, 0}, p2[3] = {0, 1, 0}, p3[3] = {-1, 0, 0};
  ASSERT_EQ(dwg_buildarc3point(nullptr, nullptr, p1, p2, p3, nullptr, d, &node, 0), DWG_OK);
  Take(node);
  auto* arc = static_cast<DwgArcData*>(n->data);
  EXPECT_NEAR(arc->radius, 1, 1e-12);
  EXPECT_NEAR(arc->endAngle, M_PI, 1e-12);
  EXPECT_EQ(dwg_buildarc3point(nullptr, nullptr, p1, p1, p1, nullptr, d, &node, 0), DWG_FAIL);
  // Take frees n and then keeps node, so this relies on the refused call having overwritten node:
  // if it still pointed at the earlier arc, that arc would be freed here and again later.
  Take(node);
  ASSERT_EQ(dwg_buildtext(nullptr, nullptr, kA, 2.5, "hi", 0.5, 0.8, 0, "standard", 2, 1, 3, kB,
                          nullptr, d, &node, 0), DWG_OK);
  Take(node);
  auto* t = static_cast<DwgTextData*>(n->data);
  EXPECT_STREQ(t->text, "hi");
  EXPECT_EQ(t->styleIndex, 0);
  EXPECT_EQ(t->hJustify, 1);
  EXPECT_EQ(t->vJustify, 3);
  EXPECT_EQ(t->alignPoint[2], 6);
  ASSERT_EQ(dwg_buildvertex(nullptr, kA, 1, 2, 0.5, 8, 0.25, nullptr, d, &node, 0), DWG_OK);
  Take(node);
  EXPECT_EQ(static_cast<DwgVertexData*>(n->data)->bulge, 0.5);
  ASSERT_EQ(dwg_buildblock(nullptr, "B", 0, kA, nullptr, d, &node, 0), DWG_OK);
  Take(node);
  EXPECT_STREQ(static_cast<DwgBlockData*>(n->data)->name, "B");
  EXPECT_STREQ(static_cast<DwgBlockData*>(n->data)->text3, "");
}

}  // namespace
