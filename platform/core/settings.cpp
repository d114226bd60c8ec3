// Host settings ("@env" values over the process environment) and the host's file search: the
// name as given, then, for a bare name, the folders of the SUPPORT setting, the drawing's
// folder (DWGPREFIX), the host program's folder and the library folders given to the host.
#include <strings.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <map>

#include "core_host.h"
#include "host/hxpath.h"

namespace hxcore {
namespace {

struct SettingState {
    std::map<std::string, std::string> values;
    std::vector<std::string> libraryFolders;
};

SettingState& State() {
    static SettingState state;
    return state;
}

struct Registrar {
    Registrar() {
        OnReset([] { State().values.clear(); });  // library folders belong to the program
    }
} registrar;

std::string ProgramFolder() {
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return "";
    std::string folder;
    hxpath::SplitPath(std::string(buffer, static_cast<size_t>(n)), &folder, nullptr);
    return folder;
}

bool IsFile(const std::string& path) { return hxpath::Exists(path) && !hxpath::IsDirectory(path); }

// The folders of a bare name's search, in order.
std::vector<std::string> SearchFolders() {
    std::vector<std::string> folders;
    std::string support = Setting("SUPPORT");
    size_t start = 0;
    while (start <= support.size()) {
        size_t end = support.find(';', start);
        if (end == std::string::npos) end = support.size();
        if (end > start) folders.push_back(support.substr(start, end - start));
        start = end + 1;
    }
    hst_resbuf prefix{};
    if (GetVariable("DWGPREFIX", prefix) == RTNORM && prefix.resval.rstring) {
        folders.emplace_back(prefix.resval.rstring);
        hst_strfree(prefix.resval.rstring);
    }
    folders.push_back(ProgramFolder());
    for (const std::string& f : State().libraryFolders) folders.push_back(f);
    return folders;
}

// "X.dll" is also looked for as "libX.so".
std::vector<std::string> Spellings(const std::string& file) {
    std::vector<std::string> names{file};
    if (file.size() > 4 && strcasecmp(file.c_str() + file.size() - 4, ".dll") == 0)
        names.push_back("lib" + file.substr(0, file.size() - 4) + ".so");
    return names;
}

}  // namespace

std::string Setting(const std::string& name) {
    auto it = State().values.find(name);
    if (it != State().values.end()) return it->second;
    const char* env = std::getenv(name.c_str());
    return env ? env : "";
}

void SetSetting(const std::string& name, const std::string& value) { State().values[name] = value; }

void AddLibraryFolder(const std::string& folder) { State().libraryFolders.push_back(folder); }

bool FindFile(const std::string& name, std::string& fullPath) {
    if (name.empty()) return false;
    std::string folder, file;
    hxpath::SplitPath(name, &folder, &file);
    for (const std::string& spelling : Spellings(file)) {
        std::string given = folder + spelling;
        if (IsFile(given)) {
            fullPath = hxpath::FullPath(given);
            return true;
        }
    }
    if (!folder.empty()) return false;
    for (const std::string& dir : SearchFolders()) {
        for (const std::string& spelling : Spellings(file)) {
            std::string candidate = dir.empty() || dir.back() == '/' || dir.back() == '\\' ? dir + spelling
                                                                                          : dir + "/" + spelling;
            if (IsFile(candidate)) {
                fullPath = hxpath::FullPath(candidate);
                return true;
            }
        }
    }
    return false;
}

}  // namespace hxcore
