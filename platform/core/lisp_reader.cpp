// Reader and printer of the host's LISP: integers, reals, strings with \n \t \" \\ escapes,
// symbols (upper-cased), quote, lists, dotted pairs, nil and T.
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "core_host.h"
#include "lisp_value.h"

namespace hxcore {
namespace {

// A comment runs up to its newline, which the next turn skips as a blank, so any mix of blanks and
// comments is passed in one call.
void SkipBlanks(const std::string& text, size_t& pos) {
    while (pos < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
        else if (text[pos] == ';') while (pos < text.size() && text[pos] != '\n') ++pos;
        else break;
    }
}

// Expects pos on the opening quote and leaves it just after the closing one.
LVal ReadString(const std::string& text, size_t& pos) {
    std::string s;
    for (++pos; pos < text.size(); ++pos) {
        char c = text[pos];
        if (c == '"') {
            ++pos;
            return LVal::Str(s);
        }
        // A backslash takes the next character with it, so \" does not end the string. Characters
        // other than n and t stand for themselves. A backslash that ends the text is kept as is,
        // and the string is then reported as unterminated.
        if (c == '\\' && pos + 1 < text.size()) {
            char e = text[++pos];
            s += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        } else {
            s += c;
        }
    }
    throw LispError("unterminated string");
}

// Tries integer, real, then symbol, and a number counts only if it uses up the whole token: 12 is
// an integer, 1.5 stops the first parse at the point and becomes a real, and 12A ends as a symbol.
LVal Atom(const std::string& token) {
    const char* s = token.c_str();
    char* end = nullptr;
    long long n = std::strtoll(s, &end, 10);
    if (end != s && !*end) return LVal::Int(n);
    double r = std::strtod(s, &end);
    if (end != s && !*end) return LVal::Real(r);
    std::string up = Upper(token);
    if (up == "NIL") return LVal();
    if (up == "T") {
        LVal t;
        t.t = LVal::T::True;
        return t;
    }
    return LVal::Sym(up);
}

// Inverse of ReadString: the escapes written here are the ones it turns back.
std::string Escaped(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\', out += c;
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else out += c;
    }
    return out + "\"";
}

std::string RealText(double r) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", r);
    std::string s = buf;
    // Marks a whole number as real, so that 2.0, formatted as 2, prints as 2.0 and reads back as a
    // real. Text with an exponent such as 1e+20 is left alone, as are inf and nan, which the n in
    // the set catches.
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s;
}

}  // namespace

// pos is a copy, so testing for the end does not move the caller's position.
bool AtEnd(const std::string& text, size_t pos) {
    SkipBlanks(text, pos);
    return pos >= text.size();
}

// Recursive descent: each branch leaves pos just behind what it consumed, which callers rely on to
// read the next expression.
LVal ReadExpression(const std::string& text, size_t& pos) {
    SkipBlanks(text, pos);
    if (pos >= text.size()) throw LispError("unexpected end of expression");
    char c = text[pos];
    if (c == ')') throw LispError("unexpected )");
    if (c == '"') return ReadString(text, pos);
    if (c == '\'') {
        ++pos;
        // 'a becomes (QUOTE A), which the evaluator handles like the written form.
        return LVal::List({LVal::Sym("QUOTE"), ReadExpression(text, pos)});
    }
    if (c == '(') {
        ++pos;
        // An empty List starts with type Nil, so the type is settled only at the closing
        // parenthesis; () thus stays nil.
        LVal list = LVal::List({});
        for (;;) {
            SkipBlanks(text, pos);
            if (pos >= text.size()) throw LispError("missing )");
            if (text[pos] == ')') {
                ++pos;
                list.t = list.items.empty() ? LVal::T::Nil : LVal::T::List;
                return list;
            }
            // A dot separates a pair only before a blank or an opening parenthesis, so .5 in a
            // list is still read as a number.
            bool dot = text[pos] == '.' && pos + 1 < text.size() &&
                       (std::isspace(static_cast<unsigned char>(text[pos + 1])) || text[pos + 1] == '(');
            if (dot && !list.items.empty() && list.tail.empty()) {
                ++pos;
                // (1 . 2) gives items {1} and tail {2}. Only the closing parenthesis may follow,
                // and the next turn of the loop consumes it.
                list.tail.push_back(ReadExpression(text, pos));
                SkipBlanks(text, pos);
                if (pos >= text.size() || text[pos] != ')') throw LispError("bad dotted pair");
                continue;
            }
            list.items.push_back(ReadExpression(text, pos));
        }
    }
    // The branches above have dealt with every character that stops the loop, so the token has at
    // least one character and pos moves forward.
    size_t start = pos;
    while (pos < text.size() && !std::isspace(static_cast<unsigned char>(text[pos])) && text[pos] != '(' &&
           text[pos] != ')' && text[pos] != '"' && text[pos] != ';' && text[pos] != '\'')
        ++pos;
    return Atom(text.substr(start, pos - start));
}

// Quotes strings and prints nested values by recursion. Entity names and selection sets show only
// the second of their two numbers, in hexadecimal and decimal respectively.
std::string Print(const LVal& v) {
    char buf[64];
    switch (v.t) {
    case LVal::T::Nil: return "nil";
    case LVal::T::True: return "T";
    case LVal::T::Int: return std::to_string(v.i);
    case LVal::T::Real: return RealText(v.r);
    case LVal::T::Str: return Escaped(v.s);
    case LVal::T::Sym: return v.s;
    case LVal::T::Ename:
        std::snprintf(buf, sizeof buf, "<Entity name: %llX>", static_cast<unsigned long long>(v.name[1]));
        return buf;
    case LVal::T::Picks:
        std::snprintf(buf, sizeof buf, "<Selection set: %lld>", static_cast<long long>(v.name[1]));
        return buf;
    case LVal::T::List: {
        std::string s = "(";
        for (size_t k = 0; k < v.items.size(); ++k) s += (k ? " " : "") + Print(v.items[k]);
        if (!v.tail.empty()) s += " . " + Print(v.tail[0]);
        return s + ")";
    }
    }
    return "nil";
}

}  // namespace hxcore
