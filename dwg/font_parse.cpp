// Shape fonts: the three file forms read into a font record.
//
// Compiled shape files and compiled unicode fonts are binary (little-endian) with an index or a
// run of entries; shape source is text, one definition line followed by its byte lines. All
// three end as the same slot array: codes 0..255 in the slot of their number, every other code
// in the next slot from 256 on, in file order.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dwgint.h"
#include "font.h"

namespace {

constexpr char kShapeSignature[] = "AutoCAD-86 shapes 1.";  // then "0" or "1"
constexpr char kUnifontSignature[] = "AutoCAD-86 unifont 1.0\r\n\x1a";
constexpr int kMaxSlots = 32767;
constexpr int kLineLimit = 511;

// One definition as read: its code and its shape bytes.
struct Definition {
  int16_t code;
  std::vector<unsigned char> bytes;
};

int16_t MapCompiledNumber(int16_t number) {
  switch (number) {
    case 256: return DWG_SHAPE_DEGREE;
    case 257: return DWG_SHAPE_PLUSMINUS;
    case 258: return DWG_SHAPE_DIAMETER;
    default: return number;
  }
}

// Text of at most n bytes, ended by the first zero byte within them.
char* BoundedText(const unsigned char* p, size_t n) {
  size_t len = 0;
  while (len < n && p[len]) ++len;
  char* text = static_cast<char*>(std::malloc(len + 1));
  if (!text) return nullptr;
  std::memcpy(text, p, len);
  text[len] = '\0';
  return text;
}

// Builds the slot array of the font from the definitions. Returns 0, -1 (too many codes) or -3.
int MakeSlots(const std::vector<Definition>& defs, DwgFont* font) {
  long count = 256;
  for (const Definition& d : defs)
    if (d.code < 0 || d.code > 255) ++count;
  if (count > kMaxSlots) return -1;
  font->shapes = static_cast<DwgShape*>(std::calloc(static_cast<size_t>(count), sizeof(DwgShape)));
  if (!font->shapes) return -3;
  font->shapeCount = static_cast<int16_t>(count);
  int next = 256;
  for (const Definition& d : defs) {
    DwgShape& s = font->shapes[d.code >= 0 && d.code <= 255 ? d.code : next++];
    std::free(s.bytes);
    s = {d.code, static_cast<int16_t>(d.bytes.size()), nullptr};
    if (d.bytes.empty()) continue;
    s.bytes = static_cast<unsigned char*>(std::malloc(d.bytes.size()));
    if (!s.bytes) return -3;
    std::memcpy(s.bytes, d.bytes.data(), d.bytes.size());
  }
  return 0;
}

// Adds the shape bytes of a compiled definition of `count` bytes: a name up to its zero byte
// (within the count), then the bytes. False when there is no zero byte, or when `needBytes`
// and no byte follows it.
bool AddCompiled(std::vector<Definition>& defs, int16_t code, const unsigned char* p, int count,
                 bool needBytes) {
  const void* zero = std::memchr(p, 0, static_cast<size_t>(count));
  if (!zero) return false;
  int skip = static_cast<int>(static_cast<const unsigned char*>(zero) - p) + 1;
  if (needBytes && skip >= count) return false;
  defs.push_back({code, std::vector<unsigned char>(p + skip, p + count)});
  return true;
}

int ParseCompiled(const unsigned char* b, size_t size, DwgFont* font) {
  if (size < 30) return -1;
  int n = dwg_rd16(b + 28);
  if (n < 2 || n > 300 || 30 + 4 * static_cast<size_t>(n) > size) return -1;
  size_t pos = 30 + 4 * static_cast<size_t>(n);
  std::vector<Definition> defs;
  for (int i = 0; i < n; ++i) {
    int16_t number = dwg_rd16(b + 30 + 4 * i);
    int count = dwg_rd16(b + 32 + 4 * i);
    if (count < 2 || pos + static_cast<size_t>(count) > size) return -1;
    const unsigned char* def = b + pos;
    pos += static_cast<size_t>(count);
    if (i == 0) {
      if (number != 0 || count - 4 < 1 || count - 4 > 511) return -1;
      font->description = BoundedText(def, static_cast<size_t>(count - 4));
      if (!font->description) return -3;
      font->above = def[count - 4];
      font->below = def[count - 3];
      font->modes = def[count - 2];
      continue;
    }
    if (number == 0) continue;
    if (!AddCompiled(defs, MapCompiledNumber(number), def, count, false)) return -1;
  }
  return MakeSlots(defs, font);
}

int ParseUnifont(const unsigned char* b, size_t size, DwgFont* font) {
  if (size < 31) return -1;
  int32_t characters = dwg_rd32(b + 25);
  int length = dwg_rdu16(b + 29);
  if (characters < 1 || characters > 32767 || length <= 6 || length - 6 > 511) return -1;
  size_t pos = 31 + static_cast<size_t>(length);
  if (pos > size) return -1;
  font->description = BoundedText(b + 31, static_cast<size_t>(length - 6));
  if (!font->description) return -3;
  const unsigned char* info = b + 25 + length;
  font->above = info[0];
  font->below = info[1];
  font->modes = info[2];
  font->encoding = info[3];
  font->embedding = info[4];
  std::vector<Definition> defs;
  while (pos < size) {
    if (pos + 4 > size) return -1;
    int16_t code = dwg_rd16(b + pos);
    int count = dwg_rd16(b + pos + 2);
    pos += 4;
    if (count < 1 || pos + static_cast<size_t>(count) > size) return -1;
    if (!AddCompiled(defs, code, b + pos, count, true)) return -1;
    pos += static_cast<size_t>(count);
  }
  return MakeSlots(defs, font);
}

// ---- Shape source ------------------------------------------------------------------------------

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Splits the source into its meaningful lines (comments, parentheses and leading blanks gone,
// empty lines dropped). False when a line is too long.
bool SourceLines(const unsigned char* b, size_t size, std::vector<std::string>& lines) {
  std::string line;
  for (size_t i = 0; i <= size; ++i) {
    char c = i < size ? static_cast<char>(b[i]) : '\n';
    if (c != '\n' && c != '\0') {
      if (c == '\r') continue;
      line.push_back(c);
      if (line.size() >= static_cast<size_t>(kLineLimit)) return false;
      continue;
    }
    size_t semicolon = line.find(';');
    if (semicolon != std::string::npos) line.erase(semicolon);
    std::string kept;
    for (char ch : line)
      if (ch != '(' && ch != ')') kept.push_back(ch);
    size_t start = 0;
    while (start < kept.size() && IsBlank(kept[start])) ++start;
    if (start < kept.size()) lines.push_back(kept.substr(start));
    line.clear();
  }
  return true;
}

// What a definition line opens: its code (a number or a special name; other names give none)
// and its byte count.
struct Opening {
  bool hasCode;
  int16_t code;
  int16_t count;
};

bool ParseOpening(const std::string& line, Opening* out) {
  const char* p = line.c_str() + 1;
  while (IsBlank(*p)) ++p;
  if (!*p) return false;
  out->hasCode = false;
  out->code = 0;
  if (std::isdigit(static_cast<unsigned char>(*p)) || *p == '+' || *p == '-') {
    out->hasCode = true;
    out->code = dwg_shpnumber(&p);
  } else {
    static constexpr struct { const char* name; int16_t code; } kNames[] = {
        {"DEGREE_SIGN", DWG_SHAPE_DEGREE},
        {"PLUS_OR_MINUS_SIGN", DWG_SHAPE_PLUSMINUS},
        {"DIAMETER_SYMBOL", DWG_SHAPE_DIAMETER}};
    for (const auto& n : kNames)
      if (strncasecmp(p, n.name, std::strlen(n.name)) == 0) {
        out->hasCode = true;
        out->code = n.code;
      }
    while (*p && *p != ',') ++p;
    if (*p == ',') ++p;
  }
  out->count = dwg_shpnumber(&p);
  return !out->hasCode || out->count >= 1;
}

// The font header of a source: description line and the numbers line.
bool ParseSourceHeader(const std::vector<std::string>& lines, DwgFont* font, int* status) {
  *status = -1;
  if (lines.size() < 2 || lines[0][0] != '*') return false;
  size_t comma = lines[0].find(',');
  comma = comma == std::string::npos ? comma : lines[0].find(',', comma + 1);
  if (comma == std::string::npos) return false;
  if (std::count(lines[1].begin(), lines[1].end(), ',') < 2) return false;
  font->description = strdup(lines[0].c_str() + comma + 1);
  if (!font->description) {
    *status = -3;
    return false;
  }
  uint8_t values[5] = {};
  const char* p = lines[1].c_str();
  for (int i = 0; i < 5 && *p; ++i) values[i] = static_cast<uint8_t>(dwg_shpnumber(&p));
  font->above = values[0];
  font->below = values[1];
  font->modes = values[2];
  font->encoding = values[3];
  font->embedding = values[4];
  int8_t above = static_cast<int8_t>(values[0]), below = static_cast<int8_t>(values[1]);
  return above >= 1 && below >= 0 && (values[2] == 0 || values[2] == 2);
}

int ParseSource(const unsigned char* b, size_t size, DwgFont* font) {
  std::vector<std::string> lines;
  if (!SourceLines(b, size, lines)) return -1;
  int status = 0;
  if (!ParseSourceHeader(lines, font, &status)) return status;
  std::vector<Definition> defs;
  Definition* open = nullptr;
  size_t wanted = 0;
  for (size_t i = 2; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line[0] == '*') {
      Opening o;
      if (!ParseOpening(line, &o)) return -1;
      open = nullptr;
      if (o.hasCode && o.code != 0) {
        defs.push_back({o.code, {}});
        open = &defs.back();
        wanted = static_cast<size_t>(o.count);
      }
      continue;
    }
    for (const char* p = line.c_str(); open && *p;) {
      open->bytes.push_back(static_cast<unsigned char>(dwg_shpnumber(&p)));
      if (open->bytes.size() == wanted) open = nullptr;
    }
  }
  return MakeSlots(defs, font);
}

}  // namespace

DWG_EXPORT int16_t dwg_shpnumber(const char** position) {
  if (!position || !*position) return 0;
  const char* p = *position;
  while (IsBlank(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  uint32_t v = 0;
  // A 0 that no hexadecimal digit follows is the number zero: "-0" is 0 as in the compiled form.
  if (*p == '0' && std::isxdigit(static_cast<unsigned char>(p[1]))) {
    ++p;
    int digits = 0;
    while (digits < 4 && std::isxdigit(static_cast<unsigned char>(*p))) {
      char c = static_cast<char>(std::toupper(static_cast<unsigned char>(*p++)));
      v = v * 16 + static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'A' + 10);
      ++digits;
    }
    if (negative) v |= digits < 3 ? 0x80u : 0x8000u;
  } else {
    while (std::isdigit(static_cast<unsigned char>(*p))) v = (v * 10 + static_cast<uint32_t>(*p++ - '0')) & 0xFFFFu;
    if (negative) v = 0u - v;
  }
  while (*p && *p != ',') ++p;
  if (*p == ',') ++p;
  while (IsBlank(*p)) ++p;
  *position = p;
  return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFFu));
}

int dwg_parsefont(const unsigned char* bytes, size_t size, DwgFont* font) {
  if (size < 40) return -1;
  if (std::memcmp(bytes, kShapeSignature, 20) == 0 && (bytes[20] == '0' || bytes[20] == '1') &&
      std::memcmp(bytes + 21, "\r\n\x1a", 3) == 0)
    return ParseCompiled(bytes, size, font);
  if (std::memcmp(bytes, kUnifontSignature, 25) == 0) return ParseUnifont(bytes, size, font);
  return ParseSource(bytes, size, font);
}
