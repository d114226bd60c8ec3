// The fixture's helpers: the drawing of every entity kind, block definitions, the export and
// the oracle run.
#include "dxf_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "dxfport.h"

// Fills the in-memory drawing that the tests export, and turns what the Python reader prints into
// word lists they can compare. SetUp has to come first, since it resets the host and makes the
// folder that Dir() names. Make hands one entity at a time to hst_entmake, and MakeBlock and
// MakeEveryKind are built on it. New entities land at the end of the current drawing's list, so
// MakeBlock can cut off what its callback added and move it into a block definition. Export passes
// the host's global data to the module's driver and returns the driver's status.
Facts ReadWithEzdxf(const std::string& path) {
    ShellRun r = Shell("/usr/bin/python3 " HX_SOURCE_DIR "/tests/dxf/dxf_oracle.py '" + path + "' 2>&1");
    Facts facts;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string x; words >> x;) w.push_back(x);
        if (!w.empty()) facts.push_back(w);
    }
    // A failed run marks the test failed but does not stop it: the facts read so far still go back
    // to the caller. Error output is merged into r.out, so its lines become facts too.
    EXPECT_TRUE(r.ok) << r.out;
    return facts;
}

// f[0] is read without a check, which holds because ReadWithEzdxf drops blank lines.
Facts Of(const Facts& facts, const std::string& kind) {
    Facts out;
    for (const auto& f : facts)
        if (f[0] == kind) out.push_back(f);
    return out;
}

void Dxf::SetUp() {
    hxtest::Host::Reset();
    char templ[] = "/tmp/dxftestXXXXXX";
    ASSERT_TRUE(::mkdtemp(templ));
    dir_ = templ;
}

void Dxf::TearDown() {
    hxtest::Host::Reset();
    std::system(("rm -rf '" + dir_ + "'").c_str());
}

void Dxf::Make(hst_resbuf* list) {
    int status = hst_entmake(list);
    // Freed before the check, because ASSERT_EQ returns at once on failure and would leak the
    // list. It leaves only Make, so MakeEveryKind goes on with its next entity.
    hst_relrb(list);
    ASSERT_EQ(status, RTNORM);
}

void Dxf::MakeBlock(const char* name, int16_t flags, void (*make)(Dxf&)) {
    hxdb::HostDrawing& d = Drawing();
    // Marks where the callback's entities will begin. It is null when the list is empty, and then
    // everything from first on belongs to the block.
    hxdb::DbItem* last = d.entities.last;
    make(*this);
    auto* list = new hxdb::DbList{};
    for (hxdb::DbItem* it = last ? last->next : d.entities.first; it;) {
        // Saved before the move, because appending the item to the other list relinks it.
        hxdb::DbItem* next = it->next;
        hxdb::ListUnlink(d.entities, it);
        hxdb::ListAppendEmbedded(*list, *it);
        it = next;
    }
    // The database frees the block with the drawing.
    hxdb::ListAppend(d.blocks, new HxBlock{hxdb::DupText(name), flags, {0, 0, 0}, reinterpret_cast<ll_list*>(list)}, 0);
}

void Dxf::MakeEveryKind() {
    // Blocks come before the INSERT and DIMENSION entities that name them. In DXF, block flag 2
    // says attribute definitions are present, here the ATTDEF, and flag 1 on *D1 marks an
    // anonymous block.
    MakeBlock("BOX", 2, [](Dxf& t) {
        double a[3] = {0, 0, 0}, b[3] = {1, 1, 0}, c[3] = {0.5, 0.5, 0};
        t.Make(hst_buildlist(RTDXF0, "LINE", 8, "0", 10, a, 11, b, 0));
        t.Make(hst_buildlist(RTDXF0, "ATTDEF", 8, "0", 10, c, 40, 0.2, 1, "?", 2, "TAG", 3, "Tag:", 0));
    });
    MakeBlock("*D1", 1, [](Dxf& t) {
        double a[3] = {0, 0, 0}, b[3] = {5, 0, 0};
        t.Make(hst_buildlist(RTDXF0, "LINE", 8, "0", 10, a, 11, b, 0));
    });
    double p[][3] = {{1, 2, 0}, {4, 6, 0}, {7, 1, 3}, {2, 2, 0}, {3, 3, 0}, {0, 5, 0}};
    Make(hst_buildlist(RTDXF0, "LINE", 8, "ROAD", 10, p[0], 11, p[1], 0));
    Make(hst_buildlist(RTDXF0, "POINT", 8, "PTS", 10, p[2], 0));
    Make(hst_buildlist(RTDXF0, "CIRCLE", 10, p[3], 40, 2.5, 62, 1, 0));
    Make(hst_buildlist(RTDXF0, "ARC", 10, p[4], 40, 1.25, 50, 0.0, 51, 90.0, 0));
    Make(hst_buildlist(RTDXF0, "TRACE", 10, p[0], 11, p[1], 12, p[2], 13, p[3], 0));
    Make(hst_buildlist(RTDXF0, "SOLID", 10, p[1], 11, p[2], 12, p[3], 0));
    Make(hst_buildlist(RTDXF0, "TEXT", 8, "TXT", 10, p[5], 40, 0.5, 1, "Level 12.5", 0));
    Make(hst_buildlist(RTDXF0, "SHAPE", 10, p[4], 40, 1.0, 2, "BOX", 0));
    Make(hst_buildlist(RTDXF0, "3DFACE", 10, p[0], 11, p[1], 12, p[2], 13, p[2], 0));
    Make(hst_buildlist(RTDXF0, "ATTDEF", 10, p[5], 40, 0.3, 1, "v", 2, "T2", 3, "Value:", 0));
    // 2D polyline, 3D polyline (a contour), polyface mesh, polygon mesh.
    Make(hst_buildlist(RTDXF0, "POLYLINE", 8, "PL", 70, 1, 0));
    for (int i = 0; i < 3; ++i) Make(hst_buildlist(RTDXF0, "VERTEX", 8, "PL", 10, p[i], 0));
    Make(hst_buildlist(RTDXF0, "SEQEND", 0));
    Make(hst_buildlist(RTDXF0, "POLYLINE", 8, "CONTOUR", 70, 8, 0));
    for (int i = 0; i < 3; ++i)
        Make(hst_buildlist(RTDXF0, "VERTEX", 8, "CONTOUR", 10, p[i], 70, 32, 0));
    Make(hst_buildlist(RTDXF0, "SEQEND", 0));
    Make(hst_buildlist(RTDXF0, "POLYLINE", 70, 64, 71, 4, 72, 1, 0));
    double q[][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {0, 1, 1}};
    for (auto& v : q) Make(hst_buildlist(RTDXF0, "VERTEX", 10, v, 70, 192, 0));
    // The face record of the polyface mesh: flag 128 without 64, and groups 71 to 74 naming its
    // corners as 1-based vertex numbers. It follows the four vertices it refers to, matching the
    // header's 71 = 4 vertices and 72 = 1 face.
    Make(hst_buildlist(RTDXF0, "VERTEX", 10, q[0], 70, 128, 71, 1, 72, 2, 73, 3, 74, 4, 0));
    Make(hst_buildlist(RTDXF0, "SEQEND", 0));
    Make(hst_buildlist(RTDXF0, "POLYLINE", 70, 16, 71, 2, 72, 2, 0));
    for (auto& v : q) Make(hst_buildlist(RTDXF0, "VERTEX", 10, v, 70, 64, 0));
    Make(hst_buildlist(RTDXF0, "SEQEND", 0));
    // Inserts: plain, and with an attribute.
    Make(hst_buildlist(RTDXF0, "INSERT", 2, "BOX", 10, p[3], 41, 2.0, 42, 2.0, 43, 1.0, 0));
    // Group 66 = 1 announces attributes, so an ATTRIB and a SEQEND must follow; the plain insert
    // above has neither.
    Make(hst_buildlist(RTDXF0, "INSERT", 2, "BOX", 10, p[4], 66, 1, 0));
    Make(hst_buildlist(RTDXF0, "ATTRIB", 10, p[4], 40, 0.2, 1, "42", 2, "TAG", 0));
    Make(hst_buildlist(RTDXF0, "SEQEND", 0));
    Make(hst_buildlist(RTDXF0, "DIMENSION", 2, "*D1", 10, p[1], 11, p[0], 70, 0, 13, p[0], 14, p[1], 0));
}

int16_t Dxf::Export(const std::string& path, int16_t mode) {
    return DxfOutProc(HXWI_GetGlobalData(), path.c_str(), mode);
}
