// Group lists in their packed blocks (own and in a drawing's store), the growing name index,
// and the entity path over them: layers found by name in any case among many, the default
// layer and colour following the variables, stored groups changed and rolled back by undo.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "db_groups.h"
#include "db_store.h"
#include "host/hst.h"
#include "hostdb_fixture.h"

namespace {

using hxdb::DbGroup;
using hxdb::GroupList;
using hxdb::VKind;

// A chain of one node per kind of value, texts of several lengths among them.
struct Chain {
    // The nodes live in one vector, so every link points into its storage. Links are valid only
    // until the next push_back, and whoever adds a node afterwards has to set them again.
    std::vector<hst_resbuf> nodes;
    Chain() {
        // Appends a zeroed node and returns its value to be filled in. The reference holds only
        // until the next call, because push_back may move the nodes; each value is therefore
        // written before the following add.
        auto add = [this](int code) -> decltype(hst_resbuf::resval)& {
            hst_resbuf n{};
            n.restype = static_cast<int16_t>(code);
            nodes.push_back(n);
            return nodes.back().resval;
        };
        // Code 1 occurs twice, here at node 0 and later at node 7, so that a search by occurrence
        // has a second one to find. The literals outlive the chain; the cast is needed because
        // rstring is not const.
        add(1).rstring = const_cast<char*>("first text");
        auto& p = add(10);
        p.rpoint[0] = 1.5, p.rpoint[1] = -2, p.rpoint[2] = 3e300;
        add(40).rreal = -0.125;
        // The lowest value 16 bits can hold; the 90 after it takes the highest of 32 bits. A value
        // narrowed or widened wrongly in the packed block would come back changed.
        add(70).rint = -32768;
        add(90).rlong = 2147483647;
        auto& n = add(-5);
        n.rlname[0] = 0x4501, n.rlname[1] = -7;
        add(1000).rstring = const_cast<char*>("");
        add(1).rstring = const_cast<char*>("second");
        add(1071).rlong = -1;
        // The links are set when the last node is in, since growth of the vector would leave
        // earlier ones pointing at freed storage. The last node keeps its null link, which ends
        // the chain.
        for (size_t i = 0; i + 1 < nodes.size(); ++i) nodes[i].rbnext = &nodes[i + 1];
    }
    const hst_resbuf* head() const { return nodes.data(); }
};

// The filter handed to Assign. It lets each code through, so a list must end up with as many
// groups as the chain has nodes, which is what ExpectSame counts on.
bool Keep(int) { return true; }

// Every group of the list equals the chain's node at the same place.
void ExpectSame(const GroupList& list, const Chain& chain, const char* where) {
    // Adds the caller's label to failures reported below, since this helper runs several times in
    // one test. A failed ASSERT in here leaves the helper, not the test that called it.
    SCOPED_TRACE(where);
    // A hard stop, because the loop below indexes the chain by the list's own progress and would
    // run past its end if the list were longer.
    ASSERT_EQ(list.Size(), chain.nodes.size());
    size_t i = 0;
    for (const DbGroup& g : list) {
        const hst_resbuf& n = chain.nodes[i++];
        ASSERT_EQ(g.code, n.restype);
        // The kind derived from the code selects the member of the value to compare. Numbers are
        // compared exactly, without a tolerance, because packing has to give back the same value.
        switch (hxdb::KindOfCode(g.code)) {
        case VKind::Text: EXPECT_STREQ(g.v.text, n.resval.rstring); break;
        case VKind::Point:
            for (int k = 0; k < 3; ++k) EXPECT_EQ(g.v.point[k], n.resval.rpoint[k]);
            break;
        case VKind::Real: EXPECT_EQ(g.v.real, n.resval.rreal); break;
        case VKind::Short: EXPECT_EQ(g.v.i16, n.resval.rint); break;
        case VKind::Long: EXPECT_EQ(g.v.i32, n.resval.rlong); break;
        case VKind::Name:
            EXPECT_EQ(g.v.name[0], n.resval.rlname[0]);
            EXPECT_EQ(g.v.name[1], n.resval.rlname[1]);
            break;
        // A code whose kind has no case above is a failure, so a node added to the chain later
        // cannot go unchecked.
        default: ADD_FAILURE() << g.code;
        }
    }
    // The second argument of Find counts occurrences from 0: Find(1, 1) is the second group 1,
    // which is node 7, and Find(1, 2) has nothing to return. These lines tie ExpectSame to the
    // order in which Chain adds its nodes.
    EXPECT_STREQ(list.Find(1, 1)->v.text, chain.nodes[7].resval.rstring);
    EXPECT_EQ(list.Find(1071)->v.i32, -1);
    EXPECT_FALSE(list.Find(1, 2));
    EXPECT_FALSE(list.Find(41));
}

TEST(GroupList, EveryKindOfValueReadsBackFromItsBlockAndFromAStore) {
    const Chain chain;
    hxdb::GroupStore store;  // outlives the lists placed in it
    GroupList list;
    ASSERT_TRUE(list.Assign(chain.head(), Keep));
    ExpectSame(list, chain, "own block");
    GroupList copy;
    ASSERT_TRUE(copy.Assign(chain.head(), Keep, &store));
    ExpectSame(copy, chain, "assigned in the store");
    // This list has held its own block until now; moving it into the store that already holds the
    // other list must not alter a group.
    list.PlaceIn(store);
    ExpectSame(list, chain, "placed in the store");
    GroupList again(copy);
    ExpectSame(again, chain, "copy of a stored list");
    // One group at a time gives the same block as the whole chain at once.
    GroupList added;
    // The code is passed beside the node, and one call adds one group even though the node is
    // still linked to the rest of the chain.
    for (const hst_resbuf& n : chain.nodes) ASSERT_TRUE(added.Add(n.restype, n));
    ExpectSame(added, chain, "added one by one");
    // Equal sizes show that the packed form does not depend on the way a list was built, in the
    // store or outside it.
    EXPECT_EQ(added.Bytes(), copy.Bytes());
}

TEST(GroupList, ChangesOfAStoredListLeaveEveryOtherGroupAndList) {
    const Chain chain;
    hxdb::GroupStore store;
    // Both lists are filled from the same chain in the same store, so a change of one that wrote
    // outside its own block could show up in the other.
    GroupList stored, changed;
    ASSERT_TRUE(stored.Assign(chain.head(), Keep, &store));
    ASSERT_TRUE(changed.Assign(chain.head(), Keep, &store));

    hst_resbuf longer{};
    longer.restype = 1;
    longer.resval.rstring = const_cast<char*>("a text much longer than the one it replaces");
    // The 1 picks the second group of code 1, as in Find. The new text has 43 characters against
    // the 6 of "second", so the 1071 behind it has to survive the change of size.
    ASSERT_TRUE(changed.Merge(longer, 1));
    hst_resbuf flag{};
    flag.restype = 70;
    flag.resval.rint = 5;
    ASSERT_TRUE(changed.Merge(flag, 0));
    hst_resbuf height{};
    height.restype = 40;
    height.resval.rreal = 2;
    ASSERT_TRUE(changed.Merge(height, 1)) << "no second 40: appended";

    // The expected result is built by hand: node 7 takes the long text, node 3 the new short, and
    // the second 40 comes last, after the 1071.
    Chain expected;
    expected.nodes[7].resval.rstring = longer.resval.rstring;
    expected.nodes[3].resval.rint = 5;
    expected.nodes.push_back(height);
    // The push_back may have moved the nodes, so the links made in the constructor are set afresh
    // from the first to the new last node.
    for (size_t i = 0; i + 1 < expected.nodes.size(); ++i) expected.nodes[i].rbnext = &expected.nodes[i + 1];
    ExpectSame(changed, expected, "changed");
    ExpectSame(stored, chain, "the other copy in the store");

    // Many groups: the block grows past every room it had, each group stays readable.
    for (int i = 0; i < 300; ++i) {
        hst_resbuf n{};
        n.resval.rlong = i;
        ASSERT_TRUE(changed.Add(1071, n));
    }
    // Occurrence 0 is the -1 that came with the chain, hence the shift by one: the value 0 is
    // occurrence 1 and the value 299 is occurrence 300.
    for (int i = 0; i < 300; ++i) ASSERT_EQ(changed.Find(1071, i + 1)->v.i32, i);
    EXPECT_STREQ(changed.Find(1, 1)->v.text, longer.resval.rstring);
}

TEST(GroupList, ListsPastTheShortCountReadBackHoweverTheyAreBuilt) {
    // 200 groups: more than a one-byte count holds, codes of one byte and of three.
    std::vector<hst_resbuf> nodes(200);
    // Even places hold a 70 with the place as its value, odd places a 1071 with a large negative
    // one, so a group read from the wrong position differs in code or in value.
    for (size_t i = 0; i < nodes.size(); ++i) {
        nodes[i].restype = static_cast<int16_t>(i % 2 ? 1071 : 70);
        if (i % 2) nodes[i].resval.rlong = -static_cast<int32_t>(i) * 100000;
        else nodes[i].resval.rint = static_cast<int16_t>(i);
        if (i + 1 < nodes.size()) nodes[i].rbnext = &nodes[i + 1];
    }
    hxdb::GroupStore store;
    GroupList own, stored, added;
    ASSERT_TRUE(own.Assign(nodes.data(), Keep));
    ASSERT_TRUE(stored.Assign(nodes.data(), Keep, &store));
    for (const hst_resbuf& n : nodes) ASSERT_TRUE(added.Add(n.restype, n));
    // The three lists differ in how they were made and must agree with the nodes and with each
    // other in size, order and bytes.
    for (const GroupList* list : {&own, &stored, &added}) {
        ASSERT_EQ(list->Size(), nodes.size());
        EXPECT_EQ(list->Bytes(), own.Bytes());
        size_t i = 0;
        for (const DbGroup& g : *list) {
            const hst_resbuf& n = nodes[i++];
            ASSERT_EQ(g.code, n.restype);
            // The index has already moved on here, so an odd i means an even place, which holds a
            // 70: after the first group i is 1 and node 0 is the one compared.
            if (i % 2) ASSERT_EQ(g.v.i16, n.resval.rint);
            else ASSERT_EQ(g.v.i32, n.resval.rlong);
        }
        // Occurrence 99 is the hundredth 1071. They stand at the odd places, so it is node 2 * 99
        // + 1 = 199, the last of the list.
        EXPECT_EQ(list->Find(1071, 99)->v.i32, -199 * 100000);
    }
}

TEST(GroupList, CodesWithoutAValueTypeAreRefused) {
    // The first node is valid and the second is not, so a refusal comes when part of the chain may
    // already have been taken in.
    hst_resbuf nodes[2] = {};
    nodes[0].restype = 40;
    nodes[0].rbnext = &nodes[1];
    nodes[1].restype = 20;  // no value type
    GroupList list;
    // Gives the list a group before the refused Assign. The size of 0 afterwards shows that a
    // failed Assign leaves neither the old group nor the valid first node behind.
    ASSERT_TRUE(list.Add(70, nodes[0]));
    EXPECT_FALSE(list.Assign(nodes, Keep));
    EXPECT_EQ(list.Size(), 0u);
    // Here the code argument is refused although the node itself carries a valid 40; Merge below
    // takes its code from the node.
    EXPECT_FALSE(list.Add(20, nodes[0]));
    EXPECT_FALSE(list.Merge(nodes[1], 0));
    EXPECT_EQ(list.Size(), 0u);
}

TEST(NameIndex, GrowingIndexFindsEveryNameInAnyCase) {
    hxdb::NameIndex index;
    // A search before the first Add has to cope with an index that holds nothing yet.
    EXPECT_EQ(index.Find("A"), -1);
    char name[32];
    for (int i = 0; i < 2000; ++i) {
        // The same buffer is rewritten for each name, so the searches further down succeed only if
        // the index does not rely on the caller's text staying as it was.
        std::snprintf(name, sizeof name, "Layer-%d", i);
        index.Add(name, i);
    }
    // At 300 characters the name is longer than a one-byte length can express. The search with 299
    // characters below must miss, so a shared beginning is not enough for a match.
    const std::string longName(300, 'q');
    index.Add(longName.c_str(), 5000);
    index.Add("LAYER-7", 9999);  // equal but for case: the first holds
    for (int i = 0; i < 2000; ++i) {
        // This spelling differs in case from the one added. At 7 there are two entries equal but
        // for case, and the answer must be 7 and not 9999.
        std::snprintf(name, sizeof name, "lAYER-%d", i);
        ASSERT_EQ(index.Find(name), i) << name;
    }
    EXPECT_EQ(index.Find(std::string(300, 'Q').c_str()), 5000);
    EXPECT_EQ(index.Find(std::string(299, 'Q').c_str()), -1);
    // Near misses: one number past the last name, the beginning shared by the 2000 names, and the
    // empty name.
    EXPECT_EQ(index.Find("Layer-2000"), -1);
    EXPECT_EQ(index.Find("Layer-"), -1);
    EXPECT_EQ(index.Find(""), -1);
}

// --- The entity path ------------------------------------------------------------------------

TEST_F(HostDb, LayersAreFoundByNameInAnyCaseAmongMany) {
    double a[3] = {0, 0, 0}, b[3] = {1, 1, 0};
    char layer[16];
    for (int i = 0; i < 300; ++i) {
        std::snprintf(layer, sizeof layer, "L%d", i);
        // None of these layers exists beforehand; making a line on a missing layer creates it,
        // which is how the count reaches 301.
        ASSERT_EQ(Make(hst_buildlist(RTDXF0, "LINE", 8, layer, 10, a, 11, b, 0)), RTNORM);
    }
    const int layers = hxdb::Current()->layers.count;
    EXPECT_EQ(layers, 301) << "layer 0 and the 300 made";
    ASSERT_EQ(Make(hst_buildlist(RTDXF0, "LINE", 8, "l150", 10, a, 11, b, 0)), RTNORM);
    EXPECT_EQ(Last().Text(8), "L150") << "the existing layer, under its own name";
    EXPECT_EQ(hxdb::Current()->layers.count, layers);
    // This layer is made as a table record and not by an entity. The line after it names the layer
    // in capitals and must find this record instead of creating another.
    ASSERT_EQ(Make(hst_buildlist(RTDXF0, "LAYER", 2, "Kerb", 70, 0, 0), true), RTNORM);
    ASSERT_EQ(Make(hst_buildlist(RTDXF0, "LINE", 8, "KERB", 10, a, 11, b, 0)), RTNORM);
    EXPECT_EQ(Last().Text(8), "Kerb") << "a layer made through the table functions";
}

TEST_F(HostDb, DefaultLayerAndColourFollowEveryChangeOfTheVariables) {
    double p[3] = {1, 1, 0};
    ASSERT_EQ(Make(hst_buildlist(RTDXF0, "LAYER", 2, "PTS", 70, 0, 0), true), RTNORM);
    ASSERT_EQ(Make(hst_buildlist(RTDXF0, "POINT", 10, p, 0)), RTNORM);
    EXPECT_EQ(Last().Text(8), "0");
    // The value is given in lower case while the layer is called PTS; the point that follows lists
    // the layer's own spelling.
    SetText("CLAYER", "pts");
    ASSERT_EQ(Make(hst_buildlist(RTDXF0, "POINT", 10, p, 0)), RTNORM);
    EXPECT_EQ(Last().Text(8), "PTS");
    hst_resbuf bad{};
    bad.restype = RTSTR;
    bad.resval.rstring = const_cast<char*>("NO-SUCH-LAYER");
    // Called directly because SetText asserts success, and here the refusal is the point. The next
    // entity shows whether the earlier current layer was kept.
    EXPECT_EQ(hst_setvar("CLAYER", &bad), RTERROR);
    ASSERT_EQ(Make(hst_buildlist(RTDXF0, "POINT", 10, p, 0)), RTNORM);
    EXPECT_EQ(Last().Text(8), "PTS") << "a refused value changes nothing";
    SetShort("CECOLOR", 4);
    ASSERT_EQ(Make(hst_buildlist(RTDXF0, "POINT", 10, p, 0)), RTNORM);
    EXPECT_EQ(Last().Short(62), 4);

    ResetHost();  // the variables back to their defaults with the drawing
    ASSERT_EQ(Make(hst_buildlist(RTDXF0, "POINT", 10, p, 0)), RTNORM);
    List fresh = Last();
    EXPECT_EQ(fresh.Text(8), "0");
    EXPECT_FALSE(fresh.Has(62));
}

TEST_F(HostDb, StoredGroupsChangedAgainAndAgainComeBackWithUndo) {
    double a[3] = {0, 0, 0}, b[3] = {1, 2, 3}, z[3] = {0, 0, 1};
    ASSERT_EQ(Make(hst_buildlist(RTDXF0, "TEXT", 10, a, 40, 2.5, 1, "KERB 12", 50, 0.5, 72, 1, 11, b,
                                 210, z, 0)),
              RTNORM);
    hst_name e;
    ASSERT_EQ(hst_entlast(e), RTNORM);
    const List before = Get(e);
    EXPECT_EQ(before.Codes(), (std::vector<int>{-1, 0, 5, 8, 10, 40, 1, 50, 72, 11, 210}))
        << "the groups in the order given, after the header";
    // Sets the mark to which the undo after the loop returns, across all twenty modifications.
    ASSERT_EQ(hst_command(RTSTR, ".UNDO", RTSTR, "M", 0), RTNORM);
    for (int round = 0; round < 20; ++round) {
        // The text runs from empty in round 0 to 133 characters in round 19, so the stored block
        // shrinks first and then grows again and again.
        std::string text(static_cast<size_t>(round * 7), 'x');
        // Only the groups to change are listed after the entity name. The value for 40 must be a
        // double in this variable argument list, hence 1.0 + round and not a plain integer.
        hst_resbuf* mod = hst_buildlist(-1, e, 1, text.c_str(), 40, 1.0 + round, 0);
        ASSERT_EQ(hst_entmod(mod), RTNORM);
        hst_relrb(mod);
        List now = Get(e);
        ASSERT_EQ(now.Text(1), text);
        ASSERT_EQ(now.Real(40), 1.0 + round);
        // The groups that were not in the modification keep their values, and the order of the
        // codes does not change either.
        ASSERT_EQ(now.Codes(), before.Codes());
        ASSERT_EQ(now.Point(11), before.Point(11));
    }
    ASSERT_EQ(hst_command(RTSTR, ".UNDO", RTSTR, "B", 0), RTNORM);
    const List after = Get(e);
    EXPECT_EQ(after.Codes(), before.Codes());
    EXPECT_EQ(after.Text(1), "KERB 12");
    EXPECT_EQ(after.Real(40), 2.5);
    EXPECT_EQ(after.Short(72), 1);
    EXPECT_EQ(after.Point(210), before.Point(210));
}

TEST_F(HostDb, RecordsBeyondTheFirstChunksKeepTheirNamesOwnersAndUndo) {
    // A polyline whose vertices span three chunks of records.
    double a[3] = {0, 0, 0}, b[3] = {1, 1, 0};
    ASSERT_EQ(Make(hst_buildlist(RTDXF0, "LINE", 10, a, 11, b, 0)), RTNORM);
    hst_name line;
    ASSERT_EQ(hst_entlast(line), RTNORM);
    ASSERT_EQ(hst_command(RTSTR, ".UNDO", RTSTR, "M", 0), RTNORM);
    // Two full chunks and ten more, so the vertices reach into a third chunk whatever the chunk
    // size is.
    const int kVertices = static_cast<int>(2 * hxdb::kRecordsPerChunk + 10);
    ASSERT_EQ(Make(hst_buildlist(RTDXF0, "POLYLINE", 66, 1, 70, 8, 0)), RTNORM);
    for (int k = 0; k < kVertices; ++k) {
        const double p[3] = {double(k), -double(k), 0.5};
        ASSERT_EQ(Make(hst_buildlist(RTDXF0, "VERTEX", 70, 32, 10, p, 0)), RTNORM);
    }
    ASSERT_EQ(Make(hst_buildlist(RTDXF0, "SEQEND", 0)), RTNORM);
    ASSERT_EQ(Make(hst_buildlist(RTDXF0, "CIRCLE", 10, b, 40, 2.0, 0)), RTNORM);

    hst_name header, at, next;
    // The entity after the line is the polyline's header; its name is kept to compare with the
    // owner named by each sub-entity.
    ASSERT_EQ(hst_entnext(line, header), RTNORM);
    EXPECT_EQ(Get(header).Text(0), "POLYLINE");
    // An hst_name is an array and cannot be assigned, so names are copied as bytes.
    std::memcpy(at, header, sizeof at);
    // One turn more than there are vertices: the last one visits the SEQEND, which has the same
    // owner.
    for (int k = 0; k <= kVertices; ++k) {
        ASSERT_EQ(hst_entnext(at, next), RTNORM) << k;
        std::memcpy(at, next, sizeof at);
        // The owner is read from the raw chain, as its second node, before the List below takes
        // the chain over and releases it.
        hst_resbuf* chain = hst_entget(at);
        const hst_resbuf* owner = chain ? chain->rbnext : nullptr;
        const bool owned = owner && owner->restype == -2 && owner->resval.rlname[0] == header[0] &&
                           owner->resval.rlname[1] == header[1];
        const List v(chain);
        ASSERT_EQ(v.front().name[1], at[1]) << "its own name, vertex " << k;
        ASSERT_TRUE(owned) << "the header is its owner, vertex " << k;
        ASSERT_EQ(v.Text(0), k < kVertices ? "VERTEX" : "SEQEND");
        if (k < kVertices) {
            ASSERT_EQ(v.Point(10), (std::array<double, 3>{double(k), -double(k), 0.5})) << k;
        }
        ASSERT_EQ(hst_entdel(at), RTERROR) << "a sub-entity is not erased alone";
    }
    ASSERT_EQ(hst_entnext(at, next), RTNORM);
    EXPECT_EQ(Get(next).Text(0), "CIRCLE");

    ASSERT_EQ(hst_command(RTSTR, ".UNDO", RTSTR, "B", 0), RTNORM);
    EXPECT_EQ(hst_entnext(line, next), RTERROR) << "everything after the mark is gone";
    hst_name last;
    ASSERT_EQ(hst_entlast(last), RTNORM);
    // The line made before the mark is the last entity again, so the undo stopped exactly there.
    EXPECT_EQ(last[1], line[1]);
}

}  // namespace
