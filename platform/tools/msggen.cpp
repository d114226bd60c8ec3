// Builds the message file from the readable message sources.
//
//   msggen OUT.olb SOURCE.txt...
//
// A source line is "NUMBER TEXT" (one blank between); lines starting with "#" and blank lines
// are skipped. The text is written as it stands (escapes such as \n stay two characters, the
// loader replaces them). Every number from 0 up to the largest lands on its own line, so
// numbers without a text get a placeholder line. The output has CR LF line ends, one comment
// line at the top, and no other comments.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: msggen OUT.olb SOURCE.txt...\n";
        return 2;
    }
    std::map<long, std::string> texts;
    for (int a = 2; a < argc; ++a) {
        std::ifstream in(argv[a], std::ios::binary);
        if (!in) {
            std::cerr << argv[a] << ": cannot open\n";
            return 1;
        }
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty() || line[0] == '#') continue;
            char* end = nullptr;
            long num = std::strtol(line.c_str(), &end, 10);
            if (end == line.c_str() || *end != ' ' || num < 0 || num > 99999) {
                std::cerr << argv[a] << ":" << n << ": expected \"NUMBER TEXT\"\n";
                return 1;
            }
            std::string text(end + 1);
            if (text.find('#') != std::string::npos || text.find_first_not_of(' ') == std::string::npos) {
                std::cerr << argv[a] << ":" << n << ": a text may not hold '#' or be blank\n";
                return 1;
            }
            if (!texts.emplace(num, text).second) {
                std::cerr << argv[a] << ":" << n << ": message " << num << " is defined twice\n";
                return 1;
            }
        }
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << "# Ormesa message file: one message a line, numbered from 0 in file order.\r\n";
    long last = texts.empty() ? 0 : texts.rbegin()->first;
    for (long i = 0; i <= last; ++i) {
        auto it = texts.find(i);
        out << (it == texts.end() ? std::string("(message ") + std::to_string(i) + ")" : it->second)
            << "\r\n";
    }
    return out ? 0 : 1;
}
