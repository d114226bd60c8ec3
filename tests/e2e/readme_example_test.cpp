// The README's "Your own points" example as it stands: its script, run twice in a row on a small
// points file, writes the drawing, its picture and the surface file both times without a line
// going wrong (the second run answers the overwrite questions).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines of the README's first "cat > run.scr" block, without their indentation.
std::string ExampleScript() {
    std::istringstream readme(ReadText(HX_SOURCE_DIR "/README.md"));
    std::string line, script;
    bool inside = false;
    while (std::getline(readme, line)) {
        if (!inside) {
            inside = line.find("cat > run.scr <<'EOF'") != std::string::npos;
            continue;
        }
        if (line.find_first_not_of(' ') != std::string::npos && line.substr(line.find_first_not_of(' ')) == "EOF")
            return script;
        script += (line.size() >= 4 ? line.substr(4) : "") + "\n";
    }
    return "";
}

int RunHost(const std::string& dir, std::string& errors) {
    const std::string bin = HX_BINARY_DIR "/out";
    const std::string cmd = "cd '" + dir + "' && '" + bin + "/hxhost' --libdir '" + bin + "' -s run.scr 2>&1 >/dev/null";
    errors.clear();
    std::FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, p)) errors += buffer;
    int status = ::pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ReadmeExample, OwnPointsRunTwiceWritesTheFilesBothTimes) {
    const std::string script = ExampleScript();
    ASSERT_NE(script.find("DXFOUT"), std::string::npos) << "the README's example script was not found";
    const std::string dir = std::string(HX_BINARY_DIR) + "/readme_example_" + std::to_string(::getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        std::ofstream points(dir + "/points.txt");
        for (int i = 0; i < 15; ++i)
            for (int j = 0; j < 12; ++j)
                points << 10.0 * i + 0.37 * j << ' ' << 8.0 * j + 0.21 * i << ' ' << 0.05 * i * i + 0.3 * j << '\n';
    }
    std::ofstream(dir + "/run.scr") << script;
    for (int run = 1; run <= 2; ++run) {
        std::string errors;
        EXPECT_EQ(RunHost(dir, errors), 0) << "run " << run << ":\n" << errors;
        for (const char* file : {"SITE.DXF", "site.svg", "site.omb"})
            EXPECT_GT(std::filesystem::exists(dir + "/" + file) ? std::filesystem::file_size(dir + "/" + file) : 0u, 100u)
                << "run " << run << ": " << file;
        EXPECT_NE(ReadText(dir + "/SITE.DXF").find("POLYLINE"), std::string::npos) << "run " << run;
    }
    EXPECT_TRUE(std::filesystem::exists(dir + "/SITE.BAK")) << "the second export keeps the first as its backup";
    std::filesystem::remove_all(dir);
}

}  // namespace
