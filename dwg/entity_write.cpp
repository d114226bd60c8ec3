// The R12 entity record writer: the entity and block sections, each entity's common part and
// the data of its type in the layout the record reader reads, the elevation rule, extended
// data in file form, and multi-line text written as single-line TEXT records.
//
// A record is assembled in memory and written in one piece. A record longer than its 16-bit
// length field can state fails the save. Runs are written whole or not at all: an erased
// POLYLINE or INSERT takes its VERTEX, ATTRIB and SEQEND records with it, and a BLOCK without
// a table record its whole definition.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dwgint.h"

namespace {

// Limit for the extended data in file form, its own length word not counted.
constexpr int32_t kMaxXdata = 16384;

// One entity record under assembly.
struct Record {
  // Starts with eight zero bytes for the header, which WriteRecord fills in once the flags, option
  // bits and length are known.
  std::vector<unsigned char> b = std::vector<unsigned char>(8, 0);
  uint16_t opt = 0;
  uint8_t flags = 0;
  bool flat = false;  // entity flag 0x04 on LINE, POINT and 3DFACE: points without z
  // Keeps the low eight bits only.
  void U8(int v) { b.push_back(static_cast<unsigned char>(v)); }
  void I16(int v) {
    unsigned char t[2];
    dwg_wr16(t, static_cast<int16_t>(v));
    b.insert(b.end(), t, t + 2);
  }
  void I32(int32_t v) {
    unsigned char t[4];
    dwg_wr32(t, v);
    b.insert(b.end(), t, t + 4);
  }
  void Real(double v) {
    unsigned char t[8];
    dwg_wrreal(t, v);
    b.insert(b.end(), t, t + 8);
  }
  void Xy(const double* p) { Real(p[0]); Real(p[1]); }
  void Xyz(const double* p) { Xy(p); Real(p[2]); }
  void Point(const double* p) { flat ? Xy(p) : Xyz(p); }
  void Text(const char* s, size_t n) {
    I16(static_cast<int>(n));
    b.insert(b.end(), s, s + n);
  }
  void Text(const char* s) {
    size_t n = s ? std::strlen(s) : 0;
    // The count is a signed 16-bit field: above 32767 it would turn negative and the reader would
    // see an empty text.
    Text(s, n > 0x7FFF ? 0x7FFF : n);
  }
  // Sets the bit and appends the value together, so the option bits and the bytes cannot disagree.
  // The calls must come in the order in which the record reader takes the fields.
  void OptReal(uint16_t bit, double v, bool when) {
    if (when) opt |= bit, Real(v);
  }
  // Zero is left out, which the reader restores from its cleared data block.
  void OptU8(uint16_t bit, int v) {
    if (v != 0) opt |= bit, U8(v);
  }
  void OptI16(uint16_t bit, int v, bool when) {
    if (when) opt |= bit, I16(v);
  }
  void OptXy(uint16_t bit, const double* p, bool when) {
    if (when) opt |= bit, Xy(p);
  }
  void OptXyz(uint16_t bit, const double* p) {
    if (p[0] != 0.0 || p[1] != 0.0 || p[2] != 0.0) opt |= bit, Xyz(p);
  }
  // The extrusion as three doubles when it is not the default direction (normalised in place).
  void Extrusion(uint16_t bit, double* e) {
    if (e && !dwg_isdefextrusion(e)) opt |= bit, Xyz(e);
  }
};

// ---- Elevation -----------------------------------------------------------------------------

int Flat(const double* p) { return p[2] == 0.0 ? 1 : 0; }

// Returns rule 2 only for a z other than zero; an elevation of 0 costs no field, as the reader
// assumes it.
int Elevated(double z, double* out) {
  *out = z;
  return z != 0.0 ? 2 : 0;
}

// 0: no elevation field; 1: points without z; 2: the elevation *out is written.
int EntityElevation(const DwgEntity* n, double* out) {
  // Besides choosing the rule, this stores the elevation of a POLYLINE or INSERT for its SEQEND,
  // which has none of its own. It must therefore run once per record in file order. A POLYLINE at
  // 3.0 gives rule 2 with 3.0, and so does its SEQEND.
  const void* d = n->data;
  switch (n->type) {
    case DWG_T_LINE: {
      auto* e = static_cast<const DwgLineData*>(d);
      // One end with z other than zero is enough to write both with three coordinates, as the flag
      // covers the whole record.
      return Flat(e->start) && Flat(e->end);
    }
    case DWG_T_POINT: return Flat(static_cast<const DwgPointData*>(d)->point);
    case DWG_T_3DFACE: {
      auto* e = static_cast<const DwgFaceData*>(d);
      return Flat(e->corners[0]) && Flat(e->corners[1]) && Flat(e->corners[2]) && Flat(e->corners[3]);
    }
    case DWG_T_CIRCLE: return Elevated(static_cast<const DwgCircleData*>(d)->center[2], out);
    case DWG_T_ARC: return Elevated(static_cast<const DwgArcData*>(d)->center[2], out);
    case DWG_T_TRACE:
    // The first corner's z stands for all corners, which are written as x and y.
    case DWG_T_SOLID: return Elevated(static_cast<const DwgTraceData*>(d)->corners[0][2], out);
    case DWG_T_BLOCK: return Elevated(static_cast<const DwgBlockData*>(d)->basePoint[2], out);
    case DWG_T_VERTEX: return Elevated(static_cast<const DwgVertexData*>(d)->point[2], out);
    case DWG_T_TEXT: return Elevated(static_cast<const DwgTextData*>(d)->insertion[2], out);
    case DWG_T_ATTRIB: return Elevated(static_cast<const DwgAttribData*>(d)->insertion[2], out);
    case DWG_T_ATTDEF: return Elevated(static_cast<const DwgAttdefData*>(d)->insertion[2], out);
    case DWG_T_MTEXT: return Elevated(static_cast<const DwgMtextData*>(d)->insertion[2], out);
    case DWG_T_DIMENSION: return Elevated(static_cast<const DwgDimensionData*>(d)->textMid[2], out);
    case DWG_T_POLYLINE:
      dwg_wstate.seqendElevation = static_cast<const DwgPolylineData*>(d)->elevation;
      return Elevated(dwg_wstate.seqendElevation, out);
    case DWG_T_INSERT:
      dwg_wstate.seqendElevation = static_cast<const DwgInsertData*>(d)->insertion[2];
      return Elevated(dwg_wstate.seqendElevation, out);
    case DWG_T_SEQEND: return Elevated(dwg_wstate.seqendElevation, out);
    default: return 0;
  }
}

// ---- Extended data -------------------------------------------------------------------------

// Appends the block in file form. Items of an unknown code end it; an application group that
// would take it past 16384 bytes is left out whole. False when the block was cut short.
bool PutXdata(Record& r, const unsigned char* block) {
  // An offset rather than a pointer, since appending may move the buffer. The length word is
  // filled in at the end.
  size_t lengthAt = r.b.size();
  r.I16(0);
  // The block in memory starts with a 16-bit length that counts the items after it.
  int32_t length = dwg_rdu16(block);
  const unsigned char* items = block + 2;
  size_t groupStart = r.b.size();
  bool whole = true;
  for (int32_t pos = 0; pos < length;) {
    const unsigned char* item = items + pos;
    int32_t size = dwg_xitemsize(item, length - pos);
    if (size < 0) {
      whole = false;
      break;
    }
    // An item of code 0 has a four-byte head in memory but two bytes in the file. One of 9 bytes
    // becomes 7: the code, item[1] and the five bytes from item + 4.
    int32_t fileSize = item[0] == 0 ? size - 2 : size;
    // Code 1 opens an application group; its start is noted before it is appended, so that the
    // group can be taken back whole.
    if (item[0] == 1) groupStart = r.b.size();
    // With 16380 bytes written and 7 to come, 16387 passes the limit: the record is cut back to
    // the start of the current group, and the groups after it are left out too.
    if (static_cast<int32_t>(r.b.size() - lengthAt - 2) + fileSize > kMaxXdata) {
      r.b.resize(groupStart);
      whole = false;
      break;
    }
    if (item[0] == 0) {
      r.U8(0);
      r.U8(item[1]);
      r.b.insert(r.b.end(), item + 4, item + size);
    } else {
      r.b.insert(r.b.end(), item, item + size);
    }
    // Steps by the size in memory, not by the shorter file size.
    pos += size;
  }
  // The stated length does not include the length word itself.
  dwg_wr16(r.b.data() + lengthAt, static_cast<int16_t>(r.b.size() - lengthAt - 2));
  return whole;
}

// ---- Multi-line text as TEXT -----------------------------------------------------------------

// Converts the degree, plus-minus and diameter codes of a text into their % forms.
std::string TextCodes(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Unsigned, because codes such as 176 would be negative in a signed char and match nothing.
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == 176) out += "%%d";
    else if (c == 177) out += "%%p";
    else if (c == '\\' && s.size() - i >= 7 && (s[i + 1] == 'U' || s[i + 1] == 'u') && s[i + 2] == '+') {
      // Only \U+2205, the diameter sign, has a % form; any other code point becomes a question
      // mark.
      out += s.compare(i + 3, 4, "2205") == 0 ? "%%c" : "?";
      // Six here and one from the loop pass the seven characters of the sequence.
      i += 6;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Widths are in sixths of the text height.
int CharWidth(unsigned char c) {
  // Zero must be caught here: strchr would find it as the terminator of either list.
  if (c < 1 || c > 126) return 6;
  if (std::strchr("}{][;10,)(\"", c)) return 5;
  if (std::strchr("|li:.'!", c)) return 4;
  return 6;
}

// Width of a text in multiples of its height.
double TextWidth(const std::string& s) {
  int sum = 0, last = 0;
  for (size_t i = 0; i < s.size();) {
    // A %% code counts as the one character it draws.
    if (s[i] == '%' && s.size() - i >= 3 && s[i + 1] == '%') {
      last = (s[i + 2] == 'd' || s[i + 2] == 'D') ? 5 : 6;
      i += 3;
    } else if (s[i] == '\\' && s.size() - i >= 7 && (s[i + 1] == 'U' || s[i + 1] == 'u') && s[i + 2] == '+') {
      // Still needed after TextCodes, because PutMtext leaves long texts unconverted.
      last = 6;
      i += 7;
    } else {
      last = CharWidth(static_cast<unsigned char>(s[i]));
      ++i;
    }
    sum += last;
  }
  // The last character counts twice and 8 is taken off. For "AB" that is 12 + 6 - 8 = 10 sixths,
  // about 1.67 heights. An empty text gives a negative value, returned as 0.
  double w = (sum + last - 8) / 6.0;
  return w < 0 ? 0.0 : w;
}

void PutMtext(Record& r, DwgMtextData* e, bool dimensionBlock) {
  double dir[3] = {e->xDirection[0], e->xDirection[1], e->xDirection[2]};
  double len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
  // A direction of zero length falls back to the x axis instead of dividing by zero.
  double dx = len > 0 ? dir[0] / len : 1.0, dy = len > 0 ? dir[1] / len : 0.0;
  std::string text = e->text ? e->text : "";
  // In a dimension block everything up to the first semicolon is dropped, so "\A1;12.5" becomes
  // "12.5".
  if (dimensionBlock && text.find(';') != std::string::npos) text = text.substr(text.find(';') + 1);
  // The length is tested before conversion, which can turn one character into three; the cut to
  // 502 below bounds the result either way.
  if (text.size() < 459) text = TextCodes(text);
  if (text.size() > 502) text.resize(502);
  double w = TextWidth(text), h = e->height;
  int u = e->attachment;
  // Attachments 1 to 9 run row by row: the remainder gives 0, 1 or 2 half widths to move back
  // along the text direction.
  double hs = w * ((u - 1) % 3) * h * 0.5;
  // Relies on division rounding toward zero: attachments 1-3 give a full height, 4-6 half a height
  // and 7-9 nothing.
  double vs = ((1 - u) / 3 + 2) * h * 0.5;
  // Moves from the attachment point to the left end of the baseline, along and across the
  // direction. With attachment 5, width 4, height 2 and direction (1, 0), hs is 4 and vs is 1, so
  // the text starts 4 to the left and 1 below.
  const double at[2] = {e->insertion[0] + dy * vs - dx * hs, e->insertion[1] - dx * vs - dy * hs};
  r.Xy(at);
  r.Real(h);
  r.Text(text.data(), text.size());
  double angle = std::atan2(dy, dx);
  // atan2 gives negative angles for directions below the x axis; they are stored as 0 to 2 pi.
  if (angle < 0) angle += 2 * M_PI;
  // The bits here are those of TEXT, since the record goes out under that type.
  r.OptReal(0x01, angle, angle != 0.0);
  r.OptU8(0x08, e->styleIndex & 0xFF);
  r.Extrusion(0x80, e->extrusion);
}

// ---- The data of each type ---------------------------------------------------------------------

template <typename T>
void PutTextOptions(Record& r, T* e, uint16_t first) {
  // first is the bit of the rotation: 0x01 for TEXT, 0x02 for ATTDEF and ATTRIB. The other fields
  // take the bits above it in order, so the extrusion is 0x80 or 0x100.
  r.OptReal(first, e->rotation, e->rotation != 0.0);
  r.OptReal(first << 1, e->widthFactor, e->widthFactor != 1.0);
  r.OptReal(first << 2, e->oblique, e->oblique != 0.0);
  r.OptU8(first << 3, e->styleIndex & 0xFF);
  r.OptU8(first << 4, e->generation);
  r.OptU8(first << 5, e->hJustify);
  // The alignment point is written only when one of the justifications is set; otherwise it is
  // dropped.
  r.OptXy(first << 6, e->alignPoint, e->hJustify != 0 || e->vJustify != 0);
  r.Extrusion(first << 7, e->extrusion);
  r.OptU8(first << 8, e->vJustify);
}

template <typename T>
void PutAttrTail(Record& r, T* e) {
  r.U8(e->attributeFlags);
  r.OptU8(0x01, e->fieldLength);
  PutTextOptions(r, e, 0x02);
}

void PutInsert(Record& r, DwgInsertData* e) {
  r.I16(e->blockIndex);
  r.Xy(e->insertion);
  r.OptReal(0x01, e->xScale, e->xScale != 1.0);
  r.OptReal(0x02, e->yScale, e->yScale != 1.0);
  r.OptReal(0x04, e->rotation, e->rotation != 0.0);
  r.OptReal(0x08, e->zScale, e->zScale != 1.0);
  // A count of 1 or less is left out and comes back as 1.
  r.OptI16(0x10, e->columnCount, e->columnCount > 1);
  r.OptI16(0x20, e->rowCount, e->rowCount > 1);
  r.OptReal(0x40, e->columnSpacing, e->columnSpacing != 0.0);
  r.OptReal(0x80, e->rowSpacing, e->rowSpacing != 0.0);
  r.Extrusion(0x100, e->extrusion);
}

void PutPolyline(Record& r, DwgPolylineData* e) {
  // Takes effect because WriteRecord copies the flags into the header after the data has been put.
  r.flags |= 0x80;
  r.OptU8(0x01, e->flags);
  r.OptReal(0x02, e->startWidth, e->startWidth != 0.0);
  r.OptReal(0x04, e->endWidth, e->endWidth != 0.0);
  r.Extrusion(0x08, e->extrusion);
  r.OptI16(0x10, e->meshM, e->meshM != 0);
  r.OptI16(0x20, e->meshN, e->meshN != 0);
  r.OptI16(0x40, e->smoothM, e->smoothM != 0);
  r.OptI16(0x80, e->smoothN, e->smoothN != 0);
  r.OptI16(0x100, e->surfaceType, e->surfaceType != 0);
  // Remembered for PutVertex, matching what the reader keeps in its own state.
  dwg_wstate.startWidth = e->startWidth;
  dwg_wstate.endWidth = e->endWidth;
}

void PutVertex(Record& r, DwgVertexData* e) {
  // Flag 0x80 without 0x40 is a face of a polyface mesh: it has vertex indices and no position,
  // and 0x4000 tells the reader that the point is missing.
  if ((e->flags & 0xC0) == 0x80) r.opt |= 0x4000;
  else r.Xy(e->point);
  // Compared with the POLYLINE's width, not with zero. Under a POLYLINE of width 2.5 a vertex of
  // 2.5 writes nothing, while one of 0 must be written or it would read back as 2.5.
  r.OptReal(0x01, e->startWidth, e->startWidth != dwg_wstate.startWidth);
  r.OptReal(0x02, e->endWidth, e->endWidth != dwg_wstate.endWidth);
  r.OptReal(0x04, e->bulge, e->bulge != 0.0);
  r.OptU8(0x08, e->flags);
  r.OptReal(0x10, e->tangent, e->tangent != 0.0);
  for (int i = 0; i < 4; ++i)
    r.OptI16(static_cast<uint16_t>(0x20 << i), e->faceIndices[i], e->faceIndices[i] != 0);
}

bool NonZero2(const double* p) { return p[0] != 0.0 || p[1] != 0.0; }

void PutDimension(Record& r, DwgDimensionData* e) {
  r.I16(e->blockIndex);
  r.Xyz(e->defPoint);
  r.Xy(e->textMid);
  r.OptXy(0x01, e->point12, NonZero2(e->point12));
  // Bit 0x20 of the type is cleared in the file.
  r.OptU8(0x02, e->dimType & ~0x20);
  if (e->text && e->text[0]) r.opt |= 0x04, r.Text(e->text);
  r.OptXyz(0x08, e->point13);
  r.OptXyz(0x10, e->point14);
  r.OptXyz(0x20, e->point15);
  r.OptXy(0x40, e->point16, NonZero2(e->point16));
  r.OptReal(0x80, e->leaderLength, e->leaderLength != 0.0);
  r.OptReal(0x100, e->angle, e->angle != 0.0);
  r.OptReal(0x200, e->obliqueAngle, e->obliqueAngle != 0.0);
  r.OptReal(0x400, e->textRotation, e->textRotation != 0.0);
  r.OptReal(0x2000, e->horizontalDir, e->horizontalDir != 0.0);
  r.Extrusion(0x4000, e->extrusion);
  // Style 0 is a valid index and is written; a negative one means none and is left out, as the
  // reader starts from -1.
  r.OptI16(0x8000, e->styleIndex, e->styleIndex >= 0);
}

// Context of a node in its list.
struct NodeCtx {
  DwgDrawing* drawing;
  DwgEntity* node;
  // Null for other nodes; PutData reads the name through it, so it must be set before a BLOCK is
  // written.
  const DwgBlockRec* blockRec;  // the table record of a BLOCK in the block section
  bool dimensionBlock;          // inside a block of kind 1 (*D)
};

void PutData(Record& r, const NodeCtx& c) {
  DwgEntity* n = c.node;
  void* d = n->data;
  switch (n->type) {
    case DWG_T_LINE: {
      auto* e = static_cast<DwgLineData*>(d);
      r.Point(e->start);
      r.Point(e->end);
      r.Extrusion(0x01, e->extrusion);
      break;
    }
    case DWG_T_POINT: {
      auto* e = static_cast<DwgPointData*>(d);
      r.Point(e->point);
      r.Extrusion(0x01, e->extrusion);
      r.OptReal(0x02, e->angle, e->angle != 0.0);
      break;
    }
    case DWG_T_CIRCLE: {
      auto* e = static_cast<DwgCircleData*>(d);
      r.Xy(e->center);
      r.Real(e->radius);
      r.Extrusion(0x01, e->extrusion);
      break;
    }
    case DWG_T_TEXT: {
      auto* e = static_cast<DwgTextData*>(d);
      r.Xy(e->insertion);
      r.Real(e->height);
      r.Text(e->text);
      PutTextOptions(r, e, 0x01);
      break;
    }
    case DWG_T_ARC: {
      auto* e = static_cast<DwgArcData*>(d);
      r.Xy(e->center);
      r.Real(e->radius);
      r.Real(e->startAngle);
      r.Real(e->endAngle);
      r.Extrusion(0x01, e->extrusion);
      break;
    }
    case DWG_T_TRACE:
    case DWG_T_SOLID: {
      auto* e = static_cast<DwgTraceData*>(d);
      for (const auto& corner : e->corners) r.Xy(corner);
      r.Extrusion(0x01, e->extrusion);
      break;
    }
    case DWG_T_BLOCK: {
      auto* e = static_cast<DwgBlockData*>(d);
      r.Xy(e->basePoint);
      if (e->text3 && e->text3[0]) r.opt |= 0x02, r.Text(e->text3);
      const char* name = c.blockRec->name;
      // The name comes from the table record, not from the BLOCK's data. One starting with * is
      // cut to two characters, so *D12 is written as *D.
      if (name && name[0]) r.opt |= 0x04, r.Text(name, name[0] == '*' ? strnlen(name, 2) : std::strlen(name));
      break;
    }
    case DWG_T_INSERT: {
      PutInsert(r, static_cast<DwgInsertData*>(d));
      DwgEntity* next = n->next;
      // Tells the reader that attributes follow. An erased ATTRIB does not count, because the type
      // is compared with its erased bit still in it.
      if (next && next->type == DWG_T_ATTRIB) r.flags |= 0x80;
      break;
    }
    case DWG_T_ATTDEF: {
      auto* e = static_cast<DwgAttdefData*>(d);
      r.Xy(e->insertion);
      r.Real(e->height);
      r.Text(e->defaultValue);
      r.Text(e->prompt);
      r.Text(e->tag);
      PutAttrTail(r, e);
      break;
    }
    case DWG_T_ATTRIB: {
      auto* e = static_cast<DwgAttribData*>(d);
      r.Xy(e->insertion);
      r.Real(e->height);
      r.Text(e->value);
      r.Text(e->tag);
      PutAttrTail(r, e);
      break;
    }
    // The file position of the INSERT or POLYLINE this record closes, noted by WriteRecord.
    case DWG_T_SEQEND: r.I32(dwg_wstate.lastComplex); break;
    case DWG_T_POLYLINE: PutPolyline(r, static_cast<DwgPolylineData*>(d)); break;
    case DWG_T_VERTEX: PutVertex(r, static_cast<DwgVertexData*>(d)); break;
    case DWG_T_3DFACE: {
      auto* e = static_cast<DwgFaceData*>(d);
      for (const auto& corner : e->corners) r.Point(corner);
      r.OptI16(0x01, e->invisibleEdges, e->invisibleEdges != 0);
      break;
    }
    case DWG_T_DIMENSION: PutDimension(r, static_cast<DwgDimensionData*>(d)); break;
    case DWG_T_MTEXT: PutMtext(r, static_cast<DwgMtextData*>(d), c.dimensionBlock); break;
    default: break;
  }
}

// The fields must go out in the order ReadCommon takes them. Each one sets its flag as it is
// appended, and what equals the reader's default is left out.
void PutCommon(Record& r, const DwgEntity* n) {
  const unsigned char* xdata = n->common ? n->common->xdata : nullptr;
  uint8_t flags2 = (xdata ? 0x02 : 0) | (n->paperSpace ? 0x04 : 0);
  if (flags2) r.flags |= 0x40, r.U8(flags2);
  if (xdata) PutXdata(r, xdata);  // cut extended data is no failure
  if (n->color != DWG_COLOR_BYLAYER) r.flags |= 0x01, r.U8(n->color & 0xFF);
  int lt = dwg_fileltype(n->ltype);
  // A linetype without a file number is left out like BYLAYER, and so reads back as BYLAYER.
  if (lt >= 0 && lt != DWG_LT_BYLAYER) r.flags |= 0x02, r.I16(lt);
  double elevation = 0.0;
  int rule = EntityElevation(n, &elevation);
  if (rule != 0) r.flags |= 0x04;
  // Must be settled before PutData, whose Point calls choose two or three coordinates by it.
  r.flat = rule == 1;
  if (rule == 2) r.Real(elevation);
  const double* thickness = n->common ? n->common->thickness : nullptr;
  if (thickness && *thickness != 0.0) r.flags |= 0x08, r.Real(*thickness);
  unsigned char counted[9];
  // A handle that does not convert to 1 to 8 bytes is left out; the record is still written.
  if (n->handle && n->handle[0] && dwg_convhandle(n->handle, counted, 2, 1) == 0 &&
      counted[0] >= 1 && counted[0] <= 8) {
    r.flags |= 0x20;
    r.b.insert(r.b.end(), counted, counted + 1 + counted[0]);
  }
  if (n->paperSpace) r.I16(1);
}

// Builds and writes the record of one node; false on a failed write or a record too long.
bool WriteRecord(const NodeCtx& c) {
  Record r;
  PutCommon(r, c.node);
  PutData(r, c);
  // Two more bytes for the checksum, which the stated length includes.
  size_t length = r.b.size() + 2;
  if (length > 0xFFFF) {
    // Lets the caller tell this case from a failed write, as both return false.
    dwg_wstate.recordTooLong = true;
    return false;
  }
  // Multi-line text has no record type of its own here and is stored as TEXT.
  int type = c.node->type == DWG_T_MTEXT ? static_cast<int>(DWG_T_TEXT) : c.node->type;
  r.b[0] = static_cast<unsigned char>(type);
  r.b[1] = r.flags;
  dwg_wr16(r.b.data() + 2, static_cast<int16_t>(static_cast<uint16_t>(length)));
  dwg_wr16(r.b.data() + 4, c.node->layer);
  dwg_wr16(r.b.data() + 6, static_cast<int16_t>(r.opt));
  // Room for the checksum is added only after the header is complete, since the sum covers the
  // header and the data but not its own two bytes.
  r.b.resize(length);
  dwg_crc16(r.b.data(), static_cast<long>(length - 2), r.b.data() + length - 2, 0);
  // Taken before the write, while the file position is still the start of this record.
  if (c.node->type == DWG_T_INSERT || c.node->type == DWG_T_POLYLINE)
    dwg_wstate.lastComplex = static_cast<int32_t>(std::ftell(dwg_wstate.file));
  return dwg_writeall(r.b.data(), r.b.size());
}

// The types that are saved. Others are skipped, SHAPE and VIEWPORT among them.
bool Written(int type) {
  switch (type) {
    case DWG_T_LINE: case DWG_T_POINT: case DWG_T_CIRCLE: case DWG_T_TEXT: case DWG_T_ARC:
    case DWG_T_TRACE: case DWG_T_SOLID: case DWG_T_BLOCK: case DWG_T_ENDBLK: case DWG_T_INSERT:
    case DWG_T_ATTDEF: case DWG_T_ATTRIB: case DWG_T_SEQEND: case DWG_T_POLYLINE:
    case DWG_T_VERTEX: case DWG_T_3DFACE: case DWG_T_DIMENSION: case DWG_T_MTEXT:
      return true;
    default:
      return false;
  }
}

// The BLOCK table record whose definition starts after this BLOCK node, or -1.
int BlockRecordOf(DwgDrawing* d, const DwgEntity* block) {
  DwgTable* t = dwg_table(d, DWG_TBL_BLOCK);
  for (int i = 0; t && i < t->count; ++i) {
    // Matched by the first entity, not by name: the table record points at the node after the
    // BLOCK. Records with flag 0x80 are passed over, and a BLOCK at the end of the list matches
    // none.
    auto* rec = static_cast<DwgBlockRec*>(dwg_tabrec(t, DWG_TBL_BLOCK, i));
    if (!(rec->flags & 0x80) && rec->firstEntity.drawing == d && block->next &&
        rec->firstEntity.entity == block->next)
      return i;
  }
  return -1;
}

// Rewrites BLOCK table record `index` in place with the address of its definition.
bool PatchBlockRecord(DwgDrawing* d, int index, int32_t address) {
  std::FILE* f = dwg_wstate.file;
  // The table lies earlier in the file than the section being written, so the position is kept and
  // restored for the next record.
  long back = std::ftell(f);
  // The address of the table's first record, taken from the header in memory.
  int32_t first = dwg_rd32(dwg_wstate.header + 44 + 6);
  unsigned char rec[45] = {};
  dwg_blockrec(static_cast<DwgBlockRec*>(dwg_tabrec(&d->tables[DWG_TBL_BLOCK], DWG_TBL_BLOCK, index)),
               rec, address);
  // A record is 43 bytes and a two-byte checksum, 45 in all; index 3 lies 135 bytes after the
  // first.
  dwg_crc16(rec, 43, rec + 43, 0);
  if (std::fseek(f, first + 45L * index, SEEK_SET) != 0) return std::fseek(f, back, SEEK_SET) == 0;
  bool ok = dwg_writeall(rec, sizeof rec);
  // The seek comes first in the test so that the position is restored even after a failed write.
  return std::fseek(f, back, SEEK_SET) == 0 && ok;
}

// Inside a BLOCK any entity belongs to the run; after a POLYLINE or INSERT only VERTEX, ATTRIB and
// SEQEND do.
bool IsRunMember(int type, int head) {
  return head == DWG_T_BLOCK || type == DWG_T_VERTEX || type == DWG_T_ATTRIB || type == DWG_T_SEQEND;
}

bool IsRunEnd(int type, int head) {
  return head == DWG_T_BLOCK ? type == DWG_T_ENDBLK : type == DWG_T_SEQEND;
}

}  // namespace

int dwg_writeents(DwgDrawing* d, int mode) {
  DwgWriteState& s = dwg_wstate;
  unsigned char* h = s.header;
  int part = mode == 0 ? DWG_PART_ENTITIES : DWG_PART_BLOCKS;
  if (!dwg_writesentinel(part, 0)) return -1;
  // Taken after the opening sentinel; block addresses are counted from here.
  int32_t start = static_cast<int32_t>(std::ftell(s.file));
  dwg_wr32(h + (mode == 0 ? 20 : 28), start);
  // These carry over from record to record, so each section must start them afresh.
  s.lastComplex = 0;
  s.startWidth = s.endWidth = 0.0;
  DwgTable* blocks = dwg_table(d, DWG_TBL_BLOCK);
  std::vector<bool> matched(blocks ? static_cast<size_t>(blocks->count) : 0, false);
  int skipping = 0;  // head type of a run being left out, or 0
  bool dimensionBlock = false;
  for (DwgEntity* n = mode == 0 ? d->entities : d->blockEntities; n; n = n->next) {
    int type = n->type & 0x7F;
    if (skipping) {
      bool member = IsRunMember(type, skipping);
      // The closing record is left out with its run.
      if (member && IsRunEnd(type, skipping)) { skipping = 0; continue; }
      if (member) continue;
      // Something else ends the run without a SEQEND, as after an INSERT with no attributes. This
      // node is not part of it and is handled normally below.
      skipping = 0;
    }
    NodeCtx c{d, n, nullptr, dimensionBlock};
    // A BLOCK cannot stand in the entity section, and a node without data cannot be written unless
    // it is an ENDBLK, which has none.
    bool skip = (n->type & DWG_T_ERASED) || !Written(type) || (type == DWG_T_BLOCK && mode == 0) ||
                (type != DWG_T_ENDBLK && !n->data);
    int rec = -1;
    if (!skip && type == DWG_T_BLOCK) {
      rec = BlockRecordOf(d, n);
      skip = rec < 0;
    }
    if (skip) {
      // Only these types have dependants; leaving out a LINE drops nothing else.
      if (type == DWG_T_BLOCK || type == DWG_T_POLYLINE || type == DWG_T_INSERT) skipping = type;
      continue;
    }
    if (type == DWG_T_BLOCK) {
      c.blockRec = static_cast<DwgBlockRec*>(dwg_tabrec(blocks, DWG_TBL_BLOCK, rec));
      const char* name = c.blockRec->name;
      // Holds until the ENDBLK, so that PutMtext strips the leading code from the texts of a *D
      // block.
      dimensionBlock = c.dimensionBlock = name && name[0] == '*' && (name[1] == 'D' || name[1] == 'd');
      int32_t q = static_cast<int32_t>(std::ftell(s.file));
      matched[static_cast<size_t>(rec)] = true;
      // The address is relative to the section and marked with 0x40000000: a start of 1000 and a
      // position of 1300 give 300 with that bit set. It is taken before WriteRecord moves the file
      // on.
      if (!PatchBlockRecord(d, rec, (q - start) | 0x40000000)) return -1;
    }
    if (!WriteRecord(c)) return -1;
    if (type == DWG_T_ENDBLK) dimensionBlock = false;
  }
  int32_t end = static_cast<int32_t>(std::ftell(s.file));
  if (mode == 0) {
    // The entity section states its end as a file position, while the block section below states a
    // marked length.
    dwg_wr32(h + 24, end);
  } else {
    dwg_wr32(h + 32, (end - start) | 0x40000000);
    // Records without a definition get an address the reader rejects: the section's end.
    for (size_t i = 0; i < matched.size(); ++i)
      if (!matched[i] && !PatchBlockRecord(d, static_cast<int>(i), (end - start) | 0x40000000))
        return -1;
  }
  return dwg_writesentinel(part, 1) ? 0 : -1;
}
