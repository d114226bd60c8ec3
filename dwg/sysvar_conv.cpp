// Per-variable conversions of the system variables: the variables stored in one form and
// given in another (table indices as record names, colour numbers as names, code-page indices,
// dates as day and milliseconds, handles as bytes, coordinates in the world or display system
// given in the user system), and the variables checked or normalised on writing.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "sysvar_conv.h"

namespace {

// A rule with no case of its own in dwg_svgetconv, such as kPlainText, kAxisDir or kWorlducs, is
// read plainly there. On writing, every rule except kNone has a case, and kNone is refused with
// -1.
enum Conv {
  kColor, kLtype, kLayerName, kStyleName, kDimstyleName, kUcsName, kMlstyle, kPlainText,
  kDimByte, kCodepage, kElevation, kHandseed, kMenuname, kSurftype, kTarget, kViewdir,
  kAxisDir, kViewctr, kAsGiven, kDate, kUcsfollow, kWorlducs, kNone
};

struct ConvRow {
  const char* name;
  Conv conv;
};

// Conversions by name. DIMSTYLE and DIMTXSTY come before the rule for dimension flags.
constexpr ConvRow kConvs[] = {
    {"CECOLOR", kColor},       {"CELTYPE", kLtype},         {"CLAYER", kLayerName},
    {"DIMTXSTY", kStyleName},  {"TEXTSTYLE", kStyleName},   {"DIMSTYLE", kDimstyleName},
    {"UCSNAME", kUcsName},     {"P_UCSNAME", kUcsName},     {"CMLSTYLE", kMlstyle},
    {"DCTCUST", kPlainText},   {"DCTMAIN", kPlainText},     {"FONTALT", kPlainText},
    {"FONTMAP", kPlainText},   {"MTEXTED", kPlainText},     {"DWGCODEPAGE", kCodepage},
    {"ELEVATION", kElevation}, {"P_ELEVATION", kElevation}, {"HANDSEED", kHandseed},
    {"MENUNAME", kMenuname},   {"SURFTYPE", kSurftype},     {"TARGET", kTarget},
    {"VIEWDIR", kViewdir},     {"UCSXDIR", kAxisDir},       {"UCSYDIR", kAxisDir},
    {"P_UCSXDIR", kAxisDir},   {"P_UCSYDIR", kAxisDir},     {"VIEWCTR", kViewctr},
    {"VSMAX", kAsGiven},       {"VSMIN", kAsGiven},         {"UCSFOLLOW", kUcsfollow},
    {"WORLDUCS", kWorlducs},
};

// The position is the stored word: "ascii" is 1 and "mac-roman" is 23. Reading indexes the array
// and NameWord searches it, both with the literal 24, so reordering would change the meaning of
// stored values.
constexpr const char* kCodepages[24] = {
    "undefined", "ascii",  "iso8859-1", "iso8859-2", "iso8859-3", "iso8859-4", "iso8859-5",
    "iso8859-6", "iso8859-7", "iso8859-8", "iso8859-9", "dos437", "dos850", "dos852", "dos855",
    "dos857", "dos860", "dos861", "dos863", "dos864", "dos865", "dos869", "dos932", "mac-roman"};

// The position plus one is the colour number, so RED is 1 and WHITE is 7. The names are accepted
// on writing; reading gives digits for these colours.
constexpr const char* kColorNames[7] = {"RED", "YELLOW", "GREEN", "CYAN", "BLUE", "MAGENTA", "WHITE"};

// Header byte of the MENUNAME continuation and its field size.
constexpr int kMenuContinuation = 508;
// With the offset above, the header must hold at least 508 + 45 = 553 bytes before the
// continuation is touched.
constexpr int kMenuContinuationSize = 45;

// Exact names are tried first, then the prefixes, so a listed variable never reaches the prefix
// rules.
Conv ConvOf(const DwgSysvarRow* row) {
  for (const ConvRow& c : kConvs)
    if (std::strcmp(c.name, row->name) == 0) return c.conv;
  // The type test keeps real and text variables whose names begin with DIM out of the one-byte
  // rule; unless listed above, they end as kNone.
  if (row->valueType == DWG_RTSHORT && std::strncmp(row->name, "DIM", 3) == 0) return kDimByte;
  if (std::strncmp(row->name, "TD", 2) == 0) return kDate;
  return kNone;
}

// The shared branches of reading and writing pass just kLayerName and kStyleName here, as
// dimension styles and UCS names need a test for -1 first.
int TableOf(Conv c) {
  switch (c) {
    case kLayerName: return DWG_TBL_LAYER;
    case kStyleName: return DWG_TBL_STYLE;
    case kDimstyleName: return DWG_TBL_DIMSTYLE;
    case kUcsName: return DWG_TBL_UCS;
    default: return DWG_TBL_LTYPE;
  }
}

// Transforms a point between coordinate systems given as short codes (0 WCS, 1 UCS, 2 DCS).
bool Trans(DwgDrawing* d, int from, int to, int disp, const double in[3], double out[3]) {
  DwgResbuf a{}, b{};
  a.code = b.code = DWG_RTSHORT;
  a.value.shortValue = static_cast<int16_t>(from);
  b.value.shortValue = static_cast<int16_t>(to);
  // A non-zero disp is passed for VIEWDIR, which is a direction; positions pass 0.
  return dwg_trans(in, &a, &b, disp, out, d) == DWG_OK;
}

// The z of the world origin in the current UCS.
bool OriginZ(DwgDrawing* d, double* z) {
  const double o[3] = {0, 0, 0};
  double r[3];
  // On failure *z is left as it was, and both callers give up.
  if (!Trans(d, 0, 1, 0, o, r)) return false;
  *z = r[2];
  return true;
}

// Name of the record an index stands for, or "INVALID".
std::string RecordName(DwgDrawing* d, int table, int index) {
  const char* n = dwg_recname(d, table, index);
  return n ? n : "INVALID";
}

// The name is stored in two parts: the variable's own field and a continuation in the header.
// Without a header long enough for the continuation, the first part alone is given.
bool GetMenuname(const DwgSysvarRow* row, const unsigned char* f, DwgDrawing* d, SvValue* out) {
  dwg_svreadplain(row, f, out);
  if (d && d->header.size >= kMenuContinuation + kMenuContinuationSize) {
    const char* c = reinterpret_cast<const char*>(d->header.data + kMenuContinuation);
    // strnlen stops at the field size, so a continuation without a terminating zero is still read
    // within its 45 bytes.
    out->text.append(c, strnlen(c, kMenuContinuationSize));
  }
  if (out->text.size() > 511) out->text.resize(511);
  return true;
}

}  // namespace

// The result lands in the member that suits the rule: text for names, integer for flags and bytes,
// real for numbers and points. A dangling table index is not a failure but reads as "INVALID";
// false comes from a failed transformation, handle conversion or plain read.
bool dwg_svgetconv(const DwgSysvarRow* row, const unsigned char* f, DwgDrawing* d,
                   DwgSysvarBuffer* config, DwgSysvarBuffer* session, SvValue* out) {
  (void)config;
  (void)session;
  Conv c = ConvOf(row);
  out->type = row->valueType;
  // The word is fetched before the rule is known, so the size test is needed to keep a one-byte
  // field from being read past its end.
  int16_t word = row->size >= 2 ? dwg_rd16(f) : 0;
  char buf[32];
  switch (c) {
    case kColor:
      std::snprintf(buf, sizeof buf, "%d", word);
      out->text = word == 0 ? "BYBLOCK" : word == 256 ? "BYLAYER" : buf;
      return true;
    case kLtype: {
      // R10 drawings mark the two special linetypes with 255 and 256 instead of the DWG_LT_
      // constants. LtypeIndex makes the same choice on writing, and the two must agree.
      bool r10 = d && d->version == DWG_V_R10;
      if (word == (r10 ? 255 : DWG_LT_BYBLOCK)) out->text = "BYBLOCK";
      else if (word == (r10 ? 256 : DWG_LT_BYLAYER)) out->text = "BYLAYER";
      else out->text = RecordName(d, DWG_TBL_LTYPE, word);
      return true;
    }
    case kLayerName: case kStyleName:
      out->text = RecordName(d, TableOf(c), word);
      return true;
    case kDimstyleName:
      out->text = word == -1 ? "*UNNAMED" : RecordName(d, DWG_TBL_DIMSTYLE, word);
      return true;
    case kUcsName:
      out->text = word == -1 ? "" : RecordName(d, DWG_TBL_UCS, word);
      return true;
    // The stored word is ignored here, and NameWord accepts whatever text is given and stores 0.
    case kMlstyle: out->text = row->defaultText; return true;
    case kCodepage: out->text = word >= 0 && word < 24 ? kCodepages[word] : "INVALID"; return true;
    // The byte is signed: 0xFF is given as -1, and writing -1 stores 0xFF again.
    case kDimByte: out->integer = static_cast<int8_t>(f[0]); return true;
    case kElevation: {
      double z;
      if (!OriginZ(d, &z)) return false;
      // If the UCS origin lies at world z 5 with parallel axes, the world origin has z -5 in the
      // UCS, so a stored 7 is given as 2. Writing subtracts the same z: 2 - (-5) = 7.
      out->real[0] = dwg_rdreal(f) + z;
      return true;
    }
    case kHandseed: {
      char text[DWG_HANDLE_TEXT];
      if (dwg_convhandle(f, text, 0, 2) != 0) return false;
      out->text = text;
      return true;
    }
    case kMenuname: return GetMenuname(row, f, d, out);
    case kTarget: case kViewdir: case kViewctr: {
      double p[3];
      dwg_svreadplain(row, f, out);
      // VIEWCTR is stored in the display system (2), the other two in the world system (0); all
      // are given in the user system (1).
      if (!Trans(d, c == kViewctr ? 2 : 0, 1, c == kViewdir, out->real, p)) return false;
      // The transformed centre is then moved along the view direction onto the elevation plane, so
      // a view parallel to that plane makes the reading fail.
      if (c == kViewctr) return dwg_viewplane(p, out->real, d) == 0;
      dwg_copypoint(out->real, p);
      return true;
    }
    case kDate:
      // The first long is the day and the second the milliseconds within it: 2451545 and 43200000
      // give 2451545.5.
      out->real[0] = dwg_rd32(f) + dwg_rd32(f + 4) / 86400000.0;
      return true;
    case kUcsfollow: out->integer = (word & 8) ? 1 : 0; return true;
    default: return dwg_svreadplain(row, f, out);
  }
}

namespace {

// Index of a record named by text; -1 (status) for a missing drawing or table, -4 for a
// missing record.
int IndexByName(DwgDrawing* d, int table, const std::string& name, int16_t* index) {
  if (!dwg_table(d, table)) return -1;
  int i = dwg_recindex(d, table, name.c_str());
  if (i < 0) return -4;
  *index = static_cast<int16_t>(i);
  return 0;
}

int ColorNumber(const std::string& t, int16_t* out) {
  if (dwg_stricmp(t.c_str(), "BYLAYER") == 0) { *out = 256; return 0; }
  if (dwg_stricmp(t.c_str(), "BYBLOCK") == 0) { *out = 0; return 0; }
  // A sign is not accepted, since the text must begin with a digit. A number too large for long is
  // clamped by strtol and then refused by the range test.
  if (!t.empty() && t[0] >= '0' && t[0] <= '9') {
    long n = std::strtol(t.c_str(), nullptr, 10);
    if (n < 0 || n > 256) return -4;
    *out = static_cast<int16_t>(n);
    return 0;
  }
  for (int i = 0; i < 7; ++i)
    if (dwg_stricmp(t.c_str(), kColorNames[i]) == 0) { *out = static_cast<int16_t>(i + 1); return 0; }
  return -4;
}

int LtypeIndex(DwgDrawing* d, const std::string& t, int16_t* out) {
  bool r10 = d && d->version == DWG_V_R10;
  if (dwg_stricmp(t.c_str(), "BYLAYER") == 0) { *out = r10 ? 256 : DWG_LT_BYLAYER; return 0; }
  if (dwg_stricmp(t.c_str(), "BYBLOCK") == 0) { *out = r10 ? 255 : DWG_LT_BYBLOCK; return 0; }
  return IndexByName(d, DWG_TBL_LTYPE, t, out);
}

// The 16-bit word that a table-name or code variable stores; status 0, -1 or -4.
int NameWord(Conv c, DwgDrawing* d, const std::string& t, int16_t* w) {
  // The word goes to the caller's variable and not to the field, so a name that is not found
  // leaves the stored value untouched.
  switch (c) {
    case kColor: return ColorNumber(t, w);
    case kLtype: return LtypeIndex(d, t, w);
    case kDimstyleName:
      if (dwg_stricmp(t.c_str(), "*UNNAMED") == 0) { *w = -1; return 0; }
      return IndexByName(d, DWG_TBL_DIMSTYLE, t, w);
    case kUcsName:
      // An empty name means that the UCS has no name; it is stored as -1, which reading turns back
      // into an empty text.
      if (t.empty()) { *w = -1; return 0; }
      return IndexByName(d, DWG_TBL_UCS, t, w);
    case kCodepage:
      for (int i = 0; i < 24; ++i)
        if (dwg_stricmp(t.c_str(), kCodepages[i]) == 0) { *w = static_cast<int16_t>(i); return 0; }
      return -4;
    case kMlstyle: *w = 0; return 0;
    default: return IndexByName(d, TableOf(c), t, w);
  }
}

bool IsZero(const double p[3]) { return p[0] == 0.0 && p[1] == 0.0 && p[2] == 0.0; }

int SetMenuname(const DwgSysvarRow* row, unsigned char* f, const std::string& t, DwgDrawing* d) {
  if (t.size() >= 59) return -4;
  // Both refusals come before the first write, so neither half changes alone. The header is needed
  // even for a short name, because the continuation is rewritten as empty to clear an earlier
  // tail.
  if (!d || d->header.size < kMenuContinuation + kMenuContinuationSize) return -1;
  // One byte is kept for the terminating zero. With a field of 16 bytes, a 20-character name
  // leaves its last five characters for the continuation.
  size_t main = static_cast<size_t>(row->size - 1);
  std::string rest = t.size() > main ? t.substr(main) : "";
  dwg_strncpyz(reinterpret_cast<char*>(f), t.c_str(), static_cast<int>(main));
  dwg_strncpyz(reinterpret_cast<char*>(d->header.data + kMenuContinuation), rest.c_str(),
               kMenuContinuationSize - 1);
  return 0;
}

int SetPoint(Conv c, const DwgSysvarRow* row, unsigned char* f, SvValue v, DwgDrawing* d,
             int noTransform) {
  // A zero vector gives no direction, so it is refused before anything is stored.
  if ((c == kViewdir || c == kAxisDir) && IsZero(v.real)) return -4;
  double p[3];
  dwg_copypoint(p, v.real);
  // Axis directions and the kAsGiven variables are stored in the coordinates they arrive in,
  // whatever noTransform says.
  if (!noTransform && c != kAxisDir && c != kAsGiven) {
    if (!Trans(d, 1, c == kViewctr ? 2 : 0, c == kViewdir, v.real, p)) return -1;
    if (c == kViewctr) p[2] = 0;
  }
  dwg_copypoint(v.real, p);
  return dwg_svwriteplain(row, f, v);
}

}  // namespace

int dwg_svsetconv(const DwgSysvarRow* row, unsigned char* f, const SvValue& in, DwgDrawing* d,
                  DwgSysvarBuffer* config, DwgSysvarBuffer* session, int noTransform) {
  (void)config;
  (void)session;
  Conv c = ConvOf(row);
  SvValue v = in;
  if (v.type == DWG_RTSTR) {
    if (v.text.size() > 511) v.text.resize(511);
    size_t a = v.text.find_first_not_of(' ');
    size_t b = v.text.find_last_not_of(' ');
    // The npos test must come first, as substr throws when it starts past the end. A text of
    // blanks thus becomes empty.
    v.text = a == std::string::npos ? "" : v.text.substr(a, b - a + 1);
  }
  switch (c) {
    case kColor: case kLtype: case kLayerName: case kStyleName: case kDimstyleName:
    case kUcsName: case kCodepage: case kMlstyle: {
      int16_t w = 0;
      int st = NameWord(c, d, v.text, &w);
      if (st == 0) dwg_wr16(f, w);
      return st;
    }
    case kPlainText: return dwg_svwriteplain(row, f, v);
    case kDimByte: f[0] = static_cast<unsigned char>(v.integer & 0xFF); return 0;
    case kElevation: {
      double z = 0;
      if (!noTransform && !OriginZ(d, &z)) return -1;
      dwg_wrreal(f, v.real[0] - z);
      return 0;
    }
    case kHandseed: {
      // The handle is converted into a local array first, so a malformed text cannot leave the
      // field half written.
      unsigned char bytes[8];
      if (dwg_convhandle(v.text.c_str(), bytes, 2, 0) != 0) return -4;
      std::memcpy(f, bytes, 8);
      return 0;
    }
    case kMenuname: return SetMenuname(row, f, v.text, d);
    case kSurftype:
      if (v.integer != 5 && v.integer != 6 && v.integer != 8) return -4;
      return dwg_svwriteplain(row, f, v);
    case kTarget: case kViewdir: case kAxisDir: case kViewctr: case kAsGiven:
      return SetPoint(c, row, f, v, d, noTransform);
    case kDate: {
      // The whole part is the day and the rest becomes milliseconds: 2451545.25 is stored as
      // 2451545 and 21600000.
      double day = std::trunc(v.real[0]);
      dwg_wr32(f, static_cast<int32_t>(day));
      dwg_wr32(f + 4, static_cast<int32_t>((v.real[0] - day) * 86400000.0));
      return 0;
    }
    case kUcsfollow: {
      // The other bits of the word must survive, so it is read, changed and written back: 5
      // becomes 13 when switched on and stays 5 when switched off.
      int16_t w = dwg_rd16(f);
      w = static_cast<int16_t>(v.integer ? (w | 8) : (w & ~8));
      dwg_wr16(f, w);
      return 0;
    }
    case kWorlducs: v.integer = v.integer ? 1 : 0; return dwg_svwriteplain(row, f, v);
    default: return -1;
  }
}

// Solves for the point where the line through `point` along VIEWDIR meets the plane z = ELEVATION.
// From (0,0,0) with direction (1,0,2) and elevation 4, t is 2 and the result (2,0,4).
int dwg_viewplane(const double point[3], double result[3], DwgDrawing* d) {
  if (!point || !result || !d) return -1;
  double p[3];
  // The local copy lets `point` and `result` be the same array. On -2 or -3 the result holds the
  // unprojected point.
  dwg_copypoint(p, point);
  dwg_copypoint(result, p);
  DwgResbuf dir{}, elev{};
  if (dwg_getvar("VIEWDIR", &dir, d, nullptr, nullptr) != DWG_OK) return -2;
  // A direction with no z runs parallel to the plane and never meets it; the test also prevents a
  // division by zero below.
  if (dir.value.point[2] == 0.0) return -3;
  if (dwg_getvar("ELEVATION", &elev, d, nullptr, nullptr) != DWG_OK) return -2;
  double t = (elev.value.realValue - p[2]) / dir.value.point[2];
  result[0] = p[0] + dir.value.point[0] * t;
  result[1] = p[1] + dir.value.point[1] * t;
  result[2] = elev.value.realValue;
  return 0;
}
