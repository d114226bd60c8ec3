// Welding 3D faces into one polyface mesh: shared corners, three-corner faces, the merge of
// sorted neighbours only, non-face entities left alone, layer and colour of the mesh; and
// the LISP forms of the entity readers (breaklines, weld, closed boundary) in a loaded
// add-on.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "omopt_fixture.h"
#include "omx_fixture.h"
#include "ormesa/args.h"
#include "ormesa/entity_breaks.h"

namespace {

// One entity of the drawing as the host lists it.
struct Entity {
    std::string type, layer;
    Pt point{};
    // The defaults stand where the entity's list lacks the group: 256 is the DXF colour BYLAYER,
    // and a face index of 0 means no corner is given.
    int color = 256, flags = 0;
    int index[4] = {0, 0, 0, 0};
};

// Walks the whole database in drawing order, so the vertices and the SEQEND that follow a polyline
// header are listed as entities of their own. Deleted entities do not appear, which is how the
// tests see that welded faces are gone.
std::vector<Entity> Drawing() {
    std::vector<Entity> out;
    hst_name e = {0, 0};
    for (int status = hst_entnext(nullptr, e); status == RTNORM;) {
        hst_resbuf* list = hst_entget(e);
        Entity x;
        x.type = FindResbuf(list, 0)->resval.rstring;
        if (const hst_resbuf* n = FindResbuf(list, 8)) x.layer = n->resval.rstring;
        if (const hst_resbuf* n = FindResbuf(list, 10)) x.point = {n->resval.rpoint[0], n->resval.rpoint[1], n->resval.rpoint[2]};
        if (const hst_resbuf* n = FindResbuf(list, 62)) x.color = n->resval.rint;
        if (const hst_resbuf* n = FindResbuf(list, 70)) x.flags = n->resval.rint;
        for (int k = 0; k < 4; ++k)
            if (const hst_resbuf* n = FindResbuf(list, 71 + k)) x.index[k] = n->resval.rint;
        out.push_back(x);
        hst_relrb(list);
        // The successor goes into a separate name because hst_entnext still reads e. A name is an
        // array and can't be assigned whole, hence the two element copies.
        hst_name next = {0, 0};
        status = hst_entnext(e, next);
        e[0] = next[0];
        e[1] = next[1];
    }
    return out;
}

// A negative flags value accepts any group 70. With 192 or 128 it separates the two kinds of
// VERTEX in a polyface mesh: 192 (128 + 64) holds a position, 128 alone is a face record with
// indices.
std::vector<Entity> OfType(const std::vector<Entity>& all, const std::string& type, int flags = -1) {
    std::vector<Entity> out;
    for (const Entity& e : all)
        if (e.type == type && (flags < 0 || e.flags == flags)) out.push_back(e);
    return out;
}

class WeldTest : public OmxTest {
public:
    // The one empty input line answers the selection prompt. A test that needs a user break must
    // arm it before this call, since the weld has finished when it returns.
    static void RunWeld() {
        hxtest::Host::Feed({""});
        EXPECT_EQ(u_weldpoly(), RTNORM) << hxtest::Host::Transcript();
        EXPECT_EQ(EntityMatrix, nullptr);
    }
};

TEST_F(WeldTest, TwoFacesSharingAnEdgeGiveFourVerticesAndTwoFaceRecords) {
    // The current layer is another one than "0".
    Make(hst_buildlist(RTDXF0, "POINT", 8, "TERRAIN", 10, Pt{9, 9, 9}.data(), 0));
    hst_resbuf layer{};
    layer.restype = RTSTR;
    layer.resval.rstring = const_cast<char*>("TERRAIN");
    Corners("3DFACE", {0, 0, 0}, {1, 0, 1}, {1, 1, 2}, {1, 1, 2});
    Corners("3DFACE", {0, 0, 0}, {1, 1, 2}, {0, 1, 3}, {0, 0, 0});  // fourth repeats the first
    Line({5, 5, 5}, {6, 6, 6});
    // Layer and colour become current after the faces exist, so they can affect the mesh but not
    // its sources. The expectations below differ for the two: the mesh stays on layer "0" in spite
    // of TERRAIN, while its face records take colour 3.
    ASSERT_EQ(hst_setvar("CLAYER", &layer), RTNORM);
    hst_resbuf color{};
    color.restype = RTSHORT;
    color.resval.rint = 3;
    ASSERT_EQ(hst_setvar("CECOLOR", &color), RTNORM);
    RunWeld();
    const std::vector<Entity> all = Drawing();
    EXPECT_TRUE(OfType(all, "3DFACE").empty());
    EXPECT_EQ(OfType(all, "LINE").size(), 1u);  // left alone
    const auto headers = OfType(all, "POLYLINE");
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers[0].flags, 64);
    EXPECT_EQ(headers[0].layer, "0");
    const auto vertices = OfType(all, "VERTEX", 192);
    const auto faces = OfType(all, "VERTEX", 128);
    ASSERT_EQ(vertices.size(), 4u);
    ASSERT_EQ(faces.size(), 2u);
    // Sorted by y, then x.
    const Pt want[4] = {{0, 0, 0}, {1, 0, 1}, {0, 1, 3}, {1, 1, 2}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(vertices[i].point, want[i]) << i;
        EXPECT_EQ(vertices[i].layer, "0");
    }
    // Indices count from 1 in the sorted order above: (0,0) is 1, (1,0) is 2, (0,1) is 3 and (1,1)
    // is 4. The second face was drawn with its fourth corner on the first, yet its record ends 3,
    // 3: a three-corner face repeats its third index whichever corner was doubled in the drawing.
    const int face0[4] = {1, 2, 4, 4}, face1[4] = {1, 4, 3, 3};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(faces[0].index[k], face0[k]) << k;
        EXPECT_EQ(faces[1].index[k], face1[k]) << k;
    }
    for (const Entity& f : faces) {
        EXPECT_EQ(f.color, 3);
        EXPECT_EQ(f.layer, "0");
    }
    EXPECT_EQ(OfType(all, "SEQEND").size(), 1u);
}

TEST_F(WeldTest, OnlySortedNeighboursMerge) {
    // (0, 0) three times: z 0, then 1, then 0 again. In (y, x) order they stay in
    // collection order, so the two z = 0 corners are not neighbours and stay apart.
    Corners("3DFACE", {0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 2, 0});
    Corners("3DFACE", {0, 0, 1}, {2, 0, 0}, {2, 2, 0}, {2, 2, 0});
    Corners("3DFACE", {0, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 2, 0});
    RunWeld();
    const std::vector<Entity> all = Drawing();
    const auto vertices = OfType(all, "VERTEX", 192);
    // Nine corners go in, three per face. The three at (0, 0) stay apart, while the pairs at
    // (2,0,0), (0,2,0) and (2,2,0) each merge into one, giving 3 + 3 = 6.
    ASSERT_EQ(vertices.size(), 6u);  // (0,0,0) (0,0,1) (0,0,0) (2,0,0) (0,2,0) (2,2,0)
    EXPECT_EQ(vertices[0].point, (Pt{0, 0, 0}));
    EXPECT_EQ(vertices[1].point, (Pt{0, 0, 1}));
    EXPECT_EQ(vertices[2].point, (Pt{0, 0, 0}));
    const auto faces = OfType(all, "VERTEX", 128);
    ASSERT_EQ(faces.size(), 3u);
    EXPECT_EQ(faces[0].index[0], 1);
    EXPECT_EQ(faces[1].index[0], 2);
    EXPECT_EQ(faces[2].index[0], 3);
    // The second corner of the third face is (2,2,0), which has the largest y and x and therefore
    // the last index.
    EXPECT_EQ(faces[2].index[1], 6);
}

TEST_F(WeldTest, NoFacesLeavesTheDrawingUntouched) {
    Line({0, 0, 0}, {1, 0, 0});
    Line({1, 0, 0}, {1, 1, 0});
    RunWeld();
    EXPECT_NE(hxtest::Host::Transcript().find("no 3D faces"), std::string::npos);
    const std::vector<Entity> all = Drawing();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].type, "LINE");
}

// A break ends the reading but does not cancel the weld. The first face becomes a mesh of three
// vertices and one face record; the second face and the line, not yet read, stay in the drawing.
TEST_F(WeldTest, ABreakWeldsTheFacesReadAndLeavesTheRest) {
    Corners("3DFACE", {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0});
    Corners("3DFACE", {5, 0, 0}, {6, 0, 0}, {6, 1, 0}, {6, 1, 0});
    Line({0, 0, 0}, {1, 0, 0});
    hxtest::Host::ArmBreak(1);  // at the poll after the first entity
    RunWeld();
    // Disarmed so that the break can't reach into later host calls.
    hxtest::Host::ArmBreak(0);
    const std::vector<Entity> all = Drawing();
    const auto faces = OfType(all, "3DFACE");
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].point, (Pt{5, 0, 0}));
    EXPECT_EQ(OfType(all, "LINE").size(), 1u);
    EXPECT_EQ(OfType(all, "VERTEX", 192).size(), 3u);
    EXPECT_EQ(OfType(all, "VERTEX", 128).size(), 1u);
}

// ezdxf reads the welded mesh back from the host's DXF output: every face keeps its corners
// in order, and the vertices are shared.
TEST_F(WeldTest, EzdxfReadsTheMeshWithTheCornersOfEveryFace) {
    std::vector<std::vector<Pt>> want;
    // Neighbouring cells compute a shared corner from the same arguments, so its z is identical to
    // the last bit and the corners can merge without a tolerance.
    auto z = [](double x, double y) { return std::sin(x) + 0.25 * y * y; };
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) {
            const Pt a{double(i), double(j), z(i, j)}, b{i + 1.0, double(j), z(i + 1, j)};
            const Pt c{i + 1.0, j + 1.0, z(i + 1, j + 1)}, d{double(i), j + 1.0, z(i, j + 1)};
            // The last cell stays whole, so the mesh mixes both face kinds: five cells of two
            // triangles and one quadrilateral make 11 faces.
            if (i == 2 && j == 1) {
                Corners("3DFACE", a, b, c, d);  // one four-corner face
                want.push_back({a, b, c, d});
                continue;
            }
            Corners("3DFACE", a, b, c, c);
            // The two triangles of a cell double different corners, the third in the first face
            // and the first in this one. Both must come back as three distinct corners in drawing
            // order, as recorded in want.
            Corners("3DFACE", a, c, d, a);
            want.push_back({a, b, c});
            want.push_back({a, c, d});
        }
    RunWeld();
    // The process id keeps test processes running at the same time out of each other's directory.
    const std::string dir = std::string(HX_BINARY_DIR) + "/weld_dxf_" + std::to_string(::getpid());
    std::system(("mkdir -p '" + dir + "'").c_str());
    hxtest::Host::Feed({"@module hxdxfport", "DXFOUT", dir + "/mesh"});
    hxtest::Host::RunUntilIdle();
    ASSERT_NE(hxtest::Host::Transcript().find("; DXFOUT returned 0"), std::string::npos)
        << hxtest::Host::Transcript();
    std::string out;
    // The exported name may be in upper or lower case, so the second path is tried when the script
    // fails on the first. If both fail, out stays empty and the test is skipped below.
    const std::string cmd = "/usr/bin/python3 " HX_SOURCE_DIR "/tests/addin/entity_weld_dxf.py '" + dir +
                            "/MESH.DXF' 2>/dev/null || /usr/bin/python3 " HX_SOURCE_DIR
                            "/tests/addin/entity_weld_dxf.py '" + dir + "/mesh.dxf' 2>/dev/null";
    if (std::FILE* p = ::popen(cmd.c_str(), "r")) {
        char line[1024];
        while (std::fgets(line, sizeof line, p)) out += line;
        ::pclose(p);
    }
    // Removed before the skip check, because GTEST_SKIP returns from the test at once.
    std::system(("rm -rf '" + dir + "'").c_str());
    if (out.find("audit") == std::string::npos) GTEST_SKIP() << "python3-ezdxf not installed";
    std::istringstream in(out);
    std::string word;
    int errors = -1, vertices = 0, faces = 0;
    in >> word >> errors >> word >> vertices >> faces;
    EXPECT_EQ(errors, 0) << out;
    EXPECT_EQ(vertices, 12);  // the 4 x 3 grid nodes
    ASSERT_EQ(faces, static_cast<int>(want.size())) << out;
    in >> std::ws;
    // The script's output goes on with one line per face, the corners written as x y z triples.
    // The whitespace skipped just before includes the end of the counts line; otherwise the first
    // getline would return an empty string.
    for (size_t f = 0; f < want.size(); ++f) {
        std::string line;
        std::getline(in, line);
        std::istringstream corners(line);
        std::vector<Pt> got;
        for (Pt p; corners >> p[0] >> p[1] >> p[2];) got.push_back(p);
        // A three-corner face repeats its third index in group 74.
        if (want[f].size() == 3 && got.size() == 4) {
            EXPECT_EQ(got[3], got[2]) << "face " << f;
            got.pop_back();
        }
        ASSERT_EQ(got.size(), want[f].size()) << "face " << f << ": " << line;
        // The comparison allows only a few units in the last place, so the coordinates have to
        // survive the DXF text at full double precision.
        for (size_t k = 0; k < got.size(); ++k)
            for (int c = 0; c < 3; ++c) EXPECT_DOUBLE_EQ(got[k][c], want[f][k][c]) << "face " << f;
    }
}

// The LISP forms, through the host's evaluator in a loaded add-on.
class EntityLispTest : public LoadedAddin {
protected:
    // Returns the value as the evaluator prints it, which is why the tests compare with text such
    // as "nil" or "4.0".
    static std::string Run(const std::string& expression) { return hxtest::Host::Call(expression); }
    static void Make(hst_resbuf* list) {
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(hst_entmake(list), RTNORM);
        hst_relrb(list);
    }
};

TEST_F(EntityLispTest, WeldTakesNonFacesOutOfTheCallersSet) {
    OmxTest::Corners("3DFACE", {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0});
    OmxTest::Line({0, 0, 0}, {5, 5, 0});
    // The set is kept in a LISP variable so that the later expressions look at the very set the
    // weld has changed.
    Run("(setq ss (ssget \"X\"))");
    EXPECT_EQ(Run("(OMI_WELD ss)"), "nil");
    EXPECT_EQ(Run("(sslength ss)"), "1") << hxtest::Host::Transcript();
    EXPECT_EQ(Run("(entget (ssname ss 0))"), "nil");  // the face it holds is deleted
    // With the face deleted, the line is now the first entity of the drawing: it was dropped from
    // the set but not erased.
    hst_name first = {0, 0};
    ASSERT_EQ(hst_entnext(nullptr, first), RTNORM);
    hst_resbuf* list = hst_entget(first);
    EXPECT_STREQ(FindResbuf(list, 0)->resval.rstring, "LINE");
    hst_relrb(list);
}

TEST_F(EntityLispTest, BreaklinesReturnTheTinPointCountAndKeepTheCurveError) {
    OmxTest::Corners("3DFACE", {0, 0, 0}, {4, 0, 1}, {4, 4, 2}, {0, 4, 3});
    EXPECT_EQ(Run("(OMI_OMBX (ssget \"X\") 0.125)"), "4.0") << hxtest::Host::Transcript();
    // Without a second argument the 0.125 of the previous call still applies. The point count
    // stays at 4 because the same four corners are read again.
    EXPECT_EQ(Run("(OMI_OMBX (ssget \"X\"))"), "4.0");
    const std::string t = hxtest::Host::Transcript();
    const size_t first = t.find("within 0.125 units");
    ASSERT_NE(first, std::string::npos) << t;
    // Searching from just past the first match proves that the message was printed twice, once per
    // call.
    EXPECT_NE(t.find("within 0.125 units", first + 1), std::string::npos);
    EXPECT_EQ(Run("(OMI_OMBX \"no set\")"), "nil");
}

TEST_F(EntityLispTest, ClosedBoundaryDrawsAClosed3DPolyline) {
    OmxTest::Line({0, 0, 1}, {4, 0, 1});
    // The half circle runs from (4, 0) to (0, 0), so it shares both end points with the line and
    // the two entities close a ring.
    OmxTest::Arc({2, 0, 1}, 2, 0, 3.14159265358979);
    Make(hst_buildlist(RTDXF0, "TEXT", 1, "t", 10, Pt{1, 1, 0}.data(), 40, 1.0, 0));
    Run("(setq ss (ssget \"X\"))");
    EXPECT_EQ(Run("(OMI_CBND ss 2)"), "nil") << hxtest::Host::Transcript();
    // Three entities were selected; the text can't take part in a boundary and has been removed
    // from the caller's set.
    EXPECT_EQ(Run("(sslength ss)"), "2");
    hst_name last = {0, 0};
    ASSERT_EQ(hst_entlast(last), RTNORM);
    hst_resbuf* list = hst_entget(last);
    EXPECT_STREQ(FindResbuf(list, 0)->resval.rstring, "POLYLINE");
    // 9 is 1 for closed plus 8 for a 3D polyline.
    EXPECT_EQ(FindResbuf(list, 70)->resval.rint, 9);
    hst_relrb(list);
    // The selection set belongs to the caller: still usable.
    EXPECT_NE(Run("(entget (ssname ss 0))").find("\"LINE\""), std::string::npos);
    EXPECT_EQ(Run("(OMI_CBND ss)"), "nil");  // the draw mode is missing: the reader's message
}

}  // namespace
