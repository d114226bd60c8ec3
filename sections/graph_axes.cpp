// The furniture of the section graphs: one frame per path's graph, the tick and grid
// intervals, the background grid, and the graph's lines and layers.
#include <cmath>
#include <strings.h>

#include "host/hst.h"
#include "ormesa/dialogs.h"
#include "ormesa/drawmode.h"
#include "ormesa/grid.h"
#include "ormesa/messages.h"
#include "ormesa/sections.h"
#include "ormesa/sections_cut.h"
#include "ormesa/sections_graph.h"
#include "ormesa/sections_host.h"

// Draws the axes of the section graphs from a station record built of three-point pieces: a
// separator carrying the graph number, then the two ends of the piece. DrawGraphAxes stores size,
// pitch and text height in GraphLayout before drawing, because GraphCell and the label code read
// them there. It then draws frames, ticks and grid in that order. Tick intervals have to be
// settled before the grid, since GridOffset lines the grid up with the ticks. Every line goes
// through DrawGraphLine, where the mode letter picks screen vectors or polylines.
GraphLayoutRecord GraphLayout;

namespace {

constexpr int MsgNoGraphSize = 852;
constexpr int AxesColor = 7, GridColor = 8;

bool IsSeparator(const double* p) { return IsNullCoordinate(p[0]); }

// Whether the pieces of the station record can be walked (first point a separator).
bool Walkable(const SurfaceRef& s) { return s.points && s.count >= 3 && IsSeparator(s.points); }

// The interval of one axis chosen or checked; its mantissa. `automatic` or an interval that
// is not positive takes the nice interval of the range (written back).
double AxisInterval(double& interval, bool automatic, double range) {
    double m = 0;
    int e = 0;
    // Short-circuiting matters: a usable manual interval leaves its own mantissa in m, otherwise
    // NiceInterval supplies both. A range of 100 gives 100 / 18 = 5.56, so the interval becomes 5
    // with mantissa 5.
    if (automatic || !Decompose(interval, &m, &e)) interval = NiceInterval(range, &m);
    return m;
}

// Grid offset of one axis from the table of the grid rules.
double GridOffset(double& grid, double tick, double tickOffset, bool ticksOn, double start, double range) {
    double m = 0, first = 0;
    int e = 0;
    if (SectionConfig.auto_grid_interval) {
        if (ticksOn) {
            // An automatic grid copies the tick interval while ticks are shown, so every grid line
            // falls on a tick.
            grid = tick;
            return tickOffset;
        }
        grid = NiceInterval(range, &m);
        return FirstTickOffset(start, grid, m, &first);
    }
    // An interval that is not positive has no offset; the density check in DrawGraphAxes then
    // keeps the grid from being drawn.
    if (!Decompose(grid, &m, &e)) return 0;
    // A grid no finer than the ticks starts at the first tick.
    if (ticksOn && grid >= tick) return tickOffset;
    const double ratio = tick / grid;
    if (ticksOn && ratio - std::floor(ratio) < 1e-5) {
        // The tick interval is a whole multiple of the grid, so stepping back from the first tick
        // finds the first grid line. With tick 10, grid 2.5 and tick offset 7 the rest is 2, and
        // the fourth line lands on the tick at 9.5 - 2.5 = 7.
        const double rest = std::fmod(tickOffset, grid);
        // A rest under 5 % of the grid would put a line practically on the frame, so it moves on
        // by one interval: tick offset 10 with grid 2.5 leaves 0 and returns 2.5.
        return rest < 0.05 * grid ? rest + grid : rest;
    }
    return FirstTickOffset(start, grid, m, &first);
}

}  // namespace

char GraphModeLetter() { return SectionConfig.graph_draw_mode == 1 ? 'S' : 'D'; }

// Lower left corner of a graph. Graphs stack downwards: with pitch 120, graph 2 lies 240 below the
// origin.
void GraphCell(long graph, double* x, double* y) {
    *x = GraphLayout.originX;
    *y = GraphLayout.originY - static_cast<double>(graph) * GraphLayout.pitchY;
}

int SetGraphLayer(const char* name, int color) {
    if (!name) return 0;
    DrawingVariableGuard guard;
    // Either the 2D layer choice 0 or the reserved word as name selects the layer remembered in
    // GraphLayout instead of the named one.
    const bool current = SectionConfig.layer_2d_choice == 0 || strcasecmp(name, CurrentLayerWord) == 0;
    EnsureLayer(current ? GraphLayout.currentLayer.c_str() : name, color);
    SavedCeColor = 256;
    return 0;
}

void DrawGraphLine(const double* a, const double* b, int color, char mode) {
    DrawingVariableGuard guard;
    if (mode == 'S') {
        // Screen vectors take the magnitude of the colour, so a negative number draws like its
        // positive one.
        hst_grdraw(a, b, std::abs(color), 0);
        return;
    }
    // Colour 0 is turned into 256, the ByLayer colour, so the polyline follows the layer set by
    // SetGraphLayer.
    SetCeColor(static_cast<int16_t>(color == 0 ? 256 : color));
    const double pts[6] = {a[0], a[1], a[2], b[0], b[1], b[2]};
    MakeGraphPolyline(pts, 2);
}

void DrawGraphFrames(const SurfaceRef& stations, double w, double h, char mode) {
    if (!Walkable(stations)) return;
    long graph = -1;
    double x = 0, y = 0;
    const uint32_t pieces = stations.count / 3;
    for (uint32_t k = 0; k < pieces; ++k) {
        const double* sep = stations.points + 9 * static_cast<size_t>(k);
        // Pieces of one graph must be adjacent in the record, because only a change of number
        // starts a new frame. Bottom, top and left side are drawn here, once per graph.
        if (SeparatorGraph(sep) != graph) {
            graph = SeparatorGraph(sep);
            GraphCell(graph, &x, &y);
            const double p[4][3] = {{x, y, 0}, {x + w, y, 0}, {x, y + h, 0}, {x + w, y + h, 0}};
            DrawGraphLine(p[0], p[1], AxesColor, mode);
            DrawGraphLine(p[2], p[3], AxesColor, mode);
            DrawGraphLine(p[2], p[0], AxesColor, mode);
        }
        // The right side waits for the last piece of the graph. The end test comes first so that
        // the next separator is not read past the record.
        if (k + 1 == pieces || SeparatorGraph(sep + 9) != graph) {
            const double top[3] = {x + w, y + h, 0}, bottom[3] = {x + w, y, 0};
            DrawGraphLine(top, bottom, AxesColor, mode);
        }
    }
}

void DrawGraphGrid(const SurfaceRef& stations, double offsetX, double offsetY, char mode) {
    if (!Walkable(stations)) return;
    const SectionConfigRecord& c = SectionConfig;
    const int color = mode == 'S' ? GridColor : 256;
    // Intervals are in section units; the multipliers turn them into drawing units, as they do for
    // the offsets below.
    const double gx = c.horiz_mult * c.grid_x_interval, gy = c.vert_mult * c.grid_y_interval;
    if (!(gx > 0) || !(gy > 0)) return;
    const double h = GraphLayout.height;
    long graph = -1, column = 0;
    double x = 0, y = 0;
    for (uint32_t k = 0; k + 2 < stations.count; k += 3) {
        const double* sep = stations.points + 3 * static_cast<size_t>(k);
        if (SeparatorGraph(sep) != graph) {
            graph = SeparatorGraph(sep);
            GraphCell(graph, &x, &y);
            // The column counter restarts per graph but not per piece, so a vertical line is drawn
            // once even when a graph has several pieces.
            column = 0;
        }
        const double x1 = x + c.horiz_mult * sep[3], x2 = x + c.horiz_mult * sep[6];
        // Lines are counted with integers: at most MaxAxisIntervals per axis and graph.
        for (long row = 0; row <= static_cast<long>(MaxAxisIntervals); ++row) {
            const double at = y + c.vert_mult * offsetY + static_cast<double>(row) * gy;
            // Strictly below the top, so no grid line covers the upper frame side. Rows restart
            // for each piece and span only that piece, from x1 to x2.
            if (!(at < y + h)) break;
            const double a[3] = {x1, at, 0}, b[3] = {x2, at, 0};
            DrawGraphLine(a, b, color, mode);
        }
        for (; column <= static_cast<long>(MaxAxisIntervals); ++column) {
            const double at = x + c.horiz_mult * offsetX + static_cast<double>(column) * gx;
            // A line exactly at the end of this piece is left to the next piece of the graph; at
            // the end of the last piece the frame side stands there.
            if (!(at < x2)) break;
            const double a[3] = {at, y, 0}, b[3] = {at, y + h, 0};
            DrawGraphLine(a, b, color, mode);
        }
    }
}

int DrawGraphAxes(const SectionRequest*) {
    SectionConfigRecord& c = SectionConfig;
    const double length = PathStations.farthest, span = c.vert_max - c.vert_min;
    GraphLayout.height = span * c.vert_mult;
    GraphLayout.width = c.horiz_mult * length;
    const double w = GraphLayout.width, h = GraphLayout.height;
    // The negated comparisons also catch NaN. Nothing has been drawn yet when this returns 1.
    if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) {
        AlertBox(GetMsg(MsgNoGraphSize), "");
        return 1;
    }
    // A fifth of the height separates stacked graphs: height 100 gives pitch 120.
    GraphLayout.pitchY = h + 0.2 * h;
    if (c.graph_draw_mode == 2 && c.label_graph) {
        if (c.auto_text_height) c.model_text_height = 0.04 * h;
        GraphLayout.textHeight = c.model_text_height;
    }
    double tick = 0, offsetX = 0, offsetY = 0, firstX = 0, firstY = 0;
    if (c.tick) {
        // Tick length follows the frame diagonal: 400 by 300 has diagonal 500 and ticks of 6.5.
        tick = 0.013 * std::sqrt(w * w + h * h);
        const double mx = AxisInterval(c.tick_x_interval, c.auto_tick_interval, length);
        const double my = AxisInterval(c.tick_y_interval, c.auto_tick_interval, span);
        offsetX = FirstTickOffset(c.horiz_origin, c.tick_x_interval, mx, &firstX);
        offsetY = FirstTickOffset(c.vert_min, c.tick_y_interval, my, &firstY);
    }
    const char mode = GraphModeLetter();
    SetGraphLayer(c.axes_layer, AxesColor);
    DrawGraphFrames(PathStations, w, h, mode);
    const auto dense = [](double interval, double range) {
        // A step that is not positive counts as too dense, which protects the divisions and loops
        // that rely on it.
        return !(interval > 0) || range / interval >= MaxAxisIntervals;
    };
    const bool tooDense = dense(c.tick_x_interval, length) || dense(c.tick_y_interval, span);
    // Labels need drawn entities, so screen mode has none. Excluding dense axes also guarantees
    // positive intervals to the label cadence.
    const bool labels = c.label_graph && mode == 'D' && !tooDense;
    if (c.tick && !tooDense) {
        SetGraphLayer(c.axes_layer, AxesColor);
        DrawTicksAndLabels(PathStations, tick, offsetX, offsetY, firstX, firstY, w, h, labels, mode);
    }
    if (c.back_grid) {
        SetGraphLayer(c.grid_layer, GridColor);
        // Ticks suppressed for density count as off, so the grid does not align with ticks nobody
        // sees.
        const bool ticksOn = c.tick != 0 && !tooDense;
        const double gxOffset = GridOffset(c.grid_x_interval, c.tick_x_interval, offsetX, ticksOn, c.horiz_origin, length);
        const double gyOffset = GridOffset(c.grid_y_interval, c.tick_y_interval, offsetY, ticksOn, c.vert_min, span);
        // The grid has the density limit of the ticks.
        if (!dense(c.grid_x_interval, length) && !dense(c.grid_y_interval, span))
            DrawGraphGrid(PathStations, gxOffset, gyOffset, mode);
    }
    return 0;
}
