// The R10/R12 entity record reader: one record into a DwgEntity node with its common fields
// and the per-type data block.
//
// Every field is read through a cursor bounded by the record's own length: a record whose
// fields would run past it is refused as bad (-6), never read beyond its bytes.
#include <cstdlib>
#include <cstring>
#include <string>

#include "records.h"

namespace {

// A bounded reader over the bytes of one record.
struct Cursor {
  // Start of the whole record, header included; pos counts from here, so offsets match those in
  // the file. The bytes belong to the caller.
  const unsigned char* p;
  int32_t len;
  int32_t pos;
  // Sticky: after one overrun each later Take fails too, so the readers can run through all their
  // fields unchecked and dwg_readent tests this once at the end.
  bool bad = false;
  // Checks before moving. With len 20 and pos 16, Real asks for 8, 24 exceeds 20, so pos stays 16,
  // bad is set and the value is 0.0. pos and n each stay within 65535, so the sum cannot overflow.
  bool Take(int32_t n) {
    if (bad || n < 0 || pos + n > len) return bad = true, false;
    pos += n;
    return true;
  }
  uint8_t U8() { return Take(1) ? p[pos - 1] : 0; }
  int16_t I16() { return Take(2) ? dwg_rd16(p + pos - 2) : 0; }
  int32_t I32() { return Take(4) ? dwg_rd32(p + pos - 4) : 0; }
  double Real() { return Take(8) ? dwg_rdreal(p + pos - 8) : 0.0; }
  void Xy(double* v, double z) { v[0] = Real(); v[1] = Real(); v[2] = z; }
  void Xyz(double* v) { v[0] = Real(); v[1] = Real(); v[2] = Real(); }
  // A counted text (at most 512 characters kept); false only on no memory.
  bool Text(char** slot) {
    // A negative count is taken as an empty text.
    int16_t n = I16();
    if (n < 0) n = 0;
    // Taken before Take moves pos past the text.
    const char* start = reinterpret_cast<const char*>(p + pos);
    // An overrun still returns true: it is recorded in bad, while false is kept for lack of
    // memory.
    if (!Take(n)) return true;
    // The record's text has no terminator, hence the counted copy. A zero byte inside it ends the
    // text early, since it is passed on as a C string.
    return dwg_setstr(slot, std::string(start, static_cast<size_t>(n)).c_str(), 512) == 0;
  }
};

// What the per-type readers see: the cursor, the option bits, the elevation, 2D flag.
struct RecordCtx {
  Cursor c;
  // Says which optional fields are present. A bit's meaning depends on the entity type: 0x02 is
  // the angle of a POINT but the style of a SHAPE.
  uint16_t opt;
  // Stays 0.0 unless ReadCommon finds an elevation field; used as z for points stored as x and y
  // only.
  double elev;
  bool flat;  // entity flag 0x04 on LINE, POINT, 3DFACE: points have no z
  DwgReadState* state;
  bool noMemory = false;
  bool Has(uint16_t bit) const { return (opt & bit) != 0; }
  void Point(double* v) {
    if (flat) c.Xy(v, 0.0);
    else c.Xyz(v);
  }
  // The vector is a separate allocation owned by the entity's data block; a null slot means the
  // record had none. On no memory the cursor does not advance, which is harmless because ReadData
  // then gives the record up.
  void Extrusion(double** slot) {
    *slot = static_cast<double*>(std::calloc(3, sizeof(double)));
    if (!*slot) { noMemory = true; return; }
    c.Xyz(*slot);
  }
  void Text(char** slot) {
    if (!c.Text(slot)) noMemory = true;
  }
  void OptExtrusion(uint16_t bit, double** slot) {
    if (Has(bit)) Extrusion(slot);
  }
  // Without the bit, *v is left as it was, so a default other than zero must be stored before the
  // call. The fields carry no tags: the order of these calls is the file layout and must not
  // change.
  void OptReal(uint16_t bit, double* v) {
    if (Has(bit)) *v = c.Real();
  }
  void OptU8(uint16_t bit, uint8_t* v) {
    if (Has(bit)) *v = c.U8();
  }
  void OptI16(uint16_t bit, int16_t* v) {
    if (Has(bit)) *v = c.I16();
  }
};

// Hooks the block to the node before it is filled, so a record that fails halfway still leaves it
// reachable from there. calloc gives absent fields zero or null; T must therefore be plain data.
template <typename T>
T* Make(void** data) {
  *data = std::calloc(1, sizeof(T));
  return static_cast<T*>(*data);
}

void ReadLine(RecordCtx& r, DwgLineData* e) {
  r.Point(e->start);
  r.Point(e->end);
  r.OptExtrusion(0x01, &e->extrusion);
}

void ReadPoint(RecordCtx& r, DwgPointData* e) {
  r.Point(e->point);
  r.OptExtrusion(0x01, &e->extrusion);
  r.OptReal(0x02, &e->angle);
}

void ReadCircle(RecordCtx& r, DwgCircleData* e) {
  r.c.Xy(e->center, r.elev);
  e->radius = r.c.Real();
  r.OptExtrusion(0x01, &e->extrusion);
}

void ReadShape(RecordCtx& r, DwgShapeData* e) {
  r.c.Xy(e->insertion, r.elev);
  e->size = r.c.Real();
  e->shapeNumber = r.c.U8();
  // The zero from calloc would be a wrong default for a factor, so 1.0 is set before the optional
  // read.
  e->widthFactor = 1.0;
  r.OptReal(0x01, &e->rotation);
  if (r.Has(0x02)) e->styleIndex = r.c.U8();
  r.OptReal(0x04, &e->widthFactor);
  r.OptReal(0x08, &e->oblique);
  r.OptExtrusion(0x10, &e->extrusion);
}

void ReadText(RecordCtx& r, DwgTextData* e) {
  r.c.Xy(e->insertion, r.elev);
  e->height = r.c.Real();
  r.Text(&e->text);
  e->widthFactor = 1.0;
  // Gives the alignment point its z even when bit 0x40 is clear and the point itself is absent.
  e->alignPoint[2] = r.elev;
  r.OptReal(0x01, &e->rotation);
  r.OptReal(0x02, &e->widthFactor);
  r.OptReal(0x04, &e->oblique);
  if (r.Has(0x08)) e->styleIndex = r.c.U8();
  r.OptU8(0x10, &e->generation);
  r.OptU8(0x20, &e->hJustify);
  if (r.Has(0x40)) r.c.Xy(e->alignPoint, r.elev);
  r.OptExtrusion(0x80, &e->extrusion);
  r.OptU8(0x100, &e->vJustify);
}

void ReadArc(RecordCtx& r, DwgArcData* e) {
  r.c.Xy(e->center, r.elev);
  e->radius = r.c.Real();
  e->startAngle = r.c.Real();
  e->endAngle = r.c.Real();
  r.OptExtrusion(0x01, &e->extrusion);
}

void ReadTrace(RecordCtx& r, DwgTraceData* e) {
  // The corners are stored as x and y and share the one elevation of the record.
  for (auto& corner : e->corners) r.c.Xy(corner, r.elev);
  r.OptExtrusion(0x01, &e->extrusion);
}

void ReadBlock(RecordCtx& r, DwgBlockData* e) {
  r.c.Xy(e->basePoint, r.elev);
  if (r.Has(0x02)) r.Text(&e->text3);
  if (r.Has(0x04)) r.Text(&e->name);
}

void ReadInsert(RecordCtx& r, DwgInsertData* e, uint8_t flags) {
  // Comes from the flags byte of the record header, not from the option bits, which is why flags
  // is passed in.
  e->attribsFollow = (flags & 0x80) ? 1 : 0;
  e->blockIndex = r.c.I16();
  r.c.Xy(e->insertion, r.elev);
  e->xScale = e->yScale = e->zScale = 1.0;
  e->columnCount = e->rowCount = 1;  // a single insert: the writer leaves counts of 1 out
  r.OptReal(0x01, &e->xScale);
  r.OptReal(0x02, &e->yScale);
  r.OptReal(0x04, &e->rotation);
  r.OptReal(0x08, &e->zScale);
  r.OptI16(0x10, &e->columnCount);
  r.OptI16(0x20, &e->rowCount);
  r.OptReal(0x40, &e->columnSpacing);
  r.OptReal(0x80, &e->rowSpacing);
  r.OptExtrusion(0x100, &e->extrusion);
}

// The fields ATTDEF and ATTRIB share after their texts.
template <typename T>
void ReadAttrTail(RecordCtx& r, T* e) {
  // This byte is present in each record. After it the layout follows TEXT with the bits moved up
  // one place, as 0x01 is taken by the field length: rotation is 0x01 in TEXT and 0x02 here.
  e->attributeFlags = r.c.U8();
  e->widthFactor = 1.0;
  e->alignPoint[2] = r.elev;
  r.OptU8(0x01, &e->fieldLength);
  r.OptReal(0x02, &e->rotation);
  r.OptReal(0x04, &e->widthFactor);
  r.OptReal(0x08, &e->oblique);
  if (r.Has(0x10)) e->styleIndex = r.c.U8();
  r.OptU8(0x20, &e->generation);
  r.OptU8(0x40, &e->hJustify);
  if (r.Has(0x80)) r.c.Xy(e->alignPoint, r.elev);
  r.OptExtrusion(0x100, &e->extrusion);
  r.OptU8(0x200, &e->vJustify);
}

void ReadAttdef(RecordCtx& r, DwgAttdefData* e) {
  r.c.Xy(e->insertion, r.elev);
  e->height = r.c.Real();
  r.Text(&e->defaultValue);
  r.Text(&e->prompt);
  r.Text(&e->tag);
  ReadAttrTail(r, e);
}

void ReadAttrib(RecordCtx& r, DwgAttribData* e) {
  r.c.Xy(e->insertion, r.elev);
  e->height = r.c.Real();
  r.Text(&e->value);
  r.Text(&e->tag);
  ReadAttrTail(r, e);
}

void ReadPolyline(RecordCtx& r, DwgPolylineData* e) {
  e->elevation = r.elev;
  r.OptU8(0x01, &e->flags);
  r.OptReal(0x02, &e->startWidth);
  r.OptReal(0x04, &e->endWidth);
  r.OptExtrusion(0x08, &e->extrusion);
  r.OptI16(0x10, &e->meshM);
  r.OptI16(0x20, &e->meshN);
  r.OptI16(0x40, &e->smoothM);
  r.OptI16(0x80, &e->smoothN);
  r.OptI16(0x100, &e->surfaceType);
  // Kept for the VERTEX records that follow, which store a width only when it differs. Records
  // must therefore be read in file order.
  r.state->startWidth = e->startWidth;
  r.state->endWidth = e->endWidth;
}

void ReadVertex(RecordCtx& r, DwgVertexData* e) {
  e->point[2] = r.elev;
  // Here the bit means the opposite of the others: 0x4000 set says that no point is stored.
  if (!r.Has(0x4000)) r.c.Xy(e->point, r.elev);
  // Start from the widths of the last POLYLINE read. If that had 2.5 and the vertex has no bit
  // 0x01, its start width is 2.5.
  e->startWidth = r.state->startWidth;
  e->endWidth = r.state->endWidth;
  r.OptReal(0x01, &e->startWidth);
  r.OptReal(0x02, &e->endWidth);
  r.OptReal(0x04, &e->bulge);
  r.OptU8(0x08, &e->flags);
  r.OptReal(0x10, &e->tangent);
  // Bits 0x20, 0x40, 0x80 and 0x100, one for each index.
  for (int i = 0; i < 4; ++i) r.OptI16(static_cast<uint16_t>(0x20 << i), &e->faceIndices[i]);
}

void ReadFace(RecordCtx& r, DwgFaceData* e) {
  for (auto& corner : e->corners) r.Point(corner);
  r.OptI16(0x01, &e->invisibleEdges);
}

void ReadDimension(RecordCtx& r, DwgDimensionData* e) {
  e->blockIndex = r.c.I16();
  r.c.Xyz(e->defPoint);
  r.c.Xy(e->textMid, r.elev);
  e->point12[2] = e->point16[2] = r.elev;
  // Marks a record that names no style; 0 would be a valid index.
  e->styleIndex = -1;
  if (r.Has(0x01)) r.c.Xy(e->point12, r.elev);
  r.OptU8(0x02, &e->dimType);
  if (r.Has(0x04)) r.Text(&e->text);
  if (r.Has(0x08)) r.c.Xyz(e->point13);
  if (r.Has(0x10)) r.c.Xyz(e->point14);
  if (r.Has(0x20)) r.c.Xyz(e->point15);
  if (r.Has(0x40)) r.c.Xy(e->point16, r.elev);
  r.OptReal(0x80, &e->leaderLength);
  r.OptReal(0x100, &e->angle);
  r.OptReal(0x200, &e->obliqueAngle);
  r.OptReal(0x400, &e->textRotation);
  r.OptReal(0x2000, &e->horizontalDir);
  r.OptExtrusion(0x4000, &e->extrusion);
  r.OptI16(0x8000, &e->styleIndex);
  // Not stored in the record; filled in as constants.
  e->ones[0] = e->ones[1] = e->ones[2] = 1.0;
}

void ReadViewport(RecordCtx& r, DwgViewportData* e) {
  r.c.Xyz(e->center);
  e->width = r.c.Real();
  e->height = r.c.Real();
  e->viewportId = r.c.I16();
  e->status = -1;
}

// Makes the data block of the node's type and fills it; false on no memory.
bool ReadData(RecordCtx& r, DwgEntity* node, uint8_t flags) {
  void** d = &node->data;
  switch (node->type & 0x7F) {
    case DWG_T_LINE: if (auto* e = Make<DwgLineData>(d)) ReadLine(r, e); break;
    case DWG_T_POINT: if (auto* e = Make<DwgPointData>(d)) ReadPoint(r, e); break;
    case DWG_T_CIRCLE: if (auto* e = Make<DwgCircleData>(d)) ReadCircle(r, e); break;
    case DWG_T_SHAPE: if (auto* e = Make<DwgShapeData>(d)) ReadShape(r, e); break;
    case DWG_T_TEXT: if (auto* e = Make<DwgTextData>(d)) ReadText(r, e); break;
    case DWG_T_ARC: if (auto* e = Make<DwgArcData>(d)) ReadArc(r, e); break;
    case DWG_T_TRACE:
    case DWG_T_SOLID: if (auto* e = Make<DwgTraceData>(d)) ReadTrace(r, e); break;
    case DWG_T_BLOCK: if (auto* e = Make<DwgBlockData>(d)) ReadBlock(r, e); break;
    // Has no data block, so it must return here: the test after the switch takes a null block for
    // lack of memory.
    case DWG_T_ENDBLK: return true;
    case DWG_T_INSERT: if (auto* e = Make<DwgInsertData>(d)) ReadInsert(r, e, flags); break;
    case DWG_T_ATTDEF: if (auto* e = Make<DwgAttdefData>(d)) ReadAttdef(r, e); break;
    case DWG_T_ATTRIB: if (auto* e = Make<DwgAttribData>(d)) ReadAttrib(r, e); break;
    case DWG_T_SEQEND:
      // The owner is the node remembered by dwg_readent for the last INSERT or POLYLINE; no bytes
      // of the record are used for it.
      if (auto* e = Make<DwgSeqendData>(d)) e->owner = r.state->owner;
      break;
    case DWG_T_POLYLINE: if (auto* e = Make<DwgPolylineData>(d)) ReadPolyline(r, e); break;
    case DWG_T_VERTEX: if (auto* e = Make<DwgVertexData>(d)) ReadVertex(r, e); break;
    case DWG_T_3DFACE: if (auto* e = Make<DwgFaceData>(d)) ReadFace(r, e); break;
    case DWG_T_DIMENSION: if (auto* e = Make<DwgDimensionData>(d)) ReadDimension(r, e); break;
    case DWG_T_VIEWPORT: if (auto* e = Make<DwgViewportData>(d)) ReadViewport(r, e); break;
    default: return true;
  }
  // Reports memory only. An overrun is left in the cursor for dwg_readent to turn into -6.
  return *d != nullptr && !r.noMemory;
}

bool ValidType(int type, int16_t version) {
  if (type < 1 || type > 24) return false;
  if (type == 5 || type == 6 || type == 10 || type == 18 || type == 21) return false;
  // Type 24 is accepted in R12 drawings only.
  return type != 24 || version == DWG_V_R12;
}

// Allocated on first need, so a node with neither thickness nor extended data keeps a null
// pointer. Returns null on no memory.
DwgCommonData* Common(DwgEntity* node) {
  if (!node->common) node->common = static_cast<DwgCommonData*>(std::calloc(1, sizeof(DwgCommonData)));
  return node->common;
}

// Reads the common optional fields; 0, -6 (bad), -7 (no memory) or -8 (bad extended data).
int ReadCommon(RecordCtx& r, DwgEntity* node, uint8_t flags, int16_t version) {
  // A reference, not a copy: ReadData must go on exactly where the common fields end.
  Cursor& c = r.c;
  int type = node->type & 0x7F;
  // The second flags byte exists only with 0x40; it announces extended data (0x02) and the paper
  // space field (0x04).
  uint8_t flags2 = (flags & 0x40) ? c.U8() : 0;
  if (flags2 & 0x02) {
    // Read as unsigned, so a length above 32767 does not turn negative.
    uint16_t n = static_cast<uint16_t>(c.I16());
    const unsigned char* bytes = c.p + c.pos;
    if (!c.Take(n)) return -6;
    int st = 0;
    unsigned char* block = dwg_r12xdata(bytes, n, &st);
    if (st == -3) return -8;
    if (st != 0) return -7;
    if (block) {  // no block (length below 3): the record has no extended data
      // The block is not yet attached to the node, so it has to be freed here.
      if (!Common(node)) { std::free(block); return -7; }
      node->common->xdata = block;
    }
  }
  node->color = (flags & 0x01) ? static_cast<int16_t>(c.U8()) : static_cast<int16_t>(DWG_COLOR_BYLAYER);
  node->ltype = DWG_LT_BYLAYER;
  if (flags & 0x02) {
    // R10 stores the linetype in one byte with 255 for BYBLOCK; otherwise it is a 16-bit value.
    if (version == DWG_V_R10) {
      uint8_t b = c.U8();
      node->ltype = b == 255 ? static_cast<int16_t>(DWG_LT_BYBLOCK) : static_cast<int16_t>(b);
    } else {
      node->ltype = c.I16();
    }
  }
  bool elevIsFlat = type == DWG_T_LINE || type == DWG_T_POINT || type == DWG_T_3DFACE ||
                    type == DWG_T_VIEWPORT;
  // Flag 0x04 has two meanings. On LINE, POINT and 3DFACE it drops z from the points and adds no
  // field; on VIEWPORT it is ignored; on other types an elevation follows.
  r.flat = (flags & 0x04) && type != DWG_T_VIEWPORT && elevIsFlat;
  if ((flags & 0x04) && !elevIsFlat) r.elev = c.Real();
  if (flags & 0x08) {
    double t = c.Real();
    if (!Common(node)) return -7;
    node->common->thickness = static_cast<double*>(std::malloc(sizeof(double)));
    if (!node->common->thickness) return -7;
    *node->common->thickness = t;
  }
  if (flags & 0x20) {
    unsigned char counted[9] = {c.U8()};
    // The count must fit the eight bytes after it in the buffer.
    if (counted[0] > 8) return -6;
    for (int i = 1; i <= counted[0]; ++i) counted[i] = c.U8();
    char text[DWG_HANDLE_TEXT];
    // bad is tested first, because bytes missing from a short record were read as zeros.
    if (c.bad || dwg_convhandle(counted, text, 1, 2) != 0) return -6;
    if (dwg_setstr(&node->handle, text, 16) != 0) return -7;
  }
  // Stored last, although its flag byte came first.
  if (flags2 & 0x04) node->paperSpace = c.I16();
  return c.bad ? -6 : 0;
}

}  // namespace

// Needs a fresh node, since the data pointer is overwritten without being freed. On failure the
// node may be partly filled and keeps what was attached to it.
int dwg_readent(DwgEntity* node, int32_t address, DwgDrawing* d) {
  if (!node || !d || address < 0 || address < d->entitiesStart) return -1;
  if (dwg_prepdwg(d, DWG_PREP_FILE | DWG_PREP_BUFFERS) != 0) return -2;
  DwgReadState* state = dwg_readstate(d);
  if (!state) return -7;
  int st;
  // The header alone is fetched first, as the record's length is inside it: type at 0, flags at 1,
  // length at 2, layer at 4, option bits at 6.
  const unsigned char* head = dwg_fetch(d, address, 8, &st);
  if (!head) return st;
  uint16_t length = dwg_rdu16(head + 2);
  if (length < 8) return -6;
  const unsigned char* rec = dwg_fetch(d, address, length, &st);
  if (!rec) return st;
  // A 3D line record (type 21, found in R10 drawings) has the layout of a LINE with z: it is
  // read as a LINE, so that such drawings open.
  uint8_t typeByte = (rec[0] & 0x7F) == DWG_T_SLINE ? (rec[0] & 0x80) | DWG_T_LINE : rec[0];
  // Keeps bit 0x80 beside the type; the tests below use the low seven bits.
  node->type = typeByte;
  int type = typeByte & 0x7F;
  if (!ValidType(type, d->version)) return -6;
  uint8_t flags = rec[1];
  node->layer = dwg_rd16(rec + 4);
  // Reading starts at 8, just past the header.
  RecordCtx r{Cursor{rec, length, 8}, dwg_rdu16(rec + 6), 0.0, false, state};
  st = ReadCommon(r, node, flags, d->version);
  if (st != 0) return st;
  if (!ReadData(r, node, flags)) return -7;
  if (r.c.bad) return -6;
  // Set only after a complete read, for the SEQEND to come. The pointer is kept, so the node must
  // outlive its run.
  if (type == DWG_T_INSERT || type == DWG_T_POLYLINE) state->owner = node;
  return 0;
}
