// The R12 writer's file frame: the header image, the ten tables with their descriptors, the
// extra section, the trailer, the sentinels and the checksums. The entity and block sections
// are written by the entity record writer.
//
// A save is the user's work: it goes to a temporary file in the target's folder, every write
// and the close are checked, and only a complete file is renamed over the target, so that a
// failed save leaves an existing drawing as it was.
#include <cstdlib>
#include <cstring>
#include <string>

#include "dwgint.h"
#include "host/safe_save.h"

// Writes one drawing as an R12 file through a single shared state, dwg_wstate, which holds the
// open file, the header in memory and the places of the BYBLOCK and BYLAYER linetypes. A
// provisional header goes out first, then the entities, the tables, the second entity pass, the
// extra section and the trailer. As tables and extra section are written, their descriptors and
// addresses are noted in the drawing's header buffer; the trailer copies them from there, and the
// finished header is written over the provisional one at the end. The order therefore matters, and
// two saves must not run at the same time.
DwgWriteState dwg_wstate = {};

namespace {

// The last two bytes, 1725 and 1726, take the CRC of the 1725 before them.
constexpr int kImage = 1727;  // bytes of the header image in the file

// The first index is the part of the file, the second 0 for the opening mark and 1 for the closing
// one. Table t uses row 1 + t, so the rows must stay in this order.
constexpr unsigned char kSentinels[14][2][16] = {
    {{0xc4, 0x6e, 0x68, 0x54, 0xf8, 0x6e, 0x33, 0x30, 0x63, 0x3e, 0xc1, 0x85, 0x2a, 0xdc, 0x94, 0x01},
     {0x3b, 0x91, 0x97, 0xab, 0x07, 0x91, 0xcc, 0xcf, 0x9c, 0xc1, 0x3e, 0x7a, 0xd5, 0x23, 0x6b, 0xfe}},
    {{0xdb, 0xef, 0xb3, 0xf0, 0xc7, 0x3e, 0x6d, 0xa6, 0xc9, 0xb6, 0x24, 0x5c, 0x4c, 0x6f, 0x32, 0xcb},
     {0x24, 0x10, 0x4c, 0x0f, 0x38, 0xc1, 0x92, 0x59, 0x36, 0x49, 0xdb, 0xa3, 0xb3, 0x90, 0xcd, 0x34}},
    {{0x0e, 0xc4, 0x64, 0x6f, 0xbb, 0x1d, 0xd3, 0x8b, 0x00, 0x49, 0xc2, 0xef, 0x18, 0xea, 0x6f, 0xfb},
     {0xf1, 0x3b, 0x9b, 0x90, 0x44, 0xe2, 0x2c, 0x74, 0xff, 0xb6, 0x3d, 0x10, 0xe7, 0x15, 0x90, 0x04}},
    {{0xe2, 0x3e, 0xc1, 0x82, 0x43, 0x9f, 0x61, 0x77, 0x50, 0xab, 0xc7, 0x66, 0x96, 0x00, 0x06, 0x18},
     {0x1d, 0xc1, 0x3e, 0x7d, 0xbc, 0x60, 0x9e, 0x88, 0xaf, 0x54, 0x38, 0x99, 0x69, 0xff, 0xf9, 0xe7}},
    {{0xac, 0x90, 0x1a, 0xca, 0x1c, 0xbd, 0x95, 0x15, 0x16, 0x16, 0x4c, 0x14, 0xce, 0x18, 0x88, 0xaf},
     {0x53, 0x6f, 0xe5, 0x35, 0xe3, 0x42, 0x6a, 0xea, 0xe9, 0xe9, 0xb3, 0xeb, 0x31, 0xe7, 0x77, 0x50}},
    {{0xc1, 0x3c, 0xaa, 0x56, 0x68, 0xf4, 0xb4, 0x1e, 0x4b, 0x74, 0xf4, 0x08, 0x42, 0x4d, 0xbf, 0xa5},
     {0x3e, 0xc3, 0x55, 0xa9, 0x97, 0x0b, 0x4b, 0xe1, 0xb4, 0x8b, 0x0b, 0xf7, 0xbd, 0xb2, 0x40, 0x5a}},
    {{0x60, 0x4a, 0xfa, 0x3d, 0x84, 0x90, 0xcc, 0x5b, 0xef, 0xe7, 0xd6, 0xa5, 0x7f, 0x1e, 0x61, 0xcd},
     {0x9f, 0xb5, 0x05, 0xc2, 0x7b, 0x6f, 0x33, 0xa4, 0x10, 0x18, 0x29, 0x5a, 0x80, 0xe1, 0x9e, 0x32}},
    {{0xf6, 0xed, 0x44, 0x61, 0x2a, 0xdc, 0xe4, 0x7b, 0x4e, 0xb9, 0x2b, 0xbb, 0x66, 0x60, 0x63, 0x8d},
     {0x09, 0x12, 0xbb, 0x9e, 0xd5, 0x23, 0x1b, 0x84, 0xb1, 0x46, 0xd4, 0x44, 0x99, 0x9f, 0x9c, 0x72}},
    {{0xe1, 0x25, 0xc2, 0x50, 0x36, 0x68, 0x6c, 0x0c, 0x3b, 0xd3, 0x5d, 0x56, 0xc1, 0x79, 0x1c, 0x3a},
     {0x1e, 0xda, 0x3d, 0xaf, 0xc9, 0x97, 0x93, 0xf3, 0xc4, 0x2c, 0xa2, 0xa9, 0x3e, 0x86, 0xe3, 0xc5}},
    {{0xb4, 0x18, 0x3e, 0x42, 0xc9, 0x9f, 0xff, 0xe5, 0xb6, 0xe2, 0xcb, 0xb3, 0x75, 0xc3, 0xc3, 0xb0},
     {0x4b, 0xe7, 0xc1, 0xbd, 0x36, 0x60, 0x00, 0x1a, 0x49, 0x1d, 0x34, 0x4c, 0x8a, 0x3c, 0x3c, 0x4f}},
    {{0xe0, 0xca, 0x36, 0x7c, 0xce, 0xe7, 0x58, 0x6f, 0x2b, 0x7d, 0x74, 0x55, 0x05, 0xf1, 0x44, 0x7f},
     {0x1f, 0x35, 0xc9, 0x83, 0x31, 0x18, 0xa7, 0x90, 0xd4, 0x82, 0x8b, 0xaa, 0xfa, 0x0e, 0xbb, 0x80}},
    {{0x72, 0x2b, 0x7d, 0xec, 0x3e, 0x8c, 0x88, 0x6c, 0x7a, 0x72, 0x0a, 0xfd, 0xc8, 0x6c, 0x84, 0x26},
     {0x8d, 0xd4, 0x82, 0x13, 0xc1, 0x73, 0x77, 0x93, 0x85, 0x8d, 0xf5, 0x02, 0x37, 0x93, 0x7b, 0xd9}},
    {{0xd5, 0xf9, 0xd3, 0xbb, 0x0a, 0xa9, 0x69, 0xa6, 0xcd, 0x1c, 0x87, 0xc7, 0xee, 0x80, 0x4b, 0x17},
     {0x2a, 0x06, 0x2c, 0x44, 0xf5, 0x56, 0x96, 0x59, 0x32, 0xe3, 0x78, 0x38, 0x11, 0x7f, 0xb4, 0xe8}},
    {{0x29, 0x8d, 0xd1, 0x49, 0xa9, 0x73, 0x1f, 0xea, 0x99, 0xde, 0x32, 0xf9, 0x4d, 0x0a, 0xe0, 0x19},
     {0xd6, 0x72, 0x2e, 0xb6, 0x56, 0x8c, 0xe0, 0x15, 0x66, 0x21, 0xcd, 0x06, 0xb2, 0xf5, 0x1f, 0xe6}},
};

// Per table: descriptor offset in the header, file record size, trailer table number.
struct TableFrame {
  // Start of a 10-byte descriptor: record size in 2 bytes, record count in 4, file address in 4.
  // The one at 44 thus ends at 53 and the next begins at 54.
  int16_t headerOffset;
  // Includes the two CRC bytes that end each record.
  int16_t recordSize;
  uint8_t number;
};
// Indexed by table constant, so the rows must follow the DWG_TBL values. A record size must also
// agree with the offsets of the field writers: fields that end at byte 106 and a CRC at 107 and
// 108 make 109.
constexpr TableFrame kFrames[DWG_TBL_COUNT] = {
    {44, 45, 1},   {54, 41, 2},    {64, 198, 3},   {74, 191, 5},   {84, 153, 6},
    {1007, 109, 7}, {1280, 253, 8}, {1298, 37, 9}, {1314, 324, 10}, {1695, 43, 11},
};

constexpr unsigned char kSignature[20] = {'A', 'C', '1', '0', '0', '9', 0, 0, 0, 0,
                                          0,   0,   1,   3,   0,   5,   0, 0xcd, 0, 0};

// Descriptors and trailer hold addresses in 4 bytes, hence the narrowing.
int32_t Position() { return static_cast<int32_t>(std::ftell(dwg_wstate.file)); }

// A file table record under assembly: fields at the offsets the reader reads.
struct RecWriter {
  // Start of the record, not owned. Many offsets are odd, so numbers go in through the byte
  // writers and not through typed pointers.
  unsigned char* p;
  void Real(int off, double v) const { dwg_wrreal(p + off, v); }
  void Reals(int off, const double* v, int n) const {
    for (int i = 0; i < n; ++i) Real(off + 8 * i, v[i]);
  }
  void I16(int off, int v) const { dwg_wr16(p + off, static_cast<int16_t>(v)); }
  // A text of at most `width` characters into a zero-filled field.
  void Text(int off, const char* s, int width) const {
    // strnlen stops at the width, so a source without a terminator is not read past it. No
    // terminator is copied: the callers give a width one less than the field, and the zero left
    // there ends the text. The font name at 68 has width 63, and the next field begins at 132.
    if (s) std::memcpy(p + off, s, strnlen(s, static_cast<size_t>(width)));
  }
};

// A block name that begins with an asterisk keeps two characters, so "*D12" is stored as "*D";
// other names keep up to 31.
int NameWidth(const char* name, int table) {
  return table == DWG_TBL_BLOCK && name && name[0] == '*' ? 2 : 31;
}

void PutStyle(const RecWriter& w, const DwgStyleRec* r) {
  w.Real(35, r->height);
  w.Real(43, r->widthFactor);
  w.Real(51, r->oblique);
  w.p[59] = r->generation;
  w.Real(60, r->lastHeight);
  w.Text(68, r->fontFile, 63);
  w.Text(132, r->bigFontFile, 63);
}

void PutLtype(const RecWriter& w, const DwgLtypeRec* r) {
  w.Text(35, r->description, 47);
  w.p[83] = r->alignment;
  // The record has room for 12 dashes: 93 + 12 * 8 = 189, where the CRC begins. A thirteenth would
  // run over it and past the buffer. Without a dash array the count is 0, and the null pointer is
  // not read.
  int n = r->dashes ? (r->dashCount > 12 ? 12 : r->dashCount) : 0;
  w.p[84] = static_cast<unsigned char>(n);
  w.Real(85, r->patternLength);
  w.Reals(93, r->dashes, n);
}

void PutView(const RecWriter& w, const DwgViewRec* r) {
  w.Real(35, r->height);
  w.Reals(43, r->center, 2);
  w.Real(59, r->width);
  w.Reals(67, r->direction, 3);
  w.I16(91, r->viewWord);
  w.Reals(93, r->target, 3);
  w.Real(117, r->lensLength);
  w.Real(125, r->twist);
  w.Real(133, r->frontClip);
  w.Real(141, r->backClip);
  w.I16(149, r->viewMode);
}

void PutVport(const RecWriter& w, const DwgVportRec* r) {
  w.Reals(35, r->lowerLeft, 2);
  w.Reals(51, r->upperRight, 2);
  w.Reals(67, r->target, 3);
  w.Reals(91, r->direction, 3);
  w.Real(115, r->twist);
  w.Real(123, r->height);
  w.Reals(131, r->center, 2);
  w.Real(147, r->aspect);
  w.Real(155, r->lensLength);
  w.Real(163, r->frontClip);
  w.Real(171, r->backClip);
  // The array order is the file order: word i goes to 179 + 2 * i, so the eight fill 179 to 194
  // and the snap rotation follows at 195.
  const int16_t words[] = {r->viewMode, r->circleZoom, r->fastZoom,  r->ucsIcon,
                           r->snapOn,   r->gridOn,     r->snapStyle, r->snapIsopair};
  for (int i = 0; i < 8; ++i) w.I16(179 + 2 * i, words[i]);
  w.Real(195, r->snapRotation);
  w.Reals(203, r->snapBase, 2);
  w.Reals(219, r->snapSpacing, 2);
  w.Reals(235, r->gridSpacing, 2);
}

void PutDimstyle(const RecWriter& w, const DwgDimstyleRec* r) {
  // Fifteen reals fill 35 to 154; the two flag groups then take 8 and 6 bytes, up to 168, and the
  // texts begin at 169.
  w.Reals(35, r->reals, 15);
  std::memcpy(w.p + 155, r->flags71, 8);
  std::memcpy(w.p + 163, r->flags170, 6);
  w.Text(169, r->dimpost, 15);
  w.Text(185, r->dimapost, 15);
  w.Text(201, r->dimblk, 32);
  w.Text(234, r->dimblk1, 32);
  w.Text(267, r->dimblk2, 32);
  for (int i = 0; i < 3; ++i) w.I16(300 + 2 * i, r->colors[i]);
  w.Real(306, r->dimtfac);
  w.Real(314, r->dimgap);
}

// The cast of rec follows from t alone, so t must name the table the record came from. A table
// without a case here gets just the common head, and the rest of its record stays zero.
void PutFields(const RecWriter& w, int t, const void* rec) {
  switch (t) {
    case DWG_TBL_LAYER: {
      auto* r = static_cast<const DwgLayerRec*>(rec);
      w.I16(35, r->color);
      int lt = dwg_fileltype(r->ltype);
      // The layer record holds a plain linetype index: an index that cannot be mapped (-1) and
      // values from DWG_LT_BYBLOCK up are stored as 0.
      w.I16(37, lt < 0 || lt >= DWG_LT_BYBLOCK ? 0 : lt);
      break;
    }
    case DWG_TBL_STYLE: PutStyle(w, static_cast<const DwgStyleRec*>(rec)); break;
    case DWG_TBL_LTYPE: PutLtype(w, static_cast<const DwgLtypeRec*>(rec)); break;
    case DWG_TBL_VIEW: PutView(w, static_cast<const DwgViewRec*>(rec)); break;
    case DWG_TBL_UCS: {
      auto* r = static_cast<const DwgUcsRec*>(rec);
      w.Reals(35, r->origin, 3);
      w.Reals(59, r->xAxis, 3);
      w.Reals(83, r->yAxis, 3);
      break;
    }
    case DWG_TBL_VPORT: PutVport(w, static_cast<const DwgVportRec*>(rec)); break;
    case DWG_TBL_DIMSTYLE: PutDimstyle(w, static_cast<const DwgDimstyleRec*>(rec)); break;
    default: break;
  }
}

// These two get no record in the file, since dwg_fileltype writes references to them as codes. A
// negative place, for one the drawing lacks, matches no i.
bool IsSpecialLtype(int t, int i) {
  return t == DWG_TBL_LTYPE && (i == dwg_wstate.byblock || i == dwg_wstate.bylayer);
}

int WriteTable(DwgDrawing* d, int t) {
  const TableFrame& f = kFrames[t];
  const DwgTable& table = d->tables[t];
  if (!dwg_writesentinel(1 + t, 0)) return -1;
  int32_t count = t == DWG_TBL_VX ? 0 : table.count;
  // Must agree with the records skipped in the loop: eight linetypes with both special ones among
  // them give a count of 6.
  if (t == DWG_TBL_LTYPE) count -= (dwg_wstate.byblock >= 0) + (dwg_wstate.bylayer >= 0);
  unsigned char* h = dwg_wstate.header + f.headerOffset;
  dwg_wr16(h, f.recordSize);
  dwg_wr32(h + 2, count < 0 ? 0 : count);
  // Taken between the opening sentinel and the first record, so it is the address of record 0.
  dwg_wr32(h + 6, Position());
  std::string buf(static_cast<size_t>(f.recordSize), '\0');
  auto* p = reinterpret_cast<unsigned char*>(buf.data());
  for (int i = 0; t != DWG_TBL_VX && i < table.count; ++i) {
    if (IsSpecialLtype(t, i)) continue;
    const void* rec = dwg_tabrec(const_cast<DwgTable*>(&table), t, i);
    // One buffer serves the whole table; without the clearing, a short name would be followed by
    // the tail of a longer one before it.
    std::memset(p, 0, buf.size());
    if (t == DWG_TBL_BLOCK) {
      dwg_blockrec(static_cast<const DwgBlockRec*>(rec), p, 0x40000000);
    } else {
      auto* head = static_cast<const DwgRecHead*>(rec);
      p[0] = head->flags;
      RecWriter{p}.Text(1, head->name, NameWidth(head->name, t));
      dwg_wr16(p + 33, -1);
      PutFields(RecWriter{p}, t, rec);
    }
    // The CRC covers the record up to its own place: in a 41-byte record, bytes 0 to 38 are
    // covered and the result goes to 39 and 40.
    dwg_crc16(p, f.recordSize - 2, p + f.recordSize - 2, 0);
    if (!dwg_writeall(p, buf.size())) return -1;
  }
  return dwg_writesentinel(1 + t, 1) ? 0 : -1;
}

int WriteTrailer() {
  // Read before the sentinel is written, so the trailer's stored address is that of its opening
  // mark.
  int32_t at = Position();
  if (!dwg_writesentinel(DWG_PART_TRAILER, 0)) return -1;
  unsigned char t[138] = {0x10, 0x00, 0x8a, 0x00};
  const unsigned char* h = dwg_wstate.header;
  // These are copies from the header in memory, so the tables must be written and the extra
  // section's address set at 36 before this runs; otherwise the trailer would repeat old values.
  std::memcpy(t + 4, h + 20, 12);
  std::memcpy(t + 16, h + 36, 4);
  std::memcpy(t + 20, h + 1260, 10);
  dwg_wr16(t + 30, DWG_TBL_COUNT);
  for (int i = 0; i < DWG_TBL_COUNT; ++i) {
    // Entry i holds the table number, a zero byte, the record size, the low 16 bits of the count
    // and the address. Ten entries of 10 bytes fill 32 to 131, just before the trailer's own
    // address at 132.
    unsigned char* e = t + 32 + 10 * i;
    e[0] = kFrames[i].number;
    std::memcpy(e + 2, h + kFrames[i].headerOffset, 4);
    std::memcpy(e + 6, h + kFrames[i].headerOffset + 6, 4);
  }
  dwg_wr32(t + 132, at);
  dwg_crc16(t, 136, t + 136, 0);
  return dwg_writeall(t, sizeof t) && dwg_writesentinel(DWG_PART_TRAILER, 1) ? 0 : -1;
}

// The fixed header bytes that belong to no system variable, and VIEWASPECT.
void FixHeader(unsigned char* h) {
  // None of the bytes set here lies in a table descriptor, so nothing WriteTable stored is lost:
  // 1310 and 1312, for example, fall between the descriptor that ends at 1307 and the one that
  // starts at 1314.
  dwg_wrreal(h + 348, 1.5);
  h[791] = 0x64;
  h[831] = 1;
  h[833] = 1;
  h[1310] = 5;
  h[1312] = 1;
  const unsigned char big[8] = {0x00, 0x00, 0x1c, 0x00, 0x7e, 0xfd, 0x57, 0x42};
  std::memcpy(h + 1343, big, 8);
  for (int i = 0; i < 3; ++i) dwg_wrreal(h + 1351 + 8 * i, 1.0);
  h[1375] = 0x6d;
}

// Must run before linetype indices are mapped or the linetype table is counted, because
// dwg_fileltype and WriteTable read what is set here.
void FindSpecialLtypes(DwgDrawing* d) {
  dwg_wstate.byblock = static_cast<int16_t>(dwg_recindex(d, DWG_TBL_LTYPE, "BYBLOCK"));
  dwg_wstate.bylayer = static_cast<int16_t>(dwg_recindex(d, DWG_TBL_LTYPE, "BYLAYER"));
  DwgTable* lt = dwg_table(d, DWG_TBL_LTYPE);
  dwg_wstate.ltypeCount = lt ? lt->count : 0;
}

// The header image as the file holds it: the current linetype in file form, and the CRC.
void FinishImage(const DwgDrawing* d, unsigned char* image) {
  int celtype = dwg_rd16(image + 797);
  // An R10 drawing marks the two special linetypes with 256 and 255. They are translated first, as
  // dwg_fileltype would take them for table indices.
  if (d->version == DWG_V_R10 && (celtype == 256 || celtype == 255))
    celtype = celtype == 256 ? DWG_LT_BYLAYER : DWG_LT_BYBLOCK;
  int mapped = dwg_fileltype(celtype);
  dwg_wr16(image + 797, static_cast<int16_t>(mapped < 0 ? DWG_LT_BYLAYER : mapped));
  // Comes last, since a later change to the image would no longer match its CRC.
  dwg_crc16(image, kImage - 2, image + kImage - 2, 0);
}

// Writes the whole file: 0 or -1.
int WriteFile(DwgDrawing* d) {
  if (d->header.size < kImage || !d->tables) return -1;
  unsigned char* h = d->header.data;
  // This is the drawing's own buffer, not a copy: descriptors, signature and fixed bytes stay in
  // it after the save, even when a later write fails.
  dwg_wstate.header = h;
  // Holds the place of the header, so that the parts behind it get their final addresses; its
  // contents are replaced at the end.
  if (!dwg_writeall(h, kImage)) return -1;
  FindSpecialLtypes(d);
  if (dwg_writeents(d, 0) != 0) return -1;
  for (int t = 0; t < DWG_TBL_COUNT; ++t)
    if (WriteTable(d, t) != 0) return -1;
  if (dwg_writeents(d, 1) != 0) return -1;
  if (!dwg_writesentinel(DWG_PART_EXTRA, 0)) return -1;
  // The extra section is empty, so this address, just after the opening sentinel, is also where
  // the closing one starts.
  dwg_wr32(h + 36, Position());
  dwg_wr32(h + 40, static_cast<int32_t>(0x80000000u));
  if (!dwg_writesentinel(DWG_PART_EXTRA, 1) || WriteTrailer() != 0) return -1;
  std::memcpy(h, kSignature, sizeof kSignature);
  FixHeader(h);
  unsigned char image[kImage];
  // The linetype and CRC are changed in a copy, so the drawing keeps its current linetype in
  // memory form.
  std::memcpy(image, h, kImage);
  FinishImage(d, image);
  if (std::fseek(dwg_wstate.file, 0, SEEK_SET) != 0) return -1;
  return dwg_writeall(image, kImage) ? 0 : -1;
}

}  // namespace

bool dwg_writeall(const void* bytes, size_t n) {
  return n == 0 || std::fwrite(bytes, 1, n, dwg_wstate.file) == n;
}

bool dwg_writesentinel(int part, int closing) {
  return dwg_writeall(kSentinels[part][closing ? 1 : 0], 16);
}

// Fills bytes 0 to 42 and leaves the CRC to the caller. The buffer must be zeroed beforehand,
// because the name is stored without its terminator.
void dwg_blockrec(const DwgBlockRec* r, unsigned char* p, int32_t address) {
  p[0] = r->flags;
  RecWriter{p}.Text(1, r->name, NameWidth(r->name, DWG_TBL_BLOCK));
  dwg_wr16(p + 33, -1);
  dwg_wr32(p + 35, address);
  dwg_wr32(p + 39, -1);
}

// Turns a linetype index in memory into the one in the file, or -1 for an index outside the table.
// The special linetypes are tested first, so that their codes do not fail the range test.
int dwg_fileltype(int i) {
  const DwgWriteState& s = dwg_wstate;
  if (i == DWG_LT_BYLAYER || i == s.bylayer) return DWG_LT_BYLAYER;
  if (i == DWG_LT_BYBLOCK || i == s.byblock) return DWG_LT_BYBLOCK;
  if (i < 0 || i >= s.ltypeCount) return -1;
  // Each special linetype placed before i has no record in the file and moves i down by one: with
  // BYBLOCK at 0 and BYLAYER at 1, index 3 becomes 1.
  return i - (s.byblock >= 0 && s.byblock < i) - (s.bylayer >= 0 && s.bylayer < i);
}

DWG_EXPORT int dwg_savedwg(const char* path, DwgDrawing* drawing, int version) {
  if (!drawing || !drawing->header.data) return DWG_FAIL;
  // A null or empty path means the drawing's own file name; with neither, the save fails before a
  // file is opened.
  std::string target = path && *path ? path : drawing->fileName ? drawing->fileName : "";
  if (target.empty()) return DWG_FAIL;
  if (version != 10 && version != 12) {
    DwgErrno = DWG_E_NOT_DWG;
    return DWG_FAIL;
  }
  hxpath::SafeSave save(target);
  std::FILE* f = save.Open(false);
  if (!f) {
    DwgErrno = DWG_E_CREATE;
    return DWG_FAIL;
  }
  // The one field carried over from the state of the previous save; the rest starts from zero.
  double elevation = dwg_wstate.seqendElevation;
  dwg_wstate = DwgWriteState{};
  dwg_wstate.file = f;
  dwg_wstate.seqendElevation = elevation;
  bool ok = WriteFile(drawing) == 0;
  // Close stands first so that it also runs after a failed write; the other way round, a false ok
  // would skip it.
  ok = save.Close() && ok;
  dwg_wstate.file = nullptr;
  if (!ok || !save.Commit()) {
    DwgErrno = DWG_E_WRITE;
    return DWG_FAIL;
  }
  return DWG_OK;
}
