// The profile lines of the graph: every piece of a request's cut points becomes one open
// line in its path's graph cell, as temporary vectors or a 3D polyline on the request's
// layer; and the clamp of the elevations into a fixed vertical range.
#include <strings.h>

#include <initializer_list>

#include <vector>

#include "host/hst.h"
#include "ormesa/drawmode.h"
#include "ormesa/grid.h"
#include "ormesa/sections.h"
#include "ormesa/sections_graph.h"
#include "ormesa/sections_host.h"

namespace {

constexpr int ProfileVectorColor = 7;


void Make(hst_resbuf* list) {
    if (!list) return;
    hst_entmake(list);
    hst_relrb(list);
}

// The vertices of the piece whose separator is at index k, mapped into cell (x, y); k moves
// to the next separator (or the count). Empty for a gap.
std::vector<double> PieceVertices(const SectionRequest* r, uint32_t& k, double x, double y) {
    const SurfaceRef& a = r->first;
    const SurfaceRef& b = r->second;
    std::vector<double> out;
    const auto gapAt = [](const SurfaceRef& ref, uint32_t i) {
        return ref.points && i < ref.count && IsNullCoordinate(ref.points[3 * static_cast<size_t>(i) + 1]);
    };
    if (gapAt(a, k + 1) || (b.surface && gapAt(b, k + 1))) {
        k += 3;
        return out;
    }
    const SectionConfigRecord& c = SectionConfig;
    const auto map = [&](const double* p) {
        out.insert(out.end(), {x + c.horiz_mult * p[0], y + c.vert_mult * (p[2] - c.vert_min), 0.0});
    };
    for (++k; k < a.count && !IsNullCoordinate(a.points[3 * static_cast<size_t>(k)]); ++k) map(a.points + 3 * static_cast<size_t>(k));
    if (k >= a.count && !IsNullCoordinate(a.last[1])) map(a.last);
    return out;
}

void DrawVectors(const std::vector<double>& v) {
    for (size_t k = 3; k < v.size(); k += 3) hst_grdraw(&v[k - 3], &v[k], ProfileVectorColor, 0);
}

}  // namespace

void MakeGraphPolyline(const double* points, size_t n) {
    Make(hst_buildlist(RTDXF0, "POLYLINE", 66, 1, 70, 8, 0));
    for (size_t k = 0; k < n; ++k) Make(hst_buildlist(RTDXF0, "VERTEX", 10, points + 3 * k, 70, 32, 0));
    Make(hst_buildlist(RTDXF0, "SEQEND", 0));
}

const char* RequestLayerName(const SectionRequest* request) {
    const char* label = request->label ? request->label : CurrentLayerWord;
    return strcasecmp(label, CurrentLayerWord) == 0 ? GraphLayout.currentLayer.c_str() : label;
}

int DrawProfileLines(const SectionRequest* request) {
    if (!request || !request->first.points) return 0;
    const bool entities = SectionConfig.graph_draw_mode == 2;
    if (entities) {
        DrawingVariableGuard guard;
        EnsureLayer(RequestLayerName(request), 0);
    }
    const SurfaceRef& a = request->first;
    double x = 0, y = 0;
    long graph = -1;
    for (uint32_t k = 0; k < a.count;) {
        const double* p = a.points + 3 * static_cast<size_t>(k);
        if (!IsNullCoordinate(p[0])) {
            ++k;
            continue;
        }
        if (SeparatorGraph(p) != graph) {
            graph = SeparatorGraph(p);
            GraphCell(graph, &x, &y);
        }
        const std::vector<double> v = PieceVertices(request, k, x, y);
        if (v.empty()) continue;
        if (!entities) {
            DrawVectors(v);
            continue;
        }
        DrawingVariableGuard guard;
        SetCeColor(static_cast<int16_t>(request->color == 0 ? 256 : request->color));
        MakeGraphPolyline(v.data(), v.size() / 3);
    }
    return 0;
}

void ClampToVerticalRange(SectionRequest* list) {
    const double top = SectionConfig.vert_max, bottom = SectionConfig.vert_min;
    const auto clamp = [&](double* p) {
        if (IsNullCoordinate(p[0]) || IsNullCoordinate(p[1])) return;
        if (p[2] > top) p[2] = top;
        else if (p[2] < bottom) p[2] = bottom;
    };
    for (SectionRequest* r = list; r; r = r->next)
        for (SurfaceRef* ref : {&r->first, &r->second}) {
            if (ref != &r->first && !ref->surface) continue;
            for (uint32_t k = 0; ref->points && k < ref->count; ++k) clamp(ref->points + 3 * static_cast<size_t>(k));
            clamp(ref->last);
        }
}
