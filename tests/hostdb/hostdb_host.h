// The host driven in process by the drawing-database tests: a fresh host, scripted answers,
// and the text of a dump.
#pragma once
#include <string>
#include <vector>

#include "core_host.h"
#include "hxad_test.h"

// A fresh host: every piece's state reset, slot 0 with the default tables.
inline void ResetHost() { hxtest::Host::Reset(); }
// Lines for the following prompts.
inline void Feed(const std::vector<std::string>& lines) { hxtest::Host::Feed(lines); }
// The transcript text that "@dump WHAT" writes, without its first line break.
inline std::string Dump(const std::string& what) {
    size_t before = hxtest::Host::Transcript().size();
    hxcore::RunDump(what);
    std::string text = hxtest::Host::Transcript().substr(before);
    return !text.empty() && text[0] == '\n' ? text.substr(1) : text;
}
