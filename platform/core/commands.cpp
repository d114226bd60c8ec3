// The command line of the host: the loop that reads "Command:" lines (typed commands, LISP
// expressions), and the interpreter of hst_command / hst_cmd with its built-ins (".EXPERT",
// ".FILEDIA", ".exit"); every other host command goes to the handler that a piece of the
// stand-in registered for it. Every hst_command call is written to the command log.
#include <cctype>
#include <cstdlib>
#include <map>
#include <utility>

#include "core_host.h"

namespace hxcore {
namespace {

// Depth counts the live CommandScope objects, so it rises above 1 when one command or evaluation
// runs inside another. Both fields return to their defaults together on a reset.
struct CommandState {
    int depth = 0;  // commands (and LISP evaluations) running
    bool exitRequested = false;
};

CommandState& State() {
    static CommandState state;
    return state;
}

// Built on first use, so a registration made from another unit's static initialiser finds the map
// ready. The reset above replaces only the command state, so registered handlers outlive it.
std::map<std::string, HostCommandHandler>& Handlers() {
    static std::map<std::string, HostCommandHandler> handlers;
    return handlers;
}

struct Registrar {
    Registrar() {
        OnReset([] { State() = CommandState(); });
    }
} registrar;

// Command name without leading "." and "_", upper case.
std::string Normal(const std::string& name) {
    // "_.expert" gives "EXPERT"; a name made only of dots and underscores gives an empty string.
    size_t at = name.find_first_not_of("._");
    return Upper(at == std::string::npos ? "" : name.substr(at));
}

// Nesting depth of parentheses outside strings (positive: the expression goes on).
int OpenParens(const std::string& text) {
    // For (princ "(") the count goes 1, stays 1 through the string, then returns to 0. It can go
    // negative on surplus closing parentheses, which callers treat as complete.
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            // Skips the escaped character, so \" does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == ';') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        }
    }
    return depth;
}

// A short setting of a built-in: the token as SHORT, LONG or a text of digits.
bool ShortArgument(const hst_resbuf* token, hst_resbuf& value) {
    if (!token) return false;
    value.restype = RTSHORT;
    if (token->restype == RTSHORT) value.resval.rint = token->resval.rint;
    else if (token->restype == RTLONG) value.resval.rint = static_cast<int16_t>(token->resval.rlong);
    else if (token->restype == RTSTR && token->resval.rstring) {
        char* end = nullptr;
        long n = std::strtol(token->resval.rstring, &end, 10);
        // The whole text must be a number: "5" passes, while "" and "5x" are refused.
        if (end == token->resval.rstring || *end) return false;
        value.resval.rint = static_cast<int16_t>(n);
    } else {
        return false;
    }
    return true;
}

// RTERROR alone is ambiguous: known tells a built-in given a bad argument (true) from a name that
// is no built-in (false), and only the latter goes on to the registered handlers.
int Builtin(const std::string& name, const hst_resbuf* args, bool* known) {
    *known = true;
    hst_resbuf value{};
    if (name == "EXPERT" || name == "FILEDIA")
        return ShortArgument(args, value) ? SetVariableNode(name, value, false) : RTERROR;
    if (name == "EXIT") {
        RequestExit();
        return RTNORM;
    }
    *known = false;
    return RTERROR;
}

void TypedCommand(const std::string& typed) {
    std::string name = Normal(typed);
    Transcript("\nCommand: " + typed);
    EndAnswerLine();
    CommandScope running;
    // A leading dot reaches the exit even when the plain word has been deleted as a command. The
    // tests run in order of precedence, and RunModuleCommand in the next condition does its work
    // there, hence its empty branch.
    if ((typed[0] == '.' && name == "EXIT") || BuiltinActive(name)) {
        RequestExit();
    } else if (RunModuleCommand(name)) {
    } else if (HasTypedCommand(name)) {
        int status = CallFunction("C:" + name, nullptr, nullptr, nullptr);
        if (status != RTNORM) {
            Transcript("\n; " + name + " returned " + std::to_string(status));
            Record("status", name + " " + std::to_string(status));
        }
    } else {
        Transcript("\nUnknown command \"" + typed + "\".");
        Record("warning", "unknown command " + typed);
        ScriptError("unknown command " + typed);
    }
}

}  // namespace

CommandScope::CommandScope() { ++State().depth; }

CommandScope::~CommandScope() {
    // Only the end of the outermost scope resets the break; a nested one must leave the poll count
    // to the command still running around it.
    if (--State().depth == 0) ArmBreak(0);
}

bool CommandRunning() { return State().depth > 0; }
bool ExitRequested() { return State().exitRequested; }

void RequestExit() {
    State().exitRequested = true;
    Record("exit", "host exit requested");
}

HostCommandHandler RegisterHostCommand(const std::string& name, HostCommandHandler handler) {
    // Returns the handler replaced, empty if there was none, so a caller can chain to it or put it
    // back. The key is normalised exactly as in the lookup.
    return std::exchange(Handlers()[Normal(name)], std::move(handler));
}

void RunCommandLine(const std::string& line) {
    std::string text = Trim(line);
    if (text.empty()) return;
    if (text[0] == '(') {
        Transcript("\nCommand: " + text);
        EndAnswerLine();
        // Held until the result is printed, so the evaluation counts as a running command.
        CommandScope running;
        Transcript("\n" + EvalText(text));
        EndAnswerLine();
    } else {
        TypedCommand(text);
    }
}

void RunCommandLoop() {
    std::string line;
    // The exit flag is tested first, so no further input is consumed once an exit is requested.
    while (!ExitRequested() && ReadLine(line)) {
        // Taken before continuation lines are read, so the error points at the line where the
        // expression began.
        int start = ScriptLine();
        std::string more;
        while (OpenParens(line) > 0 && ReadLine(more)) line += "\n" + more;
        // Still positive only when the input ended inside the expression; the text is run all the
        // same.
        bool unbalanced = OpenParens(line) > 0;
        if (unbalanced) ScriptError("unbalanced expression: a \")\" is missing", start);
        QuietScriptErrors(unbalanced);
        RunCommandLine(line);
        QuietScriptErrors(false);
    }
}

int RunHostCommand(const hst_resbuf* tokens) {
    std::string text = tokens ? PrintChain(tokens, false) : "";
    // Logged before any check, so refused calls appear in the log too.
    Record("command", text);
    if (!tokens) return RTNORM;  // the end marker alone: nothing pending to end
    if (tokens->restype != RTSTR || !tokens->resval.rstring) {
        Record("warning", "host command without a name: " + text);
        return RTERROR;
    }
    if (ShortVariable("CMDECHO")) {
        Transcript("\nCommand: " + text);
        EndAnswerLine();
    }
    std::string name = Normal(tokens->resval.rstring);
    bool known = false;
    // Built-ins come first, so a handler registered under the same name is not reached.
    int status = Builtin(name, tokens->rbnext, &known);
    if (known) return status;
    auto it = Handlers().find(name);
    if (it == Handlers().end()) {
        Record("warning", "unknown host command " + std::string(tokens->resval.rstring));
        return RTERROR;
    }
    // The handler gets the tokens after the name, null when there are none.
    return it->second(tokens->rbnext);
}

}  // namespace hxcore
