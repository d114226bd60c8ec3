// "C:ISLOPE" and "OMI_ISLOPE": the daylight line of a side slope along an alignment.
//
// Along each piece of the alignment (split at its bends) the station advances by half the
// step, halving its advance down to 1/4096 of the step wherever the daylight point jumps by
// more than a step or the slope switches between cut and fill. Around an outside corner a
// fan of daylight points is swept from the one side direction to the next; at an inside
// corner both pieces are cut back to the daylight point along the bisector.
//
//            side 2 (left): the left normal N
//   ------A------>  direction of travel
//            side 1 (right): -N
#include "ormesa/intersect_slope.h"

#include <cmath>
#include <cstring>

#include "host/hst.h"
#include "ormesa/args.h"
#include "ormesa/break_tin.h"
#include "ormesa/color_map.h"
#include "ormesa/daylight_run.h"
#include "ormesa/drawmode.h"
#include "ormesa/entity_boundary.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/prompts.h"
#include "ormesa/road_geometry.h"
#include "ormesa/slope.h"
#include "ormesa/surface.h"
#include "ormesa/surface_select.h"
#include "ormesa/tin.h"
#include "ormesa/tolerance.h"

namespace {

enum : int {
    MsgSidePoint = 27,
    MsgNoExtent = 145,
    MsgYes = 394,
    MsgChangeSettings = 699,
    MsgSelectAlignment = 1197,
};

constexpr double Pi = 3.14159265358979323846;
constexpr int Levels = 12;            // T(0) = s / 2 .. T(11) = s / 4096
constexpr double FanAngle = 0.157;    // swept angle between two fan lines kept
constexpr double CornerCross = 1e-6;
constexpr int FanColor = 4, FanLineColor = 5;
constexpr double DegreesToRadians = 0.0174532925199433;

using Line = std::vector<Point3>;

Point3 P3(const double* p) { return {p[0], p[1], p[2]}; }
double Dist2(const Point3& a, const Point3& b) {
    return Square(a[0] - b[0]) + Square(a[1] - b[1]) + Square(a[2] - b[2]);
}

void AppendDistinct(Line& line, const Point3& p) {
    if (line.empty() || line.back() != p) line.push_back(p);
}

// One side of one run: the slopes, step and lists.
struct SlopeRun {
    int side = SIDE_RIGHT;
    int slopeSet = 3;
    double* down = nullptr;
    double* up = nullptr;
    double step = 0;
    double table[Levels] = {};
    double total = 0;  // length of all pieces
    Line day;
    PointPairs fans;
    bool stop = false;

    void SlopesAt(double f) {
        const bool spline = (SlopeTools.splineBits & 1) != 0;
        for (double* s : {down, up}) s[1] = spline ? BlendSpline(s[0], s[2], f) : s[0] + (s[2] - s[0]) * f;
    }
    // The side direction of the left normal n.
    void SideDirection(const double* n, double* d) const {
        const double sign = side == SIDE_LEFT ? 1 : -1;
        d[0] = sign * n[0];
        d[1] = sign * n[1];
    }
    Point3 Daylight(const double* a, const double* dir, double scale = 1) const {
        double out[3];
        DistanceToSurfaceEdge(a, dir[0], dir[1], up[1] * scale, down[1] * scale, out, slopeSet, step);
        return P3(out);
    }
    Point3 DaylightAlongNormal(const double* a, const double* n) const {
        double d[2];
        SideDirection(n, d);
        return Daylight(a, d);
    }
    Point3 DaylightAtAngle(const double* a, double angle, double scale = 1) const {
        const double sign = side == SIDE_LEFT ? 1 : -1;
        const double d[2] = {sign * std::cos(angle), sign * std::sin(angle)};
        return Daylight(a, d, scale);
    }
    void Fan(const Point3& a, const Point3& q) {
        fans.push_back(a);
        fans.push_back(q);
    }
};

// Two normal angles with the shorter way between them.
void WrapAngles(double& a0, double& a1) {
    if (std::fabs(a1 - a0) <= Pi) return;
    if (a0 < Pi) a0 += 2 * Pi;
    else a1 += 2 * Pi;
}

double Cross(const double* a, const double* b) { return a[0] * b[1] - b[0] * a[1]; }

// What the walk of one piece leaves for the next.
struct CornerState {
    bool have = false;
    StationPoint last;    // the last alignment point evaluated
    Point3 lastDaylight;  // the daylight point there
    double cutBack = 0;   // c0 of the next piece
    Point3 bisector{};    // B of that corner
};

// Outside corner at the start of a piece: the fan from the last daylight point of the piece
// before to Q0. True when a fan was swept.
bool SweepFan(SlopeRun& run, const CornerState& c, const StationPoint& a, const Point3& q0) {
    if (!c.have || !WithinToleranceXY(a.p, c.last.p)) return false;
    const double cross = Cross(c.last.dir, a.dir);
    const bool outside = (run.side == SIDE_RIGHT && cross > CornerCross) || (run.side == SIDE_LEFT && cross < -CornerCross);
    const double d2 = Dist2(c.lastDaylight, q0), half = run.step / 2;
    if (!outside || d2 <= half * half) return false;
    const int m = 2 * static_cast<int>(std::ceil(std::sqrt(d2) / half));
    double a0 = VectorAngle(c.last.n[0], c.last.n[1]), a1 = VectorAngle(a.n[0], a.n[1]);
    WrapAngles(a0, a1);
    const double delta = (a1 - a0) / m;
    Point3 previous = c.lastDaylight;
    const Point3 at = P3(a.p);
    double swept = 0;
    for (int i = 1; i < m; ++i) {
        const Point3 f = run.DaylightAtAngle(a.p, a0 + i * delta);
        DrawTempVector(previous.data(), f.data(), FanColor);
        swept += std::fabs(delta);
        if (swept >= FanAngle) {
            run.Fan(at, f);
            swept = 0;
        }
        run.day.push_back(f);
        previous = f;
    }
    return true;
}

// Inside corner between the end E of `piece` and the start S of `next`: its cut-back c1
// (0 without such a corner) and the bisector daylight point B.
double InsideCorner(SlopeRun& run, const AlignmentRecord* piece, double length, const AlignmentRecord* next,
                    Point3* b) {
    const StationPoint e = At(piece, length), s = At(next, 0);
    if (!WithinToleranceXY(e.p, s.p)) return 0;
    const double cross = Cross(e.dir, s.dir);
    const bool inside = (run.side == SIDE_RIGHT && cross < 0) || (run.side == SIDE_LEFT && cross > 0);
    if (!inside) return 0;
    double a0 = VectorAngle(e.n[0], e.n[1]), a1 = VectorAngle(s.n[0], s.n[1]);
    WrapAngles(a0, a1);
    const double h = (a1 - a0) / 2;
    if (h == 0) return 0;
    *b = run.DaylightAtAngle(s.p, a0 + h, std::sin(Pi / 2 - std::fabs(h)));
    if (!(std::fabs(h) < Pi / 2)) return 0;
    return std::hypot((*b)[0] - s.p[0], (*b)[1] - s.p[1]) * std::sin(std::fabs(h));
}

void WalkPiece(SlopeRun& run, const AlignmentRecord* piece, const AlignmentRecord* next, double cum, CornerState& c) {
    const double length = PolylineLength(piece);
    // a. the start and its daylight point
    StationPoint a = At(piece, 0);
    run.SlopesAt(run.total > 0 ? cum / run.total : 0);
    const Point3 q0 = run.DaylightAlongNormal(a.p, a.n);
    Point3 r = q0;
    // b. an outside corner
    const bool swept = SweepFan(run, c, a, q0);
    // c. the cut-back of an inside corner at the start
    const double c0 = c.have ? std::fmin(c.cutBack, length) : 0;
    if (c0 > 0) {
        run.Fan(P3(a.p), c.bisector);
        run.day.push_back(c.bisector);
        a = At(piece, c0);
        r = c.bisector;
    }
    // d. the start's fan line
    if (!c.have || (c0 == 0 && swept)) {
        run.Fan(P3(a.p), q0);
        run.day.push_back(q0);
    }
    // e. an inside corner at the end, cut back no further than the walk's start
    Point3 b{};
    double c1 = 0;
    if (next) {
        run.SlopesAt(run.total > 0 ? (cum + length) / run.total : 0);
        c1 = std::fmin(InsideCorner(run, piece, length, next, &b), std::fmax(0.0, length - c0));
    }
    // f. the walk
    const double end = length - c1;
    const double s2 = run.step * run.step;
    double sigma = c0, dzBefore = 0;
    StationPoint at = a;
    Point3 q = r;
    bool first = true;
    while (first || sigma < end) {
        first = false;
        const double sigma0 = sigma;
        int level = 0;
        double d2 = 0;
        for (;;) {
            sigma = std::fmin(sigma + run.table[level], end);
            if (sigma > end - run.table[Levels - 1]) sigma = end;
            at = At(piece, sigma);
            run.SlopesAt(run.total > 0 ? (cum + sigma) / run.total : 0);
            q = run.DaylightAlongNormal(at.p, at.n);
            const double dz = at.p[2] - q[2];
            const bool switches = dz != 0 && dzBefore != 0 && (dz > 0) != (dzBefore > 0);
            d2 = switches ? (level < Levels - 1 ? s2 + 1 : s2) : Dist2(r, q);
            if (hst_usrbrk()) {
                d2 = s2;
                run.stop = true;
            }
            if (d2 > s2 && level < Levels) {
                if (level < Levels - 1) sigma = sigma0;
                ++level;
            }
            if (d2 <= s2 || level == Levels) {
                dzBefore = dz;
                break;
            }
        }
        DrawTempVector(r.data(), q.data(), ColorRemap[std::min(level + 1, ColorCount - 1)]);
        r = q;
        if (run.stop) sigma = end;
        if (sigma < end) {
            AppendDistinct(run.day, q);
            continue;
        }
        if (c1 == 0) {
            run.Fan(P3(at.p), q);
            run.day.push_back(q);
            c.last = at;
            c.lastDaylight = q;
        } else {
            c.last = At(piece, length);
            c.lastDaylight = run.DaylightAlongNormal(c.last.p, c.last.n);
        }
    }
    c.have = true;
    c.cutBack = c1;
    c.bisector = b;
}

void Output(const SlopeRun& run) {
    if (DrawMode == DRAW_ENTITIES) {
        DrawingVariableGuard guard;
        if (run.day.empty() || !MakePolyline3D(run.day.front().data(), static_cast<int32_t>(run.day.size()))) return;
        if (!SlopeTools.cornerRadial) return;
        for (size_t f = 0; f + 1 < run.fans.size(); f += 2) {
            if (run.fans[f][0] == HugeValue) continue;
            const double pair[6] = {run.fans[f][0], run.fans[f][1], run.fans[f][2],
                                    run.fans[f + 1][0], run.fans[f + 1][1], run.fans[f + 1][2]};
            if (!MakePolyline3D(pair, 2)) return;
        }
    } else if (DrawMode == DRAW_VECTORS) {
        for (size_t i = 1; i < run.day.size(); ++i) DrawTempVector(run.day[i - 1].data(), run.day[i].data(), FanColor);
        for (size_t f = 0; f + 1 < run.fans.size(); f += 2)
            if (run.fans[f][0] != HugeValue) DrawTempVector(run.fans[f].data(), run.fans[f + 1].data(), FanLineColor);
    }
}

void RunChain(SlopeRun base, const AlignmentRecord* record, const double* point, double t) {
    SlopeRun run = base;
    if (run.side == SIDE_POINT) {
        BreakRecord* list = nullptr;
        if (TessellateAlignment(&list, t, record, Square(run.step / 2)) != 0) return;
        run.side = SideOfPolyline(point, list);
        FreeRingRecord(list);
    }
    int closed = 0;
    const int n = SplitAlignmentAtBends(record, &closed);
    for (int k = 0; k < n; ++k) run.total += PolylineLength(&AlignmentPieces.pieces[k]);
    CornerState corner;
    double cum = 0;
    for (int k = 0; k < n && !run.stop; ++k) {
        const AlignmentRecord* piece = &AlignmentPieces.pieces[k];
        WalkPiece(run, piece, k + 1 < n ? &AlignmentPieces.pieces[k + 1] : nullptr, cum, corner);
        cum += PolylineLength(piece);
    }
    RemoveLineLoops(run.day, run.fans);
    Output(run);
    FreeAlignmentPieces();
}

// Rise over run of a LISP slope in the current unit.
double LispSlope(double v) {
    switch (CurrentSlopeUnit()) {
    case SLOPE_DEGREES: return std::tan(v * DegreesToRadians);
    case SLOPE_PERCENT: return v * 0.01;
    default: return v;
    }
}

bool HasModel(const SurfaceRecord* s) { return s->TinRunEnds || s->Grid || s->Tgrd; }

// Runs the sides: 3 both (right, then left), 0 none, else the one given.
int RunSides(const double* point, int side, int slopeSet, double right[2][3], double left[2][3]) {
    if (side == SIDE_NONE) return 1;
    if (side >= SIDE_BOTH) {
        const int r = IntSlope(point, SIDE_RIGHT, slopeSet, right[0], right[1]);
        return IntSlope(point, SIDE_LEFT, slopeSet, left[0], left[1]) == 0 || r == 0 ? 0 : 1;
    }
    double (*slopes)[3] = side == SIDE_RIGHT ? right : left;
    return IntSlope(point, side, slopeSet, slopes[0], slopes[1]);
}

}  // namespace

int IntSlope(const double* point, int side, int slopeSet, double* down, double* up) {
    const double t = SurfaceTolerance();
    const double step = DaylightStep(true, 0);
    if (step == 0) return 1;
    ElevationSource source;
    SlopeRun run;
    run.side = side;
    run.slopeSet = slopeSet;
    run.down = down;
    run.up = up;
    run.step = step;
    for (int k = 0; k < Levels; ++k) run.table[k] = step / std::ldexp(1.0, k + 1);
    for (const AlignmentRecord* r = CurrentAlignment; r; r = r->next) RunChain(run, r, point, t);
    return 0;
}

OM_EXPORT int u_IntSlope(void) {
    if (ResolveSurface(nullptr, 1) != 0) return RTNORM;
    SurfaceRecord* s = CurrentSurface;
    if (!HasModel(s) && s->PointCount != 0) BuildTin();
    if (!HasModel(s)) {
        PrintMsg(MsgNoExtent);
        return RTNORM;
    }
    PrintMsg(MsgSelectAlignment);
    hst_printf("\n");
    hst_name set = {0, 0};
    const long count = SelectEntities(set);
    if (count == 0) return RTNORM;
    ReadAlignment(set, static_cast<int32_t>(count));
    hst_ssfree(set);
    if (!CurrentAlignment) return RTNORM;
    uint8_t change = 0;
    double point[3] = {0, 0, 0};
    char keyword[PromptReplySize] = "";
    bool go = GetYesNo(GetMsg(MsgChangeSettings), GetMsg(MsgYes), &change) == 0;
    if (go && change) IntSlpSetup();
    if (go && SlopeTools.side == SIDE_POINT)
        go = GetPointDefault(1, nullptr, nullptr, GetMsg(MsgSidePoint), keyword, point) == 0;
    go = go && SlopeTools.side != SIDE_NONE && AskDrawMode() != RTCAN;
    if (go) {
        double right[2][3] = {{intslpdnr, 0, endslpdnr}, {intslpupr, 0, endslpupr}};
        double left[2][3] = {{intslpdnl, 0, endslpdnl}, {intslpupl, 0, endslpupl}};
        RunSides(point, SlopeTools.side, SlopeTools.set, right, left);
    }
    ClearAlignment();
    return RTNORM;
}

OM_EXPORT int a_IntSlope(void) {
    hst_retnil();
    ResolveSurface(".", 0);
    const hst_resbuf* node = hst_getargs();
    hst_name set = {0, 0};
    if (ArgSelSet(node, set) != 0) return RTNORM;
    node = node->rbnext;
    int16_t side = SIDE_POINT;
    double point[3] = {0, 0, 0};
    if (node && node->restype == RTSHORT) {
        side = node->resval.rint;
        node = node->rbnext;
    } else {
        if (ArgPoint(node, point) != 0) return RTNORM;
        node = AfterPointArgument(node);
    }
    if (side < SIDE_POINT) return RTNORM;  // no such side
    int16_t slopeSet = 3, spline = 0;
    double v[4] = {0, 0, 0, 0};
    if (ArgShort(node, &slopeSet) != 0) return RTNORM;
    for (double& value : v) {
        node = node->rbnext;
        if (ArgReal(node, &value) != 0) return RTNORM;
    }
    node = node->rbnext;
    if (ArgShort(node, &DrawMode) != 0) return RTNORM;
    node = node->rbnext;
    if (ArgShort(node, &spline) != 0) return RTNORM;
    node = node->rbnext;
    char name[32] = "";
    if (node && ArgString(node, name, sizeof name) == 0 && ResolveSurface(name, 0) != 0) return RTNORM;
    if (slopeSet < 1 || slopeSet > 3) slopeSet = 3;
    if (spline & 1) SlopeTools.splineBits |= 1;
    int32_t count = 0;
    hst_sslength(set, &count);
    if (!HasModel(CurrentSurface) || count == 0) return RTNORM;
    ReadAlignment(set, count);
    if (!CurrentAlignment) return RTNORM;
    double slopes[2][3] = {{LispSlope(v[0]), 0, LispSlope(v[1])}, {LispSlope(v[2]), 0, LispSlope(v[3])}};
    double copy[2][3];
    std::memcpy(copy, slopes, sizeof copy);
    if (RunSides(point, side, slopeSet, slopes, copy) == 0) hst_retvoid();
    ClearAlignment();
    return RTNORM;
}
