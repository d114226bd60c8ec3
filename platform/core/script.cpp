// The one scripted input stream of the host: lines fed by tests or hxhost, then lines of the
// input source (script file or standard input). Directives ("@...") and comments ("#...") are
// handled here and never handed to a reader. Also the state they drive: the armed user break,
// the queue of message-box answers, the count of failed "@expect" lines and the script errors.
#include <cctype>
#include <cstdlib>
#include <deque>

#include "core_host.h"

namespace hxcore {
namespace {

struct ScriptState {
    std::deque<std::string> lines;
    std::function<bool(std::string&)> source;
    bool ended = false;
    int breakIn = 0;  // polls until the armed break fires; 0 none
    std::deque<int> boxAnswers;
    int expectFailures = 0;
    int lineNo = 0;         // lines read from the source
    int errors = 0;
    bool countErrors = true;  // "@errors off": reported, not counted
    bool quiet = false;       // the line's fault is already reported
    std::string answer;       // "@answer TEXT": for a question that a command asks at this point
    bool hasAnswer = false;
    std::function<void(const std::string&)> errorSink;
};

ScriptState& State() {
    static ScriptState state;
    return state;
}

struct Registrar {
    Registrar() {
        OnReset([] {
            auto sink = std::move(State().errorSink);
            State() = ScriptState();
            State().errorSink = std::move(sink);
        });
    }
} registrar;

// Splits "@word rest" into the word and the rest (leading blanks dropped).
void SplitDirective(const std::string& line, std::string& word, std::string& rest) {
    size_t blank = line.find_first_of(" \t");
    word = line.substr(1, blank == std::string::npos ? std::string::npos : blank - 1);
    rest.clear();
    if (blank == std::string::npos) return;
    size_t start = line.find_first_not_of(" \t", blank);
    if (start != std::string::npos) rest = line.substr(start);
}

int AnswerOfWord(const std::string& word) {
    static const std::pair<const char*, int> kAnswers[] = {{"ok", 1}, {"cancel", 2}, {"yes", 6}, {"no", 7}};
    for (const auto& [name, answer] : kAnswers)
        if (word == name) return answer;
    return 0;
}

void Expect(const std::string& text) {
    std::string last = LastTranscriptLine();
    bool ok = last.find(text) != std::string::npos;
    Record("expect", (ok ? "passed: " : "FAILED: ") + text + (ok ? "" : " (last line: " + last + ")"));
    if (!ok) {
        ++State().expectFailures;
        Transcript("\n@expect failed: \"" + text + "\" not in \"" + last + "\"");
    }
}

// A directive that could not be carried out.
void Warn(const std::string& text) {
    Record("warning", text);
    Transcript("\n; " + text);
    ScriptError(text);
}

// Runs one directive line.
void Directive(const std::string& line) {
    std::string word, rest;
    SplitDirective(line, word, rest);
    if (word == "load") {
        if (LoadApplication(rest) != RTNORM) Warn("cannot load application " + rest);
    } else if (word == "module") {
        if (LoadModule(rest) != RTNORM) Warn("cannot load module " + rest);
    } else if (word == "set") {
        size_t blank = rest.find_first_of(" \t");
        std::string name = rest.substr(0, blank);
        std::string value = blank == std::string::npos ? "" : rest.substr(rest.find_first_not_of(" \t", blank));
        if (SetVariableText(name, value) != RTNORM) Warn("cannot set " + name + " to \"" + value + "\"");
    } else if (word == "env") {
        size_t blank = rest.find_first_of(" \t");
        SetSetting(rest.substr(0, blank),
                   blank == std::string::npos ? "" : rest.substr(rest.find_first_not_of(" \t", blank)));
    } else if (word == "path") {
        SetSetting("SUPPORT", rest);
    } else if (word == "break") {
        ArmBreak(std::atoi(rest.c_str()));
    } else if (word == "msgbox") {
        int answer = AnswerOfWord(rest);
        if (answer) QueueMessageBoxAnswer(answer);
        else Warn("unknown message-box answer " + rest);
    } else if (word == "expect") {
        Expect(rest);
    } else if (word == "dump") {
        if (!RunDump(rest)) Warn("nothing to dump for " + rest);
    } else if (word == "echo") {
        Transcript("\n" + rest);
    } else if (word == "answer") {
        State().answer = rest;
        State().hasAnswer = true;
    } else if (word == "errors" && (rest == "on" || rest == "off")) {
        State().countErrors = rest == "on";
    } else {
        Warn("unknown directive @" + word);
    }
}

bool NextRawLine(std::string& line) {
    ScriptState& s = State();
    if (!s.lines.empty()) {
        line = std::move(s.lines.front());
        s.lines.pop_front();
        return true;
    }
    if (!s.source || !s.source(line)) return false;
    ++s.lineNo;
    return true;
}

}  // namespace

bool ReadLine(std::string& line) {
    ScriptState& s = State();
    while (!s.ended) {
        if (!NextRawLine(line)) {
            s.ended = true;
            Record("input", "end of input");
            break;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t start = line.find_first_not_of(" \t");
        if (start != std::string::npos && line[start] == '#') continue;
        if (start != std::string::npos && line[start] == '@' && line.size() > start + 1 &&
            std::isalpha(static_cast<unsigned char>(line[start + 1]))) {
            Directive(line.substr(start));
            if (s.hasAnswer) {
                // An answer for a command that is asking; outside a command nothing asked for it.
                s.hasAnswer = false;
                if (!CommandRunning()) continue;
                line = std::move(s.answer);
                return true;
            }
            continue;
        }
        return true;
    }
    return false;
}

bool InputEnded() { return State().ended; }

void FeedLines(const std::vector<std::string>& lines) {
    ScriptState& s = State();
    s.lines.insert(s.lines.end(), lines.begin(), lines.end());
    if (!lines.empty()) s.ended = false;
}

void SetInputSource(std::function<bool(std::string&)> source) { State().source = std::move(source); }

void ArmBreak(int polls) { State().breakIn = polls > 0 ? polls : 0; }

int PollBreak() {
    ScriptState& s = State();
    if (s.ended && CommandRunning()) return 1;
    if (s.breakIn > 0 && --s.breakIn == 0) {
        Record("break", "user break");
        return 1;
    }
    return 0;
}

void QueueMessageBoxAnswer(int answer) { State().boxAnswers.push_back(answer); }

int MessageBoxAnswer(unsigned style) {
    ScriptState& s = State();
    if (!s.boxAnswers.empty()) {
        int answer = s.boxAnswers.front();
        s.boxAnswers.pop_front();
        return answer;
    }
    // Buttons of the style (low four bits) and the default button (0x100 second, 0x200 third).
    static const int kButtons[6][3] = {{1, 1, 1}, {1, 2, 2}, {3, 4, 5}, {6, 7, 2}, {6, 7, 7}, {4, 2, 2}};
    unsigned set = style & 0xF, which = (style >> 8) & 0xF;
    if (set > 5) return 1;
    return kButtons[set][which > 2 ? 0 : which];
}

int ExpectFailures() { return State().expectFailures; }

void ScriptError(const std::string& reason, int line) {
    ScriptState& s = State();
    if (line <= 0) line = s.lineNo;
    std::string text = (line > 0 ? "line " + std::to_string(line) + ": " : std::string()) + reason;
    Record("script error", text);
    if (s.quiet) return;
    // Once the script has ended and the host unloads its applications, what they ask then (the
    // offer to save surfaces) is no line of the script.
    if (s.ended && Unloading()) return;
    if (s.countErrors) ++s.errors;
    if (s.errorSink) s.errorSink(text);
}

int ScriptLine() { return State().lineNo; }

void QuietScriptErrors(bool quiet) { State().quiet = quiet; }

int ScriptErrors() { return State().errors; }

void SetErrorSink(std::function<void(const std::string&)> sink) { State().errorSink = std::move(sink); }

}  // namespace hxcore
