// Gridding by a trend surface: the normal equations of the least-squares polynomial are
// accumulated point by point (no design matrix is kept), solved by Gaussian elimination
// with partial pivoting, and the polynomial is evaluated at every grid node.
//
// Working memory of a fit: one vector of 2m + 1 doubles (m right-hand sides that become the
// coefficients, then the m + 1 basis values) and the m x m normal matrix, row-major.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "host/hst.h"
#include "ormesa/grid.h"
#include "ormesa/import.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/trend.h"

TrendFitState TrendFit;

namespace {

constexpr int MsgNoPoints = 16;
constexpr int MsgFitting = 59;    // status line
constexpr int MsgSingular = 60;
constexpr int MsgSolving = 399;   // status line

[[maybe_unused]] const bool Installed = (TrendGridMethod = TrendGrid, true);

// The arrays of one fit, freed when it ends.
struct FitArrays {
    double* vector = nullptr;  // m coefficients, then the m + 1 basis values
    double* matrix = nullptr;  // m x m
    ~FitArrays() {
        std::free(vector);
        std::free(matrix);
        TrendFit.basis = nullptr;
    }
    void FreeMatrix() {
        std::free(matrix);
        matrix = nullptr;
    }
};

void DropGrid(SurfaceRecord* s) {
    std::free(s->Grid);
    s->Grid = nullptr;
    s->CCount[0] = s->CCount[1] = 0;
}

// The centring and scaling of the coordinates; false when the points have no x or no y
// extent (the scale would be infinite).
struct Scaling {
    double xc, yc, sx, sy;
};
bool ScalingOf(const SurfaceRecord* s, Scaling* k) {
    const double* e = s->Pextents;
    if (!(e[3] > e[0]) || !(e[4] > e[1])) return false;
    *k = {(e[0] + e[3]) / 2, (e[1] + e[4]) / 2, 4096 / (e[3] - e[0]), 4096 / (e[4] - e[1])};
    return std::isfinite(k->sx) && std::isfinite(k->sy);
}

// The normal equations M c = b of the surface's points, accumulated in order until the
// user breaks off (the point being read then is still counted).
void Accumulate(const SurfaceRecord* s, const Scaling& k, double* b, double* matrix, int64_t m) {
    const double* phi = TrendFit.basis;
    for (uint32_t n = 0; n < s->PCount; ++n) {
        ProgressTick(n);
        const double* p = s->Points + 3 * static_cast<size_t>(n);
        TrendFit.x = (p[0] - k.xc) * k.sx;
        TrendFit.y = (p[1] - k.yc) * k.sy;
        TrendBasis();
        for (int64_t r = 0; r < m; ++r) {
            b[r] += phi[r] * p[2];
            double* row = matrix + r * m;
            for (int64_t c = r; c < m; ++c) {
                row[c] += phi[r] * phi[c];
                matrix[c * m + r] = row[c];
            }
        }
        if (hst_usrbrk()) break;
    }
}

// The polynomial with coefficients `coef` at every node, row 0 first.
long Evaluate(SurfaceRecord* s, const Scaling& k, const double* coef, int64_t m) {
    const double* phi = TrendFit.basis;
    const int32_t nx = s->CCount[0], ny = s->CCount[1];
    const double dx = s->CSize[0] * k.sx, dy = s->CSize[1] * k.sy;
    long nodes = 0;
    TrendFit.y = (s->Gextents[1] - k.yc) * k.sy;
    for (int32_t r = 0; r <= ny; ++r, TrendFit.y += dy) {
        float* row = s->Grid + static_cast<size_t>(r) * (static_cast<size_t>(nx) + 1);
        TrendFit.x = (s->Gextents[0] - k.xc) * k.sx;
        for (int32_t c = 0; c <= nx; ++c, TrendFit.x += dx) {
            TrendBasis();
            double z = coef[0];
            for (int64_t t = 1; t < m; ++t) z += coef[t] * phi[t];
            row[c] = static_cast<float>(z);
            ProgressTick(++nodes);
        }
    }
    return nodes;
}

}  // namespace

int64_t SetTrendTerms() {
    TrendFitState& t = TrendFit;
    t.tx = std::max<int32_t>(0, torder[0]);
    t.ty = std::max<int32_t>(0, torder[1]);
    t.tensor = ttype == 2;
    t.terms = t.tensor ? int64_t{t.tx + 1} * (t.ty + 1) : int64_t{t.tx + 2} * (t.tx + 1) / 2;
    return t.terms;
}

void TrendBasis() {
    const TrendFitState& t = TrendFit;
    double* phi = t.basis;
    int64_t k = 1;
    double yPower = 1.0;
    for (int32_t j = 0; j <= (t.tensor ? t.ty : t.tx); ++j, yPower *= t.y) {
        double v = yPower;
        for (int32_t i = 0; i <= (t.tensor ? t.tx : t.tx - j); ++i, v *= t.x)
            if (i || j) phi[k++] = v;
    }
}

double SolveLinearSystem(double* a, double* b, int64_t m) {
    double det = 1.0;
    for (int64_t i = 0; i < m; ++i) {
        double* row = a + i * m;
        int64_t p = i;
        for (int64_t r = i + 1; r < m; ++r)
            if (std::fabs(a[r * m + i]) > std::fabs(a[p * m + i])) p = r;
        if (p != i) {
            std::swap_ranges(row + i, row + m, a + p * m + i);
            std::swap(b[i], b[p]);
            det = -det;
        }
        const double pivot = row[i];
        if (pivot == 0.0) return 0.0;
        det *= pivot;
        for (int64_t k = i + 1; k < m; ++k) row[k] /= pivot;
        b[i] /= pivot;
        for (int64_t j = i + 1; j < m; ++j) {
            double* other = a + j * m;
            const double f = other[i];
            for (int64_t k = i + 1; k < m; ++k) other[k] -= row[k] * f;
            b[j] -= b[i] * f;
        }
    }
    for (int64_t i = m - 1; i >= 0; --i)
        for (int64_t k = i + 1; k < m; ++k) b[i] -= a[i * m + k] * b[k];
    return det;
}

void TrendGrid() {
    SurfaceRecord* s = CurrentSurface;
    if (!s->Points || s->PCount == 0) return PrintMsg(MsgNoPoints);
    const int64_t m = SetTrendTerms();
    const int setup = SetupGrid();
    if (setup != GRID_READY) {
        if (setup == GRID_NO_MEMORY || setup == GRID_TOO_LARGE) ReportNoMemory();
        return;
    }
    FitArrays w;
    const size_t terms = static_cast<size_t>(m);
    w.vector = static_cast<double*>(std::calloc(2 * terms + 1, sizeof(double)));
    if (w.vector) w.matrix = static_cast<double*>(std::calloc(terms * terms, sizeof(double)));
    if (!w.matrix) {
        DropGrid(s);
        return ReportNoMemory();
    }
    double* b = w.vector;
    TrendFit.basis = w.vector + m;
    TrendFit.basis[0] = 1.0;
    if (verbose) hst_grtext(FormatMsg(MsgFitting).c_str());
    Scaling k{};
    if (!ScalingOf(s, &k)) {
        DropGrid(s);
        return PrintMsg(MsgSingular);
    }
    ProgressInterval = 100;
    ProgressCountdown = 1;
    Accumulate(s, k, b, w.matrix, m);
    ProgressDone(m);
    if (verbose) hst_grtext(FormatMsg(MsgSolving).c_str());
    ProgressInterval = 1;
    if (SolveLinearSystem(w.matrix, b, m) == 0.0) {
        DropGrid(s);
        return PrintMsg(MsgSingular);
    }
    ProgressDone(m);
    w.FreeMatrix();
    ShowGridSize();
    ProgressInterval = 100;
    const long nodes = Evaluate(s, k, b, m);
    MarkGridStatsStale(s);
    UpdateSurfaceExtents(s);
    ProgressDone(nodes);
}
