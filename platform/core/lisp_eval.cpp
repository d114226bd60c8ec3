// Evaluator of the host's LISP: the built-ins setq quote list car cdr nth progn princ print
// getvar setvar command (the drawing built-ins live in lisp_entities.cpp); any other head symbol
// is a function registered by an application, called with its arguments as a node chain. The
// symbol table is the one hst_getsym / hst_putsym use.
#include <map>

#include "core_host.h"
#include "lisp_value.h"

namespace hxcore {

// Drawing built-ins (lisp_entities.cpp): true when name is one of them.
bool EntityBuiltin(const std::string& name, const std::vector<LVal>& args, LVal& result);

namespace {

// A reset replaces the whole struct, so anything added here starts afresh with it.
struct LispState {
    std::map<std::string, LVal> symbols;
    hst_resbuf* symbolNode = nullptr;  // handed out by GetSymbol until the next call
    std::vector<std::string> results;
};

// Built on first use, so it is ready even while static constructors of other files are still
// running.
LispState& State() {
    static LispState state;
    return state;
}

struct Registrar {
    Registrar() {
        OnReset([] {
            // The node is a plain pointer that the assignment below would merely overwrite, so it
            // is released first.
            hst_relrb(State().symbolNode);
            State() = LispState();
        });
    }
} registrar;

LVal Eval(const LVal& x);

// Returns a reference into args, valid as long as the caller's vector. fn is only the name shown
// in the error text.
const LVal& Arg(const std::vector<LVal>& args, size_t k, const char* fn) {
    if (k >= args.size()) throw LispError(std::string("too few arguments to ") + fn);
    return args[k];
}

const std::string& TextArg(const std::vector<LVal>& args, size_t k, const char* fn) {
    const LVal& v = Arg(args, k, fn);
    if (v.t != LVal::T::Str) throw LispError(std::string("bad argument type to ") + fn);
    return v.s;
}

// The value of a single node (variables, symbols).
LVal NodeValue(const hst_resbuf* node) {
    std::vector<LVal> v = FromChain(node);
    return v.empty() ? LVal() : v[0];
}

// A List value holds at least one element, because an empty list is stored as Nil; items[0]
// therefore needs no size check. Anything but a list gives nil.
LVal Car(const LVal& v) { return v.t == LVal::T::List ? v.items[0] : LVal(); }

LVal Cdr(const LVal& v) {
    if (v.t != LVal::T::List) return LVal();
    // With one element left, the cdr of a dotted pair is the tail itself: (1 . 2) gives 2, not a
    // list.
    if (v.items.size() == 1 && !v.tail.empty()) return v.tail[0];
    LVal rest = LVal::List(std::vector<LVal>(v.items.begin() + 1, v.items.end()));
    // A longer dotted list keeps its tail: (1 2 . 3) gives (2 . 3). For a plain one-element list
    // rest is already nil and there is no tail to pass on.
    if (!v.tail.empty()) rest.tail = v.tail;
    return rest;
}

// An unknown variable reads as nil instead of raising an error.
LVal GetVar(const std::string& name) {
    hst_resbuf node{};
    if (GetVariable(name, node) != RTNORM) return LVal();
    LVal v = NodeValue(&node);
    // The value already holds its own copy of the text, so the host string in the local node is
    // released here.
    if (node.restype == RTSTR) hst_strfree(node.resval.rstring);
    return v;
}

LVal SetVar(const std::string& name, const LVal& value) {
    hst_resbuf* node = ToChain({value});
    // The node is lent to SetVariableNode and released afterwards whatever the status, before the
    // error is thrown.
    int status = node ? SetVariableNode(name, *node, false) : RTERROR;
    hst_relrb(node);
    if (status != RTNORM) throw LispError("setvar rejected: " + name);
    return value;
}

// A status other than RTNORM is only recorded; evaluation goes on with whatever result came back.
LVal CallRegistered(const std::string& name, const std::vector<LVal>& args) {
    hst_resbuf* chain = ToChain(args);
    hst_resbuf* result = nullptr;
    bool isList = false;
    int status = CallFunction(name, chain, &result, &isList);
    // CallFunction works on its own copy of the arguments, so this chain still belongs to this
    // function.
    hst_relrb(chain);
    std::vector<LVal> values = FromChain(result);
    hst_relrb(result);
    if (status != RTNORM) Record("status", name + " " + std::to_string(status));
    // The flag keeps a one-element list a list: without it, (5) would be indistinguishable from 5.
    if (isList) return LVal::List(values);
    return values.empty() ? LVal() : values[0];
}

// Forms whose arguments are not evaluated first.
bool SpecialForm(const std::string& head, const LVal& form, LVal& result) {
    const std::vector<LVal>& items = form.items;
    if (head == "QUOTE") {
        // items still includes the head, so index 1 is the first argument.
        result = Arg(items, 1, "quote");
        return true;
    }
    if (head == "SETQ") {
        // Takes name and value pairs in order, each stored before the next is evaluated, so (setq
        // a 1 b a) sets both to 1. With a value missing at the end, the error comes after the
        // earlier pairs have been stored.
        for (size_t k = 1; k < items.size(); k += 2) {
            if (items[k].t != LVal::T::Sym) throw LispError("bad argument to setq");
            result = Eval(Arg(items, k + 1, "setq"));
            State().symbols[items[k].s] = result;
        }
        return true;
    }
    return false;
}

// Receives arguments already evaluated from left to right. The order of the tests sets precedence:
// built-ins here, then drawing built-ins, then registered functions, so an application cannot
// replace a built-in name.
LVal Apply(const std::string& head, const std::vector<LVal>& args) {
    if (head == "LIST") return LVal::List(args);
    // The expressions have already run as arguments, so only the last value has to be picked.
    if (head == "PROGN") return args.empty() ? LVal() : args.back();
    if (head == "CAR") return Car(Arg(args, 0, "car"));
    if (head == "CDR") return Cdr(Arg(args, 0, "cdr"));
    if (head == "NTH") {
        const LVal& n = Arg(args, 0, "nth");
        const LVal& list = Arg(args, 1, "nth");
        if (n.t != LVal::T::Int) throw LispError("bad argument type to nth");
        // Counts from 0 and gives nil outside the list: (nth 1 '(a b c)) is B, while index 3 or -1
        // is nil. The sign is tested before the cast, which would turn -1 into a huge index.
        return list.t == LVal::T::List && n.i >= 0 && static_cast<size_t>(n.i) < list.items.size() ? list.items[n.i] : LVal();
    }
    if (head == "PRINC" || head == "PRINT") {
        LVal v = args.empty() ? LVal() : args[0];
        // princ writes a string bare, while print, like any value that is not a string, uses the
        // form with quotes and escapes.
        std::string text = head == "PRINC" && v.t == LVal::T::Str ? v.s : Print(v);
        Transcript(head == "PRINT" ? "\n" + text + " " : text);
        return v;
    }
    if (head == "GETVAR") return GetVar(TextArg(args, 0, "getvar"));
    if (head == "SETVAR") return SetVar(TextArg(args, 0, "setvar"), Arg(args, 1, "setvar"));
    if (head == "COMMAND") {
        hst_resbuf* tokens = ToChain(args);
        int status = hst_cmd(tokens);
        hst_relrb(tokens);
        if (status != RTNORM) Record("status", "command " + std::to_string(status));
        // The value is nil even when the command failed; the failure shows only in the records.
        return LVal();
    }
    LVal result;
    if (EntityBuiltin(head, args, result)) return result;
    if (HasFunction(head)) return CallRegistered(head, args);
    throw LispError("no function definition: " + head);
}

// A symbol without a value evaluates to nil, and atoms evaluate to themselves. The head of a list
// is not evaluated: it must be a symbol and is used as the function name.
LVal Eval(const LVal& x) {
    switch (x.t) {
    case LVal::T::Sym: {
        auto it = State().symbols.find(x.s);
        return it == State().symbols.end() ? LVal() : it->second;
    }
    case LVal::T::List: {
        if (x.items[0].t != LVal::T::Sym) throw LispError("bad function: " + Print(x.items[0]));
        const std::string& head = x.items[0].s;
        LVal result;
        // Must come before the argument loop, or quote and setq would have their operands
        // evaluated.
        if (SpecialForm(head, x, result)) return result;
        std::vector<LVal> args;
        for (size_t k = 1; k < x.items.size(); ++k) args.push_back(Eval(x.items[k]));
        return Apply(head, args);
    }
    default: return x;
    }
}

}  // namespace

// Evaluates every expression in the text and returns the printed value of the last one, or "nil"
// for blank text. An error drops the remaining expressions, but symbols set before it keep their
// values.
std::string EvalText(const std::string& text) {
    std::string printed;
    try {
        size_t pos = 0;
        LVal result;
        while (!AtEnd(text, pos)) result = Eval(ReadExpression(text, pos));
        printed = Print(result);
    } catch (const LispError& e) {
        Transcript(std::string("\n; error: ") + e.what());
        Record("lisp error", e.what());
        ScriptError(std::string("LISP error: ") + e.what());
        printed = "nil";
    }
    Record("lisp", printed);
    // Failed texts are stored as "nil" too, so results stay in step with the calls.
    State().results.push_back(printed);
    return printed;
}

std::vector<std::string> LispResults() { return State().results; }

int PutSymbol(const std::string& name, const hst_resbuf* value) {
    if (name.empty()) return RTERROR;
    std::vector<LVal> values = FromChain(value);  // copies: the caller keeps its chain
    // One value is stored as itself, several become a list, and none becomes nil. Names are
    // upper-cased because the reader does the same with symbols.
    State().symbols[Upper(name)] = values.size() == 1 ? values[0] : LVal::List(values);
    return RTNORM;
}

// The returned node stays owned by the state and is released by the next call or a reset, so the
// caller must not release it. An unset symbol and one holding nil both give a null pointer.
hst_resbuf* GetSymbol(const std::string& name) {
    hst_relrb(State().symbolNode);
    // Cleared at once, so that the early return below leaves no pointer to the released node.
    State().symbolNode = nullptr;
    auto it = State().symbols.find(Upper(name));
    if (it == State().symbols.end() || it->second.t == LVal::T::Nil) return nullptr;
    try {
        State().symbolNode = ToChain({it->second});
    } catch (const LispError&) {
        State().symbolNode = nullptr;  // out of memory
    }
    return State().symbolNode;
}

}  // namespace hxcore
