// Triangle flags: their creation, the boundary and long-edge marks, turning single triangles
// off, and the skip rule of the users of the flags.
//
// The array is sized by the real number of triangles of the TIN (the sum of run length - 1
// over the non-empty runs), so a partial TIN after a user break gets exactly one record per
// triangle it has.
#include "ormesa/triangle_flags.h"

#include <cstdlib>
#include <string>

#include "host/hst.h"
#include "ormesa/boundary.h"
#include "ormesa/elevation.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/prompts.h"
#include "ormesa/surface.h"
#include "ormesa/surface_select.h"
#include "ormesa/tin.h"

// Keeps one flag record per TIN triangle, beside the TIN's neighbour array. A triangle has no
// stored corners here: it is known by its position k, and its corners are the run's own point and
// neighbours k - 1 and k. CreateTriangleFlags must come first. The marking passes then walk the
// triangles in the order of the records with a running index, while a picked triangle is looked up
// by position. TriangleSkipped reads the result through TriangleSkipMask.
uint32_t TriangleSkipMask = 1;

namespace {

constexpr int MsgMarkPromptOn = 1296;   // "%s" the current maxside
constexpr int MsgMarkPromptOff = 1297;

TinView ViewOf(const SurfaceRecord* s) { return TinView{s->TinRunEnds, s->TinNeighbours, s->PCount}; }

bool HasTin(const SurfaceRecord* s) { return s && s->TinRunEnds && s->TinNeighbours && s->PCount; }

const double* PointAt(const SurfaceRecord* s, uint32_t i) { return s->Points + 3 * static_cast<size_t>(i); }

double PlanLength2(const double* p, const double* q) { return Square(p[0] - q[0]) + Square(p[1] - q[1]); }

}  // namespace

uint32_t CountTinTriangles(const SurfaceRecord* s) {
    if (!HasTin(s)) return 0;
    const TinView tin = ViewOf(s);
    uint32_t count = 0;
    // An empty run has to be passed over, or it would take one off the count.
    for (uint32_t i = 0; i < s->PCount; ++i)
        if (tin.RunLength(i) > 1) count += tin.RunLength(i) - 1;
    return count;
}

int CreateTriangleFlags(SurfaceRecord* s) {
    if (!HasTin(s)) return -1;
    // The edited bit is cleared even when the records exist, so a marking pass sets it after this
    // call, not before.
    s->Flags &= ~(SURF_HAS_OWN | SURF_TRIFLAGS_EDITED);
    // Existing records keep their marks; they are only switched on again.
    if (s->Own) {
        s->Flags |= SURF_HAS_OWN;
        return 0;
    }
    const uint32_t count = CountTinTriangles(s);
    // Zeroed records start with no flag set. At least one is requested because calloc may return
    // null for zero elements, which would look like a lack of memory.
    TriangleFlags* own = static_cast<TriangleFlags*>(std::calloc(count ? count : 1, sizeof(TriangleFlags)));
    if (!own) {
        ReportNoMemory();
        return -1;
    }
    const TinView tin = ViewOf(s);
    uint32_t t = 0;
    for (uint32_t i = 0; i < s->PCount; ++i) {
        // A run over positions 10 to 13 gives records 11, 12 and 13; its first position closes no
        // triangle.
        for (uint32_t k = tin.RunBegin(i) + 1; k < tin.RunEnd(i); ++k) own[t++].position = k;
        if (hst_usrbrk()) {
            std::free(own);
            return -1;
        }
    }
    // Attached only when complete, so a user break leaves the surface without records.
    s->Own = own;
    s->TriangleCount = count;
    s->Flags |= SURF_HAS_OWN;
    return 0;
}

// Binary search for the first record not below the position, relying on ascending positions. With
// records 11, 12, 13 and 15, position 14 ends at 15, which differs, so the result is -1.
int64_t TriangleRecordAt(const SurfaceRecord* s, uint32_t position) {
    if (!s->Own) return -1;
    uint32_t low = 0, high = s->TriangleCount;
    while (low < high) {
        const uint32_t mid = low + (high - low) / 2;
        if (s->Own[mid].position < position) low = mid + 1;
        else high = mid;
    }
    return low < s->TriangleCount && s->Own[low].position == position ? low : -1;
}

bool TriangleSkipped(const SurfaceRecord* s, uint32_t t) {
    return (s->Flags & SURF_HAS_OWN) && s->Own && t < s->TriangleCount &&
           (s->Own[t].flags & TriangleSkipMask) != 0;
}

void FlagTrianglesOutsideBoundary() {
    SurfaceRecord* s = CurrentSurface;
    if (!ActiveBoundary.BoundaryClip || !s->Points || !HasTin(s)) return;
    if (CreateTriangleFlags(s) != 0) return;
    const TinView tin = ViewOf(s);
    bool flagged = false;
    uint32_t t = 0;
    tin.ForEachTriangle([&](uint32_t i, uint32_t a, uint32_t b) {
        // The index advances before the early return, otherwise later triangles would get their
        // neighbour's record.
        TriangleFlags& r = s->Own[t++];
        if (r.flags & TRIANGLE_OUTSIDE) return;
        if (ElementInBoundary(PointAt(s, i), PointAt(s, a), PointAt(s, b), nullptr) == 0) {
            r.flags |= TRIANGLE_OUTSIDE;
            flagged = true;
        }
    });
    if (flagged) s->Flags |= SURF_HAS_OWN;
}

void MarkLongEdges(SurfaceRecord* s) {
    if (!triwatch || !s || !s->Points || !HasTin(s)) return;
    if (CreateTriangleFlags(s) != 0) return;
    // Squared lengths are compared, in plan only. With maxside 50 the limit is 2500, so an edge of
    // 30 by 40 is just kept.
    const double limit = maxside * maxside;
    const TinView tin = ViewOf(s);
    uint32_t t = 0;
    tin.ForEachTriangle([&](uint32_t i, uint32_t a, uint32_t b) {
        const double* p = PointAt(s, i);
        const double* q = PointAt(s, a);
        const double* r = PointAt(s, b);
        if (PlanLength2(p, q) > limit || PlanLength2(q, r) > limit || PlanLength2(r, p) > limit)
            s->Own[t].flags |= TRIANGLE_EXCLUDED;
        ++t;
    });
    s->Flags |= SURF_TRIFLAGS_EDITED;
}

// TurnOffTriangleAt sets the same bit, so triangles turned off by hand come back too; outside
// marks stay.
void ClearLongEdgeMarks() {
    for (SurfaceRecord* s = &WorkingSurface; s; s = s->Next) {
        for (uint32_t t = 0; s->Own && t < s->TriangleCount; ++t) s->Own[t].flags &= ~TRIANGLE_EXCLUDED;
        s->Flags &= ~SURF_TRIFLAGS_EDITED;
    }
}

int TurnOffTriangleAt(const double* point) {
    SurfaceRecord* s = CurrentSurface;
    if (!s->Own && CreateTriangleFlags(s) != 0) return 0;
    s->Flags |= SURF_TRIFLAGS_EDITED;
    LastZFromGrid = 0;
    uint32_t slot = 0;
    if (!FindTinTriangle(point, nullptr, &slot)) return 0;
    // The slot is a position in the neighbour array, not a record index, hence the lookup.
    const int64_t t = TriangleRecordAt(s, slot);
    if (t < 0) return 0;
    s->Own[t].flags |= TRIANGLE_EXCLUDED;
    return 1;
}

OM_EXPORT int u_mrk_long(void) {
    const int status = ResolveSurface(nullptr, 1);
    if (status != 0) return status;
    const std::string prompt =
        triwatch ? FormatMsg(MsgMarkPromptOn, RealToText(maxside)) : FormatMsg(MsgMarkPromptOff);
    // MarkLongEdges does nothing while triwatch is 0, and the prompt writes into maxside. Both are
    // overridden for this one command and restored below.
    const int16_t savedWatch = triwatch;
    const double savedSide = maxside;
    triwatch = 1;
    if (GetRealDefault(7, prompt.c_str(), &maxside) == PROMPT_VALUE) {
        if (!CurrentSurface->TinRunEnds) BuildTin();
        MarkLongEdges(CurrentSurface);
    }
    triwatch = savedWatch;
    maxside = savedSide;
    return RTNORM;
}

OM_EXPORT int turn_off_triangle(void) {
    double point[3] = {0, 0, 0};
    while (hst_getpoint(nullptr, "\nPick in triangle to turn ownership off:", point) == RTNORM)
        hst_printf("%s", TurnOffTriangleAt(point) ? "\nTriangle is off." : "\nTriangle not found.");
    return RTNORM;
}
