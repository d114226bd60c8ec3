// "C:VALIGN" and "OMI_VALIGN": a horizontal alignment and a profile diagram into one 3D
// polyline.
//
// The profile's points become stations s = x - x0 and elevations e = (y - base y) / scale +
// base elevation. Walking the horizontal point list with its running plan length c, every
// profile station within a segment is placed on it, and every horizontal vertex between
// two profile stations gets the elevation interpolated between them; the polyline ends
// where the horizontal alignment or the profile ends.
#include "ormesa/vertical_alignment.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "host/hst.h"
#include "ormesa/alignment.h"
#include "ormesa/args.h"
#include "ormesa/dialogs.h"
#include "ormesa/drawmode.h"
#include "ormesa/entity_boundary.h"
#include "ormesa/entity_lists.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/prompts.h"
#include "ormesa/surface_select.h"
#include "ormesa/tolerance.h"

namespace {

// Message numbers passed to PrintMsg and GetMsg.
enum : int {
    MsgBasePoint = 1,
    MsgBaseElevation = 2,
    MsgVerticalScale = 3,
    MsgSelectHorizontal = 133,
    MsgSelectProfile = 134,
    MsgYes = 394,
    MsgNoHorizontal = 691,
    MsgSeveralChains = 692,
    MsgNoProfile = 693,
    MsgZeroScale = 700,
    MsgNotMade = 701,
};

// The smallest step by which ProfileStations pushes a station past its predecessor when the
// profile does not advance in x.
constexpr double StationGap = 1e-12;
constexpr int VectorColor = 5;
constexpr const char* OldLayer = "OLD_DATA";

// Owns one tessellated path and frees it when it goes out of scope. Vertices lie three doubles
// apart. Pass it by reference: a copy would free the same record twice. Count() is 0 before a list
// is read, but At() needs a list and an index below Count().
struct PointList {
    BreakRecord* list = nullptr;
    ~PointList() { FreeRingRecord(list); }
    int32_t Count() const { return list ? list->VertexCount : 0; }
    double* At(int32_t i) const { return list->Vertices + 3 * static_cast<size_t>(i); }
};

// The entities read into the record that is used, copied before the chain is released.
struct UsedEntities {
    int64_t (*names)[2] = nullptr;
    uint32_t count = 0;
    ~UsedEntities() { std::free(names); }
    // A record without entities succeeds with nothing allocated. The count is set only after the
    // copy, so a failed allocation leaves an empty list that RetireEntities can still walk.
    bool Take(const AlignmentRecord* r) {
        if (r->entityCount == 0) return true;
        names = static_cast<int64_t(*)[2]>(std::malloc(r->entityCount * sizeof *names));
        if (!names) return false;
        std::memcpy(names, r->entities, r->entityCount * sizeof *names);
        count = r->entityCount;
        return true;
    }
};

// Reads a selection into one point list (the first record of the chain). `several` tells
// whether the selection made more than one chain.
bool ReadPath(const hst_name set, int32_t count, double tolerance2, PointList& out, UsedEntities* used,
              bool* several) {
    // ReadAlignment leaves its result in the shared CurrentAlignment, so everything needed from r
    // must be copied out before ClearAlignment below, which also runs when a step has failed.
    ReadAlignment(set, count);
    const AlignmentRecord* r = CurrentAlignment;
    bool ok = r != nullptr;
    if (ok && several) *several = r->next != nullptr;
    if (ok) ok = TessellateAlignment(&out.list, tolerance2, r, HugeValue) == 0;
    if (ok && used) ok = used->Take(r);
    // An alignment drawn towards smaller x is read from that end: one entity taken reversed
    // is turned back to the direction it was drawn in.
    if (ok && used && (r->flags & ALIGN_REVERSED) && r->entityCount == 1)
        ReverseRingPoints(out.list, 0, out.list->VertexCount - 1);
    ClearAlignment();
    return ok;
}

// Profile stations (strictly increasing) and elevations, in place of x and y.
void ProfileStations(PointList& p, const double* base, double baseElevation, double scale) {
    // Taken before the loop, because the first pass overwrites the x it is read from.
    const double x0 = p.Count() > 0 ? p.At(0)[0] : 0;
    for (int32_t j = 0; j < p.Count(); ++j) {
        double* q = p.At(j);
        q[0] -= x0;
        // y must be read here before it is cleared below. With base y 20, scale 10 and base
        // elevation 100, a profile y of 45 gives 25 / 10 + 100 = 102.5.
        q[2] = (q[1] - base[1]) / scale + baseElevation;
        q[1] = 0;
        // Compares with the predecessor after its own adjustment. A vertical step in the profile,
        // x = 5, 8, 8, becomes stations 0, 3 and 3 + 1e-12, so both elevations are kept in order.
        if (j > 0 && !(p.At(j - 1)[0] < q[0])) q[0] = p.At(j - 1)[0] + StationGap;
    }
}

// The 3D points along H at the profile's elevations; their count.
int32_t PlacePoints(const PointList& h, const PointList& p, double* out) {
    // k counts the points written and j is the next profile station to place. Stations 0 and 10 at
    // elevations 100 and 110 on the plan (0,0), (4,0), (4,10) give (0,0,100), then the vertex
    // (4,0) at 100 + 4/10 * 10 = 104, then (4,6,110), since (10 - 4) / 10 = 0.6 of the second
    // segment.
    int32_t k = 0, j = 0;
    const int32_t nP = p.Count();
    auto put = [&](double x, double y, double z) {
        out[3 * k] = x, out[3 * k + 1] = y, out[3 * k + 2] = z;
        ++k;
    };
    double c = 0;
    for (int32_t i = 1; i < h.Count() && j < nP; ++i) {
        const double* a = h.At(i - 1);
        const double* b = h.At(i);
        const double dx = b[0] - a[0], dy = b[1] - a[1], L = std::sqrt(dx * dx + dy * dy);
        if (L == 0) continue;  // duplicate vertices: no segment
        // Plan length at the segment's start, needed to turn a station into a fraction of this
        // segment.
        const double c0 = c;
        c += L;
        for (; j < nP && p.At(j)[0] <= c; ++j) {
            const double u = (p.At(j)[0] - c0) / L;
            put(a[0] + u * dx, a[1] + u * dy, p.At(j)[2]);
        }
        if (j == nP) break;
        // j is at least 1 here: the first station is 0, so the first segment with length has
        // already placed it.
        const double* lo = p.At(j - 1);
        const double* hi = p.At(j);
        // A station falling exactly on the vertex has already produced this point, so it is not
        // written twice. The divisor is positive because lo lies before c and hi beyond it.
        if (lo[0] < c) put(b[0], b[1], lo[2] + (c - lo[0]) / (hi[0] - lo[0]) * (hi[2] - lo[2]));
    }
    return k;
}

void RetireEntities(const UsedEntities& used, int erase) {
    // The layer is set up once, before the first entity is moved to it.
    if (!erase) setlayer(OldLayer, 0, 0, 0, 13);
    for (uint32_t i = 0; i < used.count; ++i) {
        if (!erase) MoveToOldLayer(used.names[i]);
        else if (hst_entcheck(used.names[i]) == RTNORM) hst_entdel(used.names[i]);
    }
}

// Returns 1 only when the polyline cannot be made. Temporary vectors leave the source entities
// alone, and fewer than two points draw nothing yet still count as success.
int Draw(const double* points, int32_t k, const UsedEntities& used, int erase) {
    if (DrawMode == DRAW_VECTORS) {
        for (int32_t i = 1; i < k; ++i) DrawTempVector(points + 3 * (i - 1), points + 3 * i, VectorColor);
        return 0;
    }
    if (DrawMode != DRAW_ENTITIES || k < 2) return 0;
    DrawingVariableGuard guard;
    if (!MakePolyline3D(points, k)) {
        PrintMsg(MsgNotMade);
        return 1;
    }
    // Reached only after the new polyline exists, so a failure above keeps the old horizontal
    // alignment in place.
    RetireEntities(used, erase);
    return 0;
}

// A set whose length cannot be read counts as empty.
bool EmptySet(const hst_name set) {
    int32_t n = 0;
    return hst_sslength(set, &n) != RTNORM || n == 0;
}

int32_t SetLength(const hst_name set) {
    int32_t n = 0;
    hst_sslength(set, &n);
    return n;
}

}  // namespace

void MoveToOldLayer(const hst_name name) {
    hst_resbuf* list = hst_entget(name);
    if (!list) return;
    // Group 8 holds the layer name.
    if (hst_resbuf* layer = FindResbuf(list, 8)) {
        char* text = hst_strmalloc(static_cast<int>(std::strlen(OldLayer)));
        if (text) {
            std::strcpy(text, OldLayer);
            // The old name is released only once its replacement is allocated, so the list keeps a
            // valid string if memory runs out.
            hst_strfree(layer->resval.rstring);
            layer->resval.rstring = text;
            // The display update is tried only after the change is accepted; a rejected change
            // passes without a message.
            if (hst_entmod(list) == RTNORM && hst_entupd(name) != RTNORM)
                hst_printf("\nError updating entitiy to OLD_DATA layer");
        }
    }
    hst_relrb(list);
}


int VertAlign(const hst_name horizontal, int32_t horizontalCount, const double* base, double baseElevation,
              double verticalScale, const hst_name profile, int32_t profileCount, int erase) {
    // The scale divides every profile height, so zero, infinite and NaN values are refused before
    // anything is read. Negative scales pass and turn the profile upside down.
    if (verticalScale == 0 || !std::isfinite(verticalScale)) {
        PrintMsg(MsgZeroScale);
        return 1;
    }
    const double t = SurfaceTolerance();
    PointList p, h;
    // No entity list is requested for the profile, so its entities are neither retired nor turned
    // round.
    if (!ReadPath(profile, profileCount, t, p, nullptr, nullptr)) {
        PrintMsg(MsgNoProfile);
        return 1;
    }
    UsedEntities used;
    bool several = false;
    if (!ReadPath(horizontal, horizontalCount, t, h, &used, &several)) {
        PrintMsg(MsgNoHorizontal);
        return 1;
    }
    // Only a notice: the work goes on with the first chain.
    if (several) PrintMsg(MsgSeveralChains);
    ProfileStations(p, base, baseElevation, verticalScale);
    // Room for the worst case: PlacePoints writes each profile station and each horizontal vertex
    // at most once.
    double* out = static_cast<double*>(
        std::calloc(static_cast<size_t>(h.Count()) + static_cast<size_t>(p.Count()), 3 * sizeof(double)));
    if (!out) {
        ReportNoMemory();
        return 1;
    }
    const int32_t k = PlacePoints(h, p, out);
    const int result = Draw(out, k, used, erase);
    std::free(out);
    return result;
}

OM_EXPORT int u_VertAlign(void) {
    PrintMsg(MsgSelectHorizontal);
    hst_name horizontal = {0, 0};
    if (SelectEntities(horizontal) == 0) return RTNORM;
    double base[3] = {0, 0, 0}, elevation = 0, scale = 1;
    char keyword[PromptReplySize] = "";
    hst_name profile = {0, 0};
    bool haveProfile = false;
    uint8_t erase = 1;
    hst_name picked = {0, 0};
    double at[3];
    // The chain stops at the first cancelled or failed prompt. haveProfile is assigned inside it
    // so that the cleanup below knows whether a profile set was created. The single picked entity
    // is wrapped in a set because VertAlign takes sets.
    const bool asked = GetPointDefault(3, nullptr, nullptr, GetMsg(MsgBasePoint), keyword, base) == 0 &&
                       GetRealDefault(1, GetMsg(MsgBaseElevation), &elevation) == 0 &&
                       GetRealDefault(6, GetMsg(MsgVerticalScale), &scale) == 0 &&
                       hst_entsel(GetMsg(MsgSelectProfile), picked, at) == RTNORM &&
                       (haveProfile = hst_ssadd(picked, nullptr, profile) == RTNORM) && !EmptySet(profile) &&
                       GetYesNo("Erase old horizontal control", GetMsg(MsgYes), &erase) == 0 &&
                       AskDrawMode() != RTCAN;
    if (asked) VertAlign(horizontal, SetLength(horizontal), base, elevation, scale, profile, SetLength(profile), erase);
    hst_ssfree(horizontal);
    if (haveProfile) hst_ssfree(profile);
    return RTNORM;
}

OM_EXPORT int a_VertAlign(void) {
    // Sets nil as the answer first, so each early return below reports failure; only a successful
    // VertAlign replaces it.
    hst_retnil();
    const hst_resbuf* node = hst_getargs();
    hst_name horizontal = {0, 0}, profile = {0, 0};
    double base[3] = {0, 0, 0}, elevation = 0, scale = 1;
    if (ArgSelSet(node, horizontal) != 0) return RTNORM;
    if (EmptySet(horizontal)) return RTNORM;
    node = node->rbnext;
    if (ArgPoint(node, base) != 0) return RTNORM;
    node = AfterPointArgument(node);
    if (ArgReal(node, &elevation) != 0) return RTNORM;
    node = node->rbnext;
    if (ArgReal(node, &scale) != 0) return RTNORM;
    node = node->rbnext;
    if (ArgSelSet(node, profile) != 0) return RTNORM;
    if (EmptySet(profile)) return RTNORM;
    node = node->rbnext;
    // Stored straight into the shared DrawMode, which Draw reads later.
    if (ArgShort(node, &DrawMode) != 0) return RTNORM;
    node = node->rbnext;
    int16_t erase = 1;
    // The last argument is optional: left out, the old entities are erased; 0 moves them to the
    // OLD_DATA layer instead.
    if (node && ArgShort(node, &erase) != 0) return RTNORM;
    if (VertAlign(horizontal, SetLength(horizontal), base, elevation, scale, profile, SetLength(profile), erase) == 0)
        hst_retvoid();
    return RTNORM;
}
