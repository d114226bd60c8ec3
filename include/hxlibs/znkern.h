// Host kernel library as the DXF module sees it: linked lists with a current pointer, memory and
// plain file writes.
//
// A list holds items that carry a data pointer and a data type; the data stays the caller's. The
// current pointer belongs to the module's walks: ll_set_list_currpntr (list, 0) moves to the
// first item, (list, 2) to the next; ll_get_list_data and ll_get_datatype read the current item.
#pragma once
#include <cstddef>
#include <cstdio>
#include <cstdint>

#define HXLIBS_API extern "C" __attribute__((visibility("default")))

struct ll_item {
    ll_item* prev;
    ll_item* next;
    void* data;
    int16_t type;
    bool embedded;  // the item lives inside its data record
};
struct ll_list {
    ll_item* first;
    ll_item* last;
    ll_item* current;
    int32_t count;
};

enum : int16_t { LL_FIRST = 0, LL_NEXT = 2 };

// Moves the current pointer (LL_FIRST or LL_NEXT); returns the new current data or null.
HXLIBS_API void* ll_set_list_currpntr(ll_list* list, int16_t where);
// Number of items; 0 for a null list.
HXLIBS_API int32_t ll_get_list_count(const ll_list* list);
// Data and data type of the current item (null / -1 when there is none).
HXLIBS_API void* ll_get_list_data(const ll_list* list);
HXLIBS_API int16_t ll_get_datatype(const ll_list* list);

// A new empty list; frees a list's items (their data stays the caller's) and the list.
HXLIBS_API ll_list* ll_create_list(void);
HXLIBS_API void ll_purge_list(ll_list* list);
// Appends an item for data (every position appends); 0, or -1 for a null list.
HXLIBS_API int16_t ll_add_list_item(ll_list* list, int16_t position, void* data, int16_t type);
// Removes the first item (position LL_FIRST) or the current one (any other position) and returns
// its data; null when there is none. mode is the caller's and not looked at.
HXLIBS_API void* ll_delete_list_item(ll_list* list, int16_t position, int16_t mode);

// Memory of the host (malloc / free); a zeroed text array with room for n characters and the
// terminating zero, and its release.
HXLIBS_API void* zn_malloc(size_t size);
HXLIBS_API void zn_free(void* block);
HXLIBS_API char* zn_create_char_array(size_t n);
HXLIBS_API void zn_purge_char_array(char* text);

// A text file opened for reading through the host's path resolution (mode "rt"); null on failure.
HXLIBS_API std::FILE* zn_open_file(const char* name, const char* mode);
HXLIBS_API void zn_close_file(std::FILE* file);
