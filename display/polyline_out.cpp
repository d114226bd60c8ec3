// Polyline output: host POLYLINE entities or temporary vectors made vertex by vertex, cut at
// the active boundary while clipping is on.
//
// The clipped path decides, vertex by vertex, whether the point lies inside the boundary and
// hands the inside pieces (with bisected crossing points at their ends) to the unclipped
// path, which writes them in the current draw mode. The POLYLINE header of an entity is made
// at its first vertex, so a polyline that receives no vertex leaves no empty entity.
#include "ormesa/polyline_out.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "host/hst.h"
#include "ormesa/boundary.h"
#include "ormesa/drawmode.h"
#include "ormesa/options.h"

PolylineOutputState PolylineOutput;

namespace {

PolylineOutputState& S() { return PolylineOutput; }

bool SamePoint(const double* a, const double* b) { return std::memcmp(a, b, 3 * sizeof(double)) == 0; }
void Copy(double* to, const double* from) { std::memcpy(to, from, 3 * sizeof(double)); }

int16_t CurrentColor() {
    hst_resbuf value{};
    if (hst_getvar("CECOLOR", &value) != RTNORM || value.restype != RTSHORT) return 256;
    return value.resval.rint;
}

// Writes one part of the POLYLINE being made; a part the host refuses abandons the whole
// polyline, and the rest of this piece is then passed over.
void Make(const hst_resbuf* list) {
    if (S().abandoned) return;
    if (list && hst_entmake(list) == RTNORM) return;
    hst_entmake(nullptr);
    S().abandoned = true;
    ++S().RefusedPolylines;
}

void MakeList(hst_resbuf* list) {
    Make(list);
    hst_relrb(list);
}

void ReleaseVertexList() {
    hst_relrb(S().vertexList);
    S().vertexList = nullptr;
    S().vertexPoint = nullptr;
}

void MakeHeader() {
    const int flags = !S().closedEntity ? 8 : S().ClosedAsPlain ? 1 : 9;
    // CECOLOR cannot change while a polyline is made: its vertices take the header's colour,
    // and one VERTEX list serves them all, only its point changing.
    S().color = CurrentColor();
    MakeList(hst_buildlist(RTDXF0, "POLYLINE", 62, static_cast<int>(S().color), 66, 1, 70, flags, 0));
    const double origin[3] = {0, 0, 0};
    ReleaseVertexList();
    S().vertexList = hst_buildlist(RTDXF0, "VERTEX", 70, 32, 10, origin, 62, static_cast<int>(S().color), 0);
    for (hst_resbuf* n = S().vertexList; n; n = n->rbnext)
        if (n->restype == 10) S().vertexPoint = n->resval.rpoint;
    S().headerMade = true;
}

void MakeVertex(const double* p) {
    if (!S().vertexPoint) return Make(nullptr);
    Copy(S().vertexPoint, p);
    Make(S().vertexList);
}

void UnclippedBegin(bool closed) {
    S().started = false;
    S().closeVectors = closed;
    S().closedEntity = closed;
    S().headerMade = false;
    S().abandoned = false;
}

void UnclippedAdd(const double* p) {
    if (DrawMode == DRAW_VECTORS) {
        if (!S().started) Copy(S().firstVectorPoint, p);
        else if (!SamePoint(S().lastVectorPoint, p)) hst_grdraw(S().lastVectorPoint, p, std::abs(showcolor), 0);
        Copy(S().lastVectorPoint, p);
    } else if (DrawMode == DRAW_ENTITIES) {
        if (!S().headerMade) MakeHeader();
        if (!S().started || !SamePoint(p, S().lastVertexPoint)) {
            MakeVertex(p);
            Copy(S().lastVertexPoint, p);
        }
    }
    S().started = true;
}

void UnclippedEnd() {
    if (DrawMode == DRAW_VECTORS) {
        if (S().closeVectors && S().started && !SamePoint(S().lastVectorPoint, S().firstVectorPoint)) {
            hst_grdraw(S().lastVectorPoint, S().firstVectorPoint, std::abs(showcolor), 0);
            Copy(S().lastVectorPoint, S().firstVectorPoint);
        }
    } else if (DrawMode == DRAW_ENTITIES && S().headerMade) {
        MakeList(hst_buildlist(RTDXF0, "SEQEND", 0));
        if (!S().abandoned) ++S().WrittenPolylines;
        S().headerMade = false;
        ReleaseVertexList();
    }
}

void ClippedAdd(const double* p) {
    const bool inside = PointInBoundary(p) != 0;
    if (S().clipState == 0) {
        Copy(S().firstPoint, p);
        if (inside) {
            UnclippedBegin(false);
            UnclippedAdd(p);
        }
    } else if (inside) {
        if (S().clipState == 1) {
            double c[3];
            Copy(c, p);
            FindBoundaryCrossing(c, S().previousPoint);
            UnclippedBegin(false);
            UnclippedAdd(c);
        }
        UnclippedAdd(p);
    } else if (S().clipState == 2) {
        FindBoundaryCrossing(S().previousPoint, p);
        UnclippedAdd(S().previousPoint);
        UnclippedEnd();
    }
    S().clipState = inside ? 2 : 1;
    Copy(S().previousPoint, p);
}

}  // namespace

void BeginPolyline(int closed, int is3d) {
    if (ActiveBoundary.BoundaryClip) {
        S().closeRequested = closed != 0;
        S().is3d = is3d != 0;
        S().clipState = 0;
        return;
    }
    UnclippedBegin(closed != 0);
}

void AddVertex(const double* point) {
    if (ActiveBoundary.BoundaryClip) ClippedAdd(point);
    else UnclippedAdd(point);
}

void EndPolyline() {
    if (!ActiveBoundary.BoundaryClip) {
        UnclippedEnd();
        return;
    }
    // A polyline without a vertex has no first point to close with.
    if (S().closeRequested && S().clipState != 0) {
        S().closeRequested = false;
        double first[3];
        Copy(first, S().firstPoint);
        ClippedAdd(first);
    }
    S().closeRequested = false;
    if (S().clipState == 2) UnclippedEnd();
}

void FindBoundaryCrossing(double* a, const double* b) {
    double A[3], B[3], M[3];
    Copy(A, a);
    Copy(B, b);
    Copy(M, a);
    double d = (B[0] - A[0]) * (B[0] - A[0]) + (B[1] - A[1]) * (B[1] - A[1]);
    const double limit = ActiveBoundary.BoundaryToleranceSquared;
    do {
        d *= 0.25;
        M[0] = (A[0] + B[0]) * 0.5;
        M[1] = (A[1] + B[1]) * 0.5;
        if (S().is3d) M[2] = (A[2] + B[2]) * 0.5;
        Copy(PointInBoundary(M) ? A : B, M);
    } while (d > limit);
    Copy(a, M);
}
