// Cut and fill of triangles and quadrilaterals against z = 0.
//
// A triangle that crosses z = 0 is cut into two or three sub-triangles at its zero
// crossings; every piece is then wholly on one side, and its prism volume (plan area times
// the z of its centroid) is exact because z is linear over the piece.
#include "ormesa/cutfill.h"

#include <cmath>
#include <cstring>

#include "host/hst.h"

namespace {

constexpr double VolumeLimit = 1e20;

// Corner naming of the split: indices of A, B, C and the number of pieces.
struct SplitCase {
    int a, b, c, pieces;
};

// The case for the corner signs, or pieces 0 when the triangle is not split. With two
// pieces C lies on zero and A, B on opposite sides; with three A is alone on its side.
SplitCase ChooseSplit(double z0, double z1, double z2) {
    const bool below = z0 < 0 || z1 < 0 || z2 < 0, above = z0 > 0 || z1 > 0 || z2 > 0;
    if (!below || !above) return {0, 0, 0, 0};
    if (z0 == 0) return {1, 2, 0, 2};
    if (z0 < 0) {
        if (z1 == 0) return {0, 2, 1, 2};
        if (z1 > 0) {
            if (z2 == 0) return {0, 1, 2, 2};
            return z2 > 0 ? SplitCase{0, 1, 2, 3} : SplitCase{1, 0, 2, 3};
        }
        return {2, 0, 1, 3};
    }
    if (z1 == 0) return {0, 2, 1, 2};
    if (z1 > 0) return {2, 0, 1, 3};
    if (z2 == 0) return {0, 1, 2, 2};
    return z2 > 0 ? SplitCase{1, 2, 0, 3} : SplitCase{0, 1, 2, 3};
}

// The point where the edge from `from` to `to` crosses z = 0.
void ZeroCrossing(const double* from, const double* to, double* out) {
    const double t = (0 - from[2]) / (to[2] - from[2]);
    out[0] = from[0] + t * (to[0] - from[0]);
    out[1] = from[1] + t * (to[1] - from[1]);
    out[2] = 0;
}

void SetTriangle(double piece[3][3], const double* a, const double* b, const double* c) {
    std::memcpy(piece[0], a, sizeof piece[0]);
    std::memcpy(piece[1], b, sizeof piece[1]);
    std::memcpy(piece[2], c, sizeof piece[2]);
}

bool AnyBelow(const double* p0, const double* p1, const double* p2) {
    return p0[2] < 0 || p1[2] < 0 || p2[2] < 0;
}

// A prism volume, with the warning for an implausible size (the value still counts).
double CheckedVolume(double v) {
    if (std::fabs(v) > VolumeLimit) hst_printf("%s", "\nVolume Error? Value Too Big.");
    return v;
}

// Twice the signed plan area of (a, b, c): positive when c lies left of a -> b.
double Orient(const double* a, const double* b, const double* c) {
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

double PlanDistance2(const double* a, const double* b) {
    return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]);
}

}  // namespace

int SplitAtZero(const double* p0, const double* p1, const double* p2, double pieces[3][3][3]) {
    const SplitCase s = ChooseSplit(p0[2], p1[2], p2[2]);
    if (s.pieces == 0) return 0;
    const double* p[3] = {p0, p1, p2};
    const double *a = p[s.a], *b = p[s.b], *c = p[s.c];
    double P[3], Q[3];
    ZeroCrossing(b, a, P);
    if (s.pieces == 2) {
        SetTriangle(pieces[0], a, P, c);
        SetTriangle(pieces[1], P, b, c);
        return 2;
    }
    ZeroCrossing(c, a, Q);
    SetTriangle(pieces[0], a, P, Q);
    SetTriangle(pieces[1], P, b, c);
    SetTriangle(pieces[2], P, Q, c);
    return 3;
}

double PrismVolume(const double* p0, const double* p1, const double* p2) {
    double centroid[3];
    TriangleCentroid(p0, p1, p2, centroid);
    return 0.5 * ((p2[1] - p0[1]) * (p1[0] - p0[0]) - (p1[1] - p0[1]) * (p2[0] - p0[0])) *
           centroid[2];
}

double PlanArea(const double* p0, const double* p1, const double* p2) {
    const double dx1 = static_cast<float>(p1[0] - p0[0]);
    const double dy1 = static_cast<float>(p1[1] - p0[1]);
    const double dx2 = static_cast<float>(p2[0] - p0[0]);
    const double dy2 = p2[1] - p0[1];
    return std::fabs(0.5 * (dy2 * dx1 - dx2 * dy1));
}

int TriangleCentroid(const double* p0, const double* p1, const double* p2, double* centroid) {
    for (int i = 0; i < 3; ++i) centroid[i] = (p2[i] + p1[i] + p0[i]) / 3;
    return 0;
}

double TriangleCutFill(const double* p0, const double* p1, const double* p2, double* cut,
                       double* fill, int signedMode) {
    *cut = 0;
    *fill = 0;
    double pieces[3][3][3];
    const int n = SplitAtZero(p0, p1, p2, pieces);
    if (n == 0) {
        const double v = CheckedVolume(PrismVolume(p0, p1, p2));
        if (signedMode)
            (v < 0 ? *fill : *cut) = v;
        else if (AnyBelow(p0, p1, p2))
            *fill = -std::fabs(v);
        else
            *cut = std::fabs(v);
        return *cut + *fill;
    }
    for (int i = 0; i < n; ++i) {
        const double w = std::fabs(CheckedVolume(PrismVolume(pieces[i][0], pieces[i][1], pieces[i][2])));
        if (AnyBelow(pieces[i][0], pieces[i][1], pieces[i][2]))
            *fill -= w;
        else
            *cut += w;
    }
    return *cut + *fill;
}

// The corner of (p0, p1, p2) that the second triangle of a quadrilateral leaves out: the one
// whose opposite edge separates it from p3, so that the two triangles share that edge and do
// not overlap. When several or none qualify (p3 on an edge line, or a self-crossing ring),
// the corner farthest from p3 in plan, ties to the lower number.
static int LeftOutCorner(const double* const p[4]) {
    const double d[3] = {PlanDistance2(p[3], p[0]), PlanDistance2(p[3], p[1]),
                         PlanDistance2(p[3], p[2])};
    int farthest = 0;
    if (d[0] < d[1]) farthest = 1;
    if (d[farthest] < d[2]) farthest = 2;
    int found = -1, count = 0;
    for (int k = 0; k < 3; ++k) {
        const double* e0 = p[(k + 1) % 3];
        const double* e1 = p[(k + 2) % 3];
        if (Orient(e0, e1, p[k]) * Orient(e0, e1, p[3]) < 0) {
            found = k;
            ++count;
        }
    }
    return count == 1 ? found : farthest;
}

double QuadCutFill(const double* p0, const double* p1, const double* p2, const double* p3,
                   double* cut, double* fill) {
    if (std::memcmp(p2, p3, 3 * sizeof(double)) == 0)
        return TriangleCutFill(p0, p1, p2, cut, fill, 0);
    TriangleCutFill(p0, p1, p2, cut, fill, 0);
    const double* const p[4] = {p0, p1, p2, p3};
    double c2 = 0, f2 = 0;
    switch (LeftOutCorner(p)) {
    case 0: TriangleCutFill(p1, p3, p2, &c2, &f2, 0); break;
    case 1: TriangleCutFill(p3, p0, p2, &c2, &f2, 0); break;
    default: TriangleCutFill(p0, p1, p3, &c2, &f2, 0); break;
    }
    *cut += c2;
    *fill += f2;
    return *cut + *fill;
}

double CellCutFill(double z00, double z10, double z11, double z01, double dx, double dy,
                   double* cut, double* fill) {
    const double q0[3] = {0, 0, z00}, q1[3] = {dx, 0, z10}, q2[3] = {dx, dy, z11}, q3[3] = {0, dy, z01};
    return QuadCutFill(q0, q1, q2, q3, cut, fill);
}
