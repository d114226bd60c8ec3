// Listing and loading the surfaces of a surface file: the two LISP functions through the
// loaded add-on (files written by this process's writer or byte by byte here), and the
// loader of a whole file in-process (byte order, the older record layout, the insertion
// order, a record carrying a triangle grid, files that are not surface files).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "omopt_fixture.h"
#include "surface_select_fixture.h"
#include "ormesa/omb_file.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/tin.h"

using hxtest::Host;

namespace {

// A surface file of the 196-byte record layout (the point-file converter's), written field
// by field in either byte order: per record a name (none for an empty text) and points.
struct Record196 {
    std::string name;
    std::vector<double> xyz;
};
std::vector<uint8_t> File196(const std::vector<Record196>& records, bool big,
                             uint32_t version = 0x0A000B14u) {
    std::vector<uint8_t> b;
    auto at = [&](size_t offset, uint64_t value, int width) {
        if (b.size() < offset + width) b.resize(offset + width);
        for (int k = 0; k < width; ++k)
            b[offset + (big ? width - 1 - k : k)] = static_cast<uint8_t>(value >> (8 * k));
    };
    at(0, version, 4);
    at(4, records.size(), 4);
    size_t pos = 8 + 4 * records.size();
    for (size_t k = 0; k < records.size(); ++k) {
        const Record196& r = records[k];
        const size_t rec = pos;
        at(8 + 4 * k, rec, 4);
        pos += 196;
        if (!r.name.empty()) {
            at(rec, pos, 4);
            for (char c : r.name) at(pos++, static_cast<uint8_t>(c), 1);
            at(pos++, 0, 1);
        }
        const size_t n = r.xyz.size() / 3;
        at(rec + 112, n, 4);
        at(rec + 116, n, 4);
        at(rec + 188, 0x1000, 4);
        if (n) at(rec + 144, pos, 4);
        for (double v : r.xyz) {
            uint64_t bits;
            std::memcpy(&bits, &v, 8);
            at(pos, bits, 8);
            pos += 8;
        }
        at(rec + 192, 0, 4);  // the Next word, ignored
    }
    b.resize(pos);
    return b;
}

void Put(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

bool Said(const std::string& text) { return Host::Transcript().find(text) != std::string::npos; }

// A named surface of `n` x `n` lattice points, in this process's list.
SurfaceRecord* Lattice(const char* name, int n, double z) {
    SurfaceRecord* s = name ? NewSurfaceRecord() : &WorkingSurface;
    if (name) SetStringField(&s->Name, name);
    s->PointCount = s->PCount = static_cast<uint32_t>(n * n);
    s->Points = static_cast<double*>(std::malloc(24 * s->PointCount));
    for (int k = 0; k < n * n; ++k) {
        s->Points[3 * k] = k % n;
        s->Points[3 * k + 1] = k / n;
        s->Points[3 * k + 2] = z + k;
    }
    UpdateSurfaceExtents(s);
    if (name) InsertSurface(s, false);
    return s;
}

// ---- the LISP functions -----------------------------------------------------------------

class OmbListLisp : public LoadedAddin {
protected:
    void TearDown() override {
        FreeAllSurfaces();
        LoadedAddin::TearDown();
    }
    // Writes "." (2 x 2 points) and the given named surfaces with this process's writer.
    void Save(const std::string& path, const std::vector<const char*>& names) {
        surfsort = 0;
        Lattice(nullptr, 2, 0);
        int n = 3;
        for (const char* name : names) Lattice(name, n++, 100);
        ASSERT_EQ(SaveOmbFile("*", path.c_str(), 0), 0);
        FreeAllSurfaces();
    }
    static std::string List(const std::string& path) {
        return Host::Call("(OMI_LSTOMB \"" + path + "\")");
    }
    static std::string Load(const std::string& path, const std::string& name) {
        return Host::Call("(OMI_LOADOMB \"" + path + "\" \"" + name + "\")");
    }
    static std::string Stat(const std::string& key, const std::string& name) {
        return Host::Call("(OMI_GETSTAT \"" + key + "\" \"" + name + "\")");
    }
};

TEST_F(OmbListLisp, ListsTheStoredNamesInDirectoryOrder) {
    Save(folder_ + "/all.omb", {"VALE", "HILL"});
    EXPECT_EQ(List(folder_ + "/all.omb"), "(\".\" \"VALE\" \"HILL\")") << Host::Transcript();
    // A hand-made file: a record without a name offset lists as "."; names as stored.
    Put(folder_ + "/hand.omb", File196({{"", {}}, {"col_a", {1, 2, 3}}}, true));
    EXPECT_EQ(List("hand.omb"), "(\".\" \"col_a\")") << Host::Transcript();
    // No surfaces: nothing (which this host shows as nil), and no fault.
    Put(folder_ + "/empty.omb", File196({}, false));
    EXPECT_EQ(List("empty.omb"), "nil");
    EXPECT_EQ(Host::Transcript().find("surface file"), std::string::npos);
}

// A path that cannot be opened is tried with ".omb" in place of the extension of its file
// part; a "." in a folder name is not an extension.
TEST_F(OmbListLisp, PathsAreRetriedWithTheOmbExtension) {
    ASSERT_EQ(std::system(("mkdir -p " + folder_ + "/sub.d").c_str()), 0);
    Save(folder_ + "/sub.d/terrain.omb", {"HILL"});
    Save(folder_ + "/sub.omb", {"DECOY"});
    const char* const found[] = {
        "sub.d/terrain.omb", "sub.d/terrain", "sub.d/terrain.", "sub.d/terrain.xyz",
        "SUB.D/TERRAIN",
    };
    for (const char* path : found) EXPECT_EQ(List(path), "(\".\" \"HILL\")") << path;
    EXPECT_EQ(List("sub.d/nothing"), "nil");
    EXPECT_TRUE(Said("Unable to open the surface file."));
    // A path longer than 131 characters is refused rather than cut to another file's name.
    const std::string cut = "sub.d/" + std::string(125, 'x');
    Save(folder_ + "/" + cut, {"CUT"});
    EXPECT_EQ(List(cut), "(\".\" \"CUT\")");
    EXPECT_EQ(List(cut + "yy"), "nil");
    EXPECT_EQ(Load(cut + "yy", "CUT"), "nil");
    EXPECT_EQ(Stat("Name", "CUT"), "nil");
}

TEST_F(OmbListLisp, NotSurfaceFilesAndDamagedNamesGiveNil) {
    Put(folder_ + "/text.omb", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'});
    EXPECT_EQ(List("text.omb"), "nil");
    EXPECT_TRUE(Said("This is not a surface file of a known version."));
    EXPECT_EQ(Load("text.omb", "HILL"), "nil");
    // Records "A" at 16 and "B" at 214 (after A's image and name).
    const struct { const char* what; size_t at; uint8_t value; const char* said; } faults[] = {
        {"a directory longer than the file", 7, 0x7F, "directory beyond the end of the file"},
        {"a record beyond the file", 15, 0x7F, "record image outside the file"},
        {"a name beyond the file", 217, 0x7F, "name outside the file"},
    };
    for (const auto& f : faults) {
        std::vector<uint8_t> bytes = File196({{"A", {}}, {"B", {}}}, false);
        bytes[f.at] = f.value;
        Put(folder_ + "/bad.omb", bytes);
        EXPECT_EQ(List("bad.omb"), "nil") << f.what;
        EXPECT_TRUE(Said(f.said)) << f.what;
    }
    EXPECT_EQ(List(""), "nil");
    EXPECT_EQ(Host::Call("(OMI_LSTOMB 5)"), "nil");
    EXPECT_EQ(Host::Call("(OMI_LSTOMB)"), "nil");
    EXPECT_EQ(Host::Call("(OMI_LOADOMB \"text.omb\")"), "nil");
}

TEST_F(OmbListLisp, LoadsOneSurfaceByNameInAnyCase) {
    Save(folder_ + "/all.omb", {"VALE", "HILL"});
    EXPECT_EQ(Load("all", "hill"), "nil");
    EXPECT_EQ(Stat("PCount", "HILL"), "16.0") << Host::Transcript();
    EXPECT_EQ(Stat("Name", "VALE"), "nil");  // only the surface asked for
    EXPECT_EQ(Host::Call("(OMI_SURFLIST)"), "(2 \".\" \"HILL\")");
    // "." loads the record without a name into the working surface.
    EXPECT_EQ(Stat("PCount", "."), "0.0");
    Load("all.omb", ".");
    EXPECT_EQ(Stat("PCount", "."), "4.0");
    // A name not in the file loads nothing.
    Load("all.omb", "NOSUCH");
    EXPECT_EQ(Host::Call("(OMI_SURFLIST)"), "(2 \".\" \"HILL\")");
}

TEST_F(OmbListLisp, LoadingReplacesInPlaceAndTakesTheFirstMatch) {
    Host::Call("(OMI_OPT \"surfsort\" 0)");
    // Two records named alike: the first is loaded.
    Put(folder_ + "/twice.omb", File196({{"DUP", {1, 1, 1}}, {"dup", {1, 1, 1, 2, 2, 2}}}, false));
    Load("twice.omb", "Dup");
    EXPECT_EQ(Stat("PCount", "DUP"), "1.0") << Host::Transcript();
    Put(folder_ + "/more.omb", File196({{"APEX", {5, 5, 5}}, {"ZONE", {6, 6, 6}}}, true));
    Load("more.omb", "ZONE");
    Load("more.omb", "APEX");
    EXPECT_EQ(Host::Call("(OMI_SURFLIST)"), "(4 \".\" \"DUP\" \"ZONE\" \"APEX\")");
    // A new DUP replaces the old one where it stands.
    Put(folder_ + "/dup2.omb", File196({{"DUP", {1, 1, 1, 2, 2, 2}}}, false));
    Load("dup2.omb", "DUP");
    EXPECT_EQ(Stat("PCount", "DUP"), "2.0");
    EXPECT_EQ(Host::Call("(OMI_SURFLIST)"), "(4 \".\" \"DUP\" \"ZONE\" \"APEX\")");
}

// With surfsort on, a loaded surface is placed by the byte-by-byte comparison: "_X" after
// "AB" (upper case and "_" by their codes), where the case-insensitive order puts it first.
TEST_F(OmbListLisp, SortedInsertionComparesByteByByte) {
    Host::Call("(OMI_OPT \"surfsort\" 1)");
    Put(folder_ + "/two.omb", File196({{"AB", {1, 1, 1}}, {"_X", {2, 2, 2}}}, false));
    Load("two.omb", "AB");
    Load("two.omb", "_x");
    EXPECT_EQ(Host::Call("(OMI_SURFLIST)"), "(3 \".\" \"AB\" \"_X\")") << Host::Transcript();
}

// ---- the loader of a whole file -----------------------------------------------------------

const std::string Folder = std::string(HX_BINARY_DIR) + "/omb_list_" + std::to_string(::getpid());

class OmbLoadAll : public SurfaceStoreTest {
protected:
    OmbLoadAll() : SurfaceStoreTest(Folder) {}
    // Loads the file at `path` from a handle positioned at its end.
    static void LoadFile(const std::string& path) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        std::fseek(file, 0, SEEK_END);
        LoadOmbSurfaces(file, path.c_str(), 0);
        std::fclose(file);
    }
    static std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const SurfaceRecord* r = WorkingSurface.Next; r; r = r->Next)
            names.push_back(r->Name);
        return names;
    }
};

// The converter's files in both byte orders: the empty first record replaces the working
// surface, each column becomes or replaces the surface of its name.
TEST_F(OmbLoadAll, ConverterFilesInBothByteOrders) {
    surfsort = 1;
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        FreeAllSurfaces();
        Lattice(nullptr, 3, 0);
        Lattice("AB", 3, 0);
        SurfaceRecord* old = Lattice("TOP", 2, 0);
        const std::string path = Folder + "/cols.omb";
        Put(path, File196({{"", {}}, {"TOP", {1, 2, 3, 4, 5, 6}}, {"_X", {7, 8, 9}}}, big));
        Host::Reset();
        LoadFile(path);
        EXPECT_TRUE(Said("Reading 2 surfaces from " + path)) << Host::Transcript();
        EXPECT_EQ(WorkingSurface.Points, nullptr);
        EXPECT_EQ(WorkingSurface.PCount, 0u);
        EXPECT_EQ(Names(), (std::vector<std::string>{"AB", "TOP", "_X"}));
        EXPECT_EQ(FindSurface("TOP"), old);  // replaced in place
        ASSERT_EQ(old->PCount, 2u);
        EXPECT_EQ(old->PointCount, 2u);
        EXPECT_EQ(old->Points[5], 6.0);
        EXPECT_EQ(old->Pextents[5], 6.0);
        EXPECT_TRUE(old->Flags & SURF_MODIFIED);
    }
}

// A record carrying a triangle grid keeps its name, its own data and the grid as its tgrd,
// whether it has a TIN or not.
TEST_F(OmbLoadAll, RecordsWithATriangleGridKeepTheirOwnData) {
    surfsort = 0;
    SurfaceRecord* hill = Lattice("HILL", 3, 10);
    Lattice("FLAT", 2, 0);
    CurrentSurface = hill;
    ASSERT_EQ(BuildTin(), TIN_COMPLETE);
    CurrentSurface = &WorkingSurface;
    for (SurfaceRecord* s = WorkingSurface.Next; s; s = s->Next) {
        s->Tgrd = NewSurfaceRecord();
        s->Tgrd->CCount[0] = s->Tgrd->CCount[1] = 1;
        s->Tgrd->Grid = static_cast<float*>(std::malloc(16));
        for (int k = 0; k < 4; ++k) s->Tgrd->Grid[k] = 50.0f + static_cast<float>(k);
        s->Flags |= SURF_HAS_TGRD;
    }
    const std::string path = Folder + "/tgrd.omb";
    ASSERT_EQ(SaveOmbFile("*", path.c_str(), 0), 0);
    FreeAllSurfaces();
    LoadFile(path);
    EXPECT_TRUE(Said("Reading 2 surfaces from")) << Host::Transcript();
    ASSERT_EQ(Names(), (std::vector<std::string>{"HILL", "FLAT"}));
    EXPECT_EQ(WorkingSurface.Points, nullptr);
    for (const char* name : {"HILL", "FLAT"}) {
        SCOPED_TRACE(name);
        const SurfaceRecord* s = FindSurface(name);
        ASSERT_NE(s->Points, nullptr);
        EXPECT_EQ(s->PCount, name[0] == 'H' ? 9u : 4u);
        EXPECT_EQ(s->Pextents[2], name[0] == 'H' ? 10.0 : 0.0);
        EXPECT_EQ(s->TinRunEnds != nullptr, name[0] == 'H');
        EXPECT_EQ(s->Grid, nullptr);
        ASSERT_NE(s->Tgrd, nullptr);
        EXPECT_EQ(s->Tgrd->Name, nullptr);
        ASSERT_NE(s->Tgrd->Grid, nullptr);
        EXPECT_EQ(s->Tgrd->Grid[3], 53.0f);
        EXPECT_TRUE(s->Flags & SURF_HAS_TGRD);
    }
}

TEST_F(OmbLoadAll, FilesThatCannotBeLoadedChangeNothing) {
    Lattice("KEPT", 2, 0);
    Put(Folder + "/text.omb", {'n', 'o', 't', ' ', 'o', 'm', 'b', '\n'});
    LoadFile(Folder + "/text.omb");
    EXPECT_TRUE(Said("This file is not a surface file of a known version.")) << Host::Transcript();
    // A damaged second record: the first is not stored either.
    std::vector<uint8_t> bytes = File196({{"GOOD", {1, 2, 3}}, {"BAD", {4, 5, 6}}}, false);
    const size_t second = 8 + 8 + 196 + 5 + 24;
    bytes[second + 116] = 9;  // PCount above PointCount
    Put(Folder + "/bad.omb", bytes);
    Host::Reset();
    LoadFile(Folder + "/bad.omb");
    EXPECT_TRUE(Said("The surface file is damaged")) << Host::Transcript();
    EXPECT_FALSE(Said("Reading"));
    EXPECT_EQ(Names(), std::vector<std::string>{"KEPT"});
}

}  // namespace
