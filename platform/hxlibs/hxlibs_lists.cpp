// Host kernel library: the module's walks over the database's lists (the current pointer is the
// module's; the host side never uses it) and the host's memory.
#include <cstdlib>

#include "hxlibs_view.h"

using hxlibs::Db;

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

HXLIBS_API void* zn_malloc(size_t size) { return std::malloc(size); }
HXLIBS_API void zn_free(void* block) { std::free(block); }
