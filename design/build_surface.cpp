// Build surface: planes, the cone and surfaces of revolution in the working surface ".",
// the dialog "bld_surf", the command "C:OMBLD" and the LISP function "OMI_OMBLD".
//
// Every build asks for what it needs first and only then replaces ".": a cancelled prompt
// or dialog leaves the working surface as it was.
#include "ormesa/build_surface.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/hst.h"
#include "ormesa/args.h"
#include "ormesa/commands.h"
#include "ormesa/dialogs.h"
#include "ormesa/entity_boundary.h"
#include "ormesa/entity_lists.h"
#include "ormesa/grid.h"
#include "ormesa/import.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/prompts.h"
#include "ormesa/surface.h"
#include "ormesa/surface_select.h"
#include "ormesa/tin.h"

// Turns a build type and a few prompted values into points, loads them into the emptied working
// surface and triangulates them. The dialog, the command line or the LISP call sets
// BuildState.type and then calls BuildSurface, which picks the plane, cone or revolution builder.
// The window reaches the builders through the global extents, while rotation range and profile
// stay in BuildState and carry over to the next run. Each builder resets the surface, adds its
// points and finishes the set, in that order.
BuildSurfaceState BuildState;

namespace {

enum : int {
    MsgBadBuildType = 627,   // the type is not one of 1 to 6
    MsgNotALine = 628,
    MsgPickLine = 629,
    MsgPointBeside = 630,
    MsgSlope = 631,
    MsgFirstPoint = 632,     // 633, 634: the second and third point
    MsgWindow = 635,
    MsgAskType = 636,
    MsgDotHoldsData = 637,
    MsgBadAngle = 642,       // outside 0..360
    MsgNotANumber = 643,
    MsgBeginAboveEnd = 641,
    MsgEndBelowBegin = 640,
    MsgNoPlane = 644,
    MsgApex = 645,
    MsgCentre = 646,
    MsgProfileFrom = 647,
    MsgProfileKeywords = 648,
    MsgProfileDrawing = 649,
    MsgNoRotation = 650,     // the rotation range is 0
    MsgEmptyProfile = 651,
};

// End status of the dialog that asks for a window pick; it must differ from 1 (OK) and from 0,
// which RunBuildDialog returns when the dialog cannot be made.
enum : int { DialogWindowButton = 4 };

constexpr double Unlimited = 1e12;
constexpr double DegreesToRadians = 0.017453292519943295;
constexpr int ConeRings = 30;
constexpr int FullCircleRays = 36;
// Absolute tolerance, not scaled to the size of the coordinates; it serves both for point
// differences and for the components of a plane normal.
constexpr double Coincident = 1e-11;

// The radio tiles of the types, in type order.
constexpr const char* TypeTiles[BUILD_TYPE_COUNT] = {"bld_pln_3p", "bld_pln_lp", "bld_pln_ls",
                                                     "bld_cone",   "bld_revl",   "bld_apsec"};
// The order low x, low y, high x, high y must match the arrays in CornerAction and
// BuildDialogInit, which are indexed in parallel.
constexpr const char* CornerTiles[4] = {"bld_minx", "bld_miny", "bld_maxx", "bld_maxy"};

bool RotatesType(int type) { return type == BUILD_CONE || type == BUILD_REVOLUTION; }
// Depends on the numbering of the types: those below BUILD_REVOLUTION take their outline from the
// window, the others from a profile.
bool WindowType(int type) { return type < BUILD_REVOLUTION; }

// The four corners of `extents` in their stored order; "Max" is the unlimited window.
void WindowCorners(double corners[4][3]) {
    // A copy, so that filling in the unlimited corners does not change the global extents.
    WindowRecord w = extents;
    if (w.mode != 1) {
        const double low[3] = {-Unlimited, -Unlimited, 0}, high[3] = {Unlimited, Unlimited, 0};
        SetWindowRecord(low, high, w, 1);
    }
    std::memcpy(corners, w.corner, sizeof w.corner);
}

// Writes x and y only; a caller that passes a three-element point keeps its z.
void SetUnlimited(double* low, double* high) {
    low[0] = low[1] = -Unlimited;
    high[0] = high[1] = Unlimited;
}

// Empties "." and makes it current for the points of a build.
void ResetWorkingSurface() {
    ResolveSurface(".", 0);
    FreeSurfaceData(&WorkingSurface);
    ReleaseImportReserve();
    EntityMatrix = nullptr;
    EntityCounter = 0;
    PointCapacity = 0;
    BeginPointImport();
    // Set after the import has begun, because AddPoint refuses every point while this flag is 0.
    ImportGoOn = 1;
}

// Adds one point while the import goes on; false once it stops (a refused point).
bool AddPoint(const double* p) {
    // Tested before the call so that a caller that ignored an earlier false adds nothing more, and
    // again after it so that the refusal of this very point is reported.
    if (!ImportGoOn || PointStoreFailed) return false;
    AddSurfacePoint(p, nullptr);
    return ImportGoOn && !PointStoreFailed;
}

// Also runs after a refused point or a user break, so the points accepted until then still become
// a surface.
void FinishAndTriangulate() {
    FinishPointSet(nullptr);
    BuildTin();
}

// The rays of a rotation: n = one step per 10 degrees or part of it; the end ray is
// included unless the rays close the full circle (n of 36 or more).
struct Rays {
    int count = 0;
    double begin = 0, step = 0;  // radians
};
Rays RotationRays() {
    const double range = BuildState.endRotation - BuildState.beginRotation;
    // A range of 0 to 95 gives ceil(9.5) = 10 steps of 9.5 degrees and 11 rays. A range of 0 to
    // 360 gives 36 steps and 36 rays, the last at 350, because a ray at 360 would repeat the
    // points of the first.
    const int n = static_cast<int>(std::ceil(range * 0.1));
    Rays r;
    r.begin = BuildState.beginRotation * DegreesToRadians;
    r.step = n > 0 ? range * DegreesToRadians / n : 0;
    r.count = n < FullCircleRays ? n + 1 : n;
    return r;
}

// A rotation range of 0 gives one ray: points on one line, no surface. Refused.
bool RotationUsable() {
    // A begin above the end gives a negative range and is refused here too.
    if (BuildState.endRotation - BuildState.beginRotation > 0) return true;
    PrintMsg(MsgNoRotation);
    return false;
}

// Solves ax + by + cz + d = 0 for z, so c must not be 0; BuildPlane tests that first. With (0, 0,
// 2, -10) z is 5 everywhere.
double PlaneZ(const double* abcd, double x, double y) { return -(abcd[0] * x + abcd[1] * y + abcd[3]) / abcd[2]; }

// The three points of a plane build; false when a prompt failed.
bool AskPlanePoints(double p[3][3]) {
    char keyword[PromptReplySize] = "";
    if (BuildState.type == BUILD_PLANE_3P) {
        for (int k = 0; k < 3; ++k)
            if (GetPointDefault(0, nullptr, nullptr, GetMsg(MsgFirstPoint + k), keyword, p[k]) != 0) return false;
        return true;
    }
    hst_name picked = {0, 0};
    double at[3];
    if (hst_entsel(GetMsg(MsgPickLine), picked, at) != RTNORM) return false;
    hst_resbuf* list = hst_entget(picked);
    const double* a = list ? PointGroup(list, 10) : nullptr;
    const double* b = list ? PointGroup(list, 11) : nullptr;
    // The list is tested first, since the later tests need it; an entity without both end points
    // is refused like one of another type.
    const bool line = list && std::strcmp(TextGroup(list, 0), "LINE") == 0 && a && b;
    if (line) {
        // Copied while the list is still held, because a and b were obtained from it and hst_relrb
        // releases it below.
        std::memcpy(p[0], a, sizeof p[0]);
        std::memcpy(p[1], b, sizeof p[1]);
    }
    hst_relrb(list);
    if (!line) {
        PrintMsg(MsgNotALine);
        return false;
    }
    if (BuildState.type == BUILD_PLANE_LINE_PT)
        return GetPointDefault(0, nullptr, nullptr, GetMsg(MsgPointBeside), keyword, p[2]) == 0;
    double s = 0;
    if (GetSlopeValue(GetMsg(MsgSlope), &s) != 0) return false;
    // The point at half the line's length square to its right, raised by the slope.
    const double dx = p[1][0] - p[0][0], dy = p[1][1] - p[0][1];
    // (dy, -dx) is the line direction turned right, and half of it is added to the midpoint. For a
    // line from (0,0) to (10,0) the point is (5,-5), 5 away from the line. A slope of 0.5 then
    // raises it by 0.5 * 10 / 2 = 2.5 above the mean height of the two ends.
    p[2][0] = (p[0][0] + p[1][0]) / 2 + dy / 2;
    p[2][1] = (p[0][1] + p[1][1]) / 2 - dx / 2;
    p[2][2] = (p[0][2] + p[1][2]) / 2;
    if (s != 0) p[2][2] += s * std::hypot(dx, dy) / 2;
    return true;
}

void BuildPlane() {
    double p[3][3];
    if (!AskPlanePoints(p)) return;
    double abcd[4];
    // A nonzero status covers coincident and collinear points; c equal to 0 is a vertical plane,
    // which has no single z at a given x, y.
    if (PlaneThrough3Points(p[0], p[1], p[2], abcd) != 0 || abcd[2] == 0) {
        PrintMsg(MsgNoPlane);
        return;
    }
    double corners[4][3];
    WindowCorners(corners);
    ResetWorkingSurface();
    for (double* c : corners) {
        const double q[3] = {c[0], c[1], PlaneZ(abcd, c[0], c[1])};
        if (!AddPoint(q)) break;
    }
    FinishAndTriangulate();
}

// Grids the cone with the options of a smooth 100 x 100 grid set for the call.
void GridCone() {
    // Without a triangulation there is nothing to grid, and leaving here comes before any option
    // has been changed.
    if (!CurrentSurface->TinRunEnds) return;
    // These options are globals that outlive the call, so each one changed below must be saved
    // here and put back at the end; a return added in between would leave the cone's settings in
    // force.
    const int16_t saveDorder = dorder, saveGmethod = gmethod;
    const uint8_t saveHonor = honor;
    const double saveSize[2] = {cellsize[0], cellsize[1]};
    const int16_t saveCount[2] = {cellcnt[0], cellcnt[1]};
    dorder = 2;
    gmethod = 1;
    honor = 1;
    cellsize[0] = cellsize[1] = 0;
    cellcnt[0] = cellcnt[1] = 100;
    GridSurface();
    dorder = saveDorder;
    gmethod = saveGmethod;
    honor = saveHonor;
    cellsize[0] = saveSize[0];
    cellsize[1] = saveSize[1];
    cellcnt[0] = saveCount[0];
    cellcnt[1] = saveCount[1];
}

void BuildCone() {
    double apex[3];
    char keyword[PromptReplySize] = "";
    if (GetPointDefault(0, nullptr, nullptr, GetMsg(MsgApex), keyword, apex) != 0) return;
    double s = 0;
    if (GetSlopeValue(GetMsg(MsgSlope), &s) != 0) return;
    // A slope of 0 gives a level surface that uses no rays, so the rotation range matters only for
    // a real cone.
    if (s != 0 && !RotationUsable()) return;
    double corners[4][3];
    WindowCorners(corners);
    ResetWorkingSurface();
    AddPoint(apex);
    // The level case needs just the apex and the four window corners, all at the height of the
    // apex.
    if (s == 0) {
        for (double* c : corners) {
            const double q[3] = {c[0], c[1], apex[2]};
            if (!AddPoint(q)) break;
        }
        FinishAndTriangulate();
        return;
    }
    double radius = 0;
    // The outermost ring reaches the farthest window corner. With the apex at the origin and that
    // corner at (180,240), the radius is 300, the rings lie 10 apart, and a slope of 0.5 puts the
    // last ring 150 above the apex. Points beyond the window edges are not clipped.
    for (const double* c : corners) radius = std::fmax(radius, std::hypot(c[0] - apex[0], c[1] - apex[1]));
    const double dr = radius / ConeRings;
    const Rays rays = RotationRays();
    bool going = true;
    // Starts at ring 1, because ring 0 would put the apex in again once per ray.
    for (int i = 1; going && i <= ConeRings; ++i) {
        const double r = i * dr;
        for (int j = 0; going && j < rays.count; ++j) {
            const double a = rays.begin + j * rays.step;
            const double q[3] = {apex[0] + r * std::cos(a), apex[1] + r * std::sin(a), apex[2] + s * r};
            going = AddPoint(q);
        }
        if (hst_usrbrk()) going = false;
    }
    FinishAndTriangulate();
    // GridCone returns at once unless the pass before it left a triangulation, so the two cannot
    // change places.
    GridCone();
    FinishAndTriangulate();
}

// The curve error of a profile picked in the drawing (its square is the tolerance).
double ProfileCurveError() {
    // An explicit setting wins over both derived values.
    if (brkcrverr != 0) return brkcrverr;
    const SurfaceRecord* s = CurrentSurface;
    // TakeProfile runs before the surface is reset, so these are still the extents of the surface
    // that was current. One 600 wide and 400 high gives 0.0005 * 1000 = 0.5, hence a tolerance of
    // 0.25.
    if (s->PCount != 0 && s->TinRunEnds)
        return 0.0005 * ((s->Pextents[3] - s->Pextents[0]) + (s->Pextents[4] - s->Pextents[1]));
    return GetViewSize() * curvefac;
}

// The profile of a revolution into BuildState.profile; false when there is none.
bool TakeProfile() {
    char answer[PromptReplySize] = "";
    const char* drawing = GetMsg(MsgProfileDrawing);
    if (DialogsOn) {
        if (GetKeywordDefault(GetMsg(MsgProfileFrom), GetMsg(MsgProfileKeywords), drawing, answer) != 0)
            return false;
    } else {
        // Without dialogs the drawing is the only source, so the answer is filled in and the
        // comparison below never leads to the section dialog.
        std::snprintf(answer, sizeof answer, "%s", drawing);
    }
    if (std::strcmp(answer, drawing) != 0) {
        BuildState.sectionSegments = 1;
        return RunStdSectionDialog();
    }
    const double t = ProfileCurveError();
    RingRecord* ring = nullptr;
    if (CollectBoundarySegments(&ring, t * t, 0, nullptr) != 0) return false;
    if (ring->VertexCount == 0) {
        FreeRingRecord(ring);
        PrintMsg(MsgEmptyProfile);
        return false;
    }
    // The old profile is released only once a new one with vertices is in hand, so a failed or
    // empty pick keeps it. From here BuildState owns the ring, and ResetBuildSurface frees it.
    FreeRingRecord(BuildState.profile);
    BuildState.profile = ring;
    return true;
}

void BuildRevolution() {
    double c[3];
    char keyword[PromptReplySize] = "";
    if (GetPointDefault(0, nullptr, nullptr, GetMsg(MsgCentre), keyword, c) != 0) return;
    // The range is checked first, so no profile is asked for when the rotation cannot be used.
    if (!RotationUsable() || !TakeProfile()) return;
    ResetWorkingSurface();
    AddPoint(c);
    const BreakRecord* p = BuildState.profile;
    const double* p0 = p->Vertices;
    const Rays rays = RotationRays();
    bool going = true;
    for (int j = 0; going && j < rays.count; ++j) {
        const double a = rays.begin + j * rays.step;
        // Vertex 0 would land on the centre on every ray; the centre has been added once already,
        // so the loop starts at 1.
        for (int32_t k = 1; going && k < p->VertexCount; ++k) {
            const double* pk = p->Vertices + 3 * static_cast<size_t>(k);
            // Profile x counts as distance from the axis and profile y as height, both relative to
            // vertex 0. With centre (100,100,10), vertex 0 at (5,2) and this vertex at (8,6), the
            // ray at angle 0 gets the point (103,100,14).
            const double d = pk[0] - p0[0];
            const double q[3] = {c[0] + d * std::cos(a), c[1] + d * std::sin(a), c[2] + (pk[1] - p0[1])};
            going = AddPoint(q);
        }
        if (hst_usrbrk()) going = false;
    }
    FinishAndTriangulate();
}

// --- dialog "bld_surf" -------------------------------------------------------------

void ShowTile(DlgHandle d, const char* key, double v) { Dlg_TileSet(d, key, RealToText(v)); }

void SetGroupModes(DlgHandle d) {
    Dlg_TileMode(d, "bld_rots", RotatesType(BuildState.type) ? 0 : 1);
    Dlg_TileMode(d, "bld_exts", WindowType(BuildState.type) ? 0 : 1);
}

bool TileIsOn(DlgHandle d, const char* key) {
    char value[16] = "";
    return Dlg_TileGet(d, key, value, sizeof value) == RTNORM && value[0] == '1';
}

void TypeAction(DlgPacket* p) {
    // Reads every radio tile instead of relying on the one that fired; if none reads as on, the
    // type stays as it was.
    for (int t = 0; t < BUILD_TYPE_COUNT; ++t)
        if (TileIsOn(p->dialog, TypeTiles[t])) BuildState.type = t;
    SetGroupModes(p->dialog);
}

void CornerAction(DlgPacket* p) {
    double* targets[4] = {&BuildState.low[0], &BuildState.low[1], &BuildState.high[0], &BuildState.high[1]};
    for (int k = 0; k < 4; ++k) {
        char value[64] = "";
        // A tile that cannot be read keeps its stored value, while text that is not a number
        // becomes 0 through atof.
        if (Dlg_TileGet(p->dialog, CornerTiles[k], value, sizeof value) == RTNORM) *targets[k] = std::atof(value);
    }
}

// The rotation tiles: a number from 0 to 360, the begin not above the end.
void RotationAction(DlgPacket* p) {
    // Both rotation tiles share this handler, and the key tells which of them changed.
    const bool begin = std::strcmp(p->key, "bld_brot") == 0;
    const char* text = p->value ? p->value : "";
    int refused = 0;
    const double v = std::atof(text);
    if (!IsNumberChar(text[0])) refused = MsgNotANumber;
    else if (v < 0 || v > 360) refused = MsgBadAngle;
    if (refused) {
        hst_alert(GetMsg(refused));
        Dlg_TileSet(p->dialog, p->key, "0.0");
        return;
    }
    // Compared with the stored value of the other tile, so the order of entry matters: going from
    // 0..90 to 180..270, the end has to be entered first. Equal values pass here and are refused
    // later by RotationUsable.
    if (begin && v > BuildState.endRotation) {
        hst_alert(GetMsg(MsgBeginAboveEnd));
        return;
    }
    if (!begin && v < BuildState.beginRotation) {
        hst_alert(GetMsg(MsgEndBelowBegin));
        return;
    }
    (begin ? BuildState.beginRotation : BuildState.endRotation) = v;
}

void BuildOk(DlgPacket* p) {
    bldtype = static_cast<int16_t>(BuildState.type);
    // The builders read the window from extents, not from BuildState, so it has to be stored
    // before BuildSurface runs. A cancelled dialog never gets here and leaves extents and bldtype
    // alone.
    SetWindowRecord(BuildState.low, BuildState.high, extents, 1);
    Dlg_DialogDone(p->dialog, 1);
}
void BuildHelp(DlgPacket*) { ShowHelp("Build Surface"); }
void WindowButton(DlgPacket* p) { Dlg_DialogDone(p->dialog, DialogWindowButton); }

void BuildDialogInit(DlgHandle d) {
    Dlg_TileMode(d, "IDOK", 2);
    const int type = BuildState.type;
    // The type comes from the bldtype setting, so it is checked before it indexes the tile names.
    if (type >= 0 && type < BUILD_TYPE_COUNT) Dlg_TileSet(d, TypeTiles[type], "1");
    SetGroupModes(d);
    // Only a notice: OK still replaces the data.
    if (WorkingSurface.PointCount != 0 || WorkingSurface.Grid) Dlg_TileSet(d, "error", GetMsg(MsgDotHoldsData));
    const double corners[4] = {BuildState.low[0], BuildState.low[1], BuildState.high[0], BuildState.high[1]};
    for (int k = 0; k < 4; ++k) {
        ShowTile(d, CornerTiles[k], corners[k]);
        Dlg_TileAction(d, CornerTiles[k], CornerAction);
    }
    ShowTile(d, "bld_brot", BuildState.beginRotation);
    ShowTile(d, "bld_erot", BuildState.endRotation);
    for (const char* key : TypeTiles) Dlg_TileAction(d, key, TypeAction);
    Dlg_TileAction(d, "bld_brot", RotationAction);
    Dlg_TileAction(d, "bld_erot", RotationAction);
    Dlg_TileAction(d, "IDOK", BuildOk);
    Dlg_TileAction(d, "IDHELP", BuildHelp);
    Dlg_TileAction(d, "bld_wind", WindowButton);
}

// One run of "bld_surf": its end status, or 0 when it cannot be made.
int RunBuildDialog() {
    DlgHandle d = 0;
    if (!DialogFileLoaded(1) || Dlg_DialogNew("bld_surf", MainDialogHandle, nullptr, &d) != RTNORM) return 0;
    int status = 0;
    Dlg_DialogStart(d, &status, BuildDialogInit);
    return status;
}

// The dialog, reopened after each window pick (a cancelled pick also reopens it).
void BuildWithDialog() {
    BuildState.type = bldtype;
    double corners[4][3];
    WindowCorners(corners);
    // Corner 0 is the low one and corner 2, diagonally opposite, the high one.
    std::memcpy(BuildState.low, corners[0], sizeof BuildState.low);
    std::memcpy(BuildState.high, corners[2], sizeof BuildState.high);
    for (;;) {
        const int status = RunBuildDialog();
        if (status == 1) break;
        if (status != DialogWindowButton) return;
        double a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
        const int r = GetWindow(a, b, GetMsg(MsgWindow));
        // GetWindow gives -1 for the unlimited window and 0 for two picked points; with anything
        // else the stored limits stay and the dialog opens again.
        if (r == -1) {
            SetUnlimited(BuildState.low, BuildState.high);
        } else if (r == 0) {
            for (int k = 0; k < 2; ++k) {
                // The corners may be picked in any order: (10,0) and (0,5) become low (0,0) and
                // high (10,5).
                BuildState.low[k] = std::fmin(a[k], b[k]);
                BuildState.high[k] = std::fmax(a[k], b[k]);
            }
        }
    }
    BuildSurface();
}

void BuildFromCommandLine() {
    char defaultText[16];
    std::snprintf(defaultText, sizeof defaultText, "%d", bldtype + 1);
    // The prompt counts types from 1 while bldtype counts from 0, so a stored 3 is offered as 4.
    int16_t answer = static_cast<int16_t>(bldtype + 1);  // Enter keeps it
    char text[PromptReplySize] = "";
    if (GetIntDefault(OPT_NO_ZERO | OPT_NO_NEGATIVE, nullptr, GetMsg(MsgAskType), defaultText, &answer, text) != 0)
        return;
    if (answer < 1 || answer > BUILD_TYPE_COUNT) {
        PrintMsg(MsgBadBuildType);
        return;
    }
    // Stored before the window prompt, so the new type remains the next default even if that
    // prompt is cancelled.
    bldtype = static_cast<int16_t>(answer - 1);
    BuildState.type = bldtype;
    if (WindowType(BuildState.type)) {
        double a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
        const int r = GetWindow(a, b, GetMsg(MsgWindow));
        if (r == 1) return;
        if (r == -1) SetUnlimited(a, b);
        SetWindowRecord(a, b, extents, 1);
    }
    BuildSurface();
}

}  // namespace

void ResetBuildSurface() {
    // Must come first, since the assignment below overwrites the pointer to the profile.
    FreeRingRecord(BuildState.profile);
    BuildState = BuildSurfaceState{};
}

// The normal (a, b, c) is the cross product u x v, and d is chosen so that the point satisfies the
// equation. Point (0,0,5) with u = (1,0,0) and v = (0,1,0) gives (0, 0, 1, -5). Parallel or zero
// vectors return 25, with abcd already written.
int PlaneFromVectors(const double* point, const double* u, const double* v, double* abcd) {
    abcd[0] = u[1] * v[2] - v[1] * u[2];
    abcd[1] = v[0] * u[2] - u[0] * v[2];
    abcd[2] = u[0] * v[1] - v[0] * u[1];
    abcd[3] = -(abcd[0] * point[0] + abcd[1] * point[1] + abcd[2] * point[2]);
    const bool flat = std::fabs(abcd[0]) <= Coincident && std::fabs(abcd[1]) <= Coincident &&
                      std::fabs(abcd[2]) <= Coincident;
    return flat ? 25 : 0;
}

// Returns 24, leaving abcd unwritten, when two points agree within the tolerance in all three
// coordinates. Three distinct points on one line pass this test and come back as 25 from
// PlaneFromVectors.
int PlaneThrough3Points(const double* p1, const double* p2, const double* p3, double* abcd) {
    const double* pairs[3][2] = {{p2, p1}, {p3, p1}, {p3, p2}};
    for (const auto& pr : pairs) {
        bool same = true;
        for (int k = 0; k < 3; ++k) same = same && std::fabs(pr[0][k] - pr[1][k]) <= Coincident;
        if (same) return 24;
    }
    const double u[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    const double v[3] = {p3[0] - p1[0], p3[1] - p1[1], p3[2] - p1[2]};
    return PlaneFromVectors(p2, u, v, abcd);
}

void BuildSurface() {
    switch (BuildState.type) {
    case BUILD_PLANE_3P:
    case BUILD_PLANE_LINE_PT:
    case BUILD_PLANE_LINE_SLOPE: BuildPlane(); break;
    case BUILD_CONE: BuildCone(); break;
    case BUILD_REVOLUTION:
    case BUILD_REVOLUTION_ALT: BuildRevolution(); break;
    // An unknown type builds nothing and leaves the working surface untouched.
    default: break;
    }
}

OM_EXPORT int u_build(void) {
    if (DialogsOn) BuildWithDialog();
    else BuildFromCommandLine();
    hst_retvoid();
    return RTNORM;
}

OM_EXPORT int a_build(void) {
    int16_t type = 0;
    const int read = ArgShort(hst_getargs(), &type);
    if (read != 0) {
        hst_retnil();
        return read;
    }
    // Types count from 0 here, unlike at the command prompt. An out-of-range type returns nil with
    // RTNORM, whereas an unreadable argument passes on its own status.
    if (type < 0 || type >= BUILD_TYPE_COUNT) {
        PrintMsg(MsgBadBuildType);
        hst_retnil();
        return RTNORM;
    }
    // bldtype is not changed, so a LISP call does not alter the default of the command; the window
    // is whatever extents holds.
    BuildState.type = type;
    BuildSurface();
    hst_retvoid();
    return RTNORM;
}
