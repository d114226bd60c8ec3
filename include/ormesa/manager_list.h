// Doubly linked lists of the surface manager: a header and nodes, each node with a key word,
// a byte of selection bits and a data pointer it owns (released with free by ListFree).
//
//     head <-> node <-> node <-> ... <-> tail
//
// Selections come from the dialog library as texts of row positions ("0 3 4"); each position
// counts from the head, and a position with no node is passed over.
#pragma once
#include <cstdint>

struct ListNode {
    int16_t key;       // 0 in the manager's lists
    uint8_t bits;      // selection bits, 0 when made
    ListNode* prev;
    ListNode* next;
    void* data;        // owned, allocated with malloc
};

struct ListHeader {
    int32_t count;
    ListNode* head;
    ListNode* tail;
    ListNode* last;        // the node inserted last
    uint8_t insertAfter;   // 1: new nodes go after the reference node, else before it
    uint8_t nonEmpty;
};

// An empty list in insert-after mode, or null when there is no memory.
ListHeader* ListNew();
// A new node holding `data`, linked after `reference` (before it in insert-before mode; at the
// end without one). Null when there is no memory (the data stay the caller's).
ListNode* ListAppend(void* data, ListHeader* list, ListNode* reference, int16_t key);
// Links a node into the list after (or before) `reference`; a missing reference, or the tail
// as reference, appends it at the end (inserts it before the tail in insert-before mode).
void ListLinkNode(ListNode* node, ListHeader* list, ListNode* reference);
// The node at `position` from the head (0 = head), or null past either end.
ListNode* ListNodeAt(int32_t position, const ListHeader* list);
// Releases every node's data and node, then the header (null is allowed).
void ListFree(ListHeader* list);
void ListClearBit(ListHeader* list, uint8_t bit);
// Gives the bit to each node whose position is a number of `text` (at most 255 characters
// are read; words that are not positions of the list are passed over).
void ListSelectByIndexText(ListHeader* list, const char* text, uint8_t bit);
// ListClearBit, then ListSelectByIndexText.
void ListSetSelection(ListHeader* list, const char* text, uint8_t bit);
ListNode* ListFirstSelected(const ListHeader* list, uint8_t bit);
ListNode* ListNextSelected(const ListNode* node, uint8_t bit);
int32_t ListCountSelected(const ListHeader* list, uint8_t bit);
