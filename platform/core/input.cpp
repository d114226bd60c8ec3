// The prompt engine behind the HST input functions: the rules of hst_initget (serving one input
// call), showing a prompt and reading its answer line, keyword abbreviations, and the parsers
// of numbers and points typed as answers.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core_host.h"

namespace hxcore {
namespace {

// Keeps the rules for the next input call and the last keyword, shows prompts, and turns typed
// text into keywords, numbers and points. SetRules stores the rules and TakeRules hands them out
// once and clears them. Ask reads one line, which MatchKeyword, ParseReal and ParsePoint can then
// interpret; they report a mismatch by an empty string or false and leave the message to Complain.
constexpr size_t kReplyMax = 131;  // replies fill 132-byte buffers

struct InputState {
    InputRules rules;
    std::string lastKeyword;
};

// A local static is built at first use, so the order in which files are initialised does not
// matter.
InputState& State() {
    static InputState state;
    return state;
}

// The constructor runs at load and registers a reset that drops both the pending rules and the
// last keyword.
struct Registrar {
    Registrar() {
        OnReset([] { State() = InputState(); });
    }
} registrar;

// Length of the keyword's leading run of capitals (digits and signs count with them).
size_t CapitalRun(const std::string& keyword) {
    // "LAyer" gives 2 and "Yes" gives 1; a word that starts with a small letter, such as "eXit",
    // gives 0.
    size_t n = 0;
    while (n < keyword.size() && !std::islower(static_cast<unsigned char>(keyword[n]))) ++n;
    return n;
}

}  // namespace

std::string Trim(const std::string& s) {
    // Both searches fail together on blank text, so testing the first is enough.
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

void SetRules(int bits, const char* keywords) {
    InputRules rules;
    rules.bits = bits;
    std::string words = keywords ? keywords : "";
    size_t at = 0;
    while ((at = words.find_first_not_of(" \t", at)) != std::string::npos) {
        size_t end = words.find_first_of(" \t", at);
        rules.keywords.push_back(words.substr(at, end == std::string::npos ? std::string::npos : end - at));
        // After the last word this is npos, from which the next search finds nothing, and the loop
        // ends.
        at = end;
    }
    State().rules = rules;
}

InputRules TakeRules() {
    InputRules rules = std::move(State().rules);
    // A moved-from object has no defined content, so fresh rules are assigned to keep old ones
    // from reaching the next call.
    State().rules = InputRules();
    return rules;
}

bool Ask(const char* prompt, std::string& answer) {
    if (prompt && *prompt) Transcript(prompt);
    if (!ReadLine(answer)) {
        Record("input", "prompt cancelled by end of input");
        std::string asked = prompt ? prompt : "";
        // Line breaks are trimmed here too, so the prompt "\nRadius: " is reported as "end of
        // input inside a prompt: Radius:".
        size_t a = asked.find_first_not_of(" \t\r\n"), b = asked.find_last_not_of(" \t\r\n");
        asked = a == std::string::npos ? "" : ": " + asked.substr(a, b - a + 1);
        ScriptError("end of input inside a prompt" + asked);
        return false;
    }
    // The answer is echoed before the cancel test, so a typed "^C" shows in the transcript as
    // well.
    Transcript(answer);
    EndAnswerLine();
    if (Trim(answer) == "^C") {
        Transcript("*Cancel*");
        EndAnswerLine();
        return false;
    }
    return true;
}

std::string MatchKeyword(const InputRules& rules, const std::string& typed) {
    std::string word = Trim(typed);
    if (word.empty()) return "";
    for (const std::string& k : rules.keywords) {
        size_t run = CapitalRun(k);
        // The capitals are the shortest abbreviation: "LAyer" accepts "la" and "lay" but not "l".
        // A keyword with no leading capitals must be typed in full. When several keywords fit, the
        // first in the list wins.
        size_t least = run ? run : k.size();
        if (word.size() >= least && word.size() <= k.size() && strncasecmp(word.c_str(), k.c_str(), word.size()) == 0)
            return k;
    }
    return "";
}

void SetLastKeyword(const std::string& keyword) { State().lastKeyword = keyword; }
const std::string& LastKeyword() { return State().lastKeyword; }

void CopyReply(const std::string& text, char* reply) {
    size_t n = text.size();
    if (n > kReplyMax) {
        Record("warning", "reply of " + std::to_string(n) + " characters cut to " + std::to_string(kReplyMax));
        // Text of 140 characters keeps its first 131, and the closing zero goes to index 131, the
        // last byte of the buffer.
        n = kReplyMax;
    }
    std::memcpy(reply, text.data(), n);
    reply[n] = '\0';
}

bool ParseReal(const std::string& text, double* value) {
    std::string t = Trim(text);
    if (t.empty()) return false;
    char* end = nullptr;
    double v = std::strtod(t.c_str(), &end);
    // The number must use up the whole text, so "12abc" fails and the caller's value stays as it
    // was.
    if (*end) return false;
    *value = v;
    return true;
}

int ParseCoordinates(const std::string& text, double* out) {
    int n = 0;
    for (size_t at = 0;; ++n) {
        size_t comma = text.find(',', at);
        // The count is tested before parsing, so a fourth coordinate never gets written past
        // out[2]. "1,2,3,4" and "1,,2" both return 0, though earlier elements of out may already
        // be filled.
        if (n == 3 || !ParseReal(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at), &out[n]))
            return 0;
        // A single number is no point: "5" returns 0, "5,6" returns 2.
        if (comma == std::string::npos) return n + 1 >= 2 ? n + 1 : 0;
        at = comma + 1;
    }
}

bool ParsePoint(const std::string& text, const double* base, double* point) {
    std::string t = Trim(text);
    bool relative = !t.empty() && t[0] == '@';
    if (relative) t.erase(0, 1);
    // An absolute point without z takes the current elevation: "3,4" at elevation 2 gives (3, 4,
    // 2). Work is done in p, so the caller's point changes only on success.
    double p[3] = {0, 0, RealVariable("ELEVATION")};
    int n = relative && t.empty() ? 2 : ParseCoordinates(t, p);  // "@" alone: the base itself
    if (n == 0) return false;
    if (relative) {
        if (t.empty()) p[0] = p[1] = 0;
        double from[3];
        if (base) std::memcpy(from, base, sizeof from);
        else PointVariable("LASTPOINT", from);
        // For a relative point a missing z means no offset, not the elevation: "@1,2" from (10,
        // 20, 5) gives (11, 22, 5).
        if (n == 2) p[2] = 0;
        for (int k = 0; k < 3; ++k) p[k] += from[k];
    }
    std::memcpy(point, p, sizeof p);
    return true;
}

void Complain(const char* text) {
    Transcript(text);
    // The record leaves out the first character, so the text must have at least one, such as a
    // leading "\n".
    Record("complaint", text + 1);
}

}  // namespace hxcore
