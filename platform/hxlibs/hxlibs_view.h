// Inside the host libraries: the module's view of the records is the database's own records.
// The casts below are the only place where the two names of one record meet; the layouts are
// checked field by field in hxlibs_db.cpp.
#pragma once
#include "db_store.h"
#include "hxlibs/hxdbase.h"

namespace hxlibs {

inline hxdb::HostDrawing* Db(HostDrawing* d) { return reinterpret_cast<hxdb::HostDrawing*>(d); }
inline const hxdb::HostDrawing* Db(const HostDrawing* d) {
    return reinterpret_cast<const hxdb::HostDrawing*>(d);
}
inline HostDrawing* View(hxdb::HostDrawing* d) { return reinterpret_cast<HostDrawing*>(d); }
inline hxdb::DbList* Db(ll_list* l) { return reinterpret_cast<hxdb::DbList*>(l); }
inline const hxdb::DbList* Db(const ll_list* l) { return reinterpret_cast<const hxdb::DbList*>(l); }

// The drawing of a slot as it is (its global data not refreshed), or null.
hxdb::HostDrawing* SlotDrawing(int16_t index);

// Virtual handle counter of the running export (HXMD_ResetVirtIndexCounter).
uint64_t& VirtualCounter();

}  // namespace hxlibs
