// The binary surface file (extension "omb"): any number of surface records with everything
// they own, so that a surface comes back exactly as it was saved.
//
// Layout (little-endian as written; offsets are u32 byte counts from the file start, 0 for
// absent): the version word 0x0A000B05, N, a directory of N record offsets, then the records.
// Each record is a 220-byte image whose pointer fields hold the offsets of its data (name,
// description, layer, the arrays, the sub-records), followed by that data. Files of the other
// byte order and the two older images (0x0A000B14, 196 bytes; 0x0A000B04, 172 bytes) are read.
//
// Saving writes a temporary file in the target's folder, checks every write and the close,
// then renames it over the target; the modified bit and the write marks are cleared only
// after that succeeded. Reading checks every count, offset and index against the file and
// the arrays before anything is allocated; a damaged file is reported and leaves the
// surfaces in memory as they were.
#pragma once
#include <cstdint>
#include <cstdio>

struct SurfaceRecord;

constexpr uint32_t kOmbVersion = 0x0A000B05u;
constexpr uint32_t kOmbVersion14 = 0x0A000B14u;
constexpr uint32_t kOmbVersion04 = 0x0A000B04u;

// Writes the surface `name` ("." the working surface), or with "*" every record from the
// working surface on (with `markedOnly`, those carrying a write mark), to `path` (null: asked
// for). Returns 0 when written, -1 otherwise (reported; an existing file stays as it was).
int SaveOmbFile(const char* name, const char* path, int markedOnly);
// The same in the chosen byte order (big-endian writes the other machines' form).
int SaveOmbFileInOrder(const char* name, const char* path, int markedOnly, bool bigEndian);

// Reads every surface of the file at `path` into the surface list (a surface whose name is
// in the list replaces it in place; "." the working surface). With `promptRename` each name
// is offered for renaming ("*" skips the record). Returns the number of records placed, or
// -1 when the file could not be read (reported; nothing changed).
int ReadOmbFile(const char* path, int promptRename);

// Reads the record at `recordOffset` of an open surface file into `target` (zero-filled by
// the caller) for the file's `version` and byte order. Returns 1 read, -1 skip this record
// (the user answered "*"), 0 stop reading (reported; the target holds nothing).
int ReadSurfaceRecord(std::FILE* file, SurfaceRecord* target, uint32_t version, bool swapped,
                      uint32_t recordOffset, int promptRename);
