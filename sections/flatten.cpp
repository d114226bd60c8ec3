// Flattened profiles of 2D and 3D polylines ("C:FLATTEN"): each selected polyline is drawn
// as a flat graph (distance along it in plan to the right, its own vertex elevations upwards
// with an exaggeration), optionally over a scale of grid lines or a polygon mesh with
// labelled elevations and distances.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "host/hst.h"
#include "ormesa/args.h"
#include "ormesa/dialogs.h"
#include "ormesa/drawmode.h"
#include "ormesa/entity_lists.h"
#include "ormesa/export.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/prompts.h"
#include "ormesa/sections_graph.h"
#include "ormesa/surface_select.h"

namespace {

// Turns each selected polyline into a list of vertices and draws it as a graph of height over plan
// distance at a point the user picks. The first usable polyline of the selection supplies the
// defaults for the prompts, and the settings answered there then hold for the whole run. Each
// polyline is read again and drawn in turn, with its own automatic base and its own count of scale
// lines. Counts are capped and large ones need consent before anything of that graph is drawn.
// Cancelling a prompt ends the run but keeps the graphs already made.
enum : int {
    MsgEntity = 66, MsgEntities = 67, MsgSelected = 344, MsgNoPolyline = 345, MsgPlaceNth = 346,
    MsgManyVertical = 347, MsgManyHorizontal = 348, MsgYes = 394, MsgExaggeration = 436, MsgTextHeight = 437,
    MsgBase = 438, MsgScale = 439, MsgVerticalInterval = 440, MsgVerticalStep = 441, MsgHorizontalInterval = 442,
    MsgHorizontalStep = 443, MsgPlace = 444, MsgGoOn = 445, MsgNo = 446,
};
constexpr int PositiveBits = 6;   // no zero, no negative
constexpr int PlaceBits = 9;
// Up to this many lines are drawn without asking; see Consent.
constexpr long ConsentLines = 200;
constexpr long MaxLines = 10000;  // scale lines drawn at most, even with consent
// The largest 16-bit integer, the type AskStep uses for its answer.
constexpr int MaxLabelStep = 32767;
constexpr int ScaleColor = 8;

// The kept vertices of one polyline and what the profile needs of them.
struct Profile {
    // Flat triples, so vertex k starts at index 3 * k.
    std::vector<double> pts;  // x, y, z
    double lowest = 0, highest = 0, length = 0;
    size_t Count() const { return pts.size() / 3; }
};

// Bit 128 concerns only the linetype pattern and is masked out. What is left must be below 16,
// which shuts out meshes and polyface meshes: 136 (128 + 8, a 3D polyline) passes, 16 does not.
bool Usable(const hst_resbuf* header) { return (ShortGroup(header, 70, 0) & ~128) < 16; }

// Reads the kept vertices of the polyline `name`; false when memory runs out.
bool ReadProfile(const hst_name name, Profile& p) {
    p = Profile{};
    // Starts at the polyline header, so the first hst_entnext gives its first vertex; the walk
    // ends at the first entity that is not a vertex.
    hst_name at = {name[0], name[1]}, next;
    while (hst_entnext(at, next) == RTNORM) {
        at[0] = next[0], at[1] = next[1];
        hst_resbuf* v = hst_entget(at);
        const hst_resbuf* type = FindResbuf(v, 0);
        const bool vertex = type && type->resval.rstring && std::string(type->resval.rstring) == "VERTEX";
        const int f = ShortGroup(v, 70, 0);
        const double* q = PointGroup(v, 10);
        // A smoothed polyline holds both its frame and its fitted vertices, and only one set may
        // be kept or the profile would run along both. With `rough` set, bits 1 and 8 (fitted
        // points) are dropped; otherwise bit 16 (frame points) is. So flag 40 (32 + 8) is kept
        // only when not rough, and 48 (32 + 16) only when rough.
        const bool skip = f >= 64 || (rough ? (f & 9) != 0 : (f & 16) != 0);
        if (vertex && !skip && q) {
            try {
                p.pts.insert(p.pts.end(), q, q + 3);
            } catch (...) {
                // The entity list is released here as well, since this return bypasses the release
                // below.
                hst_relrb(v);
                return false;
            }
        }
        hst_relrb(v);
        if (!vertex || hst_usrbrk()) break;
    }
    // The range starts at the first kept vertex.
    for (size_t k = 0; k < p.Count(); ++k) {
        const double z = p.pts[3 * k + 2];
        if (k == 0 || z < p.lowest) p.lowest = z;
        if (k == 0 || z > p.highest) p.highest = z;
        // Length is measured in plan, without heights: from (0, 0, 0) to (3, 4, 10) adds 5.
        if (k) p.length += std::hypot(p.pts[3 * k] - p.pts[3 * k - 3], p.pts[3 * k + 1] - p.pts[3 * k - 2]);
    }
    return true;
}

// The usable profile of entity i of the set; 0 none, 1 read, -1 out of memory.
int ProfileOf(const hst_name set, int32_t i, Profile& p) {
    hst_name name;
    if (hst_ssname(set, i, name) != RTNORM) return 0;
    hst_resbuf* e = hst_entget(name);
    const hst_resbuf* type = FindResbuf(e, 0);
    const bool polyline = type && type->resval.rstring && std::string(type->resval.rstring) == "POLYLINE" && Usable(e);
    // Released only after the type and flags have been tested, because `type` points into this
    // list.
    hst_relrb(e);
    if (!polyline) return 0;
    if (!ReadProfile(name, p)) return -1;
    // A single vertex gives no line to draw, so it counts as no profile.
    return p.Count() >= 2 ? 1 : 0;
}

// Rounds a mantissa down to 1, 2, 2.5, 4 or 5, so 3.7 becomes 2.5 and 7 becomes 5.
double Snap(double m) { return m < 2 ? 1 : m < 2.5 ? 2 : m < 4 ? 2.5 : m < 5 ? 4 : 5; }

// c = m x 10^-k with m in [1, 10); a zero c takes its digits from `whole`.
void Normalise(double c, double whole, double* m, int* k) {
    *k = 0;
    // The callers round the span down before dividing, so a span below 1 arrives as zero. For a
    // whole of 0.37 the loop stops at k = 1 with digit 3, and the extra step makes k = 2, which
    // stands for 0.03, a tenth of 0.3.
    if (c == 0) {
        for (*k = 1; *k < 300 && std::floor(PowerOfTen(whole, *k)) == 0; ++*k) {
        }
        c = std::floor(PowerOfTen(whole, *k));
        ++*k;
    }
    double mm = c;
    // Brings 0.4 to 4 with k = 1; the next loop brings 25 to 2.5 with k = -1. The limits on n make
    // both loops end even for an infinite value.
    for (int n = 0; mm > 0 && mm < 1 && n < 400; ++n) mm *= 10, ++*k;
    for (int n = 0; mm >= 10 && n < 400; ++n) mm *= 0.1, --*k;
    *m = mm;
}

// Aims at about ten intervals over the height range. Heights from 120 to 157.5 give 37 / 10 = 3.7,
// snapped to 2.5. A flat profile has no range to divide and gets 5.
double VerticalInterval(double lowest, double highest, double* m) {
    if (!(lowest < highest)) {
        *m = 1;
        return 5.0;
    }
    const double d = highest - lowest;
    int k = 0;
    Normalise(std::floor(std::fabs(d)) / 10, d, m, &k);
    *m = Snap(*m);
    return PowerOfTen(*m, -k);
}

// Starts from a fiftieth of the length and moves up through the round values until an interval is
// at least twice as wide as a vertical interval is drawn high. With length 1000, v 2.5 and e 10
// the least width is 50, so the tries are 20, 25, 40 and 50. An interval that reaches the whole
// length is replaced by a fifth of it.
double HorizontalInterval(double length, double v, double e, double* m) {
    if (length <= v * e * 5) return std::ceil(length / 5);
    static const double Row[] = {1, 2, 2.5, 4, 5, 10};
    double c = std::floor(length) / 50, interval = 0;
    for (int round = 0; round < 100; ++round) {
        int k = 0;
        Normalise(c, length, m, &k);
        *m = Snap(*m);
        interval = PowerOfTen(*m, -k);
        const bool small = interval < 2 * v * e;
        if (small) {
            const double* at = std::upper_bound(std::begin(Row), std::end(Row), *m);
            *m = at == std::end(Row) ? 10 : *at;
            c = PowerOfTen(*m, -k);
        }
        if (hst_usrbrk()) break;
        if (length <= interval) return length / 5;
        if (!small) break;
    }
    return interval;
}

// A distance prompt whose answer must be positive: "Auto" (0) keeps the offered default.
bool AskPositive(int message, double* value) {
    // Saved before the prompt, which writes its answer over *value.
    const double offered = *value;
    const std::string dflt = RealToTextFixed(offered);
    if (GetDistDefault(PositiveBits, nullptr, GetMsg(message), dflt.c_str(), value, nullptr) != 0) return false;
    if (!(*value > 0)) *value = offered;
    return true;
}

// A reply that is not positive keeps the current step; false means the prompt did not succeed. The
// step passed in must fit 16 bits, as it is narrowed for the prompt.
bool AskStep(int message, int* step) {
    char dflt[16], text[PromptReplySize] = "";
    std::snprintf(dflt, sizeof dflt, "%d", *step);
    int16_t value = static_cast<int16_t>(*step);
    if (GetIntDefault(PositiveBits, nullptr, GetMsg(message), dflt, &value, text) != 0) return false;
    if (value > 0) *step = value;
    return true;
}

// The settings of one run.
struct Settings {
    // `base` counts only while autoBase is false; otherwise DrawOne works out a base for each
    // graph.
    double exaggeration = 1.0, textHeight = 1.0, base = 0;
    bool fixedHeight = false, autoBase = true, scale = false;
    double vInterval = 5, hInterval = 1;
    int vStep = 2, hStep = 5;
};

bool AskSettings(Settings& s, const Profile& first) {
    // A text style with a fixed height decides the size itself, so there is nothing to ask.
    if (!s.fixedHeight) {
        // One eighteenth of the drawn height, then rounded down: a range of 37.5 at exaggeration
        // 10 gives 20.8 and so 20, and a range of 250 gives 138.9 and so 130.
        double h = first.lowest == first.highest ? 1.0 : std::fabs(first.highest - first.lowest) * s.exaggeration / 18;
        if (h > 100) h = std::floor(h / 10) * 10;
        else if (h > 10) h = std::floor(h);
        s.textHeight = h;
        if (!AskPositive(MsgTextHeight, &s.textHeight)) return false;
    }
    hst_initget(256, "Auto");
    double base = 0;
    const int st = hst_getdist(nullptr, GetMsg(MsgBase), &base);
    // Only a typed distance fixes the base. An empty reply or the keyword leaves it automatic, and
    // any other status cancels the run.
    if (st == RTNORM) {
        s.base = base;
        s.autoBase = false;
    } else if (st != RTNONE && st != RTKWORD) {
        return false;
    }
    uint8_t yes = 0;
    if (GetYesNo(GetMsg(MsgScale), GetMsg(MsgYes), &yes) != 0) return false;
    s.scale = yes != 0;
    if (!s.scale) return true;
    double m = 1;
    s.vInterval = VerticalInterval(first.lowest, first.highest, &m);
    if (!AskPositive(MsgVerticalInterval, &s.vInterval) || !AskStep(MsgVerticalStep, &s.vStep)) return false;
    // Has to follow the vertical prompt, because it uses the interval the user has just accepted
    // together with the exaggeration.
    s.hInterval = HorizontalInterval(first.length, s.vInterval, s.exaggeration, &m);
    // A polyline with no plan length gives 0 here, and IntervalCount later divides by this value.
    if (!(s.hInterval > 0)) s.hInterval = 1;
    if (!AskPositive(MsgHorizontalInterval, &s.hInterval)) return false;
    // Doubled while the labels would overlap, in a wide count that stops at the prompt's range.
    s.hStep = m == 2.5 || m == 5 ? 4 : 5;
    while (s.hStep * s.hInterval < 4 * s.textHeight && s.hStep <= MaxLabelStep / 2) s.hStep *= 2;
    return AskStep(MsgHorizontalStep, &s.hStep);
}

// ceil(x / interval) raised to a multiple of step, capped.
long IntervalCount(double span, double interval, int step) {
    // A span of 37.5 at interval 2.5 gives 15, which a step of 2 raises to 16.
    const double n = std::ceil(span / interval);
    // A base above the profile gives a negative count, which becomes 0; a non-finite quotient also
    // becomes 0, so the conversion to long below stays in range.
    const double capped = std::isfinite(n) ? std::clamp(n, 0.0, static_cast<double>(MaxLines)) : 0;
    const long raised = static_cast<long>(std::ceil(capped / step)) * step;
    // Raising can pass the cap again: with step 7, 10000 becomes 10003 and is cut back. The count
    // is then no multiple of the step, which DrawOne handles with an extra label.
    return std::min(raised, MaxLines);
}

bool Consent(int message, long n) {
    if (n <= ConsentLines) return true;
    PrintMsg(message, n);
    uint8_t yes = 0;
    // The offered answer is no, and a prompt that fails counts as a refusal.
    return GetYesNo(GetMsg(MsgGoOn), GetMsg(MsgNo), &yes) == 0 && yes;
}

// Takes over the list and releases it whether or not the entity was made, so callers must not use
// it afterwards. A failure is reported but does not stop the drawing.
void Make(hst_resbuf* list, const char* failure) {
    if (!list || hst_entmake(list) != RTNORM) hst_alert(failure);
    hst_relrb(list);
}

void Label(double value, double x, double y, const Settings& s, const char* h, const char* v) {
    double at[3] = {x, y, 0};
    om_text(RealToTextFixed(value), nullptr, at, s.fixedHeight ? 0 : s.textHeight, 0, h, v);
}

void DrawScaleLines(const double* p, long nh, long nv, const Settings& s) {
    const double dy = s.vInterval * s.exaggeration, w = static_cast<double>(nh) * s.hInterval;
    const double h = static_cast<double>(nv) * dy;
    // A mesh holds the whole grid in one entity. It needs one vertex more than intervals each way,
    // so 254 intervals mean 255 vertices; grids outside these limits are drawn as separate lines.
    if (nh >= 3 && nh <= 254 && nv >= 3 && nv <= 254) {
        Make(hst_buildlist(RTDXF0, "POLYLINE", 66, 1, 70, 16, 71, static_cast<int>(nh + 1), 72, static_cast<int>(nv + 1), 0),
             "Unable to make polygon mesh in omutil");
        // The vertex order must match the header: group 71 counts the columns of the outer loop
        // and 72 the rows of the inner one, which runs fastest.
        for (long i = 0; i <= nh; ++i)
            for (long j = 0; j <= nv; ++j) {
                const double q[3] = {p[0] + static_cast<double>(i) * s.hInterval, p[1] + static_cast<double>(j) * dy, 0};
                Make(hst_buildlist(RTDXF0, "VERTEX", 10, q, 0), "Unable to make polygon mesh vertex in omutil");
            }
        Make(hst_buildlist(RTDXF0, "SEQEND", 0), "Unable to make polygon mesh seqend in omutil");
        return;
    }
    for (long j = 0; j <= nv; ++j) {
        const double a[3] = {p[0], p[1] + static_cast<double>(j) * dy, 0}, b[3] = {p[0] + w, a[1], 0};
        MakeLine(a, b);
    }
    for (long i = 0; i <= nh; ++i) {
        const double a[3] = {p[0] + static_cast<double>(i) * s.hInterval, p[1], 0}, b[3] = {a[0], p[1] + h, 0};
        MakeLine(a, b);
    }
}

void DrawProfileLine(const double* p, const Profile& f, double base, double e) {
    // A header, its vertices and a closing SEQEND must be made in this order to form one polyline.
    // Flag 8 here and 32 on the vertices mark it as 3D.
    Make(hst_buildlist(RTDXF0, "POLYLINE", 66, 1, 70, 8, 0), "Unable to make polyline in omutil");
    double along = 0;
    for (size_t k = 0; k < f.Count(); ++k) {
        const double* v = &f.pts[3 * k];
        // v[-3] and v[-2] reach back into the previous triple, so the first vertex must be left
        // out.
        if (k) along += std::hypot(v[0] - v[-3], v[1] - v[-2]);
        // With base 120 and exaggeration 10, a vertex at 123.5 is drawn 35 above the picked point.
        const double q[3] = {p[0] + along, p[1] + (v[2] - base) * e, 0};
        Make(hst_buildlist(RTDXF0, "VERTEX", 10, q, 70, 32, 0), "Unable to make polyline in omutil");
    }
    Make(hst_buildlist(RTDXF0, "SEQEND", 0), "Unable to make polyline in omutil");
}

// One graph at p; false when the user declines the scale or a break is asked.
bool DrawOne(const double* p, const Profile& f, const Settings& s) {
    double base = s.base;
    if (s.autoBase) {
        // Heights from 1234 to 1400 start at 1230, and 123.7 to 157 start at 123. A flat profile
        // at 50 starts at 40, which lifts its line clear of the axis.
        base = f.highest > f.lowest + 100 ? std::floor(f.lowest / 10) * 10 : f.highest > f.lowest ? std::floor(f.lowest) : f.lowest - 10;
    }
    double top = f.highest;
    long nh = 0, nv = 0;
    if (s.scale) {
        // A flat profile on a typed base may have no height above it, so 10 is added to leave room
        // for a scale.
        nv = f.highest == f.lowest ? (s.autoBase ? 2L * s.vStep : IntervalCount(f.highest - base + 10, s.vInterval, s.vStep))
                                   : IntervalCount(f.highest - base, s.vInterval, s.vStep);
        // Both consents come before the first entity of the graph, so a refusal leaves no part of
        // it behind.
        if (!Consent(MsgManyVertical, nv)) return false;
        nh = IntervalCount(f.length, s.hInterval, s.hStep);
        if (!Consent(MsgManyHorizontal, nh)) return false;
        // The vertical axis now ends at the last scale line instead of the highest vertex.
        top = base + static_cast<double>(nv) * s.vInterval;
        SetCeColor(ScaleColor);
        DrawScaleLines(p, nh, nv, s);
        SetCeColor(SavedCeColor);
    }
    DrawProfileLine(p, f, base, s.exaggeration);
    const double h = s.textHeight, e = s.exaggeration;
    const double width = s.scale ? static_cast<double>(nh) * s.hInterval : f.length;
    const double end[3] = {p[0] + width, p[1], 0};
    MakeLine(p, end);
    if (!s.scale) {
        Label(base, p[0] - h, p[1], s, "R", "M");
    } else {
        for (long i = 0; i <= nv; i += s.vStep) Label(base + static_cast<double>(i) * s.vInterval, p[0] - h, p[1] + static_cast<double>(i) * s.vInterval * e, s, "R", "M");
        // Happens when IntervalCount cut the count at its cap, so the loop above stepped past the
        // last line without labelling it.
        if (nv % s.vStep) Label(top, p[0] - h, p[1] + static_cast<double>(nv) * s.vInterval * e, s, "R", "M");
        for (long i = 0; i <= nh; i += s.hStep) Label(static_cast<double>(i) * s.hInterval, p[0] + static_cast<double>(i) * s.hInterval, p[1] - h / 2, s, "C", "T");
        if (nh % s.hStep) Label(static_cast<double>(nh) * s.hInterval, p[0] + static_cast<double>(nh) * s.hInterval, p[1] - h / 2, s, "C", "T");
    }
    const double up[3] = {p[0], p[1] + (top - base) * e, 0};
    MakeLine(p, up);
    return !hst_usrbrk();
}

// The first usable profile of the set (the defaults come from it); 0 none, 1, -1 memory.
int FirstProfile(const hst_name set, int32_t n, Profile& p) {
    for (int32_t i = 0; i < n; ++i) {
        const int got = ProfileOf(set, i, p);
        if (got != 0) return got;
        if (hst_usrbrk()) return 0;
    }
    return 0;
}

void Run(const hst_name set, int32_t n) {
    Settings s;
    double fixed = 0;
    s.fixedHeight = GetTextStyleHeight(&fixed, nullptr) == 0;
    if (s.fixedHeight) s.textHeight = fixed;
    Profile first;
    if (GetRealDefault(PositiveBits, GetMsg(MsgExaggeration), &s.exaggeration) != 0) return;
    const int got = FirstProfile(set, n, first);
    if (got < 0) return ReportNoMemory();
    if (got == 0) return PrintMsg(MsgNoPolyline);
    // An answer of 0 would flatten every graph. It is replaced before AskSettings, which
    // multiplies the text height and the horizontal interval limit by it.
    if (!(s.exaggeration > 0)) s.exaggeration = 1.0;
    if (!AskSettings(s, first)) return;
    // Created only after all the settings are known, so a run cancelled earlier does not reach it;
    // it lasts until Run returns by any path.
    DrawingVariableGuard guard;
    int graph = 0;
    for (int32_t i = 0; i < n; ++i) {
        Profile f;
        const int read = ProfileOf(set, i, f);
        if (read < 0) return ReportNoMemory();
        if (read == 0) continue;
        // Counts usable polylines rather than positions in the set, so the numbers in the prompt
        // have no gaps.
        ++graph;
        double p[3] = {};
        const std::string prompt = n == 1 ? GetMsg(MsgPlace) : FormatMsg(MsgPlaceNth, graph);
        if (GetPointDefault(PlaceBits, nullptr, nullptr, prompt.c_str(), nullptr, p) != 0) return;
        p[2] = 0;  // every line of the graph lies at elevation 0
        if (!DrawOne(p, f, s)) return;
    }
}

}  // namespace

OM_EXPORT int flatten(void) {
    hst_name set = {0, 0};
    const long n = SelectEntities(set);
    if (n > 0) {
        hst_grtext(FormatMsg(MsgSelected, n, GetMsg(n == 1 ? MsgEntity : MsgEntities)).c_str());
        Run(set, static_cast<int32_t>(n));
        // Each return inside Run comes back here, so the selection set is released once however
        // the run ended.
        hst_ssfree(set);
    }
    hst_retvoid();
    return RTNORM;
}
