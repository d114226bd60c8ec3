// Skirts: "C:GPED" / "OMI_GPED" and SkirtSurface.
//
// The usable region of a grid is the set of cells whose four corners hold values and that the
// active boundary accepts. Its edge is kept as one bit per grid edge:
//
//   (i, j+1) ---- h(i, j+1) ---- (i+1, j+1)     horizontal edge h(i, j): nodes (i, j)-(i+1, j),
//      |                             |            bit j nx + i, rows 0..ny
//   v(i, j)        cell (i, j)     v(i+1, j)    vertical edge v(i, j): nodes (i, j)-(i, j+1),
//      |                             |            bit j (nx + 1) + i, rows 0..ny-1
//   (i, j) ------- h(i, j) ------ (i+1, j)      node (i, j) at x0 + i csx, y0 + j csy
//
// Every usable cell toggles its four edges, so the set bits are exactly the edges between the
// region and the rest, and every node touches 0, 2 or 4 of them. A chain is walked from the
// lowest node of a set vertical edge, heading north, always taking the first set edge to the
// left, straight on or to the right, and clearing each bit it walks, until it is back at its
// start. The walk records its nodes; the meshes are then written from that list, so every
// mesh header counts exactly the vertices written after it, also where the region touches
// itself at a single node (four set edges meet there).
#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "host/hst.h"
#include "ormesa/alignment.h"
#include "ormesa/args.h"
#include "ormesa/boundary.h"
#include "ormesa/drawmode.h"
#include "ormesa/entity_lists.h"
#include "ormesa/grid.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/prompts.h"
#include "ormesa/surface.h"
#include "ormesa/surface_select.h"
#include "ormesa/view_commands.h"

double SkirtBase = 0;

namespace {

enum : int { MsgNoGrid = 363, MsgGridTooLarge = 375, MsgBasePrompt = 459 };
constexpr int EdgeColor = 1;
constexpr double AutoBaseDrop = 0.03;  // the automatic base lies this share of the z range below

enum Heading : int { EAST = 0, NORTH = 1, WEST = 2, SOUTH = 3 };
constexpr int Step[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};

// One bit per edge, least significant bit first within each byte.
class EdgeBits {
public:
    explicit EdgeBits(size_t count) : bytes_((count + 7) / 8, 0) {}
    bool Test(size_t k) const { return (bytes_[k >> 3] >> (k & 7)) & 1u; }
    void Toggle(size_t k) { bytes_[k >> 3] ^= static_cast<uint8_t>(1u << (k & 7)); }

private:
    std::vector<uint8_t> bytes_;
};

struct Node {
    int32_t i, j;
    bool operator==(const Node&) const = default;
};

// One grid edge: its bit array and bit number.
struct Edge {
    EdgeBits* bits;
    size_t bit;
    bool Set() const { return bits->Test(bit); }
    void Toggle() const { bits->Toggle(bit); }
};

// The grid of the current surface with its node coordinates and edge bits.
struct SkirtGrid {
    int32_t nx, ny;
    const float* values;
    const double* x;
    const double* y;
    EdgeBits horizontal, vertical;

    SkirtGrid(int32_t cellsX, int32_t cellsY, const float* z, const double* xs, const double* ys)
        : nx(cellsX), ny(cellsY), values(z), x(xs), y(ys),
          horizontal(static_cast<size_t>(cellsX) * (static_cast<size_t>(cellsY) + 1)),
          vertical((static_cast<size_t>(cellsX) + 1) * static_cast<size_t>(cellsY)) {}

    float Z(int32_t i, int32_t j) const { return values[static_cast<size_t>(j) * (nx + 1) + i]; }
    Edge H(int32_t i, int32_t j) { return {&horizontal, static_cast<size_t>(j) * nx + i}; }
    Edge V(int32_t i, int32_t j) { return {&vertical, static_cast<size_t>(j) * (nx + 1) + i}; }
    void Point(int32_t i, int32_t j, double* p) const {
        p[0] = x[i];
        p[1] = y[j];
        p[2] = Z(i, j);
    }

    // The edge leaving node n towards `heading`; false at the grid's border.
    bool EdgeFrom(Node n, int heading, Edge* edge) {
        switch (heading) {
            case EAST: return n.i < nx && (*edge = H(n.i, n.j), true);
            case NORTH: return n.j < ny && (*edge = V(n.i, n.j), true);
            case WEST: return n.i > 0 && (*edge = H(n.i - 1, n.j), true);
            default: return n.j > 0 && (*edge = V(n.i, n.j - 1), true);
        }
    }

    // Whether cell (i, j) is usable: four corners with values, accepted by the boundary.
    bool CellUsable(int32_t i, int32_t j) const {
        double p[4][3];
        const Node corners[4] = {{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}};
        for (int k = 0; k < 4; ++k) {
            if (IsGridNull(Z(corners[k].i, corners[k].j))) return false;
            Point(corners[k].i, corners[k].j, p[k]);
        }
        return ElementInBoundary(p[0], p[1], p[2], p[3]) != 0;
    }
};

// Sets the bits of the edges between the usable cells and the rest.
void MarkRegionEdges(SkirtGrid& g) {
    for (int32_t j = 0; j < g.ny; ++j)
        for (int32_t i = 0; i < g.nx; ++i) {
            if (!g.CellUsable(i, j)) continue;
            for (const Edge e : {g.H(i, j), g.H(i, j + 1), g.V(i, j), g.V(i + 1, j)}) e.Toggle();
        }
}

// Shows every set edge once as a temporary vector in colour 1, not highlighted.
void ShowRegionEdges(SkirtGrid& g) {
    double a[3], b[3];
    for (int32_t j = 0; j <= g.ny; ++j)
        for (int32_t i = 0; i <= g.nx; ++i) {
            if (i < g.nx && g.H(i, j).Set()) {
                g.Point(i, j, a);
                g.Point(i + 1, j, b);
                hst_grdraw(a, b, EdgeColor, 0);
            }
            if (j < g.ny && g.V(i, j).Set()) {
                g.Point(i, j, a);
                g.Point(i, j + 1, b);
                hst_grdraw(a, b, EdgeColor, 0);
            }
        }
}

// The first set edge from `at` to the left of `heading`, straight on or to the right, with the
// heading it leaves by; false when there is none.
bool NextEdge(SkirtGrid& g, Node at, int heading, Edge* edge, int* leave) {
    for (const int d : {(heading + 1) % 4, heading, (heading + 3) % 4})
        if (g.EdgeFrom(at, d, edge) && edge->Set()) {
            *leave = d;
            return true;
        }
    return false;
}

// Walks the chain through `start`, clearing its bits; its nodes from the start back to the
// start (counted at both ends). Every node touches an even number of set edges, so the walk
// finds a way on until it is back; a node without one (never met) leaves the chain empty.
// Each step clears a bit, so the walk ends.
std::vector<Node> TraceChain(SkirtGrid& g, Node start) {
    std::vector<Node> chain{start};
    Node at = start;
    int heading = NORTH;
    do {
        Edge edge{};
        if (!NextEdge(g, at, heading, &edge, &heading)) return {};
        edge.Toggle();  // clears it: the edge was set
        at = {at.i + Step[heading][0], at.j + Step[heading][1]};
        chain.push_back(at);
    } while (!(at == start));
    return chain;
}

// One column of a mesh: the node on top, the same position at the base below.
bool MakeColumn(const SkirtGrid& g, Node n) {
    double top[3];
    g.Point(n.i, n.j, top);
    const double base[3] = {top[0], top[1], SkirtBase};
    if (MakeEntity(hst_buildlist(RTDXF0, "VERTEX", 10, top, 0)) &&
        MakeEntity(hst_buildlist(RTDXF0, "VERTEX", 10, base, 0)))
        return true;
    hst_alert("Error creating polygon mesh vertex in omutil");
    return false;
}

// Writes one mesh of the columns [first, first + count) of `chain`; false after a refusal or
// a user break (the mesh is abandoned then).
bool MakeMesh(const SkirtGrid& g, const std::vector<Node>& chain, size_t first, size_t count) {
    if (!MakeEntity(hst_buildlist(RTDXF0, "POLYLINE", 66, 1, 70, 16, 71, static_cast<int>(count), 72, 2, 0))) {
        hst_alert("Error creating polygon mesh in omutil");
        return false;
    }
    for (size_t k = first; k < first + count; ++k) {
        if (!MakeColumn(g, chain[k]) || hst_usrbrk()) {
            hst_entmake(nullptr);
            return false;
        }
    }
    if (MakeEntity(hst_buildlist(RTDXF0, "SEQEND", 0))) return true;
    hst_alert("Error creating polygon mesh seqend in omutil");
    hst_entmake(nullptr);
    return false;
}

// The meshes of one chain of columns: at most SkirtMaxColumns each, the last column of one
// repeated as the first of the next. Stops at the first mesh that fails.
void BuildSkirtMesh(const SkirtGrid& g, const std::vector<Node>& chain) {
    const size_t columns = chain.size(), most = SkirtMaxColumns;
    for (size_t first = 0; first + 1 < columns; first += most - 1) {
        const size_t count = std::min(most, columns - first);
        if (!MakeMesh(g, chain, first, count)) return;
    }
}

// The base 3 % of the grid's z range below its lowest node.
double AutoBase(const SurfaceRecord* s) { return s->Gextents[2] - AutoBaseDrop * (s->Gextents[5] - s->Gextents[2]); }

// Whether the grid of `s` can be skirted; reported when not.
bool SkirtableGrid(const SurfaceRecord* s) {
    if (!s->Grid || s->CCount[0] <= 0 || s->CCount[1] <= 0) {
        PrintMsg(MsgNoGrid);
        return false;
    }
    const uint64_t nodes = (static_cast<uint64_t>(s->CCount[0]) + 1) * (static_cast<uint64_t>(s->CCount[1]) + 1);
    if (nodes > kMaxGridNodes) {
        PrintMsg(MsgGridTooLarge, static_cast<long>(s->CCount[0]), static_cast<long>(s->CCount[1]));
        return false;
    }
    return true;
}

void SkirtGridSurface(const SurfaceRecord* s) {
    const double* x = WalkGridNodeCoords();
    if (!x) return;
    SkirtGrid g(s->CCount[0], s->CCount[1], s->Grid, x, GridNodeY());
    MarkRegionEdges(g);
    ShowRegionEdges(g);
    DrawingVariableGuard guard;
    for (int32_t j = 0; j < g.ny; ++j)
        for (int32_t i = 0; i < g.nx; ++i) {
            if (!g.V(i, j).Set()) continue;
            const std::vector<Node> chain = TraceChain(g, {i, j});
            if (!chain.empty()) BuildSkirtMesh(g, chain);
        }
}

}  // namespace

void SkirtSurface(double base) {
    const SurfaceRecord* s = CurrentSurface;
    if (!SkirtableGrid(s)) return;
    SkirtBase = base == HugeValue ? AutoBase(s) : base;
    try {
        SkirtGridSurface(s);
    } catch (const std::bad_alloc&) {
        ReportNoMemory();
    }
}

OM_EXPORT int u_skirting(void) {
    if (ResolveSurface(nullptr, 1) != 0) return RTNORM;
    double base = AutoBase(CurrentSurface);
    if (GetRealDefault(0, GetMsg(MsgBasePrompt), &base) == 0) SkirtSurface(base);
    return RTNORM;
}

OM_EXPORT int a_skirting(void) {
    hst_retnil();
    const hst_resbuf* arg = hst_getargs();
    double base = HugeValue;
    if (arg) {
        if (ArgReal(arg, &base) != 0) return RTERROR;
        // A name of the wrong type changes nothing; a long name is refused by the lookup,
        // never cut to another surface's name.
        char name[kSurfaceReplySize];
        if (arg->rbnext && (ArgString(arg->rbnext, name, sizeof name) != 0 || ResolveSurface(name, 0) != 0))
            return RTERROR;
    }
    SkirtSurface(base);
    return hst_retvoid();
}
