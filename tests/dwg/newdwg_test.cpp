// New drawings: the default tables and header, and saving one without entities.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "dwg_testutil.h"
#include "dwgint.h"

namespace {

// Checks what dwg_newdwg puts into a fresh drawing, then saves one and opens it again to see that
// the defaults survive the file. Var serves both tests: it reads a text variable through
// dwg_getvar, copies the text and frees the one it was handed. It returns "?" on failure or for a
// variable that is not text, so that an empty value, which is right for DWGNAME here, stays
// distinct from an error.
std::string Var(DwgDrawing* d, const char* name) {
  DwgResbuf rb{};
  if (dwg_getvar(name, &rb, d, nullptr, nullptr) != DWG_OK || rb.code != DWG_RTSTR) return "?";
  std::string s = rb.value.text ? rb.value.text : "";
  std::free(rb.value.text);
  return s;
}

TEST(DwgNewdwg, DefaultTablesAndHeader) {
  DwgDrawing* d = dwg_newdwg(nullptr);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->fileName, "");
  // Start and end are equal, which is how a drawing without entities is stated.
  EXPECT_EQ(d->entitiesStart, 2839);
  EXPECT_EQ(d->entitiesEnd, 2839);
  EXPECT_EQ(d->entities, nullptr);
  // Indexed by table number, so the order must follow the DWG_TBL_ constants.
  const int counts[DWG_TBL_COUNT] = {0, 1, 1, 1, 0, 0, 1, 1, 0, 0};
  for (int t = 0; t < DWG_TBL_COUNT; ++t) EXPECT_EQ(d->tables[t].count, counts[t]) << t;
  auto* layer = static_cast<DwgLayerRec*>(d->tables[DWG_TBL_LAYER].records);
  EXPECT_STREQ(layer->name, "0");
  EXPECT_EQ(layer->color, 7);
  EXPECT_EQ(layer->flags, 64);
  auto* style = static_cast<DwgStyleRec*>(d->tables[DWG_TBL_STYLE].records);
  EXPECT_STREQ(style->fontFile, "txt");
  EXPECT_STREQ(style->bigFontFile, "");
  EXPECT_EQ(style->widthFactor, 1.0);
  EXPECT_EQ(style->lastHeight, 0.2);
  auto* lt = static_cast<DwgLtypeRec*>(d->tables[DWG_TBL_LTYPE].records);
  EXPECT_STREQ(lt->description, "Solid line");
  EXPECT_EQ(lt->alignment, 'A');
  auto* vp = static_cast<DwgVportRec*>(d->tables[DWG_TBL_VPORT].records);
  EXPECT_STREQ(vp->name, "*ACTIVE");
  EXPECT_EQ(vp->center[0], 6.24334);
  EXPECT_EQ(vp->aspect, 1.38741);
  EXPECT_EQ(vp->circleZoom, 100);
  EXPECT_EQ(vp->snapSpacing[1], 1.0);
  EXPECT_EQ(vp->direction[2], 1.0);
  EXPECT_STREQ(static_cast<DwgAppidRec*>(d->tables[DWG_TBL_APPID].records)->name, "ACAD");
  EXPECT_EQ(Var(d, "CLAYER"), "0");
  EXPECT_EQ(Var(d, "TEXTSTYLE"), "STANDARD");
  EXPECT_EQ(Var(d, "DIMTXSTY"), "STANDARD");
  EXPECT_EQ(Var(d, "CELTYPE"), "BYLAYER");
  EXPECT_EQ(Var(d, "DWGNAME"), "");
  EXPECT_EQ(Var(d, "DWGPREFIX"), "");
  dwg_freefilell(d);
  d = dwg_newdwg("named.dwg");
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->fileName, "named.dwg");
  dwg_freefilell(d);
}

TEST(DwgNewdwg, AnEmptyDrawingSavesAndReadsBack) {
  DwgDrawing* d = dwg_newdwg(nullptr);
  ASSERT_NE(d, nullptr);
  dwgtest::ScratchDir dir;
  std::string path = dir.File("new.dwg");
  ASSERT_EQ(dwg_savedwg(path.c_str(), d, 12), DWG_OK);
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> f((std::istreambuf_iterator<char>(in)), {});
  // Ends the test before the fixed offsets below are read from a file too short to hold them.
  ASSERT_GT(f.size(), 1743u);
  // The words at 20 and 24 are the start and end of the entities. Both are 1743, just past the 16
  // bytes from 1727 that hold the opening sentinel.
  EXPECT_EQ(dwg_rd32(f.data() + 20), 1743);
  EXPECT_EQ(dwg_rd32(f.data() + 24), 1743);
  EXPECT_EQ(f[1727], 0xc4);  // the entity section's opening sentinel
  DwgDrawing* back = dwg_opendwg(path.c_str(), nullptr);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->version, DWG_V_R12);
  EXPECT_EQ(back->tables[DWG_TBL_LAYER].count, 1);
  // CLAYER must again give a name, so the saved layer reference has to match the table that was
  // read back.
  EXPECT_EQ(Var(back, "CLAYER"), "0");
  EXPECT_EQ(Var(back, "CELTYPE"), "BYLAYER");
  auto* vp = static_cast<DwgVportRec*>(back->tables[DWG_TBL_VPORT].records);
  EXPECT_EQ(vp->aspect, 1.38741);
  dwg_freefilell(back);
  dwg_freefilell(d);
}

}  // namespace
