// hxhost: the stand-in host program. Loads applications ("@load NAME" finds libNAME.so along
// the host's search path, which includes this program's folder and every --libdir), reads
// commands, LISP expressions and answers from a script (-s FILE) or standard input, and prints
// the transcript. At end of input every application's hst_app_exit is called. Each line of the
// script that went wrong (unknown function or command, LISP error, end of input inside a prompt
// or a dialog, a line a dialog could not use, an unbalanced expression, a failed directive) is
// reported on standard error as it happens, "hxhost: line N: reason". Exit status 1 when an
// "@expect" line failed or a line went wrong (lines after "@errors off" are reported but do not
// count, until "@errors on"), 0 otherwise; --log FILE writes every record.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "core_host.h"
#include "host/hxpath.h"

namespace {

struct Arguments {
    std::string script, log;
    std::vector<std::string> libdirs;
};

int Usage() {
    std::fprintf(stderr, "usage: hxhost [-s SCRIPT] [--libdir DIR]... [--log FILE]\n");
    return 2;
}

bool Parse(int argc, char** argv, Arguments& args) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool hasValue = i + 1 < argc;
        if ((a == "-s" || a == "--script") && hasValue) args.script = argv[++i];
        else if (a == "--libdir" && hasValue) args.libdirs.push_back(argv[++i]);
        else if (a == "--log" && hasValue) args.log = argv[++i];
        else return false;
    }
    return true;
}

// Reads lines from a file (standard input when it is stdin).
bool ReadFrom(std::FILE* in, std::string& line) {
    line.clear();
    int c;
    while ((c = std::fgetc(in)) != EOF && c != '\n') line += static_cast<char>(c);
    return c != EOF || !line.empty();
}

// One record per line: sequence, kind and text (line breaks written as \n).
bool WriteLog(const std::string& path) {
    std::FILE* out = hxpath::Open(path, "w");
    if (!out) return false;
    for (const hxcore::RecordEntry& r : hxcore::Records()) {
        std::string text;
        for (char c : r.text) text += c == '\n' ? std::string("\\n") : std::string(1, c);
        std::fprintf(out, "%llu %s %s\n", static_cast<unsigned long long>(r.seq), r.kind.c_str(), text.c_str());
    }
    return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments args;
    if (!Parse(argc, argv, args)) return Usage();
    std::FILE* in = stdin;
    if (!args.script.empty() && !(in = hxpath::Open(args.script, "r"))) {
        std::fprintf(stderr, "hxhost: cannot open %s\n", args.script.c_str());
        return 2;
    }
    hxcore::RunResets();
    for (const std::string& dir : args.libdirs) hxcore::AddLibraryFolder(hxpath::FullPath(dir));
    hxcore::SetTranscriptSink([](const std::string& text) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    });
    hxcore::SetInputSource([in](std::string& line) { return ReadFrom(in, line); });
    hxcore::SetErrorSink([](const std::string& text) {
        std::fflush(stdout);
        std::fprintf(stderr, "\nhxhost: %s\n", text.c_str());
    });
    hxcore::RunCommandLoop();
    hxcore::UnloadApplications();
    std::fputc('\n', stdout);
    if (in != stdin) std::fclose(in);
    if (!args.log.empty() && !WriteLog(args.log)) {
        std::fprintf(stderr, "hxhost: cannot write %s\n", args.log.c_str());
        return 2;
    }
    if (int errors = hxcore::ScriptErrors())
        std::fprintf(stderr, "hxhost: %d line%s of the script went wrong\n", errors, errors == 1 ? "" : "s");
    return hxcore::ExpectFailures() || hxcore::ScriptErrors() ? 1 : 0;
}
