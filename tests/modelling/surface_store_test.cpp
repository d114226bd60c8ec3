// Surface records and the list: lookup, ordered insertion, deep copy and freeing (run
// under the sanitizers this also shows that nothing leaks or is freed twice).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "ormesa/options.h"
#include "ormesa/surface.h"

namespace {

// Exercises surface records and the global list that hangs off WorkingSurface, which acts as the
// list head. The helpers build heap records, either bare with a name or with their arrays filled,
// and a test then inserts, copies or strips them. Inserting a record hands it to the list, and
// FreeAllSurfaces releases it at teardown. A heap record that never enters the list is released by
// the test in two steps: FreeSurfaceData for its contents, then free for the record itself.
// Records on the stack must stay out of the list.
class SurfaceStore : public ::testing::Test {
protected:
    void SetUp() override {
        FreeAllSurfaces();
        // The sort setting is global, so a value left by the order table would change where later
        // tests insert.
        surfsort = 0;
    }
    void TearDown() override {
        FreeAllSurfaces();
        surfsort = 0;
    }
    static SurfaceRecord* Named(const char* name) {
        SurfaceRecord* r = NewSurfaceRecord();
        SetStringField(&r->Name, name);
        return r;
    }
    // Starts after WorkingSurface, so the head is not listed; each name is followed by a space,
    // including the last.
    static std::string Order() {
        std::string s;
        for (SurfaceRecord* r = WorkingSurface.Next; r; r = r->Next) s += std::string(r->Name) + " ";
        return s;
    }
    // Fills with seed, seed + 1 and so on, so that a byte comparison would notice shifted or
    // missing elements. The record that receives the array owns it.
    template <class T>
    static T* Array(size_t n, int seed) {
        T* a = static_cast<T*>(std::malloc(n * sizeof(T)));
        for (size_t i = 0; i < n; ++i) a[i] = static_cast<T>(seed + i);
        return a;
    }
    // A record with every array filled and a triangle grid below it.
    static SurfaceRecord* Full(const char* name) {
        SurfaceRecord* r = Named(name);
        SetStringField(&r->Desc, "description");
        SetStringField(&r->Layer, "LAYER");
        r->PointCount = r->PCount = 5;
        r->Points = Array<double>(15, 1);
        r->TinRunEnds = Array<uint32_t>(5, 0);
        // The last run end must equal the length of TinNeighbours, 6; the fill alone would have
        // left 4 here.
        r->TinRunEnds[4] = 6;
        r->TinNeighbours = Array<uint32_t>(6, 0);
        r->PointBreakCodes = Array<uint8_t>(2, 1);
        r->Breaks = 1;
        r->BreakStarts = Array<uint32_t>(1, 0);
        r->BreakVertexCount = 3;
        r->BreakVertices = Array<uint32_t>(3, 0);
        r->Stats = reinterpret_cast<SurfaceStats*>(std::calloc(1, kSurfaceStatsSize));
        r->TriangleCount = 2;
        r->Own = reinterpret_cast<TriangleFlags*>(std::calloc(2, kTriangleFlagsSize));
        r->Deriv = reinterpret_cast<DerivRecord*>(std::calloc(5, kDerivRecordSize));
        // 2 by 1 cells have (2 + 1) * (1 + 1) = 6 nodes, the size of Grid below.
        r->CCount[0] = 2;
        r->CCount[1] = 1;
        r->Grid = Array<float>(6, 3);
        // The nested record belongs to r and goes when r's data is freed.
        r->Tgrd = NewSurfaceRecord();
        r->Tgrd->PointCount = 1;
        r->Tgrd->Points = Array<double>(3, 7);
        r->Flags = SURF_MODIFIED | SURF_HAS_TGRD | SURF_HAS_OWN;
        return r;
    }
};

TEST_F(SurfaceStore, FindByNameWithoutCase) {
    InsertSurface(Named("ALPHA"), false);
    InsertSurface(Named("Beta"), false);
    EXPECT_EQ(FindSurface("."), &WorkingSurface);
    ASSERT_NE(FindSurface("alpha"), nullptr);
    EXPECT_STREQ(FindSurface("alpha")->Name, "ALPHA");
    EXPECT_STREQ(FindSurface("BETA")->Name, "Beta");
    EXPECT_EQ(FindSurface("gamma"), nullptr);
    // The first entry's predecessor is the head, so unlinking or inserting needs no special case
    // at the front.
    EXPECT_EQ(FindSurfacePredecessor("ALPHA"), &WorkingSurface);
    EXPECT_STREQ(FindSurfacePredecessor("beta")->Name, "ALPHA");
    // A null name yields the first entry of the list.
    EXPECT_STREQ(FindSurfaceNode(nullptr)->Name, "ALPHA");
}

TEST_F(SurfaceStore, InsertionOrderTable) {
    struct Case {
        uint8_t sort;
        bool bytes;
        const char* expected;
    };
    const Case cases[] = {
        {0, false, "M b A Z "},   // appended
        {1, false, "A b M Z "},   // by letters
        {1, true, "A M Z b "},    // lower case after every upper case
    };
    for (const Case& c : cases) {
        // SetUp runs once for the whole test, so each row has to empty the list itself.
        FreeAllSurfaces();
        // Must be set before the inserts, since each record's place is chosen as it goes in.
        surfsort = c.sort;
        for (const char* name : {"M", "b", "A", "Z"}) InsertSurface(Named(name), c.bytes);
        EXPECT_EQ(Order(), c.expected);
    }
}

TEST_F(SurfaceStore, CopyIsDeepAndFreesCleanly) {
    SurfaceRecord* source = Full("SRC");
    InsertSurface(source, false);
    SurfaceRecord* copy = NewSurfaceRecord();
    ASSERT_EQ(CopySurface(copy, source, "COPY"), 1);
    EXPECT_STREQ(copy->Name, "COPY");
    EXPECT_NE(copy->Points, source->Points);
    // Equal bytes at a different address show that the array was duplicated and not shared.
    EXPECT_EQ(0, std::memcmp(copy->Points, source->Points, 15 * sizeof(double)));
    EXPECT_NE(copy->TinNeighbours, source->TinNeighbours);
    EXPECT_NE(copy->Grid, source->Grid);
    ASSERT_NE(copy->Tgrd, nullptr);
    EXPECT_NE(copy->Tgrd, source->Tgrd);
    EXPECT_NE(copy->Tgrd->Points, source->Tgrd->Points);
    EXPECT_EQ(copy->OptionData, 0u);
    InsertSurface(copy, false);
    EXPECT_EQ(Order(), "SRC COPY ");
    // Replacing SRC in place keeps the list order.
    SurfaceRecord* replacement = Full("src");
    // "src" matches "SRC" despite the case. The returned address is that of the old node, which
    // keeps its place while the listed name changes.
    EXPECT_EQ(StoreSurface(replacement, false), source);
    EXPECT_EQ(Order(), "src COPY ");
}

TEST_F(SurfaceStore, EmptyArraysAreNotCopied) {
    SurfaceRecord* source = Named("S");
    source->Points = static_cast<double*>(std::malloc(3 * sizeof(double)));
    // The array is allocated but the count is 0, so the count, not the pointer, decides whether
    // anything is copied.
    source->PointCount = 0;
    SurfaceRecord copy{};
    ASSERT_EQ(CopySurface(&copy, source, nullptr), 1);
    EXPECT_EQ(copy.Points, nullptr);
    EXPECT_EQ(copy.Name, nullptr);
    // The copy lives on the stack, so its contents are released but not the record.
    FreeSurfaceData(&copy);
    FreeSurfaceData(source);
    std::free(source);
}

TEST_F(SurfaceStore, FreeDerivedKeepsPointsBreaksAndModifiedBit) {
    SurfaceRecord* r = Full("S");
    // SURF_MODIFIED is left out here, so finding it afterwards proves that FreeDerivedData set it;
    // both bits given here are gone by then.
    r->Flags = SURF_HAS_OWN | SURF_TRIFLAGS_EDITED;  // written, then derived data edited
    FreeDerivedData(r);
    EXPECT_NE(r->Points, nullptr);
    EXPECT_NE(r->BreakVertices, nullptr);
    EXPECT_NE(r->PointBreakCodes, nullptr);
    EXPECT_EQ(r->TinRunEnds, nullptr);
    EXPECT_EQ(r->Grid, nullptr);
    EXPECT_EQ(r->Tgrd, nullptr);
    EXPECT_EQ(r->Own, nullptr);
    EXPECT_EQ(r->Flags, SURF_MODIFIED);
    FreeSurfaceData(r);
    EXPECT_EQ(r->Flags, 0u);
    EXPECT_EQ(r->Points, nullptr);
    std::free(r);
}

TEST_F(SurfaceStore, ExtentsOfPointsAndGrid) {
    SurfaceRecord r{};
    double one[3] = {3, 4, 5};
    r.Points = one;
    // PointCount stays 0, so the point extents have to come from PCount.
    r.PCount = 1;
    uint32_t nullBits = 0xFF000000u;
    float gridNull;
    // Copying the bits gives the exact null value, -2 to the power 127. It is finite and widens to
    // double without rounding, so the equality test below holds.
    std::memcpy(&gridNull, &nullBits, sizeof gridNull);
    float grid[4] = {gridNull, gridNull, gridNull, gridNull};
    r.Grid = grid;
    r.CCount[0] = r.CCount[1] = 1;
    UpdateSurfaceExtents(&r);
    // Minima fill slots 0 to 2 and maxima 3 to 5; a single point makes them equal.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(r.Pextents[k], one[k]);
        EXPECT_EQ(r.Pextents[k + 3], one[k]);
    }
    EXPECT_EQ(r.Gextents[2], static_cast<double>(gridNull));
    EXPECT_TRUE(r.Flags & SURF_MODIFIED);
    // Two of the four nodes now hold data. The nulls lie far below -1, so a minimum of -1 shows
    // they were skipped.
    grid[1] = 2;
    grid[3] = -1;
    UpdateSurfaceExtents(&r);
    EXPECT_EQ(r.Gextents[2], -1);
    EXPECT_EQ(r.Gextents[5], 2);
}

TEST_F(SurfaceStore, BreakVertexZMatchesExactly) {
    SurfaceRecord r{};
    double pts[9] = {0, 0, 1, 5, 5, 2, 9, 1, 3};
    uint32_t starts[2] = {0, 2}, verts[4] = {0, 1, 1, 2};
    r.Points = pts;
    r.PointCount = r.PCount = 3;
    r.Breaks = 2;
    r.BreakStarts = starts;
    r.BreakVertexCount = 4;
    r.BreakVertices = verts;
    // The first probe is the last vertex of the last line, so the search must reach the final
    // entry. The second is off by 1e-12, which a double still tells apart from 1.
    double last[3] = {9, 1, 0}, near[3] = {9, 1 + 1e-12, 0};
    EXPECT_EQ(FindBreakVertexZ(&r, last), 1);
    EXPECT_EQ(last[2], 3);
    EXPECT_EQ(FindBreakVertexZ(&r, near), 0);
}

TEST_F(SurfaceStore, WriteMarksCleared) {
    InsertSurface(Named("A"), false);
    // The second bit shows that clearing removes the mark alone, on the head as well as on listed
    // records.
    WorkingSurface.Flags = SURF_WRITE_MARK | SURF_MODIFIED;
    WorkingSurface.Next->Flags = SURF_WRITE_MARK;
    ClearWriteMarks();
    EXPECT_EQ(WorkingSurface.Flags, SURF_MODIFIED);
    EXPECT_EQ(WorkingSurface.Next->Flags, 0u);
}

}  // namespace
