// The surface volume commands: "C:SVOL", "C:AVOL" and "C:BVOL" take their choices from the
// volume dialog, "OMI_SVOL" and "OMI_AVOL" from LISP arguments; all of them fill
// VolumeSettings, build the difference surface and run the triangle or grid report.
//
// The LISP forms answer nil and check every argument before they change any setting: a
// missing, mistyped or out-of-range argument, or a surface that is not found, leaves the
// settings as they were and computes nothing.
#include <strings.h>

#include <cctype>
#include <cstring>

#include "host/hst.h"
#include "ormesa/args.h"
#include "ormesa/messages.h"
#include "ormesa/surface.h"
#include "ormesa/surface_select.h"
#include "ormesa/volumes.h"

namespace {

enum : int { MsgBoundaryPrompt = 35, MsgNoModel = 156, MsgSelectAreas = 1312 };
constexpr size_t NameSize = 33;  // a surface name argument: up to 32 characters
constexpr size_t CodeSize = 21;  // a report code argument: up to 20 characters

bool HasModel(const SurfaceRecord* s) {
    return (s->TinRunEnds && s->TinNeighbours) || s->Grid || s->Tgrd;
}

// A top surface is set and, in mode 2, a bottom surface.
bool SurfacesChosen() {
    return VolumeSettings.top && (VolumeSettings.mode != 2 || VolumeSettings.bottom);
}

// The difference surface and the selection of the area polylines: the number selected, 0
// when there is nothing to do (the set is then not held).
long SetupAndSelectAreas(hst_name set) {
    if (VolumeSetup() != 0) return 0;
    if (!HasModel(CurrentSurface)) {
        PrintMsg(MsgNoModel);
        return 0;
    }
    PrintMsg(MsgSelectAreas);
    return SelectEntitiesOrAll(set);
}

// "C:BVOL" after the dialog: the areas, then the boundary polyline picked by the user
// (Enter or a miss: no boundary; a cancel: nothing).
void BoundaryVolume() {
    hst_name set = {0, 0};
    const long count = SetupAndSelectAreas(set);
    if (count <= 0) return;
    hst_name boundary = {0, 0};
    double picked[3];
    const int status = hst_entsel(GetMsg(MsgBoundaryPrompt), boundary, picked);
    if (status == RTNORM)
        VolumeByTriangles(set, count, boundary, VolumeSettings.reportCode);
    else if (status != RTCAN)
        VolumeByTriangles(set, count, nullptr, VolumeSettings.reportCode);
    hst_ssfree(set);
}

// Reads a surface name argument and finds its surface ("." the working surface).
// `resolve`: the name must also be made current. Null when any step fails.
SurfaceRecord* SurfaceArgument(const hst_resbuf* node, bool resolve) {
    char name[NameSize] = "";
    if (!node || ArgString(node, name, sizeof name) != 0) return nullptr;
    if (resolve && ResolveSurface(name, 0) != 0) return nullptr;
    return name[0] ? FindSurface(name) : nullptr;
}

const hst_resbuf* Next(const hst_resbuf* node) { return node ? node->rbnext : nullptr; }

bool ShortInRange(const hst_resbuf* node, int low, int high, int16_t* value) {
    return node && ArgShort(node, value) == 0 && *value >= low && *value <= high;
}

// The report code of OMI_AVOL: one of the letters A, N, P and D in either case, stored as
// the capital letter.
bool ReportCodeArgument(const hst_resbuf* node, char* code) {
    char text[CodeSize] = "";
    if (!node || ArgString(node, text, sizeof text) != 0) return false;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (text[0] == '\0' || text[1] != '\0' || !std::strchr("ANPD", letter)) return false;
    code[0] = letter;
    code[1] = '\0';
    return true;
}

// The arguments of OMI_AVOL once read.
struct AreaVolumeArgs {
    char code[2] = "";
    int16_t method = 0, mode = 0, label = 0;
    SurfaceRecord* top = nullptr;
    SurfaceRecord* bottom = nullptr;
    double constant = 0;
    hst_name set = {0, 0};
    int32_t count = 0;
};

bool ReadAreaVolumeArgs(const hst_resbuf* a, AreaVolumeArgs& out) {
    if (!ReportCodeArgument(a, out.code)) return false;
    if (!ShortInRange(a = Next(a), 0, 3, &out.method)) return false;
    if (!ShortInRange(a = Next(a), 0, 2, &out.mode)) return false;
    if (!ShortInRange(a = Next(a), 0, 1, &out.label)) return false;
    char top[NameSize] = "";
    if (!(a = Next(a)) || ArgString(a, top, sizeof top) != 0) return false;
    out.constant = VolumeSettings.constant;
    if (out.mode == 2 && !(out.bottom = SurfaceArgument(a = Next(a), true))) return false;
    if (out.mode == 1 && (!(a = Next(a)) || ArgReal(a, &out.constant) != 0)) return false;
    if ((a = Next(a))) {
        if (ArgSelSet(a, out.set) != 0 || hst_sslength(out.set, &out.count) != RTNORM) return false;
    }
    out.top = top[0] ? FindSurface(top) : nullptr;
    return out.top != nullptr;
}

}  // namespace

void RunSurfaceVolume() {
    if (VolumeSetup() != 0) return;
    const SurfaceRecord* s = CurrentSurface;
    if (!HasModel(s)) {
        PrintMsg(MsgNoModel);
        return;
    }
    if (VolumeSettings.method == 3 && s->Grid && !s->Points)
        VolumeByGrid();
    else
        VolumeByTriangles(nullptr, 0, nullptr, VolumeSettings.reportCode);
}

OM_EXPORT int u_svol(void) {
    if (VolumeDialog(0, 1) == 0 && SurfacesChosen()) RunSurfaceVolume();
    return RTNORM;
}

OM_EXPORT int u_avol(void) {
    if (VolumeDialog(1, 2) != 0 || !SurfacesChosen()) return RTNORM;
    hst_name set = {0, 0};
    const long count = SetupAndSelectAreas(set);
    if (count <= 0) return RTNORM;
    VolumeByTriangles(set, count, nullptr, VolumeSettings.reportCode);
    hst_ssfree(set);
    return RTNORM;
}

OM_EXPORT int u_bvol(void) {
    if (VolumeDialog(0, 3) == 0 && SurfacesChosen()) BoundaryVolume();
    return RTNORM;
}

// (OMI_SVOL top code mode [bottom]): the volume of the whole difference surface; the method
// and the constant are those of the last volume command.
OM_EXPORT int a_svol(void) {
    hst_retnil();
    const hst_resbuf* a = hst_getargs();
    SurfaceRecord* top = SurfaceArgument(a, true);
    if (!top) return RTNORM;
    char code[CodeSize] = "A";
    int16_t mode = 0;
    if (!(a = Next(a)) || ArgString(a, code, sizeof code) != 0) return RTNORM;
    if (!(a = Next(a)) || ArgShort(a, &mode) != 0) return RTNORM;
    SurfaceRecord* bottom = nullptr;
    if (mode == 2 && !(bottom = SurfaceArgument(Next(a), true))) return RTNORM;
    std::strcpy(VolumeSettings.reportCode, code);
    VolumeSettings.mode = mode;
    VolumeSettings.top = top;
    VolumeSettings.bottom = bottom;
    RunSurfaceVolume();
    return RTNORM;
}

// (OMI_AVOL code method mode label top [bottom | constant] [areas]): the difference surface
// and, with a selection of area polylines, the report per area. The selection set belongs to
// the caller.
OM_EXPORT int a_avol(void) {
    hst_retnil();
    AreaVolumeArgs args;
    if (!ReadAreaVolumeArgs(hst_getargs(), args)) return RTNORM;
    VolumeSettingsRecord& v = VolumeSettings;
    std::strcpy(v.reportCode, args.code);
    v.method = args.method;
    v.mode = args.mode;
    v.labelAreas = args.label;
    v.top = args.top;
    v.bottom = args.bottom;
    v.constant = args.constant;
    if (VolumeSetup() != 0 || !HasModel(CurrentSurface) || args.count == 0) return RTNORM;
    VolumeByTriangles(args.set, args.count, nullptr, v.reportCode);
    return RTNORM;
}
