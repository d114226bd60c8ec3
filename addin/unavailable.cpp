// The functions the command table names but this add-on does not provide: each says so
// and returns nil, so the host never has to resolve a missing export.
#include "host/hst.h"
#include "ormesa/export.h"
#include "ormesa/messages.h"

namespace {

constexpr int MsgNotAvailable = 1592;  // "%s" the function's name

int NotAvailable(const char* name) {
    PrintMsg(MsgNotAvailable, name);
    hst_retnil();
    return RTNORM;
}

}  // namespace

OM_EXPORT int modstatus(void) { return NotAvailable("MODSTATUS"); }
OM_EXPORT int a_om3ds(void) { return NotAvailable("OMI_OM3DS"); }
OM_EXPORT int a_omxtin(void) { return NotAvailable("OMI_OMXTIN"); }
OM_EXPORT int a_save2omb(void) { return NotAvailable("OMI_SAVE"); }
