// Path resolver: see include/host/hxpath.h.
#include "host/hxpath.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

namespace hxpath {
namespace {

// A function-local static is built on first use, so the root is ready even when another static's
// constructor resolves a path. Empty means that no root is set.
std::string& DriveRoot() {
    static std::string root;
    return root;
}

// Follows symbolic links, so a dangling link counts as absent here although FindEntry accepts it
// by name.
bool StatOk(const std::string& p, struct stat* st) { return ::stat(p.c_str(), st) == 0; }

// Splits a translated path into its components; empty components and "." are dropped.
std::vector<std::string> Components(const std::string& p) {
    // ".." is kept as a component: "a//./b/../c" gives a, b, "..", c.
    std::vector<std::string> parts;
    std::string cur;
    for (char c : p) {
        if (c == '/') {
            if (!cur.empty() && cur != ".") parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty() && cur != ".") parts.push_back(cur);
    return parts;
}

// Finds an entry of a folder named like `name`: the exact name first, else the first entry
// (in sorted order, so the choice does not depend on the file system) equal without case.
bool FindEntry(const std::string& folder, const std::string& name, std::string* found) {
    struct stat st;
    std::string exact = folder.empty() ? name : folder + "/" + name;
    if (folder.empty() && name.empty()) return false;
    // lstat also accepts a link whose target is missing. An exact hit saves reading the folder.
    if (::lstat(exact.c_str(), &st) == 0) {
        *found = name;
        return true;
    }
    if (name == "..") return false;
    DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return false;
    std::vector<std::string> matches;
    while (dirent* e = ::readdir(d)) {
        if (::strcasecmp(e->d_name, name.c_str()) == 0) matches.emplace_back(e->d_name);
    }
    ::closedir(d);
    if (matches.empty()) return false;
    // Byte order puts capitals first: asked for "readme" with both "README" and "Readme" present,
    // the result is "README".
    std::sort(matches.begin(), matches.end());
    *found = matches.front();
    return true;
}

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder == "/") return "/" + name;
    return folder + "/" + name;
}

// Resolves the components [0, count) of a translated path.
std::string ResolveParts(const std::string& translated, size_t keepLast) {
    // A nonzero keepLast leaves the last component as the caller spelled it, whatever the folder
    // holds.
    bool absolute = !translated.empty() && translated[0] == '/';
    std::vector<std::string> parts = Components(translated);
    std::string cur = absolute ? "/" : "";
    bool lost = false;
    for (size_t i = 0; i < parts.size(); ++i) {
        bool last = i + 1 == parts.size();
        std::string found;
        // Once one component is missing there is no folder left to search, so the rest is appended
        // as given. If "/data" exists without "new", "/DATA/new/Part.dxf" becomes
        // "/data/new/Part.dxf".
        if (lost || (last && keepLast) || !FindEntry(cur == "/" ? "/" : cur, parts[i], &found)) {
            found = parts[i];
            lost = true;
        }
        cur = Join(cur, found);
    }
    // Reached for a relative path without components, such as "" or ".", which stands for the
    // current folder.
    if (cur.empty()) cur = absolute ? "/" : ".";
    return cur;
}

}  // namespace

// With the drive root "/srv/c", "C:\Work\a.dxf" becomes "/srv/c/Work/a.dxf"; without one it
// becomes the relative "Work/a.dxf". The letter itself is dropped, so all drives share one root.
std::string Translate(const std::string& path) {
    std::string p = path;
    for (char& c : p)
        if (c == '\\') c = '/';
    if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
        // A drive stands for the drive root (by default the current folder).
        p = p.substr(2);
        while (!p.empty() && p[0] == '/') p.erase(0, 1);
        if (!DriveRoot().empty()) p = Join(DriveRoot(), p);
    }
    return p;
}

void SetDriveRoot(const std::string& folder) { DriveRoot() = folder; }

// Returns a path even when nothing exists there, so callers must test or open it themselves.
std::string Resolve(const std::string& path) { return ResolveParts(Translate(path), 0); }

std::string ResolveForCreate(const std::string& path) { return ResolveParts(Translate(path), 1); }

std::FILE* Open(const std::string& path, const char* mode) {
    // "r+" isn't a creating mode, so it resolves the last name without regard to case.
    bool create = std::strchr(mode, 'w') || std::strchr(mode, 'a');
    std::string p = create ? ResolveForCreate(path) : Resolve(path);
    struct stat st;
    // Writing "PLAN.DXF" beside an existing "plan.dxf" opens the latter. The regular-file test
    // keeps a folder of that name from being taken.
    if (create && !StatOk(p, &st)) {
        // An existing file under another case is reused rather than doubled.
        std::string existing = Resolve(path);
        if (StatOk(existing, &st) && S_ISREG(st.st_mode)) p = existing;
    }
    return std::fopen(p.c_str(), mode);
}

bool Exists(const std::string& path) {
    struct stat st;
    return StatOk(Resolve(path), &st);
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return StatOk(Resolve(path), &st) && S_ISDIR(st.st_mode);
}

// Ignores case when no exact name exists, so "A.TXT" can delete "a.txt".
int Remove(const std::string& path) { return std::remove(Resolve(path).c_str()); }

int Rename(const std::string& from, const std::string& to) {
    // The target keeps its new spelling. Resolving it fully would turn a change from "a.txt" to
    // "A.txt" into a rename onto itself.
    return std::rename(Resolve(from).c_str(), ResolveForCreate(to).c_str());
}

std::string FullPath(const std::string& path) {
    std::string r = Resolve(path);
    if (!r.empty() && r[0] == '/') return r;
    char cwd[PATH_MAX];
    // If the current folder can't be read, the result stays relative.
    if (!::getcwd(cwd, sizeof cwd)) return r;
    if (r == ".") return cwd;
    return Join(cwd, r);
}

void SplitPath(const std::string& path, std::string* folder, std::string* file) {
    // Both separators count, as the path isn't translated first. The folder keeps its trailing
    // separator, so folder plus file gives the input back.
    size_t at = path.find_last_of("/\\");
    std::string f = at == std::string::npos ? "" : path.substr(0, at + 1);
    std::string n = at == std::string::npos ? path : path.substr(at + 1);
    if (folder) *folder = f;
    if (file) *file = n;
}

}  // namespace hxpath
