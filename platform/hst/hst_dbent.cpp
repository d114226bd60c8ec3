// HST entity functions over the drawing database: list building, making, reading, walking,
// modifying and erasing entities.
#include <cstdarg>

#include "../core/core_host.h"
#include "../core/db_entities.h"

using namespace hxdb;

namespace {

// The entity of a name when it is not erased (nor its header), else null.
ZnEntity* LiveEntity(const hst_name name) {
    ZnEntity* e = EntityOfName(name);
    if (!e || (e->flags & kErased) || (e->Owner() && (e->Owner()->flags & kErased))) return nullptr;
    return e;
}

int Named(const ZnEntity* e, int slot, hst_name out) {
    if (!e) return RTERROR;
    MakeName(kTagEntity, slot, e->Id(), out);
    return RTNORM;
}

}  // namespace

// The list of (code, value) pairs ending with 0 or 5000; 5020 becomes group 0.
HXDB_API hst_resbuf* hst_buildlist(int code, ...) {
    va_list ap;
    va_start(ap, code);
    bool ok = false;
    hst_resbuf* list = hxcore::ChainFromArgs(code, ap, &ok);
    va_end(ap);
    for (hst_resbuf* n = list; n; n = n->rbnext)
        if (n->restype == RTDXF0) n->restype = 0;
    return list;
}

HXDB_API int hst_entmake(const hst_resbuf* list) { return MakeFromList(list); }

HXDB_API hst_resbuf* hst_entget(const hst_name name) {
    ZnEntity* e = LiveEntity(name);
    return e ? EntityList(static_cast<int>(name[0] & 0xFF), *e) : nullptr;
}

HXDB_API int hst_entnext(const hst_name name, hst_name next) {
    HostDrawing* d = Current();
    const ZnEntity* from = nullptr;
    if (name && (name[0] || name[1])) {
        from = EntityOfName(name, &d);
        if (!from) return RTERROR;
    }
    return d ? Named(NextEntity(*d, from), d->slot, next) : RTERROR;
}

HXDB_API int hst_entlast(hst_name name) {
    HostDrawing* d = Current();
    return d ? Named(LastEntity(*d), d->slot, name) : RTERROR;
}

HXDB_API int hst_entmod(const hst_resbuf* list) { return ModifyFromList(list); }

HXDB_API int hst_entupd(const hst_name name) { return EntityOfName(name) ? RTNORM : RTERROR; }

HXDB_API int hst_entdel(const hst_name name) {
    HostDrawing* d = nullptr;
    ZnEntity* e = EntityOfName(name, &d);
    if (!e || e->Owner()) return RTERROR;
    JournalChange(*d, *e);
    e->flags ^= kErased;
    return RTNORM;
}

HXDB_API int hst_entcheck(const hst_name name) { return LiveEntity(name) ? RTNORM : RTERROR; }
