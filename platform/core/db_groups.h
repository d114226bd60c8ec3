// Group-code lists of the drawing database.
//
// An entity or a table record keeps the groups it does not hold in typed fields as one packed
// block (GroupList). The value's type follows from the group code alone, by one table
// (KindOfCode) shared by the list builder, the entity and table functions, the dumps and the DXF
// view of the same records.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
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

// Positions of names, found by hash with case ignored: a fixed table, or a growing one. Open
// addressing over a hash of the upper-cased name, computed while the name is read once.
class NameIndex {
public:
    NameIndex() = default;
    // names[i] is found as i; of names equal but for case, the first holds.
    NameIndex(const char* const* names, size_t count);
    // Enters name at position unless a name equal but for case is held already.
    void Add(const char* name, int position);
    // The position of name, or -1.
    int Find(const char* name) const;

private:
    struct Slot {
        uint32_t hash;
        int32_t entry;  // into keys_ and positions_; -1: empty
    };
    // The slot holding name or the empty one where it would go.
    size_t SlotOf(const char* name, uint32_t hash, size_t length) const;
    void Rehash(size_t slots);
    std::vector<std::string> keys_;  // upper-cased
    std::vector<int> positions_;
    std::vector<uint32_t> hashes_;
    std::vector<Slot> slots_;        // a power of two, at most half full
};

// One group as read from a list: its code and value. A text read from a GroupList points into
// the list's storage and stays valid while the list is unchanged.
struct DbGroup {
    int16_t code;
    union {
        double real;
        double point[3];
        int16_t i16;
        int32_t i32;
        char* text;  // never null for a text group
        int64_t name[2];
    } v;
};

// Bump storage of group blocks that live as long as their owner (a drawing): blocks are never
// freed one by one, and are packed back to back with no alignment.
class GroupStore {
public:
    GroupStore() = default;
    GroupStore(const GroupStore&) = delete;
    GroupStore& operator=(const GroupStore&) = delete;
    ~GroupStore();
    void* Take(size_t bytes);
    // Bytes handed out.
    size_t Used() const { return used_; }

private:
    static constexpr size_t kChunk = 256 * 1024;
    std::vector<void*> chunks_;
    char* next_ = nullptr;
    size_t left_ = 0;
    size_t used_ = 0;
};

// Groups in one byte-packed block: a header (count, own flag), then each group's code and its
// value packed by the type of the code (texts with their terminating zero). Copies are deep. A list placed in a store
// (PlaceIn) reads from there and must not outlive it; changing it moves it back to a block of its
// own first.
class GroupList {
public:
    class Iterator {
    public:
        Iterator(const uint8_t* block, size_t index, size_t offset)
            : block_(block), index_(index), offset_(offset) {}
        DbGroup operator*() const;
        Iterator& operator++();
        bool operator!=(const Iterator& other) const { return index_ != other.index_; }

    private:
        const uint8_t* block_;
        size_t index_;
        size_t offset_;  // of the group (its code) from the start of the block
    };

    GroupList() = default;
    GroupList(const GroupList& other) { *this = other; }
    GroupList(GroupList&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
    GroupList& operator=(const GroupList& other);
    GroupList& operator=(GroupList&& other) noexcept;
    ~GroupList() {
        if (block_) Clear();
    }

    void Clear();
    size_t Size() const;
    Iterator begin() const;
    Iterator end() const;
    // Bytes of the block (0 when empty).
    size_t Bytes() const;

    // Appends a copy of the node's value under code (the node's restype is ignored); false
    // when the code has no known value type or the list is full.
    bool Add(int code, const hst_resbuf& node);
    // The groups of the chain's nodes whose code `keep` takes, in order: in the store when one
    // is given, else in a block of the list's own; false (the list left empty) when one of them
    // has no known value type or they are too many.
    bool Assign(const hst_resbuf* chain, bool (*keep)(int code), GroupStore* store = nullptr);
    // Whether a group has this code.
    bool Has(int code) const;
    // The occurrence-th group (0 first) with this code.
    std::optional<DbGroup> Find(int code, int occurrence = 0) const;
    // Replaces the occurrence-th group of node's code by node, appending when there is none.
    bool Merge(const hst_resbuf& node, int occurrence);
    // Moves the block into the store; the list reads from there from now on.
    void PlaceIn(GroupStore& store);

private:
    // Makes the block one of the list's own with room for `bytes` (contents kept).
    void Own(size_t bytes);
    uint8_t* block_ = nullptr;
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
