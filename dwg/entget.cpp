// Entities as result-buffer lists: one entity of a drawing handed to the host as a fixed head
// (name, type, layer, linetype, colour and the other common properties), the groups of its
// type in a fixed order, and the extended data of the applications asked for.
//
// Reading a drawing never changes it. Extended-data blocks may come from malformed files:
// every item is bounded by the block's stated length and by its own kind.
#include <cstdlib>
#include <cstring>
#include <string>

#include "dwgint.h"

namespace {

// Indexed directly by type code, so the order must follow the DWG_T_ values. A missing name would
// leave a null entry at the end, and slot 0 doubles as the answer for codes out of range.
constexpr const char* kTypeNames[DWG_T_COUNT] = {
    "INVALID", "LINE", "POINT", "CIRCLE", "SHAPE", "BEGIN", "END", "TEXT", "ARC", "TRACE",
    "LOAD", "SOLID", "BLOCK", "ENDBLK", "INSERT", "ATTDEF", "ATTRIB", "SEQEND", "PATCH",
    "POLYLINE", "VERTEX", "SLINE", "3DFACE", "DIMENSION", "VIEWPORT", "ELLIPSE", "SPLINE",
    "REGION", "3DSOLID", "BODY", "RAY", "XLINE", "DICTIONARY", "MTEXT", "LEADER", "TOLERANCE",
    "MLINE", "TABLE", "BLOCK_RECORD", "LAYER", "STYLE", "LTYPE", "VIEW", "UCS", "VPORT", "APPID",
    "DIMSTYLE", "VX_TABLE_RECORD", "GROUP", "MLINESTYLE", "OLEFRAME"};

constexpr const char kInvalid[] = "INVALID";
constexpr double kDefaultExtrusion[3] = {0.0, 0.0, 1.0};

// Appends buffers to a list; after the first failure it only remembers that it failed.
struct ListBuilder {
  DwgResbuf* head = nullptr;
  // Address of the pointer that receives the next buffer: head at first, then the last buffer's
  // next. This makes the first append like any other, but a copied builder would still write
  // through the old one's head, so builders are passed by reference.
  DwgResbuf** tail = &head;
  bool failed = false;
  void Add(int code, const char* letter, const void* value) {
    // A failure is sticky, which lets the group functions below append without checking anything.
    // Buffers already linked stay in the list until Take frees them.
    if (failed) return;
    DwgResbuf* rb = dwg_newrb(code, letter, value);
    if (!rb) {
      failed = true;
      return;
    }
    *tail = rb;
    tail = &rb->next;
  }
  // A null string still produces its group, with empty text. Callers that want a visible marker
  // pass the pointer through OrInvalid first.
  void Text(int code, const char* s) { Add(code, "S", s ? s : ""); }
  void Real(int code, double v) { Add(code, "R", &v); }
  void Point(int code, const double* p) { Add(code, "P", p); }
  void Short(int code, int v) {
    // Narrowed to 16 bits: values from -32768 to 32767 survive, while 40000 comes out as -25536.
    int16_t s = static_cast<int16_t>(v);
    Add(code, "I", &s);
  }
  void Name(int code, DwgEntity* node, DwgDrawing* d) {
    DwgEname n{node, d};
    Add(code, "N", &n);
  }
  // Group 210 is written even when the entity stores no extrusion; the Z axis stands in for it.
  void Extrusion(const double* e) { Point(210, e ? e : kDefaultExtrusion); }
  // Moves what was built to the caller (null after a failure).
  DwgResbuf* Take() {
    // There is no destructor, so a builder holding buffers must end in Take or they leak. Tail is
    // not reset, so nothing may be added afterwards: it would land in a list the caller already
    // owns.
    if (failed) dwg_freerblist(head);
    DwgResbuf* out = failed ? nullptr : head;
    head = nullptr;
    return out;
  }
};

// An index that resolves to no record yields "INVALID" instead of dropping the group, so the
// sequence of groups stays the same for a damaged reference.
const char* RecName(DwgDrawing* d, int table, int index) {
  const char* n = dwg_recname(d, table, index);
  return n ? n : kInvalid;
}

const char* OrInvalid(const char* s) { return s ? s : kInvalid; }

// The groups that TEXT, ATTDEF and ATTRIB share after their texts and flags.
template <typename T>
void TextTail(ListBuilder& b, DwgDrawing* d, const T* e, int vCode) {
  b.Real(50, e->rotation);
  b.Real(41, e->widthFactor);
  b.Real(51, e->oblique);
  b.Text(7, RecName(d, DWG_TBL_STYLE, e->styleIndex));
  b.Short(71, e->generation);
  b.Short(72, e->hJustify);
  b.Point(11, e->alignPoint);
  b.Extrusion(e->extrusion);
  // The code varies because attributes already use 73 for the field length in AttrFlags. TEXT
  // passes 73 here, ATTDEF and ATTRIB pass 74.
  b.Short(vCode, e->vJustify);
}

template <typename T>
void AttrFlags(ListBuilder& b, const T* e) {
  b.Short(70, e->attributeFlags);
  b.Short(73, e->fieldLength);
}

void AddBlock(ListBuilder& b, DwgDrawing* d, const DwgBlockData* e) {
  // The entity holds only the block's name, so flags and first entity come from the table record
  // found through it. Without a record the flags are 0 and group -2 is left out.
  int idx = dwg_recindex(d, DWG_TBL_BLOCK, e->name);
  auto* rec = static_cast<DwgBlockRec*>(dwg_tabrec(dwg_table(d, DWG_TBL_BLOCK), DWG_TBL_BLOCK, idx));
  b.Short(70, rec ? rec->flags : 0);
  b.Point(10, e->basePoint);
  // The name pairs the entity with the drawing stored in the record, not with d.
  if (rec) b.Name(-2, rec->firstEntity.entity, rec->firstEntity.drawing);
  b.Text(2, e->name);
  b.Text(3, e->text3);
}

void AddDimension(ListBuilder& b, DwgDrawing* d, const DwgDimensionData* e) {
  b.Text(2, RecName(d, DWG_TBL_BLOCK, e->blockIndex));
  b.Point(10, e->defPoint);
  b.Point(11, e->textMid);
  b.Point(12, e->point12);
  b.Short(70, e->dimType);
  b.Text(1, e->text);
  b.Point(13, e->point13);
  b.Point(14, e->point14);
  b.Point(15, e->point15);
  b.Point(16, e->point16);
  b.Real(40, e->leaderLength);
  b.Real(50, e->angle);
  b.Real(52, e->obliqueAngle);
  b.Real(53, e->textRotation);
  b.Real(51, e->horizontalDir);
  b.Extrusion(e->extrusion);
  // An index of -1 means no named style and gives "*UNNAMED"; any other index that cannot be
  // resolved gives "INVALID".
  b.Text(3, e->styleIndex == -1 ? "*UNNAMED" : RecName(d, DWG_TBL_DIMSTYLE, e->styleIndex));
}

void AddMtext(ListBuilder& b, DwgDrawing* d, const DwgMtextData* e) {
  b.Point(10, e->insertion);
  b.Real(40, e->height);
  b.Real(41, e->rectWidth);
  b.Short(71, e->attachment);
  b.Short(72, e->drawingDirection);
  if (!e->text) {
    b.Text(1, kInvalid);
  } else {
    std::string s = e->text;
    size_t pos = 0;
    // Long text goes out as 250-byte groups 3 followed by one group 1 with the rest: 600 bytes
    // give 250, 250 and 100. The strict comparison keeps a final piece of exactly 250 in group 1,
    // so 500 bytes give one group 3 and one full group 1. As pos advances only while more than 250
    // bytes remain, the unsigned subtraction cannot wrap.
    for (; s.size() - pos > 250; pos += 250) b.Text(3, s.substr(pos, 250).c_str());
    b.Text(1, s.substr(pos).c_str());
  }
  b.Text(7, RecName(d, DWG_TBL_STYLE, e->styleIndex));
  b.Extrusion(e->extrusion);
  b.Point(11, e->xDirection);
}

void AddInsert(ListBuilder& b, DwgDrawing* d, const DwgInsertData* e) {
  b.Text(2, RecName(d, DWG_TBL_BLOCK, e->blockIndex));
  b.Point(10, e->insertion);
  b.Real(41, e->xScale);
  b.Real(42, e->yScale);
  b.Real(50, e->rotation);
  // The Z scale follows the rotation. Calls are made in list order, so moving a line here changes
  // what the host receives.
  b.Real(43, e->zScale);
  b.Short(70, e->columnCount);
  b.Short(71, e->rowCount);
  b.Real(44, e->columnSpacing);
  b.Real(45, e->rowSpacing);
  b.Extrusion(e->extrusion);
}

void AddCorners(ListBuilder& b, const double (*corners)[3]) {
  // Reads exactly four points, giving codes 10 to 13.
  for (int i = 0; i < 4; ++i) b.Point(10 + i, corners[i]);
}

// The groups of the node's type.
void AddTypeGroups(ListBuilder& b, DwgDrawing* d, const DwgEntity* n) {
  const void* data = n->data;
  // The type alone decides which structure data is cast to, so the two must agree. The type is
  // compared unmasked, which works because dwg_entgetx turns away erased entities first.
  switch (n->type) {
    case DWG_T_LINE: {
      auto* e = static_cast<const DwgLineData*>(data);
      b.Point(10, e->start);
      b.Point(11, e->end);
      b.Extrusion(e->extrusion);
      break;
    }
    case DWG_T_POINT: {
      auto* e = static_cast<const DwgPointData*>(data);
      b.Point(10, e->point);
      b.Extrusion(e->extrusion);
      b.Real(50, e->angle);
      break;
    }
    case DWG_T_CIRCLE: {
      auto* e = static_cast<const DwgCircleData*>(data);
      b.Point(10, e->center);
      b.Real(40, e->radius);
      b.Extrusion(e->extrusion);
      break;
    }
    case DWG_T_SHAPE: {
      auto* e = static_cast<const DwgShapeData*>(data);
      b.Point(10, e->insertion);
      b.Real(40, e->size);
      b.Text(2, kInvalid);
      b.Real(50, e->rotation);
      b.Real(41, e->widthFactor);
      b.Real(51, e->oblique);
      b.Extrusion(e->extrusion);
      break;
    }
    case DWG_T_TEXT: {
      auto* e = static_cast<const DwgTextData*>(data);
      b.Point(10, e->insertion);
      b.Real(40, e->height);
      // Null text is reported as "INVALID", which keeps it distinct from a text that is really
      // empty.
      b.Text(1, OrInvalid(e->text));
      TextTail(b, d, e, 73);
      break;
    }
    case DWG_T_ARC: {
      auto* e = static_cast<const DwgArcData*>(data);
      b.Point(10, e->center);
      b.Real(40, e->radius);
      b.Real(50, e->startAngle);
      b.Real(51, e->endAngle);
      b.Extrusion(e->extrusion);
      break;
    }
    case DWG_T_TRACE:
    case DWG_T_SOLID: {
      auto* e = static_cast<const DwgTraceData*>(data);
      AddCorners(b, e->corners);
      b.Extrusion(e->extrusion);
      break;
    }
    case DWG_T_BLOCK: AddBlock(b, d, static_cast<const DwgBlockData*>(data)); break;
    case DWG_T_INSERT: AddInsert(b, d, static_cast<const DwgInsertData*>(data)); break;
    case DWG_T_ATTDEF: {
      auto* e = static_cast<const DwgAttdefData*>(data);
      b.Point(10, e->insertion);
      b.Real(40, e->height);
      b.Text(1, OrInvalid(e->defaultValue));
      b.Text(3, OrInvalid(e->prompt));
      b.Text(2, OrInvalid(e->tag));
      AttrFlags(b, e);
      TextTail(b, d, e, 74);
      break;
    }
    case DWG_T_ATTRIB: {
      auto* e = static_cast<const DwgAttribData*>(data);
      b.Point(10, e->insertion);
      b.Real(40, e->height);
      b.Text(1, OrInvalid(e->value));
      b.Text(2, OrInvalid(e->tag));
      AttrFlags(b, e);
      TextTail(b, d, e, 74);
      break;
    }
    case DWG_T_SEQEND: b.Name(-2, static_cast<const DwgSeqendData*>(data)->owner, d); break;
    case DWG_T_POLYLINE: {
      auto* e = static_cast<const DwgPolylineData*>(data);
      b.Short(70, e->flags);
      b.Real(40, e->startWidth);
      b.Real(41, e->endWidth);
      // The elevation is not among these groups; AddHead has already sent it as the Z of point 10.
      b.Extrusion(e->extrusion);
      b.Short(71, e->meshM);
      b.Short(72, e->meshN);
      b.Short(73, e->smoothM);
      b.Short(74, e->smoothN);
      b.Short(75, e->surfaceType);
      break;
    }
    case DWG_T_VERTEX: {
      auto* e = static_cast<const DwgVertexData*>(data);
      b.Point(10, e->point);
      b.Real(40, e->startWidth);
      b.Real(41, e->endWidth);
      b.Real(42, e->bulge);
      b.Short(70, e->flags);
      b.Real(50, e->tangent);
      // The four indices take codes 71 to 74.
      for (int i = 0; i < 4; ++i) b.Short(71 + i, e->faceIndices[i]);
      break;
    }
    case DWG_T_3DFACE: {
      auto* e = static_cast<const DwgFaceData*>(data);
      AddCorners(b, e->corners);
      b.Short(70, e->invisibleEdges);
      break;
    }
    case DWG_T_DIMENSION: AddDimension(b, d, static_cast<const DwgDimensionData*>(data)); break;
    case DWG_T_VIEWPORT: {
      auto* e = static_cast<const DwgViewportData*>(data);
      b.Point(10, e->center);
      b.Real(40, e->width);
      b.Real(41, e->height);
      b.Short(69, e->viewportId);
      b.Short(68, e->status);
      break;
    }
    case DWG_T_ELLIPSE: {
      auto* e = static_cast<const DwgEllipseData*>(data);
      b.Point(10, e->center);
      b.Point(11, e->majorAxis);
      b.Real(40, e->axisRatio);
      b.Real(41, e->startParam);
      b.Real(42, e->endParam);
      b.Extrusion(e->extrusion);
      break;
    }
    case DWG_T_RAY:
    case DWG_T_XLINE: {
      auto* e = static_cast<const DwgRayData*>(data);
      b.Point(10, e->point);
      b.Point(11, e->direction);
      break;
    }
    case DWG_T_MTEXT: AddMtext(b, d, static_cast<const DwgMtextData*>(data)); break;
    // Types without a case get the head only. ENDBLK arrives here too, the one type allowed to
    // have null data, so that pointer is never followed.
    default: break;
  }
}

void AddHead(ListBuilder& b, DwgDrawing* d, DwgEntity* n) {
  // May be null, so each use below tests it and falls back to a default or omits the group.
  const DwgCommonData* c = n->common;
  b.Name(-1, n, d);
  b.Text(0, dwg_typename(n->type));
  b.Text(8, RecName(d, DWG_TBL_LAYER, n->layer));
  // The two special values are tested before the table lookup because they stand for words, not
  // for linetype records.
  b.Text(6, n->ltype == DWG_LT_BYLAYER   ? "BYLAYER"
            : n->ltype == DWG_LT_BYBLOCK ? "BYBLOCK"
                                         : RecName(d, DWG_TBL_LTYPE, n->ltype));
  b.Short(62, n->color);
  // A missing scale, 0 and 1 are all reported as 0.0; a scale of 2.5 is passed on as 2.5. Group 48
  // is present either way.
  double scale = c && c->ltscale && *c->ltscale != 0.0 && *c->ltscale != 1.0 ? *c->ltscale : 0.0;
  b.Real(48, scale);
  if (c && c->visibility != 0) b.Short(60, c->visibility);
  // Reads the type's data without a null test, relying on the check in dwg_entgetx.
  bool follows = n->type == DWG_T_POLYLINE ||
                 (n->type == DWG_T_INSERT && static_cast<const DwgInsertData*>(n->data)->attribsFollow);
  if (follows) b.Short(66, 1);
  if (n->type == DWG_T_POLYLINE) {
    // Only the height is meaningful: an elevation of 2.5 gives the point 0, 0, 2.5.
    const double p[3] = {0.0, 0.0, static_cast<const DwgPolylineData*>(n->data)->elevation};
    b.Point(10, p);
  }
  if (n->handle) b.Text(5, n->handle);
  b.Real(39, c && c->thickness ? *c->thickness : 0.0);
  b.Short(67, n->paperSpace);
}

// ---- Extended data -----------------------------------------------------------------------------

bool Selected(const char* app, const DwgResbuf* apps) {
  if (!app) return false;
  // The buffer's code is checked before its text is read, since the value is text only for such
  // codes. Other buffers in the request are skipped, and one match is enough.
  for (const DwgResbuf* rb = apps; rb; rb = rb->next)
    if (dwg_rbowns(rb->code) == DWG_RB_OWNS_TEXT && rb->value.text &&
        dwg_namematch(app, rb->value.text) == DWG_OK)
      return true;
  return false;
}

// One item of a selected application as a buffer.
void AddItem(ListBuilder& b, const unsigned char* item, DwgDrawing* d) {
  // The caller has already had the item measured by dwg_xitemsize, so the fixed offsets read below
  // lie inside the block.
  int kind = item[0];
  const unsigned char* v = item + 1;
  switch (kind) {
    case 0: {
      const char* text = reinterpret_cast<const char*>(item + 4);
      // The byte after the kind limits the text, and an earlier zero byte ends it sooner: a limit
      // of 5 over "ab", zero, "cd" gives "ab". The copy supplies the terminator that the block may
      // lack.
      b.Text(1000, std::string(text, strnlen(text, v[0])).c_str());
      break;
    }
    case 2: b.Text(1002, v[0] == 0 ? "{" : "}"); break;
    case 3: {
      const char* layer = dwg_recname(d, DWG_TBL_LAYER, dwg_rd16(v));
      // Unlike RecName, an unresolved layer drops the item altogether. A handle that fails to
      // convert is dropped in the same way below.
      if (layer) b.Text(1003, layer);
      break;
    }
    case 4: b.Add(1004, "B", v); break;
    case 5: {
      char text[DWG_HANDLE_TEXT];
      if (dwg_convhandle(v, text, 0, 2) == 0) b.Text(1005, text);
      break;
    }
    case 10: case 11: case 12: case 13: {
      // Three reals, 8 bytes apart. The group code is 1000 plus the kind, so kind 11 becomes 1011.
      const double p[3] = {dwg_rdreal(v), dwg_rdreal(v + 8), dwg_rdreal(v + 16)};
      b.Point(1000 + kind, p);
      break;
    }
    case 40: case 41: case 42: b.Real(1000 + kind, dwg_rdreal(v)); break;
    case 70: b.Short(1070, dwg_rd16(v)); break;
    case 71: {
      int32_t l = dwg_rd32(v);
      b.Add(1071, "L", &l);
      break;
    }
    default: break;
  }
}

}  // namespace

const char* dwg_typename(int type) {
  // The mask drops the erased mark and other high bits, so an erased line is still named "LINE".
  // It also keeps the index from being negative.
  int code = type & 0x7F;
  return code < DWG_T_COUNT ? kTypeNames[code] : kTypeNames[0];
}

// Status is 0 with a list, -1 when arguments are missing or nothing was selected, and -2 when a
// buffer could not be made. The result is null in the last two cases; otherwise the caller owns
// the list.
DWG_EXPORT DwgResbuf* dwg_xdata2rb(const unsigned char* block, const DwgResbuf* apps,
                                   DwgDrawing* drawing, int* status) {
  int ignored = 0;
  int* st = status ? status : &ignored;
  *st = -1;
  if (!block || !apps) return nullptr;
  ListBuilder b;
  // The -3 buffer opens the list before it is known whether anything will follow; the test after
  // the loop discards it if it stays alone.
  b.Add(-3, nullptr, nullptr);
  if (b.failed) {
    *st = -2;
    return nullptr;
  }
  // The length is an unsigned 16-bit count of the bytes after itself, so positions are measured
  // from items.
  int32_t length = dwg_rdu16(block);
  const unsigned char* items = block + 2;
  bool selected = false;
  for (int32_t pos = 0; pos < length && !b.failed;) {
    int32_t size = dwg_xitemsize(items + pos, length - pos);
    // Items read before the bad one are kept, and the call can still succeed with them.
    if (size < 0) break;  // an unknown kind, or an item that crosses the block's end
    const unsigned char* item = items + pos;
    pos += size;
    // An application item governs those after it up to the next one. Items ahead of the first
    // application are skipped because selected starts false.
    if (item[0] == 1) {
      const char* app = dwg_recname(drawing, DWG_TBL_APPID, dwg_rd16(item + 1));
      selected = Selected(app, apps);
      if (selected) b.Text(1001, app);
    } else if (selected) {
      AddItem(b, item, drawing);
    }
  }
  if (b.failed) {
    *st = -2;
    return b.Take();
  }
  DwgResbuf* list = b.Take();
  if (!list->next) {
    dwg_freerblist(list);
    return nullptr;
  }
  *st = 0;
  return list;
}

DWG_EXPORT DwgResbuf* dwg_entgetx(const DwgEname* ename, const DwgResbuf* apps) {
  if (!ename || !ename->drawing || !ename->entity) return nullptr;
  DwgEntity* n = ename->entity;
  DwgDrawing* d = ename->drawing;
  // ENDBLK is accepted without data because it has no groups of its own. For other types the later
  // casts depend on this test.
  if ((n->type & DWG_T_ERASED) || (!n->data && n->type != DWG_T_ENDBLK)) return nullptr;
  ListBuilder b;
  AddHead(b, d, n);
  AddTypeGroups(b, d, n);
  if (!b.failed && apps && n->common && n->common->xdata) {
    int st = 0;
    DwgResbuf* x = dwg_xdata2rb(n->common->xdata, apps, d, &st);
    // Only -2 spoils the whole entity. With -1 the entity is returned without a -3 section. A list
    // that is found is hooked on at the tail, which is not moved on, so this has to be the last
    // addition before Take.
    if (st == -2) b.failed = true;
    else if (x) *b.tail = x;
  }
  return b.Take();
}
