// The surface arithmetic engine: the operator table, the value rule of each operator, the
// grid worker, the slope grids, the choice of workers and the move of the result into the
// working surface ".".
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "host/hst.h"
#include "ormesa/elevation.h"
#include "ormesa/grid.h"
#include "ormesa/import.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/points.h"
#include "ormesa/surface.h"
#include "ormesa/surface_merge.h"
#include "ormesa/surface_ops.h"
#include "ormesa/tin.h"

// Rows give a keyword, an operation number, an operand kind and a text that may be null. The
// number drives the switch in ApplyOpToValue and the routing in ApplySurfaceOp, where kind 1 means
// A is used without a second surface and kind 4 goes to the plan transforms. The closing row with
// the null keyword ends both lookup loops, so new rows must go above it.
const SopOperatorRow SopOperatorTable[] = {
    {"+", 1, 2, "+"},
    {"-", 2, 3, "-"},
    {"*", 3, 2, "*"},
    {"/", 4, 2, "/"},
    {"%", 5, 2, "%"},
    {"MIn", 21, 2, "Min"},
    {"MAx", 22, 2, "Max"},
    {"ABs", 25, 1, "Absolute value"},
    {"SQrt", 6, 1, "Square root"},
    {"EXP", 7, 1, "Exponential"},
    {"LN", 8, 1, "Logarithm"},
    {"LOG", 13, 1, "Log 10"},
    {"POW10", 14, 1, "Power of 10"},
    {"SIn", 9, 1, "Sine"},
    {"COS", 10, 1, "Cosine"},
    {"ATan", 11, 3, "Arctangent"},
    {"Floor", 12, 1, "Floor"},
    {"RECip", 27, 1, "Reciprocal"},
    {"ASLope", 28, 1, "Absolute slope"},
    {"DSLope", 31, 1, "Degree slope"},
    {"XSLope", 29, 1, "Slope in X"},
    {"YSLope", 30, 1, "Slope in Y"},
    {"DELete", 100, 1, nullptr},
    {"CLear", 102, 1, nullptr},
    {"WRite", 111, 1, nullptr},
    {"REAd", 112, 0, nullptr},
    {"WIndow", 103, 1, nullptr},
    {"CSize", 104, 1, nullptr},
    {"CCount", 105, 1, nullptr},
    {"CFactor", 106, 1, nullptr},
    {"COPy", 107, 1, nullptr},
    {"MOve", 108, 1, nullptr},
    {"REName", 115, 1, nullptr},
    {"LOad", 113, 1, nullptr},
    {"SAve", 114, 1, nullptr},
    {"SEt", 26, 2, "Set"},
    {"DESc", 116, 1, nullptr},
    {"LAyer", 117, 1, nullptr},
    {"LIst", 109, 0, nullptr},
    {"RESidual", 118, 1, "Residual"},
    {"Trend", 119, 1, "Trend"},
    {"MErge", 150, 2, "Merge"},
    {"SPlice", 151, 2, "Splice"},
    {"Zrot", 152, 4, "Z rotation"},
    {"XTrans", 153, 4, "Translate X"},
    {"YTrans", 154, 4, "Translate Y"},
    {"XSCale", 155, 4, "Scale X"},
    {"YSCale", 156, 4, "Scale Y"},
    {"Offset", 157, 1, nullptr},
    {"?", 110, 0, nullptr},
    {nullptr, 0, 0, nullptr},
};

namespace {

constexpr int MsgNoValueRule = 337;
constexpr int MsgNothingProduced = 485;
constexpr int MsgNoGrid = 556;
constexpr int MsgFewPoints = 677;          // "%ld" the result's point count
constexpr double kDegrees = 57.29577951308232;
// The grid's null value widened to double, so that a rule can return it in z and the cast back to
// float in ApplyOpToGrid yields a value IsGridNull recognises.
const double kNullValue = static_cast<double>(GridNull);

// CCount counts cells, and nodes are one more in each direction: 4 by 3 cells have 5 * 4 = 20
// nodes. Widening before the additions keeps the arithmetic out of 32-bit int.
size_t NodeCount(const SurfaceRecord* s) {
    return (static_cast<size_t>(s->CCount[0]) + 1) * (static_cast<size_t>(s->CCount[1]) + 1);
}

// Stricter than ==: 0.0 and -0.0 differ here, while a NaN matches the same NaN pattern.
bool SameBits(double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; }

// Equal cell counts, origin and far corner, bit for bit.
bool SameGridGeometry(const SurfaceRecord* a, const SurfaceRecord* b) {
    // Only when this holds may node k of one grid be read as node k of the other. The z entries of
    // the extents (2 and 5) are not compared, since they do not affect node positions.
    return a->CCount[0] == b->CCount[0] && a->CCount[1] == b->CCount[1] &&
           SameBits(a->Gextents[0], b->Gextents[0]) && SameBits(a->Gextents[1], b->Gextents[1]) &&
           SameBits(a->Gextents[3], b->Gextents[3]) && SameBits(a->Gextents[4], b->Gextents[4]);
}

// A grid of A's size with each node null, so callers write only the nodes they can compute. The
// caller owns the malloc'd array; null means memory ran out and that has been reported.
float* NullGrid(const SurfaceRecord* a) {
    const size_t n = NodeCount(a);
    float* g = static_cast<float*>(std::malloc(n * sizeof(float)));
    if (!g) {
        ReportNoMemory();
        return nullptr;
    }
    for (size_t k = 0; k < n; ++k) g[k] = GridNull;
    return g;
}

bool HasData(const SurfaceRecord* b) { return b && (b->TinRunEnds || b->Points || b->Grid); }

// Runs the points worker into `result`; one produced part when it succeeds.
int PointsPart(int op, SurfaceRecord* result, SurfaceRecord* a, SurfaceRecord* b, int kind,
               int oneValue, double constant) {
    return ApplyOpToPoints(op, result, a, b, kind, oneValue, constant) ? 1 : 0;
}

// On success the new grid passes to the result; on failure the result is left as it was. Cell
// geometry is not set here: Finish copies it from A.
int GridPart(int op, SurfaceRecord* result, SurfaceRecord* a, SurfaceRecord* b, int kind,
             int oneValue, double constant) {
    float* grid = nullptr;
    if (!ApplyOpToGrid(op, &grid, a, b, kind, oneValue, constant)) return 0;
    result->Grid = grid;
    return 1;
}

void WarnFewPoints(const SurfaceRecord* result) {
    if (result->PCount < 3) PrintMsg(MsgFewPoints, static_cast<long>(result->PCount));
}

// A combined with the surface B.
int CombineTwo(int op, int kind, SurfaceRecord* a, SurfaceRecord* b, SurfaceRecord* result) {
    SurfaceRecord* bTgrd = b ? b->Tgrd : nullptr;
    // B's triangle grid is preferred to B itself; a B with no data leaves this null and no part is
    // produced.
    SurfaceRecord* other = bTgrd ? bTgrd : HasData(b) ? b : nullptr;
    // A's triangle grid comes first, then A itself when it has a TIN or has points without a grid.
    // An A with points and a grid but no TIN therefore falls through to the grid branch below.
    SurfaceRecord* source = a->Tgrd ? a->Tgrd : (a->TinRunEnds || (a->Points && !a->Grid)) ? a : nullptr;
    int parts = 0;
    if (source) {
        if (other) parts = PointsPart(op, result, source, other, kind, 0, 0);
        WarnFewPoints(result);
    } else if (a->Grid && other) {
        // A is a grid here. A B with a triangle grid, a TIN or bare points sends the work to the
        // points worker. Between two grids the grid worker is used if the geometry matches or
        // maxsop is zero; otherwise the points worker takes both.
        if (bTgrd || b->TinRunEnds || (b->Points && !b->Grid)) {
            parts = PointsPart(op, result, a, other, kind, 0, 0);
            WarnFewPoints(result);
        } else if (SameGridGeometry(a, b) || !maxsop) {
            parts = GridPart(op, result, a, b, kind, 0, 0);
        } else {
            parts = PointsPart(op, result, a, b, kind, 0, 0);
        }
    }
    return parts;
}

// A with the constant, or A alone: its points (grid and triangle grid set aside), its grid
// and its triangle grid each give a part.
int CombineOne(int op, int kind, SurfaceRecord* a, double constant, SurfaceRecord* result) {
    int parts = 0;
    if (a->Points && a->PCount) {
        float* grid = a->Grid;
        SurfaceRecord* tgrd = a->Tgrd;
        // A is the caller's surface, so hiding its grids is temporary. Both pointers must be back
        // before the tests below, or those parts would be skipped and A would lose its data.
        a->Grid = nullptr;
        a->Tgrd = nullptr;
        parts += PointsPart(op, result, a, nullptr, kind, 1, constant);
        a->Grid = grid;
        a->Tgrd = tgrd;
        WarnFewPoints(result);
    }
    if (a->Grid) parts += GridPart(op, result, a, nullptr, kind, 1, constant);
    if (a->Tgrd) {
        // The triangle grid's result needs a record of its own. If it fails, its data and then the
        // record are freed, and parts already produced still count.
        SurfaceRecord* t = NewSurfaceRecord();
        if (!t) {
            ReportNoMemory();
        } else if (!ApplyOpToPoints(op, t, a->Tgrd, nullptr, kind, 1, constant)) {
            FreeSurfaceData(t);
            std::free(t);
        } else {
            ++parts;
            if (t->TinRunEnds) {
                // The plan extents and cell geometry of the triangle grid; the z range stays
                // the one of the computed points.
                for (int c : {0, 1, 3, 4}) t->Pextents[c] = a->Tgrd->Pextents[c];
                std::memcpy(t->CSize, a->Tgrd->CSize, sizeof t->CSize);
                std::memcpy(t->CCount, a->Tgrd->CCount, sizeof t->CCount);
            }
            // The result now owns t, and Finish moves it on with the rest.
            result->Tgrd = t;
            result->Flags |= SURF_HAS_TGRD;
        }
    }
    return parts;
}

// Differences of node (i, j) along one direction: central inside, one-sided at an edge or
// beside a null node, 0 without neighbours.
double NodeDifference(const float* g, size_t at, size_t step, bool hasLow, bool hasHigh) {
    // The flag is tested before the node is read, so at an edge the index never leaves the grid.
    const bool low = hasLow && !IsGridNull(g[at - step]);
    const bool high = hasHigh && !IsGridNull(g[at + step]);
    // The difference is per cell, and the caller divides by the cell size. For neighbours 10, 12,
    // 16 around the node 12, this gives (16 - 10) * 0.5 = 3; with only the low neighbour it is 2,
    // with only the high one 4.
    if (low && high) return (static_cast<double>(g[at + step]) - g[at - step]) * 0.5;
    if (low) return static_cast<double>(g[at]) - g[at - step];
    if (high) return static_cast<double>(g[at + step]) - g[at];
    return 0;
}

// The slope grid of A's grid into `result`: false when there is none (the working surface
// stays untouched).
bool SlopeGrid(int op, const SurfaceRecord* a, SurfaceRecord* result) {
    if (!a->Grid) {
        PrintMsg(MsgNoGrid);
        return false;
    }
    float* out = NullGrid(a);
    if (!out) return false;
    const int32_t nx = a->CCount[0], ny = a->CCount[1];
    const size_t row = static_cast<size_t>(nx) + 1;
    for (int32_t j = 0; j <= ny; ++j)
        for (int32_t i = 0; i <= nx; ++i) {
            const size_t at = j * row + i;
            // A null node of A stays null in the output, even when its neighbours have values.
            if (IsGridNull(a->Grid[at])) continue;
            const double sx = NodeDifference(a->Grid, at, 1, i > 0, i < nx) / a->CSize[0];
            const double sy = NodeDifference(a->Grid, at, row, j > 0, j < ny) / a->CSize[1];
            // Length of the gradient: sx = 3 and sy = 4 give 5. Operations 29 and 30 keep the
            // signed component instead.
            const double s = std::sqrt(sx * sx + sy * sy);
            out[at] = static_cast<float>(op == 29 ? sx : op == 30 ? sy : op == 28 ? s : s * kDegrees);
        }
    result->Grid = out;
    return true;
}

// The result becomes the working surface, keeping its layer and its place in the list.
void Finish(SurfaceRecord& result, int parts, const SurfaceRecord* a, bool twoSurfaces) {
    // With no part produced the working surface is emptied too, so an earlier result does not
    // remain.
    if (parts == 0) {
        FreeSurfaceData(&result);
        FreeSurfaceData(&WorkingSurface);
        PrintMsg(MsgNothingProduced);
        return;
    }
    if (result.Grid) {
        // The geometry is copied before the working surface is freed below, because A may be the
        // working surface itself.
        std::memcpy(result.Gextents, a->Gextents, sizeof result.Gextents);
        std::memcpy(result.CSize, a->CSize, sizeof result.CSize);
        std::memcpy(result.CCount, a->CCount, sizeof result.CCount);
    }
    // The layer is detached from the old record before its data is freed, so that the new surface
    // can take it over.
    result.Layer = WorkingSurface.Layer;
    WorkingSurface.Layer = nullptr;
    SurfaceRecord* next = WorkingSurface.Next;
    FreeSurfaceData(&WorkingSurface);
    // A plain structure copy that hands over the arrays; the caller's result must not be freed
    // afterwards.
    WorkingSurface = result;
    WorkingSurface.Next = next;
    UpdateSurfaceExtents(&WorkingSurface);
    SurfaceRecord& w = WorkingSurface;
    // Only a two-surface result made of bare points is triangulated here, and it needs at least
    // three of them. BuildTin works on the current surface, hence the switch and the restore
    // around it.
    if (twoSurfaces && w.Points && !w.TinRunEnds && !w.Grid && !w.Tgrd && w.PCount >= 3) {
        SurfaceRecord* current = CurrentSurface;
        CurrentSurface = &w;
        BuildTin();
        CurrentSurface = current;
    }
}

}  // namespace

// Saves the query state on construction and puts it back on destruction, so early returns in a
// worker restore it as well.
SurfaceQueryGuard::SurfaceQueryGuard() : current(CurrentSurface), drbase(::drbase), dorder(::dorder) {}
SurfaceQueryGuard::~SurfaceQueryGuard() {
    CurrentSurface = current;
    ::drbase = drbase;
    ::dorder = dorder;
}

// Returns the row index, not the operation number, and -1 for a null or unknown keyword. The whole
// keyword must match: "min" finds "MIn" only with anyCase.
int FindSopRow(const char* keyword, bool anyCase) {
    for (int r = 0; keyword && SopOperatorTable[r].keyword; ++r)
        if ((anyCase ? strcasecmp : std::strcmp)(SopOperatorTable[r].keyword, keyword) == 0) return r;
    return -1;
}

int FindSopRowByOp(int op) {
    for (int r = 0; SopOperatorTable[r].keyword; ++r)
        if (SopOperatorTable[r].op == op) return r;
    return -1;
}

// Writes only value[2] and returns -1 for an operation without a value rule. On division by zero z
// keeps what the caller put there, so the caller must preset it.
int ApplyOpToValue(int op, int hasB, double* value, double a, double b) {
    double& z = value[2];
    switch (op) {
    case 1: z = a + b; break;
    case 2: z = hasB ? a - b : -a; break;
    case 3: z = a * b; break;
    case 4:
        if (b != 0) z = a / b;
        break;
    case 5:  // the quotient truncated in double: no integer overflow for any operands
        // The remainder takes the sign of a: 7 and 3 give 7 - 2 * 3 = 1, while -7 and 3 give -7 +
        // 2 * 3 = -1.
        if (b != 0) z = a - std::trunc(a / b) * b;
        break;
    case 6: z = a < 0 ? kNullValue : std::sqrt(a); break;
    case 7: z = std::fabs(a) > 100 ? kNullValue : std::exp(a); break;
    // The limit is on the magnitude, so -150 gives null too, not a value near zero.
    case 8: z = a <= 0 ? kNullValue : std::log(a); break;
    case 9: z = std::sin(a); break;
    case 10: z = std::cos(a); break;
    // With B the quadrant is kept: 1 and -1 give 135 degrees. Without B, or with both zero, the
    // divisor is 1, so 1 alone gives 45 and 0 gives 0.
    case 11: z = (hasB && !(a == 0 && b == 0) ? std::atan2(a, b) : std::atan2(a, 1.0)) * kDegrees; break;
    // Rounds toward zero: -2.5 gives -2.
    case 12: z = std::trunc(a); break;
    case 13: z = a <= 0 ? kNullValue : std::log10(a); break;
    case 14: z = std::fabs(a) > 30 ? kNullValue : std::pow(10.0, a); break;
    case 21: z = a < b ? a : b; break;
    case 22: z = a > b ? a : b; break;
    case 25: z = std::fabs(a); break;
    case 26: z = b; break;
    case 27: z = a == 0 ? kNullValue : 1 / a; break;
    default: return -1;
    }
    return 0;
}

// Returns 1 and passes ownership of the new grid through gridOut. It returns 0, with gridOut
// untouched, when memory is lacking, the operation has no value rule, the user breaks off or the
// whole result is null.
int ApplyOpToGrid(int op, float** gridOut, SurfaceRecord* a, SurfaceRecord* b, int kind,
                  int oneValue, double constant) {
    float* g = NullGrid(a);
    if (!g) return 0;
    const bool sameGrid = b && b->Grid && SameGridGeometry(a, b);
    SurfaceQueryGuard guard;
    ::drbase = 1;
    // SurfaceZ is given no surface, so B is made current for its queries; the guard restores the
    // previous one.
    if (b) CurrentSurface = b;
    ProgressInterval = 100;
    ProgressCountdown = 1;
    const int32_t nx = a->CCount[0], ny = a->CCount[1];
    bool any = false;
    double y = a->Gextents[1];
    for (int32_t j = 0; j <= ny; ++j, y += a->CSize[1]) {
        double x = a->Gextents[0];
        for (int32_t i = 0; i <= nx; ++i, x += a->CSize[0]) {
            // Nodes are stored row by row: with nx = 4, node (3, 2) is at 2 * 5 + 3 = 13.
            const size_t at = static_cast<size_t>(j) * (nx + 1) + i;
            if (!IsGridNull(a->Grid[at])) {
                bool hasB = false;
                double bz = 0;
                if (oneValue) {
                    hasB = true;
                    bz = constant;
                } else if (sameGrid) {
                    // With matching geometry B's node is read directly, without interpolation. A
                    // null node counts as B having no value there.
                    hasB = !IsGridNull(b->Grid[at]);
                    bz = b->Grid[at];
                } else if (b) {
                    double q[3] = {x, y, 0};
                    hasB = SurfaceZ(q);
                    bz = q[2];
                }
                // The preset null is what remains when OperatorRuns refuses the node or the rule
                // leaves z alone, as for 5 / 0.
                double value[3] = {x, y, kNullValue};
                if (OperatorRuns(kind, hasB, b != nullptr, oneValue != 0) &&
                    ApplyOpToValue(op, hasB, value, a->Grid[at], bz) != 0) {
                    PrintMsg(MsgNoValueRule);
                    std::free(g);
                    return 0;
                }
                g[at] = static_cast<float>(value[2]);
                any = any || !IsGridNull(g[at]);
            }
            if (hst_usrbrk()) {
                std::free(g);
                return 0;
            }
        }
        ProgressTick(j);
    }
    ProgressDone(ny);
    if (!any) {
        std::free(g);
        return 0;
    }
    *gridOut = g;
    return 1;
}

void ApplySurfaceOp(int op, int kind, SurfaceRecord* a, SurfaceRecord* b, int useConstant,
                    double constant) {
    // An A without points, grid or triangle grid ends the command before anything is changed.
    if (!a || ((!a->Points || !a->PCount) && !a->Grid && !a->Tgrd)) return;
    if (kind == 4) return ApplyPlanTransform(op, a, constant);
    // Merge and splice need a second surface, so a constant is passed on as a null B, which prints
    // a message and does nothing else.
    if (op == 150 || op == 151) return MergeOrSpliceSurfaces(op, a, useConstant ? nullptr : b);
    if (op == 157) return;
    SurfaceRecord result{};
    const bool twoSurfaces = !useConstant && kind != 1;
    int parts = 0;
    if (op >= 28 && op <= 31) {
        // Returning here skips Finish, which would otherwise empty the working surface.
        if (!SlopeGrid(op, a, &result)) return;
        parts = 1;
    } else {
        QuietDuplicates = 1;
        {
            // The inner block ends the guard's life before Finish runs, so Finish starts with the
            // caller's current surface restored.
            SurfaceQueryGuard guard;
            parts = twoSurfaces ? CombineTwo(op, kind, a, b, &result) : CombineOne(op, kind, a, constant, &result);
        }
        QuietDuplicates = 0;
    }
    Finish(result, parts, a, twoSurfaces);
}
