// MK2DPOLY: the paths of selected POLYLINE, LINE and ARC entities (joined end to end by the
// alignment reader) copied as 2D polylines at one elevation. The host's ELEVATION keeps the
// chosen value afterwards, and the chain stays in CurrentAlignment.
#include "host/hst.h"
#include "ormesa/alignment.h"
#include "ormesa/args.h"
#include "ormesa/drawmode.h"
#include "ormesa/entity_lists.h"
#include "ormesa/import.h"
#include "ormesa/messages.h"
#include "ormesa/prompts.h"
#include "ormesa/surface_select.h"
#include "ormesa/tin_edges.h"

namespace {

constexpr int MsgNoPath = 1140;
constexpr int MsgElevationPrompt = 1141;

bool SetElevation(double elevation) {
    hst_resbuf value{};
    value.restype = RTREAL;
    value.resval.rreal = elevation;
    return hst_setvar("ELEVATION", &value) == RTNORM;
}

// One record as POLYLINE, VERTEX ... SEQEND at the elevation; false when an entity fails.
bool MakeFlatPolyline(const AlignmentRecord* r, double elevation) {
    const bool closed = (r->flags & ALIGN_CLOSED) != 0;
    if (!MakeEntity(closed ? hst_buildlist(RTDXF0, "POLYLINE", 66, 1, 70, 1, 0)
                           : hst_buildlist(RTDXF0, "POLYLINE", 66, 1, 0)))
        return false;
    EntityMatrix = r->writeMatrix;
    for (uint32_t k = 0; k < r->vertexCount; ++k) {
        double p[3];
        ToCurrentUcs(p, r->vertices + 3 * size_t(k));
        p[2] = elevation;
        if (!MakeEntity(hst_buildlist(RTDXF0, "VERTEX", 10, p, 0))) return false;
    }
    return MakeEntity(hst_buildlist(RTDXF0, "SEQEND", 0));
}

}  // namespace

void MakeFlatPolylines(const hst_name set, double elevation) {
    int32_t length = 0;
    if (hst_sslength(set, &length) != RTNORM || length <= 0) return;
    ReadAlignment(set, length);
    if (!CurrentAlignment) return PrintMsg(MsgNoPath);
    DrawingVariableGuard guard;
    if (!SetElevation(elevation)) {
        hst_command(RTNONE);
        return;
    }
    for (const AlignmentRecord* r = CurrentAlignment; r; r = r->next)
        if (!MakeFlatPolyline(r, elevation)) {
            hst_command(RTNONE);
            break;
        }
    EntityMatrix = nullptr;
}

OM_EXPORT int u_mk_2d(void) {
    hst_name set = {0, 0};
    if (SelectEntitiesOrAll(set) == 0) return RTNORM;
    double elevation = 0.0;
    if (GetRealDefault(0, GetMsg(MsgElevationPrompt), &elevation) == PROMPT_VALUE) MakeFlatPolylines(set, elevation);
    hst_ssfree(set);
    return RTNORM;
}

OM_EXPORT int a_mk_2d(void) {
    const hst_resbuf* args = hst_getargs();
    hst_name set = {0, 0};
    double elevation = 0;
    if (ArgSelSet(args, set) == 0 && ArgReal(args ? args->rbnext : nullptr, &elevation) == 0)
        MakeFlatPolylines(set, elevation);
    return RTNORM;
}
