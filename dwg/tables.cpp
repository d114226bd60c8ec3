// Symbol tables and table access: one record at a time as a result-buffer list
// (dwg_tblgetter), and erasing, restoring, adding, modifying and renaming records from such a
// list (dwg_tblmesser) under the rules that protect the default records; registering an
// application name; growing a table by one record.
//
// One field table per symbol table names, for every group, the record field it is read from
// and written to, so that reading and writing share one description.
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dwgint.h"
#include "font.h"

namespace {

// The position is the table number, which also indexes kRules and the drawing's tables, so the
// order must follow the DWG_TBL_ constants.
constexpr const char* kTableNames[DWG_TBL_COUNT] = {"BLOCK", "LAYER", "STYLE", "LTYPE", "VIEW",
                                                    "UCS",   "VPORT", "APPID", "DIMSTYLE", "VX"};
// Limits the dashes handed out as well as those taken from a list; further 49 groups are ignored.
constexpr int kMaxDashes = 12;
constexpr int kLayerLtypeLimit = 512;
constexpr const char kFallbackFont[] = "CVAD";

enum Kind : uint8_t {
  kReal, kPoint, kByte, kShort, kText,
  kFontText,     // a text whose leading white space is dropped when set
  kLtypeRef,     // LAYER 6: the LTYPE index, handed out by name
  kDashes,       // LTYPE 49: one group per dash
  kFirstEntity,  // BLOCK -2
  kStyleNode,    // DIMSTYLE 340: the STYLE table-record node
  kAppFlags,     // APPID 71: the low byte of flags71, handed out only when not 0
};

// Describes one group of a table record. A group that is not settable is still handed out, but
// Apply skips it without failing, so a list from dwg_tblgetter can be passed back unchanged.
struct Field {
  int16_t code;
  Kind kind;
  size_t offset;
  bool settable;  // applied by add and modify
};

#define F(T, code, kind, member, set) {code, kind, offsetof(T, member), set}
// The offset of element `i` in an array of doubles, so one array member can serve several groups.
#define FA(T, code, kind, member, i, set) {code, kind, offsetof(T, member) + (i) * sizeof(double), set}

constexpr Field kBlockFields[] = {
    F(DwgBlockRec, 10, kPoint, basePoint, false),
    F(DwgBlockRec, -2, kFirstEntity, firstEntity, false)};
constexpr Field kLayerFields[] = {
    F(DwgLayerRec, 62, kShort, color, true), F(DwgLayerRec, 6, kLtypeRef, ltype, true)};
constexpr Field kStyleFields[] = {
    F(DwgStyleRec, 40, kReal, height, true),     F(DwgStyleRec, 41, kReal, widthFactor, true),
    F(DwgStyleRec, 50, kReal, oblique, true),    F(DwgStyleRec, 71, kByte, generation, true),
    F(DwgStyleRec, 42, kReal, lastHeight, true), F(DwgStyleRec, 3, kFontText, fontFile, true),
    F(DwgStyleRec, 4, kFontText, bigFontFile, true)};
// The dash count and pattern length are not settable because SetDashes derives both from the 49
// groups; taking them from the list could contradict the dashes.
constexpr Field kLtypeFields[] = {
    F(DwgLtypeRec, 3, kText, description, true), F(DwgLtypeRec, 72, kByte, alignment, true),
    F(DwgLtypeRec, 73, kByte, dashCount, false), F(DwgLtypeRec, 40, kReal, patternLength, false),
    F(DwgLtypeRec, 49, kDashes, dashes, true)};
constexpr Field kViewFields[] = {
    F(DwgViewRec, 40, kReal, height, true),     F(DwgViewRec, 10, kPoint, center, true),
    F(DwgViewRec, 41, kReal, width, true),      F(DwgViewRec, 11, kPoint, direction, true),
    F(DwgViewRec, 12, kPoint, target, true),    F(DwgViewRec, 42, kReal, lensLength, true),
    F(DwgViewRec, 43, kReal, frontClip, true),  F(DwgViewRec, 44, kReal, backClip, true),
    F(DwgViewRec, 50, kReal, twist, true),      F(DwgViewRec, 71, kShort, viewMode, true)};
constexpr Field kUcsFields[] = {
    F(DwgUcsRec, 10, kPoint, origin, true), F(DwgUcsRec, 11, kPoint, xAxis, true),
    F(DwgUcsRec, 12, kPoint, yAxis, true)};
constexpr Field kVportFields[] = {
    F(DwgVportRec, 10, kPoint, lowerLeft, true),   F(DwgVportRec, 11, kPoint, upperRight, true),
    F(DwgVportRec, 12, kPoint, center, true),      F(DwgVportRec, 13, kPoint, snapBase, true),
    F(DwgVportRec, 14, kPoint, snapSpacing, true), F(DwgVportRec, 15, kPoint, gridSpacing, true),
    F(DwgVportRec, 16, kPoint, direction, true),   F(DwgVportRec, 17, kPoint, target, true),
    F(DwgVportRec, 40, kReal, height, true),       F(DwgVportRec, 41, kReal, aspect, true),
    F(DwgVportRec, 42, kReal, lensLength, true),   F(DwgVportRec, 43, kReal, frontClip, true),
    F(DwgVportRec, 44, kReal, backClip, true),     F(DwgVportRec, 50, kReal, snapRotation, true),
    F(DwgVportRec, 51, kReal, twist, true),        F(DwgVportRec, 69, kShort, viewportId, true),
    F(DwgVportRec, 71, kShort, viewMode, true),    F(DwgVportRec, 72, kShort, circleZoom, true),
    F(DwgVportRec, 73, kShort, fastZoom, true),    F(DwgVportRec, 74, kShort, ucsIcon, true),
    F(DwgVportRec, 75, kShort, snapOn, true),      F(DwgVportRec, 76, kShort, gridOn, true),
    F(DwgVportRec, 77, kShort, snapStyle, true),   F(DwgVportRec, 78, kShort, snapIsopair, true)};
constexpr Field kAppidFields[] = {F(DwgAppidRec, 71, kAppFlags, flags71, true)};

#define DR(code, i) FA(DwgDimstyleRec, code, kReal, reals, i, true)
// Each of these groups is one byte of a flag array: code 73 is flags71[2]. The colours 176 to 178
// are 16-bit values, hence their offsets in steps of two.
#define DB(code, member, i) {code, kByte, offsetof(DwgDimstyleRec, member) + (i), true}
constexpr Field kDimstyleFields[] = {
    F(DwgDimstyleRec, 3, kText, dimpost, true), F(DwgDimstyleRec, 4, kText, dimapost, true),
    F(DwgDimstyleRec, 5, kText, dimblk, true),  F(DwgDimstyleRec, 6, kText, dimblk1, true),
    F(DwgDimstyleRec, 7, kText, dimblk2, true),
    DR(40, 0), DR(41, 1), DR(42, 2), DR(43, 3), DR(44, 4), DR(45, 5), DR(46, 6), DR(47, 7),
    DR(48, 8), DR(140, 9), DR(141, 10), DR(142, 11), DR(143, 12), DR(144, 13), DR(145, 14),
    F(DwgDimstyleRec, 146, kReal, dimtfac, true), F(DwgDimstyleRec, 147, kReal, dimgap, true),
    DB(71, flags71, 0), DB(72, flags71, 1), DB(73, flags71, 2), DB(74, flags71, 3),
    DB(75, flags71, 4), DB(76, flags71, 5), DB(77, flags71, 6), DB(78, flags71, 7),
    DB(170, flags170, 0), DB(171, flags170, 1), DB(172, flags170, 2), DB(173, flags170, 3),
    DB(174, flags170, 4), DB(175, flags170, 5),
    {176, kShort, offsetof(DwgDimstyleRec, colors), true},
    {177, kShort, offsetof(DwgDimstyleRec, colors) + 2, true},
    {178, kShort, offsetof(DwgDimstyleRec, colors) + 4, true},
    DB(270, flags270, 0), DB(271, flags270, 1), DB(272, flags270, 2), DB(273, flags270, 3),
    DB(274, flags270, 4), DB(275, flags270, 5), DB(280, flags270, 6), DB(281, flags270, 7),
    DB(282, flags270, 8), DB(283, flags270, 9), DB(284, flags270, 10), DB(285, flags270, 11),
    DB(286, flags270, 12), DB(287, flags270, 13), DB(288, flags270, 14),
    F(DwgDimstyleRec, 340, kStyleNode, textStyle, true)};
#undef DR
#undef DB
#undef F
#undef FA

struct TableRules {
  const Field* fields;
  int fieldCount;
  // Bit n allows mode n of dwg_tblmesser: 0 erases or restores, 1 adds, 2 modifies, 3 renames.
  uint8_t modes;            // bit per allowed mode
  const char* modifyOnly;   // a record name that may only be modified (null: none)
  bool notInR10;
  bool firstKept;           // the first record cannot be erased
};

// The field count is deduced from the array, so adding a field to a table needs no second change.
template <size_t N>
constexpr TableRules Rules(const Field (&f)[N], uint8_t modes, const char* modifyOnly,
                           bool notInR10 = false, bool firstKept = false) {
  return {f, static_cast<int>(N), modes, modifyOnly, notInR10, firstKept};
}

// 0x9 sets bits 0 and 3, for erasing and renaming; 0xD leaves out just bit 1, for adding.
constexpr uint8_t kAll = 0xF, kEraseRename = 0x9, kNoAdd = 0xD, kEraseOnly = 0x1;
// One row per table, in the order of kTableNames. The last row has no fields, which its count of 0
// makes harmless to the loops over fields.
const TableRules kRules[DWG_TBL_COUNT] = {
    Rules(kBlockFields, kEraseRename, nullptr),
    Rules(kLayerFields, kAll, "0"),
    Rules(kStyleFields, kAll, nullptr, false, true),
    Rules(kLtypeFields, kAll, "CONTINUOUS"),
    Rules(kViewFields, kAll, nullptr),
    Rules(kUcsFields, kAll, nullptr),
    Rules(kVportFields, kNoAdd, "*ACTIVE"),
    Rules(kAppidFields, kAll, nullptr),
    Rules(kDimstyleFields, kAll, nullptr, true),
    {nullptr, 0, kEraseOnly, nullptr, true, false},
};

int TableIndex(const char* name) {
  for (int t = 0; name && t < DWG_TBL_COUNT; ++t)
    if (dwg_stricmp(name, kTableNames[t]) == 0) return t;
  return -1;
}

// Loops over a table run until this gives null, so they need no count. The pointer goes stale when
// dwg_growtab moves the records, so fetch it again after growing.
DwgRecHead* Head(DwgDrawing* d, int t, int i) {
  return static_cast<DwgRecHead*>(dwg_tabrec(dwg_table(d, t), t, i));
}
// An erased record keeps its place with bit 0x80 set. Indices stored in other records, such as a
// layer's linetype, therefore stay valid, and the record can be restored.
bool Erased(const DwgRecHead* h) { return (h->flags & 0x80) != 0; }
bool Named(const DwgRecHead* h, const char* name) { return h->name && dwg_stricmp(h->name, name) == 0; }

// Appends buffers to a list; after the first failure it only remembers that it failed.
struct Appender {
  DwgResbuf* head = nullptr;
  // `tail` points at the link to fill next, at first the `head` member itself. An Appender must
  // therefore be passed by reference; a copy would go on writing into the original.
  DwgResbuf** tail = &head;
  bool failed = false;
  void Add(int code, const char* letter, const void* value) {
    DwgResbuf* rb = failed ? nullptr : dwg_newrb(code, letter, value);
    // Callers can add a whole record without checking each step, since the failure is remembered
    // and Take reports it.
    if (!rb) { failed = true; return; }
    *tail = rb;
    tail = &rb->next;
  }
  void Short(int code, int v) {
    int16_t s = static_cast<int16_t>(v);
    Add(code, "I", &s);
  }
  // Hands the finished list over to the caller, who must free it. After a failure the partial list
  // is freed here, so a result is either complete or null.
  DwgResbuf* Take() {
    if (failed) dwg_freerblist(head);
    return failed ? nullptr : head;
  }
};

// The entity name of the STYLE table-record node whose record index is `style`.
DwgEname StyleNode(DwgDrawing* d, int style) {
  // For a STYLE node the `layer` member holds the index of its record, and the objects are
  // searched one by one for it.
  for (DwgEntity* n = d->objects; n; n = n->next)
    if (n->type == DWG_T_STYLE && n->layer == style) return {n, d};
  return {nullptr, nullptr};
}

void GetField(Appender& a, DwgDrawing* d, const Field& f, char* rec) {
  char* p = rec + f.offset;
  switch (f.kind) {
    case kReal: a.Add(f.code, "R", p); break;
    case kPoint: a.Add(f.code, "P", p); break;
    // The byte is widened without a sign, so 0xFF is handed out as 255.
    case kByte: a.Short(f.code, *reinterpret_cast<uint8_t*>(p)); break;
    case kShort: a.Add(f.code, "I", p); break;
    case kText: case kFontText: {
      const char* s = *reinterpret_cast<char**>(p);
      a.Add(f.code, "S", s ? s : "");
      break;
    }
    case kLtypeRef: {
      // A layer may index a linetype the table no longer holds (trimmed on loading).
      const char* n = dwg_recname(d, DWG_TBL_LTYPE, *reinterpret_cast<int16_t*>(p));
      std::string name(n ? n : "INVALID");
      a.Add(f.code, "S", name.substr(0, kLayerLtypeLimit).c_str());
      break;
    }
    case kDashes: {
      auto* r = reinterpret_cast<DwgLtypeRec*>(rec);
      // The count alone is not relied on: a null array gives no dashes, and no more than
      // kMaxDashes are read.
      for (int i = 0; r->dashes && i < r->dashCount && i < kMaxDashes; ++i)
        a.Add(f.code, "R", &r->dashes[i]);
      break;
    }
    case kFirstEntity: a.Add(f.code, "N", p); break;
    case kStyleNode: {
      DwgEname n = StyleNode(d, *reinterpret_cast<int16_t*>(p));
      a.Add(f.code, "N", &n);
      break;
    }
    case kAppFlags: {
      int v = *reinterpret_cast<int16_t*>(p) & 0xFF;
      // The group is left out when the byte is 0, so a missing 71 means zero to the receiver of
      // the list.
      if (v != 0) a.Short(f.code, v);
      break;
    }
  }
}

// ---- Applying a list to a record ---------------------------------------------------------------

const Field* FindField(int t, int code) {
  for (int i = 0; i < kRules[t].fieldCount; ++i)
    if (kRules[t].fields[i].code == code) return &kRules[t].fields[i];
  return nullptr;
}

// True when the entity name names a STYLE table-record node of this drawing's objects whose
// record index lies inside the STYLE table.
bool StyleNodeIndex(DwgDrawing* d, const DwgEntity* node, int16_t* index) {
  DwgTable* styles = dwg_table(d, DWG_TBL_STYLE);
  // The node is compared by address with the drawing's own objects before it is read, so an entity
  // name from elsewhere, or null, is never dereferenced.
  for (DwgEntity* n = d->objects; n && node; n = n->next)
    if (n == node) {
      if (n->type != DWG_T_STYLE || !styles || n->layer < 0 || n->layer >= styles->count)
        return false;
      *index = n->layer;
      return true;
    }
  return false;
}

// False means that a text could not be stored. A linetype or style that cannot be resolved leaves
// the old value in place and still counts as success, so one bad reference does not stop the other
// groups.
bool SetField(DwgDrawing* d, const Field& f, char* rec, const DwgResbuf* rb) {
  char* p = rec + f.offset;
  switch (f.kind) {
    case kReal: *reinterpret_cast<double*>(p) = rb->value.realValue; return true;
    case kPoint: dwg_copypoint(reinterpret_cast<double*>(p), rb->value.point); return true;
    case kByte: *reinterpret_cast<uint8_t*>(p) = static_cast<uint8_t>(rb->value.shortValue); return true;
    case kShort: *reinterpret_cast<int16_t*>(p) = rb->value.shortValue; return true;
    case kText: return dwg_setstr(reinterpret_cast<char**>(p), rb->value.text ? rb->value.text : "", 0x7FFFFFFF) == 0;
    case kFontText: {
      const char* s = rb->value.text ? rb->value.text : "";
      while (*s == ' ' || *s == '\t') ++s;
      return dwg_setstr(reinterpret_cast<char**>(p), s, 0x7FFFFFFF) == 0;
    }
    case kLtypeRef: {
      int i = dwg_recindex(d, DWG_TBL_LTYPE, rb->value.text);
      if (i >= 0) *reinterpret_cast<int16_t*>(p) = static_cast<int16_t>(i);
      return true;
    }
    case kAppFlags: {
      // The high byte is kept: a stored 0x0105 with a new value of 3 becomes 0x0103.
      auto* v = reinterpret_cast<int16_t*>(p);
      *v = static_cast<int16_t>((*v & 0xFF00) | (rb->value.shortValue & 0xFF));
      return true;
    }
    case kStyleNode: {
      int16_t index;
      if (StyleNodeIndex(d, rb->value.entityName.entity, &index)) *reinterpret_cast<int16_t*>(p) = index;
      return true;
    }
    // Nothing to store here: dashes need the whole list and are built by SetDashes, and the first
    // entity is not settable.
    case kDashes: case kFirstEntity: return true;
  }
  return true;
}

// Rebuilds the dash pattern of a linetype from the list's 49 groups.
bool SetDashes(DwgLtypeRec* r, const DwgResbuf* list) {
  // The pattern is replaced as a whole, so a list without 49 groups leaves the linetype with no
  // dashes. Count and length are cleared with the array, which keeps the record consistent if the
  // allocation below fails.
  std::free(r->dashes);
  r->dashes = nullptr;
  r->dashCount = 0;
  r->patternLength = 0.0;
  int n = 0;
  for (const DwgResbuf* rb = list; rb; rb = rb->next) n += rb->code == 49 ? 1 : 0;
  if (n > kMaxDashes) n = kMaxDashes;
  if (n == 0) return true;
  r->dashes = static_cast<double*>(std::calloc(static_cast<size_t>(n), sizeof(double)));
  if (!r->dashes) return false;
  int i = 0;
  for (const DwgResbuf* rb = list; rb && i < n; rb = rb->next)
    if (rb->code == 49) {
      r->dashes[i++] = rb->value.realValue;
      // Gaps are negative, so the length sums absolute values: 0.5 and -0.25 give 0.75.
      r->patternLength += std::fabs(rb->value.realValue);
    }
  r->dashCount = static_cast<uint8_t>(n);
  return true;
}

// The font name of a font file: after the last '\' and before the last '.' that follows it.
std::string FontBase(const char* file) {
  std::string s(file);
  // The directory goes first, so a dot in a directory name is not taken for the extension:
  // "C:\my.fonts\romans.shx" gives "romans".
  size_t slash = s.rfind('\\');
  if (slash != std::string::npos) s = s.substr(slash + 1);
  size_t dot = s.rfind('.');
  return dot == std::string::npos ? s : s.substr(0, dot);
}

DwgFont* FindFont(DwgDrawing* d, const std::string& name) {
  for (DwgFont* f = d->fonts; f; f = f->next)
    if (f->name && dwg_stricmp(f->name, name.c_str()) == 0) return f;
  return nullptr;
}

// Links a STYLE record to its font, loading it when the drawing has none of that name, and
// falls back to the default font.
void ResolveFont(DwgDrawing* d, int index) {
  // The record is looked up again at each use, so no pointer to it is held across the calls of
  // dwg_readfont.
  auto rec = [&] { return static_cast<DwgStyleRec*>(dwg_tabrec(dwg_table(d, DWG_TBL_STYLE), DWG_TBL_STYLE, index)); };
  // The old link is cleared first; otherwise a style whose font file changed could keep its
  // earlier font and return before the fallback.
  rec()->font = nullptr;
  if (rec()->fontFile && *rec()->fontFile) {
    DwgFont* f = FindFont(d, FontBase(rec()->fontFile));
    if (f) rec()->font = f;
    else dwg_readfont(rec()->fontFile, nullptr, 0, d);
  }
  if (rec()->font) return;
  // The fallback is loaded once per drawing and then found by name. If it cannot be loaded, the
  // link stays null.
  if (!FindFont(d, kFallbackFont)) dwg_readfont("CVAD.FNT", nullptr, 0, d);
  rec()->font = FindFont(d, kFallbackFont);
}

// Applies the list's settable groups to record `index`; the name only when `withName`.
bool Apply(DwgDrawing* d, int t, int index, const DwgResbuf* list, bool withName) {
  // Groups are applied in list order, so of two groups with the same code the later one wins,
  // except for the dashes, which accumulate.
  for (const DwgResbuf* rb = list; rb; rb = rb->next) {
    auto* rec = reinterpret_cast<char*>(Head(d, t, index));
    // When modifying, group 2 merely selects the record and is not written. No field table has a
    // code 2, so it is then passed over.
    if (rb->code == 2 && withName) {
      if (dwg_setstr(&reinterpret_cast<DwgRecHead*>(rec)->name, rb->value.text, 0x7FFFFFFF) != 0)
        return false;
    } else if (rb->code == 70) {
      // The whole flag byte is replaced, including the erased bit 0x80, by the low eight bits of
      // the group.
      reinterpret_cast<DwgRecHead*>(rec)->flags = static_cast<uint8_t>(rb->value.shortValue);
    } else if (const Field* f = FindField(t, rb->code); f && f->settable) {
      if (!SetField(d, *f, rec, rb)) return false;
    }
  }
  if (t == DWG_TBL_LTYPE && !SetDashes(reinterpret_cast<DwgLtypeRec*>(Head(d, t, index)), list))
    return false;
  // This must follow the loop, because the font is looked up by the file name that group 3 may
  // just have set.
  if (t == DWG_TBL_STYLE) ResolveFont(d, index);
  return true;
}

// Gives every text field of a new record the empty text.
bool EmptyTexts(int t, char* rec) {
  // A record from dwg_growtab is all zero bytes, so its texts are null pointers until this runs.
  // Groups missing from the list then read as empty texts.
  for (int i = 0; i < kRules[t].fieldCount; ++i) {
    const Field& f = kRules[t].fields[i];
    if ((f.kind == kText || f.kind == kFontText) &&
        dwg_setstr(reinterpret_cast<char**>(rec + f.offset), "", 0) != 0)
      return false;
  }
  return true;
}

const DwgResbuf* Group(const DwgResbuf* list, int code) {
  for (; list; list = list->next)
    if (list->code == code) return list;
  return nullptr;
}
const char* GroupText(const DwgResbuf* list, int code) {
  const DwgResbuf* rb = Group(list, code);
  // An empty text counts as missing, so callers need to test just for null.
  return rb && rb->value.text && *rb->value.text ? rb->value.text : nullptr;
}

// The first record of the name that is not erased (live) and the first that is (dead), or -1.
void Search(DwgDrawing* d, int t, const char* name, int* live, int* dead) {
  *live = *dead = -1;
  // Live and erased records of one name can exist together, because adding ignores erased ones;
  // both are reported and the caller chooses.
  for (int i = 0; Head(d, t, i); ++i) {
    DwgRecHead* h = Head(d, t, i);
    if (!Named(h, name)) continue;
    int* slot = Erased(h) ? dead : live;
    if (*slot < 0) *slot = i;
  }
}

// The same call erases and restores, since it flips the bit. Several VPORT records can share one
// name and form one configuration, so all records of that name are flipped.
bool EraseToggle(DwgDrawing* d, int t, const char* name, int live, int dead) {
  if (t == DWG_TBL_VPORT) {
    bool any = false;
    for (int i = 0; Head(d, t, i); ++i)
      if (Named(Head(d, t, i), name)) { Head(d, t, i)->flags ^= 0x80; any = true; }
    return any;
  }
  // The live record is preferred, so an erased one is restored only when no live record has the
  // name.
  int at = live >= 0 ? live : dead;
  if (at < 0 || (kRules[t].firstKept && at == 0)) return false;
  Head(d, t, at)->flags ^= 0x80;
  return true;
}

bool Add(DwgDrawing* d, int t, const DwgResbuf* list, int live) {
  // A live record of the name blocks the addition; an erased one does not.
  if (live >= 0) return false;
  DwgTable* table = dwg_table(d, t);
  // Growing may move all records and raises the count, so the new record's index and address are
  // taken afterwards.
  if (dwg_growtab(&table->records, table, static_cast<int>(dwg_tabrecsize(t))) != 0) return false;
  int index = table->count - 1;
  auto* rec = reinterpret_cast<char*>(Head(d, t, index));
  if (!EmptyTexts(t, rec)) return false;
  return Apply(d, t, index, list, true);
}

bool Rename(DwgDrawing* d, int t, const char* name, const char* newName, int live) {
  int newLive, newDead;
  Search(d, t, newName, &newLive, &newDead);
  // The new name must not belong to a live record. Names compare without case, so changing just
  // the case of a name is refused as well.
  if (live < 0 || newLive >= 0) return false;
  for (int i = 0; Head(d, t, i); ++i) {
    DwgRecHead* h = Head(d, t, i);
    // For VPORT the whole configuration is renamed, erased records of that name included;
    // elsewhere just the live record found.
    bool renamed = t == DWG_TBL_VPORT ? Named(h, name) : i == live;
    if (renamed && dwg_setstr(&h->name, newName, 0x7FFFFFFF) != 0) return false;
  }
  return true;
}

}  // namespace

DwgResbuf* dwg_tblreclist(DwgDrawing* d, int t, int index) {
  auto* rec = reinterpret_cast<char*>(Head(d, t, index));
  if (!rec || t < 0 || t >= DWG_TBL_COUNT) return nullptr;
  Appender a;
  auto* h = reinterpret_cast<DwgRecHead*>(rec);
  a.Add(0, "S", kTableNames[t]);
  a.Add(2, "S", h->name ? h->name : "");
  a.Short(70, h->flags);
  for (int i = 0; i < kRules[t].fieldCount; ++i) GetField(a, d, kRules[t].fields[i], rec);
  return a.Take();
}

// Works in two ways: with a name it finds that live record, without one it steps through the table
// using the cursor kept in the drawing. The caller owns the returned list.
DWG_EXPORT DwgResbuf* dwg_tblgetter(const char* table, const char* name, int rewind,
                                    DwgDrawing* d) {
  if (!table || !d || !d->tables || !d->tableCursor) return nullptr;
  if (name && !*name) { DwgErrno = DWG_E_EMPTY_NAME; return nullptr; }
  int t = TableIndex(table);
  if (t < 0 || t == DWG_TBL_VX || (t == DWG_TBL_DIMSTYLE && d->version == DWG_V_R10)) {
    DwgErrno = DWG_E_BAD_TABLE;
    return nullptr;
  }
  if (!d->tables[t].records) return nullptr;
  if (!name && rewind) d->tableCursor[t] = 0;
  int found = -1;
  // A search by name starts at 0 and leaves the cursor out of it; stepping starts at the cursor.
  for (int i = name ? 0 : d->tableCursor[t]; found < 0 && Head(d, t, i); ++i) {
    DwgRecHead* h = Head(d, t, i);
    if (Erased(h)) continue;
    if (name) { if (Named(h, name)) found = i; continue; }
    // Stepping passes over unnamed records, the linetypes BYLAYER and BYBLOCK, and the viewport
    // *ACTIVE. Asking by name still finds the named ones.
    bool passed = !h->name || !*h->name ||
                  (t == DWG_TBL_LTYPE && (Named(h, "BYLAYER") || Named(h, "BYBLOCK"))) ||
                  (t == DWG_TBL_VPORT && Named(h, "*ACTIVE"));
    if (!passed) found = i;
  }
  if (found < 0) return nullptr;
  DwgResbuf* list = dwg_tblreclist(d, t, found);
  // With a name, `rewind` makes later stepping continue behind the record found: a hit at index 4
  // sets the cursor to 5. If the list could not be built, the cursor stays, so the record is not
  // skipped.
  if (list && (!name || rewind)) d->tableCursor[t] = static_cast<int16_t>(found + 1);
  return list;
}

// Group 0 selects the table, group 2 the record, and group 1 gives the new name for mode 3. The
// checks that need no search come first, so a forbidden request changes nothing.
DWG_EXPORT int dwg_tblmesser(const DwgResbuf* list, int mode, DwgDrawing* d) {
  if (!list || !d || mode < 0 || mode > 3 || !d->tables) return DWG_TBL_REFUSED;
  const DwgResbuf* type = Group(list, 0);
  const char* name = GroupText(list, 2);
  const char* newName = GroupText(list, 1);
  int t = type ? TableIndex(type->value.text) : -1;
  if (!name || t < 0 || (mode == 3 && !newName)) return DWG_TBL_REFUSED;
  const TableRules& rules = kRules[t];
  // For BLOCK the modes are 0x9; mode 1 tests bit 0x2, which is clear, so adding a block is
  // refused.
  if (!(rules.modes & (1u << mode)) || (rules.notInR10 && d->version == DWG_V_R10))
    return DWG_TBL_REFUSED;
  if (rules.modifyOnly && mode != 2 && dwg_stricmp(name, rules.modifyOnly) == 0)
    return DWG_TBL_REFUSED;
  int live, dead;
  Search(d, t, name, &live, &dead);
  bool ok = false;
  switch (mode) {
    case 0: ok = EraseToggle(d, t, name, live, dead); break;
    case 1: ok = Add(d, t, list, live); break;
    // An erased record cannot be modified; it must be restored with mode 0 first.
    case 2: ok = live >= 0 && Apply(d, t, live, list, false); break;
    case 3: ok = Rename(d, t, name, newName, live); break;
  }
  return ok ? DWG_OK : DWG_TBL_REFUSED;
}

// Registering is adding an APPID record from a two-group list, so a name that is already live
// gives DWG_FAIL.
DWG_EXPORT int dwg_regapp(const char* name, DwgDrawing* d) {
  if (!name || !d) return DWG_FAIL;
  DwgResbuf* list = dwg_buildlist(DWG_RTDXF0, "APPID", 2, name, 0);
  int r = list ? dwg_tblmesser(list, 1, d) : DWG_TBL_REFUSED;
  dwg_freerblist(list);
  return r == DWG_OK ? DWG_OK : DWG_FAIL;
}

DWG_EXPORT int dwg_growtab(void** records, DwgTable* table, int recordSize) {
  if (!records || !table || recordSize < 1 || table->count < 0) return -1;
  if (table->count >= 0x7FFF) return -1;  // the 16-bit count is full
  size_t size = static_cast<size_t>(recordSize);
  // Without a record array the old count is disregarded and the table starts again with one
  // record.
  size_t count = *records ? static_cast<size_t>(table->count) : 0;
  // The result goes to a separate variable, because on failure realloc leaves the old block valid
  // and `*records` must still point to it.
  void* grown = std::realloc(*records, (count + 1) * size);
  if (!grown) return -2;
  // Just the new record is cleared: with three records of 40 bytes, bytes 120 to 159.
  std::memset(static_cast<char*>(grown) + count * size, 0, size);
  *records = grown;
  table->count = static_cast<int16_t>(count + 1);
  return 0;
}
