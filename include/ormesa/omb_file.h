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
#include <string>
#include <vector>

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

// The header of a surface file: its version word, byte order and directory of record offsets.
struct OmbHeader {
    uint32_t version = 0;
    bool swapped = false;
    std::vector<uint32_t> directory;
};
enum class OmbHeaderStatus { Read, UnknownVersion, Damaged };
// Reads the header of an open surface file (from its start). UnknownVersion is not reported
// (each caller tells it its own way); Damaged (no header, a directory beyond the end of the
// file) is reported.
OmbHeaderStatus ReadOmbHeader(std::FILE* file, OmbHeader& header);
// The name stored for the record at `recordOffset` as it stands in the file (at most 40
// bytes; "." when the record has none). False when it lies outside the file (reported).
bool ReadOmbStoredName(std::FILE* file, const OmbHeader& header, uint32_t recordOffset,
                       std::string& name);
// Reads every record of the directory and, when none was damaged, stores them in the list
// (PointCount set to PCount; a known name replaced in place, "." the working surface, a new
// name inserted with the byte-by-byte comparison when `byteOrder`, else case-insensitive).
// A rename prompt cancelled or a name refused ends the reading; the records read before are
// stored. `noMemory` reports a record that cannot be allocated. Returns the records stored
// (`named`, when given, receives those with a name), or -1 after a damaged record (reported;
// nothing stored).
int StoreOmbRecords(std::FILE* file, const OmbHeader& header, int promptRename, bool byteOrder,
                    void (*noMemory)(), int* named);

// Loads every surface of an open surface file (positioned anywhere) into the list, new names
// inserted with the byte-by-byte comparison, and prints how many named surfaces it loaded
// from `path`. A file of unknown version is shown in an alert box and nothing is loaded.
void LoadOmbSurfaces(std::FILE* file, const char* path, int promptRename);
