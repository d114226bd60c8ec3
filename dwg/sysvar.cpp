// System variables: lookup, storage sizing and default filling, reading and writing through
// result buffers with type folding, range checks and the per-variable conversions (table
// names to indices, colour names, code pages, dates, handles, coordinate transforms), and the
// variables computed on reading.
//
// Storage: class 0 lives in the drawing's header buffer (its bytes are the R12 file header),
// classes 1 and 2 in buffers that the host makes with dwg_makesvbuf. All numbers little-endian.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "dwgint.h"
#include "sysvar_conv.h"

// Finds a variable's row by name and moves its value between a result buffer and the storage the
// row describes. dwg_setvar folds the given value to the row's type, checks it and stores it;
// dwg_getvar reads the bytes, or computes the value, and builds the result. Both carry the value
// in an SvValue in between and pass rows flagged for conversion to separate functions.
// dwg_makesvbuf sizes a storage class and fills in its defaults through dwg_setvar. The row table
// and dwg_svstate are shared, and the table must be sorted before offsets are assigned.
DwgSysvarState dwg_svstate = {false, {0, 0, 0}, nullptr, 0};

namespace {

// Must order names exactly as the binary search compares them, without regard to case, or the
// search would miss rows.
bool RowLess(const DwgSysvarRow& a, const DwgSysvarRow& b) {
  return dwg_stricmp(a.name, b.name) < 0;
}

}  // namespace

DWG_EXPORT const DwgSysvarRow* dwg_findsysvar(const char* name) {
  if (!name) return nullptr;
  // Sorting moves the rows, so it happens once, at the first lookup; row pointers handed out after
  // that stay valid.
  if (!dwg_svstate.tableSorted) {
    std::stable_sort(dwg_sysvar, dwg_sysvar + dwg_nvars, RowLess);
    dwg_svstate.tableSorted = true;
  }
  // LASTPT3D is another name for LASTPOINT and returns that row.
  if (dwg_stricmp(name, "LASTPT3D") == 0) name = "LASTPOINT";
  int lo = 0, hi = dwg_nvars - 1;
  // If the name is in the table, its row lies between lo and hi. An empty table starts with hi at
  // -1 and gives null.
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = dwg_stricmp(name, dwg_sysvar[mid].name);
    if (c == 0) return &dwg_sysvar[mid];
    if (c < 0) hi = mid - 1; else lo = mid + 1;
  }
  return nullptr;
}

// Null after a dwg_setvar with an unknown name; a call without a name or value leaves it as it
// was.
DWG_EXPORT const DwgSysvarRow* dwg_GetLastSetvar(void) { return dwg_svstate.lastSetvarRow; }
DWG_EXPORT DwgSysvarRow* dwg_Getsysvar(void) { return dwg_sysvar; }
DWG_EXPORT int dwg_Getnvars(void) { return dwg_nvars; }

// ---- Range check ---------------------------------------------------------------------------------
int dwg_svrange(double value, int type, const char* range) {
  // A range is written "low_high" with both ends included, and either side may be empty: "1_"
  // refuses 0 and accepts 500. Other types, a null range and a text without the bar set no limit.
  if ((type != DWG_RTREAL && type != DWG_RTSHORT && type != DWG_RTLONG) || !range) return 0;
  while (*range == ' ') ++range;
  const char* bar = std::strchr(range, '_');
  if (!*range || !bar) return 0;
  std::string lo(range, bar), hi(bar + 1);
  size_t k = hi.find_first_not_of(' ');
  hi = k == std::string::npos ? "" : hi.substr(k);
  // For the integer types the limits are read as integers too, so a fraction in the text is
  // dropped.
  auto bound = [type](const std::string& t) {
    return type == DWG_RTREAL ? std::atof(t.c_str()) : static_cast<double>(std::atol(t.c_str()));
  };
  if (!lo.empty() && value < bound(lo)) return -1;
  if (!hi.empty() && value > bound(hi)) return -1;
  return 0;
}

int dwg_checkrange(const DwgResbuf* value, const char* range) {
  if (!value) return 0;
  // Codes other than the three numeric ones also read longValue here, but dwg_svrange returns 0
  // for them before it looks at the number.
  double v = value->code == DWG_RTREAL    ? value->value.realValue
             : value->code == DWG_RTSHORT ? value->value.shortValue
                                          : value->value.longValue;
  return dwg_svrange(v, value->code, range);
}

// ---- Dates ---------------------------------------------------------------------------------------
long dwg_julianday(int month, int day, int year) {
  // The century correction. (9 - month) / 7 is 1 for January and February and 0 from March on, so
  // these two months count with the year before. For 1 January 2000 the result is -15. The
  // divisions truncate towards zero, so the terms must not be regrouped.
  long a = ((((9 - month) / 7 - year) / 100) * 3 - 3) / 4;
  // For 1 January 2000: -15 - 3500 + 30 + 734000 + 1 + 1721029 = 2451545.
  return a - ((month + 9) / 12 + year) * 7 / 4 + month * 275 / 9 + 367L * year + day + 1721029;
}

// ---- Text parsing ----------------------------------------------------------------------------------
DWG_EXPORT int dwg_str2rb(const char* text, DwgResbuf* result) {
  if (!text || !result) return -1;
  // The caller sets the code beforehand, and it decides how the text is read.
  switch (result->code) {
    case DWG_RTREAL: case DWG_RTANG: case DWG_RTORINT:
      result->value.realValue = std::atof(text);
      return 0;
    case DWG_RTPOINT: case DWG_RT3DPOINT: {
      // Each atof stops at the comma, so "1,2" gives 1, 2, 0. A third coordinate is read for a 3D
      // point and ignored for a 2D one.
      double p[3] = {std::atof(text), 0, 0};
      const char* c1 = std::strchr(text, ',');
      if (c1) p[1] = std::atof(c1 + 1);
      const char* c2 = c1 ? std::strchr(c1 + 1, ',') : nullptr;
      if (c2 && result->code == DWG_RT3DPOINT) p[2] = std::atof(c2 + 1);
      dwg_copypoint(result->value.point, p);
      return 0;
    }
    case DWG_RTSHORT: result->value.shortValue = static_cast<int16_t>(std::atoi(text)); return 0;
    case DWG_RTLONG: result->value.longValue = static_cast<int32_t>(std::atol(text)); return 0;
    case DWG_RTSTR:
      // Whatever pointer the buffer held is dropped, not freed; the new text belongs to the
      // caller. FillDefaults stops on the -2 returned here, but not on the other statuses.
      result->value.text = nullptr;
      return dwg_setstr(&result->value.text, text, 32767) == 0 ? 0 : -2;
    default: return -3;
  }
}

// ---- Storage -------------------------------------------------------------------------------------
unsigned char* dwg_svfield(const DwgSysvarRow* row, DwgDrawing* drawing, DwgSysvarBuffer* config,
                           DwgSysvarBuffer* session) {
  DwgSysvarBuffer* buf = row->storageClass == 0   ? (drawing ? &drawing->header : nullptr)
                         : row->storageClass == 1 ? config
                         : row->storageClass == 2 ? session
                                                  : nullptr;
  // The whole field must lie inside the buffer: offset 797 with size 2 needs 799 bytes, and a
  // buffer of 798 gives null. Callers take null as missing storage.
  if (!buf || !buf->data || row->offset < 0 || row->size < 1 ||
      static_cast<long>(row->offset) + row->size > buf->size)
    return nullptr;
  return buf->data + row->offset;
}

// ---- Sizing and default filling --------------------------------------------------------------------
namespace {

void SizeClasses() {
  int32_t sizes[3] = {dwg_svstate.classSizes[0], 0, 0};
  for (int i = 0; i < dwg_nvars; ++i) {
    DwgSysvarRow& row = dwg_sysvar[i];
    if (row.flags & DWG_SV_COMPUTED) continue;
    if (row.storageClass == 0) {
      // Class 0 offsets are fixed by the header layout, so the class is as long as its furthest
      // field.
      sizes[0] = std::max<int32_t>(sizes[0], row.offset + row.size);
    } else if (row.storageClass == 1 || row.storageClass == 2) {
      // Classes 1 and 2 are packed in row order, and the row's offset is set here: sizes 8 and 2
      // give offsets 0 and 8 and a total of 10. A different row order would move the fields of
      // buffers already made.
      row.offset = static_cast<int16_t>(sizes[row.storageClass]);
      sizes[row.storageClass] += row.size;
    }
  }
  for (int c = 0; c < 3; ++c) dwg_svstate.classSizes[c] = static_cast<int16_t>(sizes[c]);
}

// Stores starting values directly, before the defaults. They remain where dwg_setvar then fails to
// store a default, as FillDefaults does not check its result. The four names must be in the row
// table, since dwg_svfield uses the row without a null test.
void PresetHeader(DwgDrawing* scratch) {
  struct { const char* name; int16_t value; } presets[] = {
      {"CELTYPE", DWG_LT_BYLAYER}, {"DIMSTYLE", -1}, {"P_UCSNAME", -1}, {"UCSNAME", -1}};
  for (const auto& p : presets) {
    unsigned char* f = dwg_svfield(dwg_findsysvar(p.name), scratch, nullptr, nullptr);
    if (f) dwg_wr16(f, p.value);
  }
}

// Stores every default of a class; false on no memory.
bool FillDefaults(int cls, DwgSysvarBuffer* buffer, DwgTable* tables) {
  DwgDrawing scratch{};
  scratch.version = DWG_V_R13;
  scratch.tables = tables;
  DwgSysvarBuffer* config = nullptr;
  DwgSysvarBuffer* session = nullptr;
  if (cls == 0) {
    // Copies the pointer and size, not the bytes, so what is stored through the scratch drawing
    // lands in the caller's buffer.
    scratch.header = *buffer;
    PresetHeader(&scratch);
  }
  if (cls == 1) config = buffer;
  if (cls == 2) session = buffer;
  // Each dwg_setvar below overwrites the last row and status and may set DwgErrno. They are put
  // back at the end, so filling leaves no trace for a caller who asks about the last set variable.
  int16_t savedErrno = DwgErrno;
  DwgSysvarState saved = dwg_svstate;
  bool ok = true;
  for (int i = 0; ok && i < dwg_nvars; ++i) {
    const DwgSysvarRow& row = dwg_sysvar[i];
    if (row.storageClass != cls || (row.flags & DWG_SV_COMPUTED)) continue;
    DwgResbuf value{};
    value.code = row.valueType;
    // Other failures leave the value at zero or null and go on to dwg_setvar, which may refuse it.
    if (dwg_str2rb(row.defaultText, &value) == -2) ok = false;
    // The final 1 is noTransform, which is passed on to the conversion on storing.
    if (ok) dwg_setvar(row.name, &value, &scratch, config, session, 1);
    if (value.code == DWG_RTSTR) std::free(value.value.text);
  }
  DwgErrno = savedErrno;
  dwg_svstate.lastSetvarRow = saved.lastSetvarRow;
  dwg_svstate.lastSetvarStatus = saved.lastSetvarStatus;
  return ok;
}

}  // namespace

// Returns the size of the class, or -1; with a null buffer it just reports the size. An existing
// block is freed first, even when the class number then proves invalid, so data must be null or
// come from malloc or calloc.
DWG_EXPORT int dwg_makesvbuf(int storageClass, DwgSysvarBuffer* buffer, DwgTable* tables) {
  if (buffer) {
    std::free(buffer->data);
    buffer->data = nullptr;
    buffer->size = 0;
  }
  // A size below 1 in one class means the sizing has not been completed; clearing the three makes
  // SizeClasses run again below.
  if (dwg_svstate.classSizes[0] < 1 || dwg_svstate.classSizes[1] < 1 ||
      dwg_svstate.classSizes[2] < 1)
    dwg_svstate.classSizes[0] = dwg_svstate.classSizes[1] = dwg_svstate.classSizes[2] = 0;
  if (storageClass < 0 || storageClass > 2) return -1;
  dwg_findsysvar("");  // the sizing follows the sorted order, fixed for the run
  if (dwg_svstate.classSizes[0] < 2) SizeClasses();
  int size = dwg_svstate.classSizes[storageClass];
  if (!buffer) return size;
  // Zeroed, so header bytes that belong to no variable start as 0.
  buffer->data = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(size), 1));
  if (!buffer->data) return -1;
  buffer->size = size;
  if (!FillDefaults(storageClass, buffer, tables)) {
    std::free(buffer->data);
    buffer->data = nullptr;
    buffer->size = 0;
    return -1;
  }
  return size;
}

// ---- Reading -------------------------------------------------------------------------------------
namespace {

std::string FileNameOf(const DwgDrawing* d) { return d->fileName ? d->fileName : ""; }

// Variables without storage, by name; false when the variable cannot be given.
bool GetComputed(const DwgSysvarRow* row, DwgDrawing* drawing, SvValue* out) {
  std::string name = row->name;
  // The branches below must fill the member that fits this type, because dwg_getvar picks the
  // member by it.
  out->type = row->valueType;
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  if (name == "ACADPREFIX") {
    const char* env = std::getenv("ACAD");
    out->text = env ? env : "";
  } else if (name == "ACADVER") {
    out->text = "13";
  } else if (name == "CDATE") {
    char buf[64];
    // Date and time become the digits of one number: 5 March 2024, 14:07:09 gives 20240305.140709.
    std::snprintf(buf, sizeof buf, "%d%02d%02d.%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    out->real[0] = std::atof(buf);
  } else if (name == "DATE") {
    // Whole days plus the part of the day since local midnight, so 18:00 adds 0.75.
    out->real[0] = static_cast<double>(dwg_julianday(tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900)) +
                   (tm.tm_hour + tm.tm_min / 60.0 + tm.tm_sec / 3600.0) / 24.0;
  } else if (name == "DWGNAME" || name == "DWGPREFIX") {
    if (!drawing) return false;
    out->text = FileNameOf(drawing);
    if (name == "DWGPREFIX") {
      // Keeps the separator: "a/b.dwg" gives "a/", and a name without a folder gives an empty
      // text.
      size_t cut = out->text.find_last_of("\\/");  // both separators on this system
      out->text = cut == std::string::npos ? "" : out->text.substr(0, cut + 1);
    }
  } else if (name == "LOCALE" || name == "NODENAME" || name == "SYSCODEPAGE") {
    out->text = row->defaultText;
  } else if (name == "PLATFORM") {
    out->text = "Unknown";
  } else {
    return false;
  }
  return true;
}

}  // namespace

// Reads the stored form of a variable by its type (no conversion).
bool dwg_svreadplain(const DwgSysvarRow* row, const unsigned char* f, SvValue* out) {
  out->type = row->valueType;
  switch (row->valueType) {
    case DWG_RTREAL: out->real[0] = dwg_rdreal(f); return true;
    case DWG_RTPOINT:
    case DWG_RT3DPOINT:
      for (int i = 0; i < (row->valueType == DWG_RTPOINT ? 2 : 3); ++i)
        out->real[i] = dwg_rdreal(f + 8 * i);
      return true;
    case DWG_RTSHORT: out->integer = dwg_rd16(f); return true;
    case DWG_RTLONG: out->integer = dwg_rd32(f); return true;
    case DWG_RTSTR:
      // The whole field: texts such as SRCHPATH are longer than any fixed result limit.
      out->text.assign(reinterpret_cast<const char*>(f), strnlen(reinterpret_cast<const char*>(f),
                                                                 static_cast<size_t>(row->size)));
      return true;
    default: return false;
  }
}

// On failure the code stays DWG_RTNIL; it is set to the value's type as the last step, once the
// value is complete. A text in the result belongs to the caller.
DWG_EXPORT int dwg_getvar(const char* name, DwgResbuf* result, DwgDrawing* drawing,
                          DwgSysvarBuffer* config, DwgSysvarBuffer* session) {
  if (!result) return DWG_FAIL;
  result->code = DWG_RTNIL;
  const DwgSysvarRow* row = dwg_findsysvar(name);
  if (!row) return DWG_FAIL;
  SvValue v;
  if (row->flags & DWG_SV_COMPUTED) {
    if (!GetComputed(row, drawing, &v)) return DWG_FAIL;
  } else {
    const unsigned char* f = dwg_svfield(row, drawing, config, session);
    if (!f) return DWG_FAIL;
    bool ok = (row->flags & DWG_SV_CONVERT) ? dwg_svgetconv(row, f, drawing, config, session, &v)
                                            : dwg_svreadplain(row, f, &v);
    if (!ok) return DWG_FAIL;
  }
  // Overwrites an earlier value without freeing it, so a text still held in the result must be
  // released before the call.
  std::memset(&result->value, 0, sizeof result->value);
  switch (v.type) {
    case DWG_RTREAL: result->value.realValue = v.real[0]; break;
    case DWG_RTPOINT: case DWG_RT3DPOINT: dwg_copypoint(result->value.point, v.real); break;
    case DWG_RTSHORT: result->value.shortValue = static_cast<int16_t>(v.integer); break;
    case DWG_RTLONG: result->value.longValue = static_cast<int32_t>(v.integer); break;
    case DWG_RTSTR:
      if (dwg_setstr(&result->value.text, v.text.c_str(), 0x7FFFFFFF) != 0) return DWG_FAIL;
      break;
    default: return DWG_FAIL;
  }
  result->code = v.type;
  return DWG_OK;
}

// ---- Writing -------------------------------------------------------------------------------------
namespace {

// Folds the value buffer into the row's type. Status 0, -3 (type not acceptable) or -4 (a
// number that does not fit the variable).
int FoldValue(const DwgSysvarRow* row, const DwgResbuf* in, SvValue* v) {
  // The value is first taken as its own code says and then converted to the row's type.
  v->type = in->code;
  switch (in->code) {
    case DWG_RTREAL: v->real[0] = in->value.realValue; break;
    case DWG_RTSHORT: v->integer = in->value.shortValue; break;
    case DWG_RTLONG: v->integer = in->value.longValue; break;
    case DWG_RTPOINT: case DWG_RT3DPOINT: dwg_copypoint(v->real, in->value.point); break;
    case DWG_RTSTR: v->text = in->value.text ? in->value.text : ""; break;
    default: return -3;
  }
  if (row->valueType == DWG_RTSHORT && v->type != DWG_RTSHORT) {
    if (v->type == DWG_RTREAL) {
      // Checked before narrowing: a real outside the 32-bit range cannot be a short.
      if (!std::isfinite(v->real[0]) || std::fabs(v->real[0]) >= 2147483648.0) return -4;
      // Truncates towards zero, so 2.9 becomes 2.
      v->integer = static_cast<long long>(v->real[0]);
    } else if (v->type == DWG_RTSTR) {
      v->integer = std::atoi(v->text.c_str());
    } else if (v->type != DWG_RTLONG) {
      return -3;
    }
    // The number is still held in a wider integer, so a long of 40000 gets this far intact and
    // CheckValue can refuse it.
    v->type = DWG_RTSHORT;
  } else if (row->valueType == DWG_RTREAL && v->type != DWG_RTREAL) {
    if (v->type == DWG_RTSHORT || v->type == DWG_RTLONG) v->real[0] = static_cast<double>(v->integer);
    else if (v->type == DWG_RTSTR) v->real[0] = std::atof(v->text.c_str());
    else return -3;
    v->type = DWG_RTREAL;
  }
  // Rows of other types need an exact match: a short is refused for a long variable, and a 2D
  // point for a 3D one.
  return v->type == row->valueType ? 0 : -3;
}

// Range check of the folded value; a short must also fit 16 bits.
int CheckValue(const DwgSysvarRow* row, const SvValue& v) {
  if (row->valueType == DWG_RTREAL) return dwg_svrange(v.real[0], DWG_RTREAL, row->range) ? -4 : 0;
  if (row->valueType != DWG_RTSHORT && row->valueType != DWG_RTLONG) return 0;
  if (dwg_svrange(static_cast<double>(v.integer), row->valueType, row->range)) return -4;
  // Catches what a missing or wide range lets through; without it, 40000 would be stored as
  // -25536.
  if (row->valueType == DWG_RTSHORT && (v.integer < -32768 || v.integer > 32767)) return -4;
  return 0;
}

int SetComputed(const DwgSysvarRow* row, const SvValue& v, DwgDrawing* drawing) {
  // Compares the table's spelling, not the caller's, so "dwgname" works as well. Other computed
  // variables are read-only.
  if (std::strcmp(row->name, "DWGNAME") != 0) return -5;
  if (!drawing || v.type != DWG_RTSTR) return -1;
  return dwg_setstr(&drawing->fileName, v.text.c_str(), 32767) == 0 ? 0 : -1;
}

}  // namespace

// Stores a value by the row's type without conversion.
int dwg_svwriteplain(const DwgSysvarRow* row, unsigned char* f, const SvValue& v) {
  switch (row->valueType) {
    case DWG_RTREAL: dwg_wrreal(f, v.real[0]); return 0;
    case DWG_RTPOINT:
    case DWG_RT3DPOINT:
      for (int i = 0; i < (row->valueType == DWG_RTPOINT ? 2 : 3); ++i)
        dwg_wrreal(f + 8 * i, v.real[i]);
      return 0;
    case DWG_RTSHORT: dwg_wr16(f, static_cast<int16_t>(v.integer)); return 0;
    case DWG_RTLONG: dwg_wr32(f, static_cast<int32_t>(v.integer)); return 0;
    case DWG_RTSTR:
      // A field of one byte has room for the terminator alone.
      if (row->size <= 1) return -1;
      dwg_strncpyz(reinterpret_cast<char*>(f), v.text.c_str(), row->size - 1);
      return 0;
    default: return -1;
  }
}

// The steps share one status, and the first failure skips the rest: -1 missing argument or
// storage, -2 unknown name, -3 wrong type, -4 out of range, -5 read-only. The caller sees just
// DWG_OK or DWG_FAIL; the number is kept in lastSetvarStatus.
DWG_EXPORT int dwg_setvar(const char* name, const DwgResbuf* value, DwgDrawing* drawing,
                          DwgSysvarBuffer* config, DwgSysvarBuffer* session, int noTransform) {
  int status = -1;
  const DwgSysvarRow* row = nullptr;
  if (name && value) {
    row = dwg_findsysvar(name);
    dwg_svstate.lastSetvarRow = row;
    status = row ? 0 : -2;
  }
  SvValue v;
  // Folding precedes the read-only test, so a computed variable given an unacceptable type ends
  // with -3, not -5.
  if (status == 0) status = FoldValue(row, value, &v);
  if (status == 0 && (row->flags & DWG_SV_COMPUTED)) {
    status = SetComputed(row, v, drawing);
  } else if (status == 0) {
    unsigned char* f = dwg_svfield(row, drawing, config, session);
    if (!f) status = -1;
    if (status == 0) status = CheckValue(row, v);
    // One of the three flags is enough to send a write through dwg_svsetconv, while dwg_getvar
    // converts for DWG_SV_CONVERT alone.
    if (status == 0 && (row->flags & (DWG_SV_CONVERT | DWG_SV_CHECK | DWG_SV_NORMALISE)))
      status = dwg_svsetconv(row, f, v, drawing, config, session, noTransform);
    else if (status == 0)
      status = dwg_svwriteplain(row, f, v);
  }
  dwg_svstate.lastSetvarStatus = status;
  if (status == -4) DwgErrno = DWG_E_OUT_OF_RANGE;
  if (status == -5) DwgErrno = DWG_E_READ_ONLY;
  return status == 0 ? DWG_OK : DWG_FAIL;
}
