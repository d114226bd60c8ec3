// Entity making and modification: a result-buffer list becomes a new entity node appended to
// the drawing (dwg_entmake), or rewrites the fields of an existing one (dwg_entmod). One
// worker applies the current layer, linetype, colour and thickness as defaults, dispatches on
// the type name to the field table of that type, and keeps the two open states of making: a
// block definition (BLOCK, its entities, ENDBLK, which together write the BLOCK table record)
// and the last complex entity that a later SEQEND points back to.
//
// The pending block record belongs to the drawing whose BLOCK opened it: it is started afresh
// at every BLOCK, cleared by a null list, and only that drawing's ENDBLK, while its definition
// is open, can write it to the table. A modify never touches it, and a modify whose type name
// is not the entity's own is refused, so no record layout is ever written over another.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "corvane.h"
#include "dwgint.h"
#include "host/winmod.h"

namespace {

// Error numbers of entity making.
enum : int {
  kErrNoEntity = 2, kErrLayer = 25, kErrLtype = 26, kErrStyle = 28, kErrBlock = 39,
  kErrRequired = 47, kErrMemory = 71,
};
// The limit counts the terminating zero: SetEntField refuses a name whose length is 32 or more, so
// 31 characters is the longest that passes.
constexpr int kBlockNameLimit = 32;
constexpr int kBlockTextLimit = 32;

// Library-wide state of entity making (one place): the cached rows of the current-value
// variables and the pending block record with the drawing it belongs to.
struct DwgMakeState {
  const DwgSysvarRow* clayer;
  const DwgSysvarRow* celtype;
  const DwgSysvarRow* cecolor;
  DwgDrawing* owner;
  // Owns its name and extraText on the heap until WriteBlockRecord hands them to the table record
  // or ClearPending frees them.
  DwgBlockRec pending;
};
DwgMakeState makeState = {};

// Frees the two texts before zeroing the record, so it must not run while a table record shares
// those pointers; WriteBlockRecord nulls them first for that reason.
void ClearPending() {
  std::free(makeState.pending.name);
  std::free(makeState.pending.extraText);
  makeState.pending = DwgBlockRec{};
  makeState.owner = nullptr;
}

enum FieldKind : uint8_t {
  kPoint, kReal, kShort, kByte, kText, kExtrusion,
  kStyle,      // 7: STYLE index, a name not found fails
  kBlock,      // INSERT 2: BLOCK index, a name not found fails
  kDimBlock,   // DIMENSION 2: BLOCK index, stored only when found
  kDimStyle,   // DIMENSION 3: DIMSTYLE index, -1 when not found
  kBlockText, kBlockName, kBlockBase, kBlockFlags,  // BLOCK groups, also pending
};

// One group code mapped to a place in the data block of a type. The kind decides how SetEntField
// reads the result buffer and how wide the write is, so it must match the member found at the
// offset.
struct EntField {
  int16_t code;
  FieldKind kind;
  size_t offset;
  // Tested at a make only; a modify may leave out any group and the old value stays.
  bool required;
};

// Ties a type name to its type code, data layout and field table. The size and the offsets in the
// fields must come from the same struct, because RunHandler allocates by the one and SetEntField
// writes by the other.
struct Handler {
  const char* name;
  uint8_t type;
  size_t size;  // data block; 0 for none
  const EntField* fields;
  int fieldCount;
  void (*defaults)(void* data);
};

#define E(T, code, kind, member, req) {code, kind, offsetof(T, member), req}
// Addresses point i of an array of points by adding i times 24 bytes to the start of the member:
// corner 2 lies 48 bytes in.
#define EC(T, code, member, i, req) {code, kPoint, offsetof(T, member) + (i) * 3 * sizeof(double), req}

constexpr EntField kLine[] = {E(DwgLineData, 10, kPoint, start, true), E(DwgLineData, 11, kPoint, end, true),
                              E(DwgLineData, 210, kExtrusion, extrusion, false)};
constexpr EntField kPointF[] = {E(DwgPointData, 10, kPoint, point, true), E(DwgPointData, 50, kReal, angle, false),
                                E(DwgPointData, 210, kExtrusion, extrusion, false)};
constexpr EntField kCircle[] = {E(DwgCircleData, 10, kPoint, center, true),
                                E(DwgCircleData, 40, kReal, radius, true),
                                E(DwgCircleData, 210, kExtrusion, extrusion, false)};
constexpr EntField kTextF[] = {
    E(DwgTextData, 1, kText, text, true),          E(DwgTextData, 7, kStyle, styleIndex, false),
    E(DwgTextData, 10, kPoint, insertion, true),   E(DwgTextData, 11, kPoint, alignPoint, false),
    E(DwgTextData, 40, kReal, height, true),       E(DwgTextData, 41, kReal, widthFactor, false),
    E(DwgTextData, 50, kReal, rotation, false),    E(DwgTextData, 51, kReal, oblique, false),
    E(DwgTextData, 71, kByte, generation, false),  E(DwgTextData, 72, kByte, hJustify, false),
    E(DwgTextData, 73, kByte, vJustify, false),    E(DwgTextData, 210, kExtrusion, extrusion, false)};
constexpr EntField kArc[] = {
    E(DwgArcData, 10, kPoint, center, true),    E(DwgArcData, 40, kReal, radius, true),
    E(DwgArcData, 50, kReal, startAngle, true), E(DwgArcData, 51, kReal, endAngle, true),
    E(DwgArcData, 210, kExtrusion, extrusion, false)};
// Serves both TRACE and SOLID, which share one data layout. All four corners are required at a
// make, so a three-sided shape has to give its last corner as well.
constexpr EntField kTrace[] = {EC(DwgTraceData, 10, corners, 0, true), EC(DwgTraceData, 11, corners, 1, true),
                               EC(DwgTraceData, 12, corners, 2, true), EC(DwgTraceData, 13, corners, 3, true)};
// Name, text and base point go both into the node and into the pending record. Flags go to the
// pending record alone, so the offset 0 of group 70 is never used for a write.
constexpr EntField kBlockF[] = {
    E(DwgBlockData, 1, kBlockText, text3, false), E(DwgBlockData, 2, kBlockName, name, true),
    E(DwgBlockData, 10, kBlockBase, basePoint, true), {70, kBlockFlags, 0, false}};
constexpr EntField kInsert[] = {
    E(DwgInsertData, 2, kBlock, blockIndex, true),       E(DwgInsertData, 10, kPoint, insertion, true),
    E(DwgInsertData, 41, kReal, xScale, false),          E(DwgInsertData, 42, kReal, yScale, false),
    E(DwgInsertData, 43, kReal, zScale, false),          E(DwgInsertData, 44, kReal, columnSpacing, false),
    E(DwgInsertData, 45, kReal, rowSpacing, false),      E(DwgInsertData, 50, kReal, rotation, false),
    E(DwgInsertData, 66, kByte, attribsFollow, false),   E(DwgInsertData, 70, kShort, columnCount, false),
    E(DwgInsertData, 71, kShort, rowCount, false),       E(DwgInsertData, 210, kExtrusion, extrusion, false)};
constexpr EntField kAttdef[] = {
    E(DwgAttdefData, 1, kText, defaultValue, true),     E(DwgAttdefData, 2, kText, tag, true),
    E(DwgAttdefData, 3, kText, prompt, true),           E(DwgAttdefData, 7, kStyle, styleIndex, false),
    E(DwgAttdefData, 10, kPoint, insertion, true),      E(DwgAttdefData, 11, kPoint, alignPoint, false),
    E(DwgAttdefData, 40, kReal, height, true),          E(DwgAttdefData, 41, kReal, widthFactor, false),
    E(DwgAttdefData, 50, kReal, rotation, false),       E(DwgAttdefData, 51, kReal, oblique, false),
    E(DwgAttdefData, 70, kByte, attributeFlags, true),  E(DwgAttdefData, 71, kByte, generation, false),
    E(DwgAttdefData, 72, kByte, hJustify, false),       E(DwgAttdefData, 73, kByte, fieldLength, false),
    E(DwgAttdefData, 74, kByte, vJustify, false),       E(DwgAttdefData, 210, kExtrusion, extrusion, false)};
constexpr EntField kAttrib[] = {
    E(DwgAttribData, 1, kText, value, true),            E(DwgAttribData, 2, kText, tag, true),
    E(DwgAttribData, 7, kStyle, styleIndex, false),     E(DwgAttribData, 10, kPoint, insertion, true),
    E(DwgAttribData, 11, kPoint, alignPoint, false),    E(DwgAttribData, 40, kReal, height, true),
    E(DwgAttribData, 41, kReal, widthFactor, false),    E(DwgAttribData, 50, kReal, rotation, false),
    E(DwgAttribData, 51, kReal, oblique, false),        E(DwgAttribData, 70, kByte, attributeFlags, true),
    E(DwgAttribData, 71, kByte, generation, false),     E(DwgAttribData, 72, kByte, hJustify, false),
    E(DwgAttribData, 73, kByte, fieldLength, false),    E(DwgAttribData, 74, kByte, vJustify, false),
    E(DwgAttribData, 210, kExtrusion, extrusion, false)};
constexpr EntField kPolyline[] = {
    E(DwgPolylineData, 40, kReal, startWidth, false), E(DwgPolylineData, 41, kReal, endWidth, false),
    E(DwgPolylineData, 70, kByte, flags, false),      E(DwgPolylineData, 71, kShort, meshM, false),
    E(DwgPolylineData, 72, kShort, meshN, false),     E(DwgPolylineData, 73, kShort, smoothM, false),
    E(DwgPolylineData, 74, kShort, smoothN, false),   E(DwgPolylineData, 75, kShort, surfaceType, false),
    E(DwgPolylineData, 210, kExtrusion, extrusion, false)};
// Groups 71 to 74 fill four consecutive 16-bit face indices, hence offsets that rise by 2 bytes.
constexpr EntField kVertex[] = {
    E(DwgVertexData, 10, kPoint, point, true),       E(DwgVertexData, 40, kReal, startWidth, false),
    E(DwgVertexData, 41, kReal, endWidth, false),    E(DwgVertexData, 42, kReal, bulge, false),
    E(DwgVertexData, 50, kReal, tangent, false),     E(DwgVertexData, 70, kByte, flags, false),
    {71, kShort, offsetof(DwgVertexData, faceIndices), false},
    {72, kShort, offsetof(DwgVertexData, faceIndices) + 2, false},
    {73, kShort, offsetof(DwgVertexData, faceIndices) + 4, false},
    {74, kShort, offsetof(DwgVertexData, faceIndices) + 6, false}};
constexpr EntField kFace[] = {EC(DwgFaceData, 10, corners, 0, true), EC(DwgFaceData, 11, corners, 1, true),
                              EC(DwgFaceData, 12, corners, 2, true), EC(DwgFaceData, 13, corners, 3, true),
                              E(DwgFaceData, 70, kShort, invisibleEdges, false)};
// No group is required here, so a DIMENSION can be made from its type name alone and the fields
// not given stay zero.
constexpr EntField kDimension[] = {
    E(DwgDimensionData, 1, kText, text, false),           E(DwgDimensionData, 2, kDimBlock, blockIndex, false),
    E(DwgDimensionData, 3, kDimStyle, styleIndex, false), E(DwgDimensionData, 10, kPoint, defPoint, false),
    E(DwgDimensionData, 11, kPoint, textMid, false),      E(DwgDimensionData, 12, kPoint, point12, false),
    E(DwgDimensionData, 13, kPoint, point13, false),      E(DwgDimensionData, 14, kPoint, point14, false),
    E(DwgDimensionData, 15, kPoint, point15, false),      E(DwgDimensionData, 16, kPoint, point16, false),
    E(DwgDimensionData, 40, kReal, leaderLength, false),  E(DwgDimensionData, 50, kReal, angle, false),
    E(DwgDimensionData, 51, kReal, horizontalDir, false), E(DwgDimensionData, 52, kReal, obliqueAngle, false),
    E(DwgDimensionData, 53, kReal, textRotation, false),  E(DwgDimensionData, 70, kByte, dimType, false),
    E(DwgDimensionData, 210, kExtrusion, extrusion, false)};
#undef E
#undef EC

// Runs on the zero-filled data before the list is read: without it a text made without group 41
// would have width 0, while a given group 41 still overrides the 1.0.
template <typename T>
void UnitWidth(void* data) { static_cast<T*>(data)->widthFactor = 1.0; }
// Zero would be a meaningless scale or count, so an insert without groups 41 to 43, 70 and 71
// becomes one copy at full size.
void InsertDefaults(void* data) {
  auto* d = static_cast<DwgInsertData*>(data);
  d->xScale = d->yScale = d->zScale = 1.0;
  d->rowCount = d->columnCount = 1;
}

// Takes the field count from the array type, so a row added to a field table is picked up without
// a second number to maintain.
template <size_t N>
constexpr Handler H(const char* name, uint8_t type, size_t size, const EntField (&f)[N],
                    void (*defaults)(void*) = nullptr) {
  return {name, type, size, f, static_cast<int>(N), defaults};
}

// ENDBLK and SEQEND have no field table, so they accept just the common groups. SEQEND still has a
// data block, for the owner that RunHandler stores; ENDBLK has none, and its data pointer stays
// null.
const Handler kHandlers[] = {
    H("LINE", DWG_T_LINE, sizeof(DwgLineData), kLine),
    H("POINT", DWG_T_POINT, sizeof(DwgPointData), kPointF),
    H("CIRCLE", DWG_T_CIRCLE, sizeof(DwgCircleData), kCircle),
    H("TEXT", DWG_T_TEXT, sizeof(DwgTextData), kTextF, UnitWidth<DwgTextData>),
    H("ARC", DWG_T_ARC, sizeof(DwgArcData), kArc),
    H("TRACE", DWG_T_TRACE, sizeof(DwgTraceData), kTrace),
    H("SOLID", DWG_T_SOLID, sizeof(DwgTraceData), kTrace),
    H("BLOCK", DWG_T_BLOCK, sizeof(DwgBlockData), kBlockF),
    {"ENDBLK", DWG_T_ENDBLK, 0, nullptr, 0, nullptr},
    H("INSERT", DWG_T_INSERT, sizeof(DwgInsertData), kInsert, InsertDefaults),
    H("ATTDEF", DWG_T_ATTDEF, sizeof(DwgAttdefData), kAttdef, UnitWidth<DwgAttdefData>),
    H("ATTRIB", DWG_T_ATTRIB, sizeof(DwgAttribData), kAttrib, UnitWidth<DwgAttribData>),
    {"SEQEND", DWG_T_SEQEND, sizeof(DwgSeqendData), nullptr, 0, nullptr},
    H("POLYLINE", DWG_T_POLYLINE, sizeof(DwgPolylineData), kPolyline),
    H("VERTEX", DWG_T_VERTEX, sizeof(DwgVertexData), kVertex),
    H("3DFACE", DWG_T_3DFACE, sizeof(DwgFaceData), kFace),
    H("DIMENSION", DWG_T_DIMENSION, sizeof(DwgDimensionData), kDimension),
};

// Context of one call: the node being filled, its drawing, and whether this is a make.
struct Context {
  DwgEntity* node;
  DwgDrawing* drawing;
  bool make;
  DwgBlockRec pending;  // what a BLOCK being made gives the pending record
};

// Records the number in the drawing's ERRNO and yields the failure code, so a caller can report
// and return in one expression.
int Fail(DwgDrawing* d, int number) {
  dwg_seterrno(d, number);
  return DWG_FAIL;
}

// Creates the common record on first need. It is zero-filled, so a null thickness or ltscale
// pointer in it means that the value was never set; a null result means no memory.
DwgCommonData* Common(DwgEntity* n) {
  if (!n->common) n->common = static_cast<DwgCommonData*>(std::calloc(1, sizeof(DwgCommonData)));
  return n->common;
}

// Stores a real into an owned slot of the common record; false on no memory.
bool CommonReal(DwgEntity* n, double* DwgCommonData::*slot, double v) {
  DwgCommonData* c = Common(n);
  if (!c) return false;
  // An existing slot is reused, so setting the thickness again overwrites the value instead of
  // leaking the first allocation.
  if (!(c->*slot)) c->*slot = static_cast<double*>(std::malloc(sizeof(double)));
  if (!(c->*slot)) return false;
  *(c->*slot) = v;
  return true;
}

// A null name counts as not found, which lets the callers treat a result buffer without text like
// an unknown name.
int TableLookup(DwgDrawing* d, int table, const char* name) {
  return name ? dwg_recindex(d, table, name) : -1;
}

// Writes one group into the node's data through the byte offset of its field. The data block must
// already exist: RunHandler allocates it at a make, and a modify uses the one the node has.
int SetEntField(Context& c, const EntField& f, const DwgResbuf* rb) {
  char* p = static_cast<char*>(c.node->data) + f.offset;
  DwgDrawing* d = c.drawing;
  auto index = [&](int table) { return TableLookup(d, table, rb->value.text); };
  switch (f.kind) {
    case kPoint: dwg_copypoint(reinterpret_cast<double*>(p), rb->value.point); return DWG_OK;
    case kReal: *reinterpret_cast<double*>(p) = rb->value.realValue; return DWG_OK;
    case kShort: *reinterpret_cast<int16_t*>(p) = rb->value.shortValue; return DWG_OK;
    // Keeps the low eight bits of the short: 160 is stored as 160, while 300 would become 44.
    case kByte: *reinterpret_cast<uint8_t*>(p) = static_cast<uint8_t>(rb->value.shortValue); return DWG_OK;
    // A null text is stored as an empty one, so a text field that was given never ends up null.
    case kText:
      return dwg_setstr(reinterpret_cast<char**>(p), rb->value.text ? rb->value.text : "", 0x7FFFFFFF) == 0
                 ? DWG_OK : Fail(d, kErrMemory);
    case kExtrusion: return dwg_entextrusion(rb, reinterpret_cast<double**>(p), c.make ? 0 : 1);
    case kStyle: case kBlock: {
      int table = f.kind == kStyle ? DWG_TBL_STYLE : DWG_TBL_BLOCK;
      int i = index(table);
      // Fails before the write, so an unknown style or block leaves the index that the field had.
      if (i < 0) return Fail(d, f.kind == kStyle ? kErrStyle : kErrBlock);
      *reinterpret_cast<int16_t*>(p) = static_cast<int16_t>(i);
      return DWG_OK;
    }
    case kDimBlock: {
      int i = index(DWG_TBL_BLOCK);
      // When the block is not found the old index stays, which is 0 for a new node, and the call
      // goes on without an error.
      if (i >= 0) *reinterpret_cast<int16_t*>(p) = static_cast<int16_t>(i);
      return DWG_OK;
    }
    case kDimStyle: {
      int i = index(DWG_TBL_DIMSTYLE);
      *reinterpret_cast<int16_t*>(p) = static_cast<int16_t>(i >= 0 ? i : -1);
      return DWG_OK;
    }
    case kBlockText: case kBlockName: {
      const char* s = rb->value.text ? rb->value.text : "";
      // An empty or overlong name fails without setting ERRNO, since it returns directly instead
      // of through Fail.
      if (f.kind == kBlockName && (!*s || std::strlen(s) >= kBlockNameLimit)) return DWG_FAIL;
      // The copies go to the pending record of this call, not to the library-wide one. A BLOCK
      // that fails on a later group therefore leaves a definition that is already open untouched;
      // FileNode moves the copies over on success.
      char** pend = f.kind == kBlockName ? &c.pending.name : &c.pending.extraText;
      int limit = f.kind == kBlockName ? kBlockNameLimit : kBlockTextLimit;
      if (dwg_setstr(reinterpret_cast<char**>(p), s, 0x7FFFFFFF) != 0 ||
          (c.make && dwg_setstr(pend, s, limit) != 0))
        return Fail(d, kErrMemory);
      return DWG_OK;
    }
    case kBlockBase:
      dwg_copypoint(reinterpret_cast<double*>(p), rb->value.point);
      if (c.make) dwg_copypoint(c.pending.basePoint, rb->value.point);
      return DWG_OK;
    case kBlockFlags:
      if (c.make) c.pending.flags = static_cast<uint8_t>(rb->value.shortValue);
      return DWG_OK;
  }
  return DWG_OK;
}

// RunFields takes these codes out before it looks at the type's table, so a field table row that
// used one of them would never be reached.
bool IsCommonGroup(int code) {
  return code == 6 || code == 8 || code == 39 || code == 48 || code == 62 || code == 67 || code == 90;
}

// Walks the list for one type: common groups, the type's fields; required groups at a make.
int RunFields(Context& c, const Handler& h, const DwgResbuf* list) {
  // One bit per row of the field table. The longest table has 17 rows, so 32 bits suffice; a table
  // of more than 32 rows would need a wider mask.
  uint32_t received = 0;
  // Code -3 starts the extended data, which MakeMod passes to dwg_listxdata; codes behind it must
  // not be read as entity groups.
  for (const DwgResbuf* rb = list; rb && rb->code != -3; rb = rb->next) {
    if (IsCommonGroup(rb->code)) {
      if (dwg_entcommon(rb, c.make ? 0 : 1, c.node, c.drawing) != DWG_OK) return DWG_FAIL;
      continue;
    }
    // Groups that match no row, such as the type name in group 0, fall through without an error.
    // When a code occurs twice, both are applied in list order and the later value stands.
    for (int i = 0; i < h.fieldCount; ++i)
      if (h.fields[i].code == rb->code) {
        if (SetEntField(c, h.fields[i], rb) != DWG_OK) return DWG_FAIL;
        received |= 1u << i;
      }
  }
  // The loop condition holds at a make only. For a LINE with groups 10 and 210 the mask is binary
  // 101, bit 1 for the required group 11 is missing, and the make fails.
  for (int i = 0; c.make && i < h.fieldCount; ++i)
    if (h.fields[i].required && !(received & (1u << i))) return Fail(c.drawing, kErrRequired);
  return DWG_OK;
}

// Checks of an ENDBLK: the drawing's own block definition is open and named.
bool EndblkAllowed(const Context& c) {
  DwgDrawing* d = c.drawing;
  // If drawing A opens a block and drawing B then makes a BLOCK, the owner becomes B, and an
  // ENDBLK in A is refused although A's blockState is still set. The name test matters because
  // WriteBlockRecord looks the record up by it.
  return makeState.owner == d && makeState.pending.name && d->tables &&
         (!c.make || d->blockState != 0);
}

// At a make it gives the node its type, zeroed data and defaults, in that order, before RunFields
// applies the list. At a modify the data stays as it is and just the listed groups change.
// Whatever is allocated here hangs on the node, so MakeMod releases it on failure.
int RunHandler(Context& c, const Handler& h, const DwgResbuf* list) {
  DwgEntity* n = c.node;
  if (c.make) {
    n->type = h.type;
    if (h.size) {
      n->data = std::calloc(1, h.size);
      if (!n->data) return Fail(c.drawing, kErrMemory);
      if (h.defaults) h.defaults(n->data);
    }
    // Takes the POLYLINE or INSERT that FileNode noted last in this drawing; it is null when none
    // has been noted.
    if (h.type == DWG_T_SEQEND) static_cast<DwgSeqendData*>(n->data)->owner = c.drawing->lastComplex;
  }
  if (h.type == DWG_T_ENDBLK && !EndblkAllowed(c)) return DWG_FAIL;
  return RunFields(c, h, list);
}

const Handler* FindHandler(const char* name) {
  for (const Handler& h : kHandlers)
    if (dwg_stricmp(h.name, name) == 0) return &h;
  return nullptr;
}

// Applies only the common groups (types without a handler).
int RunCommonOnly(Context& c, const DwgResbuf* list) {
  for (const DwgResbuf* rb = list; c.make && rb && rb->code != -3; rb = rb->next)
    if (IsCommonGroup(rb->code) && dwg_entcommon(rb, 0, c.node, c.drawing) != DWG_OK) return DWG_FAIL;
  return DWG_OK;
}

// Returns the first match, or null. Unlike RunFields it does not stop at code -3.
const DwgResbuf* Group(const DwgResbuf* list, int code) {
  for (; list; list = list->next)
    if (list->code == code) return list;
  return nullptr;
}

// Rows found once are kept for later calls, whatever the drawing; one that was not found is
// searched for again on the next call.
bool LookupRows() {
  if (!makeState.clayer) makeState.clayer = dwg_findsysvar("CLAYER");
  if (!makeState.celtype) makeState.celtype = dwg_findsysvar("CELTYPE");
  if (!makeState.cecolor) makeState.cecolor = dwg_findsysvar("CECOLOR");
  return makeState.clayer && makeState.celtype && makeState.cecolor;
}

int16_t HeaderShort(const DwgDrawing* d, const DwgSysvarRow* row) {
  // Both bytes of the value must lie inside the header: with a size of 100, offset 98 is the last
  // one read. Anything else gives 0.
  if (!d->header.data || row->offset < 0 || row->offset + 2 > d->header.size) return 0;
  return dwg_rd16(d->header.data + row->offset);
}

// A new node with its handle, the current layer, linetype, colour and thickness.
int NewNode(DwgDrawing* d, DwgEntity** out) {
  auto* n = static_cast<DwgEntity*>(std::calloc(1, sizeof(DwgEntity)));
  *out = n;
  // The node was handed to the caller before this test, so that MakeMod can free it when one of
  // the steps below fails.
  if (!n) return Fail(d, kErrMemory);
  if (dwg_nexthandle(&n->handle, d) != DWG_OK) return DWG_FAIL;
  n->layer = HeaderShort(d, makeState.clayer);
  n->ltype = HeaderShort(d, makeState.celtype);
  // In an R10 drawing the current linetype uses 256 and 255 for the two special values; they are
  // translated here to the constants that dwg_entcommon also stores for "BYLAYER" and "BYBLOCK".
  if (d->version == DWG_V_R10 && (n->ltype == 256 || n->ltype == 255))
    n->ltype = n->ltype == 256 ? DWG_LT_BYLAYER : DWG_LT_BYBLOCK;
  n->color = HeaderShort(d, makeState.cecolor);
  DwgResbuf rb = {};
  // A zero thickness is not stored, so the common record is not allocated for it. Any other value
  // goes through the same path as a group 39 in the list, which is read later and so overrides it.
  if (dwg_getvar("THICKNESS", &rb, d, nullptr, nullptr) == DWG_OK && rb.value.realValue != 0.0) {
    DwgResbuf t = {};
    t.code = 39;
    t.value.realValue = rb.value.realValue;
    if (dwg_entcommon(&t, 0, n, d) != DWG_OK) return DWG_FAIL;
  }
  return DWG_OK;
}

void Append(DwgEntity** head, DwgEntity** tail, DwgEntity* n) {
  // The tail may be unset while the list already has nodes; it is then found by walking from the
  // head, so the new node does not replace the list.
  if (!*tail)
    for (DwgEntity* e = *head; e; e = e->next) *tail = e;
  if (*tail) (*tail)->next = n;
  else *head = n;
  *tail = n;
}

bool IsOneOf(int type, std::initializer_list<int> types) {
  for (int t : types)
    if (t == type) return true;
  return false;
}

// Writes the pending record into the BLOCK table and hands it its texts.
bool WriteBlockRecord(DwgDrawing* d) {
  DwgTable* blocks = dwg_table(d, DWG_TBL_BLOCK);
  int i = dwg_recindex(d, DWG_TBL_BLOCK, makeState.pending.name);
  if (i < 0) {
    // Growing adds one record at the end, whose index is then count - 1. The record pointer is
    // taken afterwards, because growing can move the array.
    if (dwg_growtab(&blocks->records, blocks, sizeof(DwgBlockRec)) != 0) return false;
    i = blocks->count - 1;
  }
  auto* rec = static_cast<DwgBlockRec*>(dwg_tabrec(blocks, DWG_TBL_BLOCK, i));
  // When a block is redefined, the texts of its old record are released before the assignment
  // overwrites their pointers.
  dwg_freerecfields(DWG_TBL_BLOCK, rec);
  *rec = makeState.pending;
  rec->fileAddress = 0;
  // The table record owns the texts from here on. Without the nulls ClearPending would free them
  // under it.
  makeState.pending.name = makeState.pending.extraText = nullptr;
  ClearPending();
  return true;
}

// Files a made node in the drawing's lists and moves the states of making on.
int FileNode(DwgDrawing* d, DwgEntity* n, Context& c) {
  int type = n->type;
  bool live = !(type & DWG_T_ERASED);
  if (type == DWG_T_ENDBLK) {
    // State 1 means that BLOCK was made and nothing has followed, so the ENDBLK itself becomes the
    // first entity. It must be set before the record is written, as the general case further down
    // comes too late for it.
    if (d->blockState == 1) makeState.pending.firstEntity = {n, d};  // an empty definition
    // Done before the node is linked anywhere: on failure MakeMod frees the node, and no list may
    // point to it by then.
    if (!WriteBlockRecord(d)) return Fail(d, kErrMemory);
  }
  if (type == DWG_T_BLOCK) {
    // Frees the texts of a definition that was left open before the new one replaces it.
    ClearPending();
    makeState.pending = c.pending;
    // The texts now belong to the library-wide record; emptying the local copy keeps MakeMod from
    // freeing them at its end.
    c.pending = DwgBlockRec{};
    makeState.owner = d;
    d->blockState = 1;
  }
  if (type == DWG_T_POLYLINE) d->polylineOpen = 1;
  if (type == DWG_T_SEQEND) d->polylineOpen = 0;
  // The state is already 1 for a BLOCK and not yet 0 for its ENDBLK, so both end up in the block
  // list together with the entities between them.
  if (d->blockState != 0) {
    Append(&d->blockEntities, &d->blockEntitiesTail, n);
    // Vertices, attributes and the closing nodes are parts of something else, so they are linked
    // in but do not become the last entity.
    if (live && !IsOneOf(type, {DWG_T_VERTEX, DWG_T_ATTRIB, DWG_T_ENDBLK, DWG_T_SEQEND}))
      d->lastBlockEntity = n;
  } else {
    Append(&d->entities, &d->entitiesTail, n);
    if (live && !IsOneOf(type, {DWG_T_VERTEX, DWG_T_ATTRIB, DWG_T_SEQEND})) d->lastEntity = n;
  }
  if (type == DWG_T_POLYLINE || type == DWG_T_INSERT) d->lastComplex = n;
  // The first node after BLOCK is noted as the start of the definition and the state moves from 1
  // to 2, so later nodes skip this. After an ENDBLK the owner is already null, which keeps the
  // test false.
  if (d->blockState == 1 && type != DWG_T_BLOCK && makeState.owner == d) {
    makeState.pending.firstEntity = {n, d};
    d->blockState = 2;
  }
  // The list has gained a node, so an index of handles built earlier no longer covers it.
  d->handleIndexValid = 0;
  if (type == DWG_T_ENDBLK) {
    // Closed only after the ENDBLK has been filed. The separate result tells the caller that a
    // definition was completed.
    d->blockState = 0;
    return DWG_ENDBLK_MADE;
  }
  return DWG_OK;
}

// The node that a modify rewrites, or null (the call then fails).
DwgEntity* TargetNode(const DwgResbuf* list, DwgDrawing* d, const char* typeName) {
  // A list without group -1, a node of another drawing and a type mismatch fail without setting
  // ERRNO; a null entity in group -1 sets it. A name that carries no drawing is accepted.
  const DwgResbuf* id = Group(list, -1);
  if (!id) return nullptr;
  DwgEntity* n = id->value.entityName.entity;
  if (!n) {
    dwg_seterrno(d, kErrNoEntity);
    return nullptr;
  }
  const DwgDrawing* owner = id->value.entityName.drawing;
  if (owner && owner != d) return nullptr;
  // The mask drops the flag bits above the type code, so that the plain type is compared with the
  // name in the list.
  return dwg_stricmp(dwg_typename(n->type & 0x7F), typeName) == 0 ? n : nullptr;
}

int MakeMod(const DwgResbuf* list, DwgDrawing* d, bool make) {
  if (!LookupRows() || !d) return DWG_FAIL;
  // Handled before make and modify are told apart, so a null list resets the open states from
  // either call. A pending record that belongs to another drawing stays.
  if (!list) {
    d->blockState = 0;
    d->polylineOpen = 0;
    if (makeState.owner == d) ClearPending();
    return DWG_OK;
  }
  const DwgResbuf* type = Group(list, 0);
  if (!type || !type->value.text) return DWG_FAIL;
  Context c{nullptr, d, make, {}};
  const Handler* h = FindHandler(type->value.text);
  int st;
  if (make) {
    st = NewNode(d, &c.node);
    // The order matters: the defaults of NewNode come first, the list overrides them, extended
    // data follows, and the node is filed last, when nothing else can fail for it.
    if (st == DWG_OK) st = h ? RunHandler(c, *h, list) : RunCommonOnly(c, list);
    if (st == DWG_OK && dwg_listxdata(list, c.node, d) != 0) st = DWG_FAIL;
    if (st == DWG_OK) st = FileNode(d, c.node, c);
    // DWG_ENDBLK_MADE is also a success and must not get here, as the node is linked into the
    // drawing by then.
    if (st == DWG_FAIL) {
      dwg_freeentll(c.node);
      c.node = nullptr;
    }
    // Releases the texts of a BLOCK that failed; after a successful one FileNode has taken them
    // and these pointers are null.
    std::free(c.pending.name);
    std::free(c.pending.extraText);
  } else {
    c.node = TargetNode(list, d, type->value.text);
    if (!c.node) return DWG_FAIL;
    st = h ? RunHandler(c, *h, list) : DWG_OK;
  }
  // A failed make leaves no node, hence the test for null; type 0 then matches none of the text
  // types below.
  int t = c.node ? c.node->type & 0x7F : 0;
  if (st == DWG_OK && (t == DWG_T_TEXT || t == DWG_T_ATTDEF || t == DWG_T_ATTRIB))
    dwg_fixtextjust(c.node, d);
  return st;
}

}  // namespace

// The number travels as a 16-bit result buffer, through the same dwg_setvar as other variables.
void dwg_seterrno(DwgDrawing* drawing, int number) {
  DwgResbuf v = {};
  v.code = DWG_RTSHORT;
  v.value.shortValue = static_cast<int16_t>(number);
  dwg_setvar("ERRNO", &v, drawing, nullptr, nullptr, 0);
}

void dwg_fixtextjust(DwgEntity* node, DwgDrawing* drawing) {
  // Finds the module only if the process has loaded it already and takes no reference, so nothing
  // has to be released. Without it the text keeps the points it was given.
  HMODULE gfx = GetModuleHandleA(DWG_GFX_MODULE);
  FARPROC p = gfx ? GetProcAddress(gfx, "gfx_fixtextjust") : nullptr;
  if (!p) return;
  GfxFixTextJustFn fn = nullptr;
  // Copies the pointer's bytes instead of casting between unrelated function pointer types.
  std::memcpy(&fn, &p, sizeof fn);
  fn(node, drawing);
}

int dwg_entcommon(const DwgResbuf* rb, int mode, DwgEntity* n, DwgDrawing* d) {
  (void)mode;
  if (!rb || !n) return DWG_FAIL;
  switch (rb->code) {
    case 6: {
      const char* s = rb->value.text ? rb->value.text : "";
      int i = dwg_stricmp(s, "BYLAYER") == 0 ? DWG_LT_BYLAYER
              : dwg_stricmp(s, "BYBLOCK") == 0 ? DWG_LT_BYBLOCK
                                               : dwg_recindex(d, DWG_TBL_LTYPE, s);
      // The two special linetypes pass through the same test as a table index, so their constants
      // must not be negative.
      if (i < 0) return Fail(d, kErrLtype);
      n->ltype = static_cast<int16_t>(i);
      return DWG_OK;
    }
    case 8: {
      int i = dwg_recindex(d, DWG_TBL_LAYER, rb->value.text);
      if (i < 0) return Fail(d, kErrLayer);
      n->layer = static_cast<int16_t>(i);
      return DWG_OK;
    }
    case 39: return CommonReal(n, &DwgCommonData::thickness, rb->value.realValue) ? DWG_OK : Fail(d, kErrMemory);
    case 48: return CommonReal(n, &DwgCommonData::ltscale, rb->value.realValue) ? DWG_OK : Fail(d, kErrMemory);
    case 62: n->color = rb->value.shortValue; return DWG_OK;
    case 67: n->paperSpace = rb->value.shortValue; return DWG_OK;
    case 90:
      // The value lives in the common record, which may not exist yet for this node.
      if (!Common(n)) return Fail(d, kErrMemory);
      n->common->value90 = rb->value.longValue;
      return DWG_OK;
    default: return DWG_FAIL;
  }
}

// Keeps the slot null for the default direction and otherwise a heap block of three reals. The
// slot must therefore hold null or a malloc pointer on entry, since it may be freed here.
int dwg_entextrusion(const DwgResbuf* rb, double** slot, int mode) {
  (void)mode;
  if (!rb || !slot) return DWG_FAIL;
  double v[3];
  dwg_copypoint(v, rb->value.point);
  // A zero vector has no direction, so it is refused and the slot keeps what it had.
  if (v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0) return DWG_FAIL;
  if (dwg_isdefextrusion(v)) {
    std::free(*slot);
    *slot = nullptr;
    return DWG_OK;
  }
  if (!*slot) *slot = static_cast<double*>(std::malloc(3 * sizeof(double)));
  if (!*slot) return DWG_FAIL;
  dwg_copypoint(*slot, v);
  return DWG_OK;
}

// Returns DWG_OK, DWG_ENDBLK_MADE when an ENDBLK completed a block, or DWG_FAIL, in which case no
// node has been added.
DWG_EXPORT int dwg_entmake(const DwgResbuf* list, DwgDrawing* drawing) {
  return MakeMod(list, drawing, true);
}

DWG_EXPORT int dwg_entmod(const DwgResbuf* list, DwgDrawing* drawing) {
  return MakeMod(list, drawing, false);
}

// Has no work to do, as dwg_entmod writes straight into the node.
DWG_EXPORT int dwg_entupd(void) { return DWG_OK; }
