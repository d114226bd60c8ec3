// Ticks and labels of the graph axes: short ticks outside each frame, a longer one every
// m-th tick and a number every n-th, elevations on the left and distances (plus the
// horizontal origin) below.
#include <cmath>
#include <cstring>

#include "ormesa/dialogs.h"
#include "ormesa/grid.h"
#include "ormesa/sections.h"
#include "ormesa/sections_graph.h"

namespace {

constexpr int TickColor = 7;

// Zero, or a magnitude strictly between 1e-6 and 1e6, is written in fixed notation; 1e6 itself
// already takes exponent form.
bool FixedRange(double v) { return v == 0 || (std::fabs(v) > 1e-6 && std::fabs(v) < 1e6); }

double LabelHeight() {
    double fixed = 0;
    return GetTextStyleHeight(&fixed, nullptr) == 0 ? 0 : GraphLayout.textHeight;
}

void PlaceLabel(const std::string& text, double* at, double rotation) {
    SetGraphLayer(SectionConfig.text_layer, TickColor);
    om_text(text.c_str(), nullptr, at, LabelHeight(), rotation, nullptr, nullptr);
    // Back to the axes layer, because the caller goes on drawing ticks after the label.
    SetGraphLayer(SectionConfig.axes_layer, TickColor);
}

void PlaceYLabel(const std::string& text, double* at) {
    // Reserves one text height per character to the left and centres the text on the tick: "12.50"
    // at height 2 moves 10 left and 1 down. The caller's point is changed in place.
    at[0] -= static_cast<double>(text.size()) * GraphLayout.textHeight;
    at[1] -= 0.5 * GraphLayout.textHeight;
    PlaceLabel(text, at, 0);
}

void PlaceXLabel(const std::string& text, double* at) { PlaceLabel(text, at, -45); }

// One axis's series of ticks: counter, value and the cadence.
struct TickSeries {
    LabelCadenceRecord cadence;
    long counter = 0;
    double value = 0;
    bool fixed = true;
};

// The tick at `base` pointing along (dx, dy) (a unit direction times T), with its longer
// tick and label; advances the series.
template <class Place>
void Tick(TickSeries& s, const double* base, double dx, double dy, bool labels, char mode, Place place) {
    const double a[3] = {base[0], base[1], 0}, b[3] = {base[0] + dx, base[1] + dy, 0};
    DrawGraphLine(a, b, TickColor, mode);
    if (labels) {
        const LabelCadenceRecord& c = s.cadence;
        // With labels on, both intervals are positive, so LabelCadence has set a cadence of at
        // least 1 and the remainder is defined.
        s.counter %= c.every;
        // A mantissa of 1 gives every 10 and minor 2: longer ticks at counters 0, 2, 4, 6 and 8, a
        // number at 0 only. Minor 0 means no longer ticks.
        if (c.minor && s.counter % c.minor == 0) {
            const double e[3] = {base[0] + 2 * dx, base[1] + 2 * dy, 0};
            DrawGraphLine(b, e, TickColor, mode);
        }
        if (s.counter % c.every == 0) {
            // The number starts one tick length beyond the longer tick, or at two lengths when
            // there are no longer ticks.
            const double k = c.minor ? 3 : 2;
            double at[3] = {base[0] + k * dx, base[1] + k * dy, 0};
            place(LabelText(s.value, c.decimals, s.fixed), at);
        }
    }
    ++s.counter;
}

}  // namespace

// Walks the pieces of the station record. A new graph number draws the whole elevation axis and
// restarts the distance series; each piece then continues that series up to its own end. Values
// advance in section units while positions advance in drawing units, so both must step together.
void DrawTicksAndLabels(const SurfaceRef& stations, double tick, double offsetX, double offsetY, double firstX,
                        double firstY, double, double h, bool labels, char mode) {
    const SectionConfigRecord& c = SectionConfig;
    if (!stations.points || stations.count < 3 || !IsNullCoordinate(stations.points[0])) return;
    const double length = stations.farthest;
    TickSeries xs, ys, yStart;
    if (labels) {
        xs.cadence = LabelCadence(c.tick_x_interval, length);
        yStart.cadence = LabelCadence(c.tick_y_interval, c.vert_max - c.vert_min);
    }
    // The phase puts numbers on round values wherever the axis starts. First tick 105, interval 5
    // and every 2 give phase 1, so 105 stays bare and 110 gets the number.
    const long xPhase = labels ? TickPhase(firstX, c.tick_x_interval, xs.cadence.every) : 0;
    yStart.counter = labels ? TickPhase(firstY, c.tick_y_interval, yStart.cadence.every) : 0;
    yStart.value = firstY;
    // Both ends of the axis decide the notation, so one axis never mixes fixed and exponent
    // labels.
    yStart.fixed = FixedRange(c.vert_max) && FixedRange(c.vert_min);
    const double px = c.horiz_mult * c.tick_x_interval, py = c.vert_mult * c.tick_y_interval;
    long graph = -1;
    double x = 0, y = 0, at = 0;
    for (uint32_t k = 0; k + 2 < stations.count; k += 3) {
        const double* sep = stations.points + 3 * static_cast<size_t>(k);
        if (SeparatorGraph(sep) != graph) {
            graph = SeparatorGraph(sep);
            GraphCell(graph, &x, &y);
            // A fresh copy per graph, since Tick advances the counter and the loop advances the
            // value.
            ys = yStart;
            for (long row = 0; row <= static_cast<long>(MaxAxisIntervals); ++row) {
                const double ty = y + c.vert_mult * offsetY + static_cast<double>(row) * py;
                // The top is included here, so an elevation equal to the upper limit still gets
                // its tick.
                if (!(ty <= y + h)) break;
                const double base[3] = {x, ty, 0};
                Tick(ys, base, -tick, 0, labels, mode, PlaceYLabel);
                ys.value += c.tick_y_interval;
            }
            xs.counter = xPhase;
            xs.value = firstX;
            at = x + c.horiz_mult * offsetX;
        }
        xs.fixed = FixedRange(c.horiz_origin) && FixedRange(c.horiz_origin + length);
        for (long n = 0; n <= static_cast<long>(MaxAxisIntervals); ++n) {
            // The piece's end is excluded. A tick falling exactly there is drawn by the next piece
            // of the same graph, which avoids drawing it twice.
            if (!(at < x + c.horiz_mult * sep[6])) break;
            const double base[3] = {at, y, 0};
            Tick(xs, base, 0, -tick, labels, mode, PlaceXLabel);
            at += px;
            xs.value += c.tick_x_interval;
        }
    }
}
