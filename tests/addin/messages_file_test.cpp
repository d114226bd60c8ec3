// The message file loader: line ends, comments, blank lines, 0x1A, escapes, numbering and
// the lookup of numbers outside the store.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ormesa/messages.h"

namespace {

// Each case pairs the raw bytes of a message file with the load result and the numbered texts they
// must give. The test writes the bytes to a temporary file, loads it, compares count and texts,
// then frees the store before the next case. A refused file and a file without messages look alike
// afterwards: count 0 and a single blank for any lookup tried.
struct FileCase {
    const char* name;
    std::string bytes;
    int loaded;                        // result of the loader
    std::vector<std::string> texts;    // the messages, in order
};

const std::vector<FileCase>& Cases() {
    // Bytes with a NUL are given with their length, since a plain literal would end there. "\x1A"
    // stands apart from the letter after it, which would otherwise be read as another hex digit.
    // Numbering shows in the blank-line cases: after "A", a line of three blanks is skipped and
    // "B" becomes 1, while a tab line is itself message 1 and "B" becomes 2.
    static const std::vector<FileCase> cases = {
        {"empty file", "", 1, {}},
        {"0x1A first", std::string("\x1A") + "A\r\n", 1, {}},
        {"first line is message 0", "First line\r\nSecond\r\n", 1, {"First line", "Second"}},
        {"text before a hash is a comment", "A\r\nx # y\r\nB\r\n", 1, {"A", "B"}},
        {"hash comment at the start", "# top\r\nA\r\n", 1, {"A"}},
        {"blank line takes no number", "A\r\n   \r\nB\r\n", 1, {"A", "B"}},
        {"a tab line takes a number", "A\r\n\t\r\nB\r\n", 1, {"A", "\t", "B"}},
        {"missing final CR", "A\r\nB", 1, {"A"}},
        {"final comment without line end", "A\r\nB\r\n# end", 1, {"A", "B"}},
        {"lone LF is a blank", "A\nB\r\nC\r\n", 1, {"A B", "C"}},
        {"line after a CR without LF keeps its first character", "Alpha\rBeta\r\nGamma\r\n", 1,
         {"Alpha", "Beta", "Gamma"}},
        {"blanks around a text are kept", "  a b  \r\n", 1, {"  a b  "}},
        {"escapes", "x\\ny\\tz\\\\n\\q\r\n", 1, {"x\r\ny  z\\\\n\\q"}},
        {"nothing after 0x1A", "A\r\n\x1A" "B\r\n", 1, {"A"}},
        {"NUL byte overflows the index", std::string("A\0B\r\n", 5), 0, {}},
        {"NUL byte leaves a slot of the index empty", std::string("\0\r\nA\r\n", 6), 0, {}},
    };
    return cases;
}

// Binary mode keeps CR, LF and 0x1A as given. The name is the same for the whole process, so each
// call overwrites the last file.
std::string WriteTemp(const std::string& bytes) {
    std::string path = (std::filesystem::temp_directory_path() /
                        ("om_msgfile_" + std::to_string(::getpid()) + ".olb")).string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

TEST(MessagesFile, TableOfFiles) {
    for (const FileCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        std::string path = WriteTemp(c.bytes);
        ASSERT_EQ(LoadMessageFile(path.c_str()), c.loaded);
        // The file goes before the texts are read, so they must come from memory.
        std::filesystem::remove(path);
        ASSERT_EQ(MessageCount(), static_cast<int>(c.texts.size()));
        for (size_t k = 0; k < c.texts.size(); ++k) EXPECT_EQ(GetMsg(static_cast<int>(k)), c.texts[k]);
        if (c.texts.empty()) {
            EXPECT_STREQ(GetMsg(0), " ");
        } else {
            // Numbers just outside the store, on either side, fall back to message 0.
            EXPECT_EQ(GetMsg(-1), c.texts[0]);
            EXPECT_EQ(GetMsg(MessageCount()), c.texts[0]);
        }
        FreeMessages();
        EXPECT_STREQ(GetMsg(0), " ");
        EXPECT_EQ(MessageCount(), 0);
    }
}

TEST(MessagesFile, MissingFileFailsAndLeavesNothingLoaded) {
    std::string path = WriteTemp("A\r\n");
    ASSERT_EQ(LoadMessageFile(path.c_str()), 1);
    std::filesystem::remove(path);
    // A failed load also drops the messages of the earlier successful one.
    EXPECT_EQ(LoadMessageFile(path.c_str()), 0);
    EXPECT_EQ(MessageCount(), 0);
    EXPECT_STREQ(GetMsg(0), " ");
    FreeMessages();
    FreeMessages();  // safe twice
}

}  // namespace
