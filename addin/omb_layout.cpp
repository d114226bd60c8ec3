// The record images and data items of the binary surface file, and the byte-order codecs
// that the writer and the reader share.
#include "ormesa/omb_layout.h"

#include <cstring>

#include "ormesa/surface.h"

namespace {

// The current image (220 bytes).
constexpr OmbField Fields05[] = {
    {0, false, W_NAME, 3},
    {12, false, W_FLAGS, 1},
    {16, true, R_EXTENTS, 12},
    {112, false, W_POINT_COUNT, 1},
    {116, false, W_PCOUNT, 1},
    {120, false, W_TRIANGLE_COUNT, 1},
    {124, true, R_CELL_X, 2},
    {140, false, W_NX, 1},
    {144, false, W_NY, 1},
    {148, false, W_POINTS, 1},
    {152, false, W_OLD_INDEX, 1},
    {156, false, W_RUN_ENDS, 1},
    {160, false, W_NEIGHBOURS, 1},
    {164, false, W_BREAK_CODES, 1},
    {168, false, W_BREAK_VERTEX_COUNT, 1},
    {172, false, W_BREAK_VERTICES, 1},
    {176, false, W_BREAKS, 1},
    {180, false, W_BREAK_STARTS, 1},
    {184, false, W_DERIV, 1},
    {188, false, W_GRID, 1},
    {192, false, W_STATS, 1},
    {196, false, W_OPTION_DATA, 1},
    {200, false, W_OWN, 1},
    {204, false, W_OWNER_DATA, 1},
    {208, false, W_TGRD, 1},
    {212, false, W_SPARE, 1},
    {216, false, W_NEXT, 1},
};

// The older image of 196 bytes (no triangle count, statistics, triangle flags, sub-records).
constexpr OmbField Fields14[] = {
    {0, false, W_NAME, 3},
    {12, false, W_UNUSED, 1},
    {16, true, R_EXTENTS, 12},
    {112, false, W_POINT_COUNT, 1},
    {116, false, W_PCOUNT, 1},
    {120, true, R_CELL_X, 2},
    {136, false, W_NX, 1},
    {140, false, W_NY, 1},
    {144, false, W_POINTS, 1},
    {148, false, W_OLD_INDEX, 1},
    {152, false, W_RUN_ENDS, 1},
    {156, false, W_NEIGHBOURS, 1},
    {160, false, W_BREAK_CODES, 1},
    {164, false, W_BREAK_VERTEX_COUNT, 1},
    {168, false, W_BREAK_VERTICES, 1},
    {172, false, W_BREAKS, 1},
    {176, false, W_BREAK_STARTS, 1},
    {180, false, W_DERIV, 1},
    {184, false, W_GRID, 1},
    {188, false, W_FLAGS, 1},
    {192, false, W_NEXT, 1},
};

// The oldest image of 172 bytes (also without break codes and breaklines).
constexpr OmbField Fields04[] = {
    {0, false, W_NAME, 3},       {12, true, R_EXTENTS, 12},     {108, false, W_POINT_COUNT, 1},
    {112, false, W_PCOUNT, 1},   {116, true, R_CELL_X, 2},      {132, false, W_NX, 1},
    {136, false, W_NY, 1},       {140, false, W_POINTS, 1},     {144, false, W_OLD_INDEX, 1},
    {148, false, W_RUN_ENDS, 1}, {152, false, W_NEIGHBOURS, 1}, {156, false, W_DERIV, 1},
    {160, false, W_GRID, 1},     {164, false, W_FLAGS, 1},      {168, false, W_NEXT, 1},
};

// Rows are found by exact version number. The current layout must stay first, because
// EncodeOmbImage writes Layouts[0]. Each size is the end of the last field: 216 + 4 = 220 in the
// first row.
constexpr OmbImageLayout Layouts[] = {
    {0x0A000B05u, 220, Fields05, sizeof Fields05 / sizeof Fields05[0]},
    {0x0A000B14u, 196, Fields14, sizeof Fields14 / sizeof Fields14[0]},
    {0x0A000B04u, 172, Fields04, sizeof Fields04 / sizeof Fields04[0]},
};

// Element shapes.
constexpr OmbShape Bytes = {1, {1}, 1};
constexpr OmbShape Words = {4, {4}, 1};
constexpr OmbShape Reals = {8, {8}, 1};
constexpr OmbShape Derivs = {16, {4, 4, 2, 2, 2, 2}, 6};  // two words, four half-words
// A negative width marks a part whose bytes keep their order in a swapped file too.
constexpr OmbShape TriFlags = {12, {4, 4, -4}, 3};        // the third word is kept as stored

// Reads / writes an unsigned value of `width` bytes in file order.
uint64_t Load(const uint8_t* p, int width, bool reversed) {
    // Byte k counts from the least significant, so the plain order is little-endian whatever the
    // processor: 05 0B 00 0A reads as 0x0A000B05. The cast comes before the shift, which reaches
    // 56 bits and would overflow an int.
    uint64_t v = 0;
    for (int k = 0; k < width; ++k)
        v |= static_cast<uint64_t>(p[reversed ? width - 1 - k : k]) << (8 * k);
    return v;
}
void Store(uint8_t* p, uint64_t v, int width, bool reversed) {
    for (int k = 0; k < width; ++k)
        p[reversed ? width - 1 - k : k] = static_cast<uint8_t>(v >> (8 * k));
}

// Native memory values of `width` bytes.
uint64_t LoadNative(const uint8_t* p, int width) {
    uint64_t v = 0;
    // Each width goes through an integer of its own size: two bytes copied straight into the
    // 64-bit value would land at its high end on a big-endian processor. memcpy allows unaligned
    // addresses. Any width not listed is taken as 8.
    switch (width) {
        case 1: v = *p; break;
        case 2: {
            uint16_t x;
            std::memcpy(&x, p, 2);
            v = x;
            break;
        }
        case 4: {
            uint32_t x;
            std::memcpy(&x, p, 4);
            v = x;
            break;
        }
        default: std::memcpy(&v, p, 8); break;
    }
    return v;
}
void StoreNative(uint8_t* p, uint64_t v, int width) {
    switch (width) {
        case 1: *p = static_cast<uint8_t>(v); break;
        case 2: {
            const uint16_t x = static_cast<uint16_t>(v);
            std::memcpy(p, &x, 2);
            break;
        }
        case 4: {
            const uint32_t x = static_cast<uint32_t>(v);
            std::memcpy(p, &x, 4);
            break;
        }
        default: std::memcpy(p, &v, 8); break;
    }
}

// Calls f(file offset in element, width, reversed) for each part of an element.
template <class F>
void ForEachPart(const OmbShape& shape, bool swapped, F f) {
    int at = 0;
    for (int k = 0; k < shape.partCount; ++k) {
        const int width = shape.parts[k] < 0 ? -shape.parts[k] : shape.parts[k];
        // `at` holds for file and memory alike. In a swapped file the parts of TriFlags at 0 and 4
        // are reversed, the one at 8 is not.
        f(at, width, swapped && shape.parts[k] > 0);
        at += width;
    }
}

}  // namespace

#define OMB_MEMBER(field) offsetof(SurfaceRecord, field)
// Each row ties an offset word of the image to a pointer member of the record, an element shape
// and a rule for the length. PlanRecord assigns offsets and WriteSurfaceRecord writes data in this
// row order, which keeps the two in step. The run ends precede the neighbours, whose number is
// taken from them.
const OmbItem OmbItems[] = {
    {W_POINTS, OMB_MEMBER(Points), &Reals, C_POINTS_X3},
    {W_OLD_INDEX, OMB_MEMBER(OldIndexMap), &Words, C_POINT_COUNT},
    {W_RUN_ENDS, OMB_MEMBER(TinRunEnds), &Words, C_PCOUNT},
    {W_NEIGHBOURS, OMB_MEMBER(TinNeighbours), &Words, C_LAST_RUN_END},
    {W_BREAK_CODES, OMB_MEMBER(PointBreakCodes), &Bytes, C_BREAK_CODES},
    {W_BREAK_STARTS, OMB_MEMBER(BreakStarts), &Words, C_BREAKS},
    {W_BREAK_VERTICES, OMB_MEMBER(BreakVertices), &Words, C_BREAK_VERTICES},
    {W_DERIV, OMB_MEMBER(Deriv), &Derivs, C_PCOUNT},
    {W_GRID, OMB_MEMBER(Grid), &Words, C_GRID_NODES},
    {W_STATS, OMB_MEMBER(Stats), &Words, C_STATS_WORDS},
    {W_OWN, OMB_MEMBER(Own), &TriFlags, C_TRIANGLES},
};
#undef OMB_MEMBER
const size_t OmbItemCount = sizeof OmbItems / sizeof OmbItems[0];

// The codecs step through memory by the shape sizes, so a record of another size would be read at
// wrong places; this stops the build instead.
static_assert(kDerivRecordSize == 16 && kSurfaceStatsSize == 48 && kTriangleFlagsSize == 12,
              "record sizes of the surface file");

// Returns null for an unknown version. A version read in the wrong byte order, such as 0x050B000A,
// matches no row.
const OmbImageLayout* FindOmbLayout(uint32_t version) {
    for (const OmbImageLayout& layout : Layouts)
        if (layout.version == version) return &layout;
    return nullptr;
}

uint32_t GetOmbU32(const uint8_t* bytes, bool swapped) {
    return static_cast<uint32_t>(Load(bytes, 4, swapped));
}
void PutOmbU32(uint8_t* bytes, uint32_t value, bool swapped) { Store(bytes, value, 4, swapped); }

void DecodeOmbImage(const OmbImageLayout& layout, const uint8_t* bytes, bool swapped,
                    OmbImage& image) {
    // Cleared first, so that words an older layout lacks read as 0, such as the triangle count of
    // the 196-byte image.
    image = OmbImage{};
    for (size_t f = 0; f < layout.fieldCount; ++f) {
        const OmbField& field = layout.fields[f];
        for (int k = 0; k < field.count; ++k) {
            if (field.real) {
                // The bytes are ordered as an integer and the bits then copied, so the double
                // undergoes no numeric conversion.
                const uint64_t bits = Load(bytes + field.at + 8 * k, 8, swapped);
                std::memcpy(&image.real[field.index + k], &bits, 8);
            } else {
                // A field may fill several entries: W_NAME with count 3 sets three words in a row
                // from offsets 0, 4 and 8, so the indexes of such words must stay adjacent.
                image.word[field.index + k] = GetOmbU32(bytes + field.at + 4 * k, swapped);
            }
        }
    }
}

void EncodeOmbImage(const OmbImage& image, bool swapped, uint8_t* bytes) {
    EncodeOmbImageAs(Layouts[0], image, swapped, bytes);
}

// `bytes` must hold layout.size bytes. Values the layout has no field for are left out: the
// 172-byte image carries no triangle count.
void EncodeOmbImageAs(const OmbImageLayout& layout, const OmbImage& image, bool swapped,
                      uint8_t* bytes) {
    std::memset(bytes, 0, layout.size);
    for (size_t f = 0; f < layout.fieldCount; ++f) {
        const OmbField& field = layout.fields[f];
        for (int k = 0; k < field.count; ++k) {
            if (field.real) {
                uint64_t bits = 0;
                std::memcpy(&bits, &image.real[field.index + k], 8);
                Store(bytes + field.at + 8 * k, bits, 8, swapped);
            } else {
                PutOmbU32(bytes + field.at + 4 * k, image.word[field.index + k], swapped);
            }
        }
    }
}

// Gives the address of the pointer member, so a caller can read or set it. The cast requires each
// member named in OmbItems to be a data pointer.
void** OmbItemField(SurfaceRecord* record, const OmbItem& item) {
    return reinterpret_cast<void**>(reinterpret_cast<char*>(record) + item.member);
}

uint64_t OmbItemElements(const SurfaceRecord& r, const OmbItem& item, bool reading) {
    switch (item.count) {
        case C_POINTS_X3: return static_cast<uint64_t>(r.PointCount) * 3;
        // The one length that depends on the direction.
        case C_POINT_COUNT: return reading ? r.PCount : r.PointCount;
        case C_PCOUNT: return r.PCount;
        // The last run end is the number of neighbours: ends 4, 9 and 15 give 15. When reading,
        // the run ends must therefore be in place before this is asked.
        case C_LAST_RUN_END: return r.TinRunEnds && r.PCount ? r.TinRunEnds[r.PCount - 1] : 0;
        // One byte for each full four points and one more: 7 points take 2 bytes, 8 take 3.
        case C_BREAK_CODES: return (static_cast<uint64_t>(r.PCount) >> 2) + 1;
        case C_BREAKS: return r.Breaks;
        case C_BREAK_VERTICES: return r.BreakVertexCount;
        case C_GRID_NODES:
            if (r.CCount[0] < 0 || r.CCount[1] < 0) return 0;
            // Nodes outnumber cells by one each way: 10 by 20 cells have 11 * 21 = 231 nodes.
            // Negative counts were refused above, since the unsigned cast would make them huge.
            return (static_cast<uint64_t>(r.CCount[0]) + 1) *
                   (static_cast<uint64_t>(r.CCount[1]) + 1);
        case C_STATS_WORDS: return kSurfaceStatsSize / 4;
        case C_TRIANGLES: return r.TriangleCount;
    }
    return 0;
}

// Elements are coded independently, so PutElements can pass a long array in chunks of whole
// elements. Both buffers need count * shape.size bytes.
void EncodeOmbElements(const OmbShape& shape, const uint8_t* memory, uint64_t count, bool swapped,
                       uint8_t* file) {
    for (uint64_t e = 0; e < count; ++e, memory += shape.size, file += shape.size)
        ForEachPart(shape, swapped, [&](int at, int width, bool reversed) {
            Store(file + at, LoadNative(memory + at, width), width, reversed);
        });
}

// The mirror of EncodeOmbElements: the same shape and `swapped` restore the values that were
// encoded.
void DecodeOmbElements(const OmbShape& shape, const uint8_t* file, uint64_t count, bool swapped,
                       uint8_t* memory) {
    for (uint64_t e = 0; e < count; ++e, memory += shape.size, file += shape.size)
        ForEachPart(shape, swapped, [&](int at, int width, bool reversed) {
            StoreNative(memory + at, Load(file + at, width, reversed), width);
        });
}
