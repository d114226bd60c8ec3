// The host's screen as a picture: "@dump svg FILE" writes the current drawing (its entities in
// plan, in their colours), the temporary vectors still on screen and the frame of the current
// view (a dashed rectangle "view" with the view direction) as an SVG image.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core_host.h"
#include "db_entities.h"
#include "db_geom.h"
#include "db_store.h"
#include "host/hxpath.h"
#include "hxcore.h"

namespace hxdb {
namespace {

// Screen colour of a colour number (1 red ... 7 drawn black on the white page, 8 and 9 greys,
// 10-249 by hue in rows of ten, 250-255 greys).
std::string ColorText(int c) {
    static const char* const basic[] = {"#000000", "#ff0000", "#c8c800", "#00a000", "#00a0a0",
                                        "#0000ff", "#c000c0", "#000000", "#808080", "#b0b0b0"};
    if (c >= 0 && c <= 9) return basic[c];
    char buf[8];
    if (c >= 250 && c <= 255) {
        int g = 51 * (c - 250);
        std::snprintf(buf, sizeof buf, "#%02x%02x%02x", g, g, g);
        return buf;
    }
    if (c < 10 || c > 249) return "#000000";
    double hue = (c / 10 - 1) * 15.0, light = 1.0 - (c % 10 / 2) * 0.15;
    double sat = c % 2 ? 0.5 : 1.0;
    auto channel = [&](double shift) {
        double h = std::fmod(hue + shift, 360.0) / 60.0;
        double k = std::clamp(std::min(h, 4.0 - h), 0.0, 1.0);  // 1 inside the hue's sector
        double v = light * (1.0 - sat + sat * k) * 200.0;
        return static_cast<int>(v);
    };
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", channel(120), channel(0), channel(240));
    return buf;
}

int ScreenColor(const HostDrawing& d, const ZnEntity& e) {
    if (e.color != kColorByLayer && e.color != kColorByBlock) return e.color;
    if (e.layer < 0 || e.layer >= d.layers.count) return 7;
    const HxLayerRec* layer = static_cast<const HxLayerRec*>(d.layers.rec[e.layer]);
    return std::abs(layer->color);
}

bool LayerOff(const HostDrawing& d, const ZnEntity& e) {
    if (e.layer < 0 || e.layer >= d.layers.count) return false;
    return static_cast<const HxLayerRec*>(d.layers.rec[e.layer])->color < 0;
}

void Widen(Box& box, const double* p, bool& any) {
    if (!any) {
        box = Box{{p[0], p[1]}, {p[0], p[1]}};
        any = true;
        return;
    }
    for (int k = 0; k < 2; ++k) {
        box.lo[k] = std::min(box.lo[k], p[k]);
        box.hi[k] = std::max(box.hi[k], p[k]);
    }
}

std::string Escape(const char* text) {
    std::string out;
    for (const char* c = text; *c; ++c) {
        switch (*c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default:
            if (static_cast<unsigned char>(*c) >= 0x20 && static_cast<unsigned char>(*c) < 0x7f) out += *c;
        }
    }
    return out;
}

// The plan box a text covers: from its insertion point, one character 0.6 of the height wide
// (the host's fixed-pitch model), one height high.
bool TextExtents(const ZnEntity& e, Box& box) {
    const std::optional<DbGroup> text = e.groups.Find(1);
    const std::optional<DbGroup> at = e.groups.Find(10);
    const std::optional<DbGroup> height = e.groups.Find(40);
    if (!text || !at) return false;
    double h = height ? height->v.real : 0.0, x = at->v.point[0], y = at->v.point[1];
    box = Box{{x, y}, {x + 0.6 * h * std::strlen(text->v.text), y + h}};
    return true;
}

// The edges of a 3D face to draw: the ones its flags (group 70, bit k for edge k + 1) leave
// visible, each as its own stroke.
std::vector<std::vector<std::array<double, 3>>> FaceEdges(const ZnEntity& e) {
    std::vector<std::array<double, 3>> corners = Chain(e);
    const std::optional<DbGroup> flags = e.groups.Find(70);
    int hidden = flags ? flags->v.i16 : 0;
    std::vector<std::vector<std::array<double, 3>>> edges;
    for (size_t k = 0; k + 1 < corners.size() && k < 4; ++k)
        if (!(hidden & (1 << k))) edges.push_back({corners[k], corners[k + 1]});
    return edges;
}

// The plan window of the view: VIEWSIZE high around VIEWCTR, as wide as the screen's aspect.
Box ViewWindow() {
    double centre[3] = {0, 0, 0}, screen[3] = {800, 600, 0};
    PointVar("VIEWCTR", centre);
    PointVar("SCREENSIZE", screen);
    const double h = RealVar("VIEWSIZE", 0), w = screen[1] > 0 ? h * screen[0] / screen[1] : h;
    return Box{{centre[0] - w / 2, centre[1] - h / 2}, {centre[0] + w / 2, centre[1] + h / 2}};
}

void PutView(std::FILE* f, const Box& view, double stroke) {
    double dir[3] = {0, 0, 1};
    PointVar("VIEWDIR", dir);
    std::fprintf(f,
                 "<rect id=\"view\" x=\"%.17g\" y=\"%.17g\" width=\"%.17g\" height=\"%.17g\" "
                 "stroke=\"#808080\" stroke-dasharray=\"%.6g\" data-viewdir=\"%.17g %.17g %.17g\"/>\n",
                 view.lo[0], -view.hi[1], view.hi[0] - view.lo[0], view.hi[1] - view.lo[1], 4 * stroke, dir[0], dir[1],
                 dir[2]);
}

void PutPolyline(std::FILE* f, const std::string& color, const std::vector<std::array<double, 3>>& pts) {
    std::fprintf(f, "<polyline stroke=\"%s\" points=\"", color.c_str());
    for (const auto& p : pts) std::fprintf(f, "%.10g,%.10g ", p[0], -p[1]);
    std::fprintf(f, "\"/>\n");
}

// The picture: plan coordinates with y flipped so north is up; the stroke width is a fixed
// fraction of the drawing's size.
void WriteSvg(const std::string& file) {
    HostDrawing* d = Current();
    if (!d) {
        hxcore::Record("warning", "no drawing to picture");
        return;
    }
    Box box{};
    bool any = false;
    for (DbItem* it = d->entities.first; it; it = it->next) {
        const ZnEntity& e = *static_cast<const ZnEntity*>(it->data);
        Box b;
        if (!(e.flags & kErased) && (e.kind == 7 ? TextExtents(e, b) : EntityExtents(e, b))) {
            Widen(box, b.lo, any);
            Widen(box, b.hi, any);
        }
    }
    const TempGraphics& tg = Vectors();
    for (size_t i = tg.visibleFrom; i < tg.history.size(); ++i) {
        Widen(box, tg.history[i].from, any);
        Widen(box, tg.history[i].to, any);
    }
    const Box view = ViewWindow();
    Widen(box, view.lo, any);
    Widen(box, view.hi, any);
    double w = std::max(box.hi[0] - box.lo[0], 1e-9), h = std::max(box.hi[1] - box.lo[1], 1e-9);
    double margin = 0.02 * std::max(w, h), stroke = 0.0015 * std::max(w, h);
    std::FILE* f = hxpath::Open(file, "w");
    if (!f) {
        hxcore::Record("warning", "cannot write " + file);
        return;
    }
    std::fprintf(f,
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000\" height=\"%.0f\" "
                 "viewBox=\"%.12g %.12g %.12g %.12g\">\n<rect x=\"%.12g\" y=\"%.12g\" width=\"100%%\" "
                 "height=\"100%%\" fill=\"white\"/>\n<g fill=\"none\" stroke-width=\"%.6g\" "
                 "stroke-linecap=\"round\" stroke-linejoin=\"round\">\n",
                 1000.0 * (h + 2 * margin) / (w + 2 * margin), box.lo[0] - margin, -box.hi[1] - margin,
                 w + 2 * margin, h + 2 * margin, box.lo[0] - margin, -box.hi[1] - margin, stroke);
    for (DbItem* it = d->entities.first; it; it = it->next) {
        const ZnEntity& e = *static_cast<const ZnEntity*>(it->data);
        if ((e.flags & kErased) || LayerOff(*d, e)) continue;
        std::string color = ColorText(ScreenColor(*d, e));
        if (e.kind == 7) {  // TEXT
            const std::optional<DbGroup> text = e.groups.Find(1);
            const std::optional<DbGroup> at = e.groups.Find(10);
            const std::optional<DbGroup> height = e.groups.Find(40);
            if (text && at)
                std::fprintf(f, "<text x=\"%.17g\" y=\"%.17g\" font-size=\"%.6g\" fill=\"%s\" stroke=\"none\">%s</text>\n",
                             at->v.point[0], -at->v.point[1], height ? height->v.real : stroke * 10, color.c_str(),
                             Escape(text->v.text).c_str());
            continue;
        }
        if (e.kind == 10) {  // 3DFACE
            for (const auto& edge : FaceEdges(e)) PutPolyline(f, color, edge);
            continue;
        }
        std::vector<std::array<double, 3>> pts = Chain(e);
        if (pts.empty()) continue;
        if (pts.size() == 1) pts.push_back(pts.front());
        PutPolyline(f, color, pts);
    }
    for (size_t i = tg.visibleFrom; i < tg.history.size(); ++i) {
        const TempVector& v = tg.history[i];
        std::fprintf(f, "<line x1=\"%.10g\" y1=\"%.10g\" x2=\"%.10g\" y2=\"%.10g\" stroke=\"%s\"/>\n", v.from[0],
                     -v.from[1], v.to[0], -v.to[1], ColorText(v.color < 0 ? 7 : v.color).c_str());
    }
    PutView(f, view, stroke);
    std::fprintf(f, "</g>\n</svg>\n");
    if (std::fclose(f) != 0) hxcore::Record("warning", "cannot write " + file);
}

struct Registrar {
    Registrar() {
        hxcore::OnDumpTo("svg", [](const std::string& file) { WriteSvg(file.empty() ? "drawing.svg" : file); });
    }
} registrar;

}  // namespace
}  // namespace hxdb
