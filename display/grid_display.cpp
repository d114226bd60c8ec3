// The grid display: "C:GRD" / "OMI_GRD" and the drawing routine DrawGrid.
//
// Node (i, j) is row i, column j of the grid, at (x[j], y[i]) of the cached node
// coordinates. Cell (i, j) has the corners, in drawing order,
//
//     p4 (i+1, j) ---- p3 (i+1, j+1)      edges: bottom p1-p2, right p2-p3,
//        |                  |                    top p3-p4, left p4-p1
//     p1 (i, j)   ---- p2 (i, j+1)        (3DFACE flags 1, 2, 4, 8)
//
// and is valid when none of its four nodes is blank. Every element is coloured by the paint
// colour of node (i, j): positive a colour, 0 left out, -1 the ordinary colour.
#include "ormesa/grid_display.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/hst.h"
#include "ormesa/args.h"
#include "ormesa/boundary.h"
#include "ormesa/dialogs.h"
#include "ormesa/drawmode.h"
#include "ormesa/grid.h"
#include "ormesa/import.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/paint_colors.h"
#include "ormesa/paint_legend.h"
#include "ormesa/paint_mode.h"
#include "ormesa/points_display.h"
#include "ormesa/prompts.h"
#include "ormesa/surface.h"
#include "ormesa/surface_select.h"

namespace {

enum : int {
    MsgHasBreaklines = 52, MsgMeshIgnoresBoundary = 54, MsgMeshBasePrompt = 55, MsgNoFillValue = 57,
    MsgPolyfaceTooLarge = 58, MsgDefaultStyle = 390, MsgDefaultLineOption = 391, MsgStylePrompt = 392,
    MsgTrimPrompt = 393, MsgYes = 394, MsgBreaklinesIgnored = 395, MsgMakingMesh = 396,
    MsgMeshTooLarge = 397, MsgMeshNoCells = 398, MsgLineOptionPrompt = 400,
};
constexpr int KeywordPromptBit = 256;
constexpr int32_t MeshMaxCells = 255;          // cells of a polygon mesh in each direction
constexpr int64_t PolyfaceLimit = 32766;       // bound of the cell count OR row and column counts
constexpr uint16_t PolyfaceMaxVertex = 32767;  // vertex numbers are 16-bit groups
constexpr uint16_t NodeInBoundary = 0xFFFF;    // polyface node table: corner of a cell inside
constexpr uint16_t NodeLeftOut = 0xFFFE;       // polyface node table: no vertex
constexpr uint32_t FacePollMask = 15;          // the polyface of points polls every 16 faces
constexpr char MeshLayer[] = "0";
constexpr char LineChoices[] = "idhvb ";

// The grid of the current surface with its node coordinates.
struct GridView {
    int32_t nx, ny;
    const float* values;
    const double* x;
    const double* y;

    size_t Index(int32_t i, int32_t j) const { return static_cast<size_t>(i) * (nx + 1) + j; }
    const float* Node(int32_t i, int32_t j) const { return values + Index(i, j); }
    bool Has(int32_t i, int32_t j) const { return !IsGridNull(*Node(i, j)); }
    void Point(int32_t i, int32_t j, double* p) const {
        p[0] = x[j];
        p[1] = y[i];
        p[2] = *Node(i, j);
    }
    bool CellValid(int32_t i, int32_t j) const {
        return Has(i, j) && Has(i, j + 1) && Has(i + 1, j + 1) && Has(i + 1, j);
    }
    // Corners p1..p4 of cell (i, j).
    void Corners(int32_t i, int32_t j, double (*p)[3]) const {
        Point(i, j, p[0]);
        Point(i, j + 1, p[1]);
        Point(i + 1, j + 1, p[2]);
        Point(i + 1, j, p[3]);
    }
    bool CellInBoundary(int32_t i, int32_t j) const {
        double p[4][3];
        Corners(i, j, p);
        return ElementInBoundary(p[0], p[1], p[2], p[3]) != 0;
    }
    bool NodeInside(int32_t i, int32_t j) const {
        double p[3];
        Point(i, j, p);
        return ElementInBoundary(p, nullptr, nullptr, nullptr) != 0;
    }
    int32_t Color(int32_t i, int32_t j, int32_t kind) const { return CellColor(i, j, Node(i, j), kind); }
};

enum : int32_t { KIND_ROW = 1, KIND_COLUMN = 2 };

// ---- Temporary vectors --------------------------------------------------------------------

void DrawVector(const double* a, const double* b, int32_t color) {
    if (color > 0) hst_grdraw(a, b, color, 0);
    else hst_grdraw(a, b, std::abs(showcolor), showhi);
}

void DrawNodeDots(const GridView& g) {
    for (int32_t i = 0; i <= g.ny; ++i) {
        for (int32_t j = 0; j <= g.nx; ++j) {
            if (!g.Has(i, j) || !g.NodeInside(i, j)) continue;
            const int32_t c = g.Color(i, j, KIND_ROW);
            if (c == 0) continue;
            double p[3];
            g.Point(i, j, p);
            DrawVector(p, p, c);
        }
        if (hst_usrbrk()) return;
    }
}

// The segment from node (i, j) to node (i + di, j + dj) when both ends have values inside the
// boundary.
void DrawSegment(const GridView& g, int32_t i, int32_t j, int32_t di, int32_t dj, int32_t kind) {
    if (!g.Has(i, j) || !g.Has(i + di, j + dj) || !g.NodeInside(i, j) || !g.NodeInside(i + di, j + dj)) return;
    const int32_t c = g.Color(i, j, kind);
    if (c == 0) return;
    double a[3], b[3];
    g.Point(i, j, a);
    g.Point(i + di, j + dj, b);
    DrawVector(a, b, c);
}

void DrawGridVectors(const GridView& g, char option) {
    if (option == 'd') return DrawNodeDots(g);
    if (option != 'v') {
        for (int32_t i = 0; i <= g.ny; ++i) {
            for (int32_t j = 0; j < g.nx; ++j) DrawSegment(g, i, j, 0, 1, KIND_ROW);
            if (hst_usrbrk()) break;
        }
    }
    if (option != 'h') {
        for (int32_t j = 0; j <= g.nx; ++j) {
            for (int32_t i = 0; i < g.ny; ++i) DrawSegment(g, i, j, 1, 0, KIND_COLUMN);
            if (hst_usrbrk()) break;
        }
    }
}

// ---- Entities -----------------------------------------------------------------------------

// CECOLOR follows the element colours: set whenever the colour changes (-1 the user's).
struct EntityColor {
    int32_t last = 0;
    void Take(int32_t c) {
        if (c == last) return;
        SetCeColor(static_cast<int16_t>(c == -1 ? SavedCeColor : c));
        last = c;
    }
};

// Abandons the mesh being made; false, for the caller to answer.
bool AbandonMesh() {
    hst_entmake(nullptr);
    return false;
}

// Makes one entity of a built list (released here). A list that could not be built or that
// the host refused prints its error text and abandons the mesh: false then.
bool MakeMeshEntity(hst_resbuf* list, const char* buildError, const char* makeError) {
    if (!list) {
        hst_printf("%s", buildError);
        return AbandonMesh();
    }
    const bool made = hst_entmake(list) == RTNORM;
    hst_relrb(list);
    if (!made) hst_printf("%s", makeError);
    return made || AbandonMesh();
}

void DrawGridPoints(const GridView& g, EntityColor& color) {
    for (int32_t i = 0; i <= g.ny; ++i) {
        for (int32_t j = 0; j <= g.nx; ++j) {
            if (!g.Has(i, j) || !g.NodeInside(i, j)) continue;
            const int32_t c = g.Color(i, j, KIND_ROW);
            if (c == 0) continue;
            color.Take(c);
            double p[3];
            g.Point(i, j, p);
            DrawPoint(p);
        }
        if (hst_usrbrk()) return;
    }
}

// Invisible-edge bits of cell (i, j) for the face styles: 1 bottom, 2 right, 4 top, 8 left.
// With `avoid` the bottom and left edges shared with a drawn neighbour are left to it.
int FaceEdgeFlags(const GridView& g, int32_t i, int32_t j, char option) {
    const bool rows = option == 'v' || option == 'i', columns = option == 'h' || option == 'i';
    int flags = (columns ? 2 | 8 : 0) | (rows ? 1 | 4 : 0);
    if (!rows && avoid && i > 0 && g.Has(i - 1, j) && g.Has(i - 1, j + 1) && g.CellInBoundary(i - 1, j)) flags |= 1;
    if (!columns && avoid && j > 0 && g.Has(i, j - 1) && g.Has(i + 1, j - 1) && g.CellInBoundary(i, j - 1)) flags |= 8;
    return flags;
}

// False when the host refused a face (the drawing ends).
bool DrawGridFaces(const GridView& g, EntityColor& color, char option) {
    long visited = 0;
    for (int32_t i = 0; i < g.ny; ++i) {
        for (int32_t j = 0; j < g.nx; ++j) {
            if (option == 'i') ProgressTick(++visited);
            if (!g.CellValid(i, j) || !g.CellInBoundary(i, j)) continue;
            const int32_t c = g.Color(i, j, KIND_ROW);
            if (c == 0) continue;
            color.Take(c);
            double p[4][3];
            g.Corners(i, j, p);
            hst_resbuf* list = hst_buildlist(RTDXF0, "3DFACE", 10, p[0], 11, p[1], 12, p[2], 13, p[3], 70,
                                             FaceEdgeFlags(g, i, j, option), 0);
            if (!list) continue;
            const bool made = hst_entmake(list) == RTNORM;
            hst_relrb(list);
            if (!made) {
                hst_printf("\nError creating 3DFACE in om");
                return false;
            }
        }
        if (hst_usrbrk()) break;
    }
    return true;
}

// ---- Polygon mesh -------------------------------------------------------------------------

// The rows and columns of the mesh and the anchors of the diagonal fill (-1: none).
struct MeshWindow {
    int32_t r0, r1, c0, c1;
    int32_t cb = -1, ct = -1, rl = -1, rr = -1;
};

// The first j (from c0) with nodes (r, j) and (r, j + 1) both holding values; -1 when none.
int32_t RowPair(const GridView& g, const MeshWindow& w, int32_t r) {
    for (int32_t j = w.c0; j < w.c1; ++j)
        if (g.Has(r, j) && g.Has(r, j + 1)) return j;
    return -1;
}

// The first i (from r0) with nodes (i, c) and (i + 1, c) both holding values; -1 when none.
int32_t ColumnPair(const GridView& g, const MeshWindow& w, int32_t c) {
    for (int32_t i = w.r0; i < w.r1; ++i)
        if (g.Has(i, c) && g.Has(i + 1, c)) return i;
    return -1;
}

// The window trimmed to the data in four steps; a step that runs out stops the rest.
MeshWindow TrimmedWindow(const GridView& g) {
    MeshWindow w{0, g.ny, 0, g.nx};
    while (w.r0 < w.r1 && RowPair(g, w, w.r0) < 0) ++w.r0;
    if ((w.cb = RowPair(g, w, w.r0)) < 0) return w;
    while (w.r1 > w.r0 && RowPair(g, w, w.r1) < 0) --w.r1;
    if ((w.ct = RowPair(g, w, w.r1)) < 0) return w;
    while (w.c0 < w.c1 && ColumnPair(g, w, w.c0) < 0) ++w.c0;
    if ((w.rl = ColumnPair(g, w, w.c0)) < 0) return w;
    while (w.c1 > w.c0 && ColumnPair(g, w, w.c1) < 0) --w.c1;
    w.rr = ColumnPair(g, w, w.c1);
    return w;
}

// Fills p with the first node holding a value along the diagonal from (i, j) that the node's
// place relative to the anchors chooses; false when no rule applies or the diagonal leaves
// the window without one.
bool DiagonalFill(const GridView& g, const MeshWindow& w, int32_t i, int32_t j, bool seenInRow, double* p) {
    int32_t di = 0, dj = 0;
    if (!seenInRow) {
        if (i < w.rl && j < w.cb) di = 1, dj = 1;
        else if (i > w.rl && j < w.ct) di = -1, dj = 1;
    } else {
        if (i < w.rr && j > w.cb) di = 1, dj = -1;
        else if (i > w.rr && j > w.ct) di = -1, dj = -1;
    }
    if (di == 0) return false;
    for (int32_t a = i + di, b = j + dj; a >= w.r0 && a <= w.r1 && b >= w.c0 && b <= w.c1; a += di, b += dj) {
        if (!g.Has(a, b)) continue;
        g.Point(a, b, p);
        return true;
    }
    return false;
}

// The vertices of the window, row by row; false when one was refused (the mesh abandoned).
bool MakePolygonMeshVertices(const GridView& g, const MeshWindow& w, int16_t meshFlag) {
    double previousZ = meshbase;
    long count = 0;
    ProgressCountdown = 1;
    for (int32_t i = w.r0; i <= w.r1; ++i) {
        bool seen = false;
        for (int32_t j = w.c0; j <= w.c1; ++j) {
            ProgressTick(++count);
            double p[3] = {g.x[j], g.y[i], meshbase};
            if (g.Has(i, j)) {
                g.Point(i, j, p);
                seen = true;
            } else if (meshFlag && !DiagonalFill(g, w, i, j, seen, p)) {
                PrintMsg(MsgNoFillValue, i, j);
                p[2] = previousZ;
            }
            previousZ = p[2];
            hst_resbuf* list = hst_buildlist(RTDXF0, "VERTEX", 10, p, 0);
            const bool made = list && hst_entmake(list) == RTNORM;
            hst_relrb(list);
            if (!made) {
                hst_alert("Error creating polygon mesh vertex in om");
                return AbandonMesh();
            }
        }
    }
    return true;
}

// False when the mesh was refused (the drawing ends).
bool DrawPolygonMesh(const GridView& g, int16_t meshFlag) {
    if (g.nx > MeshMaxCells || g.ny > MeshMaxCells) {
        hst_prompt(GetMsg(MsgMeshTooLarge));
        return true;
    }
    if (g.nx < 1 || g.ny < 1) {
        hst_prompt(GetMsg(MsgMeshNoCells));
        return true;
    }
    if (ActiveBoundary.BoundaryClip) PrintMsg(MsgMeshIgnoresBoundary);
    hst_prompt(GetMsg(MsgMakingMesh));
    const MeshWindow w = meshFlag ? TrimmedWindow(g) : MeshWindow{0, g.ny, 0, g.nx};
    hst_resbuf* head = hst_buildlist(RTDXF0, "POLYLINE", 66, 1, 70, 16, 71, w.r1 - w.r0 + 1, 72, w.c1 - w.c0 + 1, 0);
    const bool made = head && hst_entmake(head) == RTNORM;
    hst_relrb(head);
    if (!made) {
        hst_alert("Error creating polygon mesh in om");
        return AbandonMesh();
    }
    if (!MakePolygonMeshVertices(g, w, meshFlag)) return false;
    hst_printf("\n");
    hst_resbuf* end = hst_buildlist(RTDXF0, "SEQEND", 0);
    const bool ended = end && hst_entmake(end) == RTNORM;
    hst_relrb(end);
    if (!ended) {
        hst_alert("Unable to make polygon mesh seqend in omutil");
        return AbandonMesh();
    }
    return true;
}

// ---- Polyface mesh ------------------------------------------------------------------------

const double Origin[3] = {0, 0, 0};

hst_resbuf* PolyfaceHeader() {
    return hst_buildlist(RTDXF0, "POLYLINE", 8, MeshLayer, 10, Origin, 66, 1, 70, 64, 71, 0, 72, 0, 0);
}

// A mesh vertex at p with the next number; false (the mesh abandoned) when it was refused or
// the 16-bit vertex numbers ran out (more nodes in use than they can count).
bool MakePolyfaceVertex(const double* p, uint16_t* number, const char* buildError) {
    if (*number >= PolyfaceMaxVertex) {
        PrintMsg(MsgPolyfaceTooLarge);
        return AbandonMesh();
    }
    if (!MakeMeshEntity(hst_buildlist(RTDXF0, "VERTEX", 8, MeshLayer, 10, p, 70, 192, 0), buildError,
                        "\nError making vertex in om"))
        return false;
    ++*number;
    return true;
}

// The polyface of points: one vertex and one single-vertex face per node.
bool DrawPolyfacePoints(const GridView& g) {
    hst_prompt(GetMsg(MsgMakingMesh));
    if (!MakeMeshEntity(PolyfaceHeader(), "\nError creating resbuf list in om", "\nError making polyline in om"))
        return false;
    uint16_t count = 0;
    for (int32_t i = 0; i <= g.ny; ++i) {
        for (int32_t j = 0; j <= g.nx; ++j) {
            if (!g.Has(i, j) || !g.NodeInside(i, j)) continue;
            double p[3];
            g.Point(i, j, p);
            if (!MakePolyfaceVertex(p, &count, "\nError creating resbuf vertex in om")) return false;
        }
        if (hst_usrbrk()) break;
    }
    for (int k = 1; k <= count; ++k) {
        if (!MakeMeshEntity(hst_buildlist(RTDXF0, "VERTEX", 8, MeshLayer, 10, Origin, 70, 128, 71, k, 72, k,
                                          73, k, 74, k, 0),
                            "\nError creating indici resbuf in om", "\nError making vertex in om"))
            return false;
        if ((static_cast<uint32_t>(k) & FacePollMask) == 0 && hst_usrbrk()) break;
    }
    if (!MakeMeshEntity(hst_buildlist(RTDXF0, "SEQEND", 8, MeshLayer, 0), "\nError creating seqend resbuf in om",
                        "\nError making seqend in om"))
        return false;
    hst_printf("\n");
    return true;
}

// The faces of the cell polyface; `table` holds the vertex numbers of the nodes.
bool MakePolyfaceFaces(const GridView& g, const uint16_t* table, EntityColor& color, char option) {
    const bool rows = option == 'v' || option == 'i', columns = option == 'h' || option == 'i';
    auto kept = [&](int32_t i, int32_t j) { return table[g.Index(i, j)] != NodeLeftOut; };
    ProgressCountdown = 1;
    long faces = 0;
    for (int32_t i = 0; i < g.ny; ++i) {
        bool stop = false;
        for (int32_t j = 0; j < g.nx; ++j) {
            if (g.CellValid(i, j) && g.CellInBoundary(i, j)) {
                const int32_t c = g.Color(i, j, KIND_ROW);
                if (c != 0) {
                    color.Take(c);
                    ProgressTick(++faces);
                    int k[4] = {table[g.Index(i, j)], table[g.Index(i, j + 1)], table[g.Index(i + 1, j + 1)],
                                table[g.Index(i + 1, j)]};
                    if (rows || (avoid && i > 0 && kept(i - 1, j) && kept(i - 1, j + 1))) k[0] = -k[0];
                    if (columns) k[1] = -k[1];
                    if (rows) k[2] = -k[2];
                    if (columns || (avoid && j > 0 && kept(i, j - 1) && kept(i + 1, j - 1))) k[3] = -k[3];
                    if (!MakeMeshEntity(hst_buildlist(RTDXF0, "VERTEX", 8, MeshLayer, 10, Origin, 70, 128, 71, k[0],
                                                      72, k[1], 73, k[2], 74, k[3], 0),
                                        "\nError making resbuf vertex in om", "\nError making vertex in om"))
                        return false;
                }
            }
            if (hst_usrbrk()) stop = true;
        }
        if (stop) break;
    }
    return true;
}

// The polyface of cells: a vertex per node in use, a face per cell.
bool DrawPolyfaceCells(const GridView& g, EntityColor& color, char option) {
    const size_t nodes = g.Index(g.ny, g.nx) + 1;
    uint16_t* table = static_cast<uint16_t*>(std::calloc(nodes, sizeof(uint16_t)));
    if (!table) {
        ReportNoMemory();
        return false;
    }
    const bool clip = ActiveBoundary.BoundaryClip != 0;
    if (clip)
        for (int32_t i = 0; i < g.ny; ++i)
            for (int32_t j = 0; j < g.nx; ++j)
                if (g.CellValid(i, j) && g.CellInBoundary(i, j))
                    for (size_t n : {g.Index(i, j), g.Index(i, j + 1), g.Index(i + 1, j + 1), g.Index(i + 1, j)})
                        table[n] = NodeInBoundary;
    hst_prompt(GetMsg(MsgMakingMesh));
    bool made = MakeMeshEntity(PolyfaceHeader(), "\nError creating polyline resbuf in om", "\nError making polyface in om");
    uint16_t count = 0;
    for (int32_t i = 0; made && i <= g.ny; ++i) {
        for (int32_t j = 0; made && j <= g.nx; ++j) {
            uint16_t& entry = table[g.Index(i, j)];
            if (!g.Has(i, j) || (clip && entry != NodeInBoundary)) {
                entry = NodeLeftOut;
                continue;
            }
            double p[3];
            g.Point(i, j, p);
            made = MakePolyfaceVertex(p, &count, "\nError making resbuf vertex in om");
            entry = count;
        }
    }
    made = made && MakePolyfaceFaces(g, table, color, option);
    made = made && MakeMeshEntity(hst_buildlist(RTDXF0, "SEQEND", 8, MeshLayer, 0),
                                  "\nError creating seqend resbuf #3 in om", "\nError making seqend #3 in om");
    if (made) hst_printf("\n");
    std::free(table);
    return made;
}

bool DrawPolyface(const GridView& g, EntityColor& color, char option) {
    const int64_t cells = static_cast<int64_t>(g.nx) * g.ny;
    if ((cells | GridRows | GridCols) > PolyfaceLimit) {
        PrintMsg(MsgPolyfaceTooLarge);
        return true;
    }
    return option == 'd' ? DrawPolyfacePoints(g) : DrawPolyfaceCells(g, color, option);
}

// ---- Drawing ------------------------------------------------------------------------------

// Entity output with the drawing variables switched off and the surface's layer current;
// everything is put back before returning. False when the drawing ended on a failure.
bool DrawGridEntities(const GridView& g, char option, char style, int16_t meshFlag) {
    const SurfaceRecord* s = CurrentSurface;
    DrawingVariableGuard guard;
    LayerScope layer(s->Layer);
    EntityColor color;
    bool made = true;
    if (style == 'd') DrawGridPoints(g, color);
    else if (style == 'f' || style == '3') made = DrawGridFaces(g, color, option);
    else if (style == 'm') made = DrawPolygonMesh(g, meshFlag);
    else if (style == 'p') made = DrawPolyface(g, color, option);
    if (color.last > 0) SetCeColor(SavedCeColor);
    return made;
}

// The prompt of the line-option question for `kind` from the sections of message 400.
std::string LineOptionPrompt(int kind) {
    const std::string text = GetMsg(MsgLineOptionPrompt);
    const size_t first = text.find('/');
    const size_t second = first == std::string::npos ? first : text.find('/', first + 1);
    if (second == std::string::npos) return text;
    if (kind == 1) return text.substr(first + 1);
    if (kind == 2) return text.substr(0, first) + text.substr(second);
    return text.substr(second + 1);
}

}  // namespace

char AskGridLineOption(int kind) {
    const std::string prompt = LineOptionPrompt(kind);
    for (;;) {
        char reply[PromptReplySize] = "";
        hst_initget(KeywordPromptBit, nullptr);
        if (hst_getstring(0, prompt.c_str(), reply) != RTNORM) return 0;
        const char c = reply[0] ? static_cast<char>(std::tolower(static_cast<unsigned char>(reply[0]))) : ' ';
        if (std::strchr(LineChoices, c)) return c;
    }
}

void DrawGrid(const char* lineOption, const char* style, int16_t meshFlag) {
    const SurfaceRecord* s = CurrentSurface;
    if (!s->Grid) return;
    const double* x = WalkGridNodeCoords();
    if (!x) return;
    const GridView g{s->CCount[0], s->CCount[1], s->Grid, x, GridNodeY()};
    PaintOtherSurface = nullptr;
    ProgressCountdown = 1;
    bool normalEnd = true;
    if (DrawMode == DRAW_VECTORS) DrawGridVectors(g, lineOption[0]);
    else if (DrawMode == DRAW_ENTITIES) normalEnd = DrawGridEntities(g, lineOption[0], style[0], meshFlag);
    if (normalEnd) DrawPaintLegend(1);
}

void DisplayGrid(const char* lineOption, const char* style, int16_t meshFlag) {
    if (CurrentSurface->Breaks) {
        PrintMsg(MsgHasBreaklines);
        PrintMsg(MsgBreaklinesIgnored);
    }
    if (!CurrentSurface->Grid) GridSurface();
    if (CurrentSurface->Grid) DrawGrid(lineOption, style, meshFlag);
}

OM_EXPORT int u_net(void) {
    if (ResolveSurface(nullptr, 1) != 0) return RTERROR;
    if (AskDrawMode() == RTCAN) return RTCAN;
    char style[PromptReplySize], lineOption[PromptReplySize];
    std::snprintf(style, sizeof style, "%s", GetMsg(MsgDefaultStyle));
    std::snprintf(lineOption, sizeof lineOption, "%s", GetMsg(MsgDefaultLineOption));
    int16_t meshFlag = 0;
    if (DrawMode == DRAW_VECTORS) {
        if ((lineOption[0] = AskGridLineOption(1)) == 0) return RTNORM;
        lineOption[1] = '\0';
    } else if (DrawMode == DRAW_ENTITIES) {
        hst_initget(KeywordPromptBit, "Dots 3dFaces Polyface Mesh");
        if (hst_getstring(0, GetMsg(MsgStylePrompt), style) == RTCAN) return RTCAN;
        style[0] = static_cast<char>(style[0] | 0x20);
        if (style[0] == 'f' || style[0] == '3' || style[0] == 'p') {
            if ((lineOption[0] = AskGridLineOption(2)) == 0) return RTNORM;
            lineOption[1] = '\0';
        } else if (style[0] == 'm') {
            uint8_t trim = 0;
            if (GetYesNo(GetMsg(MsgTrimPrompt), GetMsg(MsgYes), &trim) != 0) return RTCAN;
            meshFlag = trim;
            double base = meshbase;
            if (!trim && hst_getreal(FormatMsg(MsgMeshBasePrompt, RealToText(meshbase)).c_str(), &base) == RTNORM)
                meshbase = base;
        }
    }
    DisplayGrid(lineOption, style, meshFlag);
    return RTNORM;
}

OM_EXPORT int a_net(void) {
    hst_retnil();
    const hst_resbuf* arg = hst_getargs();
    char lineOption[PromptReplySize] = "", style[PromptReplySize] = "";
    int16_t meshFlag = 0;
    if (ArgShort(arg, &DrawMode) != 0) return RTERROR;
    arg = arg->rbnext;
    if (ArgString(arg, lineOption, sizeof lineOption) != 0) return RTERROR;
    arg = arg->rbnext;
    if (ArgString(arg, style, sizeof style) != 0) return RTERROR;
    arg = arg->rbnext;
    if (ArgShort(arg, &meshFlag) != 0) return RTERROR;
    arg = arg->rbnext;
    char name[kSurfaceReplySize];  // a long name is refused by the lookup, never cut to another one
    if (arg && ArgString(arg, name, sizeof name) == 0 && ResolveSurface(name, 0) != 0) return RTERROR;
    DisplayGrid(lineOption, style, meshFlag);
    return hst_retvoid();
}
