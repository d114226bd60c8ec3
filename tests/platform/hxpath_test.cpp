// The path resolver: Windows-style names found on a case-sensitive file system.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "host/hxpath.h"

namespace fs = std::filesystem;

// Builds a small tree with mixed-case names in the temporary folder and asks the resolver for it
// in other spellings, with backslashes or a drive letter. The drive root is state shared by the
// whole process: SetUp points it at the tree, and TearDown clears it before deleting the tree.
class PathResolver : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("hxpath_" + std::to_string(::getpid()));
        // Clears what an interrupted run with the same process id may have left.
        fs::remove_all(root);
        fs::create_directories(root / "plans" / "Sub");
        std::ofstream(root / "plans" / "site.dxf") << "x";
        std::ofstream(root / "plans" / "Sub" / "Notes.TXT") << "y";
        hxpath::SetDriveRoot(root.string());
    }
    void TearDown() override {
        hxpath::SetDriveRoot("");
        fs::remove_all(root);
    }
    fs::path root;
};

TEST_F(PathResolver, FindsWindowsPathBelowDriveRoot) {
    EXPECT_EQ(hxpath::Resolve("C:\\PLANS\\SITE.DXF"), (root / "plans" / "site.dxf").string());
    EXPECT_TRUE(hxpath::Exists("C:\\PLANS\\SITE.DXF"));
    EXPECT_TRUE(hxpath::IsDirectory("c:\\Plans"));
}

TEST_F(PathResolver, MatchesEachComponentWithoutCase) {
    struct Case {
        const char* given;
        fs::path expected;
    } cases[] = {
        {"PLANS/SUB/NOTES.TXT", root / "plans" / "Sub" / "Notes.TXT"},
        {"plans\\sub\\notes.txt", root / "plans" / "Sub" / "Notes.TXT"},
        {"plans/Sub/Notes.TXT", root / "plans" / "Sub" / "Notes.TXT"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hxpath::Resolve((root / c.given).string()), c.expected.string()) << c.given;
}

TEST_F(PathResolver, CreationKeepsLastComponentAsGiven) {
    // The folder part is matched to the existing "plans", while the new name keeps its capitals.
    std::string p = hxpath::ResolveForCreate((root / "PLANS" / "NEW.DXF").string());
    EXPECT_EQ(p, (root / "plans" / "NEW.DXF").string());
    std::FILE* f = hxpath::Open((root / "PLANS" / "NEW.DXF").string(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(fs::exists(root / "plans" / "NEW.DXF"));
    // Writing to an existing file under another case reuses it.
    f = hxpath::Open((root / "PLANS" / "SITE.DXF").string(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // On a case-sensitive file system this shows that no second file appeared beside site.dxf.
    EXPECT_FALSE(fs::exists(root / "plans" / "SITE.DXF"));
    // Opening with "wb" emptied the file, so its single byte is gone.
    EXPECT_EQ(fs::file_size(root / "plans" / "site.dxf"), 0u);
}

TEST_F(PathResolver, MissingFilesRenameAndRemove) {
    EXPECT_FALSE(hxpath::Exists((root / "PLANS" / "NONE.DXF").string()));
    EXPECT_EQ(hxpath::Rename((root / "PLANS/SITE.DXF").string(), (root / "PLANS/SITE.BAK").string()), 0);
    EXPECT_TRUE(fs::exists(root / "plans" / "SITE.BAK"));
    // The rename created SITE.BAK in capitals; removing it in lower case checks the lookup again.
    EXPECT_EQ(hxpath::Remove((root / "plans/site.bak").string()), 0);
    EXPECT_FALSE(fs::exists(root / "plans" / "SITE.BAK"));
}

TEST(PathSplit, FolderAndFilePart) {
    std::string folder, file;
    hxpath::SplitPath("C:\\PLANS\\SITE.DXF", &folder, &file);
    // The folder keeps its closing separator, so folder and file joined give the original path.
    EXPECT_EQ(folder, "C:\\PLANS\\");
    EXPECT_EQ(file, "SITE.DXF");
    hxpath::SplitPath("site", &folder, &file);
    EXPECT_EQ(folder, "");
    EXPECT_EQ(file, "site");
}
