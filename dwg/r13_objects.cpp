// R13 objects: the per-type readers of entities.
//
// Each reader reads its type's fields in stream order into the same data block that an R12
// entity of that type has, so the rest of the library treats an R13 drawing like an R12 one,
// and picks its table references out of the object's handle references. Table controls and
// table records are read in r13_tables.cpp.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "r13.h"

namespace {

// Longest text accepted for strings read with tv; a longer one fails the whole object.
constexpr int kTextLimit = 512;

// Categories of the types 0..73 (see dwg_r13category).
constexpr char kCategories[] =
    "01211121102222211111111111111111111113331160111145454500450045454545454566";
// 74 digits for the types 0 to 73 plus the terminator. A digit lost or added while editing would
// shift the category of every type after it.
static_assert(sizeof(kCategories) == 75);

// The common block is created on first need, so an entity with default settings has none. Returns
// null when memory runs out.
DwgCommonData* Common(DwgEntity* node) {
  if (!node->common) node->common = static_cast<DwgCommonData*>(std::calloc(1, sizeof(DwgCommonData)));
  return node->common;
}

// Stores an owned double in *slot. Returns 0 or -2.
int OwnDouble(double** slot, double v) {
  // An existing allocation is reused, so setting the value twice does not leak.
  if (!*slot) *slot = static_cast<double*>(std::malloc(sizeof(double)));
  if (!*slot) return -2;
  **slot = v;
  return 0;
}

// Entity tail: colour, linetype scale, visibility.
void ReadTail(DwgR13Fields& in, DwgEntity* node) {
  // All three fields are read before the status is tested, as each has to be consumed in order
  // even if it holds a default.
  node->color = in.bs();
  double ltscale = in.bd();
  int16_t visibility = in.bs();
  if (in.status() != 0) return;
  // A scale of 1.0 is the default and is expressed by leaving the pointer null.
  if (ltscale != 1.0 && (!Common(node) || OwnDouble(&node->common->ltscale, ltscale) != 0))
    in.fail(-2);
  if (visibility != 0) {
    if (Common(node)) node->common->visibility = visibility;
    else in.fail(-2);
  }
}

void ReadThickness(DwgR13Fields& in, DwgEntity* node) {
  double t = in.bd();
  // Zero thickness is likewise left out, so no block is allocated for it.
  if (in.status() == 0 && t != 0.0 && (!Common(node) || OwnDouble(&node->common->thickness, t) != 0))
    in.fail(-2);
}

void ReadExtrusion(DwgR13Fields& in, double** slot) {
  double v[3];
  in.bd3(v);
  // A default extrusion leaves the slot null. The slot must be null on entry, because the
  // allocation below replaces it without freeing; the zeroed data block from dwg_r13readtype sees
  // to that.
  if (in.status() != 0 || dwg_isdefextrusion(v)) return;
  *slot = static_cast<double*>(std::malloc(3 * sizeof(double)));
  if (*slot) dwg_copypoint(*slot, v);
  else in.fail(-2);
}

// For points stored as two raw doubles with a shared elevation: the caller reads z separately and
// passes it in.
void Read2d(DwgR13Fields& in, double p[3], double z) {
  p[0] = in.rd();
  p[1] = in.rd();
  p[2] = z;
}

// Layer and linetype references of an entity and the `extra` references of its type after
// them (style, block, dimension style); each output may be null.
void TakeRefs(DwgEntity* node, DwgHandleRef** first, DwgHandleRef** second) {
  DwgObjectInfo* info = node->objectInfo;
  bool byLayer = (info->modeBits & DWG_R13_BYLAYER_LT) != 0;
  info->layerRef = dwg_r13ref5(node, 1);
  info->ltypeRef = byLayer ? nullptr : dwg_r13ref5(node, 2);
  // With linetype BYLAYER the stream carries no linetype reference, and the ones after it move up
  // by one: a style is then reference 2 instead of 3.
  int next = byLayer ? 2 : 3;
  if (first) *first = dwg_r13ref5(node, next);
  if (second) *second = dwg_r13ref5(node, next + 1);
}

// ---- Readers -----------------------------------------------------------------------------------

template <class T>
T* Data(DwgEntity* node) { return static_cast<T*>(node->data); }

void ReadPoint(DwgR13Fields& in, DwgEntity* n, int) {
  auto* d = Data<DwgPointData>(n);
  in.bd3(d->point);
  ReadThickness(in, n);
  ReadExtrusion(in, &d->extrusion);
  d->angle = in.bd();
}

void ReadLine(DwgR13Fields& in, DwgEntity* n, int) {
  auto* d = Data<DwgLineData>(n);
  in.bd3(d->start);
  in.bd3(d->end);
  ReadThickness(in, n);
  ReadExtrusion(in, &d->extrusion);
}

void ReadCircle(DwgR13Fields& in, DwgEntity* n, int) {
  auto* d = Data<DwgCircleData>(n);
  in.bd3(d->center);
  d->radius = in.bd();
  ReadThickness(in, n);
  ReadExtrusion(in, &d->extrusion);
}

void ReadArc(DwgR13Fields& in, DwgEntity* n, int) {
  auto* d = Data<DwgArcData>(n);
  in.bd3(d->center);
  d->radius = in.bd();
  ReadThickness(in, n);
  ReadExtrusion(in, &d->extrusion);
  d->startAngle = in.bd();
  d->endAngle = in.bd();
}

// The fields that TEXT, ATTRIB and ATTDEF share, up to the justification.
template <class T>
void ReadTextBody(DwgR13Fields& in, DwgEntity* n, T* d, char** text) {
  double z = in.bd();
  Read2d(in, d->insertion, z);
  Read2d(in, d->alignPoint, z);
  ReadExtrusion(in, &d->extrusion);
  ReadThickness(in, n);
  d->oblique = in.bd();
  d->rotation = in.bd();
  d->height = in.bd();
  d->widthFactor = in.bd();
  *text = in.tv(kTextLimit);
  d->generation = static_cast<uint8_t>(in.bs());
  d->hJustify = static_cast<uint8_t>(in.bs());
  d->vJustify = static_cast<uint8_t>(in.bs());
}

void ReadText(DwgR13Fields& in, DwgEntity* n, int) {
  auto* d = Data<DwgTextData>(n);
  ReadTextBody(in, n, d, &d->text);
  TakeRefs(n, &d->styleRef, nullptr);
}

void ReadAttrib(DwgR13Fields& in, DwgEntity* n, int) {
  auto* d = Data<DwgAttribData>(n);
  // For an attribute the shared text is its value; the tag follows it as a second string.
  ReadTextBody(in, n, d, &d->value);
  d->tag = in.tv(kTextLimit);
  d->fieldLength = static_cast<uint8_t>(in.bs());
  d->attributeFlags = in.rc();
  TakeRefs(n, &d->styleRef, nullptr);
}

void ReadAttdef(DwgR13Fields& in, DwgEntity* n, int) {
  auto* d = Data<DwgAttdefData>(n);
  // Here the shared text is the default value. The prompt comes last, after the flags, unlike the
  // two other strings.
  ReadTextBody(in, n, d, &d->defaultValue);
  d->tag = in.tv(kTextLimit);
  d->fieldLength = static_cast<uint8_t>(in.bs());
  d->attributeFlags = in.rc();
  d->prompt = in.tv(kTextLimit);
  TakeRefs(n, &d->styleRef, nullptr);
}

void ReadNothing(DwgR13Fields&, DwgEntity*, int) {}

// Serves types 7 and 8. Only type 8 carries the array fields, so reading them for type 7 would run
// into unrelated bits.
void ReadInsert(DwgR13Fields& in, DwgEntity* n, int type) {
  auto* d = Data<DwgInsertData>(n);
  in.bd3(d->insertion);
  d->xScale = in.bd();
  d->yScale = in.bd();
  d->zScale = in.bd();
  d->rotation = in.bd();
  ReadExtrusion(in, &d->extrusion);
  d->attribsFollow = in.bit() ? 1 : 0;
  if (type == 8) {
    d->columnCount = in.bs();
    d->rowCount = in.bs();
    d->columnSpacing = in.bd();
    d->rowSpacing = in.bd();
  } else {
    d->columnCount = d->rowCount = 1;  // a single insert
  }
  TakeRefs(n, &d->blockRef, nullptr);
}

void ReadPline2d(DwgR13Fields& in, DwgEntity* n, int) {
  auto* d = Data<DwgPolylineData>(n);
  d->flags = static_cast<uint8_t>(in.bs());
  d->surfaceType = in.bs();
  d->startWidth = in.bd();
  d->endWidth = in.bd();
  ReadThickness(in, n);
  d->elevation = in.bd();
  ReadExtrusion(in, &d->extrusion);
}

// The stream has two separate bytes, which are folded into polyline flags: 8 for 3D, 4 for
// spline-fitted, 1 for closed. Spline byte 2 and closed byte 1 give flags 13 and surface type 6.
void ReadPline3d(DwgR13Fields& in, DwgEntity* n, int) {
  auto* d = Data<DwgPolylineData>(n);
  uint8_t spline = in.rc();
  uint8_t closed = in.rc();
  d->flags = static_cast<uint8_t>(8 | (spline ? 4 : 0) | (closed & 1));
  d->surfaceType = static_cast<int16_t>((spline & 1) ? 5 : (spline & 2) ? 6 : 0);
}

void ReadPface(DwgR13Fields& in, DwgEntity* n, int) {
  auto* d = Data<DwgPolylineData>(n);
  // The stream has no flags for this type, so the polyface bit is set here.
  d->flags = 64;
  d->meshM = in.bs();
  d->meshN = in.bs();
}

void ReadMesh(DwgR13Fields& in, DwgEntity* n, int) {
  auto* d = Data<DwgPolylineData>(n);
  d->flags = static_cast<uint8_t>(in.bs());
  d->surfaceType = in.bs();
  d->meshM = in.bs();
  d->meshN = in.bs();
  d->smoothM = in.bs();
  d->smoothN = in.bs();
}

void ReadVertex2d(DwgR13Fields& in, DwgEntity* n, int) {
  auto* d = Data<DwgVertexData>(n);
  d->flags = in.rc();
  in.bd3(d->point);
  d->startWidth = in.bd();
  // A negative start width is a short form for equal widths, and no end width follows it in the
  // stream: -2.5 sets both to 2.5. Reading an end width anyway would take the bulge for it.
  if (d->startWidth < 0) {
    d->startWidth = std::fabs(d->startWidth);
    d->endWidth = d->startWidth;
  } else {
    d->endWidth = in.bd();
  }
  d->bulge = in.bd();
  d->tangent = in.bd();
}

void ReadVertex(DwgR13Fields& in, DwgEntity* n, int) {
  auto* d = Data<DwgVertexData>(n);
  d->flags = in.rc();
  in.bd3(d->point);
}

void ReadFaceIndex(DwgR13Fields& in, DwgEntity* n, int) {
  auto* d = Data<DwgVertexData>(n);
  // Marks the vertex as a polyface face record; the stream supplies just the four indices.
  d->flags = 128;
  for (int16_t& i : d->faceIndices) i = in.bs();
}

void ReadFace(DwgR13Fields& in, DwgEntity* n, int) {
  auto* d = Data<DwgFaceData>(n);
  for (auto& corner : d->corners) in.bd3(corner);
  d->invisibleEdges = in.bs();
}

// Serves both SOLID and TRACE. The four corners are flat and share one elevation, which is read
// before them.
void ReadSolid(DwgR13Fields& in, DwgEntity* n, int) {
  auto* d = Data<DwgTraceData>(n);
  ReadThickness(in, n);
  double z = in.bd();
  for (auto& corner : d->corners) Read2d(in, corner, z);
  ReadExtrusion(in, &d->extrusion);
}

void ReadEllipse(DwgR13Fields& in, DwgEntity* n, int) {
  auto* d = Data<DwgEllipseData>(n);
  in.bd3(d->center);
  in.bd3(d->majorAxis);
  ReadExtrusion(in, &d->extrusion);
  d->axisRatio = in.bd();
  d->startParam = in.bd();
  d->endParam = in.bd();
}

void ReadRay(DwgR13Fields& in, DwgEntity* n, int) {
  auto* d = Data<DwgRayData>(n);
  in.bd3(d->point);
  in.bd3(d->direction);
}

// MTEXT contents: a bit short length and that many raw bytes, with no limit of its own.
char* ReadLongText(DwgR13Fields& in) {
  int16_t length = in.bs();
  if (in.status() != 0) return nullptr;
  if (length < 0) {
    in.fail(-7);
    return nullptr;
  }
  char* text = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
  if (!text) {
    in.fail(-2);
    return nullptr;
  }
  for (int i = 0; i < length; ++i) text[i] = static_cast<char>(in.rc());
  text[length] = '\0';
  return text;
}

void ReadMtext(DwgR13Fields& in, DwgEntity* n, int) {
  auto* d = Data<DwgMtextData>(n);
  in.bd3(d->insertion);
  ReadExtrusion(in, &d->extrusion);
  in.bd3(d->xDirection);
  d->rectWidth = in.bd();
  d->height = in.bd();
  d->attachment = static_cast<uint8_t>(in.bs());
  d->drawingDirection = static_cast<uint8_t>(in.bs());
  d->extentsHeight = in.bd();
  d->extentsWidth = in.bd();
  d->text = ReadLongText(in);
  TakeRefs(n, &d->styleRef, nullptr);
}

// Dimension subtypes 20..26: the R12 dimension type and the points in stream order.
struct DimensionForm {
  uint8_t dimType;
  int pointCount;
  size_t points[4];
};
#define DIM_OFF(f) offsetof(DwgDimensionData, f)
constexpr DimensionForm kDimensionForms[] = {
    {6, 3, {DIM_OFF(defPoint), DIM_OFF(point13), DIM_OFF(point14)}},
    {0, 3, {DIM_OFF(point13), DIM_OFF(point14), DIM_OFF(defPoint)}},
    {1, 3, {DIM_OFF(point13), DIM_OFF(point14), DIM_OFF(defPoint)}},
    {5, 4, {DIM_OFF(defPoint), DIM_OFF(point13), DIM_OFF(point14), DIM_OFF(point15)}},
    {2, 4, {DIM_OFF(point13), DIM_OFF(point14), DIM_OFF(point15), DIM_OFF(defPoint)}},
    {4, 2, {DIM_OFF(defPoint), DIM_OFF(point15)}},
    {3, 2, {DIM_OFF(point15), DIM_OFF(defPoint)}},
};
#undef DIM_OFF

// Reads the part that all dimensions share, then the points in the order given by the type's row,
// then the extra fields of single types.
void ReadDimension(DwgR13Fields& in, DwgEntity* n, int type) {
  auto* d = Data<DwgDimensionData>(n);
  const DimensionForm& form = kDimensionForms[type - 20];
  ReadExtrusion(in, &d->extrusion);
  d->textMid[0] = in.rd();
  d->textMid[1] = in.rd();
  double z = in.bd();
  d->textMid[2] = z;
  uint8_t flags = in.rc();
  d->text = in.tv(kTextLimit);
  d->textRotation = in.bd();
  d->horizontalDir = in.bd();
  in.bd3(d->ones);
  in.bd();  // insertion rotation: the record has no field for it
  Read2d(in, d->point12, z);
  // Type 24 has one more flat point, stored ahead of the points from the table.
  if (type == 24) Read2d(in, d->point16, z);
  // Stream bit 1 is the inverse of the 128 flag, while bit 2 carries over as 32. Type 21 with
  // flags 2 gives 0 + 128 + 32 = 160; type 22 with flags 3 gives 1 + 0 + 32 = 33.
  d->dimType = static_cast<uint8_t>(form.dimType + ((flags & 1) ? 0 : 128) + ((flags & 2) ? 32 : 0));
  char* base = reinterpret_cast<char*>(d);
  // The offsets let one loop fill differently named fields. Each must be the offset of an array of
  // three doubles within the data block.
  for (int i = 0; i < form.pointCount; ++i) in.bd3(reinterpret_cast<double*>(base + form.points[i]));
  // The extra byte exists only for type 20. The test of the type comes first so that no byte is
  // consumed for the others.
  if (type == 20 && (in.rc() & 1)) d->dimType = static_cast<uint8_t>(d->dimType + 64);
  if (type == 21) {
    d->obliqueAngle = in.bd();
    d->angle = in.bd();
  } else if (type == 22) {
    d->obliqueAngle = in.bd();
  } else if (type == 25 || type == 26) {
    d->leaderLength = in.bd();
  }
  TakeRefs(n, &d->dimStyleRef, &d->blockRef);
}

// ---- Dispatch ----------------------------------------------------------------------------------

using Reader = void (*)(DwgR13Fields&, DwgEntity*, int);
// One row covers a range of stream types that share a node type, a data block and a reader. The
// reader receives the actual type and can tell them apart, as ReadInsert does for 7 and 8.
struct EntityForm {
  int firstType, lastType;
  uint8_t nodeType;
  size_t dataSize;  // 0: no data block
  bool tail;        // the entity tail comes first
  Reader read;
};

// The data size must match the struct that the reader casts to, since the reader writes through
// that cast with no further check.
constexpr EntityForm kEntityForms[] = {
    {1, 1, DWG_T_TEXT, sizeof(DwgTextData), true, ReadText},
    {2, 2, DWG_T_ATTRIB, sizeof(DwgAttribData), true, ReadAttrib},
    {3, 3, DWG_T_ATTDEF, sizeof(DwgAttdefData), true, ReadAttdef},
    {4, 4, DWG_T_BLOCK, 0, false, ReadNothing},
    {5, 5, DWG_T_ENDBLK, 0, true, ReadNothing},
    {6, 6, DWG_T_SEQEND, sizeof(DwgSeqendData), true, ReadNothing},
    {7, 8, DWG_T_INSERT, sizeof(DwgInsertData), true, ReadInsert},
    {10, 10, DWG_T_VERTEX, sizeof(DwgVertexData), true, ReadVertex2d},
    {11, 13, DWG_T_VERTEX, sizeof(DwgVertexData), true, ReadVertex},
    {14, 14, DWG_T_VERTEX, sizeof(DwgVertexData), true, ReadFaceIndex},
    {15, 15, DWG_T_POLYLINE, sizeof(DwgPolylineData), true, ReadPline2d},
    {16, 16, DWG_T_POLYLINE, sizeof(DwgPolylineData), true, ReadPline3d},
    {17, 17, DWG_T_ARC, sizeof(DwgArcData), true, ReadArc},
    {18, 18, DWG_T_CIRCLE, sizeof(DwgCircleData), true, ReadCircle},
    {19, 19, DWG_T_LINE, sizeof(DwgLineData), true, ReadLine},
    {20, 26, DWG_T_DIMENSION, sizeof(DwgDimensionData), true, ReadDimension},
    {27, 27, DWG_T_POINT, sizeof(DwgPointData), true, ReadPoint},
    {28, 28, DWG_T_3DFACE, sizeof(DwgFaceData), true, ReadFace},
    {29, 29, DWG_T_POLYLINE, sizeof(DwgPolylineData), true, ReadPface},
    {30, 30, DWG_T_POLYLINE, sizeof(DwgPolylineData), true, ReadMesh},
    {31, 31, DWG_T_SOLID, sizeof(DwgTraceData), true, ReadSolid},
    {32, 32, DWG_T_TRACE, sizeof(DwgTraceData), true, ReadSolid},
    {35, 35, DWG_T_ELLIPSE, sizeof(DwgEllipseData), true, ReadEllipse},
    {40, 40, DWG_T_RAY, sizeof(DwgRayData), true, ReadRay},
    {41, 41, DWG_T_XLINE, sizeof(DwgRayData), true, ReadRay},
    {44, 44, DWG_T_MTEXT, sizeof(DwgMtextData), true, ReadMtext},
};

const EntityForm* FindForm(int type) {
  for (const EntityForm& f : kEntityForms)
    if (type >= f.firstType && type <= f.lastType) return &f;
  return nullptr;
}

}  // namespace

// Types outside the table give 0, apart from 500, which shares category 6 with types 42, 72 and
// 73.
int dwg_r13category(int type) {
  if (type >= 0 && type <= 73) return kCategories[type] - '0';
  return type == 500 ? 6 : 0;
}

// Counts from 1 and only over references with code 5; n is lowered for those alone. With codes 4,
// 5, 3, 5 and n = 2 the fourth entry is returned. Null means there are fewer than n.
DwgHandleRef* dwg_r13ref5(DwgEntity* node, int n) {
  if (!node->objectInfo) return nullptr;
  for (DwgHandleRef* r = node->objectInfo->refs; r; r = r->next)
    if (r->code == 5 && --n == 0) return r;
  return nullptr;
}

void dwg_r13release(DwgEntity* node, int parts) {
  // The parts to drop are moved to a temporary entity that is freed in their place, so node itself
  // survives with null pointers. The type goes along because the layout of the data block depends
  // on it.
  DwgEntity* shell = static_cast<DwgEntity*>(std::calloc(1, sizeof(DwgEntity)));
  if (!shell) return;  // what stays attached is freed with the drawing
  shell->type = node->type;
  if (parts & DWG_R13_RELEASE_DATA) {
    shell->data = node->data;
    node->data = nullptr;
  }
  if (parts & DWG_R13_RELEASE_INFO) {
    shell->objectInfo = node->objectInfo;
    node->objectInfo = nullptr;
  }
  dwg_freeentll(shell);
}

// Table controls and records go to dwg_r13tablerec; entities are handled through kEntityForms.
// Returns 0 on success, -2 when memory runs out and -7 when an entity's fields cannot be read.
int dwg_r13readtype(DwgDrawing* drawing, DwgR13Cursor* cursor, int type, DwgEntity* node) {
  DwgR13Fields in(cursor);
  int category = dwg_r13category(type);
  if (category == 4 || category == 5) {
    int r = dwg_r13tablerec(drawing, in, type, node);
    if (r != 0) dwg_r13release(node, DWG_R13_RELEASE_DATA);
    return r;
  }
  const EntityForm* form = FindForm(type);
  // A type without a reader is not an error: the node keeps its type and gets no data.
  if (!form) return 0;
  // Set before anything can fail, because dwg_r13release passes this type on when it frees the
  // data.
  node->type = form->nodeType;
  if (form->dataSize > 0) {
    // Zeroed memory matters: the readers leave slots null for defaults, and after a failure the
    // fields not reached must not hold stray pointers.
    node->data = std::calloc(1, form->dataSize);
    if (!node->data) return -2;
  }
  // Sets layer and linetype for every entity, including those whose reader never calls TakeRefs.
  // Readers that need a style or block call it again with their outputs.
  TakeRefs(node, nullptr, nullptr);
  if (form->tail) ReadTail(in, node);
  form->read(in, node, type);
  // The readers return nothing, so this single test covers all their reads. Texts and extrusions
  // already attached go away with the data block.
  if (in.status() != 0) {
    dwg_r13release(node, DWG_R13_RELEASE_DATA);
    return in.status() == -2 ? -2 : -7;
  }
  return 0;
}
