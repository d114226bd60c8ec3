// Paint legend: after a painted TIN or grid display, a column of colour swatches, one per
// colour of the paint sequence, with the value at each boundary between two colours,
// optional rows for blank elements and for values below and above the range, and a title
// naming the paint type. The user places it by picking a window; it is drawn as temporary
// vectors or as entities, following the display's draw mode.
#pragma once
#include <cstdint>

// Size a buffer given to PaintLegendValueText must have at least.
constexpr int PaintLegendTextSize = 64;

// Draws the legend of the current paint state for a TIN display (grid 0) or a grid display
// (grid 1) of the current surface. Does nothing unless PaintMode is not 0, the option
// `uselegend` is set and the draw mode is not 0. Asks for the window (and, where the text
// style has no fixed height, the text height); cancelling any question draws nothing.
void DrawPaintLegend(int32_t grid);

// Writes into text (PaintLegendTextSize bytes at least) boundary value k (0..ncolors) of
// the legend in display units, through hst_rtos with the drawing's current units and
// precision. Boundary k is the lower end of the k-th colour from the bottom; boundary
// ncolors the upper end of the last colour. grid as for DrawPaintLegend. Does nothing when
// text is null.
void PaintLegendValueText(int32_t k, int16_t grid, char* text);
