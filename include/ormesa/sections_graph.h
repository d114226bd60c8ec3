// The section graph's furniture and content: interval rules, frames, grid, ticks, labels
// and profile lines, drawn as temporary vectors or entities into the graph cells.
//
// Graph cells: graph i (the i-th path of the section) has its lower-left corner at
// (origin x, origin y - i x pitch y); inside a cell distance d and elevation z map to
// x = cell x + horiz_mult x d, y = cell y + vert_mult x (z - vert_min).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "ormesa/sections_requests.h"

// Values shared by the graph elements of one run.
struct GraphLayoutRecord {
    double originX = 0, originY = 0;  // lower-left corner of the first graph cell
    double width = 0;                 // horiz_mult x total path length
    double height = 0;                // (vert_max - vert_min) x vert_mult
    double pitchY = 0;                // height + 0.2 x height
    double textHeight = 0;            // label height (entities only)
    std::string currentLayer;         // the layer that was current when the run began
};
extern GraphLayoutRecord GraphLayout;

// Most intervals an axis may have for its ticks and its grid.
constexpr double MaxAxisIntervals = 1000;

// x = m x 10^e with m in [1, 10): true with m and e set; false for a value that is not
// positive and finite.
bool Decompose(double x, double* m, int* e);
// m x 10^e, exact for decimal steps (10^|e| is exact up to 10^22).
double PowerOfTen(double m, int e);
// About 18 intervals over `range`: a step of mantissa 1, 2, 2.5 or 5 (returned in *mantissa);
// 0 for a range that is not positive and finite.
double NiceInterval(double range, double* mantissa);
// Offset from `start` to the first tick of `step`; *first = start + offset.
double FirstTickOffset(double start, double step, double mantissa, double* first);
// The mantissa snapped to 1, 2, 2.5 or 5 within a relative 1e-9, else rounded to 12
// significant digits.
double SnapMantissa(double m);

// Labels every `every`-th tick, a longer tick every `minor`-th (0: none), `decimals` digits.
struct LabelCadenceRecord {
    int every = 1, minor = 0, decimals = 0;
};
LabelCadenceRecord LabelCadence(double interval, double range);
// Counter value of the first tick at `first`: multiples of every x interval fall on
// multiples of `every`.
long TickPhase(double first, double interval, int every);
// The label text of `value` with `decimals` digits (fixed or exponent form).
std::string LabelText(double value, int decimals, bool fixed);

// 'S' temporary vectors (draw mode 1), 'D' entities.
char GraphModeLetter();
// Makes the layer current (made when missing, with `color`) and CECOLOR by layer, under the
// drawing-variable guard. With layer_2d_choice 0 the layer current at the run's start.
int SetGraphLayer(const char* name, int color);
// One straight line of the graph furniture: a vector, or a 3D polyline of two vertices.
void DrawGraphLine(const double* a, const double* b, int color, char mode);
// A 3D polyline entity (POLYLINE 66 1, 70 8) through n points (z as given).
void MakeGraphPolyline(const double* points, size_t n);
// Lower-left corner of graph cell `graph`.
void GraphCell(long graph, double* x, double* y);

// The frames, ticks, labels and grid of every graph; 0, or 1 (message 852) when a graph has
// no width or height.
int DrawGraphAxes(const SectionRequest* list);
void DrawGraphFrames(const SurfaceRef& stations, double w, double h, char mode);
void DrawGraphGrid(const SurfaceRef& stations, double offsetX, double offsetY, char mode);
void DrawTicksAndLabels(const SurfaceRef& stations, double tick, double offsetX, double offsetY, double firstX,
                        double firstY, double w, double h, bool labels, char mode);

// The layer of the request's entities: its label, or the layer current at the start of the
// run for the label "Current" (any case) or none.
const char* RequestLayerName(const SectionRequest* request);
// The profile of the request's first reference, one line per piece in its graph's cell.
int DrawProfileLines(const SectionRequest* request);
// Pulls every elevation of every request into [vert_min, vert_max].
void ClampToVerticalRange(SectionRequest* list);

// Graph number of a separator point (kept in its third value).
inline long SeparatorGraph(const double* separator) { return static_cast<long>(separator[2]); }
