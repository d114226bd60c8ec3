// Reading the binary surface file: ReadOmbFile, the record reader ReadSurfaceRecord and what
// the other loaders share with them (the header, the stored names, the storing of the
// records read).
//
// The file is outside data. Every read is bounded by the file's size and checked for a short
// read; every count is turned into a byte size in 64 bits and checked against the file before
// anything is allocated; PCount may not exceed PointCount; the grid's cell counts may not be
// negative; the TIN's run ends must rise; every neighbour, breakline vertex and breakline
// start must name a point or vertex that exists; triangle flags must cover the TIN. The
// per-point arrays are read for PCount points, so every record read, a sub-record as much as
// a top-level one, leaves with PointCount := PCount (a writer then never reads past them).
// Sub-records are read one level deep only (offsets of sub-records inside a sub-record count
// as absent), so no offset can make the reader recurse. A damaged file is reported and
// ReadOmbFile then changes nothing.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/hst.h"
#include "host/hxpath.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/omb_file.h"
#include "ormesa/omb_layout.h"
#include "ormesa/surface.h"
#include "ormesa/tin.h"

namespace {

enum : int {
    MsgReading = 319,       // "%ld" surfaces, "%s" the path
    MsgRenamePrompt = 320,  // "%s" the stored name
    MsgBadVersion = 338,
    MsgCannotOpen = 405,
    MsgDamaged = 1641,  // "%s" what is wrong, "%ld" where
};

constexpr size_t ChunkBytes = 1 << 16;
constexpr size_t ReplySize = 136;

enum class Outcome { Read, Skip, Stop, Damaged };

// The open file with its size, byte order and the first fault found.
struct OmbSource {
    std::FILE* file = nullptr;
    uint64_t size = 0;
    uint32_t version = 0;
    bool swapped = false;
    const char* fault = nullptr;
    uint64_t faultAt = 0;

    Outcome Damage(const char* what, uint64_t at) {
        if (!fault) {
            fault = what;
            faultAt = at;
        }
        return Outcome::Damaged;
    }
    // Reads `n` bytes at `offset`; false when they do not all lie in the file or the read
    // comes short.
    bool ReadAt(uint64_t offset, void* buffer, uint64_t n) {
        if (offset > size || n > size - offset) return false;
        if (n == 0) return true;
        if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
        return std::fread(buffer, 1, static_cast<size_t>(n), file) == n;
    }
};

uint64_t FileSize(std::FILE* file) {
    if (fseeko(file, 0, SEEK_END) != 0) return 0;
    const off_t end = ftello(file);
    return end > 0 ? static_cast<uint64_t>(end) : 0;
}

// The image of the record at `at` into `image`.
bool ReadImage(OmbSource& src, const OmbImageLayout& layout, uint64_t at, OmbImage& image) {
    uint8_t bytes[kOmbImageSize] = {};
    if (layout.version == kOmbVersion) {
        if (!src.ReadAt(at, bytes, 4)) return false;
        const uint64_t name = GetOmbU32(bytes, src.swapped);
        uint64_t rest = kOmbImageSize - 4;
        if (name != 0) rest = name <= at + 4 ? 0 : (name - at - 4 < rest ? name - at - 4 : rest);
        if (!src.ReadAt(at + 4, bytes + 4, rest)) return false;
    } else if (!src.ReadAt(at, bytes, layout.size)) {
        return false;
    }
    DecodeOmbImage(layout, bytes, src.swapped, image);
    return true;
}

// The text at `offset` up to its NUL or the end of the file, at most `limit` bytes.
bool ReadText(OmbSource& src, uint64_t offset, uint64_t limit, std::string& text) {
    text.clear();
    char chunk[256];
    while (offset < src.size && text.size() < limit) {
        uint64_t n = src.size - offset < sizeof chunk ? src.size - offset : sizeof chunk;
        if (n > limit - text.size()) n = limit - text.size();
        if (!src.ReadAt(offset, chunk, n)) return false;
        const void* nul = std::memchr(chunk, '\0', static_cast<size_t>(n));
        if (nul) {
            text.append(chunk, static_cast<const char*>(nul) - chunk);
            return true;
        }
        text.append(chunk, static_cast<size_t>(n));
        offset += n;
    }
    return offset <= src.size;
}

// Copies the decoded image's numbers into the record (pointers stay absent).
void TakeNumbers(const OmbImage& image, SurfaceRecord& r) {
    r.Flags = image.word[W_FLAGS];
    std::memcpy(r.Pextents, image.real + R_EXTENTS, sizeof r.Pextents);
    std::memcpy(r.Gextents, image.real + R_EXTENTS + 6, sizeof r.Gextents);
    r.PointCount = image.word[W_POINT_COUNT];
    r.PCount = image.word[W_PCOUNT];
    r.TriangleCount = image.word[W_TRIANGLE_COUNT];
    r.CSize[0] = image.real[R_CELL_X];
    r.CSize[1] = image.real[R_CELL_Y];
    r.CCount[0] = static_cast<int32_t>(image.word[W_NX]);
    r.CCount[1] = static_cast<int32_t>(image.word[W_NY]);
    r.BreakVertexCount = image.word[W_BREAK_VERTEX_COUNT];
    r.Breaks = image.word[W_BREAKS];
}

// The name stored at `at` ("." for 0).
Outcome ReadStoredName(OmbSource& src, uint32_t at, std::string& name) {
    name = ".";
    if (at == 0) return Outcome::Read;
    if (at >= src.size) return src.Damage("name outside the file", at);
    if (!ReadText(src, at, kOmbNameBytes, name)) return src.Damage("name unreadable", at);
    return Outcome::Read;
}

// The stored name, offered for renaming; Stop or Skip by the user's answer.
Outcome ReadName(OmbSource& src, const OmbImage& image, int prompt, SurfaceRecord& r) {
    std::string name;
    if (ReadStoredName(src, image.word[W_NAME], name) != Outcome::Read) return Outcome::Damaged;
    if (prompt) {
        char reply[ReplySize] = "";
        const int status = hst_getstring(0, FormatMsg(MsgRenamePrompt, name).c_str(), reply);
        if (status != RTNORM && status != RTNONE) return Outcome::Stop;
        if (std::strcmp(reply, "*") == 0) return Outcome::Skip;
        if (reply[0]) name = reply;
    }
    UpperCaseInPlace(name.data());
    if (name == ".") return Outcome::Read;
    if (ValidName(name.c_str())) return Outcome::Stop;
    return SetStringField(&r.Name, name.c_str()) == 0 ? Outcome::Read : Outcome::Stop;
}

// Description or layer at `offset` (0: none).
Outcome ReadString(OmbSource& src, uint32_t offset, char** field) {
    if (offset == 0) return Outcome::Read;
    std::string text;
    if (offset >= src.size || !ReadText(src, offset, src.size, text))
        return src.Damage("text outside the file", offset);
    return SetStringField(field, text.c_str()) == 0 ? Outcome::Read : Outcome::Stop;
}

// True when an item is dropped by the counts (points and the per-point arrays without
// points, triangle flags without triangles, breaklines without breaks).
bool Dropped(const SurfaceRecord& r, const OmbItem& item) {
    switch (item.word) {
        case W_POINTS:
        case W_OLD_INDEX:
        case W_RUN_ENDS:
        case W_NEIGHBOURS:
        case W_DERIV:
            return r.PointCount == 0 || r.PCount == 0 ||
                   (item.word == W_NEIGHBOURS && !r.TinRunEnds);
        case W_OWN: return r.TriangleCount == 0;
        case W_BREAK_STARTS:
        case W_BREAK_VERTICES: return r.Breaks == 0 || r.BreakVertexCount == 0;
        default: return false;
    }
}

// Reads one data item into a new array of the record.
Outcome ReadItem(OmbSource& src, const OmbImage& image, const OmbItem& item, SurfaceRecord& r) {
    const uint64_t at = image.word[item.word];
    if (at == 0 || Dropped(r, item)) return Outcome::Read;
    const uint64_t count = OmbItemElements(r, item, true);
    const uint64_t size = item.shape->size;
    if (count == 0) return Outcome::Read;
    if (count > (src.size - (at < src.size ? at : src.size)) / size)
        return src.Damage("array beyond the end of the file", at);
    uint8_t* memory =
        static_cast<uint8_t*>(std::calloc(static_cast<size_t>(count), static_cast<size_t>(size)));
    if (!memory) {
        ReportNoMemory();
        return Outcome::Stop;
    }
    *OmbItemField(&r, item) = memory;
    uint8_t chunk[ChunkBytes];
    const uint64_t perChunk = ChunkBytes / size;
    for (uint64_t done = 0; done < count;) {
        const uint64_t n = count - done < perChunk ? count - done : perChunk;
        if (!src.ReadAt(at + done * size, chunk, n * size))
            return src.Damage("short read", at + done * size);
        DecodeOmbElements(*item.shape, chunk, n, src.swapped, memory + done * size);
        done += n;
    }
    return Outcome::Read;
}

// Every index the later code follows must stay inside its array.
bool AllBelow(const uint32_t* values, uint64_t count, uint64_t limit) {
    for (uint64_t k = 0; k < count; ++k)
        if (values[k] >= limit) return false;
    return true;
}

Outcome CheckIndices(OmbSource& src, uint64_t at, const SurfaceRecord& r) {
    if (r.TinRunEnds) {
        for (uint32_t k = 1; k < r.PCount; ++k)
            if (r.TinRunEnds[k] < r.TinRunEnds[k - 1])
                return src.Damage("TIN runs out of order", at);
        const uint32_t last = r.TinRunEnds[r.PCount - 1];
        if (last && !r.TinNeighbours) return src.Damage("TIN without neighbours", at);
        if (!AllBelow(r.TinNeighbours, last, r.PCount))
            return src.Damage("TIN neighbour beyond the points", at);
        // Triangle flags are indexed by the TIN's triangles.
        uint64_t triangles = 0;
        TinView{r.TinRunEnds, r.TinNeighbours, r.PCount}.ForEachTriangle(
            [&](uint32_t, uint32_t, uint32_t) { ++triangles; });
        if (r.Own && r.TriangleCount < triangles)
            return src.Damage("fewer triangle flags than triangles", at);
    }
    if (r.BreakVertices && !AllBelow(r.BreakVertices, r.BreakVertexCount, r.PCount))
        return src.Damage("breakline vertex beyond the points", at);
    if (r.BreakStarts &&
        (!r.BreakVertices || !AllBelow(r.BreakStarts, r.Breaks, r.BreakVertexCount)))
        return src.Damage("breakline start beyond the vertices", at);
    return Outcome::Read;
}

void Warn(uint32_t word, const char* text) {
    if (word) hst_printf("%s", text);
}

Outcome ReadRecord(OmbSource& src, SurfaceRecord& r, uint64_t at, int prompt, int depth);

// The sub-record at `offset` into a new record at *field; only from a record of depth 0.
Outcome ReadSubRecord(OmbSource& src, uint32_t offset, int depth, SurfaceRecord** field) {
    if (offset == 0 || depth > 0) return Outcome::Read;
    SurfaceRecord* sub = NewSurfaceRecord();
    if (!sub) {
        ReportNoMemory();
        return Outcome::Stop;
    }
    const Outcome outcome = ReadRecord(src, *sub, offset, 0, depth + 1);
    if (outcome != Outcome::Read) {
        FreeSurfaceData(sub);
        std::free(sub);
        return outcome;
    }
    *field = sub;
    return Outcome::Read;
}

Outcome ReadParts(OmbSource& src, const OmbImage& image, SurfaceRecord& r, uint64_t at, int prompt,
                  int depth) {
    Outcome o = ReadName(src, image, prompt, r);
    if (o == Outcome::Read) o = ReadString(src, image.word[W_DESC], &r.Desc);
    if (o == Outcome::Read) o = ReadString(src, image.word[W_LAYER], &r.Layer);
    if (o != Outcome::Read) return o;
    if (r.PCount > r.PointCount) return src.Damage("more TIN points than points", at);
    if (r.CCount[0] < 0 || r.CCount[1] < 0) return src.Damage("negative grid size", at);
    for (size_t k = 0; k < OmbItemCount && o == Outcome::Read; ++k)
        o = ReadItem(src, image, OmbItems[k], r);
    if (o == Outcome::Read) o = CheckIndices(src, at, r);
    if (o != Outcome::Read) return o;
    Warn(image.word[W_OPTION_DATA], "WARNING: Option Data not supported\n");
    Warn(image.word[W_OWNER_DATA], "WARNING: Owner Data not supported\n");
    // An unreadable tgrd leaves the surface without one; a spare sub-record must read.
    if (ReadSubRecord(src, image.word[W_TGRD], depth, &r.Tgrd) == Outcome::Damaged)
        src.fault = nullptr;
    if (!r.Tgrd) r.Flags &= ~SURF_HAS_TGRD;
    return ReadSubRecord(src, image.word[W_SPARE], depth, &r.SpareSurface);
}

Outcome ReadRecord(OmbSource& src, SurfaceRecord& r, uint64_t at, int prompt, int depth) {
    const OmbImageLayout* layout = FindOmbLayout(src.version);
    OmbImage image;
    if (!layout) return src.Damage("unknown version", 0);
    if (!ReadImage(src, *layout, at, image)) return src.Damage("record image outside the file", at);
    TakeNumbers(image, r);
    const Outcome outcome = ReadParts(src, image, r, at, prompt, depth);
    if (outcome != Outcome::Read) {
        FreeSurfaceData(&r);
        return outcome;
    }
    r.PointCount = r.PCount;
    UpdateSurfaceExtents(&r);
    return Outcome::Read;
}

void ReportDamage(const OmbSource& src) {
    PrintMsg(MsgDamaged, src.fault ? src.fault : "unreadable", static_cast<long>(src.faultAt));
}

// Reports a damaged file.
OmbHeaderStatus Refuse(OmbSource& src, const char* what, uint64_t at) {
    src.Damage(what, at);
    ReportDamage(src);
    return OmbHeaderStatus::Damaged;
}

// An open file with its size.
OmbSource Source(std::FILE* file, uint32_t version, bool swapped) {
    OmbSource src;
    src.file = file;
    src.size = FileSize(file);
    src.version = version;
    src.swapped = swapped;
    return src;
}

}  // namespace

int ReadSurfaceRecord(std::FILE* file, SurfaceRecord* target, uint32_t version, bool swapped,
                      uint32_t recordOffset, int promptRename) {
    OmbSource src = Source(file, version, swapped);
    switch (ReadRecord(src, *target, recordOffset, promptRename, 0)) {
        case Outcome::Read: return 1;
        case Outcome::Skip: return -1;
        case Outcome::Damaged: ReportDamage(src); return 0;
        case Outcome::Stop: break;
    }
    return 0;
}

OmbHeaderStatus ReadOmbHeader(std::FILE* file, OmbHeader& header) {
    OmbSource src = Source(file, header.version, header.swapped);
    uint8_t head[8];
    if (!src.ReadAt(0, head, 8)) return Refuse(src, "no header", 0);
    header.swapped = head[0] == 0x0A && head[2] == 0x0B;
    header.version = GetOmbU32(head, header.swapped);
    if (!FindOmbLayout(header.version)) return OmbHeaderStatus::UnknownVersion;
    const uint32_t n = GetOmbU32(head + 4, header.swapped);
    if (n > (src.size - 8) / 4) return Refuse(src, "directory beyond the end of the file", 4);
    std::vector<uint8_t> bytes(static_cast<size_t>(n) * 4);
    if (!src.ReadAt(8, bytes.data(), bytes.size())) return Refuse(src, "short directory", 8);
    header.directory.resize(n);
    for (uint32_t k = 0; k < n; ++k)
        header.directory[k] = GetOmbU32(bytes.data() + 4 * k, header.swapped);
    return OmbHeaderStatus::Read;
}

bool ReadOmbStoredName(std::FILE* file, const OmbHeader& header, uint32_t recordOffset,
                       std::string& name) {
    OmbSource src = Source(file, header.version, header.swapped);
    uint8_t word[4];
    if (!src.ReadAt(recordOffset, word, 4))
        src.Damage("record image outside the file", recordOffset);
    else
        ReadStoredName(src, GetOmbU32(word, src.swapped), name);
    if (src.fault) ReportDamage(src);
    return !src.fault;
}

int StoreOmbRecords(std::FILE* file, const OmbHeader& header, int promptRename, bool byteOrder,
                    void (*noMemory)(), int* named) {
    OmbSource src = Source(file, header.version, header.swapped);
    std::vector<SurfaceRecord*> read;
    Outcome outcome = Outcome::Read;
    for (size_t k = 0; k < header.directory.size() && outcome != Outcome::Stop &&
                       outcome != Outcome::Damaged;
         ++k) {
        SurfaceRecord* r = NewSurfaceRecord();
        if (!r) {
            noMemory();
            break;
        }
        outcome = ReadRecord(src, *r, header.directory[k], promptRename, 0);
        if (outcome == Outcome::Read)
            read.push_back(r);
        else
            std::free(r);
    }
    if (outcome == Outcome::Damaged) {
        for (SurfaceRecord* r : read) {
            FreeSurfaceData(r);
            std::free(r);
        }
        ReportDamage(src);
        return -1;
    }
    if (named) *named = 0;
    for (SurfaceRecord* r : read) {
        r->Next = nullptr;
        if (named && r->Name) ++*named;
        StoreSurface(r, byteOrder);
    }
    return static_cast<int>(read.size());
}

int ReadOmbFile(const char* path, int promptRename) {
    std::FILE* file = path ? hxpath::Open(path, "rb") : nullptr;
    if (!file) {
        PrintMsg(MsgCannotOpen);
        return -1;
    }
    OmbHeader header;
    int placed = -1;
    const OmbHeaderStatus status = ReadOmbHeader(file, header);
    if (status == OmbHeaderStatus::UnknownVersion) PrintMsg(MsgBadVersion);
    if (status == OmbHeaderStatus::Read) {
        PrintMsg(MsgReading, static_cast<long>(header.directory.size()), path);
        placed = StoreOmbRecords(file, header, promptRename, false, ReportNoMemory, nullptr);
    }
    std::fclose(file);
    return placed;
}
