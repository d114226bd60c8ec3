// Point posting: each point's elevation, formatted in the drawing's units and precision,
// written beside the point by the placement table below, as TEXT entities (MakeTextAt) or as
// temporary vectors of the text application (InvokeTxpane); the texts lie at the height of the
// point (lifted by the z of the free offset).
#include "ormesa/point_posting.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "host/hst.h"
#include "ormesa/args.h"
#include "ormesa/boundary.h"
#include "ormesa/dialogs.h"
#include "ormesa/drawmode.h"
#include "ormesa/messages.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/surface_select.h"

PostingSettings Posting;

namespace {

constexpr int MsgNoPoints = 554;
constexpr double DegreesToRadians = 0.017453292519943295;
constexpr double QuarterTurn = 1.5707963267948966;
constexpr size_t ElevationTextSize = 128;

// One placement: the offset from the point in text heights h, as
//   dx = h (x0 + xc cos t + xs sin t),  dy = h (y0 + yc cos t + ys sin t)
// with t the direction towards the top of the text, and the justifications of the TEXT
// entity and of the text application.
struct Placement {
    double x0, xc, xs, y0, yc, ys;
    const char* entityJustify;
    const char* vectorJustify;
};

//   tl -------- tm -------- tr        the tile names say where the text stands
//   cl          cm          cr        relative to the point; the corner and side
//   bl -------- bm -------- br        offsets do not turn with the rotation
constexpr Placement Placements[POST_FREE_OFFSET] = {
    {-1, 0, 0, 1, 0, 0, "R", "R"},       // top left
    {0, 1.5, 0, 0, 0, 1.5, "M", "C"},    // top middle
    {1, 0, 0, 1, 0, 0, "L", "L"},        // top right
    {-1, 0, 0, -0.5, 0, 0, "R", "R"},    // centre left
    {0, 0, -0.5, 0, 0.5, 0, "R", "C"},   // centre middle (entities; vectors see below)
    {1, 0, 0, -0.5, 0, 0, "L", "L"},     // centre right
    {-1, 0, 0, -2, 0, 0, "R", "R"},      // bottom left
    {0, -1.5, 0, 0, 0, -1.5, "M", "M"},  // bottom middle
    {1, 0, 0, -2, 0, 0, "L", "L"},       // bottom right
};
// Temporary vectors of the centre middle placement: half a height along the text direction.
constexpr Placement CentreMiddleVectors = {0, 0.5, 0, 0, 0, 0.5, "R", "C"};
// Justification of the free offset by PostAlign.
constexpr const char* AlignJustify[3] = {"L", "M", "R"};

// The text point T of `p` and its justifications for the current settings and DrawMode;
// `theta` points towards the top of the text (radians).
void PlaceText(const double* p, double theta, double* t, const char** entityJustify,
               const char** vectorJustify) {
    const int32_t j = Posting.PostJustification;
    if (j < 0 || j >= POST_FREE_OFFSET) {
        const int32_t a = Posting.PostAlign;
        *entityJustify = *vectorJustify = AlignJustify[a >= 0 && a < 3 ? a : 0];
        for (int k = 0; k < 3; ++k) t[k] = p[k] + postoff[k];
        return;
    }
    const Placement& row = j == POST_CENTRE_MIDDLE && DrawMode == DRAW_VECTORS ? CentreMiddleVectors : Placements[j];
    const double h = Posting.PostHeight, c = std::cos(theta), s = std::sin(theta);
    t[0] = p[0] + h * (row.x0 + row.xc * c + row.xs * s);
    t[1] = p[1] + h * (row.y0 + row.yc * c + row.ys * s);
    t[2] = p[2];
    *entityJustify = row.entityJustify;
    *vectorJustify = row.vectorJustify;
}

// The centre middle placement as entities: the whole part right-justified at T, the part
// after the decimal point left-justified half a height past the point, so that the point
// takes the place of the decimal point.
void PostSplitText(char* text, const double* p, double* t, double theta) {
    char* dot = std::strchr(text, '.');
    if (dot) *dot = '\0';
    const double h = Posting.PostHeight;
    MakeTextAt(text, nullptr, t, h, Posting.PostRotation, "R", "O");
    if (!dot) return;
    double second[3] = {p[0] + 0.5 * h * std::sin(theta), p[1] - 0.5 * h * std::cos(theta), t[2]};
    MakeTextAt(dot + 1, nullptr, second, h, Posting.PostRotation, "L", "O");
}

void PostPoint(const double* p, double theta) {
    if (ActiveBoundary.BoundaryClip && !PointInBoundary(p)) return;
    double t[3];
    const char *entityJustify = nullptr, *vectorJustify = nullptr;
    PlaceText(p, theta, t, &entityJustify, &vectorJustify);
    if (std::strcmp(entityJustify, "L") != 0) std::strncpy(Posting.PostJustText, entityJustify, 2);
    char text[ElevationTextSize] = {};
    hst_rtos(p[2], -1, -1, text);
    text[ElevationTextSize - 1] = '\0';
    // Entities get PostHeight also with a style of fixed height: it holds that height then.
    if (DrawMode == DRAW_ENTITIES) {
        if (Posting.PostJustification == POST_CENTRE_MIDDLE)
            PostSplitText(text, p, t, theta);
        else
            MakeTextAt(text, nullptr, t, Posting.PostHeight, Posting.PostRotation, entityJustify, "O");
    } else if (DrawMode == DRAW_VECTORS) {
        InvokeTxpane(std::abs(showcolor), vectorJustify, t, nullptr, Posting.PostHeight, Posting.PostRotation, text);
    }
}

// TEXTSIZE, or 0 when it cannot be read.
double TextSize() {
    hst_resbuf value{};
    return hst_getvar("TEXTSIZE", &value) == RTNORM && value.restype == RTREAL ? value.resval.rreal : 0;
}

}  // namespace

void PostPoints() {
    GetTextStyleHeight(&Posting.PostHeight, nullptr);
    if (Posting.PostHeight == 0) Posting.PostHeight = TextSize();
    // The direction at right angles to the text, towards its top.
    const double theta = Posting.PostRotation * DegreesToRadians + QuarterTurn;
    const SurfaceRecord* s = CurrentSurface;
    DrawingVariableGuard guard;
    if (!s->Points) return;
    for (uint32_t i = 0; i < s->PCount && !hst_usrbrk(); ++i) PostPoint(s->Points + 3 * static_cast<size_t>(i), theta);
}

OM_EXPORT int u_post(void) {
    if (ResolveSurface(nullptr, 1) != 0) return RTERROR;
    if (!CurrentSurface->Points || CurrentSurface->PointCount == 0) {
        PrintMsg(MsgNoPoints);
        return RTNORM;
    }
    if (AskDrawMode() == RTCAN) return RTCAN;
    PostPoints();
    return RTNORM;
}

OM_EXPORT int a_post(void) {
    hst_retnil();
    const hst_resbuf* arg = hst_getargs();
    if (!arg) return RTNORM;
    char name[kSurfaceReplySize];  // a long name is refused by the lookup, never cut to another one
    if (arg->restype == RTSTR && ArgString(arg, name, sizeof name) == 0 && ResolveSurface(name, 0) != 0)
        return RTERROR;
    if (ArgShort(arg->rbnext, &DrawMode) != 0) return RTERROR;
    PostPoints();
    return hst_retvoid();
}
