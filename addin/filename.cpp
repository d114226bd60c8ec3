// The file-name prompt: the host's file dialog with dialogs on, the command line otherwise.
//
// Names from the host or the user are copied into the caller's buffer only when they fit;
// a name that does not fit is refused with a message rather than cut.
#include "ormesa/filename.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "host/hst.h"
#include "host/hxpath.h"
#include "ormesa/dialogs.h"
#include "ormesa/messages.h"

namespace {

enum : int { MsgFilePrompt = 247, MsgNoFileName = 404, MsgFilePromptEmpty = 407,
             MsgNameTooLong = 1700 };
constexpr int HostNameSize = 256;

// Copies `text` into `buffer` when it fits; otherwise prints why and returns false.
bool CopyIfFits(char* buffer, size_t size, const std::string& text) {
    if (text.size() >= size) {
        PrintMsg(MsgNameTooLong, static_cast<int>(size - 1));
        return false;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

// How a failure to make the dialog's result is reported: the text for a missing node, the
// text for a missing string, and the host function that shows them.
struct NoMemoryReport {
    const char* noNode;
    const char* noText;
    void (*show)(const char* text);
};

void ShowFail(const char* text) { hst_fail(text); }
void ShowPrinted(const char* text) { hst_printf("%s", text); }

constexpr NoMemoryReport GetFileNameReport = {
    "Error: unable to create resbuf in GetFileName!",
    "Error: unable to malloc memory in GetFileName!", ShowFail};
constexpr NoMemoryReport FileBoxReport = {
    "\nError: unable to allocate memory in host_file_box",
    "\nError: unable to allocate memory in host_file_box", ShowPrinted};

// Runs the host's file dialog into a host string of HostNameSize bytes. Returns the status
// of the dialog (RTERROR after the report when no result could be made); `chosen` gets the
// path when the result is a text.
int RunFileDialog(const char* title, const char* dflt, const char* ext, int flags,
                  std::string& chosen, bool& isText, const NoMemoryReport& report) {
    hst_resbuf* result = hst_newrb(RTSTR);
    if (!result) {
        report.show(report.noNode);
        return RTERROR;
    }
    int st = RTERROR;
    result->resval.rstring = hst_strmalloc(HostNameSize);
    if (!result->resval.rstring) {
        report.show(report.noText);
    } else {
        char* own = result->resval.rstring;
        own[0] = '\0';
        st = hst_getfiled(title, dflt && *dflt ? dflt : nullptr, ext, flags, result);
        isText = result->restype == RTSTR && result->resval.rstring;
        if (isText) chosen = result->resval.rstring;
        // A host that puts a string of its own into the result leaves ours to us.
        if (!isText || result->resval.rstring != own) hst_strfree(own);
        if (!isText) result->resval.rstring = nullptr;
    }
    hst_relrb(result);
    return st;
}

// True when the file part of a name (after its last "/" or "\") holds a ".": a "." in a
// folder name is no extension.
bool HasExtension(const char* name) {
    const char* filePart = name;
    for (const char* c = name; *c; ++c)
        if (*c == '/' || *c == '\\') filePart = c + 1;
    return std::strchr(filePart, '.') != nullptr;
}

int AskOnCommandLine(char* name, const char* ext) {
    const std::string prompt = name[0] ? FormatMsg(MsgFilePrompt, name) : FormatMsg(MsgFilePromptEmpty);
    char reply[FileNameSize] = "";
    if (hst_getstring(0, prompt.c_str(), reply) != RTNORM) return -1;
    reply[FileNameSize - 1] = '\0';
    std::string chosen = reply[0] ? reply : name;
    if (chosen.empty()) {
        PrintMsg(MsgNoFileName);
        return -1;
    }
    if (ext && !HasExtension(chosen.c_str())) chosen += std::string(".") + ext;
    return CopyIfFits(name, FileNameSize, chosen) ? 0 : -1;
}

}  // namespace

int GetFileName(char* name, const char* ext, const char* title, int flags) {
    if (!DialogsOn) return AskOnCommandLine(name, ext);
    std::string chosen;
    bool isText = false;
    const int st = RunFileDialog(title, name, ext, flags, chosen, isText, GetFileNameReport);
    if (st != RTNORM || !isText) return -1;
    return CopyIfFits(name, FileNameSize, chosen) ? 0 : -1;
}

int host_file_box(const char* title, const char* defaultName, const char* ext, int flags,
                  char* buffer, size_t size) {
    std::string chosen;
    bool isText = false;
    const int st = RunFileDialog(title, defaultName, ext, flags, chosen, isText, FileBoxReport);
    if (st != RTNORM) return 1;
    if (!isText) return 0;
    return CopyIfFits(buffer, size, chosen) ? 0 : 1;
}

std::string WithExtension(const std::string& path, const char* ext) {
    std::string folder, file;
    hxpath::SplitPath(path, &folder, &file);
    const size_t dot = file.rfind('.');
    if (dot != std::string::npos) file.erase(dot);
    return folder + file + ext;
}

std::FILE* OpenWithDefaultExtension(const char* base, const char* ext, const char* mode, char* name,
                                    size_t size) {
    std::snprintf(name, size, "%s%s", base, HasExtension(base) ? "" : ext);
    std::FILE* file = hxpath::Open(name, mode);
    const size_t length = std::strlen(name);
    if (!file && length > 3) {
        name[length - 3] = '\0';
        file = hxpath::Open(name, mode);
    }
    return file;
}

bool HostText(const char* var, char* out, size_t size) {
    hst_resbuf value{};
    if (hst_getvar(var, &value) != RTNORM || value.restype != RTSTR || !value.resval.rstring) return false;
    std::snprintf(out, size, "%s", value.resval.rstring);
    hst_strfree(value.resval.rstring);
    return true;
}
