// The views of a surface: the zoom onto it, the plan view, the view along it from a camera
// point, and the camera dialog "viewcam".
#include "ormesa/surface_view.h"

#include <algorithm>
#include <cstdlib>

#include "host/hst.h"
#include "host/hxdialog.h"
#include "ormesa/args.h"
#include "ormesa/dialogs.h"
#include "ormesa/drawmode.h"
#include "ormesa/elevation.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/prompts.h"
#include "ormesa/surface.h"
#include "ormesa/surface_select.h"
#include "ormesa/view_commands.h"

namespace {

constexpr double kLeastMargin = 10;
enum : int { MsgCameraPoint = 527, MsgTargetPoint = 528 };
constexpr int FocusMode = 2;
constexpr size_t NameArgSize = 16;

// The extents the zoom frames, or null.
const double* ZoomExtents(const SurfaceRecord* s) {
    // Points come first, and only when both the pointer and the count are set; a surface with
    // points and a grid is therefore framed by its points.
    if (s->Points && s->PCount) return s->Pextents;
    if (s->Tgrd) return s->Tgrd->Gextents;
    if (s->Grid) return s->Gextents;
    return nullptr;
}

// The window around the current surface: false when it has no extents.
bool SurfaceWindow(double* low, double* high) {
    const double* e = CurrentSurface ? ZoomExtents(CurrentSurface) : nullptr;
    if (!e) return false;
    // A tenth of the x width, but at least 10, is added on each side of all three axes: x from 0
    // to 200 gives 20, while x from 0 to 50 gives 5, raised to 10. The minimum keeps the window
    // open when the extents have no width.
    const double margin = std::max(0.1 * (e[3] - e[0]), kLeastMargin);
    for (int k = 0; k < 3; ++k) {
        low[k] = e[k] - margin;
        high[k] = e[k + 3] + margin;
    }
    return true;
}

// The surface named by the first LISP argument made current: 0, or the failing status.
int LispSurface(const hst_resbuf** rest) {
    hst_retnil();
    const hst_resbuf* args = hst_getargs();
    char name[NameArgSize] = "";
    if (ArgString(args, name, sizeof name) != 0) return -1;
    // Set before the lookup, so it is written even when the name does not resolve; callers test
    // the status first.
    if (rest) *rest = args->rbnext;
    return ResolveSurface(name, 0);
}

void CamOk(DlgPacket* packet) {
    char height[41] = "", lens[41] = "";
    Dlg_TileGet(packet->dialog, "cam_ht", height, sizeof height);
    Dlg_TileGet(packet->dialog, "cam_lens", lens, sizeof lens);
    // Text that does not begin with a number reads as 0 and is stored like any other value.
    camheight = std::atof(height);
    camlens = std::atof(lens);
    Dlg_DialogDone(packet->dialog, 1);
}

void CamInit(DlgHandle dialog) {
    Dlg_TileMode(dialog, "IDOK", FocusMode);
    Dlg_TileSet(dialog, "cam_ht", RealToTextFixed(camheight));
    Dlg_TileAction(dialog, "IDOK", CamOk);
}

}  // namespace

int ZoomToSurface() {
    DrawingVariableGuard guard;
    double low[3], high[3];
    if (!SurfaceWindow(low, high)) return hst_command(RTSTR, ".ZOOM", RTSTR, "e", 0);
    return hst_command(RTSTR, ".ZOOM", RTSTR, "W", RT3DPOINT, low, RT3DPOINT, high, 0);
}

void PlanView() {
    DrawingVariableGuard guard;
    hst_resbuf dir{};
    // Looking straight along z leaves x and y of the direction at 0. A failed read counts as not
    // plan, so the plan command is then issued.
    const bool plan = hst_getvar("VIEWDIR", &dir) == RTNORM && dir.resval.rpoint[0] == 0 && dir.resval.rpoint[1] == 0;
    double low[3], high[3];
    if (SurfaceWindow(low, high)) {
        if (!plan) hst_command(RTSTR, ".PLANVIEW", RTSTR, "", 0);
        // Comes after the plan command so that the window is framed in the new view direction, not
        // the old one.
        hst_command(RTSTR, ".ZOOM", RTSTR, "WINDOW", RT3DPOINT, low, RT3DPOINT, high, 0);
    } else if (plan) {
        hst_command(RTSTR, ".ZOOM", RTSTR, "EXTENTS", 0);
    } else {
        hst_command(RTSTR, ".PLANVIEW", RTSTR, "", 0);
    }
}

int SetViewFromPoints(double* camera, double* target) {
    const SurfaceRecord* s = CurrentSurface;
    const int16_t kept = drbase;
    // A surface with both TinRunEnds and Tgrd gets 0, and having no surface gives 1. The value
    // holds only for the two SurfaceZ calls and is put back before any return.
    drbase = s && s->TinRunEnds ? 0 : s && s->Tgrd ? 2 : 1;
    const bool on = SurfaceZ(camera) && SurfaceZ(target);
    drbase = kept;
    if (!on) return 0;
    // Both points rise by the same amount, so the line of sight stays parallel to the line between
    // the two surface points. The caller's arrays are changed.
    camera[2] += camheight;
    target[2] += camheight;
    // The direction runs from the target to the camera: camera (0, 0, 105) and target (100, 0, 95)
    // give (-100, 0, 10).
    const double dir[3] = {camera[0] - target[0], camera[1] - target[1], camera[2] - target[2]};
    // The same point twice gives no direction to look in.
    if (dir[0] == 0 && dir[1] == 0 && dir[2] == 0) return 0;
    return hst_command(RTSTR, ".setviewdir", RT3DPOINT, dir, 0);
}

OM_EXPORT int u_szoom(void) {
    const int st = ResolveSurface(nullptr, 1);
    return st ? st : ZoomToSurface();
}

OM_EXPORT int a_szoom(void) {
    const int st = LispSurface(nullptr);
    if (st) return st;
    ZoomToSurface();
    return hst_retvoid();
}

OM_EXPORT int u_splan(void) {
    const int st = ResolveSurface(nullptr, 1);
    if (st) return st;
    PlanView();
    return RTNORM;
}

OM_EXPORT int a_splan(void) {
    const int st = LispSurface(nullptr);
    if (st) return st;
    PlanView();
    return hst_retvoid();
}

OM_EXPORT int u_sview(void) {
    // Unlike in u_szoom and u_splan, a selection that fails ends the command with RTNORM, not with
    // its own status.
    if (ResolveSurface(nullptr, 1) != 0) return RTNORM;
    double camera[3] = {0, 0, 0}, target[3] = {0, 0, 0};
    char keyword[8];
    int st = GetPointDefault(0, nullptr, nullptr, GetMsg(MsgCameraPoint), keyword, camera);
    if (st) return st;
    // The camera must be picked first, because its coordinates are handed to this prompt.
    st = GetPointDefault(0, nullptr, camera, GetMsg(MsgTargetPoint), keyword, target);
    if (st) return st;
    return SetViewFromPoints(camera, target);
}

OM_EXPORT int a_sview(void) {
    const hst_resbuf* rest = nullptr;
    const int st = LispSurface(&rest);
    if (st) return st;
    double camera[3] = {0, 0, 0}, target[3] = {0, 0, 0};
    if (ArgPoint(rest, camera) != 0) return -1;
    // Reading resumes where the camera's argument ends, so the arguments run name, camera, target.
    if (ArgPoint(AfterPointArgument(rest), target) != 0) return -1;
    SetViewFromPoints(camera, target);
    return hst_retvoid();
}

OM_EXPORT int SetCam(void) {
    if (!DialogsOn) return 0;
    DlgHandle dialog = 0;
    const int made = DialogFileLoaded(1) ? Dlg_DialogNew("viewcam", MainDialogHandle, nullptr, &dialog) : RTERROR;
    if (made != RTNORM) return made;
    // Becomes 1 when CamOk closes the dialog, and that is what the caller receives.
    int status = 0;
    Dlg_DialogStart(dialog, &status, CamInit);
    return status;
}
