// The 3D Studio writer (chunk and file layers) and the command "C:OM3DS" with Export3ds.
//
// Every value goes to the file through Le3dsBytes in little-endian order, field by field,
// whatever the machine's own order. The writer's state is the one Writer3ds record: the
// open file, the stack of open chunks, the levels of the main and editor chunks, the object
// names written so far and the one-time markers; Write3dsClose resets it. The file is written
// as a temporary file beside the target and takes the target's place only when every write
// and the close succeeded; a failed export leaves the previous file.
#include "ormesa/export_3ds.h"

#include <strings.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/hst.h"
#include "host/hxpath.h"
#include "host/safe_save.h"
#include "ormesa/filename.h"
#include "ormesa/grid.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/prompts.h"
#include "ormesa/surface.h"
#include "ormesa/surface_select.h"
#include "ormesa/tin.h"
#include "ormesa/triangle_flags.h"

namespace {

// The texts of MsgGrid, MsgTin and MsgTgrd serve twice: DefaultSource picks one as the prompt's
// default answer, and u_om3ds compares the reply with the grid and TIN words. Those texts must
// therefore stay in step with the keyword list in MsgSourceWords.
enum : int {
    MsgGrid = 553,
    MsgNoGrid = 556,
    MsgSourcePrompt = 660,
    MsgSourceWords = 661,
    MsgTin = 662,
    MsgTgrd = 663,
    MsgNothingToExport = 664,
    MsgFileTitle = 665,
    MsgNoTin = 666,
    MsgNoTgrd = 667,
    MsgWritten = 719,
    MsgTooLarge = 720,
    MsgUnnamedObject = 721,
    MsgNotWritten = 1771,  // "%s" the file
};

// Chunk ids of the format as this program writes them.
enum : uint16_t {
    CHUNK_COLOR = 0x0011,
    CHUNK_VERSION = 0x0002,
    CHUNK_MASTER_SCALE = 0x0100,
    CHUNK_BACKGROUND = 0x1200,
    CHUNK_USE_BACKGROUND = 0x1201,
    CHUNK_AMBIENT = 0x2100,
    CHUNK_EDITOR = 0x3D3D,
    CHUNK_MESH_VERSION = 0x3D3E,
    CHUNK_OBJECT = 0x4000,
    CHUNK_TRIANGLES = 0x4100,
    CHUNK_VERTICES = 0x4110,
    CHUNK_VERTEX_FLAGS = 0x4111,
    CHUNK_FACES = 0x4120,
    CHUNK_SMOOTHING = 0x4150,
    CHUNK_LOCAL_AXES = 0x4160,
    CHUNK_MAIN = 0x4D4D,
};

// A header is a 16-bit id and a 32-bit length, and the length counts these 6 bytes too. A chunk
// holding one u32 is thus 10 bytes long.
constexpr uint32_t kHeaderBytes = 6;
constexpr uint32_t kFileVersion = 3;
constexpr uint32_t kMeshVersion = 2;
constexpr uint16_t kFaceFlags = 7;
// Face and vertex counts and the vertex numbers in faces are 16-bit in the file, so these limits
// keep them below 65536. A grid cell gives two faces, so 32750 cells make 65500 faces, the same
// limit as for a TIN.
constexpr uint32_t kMostTinItems = 65500;
constexpr int64_t kMostGridCells = 32750;
constexpr int64_t kMostVertices = 65535;
constexpr int FileFlags = 5;

// The writer's one state record.
struct Writer3dsState {
    // Owns the open file; `file` is only a borrowed handle and is not closed directly anywhere
    // here.
    std::unique_ptr<hxpath::SafeSave> save;  // the file being written, until it is whole
    std::FILE* file = nullptr;
    // File offsets of the headers of the open chunks, outermost first; entries from `depth` upward
    // are stale.
    long ChunkStack[kChunkStackSize] = {};
    int depth = 0;
    int mainLevel = -1;    // depth before the main chunk was opened, -1 when none
    int editorLevel = -1;  // depth before the editor chunk was opened, -1 when none
    struct Object {
        std::string name;
        long offset;
    };
    std::vector<Object> objects;
    bool scaleWritten = false;
    bool backgroundUsed = false;
};
Writer3dsState Writer3ds;

// Bytes in the file's order (little-endian), collected for one write.
struct Le3dsBytes {
    // The calls chain and append in order. U16 of 0x3D3E gives the bytes 3E 3D, and F32 of 1.0
    // gives 00 00 80 3F, since the float's bit pattern goes through U32.
    std::vector<uint8_t> bytes;
    Le3dsBytes& U8(uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    Le3dsBytes& U16(uint16_t v) { return U8(static_cast<uint8_t>(v)).U8(static_cast<uint8_t>(v >> 8)); }
    Le3dsBytes& U32(uint32_t v) { return U16(static_cast<uint16_t>(v)).U16(static_cast<uint16_t>(v >> 16)); }
    Le3dsBytes& F32(float v) { return U32(std::bit_cast<uint32_t>(v)); }
    Le3dsBytes& Header(uint16_t id, uint32_t length) { return U16(id).U32(length); }
};

// Nothing to write counts as success; a short write is an error. The stream is buffered, so a full
// disk may show only when Write3dsClose closes the file.
int Put(const Le3dsBytes& out) {
    std::FILE* f = Writer3ds.file;
    if (!f) return kErr3dsFile;
    const size_t n = out.bytes.size();
    return n == 0 || std::fwrite(out.bytes.data(), 1, n, f) == n ? 0 : kErr3dsFile;
}

// A chunk of known length holding one u32.
int WriteU32Chunk(uint16_t id, uint32_t value) { return Put(Le3dsBytes().Header(id, kHeaderBytes + 4).U32(value)); }

// Opens a chunk whose length ChunkEnd fills in.
int OpenChunk(uint16_t id) {
    // The position must be pushed before the header is written, because ChunkEnd finds the length
    // field 2 bytes after it. The length 0 is a placeholder.
    if (const int code = ChunkBegin()) return code;
    return ChunkHeader(id, 0);
}

// Assigning a fresh state also destroys the SafeSave it held, so calling this before Commit
// abandons the export.
void ResetWriter() { Writer3ds = Writer3dsState{}; }


bool IsUnnamed(const SurfaceRecord* s) { return !s->Name || std::strcmp(s->Name, ".") == 0; }
// Zero cells in a direction is accepted: CCount counts cells, and such a grid still has one line
// of nodes.
bool HasGrid(const SurfaceRecord* s) { return s->Grid && s->CCount[0] >= 0 && s->CCount[1] >= 0; }
// Accepts null, so callers can pass s->Tgrd unchecked.
bool HasTin(const SurfaceRecord* s) {
    return s && s->Points && s->TinRunEnds && s->TinNeighbours && s->PCount && s->PCount <= s->PointCount;
}

// The message that ends the export before any file is made, or 0.
int RefusedSource(const SurfaceRecord* s, int source) {
    if (source == kSource3dsGrid) {
        if (!HasGrid(s)) return MsgNoGrid;
        // The product is taken in 64 bits so that large counts cannot wrap round below the limit.
        // The vertex test matters only when one count is zero: 0 by 70000 has no cells but 70001
        // nodes. With cells both ways, 32750 cells have at most 2 * 32751 = 65502 nodes.
        const int64_t nx = s->CCount[0], ny = s->CCount[1];
        return nx * ny > kMostGridCells || (nx + 1) * (ny + 1) > kMostVertices ? MsgTooLarge : 0;
    }
    const SurfaceRecord* tin = source == kSource3dsTin ? s : s->Tgrd;
    if (!HasTin(tin)) return source == kSource3dsTin ? MsgNoTin : MsgNoTgrd;
    // The count includes triangles that BuildTinMesh later leaves out, so a TIN can be refused
    // although fewer faces would be written.
    return tin->PCount > kMostTinItems || CountTinTriangles(tin) > kMostTinItems ? MsgTooLarge : 0;
}

// At least one element is allocated each time, so a null pointer always means failure and never an
// empty mesh. After a partial failure the array that was obtained stays in the mesh, for
// FreeMesh3ds to release.
bool AllocateMesh(Mesh3ds* m, size_t vertices, size_t faces) {
    m->vertices = static_cast<float*>(std::malloc(3 * sizeof(float) * (vertices ? vertices : 1)));
    m->faces = static_cast<uint16_t*>(std::malloc(4 * sizeof(uint16_t) * (faces ? faces : 1)));
    return m->vertices && m->faces;
}

// There is no bounds check: the caller must have allocated room for every face it may add, and the
// vertex numbers must fit in 16 bits, which RefusedSource ensures for the export.
void AddFace(Mesh3ds* m, uint32_t a, uint32_t b, uint32_t c) {
    uint16_t* f = m->faces + 4 * static_cast<size_t>(m->faceCount++);
    f[0] = static_cast<uint16_t>(a), f[1] = static_cast<uint16_t>(b), f[2] = static_cast<uint16_t>(c);
    f[3] = kFaceFlags;
}

// Drops the vertices holding GridNull; the faces are renumbered, the order kept.
void DropBlankVertices(Mesh3ds* m) {
    // A vertex gets the number of vertices kept before it. With vertex 1 of 0 to 3 blank the
    // numbers are 0, 1, 1, 2 and three vertices remain. The blank one shares a number with its
    // successor, which does no harm because no face refers to a blank corner.
    std::vector<uint16_t> renumbered(m->vertexCount);
    uint16_t kept = 0;
    for (uint16_t v = 0; v < m->vertexCount; ++v) {
        renumbered[v] = kept;
        if (IsGridNull(m->vertices[3 * v + 2])) continue;
        // Moving in place works because `kept` never passes `v`, so no vertex is overwritten
        // before it has been read.
        std::memmove(m->vertices + 3 * kept, m->vertices + 3 * v, 3 * sizeof(float));
        ++kept;
    }
    // Every fourth value is the face's flag word, not a vertex number, and must stay as it is.
    for (size_t k = 0; k < 4 * static_cast<size_t>(m->faceCount); ++k)
        if (k % 4 != 3) m->faces[k] = renumbered[m->faces[k]];
    m->vertexCount = kept;
}

// One vertex per grid node, two faces per cell whose four corners are not blank.
int BuildGridMesh(const SurfaceRecord* s, Mesh3ds* m) {
    const uint32_t nx = static_cast<uint32_t>(s->CCount[0]), ny = static_cast<uint32_t>(s->CCount[1]);
    // A row of nx cells has nx + 1 nodes, so `c` is the distance in the node array from a node to
    // the one in the next row.
    const uint32_t c = nx + 1, nodes = c * (ny + 1);
    if (!AllocateMesh(m, nodes, 2 * static_cast<size_t>(nx) * ny)) return kErr3dsMemory;
    m->vertexCount = static_cast<uint16_t>(nodes);
    // Coordinates are worked out in double and narrowed to float only when stored, so rounding to
    // float does not build up from row to row.
    double y = s->Gextents[1];
    for (uint32_t row = 0, v = 0; row <= ny; ++row, y += s->CSize[1])
        for (uint32_t col = 0; col < c; ++col, ++v) {
            m->vertices[3 * v] = static_cast<float>(s->Gextents[0] + col * s->CSize[0]);
            m->vertices[3 * v + 1] = static_cast<float>(y);
            m->vertices[3 * v + 2] = s->Grid[v];
        }
    bool leftOut = false;
    for (uint32_t r = 0; r < ny; ++r)
        for (uint32_t k = 0; k < nx; ++k) {
            // With nx = 2, `c` is 3 and cell r = 0, k = 1 has i = 1 and the corners 1, 2, 4 and 5.
            // Its faces are 1, 2, 5 and 5, 4, 1: both share the diagonal 1 to 5 and run round the
            // cell in the same direction.
            const uint32_t i = r * c + k;
            if (IsGridNull(s->Grid[i]) || IsGridNull(s->Grid[i + 1]) || IsGridNull(s->Grid[i + c]) ||
                IsGridNull(s->Grid[i + c + 1])) {
                // Blank nodes are still in the vertex array here. They are removed after the loop,
                // because the cell arithmetic needs the full node numbering.
                leftOut = true;
                continue;
            }
            AddFace(m, i, i + 1, i + c + 1);
            AddFace(m, i + c + 1, i + c, i);
        }
    if (leftOut) DropBlankVertices(m);
    return 0;
}

// One vertex per TIN point, one face per triangle that the triangle flags do not leave out.
int BuildTinMesh(const SurfaceRecord* tin, Mesh3ds* m) {
    // Room is taken for every triangle, skipped or not, so AddFace cannot run past the end.
    if (!AllocateMesh(m, tin->PCount, CountTinTriangles(tin))) return kErr3dsMemory;
    m->vertexCount = static_cast<uint16_t>(tin->PCount);
    for (size_t k = 0; k < 3 * static_cast<size_t>(tin->PCount); ++k)
        m->vertices[k] = static_cast<float>(tin->Points[k]);
    const TinView view{tin->TinRunEnds, tin->TinNeighbours, tin->PCount};
    uint32_t t = 0;
    view.ForEachTriangle([&](uint32_t i, uint32_t p, uint32_t q) {
        // `t` must advance for skipped triangles as well, since TriangleSkipped is asked by the
        // triangle's place in the whole enumeration, not among the faces kept.
        if (!TriangleSkipped(tin, t++)) AddFace(m, i, p, q);
    });
    return 0;
}

// The object name: the first characters of the surface name, or message 721 for ".".
void NameMesh(const SurfaceRecord* s, Mesh3ds* m) {
    const char* name = IsUnnamed(s) ? GetMsg(MsgUnnamedObject) : s->Name;
    std::snprintf(m->name, sizeof m->name, "%.*s", kMesh3dsNameLength, name);
}

// The default answer of the source prompt, or 0 when the surface has nothing to write.
int DefaultSource(const SurfaceRecord* s) {
    // The order is the preference when several sources exist: Tgrd first, then the grid, then the
    // surface's own TIN. The result is a message id, not a kSource3ds value.
    if (HasTin(s->Tgrd)) return MsgTgrd;
    if (HasGrid(s)) return MsgGrid;
    if (HasTin(s)) return MsgTin;
    return 0;
}

}  // namespace

// The length must already include the header's 6 bytes; the body is left to the caller.
int ChunkHeader(uint16_t id, uint32_t length) { return Put(Le3dsBytes().Header(id, length)); }

// Must be followed at once by ChunkHeader, as in OpenChunk, since the saved position is taken as
// the start of a header.
int ChunkBegin() {
    if (!Writer3ds.file || Writer3ds.depth >= kChunkStackSize) return kErr3dsFile;
    const long at = std::ftell(Writer3ds.file);
    if (at < 0) return kErr3dsFile;
    Writer3ds.ChunkStack[Writer3ds.depth++] = at;
    return 0;
}

int ChunkEnd() {
    std::FILE* f = Writer3ds.file;
    if (!f || Writer3ds.depth <= 0) return kErr3dsFile;
    // The entry is popped before anything can fail, so an error does not leave the chunk open.
    const long start = Writer3ds.ChunkStack[--Writer3ds.depth];
    const long end = std::ftell(f);
    // A failed ftell gives -1, which is below any saved start, so this test catches it too.
    if (end < start || static_cast<unsigned long>(end - start) > UINT32_MAX) return kErr3dsFile;
    // Skips the 2-byte id to reach the length. The second seek is made even when this write fails,
    // so that later output goes on at the end of the file.
    if (std::fseek(f, start + 2, SEEK_SET) != 0) return kErr3dsFile;
    const int code = Put(Le3dsBytes().U32(static_cast<uint32_t>(end - start)));
    if (std::fseek(f, end, SEEK_SET) != 0) return kErr3dsFile;
    return code;
}

int ChunkDepth() { return Writer3ds.depth; }

// Closes inner chunks first, which gives each its full length including everything nested in it.
// At the level already reached it does nothing; a level above the current depth is an error.
int ChunkEndTo(int level) {
    if (Writer3ds.depth < level) return kErr3dsFile;
    while (Writer3ds.depth > level)
        if (const int code = ChunkEnd()) return code;
    return 0;
}

int WriteColorChunk(uint8_t r, uint8_t g, uint8_t b) { return WriteColorChunkId(CHUNK_COLOR, r, g, b); }

int WriteColorChunkId(uint16_t id, uint8_t r, uint8_t g, uint8_t b) {
    return Put(Le3dsBytes().Header(id, kHeaderBytes + 3).U8(r).U8(g).U8(b));
}

int Write3dsOpen(const char* name) {
    if (!name || Writer3ds.file) return kErr3dsFile;
    ResetWriter();
    Writer3ds.save = std::make_unique<hxpath::SafeSave>(WithExtension(name, ".3ds"));
    Writer3ds.file = Writer3ds.save->Open(false);
    if (!Writer3ds.file) {
        ResetWriter();
        return kErr3dsFile;
    }
    // The levels hold the depth before each chunk is opened: 0 for main and 1 for the editor.
    // Closing down to 1 ends the editor chunk, then down to 0 ends main. The version chunk is
    // already complete and takes no level.
    Writer3ds.mainLevel = Writer3ds.depth;
    int code = OpenChunk(CHUNK_MAIN);
    if (!code) code = WriteU32Chunk(CHUNK_VERSION, kFileVersion);
    if (!code) Writer3ds.editorLevel = Writer3ds.depth;
    if (!code) code = OpenChunk(CHUNK_EDITOR);
    if (!code) code = WriteU32Chunk(CHUNK_MESH_VERSION, kMeshVersion);
    if (code) ResetWriter();
    return code;
}

int WriteMasterScale3ds(float scale) {
    if (!Writer3ds.file) return kErr3dsNoFile;
    if (Writer3ds.scaleWritten) return kErr3dsWritten;
    // Set before the write, so a failed attempt also uses up the one scale a file may have.
    Writer3ds.scaleWritten = true;
    return Put(Le3dsBytes().Header(CHUNK_MASTER_SCALE, kHeaderBytes + 4).F32(scale));
}

int WriteAmbient3ds(uint8_t r, uint8_t g, uint8_t b) {
    if (!Writer3ds.file) return kErr3dsNoFile;
    // The length covers this header and the nested colour chunk, 6 + 6 + 3 = 15 bytes. It is known
    // beforehand, so the chunk stack is not needed.
    if (const int code = ChunkHeader(CHUNK_AMBIENT, 2 * kHeaderBytes + 3)) return code;
    return WriteColorChunk(r, g, b);
}

int WriteBackground3ds(uint8_t r, uint8_t g, uint8_t b, int use) {
    if (!Writer3ds.file) return kErr3dsNoFile;
    int code = ChunkHeader(CHUNK_BACKGROUND, 2 * kHeaderBytes + 3);
    if (!code) code = WriteColorChunk(r, g, b);
    if (code) return code;
    if (Writer3ds.backgroundUsed) return kErr3dsWritten;
    if (!use) return 0;
    Writer3ds.backgroundUsed = true;
    return ChunkHeader(CHUNK_USE_BACKGROUND, kHeaderBytes);
}

// Writes twelve floats: nine fixed axis components, then the centre of the bounding box. For x
// from 10 to 30 the centre's x is 20. Blank grid vertices must be dropped first, or their null
// value would stretch the z range.
int SetMeshLocalAxes(Mesh3ds* mesh) {
    if (!mesh || !mesh->vertexCount || !mesh->vertices) return kErr3dsEmptyMesh;
    float low[3], high[3];
    for (int d = 0; d < 3; ++d) low[d] = high[d] = mesh->vertices[d];
    for (size_t v = 1; v < mesh->vertexCount; ++v)
        for (int d = 0; d < 3; ++d) {
            const float value = mesh->vertices[3 * v + d];
            if (value < low[d]) low[d] = value;
            if (value > high[d]) high[d] = value;
        }
    const float axes[9] = {1, 0, 0, 0, 0, -1, 0, 1, 0};
    std::memcpy(mesh->axes, axes, sizeof axes);
    for (int d = 0; d < 3; ++d) mesh->axes[9 + d] = low[d] + (high[d] - low[d]) / 2;
    return 0;
}

int SetMeshSmoothing(Mesh3ds* mesh, int level) {
    if (!mesh || !mesh->faceCount) return kErr3dsEmptyMesh;
    // Level 1 to 32 selects bit 0 to 31, so level 3 sets the value 4. Outside that range the shift
    // below would be undefined.
    if (level < 1 || level > 32) return kErr3dsFile;
    // The array is sized by the current face count, so the faces must be complete before the first
    // call. Later calls add their bit to those already set.
    if (!mesh->smoothing) {
        mesh->smoothing = static_cast<uint32_t*>(std::calloc(mesh->faceCount, sizeof(uint32_t)));
        if (!mesh->smoothing) return kErr3dsMemory;
    }
    for (uint16_t k = 0; k < mesh->faceCount; ++k) mesh->smoothing[k] |= 1u << (level - 1);
    return 0;
}

int Write3dsMesh(const Mesh3ds* mesh) {
    if (!Writer3ds.file) return kErr3dsNoFile;
    if (Writer3ds.editorLevel < 0) return kErr3dsNoEditor;
    if (!mesh) return kErr3dsObject;
    if (!mesh->vertexCount || !mesh->vertices || (mesh->faceCount && !mesh->faces)) return kErr3dsFile;
    // The name may fill its field without a terminator, hence strnlen. Names are compared after
    // this cut, so two that differ only beyond it count as duplicates.
    const std::string name(mesh->name, strnlen(mesh->name, kMesh3dsNameLength));
    for (const auto& object : Writer3ds.objects)
        if (object.name == name) return kErr3dsObject;
    // Remembered so that one ChunkEndTo closes the object, triangle and face chunks together, also
    // after an error part way. Once `code` is set no further data is written, and the first error
    // is the one returned.
    const int level = Writer3ds.depth;
    Writer3ds.objects.push_back({name, std::ftell(Writer3ds.file)});
    const uint32_t n = mesh->vertexCount, f = mesh->faceCount;
    int code = OpenChunk(CHUNK_OBJECT);
    Le3dsBytes out;
    for (char ch : name) out.U8(static_cast<uint8_t>(ch));
    out.U8(0);
    if (!code) code = Put(out);
    if (!code) code = OpenChunk(CHUNK_TRIANGLES);
    out = Le3dsBytes();
    // The lengths follow from the counts: with 4 vertices this chunk is 6 + 2 + 48 = 56 bytes and
    // the flags chunk 6 + 2 + 8 = 16.
    out.Header(CHUNK_VERTICES, kHeaderBytes + 2 + 12 * n).U16(static_cast<uint16_t>(n));
    for (size_t k = 0; k < 3 * n; ++k) out.F32(mesh->vertices[k]);
    out.Header(CHUNK_VERTEX_FLAGS, kHeaderBytes + 2 + 2 * n).U16(static_cast<uint16_t>(n));
    for (size_t k = 0; k < n; ++k) out.U16(0);
    out.Header(CHUNK_LOCAL_AXES, kHeaderBytes + 48);
    for (float axis : mesh->axes) out.F32(axis);
    if (!code) code = Put(out);
    if (!code) code = OpenChunk(CHUNK_FACES);
    out = Le3dsBytes();
    out.U16(static_cast<uint16_t>(f));
    for (size_t k = 0; k < 4 * static_cast<size_t>(f); ++k) out.U16(mesh->faces[k]);
    // The smoothing chunk lies inside the face chunk, which is still open, and has no count of its
    // own: one u32 per face in face order.
    if (mesh->smoothing && f) {
        out.Header(CHUNK_SMOOTHING, kHeaderBytes + 4 * f);
        for (size_t k = 0; k < f; ++k) out.U32(mesh->smoothing[k]);
    }
    if (!code) code = Put(out);
    const int ended = ChunkEndTo(level);
    return code ? code : ended;
}

int Write3dsClose() {
    if (!Writer3ds.file) return kErr3dsNoFile;
    int code = 0;
    if (Writer3ds.editorLevel >= 0) code = ChunkEndTo(Writer3ds.editorLevel);
    if (!code && Writer3ds.mainLevel >= 0) code = ChunkEndTo(Writer3ds.mainLevel);
    Writer3ds.file = nullptr;
    // Close stands first in the condition so that it runs whatever `code` is. Commit comes only
    // after a close without errors, since buffered data may fail to reach the disk until then.
    if (!Writer3ds.save->Close() && !code) code = kErr3dsFile;
    if (!code && !Writer3ds.save->Commit()) code = kErr3dsFile;
    ResetWriter();
    return code;
}

// Accepts null and partly built meshes. The arrays and the mesh itself must come from malloc or
// calloc.
void FreeMesh3ds(Mesh3ds* mesh) {
    if (!mesh) return;
    std::free(mesh->vertices);
    std::free(mesh->faces);
    std::free(mesh->smoothing);
    std::free(mesh);
}

int Export3ds(int source, const char* fileName) {
    const SurfaceRecord* s = CurrentSurface;
    // Checked before Write3dsOpen, so a refusal touches no file. It returns -1 because its message
    // has already been shown.
    if (const int message = RefusedSource(s, source)) {
        PrintMsg(message);
        return -1;
    }
    int code = Write3dsOpen(fileName);
    if (code) return code;
    WriteMasterScale3ds(1.0f);
    WriteAmbient3ds(102, 102, 102);
    WriteBackground3ds(40, 40, 120, 1);
    // The zeroed record matters: AddFace counts up from 0, SetMeshSmoothing tests for a null
    // array, and FreeMesh3ds may run before the arrays exist.
    Mesh3ds* mesh = static_cast<Mesh3ds*>(std::calloc(1, sizeof(Mesh3ds)));
    code = mesh ? 0 : kErr3dsMemory;
    if (!code) {
        NameMesh(s, mesh);
        code = source == kSource3dsGrid ? BuildGridMesh(s, mesh)
                                        : BuildTinMesh(source == kSource3dsTin ? s : s->Tgrd, mesh);
    }
    if (code) {
        FreeMesh3ds(mesh);
        ResetWriter();  // the unfinished file is dropped
        ReportNoMemory();
        return code;
    }
    SetMeshLocalAxes(mesh);
    SetMeshSmoothing(mesh, 1);
    code = Write3dsMesh(mesh);
    FreeMesh3ds(mesh);
    if (const int closed = Write3dsClose(); !code) code = closed;
    if (code) {
        PrintMsg(MsgNotWritten, WithExtension(fileName, ".3ds").c_str());
        return code;
    }
    PrintMsg(MsgWritten);
    return 0;
}

OM_EXPORT int u_om3ds(void) {
    if (ResolveSurface(nullptr, 1) != 0) return RTCAN;
    const SurfaceRecord* s = CurrentSurface;
    const int defaultSource = DefaultSource(s);
    if (!defaultSource) {
        PrintMsg(MsgNothingToExport);
        return RTNORM;
    }
    char answer[PromptReplySize] = "";
    if (GetKeywordDefault(GetMsg(MsgSourcePrompt), GetMsg(MsgSourceWords), GetMsg(defaultSource),
                          answer) != 0)
        return RTCAN;
    // Any reply other than the grid or TIN word means Tgrd. A source the surface lacks is not
    // caught here but by RefusedSource in Export3ds.
    int source = kSource3dsTgrd;
    if (strcasecmp(answer, GetMsg(MsgGrid)) == 0) source = kSource3dsGrid;
    else if (strcasecmp(answer, GetMsg(MsgTin)) == 0) source = kSource3dsTin;
    char name[FileNameSize] = "";
    if (IsUnnamed(s)) {
        char drawing[FileNameSize] = "";
        HostText("DWGNAME", drawing, sizeof drawing);
        // The 5 bytes held back are for ".3ds" and the terminator, so a long name is cut rather
        // than its extension.
        std::snprintf(name, sizeof name, "%.*s.3ds", static_cast<int>(sizeof name - 5), drawing);
    } else {
        std::snprintf(name, sizeof name, "%.*s.3ds", static_cast<int>(sizeof name - 5), s->Name);
    }
    if (GetFileName(name, "3ds", GetMsg(MsgFileTitle), FileFlags) != 0) return RTCAN;
    const int code = Export3ds(source, name);
    // A refusal, -1, has been reported already and ends the command normally; only codes below it
    // are passed on.
    return code < -1 ? code : RTNORM;
}
