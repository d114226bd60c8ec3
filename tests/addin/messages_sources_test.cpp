// Every message number the code uses has a text in the message sources, and each text that
// is formatted has as many conversions as its call sites pass arguments.
//
// The code is read as text: a call of GetMsg, PrintMsg or FormatMsg whose first argument is
// a number, or a name given a number in the same file ("Name = 123"), is a use of that
// message; other first arguments (expressions, variables) are not checked here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ormesa/messages.h"

namespace fs = std::filesystem;

namespace {

struct Use {
    std::string where;  // file:line
    int number;
    bool formatted;     // PrintMsg or FormatMsg
    int args;           // arguments after the number
};

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The arguments of the call whose "(" is at `open`, split at top-level commas.
std::vector<std::string> CallArguments(const std::string& s, size_t open) {
    std::vector<std::string> args(1);
    int depth = 0;
    for (size_t i = open + 1; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"' || c == '\'') {  // a literal, escapes included
            size_t j = i + 1;
            while (j < s.size() && s[j] != c) j += s[j] == '\\' ? 2 : 1;
            args.back() += s.substr(i, j - i + 1);
            i = j;
            continue;
        }
        if (c == '(' || c == '[' || c == '{') ++depth;
        if (c == ')' || c == ']' || c == '}') {
            if (depth-- == 0) break;
        }
        if (c == ',' && depth == 0)
            args.emplace_back();
        else
            args.back() += c;
    }
    return args;
}

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Names given a number in a file: "Name = 123" followed by ",", ";" or "}".
std::map<std::string, int> NamedNumbers(const std::string& s) {
    std::map<std::string, int> named;
    for (size_t eq = s.find('='); eq != std::string::npos; eq = s.find('=', eq + 1)) {
        size_t end = eq;
        while (end > 0 && s[end - 1] == ' ') --end;
        size_t start = end;
        while (start > 0 && IsWordChar(s[start - 1])) --start;
        size_t d = eq + 1;
        while (d < s.size() && s[d] == ' ') ++d;
        size_t digits = d;
        while (digits < s.size() && std::isdigit(static_cast<unsigned char>(s[digits]))) ++digits;
        size_t after = digits;
        while (after < s.size() && s[after] == ' ') ++after;
        if (start == end || digits == d || after >= s.size() || !std::strchr(",;}", s[after]))
            continue;
        named.emplace(s.substr(start, end - start), std::stoi(s.substr(d, digits - d)));
    }
    return named;
}

// The uses of messages in one source file.
void ScanFile(const fs::path& path, std::vector<Use>& uses) {
    std::string text = ReadAll(path);
    std::map<std::string, int> named = NamedNumbers(text);
    for (const std::string function : {"GetMsg", "PrintMsg", "FormatMsg"}) {
        for (size_t at = text.find(function); at != std::string::npos;
             at = text.find(function, at + 1)) {
            size_t open = at + function.size();
            while (open < text.size() && text[open] == ' ') ++open;
            if ((at > 0 && IsWordChar(text[at - 1])) || open >= text.size() || text[open] != '(')
                continue;
            std::vector<std::string> args = CallArguments(text, open);
            std::string first = Trim(args[0]);
            int number = -1;
            if (!first.empty() && std::all_of(first.begin(), first.end(), ::isdigit))
                number = std::stoi(first);
            else if (named.count(first))
                number = named[first];
            if (number < 0) continue;
            int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + open, '\n'));
            uses.push_back({path.filename().string() + ":" + std::to_string(line), number,
                            function != "GetMsg", static_cast<int>(args.size()) - 1});
        }
    }
}

// The texts of the message sources ("NUMBER TEXT" lines).
std::map<int, std::string> ReadTexts(const fs::path& folder) {
    std::map<int, std::string> texts;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".txt") continue;
        std::istringstream in(ReadAll(entry.path()));
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#') continue;
            size_t blank = line.find(' ');
            if (blank == std::string::npos) continue;
            texts[std::stoi(line.substr(0, blank))] = line.substr(blank + 1);
        }
    }
    return texts;
}

TEST(MessagesSources, EveryUsedNumberHasAMatchingText) {
    const fs::path root = HX_SOURCE_DIR;
    std::vector<Use> uses;
    for (const char* folder : {"addin", "modelling", "display", "design", "sections"}) {
        if (!fs::exists(root / folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            std::string ext = entry.path().extension().string();
            if (ext == ".cpp" || ext == ".h") ScanFile(entry.path(), uses);
        }
    }
    ASSERT_FALSE(uses.empty());
    // The scanner sees numbers given by name: the text application's message takes one text.
    EXPECT_TRUE(std::any_of(uses.begin(), uses.end(), [](const Use& u) {
        return u.number == 1162 && u.formatted && u.args == 1;
    }));
    std::map<int, std::string> texts = ReadTexts(root / "addin" / "data" / "messages");
    for (const Use& use : uses) {
        auto text = texts.find(use.number);
        if (text == texts.end()) {
            ADD_FAILURE() << use.where << ": message " << use.number << " has no text";
            continue;
        }
        if (use.formatted) {
            EXPECT_EQ(CountConversions(text->second.c_str()), use.args)
                << use.where << ": message " << use.number << " \"" << text->second << "\"";
        }
    }
}

}  // namespace
