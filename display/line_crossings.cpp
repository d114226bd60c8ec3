// Line crossings and sections: a path A -> B -> C draped onto the current surface with the
// nodes collected, then labelled, listed with temporary vectors (typed forms) or answered as
// a list (LISP forms).
//
// During a run `meshbase` 0 (either sign) is replaced by HugeValue so that the z of nodes off
// the surface stands out; it is put back on every way out. Whether a section node has data
// is the answer SurfaceZ gave at that node, so a real elevation equal to `meshbase` is data.
#include "ormesa/line_crossings.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/hst.h"
#include "ormesa/alignment.h"
#include "ormesa/args.h"
#include "ormesa/derivs.h"
#include "ormesa/drape.h"
#include "ormesa/elevation.h"
#include "ormesa/lisp_list.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/prompts.h"
#include "ormesa/surface.h"
#include "ormesa/surface_select.h"

namespace {

constexpr int MsgPointA = 632;
constexpr int MsgPointB = 633;
constexpr int MsgPointC = 634;
constexpr int VectorColor = 2;

// The three points of a path (z unused).
struct Path {
    double a[3] = {}, b[3] = {}, c[3] = {};
};

bool AtPoint(const double* p, const double* q) { return p[0] == q[0] && p[1] == q[1]; }

const double* Node(const NodeList& list, uint32_t k) { return list.nodes + 3 * static_cast<size_t>(k); }

// `meshbase` for the duration of a run: 0 becomes HugeValue.
struct MeshbaseForRun {
    double kept = meshbase;
    MeshbaseForRun() {
        if (meshbase == 0) meshbase = HugeValue;
    }
    ~MeshbaseForRun() { meshbase = kept; }
};

// The node list of one command, freed on every way out.
struct OwnedNodes {
    NodeList list;
    ~OwnedNodes() { FreeNodeList(&list); }
};

// The drape of A -> B -> C into list (steps common to both read-outs). False when the step is
// refused or memory ran out.
bool DrapePath(const Path& path, NodeList* list) {
    if (ComputeDrapeStep() != 0) return false;
    std::free(DrapePoints);
    DrapePoints = nullptr;
    if (drbase == 0) BuildMinNeighbourTable();
    const int32_t onlyOnSurface = DrapeOnSurfaceOnly;
    DrapeOnSurfaceOnly = 0;
    long count = 0;
    DrapeSegment(path.a, path.b, 1, &count, 0);
    DrapeSegment(path.b, path.c, 1, &count, 0);
    double end[3] = {path.c[0], path.c[1], 0};
    SurfaceZ(end);
    const bool whole = AppendDrapePoint(end, &count) == 0;
    DrapeOnSurfaceOnly = onlyOnSurface;
    FreeNodeList(list);
    list->nodes = DrapePoints;
    list->count = static_cast<uint32_t>(count);
    DrapePoints = nullptr;
    return whole;
}

// The triangle of the last hit has no side longer than the limit (squared lengths).
bool HitWithinSides(double maxSide2) {
    const SurfaceRecord* s = CurrentSurface;
    const uint32_t v[3] = {TriangleHitState.a, TriangleHitState.b, TriangleHitState.c};
    for (int k = 0; k < 3; ++k) {
        const double* p = s->Points + 3 * static_cast<size_t>(v[k]);
        const double* q = s->Points + 3 * static_cast<size_t>(v[(k + 1) % 3]);
        const double dx = q[0] - p[0], dy = q[1] - p[1];
        if (dx * dx + dy * dy > maxSide2) return false;
    }
    return true;
}

// The labelled nodes being added by LabelCrossings.
struct Labelled {
    double* nodes;
    char* labels;
    uint32_t count = 0;
    void Add(const double* p, char label) {
        std::memcpy(nodes + 3 * static_cast<size_t>(count), p, 3 * sizeof(double));
        labels[count++] = label;
    }
    void Gap(const double* p) {
        const double marker[3] = {p[0], p[1], GapMarkerZ};
        Add(marker, 'E');
    }
};

bool ReadPath(Path* path) {
    double* points[3] = {path->a, path->b, path->c};
    for (int k = 0; k < 3; ++k)
        if (GetPointDefault(0, nullptr, nullptr, GetMsg(MsgPointA + k), nullptr, points[k]) != 0) return false;
    return true;
}

// The six reals of the LISP forms; the node after them (may be null) in *rest.
bool ReadPathArgs(const hst_resbuf* arg, Path* path, const hst_resbuf** rest) {
    double* values[6] = {&path->a[0], &path->a[1], &path->b[0], &path->b[1], &path->c[0], &path->c[1]};
    for (double* v : values) {
        if (ArgReal(arg, v) != 0) return false;
        arg = arg->rbnext;
    }
    *rest = arg;
    return true;
}

// The working surface, or the surface the optional argument names. False when the argument
// is not a string or names no surface.
bool ResolveLispSurface(const hst_resbuf* arg) {
    if (ResolveSurface(".", 0) != 0) return false;
    if (!arg) return true;
    char name[kSurfaceReplySize];  // a long name is refused by the lookup, never cut to another one
    return ArgString(arg, name, sizeof name) == 0 && ResolveSurface(name, 0) == 0;
}

bool HasData(const NodeList& list, uint32_t k) { return list.found && list.found[k]; }

void PrintNode(const NodeList& list, uint32_t k, bool withZ) {
    const double* p = Node(list, k);
    const long index = k;
    if (withZ)
        hst_printf(" %ld) %.2lf, %.2lf, %.2lf, %c\n", index, p[0], p[1], p[2], list.labels[k]);
    else
        hst_printf(" %ld) %.2lf, %.2lf, NAN, %c\n", index, p[0], p[1], list.labels[k]);
}

// The node listing and the vectors along the path; `section` leaves the z of nodes without
// data out and joins only nodes that both have data.
void ListNodes(const NodeList& list, bool section) {
    hst_printf("\nNode Listing:\n");
    for (uint32_t k = 0; k < list.count; ++k) {
        PrintNode(list, k, !section || HasData(list, k));
        if (k + 1 == list.count) break;
        if (!section || (HasData(list, k) && HasData(list, k + 1))) hst_grdraw(Node(list, k), Node(list, k + 1), VectorColor, 0);
    }
}

// The LISP answer: the number of nodes reported, then (x y z label) for each; the section
// read-out leaves out the nodes without data.
int AnswerNodes(const NodeList& list, bool section) {
    std::vector<hst_resbuf> nodes;
    nodes.push_back(RealNode(0));
    hst_resbuf open{}, close{};
    open.restype = RTLB;
    close.restype = RTLE;
    uint32_t reported = 0;
    for (uint32_t k = 0; k < list.count; ++k) {
        if (section && list.labels[k] == 'X') continue;
        const double* p = Node(list, k);
        nodes.insert(nodes.end(), {open, RealNode(p[0]), RealNode(p[1]), RealNode(p[2]),
                                   ShortNode(static_cast<unsigned char>(list.labels[k])), close});
        ++reported;
    }
    nodes[0].resval.rreal = reported;
    return ReturnLispList(nodes);
}

// The common run of the four forms on the current surface.
int RunCrossings(const Path& path, bool lisp) {
    MeshbaseForRun run;
    OwnedNodes owned;
    NodeList& list = owned.list;
    if (!TraceCrossings(path.a[0], path.a[1], path.b[0], path.b[1], path.c[0], path.c[1], &list)) return RTNORM;
    if (lisp) return AnswerNodes(list, false);
    ListNodes(list, false);
    return RTNORM;
}

int RunSection(const Path& path, int breakLabels, bool lisp) {
    MeshbaseForRun run;
    OwnedNodes owned;
    NodeList& list = owned.list;
    if (!TraceSection(path.a[0], path.a[1], path.b[0], path.b[1], path.c[0], path.c[1], &list)) return RTNORM;
    if (LabelSection(&list, path.a, path.b, path.c, breakLabels) != 0) return RTNORM;
    if (lisp) return AnswerNodes(list, true);
    ListNodes(list, true);
    return RTNORM;
}

}  // namespace

void FreeNodeList(NodeList* list) {
    std::free(list->nodes);
    std::free(list->labels);
    std::free(list->found);
    *list = NodeList{};
}

int PointOnTin(const double* point, double maxSide2) {
    const SurfaceRecord* s = CurrentSurface;
    if (!s->TinRunEnds) return 0;
    if (!FindTinTriangle(point, nullptr, nullptr)) return 0;
    return !triwatch || HitWithinSides(maxSide2) ? 1 : 0;
}

int TraceCrossings(double ax, double ay, double bx, double by, double cx, double cy, NodeList* list) {
    const Path path{{ax, ay, 0}, {bx, by, 0}, {cx, cy, 0}};
    if (!DrapePath(path, list)) return 0;
    return LabelCrossings(list, path.a, path.b, path.c) == 0 ? 1 : 0;
}

int TraceSection(double ax, double ay, double bx, double by, double cx, double cy, NodeList* list) {
    const Path path{{ax, ay, 0}, {bx, by, 0}, {cx, cy, 0}};
    if (!DrapePath(path, list)) return 0;
    list->found = static_cast<uint8_t*>(std::malloc(list->count));
    if (!list->found) {
        ReportNoMemory();
        return 0;
    }
    for (uint32_t k = 0; k < list->count; ++k) {
        double q[3] = {Node(*list, k)[0], Node(*list, k)[1], 0};
        list->found[k] = SurfaceZ(q) ? 1 : 0;
    }
    return 1;
}

int LabelCrossings(NodeList* list, const double* a, const double* b, const double* c) {
    const uint32_t n = list->count;
    if (n < 2) return 1;
    Labelled out{static_cast<double*>(std::malloc(2 * static_cast<size_t>(n) * 3 * sizeof(double))),
                 static_cast<char*>(std::malloc(2 * static_cast<size_t>(n)))};
    if (!out.nodes || !out.labels) {
        std::free(out.nodes);
        std::free(out.labels);
        ReportNoMemory();
        return 1;
    }
    const double maxSide2 = maxside * maxside;
    bool off = true, first = true;
    for (uint32_t k = 0; k + 1 < n; ++k) {
        const double* p = Node(*list, k);
        const double* q = Node(*list, k + 1);
        const double middle[3] = {(p[0] + q[0]) / 2, (p[1] + q[1]) / 2, 0};
        const bool on = PointOnTin(middle, maxSide2) != 0;
        if (on && off) {
            if (!first) out.Gap(p);
            out.Add(p, first && AtPoint(p, a) ? 'L' : 'E');
            first = off = false;
        } else if (on) {
            out.Add(p, 'S');
        } else if (!off) {
            out.Add(p, 'E');
            out.Gap(p);
            off = true;
        }
    }
    if (!off) out.Add(Node(*list, n - 1), AtPoint(Node(*list, n - 1), c) ? 'R' : 'E');
    FreeNodeList(list);
    list->nodes = out.nodes;
    list->labels = out.labels;
    list->count = out.count;
    if (out.count < 2) return 1;
    for (uint32_t k = 0; k < out.count; ++k)
        if (AtPoint(Node(*list, k), b)) list->labels[k] = 'C';
    void* nodes = std::realloc(list->nodes, static_cast<size_t>(out.count) * 3 * sizeof(double));
    if (nodes) list->nodes = static_cast<double*>(nodes);
    void* labels = std::realloc(list->labels, out.count);
    if (labels) list->labels = static_cast<char*>(labels);
    return 0;
}

int LabelSection(NodeList* list, const double* a, const double* b, const double* c, int breakLabels) {
    std::free(list->labels);
    list->labels = static_cast<char*>(std::malloc(list->count + 1u));
    if (!list->labels) return 1;
    const SurfaceRecord* s = CurrentSurface;
    bool gap = false;
    for (uint32_t k = 0; k < list->count; ++k) {
        double* p = list->nodes + 3 * static_cast<size_t>(k);
        const bool data = HasData(*list, k);
        if (!data) gap = true;
        char label = 'E';
        if (AtPoint(p, a)) label = 'L';
        else if (AtPoint(p, b)) label = 'C';
        else if (AtPoint(p, c)) label = 'R';
        else if (!data) label = 'X';
        else if (breakLabels && s->Breaks != 0 && FindBreakVertexZ(s, p)) label = 'B';
        else if (!gap && (k + 1 == list->count || HasData(*list, k + 1))) label = 'S';
        list->labels[k] = label;
        if (data) gap = false;
    }
    return 0;
}

OM_EXPORT int u_dpxng(void) {
    Path path;
    if (!ReadPath(&path) || ResolveSurface(nullptr, 1) != 0) return RTNORM;
    return RunCrossings(path, false);
}

OM_EXPORT int a_dpxng(void) {
    hst_retnil();
    Path path;
    const hst_resbuf* rest = nullptr;
    if (!ReadPathArgs(hst_getargs(), &path, &rest) || !ResolveLispSurface(rest)) return RTNORM;
    return RunCrossings(path, true);
}

OM_EXPORT int u_dpxsec(void) {
    Path path;
    if (!ReadPath(&path) || ResolveSurface(nullptr, 1) != 0) return RTNORM;
    return RunSection(path, 1, false);
}

OM_EXPORT int a_dpxsec(void) {
    hst_retnil();
    Path path;
    const hst_resbuf* rest = nullptr;
    int16_t breakLabels = 0;
    if (!ReadPathArgs(hst_getargs(), &path, &rest) || ArgShort(rest, &breakLabels) != 0) return RTNORM;
    if (!ResolveLispSurface(rest->rbnext)) return RTNORM;
    return RunSection(path, breakLabels, true);
}
