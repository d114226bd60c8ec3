// The one description of the binary surface file's record images and data items, used by
// its writer and its reader (and nothing else).
//
// A record image is decoded into an OmbImage: its 32-bit words by OmbWord, its reals by
// OmbReal. OmbImageLayout lists, per file version, where each of them lies in the image;
// OmbItems lists the data items of a record in the order they are written, with the image
// word holding each item's offset, its element shape and how its length is counted.
#pragma once
#include <cstddef>
#include <cstdint>

struct SurfaceRecord;

// Words of a decoded image.
enum OmbWord : uint8_t {
    W_NAME, W_DESC, W_LAYER, W_FLAGS, W_POINT_COUNT, W_PCOUNT, W_TRIANGLE_COUNT, W_NX, W_NY,
    W_POINTS, W_OLD_INDEX, W_RUN_ENDS, W_NEIGHBOURS, W_BREAK_CODES, W_BREAK_VERTEX_COUNT,
    W_BREAK_VERTICES, W_BREAKS, W_BREAK_STARTS, W_DERIV, W_GRID, W_STATS, W_OPTION_DATA,
    W_OWN, W_OWNER_DATA, W_TGRD, W_SPARE, W_NEXT, W_UNUSED, W_WORD_COUNT
};
// Reals of a decoded image: the 12 extents (point, then grid), then the two cell sizes.
enum OmbReal : uint8_t { R_EXTENTS = 0, R_CELL_X = 12, R_CELL_Y = 13, R_REAL_COUNT = 14 };

struct OmbImage {
    uint32_t word[W_WORD_COUNT] = {};
    double real[R_REAL_COUNT] = {};
};

// One field of an image: `count` consecutive words or reals from `index`, at byte `at`.
struct OmbField {
    uint16_t at;
    bool real;
    uint8_t index;
    uint8_t count;
};

struct OmbImageLayout {
    uint32_t version;
    uint16_t size;  // image bytes
    const OmbField* fields;
    size_t fieldCount;
};

constexpr size_t kOmbImageSize = 220;
constexpr size_t kOmbNameBytes = 40;  // most bytes of a stored name, NUL included

// The layout of a version, or null for an unknown version word.
const OmbImageLayout* FindOmbLayout(uint32_t version);

// Decodes `layout->size` bytes of an image (byte-reversed when `swapped`).
void DecodeOmbImage(const OmbImageLayout& layout, const uint8_t* bytes, bool swapped, OmbImage& image);
// Encodes the image of the current version into kOmbImageSize bytes.
void EncodeOmbImage(const OmbImage& image, bool swapped, uint8_t* bytes);
// Encodes the image into `layout.size` bytes of that layout (an older one for its writers);
// words and reals the layout has no field for are not stored, gaps are zero.
void EncodeOmbImageAs(const OmbImageLayout& layout, const OmbImage& image, bool swapped,
                      uint8_t* bytes);

// Element shapes of the data items: the widths of an element's parts, in memory order; a
// negative width is a part kept in the file's little-endian order whatever the byte order.
struct OmbShape {
    uint8_t size;          // element bytes
    int8_t parts[6];
    uint8_t partCount;
};

// How an item's element count is found from the record.
enum OmbCount : uint8_t {
    C_POINTS_X3,        // PointCount x 3 reals
    C_POINT_COUNT,      // PointCount words (written; read back as PCount)
    C_PCOUNT,           // PCount elements
    C_LAST_RUN_END,     // TinRunEnds[PCount - 1] words
    C_BREAK_CODES,      // (PCount >> 2) + 1 bytes
    C_BREAKS,           // Breaks words
    C_BREAK_VERTICES,   // BreakVertexCount words
    C_GRID_NODES,       // (nx + 1)(ny + 1) values
    C_STATS_WORDS,      // the 12 words of the statistics block
    C_TRIANGLES,        // TriangleCount elements
};

struct OmbItem {
    OmbWord word;                     // image word holding the item's offset
    size_t member;                    // offset of the pointer field in SurfaceRecord
    const OmbShape* shape;
    OmbCount count;
};

extern const OmbItem OmbItems[];
extern const size_t OmbItemCount;

// The pointer field of an item in a record.
void** OmbItemField(SurfaceRecord* record, const OmbItem& item);
// Elements of an item as the record's counts give them (the read count of OldIndexMap is
// PCount); 64-bit so that no product overflows.
uint64_t OmbItemElements(const SurfaceRecord& record, const OmbItem& item, bool reading);

// Converts `count` elements of `shape` between memory (native) and file bytes.
void EncodeOmbElements(const OmbShape& shape, const uint8_t* memory, uint64_t count, bool swapped,
                       uint8_t* file);
void DecodeOmbElements(const OmbShape& shape, const uint8_t* file, uint64_t count, bool swapped,
                       uint8_t* memory);

// Numbers in file order: little-endian, or reversed when `swapped`.
uint32_t GetOmbU32(const uint8_t* bytes, bool swapped);
void PutOmbU32(uint8_t* bytes, uint32_t value, bool swapped);
