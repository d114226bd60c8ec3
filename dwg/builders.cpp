// Entity builders and handle assignment: each builder makes one entity node from plain
// arguments, with its common properties and its per-type data block, and hands it to the
// caller without linking it into the drawing. The drawing resolves layer, linetype, style,
// block and dimension-style names to table indices, gives the current-property defaults and
// the node's handle. The type values of a builder are those of the adder of the same type.
#include <cstdlib>
#include <cstring>
#include <string>

#include "dwgint.h"

namespace {

constexpr int kNameLimit = 31;
constexpr int kErrMemory = 71;
// 65535 asks dwg_buildcommon to take the color from CECOLOR, and the null names lead to CLAYER and
// CELTYPE. The remaining values are those for which no common data block is allocated.
constexpr DwgProps kBuildDefaults = {nullptr, nullptr, 0.0, 65535, 1.0, 0, 0, 0};

int NoMemory() {
  DwgErrno = kErrMemory;
  return DWG_FAIL;
}

// The text value of a system variable, or "" when it cannot be read.
std::string VarText(const char* name, DwgDrawing* d) {
  DwgResbuf rb = {};
  if (dwg_getvar(name, &rb, d, nullptr, nullptr) != DWG_OK || rb.code != DWG_RTSTR) return "";
  std::string s = rb.value.text ? rb.value.text : "";
  std::free(rb.value.text);
  return s;
}

// The name argument cut to 31 characters, or the variable's value for a null or empty name.
std::string NameOr(const char* name, const char* var, DwgDrawing* d) {
  // The cut comes after the choice, so a name read from the variable is limited just like a given
  // one.
  std::string s = name && *name ? std::string(name) : VarText(var, d);
  return s.substr(0, kNameLimit);
}

// Index of a record by name; `none` without a match.
int16_t IndexOr(DwgDrawing* d, int table, const char* name, int none) {
  // The lookup is skipped for a null name. Index 0 is a real match, hence the test for >= 0; when
  // none is 0 as well, an unknown name and the first record look the same to the caller.
  int i = name ? dwg_recindex(d, table, name) : -1;
  return static_cast<int16_t>(i >= 0 ? i : none);
}

int16_t LtypeIndex(DwgDrawing* d, const std::string& name) {
  // BYBLOCK and BYLAYER are answered with reserved indices without looking in the linetype table.
  // Another name that is not found there becomes index 0.
  if (dwg_stricmp(name.c_str(), "BYBLOCK") == 0) return DWG_LT_BYBLOCK;
  if (dwg_stricmp(name.c_str(), "BYLAYER") == 0) return DWG_LT_BYLAYER;
  return IndexOr(d, DWG_TBL_LTYPE, name.c_str(), 0);
}

// An owned copy of a real; false on no memory.
bool OwnedReal(double** slot, double v) {
  *slot = static_cast<double*>(std::malloc(sizeof(double)));
  if (!*slot) return false;
  **slot = v;
  return true;
}

// A null source leaves the target alone. Since the data blocks come from calloc, the point then
// reads as (0, 0, 0), and the builders rely on this instead of refusing null points.
void Put(double target[3], const double* source) {
  if (source) dwg_copypoint(target, source);
}

// Stores an owned copy of an extrusion (none for a null pointer); false on no memory.
bool PutExtrusion(double** slot, const double* e) {
  if (!e) return true;
  *slot = static_cast<double*>(std::malloc(3 * sizeof(double)));
  if (!*slot) return false;
  dwg_copypoint(*slot, e);
  return true;
}

// Runs the common part, sets the type and makes the zeroed data block of T.
template <typename T>
int Begin(const DwgProps* p, const DwgResbuf* x, DwgDrawing* d, DwgEntity** out, int noHandle,
          uint8_t type, T** data) {
  if (!d || !out) return DWG_FAIL;
  // dwg_buildcommon stores the node in *out before its later steps can fail, so a builder that
  // returns DWG_FAIL may leave a partly filled node there. It belongs to the caller, who has to
  // release it.
  int st = dwg_buildcommon(p, x, d, out, noHandle);
  if (st != DWG_OK) return st;
  (*out)->type = type;
  // Types without a data block pass a null data argument: they get a node with its type set and
  // its data pointer still null from calloc.
  if (!data) return DWG_OK;
  *data = static_cast<T*>(std::calloc(1, sizeof(T)));
  (*out)->data = *data;
  return *data ? DWG_OK : NoMemory();
}

// Finishes a builder whose data block has an extrusion slot.
int WithExtrusion(int st, double** slot, const double* e) {
  // Lets a builder pass its running status straight in: an earlier failure comes out unchanged and
  // no extrusion is allocated.
  if (st != DWG_OK) return st;
  return PutExtrusion(slot, e) ? DWG_OK : NoMemory();
}

// A null string is stored as an empty one, so the slot holds a string after success. The largest
// int serves as the length limit, so the text is in effect not cut.
int SetText(char** slot, const char* s) {
  return dwg_setstr(slot, s ? s : "", 0x7FFFFFFF) == 0 ? DWG_OK : NoMemory();
}

// TRACE, SOLID and 3DFACE corners; `repeat` gives a missing fourth corner the third's value.
void Corners(double (*corners)[3], const double* c[4], bool repeat) {
  for (int i = 0; i < 4; ++i) Put(corners[i], c[i]);
  // Applies if the fourth corner is missing and the third is there: with c[2] = (4, 3, 0) and c[3]
  // null, corners[3] becomes (4, 3, 0). Otherwise a missing corner stays at zero.
  if (repeat && !c[3] && c[2]) dwg_copypoint(corners[3], c[2]);
}

// The text groups that TEXT, ATTDEF and ATTRIB share.
template <typename T>
void TextFields(T* t, DwgDrawing* d, const double* insertion, double height, double rotation,
                double widthFactor, double oblique, const char* style, int generation,
                int hJustify, int vJustify, const double* alignPoint) {
  Put(t->insertion, insertion);
  t->height = height;
  t->rotation = rotation;
  t->widthFactor = widthFactor;
  t->oblique = oblique;
  // A null or unknown style name gives index 0.
  t->styleIndex = IndexOr(d, DWG_TBL_STYLE, style, 0);
  // The three codes are narrowed to a byte without a range check, so the caller has to keep them
  // within 0 to 255; 256 would be stored as 0.
  t->generation = static_cast<uint8_t>(generation);
  t->hJustify = static_cast<uint8_t>(hJustify);
  t->vJustify = static_cast<uint8_t>(vJustify);
  Put(t->alignPoint, alignPoint);
}

}  // namespace

DWG_EXPORT int dwg_nexthandle(char** handle, DwgDrawing* d) {
  if (!handle) return DWG_FAIL;
  *handle = nullptr;
  DwgResbuf on = {};
  if (dwg_getvar("HANDLES", &on, d, nullptr, nullptr) != DWG_OK) return DWG_FAIL;
  // Handles switched off count as success with a null handle, and the seed is left alone. Users of
  // a node must therefore accept a null handle.
  if (on.value.shortValue == 0) return DWG_OK;
  DwgResbuf seed = {};
  if (dwg_getvar("HANDSEED", &seed, d, nullptr, nullptr) != DWG_OK) return DWG_FAIL;
  std::string text = seed.value.text ? seed.value.text : "";
  std::free(seed.value.text);
  // An empty or zero seed starts the numbering at 1.
  if (text.empty() || text == "0") text = "1";
  // A longer seed is refused because the two copies below work with a limit of 16 characters.
  if (text.size() > 16) return DWG_FAIL;
  char next[DWG_HANDLE_TEXT];
  // HANDSEED holds the handle to give out now. The copy in next is worked on by dwg_hexhandle and
  // becomes the new seed, while text keeps the old value for the caller.
  dwg_strncpyz(next, text.c_str(), 16);
  if (dwg_hexhandle(next, nullptr, nullptr, 0) != 0) return DWG_FAIL;
  if (dwg_setstr(handle, text.c_str(), 16) != 0) return DWG_FAIL;
  DwgResbuf v = {};
  v.code = DWG_RTSTR;
  v.value.text = next;
  // Storing the seed is the last step that can fail. If it does, the handle is withdrawn, since
  // the unchanged seed would give the same one out again on the next call.
  if (dwg_setvar("HANDSEED", &v, d, nullptr, nullptr, 0) != DWG_OK) {
    std::free(*handle);
    *handle = nullptr;
    return DWG_FAIL;
  }
  return DWG_OK;
}

DWG_EXPORT int dwg_buildcommon(const DwgProps* props, const DwgResbuf* xdata, DwgDrawing* d,
                               DwgEntity** node, int noHandle) {
  if (!d || !node) return DWG_FAIL;
  const DwgProps& p = props ? *props : kBuildDefaults;
  // Zeroed memory matters here: the pointers in the node start as null, so a node abandoned
  // halfway shows which parts it owns. It is handed out through *node before the later steps can
  // fail.
  auto* n = static_cast<DwgEntity*>(std::calloc(1, sizeof(DwgEntity)));
  *node = n;
  if (!n) return NoMemory();
  // A nonzero noHandle leaves the handle null and HANDSEED untouched.
  if (!noHandle && dwg_nexthandle(&n->handle, d) != DWG_OK) return DWG_FAIL;
  // Layer and linetype names go through NameOr first, so a missing one takes the current setting,
  // and are then turned into table indices. A layer that is not found becomes index 0.
  n->layer = IndexOr(d, DWG_TBL_LAYER, NameOr(p.layer, "CLAYER", d).c_str(), 0);
  n->ltype = LtypeIndex(d, NameOr(p.ltype, "CELTYPE", d));
  // 65535 is the request for the current color: CECOLOR is read as text and converted by name. A
  // different value is stored without a lookup, so 1 stays 1.
  n->color = static_cast<int16_t>(p.color == 65535 ? dwg_colorbyname(VarText("CECOLOR", d).c_str())
                                                   : p.color);
  n->paperSpace = static_cast<int16_t>(p.paperSpace);
  // The common data block exists only for a node that differs from these values or was given
  // extended data. Code that reads the node must take a null common pointer as thickness 0,
  // linetype scale 1 and zero for the other two.
  if (p.thickness == 0.0 && p.ltscale == 1.0 && p.value90 == 0 && p.visibility == 0 && !xdata)
    return DWG_OK;
  n->common = static_cast<DwgCommonData*>(std::calloc(1, sizeof(DwgCommonData)));
  if (!n->common) return NoMemory();
  // Thickness and scale are separate allocations, made only when they differ from 0.0 and 1.0.
  // With thickness 2.0 and scale 1.0 the block has a thickness and a null ltscale.
  if (p.thickness != 0.0 && !OwnedReal(&n->common->thickness, p.thickness)) return NoMemory();
  if (p.ltscale != 1.0 && !OwnedReal(&n->common->ltscale, p.ltscale)) return NoMemory();
  n->common->value90 = p.value90;
  n->common->visibility = static_cast<int16_t>(p.visibility);
  if (xdata) dwg_listxdata(xdata, n, d);  // a failure leaves the node without extended data
  return DWG_OK;
}

#define TAIL const DwgResbuf* x, DwgDrawing* d, DwgEntity** out, int noHandle
// Picks up p, x, d, out and noHandle from the surrounding function, so each function using it must
// have those names in scope.
#define BEGIN(T, type, data) Begin<T>(p, x, d, out, noHandle, type, data)

DWG_EXPORT int dwg_buildline(const DwgProps* p, const double* e, const double* start,
                             const double* end, TAIL) {
  DwgLineData* l = nullptr;
  int st = BEGIN(DwgLineData, DWG_T_LINE, &l);
  if (st != DWG_OK) return st;
  Put(l->start, start);
  Put(l->end, end);
  // For a null e the slot stays null and the call succeeds, whereas the adders send (0, 0, 1) in
  // that case.
  return WithExtrusion(st, &l->extrusion, e);
}

DWG_EXPORT int dwg_buildpoint(const DwgProps* p, const double* e, const double* point,
                              double angle, TAIL) {
  DwgPointData* t = nullptr;
  int st = BEGIN(DwgPointData, DWG_T_POINT, &t);
  if (st != DWG_OK) return st;
  Put(t->point, point);
  t->angle = angle;
  return WithExtrusion(st, &t->extrusion, e);
}

DWG_EXPORT int dwg_buildcircle(const DwgProps* p, const double* e, const double* centre,
                               double radius, TAIL) {
  DwgCircleData* c = nullptr;
  int st = BEGIN(DwgCircleData, DWG_T_CIRCLE, &c);
  if (st != DWG_OK) return st;
  Put(c->center, centre);
  c->radius = radius;
  return WithExtrusion(st, &c->extrusion, e);
}

DWG_EXPORT int dwg_buildarc(const DwgProps* p, const double* e, const double* centre,
                            double radius, double start, double end, TAIL) {
  DwgArcData* a = nullptr;
  int st = BEGIN(DwgArcData, DWG_T_ARC, &a);
  if (st != DWG_OK) return st;
  Put(a->center, centre);
  a->radius = radius;
  a->startAngle = start;
  a->endAngle = end;
  return WithExtrusion(st, &a->extrusion, e);
}

DWG_EXPORT int dwg_buildarc3point(const DwgProps* p, const double* e, const double* p1,
                                  const double* p2, const double* p3, TAIL) {
  DwgArcData* a = nullptr;
  int st = BEGIN(DwgArcData, DWG_T_ARC, &a);
  if (st != DWG_OK) return st;
  // The node is already made when the points are checked. A refusal therefore leaves an ARC node
  // in *out, with its handle already taken from the seed unless noHandle is set.
  if (!p1 || !p2 || !p3 ||
      dwg_arc3points(p1, p2, p3, a->center, &a->radius, &a->startAngle, &a->endAngle) != 0)
    return DWG_FAIL;
  return WithExtrusion(st, &a->extrusion, e);
}

DWG_EXPORT int dwg_buildshape(const DwgProps* p, const double* e, const double* insertion,
                              double size, const char* shapeName, double rotation,
                              double widthFactor, double oblique, TAIL) {
  (void)shapeName;  // shapes are numbered by their font; the name is not kept
  DwgShapeData* s = nullptr;
  int st = BEGIN(DwgShapeData, DWG_T_SHAPE, &s);
  if (st != DWG_OK) return st;
  Put(s->insertion, insertion);
  s->size = size;
  s->rotation = rotation;
  s->widthFactor = widthFactor;
  s->oblique = oblique;
  return WithExtrusion(st, &s->extrusion, e);
}

DWG_EXPORT int dwg_buildtext(const DwgProps* p, const double* e, const double* insertion,
                             double height, const char* text, double rotation, double widthFactor,
                             double oblique, const char* style, int generation, int hJustify,
                             int vJustify, const double* alignPoint, TAIL) {
  DwgTextData* t = nullptr;
  int st = BEGIN(DwgTextData, DWG_T_TEXT, &t);
  if (st != DWG_OK) return st;
  TextFields(t, d, insertion, height, rotation, widthFactor, oblique, style, generation, hJustify,
             vJustify, alignPoint);
  // Each step carries st forward: if the text could not be stored, no extrusion is added, and
  // dwg_fixtextjust sees the node only when it is complete.
  st = SetText(&t->text, text);
  st = WithExtrusion(st, &t->extrusion, e);
  if (st == DWG_OK) dwg_fixtextjust(*out, d);
  return st;
}

DWG_EXPORT int dwg_buildtrace(const DwgProps* p, const double* e, const double* c1,
                              const double* c2, const double* c3, const double* c4, TAIL) {
  DwgTraceData* t = nullptr;
  int st = BEGIN(DwgTraceData, DWG_T_TRACE, &t);
  if (st != DWG_OK) return st;
  const double* c[4] = {c1, c2, c3, c4};
  // With false a missing fourth corner stays at the origin, whereas SOLID and 3DFACE repeat the
  // third.
  Corners(t->corners, c, false);
  return WithExtrusion(st, &t->extrusion, e);
}

DWG_EXPORT int dwg_buildsolid(const DwgProps* p, const double* e, const double* c1,
                              const double* c2, const double* c3, const double* c4, TAIL) {
  DwgTraceData* t = nullptr;
  int st = BEGIN(DwgTraceData, DWG_T_SOLID, &t);
  if (st != DWG_OK) return st;
  const double* c[4] = {c1, c2, c3, c4};
  Corners(t->corners, c, true);
  return WithExtrusion(st, &t->extrusion, e);
}

DWG_EXPORT int dwg_build3dface(const DwgProps* p, const double* c1, const double* c2,
                               const double* c3, const double* c4, int invisibleEdges, TAIL) {
  DwgFaceData* f = nullptr;
  int st = BEGIN(DwgFaceData, DWG_T_3DFACE, &f);
  if (st != DWG_OK) return st;
  const double* c[4] = {c1, c2, c3, c4};
  Corners(f->corners, c, true);
  f->invisibleEdges = static_cast<int16_t>(invisibleEdges);
  return DWG_OK;
}

DWG_EXPORT int dwg_buildpolyline(const DwgProps* p, const double* e, int entitiesFollow,
                                 const double* point, int flags, double startWidth,
                                 double endWidth, int meshM, int meshN, int smoothM, int smoothN,
                                 int surfaceType, TAIL) {
  (void)entitiesFollow;  // vertices always follow a polyline
  DwgPolylineData* l = nullptr;
  int st = BEGIN(DwgPolylineData, DWG_T_POLYLINE, &l);
  if (st != DWG_OK) return st;
  // Just the Z of the point is kept: (5, 7, 2.5) gives elevation 2.5, and X and Y are dropped.
  l->elevation = point ? point[2] : 0.0;
  l->flags = static_cast<uint8_t>(flags);
  l->startWidth = startWidth;
  l->endWidth = endWidth;
  l->meshM = static_cast<int16_t>(meshM);
  l->meshN = static_cast<int16_t>(meshN);
  l->smoothM = static_cast<int16_t>(smoothM);
  l->smoothN = static_cast<int16_t>(smoothN);
  l->surfaceType = static_cast<int16_t>(surfaceType);
  return WithExtrusion(st, &l->extrusion, e);
}

DWG_EXPORT int dwg_buildvertex(const DwgProps* p, const double* point, double startWidth,
                               double endWidth, double bulge, int flags, double tangent, TAIL) {
  DwgVertexData* v = nullptr;
  int st = BEGIN(DwgVertexData, DWG_T_VERTEX, &v);
  if (st != DWG_OK) return st;
  Put(v->point, point);
  v->startWidth = startWidth;
  v->endWidth = endWidth;
  v->bulge = bulge;
  v->flags = static_cast<uint8_t>(flags);
  v->tangent = tangent;
  return DWG_OK;
}

DWG_EXPORT int dwg_buildseqend(const DwgProps* p, TAIL) {
  DwgSeqendData* s = nullptr;
  // The zeroed block is attached although nothing is filled in, so a SEQEND has a data pointer,
  // unlike the types built with a null data argument.
  return BEGIN(DwgSeqendData, DWG_T_SEQEND, &s);
}

DWG_EXPORT int dwg_buildinsert(const DwgProps* p, const double* e, int attribsFollow,
                               const char* block, const double* insertion, double xScale,
                               double yScale, double zScale, double rotation, int rowCount,
                               int columnCount, double rowSpacing, double columnSpacing, TAIL) {
  DwgInsertData* n = nullptr;
  int st = BEGIN(DwgInsertData, DWG_T_INSERT, &n);
  if (st != DWG_OK) return st;
  n->attribsFollow = static_cast<uint8_t>(attribsFollow);
  n->blockIndex = IndexOr(d, DWG_TBL_BLOCK, block, 0);
  Put(n->insertion, insertion);
  n->xScale = xScale;
  n->yScale = yScale;
  n->zScale = zScale;
  n->rotation = rotation;
  // A count of 0 is taken as a single insert and stored as 1. Rows come before columns in this
  // signature, the reverse of dwg_addinsert, so arguments cannot be carried over position by
  // position.
  n->rowCount = static_cast<int16_t>(rowCount == 0 ? 1 : rowCount);
  n->columnCount = static_cast<int16_t>(columnCount == 0 ? 1 : columnCount);
  n->rowSpacing = rowSpacing;
  n->columnSpacing = columnSpacing;
  return WithExtrusion(st, &n->extrusion, e);
}

DWG_EXPORT int dwg_buildattdef(const DwgProps* p, const double* e, const double* insertion,
                               double height, const char* defaultValue, const char* prompt,
                               const char* tag, int attributeFlags, int fieldLength,
                               double rotation, double widthFactor, double oblique,
                               const char* style, int generation, int hJustify, int vJustify,
                               const double* alignPoint, TAIL) {
  DwgAttdefData* a = nullptr;
  int st = BEGIN(DwgAttdefData, DWG_T_ATTDEF, &a);
  if (st != DWG_OK) return st;
  TextFields(a, d, insertion, height, rotation, widthFactor, oblique, style, generation, hJustify,
             vJustify, alignPoint);
  a->attributeFlags = static_cast<uint8_t>(attributeFlags);
  a->fieldLength = static_cast<uint8_t>(fieldLength);
  st = SetText(&a->defaultValue, defaultValue);
  // The strings are stored one by one and the first failure stops the rest; those already stored
  // stay in the node's data block.
  if (st == DWG_OK) st = SetText(&a->prompt, prompt);
  if (st == DWG_OK) st = SetText(&a->tag, tag);
  return WithExtrusion(st, &a->extrusion, e);
}

DWG_EXPORT int dwg_buildattrib(const DwgProps* p, const double* e, const double* insertion,
                               double height, const char* value, const char* tag,
                               int attributeFlags, int fieldLength, double rotation,
                               double widthFactor, double oblique, const char* style,
                               int generation, int hJustify, int vJustify,
                               const double* alignPoint, TAIL) {
  DwgAttribData* a = nullptr;
  int st = BEGIN(DwgAttribData, DWG_T_ATTRIB, &a);
  if (st != DWG_OK) return st;
  TextFields(a, d, insertion, height, rotation, widthFactor, oblique, style, generation, hJustify,
             vJustify, alignPoint);
  a->attributeFlags = static_cast<uint8_t>(attributeFlags);
  a->fieldLength = static_cast<uint8_t>(fieldLength);
  st = SetText(&a->value, value);
  if (st == DWG_OK) st = SetText(&a->tag, tag);
  return WithExtrusion(st, &a->extrusion, e);
}

DWG_EXPORT int dwg_buildblock(const DwgProps* p, const char* name, int flags,
                              const double* basePoint, const char* path, DwgDrawing* d,
                              DwgEntity** out, int noHandle) {
  (void)flags;  // block flags belong to the BLOCK table record, not to the entity
  // BEGIN expects a variable called x. This builder has no extended-data parameter, so a null one
  // is declared here.
  const DwgResbuf* x = nullptr;
  DwgBlockData* b = nullptr;
  int st = BEGIN(DwgBlockData, DWG_T_BLOCK, &b);
  if (st != DWG_OK) return st;
  Put(b->basePoint, basePoint);
  st = SetText(&b->name, name);
  return st == DWG_OK ? SetText(&b->text3, path) : st;
}

DWG_EXPORT int dwg_builddimension(const DwgProps* p, const double* e, const char* block,
                                  const char* dimStyle, const double* p10, const double* p11,
                                  const double* p12, int dimType, const char* text,
                                  const double* p13, const double* p14, const double* p15,
                                  const double* p16, double leaderLength, double angle,
                                  double horizontalDir, double obliqueAngle, double textRotation,
                                  TAIL) {
  DwgDimensionData* m = nullptr;
  int st = BEGIN(DwgDimensionData, DWG_T_DIMENSION, &m);
  if (st != DWG_OK) return st;
  m->blockIndex = IndexOr(d, DWG_TBL_BLOCK, block, 0);
  // A null style name is stored as -1, while a name that is not in the table becomes 0, so the two
  // cases can be told apart.
  m->styleIndex = dimStyle ? IndexOr(d, DWG_TBL_DIMSTYLE, dimStyle, 0) : -1;
  // Points may be passed as null and then stay zero; the adder of this type demands all seven.
  Put(m->defPoint, p10);
  Put(m->textMid, p11);
  Put(m->point12, p12);
  Put(m->point13, p13);
  Put(m->point14, p14);
  Put(m->point15, p15);
  Put(m->point16, p16);
  m->dimType = static_cast<uint8_t>(dimType);
  m->leaderLength = leaderLength;
  m->angle = angle;
  m->horizontalDir = horizontalDir;
  m->obliqueAngle = obliqueAngle;
  m->textRotation = textRotation;
  st = SetText(&m->text, text);
  return WithExtrusion(st, &m->extrusion, e);
}

DWG_EXPORT int dwg_buildellipse(const DwgProps* p, const double* e, const double* centre,
                                const double* majorAxis, double axisRatio, double startParam,
                                double endParam, TAIL) {
  DwgEllipseData* l = nullptr;
  int st = BEGIN(DwgEllipseData, DWG_T_ELLIPSE, &l);
  if (st != DWG_OK) return st;
  Put(l->center, centre);
  Put(l->majorAxis, majorAxis);
  l->axisRatio = axisRatio;
  l->startParam = startParam;
  l->endParam = endParam;
  return WithExtrusion(st, &l->extrusion, e);
}

DWG_EXPORT int dwg_buildmtext(const DwgProps* p, const double* e, const double* insertion,
                              double height, double rectWidth, const char* text, int attachment,
                              int drawingDirection, const double* xDirection, TAIL) {
  DwgMtextData* m = nullptr;
  int st = BEGIN(DwgMtextData, DWG_T_MTEXT, &m);
  if (st != DWG_OK) return st;
  Put(m->insertion, insertion);
  // A null xDirection leaves the vector at zero; no default axis is filled in.
  Put(m->xDirection, xDirection);
  m->height = height;
  m->rectWidth = rectWidth;
  m->attachment = static_cast<uint8_t>(attachment);
  m->drawingDirection = static_cast<uint8_t>(drawingDirection);
  st = SetText(&m->text, text);
  return WithExtrusion(st, &m->extrusion, e);
}

namespace {
// RAY and XLINE share one data layout, so the type argument is all that separates them. Neither
// takes an extrusion.
int BuildRay(const DwgProps* p, uint8_t type, const double* point, const double* direction, TAIL) {
  DwgRayData* r = nullptr;
  int st = BEGIN(DwgRayData, type, &r);
  if (st != DWG_OK) return st;
  Put(r->point, point);
  Put(r->direction, direction);
  return DWG_OK;
}
}  // namespace

DWG_EXPORT int dwg_buildray(const DwgProps* p, const double* point, const double* direction,
                            TAIL) {
  return BuildRay(p, DWG_T_RAY, point, direction, x, d, out, noHandle);
}

DWG_EXPORT int dwg_buildxline(const DwgProps* p, const double* point, const double* direction,
                              TAIL) {
  return BuildRay(p, DWG_T_XLINE, point, direction, x, d, out, noHandle);
}

// The types below have no data block in memory: a node of type 0 with the common properties.
DWG_EXPORT int dwg_buildleader(const DwgProps* p, const double* e, const double* points,
                               int pathType, int pointCount, TAIL) {
  (void)e, (void)points, (void)pathType, (void)pointCount;
  // T is named explicitly because it cannot be deduced from nullptr. The choice of DwgLineData has
  // no effect, as no block is allocated.
  return BEGIN(DwgLineData, DWG_T_INVALID, nullptr);
}

DWG_EXPORT int dwg_buildmline(const DwgProps* p, TAIL) {
  return BEGIN(DwgLineData, DWG_T_INVALID, nullptr);
}

DWG_EXPORT int dwg_buildspline(const DwgProps* p, TAIL) {
  return BEGIN(DwgLineData, DWG_T_INVALID, nullptr);
}

DWG_EXPORT int dwg_buildtolerance(const DwgProps* p, const double* e, const double* p10,
                                  const double* p11, const char* text, const char* dimStyle,
                                  TAIL) {
  (void)e, (void)p10, (void)p11, (void)text, (void)dimStyle;
  return BEGIN(DwgLineData, DWG_T_INVALID, nullptr);
}

#undef BEGIN
#undef TAIL
