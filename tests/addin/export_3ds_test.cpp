// The 3D Studio writer: the chunk tree read back by an independent little parser, grid,
// TIN and triangle-grid meshes, the writer's result codes, the command's prompts, and the
// files read by assimp (the tool's vertex and face counts and coordinates against the
// surface).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/hst.h"
#include "hxad_test.h"
#include "surface_select_fixture.h"
#include "ormesa/export_3ds.h"
#include "ormesa/grid.h"
#include "ormesa/surface.h"
#include "ormesa/tin.h"
#include "ormesa/triangle_flags.h"

using hxtest::Host;

namespace {

// Binary mode keeps every byte as it is on disk. A file that cannot be opened gives an empty
// vector, which Parse then reports as a wrong number of top chunks.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
// Low byte first: the bytes 34 12 give 0x1234. There is no bounds test, so the caller must know
// that at + 1 is inside the vector.
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
// The upper half is widened to 32 bits before the shift, so a set top bit does not overflow a
// signed int.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) { return U16(b, at) | static_cast<uint32_t>(U16(b, at + 2)) << 16; }
float F32(const std::vector<uint8_t>& b, size_t at) {
    // The bits are assembled first and then copied with memcpy, so the result depends on neither
    // the alignment of the data nor a pointer cast.
    const uint32_t bits = U32(b, at);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// One chunk of a file read back: id, where its data start and end, the chunks inside.
struct Chunk {
    uint16_t id = 0;
    // Both are offsets from the start of the file, not from the parent: data is just past the
    // 6-byte header, end is one past the last byte.
    size_t data = 0, end = 0;
    std::vector<Chunk> inside;
    // Searches the direct children only and gives the first match in file order, or null. The
    // pointer aims into `inside`, so it lives no longer than this chunk.
    const Chunk* Find(uint16_t wanted) const {
        for (const Chunk& c : inside)
            if (c.id == wanted) return &c;
        return nullptr;
    }
};

// Data bytes before the nested chunks of each container kind.
size_t OwnBytes(const std::vector<uint8_t>& b, const Chunk& c) {
    switch (c.id) {
    case 0x4D4D: case 0x3D3D: case 0x4100: case 0x2100: case 0x1200: return 0;
    // The object's name comes first, with its closing zero byte; the nested chunks start right
    // after it.
    case 0x4000: return std::strlen(reinterpret_cast<const char*>(b.data() + c.data)) + 1;
    // A 16-bit count and 8 bytes per face precede the nested chunks: with 8 faces the smoothing
    // chunk starts 2 + 64 = 66 bytes into the data.
    case 0x4120: return 2 + 8 * static_cast<size_t>(U16(b, c.data));
    // Claiming all the data leaves ReadChunks an empty range, which ends its recursion. Unknown
    // ids land here too, so the 0x7777 chunks of WriterCodes are never looked into.
    default: return c.end - c.data;  // a leaf
    }
}

// Reads the chunks in [from, to); each length must fit its parent exactly.
std::vector<Chunk> ReadChunks(const std::vector<uint8_t>& b, size_t from, size_t to) {
    std::vector<Chunk> out;
    while (from < to) {
        EXPECT_LE(from + 6, to);
        // EXPECT_LE records the failure but carries on, so this break is what keeps the header
        // reads below inside the range.
        if (from + 6 > to) break;
        Chunk c;
        c.id = U16(b, from);
        const uint32_t length = U32(b, from + 2);
        c.data = from + 6;
        c.end = from + length;
        EXPECT_GE(length, 6u) << std::hex << c.id;
        EXPECT_LE(c.end, to) << std::hex << c.id;
        // A length of 0 would leave `from` where it is and loop forever, and an end beyond the
        // parent would read foreign bytes, so a damaged chunk ends this level.
        if (length < 6 || c.end > to) break;
        c.inside = ReadChunks(b, c.data + OwnBytes(b, c), c.end);
        out.push_back(c);
        from = c.end;
    }
    return out;
}

// The chunks hold offsets into `bytes`, so the two must stay together; being offsets and not
// pointers, they survive a copy of the struct.
struct Parsed {
    std::vector<uint8_t> bytes;
    Chunk main;
    // Walks editor, object, mesh and gives null as soon as one level is missing. With several
    // objects in the file it sees only the first.
    const Chunk* Mesh() const {
        const Chunk* editor = main.Find(0x3D3D);
        const Chunk* object = editor ? editor->Find(0x4000) : nullptr;
        return object ? object->Find(0x4100) : nullptr;
    }
    std::string ObjectName() const {
        const Chunk* object = main.Find(0x3D3D)->Find(0x4000);
        return reinterpret_cast<const char*>(bytes.data() + object->data);
    }
    // A 16-bit count is followed by 12 bytes per vertex: the y of vertex 5 lies at 2 + 60 + 4 = 66
    // bytes into the data.
    std::vector<std::array<float, 3>> Vertices() const {
        const Chunk* v = Mesh()->Find(0x4110);
        std::vector<std::array<float, 3>> out(U16(bytes, v->data));
        for (size_t k = 0; k < out.size(); ++k)
            for (int d = 0; d < 3; ++d) out[k][d] = F32(bytes, v->data + 2 + 12 * k + 4 * d);
        return out;
    }
    // Each face takes four 16-bit words: three vertex indexes and a fourth word, kept so that the
    // tests can compare it as well.
    std::vector<std::array<uint16_t, 4>> Faces() const {
        const Chunk* f = Mesh()->Find(0x4120);
        std::vector<std::array<uint16_t, 4>> out(U16(bytes, f->data));
        for (size_t k = 0; k < out.size(); ++k)
            for (int d = 0; d < 4; ++d) out[k][d] = U16(bytes, f->data + 2 + 8 * k + 2 * d);
        return out;
    }
};

// Besides reading the tree, expects a single top chunk that ends with the file, so stray bytes
// after it fail the test. On a bad file it still returns, with main left at its defaults.
Parsed Parse(const std::string& path) {
    Parsed p;
    p.bytes = ReadBytes(path);
    const std::vector<Chunk> top = ReadChunks(p.bytes, 0, p.bytes.size());
    EXPECT_EQ(top.size(), 1u);
    if (!top.empty()) p.main = top[0];
    EXPECT_EQ(p.main.id, 0x4D4D);
    EXPECT_EQ(p.main.end, p.bytes.size());
    return p;
}

// The shell's own lookup answers with exit status 0 only when the program is found; its output is
// thrown away.
bool HaveAssimp() { return std::system("command -v assimp >/dev/null 2>&1") == 0; }

using Corner = std::array<long long, 3>;
using Face = std::array<Corner, 3>;
// Rounds to whole thousandths, so coordinates that went through 32-bit floats and through text
// compare as exact integers: 2005.0002 and 2005 both become 2005000.
Corner CornerOf(double x, double y, double z) {
    return {std::llround(x * 1000), std::llround(y * 1000), std::llround(z * 1000)};
}
// Sorting the corners makes two faces equal whichever corner they start from. It also drops the
// winding, which only the index comparisons in the grid and TIN tests check.
Face FaceOf(Corner a, Corner b, Corner c) {
    Face f{a, b, c};
    std::sort(f.begin(), f.end());
    return f;
}

// The mesh as assimp reads it: the vertex and face counts of "assimp info" and the faces of
// its OBJ export, mapped back from its y-up axes (x, z, -y) to the file's (x, y, z).
struct AssimpMesh {
    // Stays -1 when no matching line is found, so a failed run of the tool cannot pass for a
    // count.
    long vertices = -1, faces = -1;
    // A multiset, so a triangle written twice differs from one written once.
    std::multiset<Face> triangles;
};
AssimpMesh ReadWithAssimp(const std::string& file, const std::string& obj) {
    AssimpMesh m;
    const std::string info = obj + ".info";
    std::system(("assimp info " + file + " > " + info + " 2>&1").c_str());
    std::ifstream in(info);
    for (std::string line; std::getline(in, line);)
        if (line.find("0 (") != std::string::npos && line.find("triangle") != std::string::npos)
            std::sscanf(line.substr(line.find('[')).c_str(), "[%ld / %*d / %ld", &m.vertices, &m.faces);
    std::system(("assimp export " + file + " " + obj + " > /dev/null 2>&1").c_str());
    std::ifstream o(obj);
    std::vector<Corner> v;
    for (std::string line; std::getline(o, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "v") {
            double x, y, z;
            words >> x >> y >> z;
            // A file point (10, 20, 3) stands in the OBJ as (10, 3, -20); taking x, -z, y gives
            // (10, 20, 3) again.
            v.push_back(CornerOf(x, -z, y));
        } else if (kind == "f") {
            std::string a, b, c;
            words >> a >> b >> c;
            // OBJ indexes count from 1, and stoul stops at a slash, so "3//3" reads as 3. An index
            // without a vertex throws from at() instead of reading outside the list.
            m.triangles.insert(FaceOf(v.at(std::stoul(a) - 1), v.at(std::stoul(b) - 1), v.at(std::stoul(c) - 1)));
        }
    }
    return m;
}

class Export3dsTest : public SurfaceStoreTest {
protected:
    Export3dsTest() : SurfaceStoreTest(Scratch("export3ds")) {}
    std::string Folder() const { return Scratch("export3ds"); }
    std::string File(const char* name) const { return Folder() + "/" + name; }
    void TearDown() override {
        // The writer's open file and chunk stack are shared by all tests. A test stopped by an
        // ASSERT would leave them open, and the next Write3dsOpen would be refused.
        if (ChunkDepth() || Write3dsClose() != kErr3dsNoFile) Write3dsClose();
        TriangleSkipMask = 1;
        SurfaceStoreTest::TearDown();
    }
    // The working surface, current, with an nx x ny cell grid of the given node values.
    static SurfaceRecord& GridSurface(int nx, int ny, const std::vector<float>& nodes) {
        // `nodes` must hold (nx + 1) * (ny + 1) values, row by row with x running fastest; this is
        // not checked. Node 5 of a 2 x 2 grid is row 1, column 2, at (1000 + 20, 2000 + 5).
        SurfaceRecord& s = WorkingSurface;
        FreeSurfaceData(&s);
        s.CCount[0] = nx, s.CCount[1] = ny;
        s.CSize[0] = 10, s.CSize[1] = 5;
        s.Gextents[0] = 1000, s.Gextents[1] = 2000;
        s.Grid = static_cast<float*>(std::malloc(sizeof(float) * nodes.size()));
        std::memcpy(s.Grid, nodes.data(), sizeof(float) * nodes.size());
        CurrentSurface = &s;
        return s;
    }
    // The working surface, current, holding `points` and their TIN.
    static SurfaceRecord& TinSurface(const std::vector<std::array<double, 3>>& points) {
        SurfaceRecord& s = WorkingSurface;
        FreeSurfaceData(&s);
        s.PointCount = s.PCount = static_cast<uint32_t>(points.size());
        // 24 bytes are the three doubles of one point; the arrays lie one behind the other in the
        // vector, so a single copy takes them all.
        s.Points = static_cast<double*>(std::malloc(24 * points.size()));
        std::memcpy(s.Points, points.data(), 24 * points.size());
        UpdateSurfaceExtents(&s);
        // BuildTin takes no argument and finds its points through global state, so the record has
        // to be filled and current before the call.
        CurrentSurface = &s;
        EXPECT_EQ(BuildTin(), TIN_COMPLETE);
        return s;
    }
};

}  // namespace

// A 2 x 2 cell grid without blank nodes: the whole chunk tree, 9 vertices and 8 faces.
TEST_F(Export3dsTest, GridMeshAndChunkTree) {
    GridSurface(2, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    ASSERT_EQ(Export3ds(kSource3dsGrid, File("survey.dat").c_str()), 0);
    EXPECT_FALSE(std::ifstream(File("survey.dat")).good());
    const Parsed p = Parse(File("survey.3ds"));
    std::vector<uint16_t> ids;
    for (const Chunk& c : p.main.inside) ids.push_back(c.id);
    // Compares the whole list, so the order of the chunks counts and not just their presence.
    EXPECT_EQ(ids, (std::vector<uint16_t>{0x0002, 0x3D3D}));
    EXPECT_EQ(U32(p.bytes, p.main.Find(0x0002)->data), 3u);
    const Chunk* editor = p.main.Find(0x3D3D);
    ids.clear();
    for (const Chunk& c : editor->inside) ids.push_back(c.id);
    EXPECT_EQ(ids, (std::vector<uint16_t>{0x3D3E, 0x0100, 0x2100, 0x1200, 0x1201, 0x4000}));
    EXPECT_EQ(U32(p.bytes, editor->Find(0x3D3E)->data), 2u);
    EXPECT_EQ(F32(p.bytes, editor->Find(0x0100)->data), 1.0f);
    const Chunk* ambient = editor->Find(0x2100)->Find(0x0011);
    const Chunk* background = editor->Find(0x1200)->Find(0x0011);
    ASSERT_TRUE(ambient && background);
    EXPECT_EQ(ambient->end - ambient->data, 3u);
    EXPECT_EQ(p.bytes[ambient->data], 102);
    EXPECT_EQ(p.bytes[background->data + 2], 120);
    EXPECT_EQ(editor->Find(0x1201)->end - editor->Find(0x1201)->data, 0u);
    EXPECT_EQ(p.ObjectName(), "SURFACE");
    ids.clear();
    for (const Chunk& c : p.Mesh()->inside) ids.push_back(c.id);
    EXPECT_EQ(ids, (std::vector<uint16_t>{0x4110, 0x4111, 0x4160, 0x4120}));

    const auto v = p.Vertices();
    ASSERT_EQ(v.size(), 9u);
    EXPECT_EQ(v[5], (std::array<float, 3>{1020, 2005, 6}));
    EXPECT_EQ(v[7], (std::array<float, 3>{1010, 2010, 8}));
    const auto f = p.Faces();
    ASSERT_EQ(f.size(), 8u);
    // Rows are 3 nodes wide, so the first cell has the corners 0, 1, 3 and 4. Its two triangles
    // share the diagonal from 0 to 4; the last cell's second triangle is 8, 7, 4 in the same way.
    EXPECT_EQ(f[0], (std::array<uint16_t, 4>{0, 1, 4, 7}));
    EXPECT_EQ(f[1], (std::array<uint16_t, 4>{4, 3, 0, 7}));
    EXPECT_EQ(f[7], (std::array<uint16_t, 4>{8, 7, 4, 7}));
    const Chunk* smoothing = p.Mesh()->Find(0x4120)->Find(0x4150);
    ASSERT_TRUE(smoothing);
    // One 32-bit value per face: 8 * 4 = 32 bytes.
    ASSERT_EQ(smoothing->end - smoothing->data, 32u);
    for (size_t k = 0; k < 8; ++k) EXPECT_EQ(U32(p.bytes, smoothing->data + 4 * k), 1u);
    const Chunk* axes = p.Mesh()->Find(0x4160);
    // The last three values are the middle of the mesh's box: (1000 + 1020) / 2, (2000 + 2010) / 2
    // and (1 + 9) / 2.
    const float expected[12] = {1, 0, 0, 0, 0, -1, 0, 1, 0, 1010, 2005, 5};
    for (int k = 0; k < 12; ++k) EXPECT_EQ(F32(p.bytes, axes->data + 4 * k), expected[k]) << k;
    const Chunk* flags = p.Mesh()->Find(0x4111);
    // A 16-bit count and then 16 bits for each of the 9 vertices.
    EXPECT_EQ(flags->end - flags->data, 2u + 18u);
}

// The same grid with its centre node blank: every cell is left out, no face, no smoothing
// chunk, and the 8 other vertices stay in their order.
TEST_F(Export3dsTest, BlankCentreLeavesNoFace) {
    // Node 4 is a corner of all four cells, so this one blank removes every face.
    GridSurface(2, 2, {1, 2, 3, 4, GridNull, 6, 7, 8, 9});
    ASSERT_EQ(Export3ds(kSource3dsGrid, File("blank").c_str()), 0);
    const Parsed p = Parse(File("blank.3ds"));
    const auto v = p.Vertices();
    ASSERT_EQ(v.size(), 8u);
    // Grid node 5 moves up to index 4 because the blank before it is not written.
    EXPECT_EQ(v[4], (std::array<float, 3>{1020, 2005, 6}));
    EXPECT_TRUE(p.Faces().empty());
    EXPECT_EQ(p.Mesh()->Find(0x4120)->Find(0x4150), nullptr);
    // A blank corner leaves its cells out; the other cells' faces are renumbered.
    GridSurface(2, 1, {GridNull, 2, 3, 4, 5, 6});
    ASSERT_EQ(Export3ds(kSource3dsGrid, File("corner.3ds").c_str()), 0);
    const Parsed q = Parse(File("corner.3ds"));
    EXPECT_EQ(q.Vertices().size(), 5u);
    const auto f = q.Faces();
    ASSERT_EQ(f.size(), 2u);
    // Only the right cell is left, with the nodes 1, 2, 4 and 5. Dropping node 0 lowers each index
    // by one, so triangle 1, 2, 5 is written as 0, 1, 4.
    EXPECT_EQ(f[0], (std::array<uint16_t, 4>{0, 1, 4, 7}));
    EXPECT_EQ(f[1], (std::array<uint16_t, 4>{4, 3, 0, 7}));
}

// A TIN of 4 points in two triangles with one hidden: 4 vertices, 1 face; the object name is
// cut to 10 characters.
TEST_F(Export3dsTest, TinWithHiddenTriangle) {
    SurfaceRecord& s = TinSurface({{0, 0, 1}, {10, 0, 2}, {0, 10, 3}, {10, 10, 4}});
    ASSERT_EQ(CountTinTriangles(&s), 2u);
    SetStringField(&s.Name, "LONGSURFACENAME");
    ASSERT_EQ(CreateTriangleFlags(&s), 0);
    // The flags follow the order in which ForEachTriangle visits the triangles, so hiding entry 0
    // must leave the second one listed below.
    s.Own[0].flags = TRIANGLE_OUTSIDE;
    ASSERT_EQ(Export3ds(kSource3dsTin, File("tin.3ds").c_str()), 0);
    const Parsed p = Parse(File("tin.3ds"));
    EXPECT_EQ(p.ObjectName(), "LONGSURFAC");
    EXPECT_EQ(p.Vertices().size(), 4u);
    const auto f = p.Faces();
    ASSERT_EQ(f.size(), 1u);
    const TinView tin{s.TinRunEnds, s.TinNeighbours, s.PCount};
    std::vector<std::array<uint16_t, 4>> listed;
    tin.ForEachTriangle([&](uint32_t i, uint32_t a, uint32_t b) {
        listed.push_back({static_cast<uint16_t>(i), static_cast<uint16_t>(a), static_cast<uint16_t>(b), 7});
    });
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(f[0], listed[1]);
    // The pointer is cleared after the free so that no later release of the record meets it again.
    std::free(s.Name);
    s.Name = nullptr;
}

// Nothing to write, or too much: a message and no file.
TEST_F(Export3dsTest, RefusedSources) {
    struct Case {
        int source;
        const char* said;
    };
    // The 201 * 201 = 40401 nodes would fit a 16-bit count, but 200 * 200 * 2 = 80000 faces do
    // not, so this case tests the face limit. The same surface has neither TIN nor triangle grid
    // and serves the other two cases.
    GridSurface(200, 200, std::vector<float>(201 * 201, 1.0f));
    for (const Case& c : {Case{kSource3dsGrid, "Too large"}, Case{kSource3dsTin, "no TIN"},
                          Case{kSource3dsTgrd, "no triangle grid"}}) {
        // Clears the transcript, so a message from the previous case cannot satisfy this one.
        Host::Reset();
        EXPECT_EQ(Export3ds(c.source, File("refused.3ds").c_str()), -1);
        EXPECT_NE(Host::Transcript().find(c.said), std::string::npos) << Host::Transcript();
        EXPECT_FALSE(std::ifstream(File("refused.3ds")).good());
    }
    // A column of nodes without cells would overflow the 16-bit vertex count.
    GridSurface(0, 70000, std::vector<float>(70001, 1.0f));
    // With no cells there are no faces, so only a test of the 70001 nodes themselves can refuse
    // this grid.
    EXPECT_EQ(Export3ds(kSource3dsGrid, File("refused.3ds").c_str()), -1);
    FreeSurfaceData(&WorkingSurface);
    Host::Reset();
    EXPECT_EQ(Export3ds(kSource3dsGrid, File("refused.3ds").c_str()), -1);
    EXPECT_NE(Host::Transcript().find("no grid"), std::string::npos);
    // A file that cannot be created: the writer's code, no message.
    GridSurface(1, 1, {1, 2, 3, 4});
    EXPECT_EQ(Export3ds(kSource3dsGrid, File("no/such/x.3ds").c_str()), kErr3dsFile);
}

// The writer's result codes.
TEST_F(Export3dsTest, WriterCodes) {
    // Zeroed memory makes a valid empty mesh: no counts, null arrays, no name.
    Mesh3ds* mesh = static_cast<Mesh3ds*>(std::calloc(1, sizeof(Mesh3ds)));
    EXPECT_EQ(Write3dsMesh(mesh), kErr3dsNoFile);
    EXPECT_EQ(Write3dsClose(), kErr3dsNoFile);
    EXPECT_EQ(ChunkEnd(), kErr3dsFile);
    EXPECT_EQ(SetMeshLocalAxes(mesh), kErr3dsEmptyMesh);
    EXPECT_EQ(SetMeshSmoothing(mesh, 1), kErr3dsEmptyMesh);
    // A dot in a folder name is not the file's extension.
    std::system(("mkdir -p " + File("a.b")).c_str());
    ASSERT_EQ(Write3dsOpen(File("a.b/codes").c_str()), 0);
    // One file is open at a time; the refused call leaves the first one usable, as the writes
    // below show.
    EXPECT_EQ(Write3dsOpen(File("other").c_str()), kErr3dsFile);
    EXPECT_EQ(Write3dsMesh(nullptr), kErr3dsObject);
    EXPECT_EQ(Write3dsMesh(mesh), kErr3dsFile);  // no vertices
    EXPECT_EQ(WriteMasterScale3ds(2), 0);
    // The scale and the background are each accepted once per file; a repeat is refused and the
    // file stays open.
    EXPECT_EQ(WriteMasterScale3ds(2), kErr3dsWritten);
    EXPECT_EQ(WriteBackground3ds(1, 2, 3, 1), 0);
    EXPECT_EQ(WriteBackground3ds(1, 2, 3, 1), kErr3dsWritten);
    mesh->vertexCount = 3;
    mesh->vertices = static_cast<float*>(std::calloc(9, sizeof(float)));
    // Three floats per vertex: index 3 is the x of the second and index 7 the y of the third,
    // giving (0, 0, 0), (4, 0, 0) and (0, 2, 0).
    mesh->vertices[3] = 4, mesh->vertices[7] = 2;
    mesh->faceCount = 1;
    mesh->faces = static_cast<uint16_t*>(std::calloc(4, sizeof(uint16_t)));
    mesh->faces[1] = 1, mesh->faces[2] = 2;
    std::strcpy(mesh->name, "A");
    EXPECT_EQ(SetMeshLocalAxes(mesh), 0);
    // Half of the box, 4 / 2 and 2 / 2; an average of the three vertices would give 4 / 3 here.
    EXPECT_EQ(mesh->axes[9], 2.0f);
    EXPECT_EQ(mesh->axes[10], 1.0f);
    EXPECT_EQ(SetMeshSmoothing(mesh, 3), 0);
    EXPECT_EQ(SetMeshSmoothing(mesh, 1), 0);
    // Group n sets bit n - 1 and keeps the bits already there: group 3 gives 4, group 1 adds 1.
    // Groups count from 1, so 0 is refused.
    EXPECT_EQ(mesh->smoothing[0], 5u);
    EXPECT_EQ(SetMeshSmoothing(mesh, 0), kErr3dsFile);
    EXPECT_EQ(Write3dsMesh(mesh), 0);
    // An object name may occur once per file; the same mesh is taken again as soon as it is called
    // "B".
    EXPECT_EQ(Write3dsMesh(mesh), kErr3dsObject);
    std::strcpy(mesh->name, "B");
    EXPECT_EQ(Write3dsMesh(mesh), 0);
    // The main and editor chunks stay open between objects, so further objects can be added to the
    // same parent.
    EXPECT_EQ(ChunkDepth(), 2);
    // The chunk stack holds 10 levels.
    int code = 0;
    // Starts from the two open levels and fills the stack; the codes are joined with OR, so one
    // failure is enough to make the result non-zero.
    for (int k = ChunkDepth(); k < kChunkStackSize; ++k) code |= ChunkBegin() | ChunkHeader(0x7777, 0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ChunkBegin(), kErr3dsFile);
    EXPECT_EQ(ChunkEndTo(kChunkStackSize + 1), kErr3dsFile);
    // Closes the added levels in one call and leaves the main and editor chunks for Write3dsClose
    // to end.
    EXPECT_EQ(ChunkEndTo(2), 0);
    EXPECT_EQ(Write3dsClose(), 0);
    FreeMesh3ds(mesh);
    const Parsed p = Parse(File("a.b/codes.3ds"));
    int objects = 0;
    // Counted by hand because Find stops at the first object.
    for (const Chunk& c : p.main.Find(0x3D3D)->inside) objects += c.id == 0x4000;
    EXPECT_EQ(objects, 2);
}

// The command: the default source is offered, the surface's name makes the file name.
TEST_F(Export3dsTest, CommandPrompts) {
    SurfaceRecord& s = TinSurface({{0, 0, 1}, {10, 0, 2}, {0, 10, 3}, {10, 10, 4}, {5, 4, 9}});
    // The empty answers accept what is offered. The surface has a TIN and no grid, so the offered
    // source must be the TIN.
    Host::Feed({"", "", File("cmd.3ds")});
    EXPECT_EQ(u_om3ds(), RTNORM) << Host::Transcript();
    EXPECT_NE(Host::Transcript().find("<Tin>"), std::string::npos) << Host::Transcript();
    EXPECT_EQ(Parse(File("cmd.3ds")).Faces().size(), CountTinTriangles(&s));
    FreeSurfaceData(&s);
    Host::Reset();
    Host::Feed({""});
    // Having nothing to export is not an error for the command: it still returns RTNORM, and only
    // the message tells.
    EXPECT_EQ(u_om3ds(), RTNORM);
    EXPECT_NE(Host::Transcript().find("no grid, TIN or triangle grid"), std::string::npos) << Host::Transcript();
}

// assimp reads the files: its vertex and face counts and the faces' coordinates are the
// surface's, for a grid with blank nodes and for the TIN of the real survey points.
TEST_F(Export3dsTest, AssimpReadsTheMesh) {
    if (!HaveAssimp()) GTEST_SKIP() << "assimp missing";
    // The blank is row 1, column 2, a corner of four of the six cells. The two cells of the first
    // column remain: 4 faces on the 6 nodes 0, 1, 4, 5, 8 and 9, while the file itself holds 11
    // vertices.
    GridSurface(3, 2, {1, 2, 3, 4, 5, 6, GridNull, 8, 9, 10, 11, 12});
    ASSERT_EQ(Export3ds(kSource3dsGrid, File("grid.3ds").c_str()), 0);
    AssimpMesh m = ReadWithAssimp(File("grid.3ds"), File("grid.obj"));
    EXPECT_EQ(Parse(File("grid.3ds")).Vertices().size(), 11u);
    std::multiset<Face> expected;
    const SurfaceRecord& g = WorkingSurface;
    // Three cells make four nodes per row, hence the step of 4 from one row to the next.
    auto node = [&](int r, int c) { return CornerOf(1000 + 10 * c, 2000 + 5 * r, g.Grid[4 * r + c]); };
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            const float* z = g.Grid;
            if (IsGridNull(z[4 * r + c]) || IsGridNull(z[4 * r + c + 1]) || IsGridNull(z[4 * r + c + 4]) ||
                IsGridNull(z[4 * r + c + 5]))
                continue;
            expected.insert(FaceOf(node(r, c), node(r, c + 1), node(r + 1, c + 1)));
            expected.insert(FaceOf(node(r + 1, c + 1), node(r + 1, c), node(r, c)));
        }
    EXPECT_EQ(m.triangles, expected);
    EXPECT_EQ(m.faces, 4);
    EXPECT_EQ(m.vertices, 6);  // the vertices its faces use

    const std::string data = std::string(HX_SHARED_DATA) + "/terrain/topo.xyz";
    std::ifstream in(data);
    // The grid half has already been checked here; only the TIN half depends on the data file.
    if (!in) GTEST_SKIP() << "no survey data";
    std::vector<std::array<double, 3>> points;
    for (std::array<double, 3> p; in >> p[0] >> p[1] >> p[2];) points.push_back(p);
    SurfaceRecord& s = TinSurface(points);
    ASSERT_EQ(Export3ds(kSource3dsTin, File("topo.3ds").c_str()), 0);
    m = ReadWithAssimp(File("topo.3ds"), File("topo.obj"));
    EXPECT_EQ(m.vertices, static_cast<long>(s.PCount));
    EXPECT_EQ(m.faces, static_cast<long>(CountTinTriangles(&s)));
    expected.clear();
    auto at = [&](uint32_t i) {
        const double* p = s.Points + 3 * static_cast<size_t>(i);
        // The file stores 32-bit floats, so the expected value takes the same rounding first:
        // 500000.01 becomes 500000 as a float and would otherwise differ by 10 thousandths.
        return CornerOf(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
    };
    const TinView tin{s.TinRunEnds, s.TinNeighbours, s.PCount};
    tin.ForEachTriangle([&](uint32_t i, uint32_t a, uint32_t b) { expected.insert(FaceOf(at(i), at(a), at(b))); });
    EXPECT_EQ(m.triangles, expected);
}
