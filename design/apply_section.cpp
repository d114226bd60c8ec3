// "C:APSEC" and "OMI_APSEC": a road cross-section swept along an alignment.
//
// The section is drawn flat across the road, from its left edge to its right edge:
//
//      y (height)                 base point (rides on the alignment)
//      |      o-----------o-------x-------o-----------o
//      |     /                                         \        x grows to the right;
//      o----/  left edge                     right edge \----   offset = base.x - vertex.x
//
// Every section vertex becomes one line along the alignment (a slot); a daylight slot on
// each side wanted holds where the side slope from the section's outer edge meets the
// ground. Stations advance by half the step, halving down to step/2048 wherever a daylight
// point moves by more than a step or switches between cut and fill.
#include "ormesa/apply_section.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ormesa/alignment.h"
#include "ormesa/args.h"
#include "ormesa/boundary.h"
#include "ormesa/break_tin.h"
#include "ormesa/color_map.h"
#include "ormesa/daylight_run.h"
#include "ormesa/dialogs.h"
#include "ormesa/drawmode.h"
#include "ormesa/entity_boundary.h"
#include "ormesa/intersect_slope.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/points.h"
#include "ormesa/prompts.h"
#include "ormesa/road_geometry.h"
#include "ormesa/slope_settings.h"
#include "ormesa/surface.h"
#include "ormesa/surface_select.h"
#include "ormesa/tin.h"
#include "ormesa/tolerance.h"
#include "ormesa/vertical_alignment.h"

namespace {

enum : int {
    MsgSelectSection = 4,
    MsgSectionBase = 9,
    MsgRangePrompt = 10,
    MsgRangeKeywords = 11,
    MsgRangeDefault = 12,
    MsgSelectAlignment = 17,
    MsgRangeIntro = 18,
    MsgRangeKeyword = 19,
    MsgSelectEndSection = 20,
    MsgEndSectionBase = 21,
    MsgRangeStart = 22,
    MsgNumberKeyword = 23,
    MsgRangeEnd = 24,
    MsgDistance = 25,
    MsgNoTin = 137,
    MsgNoSection = 138,
    MsgUnequalSections = 139,
    MsgNoEndSection = 140,
    MsgNoAlignment = 141,
    MsgSweeping = 142,
    MsgRelayering = 143,
    MsgDone = 144,
    MsgStationCap = 136,
    MsgNo = 446,
    MsgMoreChains = 692,
    MsgStep = 704,  // "%s": the step
    MsgChangeSettings = 699,
    MsgYes = 394,
    MsgEndSectionQuestion = 1254,
};

constexpr int Levels = 12;                // table[0] = step / 2 .. table[11] = step / 4096
constexpr double VerticalEdge = 1e-12;    // offsets this close make a vertical section edge
constexpr double Nudge = 1e-10;           // plan separation of the two lines of such an edge
constexpr double RelativeStepFloor = 1e-9;      // of the longest alignment record
constexpr double SectionChordFloor = 1e-4;      // of the section's length
constexpr size_t MaxStations = size_t{1} << 20;  // per record
constexpr int VectorColor = 5;
constexpr int OldLayerColor = 13;
constexpr const char* OldLayer = "OLD_DATA";

// One section vertex along the sweep.
using Line = std::vector<Point3>;

struct TemplateVertex {
    double offset = 0, height = 0, nudge = 0, offsetChange = 0, heightChange = 0;
};

double Dist2(const Point3& a, const Point3& b) {
    return Square(a[0] - b[0]) + Square(a[1] - b[1]) + Square(a[2] - b[2]);
}

// Start and end value of a slope option pair.
struct SlopePair {
    double start = 0, end = 0;
};

// Everything one run keeps.
struct Sweep {
    const ApplySectionInput* in = nullptr;
    std::vector<TemplateVertex> slots;
    int firstSlot = 0, endSlot = 0, centreSlot = -1;
    bool left = false, right = false;  // daylight slots
    SlopePair leftUp, leftDown, rightUp, rightDown;
    double step = 0, stepSq = 0, table[Levels] = {};
    std::vector<Line> lines;  // one per slot; point j belongs to station j
    bool broken = false;      // a break was counted
    bool full = false;        // the station cap was reached

    int DaylightSlots() const { return (left ? 1 : 0) + (right ? 1 : 0); }
    int RightSlot() const { return static_cast<int>(slots.size()) - 1; }
    int LeftEdge() const { return firstSlot; }
    int RightEdge() const { return endSlot - 1; }
    size_t Stations() const { return lines.empty() ? 0 : lines[0].size(); }

    double SlopeAt(const SlopePair& s, double t) const {
        return (in->splineBits & 1) ? BlendSpline(s.start, s.end, t) : s.start + (s.end - s.start) * t;
    }
    void SetStep(double s) {
        step = s;
        stepSq = s * s;
        for (int k = 0; k < Levels; ++k) table[k] = s / std::ldexp(1.0, k + 1);
    }

    // The point of section slot i at the alignment point p with normal n, fraction t.
    Point3 SlotPoint(int i, const double* p, const double* n, double t) const {
        if (i == centreSlot) return {p[0], p[1], p[2]};
        const TemplateVertex& v = slots[static_cast<size_t>(i)];
        const double o = v.offset + v.nudge;
        const double h = (in->splineBits & 2) ? BlendSpline(o, o + v.offsetChange, t) : o + v.offsetChange * t;
        const double z = (in->splineBits & 4) ? p[2] + BlendSpline(v.height, v.height + v.heightChange, t)
                                               : p[2] + v.height + v.heightChange * t;
        return {p[0] + h * n[0], p[1] + h * n[1], z};
    }
    // The daylight point of one side from its edge point e.
    Point3 Daylight(bool leftSide, const Point3& e, const double* n, double t) const {
        const double sign = leftSide ? 1 : -1;
        const double up = SlopeAt(leftSide ? leftUp : rightUp, t), down = SlopeAt(leftSide ? leftDown : rightDown, t);
        double out[3];
        DistanceToSurfaceEdge(e.data(), sign * n[0], sign * n[1], up, down, out, in->slopeSet, step);
        return {out[0], out[1], out[2]};
    }

    // Appends the points of one station to every line.
    void AddStation(const double* p, const double* n, double t) {
        for (int i = firstSlot; i < endSlot; ++i) {
            lines[static_cast<size_t>(i)].push_back(SlotPoint(i, p, n, t));
            if (i == firstSlot) continue;
            // Progress display: add-on colours 1 .. 255, wrapping for long sections.
            const int colour = ColorRemap[(i - firstSlot) % ColorCount];
            DrawTempVector(lines[static_cast<size_t>(i - 1)].back().data(), lines[static_cast<size_t>(i)].back().data(),
                           colour);
        }
        if (left) lines[0].push_back(Daylight(true, lines[static_cast<size_t>(LeftEdge())].back(), n, t));
        if (right)
            lines[static_cast<size_t>(RightSlot())].push_back(
                Daylight(false, lines[static_cast<size_t>(RightEdge())].back(), n, t));
        if (Stations() >= MaxStations) full = true;
    }

    // Whether one side keeps its cut or fill state at the trial; its squared move in *d.
    bool SideKeeps(bool leftSide, const double* p, const double* n, double t, double* d) const {
        const int edge = leftSide ? LeftEdge() : RightEdge(), day = leftSide ? 0 : RightSlot();
        const Point3 e = SlotPoint(edge, p, n, t);
        const Point3 q = Daylight(leftSide, e, n, t);
        const Point3& lastDay = lines[static_cast<size_t>(day)].back();
        const Point3& lastEdge = lines[static_cast<size_t>(edge)].back();
        const double dzNew = q[2] - e[2], dzOld = lastDay[2] - lastEdge[2];
        *d = Dist2(q, lastDay);
        return q[2] == e[2] || (dzNew < 0 && dzOld < 0) || (dzNew > 0 && dzOld > 0);
    }
    // How far the daylight moves at a trial (above stepSq: too far, or a change of state).
    double TrialMetric(const double* p, const double* n, double t) const {
        double dl = 0, dr = 0;
        if (left && right) {
            const double ml = SideKeeps(true, p, n, t, &dl) ? dl : 0;
            return SideKeeps(false, p, n, t, &dr) ? std::max(ml, dr) : stepSq + 1;
        }
        if (right) return SideKeeps(false, p, n, t, &dr) ? dr : stepSq + 2;
        if (left) return SideKeeps(true, p, n, t, &dl) ? dl : stepSq + 3;
        return stepSq;
    }

    void DrawDebugSegments() const {
        const size_t m = Stations();
        if (debug == 0 || m < 2) return;
        for (size_t i = 0; i < lines.size(); ++i)
            if (static_cast<int>(i) != centreSlot)
                DrawTempVector(lines[i][m - 1].data(), lines[i][m - 2].data(), static_cast<int>(i) + 1);
    }
};

// The range of one record [S0, S1] and the fraction length L.
struct Range {
    double s0 = 0, s1 = 0, length = 0;
};

bool Break(Sweep& sw) {
    if (hst_usrbrk()) sw.broken = true;
    return sw.broken;
}

// Places the station after the one at *a on a piece that ends at b (start of the piece at
// station d of the record).
void Refine(Sweep& sw, const AlignmentRecord* piece, double* a, double b, double d, const Range& r, bool last) {
    const double prevA = *a, limit = b - sw.table[1];
    double metric = sw.stepSq, t = 0;
    int level = 0;
    StationPoint sp{};
    bool evaluated = false;
    for (;;) {
        *a = prevA + sw.table[level];
        if (*a > limit) *a = b;
        if (*a < b || last) {
            sp = At(piece, *a);
            t = r.length > 0 ? (d - r.s0 + *a) / r.length : 0;
            metric = sw.TrialMetric(sp.p, sp.n, t);
            evaluated = true;
        }
        // The smallest trial is taken whatever the daylight does, so every station advances.
        if (metric > sw.stepSq && level < Levels - 2) {
            ++level;
        } else {
            metric = sw.stepSq;
        }
        if (Break(sw)) *a = b;
        if (!(metric > sw.stepSq) || *a == b) break;
    }
    if (evaluated && (*a < b || last)) {
        sw.AddStation(sp.p, sp.n, t);
        sw.DrawDebugSegments();
    }
}

// Sweeps one piece: its first station, then refined stations up to its end.
void SweepPiece(Sweep& sw, const AlignmentRecord* piece, double* d, const Range& r, bool last) {
    const double len = PolylineLength(piece);
    double a = std::max(r.s0 - *d, 0.0);
    const double b = *d + len > r.s1 ? r.s1 - *d : len;
    if (b <= a) {
        *d += len;
        return;
    }
    const StationPoint first = At(piece, a);
    sw.AddStation(first.p, first.n, r.length > 0 ? (*d + a - r.s0) / r.length : 0);
    if (b > sw.table[0] || last)
        while (a < b && !sw.full) {
            Refine(sw, piece, &a, b, *d, r, last);
            if (Break(sw)) a = b;
        }
    *d += b;
}

// The daylight runs of one daylight line: each starts and ends on the section edge.
std::vector<Line> DaylightRuns(const Line& day, const Line& edge) {
    std::vector<Line> runs;
    bool open = false;
    for (size_t j = 0; j < day.size(); ++j) {
        const bool has = !SameXY(day[j].data(), edge[j].data());
        if (has) {
            if (!open) runs.emplace_back();
            open = true;
            runs.back().push_back(day[j]);
        } else if (open) {
            runs.back().push_back(day[j]);
            open = false;
        } else if (j + 1 < day.size() && !SameXY(day[j + 1].data(), edge[j + 1].data())) {
            runs.emplace_back();
            runs.back().push_back(day[j]);
            open = true;
        }
    }
    return runs;
}

bool MakeLine(const Line& points, int16_t flags) {
    return points.empty() || MakePolyline3D(points.front().data(), static_cast<int32_t>(points.size()), flags);
}

// The record's lines as entities; false when the host refused one (the rest is not drawn).
bool DrawEntities(const Sweep& sw, bool closed) {
    for (int i = 0; i < static_cast<int>(sw.lines.size()); ++i) {
        if (i == sw.centreSlot) continue;
        const Line& line = sw.lines[static_cast<size_t>(i)];
        if (i >= sw.firstSlot && i < sw.endSlot) {
            Line kept;
            for (const Point3& p : line)
                if (p[2] != HugeValue) kept.push_back(p);
            if (!MakeLine(kept, closed ? 9 : 8)) return false;
            continue;
        }
        const Line& edge = sw.lines[static_cast<size_t>(i == 0 ? sw.LeftEdge() : sw.RightEdge())];
        for (const Line& run : DaylightRuns(line, edge))
            if (!MakeLine(run, 8)) return false;
    }
    return true;
}

void DrawVectors(const Sweep& sw, bool closed) {
    for (int i = 0; i < static_cast<int>(sw.lines.size()); ++i) {
        if (i == sw.centreSlot) continue;
        const Line& line = sw.lines[static_cast<size_t>(i)];
        const Point3* from = nullptr;
        for (const Point3& p : line) {
            if (p[2] == HugeValue) continue;
            if (from) DrawTempVector(from->data(), p.data(), VectorColor);
            from = &p;
        }
        if (closed && line.size() > 1) DrawTempVector(line.back().data(), line.front().data(), VectorColor);
    }
}

// The active boundary replaced by the strip between the outermost lines for one relayering,
// and put back afterwards.
class StripBoundary {
public:
    explicit StripBoundary(const Sweep& sw) : saved_(ActiveBoundary) {
        ActiveBoundaryState& b = ActiveBoundary;
        b.BoundaryPolygon = BoundaryPolygonRecord{};
        const Line& first = sw.lines.front();
        const Line& last = sw.lines.back();
        const size_t m = first.size();
        for (size_t j = 0; j < 2 * m && ok_; ++j) {
            const Point3& p = j < m ? first[j] : last[2 * m - 1 - j];
            ok_ = AppendBoundaryVertex(p[0], p[1], 0) == 0;
            double* e = b.BoundaryExtents;
            if (j == 0) {
                e[0] = e[2] = p[0];
                e[1] = e[3] = p[1];
            }
            if (p[0] < e[0]) e[0] = p[0];
            else if (p[0] > e[2]) e[2] = p[0];
            if (p[1] < e[1]) e[1] = p[1];
            else if (p[1] > e[3]) e[3] = p[1];
        }
        b.BoundaryQuickExit = 0;
        b.BoundaryPolygon.Word |= 1;
    }
    ~StripBoundary() {
        FreeBoundaryPolygon();
        ActiveBoundary = saved_;
    }
    StripBoundary(const StripBoundary&) = delete;
    StripBoundary& operator=(const StripBoundary&) = delete;
    bool Ok() const { return ok_ && ActiveBoundary.BoundaryPolygon.Count > 0; }
    static bool Inside(const double* p) {
        const double* e = ActiveBoundary.BoundaryExtents;
        if (p[0] < e[0] || p[0] > e[2] || p[1] < e[1] || p[1] > e[3]) return false;
        return PointInBoundary(p) != 0;
    }

private:
    ActiveBoundaryState saved_;
    bool ok_ = true;
};

// Moves the survey points of `points` under the strip to "OLD_DATA"; the set is freed. The
// points inside are found first and moved afterwards, so that no entity is passed over.
void RelayerPoints(const Sweep& sw, hst_name points, bool* havePoints) {
    setlayer(OldLayer, 0, 0, 0, OldLayerColor);
    StripBoundary strip(sw);
    int32_t count = 0;
    if (!strip.Ok() || !*havePoints || hst_sslength(points, &count) != RTNORM) return;
    ActiveBoundary.BoundaryClip = 1;
    PrintMsg(MsgRelayering);
    hst_grtext("0");
    std::vector<std::array<int64_t, 2>> inside;
    bool stopped = false;
    for (int32_t i = 0; i < count && !stopped; ++i) {
        hst_name e = {0, 0};
        if (hst_ssname(points, i, e) != RTNORM) continue;
        hst_resbuf* list = hst_entget(e);
        const hst_resbuf* at = list ? FindResbuf(list, 10) : nullptr;
        if (at && StripBoundary::Inside(at->resval.rpoint)) inside.push_back({e[0], e[1]});
        hst_relrb(list);
        char text[32];
        std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(i) + 1);
        hst_grtext(text);
        stopped = hst_usrbrk() != 0;
    }
    hst_grtext("");
    if (!stopped)
        for (const auto& name : inside) {
            const hst_name e = {name[0], name[1]};
            MoveToOldLayer(e);
        }
    hst_ssfree(points);
    *havePoints = false;
}

// Sweeps one record and draws it. False when the run stops here.
bool SweepRecord(Sweep& sw, const AlignmentRecord* record, Range r, hst_name points, bool* havePoints) {
    int closed = 0;
    const int n = SplitAlignmentAtBends(record, &closed);
    double total = 0;
    for (int k = 0; k < n; ++k) total += PolylineLength(&AlignmentPieces.pieces[k]);
    if (r.s0 > total) {
        FreeAlignmentPieces();
        return false;
    }
    r.s1 = std::min(r.s1, total);
    r.length = r.s1 - r.s0;
    for (Line& line : sw.lines) line.clear();
    double d = 0;
    for (int k = 0; k < n && !sw.broken && !sw.full; ++k) {
        const AlignmentRecord* piece = &AlignmentPieces.pieces[k];
        if (r.s1 - d < 0) break;  // the range ended before this piece
        SweepPiece(sw, piece, &d, r, k == n - 1);
        if (Break(sw)) break;
    }
    FreeAlignmentPieces();
    if (sw.full) PrintMsg(MsgStationCap);
    const bool isClosed = (record->flags & ALIGN_CLOSED) != 0;
    if (sw.Stations() == 0) return !sw.broken;
    if (DrawMode == DRAW_VECTORS) DrawVectors(sw, isClosed);
    if (DrawMode == DRAW_ENTITIES && !sw.broken) {
        DrawingVariableGuard guard;
        if (DrawEntities(sw, isClosed)) RelayerPoints(sw, points, havePoints);
    }
    return !sw.broken;
}

// A section polyline as its vertex list; null after the message (138 or 140).
BreakRecord* ReadSection(const hst_name set, int32_t count, int missingMsg, double tolerance, double halfStep) {
    ReadAlignment(set, count);
    if (!CurrentAlignment) {
        PrintMsg(missingMsg);
        return nullptr;
    }
    if (CurrentAlignment->next) PrintMsg(MsgMoreChains);
    const double halfChord = std::max(halfStep, SectionChordFloor * PolylineLength(CurrentAlignment));
    BreakRecord* list = nullptr;
    const int r = TessellateAlignment(&list, tolerance, CurrentAlignment, Square(halfChord));
    ClearAlignment();
    return r == 0 ? list : nullptr;
}

// The slots from the start section A (and end section B, of the same vertex count).
void FillSlots(Sweep& sw, const BreakRecord* a, const BreakRecord* b) {
    const ApplySectionInput& in = *sw.in;
    const double* base = in.sectionBase;
    const int n = a->VertexCount;
    sw.firstSlot = sw.left ? 1 : 0;
    for (int i = 0; i < n && sw.centreSlot < 0; ++i)
        if (WithinToleranceXY(a->Vertices + 3 * i, base)) sw.centreSlot = sw.firstSlot + i;
    sw.slots.assign(static_cast<size_t>(sw.firstSlot), TemplateVertex{});
    bool centre = sw.centreSlot >= 0;
    auto insertCentre = [&] {
        sw.centreSlot = static_cast<int>(sw.slots.size());
        sw.slots.emplace_back();
        centre = true;
    };
    for (int i = 0; i < n; ++i) {
        const double* v = a->Vertices + 3 * i;
        if (i == 0 && !centre && base[0] - v[0] < 0) insertCentre();
        TemplateVertex s;
        s.offset = base[0] - v[0];
        s.height = v[1] - base[1];
        if (b) {
            const double* w = b->Vertices + 3 * i;
            s.offsetChange = (in.endSectionBase[0] - w[0]) - s.offset;
            s.heightChange = (w[1] - in.endSectionBase[1]) - s.height;
        }
        sw.slots.push_back(s);
        if (!centre && s.offset > 0 && (i == n - 1 || base[0] - v[3] < 0)) insertCentre();
    }
    sw.endSlot = static_cast<int>(sw.slots.size());
    if (sw.right) sw.slots.emplace_back();
    for (int i = sw.firstSlot; i + 1 < sw.endSlot; ++i) {
        TemplateVertex& p = sw.slots[static_cast<size_t>(i)];
        TemplateVertex& q = sw.slots[static_cast<size_t>(i) + 1];
        if (std::fabs(p.offset - q.offset) >= VerticalEdge) continue;
        if (p.height < q.height) p.nudge = -Nudge;
        else q.nudge = Nudge;
    }
}

// Which daylight lines the run draws; false after message 137 turned them off.
void ChooseSides(Sweep& sw) {
    SurfaceRecord* s = CurrentSurface;
    // The side of a picked point has no meaning here: both sides.
    const int side = sw.in->side == SIDE_POINT ? SIDE_BOTH : sw.in->side;
    const auto hasModel = [s] { return s->TinRunEnds || s->Grid || s->Tgrd; };
    if (side == SIDE_NONE || (!hasModel() && s->PointCount == 0)) return;
    if (!hasModel()) BuildTin();
    if (!hasModel()) {
        PrintMsg(MsgNoTin);
        return;
    }
    sw.left = side == SIDE_LEFT || side == SIDE_BOTH;
    sw.right = side == SIDE_RIGHT || side == SIDE_BOTH;
    sw.leftUp = {intslpupl, endslpupl};
    sw.leftDown = {intslpdnl, endslpdnl};
    sw.rightUp = {intslpupr, endslpupr};
    sw.rightDown = {intslpdnr, endslpdnr};
}

struct SectionLists {
    BreakRecord* a = nullptr;
    BreakRecord* b = nullptr;
    ~SectionLists() {
        if (a) FreeRingRecord(a);
        if (b) FreeRingRecord(b);
    }
};

// The start and end of the range on `record`.
Range RangeOf(const ApplySectionInput& in, const AlignmentRecord* record) {
    Range r;
    r.s1 = HugeValue;
    if (!(in.flags & (APSEC_END_POINT | APSEC_LENGTH | APSEC_STATION))) {
        r.s0 = 0;
        return r;
    }
    if (in.flags & APSEC_STATION) r.s0 = in.startStation;
    else StationAtPoint(record, in.startPoint, &r.s0);
    if (in.flags & APSEC_LENGTH) {
        r.s1 = r.s0 + in.length;
    } else if (in.flags & APSEC_END_POINT) {
        StationAtPoint(record, in.endPoint, &r.s1);
        if (r.s1 < r.s0) std::swap(r.s0, r.s1);
    }
    return r;
}

}  // namespace

int ApplySection(const ApplySectionInput& in, const hst_name section, int32_t sectionCount,
                 const hst_name alignment, int32_t alignmentCount, const hst_name endSection,
                 int32_t endSectionCount) {
    Sweep sw;
    sw.in = &in;
    ChooseSides(sw);
    const double tolerance = SurfaceTolerance();
    const double step = DaylightStep(false, 0);
    if (step == 0) return 1;
    sw.SetStep(step);
    ElevationSource source;

    SectionLists lists;
    lists.a = ReadSection(section, sectionCount, MsgNoSection, tolerance, sw.table[0]);
    if (!lists.a) return 1;
    if (in.flags & APSEC_END_SECTION) {
        lists.b = ReadSection(endSection, endSectionCount, MsgNoEndSection, tolerance, sw.table[0]);
        if (!lists.b) return 1;
        if (lists.b->VertexCount != lists.a->VertexCount) {
            PrintMsg(MsgUnequalSections, lists.a->VertexCount, lists.b->VertexCount);
            return 1;
        }
    }
    if (lists.a->VertexCount == 0) return 1;
    FillSlots(sw, lists.a, lists.b);
    sw.lines.assign(sw.slots.size(), Line{});

    ReadAlignment(alignment, alignmentCount);
    if (!CurrentAlignment) {
        PrintMsg(MsgNoAlignment);
        return 1;
    }
    // A step too small for the alignment's length could not advance the stations.
    double longest = 0;
    for (const AlignmentRecord* r = CurrentAlignment; r; r = r->next) longest = std::max(longest, PolylineLength(r));
    if (sw.step < RelativeStepFloor * longest) {
        sw.SetStep(RelativeStepFloor * longest);
        PrintMsg(MsgStep, RealToTextFixed(sw.step));
    }
    for (Line& line : sw.lines) line.reserve(CurrentAlignment->vertexCount + 1);

    PrintMsg(MsgSweeping);
    hst_name points = {0, 0};
    bool havePoints = false;
    if (DrawMode == DRAW_ENTITIES) {
        hst_resbuf* filter = hst_buildlist(RTDXF0, "POINT", 0);
        havePoints = hst_ssget("_X", nullptr, nullptr, filter, points) == RTNORM;
        hst_relrb(filter);
    }
    int result = 0;
    for (const AlignmentRecord* r = CurrentAlignment; r; r = r->next) {
        if (SweepRecord(sw, r, RangeOf(in, r), points, &havePoints)) continue;
        result = sw.broken ? 0 : 1;
        break;
    }
    if (result == 0) PrintMsg(MsgDone);
    if (havePoints) hst_ssfree(points);
    ClearAlignment();
    return result;
}

namespace {

// The range questions of the command; false when one failed.
bool AskRange(ApplySectionInput& in) {
    PrintMsg(MsgRangeIntro);
    char keyword[PromptReplySize] = "";
    hst_initget(0, GetMsg(MsgNumberKeyword));
    int status = hst_getpoint(nullptr, GetMsg(MsgRangeStart), in.startPoint);
    if (status == RTKWORD) {
        hst_getinput(keyword);
        if (std::string(keyword) != GetMsg(MsgNumberKeyword)) return false;
        if (GetRealDefault(6, GetMsg(MsgDistance), &in.startStation) != 0) return false;
        in.flags |= APSEC_STATION;
    } else if (status != RTNORM) {
        return false;
    }
    hst_initget(0, GetMsg(MsgNumberKeyword));
    status = hst_getpoint(nullptr, GetMsg(MsgRangeEnd), in.endPoint);
    if (status == RTNORM) {
        in.flags |= APSEC_END_POINT;
        return true;
    }
    if (status != RTKWORD) return false;
    hst_getinput(keyword);
    if (std::string(keyword) != GetMsg(MsgNumberKeyword)) return false;
    if (GetRealDefault(6, GetMsg(MsgDistance), &in.length) != 0) return false;
    in.flags |= APSEC_LENGTH;
    return true;
}

// Selection sets of the command, freed on every way out.
struct Selections {
    hst_name section = {0, 0}, end = {0, 0}, alignment = {0, 0};
    int32_t sectionCount = 0, endCount = 0, alignmentCount = 0;
    ~Selections() {
        for (hst_name* s : {&section, &end, &alignment})
            if ((*s)[0] || (*s)[1]) hst_ssfree(*s);
    }
};

int32_t Select(hst_name set, int msg) {
    PrintMsg(msg);
    return static_cast<int32_t>(SelectEntities(set));
}

}  // namespace

OM_EXPORT int u_ApplySection(void) {
    if (ResolveSurface(nullptr, 1) != 0) return RTNORM;
    ApplySectionInput in;
    Selections sel;
    char keyword[PromptReplySize] = "";
    if ((sel.sectionCount = Select(sel.section, MsgSelectSection)) == 0) return RTNORM;
    if (GetPointDefault(1, nullptr, nullptr, GetMsg(MsgSectionBase), keyword, in.sectionBase) != 0) return RTNORM;
    uint8_t yes = 0;
    if (GetYesNo(GetMsg(MsgEndSectionQuestion), GetMsg(MsgNo), &yes) != 0) return RTNORM;
    if (yes) {
        if ((sel.endCount = Select(sel.end, MsgSelectEndSection)) == 0) return RTNORM;
        if (GetPointDefault(1, nullptr, nullptr, GetMsg(MsgEndSectionBase), keyword, in.endSectionBase) != 0)
            return RTNORM;
        in.flags |= APSEC_END_SECTION;
    }
    if ((sel.alignmentCount = Select(sel.alignment, MsgSelectAlignment)) == 0) return RTNORM;
    char answer[PromptReplySize] = "";
    bool failed = GetKeywordDefault(GetMsg(MsgRangePrompt), GetMsg(MsgRangeKeywords), GetMsg(MsgRangeDefault),
                                    answer) != 0;
    if (!failed && std::string(answer) == GetMsg(MsgRangeKeyword)) failed = !AskRange(in);
    if (GetYesNo(GetMsg(MsgChangeSettings), GetMsg(MsgYes), &yes) != 0) return RTNORM;
    if (yes) IntSlpSetup();
    if (failed || AskDrawMode() == RTCAN) return RTNORM;
    in.slopeSet = SlopeTools.set;
    in.side = SlopeTools.side;
    in.splineBits = SlopeTools.splineBits;
    ApplySection(in, sel.section, sel.sectionCount, sel.alignment, sel.alignmentCount, sel.end, sel.endCount);
    return RTNORM;
}

namespace {

struct LispSets {
    hst_name section = {0, 0}, end = {0, 0}, alignment = {0, 0};
    int32_t sectionCount = 0, endCount = 0, alignmentCount = 0;
};

// A selection set argument with its count; false when it is not one or is empty.
bool SetArgument(const hst_resbuf* node, hst_name set, int32_t* count) {
    if (ArgSelSet(node, set) != 0) return false;
    *count = 0;
    hst_sslength(set, count);
    return *count != 0;
}

// The optional arguments after the surface name: the end section with its base, the range.
// False when the command must not run.
bool OptionalArguments(const hst_resbuf* node, ApplySectionInput& in, hst_name end, int32_t* endCount) {
    if (node && (node->restype == RTPICKS || node->restype == RTENAME)) {
        if (ArgSelSet(node, end) != 0) return false;
        hst_sslength(end, endCount);
        if (*endCount != 0) in.flags |= APSEC_END_SECTION;
        node = node->rbnext;
        if (ArgPoint(node, in.endSectionBase) != 0) return false;
        node = AfterPointArgument(node);
    }
    if (!node || ArgPoint(node, in.startPoint) != 0) return true;  // no range
    node = AfterPointArgument(node);
    if (node && (node->restype == RTREAL || node->restype == RTSHORT || node->restype == RTLONG)) {
        if (ArgReal(node, &in.length) != 0) return false;
        in.flags |= APSEC_LENGTH;
        return true;
    }
    if (ArgPoint(node, in.endPoint) != 0) return false;
    in.flags |= APSEC_END_POINT;
    return true;
}

}  // namespace

OM_EXPORT int a_ApplySection(void) {
    hst_retnil();
    ResolveSurface(".", 0);
    const hst_resbuf* node = hst_getargs();
    ApplySectionInput in;
    LispSets sel;  // the caller's sets: not freed here
    if (!SetArgument(node, sel.section, &sel.sectionCount)) return RTNORM;
    node = node->rbnext;
    if (ArgPoint(node, in.sectionBase) != 0) return RTNORM;
    node = AfterPointArgument(node);
    if (!SetArgument(node, sel.alignment, &sel.alignmentCount)) return RTNORM;
    int16_t slopeSet = 3, side = 3, spline = 0;
    node = node->rbnext;
    if (ArgShort(node, &slopeSet) != 0) return RTNORM;
    node = node->rbnext;
    if (ArgShort(node, &side) != 0) return RTNORM;
    node = node->rbnext;
    if (ArgShort(node, &spline) != 0) return RTNORM;
    node = node->rbnext;
    if (ArgShort(node, &DrawMode) != 0) return RTNORM;
    node = node->rbnext;
    in.slopeSet = slopeSet >= 1 && slopeSet <= 3 ? slopeSet : 3;
    in.side = side >= SIDE_NONE && side <= SIDE_BOTH ? static_cast<int>(side) : static_cast<int>(SIDE_BOTH);
    in.splineBits = spline;
    if (node && node->restype == RTSTR) {
        // The whole name: a cut one could resolve another surface.
        if (ResolveSurface(node->resval.rstring ? node->resval.rstring : "", 0) != 0) return RTNORM;
        if (!OptionalArguments(node->rbnext, in, sel.end, &sel.endCount)) return RTNORM;
    }
    ApplySection(in, sel.section, sel.sectionCount, sel.alignment, sel.alignmentCount, sel.end, sel.endCount);
    return RTNORM;
}
