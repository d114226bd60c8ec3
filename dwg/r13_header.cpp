// R13 header variables and the settings of the active viewport.
//
// The header-variables section is a bit stream whose opening fields are not decoded: the first
// variable read is found by trial, a start being accepted when the values read from it pass the
// range checks of the system-variable table. Every value is stored with dwg_setvar into the
// drawing's header buffer; table references become record names.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "r13.h"

namespace {

// One divided by the 86,400,000 milliseconds of a day.
constexpr double kMillisecond = 1.1574074074074074e-8;  // of a day

// Stream forms of the header variables.
enum Form : char {
  kBit = 'b',       // raw bit, stored as 0 or 1
  kChar = 'c',      // raw char, stored as a short
  kShort = 's',     // bit short
  kDouble = 'd',    // bit double
  kPoint3 = '3',    // three bit doubles
  kPoint2 = '2',    // two raw doubles
  kText = 't',      // text of at most 80 characters
  kDate = 'j',      // two bit longs: days and milliseconds
  kColor = 'k',     // bit short stored as decimal text
  kHandle = 'h',    // handle stored as its text
  kLayer = 'L',     // coded handles naming records of a table
  kStyle = 'S',
  kLtype = 'T',
  kDimstyle = 'D',
  kUcs = 'U',
  kDrop = 'x',      // coded handle read and dropped
};

// One variable: form, name (null: read and dropped), checked during the trial.
struct HeaderVar {
  // A row with a null name still has its bits consumed, which keeps the rows after it aligned.
  Form form;
  const char* name;
  bool checked;
};

// Bits are not checked in the trial: a bit is 0 or 1 from any start, so it says nothing about
// whether the start is right.
#define BITS8(a, b, c, d, e, f, g, h) \
  {kBit, a, false}, {kBit, b, false}, {kBit, c, false}, {kBit, d, false}, {kBit, e, false}, \
  {kBit, f, false}, {kBit, g, false}, {kBit, h, false}
// The ten variables that exist once per space. P must be a string literal, because it is joined to
// each name at compile time: "P_" gives "P_INSBASE".
#define SPACE(P)                                                                     \
  {kPoint3, P "INSBASE", false}, {kPoint3, P "EXTMIN", false}, {kPoint3, P "EXTMAX", false}, \
  {kPoint2, P "LIMMIN", false}, {kPoint2, P "LIMMAX", false}, {kDouble, P "ELEVATION", false}, \
  {kPoint3, P "UCSORG", false}, {kPoint3, P "UCSXDIR", false}, {kPoint3, P "UCSYDIR", false}, \
  {kUcs, P "UCSNAME", false}

// The rows stand in stream order, so one may not be moved, added or removed without shifting
// everything read after it. A change before the end of the trial also has to be carried into
// kTrialRows.
constexpr HeaderVar kHeaderVars[] = {
    BITS8("DIMASO", "DIMSHO", nullptr, "PLINEGEN", "ORTHOMODE", "REGENMODE", "FILLMODE", "QTEXTMODE"),
    BITS8("PSLTSCALE", "LIMCHECK", "BLIPMODE", nullptr, "SKPOLY", "ANGDIR", "SPLFRAME", "ATTREQ"),
    BITS8("ATTDIA", "MIRRTEXT", "WORLDVIEW", nullptr, "TILEMODE", nullptr, "VISRETAIN", "DELOBJ"),
    {kBit, "DISPSILH", false}, {kBit, "PELLIPSE", false},
    {kShort, "SAVEIMAGES", true}, {kShort, "DRAGMODE", true}, {kShort, "TREEDEPTH", true},
    {kShort, "LUNITS", true}, {kShort, "LUPREC", true}, {kShort, "AUNITS", true},
    {kShort, "AUPREC", true}, {kShort, "OSMODE", true}, {kShort, "ATTMODE", true},
    {kShort, "COORDS", true}, {kShort, "PDMODE", true}, {kShort, "PICKSTYLE", true},
    {kShort, "USERI1", true}, {kShort, "USERI2", true}, {kShort, "USERI3", true},
    {kShort, "USERI4", true}, {kShort, "USERI5", true}, {kShort, "SPLINESEGS", true},
    {kShort, "SURFU", true}, {kShort, "SURFV", true}, {kShort, "SURFTYPE", true},
    {kShort, "SURFTAB1", true}, {kShort, "SURFTAB2", true}, {kShort, "SPLINETYPE", true},
    {kShort, "SHADEDGE", true}, {kShort, "SHADEDIF", true}, {kShort, "UNITMODE", true},
    {kShort, "MAXACTVP", true}, {kShort, "ISOLINES", true}, {kShort, "CMLJUST", true},
    {kShort, "TEXTQLTY", true},
    {kDouble, "LTSCALE", true}, {kDouble, "TEXTSIZE", true}, {kDouble, "TRACEWID", true},
    {kDouble, "SKETCHINC", true}, {kDouble, "FILLETRAD", true}, {kDouble, "THICKNESS", true},
    {kDouble, "ANGBASE", true}, {kDouble, "PDSIZE", true}, {kDouble, "PLINEWID", true},
    {kDouble, "USERR1", true}, {kDouble, "USERR2", true}, {kDouble, "USERR3", true},
    {kDouble, "USERR4", true}, {kDouble, "USERR5", true}, {kDouble, "CHAMFERA", true},
    {kDouble, "CHAMFERB", true}, {kDouble, "CHAMFERC", true}, {kDouble, "CHAMFERD", true},
    {kDouble, "FACETRES", true}, {kDouble, "CMLSCALE", true}, {kDouble, "CELTSCALE", true},
    {kText, "MENUNAME", true}, {kDate, "TDCREATE", true}, {kDate, "TDUPDATE", true},
    // The trial ends here; what follows is stored without regard to the outcome.
    {kDate, "TDINDWG", false}, {kDate, "TDUSRTIMER", false}, {kColor, "CECOLOR", false},
    {kHandle, "HANDSEED", false}, {kLayer, "CLAYER", false}, {kStyle, "TEXTSTYLE", false},
    {kLtype, "CELTYPE", false}, {kDimstyle, "DIMSTYLE", false}, {kDrop, nullptr, false},
    SPACE("P_"), SPACE(""),
    BITS8("DIMTOL", "DIMLIM", "DIMTIH", "DIMTOH", "DIMSE1", "DIMSE2", "DIMALT", "DIMTOFL"),
    {kBit, "DIMSAH", false}, {kBit, "DIMTIX", false}, {kBit, "DIMSOXD", false},
    {kChar, "DIMALTD", false}, {kChar, "DIMZIN", false}, {kBit, "DIMSD1", false},
    {kBit, "DIMSD2", false}, {kChar, "DIMTOLJ", false}, {kChar, "DIMJUST", false},
    {kChar, "DIMFIT", false}, {kBit, "DIMUPT", false}, {kChar, "DIMTZIN", false},
    {kChar, "DIMALTZ", false}, {kChar, "DIMALTTZ", false}, {kChar, "DIMTAD", false},
    {kShort, "DIMUNIT", false}, {kShort, "DIMAUNIT", false}, {kShort, "DIMDEC", false},
    {kShort, "DIMTDEC", false}, {kShort, "DIMALTU", false}, {kShort, "DIMALTTD", false},
    {kStyle, "DIMTXSTY", false},
    {kDouble, "DIMSCALE", false}, {kDouble, "DIMASZ", false}, {kDouble, "DIMEXO", false},
    {kDouble, "DIMDLI", false}, {kDouble, "DIMEXE", false}, {kDouble, "DIMRND", false},
    {kDouble, "DIMDLE", false}, {kDouble, "DIMTP", false}, {kDouble, "DIMTM", false},
    {kDouble, "DIMTXT", false}, {kDouble, "DIMCEN", false}, {kDouble, "DIMTSZ", false},
    {kDouble, "DIMALTF", false}, {kDouble, "DIMLFAC", false}, {kDouble, "DIMTVP", false},
    {kDouble, "DIMTFAC", false}, {kDouble, "DIMGAP", false},
    {kText, "DIMPOST", false}, {kText, "DIMAPOST", false}, {kText, "DIMBLK", false},
    {kText, "DIMBLK1", false}, {kText, "DIMBLK2", false},
    {kShort, "DIMCLRD", false}, {kShort, "DIMCLRE", false}, {kShort, "DIMCLRT", false},
};
#undef BITS8
#undef SPACE

// Comes to 81, which makes TDINDWG at index 81 the first row outside the trial. The sum has to
// match the table: too small a number leaves checked rows out of the trial, too large a one draws
// in rows that have no check.
constexpr size_t kTrialRows = 2 * 8 + 8 + 2 + 31 + 21 + 3;  // rows 1 to 9

// Name of the record that a coded handle names, or the form's default.
const char* RecordName(DwgDrawing* drawing, Form form, const char* handle) {
  struct Ref { Form form; int nodeType; const char* fallback; };
  static constexpr Ref kRefs[] = {{kLayer, DWG_T_LAYER, "0"}, {kStyle, DWG_T_STYLE, "STANDARD"},
                                  {kLtype, DWG_T_LTYPE, "BYLAYER"}, {kDimstyle, DWG_T_DIMSTYLE, "*UNNAMED"},
                                  {kUcs, DWG_T_UCS, ""}};
  for (const Ref& r : kRefs) {
    if (r.form != form) continue;
    int i = dwg_r13tableindex(drawing, handle, r.nodeType);
    if (i < 0) return r.fallback;
    // The tables are indexed by their distance from the block record node type.
    int table = r.nodeType - DWG_T_BLOCK_RECORD;
    auto* rec = static_cast<DwgVxRec*>(dwg_tabrec(&drawing->tables[table], table, i));
    return rec && rec->name ? rec->name : r.fallback;
  }
  return "";
}

// Reads one variable and stores it. Returns 0, -7 (cannot be read) or 1 (refused by the range
// check of a checked variable).
int ReadVar(DwgDrawing* drawing, DwgR13Fields& in, const HeaderVar& v) {
  DwgResbuf rb = {};
  // Shared by the colour, handle and table reference forms, and sized for the handle text.
  char text[DWG_HANDLE_TEXT + 80];
  char* owned = nullptr;
  switch (v.form) {
    case kBit: rb.code = DWG_RTSHORT; rb.value.shortValue = in.bit() ? 1 : 0; break;
    case kChar: rb.code = DWG_RTSHORT; rb.value.shortValue = in.rc(); break;
    case kShort: rb.code = DWG_RTSHORT; rb.value.shortValue = in.bs(); break;
    case kDouble: rb.code = DWG_RTREAL; rb.value.realValue = in.bd(); break;
    case kPoint3: rb.code = DWG_RT3DPOINT; in.bd3(rb.value.point); break;
    case kPoint2:
      rb.code = DWG_RTPOINT;
      rb.value.point[0] = in.rd();
      rb.value.point[1] = in.rd();
      break;
    // Kept in owned as well, because this is the one form whose text is allocated; both exits
    // below free it.
    case kText: rb.code = DWG_RTSTR; rb.value.text = owned = in.tv(80); break;
    case kDate: {
      int32_t days = in.bl();
      int32_t ms = in.bl();
      rb.code = DWG_RTREAL;
      // Days plus a fraction: 2449000 days and 43,200,000 milliseconds give 2449000.5.
      rb.value.realValue = days + ms * kMillisecond;
      break;
    }
    case kColor:
      rb.code = DWG_RTSTR;
      std::snprintf(text, sizeof text, "%d", in.bs());
      rb.value.text = text;
      break;
    case kHandle:
      rb.code = DWG_RTSTR;
      text[0] = '\0';
      // DwgR13Fields has no call used here for a plain handle, so the cursor is read directly.
      // That bypasses the sticky status, which is why it is tested first and a failure is reported
      // back by hand.
      if (in.status() == 0 && dwg_r13value(in.cursor(), text, 0, DWG_R13_H) != 0) in.fail(-7);
      rb.value.text = text;
      break;
    default:
      // Also serves kDrop: the reference is consumed, RecordName finds no matching form, and
      // nothing is stored below.
      in.ch(text);
      rb.code = DWG_RTSTR;
      rb.value.text = const_cast<char*>(RecordName(drawing, v.form, text));
      break;
  }
  // Comes before dwg_setvar, since a failed read hands back 0 or null, which must not end up in
  // the header.
  if (in.status() != 0) {
    std::free(owned);
    return in.status() == -2 ? -2 : -7;
  }
  int refused = 0;
  if (v.name && v.form != kDrop) {
    dwg_setvar(v.name, &rb, drawing, nullptr, nullptr, 1);
    // The status is global and has to be looked at right after the dwg_setvar call. Refusals of
    // unchecked rows are ignored.
    refused = v.checked && dwg_svstate.lastSetvarStatus == -4;
  }
  std::free(owned);
  return refused;
}

// Reads rows 1 to 9 at a candidate start. Returns 0 (accepted), 1 (refused) or negative.
int TryStart(DwgDrawing* drawing, DwgR13Cursor* c) {
  DwgR13Fields in(c);
  for (size_t i = 0; i < kTrialRows; ++i) {
    int r = ReadVar(drawing, in, kHeaderVars[i]);
    if (r != 0) return r;
  }
  return 0;
}

// Tries candidate starts in three passes, from the most specific to the broadest. On success the
// cursor is left just behind the last trial row, which is where ReadHeader goes on.
int FindStart(DwgDrawing* drawing, DwgR13Cursor* c, int32_t s) {
  struct Series { int32_t byte; int16_t bit; int stepBits; int32_t lastByte; };
  // First bit 6 of each byte from s + 14 to s + 200, then bit 6 of bytes s to s + 13, and last
  // every single bit from s to s + 200. With s = 100 the first position is 114 * 8 + 6 = 918.
  const Series series[] = {{s + 14, 6, 8, s + 200}, {s, 6, 8, s + 13}, {s, 0, 1, s + 200}};
  for (const Series& ser : series) {
    // Positions are counted in bits and in 64 bits, so a large file offset times 8 does not
    // overflow. The limit applies to the byte where a trial starts, not to how far it reads.
    for (int64_t pos = static_cast<int64_t>(ser.byte) * 8 + ser.bit; pos / 8 <= ser.lastByte;
         pos += ser.stepBits) {
      c->byte = static_cast<int32_t>(pos / 8);
      c->bit = static_cast<int16_t>(pos % 8);
      int r = TryStart(drawing, c);
      if (r <= 0) return r;
    }
  }
  return -7;
}

int ReadHeader(DwgDrawing* drawing, int32_t start, int32_t end) {
  int32_t off = 0;
  // The window has to begin at file offset 0. Then file offsets serve directly as indices into the
  // buffer, which the cursor below relies on.
  if (start < 0 || end <= start || dwg_r13window(0, end, drawing, &off) != 0 || off != 0)
    return -4;
  DwgR13Cursor c = {drawing->readBuffers[0].data, 0, 0, end};
  int r = FindStart(drawing, &c, start);
  if (r != 0) return r;
  DwgR13Fields in(&c);
  // Resumes at the row and the bit where the accepted trial stopped. These rows are unchecked, so
  // a nonzero result here is always negative.
  for (size_t i = kTrialRows; i < sizeof kHeaderVars / sizeof kHeaderVars[0]; ++i) {
    r = ReadVar(drawing, in, kHeaderVars[i]);
    if (r < 0) return r;
  }
  return 0;
}

// Wraps plain numbers in a result buffer of the given type. Codes other than short and real are
// taken as points, with the coordinates left out by the caller set to 0.
int SetVar(DwgDrawing* drawing, const char* name, int16_t code, double a, double b = 0,
           double c = 0) {
  DwgResbuf rb = {};
  rb.code = code;
  if (code == DWG_RTSHORT) rb.value.shortValue = static_cast<int16_t>(a);
  else if (code == DWG_RTREAL) rb.value.realValue = a;
  else {
    rb.value.point[0] = a;
    rb.value.point[1] = b;
    rb.value.point[2] = c;
  }
  return dwg_setvar(name, &rb, drawing, nullptr, nullptr, 1) == DWG_OK ? 0 : -3;
}

}  // namespace

int dwg_r13hdrvars(DwgDrawing* drawing, int32_t start, int32_t end) {
  int r = ReadHeader(drawing, start, end);
  // By the time a read fails, trial starts and a partial pass have already written into the header
  // buffer, so it is built anew.
  if (r != 0) dwg_makesvbuf(0, &drawing->header, drawing->tables);
  return r;
}

// Copies the settings of the active viewport record into header variables. Returns -1 without a
// usable table, -2 without an active record and -3 when at least one variable was not accepted.
// The VPORT table must already be loaded.
int dwg_r13vportvars(DwgDrawing* drawing) {
  DwgTable* t = dwg_table(drawing, DWG_TBL_VPORT);
  if (!t || t->count < 1 || !t->records) return -1;
  const DwgVportRec* v = nullptr;
  // Stops at the first match, so when several records carry the active name the earliest one
  // supplies the values.
  for (int i = 0; i < t->count && !v; ++i) {
    auto* rec = static_cast<const DwgVportRec*>(t->records) + i;
    if (!(rec->flags & 0x80) && rec->name && dwg_stricmp(rec->name, "*ACTIVE") == 0) v = rec;
  }
  if (!v) return -2;
  // The results are combined so that one refused variable does not keep the others from being set.
  // SetVar returns only 0 or -3, so the OR is -3 as soon as one call fails.
  int r = 0;
  r |= SetVar(drawing, "BACKZ", DWG_RTREAL, v->backClip);
  r |= SetVar(drawing, "FRONTZ", DWG_RTREAL, v->frontClip);
  r |= SetVar(drawing, "GRIDMODE", DWG_RTSHORT, v->gridOn);
  r |= SetVar(drawing, "GRIDUNIT", DWG_RTPOINT, v->gridSpacing[0], v->gridSpacing[1]);
  r |= SetVar(drawing, "LENSLENGTH", DWG_RTREAL, v->lensLength);
  r |= SetVar(drawing, "SNAPANG", DWG_RTREAL, v->snapRotation);
  r |= SetVar(drawing, "SNAPBASE", DWG_RTPOINT, v->snapBase[0], v->snapBase[1]);
  r |= SetVar(drawing, "SNAPISOPAIR", DWG_RTSHORT, v->snapIsopair);
  r |= SetVar(drawing, "SNAPMODE", DWG_RTSHORT, v->snapOn);
  r |= SetVar(drawing, "SNAPSTYL", DWG_RTSHORT, v->snapStyle);
  r |= SetVar(drawing, "SNAPUNIT", DWG_RTPOINT, v->snapSpacing[0], v->snapSpacing[1]);
  r |= SetVar(drawing, "TARGET", DWG_RT3DPOINT, v->target[0], v->target[1], v->target[2]);
  r |= SetVar(drawing, "UCSICON", DWG_RTSHORT, v->ucsIcon);
  // The record's centre is relative to the target, so the two are added: centre (5, 3) and target
  // (10, 0) give (15, 3, 0).
  r |= SetVar(drawing, "VIEWCTR", DWG_RT3DPOINT, v->center[0] + v->target[0],
              v->center[1] + v->target[1], 0.0);
  r |= SetVar(drawing, "VIEWDIR", DWG_RT3DPOINT, v->direction[0], v->direction[1], v->direction[2]);
  r |= SetVar(drawing, "VIEWMODE", DWG_RTSHORT, v->viewMode);
  r |= SetVar(drawing, "VIEWSIZE", DWG_RTREAL, v->height);
  r |= SetVar(drawing, "VIEWTWIST", DWG_RTREAL, v->twist);
  // Has no field of its own in the record; it is bit 8 of the view mode. A view mode of 9 gives 1.
  r |= SetVar(drawing, "UCSFOLLOW", DWG_RTSHORT, (v->viewMode & 8) ? 1 : 0);
  return r != 0 ? -3 : 0;
}
