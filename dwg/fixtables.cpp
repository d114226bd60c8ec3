// Table fix-up after loading: no unused records at the end of a table, no absent text in a
// record (an empty text instead), and a font for every text style.
//
// It runs on every drawing that has been read, whatever its format, and on new drawings once
// their default tables exist. Its callers do not use its result.
#include <cstdlib>
#include <cstring>

#include "dwgint.h"
#include "font.h"

namespace {

// The owned text fields that every record of a table must hold (the name always).
struct TextFields {
  int count;
  size_t offsets[5];
};

#define DWG_TXT(T, f) offsetof(T, f)

constexpr TextFields kTexts[DWG_TBL_COUNT] = {
    {0, {}},                                                                 // BLOCK
    {0, {}},                                                                 // LAYER
    {2, {DWG_TXT(DwgStyleRec, fontFile), DWG_TXT(DwgStyleRec, bigFontFile)}},  // STYLE
    {1, {DWG_TXT(DwgLtypeRec, description)}},                                // LTYPE
    {0, {}}, {0, {}}, {0, {}}, {0, {}},                                      // VIEW .. APPID
    {5,
     {DWG_TXT(DwgDimstyleRec, dimpost), DWG_TXT(DwgDimstyleRec, dimapost),
      DWG_TXT(DwgDimstyleRec, dimblk), DWG_TXT(DwgDimstyleRec, dimblk1),
      DWG_TXT(DwgDimstyleRec, dimblk2)}},                                     // DIMSTYLE
    {0, {}},                                                                 // VX
};

const char kFallbackFont[] = "CVAD.FNT";

bool InUse(const void* rec) {
  const auto* head = static_cast<const DwgRecHead*>(rec);
  return head->flags < 128 && head->name && head->name[0];
}

bool MakePresent(char** slot) { return *slot || dwg_setstr(slot, "", 0) == 0; }

// Frees the unused records at the end of a table and shrinks it; false on no memory.
bool Trim(DwgDrawing* d, int t) {
  DwgTable& table = d->tables[t];
  int last = table.count - 1;
  while (last >= 0 && !InUse(dwg_tabrec(&table, t, last))) --last;
  for (int i = last + 1; i < table.count; ++i) dwg_freetabrec(d->tables, t, i);
  if (last < 0) {
    std::free(table.records);
    table = DwgTable{0, nullptr};
    return true;
  }
  if (last + 1 == table.count) return true;
  void* shrunk = std::realloc(table.records, static_cast<size_t>(last + 1) * dwg_tabrecsize(t));
  if (!shrunk) {
    table.count = static_cast<int16_t>(last + 1);  // the freed records are gone either way
    return false;
  }
  table = DwgTable{static_cast<int16_t>(last + 1), shrunk};
  return true;
}

bool FillTexts(DwgDrawing* d, int t) {
  DwgTable& table = d->tables[t];
  for (int i = 0; i < table.count; ++i) {
    char* rec = static_cast<char*>(dwg_tabrec(&table, t, i));
    if (!MakePresent(&reinterpret_cast<DwgRecHead*>(rec)->name)) return false;
    for (int k = 0; k < kTexts[t].count; ++k)
      if (!MakePresent(reinterpret_cast<char**>(rec + kTexts[t].offsets[k]))) return false;
  }
  return true;
}

void LoadFonts(DwgDrawing* d) {
  DwgTable& styles = d->tables[DWG_TBL_STYLE];
  auto rec = [&](int i) { return static_cast<DwgStyleRec*>(dwg_tabrec(&styles, DWG_TBL_STYLE, i)); };
  bool missing = false;
  for (int i = 0; i < styles.count; ++i) {
    if (!rec(i)->font && rec(i)->fontFile && rec(i)->fontFile[0])
      dwg_readfont(rec(i)->fontFile, nullptr, 0, d);
    missing = missing || !rec(i)->font;
  }
  if (!missing || dwg_readfont(kFallbackFont, nullptr, 0, d) != 0) return;
  DwgFont* fallback = d->fonts;
  while (fallback && dwg_stricmp(fallback->name, "CVAD") != 0) fallback = fallback->next;
  for (int i = 0; fallback && i < styles.count; ++i)
    if (!rec(i)->font) rec(i)->font = fallback;
}

}  // namespace

// Trims every table, makes its texts present and loads the styles' fonts. Returns 0, -1 (no
// drawing or no tables) or -2 (no memory; the tables done so far stay fixed).
DWG_EXPORT int dwg_fixtables(DwgDrawing* drawing) {
  if (!drawing || !drawing->tables) return -1;
  for (int t = 0; t < DWG_TBL_COUNT; ++t) {
    DwgTable& table = drawing->tables[t];
    if (!table.records || table.count < 1) continue;
    if (!Trim(drawing, t) || !FillTexts(drawing, t)) return -2;
    if (t == DWG_TBL_STYLE) LoadFonts(drawing);
  }
  return 0;
}
