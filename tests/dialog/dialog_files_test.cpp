// The add-on's shipped dialog files: both load, hold the dialogs and tiles the add-on names,
// and every dialog and tile key written as a literal in the add-on's sources exists.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dialog_fixture.h"

namespace {

using Contents = std::map<std::string, std::vector<std::string>>;

// Each map goes from a dialog's key to the keys of its tiles. The two files stay apart because
// "tinbox" is expected in both, and a merged map could not show which file lacks it.
struct ShippedFiles {
    Contents main, second;  // "zuzer.dlg", "dunwin.dlg"
};

// Resets the host before loading, so the handles belong to a fresh state. A failed load is
// reported but the function carries on, because gtest's ASSERT macros cannot be used in a function
// that returns a value.
ShippedFiles LoadShipped() {
    dialogtest::ResetHost();
    ShippedFiles files;
    DlgFileHandle main = 0, second = 0;
    EXPECT_EQ(Dlg_DialogLoad(HX_SOURCE_DIR "/addin/data/zuzer.dlg", &main), 5100);
    EXPECT_EQ(Dlg_DialogLoad(HX_SOURCE_DIR "/addin/data/dunwin.dlg", &second), 5100);
    files.main = hxdialog::FileContents(main);
    files.second = hxdialog::FileContents(second);
    return files;
}

// With an empty tile only the dialog's presence is asked. A missing dialog answers false whatever
// the tile.
bool Has(const Contents& file, const std::string& dialog, const std::string& tile = "") {
    auto it = file.find(dialog);
    if (it == file.end()) return false;
    return tile.empty() || std::find(it->second.begin(), it->second.end(), tile) != it->second.end();
}

TEST(DialogFiles, HoldTheStandardBoxes) {
    ShippedFiles files = LoadShipped();
    struct Want {
        bool second;
        const char* dialog;
        std::vector<const char*> tiles;
    } const wants[] = {
        {false, "surfexit", {"IDOK"}},
        {false, "om_alert_box", {"txt1", "txt2", "IDOK"}},
        {false, "abort_box", {"txt1_abort_box", "IDOK", "IDHELP"}},
        {false, "om_about_box", {"txt1", "txt2", "txt3", "txt10", "txt16", "txt20", "txt26", "txt30",
                                 "txt35", "txt40", "txt44"}},
        {false, "ok_skip_box", {"txt1_ok_skip_box", "txt2_ok_skip_box", "skip", "IDOK"}},
        {false, "overwrite_box", {"txt_over1", "txt_over2", "over", "existing", "IDHELP"}},
        {false, "tinbox", {"pick_tin", "IDOK", "IDHELP"}},
        {true, "tinbox", {"pick_tin", "IDOK", "IDHELP"}},
        {true, "continue_box", {"txt1_ok_skip_box", "txt2_ok_skip_box", "skip", "cont"}},
    };
    for (const Want& w : wants) {
        const Contents& file = w.second ? files.second : files.main;
        // The dialog is checked by itself first, so a missing dialog is reported under its own key
        // as well as through each of its tiles.
        EXPECT_TRUE(Has(file, w.dialog)) << w.dialog;
        for (const char* tile : w.tiles) EXPECT_TRUE(Has(file, w.dialog, tile)) << w.dialog << " " << tile;
    }
    // The about box has exactly the numbered text tiles of its message rows.
    for (int row : {1, 2, 3}) {
        // Tries txt10 to txt37, 24 keys. Rows 1 and 2 want digits 0 to 6 and row 3 wants 0 to 5,
        // so txt17, txt27, txt36 and txt37 must be absent; comparing with wanted catches extra
        // tiles as well as lost ones.
        for (int i = 0; i <= 7; ++i) {
            std::string key = "txt" + std::to_string(row) + std::to_string(i);
            bool wanted = (row == 1 && i <= 6) || (row == 2 && i <= 6) || (row == 3 && i <= 5);
            EXPECT_EQ(Has(files.main, "om_about_box", key), wanted) << key;
        }
    }
}

// The cast matters: std::isalnum is undefined for a negative char, which a non-ASCII byte in a
// source may be.
bool IdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The string literals given as argument `index` (0 or 1) of the calls of `name` in a source.
std::vector<std::string> LiteralArguments(const std::string& source, const std::string& name,
                                          int index) {
    std::vector<std::string> keys;
    for (size_t at = source.find(name); at != std::string::npos; at = source.find(name, at + 1)) {
        size_t p = at + name.size();
        // Takes whole identifiers only, so a search for Dlg_DialogNew passes over
        // Dlg_DialogNewPositioned, which has its own entry in the table. At the end of the text
        // source[p] is the string's terminating null, so the read is valid.
        if ((at > 0 && IdentifierChar(source[at - 1])) || IdentifierChar(source[p])) continue;
        p = source.find_first_not_of(" \t\n", p);
        if (p == std::string::npos || source[p] != '(') continue;
        ++p;
        // For index 0 the loop does not run and p stays at the first argument. For index 1 it
        // stops just past the first comma outside nested parentheses: in f(g(a, b), "key") the
        // comma inside g is at depth 1 and is skipped. A closing parenthesis at depth 0 or a
        // semicolon means there is no second argument, and p is left on that character, which the
        // quote test below rejects.
        for (int depth = 0; index == 1 && p < source.size(); ++p) {
            char c = source[p];
            if (c == '(') ++depth;
            else if (c == ')' && depth-- == 0) break;
            else if (c == ';') break;
            else if (c == ',' && depth == 0) {
                ++p;
                break;
            }
        }
        p = source.find_first_not_of(" \t\n", p);
        // Arguments that do not begin with a quote, such as variables or the parameter types of a
        // declaration, yield no key.
        if (p == std::string::npos || source[p] != '"') continue;
        size_t close = source.find('"', p + 1);
        if (close != std::string::npos) keys.push_back(source.substr(p + 1, close - p - 1));
    }
    return keys;
}

// Literal keys in the add-on's calls: Dlg_DialogNew[Positioned]("key", ...) and its wrapper
// RunBox("key", ...), and the tile calls Dlg_Tile*(dialog, "key", ...), Dlg_ListStart and
// Dlg_ImageStart.
TEST(DialogFiles, HoldEveryKeyTheAddOnNames) {
    ShippedFiles files = LoadShipped();
    std::set<std::string> dialogs, tiles;
    // Keys of both files and of all their dialogs are pooled. The test therefore shows that a tile
    // key exists somewhere, not that it belongs to the dialog the call works on.
    for (const Contents* file : {&files.main, &files.second}) {
        for (const auto& [key, keys] : *file) {
            dialogs.insert(key);
            tiles.insert(keys.begin(), keys.end());
        }
    }
    struct Call {
        const char* name;
        // The dialog makers take the key first; the tile, list and image calls take the dialog
        // handle first and the key second.
        int index;
        const std::set<std::string>* known;
    } const calls[] = {
        {"Dlg_DialogNew", 0, &dialogs},  {"Dlg_DialogNewPositioned", 0, &dialogs},
        {"RunBox", 0, &dialogs},         {"Dlg_TileSet", 1, &tiles},
        {"Dlg_TileGet", 1, &tiles},      {"Dlg_TileAction", 1, &tiles},
        {"Dlg_TileMode", 1, &tiles},     {"Dlg_TileDimensions", 1, &tiles},
        {"Dlg_ListStart", 1, &tiles},    {"Dlg_ImageStart", 1, &tiles},
    };
    int scanned = 0, found = 0;
    for (const char* folder : {"addin", "modelling", "display", "design", "sections"}) {
        std::filesystem::path root = std::filesystem::path(HX_SOURCE_DIR) / folder;
        // The directory iterator's constructor throws on a missing folder, so such a folder is
        // passed over.
        if (!std::filesystem::exists(root)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h") continue;
            ++scanned;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            for (const Call& call : calls) {
                for (const std::string& key : LiteralArguments(text.str(), call.name, call.index)) {
                    ++found;
                    EXPECT_TRUE(call.known->count(key)) << call.name << " key " << key << " in " << entry.path();
                }
            }
        }
    }
    // Without these two checks a wrong source path, or a scan that matched no call, would pass
    // with nothing tested.
    EXPECT_GT(scanned, 0);
    EXPECT_GT(found, 0);
}

}  // namespace
