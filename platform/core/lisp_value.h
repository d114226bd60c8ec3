// Values of the host's small LISP: atoms, lists (with an optional dotted tail), entity names and
// selection sets; their reader, printer, and the conversions to and from host node chains.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/hst.h"

namespace hxcore {

struct LispError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct LVal {
    enum class T { Nil, True, Int, Real, Str, Sym, List, Ename, Picks } t = T::Nil;
    int64_t i = 0;
    double r = 0;
    std::string s;              // string text, symbol name (upper case)
    std::vector<LVal> items;    // list elements
    std::vector<LVal> tail;     // the cdr of a dotted pair (one element) or empty
    int64_t name[2] = {0, 0};   // entity name or selection set

    static LVal Int(int64_t v) { LVal x; x.t = T::Int; x.i = v; return x; }
    static LVal Real(double v) { LVal x; x.t = T::Real; x.r = v; return x; }
    static LVal Str(std::string v) { LVal x; x.t = T::Str; x.s = std::move(v); return x; }
    static LVal Sym(std::string v) { LVal x; x.t = T::Sym; x.s = std::move(v); return x; }
    static LVal List(std::vector<LVal> v) { LVal x; x.t = v.empty() ? T::Nil : T::List; x.items = std::move(v); return x; }
    static LVal Name(T kind, const int64_t* n) { LVal x; x.t = kind; x.name[0] = n[0]; x.name[1] = n[1]; return x; }
    bool IsNumber() const { return t == T::Int || t == T::Real; }
    double Number() const { return t == T::Int ? static_cast<double>(i) : r; }
};

// Reads one expression from text at pos (advanced past it); throws LispError on bad syntax.
LVal ReadExpression(const std::string& text, size_t& pos);
// True when only blanks and comments remain after pos.
bool AtEnd(const std::string& text, size_t pos);
// LISP form of a value.
std::string Print(const LVal& v);
// Node chain of one value (argument conventions: 16-bit integers SHORT, else LONG; a list of two
// or three numbers a point; other lists between LIST BEGIN and LIST END). Caller frees.
hst_resbuf* ToChain(const std::vector<LVal>& values);
// Values of a chain: LIST BEGIN ... END groups, points, and entity-list groups (code . value).
std::vector<LVal> FromChain(const hst_resbuf* chain);
// A list of (code . value) pairs as an entity-list chain (group codes as node types).
hst_resbuf* ToGroupChain(const LVal& list);

}  // namespace hxcore
