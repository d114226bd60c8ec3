// The entity and table helpers in the stand-in host's drawing: texts with their defaults and
// justifications, lines, layers made, frozen and thawed, the text style's fixed height, and
// the call of the text application.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "host/hst.h"
#include "hxad_test.h"
#include "ormesa/args.h"
#include "ormesa/dialogs.h"

using hxtest::Host;

namespace {

class EntityHelpers : public ::testing::Test {
protected:
    void SetUp() override { Host::Reset(); }
    void TearDown() override { Host::Reset(); }

    // The numeric group `code` of the last entity, as the entity list gives it.
    static hst_resbuf Last(int code) {
        hst_name name = {0, 0};
        hst_resbuf out{};
        if (hst_entlast(name) != RTNORM) return out;
        hst_resbuf* list = hst_entget(name);
        if (const hst_resbuf* node = FindResbuf(list, code)) out = *node;
        out.rbnext = nullptr;
        hst_relrb(list);
        return out;
    }
    static std::string LastText(int code) {
        hst_name name = {0, 0};
        if (hst_entlast(name) != RTNORM) return "(none)";
        hst_resbuf* list = hst_entget(name);
        const hst_resbuf* node = FindResbuf(list, code);
        std::string text = node && node->resval.rstring ? node->resval.rstring : "(none)";
        hst_relrb(list);
        return text;
    }
    // The group `code` of a layer record; -1 when the layer is absent.
    static int LayerGroup(const char* layer, int code) {
        hst_resbuf* record = hst_tblsearch("LAYER", layer, 0);
        const hst_resbuf* node = FindResbuf(record, code);
        int value = node ? node->resval.rint : -1;
        hst_relrb(record);
        return value;
    }
};

TEST_F(EntityHelpers, TextTakesTheDrawingDefaultsAndJustifications) {
    Host::Command("(setvar \"TEXTSIZE\" 0.0)");
    double point[3] = {1, 2, 5};
    om_text("Hello", nullptr, point, 0, 0.5, "center", nullptr);
    EXPECT_EQ(point[2], 0);  // the caller's point is put on z 0
    EXPECT_EQ(LastText(0), "TEXT");
    EXPECT_EQ(LastText(1), "Hello");
    EXPECT_EQ(LastText(7), "STANDARD");
    EXPECT_EQ(Last(40).resval.rreal, 1.0);
    EXPECT_DOUBLE_EQ(Last(50).resval.rreal, 0.5 * M_PI / 180);  // degrees given, radians kept
    EXPECT_EQ(Last(72).resval.rint, 1);
    EXPECT_EQ(Last(73).resval.rint, 0);

    const struct {
        const char *h, *v;
        int h72, v73;
    } cases[] = {{"r", "t", 2, 3}, {"Aligned", "Mid", 3, 2}, {"M", "o", 4, 1}, {"F", "b", 5, 0},
                 {"x", "x", 0, 0}};
    for (const auto& c : cases) {
        om_text("J", "STANDARD", point, 2.5, 0, c.h, c.v);
        EXPECT_EQ(Last(40).resval.rreal, 2.5);
        EXPECT_EQ(Last(72).resval.rint, c.h72) << c.h;
        EXPECT_EQ(Last(73).resval.rint, c.v73) << c.v;
    }
}

TEST_F(EntityHelpers, LineFromTwoPoints) {
    const double a[3] = {0, 0, 0}, b[3] = {3, 4, 1};
    MakeLine(a, b);
    EXPECT_EQ(LastText(0), "LINE");
    EXPECT_EQ(Last(11).resval.rpoint[1], 4);
    EXPECT_EQ(Last(11).resval.rpoint[2], 1);
}

TEST_F(EntityHelpers, LayersMadeFrozenAndThawed) {
    EXPECT_EQ(setlayer("", 1, 1, 1, 3), 0);  // an empty name does nothing
    EXPECT_EQ(setlayer("CONTOURS", 1, 1, 1, 3), 0);
    EXPECT_EQ(LayerGroup("CONTOURS", 62), 3);
    EXPECT_EQ(LayerGroup("CONTOURS", 70) & 1, 0);
    EXPECT_EQ(Host::Variable("CLAYER"), "\"CONTOURS\"");

    EXPECT_EQ(setlayer("FROZEN", 0, 0, 0, 0), 0);  // both flags clear: frozen
    EXPECT_EQ(LayerGroup("FROZEN", 70) & 1, 1);
    EXPECT_EQ(Host::Variable("CLAYER"), "\"CONTOURS\"");
    EXPECT_EQ(setlayer("FROZEN", 0, 1, 1, 0), 0);  // both set: thawed
    EXPECT_EQ(LayerGroup("FROZEN", 70) & 1, 0);
    EXPECT_TRUE(Host::RecordsOf("msgbox").empty());
}

TEST_F(EntityHelpers, TextStyleFixedHeight) {
    double height = -1;
    char style[StyleNameSize] = "old";
    EXPECT_EQ(GetTextStyleHeight(&height, style), 1);  // STANDARD has no fixed height
    EXPECT_STREQ(style, "STANDARD");
    EXPECT_EQ(height, 0);
    hst_resbuf* change = hst_buildlist(RTDXF0, "STYLE", 2, "STANDARD", 40, 2.5, 0);
    ASSERT_EQ(hst_tblmod(change), RTNORM);
    hst_relrb(change);
    EXPECT_EQ(GetTextStyleHeight(&height, nullptr), 0);
    EXPECT_EQ(height, 2.5);
}

TEST_F(EntityHelpers, TextApplicationGivesStrokes) {
    const double at[3] = {0, 0, 0};
    hst_resbuf* strokes = InvokeTxpane(-3, nullptr, at, nullptr, 1.0, 0, "L");
    ASSERT_NE(strokes, nullptr) << Host::Transcript();
    int points = 0;
    for (const hst_resbuf* n = strokes; n; n = n->rbnext) points += n->restype == RT3DPOINT;
    EXPECT_GE(points, 2);
    hst_relrb(strokes);
    // A colour: the strokes are drawn, nothing is returned.
    EXPECT_EQ(InvokeTxpane(1, "L", at, nullptr, 1.0, 90, "L"), nullptr);
    EXPECT_EQ(Host::Transcript().find("txpane"), std::string::npos) << Host::Transcript();
}

}  // namespace
