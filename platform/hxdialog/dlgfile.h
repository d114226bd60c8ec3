// Dialog description files of the headless dialog library.
//
// A file holds any number of dialogs, each written as
//
//     dialog KEY [label=TEXT]
//       TYPE KEY [attr=value | flag ...]
//       ...
//     end
//
// one tile per line. Types: text, button, toggle, radio (attr group=), radio_group (its value
// is the key of its chosen radio), edit, list (flag multi), popup, image, image_button,
// slider, cluster (a frame: the tiles that name it with group= are disabled with it).
// Attributes: value=, label=, size=WxH; flags: cancel, default, disabled, multi.
// Words are separated by blanks; double quotes group a text with blanks ("\"" and "\\"
// inside quotes stand for a quote and a backslash). Lines starting with "#" are comments.
#pragma once
#include <string>
#include <vector>

namespace hxdialog {

enum class TileKind { Text, Button, Toggle, Radio, RadioGroup, Edit, List, Popup, Image,
                      ImageButton, Slider, Cluster };

struct TileDesc {
    TileKind kind = TileKind::Text;
    std::string key, label, value, group;
    bool multi = false, cancel = false, isDefault = false, disabled = false;
    int width = 0, height = 0;  // pixels; images without size= get a default
};

struct DialogDesc {
    std::string key, label;
    std::vector<TileDesc> tiles;
};

struct DialogFile {
    std::string name;  // as given to the loader
    std::vector<DialogDesc> dialogs;
};

// Name of a tile kind as written in the files ("image_button").
const char* KindName(TileKind kind);
bool IsImage(TileKind kind);

// Splits a line into words (blanks separate, double quotes group). "" gives an empty word.
std::vector<std::string> SplitWords(const std::string& line);

// Parses the text of a description file. On a fault returns false and sets error to
// "LINE: reason"; out is then incomplete.
bool ParseDialogFile(const std::string& text, DialogFile& out, std::string& error);

// The dialog of a key in a file, or null.
const DialogDesc* FindDialog(const DialogFile& file, const std::string& key);

}  // namespace hxdialog
