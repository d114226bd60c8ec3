// HST input functions: every prompt reads the next answer line of the scripted input. An empty
// line is Enter (5000, re-asked under bit 1), "^C" and end of input cancel (-5002), a word that
// abbreviates a keyword of hst_initget gives -5003 (hst_getinput then gives the keyword), and a
// text the call cannot take is complained about and asked again.
#include <climits>
#include <cmath>
#include <cstring>

#include "core_host.h"

#define HST_EXPORT extern "C" __attribute__((visibility("default")))

using hxcore::InputRules;

namespace {

constexpr int kNoEmpty = 1, kNoZero = 2, kNoNegative = 4;
constexpr int kAgain = 0;       // parse result: refused after a complaint, ask again
constexpr int kUnreadable = 1;  // parse result: not a value (a keyword, or complained about)

enum class Answer { Value, Enter, Cancel, Again };

// Reads one answer line: Enter and keywords settled here, other text left to the caller.
Answer ReadAnswer(const char* prompt, const InputRules& rules, std::string& text) {
    if (!hxcore::Ask(prompt, text)) return Answer::Cancel;
    if (text.find_first_not_of(" \t") == std::string::npos) {
        if (!(rules.bits & kNoEmpty)) return Answer::Enter;
        hxcore::Complain("\nA value is required.");
        return Answer::Again;
    }
    return Answer::Value;
}

// Keyword of the text when it is one (status -5003), else false.
bool TypedKeyword(const InputRules& rules, const std::string& text) {
    std::string k = hxcore::MatchKeyword(rules, text);
    if (k.empty()) return false;
    hxcore::SetLastKeyword(k);
    return true;
}

// Numeric checks of bits 2 and 4; false after a complaint.
bool NumberAllowed(const InputRules& rules, double v) {
    if ((rules.bits & kNoZero) && v == 0) {
        hxcore::Complain("\nThe value must not be zero.");
        return false;
    }
    if ((rules.bits & kNoNegative) && v < 0) {
        hxcore::Complain("\nThe value must not be negative.");
        return false;
    }
    return true;
}

// The common loop: parse turns an answer text into the value (false: not readable).
template <typename Parse>
int AskLoop(const char* prompt, const char* complaint, Parse parse) {
    InputRules rules = hxcore::TakeRules();
    for (;;) {
        std::string text;
        switch (ReadAnswer(prompt, rules, text)) {
        case Answer::Cancel: return RTCAN;
        case Answer::Enter: return RTNOINPUT;
        case Answer::Again: continue;
        default: break;
        }
        int status = parse(rules, text);
        if (status == kAgain) continue;
        if (status != kUnreadable) return status;
        if (TypedKeyword(rules, text)) return RTKWORD;
        if (complaint) hxcore::Complain(complaint);
    }
}

// Two points on one line ("x,y x,y"), or one point from the base, or a second point asked for.
bool PointPair(const double* base, const std::string& text, double* from, double* to) {
    size_t blank = text.find_first_of(" \t", text.find_first_not_of(" \t"));
    if (blank != std::string::npos && text.find_first_not_of(" \t", blank) != std::string::npos)
        return hxcore::ParsePoint(text.substr(0, blank), base, from) && hxcore::ParsePoint(text.substr(blank), from, to);
    if (!hxcore::ParsePoint(text, base, to)) return false;
    if (base) {
        std::memcpy(from, base, 3 * sizeof(double));
        return true;
    }
    std::memcpy(from, to, 3 * sizeof(double));
    std::string second;
    return hxcore::Ask("\nSecond point: ", second) && hxcore::ParsePoint(second, from, to);
}

// A number of an answer, or the distance / angle from a point pair; kUnreadable when neither.
template <typename FromPoints>
int NumberOrPoints(const InputRules& rules, const double* base, const std::string& text, double* value,
                   double scale, FromPoints fromPoints) {
    double v, from[3], to[3];
    if (hxcore::ParseReal(text, &v)) v *= scale;
    else if (text.find(',') != std::string::npos && PointPair(base, text, from, to)) v = fromPoints(from, to);
    else return kUnreadable;
    if (!NumberAllowed(rules, v)) return kAgain;
    *value = v;
    return RTNORM;
}

int AskPoint(const double* base, const char* prompt, double* point) {
    return AskLoop(prompt, "\nA point or a keyword is required.", [&](const InputRules&, const std::string& text) -> int {
        double p[3];
        if (!hxcore::ParsePoint(text, base, p)) return kUnreadable;
        std::memcpy(point, p, sizeof p);
        hst_resbuf last{};
        last.restype = RT3DPOINT;
        std::memcpy(last.resval.rpoint, p, sizeof p);
        hxcore::SetVariableNode("LASTPOINT", last, true);
        return RTNORM;
    });
}

}  // namespace

HST_EXPORT int hst_initget(int bits, const char* keywords) {
    hxcore::SetRules(bits, keywords);
    return RTNORM;
}

HST_EXPORT int hst_getint(const char* prompt, int* value) {
    return AskLoop(prompt, "\nAn integer between -32768 and 32767 is required.",
                   [&](const InputRules& rules, const std::string& text) -> int {
                       double v;
                       if (!hxcore::ParseReal(text, &v) || v != std::floor(v) || v < SHRT_MIN || v > SHRT_MAX ||
                           text.find_first_of(".eE") != std::string::npos)
                           return kUnreadable;
                       if (!NumberAllowed(rules, v)) return kAgain;
                       *value = static_cast<int>(v);
                       return RTNORM;
                   });
}

HST_EXPORT int hst_getreal(const char* prompt, double* value) {
    return AskLoop(prompt, "\nA number is required.", [&](const InputRules& rules, const std::string& text) -> int {
        double v;
        if (!hxcore::ParseReal(text, &v)) return kUnreadable;
        if (!NumberAllowed(rules, v)) return kAgain;
        *value = v;
        return RTNORM;
    });
}

HST_EXPORT int hst_getdist(const double* base, const char* prompt, double* value) {
    return AskLoop(prompt, "\nA distance or two points are required.", [&](const InputRules& rules, const std::string& text) -> int {
        return NumberOrPoints(rules, base, text, value, 1.0, [](const double* a, const double* b) {
            return std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) + (b[2] - a[2]) * (b[2] - a[2]));
        });
    });
}

// Degrees typed, radians returned; a point gives the plan angle from the base.
HST_EXPORT int hst_getangle(const double* base, const char* prompt, double* value) {
    return AskLoop(prompt, "\nAn angle or two points are required.", [&](const InputRules& rules, const std::string& text) -> int {
        return NumberOrPoints(rules, base, text, value, M_PI / 180.0,
                              [](const double* a, const double* b) { return hst_angle(a, b); });
    });
}

HST_EXPORT int hst_getpoint(const double* base, const char* prompt, double* point) {
    return AskPoint(base, prompt, point);
}

HST_EXPORT int hst_getcorner(const double* base, const char* prompt, double* point) {
    return AskPoint(base, prompt, point);
}

// The keyword as written in the list; no match asks again.
HST_EXPORT int hst_getkword(const char* prompt, char* reply) {
    if (reply) *reply = '\0';
    return AskLoop(prompt, "\nNot one of the keywords.", [&](const InputRules& rules, const std::string& text) -> int {
        std::string k = hxcore::MatchKeyword(rules, text);
        if (k.empty()) return rules.keywords.empty() ? RTERROR : kUnreadable;
        if (reply) hxcore::CopyReply(k, reply);
        return RTNORM;
    });
}

// The whole line (allowBlanks 1) or the line up to its first blank; an empty line is an empty
// text (5100). Keywords of hst_initget do not apply.
HST_EXPORT int hst_getstring(int allowBlanks, const char* prompt, char* reply) {
    hxcore::TakeRules();
    std::string text;
    if (!hxcore::Ask(prompt, text)) return RTCAN;
    if (!allowBlanks) {
        size_t start = text.find_first_not_of(" \t");
        text = start == std::string::npos ? "" : text.substr(start, text.find_first_of(" \t", start) - start);
    }
    if (reply) hxcore::CopyReply(text, reply);
    return RTNORM;
}

HST_EXPORT int hst_getinput(char* reply) {
    if (!reply) return RTERROR;
    hxcore::CopyReply(hxcore::LastKeyword(), reply);
    return hxcore::LastKeyword().empty() ? RTERROR : RTNORM;
}

// Headless file dialog: one line; empty takes the default, "~" answers SHORT 1 (type it),
// ".ext" is appended to a name without extension.
HST_EXPORT int hst_getfiled(const char* title, const char* defaultName, const char* ext, int flags,
                            hst_resbuf* result) {
    hxcore::TakeRules();
    hxcore::Record("filed", std::string(title ? title : "") + " default \"" + (defaultName ? defaultName : "") +
                                "\" ext \"" + (ext ? ext : "") + "\" flags " + std::to_string(flags));
    if (!result) return RTERROR;
    std::string text;
    if (!hxcore::Ask(title && *title ? (std::string("\n") + title + ": ").c_str() : nullptr, text)) return RTCAN;
    text = hxcore::Trim(text);
    if (text == "~") {
        result->restype = RTSHORT;
        result->resval.rint = 1;
        return RTNORM;
    }
    if (text.empty()) text = defaultName ? defaultName : "";
    if (text.empty()) return RTERROR;
    size_t slash = text.find_last_of("/\\");
    std::string file = slash == std::string::npos ? text : text.substr(slash + 1);
    if (ext && *ext && file.find('.') == std::string::npos) text += std::string(".") + ext;
    result->restype = RTSTR;
    result->resval.rstring = hxcore::HostString(text);
    return result->resval.rstring ? RTNORM : RTERROR;
}

// Tracking input: "move x,y[,z]" (type 5), "pick x,y" (type 3), "key c" (type 2). End of input
// cancels; the break flag then stays up while the command runs.
HST_EXPORT int hst_grread(int, int, int* type, hst_resbuf* node) {
    static const std::pair<const char*, int> kEvents[] = {{"move", 5}, {"pick", 3}, {"key", 2}};
    for (;;) {
        std::string line;
        if (!hxcore::ReadLine(line)) return RTCAN;
        size_t blank = line.find(' ');
        std::string word = line.substr(0, blank), rest = blank == std::string::npos ? "" : line.substr(blank + 1);
        for (const auto& [name, code] : kEvents) {
            if (word != name) continue;
            double p[3];
            if (code == 2 && !rest.empty()) {
                *type = 2;
                node->restype = RTSHORT;
                node->resval.rint = static_cast<unsigned char>(rest[0]);
                return RTNORM;
            }
            if (code != 2 && hxcore::ParsePoint(rest, nullptr, p)) {
                *type = code;
                node->restype = RT3DPOINT;
                std::memcpy(node->resval.rpoint, p, sizeof p);
                return RTNORM;
            }
        }
        hxcore::Complain(("\nNot a tracking event: " + line).c_str());
    }
}
