// The boundary commands: building the active boundary from selected polylines (clean-up of
// collinear vertices, counter-clockwise order of a simple convex polygon, extents and
// tolerance), the keyword actions on an existing boundary, and the host commands and LISP
// functions around them.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <utility>

#include "host/hst.h"
#include "ormesa/args.h"
#include "ormesa/boundary.h"
#include "ormesa/drawmode.h"
#include "ormesa/import.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/surface_select.h"

namespace {

constexpr int MsgSelectedCount = 65;  // "%ld %s": count, word of 66 or 67
constexpr int MsgEntity = 66, MsgEntities = 67;
constexpr int MsgClipOff = 349, MsgDiscarded = 350, MsgClipOn = 351;
constexpr int MsgShownOn = 352, MsgShownOff = 353, MsgNewBoundary = 354;
constexpr int MsgNoPolylines = 355, MsgBoundaryMade = 356, MsgTolerancePrompt = 357;
constexpr int MsgActionKeywords = 449, MsgActionPrompt = 450;
constexpr int KwOff = 451, KwDiscard = 452, KwOn = 453, KwShow = 454, KwRead = 616, KwWrite = 617;
constexpr int KwClear = 620;
constexpr uint16_t SkippedPolylineBits = 0xff70;  // meshes, polyface, curve and spline fits
constexpr double FullTurn = 6.283185307179586;

ActiveBoundaryState& B() { return ActiveBoundary; }
BoundaryPolygonRecord& Poly() { return ActiveBoundary.BoundaryPolygon; }
double* V(int32_t k) { return Poly().Vertices + 3 * static_cast<size_t>(k); }

bool SameKeyword(const char* text, int message) { return strcasecmp(text, GetMsg(message)) == 0; }

void Discard() {
    FreeBoundaryPolygon();
    B().BoundaryClip = 0;
}

void ShowStatus(const std::string& text) { hst_grtext(text.c_str()); }

// Copies of the first two vertices behind the last one, for the wrap-around of the scans.
void RenewWrapCopies() {
    const int32_t n = Poly().Count;
    for (int k = 0; k < 2 && n > 0; ++k) std::memcpy(V(n + k), V(k % n), 3 * sizeof(double));
}

// The turn at vertex i + 1 of the chain (positive for a counter-clockwise turn).
double TurnAt(int32_t i) {
    const double *a = V(i), *b = V(i + 1), *c = V(i + 2);
    return (c[0] - b[0]) * (a[1] - b[1]) - (a[0] - b[0]) * (c[1] - b[1]);
}

void RemoveVertex(int32_t k) {
    BoundaryPolygonRecord& p = Poly();
    std::memmove(V(k), V(k + 1), 3 * sizeof(double) * static_cast<size_t>(p.Count - k - 1));
    --p.Count;
    if (p.Count < 2) p.Count = 0;
    RenewWrapCopies();
}

// Removes every vertex between two straight edges that it does not turn (collinear or
// repeated points). A removal changes only the turns beside it, so the scan resumes there.
void RemoveStraightVertices(int announce) {
    for (int32_t i = 0; i < Poly().Count;) {
        if (announce) ProgressTick(i);
        if (TurnAt(i) == 0 && V(i)[2] == 0 && V(i + 1)[2] == 0) {
            RemoveVertex(i + 1 == Poly().Count ? 0 : i + 1);
            i = i > 0 ? i - 1 : 0;
        } else {
            ++i;
        }
    }
}

// The quick exit is sound only for one simple convex polygon of straight edges: every turn
// of one sign and the turns summing to one full turn (a star of one turn sign sums to more).
// Returns +1 (counter-clockwise) or -1 (clockwise) for such a polygon, else 0.
int ConvexOrientation(long polylines) {
    const int32_t n = Poly().Count;
    if (polylines != 1 || n < 3) return 0;
    int sign = 0;
    double total = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (V(i)[2] != 0) return 0;
        const double t = TurnAt(i);
        const int s = t > 0 ? 1 : t < 0 ? -1 : 0;
        if (s == 0 || (sign != 0 && s != sign)) return 0;
        sign = s;
        const double *a = V(i), *b = V(i + 1), *c = V(i + 2);
        const double ux = b[0] - a[0], uy = b[1] - a[1], wx = c[0] - b[0], wy = c[1] - b[1];
        total += std::atan2(ux * wy - uy * wx, ux * wx + uy * wy);
    }
    return std::fabs(std::fabs(total) - FullTurn) < 1e-6 ? sign : 0;
}

// Reverses the vertex order; each bulge becomes the negated bulge of the vertex that now
// follows it, so every edge keeps its shape.
void ReverseChain() {
    const int32_t n = Poly().Count;
    for (int32_t a = 0, b = n - 1; a < b; ++a, --b)
        for (int k = 0; k < 3; ++k) std::swap(V(a)[k], V(b)[k]);
    const double lastBulge = V(0)[2];
    for (int32_t k = 0; k + 1 < n; ++k) V(k)[2] = -V(k + 1)[2];
    V(n - 1)[2] = -lastBulge;
    RenewWrapCopies();
}

// Reads the vertices of one POLYLINE (header `name`, list `header`) into the polygon.
// Returns the vertices taken, or -1 when the array cannot grow.
long ReadPolylineVertices(const hst_name name, const hst_resbuf* header, bool& replaced,
                          long polylines) {
    EntityMatrix = EntityExtrusionMatrix(header);
    long taken = 0;
    int32_t first = Poly().Count;
    hst_name at = {name[0], name[1]}, next;
    while (ImportGoOn && hst_entnext(at, next) == RTNORM) {
        at[0] = next[0];
        at[1] = next[1];
        hst_resbuf* list = hst_entget(at);
        const hst_resbuf* type = FindResbuf(list, 0);
        if (!type || !type->resval.rstring || std::strcmp(type->resval.rstring, "VERTEX") != 0) {
            hst_relrb(list);
            break;
        }
        const hst_resbuf* flagNode = FindResbuf(list, 70);
        const int flags = flagNode ? flagNode->resval.rint : 0;
        const bool skip = flags == 128 || (rough ? (flags & 9) != 0 : (flags & 16) != 0);
        const hst_resbuf* point = FindResbuf(list, 10);
        if (!skip && point) {
            if (!replaced) {
                FreeBoundaryPolygon();
                replaced = true;
                first = 0;
            }
            double p[3];
            ToCurrentUcs(p, point->resval.rpoint);
            const hst_resbuf* bulge = FindResbuf(list, 42);
            if (AppendBoundaryVertex(p[0], p[1], bulge ? bulge->resval.rreal : 0) != 0) taken = -1;
            else ++taken;
        }
        hst_relrb(list);
        if (taken < 0) break;
    }
    EntityMatrix = nullptr;
    if (taken <= 0) return taken;
    const double firstX = V(first)[0], firstY = V(first)[1];
    if (AppendBoundaryVertex(firstX, firstY, 0) != 0) return -1;
    if (polylines > 0 && AppendBoundaryVertex(V(0)[0], V(0)[1], V(0)[2]) != 0) return -1;
    return taken;
}

// Step 2 of the build: every POLYLINE of the selection. Returns the number of polylines that
// gave vertices, or -1 when memory ran out.
long ReadSelectedPolylines(long count, const int64_t* set, int announce) {
    ImportGoOn = 1;
    long polylines = 0, vertices = 0;
    bool replaced = false;
    std::string lastType;
    for (long i = 0; i < count && ImportGoOn; ++i) {
        hst_name name;
        if (hst_ssname(set, static_cast<int32_t>(i), name) != RTNORM) continue;
        hst_resbuf* list = hst_entget(name);
        const hst_resbuf* type = FindResbuf(list, 0);
        const std::string typeText = type && type->resval.rstring ? type->resval.rstring : "";
        if (typeText != lastType || (announce && ProgressInterval && i % ProgressInterval == 0)) {
            char text[96];
            std::snprintf(text, sizeof text, "%ld %ld %.40s", vertices, i, typeText.c_str());
            hst_grtext(text);
        }
        lastType = typeText;
        const hst_resbuf* flagNode = FindResbuf(list, 70);
        const int flags = flagNode ? flagNode->resval.rint : 0;
        if (typeText == "POLYLINE" && (flags & SkippedPolylineBits) == 0) {
            const long taken = ReadPolylineVertices(name, list, replaced, polylines);
            if (taken < 0) {
                hst_relrb(list);
                return -1;
            }
            if (taken > 0) ++polylines;
            vertices += taken;
        }
        hst_relrb(list);
        if (hst_usrbrk()) ImportGoOn = 0;
    }
    return polylines;
}

void SetExtents() {
    double* e = B().BoundaryExtents;
    e[0] = e[2] = V(0)[0];
    e[1] = e[3] = V(0)[1];
    for (int32_t k = 1; k < Poly().Count; ++k) {
        e[0] = std::fmin(e[0], V(k)[0]);
        e[2] = std::fmax(e[2], V(k)[0]);
        e[1] = std::fmin(e[1], V(k)[1]);
        e[3] = std::fmax(e[3], V(k)[1]);
    }
}

// Step 7: the tolerance (asked when `boundtol` is on). Returns 0, or the prompt's status.
int SetTolerance() {
    const double* e = B().BoundaryExtents;
    if (B().BoundaryTolerance == 0) B().BoundaryTolerance = curvefac * ((e[2] - e[0]) + (e[3] - e[1]));
    if (boundtol) {
        const std::string prompt = FormatMsg(MsgTolerancePrompt, RealToText(B().BoundaryTolerance));
        double typed = B().BoundaryTolerance;
        hst_initget(6, nullptr);
        const int st = hst_getdist(nullptr, prompt.c_str(), &typed);
        if (st == RTNORM) B().BoundaryTolerance = typed;
        else if (st != RTNONE) return st;
    }
    B().BoundaryToleranceSquared = B().BoundaryTolerance * B().BoundaryTolerance;
    return 0;
}

// Steps 3 to 7 after the polylines were read.
int FinishBuild(long polylines, int announce) {
    if (polylines == 0) {
        if (Poly().Count == 0) {
            if (announce) PrintMsg(MsgNoPolylines);
            return 0;
        }
    } else {
        CleanBoundaryChain(polylines, announce);
    }
    if (Poly().Count == 0) {
        if (announce) PrintMsg(MsgNoPolylines);
        B().BoundaryClip = 0;
        return 0;
    }
    if (announce) PrintMsg(MsgBoundaryMade, static_cast<long>(Poly().Count), polylines);
    const int st = SettleBoundaryPolygon();
    if (announce && verbose) ShowStatus(std::to_string(Poly().Count));
    ProgressCountdown = 1;
    return st;
}

// Draws every edge as temporary vectors.
void ShowBoundary() {
    const int32_t n = Poly().Count;
    for (int32_t i = 0; i < n; ++i) DrawBulgeEdge(V(i == 0 ? n - 1 : i - 1), V(i), -1, showhi);
}

// The keyword actions on an existing polygon; true when the keyword was one of them.
bool KeywordAction(int announce, int& status) {
    const char* kw = B().BoundaryKeyword;
    int message = 0;
    if (SameKeyword(kw, KwOff)) {
        B().BoundaryClip = 0;
        message = MsgClipOff;
    } else if (SameKeyword(kw, KwDiscard)) {
        Discard();
        message = MsgDiscarded;
    } else if (SameKeyword(kw, KwOn)) {
        B().BoundaryClip = 1;
        message = MsgClipOn;
    } else if (SameKeyword(kw, KwShow)) {
        ShowBoundary();
        message = B().BoundaryClip ? MsgShownOn : MsgShownOff;
    } else if (SameKeyword(kw, KwRead)) {
        status = ReadBoundaryFile(announce);
        return true;
    } else if (SameKeyword(kw, KwWrite)) {
        status = WriteBoundaryFile(announce);
        return true;
    } else {
        return false;
    }
    if (announce) PrintMsg(message);
    return true;
}

// Expands a short answer of u_bound to its keyword; false when it matches none.
bool ExpandShortAnswer(char* answer, size_t size) {
    struct Rule {
        int message;
        size_t length;
    };
    static constexpr Rule Rules[] = {{KwOff, 2}, {KwDiscard, 2}, {KwOn, 1}, {KwShow, 1}, {KwRead, 1}, {KwWrite, 1}};
    for (const Rule& r : Rules) {
        if (strncasecmp(answer, GetMsg(r.message), r.length) != 0) continue;
        std::snprintf(answer, size, "%s", GetMsg(r.message));
        return true;
    }
    return false;
}

}  // namespace

void CleanBoundaryChain(long polylines, int announce) {
    if (Poly().Count == 0) return;
    --Poly().Count;  // the chain's final copy of its first vertex
    RenewWrapCopies();
    RemoveStraightVertices(announce);
    const int orientation = ConvexOrientation(polylines);
    B().BoundaryQuickExit = orientation != 0;
    if (orientation < 0) ReverseChain();
}

int SettleBoundaryPolygon() {
    if (Poly().Count == 0) {
        B().BoundaryClip = 0;
        return 0;
    }
    SetExtents();
    B().BoundaryClip = 1;
    return SetTolerance();
}

int BoundaryFromEntities(long count, const int64_t* selectionSet, int announce) {
    if (Poly().Count > 0) {
        int status = 0;
        if (KeywordAction(announce, status)) return status;
        B().BoundaryClip = 0;
        if (announce) PrintMsg(MsgNewBoundary);
    }
    if (announce) ShowStatus(FormatMsg(MsgSelectedCount, count, GetMsg(count == 1 ? MsgEntity : MsgEntities)));
    const long polylines = ReadSelectedPolylines(count, selectionSet, announce);
    if (polylines < 0) {
        ReportNoMemory();
        Discard();
        return 0;
    }
    return FinishBuild(polylines, announce);
}

OM_EXPORT int u_bound(void) {
    char* kw = B().BoundaryKeyword;
    if (Poly().Count > 0) {
        hst_initget(256, GetMsg(MsgActionKeywords));
        char reply[132] = "";
        const std::string prompt = FormatMsg(MsgActionPrompt, kw);
        const int st = hst_getkword(prompt.c_str(), reply);
        if (st != RTNORM && st != RTNONE) return st;
        std::snprintf(kw, sizeof B().BoundaryKeyword, "%s", reply[0] ? reply : GetMsg(KwOff));
        if (std::strlen(kw) < 3) {
            if (!ExpandShortAnswer(kw, sizeof B().BoundaryKeyword)) {
                Discard();
                kw[0] = '\0';
            }
        } else if (SameKeyword(kw, KwClear)) {
            Discard();
            kw[0] = '\0';
        }
    } else {
        kw[0] = '\0';
    }
    hst_name set = {0, 0};
    long count = 0;
    if (kw[0] == '\0') {
        count = SelectEntities(set);
        if (count <= 0) return RTNORM;
    }
    const int st = BoundaryFromEntities(count, set, 1);
    if (count > 0) hst_ssfree(set);
    return st == 0 ? RTNORM : st;
}

OM_EXPORT int a_bound(void) {
    const hst_resbuf* args = hst_getargs();
    int16_t announce = 0;
    if (ArgString(args, B().BoundaryKeyword, sizeof B().BoundaryKeyword) != 0) return RTERROR;
    if (ArgShort(args ? args->rbnext : nullptr, &announce) != 0) return RTERROR;
    const hst_resbuf* setNode = args->rbnext->rbnext;
    hst_name set = {0, 0};
    int32_t count = 0;
    if (setNode && ArgSelSet(setNode, set) == 0) hst_sslength(set, &count);
    if (Poly().Count > 0 && SameKeyword(B().BoundaryKeyword, KwClear)) {
        Discard();
        B().BoundaryKeyword[0] = '\0';
    }
    if (SameKeyword(B().BoundaryKeyword, KwRead)) ReadBoundaryFile(announce);
    else BoundaryFromEntities(count, set, announce);
    return hst_retreal(Poly().Count);
}

OM_EXPORT int LoadBoundary(void) { return ReadBoundaryFile(1) == 0 ? RTNORM : RTERROR; }
OM_EXPORT int SaveBoundary(void) { return WriteBoundaryFile(1) == 0 ? RTNORM : RTERROR; }

OM_EXPORT int a_isbound(void) {
    hst_retnil();
    const hst_resbuf* args = hst_getargs();
    double p[2];
    if (!ArgPlanPosition(args, p)) return RTNORM;
    return hst_retint(ActiveBoundary.BoundaryClip && !PointInBoundary(p) ? 0 : 1);
}
