// "C:PFILL": paints the inside of the selected polylines on the screen with one horizontal
// temporary vector per pixel row of the view. The polylines form one region by the even-odd
// rule, so a polyline inside another makes a hole. Nothing is added to the drawing.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "host/hst.h"
#include "ormesa/entity_lists.h"
#include "ormesa/messages.h"
#include "ormesa/surface_select.h"
#include "ormesa/numbers.h"
#include "ormesa/view_commands.h"

namespace {

enum : int { MsgNoMemory = 343, MsgFillColour = 435 };
constexpr int PolylineKinds = 1 | 2 | 4 | 8 | 128;  // any other bit: a mesh

// The colour of the current fill (the vectors use its absolute value); kept between runs.
int16_t PolygonFillColor = 1;

struct Chain {
    std::vector<std::array<double, 2>> points;
    double z = 0;
    bool zSet = false;

    void CloseTo(size_t first) {
        if (points.size() > first && points.back() != points[first]) points.push_back(points[first]);
    }
};

// Appends the vertices of one polyline to the chain, closing it; a bridge back to the chain's
// start comes first, walked twice and so without effect on the even-odd count. Every entity
// list is released before the chain grows, so a failed growth leaks none.
void AddPolyline(const hst_name polyline, const double* header, Chain& chain) {
    if (!chain.zSet) {
        chain.z = header ? header[2] : 0;
        chain.zSet = true;
    }
    chain.CloseTo(0);
    const size_t first = chain.points.size();
    hst_name at = {polyline[0], polyline[1]};
    while (hst_entnext(at, at) == RTNORM) {
        hst_resbuf* v = hst_entget(at);
        const char* type = v ? TextGroup(v, 0) : nullptr;
        const bool vertex = type && std::strcmp(type, "VERTEX") == 0;
        const int flags = vertex ? ShortGroup(v, 70, 0) : 0;
        const double* p = vertex ? PointGroup(v, 10) : nullptr;
        const bool taken = p && flags != 128 && !(flags & 16);
        const std::array<double, 2> point = {taken ? p[0] : 0, taken ? p[1] : 0};
        hst_relrb(v);
        if (!vertex) break;
        if (taken) chain.points.push_back(point);
    }
    chain.CloseTo(first);
}

// Reads the polylines of the selection into one chain of plan points.
Chain ReadChain(int32_t count, const hst_name set) {
    Chain chain;
    for (int32_t k = 0; k < count; ++k) {
        hst_name name;
        if (hst_ssname(set, k, name) != RTNORM) continue;
        hst_resbuf* e = hst_entget(name);
        const char* type = e ? TextGroup(e, 0) : nullptr;
        const bool polyline = type && std::strcmp(type, "POLYLINE") == 0 && !(ShortGroup(e, 70, 0) & ~PolylineKinds);
        const double* p = polyline ? PointGroup(e, 10) : nullptr;
        const bool hasHeader = p != nullptr;
        const double header[3] = {p ? p[0] : 0, p ? p[1] : 0, p ? p[2] : 0};
        hst_relrb(e);
        if (!polyline) continue;
        char status[64];
        std::snprintf(status, sizeof status, "%ld %ld", static_cast<long>(k), static_cast<long>(chain.points.size()));
        hst_grtext(status);
        AddPolyline(name, hasHeader ? header : nullptr, chain);
    }
    chain.CloseTo(0);
    return chain;
}

bool RealVariable(const char* name, double* value) {
    hst_resbuf rb{};
    if (hst_getvar(name, &rb) != RTNORM || rb.restype != RTREAL) return false;
    *value = rb.resval.rreal;
    return true;
}

bool PointVariable(const char* name, double* point) {
    hst_resbuf rb{};
    if (hst_getvar(name, &rb) != RTNORM || (rb.restype != RTPOINT && rb.restype != RT3DPOINT)) return false;
    point[0] = rb.resval.rpoint[0];
    point[1] = rb.resval.rpoint[1];
    return true;
}

// The crossings of the scan line at y with the chain's edges (half-open at their lower end),
// sorted, with pairs of equal values removed. Each crossing is computed from the edge's lower
// end, so that a bridge walked both ways gives the same value twice and cancels.
void Crossings(const Chain& chain, double y, std::vector<double>& xs) {
    xs.clear();
    const auto& p = chain.points;
    for (size_t k = 0, j = p.size() - 1; k < p.size(); j = k++) {
        const auto& lo = p[j][1] < p[k][1] ? p[j] : p[k];
        const auto& hi = p[j][1] < p[k][1] ? p[k] : p[j];
        if (lo[1] < y && y <= hi[1]) xs.push_back(lo[0] + (y - lo[1]) / (hi[1] - lo[1]) * (hi[0] - lo[0]));
    }
    std::sort(xs.begin(), xs.end());
    size_t kept = 0;
    for (size_t k = 0; k < xs.size(); ++k) {
        if (k + 1 < xs.size() && xs[k] == xs[k + 1]) {
            ++k;
            continue;
        }
        xs[kept++] = xs[k];
    }
    xs.resize(kept);
}

}  // namespace

void FillPolylinesOnScreen(int32_t count, const hst_name set, int16_t colour) {
    PolygonFillColor = colour;
    Chain chain;
    std::vector<double> xs;
    try {
        chain = ReadChain(count, set);
        xs.reserve(chain.points.size());
    } catch (const std::bad_alloc&) {
        PrintMsg(MsgNoMemory);  // nothing is drawn
        hst_grtext("");
        return;
    }
    double size = 0, centre[2] = {0, 0}, screen[2] = {0, 0};
    // A view of no height, or variables that cannot be read, give no rows at all.
    const bool view = RealVariable("VIEWSIZE", &size) && PointVariable("VIEWCTR", centre) && PointVariable("SCREENSIZE", screen);
    const double step = view && screen[1] > 0 ? size / screen[1] : 0;
    if (!chain.points.empty() && std::isfinite(step) && step > 0) {
        double ymin = chain.points[0][1], ymax = ymin;
        for (const auto& p : chain.points) ymin = std::min(ymin, p[1]), ymax = std::max(ymax, p[1]);
        ymin = std::max(ymin, centre[1] - size / 2 - step);
        ymax = std::min(ymax, centre[1] + size / 2 + step);
        const int shown = std::abs(PolygonFillColor);
        // Rows are counted, not summed, so that every row lies on the pixel grid and the loop ends.
        const double rows = std::floor((ymax - ymin) / step);
        for (double r = 0; r <= rows; ++r) {
            const double y = ymax - r * step;
            if (std::fmod(r, 10) == 0) hst_grtext(RealToText(y));
            Crossings(chain, y, xs);
            for (size_t k = 0; k + 1 < xs.size(); k += 2) {
                const double a[3] = {xs[k], y, chain.z}, b[3] = {xs[k + 1], y, chain.z};
                hst_grdraw(a, b, shown, 0);
            }
        }
    }
    hst_grtext("");
}

OM_EXPORT int u_pfill(void) {
    int colour = PolygonFillColor;
    if (hst_getint(GetMsg(MsgFillColour), &colour) == RTCAN) return RTCAN;
    hst_name set;
    const long count = SelectEntitiesOrAll(set);
    if (count == 0) return RTNORM;
    FillPolylinesOnScreen(static_cast<int32_t>(count), set, static_cast<int16_t>(colour));
    return hst_ssfree(set);
}

OM_EXPORT int a_pfill(void) { return u_pfill(); }
