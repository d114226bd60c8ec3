// Entity and table adders: each export checks its plain arguments, builds the result-buffer
// list a host would write for the entity or table record, and hands it to dwg_entmake or to
// dwg_tblmesser (add). The exports for modifying and deleting table records, and three entity
// adders, are kept for the host and change nothing.
//
// An extra list passed to an entity adder belongs to the adder from then on: it is freed on
// every path, refusals included.
#include <cmath>
#include <cstdlib>
#include <string>

#include "dwgint.h"

namespace {

constexpr int kNameLimit = 31;
// Applies to style names and to the texts passed through Cut. The texts of dwg_addtext and
// dwg_addtolerance go into the list uncut.
constexpr int kTextLimit = 255;
constexpr double kUp[3] = {0.0, 0.0, 1.0};
// Fills group 11 of TEXT, ATTDEF and ATTRIB when there is no alignment point; AlignOk has then
// made sure that both justifications are 0.
constexpr double kOrigin[3] = {0.0, 0.0, 0.0};
// Used for null properties. The two null names lead Head to the CLAYER variable for the layer and
// to BYLAYER for the linetype.
constexpr DwgProps kAddDefaults = {nullptr, nullptr, 0.0, DWG_COLOR_BYLAYER, 1.0, 0, 0, 0};

// Links `more` after the last buffer of `list` (either may be null); returns the joined list.
DwgResbuf* Join(DwgResbuf* list, DwgResbuf* more) {
  if (!list) return more;
  DwgResbuf* t = list;
  while (t->next) t = t->next;
  t->next = more;
  return list;
}

// A null string counts as empty, and shorter strings are left alone: a name of 40 characters with
// limit 31 keeps its first 31.
std::string Cut(const char* s, int limit) { return std::string(s ? s : "").substr(0, static_cast<size_t>(limit)); }

// The common head of an entity list, or null (with *status) when a check fails.
DwgResbuf* Head(const char* type, const DwgProps* props, DwgDrawing* d, int* status) {
  const DwgProps& p = props ? *props : kAddDefaults;
  *status = DWG_FAIL;
  std::string layer;
  if (p.layer && *p.layer) {
    layer = Cut(p.layer, kNameLimit);
  } else {
    // Zeroed so that the test of rb.code below has a defined value even if dwg_getvar fails
    // without filling the buffer.
    DwgResbuf rb = {};
    int st = dwg_getvar("CLAYER", &rb, d, nullptr, nullptr);
    // Two failures meet here. If the call itself failed, its status goes back to Make; if it
    // succeeded with a value that is not a string, the status is DWG_FAIL.
    if (st != DWG_OK || rb.code != DWG_RTSTR) {
      if (rb.code == DWG_RTSTR) std::free(rb.value.text);
      *status = st == DWG_OK ? DWG_FAIL : st;
      return nullptr;
    }
    layer = Cut(rb.value.text, kNameLimit);
    std::free(rb.value.text);
  }
  std::string ltype = p.ltype && *p.ltype ? Cut(p.ltype, kNameLimit) : "BYLAYER";
  // Both ends are allowed. The value 65535, which the builders take as a request for the current
  // color, is refused here, with the DWG_FAIL set at the top as the status.
  if (p.color < 0 || p.color > 256) return nullptr;
  // DWG_RTDXF0 marks the entity type because a plain 0 code ends the argument list. The last two
  // zeros are therefore the value of group 67 and the terminator. A thickness of -2.5 arrives as
  // 2.5.
  return dwg_buildlist(DWG_RTDXF0, type, 8, layer.c_str(), 6, ltype.c_str(), 39,
                       std::fabs(p.thickness), 62, p.color, 67, 0, 0);
}

// Builds head + type groups + extra, makes the entity, frees everything.
int Make(const char* type, const DwgProps* p, bool checks, DwgResbuf* groups, DwgResbuf* extra,
         DwgDrawing* d, bool maker = false) {
  int st = DWG_FAIL;
  // Testing checks and d first keeps a refused call from reading CLAYER. A null head means
  // refusal, with the reason in st.
  DwgResbuf* head = checks && d ? Head(type, p, d, &st) : nullptr;
  // Has to be worked out before the join: afterwards a missing head or missing groups could not be
  // told from a complete list.
  bool built = head && groups;
  // The order matters: the type group leads, the entity's own groups follow and the caller's extra
  // ones come last. Join skips null parts, so after a refusal the list still holds extra, and the
  // single free below releases it.
  DwgResbuf* list = Join(Join(head, groups), extra);
  if (built) st = dwg_entmake(list, d);
  else if (head) st = DWG_FAIL;
  // Runs whether or not dwg_entmake succeeded, because the list is still owned here. After this
  // the caller's extra pointer is dangling and must not be used again.
  dwg_freerblist(list);
  // With maker set, the status from Head or dwg_entmake goes out unchanged. Without it, a status
  // other than DWG_OK becomes DWG_FAIL.
  if (maker) return st;
  return st == DWG_OK ? DWG_OK : DWG_FAIL;
}

// The groups list may be built only after the checks (it dereferences the points).
#define GROUPS(ok, ...) ((ok) ? dwg_buildlist(__VA_ARGS__, 0) : nullptr)

const double* Ext(const double* e) { return e ? e : kUp; }
// Written as a positive test so that NaN is refused too, since comparing NaN with >= gives false.
// Zero passes.
bool NonNeg(double v) { return v >= 0.0; }
bool In(int v, int lo, int hi) { return v >= lo && v <= hi; }

// The text style of a text: the name given or "STANDARD".
std::string StyleName(const char* style) { return style ? Cut(style, kTextLimit) : "STANDARD"; }

// A text's justification rule: without an alignment point both justifications must be 0.
bool AlignOk(const double* align, int h, int v) { return align || (h == 0 && v == 0); }

// Adds a table record through dwg_tblmesser; frees the list.
int Table(DwgResbuf* list, DwgDrawing* d) {
  // A null list, left by a failed build, and a null drawing are both refused before dwg_tblmesser
  // is reached. The 1 asks it to add the record.
  int st = list && d ? dwg_tblmesser(list, 1, d) : DWG_TBL_REFUSED;
  dwg_freerblist(list);
  return st == DWG_OK ? DWG_OK : DWG_FAIL;
}

}  // namespace

#define TAIL DwgResbuf* extra, DwgDrawing* d

// The pattern of the adders below: ok is computed first, GROUPS dereferences the points only if it
// holds, and Make gets ok as well so that it can refuse and still free extra. A null e is not a
// failure.
DWG_EXPORT int dwg_addline(const DwgProps* p, const double* e, const double* s, const double* t, TAIL) {
  bool ok = s && t;
  return Make("LINE", p, ok, GROUPS(ok, 210, Ext(e), 10, s, 11, t), extra, d);
}

DWG_EXPORT int dwg_addpoint(const DwgProps* p, const double* e, const double* pt, double angle, TAIL) {
  bool ok = pt;
  return Make("POINT", p, ok, GROUPS(ok, 210, Ext(e), 10, pt, 50, angle), extra, d);
}

DWG_EXPORT int dwg_addcircle(const DwgProps* p, const double* e, const double* c, double r, TAIL) {
  bool ok = c && NonNeg(r);
  return Make("CIRCLE", p, ok, GROUPS(ok, 210, Ext(e), 10, c, 40, r), extra, d);
}

DWG_EXPORT int dwg_addarc(const DwgProps* p, const double* e, const double* c, double r,
                          double start, double end, TAIL) {
  bool ok = c && NonNeg(r);
  return Make("ARC", p, ok, GROUPS(ok, 210, Ext(e), 10, c, 40, r, 50, start, 51, end), extra, d);
}

DWG_EXPORT int dwg_addarc3point(const DwgProps* p, const double* e, const double* p1,
                                const double* p2, const double* p3, TAIL) {
  double c[3], r = 0, s = 0, t = 0;
  // The pointer tests must come first, since && then stops before dwg_arc3points is called with a
  // null point. c is read only after that call has returned 0.
  bool ok = p1 && p2 && p3 && dwg_arc3points(p1, p2, p3, c, &r, &s, &t) == 0;
  return Make("ARC", p, ok, GROUPS(ok, 210, Ext(e), 10, c, 40, r, 50, s, 51, t), extra, d);
}

DWG_EXPORT int dwg_addshape(const DwgProps* p, const double* e, const double* at, double size,
                            const char* name, double rotation, double widthFactor, double oblique,
                            TAIL) {
  bool ok = at && name && NonNeg(widthFactor);
  return Make("SHAPE", p, ok,
              GROUPS(ok, 210, Ext(e), 10, at, 40, size, 2, name, 50, rotation, 41, widthFactor,
                     51, oblique),
              extra, d);
}

DWG_EXPORT int dwg_addtext(const DwgProps* p, const double* e, const double* at, double height,
                           const char* text, double rotation, double widthFactor, double oblique,
                           const char* style, int generation, int h, int v, const double* align,
                           TAIL) {
  // For example, h = 1 without an alignment point fails in AlignOk, while h = 0 and v = 0 pass and
  // group 11 receives the origin. The generation range ends at 4 here but at 6 for attributes.
  bool ok = at && text && NonNeg(height) && NonNeg(widthFactor) && In(generation, 0, 4) &&
            In(h, 0, 5) && In(v, 0, 3) && AlignOk(align, h, v);
  std::string st = StyleName(style);
  return Make("TEXT", p, ok,
              GROUPS(ok, 210, Ext(e), 10, at, 40, height, 1, text, 50, rotation, 41, widthFactor,
                     51, oblique, 7, st.c_str(), 71, generation, 72, h, 73, v, 11,
                     align ? align : kOrigin),
              extra, d);
}

DWG_EXPORT int dwg_addtrace(const DwgProps* p, const double* e, const double* c1,
                            const double* c2, const double* c3, const double* c4, TAIL) {
  bool ok = c1 && c2 && c3 && c4;
  return Make("TRACE", p, ok, GROUPS(ok, 210, Ext(e), 10, c1, 11, c2, 12, c3, 13, c4), extra, d);
}

DWG_EXPORT int dwg_addsolid(const DwgProps* p, const double* e, const double* c1,
                            const double* c2, const double* c3, const double* c4, TAIL) {
  bool ok = c1 && c2 && c3;
  // Without a fourth corner the third is sent twice, in groups 12 and 13, which describes a
  // triangle.
  return Make("SOLID", p, ok, GROUPS(ok, 210, Ext(e), 10, c1, 11, c2, 12, c3, 13, c4 ? c4 : c3),
              extra, d);
}

DWG_EXPORT int dwg_add3dface(const DwgProps* p, const double* c1, const double* c2,
                             const double* c3, const double* c4, int edges, TAIL) {
  bool ok = c1 && c2 && c3 && c4 && In(edges, 0, 16);
  return Make("3DFACE", p, ok, GROUPS(ok, 10, c1, 11, c2, 12, c3, 13, c4, 70, edges), extra, d);
}

DWG_EXPORT int dwg_addpolyline(const DwgProps* p, const double* e, int follow, const double* pt,
                               int flags, double sw, double ew, int m, int n, int sm, int sn,
                               int surface, TAIL) {
  // follow must be exactly 1, not just nonzero, and is sent on as group 66. Among the surface
  // values 5, 6 and 8 pass and 7 does not.
  bool ok = follow == 1 && pt && In(flags, 0, 256) && NonNeg(sw) && NonNeg(ew) && m >= 0 &&
            n >= 0 && sm >= 0 && sn >= 0 &&
            (surface == 0 || surface == 5 || surface == 6 || surface == 8);
  return Make("POLYLINE", p, ok,
              GROUPS(ok, 210, Ext(e), 66, follow, 10, pt, 70, flags, 40, sw, 41, ew, 71, m, 72, n,
                     73, sm, 74, sn, 75, surface),
              extra, d);
}

DWG_EXPORT int dwg_addvertex(const DwgProps* p, const double* pt, double sw, double ew,
                             double bulge, int flags, double tangent, TAIL) {
  bool ok = pt && NonNeg(sw) && NonNeg(ew) && In(flags, 0, 256);
  return Make("VERTEX", p, ok,
              GROUPS(ok, 10, pt, 40, sw, 41, ew, 42, bulge, 70, flags, 50, tangent), extra, d);
}

DWG_EXPORT int dwg_addseqend(DwgDrawing* d) {
  // No properties are involved, so the list is just the type group and Head's layer lookup is
  // skipped. It is built before d is tested, which is why the free below also serves a null
  // drawing.
  DwgResbuf* list = dwg_buildlist(DWG_RTDXF0, "SEQEND", 0);
  int st = list && d ? dwg_entmake(list, d) : DWG_FAIL;
  dwg_freerblist(list);
  return st == DWG_OK ? DWG_OK : DWG_FAIL;
}

DWG_EXPORT int dwg_addinsert(const DwgProps* p, const double* e, int follow, const char* block,
                             const double* at, double xs, double ys, double zs, double rotation,
                             int columns, int rows, double columnSpacing, double rowSpacing,
                             TAIL) {
  // A count of 0 is refused, where dwg_buildinsert turns it into 1. Negative scales are refused as
  // well, so a mirrored insert cannot be made through this call. Columns come before rows in this
  // signature, the reverse of the builder.
  bool ok = block && at && NonNeg(xs) && NonNeg(ys) && NonNeg(zs) && columns >= 1 && rows >= 1 &&
            NonNeg(columnSpacing) && NonNeg(rowSpacing);
  return Make("INSERT", p, ok,
              GROUPS(ok, 210, Ext(e), 66, follow ? 1 : 0, 2, block, 10, at, 41, xs, 42, ys, 43, zs,
                     50, rotation, 70, columns, 71, rows, 44, columnSpacing, 45, rowSpacing),
              extra, d);
}

namespace {
// The checks that ATTDEF and ATTRIB share.
bool AttribOk(const double* at, double height, int flags, int fieldLength, int generation, int h,
              int v, const double* align) {
  return at && NonNeg(height) && In(flags, 0, 16) && fieldLength >= 0 && In(generation, 0, 6) &&
         In(h, 0, 5) && In(v, 0, 3) && AlignOk(align, h, v);
}
}  // namespace

DWG_EXPORT int dwg_addattdef(const DwgProps* p, const double* e, const double* at, double height,
                             const char* value, const char* prompt, const char* tag, int flags,
                             int fieldLength, double rotation, double widthFactor, double oblique,
                             const char* style, int generation, int h, int v, const double* align,
                             TAIL) {
  bool ok = AttribOk(at, height, flags, fieldLength, generation, h, v, align);
  std::string st = StyleName(style);
  // The Cut temporaries live until the whole return expression ends, so their c_str pointers are
  // still valid while dwg_buildlist reads them. Vertical justification goes into group 74, because
  // 73 holds the field length; TEXT uses 73 for it.
  return Make("ATTDEF", p, ok,
              GROUPS(ok, 210, Ext(e), 10, at, 40, height, 1, Cut(value, kTextLimit).c_str(), 3,
                     Cut(prompt, kTextLimit).c_str(), 2, Cut(tag, kTextLimit).c_str(), 70, flags,
                     73, fieldLength, 50, rotation, 41, widthFactor, 51, oblique, 7, st.c_str(),
                     71, generation, 72, h, 74, v, 11, align ? align : kOrigin),
              extra, d);
}

DWG_EXPORT int dwg_addattrib(const DwgProps* p, const double* e, const double* at, double height,
                             const char* value, const char* tag, int flags, int fieldLength,
                             double rotation, double widthFactor, double oblique,
                             const char* style, int generation, int h, int v, const double* align,
                             TAIL) {
  bool ok = AttribOk(at, height, flags, fieldLength, generation, h, v, align);
  std::string st = StyleName(style);
  return Make("ATTRIB", p, ok,
              GROUPS(ok, 210, Ext(e), 10, at, 40, height, 1, Cut(value, kTextLimit).c_str(), 2,
                     Cut(tag, kTextLimit).c_str(), 70, flags, 73, fieldLength, 50, rotation, 41,
                     widthFactor, 51, oblique, 7, st.c_str(), 71, generation, 72, h, 74, v, 11,
                     align ? align : kOrigin),
              extra, d);
}

DWG_EXPORT int dwg_addblock(const DwgProps* p, const char* name, int flags, const double* base,
                            const char* path, DwgDrawing* d) {
  bool ok = name && base && In(flags, 0, 128);
  // There is no extra list to take over, hence the nullptr. A null path becomes an empty text in
  // group 1, while a null name is refused.
  return Make("BLOCK", p, ok, GROUPS(ok, 2, name, 70, flags, 10, base, 1, path ? path : ""),
              nullptr, d);
}

DWG_EXPORT int dwg_addendblk(DwgDrawing* d) {
  DwgResbuf* list = dwg_buildlist(DWG_RTDXF0, "ENDBLK", 0);
  int st = list && d ? dwg_entmake(list, d) : DWG_FAIL;
  dwg_freerblist(list);
  // The status goes back as it is: unlike with dwg_addseqend, a caller may receive a value from
  // dwg_entmake other than DWG_OK and DWG_FAIL.
  return st;
}

DWG_EXPORT int dwg_adddimension(const DwgProps* p, const double* e, const char* block,
                                const char* style, const double* p10, const double* p11,
                                const double* p12, int type, const char* text, const double* p13,
                                const double* p14, const double* p15, const double* p16,
                                double r40, double r50, double r51, double r52, double r53,
                                TAIL) {
  // A type is accepted as a number from 0 to 6 or as exactly 64 or 192: 5 and 64 pass, while 7, 65
  // and 128 are refused.
  bool typeOk = In(type, 0, 6) || type == 64 || type == 192;
  // All seven points are required whatever the type, because each of them is dereferenced for the
  // list.
  bool ok = block && style && p10 && p11 && p12 && p13 && p14 && p15 && p16 && typeOk &&
            NonNeg(r40);
  return Make("DIMENSION", p, ok,
              GROUPS(ok, 210, Ext(e), 2, block, 3, style, 10, p10, 11, p11, 12, p12, 70, type, 1,
                     Cut(text, kTextLimit).c_str(), 13, p13, 14, p14, 15, p15, 16, p16, 40, r40,
                     50, r50, 51, r51, 52, r52, 53, r53),
              extra, d);
}

DWG_EXPORT int dwg_addellipse(const DwgProps* p, const double* e, const double* c,
                              const double* major, double ratio, double start, double end, TAIL) {
  bool ok = c && major;
  return Make("ELLIPSE", p, ok,
              GROUPS(ok, 210, Ext(e), 10, c, 11, major, 40, ratio, 41, start, 42, end), extra, d);
}

DWG_EXPORT int dwg_addleader(const DwgProps* p, const double* e, const double* points,
                             int pathType, int pointCount, TAIL) {
  bool ok = points && In(pathType, 0, 1) && pointCount >= 0;
  return Make("LEADER", p, ok, GROUPS(ok, 210, Ext(e)), extra, d);
}

DWG_EXPORT int dwg_addray(const DwgProps* p, const double* pt, const double* dir, TAIL) {
  bool ok = pt && dir;
  return Make("RAY", p, ok, GROUPS(ok, 10, pt, 11, dir), extra, d);
}

DWG_EXPORT int dwg_addxline(const DwgProps* p, const double* pt, const double* dir, TAIL) {
  bool ok = pt && dir;
  return Make("XLINE", p, ok, GROUPS(ok, 10, pt, 11, dir), extra, d);
}

DWG_EXPORT int dwg_addtolerance(const DwgProps* p, const double* e, const double* p10,
                                const double* p11, const char* text, const char* style, TAIL) {
  // A null style is refused here, whereas the text adders replace it with STANDARD.
  bool ok = p10 && p11 && text && style;
  return Make("TOLERANCE", p, ok, GROUPS(ok, 210, Ext(e), 10, p10, 11, p11, 1, text, 3, style),
              extra, d);
}

#undef TAIL

// ---- Table adders ------------------------------------------------------------------------------

DWG_EXPORT int dwg_addappid(const char* name, int flags, DwgDrawing* d) {
  return Table(dwg_buildlist(DWG_RTDXF0, "APPID", 2, name, 70, flags, 0), d);
}

DWG_EXPORT int dwg_addlayer(const char* name, int flags, int color, const char* ltype,
                            DwgDrawing* d) {
  if (!name || !In(flags, 0, 7) || !In(color, 0, 256)) return DWG_FAIL;
  // A null linetype becomes CONTINUOUS, but an empty one stays empty.
  std::string lt = Cut(ltype ? ltype : "CONTINUOUS", kNameLimit);
  return Table(dwg_buildlist(DWG_RTDXF0, "LAYER", 2, name, 70, flags, 62, color, 6, lt.c_str(), 0), d);
}

DWG_EXPORT int dwg_addltype(const char* name, int flags, const char* description, int dashCount,
                            double patternLength, const double* dashes, int dashItems,
                            DwgDrawing* d) {
  // dashCount is just the value of group 73. How many dashes are appended below is decided by
  // dashItems, so a caller should pass matching numbers.
  DwgResbuf* list = dwg_buildlist(DWG_RTDXF0, "LTYPE", 2, name, 70, flags, 3, description, 72, 65,
                                  73, dashCount, 40, patternLength, 0);
  // One group 49 per dash, in array order: dashItems = 3 appends three buffers. The loop is
  // skipped for null dashes and for a null list, which Table then refuses.
  for (int i = 0; list && dashes && i < dashItems; ++i) {
    DwgResbuf* dash = dwg_newrb(49, "R", &dashes[i]);
    // A partly built pattern is dropped as a whole, so dwg_tblmesser does not see a record with
    // missing dashes.
    if (!dash) {
      dwg_freerblist(list);
      return DWG_FAIL;
    }
    Join(list, dash);
  }
  return Table(list, d);
}

DWG_EXPORT int dwg_addstyle(const char* name, int flags, double height, double widthFactor,
                            double oblique, int generation, double lastHeight,
                            const char* fontFile, const char* bigFontFile, DwgDrawing* d) {
  return Table(dwg_buildlist(DWG_RTDXF0, "STYLE", 2, name, 70, flags, 40, height, 41, widthFactor,
                             50, oblique, 71, generation, 42, lastHeight, 3, fontFile, 4,
                             bigFontFile, 0),
               d);
}

DWG_EXPORT int dwg_adducs(const char* name, int flags, const double* origin, const double* xAxis,
                          const double* yAxis, DwgDrawing* d) {
  if (!origin || !xAxis || !yAxis) return DWG_FAIL;
  return Table(dwg_buildlist(DWG_RTDXF0, "UCS", 2, name, 70, flags, 10, origin, 11, xAxis, 12,
                             yAxis, 0),
               d);
}

DWG_EXPORT int dwg_addview(const char* name, double height, double width, const double* centre,
                           const double* direction, const double* target, double lensLength,
                           double frontClip, double backClip, double twist, DwgDrawing* d) {
  if (!centre || !direction || !target) return DWG_FAIL;
  return Table(dwg_buildlist(DWG_RTDXF0, "VIEW", 2, name, 70, 0, 40, height, 41, width, 10, centre,
                             11, direction, 12, target, 42, lensLength, 43, frontClip, 44,
                             backClip, 50, twist, 0),
               d);
}

DWG_EXPORT int dwg_adddimstyle(const char* name, int flags, const char* const texts[5],
                               const double reals40[9], const double reals140[8],
                               const int16_t shorts71[8], const int16_t shorts170[9],
                               DwgDrawing* d) {
  // The language does not enforce the array sizes in the parameter list: the caller must really
  // supply 5, 9, 8, 8 and 9 elements.
  if (!texts || !reals40 || !reals140 || !shorts71 || !shorts170) return DWG_FAIL;
  DwgResbuf* list = dwg_buildlist(DWG_RTDXF0, "DIMSTYLE", 2, name, 70, flags, 0);
  bool ok = list != nullptr;
  // ok is sticky. Once a buffer cannot be made, or if the list was null from the start, the later
  // calls create nothing, so the loops need no checks of their own.
  auto add = [&](int code, const char* letter, const void* value) {
    DwgResbuf* rb = ok ? dwg_newrb(code, letter, value) : nullptr;
    ok = rb != nullptr;
    if (ok) Join(list, rb);
  };
  // Group codes run upwards from a base: the texts get 3 to 7, the reals 40 to 48 and 140 to 147,
  // the shorts 71 to 78 and 170 to 178. A null text is sent as an empty one.
  for (int i = 0; i < 5; ++i) add(3 + i, "S", texts[i] ? texts[i] : "");
  for (int i = 0; i < 9; ++i) add(40 + i, "R", &reals40[i]);
  for (int i = 0; i < 8; ++i) add(140 + i, "R", &reals140[i]);
  for (int i = 0; i < 8; ++i) add(71 + i, "I", &shorts71[i]);
  for (int i = 0; i < 9; ++i) add(170 + i, "I", &shorts170[i]);
  if (!ok) {
    dwg_freerblist(list);
    return DWG_FAIL;
  }
  return Table(list, d);
}

// ---- Kept for the host: they accept any arguments and change nothing ----------------------------
#define DWG_STUB(name) DWG_EXPORT int name(...) { return DWG_OK; }
DWG_STUB(dwg_addmline)
DWG_STUB(dwg_addmtext)
DWG_STUB(dwg_addspline)
DWG_STUB(dwg_modappid)
DWG_STUB(dwg_modblock)
DWG_STUB(dwg_moddimstyle)
DWG_STUB(dwg_modendblk)
DWG_STUB(dwg_modlayer)
DWG_STUB(dwg_modltype)
DWG_STUB(dwg_modstyle)
DWG_STUB(dwg_moducs)
DWG_STUB(dwg_modview)
DWG_STUB(dwg_delappid)
DWG_STUB(dwg_delblock)
DWG_STUB(dwg_deldimstyle)
DWG_STUB(dwg_delendblk)
DWG_STUB(dwg_dellayer)
DWG_STUB(dwg_delltype)
DWG_STUB(dwg_delstyle)
DWG_STUB(dwg_delucs)
DWG_STUB(dwg_delview)
#undef DWG_STUB
