// Table fix-up: trailing unused records are trimmed, absent texts made empty, and styles
// without a loadable font stay usable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "dwgint.h"

namespace {

struct Tables {
  DwgDrawing* d = dwg_newdwg(nullptr);
  ~Tables() { dwg_freefilell(d); }
  template <typename T>
  T* Make(int table, int count) {
    DwgTable& t = d->tables[table];
    for (int i = 0; i < t.count; ++i) dwg_freetabrec(d->tables, table, i);
    std::free(t.records);
    t.records = std::calloc(static_cast<size_t>(count), sizeof(T));
    t.count = static_cast<int16_t>(count);
    return static_cast<T*>(t.records);
  }
};

TEST(DwgFixtables, TrimsTrailingUnusedRecordsAndFillsTexts) {
  Tables f;
  ASSERT_NE(f.d, nullptr);
  auto* layers = f.Make<DwgLayerRec>(DWG_TBL_LAYER, 5);
  layers[0].name = strdup("0");
  layers[1].flags = 0x80;  // erased, nameless, in the middle: kept with an empty name
  layers[2].name = strdup("WALLS");
  auto* views = f.Make<DwgViewRec>(DWG_TBL_VIEW, 2);
  views[0].flags = 0x80;
  views[0].name = strdup("OLD");
  auto* dims = f.Make<DwgDimstyleRec>(DWG_TBL_DIMSTYLE, 1);
  dims[0].name = strdup("STANDARD");
  ASSERT_EQ(dwg_fixtables(f.d), 0);
  EXPECT_EQ(f.d->tables[DWG_TBL_LAYER].count, 3);
  layers = static_cast<DwgLayerRec*>(f.d->tables[DWG_TBL_LAYER].records);
  EXPECT_STREQ(layers[1].name, "");
  EXPECT_STREQ(layers[2].name, "WALLS");
  EXPECT_EQ(f.d->tables[DWG_TBL_VIEW].count, 0);
  EXPECT_EQ(f.d->tables[DWG_TBL_VIEW].records, nullptr);
  dims = static_cast<DwgDimstyleRec*>(f.d->tables[DWG_TBL_DIMSTYLE].records);
  for (char* text : {dims->dimpost, dims->dimapost, dims->dimblk, dims->dimblk1, dims->dimblk2})
    EXPECT_STREQ(text, "");
  EXPECT_EQ(dwg_fixtables(nullptr), -1);
}

TEST(DwgFixtables, StylesWithoutAFontFileGetTheFallbackWhenItIsFound) {
  Tables f;
  auto* styles = f.Make<DwgStyleRec>(DWG_TBL_STYLE, 2);
  styles[0].name = strdup("EMPTY");
  styles[1].name = strdup("MISSING");
  styles[1].fontFile = strdup("no_such_font_anywhere");
  ASSERT_EQ(dwg_fixtables(f.d), 0);
  styles = static_cast<DwgStyleRec*>(f.d->tables[DWG_TBL_STYLE].records);
  EXPECT_STREQ(styles[0].fontFile, "");
  EXPECT_STREQ(styles[0].bigFontFile, "");
  // Both share whatever stands in for them: the fallback font, or none when it is absent.
  EXPECT_EQ(styles[0].font, styles[1].font);
  if (styles[0].font) {
    EXPECT_EQ(dwg_stricmp(styles[0].font->name, "CVAD"), 0);
  }
}

}  // namespace
