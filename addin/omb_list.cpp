// Listing and loading the surfaces of a binary surface file: the LISP functions OMI_LSTOMB
// (the names a file holds) and OMI_LOADOMB (one named surface into the list), and
// LoadOmbSurfaces, which loads every surface of a file that the point-file converter wrote or
// found. The header, the stored names, the record reader and the storing of the records read
// are those of the whole-file reader.
//
// A path that cannot be opened is tried once more with ".omb" in place of its extension (the
// last "." of its file part and what follows; a "." in a folder name is no extension).
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/hst.h"
#include "host/hxpath.h"
#include "ormesa/args.h"
#include "ormesa/dialogs.h"
#include "ormesa/export.h"
#include "ormesa/filename.h"
#include "ormesa/lisp_list.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/omb_file.h"
#include "ormesa/surface.h"

namespace {

enum : int {
    MsgLoaded = 319,  // "%ld" named surfaces, "%s" the path
    MsgBadVersion = 338,
    MsgCannotOpen = 405,
    MsgNotSurfaceFile = 907,
};

constexpr size_t NameSize = 33;  // requested names of at most 32 characters


// Reads the path argument (at most FileNameSize - 1 characters: a longer one is refused
// rather than cut to the name of another file) and opens it, or its ".omb" form; null after
// message 405 (or the argument reader's message).
std::FILE* OpenArgumentFile(const hst_resbuf* node) {
    char path[FileNameSize] = "";
    if (ArgString(node, path, sizeof path) != 0) return nullptr;
    const bool cut = node->resval.rstring && std::strlen(node->resval.rstring) >= sizeof path;
    std::FILE* file = cut ? nullptr : hxpath::Open(path, "rb");
    if (!file && !cut) file = hxpath::Open(WithExtension(path, ".omb"), "rb");
    if (!file) PrintMsg(MsgCannotOpen);
    return file;
}

// The header of the file; false after message 338 or the damage report.
bool ReadHeader(std::FILE* file, OmbHeader& header) {
    const OmbHeaderStatus status = ReadOmbHeader(file, header);
    if (status == OmbHeaderStatus::UnknownVersion) PrintMsg(MsgBadVersion);
    return status == OmbHeaderStatus::Read;
}

// The stored names of the file in directory order; false after an error (reported).
bool ReadStoredNames(const hst_resbuf* args, std::vector<std::string>& names) {
    std::FILE* file = OpenArgumentFile(args);
    if (!file) return false;
    OmbHeader header;
    bool ok = ReadHeader(file, header);
    for (size_t k = 0; ok && k < header.directory.size(); ++k) {
        names.emplace_back();
        ok = ReadOmbStoredName(file, header, header.directory[k], names.back());
    }
    std::fclose(file);
    return ok;
}

// Loads the first record of the file whose stored name equals `name` without regard to case.
void LoadNamedRecord(std::FILE* file, const char* name) {
    OmbHeader header;
    if (!ReadHeader(file, header)) return;
    std::string stored;
    for (uint32_t at : header.directory) {
        if (!ReadOmbStoredName(file, header, at, stored)) return;
        if (strcasecmp(stored.c_str(), name) != 0) continue;
        SurfaceRecord* r = NewSurfaceRecord();
        if (!r) {
            ReportNoMemory();
            return;
        }
        if (ReadSurfaceRecord(file, r, header.version, header.swapped, at, 0) != 1) {
            std::free(r);
            return;
        }
        r->Next = nullptr;
        StoreSurface(r, true);
        return;
    }
}

}  // namespace

// (OMI_LSTOMB path) -> the stored names of the file's surfaces, "." for a record without one;
// nothing for a file without surfaces; nil after an error.
OM_EXPORT int ListOMBfile(void) {
    hst_retnil();
    std::vector<std::string> names;
    if (!ReadStoredNames(hst_getargs(), names)) return RTNORM;
    if (names.empty()) {
        hst_retvoid();
        return RTNORM;
    }
    std::vector<hst_resbuf> nodes;
    for (const std::string& name : names) nodes.push_back(TextNode(name.c_str()));
    ReturnLispList(nodes);
    return RTNORM;
}

// (OMI_LOADOMB path name) -> nil; the surface of that name (any case; "." the record without
// a name) is loaded from the file into the list, replacing a surface of its name in place.
OM_EXPORT int LoadOMBsurf(void) {
    hst_retnil();
    const hst_resbuf* args = hst_getargs();
    char name[NameSize] = "";
    if (!args || ArgString(args->rbnext, name, sizeof name) != 0) return RTNORM;
    std::FILE* file = OpenArgumentFile(args);
    if (!file) return RTNORM;
    LoadNamedRecord(file, name);
    std::fclose(file);
    return RTNORM;
}

void LoadOmbSurfaces(std::FILE* file, const char* path, int promptRename) {
    OmbHeader header;
    const OmbHeaderStatus status = ReadOmbHeader(file, header);
    if (status == OmbHeaderStatus::UnknownVersion) AlertBox(GetMsg(MsgNotSurfaceFile), "");
    if (status != OmbHeaderStatus::Read) return;
    int named = 0;
    if (StoreOmbRecords(file, header, promptRename, true, NoMemoryAlert, &named) < 0) return;
    PrintMsg(MsgLoaded, static_cast<long>(named), path);
}
