// R13 objects: table control objects and table records.
//
// A control object becomes a TABLE node that names its table; its members are its handle
// references. A table record becomes a node of its own node type whose data block is the
// table's memory record, so the assembly can copy it into the table whole.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "r13.h"

namespace {

constexpr int kNameLimit = 32;
constexpr int kTextLimit = 512;

// Handle text of the object's second code-5 reference (a pending table reference), owned.
char* PendingHandle(DwgEntity* node, DwgR13Fields& in) {
  // The object walk fills the node's reference list from the handle stream before the per-type
  // read, so the lookup works here although the main stream has not reached those handles.
  DwgHandleRef* ref = dwg_r13ref5(node, 2);
  // A missing reference gives an empty string rather than null, so a null result means only that
  // memory ran out. That failure is kept in the field reader and reaches the caller through the
  // status check at the end of dwg_r13tablerec.
  char* text = strdup(ref ? ref->handle : "");
  if (!text) in.fail(-2);
  return text;
}

void Read2(DwgR13Fields& in, double p[3]) {
  p[0] = in.rd();
  p[1] = in.rd();
  p[2] = 0.0;
}

// A name of an asterisk and one letter gets the drawing's counter of anonymous blocks.
void NumberAnonymous(DwgDrawing* drawing, DwgR13Fields& in, char** name) {
  // With the counter at 7, "*U" becomes "*U7" and the counter moves to 8. A name that already has
  // more after the letter, such as "*U7", is left alone, and so is a null name.
  if (!*name || (*name)[0] != '*' || std::strlen(*name) != 2) return;
  char numbered[40];
  // Two characters plus the longest 64-bit number and the terminator need 23 bytes, so 40 is
  // enough.
  std::snprintf(numbered, sizeof numbered, "%s%ld", *name, static_cast<long>(drawing->anonymousCounter++));
  if (dwg_setstr(name, numbered, kNameLimit + 12) != 0) in.fail(-2);
}

void ReadBlockRecord(DwgDrawing* drawing, DwgR13Fields& in, DwgEntity* node, uint8_t& flags) {
  auto* d = static_cast<DwgBlockRecordData*>(node->data);
  // All five bits are taken in one read, but the low two are not kept; they still have to be
  // consumed so that the base point starts at the right bit. A value of 0x18 adds 16 and 1 to the
  // flags.
  uint8_t bits = in.bits(5);
  if (bits & 0x10) flags |= 16;
  if (bits & 0x08) flags |= 1;
  if (bits & 0x04) flags |= 2;
  in.bd3(d->record.basePoint);
  d->record.extraText = in.tv(kTextLimit);
  // Needs the name that dwg_r13tablerec stored before it called this reader.
  NumberAnonymous(drawing, in, &d->record.name);
}

void ReadLayer(DwgR13Fields& in, DwgEntity* node, uint8_t& flags) {
  auto* d = static_cast<DwgLayerRec*>(node->data);
  uint8_t bits = in.bits(5);
  if (bits & 0x10) flags |= 16;
  if (bits & 0x08) flags |= 1;
  if (bits & 0x02) flags |= 2;
  if (bits & 0x01) flags |= 4;
  int16_t color = in.bs();
  // Bit 0x04 is stored as the sign of the color: 7 becomes -7, and a color that is already
  // negative stays as it is, so the sign is never flipped back.
  d->color = (bits & 0x04) ? static_cast<int16_t>(color < 0 ? color : -color) : color;
  // The linetype starts at this fixed value, while the handle text kept in extraText carries the
  // pending reference.
  d->ltype = DWG_LT_BYLAYER;
  d->extraText = PendingHandle(node, in);
}

void ReadStyle(DwgR13Fields& in, DwgEntity* node, uint8_t& flags) {
  auto* d = static_cast<DwgStyleRec*>(node->data);
  uint8_t bits = in.bits(3);
  if (bits & 4) flags |= 16;
  if (bits & 2) flags |= 1;
  if (bits & 1) flags |= 4;
  d->height = in.bd();
  d->widthFactor = in.bd();
  d->oblique = in.bd();
  d->generation = in.rc();
  d->lastHeight = in.bd();
  d->fontFile = in.tv(kTextLimit);
  d->bigFontFile = in.tv(kTextLimit);
}

void ReadLtype(DwgR13Fields& in, DwgEntity* node, uint8_t& flags) {
  auto* d = static_cast<DwgLtypeRec*>(node->data);
  if (in.bit()) flags |= 16;
  d->description = in.tv(kTextLimit);
  d->patternLength = in.bd();
  d->alignment = in.rc();
  uint8_t count = in.rc();
  // A count of 20 is cut to 12, which bounds both the array and the loop. No field follows the
  // dashes in this reader, so nothing after them depends on where the cursor stops.
  d->dashCount = count > 12 ? 12 : count;
  // The status is checked before allocating because the count means nothing once a read has
  // failed. With no dashes the pointer stays null from the zeroed record.
  if (in.status() != 0 || d->dashCount == 0) return;
  d->dashes = static_cast<double*>(std::calloc(d->dashCount, sizeof(double)));
  if (!d->dashes) {
    in.fail(-2);
    return;
  }
  for (int i = 0; i < d->dashCount; ++i) {
    d->dashes[i] = in.bd();
    // These reads must stay although their values are dropped: the next dash begins at the bit
    // where this one ends.
    in.bs();  // complex shape code, x and y offset, scale, rotation, shape flag: not kept
    in.rd();
    in.rd();
    in.bd();
    in.bd();
    in.bs();
  }
}

// The view fields that VIEW and VPORT records share.
template <class T>
void ReadViewBody(DwgR13Fields& in, T* d) {
  // The center has two coordinates in the stream, while target and direction have three; Read2
  // sets the third to zero.
  Read2(in, d->center);
  in.bd3(d->target);
  in.bd3(d->direction);
  d->twist = in.bd();
  d->lensLength = in.bd();
  d->frontClip = in.bd();
  d->backClip = in.bd();
}

// Reverses the order of the upper three bits and inverts the lowest, which gives 16 when it is
// clear. For example, 9 gives 1, 6 gives 2 + 4 + 16 = 22, and 0 gives 16.
int16_t ViewModeBits(uint8_t bits) {
  return static_cast<int16_t>(((bits & 8) ? 1 : 0) | ((bits & 4) ? 2 : 0) | ((bits & 2) ? 4 : 0) |
                              ((bits & 1) ? 0 : 16));
}

void ReadView(DwgR13Fields& in, DwgEntity* node, uint8_t& flags) {
  auto* d = static_cast<DwgViewRec*>(node->data);
  if (in.bit()) flags |= 16;
  d->height = in.bd();
  d->width = in.bd();
  ReadViewBody(in, d);
  uint8_t bits = in.bits(5);
  // The upper four of the five bits are the view mode and the lowest is a record flag: 19 splits
  // into 9, which gives mode 1, and a set flag.
  d->viewMode = ViewModeBits(static_cast<uint8_t>(bits >> 1));
  if (bits & 1) flags |= 1;
}

void ReadUcs(DwgR13Fields& in, DwgEntity* node, uint8_t& flags) {
  auto* d = static_cast<DwgUcsRec*>(node->data);
  if (in.bit()) flags |= 16;
  in.bd3(d->origin);
  in.bd3(d->xAxis);
  in.bd3(d->yAxis);
}

void ReadVport(DwgR13Fields& in, DwgEntity* node, uint8_t& flags) {
  auto* d = static_cast<DwgVportRec*>(node->data);
  if (in.bit()) flags |= 16;
  d->height = in.bd();
  d->aspect = in.bd();
  // The second value becomes a ratio to the height: 16 with a height of 10 gives 1.6. A zero
  // height leaves it undivided.
  if (d->height != 0.0) d->aspect /= d->height;
  ReadViewBody(in, d);
  d->viewMode = ViewModeBits(in.bits(4));
  Read2(in, d->lowerLeft);
  Read2(in, d->upperRight);
  // ViewModeBits never yields 8, so this separately stored bit cannot collide with the mode set
  // above.
  if (in.bit()) d->viewMode = static_cast<int16_t>(d->viewMode | 8);
  d->circleZoom = in.bs();
  uint8_t bits = in.bits(4);
  d->fastZoom = (bits & 8) ? 1 : 0;
  // The two icon bits trade places in value: 4 becomes 1 and 2 stays 2, so both together give 3.
  d->ucsIcon = static_cast<int16_t>(((bits & 4) ? 1 : 0) | ((bits & 2) ? 2 : 0));
  d->gridOn = (bits & 1) ? 1 : 0;
  Read2(in, d->gridSpacing);
  bits = in.bits(2);
  d->snapOn = (bits & 2) ? 1 : 0;
  d->snapStyle = (bits & 1) ? 1 : 0;
  d->snapIsopair = in.bs();
  d->snapRotation = in.bd();
  Read2(in, d->snapBase);
  Read2(in, d->snapSpacing);
}

void ReadAppid(DwgR13Fields& in, DwgEntity* node, uint8_t& flags) {
  auto* d = static_cast<DwgAppidRec*>(node->data);
  if (in.bit()) flags |= 16;
  d->flags71 = in.rc();
}

// The dimension variables of a DIMSTYLE record in stream order: form and record field.
enum DimForm : char { kBit = 'b', kChar = 'c', kShortByte = 's', kDouble = 'd', kText = 't', kColor = 'k' };
struct DimField {
  // The form decides both how the value is read and how wide the store is, so it must match the
  // type of the field at the offset.
  DimForm form;
  size_t offset;
};
#define DS(f) offsetof(DwgDimstyleRec, f)
// The order is the stream order. Moving, adding or dropping an entry shifts every later read,
// because the values carry no tags.
constexpr DimField kDimFields[] = {
    {kBit, DS(flags71[0])},    {kBit, DS(flags71[1])},    {kBit, DS(flags71[2])},  // TOL LIM TIH
    {kBit, DS(flags71[3])},    {kBit, DS(flags71[4])},    {kBit, DS(flags71[5])},  // TOH SE1 SE2
    {kBit, DS(flags170[0])},   {kBit, DS(flags170[2])},                            // ALT TOFL
    {kBit, DS(flags170[3])},   {kBit, DS(flags170[4])},   {kBit, DS(flags170[5])}, // SAH TIX SOXD
    {kChar, DS(flags170[1])},  {kChar, DS(flags71[7])},                            // ALTD ZIN
    {kBit, DS(flags270[7])},   {kBit, DS(flags270[8])},                            // SD1 SD2
    {kChar, DS(flags270[9])},  {kChar, DS(flags270[6])},  {kChar, DS(flags270[13])},  // TOLJ JUST FIT
    {kBit, DS(flags270[14])},                                                       // UPT
    {kChar, DS(flags270[10])}, {kChar, DS(flags270[11])}, {kChar, DS(flags270[12])},  // TZIN ALTZ ALTTZ
    {kChar, DS(flags71[6])},                                                         // TAD
    {kShortByte, DS(flags270[0])}, {kShortByte, DS(flags270[5])},                    // UNIT AUNIT
    {kShortByte, DS(flags270[1])}, {kShortByte, DS(flags270[2])},                    // DEC TDEC
    {kShortByte, DS(flags270[3])}, {kShortByte, DS(flags270[4])},                    // ALTU ALTTD
    {kDouble, DS(reals[0])},  {kDouble, DS(reals[1])},  {kDouble, DS(reals[2])},
    {kDouble, DS(reals[3])},  {kDouble, DS(reals[4])},  {kDouble, DS(reals[5])},
    {kDouble, DS(reals[6])},  {kDouble, DS(reals[7])},  {kDouble, DS(reals[8])},
    {kDouble, DS(reals[9])},  {kDouble, DS(reals[10])}, {kDouble, DS(reals[11])},
    {kDouble, DS(reals[12])}, {kDouble, DS(reals[13])}, {kDouble, DS(reals[14])},
    {kDouble, DS(dimtfac)},   {kDouble, DS(dimgap)},
    {kText, DS(dimpost)}, {kText, DS(dimapost)}, {kText, DS(dimblk)}, {kText, DS(dimblk1)},
    {kText, DS(dimblk2)},
    {kColor, DS(colors[0])}, {kColor, DS(colors[1])}, {kColor, DS(colors[2])},
};
#undef DS

void ReadDimstyle(DwgR13Fields& in, DwgEntity* node, uint8_t& flags) {
  auto* d = static_cast<DwgDimstyleRec*>(node->data);
  // The offsets count bytes, hence the char pointer.
  char* base = reinterpret_cast<char*>(d);
  if (in.bit()) flags |= 16;
  for (const DimField& f : kDimFields) {
    void* field = base + f.offset;
    switch (f.form) {
      case kBit: *static_cast<uint8_t*>(field) = in.bit() ? 1 : 0; break;
      case kChar: *static_cast<uint8_t*>(field) = in.rc(); break;
      // Read as a short but stored in one byte, so only the low eight bits are kept.
      case kShortByte: *static_cast<uint8_t*>(field) = static_cast<uint8_t>(in.bs()); break;
      case kDouble: *static_cast<double*>(field) = in.bd(); break;
      case kText: *static_cast<char**>(field) = in.tv(kTextLimit); break;
      case kColor: *static_cast<int16_t*>(field) = in.bs(); break;
    }
  }
  if (in.bit()) flags |= 1;
  d->extraText = PendingHandle(node, in);
}

// Table records: R13 type, node type, record size.
struct RecordForm {
  int type;
  uint8_t nodeType;
  size_t size;
};
// Each record type is one above its control object's type in kControlTypes, for example 49 after
// 48. The size must be that of the table's own record, since the block is later copied whole.
constexpr RecordForm kRecordForms[] = {
    {49, DWG_T_BLOCK_RECORD, sizeof(DwgBlockRecordData)}, {51, DWG_T_LAYER, sizeof(DwgLayerRec)},
    {53, DWG_T_STYLE, sizeof(DwgStyleRec)},   {57, DWG_T_LTYPE, sizeof(DwgLtypeRec)},
    {61, DWG_T_VIEW, sizeof(DwgViewRec)},     {63, DWG_T_UCS, sizeof(DwgUcsRec)},
    {65, DWG_T_VPORT, sizeof(DwgVportRec)},   {67, DWG_T_APPID, sizeof(DwgAppidRec)},
    {69, DWG_T_DIMSTYLE, sizeof(DwgDimstyleRec)},
};
// Control object types in table order (BLOCK .. DIMSTYLE).
constexpr int kControlTypes[] = {48, 50, 52, 56, 60, 62, 64, 66, 68};

int ReadControl(DwgR13Fields& in, int type, DwgEntity* node) {
  int index = -1;
  for (int i = 0; i < 9; ++i)
    if (kControlTypes[i] == type) index = i;
  // The node type stays unset here, and the walk's Keep then frees the node because it is not a
  // TABLE node.
  if (index < 0) return 0;
  auto* d = static_cast<DwgTableControlData*>(std::calloc(1, sizeof(DwgTableControlData)));
  if (!d) return -2;
  node->type = DWG_T_TABLE;
  // The node owns the block from here on, so a failed count read needs no cleanup; the walk frees
  // the node.
  node->data = d;
  // The position in kControlTypes is the table's index, so type 56 gives 3. Keep compares it to
  // let a later control object replace an earlier one of the same table.
  d->tableIndex = static_cast<int16_t>(index);
  d->entryCount = in.bs();
  return in.status() == 0 ? 0 : -7;
}

}  // namespace

// Reads the shared start of a record, passes the rest to the reader for its type and checks for
// errors once at the end. A partly filled record stays attached to the node, which the walk frees
// on failure.
int dwg_r13tablerec(DwgDrawing* drawing, DwgR13Fields& in, int type, DwgEntity* node) {
  if (dwg_r13category(type) == 4) return ReadControl(in, type, node);
  const RecordForm* form = nullptr;
  for (const RecordForm& f : kRecordForms)
    if (f.type == type) form = &f;
  if (!form) return 0;
  node->type = form->nodeType;
  node->color = DWG_COLOR_BYLAYER;
  node->data = std::calloc(1, form->size);
  if (!node->data) return -2;
  // Every record begins with its flags and name (DwgBlockRecordData with its DwgBlockRec).
  auto* head = static_cast<DwgVxRec*>(node->data);
  // The name is written through DwgVxRec whichever record was allocated, so a change to the layout
  // of flags or name in one record type breaks this shared start.
  static_assert(offsetof(DwgVxRec, name) == offsetof(DwgLayerRec, name));
  head->name = in.tv(kNameLimit);
  uint8_t flags = 0;
  if (in.bit()) flags |= 64;
  if (in.bs() != 0) flags |= 32;
  switch (form->nodeType) {
    case DWG_T_BLOCK_RECORD: ReadBlockRecord(drawing, in, node, flags); break;
    case DWG_T_LAYER: ReadLayer(in, node, flags); break;
    case DWG_T_STYLE: ReadStyle(in, node, flags); break;
    case DWG_T_LTYPE: ReadLtype(in, node, flags); break;
    case DWG_T_VIEW: ReadView(in, node, flags); break;
    case DWG_T_UCS: ReadUcs(in, node, flags); break;
    case DWG_T_VPORT: ReadVport(in, node, flags); break;
    case DWG_T_APPID: ReadAppid(in, node, flags); break;
    default: ReadDimstyle(in, node, flags); break;
  }
  // Stored last because the type readers add their own bits to the local value.
  head->flags = flags;
  // Out of memory keeps its own code; any other read failure is reported as bad data.
  if (in.status() != 0) return in.status() == -2 ? -2 : -7;
  return 0;
}
