// What the headless dialog library showed, for tests: one entry per dialog run, in the order
// the runs started (a nested run comes after its caller). Cleared by a reset of the host.
// Every run is also written to the host's records (kind "dialog") as text lines.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "host/hxdialog.h"

namespace hxdialog {

struct TileState {
    std::string key, kind, value;
    int mode = 0;                    // 0 enabled, 1 disabled
    std::vector<std::string> rows;   // list and popup rows
    std::vector<std::string> image;  // image operations: "fill x1 y1 x2 y2 c", "vector ..."
};

struct DialogRun {
    std::string key;
    int x = 0, y = 0;                 // position
    int status = 0;                   // the status given to Done (0 at end of input)
    bool finished = false;
    std::vector<TileState> initial;   // after the initialisation action
    std::vector<TileState> final;     // when the run ended
    std::vector<std::string> events;  // events taken ("press IDOK") and refused ("refused ...")
};

__attribute__((visibility("default"))) const std::vector<DialogRun>& Runs();

// The state of one tile in a list of states, or null.
__attribute__((visibility("default"))) const TileState* FindTile(
    const std::vector<TileState>& tiles, const std::string& key);

// The dialogs of a loaded file, each with its tile keys in file order (IDOK and IDCANCEL as a
// dialog gets them); empty for an unknown handle.
__attribute__((visibility("default"))) std::map<std::string, std::vector<std::string>>
FileContents(DlgFileHandle file);

}  // namespace hxdialog
