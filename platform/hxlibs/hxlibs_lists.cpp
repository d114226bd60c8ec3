// Host kernel library: the module's walks over the database's lists (the current pointer is the
// module's; the host side never uses it), lists of the module's own, the host's memory and its
// text-file opening.
#include <cstdlib>

#include "host/hxpath.h"

#include "hxlibs_view.h"

using hxlibs::Db;

// Stepping past the last item leaves the current pointer null, and LL_NEXT then stays there until
// LL_FIRST restarts the walk; any other value just returns the current data.
HXLIBS_API void* ll_set_list_currpntr(ll_list* list, int16_t where) {
    if (!list) return nullptr;
    hxdb::DbList& l = *Db(list);
    if (where == LL_FIRST) l.current = l.first;
    else if (where == LL_NEXT && l.current) l.current = l.current->next;
    return l.current ? l.current->data : nullptr;
}

HXLIBS_API int32_t ll_get_list_count(const ll_list* list) { return list ? list->count : 0; }

HXLIBS_API void* ll_get_list_data(const ll_list* list) {
    return list && list->current ? list->current->data : nullptr;
}

HXLIBS_API int16_t ll_get_datatype(const ll_list* list) {
    return list && list->current ? list->current->type : -1;
}

HXLIBS_API ll_list* ll_create_list(void) { return reinterpret_cast<ll_list*>(new hxdb::DbList{}); }

HXLIBS_API void ll_purge_list(ll_list* list) {
    if (!list) return;
    while (list->first) hxdb::ListUnlink(*Db(list), Db(list)->first);
    // The header came from new in ll_create_list, so it must be deleted as a DbList.
    delete Db(list);
}

// The position argument is ignored: items go in through ListAppend whatever the caller passes.
HXLIBS_API int16_t ll_add_list_item(ll_list* list, int16_t, void* data, int16_t type) {
    if (!list) return -1;
    hxdb::ListAppend(*Db(list), data, type);
    return 0;
}

HXLIBS_API void* ll_delete_list_item(ll_list* list, int16_t position, int16_t) {
    hxdb::DbItem* item = !list ? nullptr : position == LL_FIRST ? Db(list)->first : Db(list)->current;
    if (!item) return nullptr;
    // Taken before the unlink, after which the item may no longer be valid.
    void* data = item->data;
    hxdb::ListUnlink(*Db(list), item);
    return data;
}

HXLIBS_API void* zn_malloc(size_t size) { return std::malloc(size); }
HXLIBS_API void zn_free(void* block) { std::free(block); }

// The extra zeroed byte keeps text terminated: n = 5 gives 6 bytes, room for 5 characters.
HXLIBS_API char* zn_create_char_array(size_t n) { return static_cast<char*>(std::calloc(n + 1, 1)); }
HXLIBS_API void zn_purge_char_array(char* text) { std::free(text); }

HXLIBS_API std::FILE* zn_open_file(const char* name, const char* mode) {
    // Any mode starting with r, such as "rt", opens as binary, so line ends arrive untranslated;
    // "w" yields null.
    return name && mode && mode[0] == 'r' ? hxpath::Open(name, "rb") : nullptr;
}

HXLIBS_API void zn_close_file(std::FILE* file) {
    // fclose must not be given null.
    if (file) std::fclose(file);
}
