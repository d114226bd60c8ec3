// Surface statistics: one pass over the TIN triangles and one over the grid cells, each
// summing plan area, surface area (Heron on the 3D sides), cut and fill against z = 0 and
// the range of the slope angles, kept in the surface's block.
#include "ormesa/stats.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "host/hst.h"
#include "ormesa/cutfill.h"
#include "ormesa/dialogs.h"
#include "ormesa/grid.h"
#include "ormesa/import.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/tin.h"
#include "ormesa/triangle_flags.h"

namespace {

constexpr int MsgComputing = 618;
constexpr int MsgLargeTin = 1298, MsgLargeGrid = 1299, MsgLargeTgrd = 1300, MsgComputeNow = 1316;
// Compared with a TIN's point count or a grid's cell count, not with a number of triangles.
constexpr uint32_t LargeModel = 7000;
constexpr double DegreesPerRadian = 57.29577951308232;

// Running sums of one pass.
struct StatsSums {
    double plan = 0, surface = 0, cut = 0, fill = 0;
    double lowSlope = 0, highSlope = 0;
    // Tells "no angle yet" from an angle of 0. Without it the low end would start at 0 and no
    // later angle could raise it; when no angle is ever added, both ends are stored as 0.
    bool anySlope = false;

    void AddSlope(double angle) {
        if (!anySlope) lowSlope = highSlope = angle, anySlope = true;
        lowSlope = std::fmin(lowSlope, angle);
        highSlope = std::fmax(highSlope, angle);
    }
    void AddVolume(double c, double f) { cut += c, fill += f; }
    // The progress step after point or row `count`; true on a user break, which leaves the
    // half not computed (plan area 0).
    bool StepStops(uint32_t count) {
        ProgressTick(static_cast<long>(count));
        if (!hst_usrbrk()) return false;
        // StatsComputed reads a zero plan area as "not computed", so the next request runs the
        // pass again. The other partial sums are still stored.
        plan = 0;
        return true;
    }
    // Words of a half: slopes, areas, volumes.
    void Store(float* words) const {
        // Callers pass the slope pair of a half, but six words are written from there, so the
        // areas and then the volumes must follow the slopes directly in the block. The sums stay
        // in drawing units until this point; only the stored words are converted.
        words[0] = static_cast<float>(lowSlope * DegreesPerRadian);
        words[1] = static_cast<float>(highSlope * DegreesPerRadian);
        words[2] = static_cast<float>(plan * arconv);
        words[3] = static_cast<float>(surface * arconv);
        words[4] = static_cast<float>(cut * volconv);
        words[5] = static_cast<float>(fill * volconv);
    }
};

// Heron's area of a triangle with sides a, b, c; 0 unless the radicand is positive.
double Heron(double a, double b, double c) {
    const double s = (a + b + c) / 2;
    // Sides 3, 4 and 5 give s = 6 and q = 6 * 3 * 2 * 1 = 36, so the area is 6. For a needle-thin
    // triangle rounding can push q just below zero, where the square root would be NaN and spoil
    // the whole sum.
    const double q = s * (s - a) * (s - b) * (s - c);
    return q > 0 ? std::sqrt(q) : 0.0;
}

double PlanLength(const double* p, const double* q) { return Length3(q[0] - p[0], q[1] - p[1], 0); }
// The 3D length, or the plan length when both ends have the same z.
double SideLength(const double* p, const double* q) {
    return Length3(q[0] - p[0], q[1] - p[1], q[2] == p[2] ? 0 : q[2] - p[2]);
}
double SurfaceArea(const double* a, const double* b, const double* c) {
    return Heron(SideLength(a, b), SideLength(a, c), SideLength(b, c));
}

bool HasTin(const SurfaceRecord* s) { return s->TinRunEnds && s->TinNeighbours && s->PCount > 0; }
bool HasGrid(const SurfaceRecord* s) { return s->Grid && s->CCount[0] > 0 && s->CCount[1] > 0; }

// Gives the surface a new block when it has none; false when memory lacks (reported).
bool EnsureBlock(SurfaceRecord* s) {
    if (s->Stats) return true;
    auto* b = static_cast<SurfaceStats*>(std::calloc(1, sizeof(SurfaceStats)));
    if (!b) {
        ReportNoMemory();
        return false;
    }
    // The zeroed block already reads as "not computed" for both halves, because the plan areas are
    // 0; the slope ranges start as 0 to 1 until a pass stores its own.
    b->tinSlopes[1] = 1.0f;
    b->gridSlopes[1] = 1.0f;
    s->Stats = b;
    return true;
}

// Asks whether to compute a large model; true for skip.
bool UserSkips(int question) { return OkSkipBox(GetMsg(question), GetMsg(MsgComputeNow)) == 1; }

// The flag is shared by the surface and its triangle grid, so one request prints the message at
// most once.
void Announce(bool* announced) {
    if (verbose && !*announced) PrintMsg(MsgComputing);
    *announced = true;
}

// The triangle grid's TIN half; true when something was computed.
bool TgrdStats(SurfaceRecord* owner, bool* announced) {
    SurfaceRecord* t = owner->Tgrd;
    // TinStatsPass works on CurrentSurface, so the triangle grid must be current while it runs;
    // each way out of this function puts the owner back.
    CurrentSurface = t;
    bool computed = false;
    if (!EnsureBlock(t)) {
        CurrentSurface = owner;
        return false;
    }
    if (HasTin(t) && !StatsComputed(t, STATS_TIN)) {
        Announce(announced);
        if (!(t->PCount > LargeModel && UserSkips(MsgLargeTgrd))) {
            TinStatsPass();
            computed = true;
        }
    }
    CurrentSurface = owner;
    return computed;
}

}  // namespace

double Length3(double dx, double dy, double dz) { return std::sqrt(dx * dx + dy * dy + dz * dz); }

bool StatsComputed(const SurfaceRecord* s, StatsHalf half) {
    if (!s->Stats) return false;
    const float plan = half == STATS_TIN ? s->Stats->tinAreas[0] : s->Stats->gridAreas[0];
    // The plan area doubles as the mark of a finished pass. A half whose triangles or cells are
    // all left out sums to 0 and is therefore computed again at each request.
    return plan != 0;
}

void ComputeSurfaceStats() {
    SurfaceRecord* s = CurrentSurface;
    if (!HasTin(s) && !HasGrid(s) && !s->Tgrd) return;
    if (!EnsureBlock(s)) return;
    bool announced = false, computed = false;
    if ((HasTin(s) && !StatsComputed(s, STATS_TIN)) || (HasGrid(s) && !StatsComputed(s, STATS_GRID))) {
        Announce(&announced);
        // With a TIN present its point count alone decides whether to ask; the cell count matters
        // only for a surface without one. The product is taken in 64 bits, since 70000 by 70000
        // cells would overflow 32. A grid of 100 by 70 cells is just large enough to ask.
        const bool skip = HasTin(s) ? s->PCount >= LargeModel && UserSkips(MsgLargeTin)
                                    : uint64_t(s->CCount[0]) * uint64_t(s->CCount[1]) >= LargeModel &&
                                          UserSkips(MsgLargeGrid);
        if (!skip) {
            // One missing half is enough to run the passes for both halves the surface has,
            // replacing results already stored.
            if (HasTin(s)) TinStatsPass();
            if (HasGrid(s)) GridStatsPass();
            computed = true;
        }
        if (!s->Tgrd && verbose) hst_printf("  Finished");
    }
    if (!s->Tgrd) return;
    // The call stands first on purpose: with the operands swapped, a true `computed` would
    // short-circuit and the triangle grid would be left out.
    computed = TgrdStats(s, &announced) || computed;
    if (computed && verbose) hst_printf("  Finished");
}

// Needs a current surface with a TIN and a statistics block, which ComputeSurfaceStats and
// TgrdStats see to before calling.
void TinStatsPass() {
    SurfaceRecord* s = CurrentSurface;
    const TinView tin{s->TinRunEnds, s->TinNeighbours, s->PCount};
    StatsSums sums;
    ProgressInterval = 100;
    ProgressCountdown = 1;
    uint32_t t = 0, i = 0;
    for (; i < s->PCount; ++i) {
        const double* c = s->Points + 3 * size_t(i);
        // Each two consecutive neighbours in the run of point i form a triangle with it, so a run
        // of 4 entries yields 3 triangles. `t` numbers the triangles across all runs and advances
        // in the loop header, so a skipped triangle still counts and the flags stay in step.
        for (uint32_t k = tin.RunBegin(i); k + 1 < tin.RunEnd(i); ++k, ++t) {
            if (TriangleSkipped(s, t)) continue;
            const double* a = s->Points + 3 * size_t(tin.Entry(k));
            const double* b = s->Points + 3 * size_t(tin.Entry(k + 1));
            sums.plan += Heron(PlanLength(a, b), PlanLength(a, c), PlanLength(b, c));
            sums.surface += SurfaceArea(a, b, c);
            double cut = 0, fill = 0;
            TriangleCutFill(c, a, b, &cut, &fill, 1);
            sums.AddVolume(cut, fill);
            const double u[3] = {a[0] - c[0], a[1] - c[1], a[2] - c[2]};
            const double v[3] = {b[0] - c[0], b[1] - c[1], b[2] - c[2]};
            const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
            // The slope is the angle between the normal u x v and the vertical. With u = (1, 0, 1)
            // and v = (0, 1, 0) the normal is (-1, 0, 1), so h = 1 and the angle is 45 degrees. A
            // triangle with a zero normal has no direction and adds no slope.
            const double h = std::hypot(n[0], n[1]);
            if (!(h == 0 && n[2] == 0)) sums.AddSlope(std::atan2(h, n[2]));
        }
        if (sums.StepStops(i)) break;
    }
    ProgressDone(static_cast<long>(i));
    sums.Store(s->Stats->tinSlopes);
}

void GridStatsPass() {
    SurfaceRecord* s = CurrentSurface;
    const double* xs = GridNodeCoords();
    const double* ys = GridNodeY();
    if (!xs || !ys) {
        ReportNoMemory();
        return;
    }
    const int32_t nx = s->CCount[0], ny = s->CCount[1];
    const double cx = s->CSize[0], cy = s->CSize[1];
    // Twice the cell area, because the horizontal part of the normal below adds the height
    // differences of two opposite edges.
    const double cellArea = cx * cy, normalHeight = 2 * cellArea;
    StatsSums sums;
    ProgressInterval = 100;
    ProgressCountdown = 1;
    int32_t j = 0;
    for (; j < ny; ++j) {
        // A row of nx cells has nx + 1 nodes: with nx = 4, node row 2 starts at index 10. The last
        // cell row also reads node row ny.
        const float* row0 = s->Grid + size_t(j) * size_t(nx + 1);
        const float* row1 = row0 + (nx + 1);
        for (int32_t i = 0; i < nx; ++i) {
            // A single null corner takes the cell out of every sum, the plan area included.
            if (IsGridNull(row0[i]) || IsGridNull(row0[i + 1]) || IsGridNull(row1[i]) || IsGridNull(row1[i + 1]))
                continue;
            const double z00 = row0[i], z10 = row0[i + 1], z01 = row1[i], z11 = row1[i + 1];
            sums.plan += cellArea;
            const double p00[3] = {xs[i], ys[j], z00}, p10[3] = {xs[i + 1], ys[j], z10};
            const double p01[3] = {xs[i], ys[j + 1], z01}, p11[3] = {xs[i + 1], ys[j + 1], z11};
            // The four corners need not lie in one plane, so the cell is split along the diagonal
            // from p00 to p11.
            sums.surface += SurfaceArea(p00, p01, p11) + SurfaceArea(p00, p10, p11);
            double cut = 0, fill = 0;
            CellCutFill(z00, z10, z11, z01, cx, cy, &cut, &fill);
            sums.AddVolume(cut, fill);
            // On unit cells rising by 1 along x, the first term is -2 and the second 0, so h = 2
            // against a height of 2: 45 degrees.
            const double h = std::hypot((z00 + z01 - z10 - z11) * cy, (z00 + z10 - z01 - z11) * cx);
            if (!(h == 0 && normalHeight == 0)) sums.AddSlope(std::atan2(h, normalHeight));
        }
        if (sums.StepStops(static_cast<uint32_t>(j))) break;
    }
    ProgressDone(static_cast<long>(j));
    sums.Store(s->Stats->gridSlopes);
}
