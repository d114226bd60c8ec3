// The surface manager's doubly linked lists (see manager_list.h).
#include "ormesa/manager_list.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

// Keeps caller data in doubly linked nodes and marks selections in each node's bits. ListAppend
// makes a node and ListLinkNode places it, after or before a reference node as the header's
// insertAfter says; a new list inserts after. Selection calls take a bit mask, so separate masks
// can hold independent selections on one list. A list owns its nodes and their data until
// ListFree.
ListHeader* ListNew() {
    ListHeader* list = static_cast<ListHeader*>(std::calloc(1, sizeof(ListHeader)));
    if (list) list->insertAfter = 1;
    return list;
}

// Only links; ListAppend keeps count and last. The reference must belong to this list and is
// ignored when the list is empty.
void ListLinkNode(ListNode* node, ListHeader* list, ListNode* reference) {
    if (!list->head) {
        node->prev = node->next = nullptr;
        list->head = list->tail = node;
        list->nonEmpty = 1;
        return;
    }
    // Without a reference the tail is used, so with insertAfter at zero the node lands just before
    // the last one.
    if (!reference) reference = list->tail;
    if (list->insertAfter) {
        node->prev = reference;
        node->next = reference->next;
        if (reference->next) reference->next->prev = node;
        else list->tail = node;
        reference->next = node;
    } else {
        node->next = reference;
        node->prev = reference->prev;
        if (reference->prev) reference->prev->next = node;
        else list->head = node;
        reference->prev = node;
    }
}

// On null nothing was linked and the data still belongs to the caller. On success ListFree will
// pass it to free, so it must be null or come from malloc or its kin.
ListNode* ListAppend(void* data, ListHeader* list, ListNode* reference, int16_t key) {
    ListNode* node = static_cast<ListNode*>(std::calloc(1, sizeof(ListNode)));
    if (!node) return nullptr;
    node->key = key;
    node->data = data;
    ListLinkNode(node, list, reference);
    ++list->count;
    list->last = node;
    return node;
}

// Positions count from zero, and one past the end gives null because the walk runs off the list.
ListNode* ListNodeAt(int32_t position, const ListHeader* list) {
    if (!list || position < 0) return nullptr;
    ListNode* node = list->head;
    for (; node && position > 0; --position) node = node->next;
    return node;
}

void ListFree(ListHeader* list) {
    if (!list) return;
    for (ListNode* node = list->head; node;) {
        // Read before the node is freed, since its memory is gone afterwards.
        ListNode* next = node->next;
        std::free(node->data);
        std::free(node);
        node = next;
    }
    std::free(list);
}

void ListClearBit(ListHeader* list, uint8_t bit) {
    for (ListNode* node = list ? list->head : nullptr; node; node = node->next)
        node->bits = static_cast<uint8_t>(node->bits & ~bit);
}

void ListSelectByIndexText(ListHeader* list, const char* text, uint8_t bit) {
    if (!list || !text) return;
    char copy[256];
    // strncpy leaves no terminator when the text fills the space, so one is set by hand. The copy
    // is needed because strtok_r writes into its input.
    std::strncpy(copy, text, sizeof copy - 1);
    copy[sizeof copy - 1] = '\0';
    char* rest = nullptr;
    for (char* word = strtok_r(copy, " ", &rest); word; word = strtok_r(nullptr, " ", &rest)) {
        char* end = nullptr;
        // strtol sets errno on overflow but does not clear it, so an old error would reject a good
        // number.
        errno = 0;
        const long position = std::strtol(word, &end, 10);
        // Words such as "3x" or "-1" are skipped and the rest still count: "0 3x 2" marks the
        // first and third nodes.
        if (*end || errno || position < 0 || position > INT32_MAX) continue;
        ListNode* node = ListNodeAt(static_cast<int32_t>(position), list);
        if (node) node->bits = static_cast<uint8_t>(node->bits | bit);
    }
}

// Replaces the selection: clearing comes first, so null or blank text leaves nothing selected
// under this mask.
void ListSetSelection(ListHeader* list, const char* text, uint8_t bit) {
    ListClearBit(list, bit);
    ListSelectByIndexText(list, text, bit);
}

// The search starts after the given node, so passing each result back in walks the selection in
// list order.
ListNode* ListNextSelected(const ListNode* node, uint8_t bit) {
    for (ListNode* next = node ? node->next : nullptr; next; next = next->next)
        if (next->bits & bit) return next;
    return nullptr;
}

ListNode* ListFirstSelected(const ListHeader* list, uint8_t bit) {
    if (!list || !list->head) return nullptr;
    return list->head->bits & bit ? list->head : ListNextSelected(list->head, bit);
}

int32_t ListCountSelected(const ListHeader* list, uint8_t bit) {
    int32_t count = 0;
    for (const ListNode* node = ListFirstSelected(list, bit); node; node = ListNextSelected(node, bit)) ++count;
    return count;
}
