// The synthetic terrain "C:TGEN" / "OMI_TGEN": a tilted plane with random bumps through a
// sparse set of control points (the four corners of the area, points on outer lines beyond
// its edges and points inside), gridded with the TIN gridder and sampled at random places
// with a little noise.
//
//      (100, H+100) +---------------------+ (W+100, H+100)      outer lines: y = H + 300
//                   |   interior points   |                                 x = W + 300
//                   |                     |                                 y = -100
//        (100, 100) +---------------------+ (W+100, 100)                    x = -100
//
// Every random number comes from RandomUniform, in the order the steps below draw them, so
// that a given `genseed` always gives the same terrain.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "host/hst.h"
#include "ormesa/args.h"
#include "ormesa/drawmode.h"
#include "ormesa/elevation.h"
#include "ormesa/grid.h"
#include "ormesa/import.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/paint_mode.h"
#include "ormesa/prompts.h"
#include "ormesa/surface.h"
#include "ormesa/surface_select.h"
#include "ormesa/surface_view.h"
#include "ormesa/terrain.h"

namespace {

constexpr int MsgCountPrompt = 358;
constexpr int MsgDone = 359;
constexpr int MsgControlPoints = 360;  // "%d" their number
constexpr int MsgTerrainType = 361;    // "%s" the type's name
constexpr int MsgNoTin = 362;          // "%d" the control points
constexpr int MsgTypeNames[] = {455, 456, 457, 458};
constexpr int MsgIndexColoring = 529;
constexpr int MsgElevationPaint = 497;

constexpr int32_t kLeastPoints = 100;
constexpr int kMaxRedraws = 1000;  // draws of one point before it is given up

double U() { return RandomUniform(); }

enum Side { BOTTOM = 0, RIGHT = 1, TOP = 2, LEFT = 3, NO_SIDE = 4 };

// The parameters of one terrain.
struct Terrain {
    int32_t n = 0;        // points wanted
    double r = 0, s = 0;  // bump height, slope factor
    double d = 0;         // spacing
    double gx = 0, gy = 0;
    double w = 0, h = 0;  // the area
    double base = 0, m = 0;
    int32_t k1 = 0, k2 = 0, t = 0;
    int type = 0;
};

// The control points while they are made: their coordinates, and the edge points with their
// sides.
struct ControlPoints {
    std::vector<double> p;  // x, y, z
    std::vector<size_t> edge;
    std::vector<int> edgeSide;
    bool outer[4] = {false, false, false, false};  // the side's outer line is in use

    size_t Count() const { return p.size() / 3; }
    const double* At(size_t k) const { return &p[3 * k]; }
};

int32_t ClockSeed() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    gmtime_r(&now, &t);
    return 10 * t.tm_sec + 5 * t.tm_mday + t.tm_year + t.tm_min + t.tm_hour + t.tm_yday + t.tm_mon;
}

void ChooseType(Terrain& g) {
    const double type = 4 * U();
    struct Row {
        double span, least, s;
    };
    static const Row rows[] = {{130, 50, 0.02}, {400, 100, 0.05}, {650, 150, 0.075}, {1100, 300, 0.1}};
    g.type = type < 1 ? 0 : type < 2 ? 1 : type < 3 ? 2 : 3;
    g.r = std::floor(rows[g.type].span * U() + rows[g.type].least);
    g.s = rows[g.type].s;
}

void Plan(Terrain& g, int32_t count) {
    g.n = std::max(count, kLeastPoints);
    ChooseType(g);
    g.d = std::floor(150 * U() + 100);
    g.gx = (40 * U() - 20) * g.s * 0.05;
    g.gy = (40 * U() - 20) * g.s * 0.05;
}

void SizeArea(Terrain& g) {
    g.w = std::sqrt(static_cast<double>(g.n)) * g.d;
    g.h = 0.75 * g.w;
    g.base = 200 - std::min({0.0, g.w * g.gx, g.h * g.gy});
    g.r = std::min(g.r, g.w / 4);
    g.m = std::min(0.05 * g.h, 500.0);
    const double c1 = std::floor(g.w * g.h * 5e-7), c1least = std::max(std::floor(0.1 * c1), 3.0);
    const double c2 = std::floor(2 * (g.w + g.h) / 750), c2least = std::max(std::floor(0.25 * c2), 2.0);
    g.k1 = static_cast<int32_t>(std::min(std::floor(U() * c1 + c1least), 1000.0));
    g.k2 = static_cast<int32_t>(std::floor(U() * c2 + c2least));
    g.t = g.k1 + g.k2 + 4;
    if (g.n < g.t + g.k1) g.n = g.t + g.k1;
}

// The plane with a random bump at (x, y).
double PlaneZ(const Terrain& g, double x, double y) { return g.gx * x + g.gy * y + U() * g.r + g.base; }

bool KeepsDistance(const ControlPoints& c, double x, double y, double m) {
    for (size_t k = 0; k < c.Count(); ++k)
        if (std::hypot(c.At(k)[0] - x, c.At(k)[1] - y) < m) return false;
    return true;
}

void AddPoint(ControlPoints& c, double x, double y, double z) { c.p.insert(c.p.end(), {x, y, z}); }

// The outer line of a side: the fixed coordinate (y for bottom and top, x for the others).
double OuterLine(const Terrain& g, int side) {
    static const double offset[] = {-100, 300, 300, -100};
    return side == BOTTOM || side == LEFT ? offset[side] : (side == RIGHT ? g.w : g.h) + offset[side];
}
bool AlongX(int side) { return side == BOTTOM || side == TOP; }

void MakeCorners(const Terrain& g, ControlPoints& c) {
    const double corners[4][2] = {{100, 100}, {g.w + 100, 100}, {g.w + 100, g.h + 100}, {100, g.h + 100}};
    for (const auto& k : corners) AddPoint(c, k[0], k[1], PlaneZ(g, k[0], k[1]));
}

void MakeEdgePoints(const Terrain& g, ControlPoints& c) {
    for (int32_t k = 0; k < g.k2; ++k)
        for (int draw = 0; draw < kMaxRedraws; ++draw) {
            // A draw can be a hair below 0: it counts for the bottom side.
            const int side = std::clamp(static_cast<int>(std::floor(4 * U())), 0, 3);
            const double along = AlongX(side) ? (g.w - 2 * g.m) * U() + g.m + 100 : (g.h - 2 * g.m) * U() + g.m + 100;
            const double x = AlongX(side) ? along : OuterLine(g, side), y = AlongX(side) ? OuterLine(g, side) : along;
            const double z = PlaneZ(g, x, y);
            if (!KeepsDistance(c, x, y, g.m)) continue;
            c.edge.push_back(c.Count());
            c.edgeSide.push_back(side);
            c.outer[side] = true;
            AddPoint(c, x, y, z);
            break;
        }
}

// The side of the area an interior point lies close to, or NO_SIDE.
int NearSide(const Terrain& g, double x, double y) {
    const double dl = x - 100, dr = g.w + 100 - x, db = y - 100, dt = g.h + 100 - y, limit = 1.5 * g.m;
    if (dl <= limit && dl < db && dl < dt) return LEFT;
    if (dr <= limit && dr < db && dr < dt) return RIGHT;
    if (db <= limit && db < dl && db < dr) return BOTTOM;
    if (dt <= limit && dt < dl && dt < dr) return TOP;
    return NO_SIDE;
}

// The corner points (0 to 3) at the low and the high end of a side.
void SideCorners(int side, size_t* low, size_t* high) {
    static const size_t ends[4][2] = {{0, 1}, {1, 2}, {3, 2}, {0, 3}};
    *low = ends[side][0];
    *high = ends[side][1];
}

// The z of the neighbours of an interior point along its side's outer line: the nearest
// edge points of that line on either side, the corners where there is none. False when an
// edge point lies within M of the point along the side (no companion then).
bool OuterNeighbours(const Terrain& g, const ControlPoints& c, int side, const double* q, double* zLow,
                     double* zHigh) {
    const int a = AlongX(side) ? 0 : 1;
    size_t low = 0, high = 0;
    SideCorners(side, &low, &high);
    *zLow = c.At(low)[2];
    *zHigh = c.At(high)[2];
    if (!c.outer[side]) return true;
    double bestLow = -HUGE_VAL, bestHigh = HUGE_VAL;
    for (size_t k = 0; k < c.edge.size(); ++k) {
        const double* e = c.At(c.edge[k]);
        if (std::fabs(e[a] - q[a]) < g.m) return false;
        if (c.edgeSide[k] != side) continue;
        if (e[a] < q[a] && e[a] > bestLow) bestLow = e[a], *zLow = e[2];
        if (e[a] > q[a] && e[a] < bestHigh) bestHigh = e[a], *zHigh = e[2];
    }
    return true;
}

// A companion of an interior point on the outer line of its nearest side, a little lower
// or higher when both neighbours along that line are.
void AddCompanion(const Terrain& g, ControlPoints& c, size_t index) {
    const double q[3] = {c.At(index)[0], c.At(index)[1], c.At(index)[2]};
    const int side = NearSide(g, q[0], q[1]);
    if (side == NO_SIDE) return;
    double zLow = 0, zHigh = 0;
    if (!OuterNeighbours(g, c, side, q, &zLow, &zHigh)) return;
    c.outer[side] = true;
    double z = q[2];
    if (zLow > q[2] && zHigh > q[2]) z -= 4;
    else if (zLow < q[2] && zHigh < q[2]) z += 4;
    if (AlongX(side)) AddPoint(c, q[0], OuterLine(g, side), z);
    else AddPoint(c, OuterLine(g, side), q[1], z);
}

void MakeInteriorPoints(const Terrain& g, ControlPoints& c) {
    for (int32_t k = 0; k < g.k1; ++k)
        for (int draw = 0; draw < kMaxRedraws; ++draw) {
            const double x = U() * (g.w - g.m) + g.m / 2 + 100, y = U() * (g.h - g.m) + g.m / 2 + 100;
            const double z = PlaneZ(g, x, y);
            if (!KeepsDistance(c, x, y, g.m)) continue;
            AddPoint(c, x, y, z);
            AddCompanion(g, c, c.Count() - 1);
            break;
        }
}

// Raises the points to z 100 and moves them to x, y 100 at least; the shift in x and y.
void Normalise(ControlPoints& c, double* sx, double* sy) {
    double low[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL};
    for (size_t k = 0; k < c.Count(); ++k)
        for (int a = 0; a < 3; ++a) low[a] = std::min(low[a], c.At(k)[a]);
    const double shift[3] = {low[0] < 100 ? 100 - low[0] : 0, low[1] < 100 ? 100 - low[1] : 0,
                             low[2] < 100 ? 100 - low[2] : 0};
    for (size_t k = 0; k < c.Count(); ++k)
        for (int a = 0; a < 3; ++a) c.p[3 * k + a] += shift[a];
    *sx = shift[0];
    *sy = shift[1];
}

// The options the gridding of the control points runs with, put back afterwards.
struct GriddingOptions {
    int16_t method = gmethod, order = dorder;
    double size[2] = {cellsize[0], cellsize[1]};
    int16_t count[2] = {cellcnt[0], cellcnt[1]};
    GriddingOptions(double w, double h) {
        gmethod = 1;
        cellsize[0] = w / 150;
        cellsize[1] = h / 150;
        cellcnt[0] = cellcnt[1] = 0;
        dorder = 0;
        verbose = 0;
    }
    ~GriddingOptions() {
        verbose = 1;
        gmethod = method;
        dorder = order;
        cellsize[0] = size[0], cellsize[1] = size[1];
        cellcnt[0] = count[0], cellcnt[1] = count[1];
    }
    GriddingOptions(const GriddingOptions&) = delete;
    GriddingOptions& operator=(const GriddingOptions&) = delete;
};

// The option `window` as Max for the time of the command.
struct WindowMax {
    WindowRecord saved = window;
    WindowMax() { window = WindowRecord{}, window.mode = 2; }
    ~WindowMax() { window = saved; }
    WindowMax(const WindowMax&) = delete;
    WindowMax& operator=(const WindowMax&) = delete;
};

// Puts the control points into the working surface; false when there is no memory.
bool StoreControlPoints(const ControlPoints& c, size_t room) {
    SurfaceRecord* s = &WorkingSurface;
    s->Points = static_cast<double*>(std::malloc(std::max(room, c.Count()) * 3 * sizeof(double)));
    if (!s->Points) return false;
    std::memcpy(s->Points, c.p.data(), c.p.size() * sizeof(double));
    s->PointCount = s->PCount = static_cast<uint32_t>(c.Count());
    UpdateSurfaceExtents(s);
    return true;
}

void Describe(const Terrain& g) {
    SurfaceRecord* s = &WorkingSurface;
    SetStringField(&s->Desc, GetMsg(MsgTypeNames[g.type]));
    const std::string text = FormatMsg(MsgTerrainType, s->Desc ? s->Desc : "");
    hst_grtext(text.c_str());
    hst_printf("\n%s", text.c_str());
}

// Samples the control points' grid at random places up to n points, with noise of +-R/20.
// False when the points find no memory.
bool Sample(const Terrain& g, double sx, double sy) {
    SurfaceRecord* s = &WorkingSurface;
    const uint32_t n = static_cast<uint32_t>(g.n);
    double* grown = static_cast<double*>(std::realloc(s->Points, size_t(n) * 3 * sizeof(double)));
    if (!grown) {
        ReportNoMemory();
        return false;
    }
    s->Points = grown;
    for (uint32_t k = s->PointCount, misses = 0; k < n && misses < kMaxRedraws;) {
        double p[3] = {U() * g.w + sx + 100, U() * g.h + sy + 100, 0};
        if (!GridElevation(p)) {
            ++misses;
            continue;
        }
        misses = 0;
        p[2] += U() * g.r * 0.1 - g.r * 0.05;
        std::memcpy(s->Points + 3 * size_t(k), p, sizeof p);
        s->PointCount = s->PCount = ++k;
        if (verbose && k % 100 == 0) hst_grtext(std::to_string(k).c_str());
    }
    if (verbose) hst_grtext(std::to_string(s->PointCount).c_str());
    return true;
}

double ContourInterval(double range) {
    static const struct {
        double upTo, interval;
    } steps[] = {{40, 1}, {80, 2}, {200, 5}, {400, 10}, {800, 20}, {1000, 25}, {2000, 50}};
    for (const auto& step : steps)
        if (range <= step.upTo) return step.interval;
    return 100;
}

void SetDisplayOptions() {
    interval = ContourInterval(WorkingSurface.Pextents[5] - WorkingSurface.Pextents[2]);
    color = 1;
    std::snprintf(colcont, sizeof colcont, "%s", GetMsg(MsgIndexColoring));
    c1intvl = 5;
    c2intvl = 1;
    std::snprintf(howcolor, sizeof howcolor, "%s", GetMsg(MsgElevationPaint));
    PaintMode = 1;
    startcol = 1;
    ncolors = 6;
}

}  // namespace

void SyntheticTerrain(int32_t count) {
    RandomSeed(genseed ? genseed : ClockSeed());
    Terrain g;
    Plan(g, count);
    WindowMax whole;
    ResolveSurface(".", 0);
    FreeSurfaceData(&WorkingSurface);
    ReleaseImportReserve();
    SizeArea(g);
    hst_grtext(FormatMsg(MsgControlPoints, g.t).c_str());
    ControlPoints c;
    MakeCorners(g, c);
    MakeEdgePoints(g, c);
    MakeInteriorPoints(g, c);
    double sx = 0, sy = 0;
    Normalise(c, &sx, &sy);
    if (!StoreControlPoints(c, static_cast<size_t>(g.t) + static_cast<size_t>(g.k1))) {
        ReportNoMemory();
        return;
    }
    Describe(g);
    {
        GriddingOptions gridding(g.w, g.h);
        GridSurface();
    }
    if (!WorkingSurface.TinRunEnds) {
        hst_grtext(FormatMsg(MsgNoTin, static_cast<long>(WorkingSurface.PointCount)).c_str());
        return;
    }
    if (!Sample(g, sx, sy)) return;
    ReleaseMinNeighbourTable();
    FreeDerivedData(&WorkingSurface);
    WorkingSurface.PCount = WorkingSurface.PointCount;
    UpdateSurfaceExtents(&WorkingSurface);
    SetDisplayOptions();
    hst_grtext(GetMsg(MsgDone));
    hst_printf("\n%s", GetMsg(MsgDone));
    ZoomToSurface();
}

OM_EXPORT int u_gen(void) {
    int32_t count = 1000;
    if (GetLongDefault(6, GetMsg(MsgCountPrompt), &count) != 0) return RTNORM;
    SyntheticTerrain(count);
    return RTNORM;
}

OM_EXPORT int a_gen(void) {
    hst_retnil();
    const hst_resbuf* args = hst_getargs();
    int32_t count = 0;
    if (ArgLong(args, &count) != 0) return RTNORM;
    if (args->rbnext) {
        int16_t seed = 0;
        if (ArgShort(args->rbnext, &seed) != 0) return RTNORM;
        genseed = seed;
    }
    SyntheticTerrain(count);
    hst_retvoid();
    return RTNORM;
}
