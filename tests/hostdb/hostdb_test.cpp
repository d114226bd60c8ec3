// The stand-in host's drawing database through the HST interface: entities made, listed,
// modified, erased and restored; complex entities made and abandoned; refusals that leave
// nothing; selection sets by mode, filter and scripted answer; symbol tables; entity picks;
// temporary graphics; the host commands that act on the drawing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "db_groups.h"
#include "db_store.h"
#include "host/hst.h"
#include "hostdb_fixture.h"

namespace {

// --- Entities ------------------------------------------------------------------------------

TEST_F(HostDb, LineMadeListedModifiedErasedAndRestored) {
    double a[3] = {1, 2, 0}, b[3] = {4, 6, 0};
    // The layer ROAD does not exist yet; the search in lower case further down shows that this
    // call created it.
    ASSERT_EQ(Make(hst_buildlist(RTDXF0, "LINE", 8, "ROAD", 62, 1, 10, a, 11, b, 0)), RTNORM);
    hst_name e;
    ASSERT_EQ(hst_entlast(e), RTNORM);
    List l = Get(e);
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l.front().code, -1);
    EXPECT_EQ(l.Text(0), "LINE");
    // The first entity of a fresh drawing has the handle 1.
    EXPECT_EQ(l.Text(5), "1");
    EXPECT_EQ(l.Text(8), "ROAD");
    EXPECT_EQ(l.Short(62), 1);
    EXPECT_FALSE(l.Has(6));
    EXPECT_EQ(l.Point(11)[1], 6);
    ASSERT_FALSE(Table("LAYER", "road").empty()) << "a missing layer is created";

    // Modify: the end point and the colour change; everything else stays.
    hst_resbuf* mod = hst_entget(e);
    // The list that was read is edited in place and handed back whole, so nodes left alone carry
    // the values the entity already had.
    for (hst_resbuf* n = mod; n; n = n->rbnext) {
        if (n->restype == 11) n->resval.rpoint[0] = 9;
        if (n->restype == 62) n->resval.rint = 256;
    }
    EXPECT_EQ(hst_entmod(mod), RTNORM);
    hst_relrb(mod);
    l = Get(e);
    EXPECT_EQ(l.Point(11)[0], 9);
    EXPECT_FALSE(l.Has(62)) << "BYLAYER colour is not listed";
    EXPECT_EQ(l.Point(10)[0], 1);

    // Erase hides the entity from every reader; a second erase restores it.
    EXPECT_EQ(hst_entdel(e), RTNORM);
    EXPECT_EQ(hst_entget(e), nullptr);
    EXPECT_EQ(hst_entcheck(e), RTERROR);
    hst_name first;
    // A null name asks for the first entity. The only line is erased, so there is none, and
    // hst_entlast has to agree.
    EXPECT_EQ(hst_entnext(nullptr, first), RTERROR);
    EXPECT_EQ(hst_entlast(first), RTERROR);
    // The same call brings the line back, and with the modification made before the erasure: the
    // end point still has x = 9.
    EXPECT_EQ(hst_entdel(e), RTNORM);
    EXPECT_EQ(hst_entcheck(e), RTNORM);
    EXPECT_EQ(Get(e).Point(11)[0], 9);
}

TEST_F(HostDb, DefaultsComeFromClayerAndCecolor) {
    // The layer has to exist before CLAYER is set to it.
    ASSERT_EQ(Make(hst_buildlist(RTDXF0, "LAYER", 2, "PTS", 70, 0, 0), true), RTNORM);
    SetText("CLAYER", "PTS");
    SetShort("CECOLOR", 3);
    double p[3] = {1, 1, 0};
    ASSERT_EQ(Make(hst_buildlist(RTDXF0, "POINT", 10, p, 0)), RTNORM);
    List l = Last();
    EXPECT_EQ(l.Text(8), "PTS");
    EXPECT_EQ(l.Short(62), 3);
    // Back to 256, the BYLAYER colour: the next point has no colour of its own and lists no 62.
    SetShort("CECOLOR", 256);
    ASSERT_EQ(Make(hst_buildlist(RTDXF0, "POINT", 10, p, 0)), RTNORM);
    EXPECT_FALSE(Last().Has(62));
}

TEST_F(HostDb, PolylineWithVerticesIsCommittedWholeAndWalked) {
    double v1[3] = {0, 0, 1}, v2[3] = {10, 0, 2};
    // The 66 with the value 1 announces sub-entities, so the host keeps this entity pending and
    // takes what follows as its parts until SEQEND.
    ASSERT_EQ(Make(hst_buildlist(RTDXF0, "POLYLINE", 66, 1, 70, 8, 0)), RTNORM);
    hst_name none;
    EXPECT_EQ(hst_entlast(none), RTERROR) << "nothing is visible before SEQEND";
    ASSERT_EQ(Make(hst_buildlist(RTDXF0, "VERTEX", 10, v1, 70, 32, 0)), RTNORM);
    ASSERT_EQ(Make(hst_buildlist(RTDXF0, "VERTEX", 10, v2, 70, 32, 0)), RTNORM);
    ASSERT_EQ(Make(hst_buildlist(RTDXF0, "SEQEND", 0)), RTNORM);
    double a[3] = {0, 5, 0}, b[3] = {1, 5, 0};
    ASSERT_EQ(Make(hst_buildlist(RTDXF0, "LINE", 10, a, 11, b, 0)), RTNORM);

    std::vector<std::string> walk;
    hst_name name, next, header;
    ASSERT_EQ(hst_entnext(nullptr, header), RTNORM);
    std::memcpy(name, header, sizeof name);
    // The loop reads an entity before it asks for the next one, because the first name is already
    // known. The comma expression copies the next name, an array, and then yields true so that
    // only hst_entnext ends the walk.
    do walk.push_back(Get(name).Text(0));
    while (hst_entnext(name, next) == RTNORM && (std::memcpy(name, next, sizeof name), true));
    EXPECT_EQ(walk, (std::vector<std::string>{"POLYLINE", "VERTEX", "VERTEX", "SEQEND", "LINE"}));

    // Sub-entities name their owner; a vertex can be modified in place.
    hst_name vertex;
    ASSERT_EQ(hst_entnext(header, vertex), RTNORM);
    hst_resbuf* vl = hst_entget(vertex);
    ASSERT_NE(vl, nullptr);
    // A sub-entity lists its owner straight after its own name, so the second node is the one to
    // look at.
    ASSERT_EQ(vl->rbnext->restype, -2);
    EXPECT_EQ(vl->rbnext->resval.rlname[1], header[1]);
    for (hst_resbuf* n = vl; n; n = n->rbnext)
        if (n->restype == 10) n->resval.rpoint[2] = 7;
    EXPECT_EQ(hst_entmod(vl), RTNORM);
    hst_relrb(vl);
    EXPECT_EQ(Get(vertex).Point(10)[2], 7);
    EXPECT_EQ(hst_entdel(vertex), RTERROR) << "sub-entities are erased with their header";

    // Erasing the header hides the whole polyline from the walk.
    ASSERT_EQ(hst_entdel(header), RTNORM);
    // The first entity is now the line: the vertices and the SEQEND have gone from the walk
    // together with their header.
    ASSERT_EQ(hst_entnext(nullptr, name), RTNORM);
    EXPECT_EQ(Get(name).Text(0), "LINE");
}

TEST_F(HostDb, InsertWithAttributes) {
    double p[3] = {2, 2, 0};
    ASSERT_EQ(Make(hst_buildlist(RTDXF0, "INSERT", 2, "MARK", 10, p, 66, 1, 0)), RTNORM);
    // The refusal does not abandon the pending INSERT; the ATTRIB in the next line is still
    // accepted as its part.
    EXPECT_EQ(Make(hst_buildlist(RTDXF0, "VERTEX", 10, p, 0)), RTERROR) << "an INSERT holds ATTRIBs";
    ASSERT_EQ(Make(hst_buildlist(RTDXF0, "ATTRIB", 1, "12.5", 2, "ELEV", 10, p, 40, 0.2, 74, 2, 0)), RTNORM);
    ASSERT_EQ(Make(hst_buildlist(RTDXF0, "SEQEND", 0)), RTNORM);
    hst_name insert, attrib;
    // The last entity is the INSERT itself, not its ATTRIB or SEQEND; the parts are reached from
    // it with hst_entnext.
    ASSERT_EQ(hst_entlast(insert), RTNORM);
    ASSERT_EQ(hst_entnext(insert, attrib), RTNORM);
    List a = Get(attrib);
    EXPECT_EQ(a.Text(0), "ATTRIB");
    EXPECT_EQ(a.Text(1), "12.5");
    // Without 66 1 an INSERT is a plain entity.
    ASSERT_EQ(Make(hst_buildlist(RTDXF0, "INSERT", 2, "MARK", 10, p, 0)), RTNORM);
    // INSERT, ATTRIB and SEQEND took the handles 1 to 3, so this one gets 4. The refused VERTEX
    // used up none.
    EXPECT_EQ(Last().Text(5), "4");
}

TEST_F(HostDb, AbandonedPolylineLeavesNothing) {
    double v[3] = {0, 0, 0};
    ASSERT_EQ(Make(hst_buildlist(RTDXF0, "POLYLINE", 66, 1, 70, 8, 0)), RTNORM);
    // The vertex names a layer that does not exist yet. It must not appear in the table once the
    // polyline is given up.
    ASSERT_EQ(Make(hst_buildlist(RTDXF0, "VERTEX", 8, "NEW", 10, v, 0)), RTNORM);
    // A null list gives up the pending entity. After it a VERTEX or SEQEND has nothing to belong
    // to and is refused.
    EXPECT_EQ(hst_entmake(nullptr), RTNORM);
    EXPECT_EQ(Make(hst_buildlist(RTDXF0, "SEQEND", 0)), RTERROR) << "nothing pending any more";
    EXPECT_EQ(Make(hst_buildlist(RTDXF0, "VERTEX", 10, v, 0)), RTERROR);
    hst_name e;
    EXPECT_EQ(hst_entnext(nullptr, e), RTERROR);
    EXPECT_TRUE(Table("LAYER", "NEW").empty());
    // Handles were not used up by the abandoned entities.
    double b[3] = {1, 0, 0};
    ASSERT_EQ(Make(hst_buildlist(RTDXF0, "LINE", 10, v, 11, b, 0)), RTNORM);
    EXPECT_EQ(Last().Text(5), "1");
}

TEST_F(HostDb, RefusedListsLeaveNothing) {
    double p[3] = {0, 0, 0};
    struct Case {
        const char* what;
        hst_resbuf* list;
    };
    // Each list names the layer NEW, so a refusal that came after the layer had been created would
    // show in the table search below.
    const Case cases[] = {
        {"LINE without 11", hst_buildlist(RTDXF0, "LINE", 8, "NEW", 10, p, 0)},
        {"CIRCLE without 40", hst_buildlist(RTDXF0, "CIRCLE", 8, "NEW", 10, p, 0)},
        {"ARC without 51", hst_buildlist(RTDXF0, "ARC", 8, "NEW", 10, p, 40, 1.0, 50, 0.0, 0)},
        {"TEXT of a missing style",
         hst_buildlist(RTDXF0, "TEXT", 8, "NEW", 1, "x", 7, "NOSUCH", 10, p, 40, 1.0, 0)},
        {"unknown type", hst_buildlist(RTDXF0, "BLOB", 8, "NEW", 10, p, 0)},
        {"colour out of range", hst_buildlist(RTDXF0, "POINT", 8, "NEW", 62, 300, 10, p, 0)},
        {"unknown linetype", hst_buildlist(RTDXF0, "POINT", 8, "NEW", 6, "DASHED", 10, p, 0)},
        {"no type", hst_buildlist(8, "NEW", 10, p, 0)},
        {"SEQEND alone", hst_buildlist(RTDXF0, "SEQEND", 8, "NEW", 0)},
    };
    // Make releases each list, so the array must not be used after this loop.
    for (const Case& c : cases) EXPECT_EQ(Make(c.list), RTERROR) << c.what;
    hst_name e;
    EXPECT_EQ(hst_entnext(nullptr, e), RTERROR);
    EXPECT_TRUE(Table("LAYER", "NEW").empty());
    // A TEXT with the default style is accepted.
    EXPECT_EQ(Make(hst_buildlist(RTDXF0, "TEXT", 1, "x", 10, p, 40, 1.0, 0)), RTNORM);
}

TEST_F(HostDb, BuildListTypesValuesByCode) {
    double p[3] = {1, 2, 3};
    hst_name n = {0x45 << 8, 7};
    // Each value must have the C type its code asks for, such as a double for 40 and a text for
    // RTSTR, since variable arguments are not converted. RTNONE ends this list as 0 ends the
    // others.
    hst_resbuf* l = hst_buildlist(RTDXF0, "LINE", 10, p, 40, 2.5, 70, 9, 90, 70000, -1, n, RTSTR, "s",
                                  RTSHORT, 4, RTREAL, 0.5, RTNONE);
    ASSERT_NE(l, nullptr);
    std::vector<int> codes;
    for (hst_resbuf* x = l; x; x = x->rbnext) codes.push_back(x->restype);
    // As a plain 0 ends the list, the entity type is passed as RTDXF0, and its node then carries
    // the code 0.
    EXPECT_EQ(codes, (std::vector<int>{0, 10, 40, 70, 90, -1, RTSTR, RTSHORT, RTREAL}));
    const hst_resbuf* x = l;
    EXPECT_STREQ(x->resval.rstring, "LINE");
    // Each line moves x one node further before it reads, so these checks work only in this order
    // and none can be left out.
    EXPECT_EQ((x = x->rbnext)->resval.rpoint[2], 3);
    EXPECT_EQ((x = x->rbnext)->resval.rreal, 2.5);
    EXPECT_EQ((x = x->rbnext)->resval.rint, 9);
    EXPECT_EQ((x = x->rbnext)->resval.rlong, 70000);
    EXPECT_EQ((x = x->rbnext)->resval.rlname[1], 7);
    hst_relrb(l);
    EXPECT_EQ(hst_buildlist(RTDXF0, "LINE", 2000, 1, 0), nullptr) << "a code without a value type";
}

TEST_F(HostDb, ValueTypesAtTheEdgesOfTheCodeRanges) {
    using hxdb::VKind;
    struct Case {
        int code;
        VKind kind;
    };
    // Codes are chosen where the kind changes: 19 is a point and 20 nothing, 37 nothing and 38 a
    // real, 59 a real and 60 a short, 79 a short and 80 nothing. A range moved by one at such an
    // end fails here.
    const Case cases[] = {
        {-6, VKind::Unknown}, {-5, VKind::Name},     {-1, VKind::Name},    {0, VKind::Text},
        {9, VKind::Text},     {10, VKind::Point},    {19, VKind::Point},   {20, VKind::Unknown},
        {37, VKind::Unknown}, {38, VKind::Real},     {59, VKind::Real},    {60, VKind::Short},
        {79, VKind::Short},   {80, VKind::Unknown},  {99, VKind::Long},    {105, VKind::Text},
        {210, VKind::Point},  {289, VKind::Short},   {998, VKind::Unknown}, {1009, VKind::Text},
        {1071, VKind::Long},  {1072, VKind::Unknown}, {RTNONE, VKind::None}, {RTSTR, VKind::Text},
        {RTDXF0, VKind::Text}, {RTT, VKind::None},   {RTT + 1, VKind::Unknown}, {-32768, VKind::Unknown},
    };
    for (const Case& c : cases) EXPECT_EQ(hxdb::KindOfCode(c.code), c.kind) << c.code;
}

TEST_F(HostDb, TypeNamesAndVariablesInAnyCase) {
    double a[3] = {0, 0, 0}, b[3] = {1, 1, 0};
    EXPECT_EQ(Make(hst_buildlist(RTDXF0, "line", 10, a, 11, b, 0)), RTNORM);
    EXPECT_EQ(Make(hst_buildlist(RTDXF0, "3dFace", 10, a, 11, b, 12, b, 13, a, 0)), RTNORM);
    // One letter more than a known type, and then an empty type: the whole name has to match, not
    // just its beginning. The variables below are tried in the same way.
    EXPECT_EQ(Make(hst_buildlist(RTDXF0, "LINES", 10, a, 11, b, 0)), RTERROR);
    EXPECT_EQ(Make(hst_buildlist(RTDXF0, "", 10, a, 11, b, 0)), RTERROR);
    hst_resbuf value{};
    ASSERT_EQ(hst_getvar("cEcOlOr", &value), RTNORM);
    EXPECT_EQ(value.restype, RTSHORT);
    EXPECT_EQ(hst_getvar("CECOLORS", &value), RTERROR);
    EXPECT_EQ(hst_getvar("", &value), RTERROR);
}

TEST_F(HostDb, ReleasedNodesComeBackZeroed) {
    // Nodes given back to the host are handed out again: each must be as new.
    for (int round = 0; round < 3; ++round) {
        double p[3] = {1, 2, 3};
        // Released without being used, so that the host has nodes carrying old points and texts to
        // hand out in the loop below.
        hst_relrb(hst_buildlist(RTDXF0, "LINE", 10, p, 11, p, 8, "ROAD", 0));
        for (int k = 0; k < 2000; ++k) {
            hst_resbuf* n = hst_newrb(RTSHORT);
            ASSERT_NE(n, nullptr);
            EXPECT_EQ(n->restype, RTSHORT);
            EXPECT_EQ(n->rbnext, nullptr);
            EXPECT_EQ(n->resval.rpoint[0], 0);
            EXPECT_EQ(n->resval.rpoint[2], 0);
            // Leaves a value behind before the release. If the node comes back in the next turn
            // without being cleared, the check of rpoint[2] finds the 7.
            n->resval.rpoint[2] = 7;
            hst_relrb(n);
        }
    }
}

// --- Selection sets ---------------------------------------------------------------------------

// Three lines: A inside (0,0)-(10,10), B crossing its right edge, C far away on layer ROAD;
// D a diagonal whose extents overlap the window corner but that does not touch the window.
class Selection : public HostDb {
protected:
    // The order fixes the handles used by the tests of this class: A is 1, B is 2, C is 3, D is 4
    // and the circle is 5. The reset has to come first, or the handles would not start at 1.
    void SetUp() override {
        HostDb::SetUp();
        MakeLine({1, 1}, {2, 2}, "0");
        MakeLine({8, 5}, {12, 5}, "0");
        MakeLine({50, 50}, {60, 50}, "ROAD");
        // On this diagonal x + y is 21, while the window corner (10,10) has the sum 20. The line
        // therefore passes outside the corner although its extents, 9 to 12 both ways, overlap the
        // window.
        MakeLine({9, 12}, {12, 9}, "0");
        double c[3] = {5, 5, 0};
        Make(hst_buildlist(RTDXF0, "CIRCLE", 8, "ROAD", 10, c, 40, 1.0, 0));
    }
    void MakeLine(std::array<double, 2> a, std::array<double, 2> b, const char* layer) {
        double p[3] = {a[0], a[1], 0}, q[3] = {b[0], b[1], 0};
        ASSERT_EQ(Make(hst_buildlist(RTDXF0, "LINE", 8, layer, 10, p, 11, q, 0)), RTNORM);
    }
};

TEST_F(Selection, ModesAndFilters) {
    double lo[3] = {0, 0, 0}, hi[3] = {10, 10, 0};
    // Filter texts are matched in any case and may hold a wildcard: "li*" selects the four lines
    // and leaves out the circle.
    hst_resbuf* lines = hst_buildlist(RTDXF0, "li*", 0);
    hst_resbuf* road = hst_buildlist(8, "road", 0);
    // Two conditions must both hold. Layer ROAD has the entities 3 and 5, and only 3 is a line.
    hst_resbuf* both = hst_buildlist(RTDXF0, "LINE", 8, "ROAD", 0);
    hst_resbuf* none = hst_buildlist(RTDXF0, "TEXT", 0);
    EXPECT_EQ(Handles("X", nullptr, nullptr, nullptr), "1 2 3 4 5");
    EXPECT_EQ(Handles("_X", nullptr, nullptr, lines), "1 2 3 4");
    EXPECT_EQ(Handles("X", nullptr, nullptr, road), "3 5");
    EXPECT_EQ(Handles("X", nullptr, nullptr, both), "3");
    EXPECT_EQ(Handles("W", lo, hi, nullptr), "1 5");
    EXPECT_EQ(Handles("W", hi, lo, nullptr), "1 5") << "corners in any order";
    EXPECT_EQ(Handles("C", lo, hi, nullptr), "1 2 5");
    EXPECT_EQ(Handles("C", lo, hi, lines), "1 2");
    EXPECT_EQ(Handles("L", nullptr, nullptr, nullptr), "5");
    // This depends on the line before it: the previous selection is the one made with "L".
    EXPECT_EQ(Handles("P", nullptr, nullptr, nullptr), "5") << "the previous selection";
    hst_name set;
    EXPECT_EQ(hst_ssget("X", nullptr, nullptr, none, set), RTERROR) << "an empty result";
    EXPECT_EQ(hst_ssget("Q", nullptr, nullptr, nullptr, set), RTERROR);
    for (hst_resbuf* l : {lines, road, both, none}) hst_relrb(l);
}

TEST_F(Selection, SetOperations) {
    hst_name set, e, first;
    ASSERT_EQ(hst_ssget("X", nullptr, nullptr, nullptr, set), RTNORM);
    int32_t n = 0;
    ASSERT_EQ(hst_ssname(set, 0, first), RTNORM);
    // Member 1 is the entity with the handle 2, as members are counted from 0 in drawing order.
    ASSERT_EQ(hst_ssname(set, 1, e), RTNORM);
    EXPECT_EQ(hst_ssdel(e, set), RTNORM);
    EXPECT_EQ(hst_ssdel(e, set), RTERROR) << "no longer a member";
    ASSERT_EQ(hst_sslength(set, &n), RTNORM);
    EXPECT_EQ(n, 4);
    hst_name shifted;
    // With entity 2 removed, index 1 now gives entity 3, and index 4 lies just past the end of the
    // four members.
    ASSERT_EQ(hst_ssname(set, 1, shifted), RTNORM);
    EXPECT_EQ(Get(shifted).Text(5), "3") << "later members shift down";
    EXPECT_EQ(hst_ssname(set, 4, shifted), RTERROR);
    EXPECT_EQ(hst_ssname(set, -1, shifted), RTERROR);
    EXPECT_EQ(hst_sslength(first, &n), RTERROR) << "an entity name is not a set";

    hst_name added, fresh;
    // Adding to an existing set returns the name of that same set, so no second set comes into
    // being.
    EXPECT_EQ(hst_ssadd(e, set, added), RTNORM);
    EXPECT_EQ(added[1], set[1]);
    ASSERT_EQ(hst_sslength(set, &n), RTNORM);
    EXPECT_EQ(n, 5);
    // Two null names ask for a new set without members.
    ASSERT_EQ(hst_ssadd(nullptr, nullptr, fresh), RTNORM);
    ASSERT_EQ(hst_sslength(fresh, &n), RTNORM);
    EXPECT_EQ(n, 0);

    EXPECT_EQ(hst_ssfree(set), RTNORM);
    // Once freed, the set's name is refused by each further call, a second release included.
    EXPECT_EQ(hst_sslength(set, &n), RTERROR);
    EXPECT_EQ(hst_ssname(set, 0, e), RTERROR);
    EXPECT_EQ(hst_ssfree(set), RTERROR);
}

TEST_F(Selection, ScriptedAnswers) {
    struct Case {
        const char* answer;
        int status;
        const char* handles;
    };
    // The order matters for "previous", which repeats the selection made by "last" just before it.
    // "handles 3 1 99" keeps the order given and passes over 99, which no entity has.
    const Case cases[] = {
        {"all", RTNORM, "1 2 3 4 5"},
        {"window 0,0 10,10", RTNORM, "1 5"},
        {"crossing 10,10 0,0", RTNORM, "1 2 5"},
        {"handles 3 1 99", RTNORM, "3 1"},
        {"type CIRCLE", RTNORM, "5"},
        {"layer road", RTNORM, "3 5"},
        {"last", RTNORM, "5"},
        {"previous", RTNORM, "5"},
        {"", RTNONE, ""},
        {"^C", RTCAN, ""},
        {"type TEXT", RTERROR, ""},
    };
    for (const Case& c : cases) {
        Feed({c.answer});
        hst_name set;
        // Without a mode the host prompts for a selection and takes the line fed above as the
        // answer.
        int status = hst_ssget(nullptr, nullptr, nullptr, nullptr, set);
        EXPECT_EQ(status, c.status) << c.answer;
        // The handles are compared only for a selection that succeeded; with another status there
        // is no set to read.
        if (status == RTNORM) {
            EXPECT_EQ(SetHandles(set), c.handles) << c.answer;
        }
    }
    // A wrong answer is complained about and asked again; end of input cancels.
    Feed({"sideways"});
    hst_name set;
    EXPECT_EQ(hst_ssget(nullptr, nullptr, nullptr, nullptr, set), RTCAN);
}

TEST_F(Selection, EntityPicks) {
    hst_name e;
    double p[3];
    // Entity 2 runs from (8,5) to (12,5), so this point lies 0.05 away from it, near enough to
    // pick it.
    Feed({"11,5.05"});
    ASSERT_EQ(hst_entsel(nullptr, e, p), RTNORM);
    EXPECT_EQ(Get(e).Text(5), "2");
    EXPECT_DOUBLE_EQ(p[1], 5.05) << "the picked point without OSMODE 512";
    SetShort("OSMODE", 512);
    // Three answers for the three picks that follow, used up in this order. An answer can be a
    // point, a handle with a point, or a handle alone.
    Feed({"11,5.05", "handle 5 7,5", "handle 3"});
    ASSERT_EQ(hst_entsel(nullptr, e, p), RTNORM);
    EXPECT_DOUBLE_EQ(p[1], 5) << "the nearest point on the line";
    ASSERT_EQ(hst_entsel(nullptr, e, p), RTNORM);
    EXPECT_EQ(Get(e).Text(5), "5");
    // The pick at (7,5) lies outside the circle around (5,5) with radius 1, so the nearest point
    // on it is (6,5).
    EXPECT_NEAR(p[0], 6, 1e-12) << "nearest point on the circle";
    ASSERT_EQ(hst_entsel(nullptr, e, p), RTNORM);
    EXPECT_EQ(Get(e).Text(5), "3");
    // One answer for each of the next four calls: a miss, Enter, a cancel and a keyword.
    Feed({"30,30", "", "^C", "u"});
    EXPECT_EQ(hst_entsel(nullptr, e, p), RTERROR) << "nothing within the pick box";
    EXPECT_EQ(hst_entsel(nullptr, e, p), RTERROR) << "Enter";
    EXPECT_EQ(hst_entsel(nullptr, e, p), RTCAN);
    // Stands directly before the call that is to accept keywords. The capitals mark the short
    // form, so the answer "u" selects Undo, and hst_getinput gives back the full word.
    hst_initget(0, "Undo eXit");
    EXPECT_EQ(hst_entsel(nullptr, e, p), RTKWORD);
    char keyword[132];
    ASSERT_EQ(hst_getinput(keyword), RTNORM);
    EXPECT_STREQ(keyword, "Undo");
}

TEST_F(Selection, DeleteAndZoomCommands) {
    hst_name set;
    hst_resbuf* road = hst_buildlist(8, "ROAD", 0);
    ASSERT_EQ(hst_ssget("X", nullptr, nullptr, road, set), RTNORM);
    hst_relrb(road);
    // The empty text after the set ends the command's own selection. Entities 3 and 5 lie on ROAD,
    // which leaves 1, 2 and 4.
    EXPECT_EQ(hst_command(RTSTR, ".DELETE", RTPICKS, set, RTSTR, "", 0), RTNORM);
    EXPECT_EQ(Handles("X", nullptr, nullptr, nullptr), "1 2 4");
    EXPECT_EQ(hst_command(RTSTR, ".ZOOM", RTSTR, "_E", 0), RTNORM);
    hst_resbuf v{};
    ASSERT_EQ(hst_getvar("VIEWCTR", &v), RTNORM);
    // The remaining lines reach from 1 to 12 in both directions: the middle is (1 + 12) / 2 = 6.5
    // and the height 12 - 1 = 11.
    EXPECT_DOUBLE_EQ(v.resval.rpoint[0], 6.5);
    EXPECT_DOUBLE_EQ(v.resval.rpoint[1], 6.5);
    ASSERT_EQ(hst_getvar("VIEWSIZE", &v), RTNORM);
    EXPECT_DOUBLE_EQ(v.resval.rreal, 11);
    double a[3] = {0, 0, 0}, b[3] = {40, 10, 0};
    EXPECT_EQ(hst_command(RTSTR, ".ZOOM", RTSTR, "WINDOW", RT3DPOINT, a, RT3DPOINT, b, 0), RTNORM);
    ASSERT_EQ(hst_getvar("VIEWSIZE", &v), RTNORM);
    // The window is 40 wide and 10 high. To show the full width at a screen aspect of 4 to 3, the
    // view must be 40 * 3 / 4 = 30 high.
    EXPECT_DOUBLE_EQ(v.resval.rreal, 30) << "widened to the screen's aspect";
}

TEST_F(HostDb, CircleAndLineCommands) {
    double c[3] = {3, 4, 0}, p1[3] = {0, 0, 0}, p2[3] = {1, 0, 0}, p3[3] = {1, 1, 0};
    ASSERT_EQ(hst_command(RTSTR, ".CIRCLE", RT3DPOINT, c, RTREAL, 2.0, 0), RTNORM);
    List circle = Last();
    EXPECT_EQ(circle.Text(0), "CIRCLE");
    EXPECT_EQ(circle.Real(40), 2.0);
    // Three points make two separate lines, and the empty text ends the command. With the circle
    // as 1 they get the handles 2 and 3.
    ASSERT_EQ(hst_command(RTSTR, ".LINE", RT3DPOINT, p1, RT3DPOINT, p2, RT3DPOINT, p3, RTSTR, "", 0),
              RTNORM);
    EXPECT_EQ(Handles("X", nullptr, nullptr, nullptr), "1 2 3");
    // The second line begins where the first one ended, at p2.
    EXPECT_EQ(Last().Point(10)[0], 1);
}

TEST_F(HostDb, UndoBackToTheMark) {
    double a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
    ASSERT_EQ(Make(hst_buildlist(RTDXF0, "LINE", 62, 1, 10, a, 11, b, 0)), RTNORM);
    hst_name first, second;
    ASSERT_EQ(hst_entlast(first), RTNORM);
    ASSERT_EQ(hst_command(RTSTR, ".UNDO", RTSTR, "M", 0), RTNORM);
    ASSERT_EQ(Make(hst_buildlist(RTDXF0, "LINE", 10, b, 11, a, 0)), RTNORM);
    ASSERT_EQ(hst_entlast(second), RTNORM);
    // Three kinds of change now follow the mark: a new entity, a modified one and an erased one.
    // The undo has to take back all three, the erasure of the already modified line included.
    hst_resbuf* mod = hst_buildlist(-1, first, 62, 5, 0);
    ASSERT_EQ(hst_entmod(mod), RTNORM);
    hst_relrb(mod);
    ASSERT_EQ(hst_entdel(first), RTNORM);

    ASSERT_EQ(hst_command(RTSTR, ".undo", RTSTR, "B", 0), RTNORM);
    EXPECT_EQ(hst_entcheck(second), RTERROR) << "made after the mark: gone";
    EXPECT_EQ(hst_entdel(second), RTERROR) << "and cannot be restored";
    // The first line is visible again and the second is gone, so handle 1 is the whole drawing.
    EXPECT_EQ(Handles("X", nullptr, nullptr, nullptr), "1");
    EXPECT_EQ(Get(first).Short(62), 1) << "modified and erased after the mark: as before";

    // The mark was used up by the undo above, so this one goes back to the beginning and takes the
    // first line with it.
    ASSERT_EQ(hst_command(RTSTR, ".UNDO", RTSTR, "B", 0), RTNORM);
    EXPECT_EQ(hst_entcheck(first), RTERROR) << "no mark left: back to the start";

    ASSERT_EQ(hst_command(RTSTR, ".UNDO", RTSTR, "_GROUP", 0), RTNORM);
    hst_resbuf ctl{};
    ASSERT_EQ(hst_getvar("UNDOCTL", &ctl), RTNORM);
    // The bit with the value 8 shows an open undo group: it is set after _GROUP and cleared again
    // by _END.
    EXPECT_EQ(ctl.resval.rint & 8, 8);
    ASSERT_EQ(hst_command(RTSTR, ".UNDO", RTSTR, "_END", 0), RTNORM);
    ASSERT_EQ(hst_getvar("UNDOCTL", &ctl), RTNORM);
    EXPECT_EQ(ctl.resval.rint & 8, 0);
}

TEST_F(HostDb, LispSeesTheSameDrawing) {
    double a[3] = {1, 2, 0}, b[3] = {3, 4, 0};
    ASSERT_EQ(Make(hst_buildlist(RTDXF0, "LINE", 8, "ROAD", 10, a, 11, b, 0)), RTNORM);
    // The line was made through the C interface and is counted here by a LISP expression, so both
    // work on one database.
    EXPECT_EQ(hxtest::Host::Call("(sslength (ssget \"X\"))"), "1");
    std::string list = hxtest::Host::Call("(entget (entlast))");
    // Parts of the printed list are searched for, because it also holds the entity's name, which
    // the test does not fix.
    EXPECT_NE(list.find("(0 . \"LINE\")"), std::string::npos) << list;
    EXPECT_NE(list.find("(8 . \"ROAD\")"), std::string::npos) << list;
}

// --- Tables -----------------------------------------------------------------------------------

TEST_F(HostDb, LayersThroughTheTableFunctions) {
    List zero = Table("LAYER", "0");
    // The order of the groups is checked along with their presence.
    EXPECT_EQ(zero.Codes(), (std::vector<int>{0, 2, 70, 62, 6}));
    EXPECT_EQ(zero.Text(0), "LAYER");
    EXPECT_EQ(zero.Short(62), 7);
    EXPECT_EQ(zero.Text(6), "CONTINUOUS");

    EXPECT_EQ(Make(hst_buildlist(RTDXF0, "LAYER", 2, "Contours", 62, 3, 0), true), RTNORM);
    // The name differs from the existing layer only in case and still counts as a duplicate.
    EXPECT_EQ(Make(hst_buildlist(RTDXF0, "LAYER", 2, "CONTOURS", 0), true), RTERROR) << "duplicate";
    EXPECT_EQ(Make(hst_buildlist(RTDXF0, "LAYER", 70, 0, 0), true), RTERROR) << "no name";
    EXPECT_EQ(Make(hst_buildlist(RTDXF0, "NOTABLE", 2, "X", 0), true), RTERROR);

    // A change of 70 leaves the colour alone; a negative colour is a layer that is off.
    hst_resbuf* mod = hst_buildlist(RTDXF0, "LAYER", 2, "contours", 70, 1, 0);
    // The list is looked up by its name, here in lower case. The layer keeps the spelling it was
    // made with, and the colour, which the list does not mention, stays 3.
    EXPECT_EQ(hst_tblmod(mod), RTNORM);
    hst_relrb(mod);
    List l = Table("LAYER", "CONTOURS");
    EXPECT_EQ(l.Text(2), "Contours");
    EXPECT_EQ(l.Short(70), 1);
    EXPECT_EQ(l.Short(62), 3);
    mod = hst_buildlist(RTDXF0, "LAYER", 2, "MISSING", 70, 1, 0);
    EXPECT_EQ(hst_tblmod(mod), RTERROR);
    // hst_tblmod does not take the list over, so it is released here after success and after
    // refusal alike.
    hst_relrb(mod);
}

TEST_F(HostDb, StylesAndTheTableWalk) {
    List standard = Table("style", "standard");
    EXPECT_EQ(standard.Codes(), (std::vector<int>{0, 2, 70, 40, 41, 50, 71, 42, 3, 4}));
    EXPECT_EQ(standard.Text(3), "TXT.HSH");
    EXPECT_EQ(standard.Real(40), 0);
    EXPECT_EQ(Make(hst_buildlist(RTDXF0, "STYLE", 2, "ROMANS", 3, "ROMANS.HSH", 40, 2.5, 0), true),
              RTNORM);
    EXPECT_EQ(Table("STYLE", "ROMANS").Real(40), 2.5);

    std::vector<std::string> names;
    // A null name walks the table: the last argument is 0 to start at the first record and 1 to go
    // on. Past the last record the list is empty, which ends the loop.
    for (List r(hst_tblsearch("STYLE", nullptr, 0)); !r.empty(); r = List(hst_tblsearch("STYLE", nullptr, 1)))
        names.push_back(r.Text(2));
    // Records come in the order they were made, the built-in style first.
    EXPECT_EQ(names, (std::vector<std::string>{"STANDARD", "ROMANS"}));
    EXPECT_EQ(Table("LTYPE", "continuous").Text(2), "CONTINUOUS");
    EXPECT_EQ(Table("VPORT", "*ACTIVE").Point(11)[0], 1);
}

// --- Temporary graphics and reset -------------------------------------------------------------

TEST_F(HostDb, TemporaryVectorsAreRecordedAndCleared) {
    double a[3] = {0, 0, 0}, b[3] = {2, 3, 0};
    EXPECT_EQ(hst_grdraw(a, b, 1, 0), RTNORM);
    // A vector without length and with a negative colour is recorded like any other.
    EXPECT_EQ(hst_grdraw(b, b, -1, 1), RTNORM);
    // A result of 0 means that the dump begins with this text; Dump has already taken off the
    // leading line break.
    EXPECT_EQ(Dump("vectors").find("vectors 2, shown 2"), 0u) << Dump("vectors");
    // The redraw of the whole screen clears what is shown, but the recorded vectors still count as
    // 2.
    EXPECT_EQ(hst_redraw(nullptr, 0), RTNORM);
    EXPECT_EQ(Dump("vectors").find("vectors 2, shown 0"), 0u) << Dump("vectors");
    EXPECT_EQ(hst_command(RTSTR, ".REDRAW", 0), RTNORM);

    // Past 100,000 vectors only the count and the extents go on, unless full recording is on.
    ResetHost();
    hxdb::TempGraphics& v = hxdb::Vectors();
    // Set explicitly, so the limit applies to this part of the test whatever the reset leaves in
    // the flag.
    v.fullRecording = false;
    // The loop runs to 100000 inclusive and makes 100001 vectors, one past the limit.
    for (int i = 0; i <= 100000; ++i) hst_grdraw(a, b, 1, 0);
    double far[3] = {-5, 50, 0};
    // Drawn when the history is already full: it brings the count to 100002 without being stored,
    // yet its -5 and 50 must still widen the extents.
    hst_grdraw(far, a, 1, 0);
    EXPECT_EQ(v.count, 100002u);
    EXPECT_EQ(v.history.size(), 100000u);
    EXPECT_EQ(v.lo[0], -5);
    EXPECT_EQ(v.hi[1], 50);
    v.fullRecording = true;
    hst_grdraw(a, b, 1, 0);
    // With full recording on, the history grows again from where it stopped; the vectors left out
    // before are not added later.
    EXPECT_EQ(v.history.size(), 100001u);

    // A redraw of a named entity is recorded.
    ASSERT_EQ(Make(hst_buildlist(RTDXF0, "LINE", 10, a, 11, b, 0)), RTNORM);
    hst_name e;
    ASSERT_EQ(hst_entlast(e), RTNORM);
    EXPECT_EQ(hst_redraw(e, 3), RTNORM);
    EXPECT_EQ(hxcore::Records().back().kind, "redraw");
    // The record holds the entity's handle, here 1, and the mode passed to the call.
    EXPECT_EQ(hxcore::Records().back().text, "1 3");
}

TEST_F(HostDb, DumpsAndResetGiveAFreshDrawing) {
    double a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
    ASSERT_EQ(Make(hst_buildlist(RTDXF0, "LINE", 10, a, 11, b, 0)), RTNORM);
    EXPECT_NE(Dump("entities").find("1 LINE layer=0"), std::string::npos) << Dump("entities");
    EXPECT_NE(Dump("tables").find("LAYER (2 0) (70 0) (62 7) (6 CONTINUOUS)"), std::string::npos)
        << Dump("tables");
    // Clears the drawing in the middle of the test. That the next line gets the handle 1 shows the
    // counter was reset along with the entities.
    ResetHost();
    hst_name e;
    EXPECT_EQ(hst_entnext(nullptr, e), RTERROR);
    ASSERT_EQ(Make(hst_buildlist(RTDXF0, "LINE", 10, a, 11, b, 0)), RTNORM);
    EXPECT_EQ(Last().Text(5), "1") << "handles start again";
}

}  // namespace
