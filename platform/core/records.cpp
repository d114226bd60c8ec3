// Transcript and records of the host: the command-line text as one growing string (also handed
// to a sink as it is written), and the sequence of records of every kind. Also the registries of
// reset and dump functions of the pieces of the stand-in.
#include <dlfcn.h>

#include <map>
#include <utility>

#include "core_host.h"

namespace hxcore {
namespace {

// Transcript pieces and other records share one sequence number, so their relative order can be
// recovered.
struct RecordState {
    std::string transcript;
    bool breakPending = false;  // an answer was echoed: the next text starts a new line
    std::vector<RecordEntry> records;
    uint64_t nextSeq = 1;
    std::function<void(const std::string&)> sink;
};

RecordState& State() {
    static RecordState state;
    return state;
}

// A function-local static, because other files register from static constructors, which may run
// before this file's own objects are built.
std::vector<std::function<void()>>& Resets() {
    static std::vector<std::function<void()>> resets;
    return resets;
}

std::map<std::string, std::function<void(const std::string&)>>& Dumps() {
    static std::map<std::string, std::function<void(const std::string&)>> dumps;
    return dumps;
}

struct Registrar {
    Registrar() {
        OnReset([] {
            // The sink belongs to whoever set it, not to the session, so it is carried across the
            // reset.
            auto sink = std::move(State().sink);
            State() = RecordState();
            State().sink = std::move(sink);
        });
    }
} registrar;

}  // namespace

void Transcript(const std::string& text) {
    RecordState& s = State();
    // Empty text leaves a pending line break in force for the next real text.
    if (text.empty()) return;
    std::string piece = text;
    // After EndAnswerLine, "abc" is written as "\nabc", while text that already starts with a
    // newline gets no second one.
    if (s.breakPending && piece[0] != '\n') piece.insert(piece.begin(), '\n');
    s.breakPending = false;
    s.transcript += piece;
    s.records.push_back({s.nextSeq++, "text", piece});
    // Called last, when the transcript and the records already contain the piece.
    if (s.sink) s.sink(piece);
}

void EndAnswerLine() { State().breakPending = true; }

void Record(const std::string& kind, const std::string& text) {
    RecordState& s = State();
    s.records.push_back({s.nextSeq++, kind, text});
}

// Refers to the live list, so entries added later appear in it and may invalidate iterators.
const std::vector<RecordEntry>& Records() { return State().records; }

void SetTranscriptSink(std::function<void(const std::string&)> sink) { State().sink = std::move(sink); }

const std::string& TranscriptText() { return State().transcript; }

// Walks back line by line past blank ones: for "a\nb\n" the first turn finds the empty piece after
// the last newline, the second returns "b". Gives an empty string if nothing but blanks was
// written.
std::string LastTranscriptLine() {
    const std::string& t = State().transcript;
    size_t end = t.size();
    while (end > 0) {
        size_t start = t.rfind('\n', end - 1);
        start = start == std::string::npos ? 0 : start + 1;
        std::string line = t.substr(start, end - start);
        if (line.find_first_not_of(" \t\r") != std::string::npos) return line;
        if (start == 0) break;
        // Index of the newline before this line, which leaves it out of the next piece.
        end = start - 1;
    }
    return "";
}

void OnReset(std::function<void()> reset) { Resets().push_back(std::move(reset)); }

void KeepLibraryLoaded(const void* address) {
    Dl_info info;
    // RTLD_NOLOAD only finds the library that is already loaded; RTLD_NODELETE then keeps it
    // mapped even after later dlclose calls.
    if (dladdr(address, &info) && info.dli_fname) dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

// Runs in registration order.
void RunResets() {
    for (auto& reset : Resets()) reset();
}

void OnDump(const std::string& what, std::function<void()> dump) {
    // Wrapped to ignore the argument, so both kinds of dump share one table; registering a name
    // again replaces its function.
    Dumps()[what] = [dump = std::move(dump)](const std::string&) { dump(); };
}

void OnDumpTo(const std::string& what, std::function<void(const std::string&)> dump) {
    Dumps()[what] = std::move(dump);
}

// Splits at the first blank only: "table a b" runs the dump "table" with the argument "a b". False
// means that no such dump is registered.
bool RunDump(const std::string& request) {
    size_t blank = request.find(' ');
    std::string what = request.substr(0, blank);
    std::string argument = blank == std::string::npos ? "" : request.substr(blank + 1);
    auto it = Dumps().find(what);
    if (it == Dumps().end()) return false;
    it->second(argument);
    return true;
}

}  // namespace hxcore
