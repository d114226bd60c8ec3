// The binary surface file: a full round trip in both byte orders, fixtures written here byte
// by byte from the file layout (all three record versions, both byte orders), damaged files
// (hand-made faults, then a loop of truncations and bit flips), and saves that fail.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "hxad_test.h"
#include "surface_select_fixture.h"
#include "ormesa/messages.h"
#include "ormesa/omb_file.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/tin.h"

using hxtest::Host;

namespace {

// The process id in the name keeps test processes running at the same time out of each other's
// files.
const std::string Folder = std::string(HX_BINARY_DIR) + "/omb_file_" + std::to_string(::getpid());

// The stream is read through its raw buffer, so bytes that look like white space are kept. A file
// that cannot be opened gives an empty vector.
std::vector<uint8_t> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
// The stream is a temporary that closes at the end of the statement, so the file is complete when
// the function returns. Existing content is replaced.
void Put(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Fills n elements with random bytes from a fixed seed, so every run compares the same data. The
// memory comes from malloc and passes to the record that receives it. The bytes need not form
// sensible values, so this suits only arrays that are stored and compared raw.
template <class T>
T* Array(size_t n, unsigned seed) {
    T* a = static_cast<T*>(std::malloc(n * sizeof(T)));
    std::mt19937 random(seed);
    for (size_t k = 0; k < n * sizeof(T); ++k)
        reinterpret_cast<uint8_t*>(a)[k] = static_cast<uint8_t>(random());
    return a;
}

// A surface with every part: points with a TIN, breaklines and codes, derivatives, a grid,
// statistics, triangle flags, strings and a tgrd sub-record.
void FillSurface(SurfaceRecord& s, const char* name, unsigned seed) {
    SetStringField(&s.Name, name);
    SetStringField(&s.Desc, "a description");
    SetStringField(&s.Layer, "TERRAIN");
    const uint32_t n = 40;
    // Three doubles of eight bytes for each point.
    s.Points = static_cast<double*>(std::malloc(n * 24));
    std::mt19937 random(seed);
    for (uint32_t k = 0; k < n; ++k) {
        // Dividing by 3 and by 7 gives coordinates that mostly have no short binary form, so a
        // loss of precision on the way through the file would show in the byte comparison.
        s.Points[3 * k] = 1000.0 + random() % 997 / 3.0;
        s.Points[3 * k + 1] = 2000.0 + random() % 991 / 7.0;
        s.Points[3 * k + 2] = random() % 100 / 4.0;
    }
    s.PointCount = s.PCount = n;
    // BuildTin takes no argument and works on CurrentSurface, so the global is pointed at this
    // record for the call and then set back.
    SurfaceRecord* was = CurrentSurface;
    CurrentSurface = &s;
    ASSERT_EQ(BuildTin(), TIN_COMPLETE);
    CurrentSurface = was;
    // The arrays from here on are sized after BuildTin has run, since TriangleCount, which sizes
    // the triangle flags below, is not set anywhere in this function.
    s.OldIndexMap = Array<uint32_t>(s.PointCount, seed + 1);
    s.Breaks = 2;
    s.BreakVertexCount = 5;
    s.BreakStarts = static_cast<uint32_t*>(std::malloc(8));
    // Two breaklines share the five vertices: the first takes entries 0 to 2, the second entries 3
    // and 4.
    s.BreakStarts[0] = 0, s.BreakStarts[1] = 3;
    s.BreakVertices = static_cast<uint32_t*>(std::malloc(20));
    // The remainder keeps each index below PCount, which the reader demands; with 40 points the
    // indices are 0, 7, 14, 21 and 28.
    for (uint32_t k = 0; k < 5; ++k) s.BreakVertices[k] = (k * 7) % s.PCount;
    // Frees whatever codes the record already holds before the pointer is replaced; a null pointer
    // is fine here.
    std::free(s.PointBreakCodes);
    // One byte serves four points, plus one extra byte: 11 bytes for 40 points.
    s.PointBreakCodes = Array<uint8_t>((s.PCount >> 2) + 1, seed + 2);
    s.Deriv = reinterpret_cast<DerivRecord*>(Array<uint8_t>(16 * s.PCount, seed + 3));
    s.CCount[0] = 3, s.CCount[1] = 2;
    s.CSize[0] = 2.5, s.CSize[1] = 4.0;
    // The counts are cells, the array holds nodes: 3 x 2 cells need 4 x 3 = 12 floats.
    s.Grid = static_cast<float*>(std::malloc(12 * 4));
    for (int k = 0; k < 12; ++k) s.Grid[k] = static_cast<float>(k) * 1.5f - 3.0f;
    s.Stats = reinterpret_cast<SurfaceStats*>(Array<uint8_t>(48, seed + 4));
    s.Own = reinterpret_cast<TriangleFlags*>(Array<uint8_t>(12 * s.TriangleCount, seed + 5));
    s.Flags |= SURF_HAS_OWN | SURF_HAS_TGRD | SURF_GRID_TIN;
    // The sub-record gets only a grid, so the round trip also covers a record whose point arrays
    // are absent. One by one cell makes four nodes, 16 bytes.
    s.Tgrd = NewSurfaceRecord();
    s.Tgrd->CCount[0] = 1, s.Tgrd->CCount[1] = 1;
    s.Tgrd->Grid = static_cast<float*>(std::malloc(16));
    for (int k = 0; k < 4; ++k) s.Tgrd->Grid[k] = 10.0f + static_cast<float>(k);
    // Comes last because the extents are derived from the points and the grid filled in above.
    UpdateSurfaceExtents(&s);
}

// The size is in bytes, not elements. Presence is compared first and ends the check on a
// difference, so memcmp never gets one null pointer. Comparing bytes also lets random patterns
// that happen to be NaN match themselves.
template <class T>
void ExpectSameArray(const T* a, const T* b, size_t bytes, const char* what) {
    ASSERT_EQ(a == nullptr, b == nullptr) << what;
    if (a) {
        EXPECT_EQ(std::memcmp(a, b, bytes), 0) << what;
    }
}

// Gives a null string its own text, so an absent string and an empty one do not compare equal.
std::string Text(const char* t) { return t ? t : "(none)"; }

// Field by field; `a` as saved (modified bit and marks cleared), `b` as read.
void ExpectSameSurface(const SurfaceRecord& a, const SurfaceRecord& b) {
    EXPECT_EQ(Text(a.Name), Text(b.Name));
    EXPECT_EQ(Text(a.Desc), Text(b.Desc));
    EXPECT_EQ(Text(a.Layer), Text(b.Layer));
    // Saving clears the modified bit and reading sets it, so it is the one flag that must differ.
    EXPECT_EQ(a.Flags | SURF_MODIFIED, b.Flags);
    EXPECT_EQ(std::memcmp(a.Pextents, b.Pextents, sizeof a.Pextents), 0);
    EXPECT_EQ(std::memcmp(a.Gextents, b.Gextents, sizeof a.Gextents), 0);
    EXPECT_EQ(a.PCount, b.PCount);
    // The reader holds only the TIN points, so both counts agree afterwards whatever the saved
    // PointCount was.
    EXPECT_EQ(b.PointCount, b.PCount);
    EXPECT_EQ(a.TriangleCount, b.TriangleCount);
    EXPECT_EQ(a.CSize[0], b.CSize[0]);
    EXPECT_EQ(a.CSize[1], b.CSize[1]);
    EXPECT_EQ(a.CCount[0], b.CCount[0]);
    EXPECT_EQ(a.CCount[1], b.CCount[1]);
    EXPECT_EQ(a.BreakVertexCount, b.BreakVertexCount);
    EXPECT_EQ(a.Breaks, b.Breaks);
    const size_t n = a.PCount;
    ExpectSameArray(a.Points, b.Points, 24 * n, "points");
    ExpectSameArray(a.OldIndexMap, b.OldIndexMap, 4 * n, "old index map");
    ExpectSameArray(a.TinRunEnds, b.TinRunEnds, 4 * n, "run ends");
    // The run ends are running totals, so the last one is the length of the neighbour array. With
    // no points there is no last entry to read.
    if (a.TinRunEnds && n)
        ExpectSameArray(a.TinNeighbours, b.TinNeighbours, 4 * a.TinRunEnds[n - 1], "neighbours");
    ExpectSameArray(a.PointBreakCodes, b.PointBreakCodes, (n >> 2) + 1, "break codes");
    ExpectSameArray(a.BreakStarts, b.BreakStarts, 4 * a.Breaks, "break starts");
    ExpectSameArray(a.BreakVertices, b.BreakVertices, 4 * a.BreakVertexCount, "break vertices");
    ExpectSameArray(reinterpret_cast<uint8_t*>(a.Deriv), reinterpret_cast<uint8_t*>(b.Deriv),
                    16 * n, "deriv");
    // A negative cell count would make the size below meaningless, so the grid is compared only
    // when both counts are zero or more.
    if (a.CCount[0] >= 0 && a.CCount[1] >= 0)
        ExpectSameArray(a.Grid, b.Grid, 4 * (a.CCount[0] + 1) * (a.CCount[1] + 1), "grid");
    ExpectSameArray(reinterpret_cast<uint8_t*>(a.Stats), reinterpret_cast<uint8_t*>(b.Stats), 48,
                    "stats");
    ExpectSameArray(reinterpret_cast<uint8_t*>(a.Own), reinterpret_cast<uint8_t*>(b.Own),
                    12 * a.TriangleCount, "own");
    // Must stop on a difference, since both sub-records are dereferenced next. The same comparison
    // then runs on them, going as deep as the saved chain of sub-records.
    ASSERT_EQ(a.Tgrd == nullptr, b.Tgrd == nullptr);
    if (a.Tgrd) {
        ExpectSameSurface(*a.Tgrd, *b.Tgrd);
    }
}

class OmbFile : public SurfaceStoreTest {
protected:
    OmbFile() : SurfaceStoreTest(Folder) {}
    // The list takes over the new record. The returned pointer is for changing or checking it
    // while it is listed and must not be used after FreeAllSurfaces.
    static SurfaceRecord* Named(const char* name, unsigned seed) {
        SurfaceRecord* r = NewSurfaceRecord();
        FillSurface(*r, name, seed);
        InsertSurface(r, false);
        return r;
    }
    // Starts at the record after WorkingSurface, which heads the list but is not counted.
    static int Count() {
        int n = 0;
        for (SurfaceRecord* r = WorkingSurface.Next; r; r = r->Next) ++n;
        return n;
    }
};

TEST_F(OmbFile, RoundTripInBothByteOrders) {
    FillSurface(WorkingSurface, "IGNORED", 7);
    // The working surface is saved without a name, which lets the reader put it back into
    // WorkingSurface instead of the list.
    std::free(WorkingSurface.Name);
    WorkingSurface.Name = nullptr;
    // The mark is set only to see the save clear it; with the last argument of the save at 0 the
    // unmarked records are written too.
    Named("HILL", 11)->Flags |= SURF_WRITE_MARK;
    Named("VALE", 13);
    // The second pass saves what the first one read, so the big-endian file also proves that
    // records built by the reader can be written again.
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const std::string path = Folder + "/all.omb";
        ASSERT_EQ(SaveOmbFileInOrder("*", path.c_str(), 0, bigEndian), 0) << Host::Transcript();
        for (SurfaceRecord* r = &WorkingSurface; r; r = r->Next)
            EXPECT_EQ(r->Flags & (SURF_MODIFIED | SURF_WRITE_MARK), 0u);
        // Keep copies of what was saved, then read into an empty list.
        std::vector<SurfaceRecord> saved(3);
        // The walk starts at WorkingSurface itself, so the copies are in file order: the nameless
        // surface, HILL, VALE.
        SurfaceRecord* r = &WorkingSurface;
        for (SurfaceRecord& copy : saved) {
            // The copies need their own arrays, because the originals are freed before the
            // comparison.
            ASSERT_EQ(CopySurface(&copy, r, r->Name), 1);
            r = r->Next;
        }
        FreeAllSurfaces();
        // Three records are read but only two are listed; the nameless one went to WorkingSurface.
        EXPECT_EQ(ReadOmbFile(path.c_str(), 0), 3) << Host::Transcript();
        ASSERT_EQ(Count(), 2);
        ExpectSameSurface(saved[0], WorkingSurface);
        ExpectSameSurface(saved[1], *WorkingSurface.Next);
        ExpectSameSurface(saved[2], *WorkingSurface.Next->Next);
        // The vector frees only the record structures, so the arrays they point to are released by
        // hand.
        for (SurfaceRecord& copy : saved) FreeSurfaceData(&copy);
        const std::vector<uint8_t> bytes = Bytes(path);
        // The file opens with the version word 0x0A000B05, whose high byte comes first in
        // big-endian order and whose low byte comes first otherwise.
        EXPECT_EQ(bytes[0], bigEndian ? 0x0A : 0x05);
    }
}

TEST_F(OmbFile, ReadingReplacesByNameAndInsertsNewOnes) {
    // Turns on insertion by name, which the positions checked further down depend on.
    surfsort = 1;
    Named("HILL", 1);
    const std::string path = Folder + "/one.omb";
    // The surface was named "HILL", so this also shows that the save finds names without regard to
    // case.
    ASSERT_EQ(SaveOmbFile("hill", path.c_str(), 0), 0);
    FreeAllSurfaces();
    Named("APEX", 2);
    SurfaceRecord* hill = Named("hill", 3);  // same name in another case: replaced in place
    Named("ZONE", 4);
    EXPECT_EQ(ReadOmbFile(path.c_str(), 0), 1);
    EXPECT_EQ(Count(), 3);
    // Read through the old pointer: the record itself is kept and refilled, and the name takes the
    // spelling found in the file.
    EXPECT_STREQ(hill->Name, "HILL");
    EXPECT_EQ(hill->PCount, 40u);
    EXPECT_TRUE(hill->Flags & SURF_MODIFIED);
    // With the rename prompt: a new name inserted in name order, "*" skips.
    Host::Feed({"mid"});
    EXPECT_EQ(ReadOmbFile(path.c_str(), 1), 1);
    // The order is now APEX, HILL, MID, ZONE, and the name typed as "mid" is held in capitals.
    EXPECT_STREQ(WorkingSurface.Next->Next->Name, "HILL");
    EXPECT_STREQ(WorkingSurface.Next->Next->Next->Name, "MID");
    Host::Feed({"*"});
    EXPECT_EQ(ReadOmbFile(path.c_str(), 1), 0);
    EXPECT_EQ(Count(), 4);
}

// The file layout written here field by field, independently of the add-on's writer.
struct Fixture {
    // The file image built so far; it grows with zeros, so a field that is never written reads as
    // 0.
    std::vector<uint8_t> bytes;
    bool big;
    // Writes the low `width` bytes of the value, extending the image if needed. Byte k of the
    // value goes to position k, or to its mirror position when `big` is set: 0x0A000B05 becomes 05
    // 0B 00 0A or 0A 00 0B 05. Writing the same offset again replaces the field, which is how the
    // damage tests patch a finished file.
    void At(size_t offset, uint64_t value, int width) {
        if (bytes.size() < offset + width) bytes.resize(offset + width);
        for (int k = 0; k < width; ++k)
            bytes[offset + (big ? width - 1 - k : k)] = static_cast<uint8_t>(value >> (8 * k));
    }
    // The bits are taken over unchanged and then placed as a 64-bit integer, so reals follow the
    // same byte order as whole numbers.
    void Real(size_t offset, double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        At(offset, bits, 8);
    }
    // The loop runs up to and including strlen, so the terminating zero is written. Single bytes
    // are the same in both byte orders.
    void Text(size_t offset, const char* t) {
        for (size_t k = 0; k <= std::strlen(t); ++k) At(offset + k, static_cast<uint8_t>(t[k]), 1);
    }
};

// One surface "HAND": 3 points, a 1 x 1 grid, one breakline of 2 vertices (where the
// version has them) and statistics (the current version only).
std::vector<uint8_t> HandFile(uint32_t version, bool big) {
    Fixture f{{}, big};
    // The header is the version, the number of records, and one file offset per record; with a
    // single record that makes 12 bytes, so the record follows at 12.
    f.At(0, version, 4);
    f.At(4, 1, 4);
    const size_t rec = 12;
    f.At(8, rec, 4);
    // Field positions counted from the start of the record, one set per version; `image` is the
    // record's size. A 0 in `codes` marks the version that has no breakline fields.
    struct Places {
        size_t image, flags, ext, pc, pcount, csize, nx, ny, points, codes, bvc, bv, breaks,
            bstarts, grid;
    };
    const Places p =
        version == 0x0A000B05u
            ? Places{220, 12, 16, 112, 116, 124, 140, 144, 148, 164, 168, 172, 176, 180, 188}
        : version == 0x0A000B14u
            ? Places{196, 188, 16, 112, 116, 120, 136, 140, 144, 160, 164, 168, 172, 176, 184}
            : Places{172, 164, 12, 108, 112, 116, 132, 136, 140, 0, 0, 0, 0, 0, 160};
    // Next free file offset, starting right behind the record image. Offsets stored in the record
    // count from the start of the file, so in the current version the name lies at 12 + 220 = 232.
    size_t data = rec + p.image;
    f.At(rec + 0, data, 4);
    f.Text(data, "hand");
    // Room for "hand" and its terminator, rounded up to eight bytes; the gap fills with zeros when
    // the next item is written.
    data += 8;
    f.At(rec + 4, data, 4);
    f.Text(data, "made by hand");
    data += 16;
    f.At(rec + p.flags, 0x1, 4);
    f.At(rec + p.pc, 3, 4);
    f.At(rec + p.pcount, 3, 4);
    f.Real(rec + p.csize, 5.0);
    f.Real(rec + p.csize + 8, 6.0);
    f.At(rec + p.nx, 1, 4);
    f.At(rec + p.ny, 1, 4);
    f.At(rec + p.points, data, 4);
    // The lowest height, -9, belongs to the last point and the highest, 6, to the second, so
    // extents copied from a single point would not pass the test.
    const double points[9] = {1, 2, 3, 4, 5, 6, 7, 8.5, -9};
    for (double v : points) f.Real(data, v), data += 8;
    f.At(rec + p.grid, data, 4);
    for (float v : {1.5f, 2.5f, 3.5f, 4.5f}) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        f.At(data, bits, 4);
        data += 4;
    }
    if (p.codes) {
        f.At(rec + p.codes, data, 4);
        // The single code byte puts everything after it on odd offsets, so the reader must also
        // manage words that are not aligned. In the current version the codes are at 344 and the
        // breakline starts at 345.
        f.At(data++, 0x09, 1);
        f.At(rec + p.bvc, 2, 4);
        f.At(rec + p.breaks, 1, 4);
        f.At(rec + p.bstarts, data, 4);
        f.At(data, 0, 4), data += 4;
        f.At(rec + p.bv, data, 4);
        // The one breakline joins points 0 and 2, the first and the last valid index.
        f.At(data, 0, 4), f.At(data + 4, 2, 4), data += 8;
    }
    if (version == 0x0A000B05u) {
        // Twelve words with different values, 48 bytes in all, so a byte order mistake or a shift
        // shows up in any of them.
        f.At(rec + 192, data, 4);
        for (uint32_t k = 0; k < 12; ++k) f.At(data, 0x01020300u + k, 4), data += 4;
    }
    return f.bytes;
}

TEST_F(OmbFile, HandMadeFilesOfEveryVersionAndByteOrder) {
    for (uint32_t version : {0x0A000B05u, 0x0A000B14u, 0x0A000B04u}) {
        for (bool big : {false, true}) {
            SCOPED_TRACE(std::to_string(version) + (big ? " big" : " little"));
            // Empties the list, so the surface found below can only come from the file just read.
            FreeAllSurfaces();
            const std::string path = Folder + "/hand.omb";
            Put(path, HandFile(version, big));
            ASSERT_EQ(ReadOmbFile(path.c_str(), 0), 1) << Host::Transcript();
            const SurfaceRecord* s = FindSurface("HAND");
            ASSERT_NE(s, nullptr);
            EXPECT_STREQ(s->Desc, "made by hand");
            EXPECT_EQ(s->PCount, 3u);
            // The flag word is taken from the file, with only the modified bit added by the
            // reader.
            EXPECT_EQ(s->Flags, 0x1u | SURF_MODIFIED);
            EXPECT_EQ(s->Points[7], 8.5);
            EXPECT_EQ(s->Points[8], -9.0);
            EXPECT_EQ(s->Pextents[2], -9.0);  // extents recomputed
            EXPECT_EQ(s->Pextents[5], 6.0);
            EXPECT_EQ(s->CSize[1], 6.0);
            ASSERT_NE(s->Grid, nullptr);
            EXPECT_EQ(s->Grid[3], 4.5f);
            EXPECT_EQ(s->Gextents[5], 4.5);
            if (version != 0x0A000B04u) {
                ASSERT_EQ(s->Breaks, 1u);
                EXPECT_EQ(s->BreakVertices[1], 2u);
                EXPECT_EQ(s->PointBreakCodes[0], 0x09);
            } else {
                EXPECT_EQ(s->Breaks, 0u);
            }
            if (version == 0x0A000B05u) {
                uint32_t word;
                // Offset 44 is the last of the twelve words, 0x01020300 + 11; reaching it unharmed
                // shows that the block was swapped word by word to its end.
                std::memcpy(&word, reinterpret_cast<const uint8_t*>(s->Stats) + 44, 4);
                EXPECT_EQ(word, 0x0102030Bu);
            }
        }
    }
}

TEST_F(OmbFile, DamagedFilesChangeNothing) {
    // A surface that is already listed, so each refused read can be checked for leaving the list
    // as it was.
    SurfaceRecord* kept = Named("KEPT", 5);
    const uint32_t keptPoints = kept->PCount;
    // Each row spoils one field. The breakline vertex lies at 12 + 220 + 24 + 72 + 16 + 1 + 4 + 4
    // = 353, past the texts, points, grid, code byte, start and first vertex. It gets 3, one above
    // the last of the three points.
    struct Fault {
        const char* what;
        size_t at;
        uint64_t value;
        int width;
    };
    // Offsets in the hand-made little-endian file of the current version (record at 12).
    const std::vector<Fault> faults = {
        {"huge N", 4, 0x40000000, 4},
        {"record beyond the file", 8, 0x7FFFFFF0, 4},
        {"PCount above PointCount", 12 + 116, 4, 4},
        {"points beyond the file", 12 + 112, 0x10000000, 4},
        {"negative grid size", 12 + 140, 0xFFFFFFFF, 4},
        {"grid beyond the file", 12 + 140, 0x7FFFFFFE, 4},
        {"breakline vertex beyond the points", 12 + 220 + 24 + 72 + 16 + 1 + 4 + 4, 3, 4},
        {"breakline start beyond the vertices", 12 + 220 + 24 + 72 + 16 + 1, 5, 4},
        {"name offset beyond the file", 12, 0x00FFFFFF, 4},
        {"text offset beyond the file", 16, 0x00FFFFFF, 4},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.what);
        // Every fault starts from a fresh, readable file, so a refusal is due to the patched field
        // alone.
        Fixture f{HandFile(0x0A000B05u, false), false};
        f.At(fault.at, fault.value, fault.width);
        const std::string path = Folder + "/bad.omb";
        Put(path, f.bytes);
        EXPECT_EQ(ReadOmbFile(path.c_str(), 0), -1) << Host::Transcript();
        EXPECT_EQ(FindSurface("HAND"), nullptr);
        EXPECT_EQ(Count(), 1);
        EXPECT_EQ(kept->PCount, keptPoints);
    }
    EXPECT_EQ(ReadOmbFile((Folder + "/missing.omb").c_str(), 0), -1);
    // The first four bytes match none of the three versions in either byte order, and the record
    // count is zero.
    Put(Folder + "/version.omb", {1, 2, 3, 4, 0, 0, 0, 0});
    EXPECT_EQ(ReadOmbFile((Folder + "/version.omb").c_str(), 0), -1);
    EXPECT_EQ(Count(), 1);
}

// Triangle flags must cover every triangle of the TIN (later code indexes them so).
TEST_F(OmbFile, TriangleFlagsShorterThanTheTinAreRefused) {
    SurfaceRecord* hill = Named("HILL", 51);
    const std::string path = Folder + "/tri.omb";
    // The save takes the lowered count as it stands and succeeds, so it is the reader that has to
    // notice that the TIN has one triangle more.
    hill->TriangleCount -= 1;
    ASSERT_EQ(SaveOmbFile("HILL", path.c_str(), 0), 0);
    FreeAllSurfaces();
    EXPECT_EQ(ReadOmbFile(path.c_str(), 0), -1);
    EXPECT_NE(Host::Transcript().find("fewer triangle flags"), std::string::npos);
    EXPECT_EQ(Count(), 0);
}

// A tgrd offset that points back at its own record reads without recursion.
TEST_F(OmbFile, SubRecordPointingBackIsReadOneLevelDeep) {
    Fixture f{HandFile(0x0A000B05u, false), false};
    // Words 208 and 212 hold the offsets of the tgrd and of the spare record; both are set to 12,
    // the record's own place.
    f.At(12 + 208, 12, 4);
    f.At(12 + 212, 12, 4);
    const std::string path = Folder + "/loop.omb";
    Put(path, f.bytes);
    ASSERT_EQ(ReadOmbFile(path.c_str(), 0), 1);
    const SurfaceRecord* s = FindSurface("HAND");
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->Tgrd, nullptr);
    // The inner records are read as data, but their own offsets are not followed, which is what
    // ends the loop.
    EXPECT_EQ(s->Tgrd->Tgrd, nullptr);
    EXPECT_EQ(s->Tgrd->SpareSurface, nullptr);
}

// A sub-record announcing more points than its TIN points: its per-point arrays are read for
// the TIN points, so it is held (and saved again) with that count, as a top-level record is.
TEST_F(OmbFile, SubRecordPointCountFollowsItsTinPoints) {
    for (size_t word : {size_t{208}, size_t{212}}) {  // the tgrd, the spare record
        SCOPED_TRACE(word);
        FreeAllSurfaces();
        Fixture f{HandFile(0x0A000B05u, false), false};
        // The sub-record is appended to the finished file, so none of the offsets already stored
        // have to change.
        const size_t sub = f.bytes.size();
        f.At(12 + word, sub, 4);
        f.At(sub + 219, 0, 1);          // the image, all absent but what follows
        f.At(sub + 112, 3000, 4);       // PointCount
        f.At(sub + 116, 2, 4);          // PCount
        size_t data = sub + 220;
        f.At(sub + 148, data, 4);       // points: PointCount x 3 reals
        // Nine thousand reals are really present, so the file is whole and the larger count is not
        // refused for pointing past its end.
        for (int k = 0; k < 3 * 3000; ++k) f.Real(data, k * 0.5), data += 8;
        f.At(sub + 152, data, 4);       // old index map: PCount words
        f.At(data, 7, 4), f.At(data + 4, 9, 4);
        const std::string path = Folder + "/sub.omb";
        Put(path, f.bytes);
        ASSERT_EQ(ReadOmbFile(path.c_str(), 0), 1) << Host::Transcript();
        SurfaceRecord* s = FindSurface("HAND");
        ASSERT_NE(s, nullptr);
        SurfaceRecord* read = word == 208 ? s->Tgrd : s->SpareSurface;
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->PointCount, 2u);
        // Saved again and reread: the sub-record holds its two points and two indices.
        const std::string again = Folder + "/sub_again.omb";
        ASSERT_EQ(SaveOmbFile("HAND", again.c_str(), 0), 0) << Host::Transcript();
        // All 3000 points would take 72000 bytes, so a size below 1000 shows that only the two
        // held points were written.
        EXPECT_LT(Bytes(again).size(), 1000u);
        FreeAllSurfaces();
        ASSERT_EQ(ReadOmbFile(again.c_str(), 0), 1) << Host::Transcript();
        // The earlier pointers went with the freed list, so the surface and its sub-record are
        // looked up afresh.
        s = FindSurface("HAND");
        ASSERT_NE(s, nullptr);
        read = word == 208 ? s->Tgrd : s->SpareSurface;
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->PCount, 2u);
        ASSERT_NE(read->OldIndexMap, nullptr);
        EXPECT_EQ(read->OldIndexMap[1], 9u);
        // Coordinate k was written as k * 0.5, so index 5, the last coordinate of the second
        // point, is 2.5.
        EXPECT_EQ(read->Points[5], 2.5);
    }
}

// Truncations and bit flips of a real file: every read ends, without fault or leak.
TEST_F(OmbFile, MutatedFilesNeverCrash) {
    Named("HILL", 21);
    Named("VALE", 22);
    const std::string good = Folder + "/good.omb";
    ASSERT_EQ(SaveOmbFile("*", good.c_str(), 0), 0);
    const std::vector<uint8_t> original = Bytes(good);
    // The fixed seed repeats the same damage on every run, so a failing round can be reproduced.
    std::mt19937 random(12345);
    const std::string path = Folder + "/mutated.omb";
    for (int round = 0; round < 1500; ++round) {
        std::vector<uint8_t> bytes = original;
        if (round % 3 == 0) {
            // The new length is always shorter than the original and can be zero, which also
            // covers an empty file.
            bytes.resize(random() % bytes.size());
        } else {
            // One to eight flips, each at its own random byte and bit; two may hit the same bit
            // and cancel out.
            const int flips = 1 + static_cast<int>(random() % 8);
            for (int k = 0; k < flips; ++k)
                bytes[random() % bytes.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
        }
        Put(path, bytes);
        // The result is not checked, because a flip in plain data such as a coordinate can leave a
        // readable file.
        ReadOmbFile(path.c_str(), 0);
        // Whatever was accepted is released, so damaged data is also walked by the freeing code
        // and the next round starts with an empty list.
        FreeAllSurfaces();
        Host::Reset();
    }
    // The header region, word by word, with extreme values.
    for (size_t at = 0; at + 4 <= 8 + 8 + 220; at += 4) {
        for (uint32_t value : {0u, 1u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
            std::vector<uint8_t> bytes = original;
            std::memcpy(bytes.data() + at, &value, 4);
            Put(path, bytes);
            ReadOmbFile(path.c_str(), 0);
            FreeAllSurfaces();
        }
    }
}

TEST_F(OmbFile, FailedSaveKeepsTheOldFileAndTheModifiedBit) {
    SurfaceRecord* hill = Named("HILL", 31);
    const std::string path = Folder + "/keep.omb";
    ASSERT_EQ(SaveOmbFile("HILL", path.c_str(), 0), 0);
    const std::vector<uint8_t> before = Bytes(path);
    // The first save cleared both bits; they are set again to see whether a failing save leaves
    // them alone.
    hill->Flags |= SURF_MODIFIED | SURF_WRITE_MARK;
    // A full disk: writes beyond a few hundred bytes fail.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the save has to handle.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, since an unprivileged process could not raise a lowered hard
    // limit again.
    small.rlim_cur = 300;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = SaveOmbFile("HILL", path.c_str(), 0);
    // Put back before any check runs, because the limit holds for the whole process, including a
    // log file the test run may write.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(Bytes(path), before);
    EXPECT_TRUE(hill->Flags & SURF_MODIFIED);
    EXPECT_TRUE(hill->Flags & SURF_WRITE_MARK);
    // The save builds its file under this temporary name, and a failure must not leave it behind.
    EXPECT_FALSE(std::ifstream(path + ".~tmp").good());
    EXPECT_NE(Host::Transcript().find("was not written"), std::string::npos) << Host::Transcript();
    // A folder that does not exist; an unknown surface; nothing marked.
    EXPECT_EQ(SaveOmbFile("HILL", (Folder + "/no/such/x.omb").c_str(), 0), -1);
    EXPECT_EQ(SaveOmbFile("NONE", path.c_str(), 0), -1);
    ClearWriteMarks();
    // With the last argument at 1 only marked records count, so with no marks left there is
    // nothing to write. That is an error, and the old file is not replaced by an empty one.
    EXPECT_EQ(SaveOmbFile("*", path.c_str(), 1), -1);
    EXPECT_EQ(Bytes(path), before);
    EXPECT_TRUE(hill->Flags & SURF_MODIFIED);
}

TEST_F(OmbFile, MarkedOnlyWritesTheMarkedRecords) {
    Named("HILL", 41);
    Named("VALE", 42)->Flags |= SURF_WRITE_MARK;
    const std::string path = Folder + "/marked.omb";
    // The same "*" as in the full save, narrowed to the marked records by the last argument; VALE
    // is second in the list, so taking just the first record would fail.
    ASSERT_EQ(SaveOmbFile("*", path.c_str(), 1), 0);
    FreeAllSurfaces();
    // The returned count and the two lookups together show that the file held VALE and nothing
    // else.
    EXPECT_EQ(ReadOmbFile(path.c_str(), 0), 1);
    ASSERT_NE(FindSurface("VALE"), nullptr);
    EXPECT_EQ(FindSurface("HILL"), nullptr);
}

}  // namespace
