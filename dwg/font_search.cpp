// Shape fonts: the font search and the font chain of a drawing.
//
// A font name is tried as given, then searched along the system's search path and the host's
// SRCHPATH, falling back from a compiled file to its source and finally to the library's
// default font "CVAD.FNT". Names come from drawings, so a name is only ever read as a regular
// file of bounded size: never a device, a FIFO or a folder.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "corvane.h"
#include "dwgint.h"
#include "font.h"
#include "host/hxpath.h"
#include "host/winmod.h"

namespace {

constexpr size_t kPathLimit = 512;
constexpr long kMaxFontFile = 16L * 1024 * 1024;
constexpr char kDefaultFont[] = "CVAD.FNT";

// Position of the file part: after the last backslash (or slash).
size_t FilePartStart(const std::string& path) {
  size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? 0 : cut + 1;
}

// Base name of a font file name: the file part without its extension.
std::string BaseName(const char* name) {
  std::string file(name);
  file.erase(0, FilePartStart(file));
  size_t dot = file.rfind('.');
  if (dot != std::string::npos) file.erase(dot);
  return file;
}

// Reads a whole regular file of bounded size. False when it is no such file or unreadable.
bool ReadRegularFile(const std::string& path, std::vector<unsigned char>& bytes) {
  struct stat st;
  if (stat(hxpath::Resolve(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      st.st_size > kMaxFontFile)
    return false;
  std::FILE* f = hxpath::Open(path, "rb");
  if (!f) return false;
  bool ok = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxFontFile;
  if (ok) {
    bytes.resize(static_cast<size_t>(st.st_size));
    ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
  }
  std::fclose(f);
  return ok;
}

// One attempt: reads the file at `path` as a font named `name`. Returns 0 (font made), -1 (no
// font there) or -3.
int Attempt(const std::string& path, const std::string& name, DwgFont** font) {
  std::vector<unsigned char> bytes;
  if (!ReadRegularFile(path, bytes)) return -1;
  DwgFont* f = static_cast<DwgFont*>(std::calloc(1, sizeof(DwgFont)));
  if (!f || !(f->name = strdup(name.c_str()))) {
    std::free(f);
    return -3;
  }
  int r = dwg_parsefont(bytes.data(), bytes.size(), f);
  if (r != 0) {
    dwg_freefonts(f);
    return r;
  }
  *font = f;
  return 0;
}

// The next name of the fallback order: SHX -> SHP -> default font; other or no extension ->
// SHX.
void NextName(std::string& file) {
  size_t dot = file.rfind('.');
  std::string ext = dot == std::string::npos ? "" : file.substr(dot + 1);
  if (dwg_stricmp(ext.c_str(), "SHX") == 0) file.replace(dot + 1, std::string::npos, "SHP");
  else if (dwg_stricmp(ext.c_str(), "SHP") == 0) file = kDefaultFont;
  else file = (dot == std::string::npos ? file : file.substr(0, dot)) + ".SHX";
}

// Keeps the font in the drawing's chain (replacing one of the same name) and links the STYLE
// records whose font file names it.
void KeepFont(DwgDrawing* drawing, DwgFont* font) {
  DwgFont** p = &drawing->fonts;
  while (*p && dwg_stricmp((*p)->name, font->name) != 0) p = &(*p)->next;
  if (*p) {
    DwgFont* old = *p;
    font->next = old->next;
    old->next = nullptr;
    DwgTable* styles = dwg_table(drawing, DWG_TBL_STYLE);
    for (int i = 0; styles && i < styles->count; ++i) {
      auto* rec = static_cast<DwgStyleRec*>(styles->records) + i;
      if (rec->font == old) rec->font = nullptr;
    }
    dwg_freefonts(old);
  }
  *p = font;
  DwgTable* styles = dwg_table(drawing, DWG_TBL_STYLE);
  for (int i = 0; styles && i < styles->count; ++i) {
    auto* rec = static_cast<DwgStyleRec*>(styles->records) + i;
    if (!rec->fontFile) continue;
    std::string base = BaseName(rec->fontFile);
    if (!base.empty() && dwg_stricmp(base.c_str(), font->name) == 0) rec->font = font;
  }
}

// Searches `path` (";"-separated folders, or null for the system's path) for `name`.
bool SearchAlong(const char* folders, const char* name, char* out) {
  unsigned long n = SearchPathA(folders, name, nullptr, kPathLimit, out, nullptr);
  return n > 0 && n < kPathLimit;
}

}  // namespace

DWG_EXPORT int dwg_findfile(const char* name, char* path) {
  if (!name || !*name || !path) return DWG_FAIL;
  if (hxpath::Exists(name)) {
    dwg_strncpyz(path, name, kPathLimit - 1);
    return DWG_OK;
  }
  if (SearchAlong(nullptr, name, path)) return DWG_OK;
  HMODULE host = GetModuleHandleA(DWG_HOST_MODULE);
  auto getvar = host ? reinterpret_cast<CvxGetvarFn>(GetProcAddress(host, "cvx_getvar")) : nullptr;
  if (!getvar) return DWG_FAIL;
  DwgResbuf rb = {};
  getvar("SRCHPATH", &rb);
  if (rb.code != DWG_RTSTR || !rb.value.text) return DWG_FAIL;
  bool found = SearchAlong(rb.value.text, name, path);
  std::free(rb.value.text);
  return found ? DWG_OK : DWG_FAIL;
}

DWG_EXPORT int16_t dwg_readfont(const char* name, char* foundPath, int discard,
                                DwgDrawing* drawing) {
  if (foundPath) foundPath[0] = '\0';
  if (!name) return -1;
  while (*name == ' ') ++name;
  std::string path(name, strnlen(name, kPathLimit));
  // Leading and trailing blanks only: folder names may hold blanks.
  size_t last = path.find_last_not_of(' ');
  path.erase(last == std::string::npos ? 0 : last + 1);
  size_t fileStart = FilePartStart(path);
  std::string file = path.substr(fileStart);
  if (path.empty() || file.empty()) return -1;
  std::string fontName = BaseName(path.c_str());
  DwgFont* font = nullptr;
  std::string readPath = path;
  int r = Attempt(path, fontName, &font);
  // A bare name is searched too (romans.shx: as given, then along the paths as romans.shx,
  // romans.shp, the default font); after a found file that is no font the next search is
  // skipped.
  bool skip = false;
  while (r == -1) {
    char found[kPathLimit + 1] = "";
    if (!skip && dwg_findfile(file.c_str(), found) == DWG_OK) {
      readPath = found;
      r = Attempt(readPath, fontName, &font);
      skip = r != 0;
      if (r != -1) break;
    } else {
      skip = false;
    }
    if (dwg_stricmp(file.c_str(), kDefaultFont) == 0) return -2;
    NextName(file);
  }
  if (r == -3) return -3;
  if (foundPath) dwg_strncpyz(foundPath, readPath.c_str(), static_cast<int>(kPathLimit));
  if (discard == 0 && drawing && drawing->tables) KeepFont(drawing, font);
  else dwg_freefonts(font);
  return 0;
}
