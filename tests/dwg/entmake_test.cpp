// Entity making and modification: required groups and the current-value defaults, extrusions,
// block definitions and their BLOCK table records (also empty ones, interrupted ones and ones
// of two drawings), complex entities, modifications that keep the record layout, and a round
// trip through the R12 writer and reader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "dwg_testutil.h"
#include "dwgint.h"
#include "entmake_fixture.h"

namespace {

// Points shared by the tests. They have different Y values, so a check of one coordinate tells
// which point was stored.
const double kP0[3] = {0, 0, 0}, kP1[3] = {1, 2, 0}, kP2[3] = {4, 6, 0};

// Builds a list from code and value pairs, makes the entity and frees the list. The type goes in
// as DWG_RTDXF0 because a plain 0 as a code ends the list. Real values must be written as doubles
// (2.0, not 2), since the argument types are passed on as they stand.
template <typename... A>
int Make(DwgDrawing* d, const char* type, A... groups) {
  DwgResbuf* list = dwg_buildlist(DWG_RTDXF0, type, groups..., 0);
  EXPECT_NE(list, nullptr) << type;
  int r = dwg_entmake(list, d);
  dwg_relrb(list);
  return r;
}

// Like Make, but the list starts with the entity name (-1) that tells dwg_entmod which node to
// change. A null entity is passed on as it is, so the refusal can be tested.
template <typename... A>
int Mod(DwgDrawing* d, DwgEntity* e, const char* type, A... groups) {
  DwgEname n{e, d};
  DwgResbuf* list = dwg_buildlist(-1, &n, DWG_RTDXF0, type, groups..., 0);
  int r = dwg_entmod(list, d);
  dwg_relrb(list);
  return r;
}

// Adds a symbol table record through a list whose group 2 is the name. Records get their index in
// the order of these calls, which the tests below rely on.
template <typename... A>
int Table(DwgDrawing* d, const char* table, const char* name, A... groups) {
  DwgResbuf* list = dwg_buildlist(DWG_RTDXF0, table, 2, name, groups..., 0);
  int r = dwg_tblmesser(list, 1, d);
  dwg_relrb(list);
  return r;
}

int Length(const DwgEntity* e) {
  int n = 0;
  for (; e; e = e->next) ++n;
  return n;
}

// Looks the name up and returns its record, or null for an unknown name. The pointer leads into
// the table, so fetch it again after making further blocks.
DwgBlockRec* BlockRec(DwgDrawing* d, const char* name) {
  int i = dwg_recindex(d, DWG_TBL_BLOCK, name);
  return static_cast<DwgBlockRec*>(dwg_tabrec(dwg_table(d, DWG_TBL_BLOCK), DWG_TBL_BLOCK, i));
}

// Writes the 16-bit value straight into the header bytes, past the checks of dwg_setvar. The tests
// use it for variables that hold a table index, such as CLAYER.
void PutHeader16(DwgDrawing* d, const char* var, int16_t v) {
  dwg_wr16(d->header.data + dwg_findsysvar(var)->offset, v);
}

class DwgEntmake : public dwgtest::NewDrawing {
 protected:
  // The tail of model space only. Entities made inside a block definition go to another list and
  // do not show up here.
  DwgEntity* Last() { return d->entitiesTail; }
};

TEST_F(DwgEntmake, LineNeedsBothPointsAndTakesTheCurrentValues) {
  ASSERT_EQ(Table(d, "LAYER", "WALLS"), DWG_OK);
  ASSERT_EQ(Table(d, "LTYPE", "DASHED"), DWG_OK);
  // Index 1 is the record just added, as the default layer and linetype come first.
  PutHeader16(d, "CLAYER", 1);
  PutHeader16(d, "CELTYPE", 1);
  PutHeader16(d, "CECOLOR", 3);
  // Without group 11 the call must fail and leave no half-made node behind.
  EXPECT_EQ(Make(d, "LINE", 10, kP1), DWG_FAIL);
  EXPECT_EQ(d->entities, nullptr);
  // The type name is accepted in lower case.
  ASSERT_EQ(Make(d, "line", 10, kP1, 11, kP2), DWG_OK);
  DwgEntity* e = d->entities;
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->type, DWG_T_LINE);
  EXPECT_EQ(e->layer, 1);
  EXPECT_EQ(e->ltype, 1);
  EXPECT_EQ(e->color, 3);
  // No common data is allocated as long as every common value is a default.
  EXPECT_EQ(e->common, nullptr);
  auto* l = static_cast<DwgLineData*>(e->data);
  EXPECT_EQ(l->end[1], 6);
  DwgEname last{};
  ASSERT_EQ(dwg_entlast(&last, d), DWG_OK);
  EXPECT_EQ(last.entity, e);
  // Handles come from HANDSEED, which moves on.
  ASSERT_NE(e->handle, nullptr);
  ASSERT_EQ(Make(d, "POINT", 10, kP1), DWG_OK);
  char expected[DWG_HANDLE_TEXT];
  // Changes the copied handle in place to the one that follows it, which the next entity must have
  // received.
  dwg_strncpyz(expected, e->handle, 16);
  dwg_hexhandle(expected, nullptr, nullptr, 0);
  EXPECT_STREQ(Last()->handle, expected);
  // Common groups: names are looked up, unknown names fail.
  ASSERT_EQ(Make(d, "CIRCLE", 10, kP0, 40, 2.0, 8, "walls", 6, "BYBLOCK", 62, 5, 48, 0.5), DWG_OK);
  // Names are found regardless of case, so "walls" gives the index of WALLS.
  EXPECT_EQ(Last()->layer, 1);
  EXPECT_EQ(Last()->ltype, DWG_LT_BYBLOCK);
  EXPECT_EQ(Last()->color, 5);
  ASSERT_NE(Last()->common, nullptr);
  EXPECT_EQ(*Last()->common->ltscale, 0.5);
  // Counted before the failing calls, to show that none of them adds a node.
  int before = Length(d->entities);
  EXPECT_EQ(Make(d, "CIRCLE", 10, kP0, 40, 2.0, 8, "NOSUCH"), DWG_FAIL);
  EXPECT_EQ(Make(d, "CIRCLE", 10, kP0, 40, 2.0, 6, "NOSUCH"), DWG_FAIL);
  EXPECT_EQ(Make(d, "TEXT", 10, kP0, 40, 2.0, 1, "x", 7, "NOSUCH"), DWG_FAIL);
  EXPECT_EQ(Make(d, "INSERT", 10, kP0, 2, "NOSUCH"), DWG_FAIL);
  // The arc has its start angle but no end angle (51).
  EXPECT_EQ(Make(d, "ARC", 10, kP0, 40, 2.0, 50, 0.0), DWG_FAIL);
  EXPECT_EQ(Length(d->entities), before);
  // With a null drawing the call fails. With a drawing, a null list is a valid call that ends an
  // open block definition.
  EXPECT_EQ(dwg_entmake(nullptr, nullptr), DWG_FAIL);
  DwgResbuf* noType = dwg_buildlist(10, kP0, 0);
  EXPECT_EQ(dwg_entmake(noType, d), DWG_FAIL);
  dwg_relrb(noType);
}

TEST_F(DwgEntmake, ThicknessDefaultsAndTextDefaults) {
  DwgResbuf t{};
  t.code = DWG_RTREAL;
  t.value.realValue = 2.5;
  ASSERT_EQ(dwg_setvar("THICKNESS", &t, d, nullptr, nullptr, 0), DWG_OK);
  ASSERT_EQ(Make(d, "LINE", 10, kP0, 11, kP1), DWG_OK);
  // A current thickness other than 0 is stored even when the list has no group 39, which forces
  // the common data to be allocated. A group 39 in the list wins over it.
  ASSERT_NE(Last()->common, nullptr);
  EXPECT_EQ(*Last()->common->thickness, 2.5);
  ASSERT_EQ(Make(d, "LINE", 10, kP0, 11, kP1, 39, 1.0), DWG_OK);
  EXPECT_EQ(*Last()->common->thickness, 1.0);
  ASSERT_EQ(Make(d, "TEXT", 10, kP0, 40, 2.0, 1, "hello", 72, 0x104), DWG_OK);
  auto* text = static_cast<DwgTextData*>(Last()->data);
  EXPECT_EQ(text->widthFactor, 1.0);
  // 0x104 is 260, and its low byte is 4.
  EXPECT_EQ(text->hJustify, 4);  // the low byte
  EXPECT_STREQ(text->text, "hello");
  ASSERT_EQ(Make(d, "INSERT", 10, kP0, 2, "*MODEL_SPACE"), DWG_FAIL);
}

// An extrusion is scaled to length 1 and stored only when it differs from 0,0,1. So 0,0,5 is
// stored as null, 0,3,4 of length 5 becomes 0,0.6,0.8, and 0,0,0 has no direction and fails.
TEST_F(DwgEntmake, Extrusions) {
  const double up5[3] = {0, 0, 5}, zero[3] = {0, 0, 0}, tilted[3] = {0, 3, 4};
  ASSERT_EQ(Make(d, "LINE", 10, kP0, 11, kP1, 210, up5), DWG_OK);
  EXPECT_EQ(static_cast<DwgLineData*>(Last()->data)->extrusion, nullptr);
  EXPECT_EQ(Make(d, "LINE", 10, kP0, 11, kP1, 210, zero), DWG_FAIL);
  ASSERT_EQ(Make(d, "CIRCLE", 10, kP0, 40, 1.0, 210, tilted), DWG_OK);
  const double* e = static_cast<DwgCircleData*>(Last()->data)->extrusion;
  ASSERT_NE(e, nullptr);
  EXPECT_DOUBLE_EQ(e[1], 0.6);
  EXPECT_DOUBLE_EQ(e[2], 0.8);
  // Going back to the default direction removes the stored vector, so e must not be read after
  // this call.
  ASSERT_EQ(Mod(d, Last(), "CIRCLE", 210, up5), DWG_OK);
  EXPECT_EQ(static_cast<DwgCircleData*>(Last()->data)->extrusion, nullptr);
}

TEST_F(DwgEntmake, BlockDefinitionWritesItsTableRecord) {
  ASSERT_EQ(Make(d, "LINE", 10, kP0, 11, kP1), DWG_OK);
  DwgEntity* modelLine = d->entities;
  // From here until the ENDBLK new entities go to the block list, not to model space.
  ASSERT_EQ(Make(d, "BLOCK", 2, "DOOR", 10, kP1, 70, 2, 1, "path"), DWG_OK);
  ASSERT_EQ(Make(d, "LINE", 10, kP0, 11, kP2), DWG_OK);
  ASSERT_EQ(Make(d, "CIRCLE", 10, kP0, 40, 1.0), DWG_OK);
  // Closing a definition has a return value of its own, so a test for DWG_OK alone would take it
  // for a failure.
  EXPECT_EQ(Make(d, "ENDBLK"), DWG_ENDBLK_MADE);
  EXPECT_EQ(Length(d->entities), 1);
  // The four are BLOCK, LINE, CIRCLE and ENDBLK.
  EXPECT_EQ(Length(d->blockEntities), 4);
  DwgBlockRec* rec = BlockRec(d, "door");
  ASSERT_NE(rec, nullptr);
  EXPECT_STREQ(rec->name, "DOOR");
  EXPECT_STREQ(rec->extraText, "path");
  EXPECT_EQ(rec->flags, 2);
  EXPECT_EQ(rec->basePoint[1], 2);
  // The record names the entity after the BLOCK node, not the BLOCK itself.
  ASSERT_EQ(rec->firstEntity.entity, d->blockEntities->next);
  EXPECT_EQ(rec->firstEntity.drawing, d);
  DwgEname next{};
  ASSERT_EQ(dwg_entnext(&rec->firstEntity, &next, d), DWG_OK);
  EXPECT_EQ(next.entity->type, DWG_T_CIRCLE);
  // Cleared first, so the value checked below must come from this call. The walk stops at the
  // ENDBLK instead of running into the next block.
  DwgErrno = 0;
  EXPECT_EQ(dwg_entnext(&next, &next, d), DWG_FAIL);
  EXPECT_EQ(DwgErrno, DWG_E_AT_ENDBLK);
  // Entities of a definition do not move the last entity of model space.
  EXPECT_EQ(d->lastEntity, modelLine);
  // A second definition of the name replaces the record's contents.
  ASSERT_EQ(Make(d, "BLOCK", 2, "DOOR", 10, kP0), DWG_OK);
  ASSERT_EQ(Make(d, "POINT", 10, kP0), DWG_OK);
  EXPECT_EQ(Make(d, "ENDBLK"), DWG_ENDBLK_MADE);
  // The name is reused, so the count stays at 1 while the first entity becomes the new POINT.
  EXPECT_EQ(dwg_table(d, DWG_TBL_BLOCK)->count, 1);
  EXPECT_EQ(BlockRec(d, "DOOR")->firstEntity.entity->type, DWG_T_POINT);
  // Names: empty or of 32 characters are refused.
  EXPECT_EQ(Make(d, "BLOCK", 2, "", 10, kP0), DWG_FAIL);
  // 26 letters and 6 digits are 32 characters, so 31 is the longest name not refused here. A
  // refused BLOCK opens no definition, which is why the ENDBLK after it fails too.
  EXPECT_EQ(Make(d, "BLOCK", 2, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", 10, kP0), DWG_FAIL);
  EXPECT_EQ(Make(d, "ENDBLK"), DWG_FAIL);
}

// An ENDBLK is taken only inside an open definition: never after a null list (which ends the
// definition) or with nothing before it. Model space stays walkable.
TEST_F(DwgEntmake, EndblkOutsideADefinitionIsRefused) {
  EXPECT_EQ(Make(d, "ENDBLK"), DWG_FAIL);
  ASSERT_EQ(Make(d, "BLOCK", 2, "OPEN", 10, kP0), DWG_OK);
  ASSERT_EQ(Make(d, "LINE", 10, kP0, 11, kP1), DWG_OK);
  EXPECT_EQ(dwg_entmake(nullptr, d), DWG_OK);
  EXPECT_EQ(d->blockState, 0);
  ASSERT_EQ(Make(d, "CIRCLE", 10, kP0, 40, 1.0), DWG_OK);
  // The circle is the first entity of model space, so the definition was really left and its line
  // stayed in the block list.
  EXPECT_EQ(d->entities->type, DWG_T_CIRCLE);
  EXPECT_EQ(Make(d, "ENDBLK"), DWG_FAIL);
  ASSERT_EQ(Make(d, "POINT", 10, kP0), DWG_OK);
  EXPECT_EQ(Length(d->entities), 2);
  DwgEname e{}, next{};
  ASSERT_EQ(dwg_entnext(nullptr, &e, d), DWG_OK);
  ASSERT_EQ(dwg_entnext(&e, &next, d), DWG_OK);
  EXPECT_EQ(next.entity->type, DWG_T_POINT);
  // The table record is written by the ENDBLK, so an abandoned definition never gets one.
  EXPECT_EQ(BlockRec(d, "OPEN"), nullptr);
}

// A definition without entities names its ENDBLK, never the first entity of the block before.
TEST_F(DwgEntmake, EmptyDefinitionNamesItsEndblk) {
  // A filled block comes first, so that a first entity remembered from it would be noticed in the
  // empty one.
  ASSERT_EQ(Make(d, "BLOCK", 2, "FULL", 10, kP0), DWG_OK);
  ASSERT_EQ(Make(d, "LINE", 10, kP0, 11, kP1), DWG_OK);
  ASSERT_EQ(Make(d, "ENDBLK"), DWG_ENDBLK_MADE);
  ASSERT_EQ(Make(d, "BLOCK", 2, "EMPTY", 10, kP0), DWG_OK);
  ASSERT_EQ(Make(d, "ENDBLK"), DWG_ENDBLK_MADE);
  DwgBlockRec* rec = BlockRec(d, "EMPTY");
  ASSERT_NE(rec, nullptr);
  ASSERT_NE(rec->firstEntity.entity, nullptr);
  EXPECT_EQ(rec->firstEntity.entity->type, DWG_T_ENDBLK);
  EXPECT_EQ(rec->firstEntity.entity, d->blockEntitiesTail);
}

// Block definitions of two drawings: one drawing's pending record never reaches the other.
TEST_F(DwgEntmake, PendingBlockBelongsToItsDrawing) {
  // Only one definition can be pending in the whole library. The BLOCK made in d replaces the one
  // still open in other, whose ENDBLK is then refused.
  DwgDrawing* other = dwg_newdwg(nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(Make(other, "BLOCK", 2, "THEIRS", 10, kP0), DWG_OK);
  ASSERT_EQ(Make(other, "LINE", 10, kP0, 11, kP1), DWG_OK);
  ASSERT_EQ(Make(d, "BLOCK", 2, "MINE", 10, kP0), DWG_OK);
  EXPECT_EQ(Make(other, "ENDBLK"), DWG_FAIL);  // its pending record was replaced
  ASSERT_EQ(Make(d, "ENDBLK"), DWG_ENDBLK_MADE);
  EXPECT_EQ(BlockRec(d, "THEIRS"), nullptr);
  EXPECT_EQ(BlockRec(other, "MINE"), nullptr);
  EXPECT_EQ(BlockRec(d, "MINE")->firstEntity.drawing, d);
  // A drawing freed with an open definition leaves nothing behind for the next one.
  ASSERT_EQ(Make(other, "BLOCK", 2, "GONE", 10, kP0), DWG_OK);
  ASSERT_EQ(Make(other, "LINE", 10, kP0, 11, kP1), DWG_OK);
  dwg_freefilell(other);
  DwgDrawing* fresh = dwg_newdwg(nullptr);
  // The new drawing may get the address of the freed one, so a pending record left behind could
  // pass for its own. Freeing a drawing must therefore clear it.
  EXPECT_EQ(Make(fresh, "ENDBLK"), DWG_FAIL);
  ASSERT_EQ(Make(fresh, "BLOCK", 2, "NEW", 10, kP0), DWG_OK);
  ASSERT_EQ(Make(fresh, "ENDBLK"), DWG_ENDBLK_MADE);
  EXPECT_EQ(BlockRec(fresh, "NEW")->firstEntity.entity->type, DWG_T_ENDBLK);
  dwg_freefilell(fresh);
}

TEST_F(DwgEntmake, ComplexEntitiesAndInserts) {
  ASSERT_EQ(Make(d, "POLYLINE", 70, 1), DWG_OK);
  DwgEntity* pline = Last();
  // The open flag lets the following vertices belong to this polyline, and the SEQEND clears it.
  EXPECT_EQ(d->polylineOpen, 1);
  for (double x : {0.0, 1.0, 2.0}) {
    const double p[3] = {x, x * x, 0};
    ASSERT_EQ(Make(d, "VERTEX", 10, p, 42, 0.5), DWG_OK);
  }
  ASSERT_EQ(Make(d, "SEQEND"), DWG_OK);
  EXPECT_EQ(d->polylineOpen, 0);
  EXPECT_EQ(static_cast<DwgSeqendData*>(Last()->data)->owner, pline);
  DwgEname last{};
  ASSERT_EQ(dwg_entlast(&last, d), DWG_OK);
  // The last entity is the polyline itself, not one of its vertices or the SEQEND.
  EXPECT_EQ(last.entity, pline);
  EXPECT_EQ(Make(d, "VERTEX", 42, 0.5), DWG_FAIL);

  ASSERT_EQ(Make(d, "BLOCK", 2, "B", 10, kP0), DWG_OK);
  ASSERT_EQ(Make(d, "ENDBLK"), DWG_ENDBLK_MADE);
  ASSERT_EQ(Make(d, "INSERT", 2, "b", 10, kP1), DWG_OK);
  auto* ins = static_cast<DwgInsertData*>(Last()->data);
  // Block B is the first record of its table, hence index 0. Scales and counts missing from the
  // list become 1, not 0.
  EXPECT_EQ(ins->blockIndex, 0);
  EXPECT_EQ(ins->xScale, 1.0);
  EXPECT_EQ(ins->zScale, 1.0);
  EXPECT_EQ(ins->rowCount, 1);
  EXPECT_EQ(ins->columnCount, 1);
  EXPECT_EQ(d->lastComplex, Last());
}

// Unlike a text style or the block of an INSERT, an unknown dimension style or block does not make
// the call fail: the style index becomes -1. Without a group 3 it is 0.
TEST_F(DwgEntmake, DimensionsNameTheirStyle) {
  ASSERT_EQ(Table(d, "DIMSTYLE", "FIRST"), DWG_OK);
  ASSERT_EQ(Table(d, "DIMSTYLE", "SECOND"), DWG_OK);
  ASSERT_EQ(Make(d, "DIMENSION", 3, "second", 10, kP1, 70, 1), DWG_OK);
  EXPECT_EQ(static_cast<DwgDimensionData*>(Last()->data)->styleIndex, 1);
  ASSERT_EQ(Make(d, "DIMENSION", 3, "NOSUCH", 2, "NOSUCH"), DWG_OK);
  EXPECT_EQ(static_cast<DwgDimensionData*>(Last()->data)->styleIndex, -1);
  ASSERT_EQ(Make(d, "DIMENSION", 10, kP1), DWG_OK);
  EXPECT_EQ(static_cast<DwgDimensionData*>(Last()->data)->styleIndex, 0);
}

TEST_F(DwgEntmake, ModifyChangesOnlyTheGroupsGiven) {
  ASSERT_EQ(Make(d, "CIRCLE", 10, kP1, 40, 1.0), DWG_OK);
  DwgEntity* c = Last();
  // A copy of the text, so the comparison below would also notice a handle rewritten in place.
  std::string handle = c->handle;
  // Set by hand to see that a modification keeps it. The handle does not change, so the index
  // stays valid.
  d->handleIndexValid = 1;
  ASSERT_EQ(Mod(d, c, "CIRCLE", 40, 3.0), DWG_OK);
  auto* data = static_cast<DwgCircleData*>(c->data);
  EXPECT_EQ(data->radius, 3.0);
  EXPECT_EQ(data->center[1], 2.0);
  EXPECT_EQ(c->handle, handle);
  EXPECT_EQ(d->handleIndexValid, 1);
  EXPECT_EQ(Length(d->entities), 1);
  // Another type's layout is never written into the node.
  EXPECT_EQ(Mod(d, c, "TEXT", 1, "overflow", 10, kP2, 40, 9.0), DWG_FAIL);
  EXPECT_EQ(data->radius, 3.0);
  EXPECT_EQ(Mod(d, nullptr, "CIRCLE", 40, 1.0), DWG_FAIL);
  DwgResbuf* noName = dwg_buildlist(DWG_RTDXF0, "CIRCLE", 40, 1.0, 0);
  EXPECT_EQ(dwg_entmod(noName, d), DWG_FAIL);
  dwg_relrb(noName);
  // An entity name of another drawing is refused.
  DwgDrawing* other = dwg_newdwg(nullptr);
  // The name pairs the circle with its own drawing, while the call below passes the other one. The
  // mismatch must be refused.
  DwgEname foreign{c, d};
  DwgResbuf* l = dwg_buildlist(-1, &foreign, DWG_RTDXF0, "CIRCLE", 40, 5.0, 0);
  EXPECT_EQ(dwg_entmod(l, other), DWG_FAIL);
  dwg_relrb(l);
  dwg_freefilell(other);
  EXPECT_EQ(data->radius, 3.0);
}

// A modify of a BLOCK entity leaves the pending record of an open definition alone.
TEST_F(DwgEntmake, ModifyOfABlockKeepsThePendingDefinition) {
  ASSERT_EQ(Make(d, "BLOCK", 2, "KEEP", 10, kP0), DWG_OK);
  // Taken now, because the BLOCK node is the tail only until the next entity is made.
  DwgEntity* block = d->blockEntitiesTail;
  ASSERT_EQ(Make(d, "LINE", 10, kP0, 11, kP1), DWG_OK);
  ASSERT_EQ(Mod(d, block, "BLOCK", 2, "RENAMED", 70, 4), DWG_OK);
  EXPECT_STREQ(static_cast<DwgBlockData*>(block->data)->name, "RENAMED");
  ASSERT_EQ(Make(d, "ENDBLK"), DWG_ENDBLK_MADE);
  DwgBlockRec* rec = BlockRec(d, "KEEP");
  ASSERT_NE(rec, nullptr);
  // The record keeps the name and flags given when the block was made, not the 4 set later by the
  // modification.
  EXPECT_EQ(rec->flags, 0);
  EXPECT_EQ(BlockRec(d, "RENAMED"), nullptr);
}

// A type without a handler still makes a node, marked invalid. It keeps common groups such as the
// colour but has no data.
TEST_F(DwgEntmake, TypesWithoutHandlerAndR10Linetypes) {
  ASSERT_EQ(Make(d, "ELLIPSE", 10, kP0, 62, 4), DWG_OK);
  EXPECT_EQ(Last()->type, DWG_T_INVALID);
  EXPECT_EQ(Last()->color, 4);
  EXPECT_EQ(Last()->data, nullptr);
  ASSERT_EQ(Make(d, "NOSUCHTYPE"), DWG_OK);
  d->version = DWG_V_R10;
  // In an R10 drawing CELTYPE 256 stands for by layer and 255 for by block, so both are translated
  // and not stored as table indices.
  PutHeader16(d, "CELTYPE", 256);
  ASSERT_EQ(Make(d, "POINT", 10, kP0), DWG_OK);
  EXPECT_EQ(Last()->ltype, DWG_LT_BYLAYER);
  PutHeader16(d, "CELTYPE", 255);
  ASSERT_EQ(Make(d, "POINT", 10, kP0), DWG_OK);
  EXPECT_EQ(Last()->ltype, DWG_LT_BYBLOCK);
  EXPECT_EQ(dwg_entupd(), DWG_OK);
}

// ---- Round trip through the R12 writer -------------------------------------------------------

// A list as text, without entity names (they differ between drawings).
std::string Show(const DwgResbuf* l) {
  std::ostringstream out;
  // Twelve digits hide rounding noise in the last places while real differences still show.
  out.precision(12);
  for (; l; l = l->next) {
    int type = dwg_rbtype(l->code);
    if (type == DWG_RTENAME) continue;
    out << l->code << '=';
    if (type == DWG_RTSTR) out << (l->value.text ? l->value.text : "");
    else if (type == DWG_RT3DPOINT) out << l->value.point[0] << ',' << l->value.point[1] << ',' << l->value.point[2];
    else if (type == DWG_RTREAL) out << l->value.realValue;
    else if (type == DWG_RTSHORT) out << l->value.shortValue;
    else if (type == DWG_RTLONG) out << l->value.longValue;
    out << ' ';
  }
  return out.str();
}

// One text per model space entity, so two drawings can be compared as vectors. An entity without a
// list still takes a place, which keeps the positions aligned.
std::vector<std::string> Lists(DwgDrawing* d) {
  std::vector<std::string> out;
  for (DwgEntity* e = d->entities; e; e = e->next) {
    DwgEname n{e, d};
    DwgResbuf* l = dwg_entgetx(&n, nullptr);
    std::string s = l ? Show(l) : "<none>";
    // An INSERT's single row and column are written as absent and read back as 0.
    size_t at = s.find(" 70=1 71=1 ");
    // The text replaced is 11 characters long, blanks included. It is changed before and after
    // saving alike, and a list that already shows 0 stays as it is.
    if (e->type == DWG_T_INSERT && at != std::string::npos) s.replace(at, 11, " 70=0 71=0 ");
    out.push_back(s);
    dwg_relrb(l);
  }
  return out;
}

TEST(DwgEntmakeRoundTrip, SavedAndReopenedDrawingHasTheSameLists) {
  dwgtest::ScratchDir dir;
  DwgDrawing* d = dwg_newdwg(nullptr);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(Table(d, "LAYER", "PARTS", 62, 3, 6, "CONTINUOUS"), DWG_OK);
  ASSERT_EQ(Make(d, "BLOCK", 2, "BOLT", 10, kP0), DWG_OK);
  ASSERT_EQ(Make(d, "CIRCLE", 10, kP0, 40, 0.5, 8, "PARTS"), DWG_OK);
  ASSERT_EQ(Make(d, "ENDBLK"), DWG_ENDBLK_MADE);
  // An empty block with a base point other than the origin, so the check of its Y value 2 at the
  // end proves that the point was saved.
  ASSERT_EQ(Make(d, "BLOCK", 2, "EMPTY", 10, kP1), DWG_OK);
  ASSERT_EQ(Make(d, "ENDBLK"), DWG_ENDBLK_MADE);
  ASSERT_EQ(Make(d, "INSERT", 2, "BOLT", 10, kP2, 41, 2.0, 50, 0.5), DWG_OK);
  ASSERT_EQ(Make(d, "INSERT", 2, "EMPTY", 10, kP0), DWG_OK);
  ASSERT_EQ(Make(d, "LINE", 10, kP0, 11, kP1, 62, 1), DWG_OK);
  ASSERT_EQ(Make(d, "ARC", 10, kP1, 40, 2.0, 50, 0.25, 51, 2.5), DWG_OK);
  ASSERT_EQ(Make(d, "TEXT", 10, kP1, 40, 0.2, 1, "label", 8, "PARTS"), DWG_OK);
  ASSERT_EQ(Make(d, "POLYLINE", 66, 1, 70, 1), DWG_OK);
  ASSERT_EQ(Make(d, "VERTEX", 10, kP0), DWG_OK);
  ASSERT_EQ(Make(d, "VERTEX", 10, kP1, 42, 1.0), DWG_OK);
  ASSERT_EQ(Make(d, "SEQEND"), DWG_OK);
  // Taken before saving, so the reopened drawing is compared with the entities as they were made.
  std::vector<std::string> before = Lists(d);
  std::string path = dir.File("made.dwg");
  ASSERT_EQ(dwg_savedwg(path.c_str(), d, 12), DWG_OK);
  DwgDrawing* back = dwg_opendwg(path.c_str(), nullptr);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Lists(back), before);
  DwgBlockRec* rec = BlockRec(back, "BOLT");
  ASSERT_NE(rec, nullptr);
  ASSERT_NE(rec->firstEntity.entity, nullptr);
  // The mask removes the top bit of the type byte, so a flag stored there does not disturb the
  // comparison.
  EXPECT_EQ(rec->firstEntity.entity->type & 0x7F, DWG_T_CIRCLE);
  rec = BlockRec(back, "EMPTY");
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->basePoint[1], 2);
  dwg_freefilell(back);
  dwg_freefilell(d);
}

}  // namespace
