// Grid contour tracing: the contours of one level through the cells of the current surface's
// grid, and their closing along the edge of the data.
//
//   NW ---- N ---- NE      cell (i, j): corners SW (i, j), SE (i+1, j), NW (i, j+1), NE (i+1, j+1)
//    |              |      code bits: 1 SW, 2 SE, 4 NW, 8 NE below the level; 16 valid; 32 saddle
//    W              E      choice. A contour keeps the ground below on its left; each one-piece
//    |              |      code has an entry and an exit edge (tables below), saddles 6 and 9
//   SW ---- S ---- SE      hold two pieces chosen by bit 32.
//
// The cells that a run's levels cross are listed once per run under every level they cross
// (ContourCrossings). A level classifies the cells of its list, then traces, in row order,
// every cell of the list that still holds a piece, from where its contour begins (walking back against the direction of tracing). With
// CloseContours on, a contour that runs into the edge of the data (grid border or null
// nodes) is continued along that edge, data on the right, taking in every other contour of
// the level that enters on the way, until the walk is back at its start: each region above
// the level becomes one closed polyline. The edge walk moves only along edges that have a
// valid cell on their right and none on their left, and is bounded.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "host/hst.h"
#include "ormesa/contour_crossings.h"
#include "ormesa/contours.h"
#include "ormesa/drawmode.h"
#include "ormesa/grid.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/polyline_out.h"
#include "ormesa/surface.h"

namespace {

enum Edge : int { S = 0, E = 1, N = 2, W = 3, NoEdge = -1 };
constexpr int8_t EntryOf[16] = {NoEdge, S, E, E, W, S, NoEdge, E, N, NoEdge, N, N, W, S, W, NoEdge};
constexpr int8_t ExitOf[16] = {NoEdge, W, S, W, N, N, NoEdge, N, E, NoEdge, S, W, E, E, S, NoEdge};
constexpr int8_t Partner[16] = {0, 8, 4, 0, 2, 0, 0, 14, 1, 0, 0, 13, 0, 11, 7, 0};
constexpr int CellDi[4] = {0, 1, 0, -1};  // the neighbour across edge S, E, N, W
constexpr int CellDj[4] = {-1, 0, 1, 0};
constexpr int Opposite(int e) { return (e + 2) & 3; }

// Headings of the edge walk: 0 east, 1 north, 2 west, 3 south.
constexpr int HeadDx[4] = {1, 0, -1, 0};
constexpr int HeadDy[4] = {0, 1, 0, -1};
// Offsets of the cells on the right and on the left of an edge walked from node (a, b).
constexpr int RightDi[4] = {0, 0, -1, -1}, RightDj[4] = {-1, 0, 0, -1};
constexpr int LeftDi[4] = {0, -1, -1, 0}, LeftDj[4] = {0, 0, -1, -1};
// The edge of the right cell that the walk runs along: east N, north W, west S, south E.
constexpr int WalkedEdge[4] = {N, W, S, E};

struct GridTraceState {
    const float* z = nullptr;
    int32_t nx = 0, ny = 0;
    size_t cols = 0;
    const double* X = nullptr;
    const double* Y = nullptr;
    double csx = 0, csy = 0;
    uint8_t* flags = nullptr;
    float L = 0;
    bool repeat = false;
    int32_t startNode[2] = {0, 0};
    int32_t backCell[2] = {0, 0};  // hand-back of a continued contour: its last cell and code
    int backCode = 0;
    long walkBudget = 0;
    // The valid cells (number j * nx + i) listed under the levels of the run that they cross,
    // and the two rows of node ranks that list them.
    ContourCrossings crossings;
    std::vector<uint32_t> rankLow, rankHigh;
};
GridTraceState G;

float Z(int32_t i, int32_t j) { return G.z[static_cast<size_t>(j) * G.cols + static_cast<size_t>(i)]; }
bool InGrid(int32_t i, int32_t j) { return i >= 0 && j >= 0 && i < G.nx && j < G.ny; }
uint8_t& Flag(int32_t i, int32_t j) { return G.flags[static_cast<size_t>(j) * G.nx + static_cast<size_t>(i)]; }
bool Valid(int32_t i, int32_t j) { return InGrid(i, j) && (Flag(i, j) & 16); }

bool IsSaddle(int code) { return code == 6 || code == 9; }

// The piece of a saddle entered through `edge` (-1 when the saddle has no such entry).
int SaddleByEntry(uint8_t f, int edge) {
    const bool b = f & 32;
    if ((f & 15) == 6) return edge == E ? (b ? 7 : 2) : edge == W ? (b ? 14 : 4) : -1;
    return edge == N ? (b ? 8 : 11) : edge == S ? (b ? 1 : 13) : -1;
}
// The piece of a saddle left through `edge`.
int SaddleByExit(uint8_t f, int edge) {
    const bool b = f & 32;
    if ((f & 15) == 6) return edge == N ? (b ? 7 : 4) : edge == S ? (b ? 14 : 2) : -1;
    return edge == W ? (b ? 1 : 11) : edge == E ? (b ? 8 : 13) : -1;
}

// Fraction along an edge from its first end (value a) to its second (b), measured from the
// lower end.
double EdgeFraction(double a, double b) {
    const double L = G.L;
    return a < b ? (L - a) / (b - a) : 1 - (L - b) / (a - b);
}

void Crossing(int32_t i, int32_t j, int edge, double* p) {
    p[2] = Contours.ContourLevel;
    switch (edge) {
    case S: p[0] = G.X[i] + EdgeFraction(Z(i, j), Z(i + 1, j)) * G.csx, p[1] = G.Y[j]; break;
    case N: p[0] = G.X[i] + EdgeFraction(Z(i, j + 1), Z(i + 1, j + 1)) * G.csx, p[1] = G.Y[j + 1]; break;
    case W: p[0] = G.X[i], p[1] = G.Y[j] + EdgeFraction(Z(i, j), Z(i, j + 1)) * G.csy; break;
    default: p[0] = G.X[i + 1], p[1] = G.Y[j] + EdgeFraction(Z(i + 1, j), Z(i + 1, j + 1)) * G.csy; break;
    }
}

void AddNode(int32_t a, int32_t b) {
    const double p[3] = {G.X[a], G.Y[b], Contours.ContourLevel};
    AddVertex(p);
}

bool AtStart(int32_t a, int32_t b) { return a == G.startNode[0] && b == G.startNode[1]; }

// The piece of cell (i, j) that continues a contour entering through `entered`; 0 when the
// cell is outside the grid, holds no piece, or holds none that enters there (already traced).
int NextPiece(int32_t i, int32_t j, int entered) {
    if (!InGrid(i, j)) return 0;
    const uint8_t f = Flag(i, j);
    const int code = f & 15;
    if (code == 0 || code == 15) return 0;
    int piece = code;
    if (IsSaddle(code)) {
        piece = SaddleByEntry(f, entered);
        if (piece < 0) {
            hst_fail("trace(4)");
            return 0;
        }
    }
    return EntryOf[piece] == entered ? piece : 0;
}

void FollowDataEdge(int code, int32_t i, int32_t j);

// Traces one contour from the entry edge of piece `c` of cell (i, j). In continuation mode
// the contour is appended to the open polyline and, at the edge of the data, its last cell
// and code are left in G.backCell / G.backCode.
void TraceGridContour(int c, int32_t i, int32_t j, bool closed, bool continuation) {
    const int entry = EntryOf[c];
    if (entry < 0) {
        hst_fail("trace(1)");
        return;
    }
    double p[3];
    Crossing(i, j, entry, p);
    if (!continuation) {
        static constexpr int NodeDi[4] = {1, 1, 0, 0}, NodeDj[4] = {0, 1, 1, 0};  // above end
        G.startNode[0] = i + NodeDi[entry];
        G.startNode[1] = j + NodeDj[entry];
        BeginPolyline(closed || Contours.CloseContours, 0);
    }
    AddVertex(p);
    for (;;) {
        uint8_t& f = Flag(i, j);
        if (IsSaddle(f & 15)) {
            if (!Partner[c]) hst_fail("trace(2)");
            f = static_cast<uint8_t>((f & ~15) | Partner[c]);
            G.repeat = true;
        } else {
            f = static_cast<uint8_t>(f & ~15);
        }
        const int exit = ExitOf[c];
        if (exit < 0) {
            hst_fail("trace(3)");
            break;
        }
        Crossing(i, j, exit, p);
        const int next = NextPiece(i + CellDi[exit], j + CellDj[exit], Opposite(exit));
        if (next == 0) break;
        AddVertex(p);
        i += CellDi[exit];
        j += CellDj[exit];
        c = next;
    }
    if (!closed) AddVertex(p);
    if (Contours.CloseContours && !closed) {
        if (continuation) {
            G.backCell[0] = i;
            G.backCell[1] = j;
            G.backCode = c;
            return;
        }
        FollowDataEdge(c, i, j);
    }
    EndPolyline();
}

// Where the edge walk stands after a contour left cell (i, j) through the exit of `code`:
// the exit edge's end that is not below, heading along the edge of the data.
void WalkStart(int code, int32_t i, int32_t j, int32_t& a, int32_t& b, int& h) {
    switch (ExitOf[code]) {
    case W: a = i, b = j + 1, h = 1; break;
    case S: a = i, b = j, h = 2; break;
    case N: a = i + 1, b = j + 1, h = 0; break;
    default: a = i + 1, b = j, h = 3; break;
    }
}

// The edge from node (a, b) in heading h runs along the edge of the data: a valid cell on
// its right, none on its left.
bool DataEdge(int32_t a, int32_t b, int h) {
    return Valid(a + RightDi[h], b + RightDj[h]) && !Valid(a + LeftDi[h], b + LeftDj[h]);
}

// The piece of the cell right of the edge from (a, b) in heading h that enters the data
// through that edge; 0 when none.
int EnteringPiece(int32_t a, int32_t b, int h, int32_t& ci, int32_t& cj) {
    ci = a + RightDi[h];
    cj = b + RightDj[h];
    return NextPiece(ci, cj, WalkedEdge[h]);
}

void FollowDataEdge(int code, int32_t i, int32_t j) {
    int32_t a, b;
    int h;
    WalkStart(code, i, j, a, b, h);
    if (AtStart(a, b)) return AddNode(a, b);
    while (G.walkBudget-- > 0) {
        int move = -1;
        for (int turn : {1, 0, 3}) {
            if (DataEdge(a, b, (h + turn) & 3)) {
                move = (h + turn) & 3;
                break;
            }
        }
        if (move < 0) {
            hst_fail("edge(1)");
            return;
        }
        int32_t ci, cj;
        const int piece = EnteringPiece(a, b, move, ci, cj);
        if (move != h) AddNode(a, b);
        if (piece) {
            TraceGridContour(piece, ci, cj, false, true);
            WalkStart(G.backCode, G.backCell[0], G.backCell[1], a, b, h);
        } else {
            a += HeadDx[move];
            b += HeadDy[move];
            h = move;
        }
        if (AtStart(a, b)) return AddNode(a, b);
        if (hst_usrbrk()) return;
    }
    hst_fail("edge(2)");
}

// Walks back against the direction of tracing to where the contour through cell (i, j)
// begins, then traces it.
void StartGridTrace(int32_t i, int32_t j) {
    const uint8_t f0 = Flag(i, j);
    int c = f0 & 15;
    if (IsSaddle(c)) c = c == 6 ? (f0 & 32 ? 7 : 4) : (f0 & 32 ? 8 : 11);
    const int first = c;
    int32_t ci = i, cj = j;
    bool closed = false;
    for (long steps = 0;; ++steps) {
        const int entry = EntryOf[c];
        if (entry < 0) {
            hst_fail("strace(3)");
            return;
        }
        const int32_t ni = ci + CellDi[entry], nj = cj + CellDj[entry];
        if (!InGrid(ni, nj)) break;
        const uint8_t nf = Flag(ni, nj);
        int piece = nf & 15;
        if (piece == 0) break;
        const int left = Opposite(entry);  // the neighbour's exit edge
        if (IsSaddle(piece)) {
            piece = SaddleByExit(nf, left);
            if (piece < 0) {
                hst_fail((nf & 15) == 6 ? "strace(1)" : "strace(2)");
                break;
            }
        }
        if (ExitOf[piece] != left) break;
        // Back in the first cell through the first piece: a closed contour. Entering it through
        // its other piece (a saddle crossed twice) goes on.
        if (ni == i && nj == j && piece == first) {
            closed = true;
            ci = i, cj = j, c = first;
            break;
        }
        ci = ni, cj = nj, c = piece;
        if (steps > static_cast<long>(G.nx) * G.ny * 2) {
            hst_fail("strace(4)");
            break;
        }
    }
    TraceGridContour(c, ci, cj, closed, false);
}

// Saddle choice of cell (i, j) with code 6 or 9: the corners' rise over their outward
// neighbours, each difference cut toward zero, summed in double.
bool SaddleBit(int32_t i, int32_t j, int code) {
    double sum = 0;
    auto add = [&](int32_t ci, int32_t cj, int32_t ni, int32_t nj) {
        const float n = Z(ni, nj);
        if (!IsGridNull(n)) sum += std::trunc(static_cast<double>(Z(ci, cj)) - n);
    };
    if (i > 0) add(i, j, i - 1, j), add(i, j + 1, i - 1, j + 1);
    if (j > 0) add(i, j, i, j - 1), add(i + 1, j, i + 1, j - 1);
    if (i < G.nx - 1) add(i + 1, j, i + 2, j), add(i + 1, j + 1, i + 2, j + 1);
    if (j < G.ny - 1) add(i, j + 1, i, j + 2), add(i + 1, j + 1, i + 1, j + 2);
    if (code == 6) sum = -sum;
    return sum > 0;
}

// The ranks of the nodes of row j among the run's levels; null nodes get 0 (no valid cell
// reads them).
void RankRow(int32_t j, std::vector<uint32_t>& ranks) {
    const float* z = G.z + static_cast<size_t>(j) * G.cols;
    uint32_t hint = 0;
    for (size_t i = 0; i < G.cols; ++i) ranks[i] = IsGridNull(z[i]) ? 0 : (hint = G.crossings.Rank(z[i], hint));
}

// Every valid cell in row order with the ranks of its lowest and highest corner.
template <class Emit>
void CellSpans(Emit emit) {
    RankRow(0, G.rankLow);
    for (int32_t j = 0; j < G.ny; ++j) {
        RankRow(j + 1, G.rankHigh);
        const uint8_t* row = G.flags + static_cast<size_t>(j) * G.nx;
        const uint32_t* low = G.rankLow.data();
        const uint32_t* high = G.rankHigh.data();
        for (int32_t i = 0; i < G.nx; ++i) {
            if (!(row[i] & 16)) continue;
            const uint32_t lo = std::min(std::min(low[i], low[i + 1]), std::min(high[i], high[i + 1]));
            const uint32_t hi = std::max(std::max(low[i], low[i + 1]), std::max(high[i], high[i + 1]));
            if (hi > lo) emit(static_cast<uint32_t>(static_cast<size_t>(j) * G.nx + i), lo, hi);
        }
        std::swap(G.rankLow, G.rankHigh);
    }
}

// Classifies a cell that the level crosses: 16 plus its below bits and the saddle choice.
void ClassifyCell(uint32_t cell) {
    const int32_t i = static_cast<int32_t>(cell % G.nx), j = static_cast<int32_t>(cell / G.nx);
    const float L = G.L;
    const int code = (Z(i, j) < L ? 1 : 0) | (Z(i + 1, j) < L ? 2 : 0) | (Z(i, j + 1) < L ? 4 : 0) |
                     (Z(i + 1, j + 1) < L ? 8 : 0);
    uint8_t f = static_cast<uint8_t>(16 | code);
    if (IsSaddle(code) && SaddleBit(i, j, code)) f |= 32;
    G.flags[cell] = f;
}

}  // namespace

bool BeginGridContours() {
    const SurfaceRecord* s = CurrentSurface;
    G = GridTraceState{};
    G.z = s->Grid;
    G.nx = s->CCount[0];
    G.ny = s->CCount[1];
    G.cols = static_cast<size_t>(G.nx) + 1;
    G.X = GridNodes.x;
    G.Y = GridNodeY();
    G.csx = s->CSize[0];
    G.csy = s->CSize[1];
    G.flags = Contours.ContourCellFlags;
    if (!G.X || !G.flags) return false;
    // Cells are numbered in 32 bits.
    if (static_cast<uint64_t>(G.nx) * static_cast<uint64_t>(G.ny) >= ContourCrossings::NoLevel) return false;
    try {
        G.rankLow.resize(G.cols);
        G.rankHigh.resize(G.cols);
    } catch (...) {
        return false;
    }
    return true;
}

bool PlanGridLevels(const std::vector<double>& planned) {
    // Cells are classified against the levels in single precision.
    std::vector<double> single;
    try {
        for (const double level : planned) single.push_back(static_cast<float>(level));
    } catch (...) {
        return false;
    }
    const size_t cells = static_cast<size_t>(G.nx) * static_cast<size_t>(G.ny);
    return G.crossings.Plan(std::move(single), cells / 2 + 65536, [](auto emit) { CellSpans(emit); });
}

void EndGridContours() { G = GridTraceState{}; }

void ContourGridLevel() {
    G.L = static_cast<float>(Contours.ContourLevel);
    SetSplitColor(G.L);
    const std::span<const uint32_t> cells = G.crossings.ElementsOf(G.L, [](auto emit) { CellSpans(emit); });
    for (const uint32_t cell : cells) ClassifyCell(cell);
    if (DrawMode == DRAW_ENTITIES && color) SetCeColor(HostColor(Contours.ContourColorIndex));
    hst_grtext(RealToText(Contours.ContourLevel));
    G.walkBudget = 4 * (static_cast<long>(G.nx) + 1) * (static_cast<long>(G.ny) + 1) + 16;
    do {
        G.repeat = false;
        for (const uint32_t cell : cells)
            if (G.flags[cell] & 15) StartGridTrace(static_cast<int32_t>(cell % G.nx), static_cast<int32_t>(cell / G.nx));
    } while (G.repeat);
    AdvanceCycleColor();
}
