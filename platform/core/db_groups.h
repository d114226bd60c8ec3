// Group-code lists of the drawing database.
//
// An entity or a table record keeps the groups it does not hold in typed fields as one
// contiguous array of DbGroup (code and value). The value's type follows from the group code
// alone, by one table (KindOfCode) shared by the list builder, the entity and table functions,
// the dumps and the DXF view of the same records. Texts inside a group are malloc'ed and owned by
// the list.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/hst.h"

namespace hxdb {

// Value type of a group code or result type.
enum class VKind : uint8_t { None, Text, Point, Real, Short, Long, Name, Unknown };

// The value type carried by code (group code of an entity or table list, or a result type):
// 5020 and 0-9 texts, 10-19 and 210 points, 38-59 reals, 60-79 shorts, 90-99 longs, -1..-5 names,
// the extended-data ranges, and the result types 5000-5021 by their meaning.
VKind KindOfCode(int code);
// Groups 50-58 of entities and table records hold angles (radians in the drawing).
inline bool IsAngleCode(int code) { return code >= 50 && code <= 58; }

// Positions of names in a fixed table, found by hash with case ignored.
class NameIndex {
public:
    // names[i] is found as i; of names equal but for case, the first holds.
    NameIndex(const char* const* names, size_t count);
    // The position of name, or -1.
    int Find(const char* name) const;

private:
    static constexpr size_t kLongest = 31;  // longer names are not held
    std::vector<std::string> keys_;         // the names upper-cased; reserved whole, never moved
    std::unordered_map<std::string_view, int> positions_;
};

struct DbGroup {
    int16_t code;
    union {
        double real;
        double point[3];
        int16_t i16;
        int32_t i32;
        char* text;  // owned (malloc); never null for a text group
        int64_t name[2];
    } v;
};

// Owning array of groups; copies are deep.
class GroupList {
public:
    GroupList() = default;
    GroupList(const GroupList& other) { *this = other; }
    GroupList(GroupList&& other) noexcept : groups_(std::move(other.groups_)) {}
    GroupList& operator=(const GroupList& other);
    GroupList& operator=(GroupList&& other) noexcept;
    ~GroupList() { Clear(); }

    void Clear();
    void Reserve(size_t n) { groups_.reserve(n); }
    size_t Size() const { return groups_.size(); }
    const DbGroup& operator[](size_t i) const { return groups_[i]; }
    DbGroup& operator[](size_t i) { return groups_[i]; }
    const DbGroup* begin() const { return groups_.data(); }
    const DbGroup* end() const { return groups_.data() + groups_.size(); }

    // Appends a copy of the node's value under code (the node's restype is ignored); false
    // when the code has no known value type.
    bool Add(int code, const hst_resbuf& node);
    // The occurrence-th group (0 first) with this code, or null.
    const DbGroup* Find(int code, int occurrence = 0) const;
    // Replaces the occurrence-th group of node's code by node, appending when there is none.
    bool Merge(const hst_resbuf& node, int occurrence);

private:
    std::vector<DbGroup> groups_;
};

// Builds a host list node by node; one failed (null) node fails the whole list.
class NodeChain {
public:
    NodeChain() = default;
    NodeChain(const NodeChain&) = delete;
    NodeChain& operator=(const NodeChain&) = delete;
    ~NodeChain() { hst_relrb(head_); }
    // Appends node (taken over); null marks a failure.
    hst_resbuf* Add(hst_resbuf* node);
    // The list, or null after a failure; the chain is empty afterwards.
    hst_resbuf* Take();

private:
    hst_resbuf* head_ = nullptr;
    hst_resbuf* tail_ = nullptr;
    bool failed_ = false;
};

// Copies a group into a freshly made host node (hst_newrb, texts by hst_strmalloc); null
// when out of memory.
hst_resbuf* GroupToNode(const DbGroup& g);
// Host node of a text value; null when out of memory.
hst_resbuf* TextNode(int code, const char* text);
// A malloc'ed copy of text (never null for non-null text; aborts on no memory).
char* DupText(const char* text);
// The group as dump text: " (10 1.5,2,0)", " (8 ROAD)".
std::string DumpGroup(const DbGroup& g);

// Case-insensitive comparison of ASCII names.
bool SameName(const char* a, const char* b);
// Wildcard match, case ignored: "*" any run, "?" one character.
bool WildMatch(const char* pattern, const char* text);

}  // namespace hxdb
