// Conversions between LISP values and host node chains: arguments of registered functions,
// their results, symbol values, variables and entity lists.
#include <climits>
#include <cstring>

#include "core_host.h"
#include "db_groups.h"
#include "lisp_value.h"

namespace hxcore {
namespace {

// Appends nodes to a chain; on no memory the whole chain is released and null returned.
class Chain {
public:
    // Also runs when a LispError leaves a conversion, which frees a half-built chain. After Take,
    // head_ is null and the chain given out is no longer held here.
    ~Chain() { hst_relrb(head_); }
    hst_resbuf* Add(int type) {
        hst_resbuf* n = hst_newrb(type);
        if (!n) throw LispError("out of memory");
        *tail_ = n;
        tail_ = &n->rbnext;
        return n;
    }
    void Text(int type, const std::string& text) {
        // The node joins the chain before its string is allocated, so a failure there still leaves
        // the node to be released by the destructor.
        hst_resbuf* n = Add(type);
        n->resval.rstring = HostString(text);
        if (!n->resval.rstring) throw LispError("out of memory");
    }
    // Ownership passes to the caller, who must release the chain; with nothing added the result is
    // null.
    hst_resbuf* Take() {
        hst_resbuf* h = head_;
        head_ = nullptr;
        tail_ = &head_;
        return h;
    }

private:
    hst_resbuf* head_ = nullptr;
    // Address of the link that the next node goes into: head_ at first, then rbnext of the last
    // node. Appending thus needs no walk and no special case for an empty chain.
    hst_resbuf** tail_ = &head_;
};

// A plain list of two or three numbers counts as a point, so (1 2) travels as one point node and
// not as a bracketed list. A dotted tail, or a list of one or four numbers, rules this out.
bool IsPoint(const LVal& v) {
    if (v.t != LVal::T::List || !v.tail.empty() || v.items.size() < 2 || v.items.size() > 3) return false;
    for (const LVal& x : v.items)
        if (!x.IsNumber()) return false;
    return true;
}

// Calls itself for nested lists, adding to the same chain, so the nodes come out in reading order.
void Append(Chain& c, const LVal& v) {
    switch (v.t) {
    case LVal::T::Nil: c.Add(RTNIL); break;
    case LVal::T::True: c.Add(RTT); break;
    case LVal::T::Int:
        // The node type follows the size of the value: 32767 goes out as RTSHORT, 40000 as RTLONG.
        if (v.i >= SHRT_MIN && v.i <= SHRT_MAX) c.Add(RTSHORT)->resval.rint = static_cast<int16_t>(v.i);
        else c.Add(RTLONG)->resval.rlong = static_cast<int32_t>(v.i);
        break;
    case LVal::T::Real: c.Add(RTREAL)->resval.rreal = v.r; break;
    case LVal::T::Str:
    case LVal::T::Sym: c.Text(RTSTR, v.s); break;
    case LVal::T::Ename:
    case LVal::T::Picks:
        // Entity and selection set names share one layout, and only the node type tells them
        // apart.
        std::memcpy(c.Add(v.t == LVal::T::Ename ? RTENAME : RTPICKS)->resval.rlname, v.name, sizeof v.name);
        break;
    case LVal::T::List:
        if (IsPoint(v)) {
            hst_resbuf* n = c.Add(v.items.size() == 2 ? RTPOINT : RT3DPOINT);
            for (size_t k = 0; k < v.items.size(); ++k) n->resval.rpoint[k] = v.items[k].Number();
            break;
        }
        c.Add(RTLB);
        for (const LVal& x : v.items) Append(c, x);
        // The pair (1 . 2) becomes RTLB, 1, RTDOTE, 2, RTLE; Value reads the same sequence back.
        if (!v.tail.empty()) {
            c.Add(RTDOTE);
            Append(c, v.tail[0]);
        }
        c.Add(RTLE);
        break;
    }
}

LVal Point(const double* p, int n) {
    std::vector<LVal> xs;
    for (int k = 0; k < n; ++k) xs.push_back(LVal::Real(p[k]));
    return LVal::List(xs);
}

// The value of one group of an entity list: (code . value), or (code x y z) for points.
LVal Group(const hst_resbuf& n) {
    LVal value;
    switch (hxdb::KindOfCode(n.restype)) {
    case hxdb::VKind::Text: value = LVal::Str(n.resval.rstring ? n.resval.rstring : ""); break;
    case hxdb::VKind::Point: {
        LVal list = Point(n.resval.rpoint, 3);
        // The code goes in front of the coordinates as a normal item, so a point group is a flat
        // list of four items with no dot.
        list.items.insert(list.items.begin(), LVal::Int(n.restype));
        return list;
    }
    case hxdb::VKind::Real: value = LVal::Real(n.resval.rreal); break;
    case hxdb::VKind::Short: value = LVal::Int(n.resval.rint); break;
    case hxdb::VKind::Long: value = LVal::Int(n.resval.rlong); break;
    case hxdb::VKind::Name: value = LVal::Name(LVal::T::Ename, n.resval.rlname); break;
    default: break;
    }
    LVal pair = LVal::List({LVal::Int(n.restype)});
    // The tail holds what follows the dot. A code of no known kind keeps the default value here.
    pair.tail.push_back(value);
    return pair;
}

// Reads one value starting at node n (advanced past it; RTLE of a list included).
LVal Value(const hst_resbuf*& n) {
    const hst_resbuf& x = *n;
    // Advancing before the switch means that each call uses up at least one node, so the callers'
    // loops end. x still refers to the node being read.
    n = n->rbnext;
    switch (x.restype) {
    case RTLB: {
        LVal list = LVal::List({});
        // The end of the chain closes the list too, so a missing RTLE does not read past the last
        // node.
        while (n && n->restype != RTLE) {
            if (n->restype == RTDOTE) {
                n = n->rbnext;
                // The value after the dot becomes the tail; a dot directly before RTLE is ignored.
                if (n && n->restype != RTLE) list.tail.push_back(Value(n));
                continue;
            }
            list.items.push_back(Value(n));
        }
        if (n) n = n->rbnext;
        // RTLB followed at once by RTLE reads as nil, since LISP treats the empty list and nil as
        // the same.
        list.t = list.items.empty() ? LVal::T::Nil : LVal::T::List;
        return list;
    }
    case RTPOINT: return Point(x.resval.rpoint, 2);
    case RT3DPOINT: return Point(x.resval.rpoint, 3);
    case RTSHORT: return LVal::Int(x.resval.rint);
    case RTLONG: return LVal::Int(x.resval.rlong);
    case RTREAL:
    case RTANG: return LVal::Real(x.resval.rreal);
    case RTSTR: return LVal::Str(x.resval.rstring ? x.resval.rstring : "");
    case RTENAME: return LVal::Name(LVal::T::Ename, x.resval.rlname);
    case RTPICKS: return LVal::Name(LVal::T::Picks, x.resval.rlname);
    case RTT: { LVal t; t.t = LVal::T::True; return t; }
    // A closing or dot node met outside a list is not dropped: it yields one nil value.
    case RTNIL:
    case RTNONE:
    case RTVOID:
    case RTLE:
    case RTDOTE: return LVal();
    default: return Group(x);  // an entity-list group
    }
}

}  // namespace

hst_resbuf* ToChain(const std::vector<LVal>& values) {
    Chain c;
    for (const LVal& v : values) Append(c, v);
    return c.Take();
}

// The chain is only read and stays with the caller. Value moves the local pointer on, past a whole
// list at a time; a null chain gives no values.
std::vector<LVal> FromChain(const hst_resbuf* chain) {
    std::vector<LVal> values;
    while (chain) values.push_back(Value(chain));
    return values;
}

hst_resbuf* ToGroupChain(const LVal& list) {
    Chain c;
    for (const LVal& pair : list.items) {
        // Entries must be lists that start with an integer code. A throw here or below releases
        // the nodes added so far through the destructor of c.
        if (pair.t != LVal::T::List || pair.items.empty() || pair.items[0].t != LVal::T::Int)
            throw LispError("bad group list");
        int code = static_cast<int>(pair.items[0].i);
        // Both (8 . "0") and (8 "0") give the value "0"; an entry with the code alone gives nil.
        const LVal& v = pair.tail.empty() ? (pair.items.size() > 1 ? pair.items[1] : LVal()) : pair.tail[0];
        switch (hxdb::KindOfCode(code)) {
        case hxdb::VKind::Text: c.Text(code, v.s); break;
        case hxdb::VKind::Point: {
            hst_resbuf* n = c.Add(code);
            // Coordinates are taken from the items after the code, not from v, and items beyond
            // the third are ignored.
            for (size_t k = 1; k < pair.items.size() && k <= 3; ++k) n->resval.rpoint[k - 1] = pair.items[k].Number();
            break;
        }
        case hxdb::VKind::Real: c.Add(code)->resval.rreal = v.Number(); break;
        case hxdb::VKind::Short: c.Add(code)->resval.rint = static_cast<int16_t>(v.Number()); break;
        case hxdb::VKind::Long: c.Add(code)->resval.rlong = static_cast<int32_t>(v.Number()); break;
        case hxdb::VKind::Name: std::memcpy(c.Add(code)->resval.rlname, v.name, sizeof v.name); break;
        default: throw LispError("bad group code " + std::to_string(code));
        }
    }
    return c.Take();
}

std::string PrintChain(const hst_resbuf* chain, bool asList) {
    std::vector<LVal> values = FromChain(chain);
    // As a list, the values get one outer pair of brackets; otherwise they are joined by spaces,
    // and an empty chain prints as "nil".
    if (asList) return Print(LVal::List(values));
    std::string s;
    for (size_t k = 0; k < values.size(); ++k) s += (k ? " " : "") + Print(values[k]);
    return s.empty() ? "nil" : s;
}

}  // namespace hxcore
