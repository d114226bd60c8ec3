// Undo group, HIGHLIGHT and layers of the section graphs against the stand-in host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/hst.h"
#include "hxad_test.h"
#include "hxcore.h"
#include "ormesa/sections_host.h"

namespace {

using hxtest::Host;

class SectionHost : public ::testing::Test {
protected:
    void SetUp() override { Host::Reset(); }
    void TearDown() override { Host::Reset(); }

    static void SetShort(const char* name, int value) {
        hst_resbuf v{};
        v.restype = RTSHORT;
        v.resval.rint = static_cast<int16_t>(value);
        // Forced: UNDOCTL is read-only to applications.
        ASSERT_EQ(hxcore::SetVariable(name, &v), RTNORM) << name;
    }
    // The host commands sent since the test began, without the guard's EXPERT commands.
    static std::vector<std::string> UndoCommands() {
        std::vector<std::string> undo;
        for (const std::string& c : Host::RecordsOf("command"))
            if (c.find("EXPERT") == std::string::npos) undo.push_back(c);
        return undo;
    }
    static int LayerGroup(const char* name, int code) {
        hst_resbuf* record = hst_tblsearch("LAYER", name, 0);
        int value = -999;
        for (hst_resbuf* r = record; r; r = r->rbnext)
            if (r->restype == code) value = r->resval.rint;
        hst_relrb(record);
        return value;
    }
};

TEST_F(SectionHost, UndoGroupByUndoControl) {
    struct Case {
        int undoctl;
        size_t begin, end;  // undo commands sent by UndoGroupBegin, then by UndoGroupEnd
    };
    // Off; on with no group; one-command undo; a group already open.
    for (const Case& c : {Case{0, 0, 0}, Case{5, 1, 1}, Case{3, 0, 0}, Case{9, 2, 1}}) {
        Host::Reset();
        SetShort("UNDOCTL", c.undoctl);
        SetShort("HIGHLIGHT", 1);
        SetShort("CMDECHO", 1);
        const size_t before = UndoCommands().size();
        UndoGroupBegin();
        const std::vector<std::string> begun = UndoCommands();
        ASSERT_EQ(begun.size() - before, c.begin) << c.undoctl;
        if (c.begin) {
            EXPECT_NE(begun.back().find("_GROUP"), std::string::npos) << begun.back();
            EXPECT_NE(std::stoi(Host::Variable("UNDOCTL")) & 8, 0);
        }
        if (c.begin == 2) {
            EXPECT_NE(begun[before].find("_END"), std::string::npos);
        }
        UndoGroupEnd();
        const std::vector<std::string> ended = UndoCommands();
        ASSERT_EQ(ended.size() - begun.size(), c.end) << c.undoctl;
        if (c.end) {
            EXPECT_NE(ended.back().find("_END"), std::string::npos);
        }
        // The guard put the drawing variables back.
        EXPECT_EQ(Host::Variable("HIGHLIGHT"), "1");
        EXPECT_EQ(Host::Variable("CMDECHO"), "1");
    }
}

TEST_F(SectionHost, Highlight) {
    EXPECT_EQ(SetHighlight(0), RTNORM);
    EXPECT_EQ(Host::Variable("HIGHLIGHT"), "0");
    EXPECT_EQ(SetHighlight(1), RTNORM);
    EXPECT_EQ(Host::Variable("HIGHLIGHT"), "1");
}

TEST_F(SectionHost, EnsureLayerMakesAndSelects) {
    EXPECT_EQ(EnsureLayer("om_axes", 3), 0);
    EXPECT_EQ(Host::Variable("CLAYER"), "\"om_axes\"");
    EXPECT_EQ(LayerGroup("om_axes", 62), 3);
    EXPECT_EQ(LayerGroup("om_axes", 70) & 1, 0);

    // Colours 0 and 256 leave the host's default colour of a new layer.
    hst_resbuf* plain = hst_buildlist(RTDXF0, "LAYER", 2, "plain", 0);
    ASSERT_EQ(hst_tblmake(plain), RTNORM);
    hst_relrb(plain);
    for (const char* name : {"om_grid", "om_text"}) {
        EXPECT_EQ(EnsureLayer(name, name[3] == 'g' ? 0 : 256), 0);
        EXPECT_EQ(LayerGroup(name, 62), LayerGroup("plain", 62)) << name;
        EXPECT_EQ(Host::Variable("CLAYER"), "\"" + std::string(name) + "\"");
    }

    // An existing frozen layer only becomes current: it stays frozen with its colour.
    hst_resbuf* frozen = hst_buildlist(RTDXF0, "LAYER", 2, "om_logs", 70, 1, 62, 5, 0);
    ASSERT_EQ(hst_tblmake(frozen), RTNORM);
    hst_relrb(frozen);
    EnsureLayer("om_logs", 2);
    EXPECT_EQ(LayerGroup("om_logs", 70) & 1, 1);
    EXPECT_EQ(LayerGroup("om_logs", 62), 5);

    // An empty name changes nothing.
    EnsureLayer("", 4);
    EXPECT_EQ(Host::Variable("CLAYER"), "\"om_logs\"");
    EXPECT_TRUE(Host::RecordsOf("messagebox").empty());
}

}  // namespace
