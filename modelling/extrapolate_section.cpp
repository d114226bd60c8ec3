// "C:EXTSURF": drapes the selected entities on a surface with elevations also beyond its
// TIN. SurfaceZ answers by extrapolation while the drape runs; the work state of the
// extrapolation lives only for the command.
#include "host/hst.h"
#include "ormesa/drape_command.h"
#include "ormesa/extrapolate.h"
#include "ormesa/surface_select.h"

OM_EXPORT int extrap_section(void) {
    if (ResolveSurface(nullptr, 1) != 0) return RTNORM;
    hst_name set = {0, 0};
    const long count = SelectEntities(set);
    if (count == 0) return RTNORM;
    if (PrepareExtrapolation()) {
        ExtrapolationMode mode;
        DrapeEntities(count, set);
    }
    hst_ssfree(set);
    EndExtrapolation();
    return RTNORM;
}
