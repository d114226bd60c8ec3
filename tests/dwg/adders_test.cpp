// Entity and table adders: the range checks that refuse a call before anything is made, the
// defaults they supply, the lists they hand to the entity maker and the table code, the extra
// list that they always free (a leak or a double free shows under the sanitizers), and the
// stubs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "dwgint.h"
#include "entmake_fixture.h"

namespace {

// Calls the adders on the drawing d that the fixture supplies, then reads the drawing back to see
// what they did. An adder returns a status, so the entity it made is found at the tail of the main
// list, and a check on Last() belongs straight after the call it tests. Between dwg_addblock and
// dwg_addendblk the new entity is looked for on the block list instead. A line type is added
// before the layer that names it, and an attribute follows the insert that announces it.
const double kA[3] = {1, 2, 0}, kB[3] = {4, 6, 0}, kC[3] = {0, 5, 0}, kD[3] = {-3, 1, 0};

class DwgAdders : public dwgtest::NewDrawing {
 protected:
  int Count() {
    int n = 0;
    for (DwgEntity* e = d->entities; e; e = e->next) ++n;
    return n;
  }
  DwgEntity* Last() { return d->entitiesTail; }
  // Makes a fresh list on each call, because the adder that receives one frees it and a list
  // passed twice would be freed twice. The final 0 ends the variable arguments.
  static DwgResbuf* Extra() { return dwg_buildlist(1000, "note", 0); }
};

TEST_F(DwgAdders, ChecksRefuseBeforeAnythingIsMade) {
  DwgProps p{nullptr, nullptr, 0.0, 256, 1.0, 0, 0, 0};
  struct Case { const char* what; int result; };
  // The adders run while this array is being filled, in the order written, so the accepted rows
  // have already made their entities before the first EXPECT.
  const Case cases[] = {
      {"circle r 0", dwg_addcircle(&p, nullptr, kA, 0.0, nullptr, d)},
      {"circle r -1", dwg_addcircle(&p, nullptr, kA, -1.0, nullptr, d)},
      {"circle no centre", dwg_addcircle(&p, nullptr, nullptr, 1.0, nullptr, d)},
      {"line one point", dwg_addline(&p, nullptr, kA, nullptr, nullptr, d)},
      {"text h 1 no align", dwg_addtext(&p, nullptr, kA, 1, "t", 0, 1, 0, nullptr, 0, 1, 0, nullptr, nullptr, d)},
      {"text gen 5", dwg_addtext(&p, nullptr, kA, 1, "t", 0, 1, 0, nullptr, 5, 0, 0, nullptr, nullptr, d)},
      {"text width -1", dwg_addtext(&p, nullptr, kA, 1, "t", 0, -1, 0, nullptr, 0, 0, 0, nullptr, nullptr, d)},
      {"attdef gen 6", dwg_addattdef(&p, nullptr, kA, 1, nullptr, nullptr, "TAG", 0, 0, 0, 1, 0, nullptr, 6, 0, 0, nullptr, nullptr, d)},
      {"attdef flags 17", dwg_addattdef(&p, nullptr, kA, 1, "v", "p", "TAG", 17, 0, 0, 1, 0, nullptr, 0, 0, 0, nullptr, nullptr, d)},
      {"polyline follow 0", dwg_addpolyline(&p, nullptr, 0, kA, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, d)},
      {"polyline 75 7", dwg_addpolyline(&p, nullptr, 1, kA, 0, 0, 0, 0, 0, 0, 0, 7, nullptr, d)},
      {"polyline 75 8", dwg_addpolyline(&p, nullptr, 1, kA, 0, 0, 0, 0, 0, 0, 0, 8, nullptr, d)},
      {"vertex flags 257", dwg_addvertex(&p, kA, 0, 0, 0, 257, 0, nullptr, d)},
      {"3dface flags 17", dwg_add3dface(&p, kA, kB, kC, kD, 17, nullptr, d)},
      {"3dface three corners", dwg_add3dface(&p, kA, kB, kC, nullptr, 0, nullptr, d)},
      {"trace three corners", dwg_addtrace(&p, nullptr, kA, kB, kC, nullptr, nullptr, d)},
      {"shape no name", dwg_addshape(&p, nullptr, kA, 1, nullptr, 0, 1, 0, nullptr, d)},
      {"dimension type 7", dwg_adddimension(&p, nullptr, "*D", "STANDARD", kA, kB, kC, 7, nullptr, kA, kB, kC, kD, 0, 0, 0, 0, 0, nullptr, d)},
      {"dimension no point 16", dwg_adddimension(&p, nullptr, "*D", "STANDARD", kA, kB, kC, 0, nullptr, kA, kB, kC, nullptr, 0, 0, 0, 0, 0, nullptr, d)},
      {"ellipse one point", dwg_addellipse(&p, nullptr, kA, nullptr, 0.5, 0, 1, nullptr, d)},
      {"leader path 2", dwg_addleader(&p, nullptr, kA, 2, 0, nullptr, d)},
      {"ray no direction", dwg_addray(&p, kA, nullptr, nullptr, d)},
      {"tolerance one text", dwg_addtolerance(&p, nullptr, kA, kB, "t", nullptr, nullptr, d)},
      {"block flags 129", dwg_addblock(&p, "B", 129, kA, nullptr, d)},
      {"arc3point on a line", dwg_addarc3point(&p, nullptr, kA, kA, kA, nullptr, d)},
  };
  // Matched to cases by position. Positions 0, 7 and 11 succeed: a circle of radius 0, an attdef
  // with null default and prompt, and a polyline ending in 8, where 7 is refused. So made ends at
  // 3.
  const int expected[] = {DWG_OK, DWG_FAIL, DWG_FAIL, DWG_FAIL, DWG_FAIL, DWG_FAIL, DWG_FAIL,
                          DWG_OK, DWG_FAIL, DWG_FAIL, DWG_FAIL, DWG_OK, DWG_FAIL, DWG_FAIL,
                          DWG_FAIL, DWG_FAIL, DWG_FAIL, DWG_FAIL, DWG_FAIL, DWG_FAIL, DWG_FAIL,
                          DWG_FAIL, DWG_FAIL, DWG_FAIL, DWG_FAIL};
  // The loop below runs to the size of expected, so without this check a case added without its
  // result would go untested.
  static_assert(sizeof(expected) / sizeof(int) == sizeof(cases) / sizeof(Case));
  int made = 0;
  for (size_t i = 0; i < sizeof(expected) / sizeof(int); ++i) {
    EXPECT_EQ(cases[i].result, expected[i]) << cases[i].what;
    made += expected[i] == DWG_OK;
  }
  EXPECT_EQ(Count(), made);
}

TEST_F(DwgAdders, CommonWordsColourAndThickness) {
  DwgProps p{nullptr, nullptr, -2.0, 257, 1.0, 0, 0, 0};
  EXPECT_EQ(dwg_addline(&p, nullptr, kA, kB, nullptr, d), DWG_FAIL);
  p.color = 0;
  ASSERT_EQ(dwg_addline(&p, nullptr, kA, kB, nullptr, d), DWG_OK);
  EXPECT_EQ(Last()->color, 0);
  ASSERT_NE(Last()->common, nullptr);
  // The adder stores the thickness without its sign, so -2.0 becomes 2.0. The builder called
  // directly keeps -2.0.
  EXPECT_EQ(*Last()->common->thickness, 2.0);
  p.color = 256;
  p.thickness = 0;
  ASSERT_EQ(dwg_addline(&p, nullptr, kA, kB, nullptr, d), DWG_OK);
  EXPECT_EQ(Last()->color, 256);
  EXPECT_EQ(Last()->ltype, DWG_LT_BYLAYER);
  ASSERT_EQ(dwg_addline(nullptr, nullptr, kA, kB, nullptr, d), DWG_OK);  // all defaults
  EXPECT_EQ(Last()->layer, 0);
  // An unknown layer name is an error for the adder; it does not fall back to layer 0.
  p.layer = "NOSUCH";
  EXPECT_EQ(dwg_addline(&p, nullptr, kA, kB, nullptr, d), DWG_FAIL);
  // The ellipse takes the colour parameter (it has no handler: made as a node of type 0).
  p.layer = nullptr;
  p.color = 5;
  // Differs from the colour, so a result of 9 would show that value90 had been used in its place.
  p.value90 = 9;
  ASSERT_EQ(dwg_addellipse(&p, nullptr, kA, kB, 0.5, 0, 1, nullptr, d), DWG_OK);
  EXPECT_EQ(Last()->color, 5);
  EXPECT_EQ(Last()->type, DWG_T_INVALID);
}

TEST_F(DwgAdders, TypeGroupsReachTheEntity) {
  ASSERT_EQ(dwg_addtext(nullptr, nullptr, kA, 2, "label", 0.5, 1, 0, nullptr, 0, 0, 0, nullptr,
                        nullptr, d), DWG_OK);
  auto* t = static_cast<DwgTextData*>(Last()->data);
  EXPECT_STREQ(t->text, "label");
  // With both justifications 0 the alignment point may be null. It is stored as 0, not copied from
  // the insertion point, whose x is 1.
  EXPECT_EQ(t->alignPoint[0], 0);
  EXPECT_EQ(t->rotation, 0.5);
  // A null fourth corner repeats the third for a solid, so corners[3][1] is 5, the y of kC.
  // dwg_addtrace refuses the same three corners.
  ASSERT_EQ(dwg_addsolid(nullptr, nullptr, kA, kB, kC, nullptr, nullptr, d), DWG_OK);
  auto* s = static_cast<DwgTraceData*>(Last()->data);
  EXPECT_EQ(s->corners[3][1], 5);
  // The points lie on the circle of radius 1 about (1, 0), the middle one at the bottom. The
  // counter-clockwise arc through it runs from pi to 0, so its end angle is the smaller.
  const double p1[3] = {0, 0, 0}, p2[3] = {1, -1, 0}, p3[3] = {2, 0, 0};
  ASSERT_EQ(dwg_addarc3point(nullptr, nullptr, p1, p2, p3, nullptr, d), DWG_OK);
  auto* arc = static_cast<DwgArcData*>(Last()->data);
  EXPECT_NEAR(arc->center[0], 1, 1e-12);
  EXPECT_NEAR(arc->startAngle, M_PI, 1e-12);
  EXPECT_NEAR(arc->endAngle, 0, 1e-12);
  // Opens a block, so the attdef that follows is read from blockEntitiesTail. dwg_addendblk closes
  // the block with its own success code, DWG_ENDBLK_MADE.
  ASSERT_EQ(dwg_addblock(nullptr, "BOLT", 0, kA, nullptr, d), DWG_OK);
  ASSERT_EQ(dwg_addattdef(nullptr, nullptr, kA, 1, nullptr, "Size?", "SIZE", 0, 0, 0, 1, 0,
                          nullptr, 5, 0, 0, nullptr, nullptr, d), DWG_OK);
  EXPECT_STREQ(static_cast<DwgAttdefData*>(d->blockEntitiesTail->data)->defaultValue, "");
  EXPECT_EQ(dwg_addendblk(d), DWG_ENDBLK_MADE);
  // This call and the next differ only in the grid: 1 column by 0 rows without spacing is refused,
  // 2 by 3 is made. dwg_buildinsert turns zero counts into 1 instead.
  EXPECT_EQ(dwg_addinsert(nullptr, nullptr, 1, "BOLT", kB, 1, 1, 0, 0, 1, 0, 0, 0, nullptr, d), DWG_FAIL);
  ASSERT_EQ(dwg_addinsert(nullptr, nullptr, 1, "BOLT", kB, 1, 1, 0, 0, 2, 3, 0.5, 0.25, nullptr, d), DWG_OK);
  auto* ins = static_cast<DwgInsertData*>(Last()->data);
  EXPECT_EQ(ins->zScale, 0);
  EXPECT_EQ(ins->columnCount, 2);
  EXPECT_EQ(ins->rowCount, 3);
  EXPECT_EQ(ins->columnSpacing, 0.5);
  EXPECT_EQ(ins->attribsFollow, 1);
  ASSERT_EQ(dwg_addattrib(nullptr, nullptr, kB, 1, "M8", "SIZE", 0, 0, 0, 1, 0, nullptr, 0, 0, 0,
                          nullptr, nullptr, d), DWG_OK);
  EXPECT_EQ(dwg_addseqend(d), DWG_OK);
  EXPECT_EQ(static_cast<DwgSeqendData*>(Last()->data)->owner, d->lastComplex);
  ASSERT_EQ(dwg_addpolyline(nullptr, nullptr, 1, kA, 1, 0.5, 0.5, 0, 0, 0, 0, 0, nullptr, d), DWG_OK);
  EXPECT_EQ(static_cast<DwgPolylineData*>(Last()->data)->startWidth, 0.5);
  ASSERT_EQ(dwg_addvertex(nullptr, kA, 0, 0, 1.0, 0, 0, nullptr, d), DWG_OK);
  EXPECT_EQ(static_cast<DwgVertexData*>(Last()->data)->bulge, 1.0);
  // Both values leave the low three bits clear (192 is 128 + 64), while the type 7 refused in the
  // table of cases sets all three.
  for (int type : {64, 192}) {
    ASSERT_EQ(dwg_adddimension(nullptr, nullptr, "*D1", "STANDARD", kA, kB, kC, type, nullptr, kA,
                               kB, kC, kD, 0, 0, 0, 0, 0, nullptr, d), DWG_OK) << type;
    EXPECT_STREQ(static_cast<DwgDimensionData*>(Last()->data)->text, "");
  }
  ASSERT_EQ(dwg_add3dface(nullptr, kA, kB, kC, kD, 16, nullptr, d), DWG_OK);
  EXPECT_EQ(static_cast<DwgFaceData*>(Last()->data)->invisibleEdges, 16);
}

// The extra list belongs to the adder once passed: appended when the entity is made and freed
// on every path, refusals included (the sanitizer build reports any leak or double free).
TEST_F(DwgAdders, ExtraListIsAlwaysFreed) {
  ASSERT_EQ(dwg_regapp("APP1", d), DWG_OK);
  DwgResbuf* x = dwg_buildlist(-3, 1001, "APP1", 1000, "kept", 0);
  ASSERT_EQ(dwg_addpoint(nullptr, nullptr, kA, 0, x, d), DWG_OK);
  ASSERT_NE(Last()->common, nullptr);
  EXPECT_NE(Last()->common->xdata, nullptr);
  // Four refusals, each with a fresh list: a missing point, a bad radius, a null drawing and an
  // unknown layer. The list has to be freed even when there is no drawing.
  EXPECT_EQ(dwg_addpoint(nullptr, nullptr, nullptr, 0, Extra(), d), DWG_FAIL);
  EXPECT_EQ(dwg_addcircle(nullptr, nullptr, kA, -1, Extra(), d), DWG_FAIL);
  EXPECT_EQ(dwg_addline(nullptr, nullptr, kA, kB, Extra(), nullptr), DWG_FAIL);
  DwgProps p{"NOSUCH", nullptr, 0, 256, 1, 0, 0, 0};
  EXPECT_EQ(dwg_addline(&p, nullptr, kA, kB, Extra(), d), DWG_FAIL);
}

TEST_F(DwgAdders, TableRecords) {
  EXPECT_EQ(dwg_addlayer("L8", 8, 1, nullptr, d), DWG_FAIL);
  EXPECT_EQ(dwg_addlayer("L", 0, 257, nullptr, d), DWG_FAIL);
  // A dash of 0.5 and a gap of 0.25, marked by the minus sign, add up to the 0.75 passed as the
  // pattern length.
  const double pattern[2] = {0.5, -0.25};
  ASSERT_EQ(dwg_addltype("DASHED", 0, "__ __", 2, 0.75, pattern, 2, d), DWG_OK);
  ASSERT_EQ(dwg_addlayer("L", 1, 3, "DASHED", d), DWG_OK);
  ASSERT_EQ(dwg_addlayer("M", 0, 3, nullptr, d), DWG_OK);
  // Names are compared without regard to case, so m collides with M.
  EXPECT_EQ(dwg_addlayer("m", 0, 3, nullptr, d), DWG_FAIL);  // a refusal is -5001
  // The getter returns a list that the caller must release. lt points into it, so the text is read
  // before dwg_relrb.
  DwgResbuf* l = dwg_tblgetter("LAYER", "M", 0, d);
  const DwgResbuf* lt = l;
  while (lt && lt->code != 6) lt = lt->next;
  ASSERT_NE(lt, nullptr);
  EXPECT_STREQ(lt->value.text, "CONTINUOUS");
  dwg_relrb(l);
  l = dwg_tblgetter("LAYER", "L", 0, d);
  for (lt = l; lt && lt->code != 6;) lt = lt->next;
  EXPECT_STREQ(lt->value.text, "DASHED");
  dwg_relrb(l);
  l = dwg_tblgetter("LTYPE", "DASHED", 0, d);
  int dashes = 0;
  for (const DwgResbuf* rb = l; rb; rb = rb->next) dashes += rb->code == 49;
  EXPECT_EQ(dashes, 2);
  dwg_relrb(l);
  // Indexes start at 0, and DASHED is at 1. No alignment was passed, so the 'A' is supplied on the
  // way in.
  auto* ltype = static_cast<DwgLtypeRec*>(dwg_tabrec(dwg_table(d, DWG_TBL_LTYPE), DWG_TBL_LTYPE, 1));
  EXPECT_EQ(ltype->alignment, 'A');
  EXPECT_EQ(ltype->patternLength, 0.75);
  ASSERT_EQ(dwg_addappid("APP", 0, d), DWG_OK);
  ASSERT_EQ(dwg_addstyle("S", 0, 0, 1, 0, 0, 0.2, "txt", "", d), DWG_OK);
  const double o[3] = {0, 0, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
  ASSERT_EQ(dwg_adducs("U", 0, o, x, y, d), DWG_OK);
  EXPECT_EQ(dwg_adducs("V", 0, nullptr, x, y, d), DWG_FAIL);
  ASSERT_EQ(dwg_addview("V", 10, 20, o, y, o, 50, 0, 0, 0, d), DWG_OK);
  const char* texts[5] = {"mm", nullptr, nullptr, nullptr, nullptr};
  const double r40[9] = {1, 0.18, 0.0625, 0.38, 0.18, 0, 0, 0, 0};
  const double r140[8] = {0.18, 0.09, 0, 25.4, 1, 0, 1, 0.09};
  const int16_t s71[8] = {0, 0, 1, 1, 0, 0, 0, 0}, s170[9] = {0, 2, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(dwg_adddimstyle("DS", 0, texts, r40, r140, s71, s170, d), DWG_OK);
  auto* ds = static_cast<DwgDimstyleRec*>(dwg_table(d, DWG_TBL_DIMSTYLE)->records);
  EXPECT_STREQ(ds->dimpost, "mm");
  EXPECT_EQ(ds->reals[1], 0.18);
  // The 9 values of r40 fill reals[0] to reals[8] and r140 continues from reals[9], so r140[3] =
  // 25.4 lands at 9 + 3 = 12. The last value of r140 goes to the separate field dimgap.
  EXPECT_EQ(ds->reals[12], 25.4);
  EXPECT_EQ(ds->dimgap, 0.09);
  EXPECT_EQ(ds->flags71[2], 1);
  EXPECT_EQ(ds->flags170[1], 2);
}

TEST_F(DwgAdders, StubsChangeNothing) {
  int before = Count();
  int16_t layers = dwg_table(d, DWG_TBL_LAYER)->count;
  // The list deduces one function pointer type, so it compiles only while the stubs share a
  // signature. Their DWG_OK does not mean that work was done: the counts stay as they were.
  for (auto stub : {dwg_addmline, dwg_addmtext, dwg_addspline, dwg_modappid, dwg_modblock,
                    dwg_moddimstyle, dwg_modendblk, dwg_modlayer, dwg_modltype, dwg_modstyle,
                    dwg_moducs, dwg_modview, dwg_delappid, dwg_delblock, dwg_deldimstyle,
                    dwg_delendblk, dwg_dellayer, dwg_delltype, dwg_delstyle, dwg_delucs,
                    dwg_delview})
    EXPECT_EQ(stub("0", 1, d), DWG_OK);
  EXPECT_EQ(Count(), before);
  EXPECT_EQ(dwg_table(d, DWG_TBL_LAYER)->count, layers);
}

}  // namespace
