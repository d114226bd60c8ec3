// The project's one path resolver.
//
// The libraries were written for a system with "\" separators, drive letters and names that
// compare without regard to case; their callers also upper-case whole paths. On this system
// every file open, existence test, remove, rename and full-path expansion goes through here:
// "\" is read as "/", a drive prefix ("C:") is dropped, and each component is matched exactly
// or else without regard to case. For a file to be created, the folder is resolved and the
// last component is kept as given.
#pragma once
#include <cstdio>
#include <string>

namespace hxpath {

// Resolves a path for reading or testing. Returns the path as found on disk, or, when some
// component does not exist, the translated path with the unresolved part kept as given.
std::string Resolve(const std::string& path);

// Resolves the folder of a path and keeps its last component as given (for files to create).
std::string ResolveForCreate(const std::string& path);

// Folder that a drive prefix ("C:") stands for; empty (the default) means the current folder.
void SetDriveRoot(const std::string& folder);

// The path in this system's form: separators translated, drive prefix dropped; nothing looked up.
std::string Translate(const std::string& path);

// Opens a file: modes holding 'w' or 'a' resolve for creation, others for reading.
std::FILE* Open(const std::string& path, const char* mode);
bool Exists(const std::string& path);
bool IsDirectory(const std::string& path);
int Remove(const std::string& path);
int Rename(const std::string& from, const std::string& to);

// Absolute, resolved form of a path (relative paths against the current folder).
std::string FullPath(const std::string& path);

// Splits at the last separator ("/" or "\"): folder with its final separator, and file part.
void SplitPath(const std::string& path, std::string* folder, std::string* file);

}  // namespace hxpath
