// New drawings: an empty drawing with the default tables (one layer, text style, linetype, the
// active viewport and one registered application) and a header of default system variables,
// ready to be filled through the entity and table functions and saved.
#include <cstdlib>
#include <cstring>

#include "dwgint.h"

namespace {

// The cast needs a record type that begins with DwgRecHead. False means the name could not be
// stored; the flags are set either way.
bool Name(void* rec, const char* name) {
  auto* head = static_cast<DwgRecHead*>(rec);
  head->flags = 64;
  return dwg_setstr(&head->name, name, 32767) == 0;
}

// Allocates one zeroed record in table `t`; null on no memory.
void* OneRecord(DwgTable* tables, int t) {
  tables[t].records = std::calloc(1, dwg_tabrecsize(t));
  // The count rises only once the record exists, so a table whose allocation failed stays empty
  // for the cleanup in dwg_newtabs.
  if (tables[t].records) tables[t].count = 1;
  return tables[t].records;
}

bool MakeLayer(DwgTable* tables) {
  auto* r = static_cast<DwgLayerRec*>(OneRecord(tables, DWG_TBL_LAYER));
  if (!r) return false;
  r->color = 7;
  // Zero is the index of the one linetype record that MakeLtype adds.
  r->ltype = 0;
  return Name(r, "0");
}

bool MakeStyle(DwgTable* tables) {
  auto* r = static_cast<DwgStyleRec*>(OneRecord(tables, DWG_TBL_STYLE));
  if (!r) return false;
  r->widthFactor = 1.0;
  r->lastHeight = 0.2;
  return Name(r, "STANDARD") && dwg_setstr(&r->fontFile, "txt", 32767) == 0 &&
         dwg_setstr(&r->bigFontFile, "", 0) == 0;
}

bool MakeLtype(DwgTable* tables) {
  auto* r = static_cast<DwgLtypeRec*>(OneRecord(tables, DWG_TBL_LTYPE));
  if (!r) return false;
  r->alignment = 'A';
  return Name(r, "CONTINUOUS") && dwg_setstr(&r->description, "Solid line", 32767) == 0;
}

bool MakeVport(DwgTable* tables) {
  auto* r = static_cast<DwgVportRec*>(OneRecord(tables, DWG_TBL_VPORT));
  if (!r) return false;
  // The lower left corner stays at the zeros from calloc, so the viewport spans 0 to 1 both ways.
  r->upperRight[0] = r->upperRight[1] = 1.0;
  r->direction[2] = 1.0;
  r->height = 9.0;
  // Half the view's width: 9.0 high times aspect 1.38741 is about 12.48669 wide, half of that
  // 6.24334. With 4.5 as half the height, the view's lower left corner falls at about 0,0.
  r->center[0] = 6.24334;
  r->center[1] = 4.5;
  r->aspect = 1.38741;
  r->lensLength = 50.0;
  r->circleZoom = 100;
  r->fastZoom = 1;
  r->ucsIcon = 1;
  r->snapSpacing[0] = r->snapSpacing[1] = 1.0;
  return Name(r, "*ACTIVE");
}

bool MakeAppid(DwgTable* tables) {
  void* r = OneRecord(tables, DWG_TBL_APPID);
  return r && Name(r, "ACAD");
}

}  // namespace

// Tables without a maker here keep a zero count and null records. The first maker to fail ends the
// chain, and the result is null.
DWG_EXPORT DwgTable* dwg_newtabs(void) {
  auto* tables = static_cast<DwgTable*>(std::calloc(DWG_TBL_COUNT, sizeof(DwgTable)));
  if (!tables) return nullptr;
  if (MakeLayer(tables) && MakeStyle(tables) && MakeLtype(tables) && MakeVport(tables) &&
      MakeAppid(tables))
    return tables;
  dwg_freetabdata(tables);
  return nullptr;
}

DWG_EXPORT DwgDrawing* dwg_newdwg(const char* fileName) {
  auto* d = static_cast<DwgDrawing*>(std::calloc(1, sizeof(DwgDrawing)));
  if (!d) return nullptr;
  bool ok = dwg_setstr(&d->fileName, fileName ? fileName : "", 32767) == 0;
  d->version = DWG_V_R13;
  d->tableCursor = static_cast<int16_t*>(std::calloc(DWG_TBL_COUNT, sizeof(int16_t)));
  // A failed name or cursor allocation also leaves the tables null, so the one test below covers
  // all three.
  d->tables = ok && d->tableCursor ? dwg_newtabs() : nullptr;
  if (d->tables) {
    dwg_fixtables(d);
    int size = dwg_makesvbuf(0, &d->header, d->tables);
    if (size >= 1) {
      // Equal start and end addresses make the entity section empty.
      d->entitiesStart = d->entitiesEnd = size + 16;
      return d;
    }
  }
  dwg_freefilell(d);
  return nullptr;
}
