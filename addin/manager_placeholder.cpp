// The surface manager command, until the manager itself is built: it says that the manager
// is not available.
#include "host/hst.h"
#include "ormesa/commands.h"
#include "ormesa/messages.h"

namespace {
constexpr int MsgNoManager = 1593;
}

OM_EXPORT int ManageSurfaces(void) {
    PrintMsg(MsgNoManager);
    return RTNORM;
}
