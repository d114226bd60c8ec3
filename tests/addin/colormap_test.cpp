// Colour maps through the host with the add-on loaded: ".cls" files loaded by command and
// LISP, the host colour of an add-on colour, the reset, the picker "selectclr" and the remap
// dialog "remapclr" (picks, load, save, OK and cancel) driven by scripted dialog events.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hxdialog_runs.h"
#include "omopt_fixture.h"

using hxtest::Host;

namespace {

std::string Color(int c) { return Host::Call("(OMI_GETCLR " + std::to_string(c) + ")"); }

class ColorMap : public LoadedAddin {
protected:
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(folder_ + "/" + name, std::ios::binary) << text;
    }
};

class ColorDialogs : public LoadedAddin {
protected:
    ColorDialogs() : LoadedAddin(1) {}
    // The last run of the dialog `key`.
    static const hxdialog::DialogRun* LastRun(const std::string& key) {
        const hxdialog::DialogRun* found = nullptr;
        for (const auto& run : hxdialog::Runs())
            if (run.key == key) found = &run;
        return found;
    }
    static std::vector<std::string> Image(const hxdialog::DialogRun* run, const char* tile, bool final) {
        const hxdialog::TileState* t = hxdialog::FindTile(final ? run->final : run->initial, tile);
        return t ? t->image : std::vector<std::string>{};
    }
};

TEST_F(ColorMap, LoadByNameAndAsk) {
    Write("map1.cls", "5\n7\n0\n");
    Host::Call("(OMI_LCMAP \"map1\")");
    EXPECT_EQ(Color(1), "5");
    EXPECT_EQ(Color(2), "7");
    EXPECT_EQ(Color(3), "250");  // a 0 is stored as 250 by the load command
    EXPECT_EQ(Color(4), "4");
    EXPECT_EQ(Color(255), "255");
    EXPECT_EQ(Color(0), "nil");
    EXPECT_EQ(Color(256), "nil");
    EXPECT_EQ(Host::Call("(OMI_OPT \"get\" \"cmapfile\")"), "\"map1\"");
    Host::Call("(OMI_RCMAP)");  // dialogs off: identity and no map name
    EXPECT_EQ(Color(1), "1");
    EXPECT_EQ(Color(17), "17");
    EXPECT_EQ(Host::Call("(OMI_OPT \"get\" \"cmapfile\")"), "\"\"");
}

TEST_F(ColorMap, NumbersInAnyLayout) {
    std::string many = "300";
    for (int k = 2; k <= 300; ++k) many += (k % 3 ? ", " : "\n\n") + std::to_string(k + 10);
    Write("many.cls", many);
    Host::Call("(OMI_LCMAP \"many\")");
    EXPECT_EQ(Color(1), "44");   // 300 modulo 256
    EXPECT_EQ(Color(2), "12");
    EXPECT_EQ(Color(255), "9");  // the 255th number, 265; the rest are not read
    Write("long.cls", "x1234567890123456789012345678901;2");
    Host::Call("(OMI_LCMAP \"long\")");
    EXPECT_EQ(Color(1), "78");  // 28 digits taken digit by digit
    EXPECT_EQ(Color(2), "133");  // the run goes on as the next number: 901
    EXPECT_EQ(Color(3), "2");
}

TEST_F(ColorMap, MissingMapsLeaveTheMap) {
    Write("map1.cls", "5\n");
    Host::Call("(OMI_LCMAP \"map1\")");
    Host::Call("(OMI_LCMAP \"nomap\")");
    EXPECT_NE(Host::Transcript().find("nomap.cls was not found"), std::string::npos) << Host::Transcript();
    EXPECT_EQ(Color(1), "5");
    Host::Call("(OMI_OPT \"cmapfile\" \"\")");
    Host::Command("LCMAP");
    EXPECT_NE(Host::Transcript().find("No colour map is named"), std::string::npos);
    EXPECT_EQ(Host::Call("(OMI_LCMAP 5)"), "nil");  // the reader's type error
    EXPECT_EQ(Color(1), "5");
}

TEST_F(ColorMap, FullPathInTheOption) {
    Write("sub.cls", "8 9");
    Host::Call("(OMI_OPT \"cmapfile\" \"" + folder_ + "/sub.cls\")");
    Host::Command("LCMAP");
    EXPECT_EQ(Color(1), "8");
    EXPECT_EQ(Color(2), "9");
}

TEST_F(ColorDialogs, PickerReturnsThePickedColor) {
    Host::Feed({"ok"});
    EXPECT_EQ(Host::Call("(OMI_SLCTCLR)"), "0");  // nothing picked yet
    const hxdialog::DialogRun* run = LastRun("selectclr");
    ASSERT_NE(run, nullptr);
    EXPECT_TRUE(Image(run, "cur_clr", false).empty());  // no colour shown before a pick
    const std::vector<std::string> palette = Image(run, "om_clrs", false);
    ASSERT_EQ(palette.size(), 255u);
    EXPECT_EQ(palette[0], "fill 0 0 10 20 1");
    EXPECT_EQ(palette[254], "fill 500 80 510 100 255");
    Host::Feed({"pick om_clrs 25 45", "ok"});
    EXPECT_EQ(Host::Call("(OMI_SLCTCLR)"), "105");  // row 2, column 2
    Host::Feed({"pick om_clrs 510 100", "ok"});  // beyond the last cell: the last one
    EXPECT_EQ(Host::Call("(OMI_SLCTCLR)"), "255");
    Host::Feed({"pick om_clrs 0 0", "cancel"});
    EXPECT_EQ(Host::Call("(OMI_SLCTCLR)"), "nil");
    Host::Feed({"cancel"});
    EXPECT_EQ(Host::Call("(OMI_CHOOSE_COLOR)"), "-1");
    Host::Feed({"ok"});
    EXPECT_EQ(Host::Call("(OMI_CHOOSE_COLOR)"), "1");  // the last pick, kept
}

TEST_F(ColorDialogs, RemapAssignsOnOkOnly) {
    Host::Feed({"pick std_clr_map 35 5", "pick om_clr_map 5 5", "pick om_clr_map 510 100", "ok"});
    Host::Command("DCMAP");
    EXPECT_EQ(Color(1), "4");
    EXPECT_EQ(Color(2), "2");
    EXPECT_EQ(Color(255), "4");  // a pick beyond the tile takes the last cell
    Host::Feed({"pick std_clr_map 5 5", "pick om_clr_map 5 5", "cancel"});
    Host::Call("(OMI_RCMAP)");  // dialogs on: the remap dialog
    EXPECT_EQ(Color(1), "4");
    const hxdialog::DialogRun* run = LastRun("remapclr");
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(Image(run, "om_clr_map", false)[0], "fill 0 0 10 20 4");  // the current map
}

TEST_F(ColorDialogs, RemapSavesLoadsAndResets) {
    std::ofstream(folder_ + "/in.cls") << "5\n7\n0\n";
    Host::Feed({"press clr_load", "in.cls", "press clr_save", "maps_out", "ok"});
    Host::Command("DCMAP");
    EXPECT_EQ(Color(1), "5");
    EXPECT_EQ(Color(3), "0");  // the dialog keeps a 0
    EXPECT_EQ(Host::Call("(OMI_OPT \"get\" \"cmapfile\")"), "\"maps_out\"");
    std::ifstream saved(folder_ + "/maps_out.cls");
    std::string line;
    int lines = 0;
    std::vector<std::string> first;
    while (std::getline(saved, line)) {
        if (lines++ < 3) first.push_back(line);
    }
    EXPECT_EQ(lines, 255);
    EXPECT_EQ(first, (std::vector<std::string>{"5", "7", "0"}));
    Host::Feed({"press clr_reset", "ok"});
    Host::Command("DCMAP");
    EXPECT_EQ(Color(1), "1");
    EXPECT_EQ(Host::Call("(OMI_OPT \"get\" \"cmapfile\")"), "\"\"");
}

}  // namespace
