// The active boundary: its polygon, the inside tests on which drawing and computing rely,
// and its text file (one vertex "x,y,bulge" per line, polygons separated by heading lines).
//
// The inside test is the even-odd rule over the closed chain of all polygons: each edge
// gives a crossing code for the horizontal ray from the point towards +x (half-open in y,
// crossings at the point itself count as right of it) and the codes are XOR-ed. Arc edges
// are taken apart adaptively while the point's y lies within a piece's y range.
#include "ormesa/boundary.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/hst.h"
#include "host/hxpath.h"
#include "ormesa/filename.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"

ActiveBoundaryState ActiveBoundary;

namespace {

constexpr int MsgOpenFailed = 248;    // "%s" file
constexpr int MsgBoundaryRead = 356;  // "%ld" vertices, "%ld" polygons
constexpr int MsgPolygonHeading = 619;
constexpr int MsgWriteTitle = 621;
constexpr int MsgWriting = 622;
constexpr int MsgReading = 623;
constexpr int MsgReadTitle = 624;
constexpr int MsgReadFailed = 625;
constexpr int ReadFlags = 0, WriteFlags = 1;  // file prompt modes: existing file, file to write
constexpr int ArcDepthLimit = 30;              // levels of arc halving while p.y lies in a piece
constexpr int ArcSplitLimit = 60;              // halvings of a piece of |bulge| >= 1 at most
constexpr size_t LineSize = 1024;

BoundaryPolygonRecord& Polygon() { return ActiveBoundary.BoundaryPolygon; }

// Straight crossing code of a -> c (x, y at [0], [1]) with the ray from p.
int StraightCode(const double* s, const double* e, const double* p) {
    if (s[1] <= p[1] && p[1] < e[1]) {
        const double x = s[0] + (p[1] - s[1]) / (e[1] - s[1]) * (e[0] - s[0]);
        return x >= p[0] ? 4 : 1;
    }
    if (e[1] <= p[1] && p[1] < s[1]) {
        const double x = e[0] + (p[1] - e[1]) / (e[1] - s[1]) * (e[0] - s[0]);
        return x >= p[0] ? 8 : 2;
    }
    return 0;
}

struct ArcPiece {
    double a[2], c[2], bulge;
    int depth;
};

// Arc edge a -> c of bulge b: OR of the chord codes of its adaptive pieces.
int ArcCode(const double* a, const double* c, double b, const double* p) {
    ArcPiece stack[2 * ArcSplitLimit + 4];
    int top = 0, code = 0;
    stack[top++] = {{a[0], a[1]}, {c[0], c[1]}, b, 0};
    while (top > 0) {
        const ArcPiece piece = stack[--top];
        const double hx = (piece.c[0] - piece.a[0]) / 2, hy = (piece.c[1] - piece.a[1]) / 2;
        const double m[2] = {piece.a[0] + hx + piece.bulge * hy, piece.a[1] + hy - piece.bulge * hx};
        double low = std::fmin(piece.a[1], piece.c[1]), high = std::fmax(piece.a[1], piece.c[1]);
        const double widen = -piece.bulge * hx;
        (widen < 0 ? low : high) += widen;
        const bool chordMid = m[0] == piece.a[0] + hx && m[1] == piece.a[1] + hy;
        const bool split = std::fabs(piece.bulge) >= 1 ? piece.depth < ArcSplitLimit
                                                        : piece.depth < ArcDepthLimit && low < p[1] &&
                                                              p[1] < high && !chordMid;
        if (!split) {
            code |= StraightCode(piece.a, piece.c, p);
            continue;
        }
        const double half = (std::sqrt(piece.bulge * piece.bulge + 1) - 1) / piece.bulge;
        stack[top++] = {{m[0], m[1]}, {piece.c[0], piece.c[1]}, half, piece.depth + 1};
        stack[top++] = {{piece.a[0], piece.a[1]}, {m[0], m[1]}, half, piece.depth + 1};
    }
    return code;
}

bool SameVertex(const double* a, const double* b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

std::string DefaultFileName() {
    hst_resbuf value{};
    std::string name;
    if (hst_getvar("DWGNAME", &value) == RTNORM && value.restype == RTSTR && value.resval.rstring) {
        name = value.resval.rstring;
        hst_strfree(value.resval.rstring);
    }
    return name + ".dat";
}

// Asks for the file name; 0 with `name` filled, else the prompt's status.
int AskBoundaryFile(char* name, int title, int flags) {
    const std::string dflt = DefaultFileName();
    std::snprintf(name, FileNameSize, "%s", dflt.c_str());
    return GetFileName(name, "dat", GetMsg(title), flags);
}

// Reading state of one file: where the chain's and the current polygon's first vertices are.
struct BoundaryReader {
    int32_t chainFirst = -1, polygonFirst = -1;
    long polygons = 0;
};

const double* VertexAt(int32_t k) { return Polygon().Vertices + 3 * static_cast<size_t>(k); }

// Ends the polygon being read: closes it unless its last vertex already equals its first,
// and for every polygon but the first appends the chain's first vertex. false when an append
// fails.
bool EndReadPolygon(BoundaryReader& r, bool closeIt) {
    if (r.polygonFirst < 0) return true;
    BoundaryPolygonRecord& poly = Polygon();
    if (closeIt && !SameVertex(VertexAt(poly.Count - 1), VertexAt(r.polygonFirst))) {
        const double* f = VertexAt(r.polygonFirst);
        if (AppendBoundaryVertex(f[0], f[1], f[2]) != 0) return false;
    }
    if (r.polygonFirst != r.chainFirst) {
        const double* f = VertexAt(r.chainFirst);
        if (AppendBoundaryVertex(f[0], f[1], f[2]) != 0) return false;
    }
    ++r.polygons;
    r.polygonFirst = -1;
    return true;
}

// One line: a vertex when it holds three numbers. false on failure.
bool ReadBoundaryLine(BoundaryReader& r, const char* line) {
    double v[3];
    const char* at = line;
    int found = 0;
    for (; found < 3; ++found) {
        at = SkipToNumber(at);
        if (!at) break;
        v[found] = std::atof(at);
        at = SkipReal(at);
    }
    if (found < 3) return EndReadPolygon(r, true);
    if (AppendBoundaryVertex(v[0], v[1], v[2]) != 0) return false;
    const int32_t k = Polygon().Count - 1;
    if (r.chainFirst < 0) r.chainFirst = k;
    if (r.polygonFirst < 0) {
        r.polygonFirst = k;
    } else if (SameVertex(VertexAt(k), VertexAt(r.polygonFirst))) {
        return EndReadPolygon(r, false);
    }
    return true;
}

bool ReadBoundaryLines(std::FILE* file, BoundaryReader& r) {
    char line[LineSize];
    while (std::fgets(line, sizeof line, file)) {
        if (hst_usrbrk() || !ReadBoundaryLine(r, line)) return false;
    }
    return EndReadPolygon(r, true);
}

void WriteVertexLine(std::FILE* file, const double* v) {
    // Seventeen significant digits keep every double exactly through the reader's atof.
    std::fprintf(file, "%.17g,%.17g,%.17g\n", v[0], v[1], v[2]);
}

}  // namespace

void FreeBoundaryPolygon() {
    BoundaryPolygonRecord& poly = Polygon();
    std::free(poly.Vertices);
    poly = BoundaryPolygonRecord{};
}

void ResetActiveBoundary() {
    FreeBoundaryPolygon();
    ActiveBoundary = ActiveBoundaryState{};
}

int EdgeCrossingCode(const double* s, const double* e, const double* p) {
    if (s[2] == 0) return StraightCode(s, e, p);
    return ArcCode(s, e, s[2], p);
}

int PointInBoundary(const double* p) {
    const BoundaryPolygonRecord& poly = Polygon();
    if (poly.Count < 1 || !poly.Vertices || !std::isfinite(p[0]) || !std::isfinite(p[1])) return 0;
    const bool quick = ActiveBoundary.BoundaryQuickExit != 0;
    int x = 0;
    const double* before = VertexAt(poly.Count - 1);
    for (int32_t i = 0; i < poly.Count; ++i) {
        const double* v = VertexAt(i);
        x ^= EdgeCrossingCode(before, v, p);
        before = v;
        if (quick) {
            if (x & 9) return 0;
            if ((x & 6) == 6) return 1;
        }
    }
    return ((x + 1) & 2) >> 1;
}

int ElementInBoundary(const double* p0, const double* p1, const double* p2, const double* p3) {
    if (!ActiveBoundary.BoundaryClip) return 1;
    if (!p1) return PointInBoundary(p0);
    const double* pts[4] = {p0, p1, p2, p3};
    const int n = !p2 ? 2 : !p3 ? 3 : 4;
    if (bmethod == 2 || bmethod == 3) {
        int inside = 0;
        for (int k = 0; k < n; ++k) inside += PointInBoundary(pts[k]);
        return bmethod == 2 ? inside > 0 : inside == n;
    }
    const double factor = n == 2 ? 0.5 : n == 3 ? 0.3333333333333333 : 0.25;
    double mean[2] = {0, 0};
    for (int k = 0; k < n; ++k) {
        mean[0] += pts[k][0];
        mean[1] += pts[k][1];
    }
    mean[0] *= factor;
    mean[1] *= factor;
    return PointInBoundary(mean);
}

int AppendBoundaryVertex(double x, double y, double bulge) {
    BoundaryPolygonRecord& poly = Polygon();
    // Growth keeps more than four places free, so that closing copies always fit.
    if (poly.Capacity - poly.Count <= 4) {
        const int32_t grown = poly.Capacity + 1024;
        void* bigger = std::realloc(poly.Vertices, sizeof(double) * 3 * static_cast<size_t>(grown));
        if (!bigger) return -1;
        poly.Vertices = static_cast<double*>(bigger);
        poly.Capacity = grown;
    }
    double* v = poly.Vertices + 3 * static_cast<size_t>(poly.Count++);
    v[0] = x;
    v[1] = y;
    v[2] = bulge;
    return 0;
}

void ArcToBulgeSegment(double* arc, double* angles) {
    const double cx = arc[0], cy = arc[1], r = arc[2], start = angles[0], sweep = angles[1];
    arc[0] = cx + r * std::cos(start);
    arc[1] = cy + r * std::sin(start);
    arc[2] = std::tan(sweep / 4);
    angles[0] = cx + r * std::cos(start + sweep);
    angles[1] = cy + r * std::sin(start + sweep);
}

int ReadBoundaryFile(int announce) {
    FreeBoundaryPolygon();
    char name[FileNameSize];
    const int status = AskBoundaryFile(name, MsgReadTitle, ReadFlags);
    if (status != 0) return status;
    if (announce) PrintMsg(MsgReading, name);
    std::FILE* file = hxpath::Open(name, "r");
    if (!file) {
        PrintMsg(MsgOpenFailed, name);
        return 1;
    }
    BoundaryReader reader;
    bool ok = ReadBoundaryLines(file, reader);
    std::fclose(file);
    ActiveBoundary.BoundaryClip = 0;
    BoundaryPolygonRecord& poly = Polygon();
    if (ok && poly.Count > 0) {
        if (SameVertex(VertexAt(poly.Count - 1), VertexAt(0))) --poly.Count;
        ok = poly.Count >= 3;
    }
    if (!ok) {
        FreeBoundaryPolygon();
        PrintMsg(MsgReadFailed);
        return 1;
    }
    if (poly.Count > 0) ActiveBoundary.BoundaryClip = 1;
    ActiveBoundary.BoundaryQuickExit = 0;
    if (announce) PrintMsg(MsgBoundaryRead, static_cast<long>(poly.Count), reader.polygons);
    return 0;
}

int WriteBoundaryFile(int announce) {
    char name[FileNameSize];
    const int status = AskBoundaryFile(name, MsgWriteTitle, WriteFlags);
    if (status != 0) return status;
    if (announce) PrintMsg(MsgWriting, name);
    std::FILE* file = hxpath::Open(name, "w");
    if (!file) {
        PrintMsg(MsgOpenFailed, name);
        return 1;
    }
    const BoundaryPolygonRecord& poly = Polygon();
    int32_t at = 0;
    for (int n = 1; at < poly.Count; ++n) {
        std::fprintf(file, "%s\n", FormatMsg(MsgPolygonHeading, n).c_str());
        int32_t end = at + 1;
        while (end < poly.Count && !SameVertex(VertexAt(end), VertexAt(0))) ++end;
        for (int32_t k = at; k < end; ++k) WriteVertexLine(file, VertexAt(k));
        // The first polygon is closed by the chain's first vertex; later ones carry their own.
        if (n == 1) WriteVertexLine(file, VertexAt(0));
        std::fprintf(file, "\n");
        at = end + 1;
    }
    const bool written = std::fclose(file) == 0;
    return written ? 0 : 1;
}
