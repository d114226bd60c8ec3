// End to end: the host program runs a script that loads the module, makes entities through host
// commands, runs the built-in DXFOUT twice (the second answered "Y", keeping a backup), and ezdxf reads the file.
#include <fstream>

#include "dxf_fixture.h"

namespace {

TEST_F(Dxf, HostScriptExportsThroughTheBuiltInCommand) {
    if (!HaveEzdxf()) GTEST_SKIP() << "python3-ezdxf not installed";
    std::string script = Dir() + "/run.scr";
    std::ofstream(script) << "@module hxdxfport\n"
                             "(command \".LINE\" '(1.0 2.0 0.0) '(4.0 6.0 0.0) \"\")\n"
                             "(command \".CIRCLE\" '(1.0 2.0 0.5) 2.5)\n"
                             "DXFOUT\nsite\n"
                             "DXFOUT\nsite\nY\n";
    ShellRun r = Shell("cd '" + Dir() + "' && " HX_BINARY_DIR "/out/hxhost -s run.scr 2>&1");
    ASSERT_TRUE(r.ok) << r.out;
    EXPECT_NE(r.out.find("; DXFOUT returned 0"), std::string::npos) << r.out;
    EXPECT_FALSE(ReadFile(Dir() + "/SITE.BAK").empty()) << r.out;
    Facts facts = ReadWithEzdxf(Dir() + "/SITE.DXF");
    ASSERT_FALSE(Of(facts, "audit").empty());
    EXPECT_EQ(Of(facts, "audit")[0][1], "0");
    Facts entities = Of(facts, "entity");
    ASSERT_EQ(entities.size(), 2u);
    EXPECT_EQ(entities[0][1], "LINE");
    EXPECT_EQ((std::vector<std::string>(entities[0].begin() + 4, entities[0].end())),
              (std::vector<std::string>{"1.0", "2.0", "0.0"}));
    EXPECT_EQ(entities[1][1], "CIRCLE");
    EXPECT_EQ(entities[1][6], "0.5");
}

}  // namespace
