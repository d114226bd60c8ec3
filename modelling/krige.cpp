// Gridding by ordinary kriging: the full neighbour table of the TIN, the kriging system of
// each triangle over the triangle's vertices and rings of their neighbours, and the node
// estimates from its inverse.
//
// Triangles are visited in listing order (ascending highest vertex, then slot). Each one
// tests the nodes of its plan bounding box, widened by a sixteenth of a cell on every side,
// and estimates those it contains (edges included) that hold no value yet. The system of a
// triangle is built and inverted when its first node is found and serves all its nodes.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "host/hst.h"
#include "ormesa/grid.h"
#include "ormesa/import.h"
#include "ormesa/krige.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/tin.h"

KrigeState Krige;

namespace {

constexpr int MsgSingular = 14;     // the kriging matrix is singular
constexpr int MsgNoPoints = 16;     // the surface has no points
constexpr int MsgGridMade = 51;     // "%d" x "%d" cells
constexpr double BoxMargin = 0.0625;

[[maybe_unused]] const bool Installed = (KrigeGridMethod = KrigeGrid, true);

const double* PointOf(uint32_t i) { return CurrentSurface->Points + 3 * size_t(i); }

double Cross(const double* o, const double* a, const double* b) {
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
}

double PlanDistance(const double* a, const double* b) { return std::hypot(b[0] - a[0], b[1] - a[1]); }

// Run of point i in the full table: [begin, end) of the lists after the run ends.
uint32_t FullRunBegin(const uint32_t* table, uint32_t i) { return i == 0 ? 0 : table[i - 1]; }

// Insertion sort of a short run with NeighbourAngleCompare (safe for any comparator).
void SortAboutCentre(uint32_t* first, uint32_t* last) {
    for (uint32_t* p = first + 1; p < last; ++p)
        for (uint32_t* q = p; q > first && NeighbourAngleCompare(q[-1], q[0]) > 0; --q) std::swap(q[-1], q[0]);
}

// Fills the run ends and lists of `table` (n + 2E words, with n words of scratch beyond).
void FillTable(uint32_t* table, const TinView& tin, size_t edges) {
    const uint32_t n = tin.pointCount;
    uint32_t* lists = table + n;
    uint32_t* cursor = lists + 2 * edges;  // higher-neighbour counts, then append cursors
    std::fill(cursor, cursor + n, 0u);
    for (uint32_t k = 0; k < tin.EdgeCount(); ++k) ++cursor[tin.Entry(k)];
    for (uint32_t i = 0, end = 0; i < n; ++i) table[i] = end += tin.RunLength(i) + cursor[i];
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t begin = FullRunBegin(table, i);
        std::copy(tin.neighbours + tin.RunBegin(i), tin.neighbours + tin.RunEnd(i), lists + begin);
        cursor[i] = begin + tin.RunLength(i);
    }
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t k = tin.RunBegin(i); k < tin.RunEnd(i); ++k) lists[cursor[tin.Entry(k)]++] = i;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t higher = FullRunBegin(table, i) + tin.RunLength(i);
        if (table[i] - higher < 2) continue;
        Krige.angleCentre = i;
        SortAboutCentre(lists + higher, lists + table[i]);
    }
}

// One kriging run over the current surface.
struct KrigeRun {
    SurfaceRecord* s;
    int rings;
    double c0;           // covariance at distance 0: gamma(extent diagonal)
    uint32_t* support;   // support points of the current triangle
    uint32_t m = 0;      // their number
    double* buffer = nullptr;  // right-hand side (m + 1), then the packed matrix
    size_t bufferSize = 0;     // doubles in buffer
    long computed = 0;
};

bool InSupport(const KrigeRun& run, uint32_t q) {
    return std::find(run.support, run.support + run.m, q) != run.support + run.m;
}

// The triangle's vertices and rings - 1 rings of their neighbours, in table order.
void CollectSupport(KrigeRun& run, const uint32_t v[3]) {
    const uint32_t* table = Krige.KrigeNeighbourTable;
    const uint32_t* lists = table + Krige.pointCount;
    std::copy(v, v + 3, run.support);
    run.m = 3;
    uint32_t from = 0, to = 3;
    for (int r = 1; r < run.rings && from < to; ++r, from = to, to = run.m)
        for (uint32_t t = from; t < to; ++t) {
            const uint32_t p = run.support[t];
            for (uint32_t k = FullRunBegin(table, p); k < table[p]; ++k)
                if (!InSupport(run, lists[k])) run.support[run.m++] = lists[k];
        }
}

// Builds and inverts the system of the current support points. 0 done, 1 singular, 2 no
// memory.
int BuildSystem(KrigeRun& run) {
    const size_t m = run.m;
    const size_t need = (m + 1) * (m + 2);
    if (need > run.bufferSize) {
        double* grown = static_cast<double*>(std::realloc(run.buffer, need * sizeof(double)));
        if (!grown) return 2;
        run.buffer = grown;
        run.bufferSize = need;
    }
    double* a = run.buffer + m + 1;
    for (size_t t = 0; t < m; ++t) {
        double* row = a + t * (t + 1) / 2;
        for (size_t u = 0; u < t; ++u)
            row[u] = run.c0 - VariogramValue(PlanDistance(PointOf(run.support[t]), PointOf(run.support[u])));
        row[t] = run.c0;
    }
    double* last = a + m * (m + 1) / 2;
    std::fill(last, last + m, 1.0);
    last[m] = 0.0;
    double det = 0;
    return InvertPackedSymChecked(a, static_cast<int>(m + 1), &det) ? 0 : 1;
}

// The estimate at node q from the inverted system: the weights w = inverse x c, then the
// sum of w_t z_t over the support points (the Lagrange multiplier w_m is not part of it).
double Estimate(const KrigeRun& run, const double* q) {
    const size_t m = run.m;
    double* c = run.buffer;
    const double* a = run.buffer + m + 1;
    for (size_t t = 0; t < m; ++t) c[t] = run.c0 - VariogramValue(PlanDistance(PointOf(run.support[t]), q));
    c[m] = 1.0;
    double z = 0;
    for (size_t t = 0; t < m; ++t) {
        double w = 0;
        for (size_t u = 0; u <= m; ++u) w += (u <= t ? a[t * (t + 1) / 2 + u] : a[u * (u + 1) / 2 + t]) * c[u];
        z += w * PointOf(run.support[t])[2];
    }
    return z;
}

int32_t NodeIndex(double v, int32_t hi) { return std::clamp(FloorToInt(v), 0, hi); }

// The nodes of triangle (i, entry k - 1, entry k) that it contains and that hold no value
// yet. 0 done, 1 singular system, 2 no memory.
int KrigeTriangle(KrigeRun& run, uint32_t i, uint32_t k) {
    SurfaceRecord* s = run.s;
    const uint32_t v[3] = {i, s->TinNeighbours[k - 1], s->TinNeighbours[k]};
    const double *p = PointOf(v[0]), *pa = PointOf(v[1]), *pb = PointOf(v[2]);
    const double ox = s->Gextents[0], oy = s->Gextents[1], cx = s->CSize[0], cy = s->CSize[1];
    const int32_t nx = s->CCount[0], ny = s->CCount[1];
    const int32_t c0 = NodeIndex((std::min({p[0], pa[0], pb[0]}) - ox) / cx - BoxMargin, nx);
    const int32_t c1 = NodeIndex((std::max({p[0], pa[0], pb[0]}) - ox) / cx + BoxMargin, nx);
    const int32_t r0 = NodeIndex((std::min({p[1], pa[1], pb[1]}) - oy) / cy - BoxMargin, ny);
    const int32_t r1 = NodeIndex((std::max({p[1], pa[1], pb[1]}) - oy) / cy + BoxMargin, ny);
    bool built = false;
    double y = r0 * cy + oy;
    for (int32_t r = r0; r <= r1; ++r, y += cy) {
        float* row = s->Grid + size_t(r) * (size_t(nx) + 1);
        double x = c0 * cx + ox;
        for (int32_t c = c0; c <= c1; ++c, x += cx) {
            const double q[2] = {x, y};
            if (!IsGridNull(row[c]) || Cross(q, p, pa) < 0 || Cross(q, pa, pb) < 0 || Cross(q, pb, p) < 0) continue;
            if (!built) {
                CollectSupport(run, v);
                if (const int status = BuildSystem(run)) return status;
                built = true;
            }
            row[c] = static_cast<float>(Estimate(run, q));
            ProgressTick(++run.computed);
        }
    }
    return 0;
}

void DropGrid(SurfaceRecord* s) {
    std::free(s->Grid);
    s->Grid = nullptr;
    s->CCount[0] = s->CCount[1] = 0;
}

double ExtentDiagonal(const SurfaceRecord* s) {
    return std::hypot(s->Pextents[3] - s->Pextents[0], s->Pextents[4] - s->Pextents[1]);
}

// Every triangle in listing order, with a user break polled after each point. 0, or the
// failure of KrigeTriangle.
int KrigeAllTriangles(KrigeRun& run) {
    const SurfaceRecord* s = run.s;
    const TinView tin{s->TinRunEnds, s->TinNeighbours, s->PCount};
    for (uint32_t i = 0; i < s->PCount; ++i) {
        for (uint32_t k = tin.RunBegin(i) + 1; k < tin.RunEnd(i); ++k)
            if (const int status = KrigeTriangle(run, i, k)) return status;
        if (hst_usrbrk()) break;
    }
    return 0;
}

}  // namespace

int NeighbourAngleCompare(uint32_t a, uint32_t b) {
    return Cross(PointOf(Krige.angleCentre), PointOf(a), PointOf(b)) > 0 ? 1 : -1;
}

void FreeKrigeNeighbourTable() {
    std::free(Krige.KrigeNeighbourTable);
    Krige.KrigeNeighbourTable = nullptr;
    Krige.pointCount = 0;
}

uint32_t** BuildFullNeighbourTable() {
    FreeKrigeNeighbourTable();
    SurfaceRecord* s = CurrentSurface;
    if (s->PCount == 0) {
        PrintMsg(MsgNoPoints);
        return nullptr;
    }
    if (!s->TinRunEnds) BuildTin();
    if (!s->TinRunEnds || !s->TinNeighbours || s->PCount == 0) return nullptr;
    const TinView tin{s->TinRunEnds, s->TinNeighbours, s->PCount};
    const size_t n = s->PCount, edges = tin.EdgeCount();
    uint32_t* table = static_cast<uint32_t*>(std::malloc(2 * (n + edges) * sizeof(uint32_t)));
    if (!table) {
        ReportNoMemory();
        return nullptr;
    }
    FillTable(table, tin, edges);
    if (void* shorter = std::realloc(table, (n + 2 * edges) * sizeof(uint32_t)))
        table = static_cast<uint32_t*>(shorter);
    Krige.KrigeNeighbourTable = table;
    Krige.pointCount = s->PCount;
    return &Krige.KrigeNeighbourTable;
}

void KrigeGrid() {
    SurfaceRecord* s = CurrentSurface;
    if (!s->TinRunEnds) BuildTin();
    if (!s->TinRunEnds || !s->TinNeighbours) return;
    SetupGrid();
    if (!s->Grid) return ReportNoMemory();
    if (!BuildFullNeighbourTable()) return DropGrid(s);
    uint32_t* support = static_cast<uint32_t*>(std::malloc((size_t(s->PCount) + 1) * sizeof(uint32_t)));
    KrigeRun run{s, rings < 1 ? 1 : rings, 0.0, support};
    if (!run.support) {
        DropGrid(s);
        FreeKrigeNeighbourTable();
        return ReportNoMemory();
    }
    std::fill(s->Grid, s->Grid + (size_t(s->CCount[0]) + 1) * (size_t(s->CCount[1]) + 1), GridNull);
    ShowGridSize();
    ProgressInterval = 100;
    ProgressCountdown = 1;
    run.c0 = VariogramValue(ExtentDiagonal(s));
    const int status = KrigeAllTriangles(run);
    FreeKrigeNeighbourTable();
    std::free(run.support);
    std::free(run.buffer);
    if (status != 0) {
        DropGrid(s);
        if (status == 1) PrintMsg(MsgSingular);
        else ReportNoMemory();
    }
    ProgressDone(run.computed);
    hst_grtext("");
    if (!s->Grid) return;
    MarkGridStatsStale(s);
    UpdateSurfaceExtents(s);
    PrintMsg(MsgGridMade, s->CCount[0], s->CCount[1]);
}
