// Group-code lists of the drawing database: the code -> value-type table, owning group arrays,
// and the conversion of groups to host nodes.
#include "db_groups.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace hxdb {

namespace {

struct CodeRange {
    int first, last;
    VKind kind;
};

// Value type by code; the first matching row holds.
constexpr CodeRange kCodeKinds[] = {
    {-5, -1, VKind::Name},        {0, 9, VKind::Text},          {10, 19, VKind::Point},
    {38, 59, VKind::Real},        {60, 79, VKind::Short},       {90, 99, VKind::Long},
    {100, 105, VKind::Text},      {140, 149, VKind::Real},      {170, 179, VKind::Short},
    {210, 210, VKind::Point},     {280, 289, VKind::Short},     {999, 1009, VKind::Text},
    {1010, 1019, VKind::Point},   {1040, 1042, VKind::Real},    {1070, 1070, VKind::Short},
    {1071, 1071, VKind::Long},    {RTNONE, RTNONE, VKind::None}, {RTREAL, RTREAL, VKind::Real},
    {RTPOINT, RTPOINT, VKind::Point}, {RTSHORT, RTSHORT, VKind::Short},
    {RTANG, RTANG, VKind::Real},  {RTSTR, RTSTR, VKind::Text},  {RTENAME, RTPICKS, VKind::Name},
    {RTORINT, RTORINT, VKind::Short}, {RT3DPOINT, RT3DPOINT, VKind::Point},
    {RTLONG, RTLONG, VKind::Long}, {RTVOID, RTVOID, VKind::None}, {RTLB, RTNIL, VKind::None},
    {RTDXF0, RTDXF0, VKind::Text}, {RTT, RTT, VKind::None},
};

void FreeValue(DbGroup& g) {
    if (KindOfCode(g.code) == VKind::Text) std::free(g.v.text);
}

// Copies the node's value into g (g.code already set).
bool CopyValue(DbGroup& g, const hst_resbuf& node) {
    switch (KindOfCode(g.code)) {
    case VKind::Text: g.v.text = DupText(node.resval.rstring ? node.resval.rstring : ""); return true;
    case VKind::Point: std::memcpy(g.v.point, node.resval.rpoint, sizeof g.v.point); return true;
    case VKind::Real: g.v.real = node.resval.rreal; return true;
    case VKind::Short: g.v.i16 = node.resval.rint; return true;
    case VKind::Long: g.v.i32 = node.resval.rlong; return true;
    case VKind::Name: std::memcpy(g.v.name, node.resval.rlname, sizeof g.v.name); return true;
    case VKind::None: return true;
    case VKind::Unknown: break;
    }
    return false;
}

}  // namespace

namespace {
// The code table unrolled into an index by code, from the lowest code of the table to the
// highest; the first matching row holds, as in the table.
constexpr int kLowestCode = -5;
constexpr int kHighestCode = RTT;
struct KindIndex {
    VKind kinds[kHighestCode - kLowestCode + 1] = {};
    constexpr KindIndex() {
        for (VKind& k : kinds) k = VKind::Unknown;
        for (auto r = std::rbegin(kCodeKinds); r != std::rend(kCodeKinds); ++r)
            for (int code = r->first; code <= r->last; ++code) kinds[code - kLowestCode] = r->kind;
    }
};
constexpr KindIndex kKindIndex;
}  // namespace

VKind KindOfCode(int code) {
    if (code < kLowestCode || code > kHighestCode) return VKind::Unknown;
    return kKindIndex.kinds[code - kLowestCode];
}

GroupList& GroupList::operator=(const GroupList& other) {
    if (this == &other) return *this;
    Clear();
    groups_ = other.groups_;
    for (DbGroup& g : groups_)
        if (KindOfCode(g.code) == VKind::Text) g.v.text = DupText(g.v.text);
    return *this;
}

GroupList& GroupList::operator=(GroupList&& other) noexcept {
    if (this != &other) {
        Clear();
        groups_ = std::move(other.groups_);
        other.groups_.clear();
    }
    return *this;
}

void GroupList::Clear() {
    for (DbGroup& g : groups_) FreeValue(g);
    groups_.clear();
}

bool GroupList::Add(int code, const hst_resbuf& node) {
    DbGroup g{};
    g.code = static_cast<int16_t>(code);
    if (!CopyValue(g, node)) return false;
    groups_.push_back(g);
    return true;
}

const DbGroup* GroupList::Find(int code, int occurrence) const {
    for (const DbGroup& g : groups_)
        if (g.code == code && occurrence-- == 0) return &g;
    return nullptr;
}

bool GroupList::Merge(const hst_resbuf& node, int occurrence) {
    for (DbGroup& g : groups_) {
        if (g.code != node.restype || occurrence-- != 0) continue;
        DbGroup fresh{};
        fresh.code = g.code;
        if (!CopyValue(fresh, node)) return false;
        FreeValue(g);
        g = fresh;
        return true;
    }
    return Add(node.restype, node);
}

char* DupText(const char* text) {
    size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (!copy) std::abort();
    std::memcpy(copy, text, n);
    return copy;
}

hst_resbuf* NodeChain::Add(hst_resbuf* node) {
    if (!node || failed_) {
        failed_ = true;
        hst_relrb(node);
        return nullptr;
    }
    (tail_ ? tail_->rbnext : head_) = node;
    tail_ = node;
    return node;
}

hst_resbuf* NodeChain::Take() {
    hst_resbuf* list = failed_ ? nullptr : head_;
    if (failed_) hst_relrb(head_);
    head_ = tail_ = nullptr;
    failed_ = false;
    return list;
}

hst_resbuf* TextNode(int code, const char* text) {
    hst_resbuf* node = hst_newrb(code);
    if (!node) return nullptr;
    size_t n = std::strlen(text);
    node->resval.rstring = hst_strmalloc(static_cast<int>(n + 1));
    if (!node->resval.rstring) {
        hst_relrb(node);
        return nullptr;
    }
    std::memcpy(node->resval.rstring, text, n + 1);
    return node;
}

hst_resbuf* GroupToNode(const DbGroup& g) {
    if (KindOfCode(g.code) == VKind::Text) return TextNode(g.code, g.v.text);
    hst_resbuf* node = hst_newrb(g.code);
    if (!node) return nullptr;
    switch (KindOfCode(g.code)) {
    case VKind::Point: std::memcpy(node->resval.rpoint, g.v.point, sizeof g.v.point); break;
    case VKind::Real: node->resval.rreal = g.v.real; break;
    case VKind::Short: node->resval.rint = g.v.i16; break;
    case VKind::Long: node->resval.rlong = g.v.i32; break;
    case VKind::Name: std::memcpy(node->resval.rlname, g.v.name, sizeof g.v.name); break;
    default: break;
    }
    return node;
}

namespace {
std::string ValueText(const DbGroup& g) {
    char buf[96];
    switch (KindOfCode(g.code)) {
    case VKind::Text: return g.v.text;
    case VKind::Point:
        std::snprintf(buf, sizeof buf, "%g,%g,%g", g.v.point[0], g.v.point[1], g.v.point[2]);
        return buf;
    case VKind::Real: std::snprintf(buf, sizeof buf, "%g", g.v.real); return buf;
    case VKind::Short: return std::to_string(g.v.i16);
    case VKind::Long: return std::to_string(g.v.i32);
    case VKind::Name:
        std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(g.v.name[1]));
        return buf;
    default: return "";
    }
}
}  // namespace

std::string DumpGroup(const DbGroup& g) {
    return " (" + std::to_string(g.code) + " " + ValueText(g) + ")";
}

bool SameName(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) !=
            std::toupper(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

namespace {
// Upper-cases the ASCII letters of name into out (kLongest + 1 bytes); the length, or -1 when
// the name is longer.
long UpperInto(const char* name, char* out, size_t longest) {
    size_t n = 0;
    for (; name[n]; ++n) {
        if (n == longest) return -1;
        const char c = name[n];
        out[n] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return static_cast<long>(n);
}
}  // namespace

NameIndex::NameIndex(const char* const* names, size_t count) {
    keys_.reserve(count);
    positions_.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        char key[kLongest + 1];
        const long n = UpperInto(names[i], key, kLongest);
        if (n < 0) std::abort();  // a table name longer than the index holds
        keys_.emplace_back(key, static_cast<size_t>(n));
        positions_.emplace(keys_.back(), static_cast<int>(i));
    }
}

int NameIndex::Find(const char* name) const {
    char key[kLongest + 1];
    const long n = UpperInto(name, key, kLongest);
    if (n < 0) return -1;
    auto it = positions_.find(std::string_view(key, static_cast<size_t>(n)));
    return it == positions_.end() ? -1 : it->second;
}

bool WildMatch(const char* pattern, const char* text) {
    // Iterative match with one backtrack point for the last "*".
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*text) {
        auto up = [](char c) { return std::toupper(static_cast<unsigned char>(c)); };
        if (*pattern == '*') {
            star = pattern++;
            resume = text;
        } else if (*pattern && (*pattern == '?' || up(*pattern) == up(*text))) {
            ++pattern;
            ++text;
        } else if (star) {
            pattern = star + 1;
            text = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == 0;
}

}  // namespace hxdb
