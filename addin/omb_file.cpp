// Writing the binary surface file: SaveOmbFile and the record writer WriteSurfaceRecord.
//
// The file is written to a temporary file beside the target and renamed over it only when
// every write and the close succeeded, so that a failed save (a full disk, a folder that
// cannot be written) leaves the previous file as it was. The modified bit and the write
// marks of the records written are cleared after the rename. Offsets are 32-bit: a file that
// would grow beyond them is refused rather than written with wrong offsets.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/safe_save.h"
#include "ormesa/filename.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/omb_file.h"
#include "ormesa/omb_layout.h"
#include "ormesa/surface.h"

namespace {

enum : int {
    MsgNoFileName = 404,
    MsgNotFound = 406,
    MsgCannotCreate = 408,
    MsgSaveTitle = 656,
    MsgWriteFailed = 1642,  // "%s" the file that was not written
    MsgNothingMarked = 1643,
};

constexpr uint32_t ClearedOnWrite = SURF_MODIFIED | SURF_WRITE_MARK;
constexpr size_t ChunkBytes = 1 << 16;

// The output file: every write checked, the position counted.
struct OmbSink {
    std::FILE* file = nullptr;
    bool swapped = false;
    bool ok = true;
    uint64_t pos = 0;

    void Put(const void* data, size_t n) {
        if (ok && n && std::fwrite(data, 1, n, file) != n) ok = false;
        pos += n;
    }
    void PutElements(const OmbShape& shape, const uint8_t* memory, uint64_t count) {
        uint8_t buffer[ChunkBytes];
        const uint64_t perChunk = ChunkBytes / shape.size;
        for (uint64_t done = 0; done < count && ok;) {
            const uint64_t n = count - done < perChunk ? count - done : perChunk;
            EncodeOmbElements(shape, memory + done * shape.size, n, swapped, buffer);
            Put(buffer, static_cast<size_t>(n * shape.size));
            done += n;
        }
    }
};

const char* StoredName(const SurfaceRecord& r) { return r.Name ? r.Name : "."; }

// Elements written for an item; 0 when the item is absent.
uint64_t WrittenElements(const SurfaceRecord& r, const OmbItem& item) {
    if (!*OmbItemField(const_cast<SurfaceRecord*>(&r), item)) return 0;
    if (item.word == W_NEIGHBOURS && !r.TinRunEnds) return 0;
    return OmbItemElements(r, item, false);
}

// Assigns the offsets of a record written at `start` (sub-records only at depth 0) and
// fills its image. Returns the position after the record, or 0 beyond 32-bit offsets.
uint64_t PlanRecord(const SurfaceRecord& r, uint64_t start, int depth, OmbImage& image) {
    image = OmbImage{};
    uint64_t pos = start + kOmbImageSize;
    auto place = [&](OmbWord word, uint64_t bytes) {
        image.word[word] = static_cast<uint32_t>(pos);
        pos += bytes;
    };
    place(W_NAME, std::strlen(StoredName(r)) + 1);
    if (r.Desc) place(W_DESC, std::strlen(r.Desc) + 1);
    if (r.Layer) place(W_LAYER, std::strlen(r.Layer) + 1);
    for (size_t k = 0; k < OmbItemCount; ++k) {
        const uint64_t n = WrittenElements(r, OmbItems[k]);
        if (n) place(OmbItems[k].word, n * OmbItems[k].shape->size);
        if (pos > UINT32_MAX) return 0;
    }
    const SurfaceRecord* subs[2] = {r.Tgrd, r.SpareSurface};
    const OmbWord words[2] = {W_TGRD, W_SPARE};
    for (int k = 0; k < 2 && depth == 0; ++k) {
        if (!subs[k]) continue;
        OmbImage sub;
        image.word[words[k]] = static_cast<uint32_t>(pos);
        pos = PlanRecord(*subs[k], pos, depth + 1, sub);
        if (!pos) return 0;
    }
    if (pos > UINT32_MAX) return 0;
    image.word[W_FLAGS] = r.Flags & ~ClearedOnWrite;
    image.word[W_POINT_COUNT] = r.PointCount;
    image.word[W_PCOUNT] = r.PCount;
    image.word[W_TRIANGLE_COUNT] = r.TriangleCount;
    image.word[W_NX] = static_cast<uint32_t>(r.CCount[0]);
    image.word[W_NY] = static_cast<uint32_t>(r.CCount[1]);
    image.word[W_BREAK_VERTEX_COUNT] = r.BreakVertexCount;
    image.word[W_BREAKS] = r.Breaks;
    std::memcpy(image.real + R_EXTENTS, r.Pextents, sizeof r.Pextents);
    std::memcpy(image.real + R_EXTENTS + 6, r.Gextents, sizeof r.Gextents);
    image.real[R_CELL_X] = r.CSize[0];
    image.real[R_CELL_Y] = r.CSize[1];
    return pos;
}

// Writes one record with its data at the sink's position (its offset goes to `entry`).
bool WriteSurfaceRecord(OmbSink& sink, SurfaceRecord& r, uint32_t* entry, int depth) {
    UpdateSurfaceExtents(&r);
    OmbImage image;
    const uint64_t end = PlanRecord(r, sink.pos, depth, image);
    if (!end) return false;
    if (entry) *entry = static_cast<uint32_t>(sink.pos);
    uint8_t bytes[kOmbImageSize];
    EncodeOmbImage(image, sink.swapped, bytes);
    sink.Put(bytes, sizeof bytes);
    const char* name = StoredName(r);
    sink.Put(name, std::strlen(name) + 1);
    if (r.Desc) sink.Put(r.Desc, std::strlen(r.Desc) + 1);
    if (r.Layer) sink.Put(r.Layer, std::strlen(r.Layer) + 1);
    for (size_t k = 0; k < OmbItemCount; ++k) {
        const uint64_t n = WrittenElements(r, OmbItems[k]);
        if (n)
            sink.PutElements(*OmbItems[k].shape,
                             static_cast<const uint8_t*>(*OmbItemField(&r, OmbItems[k])), n);
    }
    if (depth == 0 && r.Tgrd && !WriteSurfaceRecord(sink, *r.Tgrd, nullptr, 1)) return false;
    if (depth == 0 && r.SpareSurface && !WriteSurfaceRecord(sink, *r.SpareSurface, nullptr, 1))
        return false;
    return sink.ok && sink.pos == end;
}

// After a successful save: what was written is no longer modified nor marked.
void ClearWritten(SurfaceRecord& r, int depth) {
    r.Flags &= ~ClearedOnWrite;
    if (depth > 0) return;
    if (r.Tgrd) ClearWritten(*r.Tgrd, 1);
    if (r.SpareSurface) ClearWritten(*r.SpareSurface, 1);
}

// The records a save writes; empty after a message when there are none.
std::vector<SurfaceRecord*> RecordsToSave(const char* name, int markedOnly) {
    std::vector<SurfaceRecord*> records;
    if (std::strcmp(name, "*") != 0) {
        char upper[256];
        std::snprintf(upper, sizeof upper, "%s", name);
        UpperCaseInPlace(upper);
        if (SurfaceRecord* r = FindSurface(upper))
            records.push_back(r);
        else
            PrintMsg(MsgNotFound);
        return records;
    }
    for (SurfaceRecord* r = &WorkingSurface; r; r = r->Next)
        if (!markedOnly || (r->Flags & SURF_WRITE_MARK)) records.push_back(r);
    if (records.empty()) PrintMsg(MsgNothingMarked);
    return records;
}

// Writes the whole file into the open sink: header, directory, records.
bool WriteFile(OmbSink& sink, const std::vector<SurfaceRecord*>& records) {
    const size_t n = records.size();
    const size_t headerBytes = 8 + 4 * n;
    uint8_t* header = static_cast<uint8_t*>(std::calloc(headerBytes, 1));
    if (!header) {
        ReportNoMemory();
        return false;
    }
    sink.Put(header, headerBytes);
    PutOmbU32(header, kOmbVersion, sink.swapped);
    PutOmbU32(header + 4, static_cast<uint32_t>(n), sink.swapped);
    for (size_t k = 0; k < n && sink.ok; ++k) {
        uint32_t entry = 0;
        if (!WriteSurfaceRecord(sink, *records[k], &entry, 0)) sink.ok = false;
        PutOmbU32(header + 8 + 4 * k, entry, sink.swapped);
    }
    if (sink.ok && std::fseek(sink.file, 0, SEEK_SET) != 0) sink.ok = false;
    sink.Put(header, headerBytes);
    std::free(header);
    return sink.ok && std::fflush(sink.file) == 0;
}

}  // namespace

int SaveOmbFileInOrder(const char* name, const char* path, int markedOnly, bool bigEndian) {
    const std::vector<SurfaceRecord*> records = RecordsToSave(name ? name : "*", markedOnly);
    if (records.empty()) return -1;
    char asked[FileNameSize] = "";
    if (!path) {
        if (GetFileName(asked, "omb", GetMsg(MsgSaveTitle), 1) != 0) return -1;
        path = asked;
    }
    if (!path[0]) {
        PrintMsg(MsgNoFileName);
        return -1;
    }
    hxpath::SafeSave save(path);
    OmbSink sink;
    sink.swapped = bigEndian;
    sink.file = save.Open(false);
    if (!sink.file) {
        PrintMsg(MsgCannotCreate);
        return -1;
    }
    const bool written = WriteFile(sink, records);
    if (!save.Close() || !written || !save.Commit()) {
        PrintMsg(MsgWriteFailed, path);
        return -1;
    }
    for (SurfaceRecord* r : records) ClearWritten(*r, 0);
    return 0;
}

int SaveOmbFile(const char* name, const char* path, int markedOnly) {
    return SaveOmbFileInOrder(name, path, markedOnly, false);
}
