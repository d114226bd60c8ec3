// A save that never leaves a half-written file in place of a whole one.
//
// The new contents go to a temporary file beside the target (the target's name with ".~tmp"
// added); only when every write, the flush to disk and the close succeeded is it renamed over
// the target. On any failure, or when the save is dropped without Commit, the temporary file
// is removed and the target stays as it was. A temporary file left by a killed save has the
// same name, so the next save of the same file removes or replaces it. A target that exists
// and is not a regular file (a device, a pipe) is written directly: it is never replaced.
//
//   hxpath::SafeSave save(path);
//   std::FILE* f = save.Open(false);
//   ... fwrite(..., f) ...
//   if (!save.Close() || !save.Commit()) report "not written";
#pragma once
#include <cstdio>
#include <string>

namespace hxpath {

class SafeSave {
public:
    // The save of `target` (through the path resolver: an existing file under another case
    // is the one replaced).
    explicit SafeSave(const std::string& target);
    ~SafeSave();
    SafeSave(const SafeSave&) = delete;
    SafeSave& operator=(const SafeSave&) = delete;

    const std::string& Target() const { return target_; }
    // The temporary file, for writers that open files by name themselves.
    const std::string& Temporary() const { return temporary_; }

    // Opens the temporary file for writing (binary); with `keep`, the target's present
    // contents are copied into it first, for appending. Null when that fails.
    std::FILE* Open(bool keep);
    // Flushes, syncs and closes the file that Open gave; false when any write of it failed.
    bool Close();
    // Puts the closed temporary file in the target's place; false, with the target
    // untouched, when the file was not whole or the rename fails.
    bool Commit();

private:
    std::string target_, temporary_;
    std::FILE* file_ = nullptr;
    bool direct_ = false, failed_ = false, committed_ = false;
};

}  // namespace hxpath
