// The temporary-then-rename save: see include/host/safe_save.h.
#include "host/safe_save.h"

#include <sys/stat.h>
#include <unistd.h>

#include "host/hxpath.h"

namespace hxpath {
namespace {

// Appended to the full target path, so the temporary lies in the target's folder and the final
// rename stays within one file system.
constexpr const char* TemporarySuffix = ".~tmp";

// Copies the whole of `from` onto `to`; false on a read or write error.
bool CopyInto(std::FILE* from, std::FILE* to) {
    char buffer[1 << 16];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, from)) > 0)
        if (std::fwrite(buffer, 1, n, to) != n) return false;
    // fread returns 0 both at the end and on an error; only ferror tells them apart.
    return !std::ferror(from);
}

}  // namespace

SafeSave::SafeSave(const std::string& target)
    : target_(Exists(target) ? Resolve(target) : ResolveForCreate(target)) {
    struct stat st;
    // An existing target that isn't a regular file, such as a device, is written in place, since a
    // rename would replace it.
    direct_ = ::stat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    temporary_ = direct_ ? target_ : target_ + TemporarySuffix;
    if (!direct_) Remove(temporary_);
}

SafeSave::~SafeSave() {
    if (file_) std::fclose(file_);
    if (!committed_ && !direct_) Remove(temporary_);
}

std::FILE* SafeSave::Open(bool keep) {
    file_ = std::fopen(temporary_.c_str(), direct_ && keep ? "ab" : "wb");
    if (!file_ || !keep || direct_) return file_;
    // With keep, the old content is copied first so that new output lands behind it.
    std::FILE* old = std::fopen(target_.c_str(), "rb");
    if (old) {
        failed_ = !CopyInto(old, file_);
        std::fclose(old);
    }
    if (!failed_) return file_;
    std::fclose(file_);
    file_ = nullptr;
    return nullptr;
}

bool SafeSave::Close() {
    if (!file_) return false;
    // Data must reach the disk before Commit renames, or a crash could leave an incomplete file
    // under the target's name.
    bool ok = !failed_ && std::fflush(file_) == 0 && !std::ferror(file_) &&
              (direct_ || ::fsync(::fileno(file_)) == 0);
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    failed_ = !ok;
    return ok;
}

bool SafeSave::Commit() {
    // Requires a successful Close first, and works once.
    if (failed_ || file_ || committed_) return false;
    committed_ = direct_ || std::rename(temporary_.c_str(), target_.c_str()) == 0;
    return committed_;
}

}  // namespace hxpath
