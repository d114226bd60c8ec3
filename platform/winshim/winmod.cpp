// Windows module services on this system: module lookup by dlopen without loading, function
// lookup by dlsym, and the file search of SearchPathA over ";"-separated folders.
#include "host/winmod.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "host/hxpath.h"

namespace {

// The shim's state: modules made absent by tests and the default search folders.
struct WinmodState {
  // Names are kept in lower case: SetAbsent lowers them on the way in, and IsAbsent looks them up
  // without converting again.
  std::set<std::string> absent;
  std::string defaultPath;
};
// A function-local static is built on first use, so the state also exists for calls made while
// other static objects are still being constructed.
WinmodState& State() {
  static WinmodState state;
  return state;
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Empty pieces are dropped, so "a;;b;" gives "a" and "b", and an empty list gives no parts.
// Setting start past the last separator is what ends the loop.
std::vector<std::string> Split(const std::string& list) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    if (end > start) parts.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The name must already be in lower case. The environment variable is read again on each call, so
// names listed there stay absent after Reset, which clears only the stored set.
bool IsAbsent(const std::string& name) {
  if (State().absent.count(name)) return true;
  const char* env = std::getenv("WINMOD_ABSENT");
  if (!env) return false;
  for (const std::string& n : Split(env))
    if (Lower(n) == name) return true;
  return false;
}

// The shared object that stands for a Windows module name.
std::string ObjectFor(const std::string& lowerName) {
  if (lowerName == "gfx.dll") return "libcvgfx.so";
  // Cuts four characters without looking at them, so the caller must have checked for the ".dll"
  // ending first; "stats.dll" becomes "libstats.so".
  std::string stem = lowerName.substr(0, lowerName.size() - 4);
  return "lib" + stem + ".so";
}

std::string ProgramFolder() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  // readlink writes no terminating zero, so the string is built from the returned length.
  std::string path(buf, static_cast<size_t>(n));
  size_t cut = path.rfind('/');
  return cut == std::string::npos ? "" : path.substr(0, cut);
}

}  // namespace

namespace winmod {
void SetAbsent(const std::string& name, bool absent) {
  if (absent) State().absent.insert(Lower(name));
  else State().absent.erase(Lower(name));
}
void SetDefaultSearchPath(const std::string& folders) { State().defaultPath = folders; }
void Reset() {
  State().absent.clear();
  State().defaultPath.clear();
}
}  // namespace winmod

extern "C" HMODULE GetModuleHandleA(const char* name) {
  if (!name) return dlopen(nullptr, RTLD_LAZY);
  std::string lower = Lower(name);
  // Tested before the ".exe" case, so the program's own name can be made absent too; only a null
  // name gets past this test.
  if (IsAbsent(lower)) return nullptr;
  if (EndsWith(lower, ".exe")) return dlopen(nullptr, RTLD_LAZY);
  if (!EndsWith(lower, ".dll")) return nullptr;
  void* handle = dlopen(ObjectFor(lower).c_str(), RTLD_LAZY | RTLD_NOLOAD);
  // The process keeps the object loaded; the lookup takes no reference of its own.
  if (handle) dlclose(handle);
  return handle;
}

extern "C" FARPROC GetProcAddress(HMODULE module, const char* name) {
  if (!module || !name) return nullptr;
  void* sym = dlsym(module, name);
  FARPROC fn;
  static_assert(sizeof fn == sizeof sym);
  // The bytes are copied because a direct cast from an object pointer to a function pointer is
  // only conditionally supported in C++; the assertion guards the equal sizes this needs.
  std::memcpy(&fn, &sym, sizeof fn);
  return fn;
}

extern "C" unsigned long SearchPathA(const char* path, const char* name, const char* ext,
                                     unsigned long size, char* out, char** filePart) {
  if (!name || !*name) return 0;
  std::string file = name;
  std::string base = file.substr(file.find_last_of("/\\") == std::string::npos
                                     ? 0
                                     : file.find_last_of("/\\") + 1);
  // The dot is looked for in the last path component only: with ".txt", "v1.2/readme" becomes
  // "v1.2/readme.txt", while "readme.md" stays as it is.
  if (ext && *ext && base.find('.') == std::string::npos) file += ext;
  std::vector<std::string> folders;
  bool absolute = file[0] == '/' || file[0] == '\\' || (file.size() > 1 && file[1] == ':');
  if (absolute) {
    // One empty folder makes the loop below run once with the name unchanged.
    folders.push_back("");
  } else if (path) {
    // A path that is given but empty yields no folders, so the search finds nothing; only a null
    // path selects the default folders.
    folders = Split(path);
  } else {
    folders.push_back(ProgramFolder());
    folders.push_back(".");
    for (const std::string& f : Split(State().defaultPath)) folders.push_back(f);
  }
  for (const std::string& folder : folders) {
    std::string candidate = folder.empty() ? file : folder + "/" + file;
    if (!hxpath::Exists(candidate) || hxpath::IsDirectory(candidate)) continue;
    std::string found = hxpath::FullPath(candidate);
    // With no buffer or too small a one, the result is the size needed including the terminating
    // zero, and nothing is written. On success the result leaves the zero out, so a result below
    // size means the copy was made.
    if (!out || found.size() + 1 > size) return static_cast<unsigned long>(found.size() + 1);
    std::memcpy(out, found.c_str(), found.size() + 1);
    if (filePart) *filePart = out + found.rfind('/') + 1;
    return static_cast<unsigned long>(found.size());
  }
  return 0;
}
