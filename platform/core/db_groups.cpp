// Group-code lists of the drawing database: the code -> value-type table, owning group arrays,
// and the conversion of groups to host nodes.
#include "db_groups.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace hxdb {

namespace {

// Both ends belong to the range.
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

// The code table unrolled into an index by code, from the lowest code of the table to the
// highest; the first matching row holds, as in the table.
constexpr int kLowestCode = -5;
// The table's codes must stay between these two bounds. kKindIndex is built at compile time, so a
// row reaching outside them would index past the array and not compile.
constexpr int kHighestCode = RTT;
struct KindIndex {
    VKind kinds[kHighestCode - kLowestCode + 1] = {};
    constexpr KindIndex() {
        for (VKind& k : kinds) k = VKind::Unknown;
        // The rows are written from last to first, so where two rows overlap the earlier one
        // overwrites the later and the first match holds.
        for (auto r = std::rbegin(kCodeKinds); r != std::rend(kCodeKinds); ++r)
            for (int code = r->first; code <= r->last; ++code) kinds[code - kLowestCode] = r->kind;
    }
};
constexpr KindIndex kKindIndex;
}  // namespace

// A code in a gap between the rows, such as 20, gives Unknown just as one outside the bounds does.
VKind KindOfCode(int code) {
    if (code < kLowestCode || code > kHighestCode) return VKind::Unknown;
    return kKindIndex.kinds[code - kLowestCode];
}

// --- Group blocks --------------------------------------------------------------------------

namespace {

// Block layout, byte-packed with no alignment (values are read and written by memcpy):
//   header: one byte, bit 0 the own-block flag and bits 1-7 the count of groups; a count of
//           127 or more reads 127 there and sits in the next two bytes;
//   groups: each its code (one byte for 0..254, else 255 and the code in two bytes), then its
//           value by the type of its code (texts with their terminating zero).
constexpr uint8_t kOwnBlock = 1;  // the list's own heap block (else in a store)
// The long header keeps the count in 16 bits, which sets this limit.
constexpr size_t kMostGroups = 0xFFFF;
// Seven bits hold 0 to 127, and 127 is taken as the mark of the long header, so the one-byte form
// ends at 126 groups.
constexpr size_t kShortCount = 127;
constexpr uint8_t kLongCode = 255;

uint16_t Word(const uint8_t* at) {
    uint16_t w;
    std::memcpy(&w, at, sizeof w);
    return w;
}
void PutWord(uint8_t* at, uint16_t w) { std::memcpy(at, &w, sizeof w); }

// A null block is an empty list. Neither form of the header needs the groups to be read.
size_t CountOf(const uint8_t* block) {
    if (!block) return 0;
    const size_t count = block[0] >> 1;
    return count < kShortCount ? count : Word(block + 1);
}
bool IsOwn(const uint8_t* block) { return block && (block[0] & kOwnBlock); }
void SetOwn(uint8_t* block, bool own) { block[0] = static_cast<uint8_t>((block[0] & ~kOwnBlock) | (own ? kOwnBlock : 0)); }
size_t HeaderSize(size_t count) { return count < kShortCount ? 1 : 3; }
// Writes the header of count groups (HeaderSize(count) bytes).
void PutHeader(uint8_t* block, size_t count, bool own) {
    const uint8_t flag = own ? kOwnBlock : 0;
    if (count < kShortCount) {
        block[0] = static_cast<uint8_t>(count << 1 | flag);
        return;
    }
    block[0] = static_cast<uint8_t>(kShortCount << 1 | flag);
    PutWord(block + 1, static_cast<uint16_t>(count));
}

// Negative codes need the long form too: -1 is stored as 255 and the word 0xFFFF, which CodeAt
// turns back into -1 through int16_t.
size_t CodeSize(int code) { return code >= 0 && code < kLongCode ? 1 : 3; }
// The code of the group at `at` and the size of its code bytes.
int16_t CodeAt(const uint8_t* at, size_t& size) {
    if (at[0] != kLongCode) {
        size = 1;
        return at[0];
    }
    size = 3;
    return static_cast<int16_t>(Word(at + 1));
}
uint8_t* PutCode(uint8_t* at, int code) {
    if (CodeSize(code) == 1) {
        *at = static_cast<uint8_t>(code);
        return at + 1;
    }
    *at = kLongCode;
    PutWord(at + 1, static_cast<uint16_t>(code));
    return at + 3;
}

// Bytes of the stored value of a group with this code at `value`.
size_t StoredSize(int code, const uint8_t* value) {
    // These sizes must agree with those of ValueOfNode. The block holds no lengths, so a
    // difference would put every later group at a wrong offset.
    switch (KindOfCode(code)) {
    case VKind::Text: return std::strlen(reinterpret_cast<const char*>(value)) + 1;
    case VKind::Point: return 3 * sizeof(double);
    case VKind::Real: return sizeof(double);
    case VKind::Short: return sizeof(int16_t);
    case VKind::Long: return sizeof(int32_t);
    case VKind::Name: return 2 * sizeof(int64_t);
    default: return 0;
    }
}

// One group of a block: its code, where its value starts and where the next group starts.
struct GroupAt {
    int16_t code;
    size_t value, next;
};
// Works with offsets from the block's start. A group's place is known only from the one before it,
// so every search walks from the header.
GroupAt ReadGroup(const uint8_t* block, size_t at) {
    size_t codeSize;
    const int16_t code = CodeAt(block + at, codeSize);
    const size_t value = at + codeSize;
    return {code, value, value + StoredSize(code, block + value)};
}

// The value of the node as stored under code: its bytes and size; false for an unknown code.
struct NodeValue {
    const void* bytes;
    size_t size;
};
// The result points into the node or its text and copies nothing, so the node must stay unchanged
// until PutGroup has written the value. A null string is stored as an empty text, and a None code
// is known but has no value bytes.
bool ValueOfNode(int code, const hst_resbuf& node, NodeValue& out) {
    const auto& v = node.resval;
    switch (KindOfCode(code)) {
    case VKind::Text: {
        const char* text = v.rstring ? v.rstring : "";
        out = {text, std::strlen(text) + 1};
        return true;
    }
    case VKind::Point: out = {v.rpoint, 3 * sizeof(double)}; return true;
    case VKind::Real: out = {&v.rreal, sizeof(double)}; return true;
    case VKind::Short: out = {&v.rint, sizeof(int16_t)}; return true;
    case VKind::Long: out = {&v.rlong, sizeof(int32_t)}; return true;
    case VKind::Name: out = {v.rlname, 2 * sizeof(int64_t)}; return true;
    case VKind::None: out = {nullptr, 0}; return true;
    case VKind::Unknown: break;
    }
    return false;
}

// Writes a group (code and value) at `at`; the position after it.
uint8_t* PutGroup(uint8_t* at, int code, const NodeValue& value) {
    at = PutCode(at, code);
    // A None value has a null pointer and size 0, which must not reach memcpy.
    if (value.size) std::memcpy(at, value.bytes, value.size);
    return at + value.size;
}

// Heap blocks come in powers of two, so their room follows from their contents.
size_t Room(size_t bytes) { return std::max<size_t>(64, std::bit_ceil(bytes)); }

// Ends the program when memory runs out, so callers use the result without a check.
uint8_t* NewBlock(size_t bytes) {
    auto* block = static_cast<uint8_t*>(std::malloc(Room(bytes)));
    if (!block) std::abort();
    return block;
}

}  // namespace

// Frees the blocks of all lists placed here at once; those lists must not be read afterwards.
GroupStore::~GroupStore() {
    for (void* chunk : chunks_) std::free(chunk);
}

// Cuts the piece off the current chunk, with no alignment. When it does not fit, a new chunk is
// started and the rest of the old one stays unused; a request above kChunk gets a chunk of exactly
// its size. Pieces are not given back singly, and used_ counts the bytes handed out, not the
// chunks' sizes.
void* GroupStore::Take(size_t bytes) {
    if (bytes > left_) {
        const size_t size = std::max(kChunk, bytes);
        next_ = static_cast<char*>(std::malloc(size));
        if (!next_) std::abort();
        chunks_.push_back(next_);
        left_ = size;
    }
    void* at = next_;
    next_ += bytes;
    left_ -= bytes;
    used_ += bytes;
    return at;
}

// A text is not copied: the group points into the block and is good only while that block lives
// unchanged. Other values are copied out by memcpy, because in the packed block they may lie at
// any address.
DbGroup GroupList::Iterator::operator*() const {
    DbGroup g{};
    const GroupAt at = ReadGroup(block_, offset_);
    g.code = at.code;
    const uint8_t* value = block_ + at.value;
    if (KindOfCode(g.code) == VKind::Text)
        g.v.text = const_cast<char*>(reinterpret_cast<const char*>(value));
    else
        std::memcpy(&g.v, value, at.next - at.value);
    return g;
}

GroupList::Iterator& GroupList::Iterator::operator++() {
    offset_ = ReadGroup(block_, offset_).next;
    ++index_;
    return *this;
}

GroupList::Iterator GroupList::begin() const { return Iterator(block_, 0, HeaderSize(CountOf(block_))); }
// The end is known by its index, the count of groups. Its offset is a mere 0, which spares a walk
// through the block, so it must not be dereferenced.
GroupList::Iterator GroupList::end() const { return Iterator(block_, CountOf(block_), 0); }

size_t GroupList::Size() const { return CountOf(block_); }

// Walks all groups, since the size is not stored; the cost grows with the length of the list.
size_t GroupList::Bytes() const {
    if (!block_) return 0;
    const size_t count = CountOf(block_);
    size_t at = HeaderSize(count);
    for (size_t i = 0; i < count; ++i) at = ReadGroup(block_, at).next;
    return at;
}

// The copy gets its own heap block even when the source lies in a store, so it does not depend on
// that store's life.
GroupList& GroupList::operator=(const GroupList& other) {
    if (this == &other) return *this;
    Clear();
    if (!other.block_) return *this;
    const size_t bytes = other.Bytes();
    block_ = NewBlock(bytes);
    std::memcpy(block_, other.block_, bytes);
    // The copied header carries the source's flag, which may say that the block is in a store;
    // without this line Clear would not free the copy.
    SetOwn(block_, true);
    return *this;
}

// The block moves with its flag, so a list in a store stays there and still depends on it.
GroupList& GroupList::operator=(GroupList&& other) noexcept {
    if (this != &other) {
        Clear();
        block_ = other.block_;
        other.block_ = nullptr;
    }
    return *this;
}

// A block in a store is merely let go; its bytes are freed with the store.
void GroupList::Clear() {
    if (IsOwn(block_)) std::free(block_);
    block_ = nullptr;
}

// Makes the block the list's own with room for at least the given bytes, which must not be fewer
// than those in use. Groups and count stay as they are.
void GroupList::Own(size_t bytes) {
    const size_t used = block_ ? Bytes() : HeaderSize(0);
    // The room is worked out from the contents: with 60 bytes in use it is 64, so a request for 64
    // keeps the block and one for 70 moves it to a block of 128. This holds because own blocks
    // come from NewBlock, sized by their contents.
    if (IsOwn(block_) && Room(used) >= bytes) return;
    uint8_t* block = NewBlock(bytes);
    if (block_) std::memcpy(block, block_, used);
    else PutHeader(block, 0, true);
    SetOwn(block, true);
    if (IsOwn(block_)) std::free(block_);
    block_ = block;
}

// Appends the node's value under the given code, which need not be the node's own. False, with the
// list unchanged, for an unknown code or a full list. The node's text must not lie in this list's
// block, which Own may free before the text is copied.
bool GroupList::Add(int code, const hst_resbuf& node) {
    NodeValue value;
    const size_t count = CountOf(block_);
    if (!ValueOfNode(code, node, value) || count == kMostGroups) return false;
    const size_t used = block_ ? Bytes() : HeaderSize(0);
    // 2 when the count goes from 126 to 127 and the header from one byte to three, else 0.
    const size_t grown = HeaderSize(count + 1) - HeaderSize(count);
    Own(used + grown + CodeSize(code) + value.size);
    // A count past the one-byte header moves the groups up.
    if (grown) std::memmove(block_ + HeaderSize(count + 1), block_ + HeaderSize(count), used - HeaderSize(count));
    PutGroup(block_ + used + grown, code, value);
    // The header comes after the move, since a three-byte header written earlier would cover the
    // start of the first group.
    PutHeader(block_, count + 1, true);
    return true;
}

// Replaces the contents with the chain's nodes that keep accepts: the first pass checks and
// measures them, then one block of the right size is filled. False for an unknown code or too many
// groups, and the list is then empty. No kept node gives true and an empty list. With a store the
// block is taken from it, else from the heap.
bool GroupList::Assign(const hst_resbuf* chain, bool (*keep)(int code), GroupStore* store) {
    // The kept nodes of the first pass, the first few of them with their values.
    constexpr size_t kNear = 16;
    struct Kept {
        int16_t code;
        NodeValue value;
    } near[kNear];
    size_t count = 0, bytes = 0;
    bool known = true;
    for (const hst_resbuf* n = chain; n && known; n = n->rbnext) {
        if (!keep(n->restype)) continue;
        NodeValue value{};
        known = ValueOfNode(n->restype, *n, value);
        if (count < kNear) near[count] = {n->restype, value};
        ++count;
        bytes += CodeSize(n->restype) + value.size;
    }
    // The old block goes before the new one is written, so the chain's texts must not lie in it.
    Clear();
    if (!known || count == 0 || count > kMostGroups) return known && count <= kMostGroups;
    bytes += HeaderSize(count);
    block_ = store ? static_cast<uint8_t*>(store->Take(bytes)) : NewBlock(bytes);
    PutHeader(block_, count, !store);
    uint8_t* at = block_ + HeaderSize(count);
    // Up to 16 groups are written from the values already gathered, without a second walk along
    // the chain.
    if (count <= kNear) {
        for (size_t i = 0; i < count; ++i) at = PutGroup(at, near[i].code, near[i].value);
        return true;
    }
    // The second pass must select the same nodes as the first, because the block was measured for
    // them; keep has to give the same answer both times.
    for (const hst_resbuf* n = chain; n; n = n->rbnext) {
        if (!keep(n->restype)) continue;
        NodeValue value{};
        ValueOfNode(n->restype, *n, value);
        at = PutGroup(at, n->restype, value);
    }
    return true;
}

bool GroupList::Has(int code) const {
    const size_t count = CountOf(block_);
    size_t at = HeaderSize(count);
    for (size_t i = 0; i < count; ++i) {
        const GroupAt g = ReadGroup(block_, at);
        if (g.code == code) return true;
        at = g.next;
    }
    return false;
}

// Occurrences count from 0. The counter goes down only on groups of this code: with codes 10, 40,
// 10, Find(10, 1) passes the first 10 and returns the last. A text in the result points into the
// block.
std::optional<DbGroup> GroupList::Find(int code, int occurrence) const {
    const size_t count = CountOf(block_);
    size_t at = HeaderSize(count);
    for (size_t i = 0; i < count; ++i) {
        const GroupAt g = ReadGroup(block_, at);
        if (g.code == code && occurrence-- == 0) return *Iterator(block_, i, at);
        at = g.next;
    }
    return std::nullopt;
}

// Replaces the value of the given occurrence of the node's code, counted from 0, or appends the
// node when there are not that many. False for an unknown code, or when Add finds the list full.
bool GroupList::Merge(const hst_resbuf& node, int occurrence) {
    NodeValue value;
    if (!ValueOfNode(node.restype, node, value)) return false;
    const size_t count = CountOf(block_);
    size_t at = HeaderSize(count);
    for (size_t i = 0; i < count; ++i) {
        const GroupAt g = ReadGroup(block_, at);
        if (g.code != node.restype || occurrence-- != 0) {
            at = g.next;
            continue;
        }
        // The block again with the new value in place of the old one.
        const size_t used = Bytes();
        const size_t old = g.next - g.value;
        // Replacing the text "AB" (3 bytes) by "ABCDE" (6 bytes) gives a block 3 bytes longer.
        const size_t bytes = used - old + value.size;
        uint8_t* block = NewBlock(bytes);
        // Takes over the header, the groups before and this group's code bytes; the count does not
        // change, so the header still fits.
        std::memcpy(block, block_, g.value);
        if (value.size) std::memcpy(block + g.value, value.bytes, value.size);
        std::memcpy(block + g.value + value.size, block_ + g.next, used - g.next);
        SetOwn(block, true);
        // The old block is freed only after the new value is copied, so the node's text may point
        // into this very list.
        Clear();
        block_ = block;
        return true;
    }
    return Add(node.restype, node);
}

// Moves an own heap block into the store at its exact size; an empty list or one already in a
// store is left alone. From then on the store must outlive the list's use of the block, and a
// later Add or Merge takes the list back to the heap.
void GroupList::PlaceIn(GroupStore& store) {
    if (!IsOwn(block_)) return;
    const size_t bytes = Bytes();
    auto* placed = static_cast<uint8_t*>(store.Take(bytes));
    std::memcpy(placed, block_, bytes);
    SetOwn(placed, false);
    std::free(block_);
    block_ = placed;
}

// The caller owns the copy and releases it with free. The text must not be null.
char* DupText(const char* text) {
    size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (!copy) std::abort();
    std::memcpy(copy, text, n);
    return copy;
}

// Takes over the node, which must be a single one, as it becomes the tail. A null node marks the
// whole chain as failed, so the result of TextNode or GroupToNode can be passed in unchecked;
// nodes added after that are released at once.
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

// Hands the list to the caller, or releases it and returns null if an Add failed. An empty chain
// gives null as well. The chain is then ready for use again.
hst_resbuf* NodeChain::Take() {
    hst_resbuf* list = failed_ ? nullptr : head_;
    if (failed_) hst_relrb(head_);
    head_ = tail_ = nullptr;
    failed_ = false;
    return list;
}

// Null when the node or its text cannot be allocated; a node without its text is released first.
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

// The node gets its own copy of the value, so it does not depend on the group's block. A None code
// gives a node whose value is not set here.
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
// For reading only: %g keeps six significant digits, and of a name's two numbers just the second
// is shown, in hexadecimal.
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

// A group of code 62 with value 3 gives " (62 3)".
std::string DumpGroup(const DbGroup& g) {
    return " (" + std::to_string(g.code) + " " + ValueText(g) + ")";
}

namespace {
// Changes ASCII letters only and does not depend on the locale; SameName and NameIndex both fold
// by it, so they agree on which names are equal.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

bool SameName(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (Upper(*a) != Upper(*b)) return false;
    // Equal only if both texts end here: "AB" against "ABC" stops at the zero and 'C' and gives
    // false.
    return *a == *b;
}

namespace {

// FNV-1a of the upper-cased name; its length in `length`.
uint32_t UpperHash(const char* name, size_t& length) {
    uint32_t h = 2166136261u;
    size_t n = 0;
    for (; name[n]; ++n) h = (h ^ static_cast<uint8_t>(Upper(name[n]))) * 16777619u;
    length = n;
    return h;
}
}  // namespace

NameIndex::NameIndex(const char* const* names, size_t count) {
    for (size_t i = 0; i < count; ++i) Add(names[i], static_cast<int>(i));
}

// Returns the slot holding the name, or the empty one where it belongs. The mask needs a power of
// two as the number of slots, and the probing needs at least one empty slot to end; Add sees to
// both. Hash and length are compared first, and the stored keys are already upper case.
size_t NameIndex::SlotOf(const char* name, uint32_t hash, size_t length) const {
    const size_t mask = slots_.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.entry < 0) return at;
        const std::string& key = keys_[static_cast<size_t>(slot.entry)];
        if (slot.hash != hash || key.size() != length) continue;
        size_t i = 0;
        while (i < length && Upper(name[i]) == key[i]) ++i;
        if (i == length) return at;
    }
}

// The slot count must be a power of two. The keys differ from each other, so each goes into the
// first empty slot by its stored hash, without comparing names.
void NameIndex::Rehash(size_t slots) {
    slots_.assign(slots, Slot{0, -1});
    for (size_t e = 0; e < keys_.size(); ++e) {
        size_t at = hashes_[e] & (slots - 1);
        while (slots_[at].entry >= 0) at = (at + 1) & (slots - 1);
        slots_[at] = Slot{hashes_[e], static_cast<int32_t>(e)};
    }
}

void NameIndex::Add(const char* name, int position) {
    // Keeps at least half of the slots empty: the first name makes 16 slots, and the ninth needs
    // 18 and doubles them to 32. This must come before SlotOf, whose result a rehash would make
    // useless.
    if (2 * (keys_.size() + 1) > slots_.size()) Rehash(std::max<size_t>(16, 2 * slots_.size()));
    size_t length;
    const uint32_t hash = UpperHash(name, length);
    const size_t at = SlotOf(name, hash, length);
    // A name already present, in whatever case, keeps its first position.
    if (slots_[at].entry >= 0) return;
    std::string key(name, length);
    for (char& c : key) c = Upper(c);
    // The entry is the index the key is about to get; keys_, positions_ and hashes_ must grow
    // together for it to fit all three.
    slots_[at] = Slot{hash, static_cast<int32_t>(keys_.size())};
    keys_.push_back(std::move(key));
    positions_.push_back(position);
    hashes_.push_back(hash);
}

int NameIndex::Find(const char* name) const {
    // Without slots the mask in SlotOf would wrap round and index an empty table.
    if (slots_.empty()) return -1;
    size_t length;
    const uint32_t hash = UpperHash(name, length);
    const Slot& slot = slots_[SlotOf(name, hash, length)];
    return slot.entry < 0 ? -1 : positions_[static_cast<size_t>(slot.entry)];
}

// The pattern must cover the whole text, case ignored: "*" stands for any run of characters, also
// an empty one, and "?" for exactly one.
bool WildMatch(const char* pattern, const char* text) {
    // Iterative match with one backtrack point for the last "*".
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*text) {
        auto up = [](char c) { return std::toupper(static_cast<unsigned char>(c)); };
        if (*pattern == '*') {
            // The "*" first takes nothing; resume marks where the text after it is tried.
            star = pattern++;
            resume = text;
        } else if (*pattern && (*pattern == '?' || up(*pattern) == up(*text))) {
            ++pattern;
            ++text;
        } else if (star) {
            // On a mismatch the last "*" takes one more character and the rest of the pattern
            // starts again. With "A*C" and "ABCBC" the first C matches too early, and the retries
            // reach the last one. Earlier stars need no retry, as the last one can take up
            // whatever they would.
            pattern = star + 1;
            text = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    // The text is used up, so what is left of the pattern after trailing stars must be nothing.
    return *pattern == 0;
}

}  // namespace hxdb
