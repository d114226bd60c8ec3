// The host program's exit status and its reasons: every line of a script that goes wrong is
// reported on standard error as it happens, with its line number, and makes the run fail; a
// clean script exits 0; "@errors off" lets a script that checks error paths go on to status 0.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

struct HostRun {
    int status = -1;
    std::string errors;  // standard error
};

// Runs hxhost on a script `name`.scr holding `text` (no such file when `write` is false), in a
// folder of its own; standard error and the exit status.
HostRun RunScript(const std::string& name, const std::string& text, bool write = true) {
    const std::string dir = std::string(HX_BINARY_DIR) + "/hxhost_status_" + std::to_string(::getpid());
    std::system(("mkdir -p '" + dir + "'").c_str());
    const std::string script = dir + "/" + name + ".scr";
    if (write) std::ofstream(script) << text;
    else std::remove(script.c_str());
    const std::string bin = HX_BINARY_DIR "/out";
    const std::string cmd = "cd '" + dir + "' && '" + bin + "/hxhost' --libdir '" + bin + "' -s '" + script +
                            "' 2>&1 >/dev/null";
    HostRun run;
    if (std::FILE* p = ::popen(cmd.c_str(), "r")) {
        char line[1024];
        while (std::fgets(line, sizeof line, p)) run.errors += line;
        int status = ::pclose(p);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return run;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

struct Case {
    const char* name;
    const char* script;
    int status;
    const char* reason;  // the one line on standard error
};

const Case kCases[] = {
    {"clean", "(setq a 1)\n(setq b (list a 2))\n", 0, nullptr},
    {"missing_app", "@load nosuchapp\n", 1, "line 1: cannot load application nosuchapp"},
    {"unknown_function", "(setq a 1)\n(nosuchfn a)\n", 1, "line 2: LISP error: no function definition: NOSUCHFN"},
    {"lisp_error", "(setq a 1)\n(1 2)\n", 1, "line 2: LISP error: bad function: 1"},
    {"unknown_command", "(setq a 1)\nFROBNICATE\n", 1, "line 2: unknown command FROBNICATE"},
    {"unbalanced", "(setq a 1\n(setq b 2)\n(setq c 3)\n", 1, "line 1: unbalanced expression"},
    {"prompt_at_end", "@load ormesa\n@set FILEDIA 0\nOML\n", 1, "line 3: end of input inside a prompt: Points file:"},
    {"dialog_at_end", "@load ormesa\nDCMAP\n", 1, "line 2: end of input inside the dialog remapclr"},
    {"dialog_line", "@load ormesa\nDCMAP\nfrobnicate now\ncancel\n", 1,
     "line 3: dialog remapclr could not use \"frobnicate now\" (unknown event)"},
    {"errors_off", "@errors off\n(nosuchfn)\n@errors on\n(setq a 1)\n", 0, "line 2: LISP error"},
};

TEST(HxhostStatus, EachFaultGivesItsReasonAndTheStatus) {
    for (const Case& c : kCases) {
        HostRun run = RunScript(c.name, c.script);
        EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.errors;
        if (!c.reason) {
            EXPECT_EQ(run.errors.find("hxhost:"), std::string::npos) << c.name << "\n" << run.errors;
            continue;
        }
        EXPECT_NE(run.errors.find(std::string("hxhost: ") + c.reason), std::string::npos) << c.name << "\n" << run.errors;
        EXPECT_EQ(Count(run.errors, "hxhost: line "), 1u) << c.name << ": one line, one reason\n" << run.errors;
    }
}

TEST(HxhostStatus, MissingScriptIsRefused) {
    HostRun run = RunScript("absent", "", false);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find("cannot open"), std::string::npos) << run.errors;
}

}  // namespace
