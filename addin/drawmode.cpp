// Draw mode, the drawing-variable guard, window records, bulged boundary edges and the
// dialogs on/off command.
#include "ormesa/drawmode.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "host/hst.h"
#include "ormesa/dialogs.h"
#include "ormesa/messages.h"

// AskDrawMode sets this from the user's answer, while a_cbnd fills it straight from its LISP
// argument; DrawBoundaryRing then reads it to choose entities or vectors.
int16_t DrawMode;
// Shared by all guards: a ReadCeColor call while a guard lives changes the colour its destructor
// puts back.
int16_t SavedCeColor;

namespace {

enum : int { MsgDrawKeywords = 364, MsgDrawPrompt = 365, MsgDrawRedraw = 366,
             MsgDrawEntities = 368, MsgDrawVectors = 454, MsgDialogsOff = 614,
             MsgDialogsOn = 615 };
constexpr int PromptBit = 256;
constexpr int MaxBulgePieces = 32;

// A variable that cannot be read counts as 0.
int16_t GetShortVar(const char* name) {
    hst_resbuf node{};
    return hst_getvar(name, &node) == RTNORM ? node.resval.rint : 0;
}

void SetShortVar(const char* name, int16_t value) {
    hst_resbuf node{};
    node.restype = RTSHORT;
    node.resval.rint = value;
    hst_setvar(name, &node);
}

void SetExpert(int16_t value) { hst_command(RTSTR, ".EXPERT", RTSHORT, static_cast<int>(value), 0); }

bool Is(const char* answer, int message) {
    const char* text = GetMsg(message);
    return text && std::strcmp(answer, text) == 0;
}

}  // namespace

int AskDrawMode() {
    char answer[132];
    int st;
    // Redraw asks again instead of ending the prompt. The answer is cleared each round so that an
    // earlier keyword cannot match when the call stores nothing.
    for (;;) {
        answer[0] = '\0';
        hst_initget(PromptBit, GetMsg(MsgDrawKeywords));
        st = hst_getkword(GetMsg(MsgDrawPrompt), answer);
        if (!Is(answer, MsgDrawRedraw)) break;
        if (st == RTNORM) hst_redraw(nullptr, 0);
    }
    // Enter counts as vectors. A cancel or failure gives DRAW_NOTHING, and the returned status
    // lets the caller tell them apart.
    if (st == RTNORM && Is(answer, MsgDrawEntities))
        DrawMode = DRAW_ENTITIES;
    else if (st == RTNONE || (st == RTNORM && Is(answer, MsgDrawVectors)))
        DrawMode = DRAW_VECTORS;
    else
        DrawMode = DRAW_NOTHING;
    return st;
}

void SetCeColor(int16_t color) { SetShortVar("CECOLOR", color); }

void ReadCeColor() { SavedCeColor = GetShortVar("CECOLOR"); }

// The old values must be read before the first one is changed. CMDECHO goes to 0 before SetExpert,
// which runs a command that would otherwise be echoed.
DrawingVariableGuard::DrawingVariableGuard() {
    cmdecho_ = GetShortVar("CMDECHO");
    ReadCeColor();
    expert_ = GetShortVar("EXPERT");
    highlight_ = GetShortVar("HIGHLIGHT");
    osmode_ = GetShortVar("OSMODE");
    SetShortVar("CMDECHO", 0);
    SetShortVar("OSMODE", 0);
    SetShortVar("HIGHLIGHT", 0);
    SetExpert(5);
}

// CMDECHO comes back last, so the EXPERT command is still silent.
DrawingVariableGuard::~DrawingVariableGuard() {
    SetCeColor(SavedCeColor);
    SetShortVar("OSMODE", osmode_);
    SetExpert(expert_);
    SetShortVar("HIGHLIGHT", highlight_);
    SetShortVar("CMDECHO", cmdecho_);
}

// Takes any two opposite corners and stores them counterclockwise from the lower left, the order
// DrawWindowRect joins them in.
void SetWindowRecord(const double* a, const double* b, WindowRecord& record, uint16_t mode) {
    const double x0 = std::fmin(a[0], b[0]), x1 = std::fmax(a[0], b[0]);
    const double y0 = std::fmin(a[1], b[1]), y1 = std::fmax(a[1], b[1]);
    const double xy[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    record.mode = mode;
    for (int i = 0; i < 4; ++i) {
        record.corner[i][0] = xy[i][0];
        record.corner[i][1] = xy[i][1];
    }
}

void DrawWindowRect(const WindowRecord& record) {
    for (int i = 0; i < 4; ++i) hst_grdraw(record.corner[i], record.corner[(i + 1) % 4], 1, 1);
}

// start[2] is the bulge, the tangent of a quarter of the arc's angle, not a height. Each pass puts
// the arc's midpoint into every piece, so 1 piece becomes 2, 4 and at most 32. From (0,0) to (2,0)
// with bulge 1, the first midpoint is (1,-1): a positive bulge bends to the right of the direction
// of travel.
void DrawBulgeEdge(const double* start, const double* end, int color, int highlight) {
    double points[MaxBulgePieces + 1][3] = {{start[0], start[1], 0}, {end[0], end[1], 0}};
    int pieces = 1;
    double b = start[2];
    while (b != 0.0 && pieces < MaxBulgePieces) {
        double refined[MaxBulgePieces + 1][3];
        for (int i = 0; i < pieces; ++i) {
            const double *p = points[i], *q = points[i + 1];
            double* m = refined[2 * i + 1];
            std::memcpy(refined[2 * i], p, sizeof refined[0]);
            m[0] = (p[0] + q[0]) / 2 + (b / 2) * (q[1] - p[1]);
            m[1] = (p[1] + q[1]) / 2 - (b / 2) * (q[0] - p[0]);
            m[2] = 0;
        }
        // The offset is lost in rounding, so further halving would only split straight lines. The
        // points of the previous pass stay in use.
        if (refined[1][0] == (points[0][0] + points[1][0]) / 2 &&
            refined[1][1] == (points[0][1] + points[1][1]) / 2)
            break;
        // The loop writes only starts and midpoints; the final end point is added here.
        std::memcpy(refined[2 * pieces], points[pieces], sizeof refined[0]);
        pieces *= 2;
        std::memcpy(points, refined, sizeof(double[3]) * (pieces + 1));
        // Bulge of half the arc, by the half-angle formula: 1 becomes about 0.414. The loop
        // condition keeps the divisor from being 0.
        b = (std::sqrt(b * b + 1) - 1) / b;
    }
    const int c = std::abs(color);
    for (int i = 0; i < pieces; ++i) {
        hst_grdraw(points[i], points[i + 1], c, highlight);
        // Colour -1 draws in colour 1 and adds a zero-length vector at each piece's end.
        if (color == -1) hst_grdraw(points[i + 1], points[i + 1], c, highlight);
    }
}

// The inner block ends the guard before any message or file loading. FILEDIA is not among the
// guarded variables, so its new value stays.
OM_EXPORT int ToggleDialogs(void) {
    {
        DrawingVariableGuard guard;
        const bool fileDialogs = GetShortVar("FILEDIA") != 0;
        hst_command(RTSTR, ".FILEDIA", RTSTR, fileDialogs ? "0" : "1", 0);
    }
    if (DialogsOn) {
        UnloadDialogFiles();
        DialogsOn = 0;
        PrintMsg(MsgDialogsOff);
        return RTNORM;
    }
    if (!LoadDialogFiles()) {
        DialogsOn = 0;
        return RTERROR;
    }
    DialogsOn = 1;
    PrintMsg(MsgDialogsOn);
    return RTNORM;
}

std::string CurrentLayerName() {
    hst_resbuf value{};
    std::string name;
    // The string handed back is copied, then released here.
    if (hst_getvar("CLAYER", &value) == RTNORM && value.restype == RTSTR && value.resval.rstring) {
        name = value.resval.rstring;
        hst_strfree(value.resval.rstring);
    }
    return name;
}

// Without a layer name nothing is switched, and the destructor has nothing to undo. The current
// name must be read before the switch.
LayerScope::LayerScope(const char* layer) {
    if (!layer || !*layer) return;
    saved_ = CurrentLayerName();
    active_ = true;
    setlayer(layer, 1, 1, 1, 0);
}

LayerScope::~LayerScope() {
    if (active_ && !saved_.empty()) setlayer(saved_.c_str(), 1, 1, 1, 0);
}
