// Reader of the dialog description files (format in dlgfile.h).
#include "dlgfile.h"

#include <cstdlib>
#include <sstream>

namespace hxdialog {
namespace {

// One row ties a word of the files to its kind. KindOf searches the table by word and KindName by
// kind, so one row per kind keeps both directions in agreement.
struct KindRow {
    const char* name;
    TileKind kind;
};
// A new TileKind needs a row here: without one its word is refused as an unknown type and KindName
// gives "?".
constexpr KindRow kKinds[] = {
    {"text", TileKind::Text},       {"button", TileKind::Button},
    {"toggle", TileKind::Toggle},   {"radio", TileKind::Radio},
    {"radio_group", TileKind::RadioGroup}, {"edit", TileKind::Edit},
    {"list", TileKind::List},       {"popup", TileKind::Popup},
    {"image", TileKind::Image},     {"image_button", TileKind::ImageButton},
    {"slider", TileKind::Slider},   {"cluster", TileKind::Cluster},
};
constexpr int kDefaultImageWidth = 100, kDefaultImageHeight = 100;

// The match is exact and case-sensitive; kind is left untouched when the word is unknown.
bool KindOf(const std::string& word, TileKind& kind) {
    for (const KindRow& row : kKinds) {
        if (word == row.name) {
            kind = row.kind;
            return true;
        }
    }
    return false;
}

// "WxH" with both parts positive.
bool ParseSize(const std::string& text, int& width, int& height) {
    char* end = nullptr;
    long w = std::strtol(text.c_str(), &end, 10);
    // For "120x80" the first number stops at the "x" and the second must run to the end of the
    // text. No digits before the "x", as in "x80", leaves end at the start.
    if (end == text.c_str() || (*end != 'x' && *end != 'X')) return false;
    const char* rest = end + 1;
    long h = std::strtol(rest, &end, 10);
    // The upper bound also keeps the casts to int in range. The outputs are written only after
    // both parts pass, so a bad size changes nothing.
    if (end == rest || *end != '\0' || w <= 0 || h <= 0 || w > 10000 || h > 10000) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// Applies one "attr=value" or flag word to a tile; false with a reason when unknown.
bool ApplyAttribute(const std::string& word, TileDesc& tile, std::string& why) {
    // Only the first "=" splits, so "label=a=b" gives the label "a=b". Without one, substr takes
    // the whole word as the name.
    size_t eq = word.find('=');
    std::string name = word.substr(0, eq);
    std::string value = eq == std::string::npos ? std::string() : word.substr(eq + 1);
    if (eq == std::string::npos) {
        if (name == "multi") tile.multi = true;
        else if (name == "cancel") tile.cancel = true;
        else if (name == "default") tile.isDefault = true;
        else if (name == "disabled") tile.disabled = true;
        else return why = "unknown flag " + name, false;
        return true;
    }
    if (name == "value") tile.value = value;
    else if (name == "label") tile.label = value;
    else if (name == "group") tile.group = value;
    else if (name == "size") {
        if (!ParseSize(value, tile.width, tile.height)) return why = "bad size " + value, false;
    } else return why = "unknown attribute " + name, false;
    return true;
}

// Makes radio values and their group's value agree, whichever the file gave.
void SettleRadios(DialogDesc& dialog) {
    // This needs the complete dialog, since a radio may stand before or after its group. With
    // group value "a" and radio b marked "1", the group becomes "b", then a gets "0" and b "1". If
    // several radios are marked, the last in file order wins.
    for (TileDesc& group : dialog.tiles) {
        if (group.kind != TileKind::RadioGroup) continue;
        for (const TileDesc& radio : dialog.tiles) {
            if (radio.kind == TileKind::Radio && radio.group == group.key && radio.value == "1")
                group.value = radio.key;
        }
        for (TileDesc& radio : dialog.tiles) {
            if (radio.kind == TileKind::Radio && radio.group == group.key)
                radio.value = radio.key == group.value ? "1" : "0";
        }
    }
}

bool ParseTile(const std::vector<std::string>& words, DialogDesc& dialog, std::string& why) {
    TileDesc tile;
    if (!KindOf(words[0], tile.kind)) return why = "unknown tile type " + words[0], false;
    if (words.size() < 2 || words[1].empty()) return why = "tile without a key", false;
    tile.key = words[1];
    // Keys must be unique within a dialog because tiles are later found by key alone; other
    // dialogs may reuse them.
    for (const TileDesc& other : dialog.tiles) {
        if (other.key == tile.key) return why = "duplicate tile key " + tile.key, false;
    }
    for (size_t i = 2; i < words.size(); ++i) {
        if (!ApplyAttribute(words[i], tile, why)) return false;
    }
    // Width 0 can only mean that size= was absent, as ParseSize accepts positive sizes only.
    if (IsImage(tile.kind) && tile.width == 0) {
        tile.width = kDefaultImageWidth;
        tile.height = kDefaultImageHeight;
    }
    if (tile.kind == TileKind::Toggle && tile.value.empty()) tile.value = "0";
    if (tile.kind == TileKind::Radio && tile.value.empty()) tile.value = "0";
    dialog.tiles.push_back(tile);
    return true;
}

}  // namespace

const char* KindName(TileKind kind) {
    for (const KindRow& row : kKinds) {
        if (row.kind == kind) return row.name;
    }
    return "?";
}

bool IsImage(TileKind kind) { return kind == TileKind::Image || kind == TileKind::ImageButton; }

std::vector<std::string> SplitWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    // inWord tells an empty quoted word from no word at all: a pair of quotes sets it while word
    // stays empty.
    bool inWord = false, quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            // Other backslashes inside quotes stay as they are, so "C:\dir" keeps its own.
            if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\'))
                word += line[++i];
            else if (c == '"') quoted = false;
            else word += c;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            inWord = true;
            if (c == '"') quoted = true;
            else word += c;
        }
    }
    // The end of the line closes the last word, even inside an open quote.
    if (inWord) words.push_back(word);
    return words;
}

bool ParseDialogFile(const std::string& text, DialogFile& out, std::string& error) {
    std::istringstream in(text);
    std::string line, why;
    // Points into out.dialogs and stays valid because no dialog is appended while one is open.
    DialogDesc* open = nullptr;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::vector<std::string> words = SplitWords(line);
        // An empty first word is harmless here: index 0 of an empty string reads as the
        // terminator.
        if (words.empty() || words[0][0] == '#') continue;
        if (words[0] == "dialog") {
            if (open) why = "dialog inside dialog " + open->key;
            else if (words.size() < 2 || words[1].empty()) why = "dialog without a key";
            else if (FindDialog(out, words[1])) why = "duplicate dialog key " + words[1];
            else {
                out.dialogs.push_back(DialogDesc{words[1], {}, {}});
                open = &out.dialogs.back();
                for (size_t i = 2; i < words.size(); ++i) {
                    if (words[i].rfind("label=", 0) == 0) open->label = words[i].substr(6);
                    else why = "unknown dialog attribute " + words[i];
                }
            }
        } else if (words[0] == "end") {
            if (!open) why = "end outside a dialog";
            else SettleRadios(*open);
            open = nullptr;
        } else if (!open) {
            why = "tile outside a dialog";
        } else {
            // The result can be ignored because each failing path of ParseTile sets why, which is
            // tested below. A new failing path must do so too.
            ParseTile(words, *open, why);
        }
        if (!why.empty()) {
            // Blank and comment lines count as well, so the number matches the file.
            error = std::to_string(number) + ": " + why;
            return false;
        }
    }
    if (open) {
        error = std::to_string(number) + ": dialog " + open->key + " has no end";
        return false;
    }
    return true;
}

// The pointer leads into the file's own vector, so it lasts only until that vector grows or the
// file is released.
const DialogDesc* FindDialog(const DialogFile& file, const std::string& key) {
    for (const DialogDesc& dialog : file.dialogs) {
        if (dialog.key == key) return &dialog;
    }
    return nullptr;
}

}  // namespace hxdialog
