// Contour labels ("C:LABEL"): at each point the user picks on a contour polyline, the
// contour gets a gap, cut by the host's TRIM with a construction circle around the pick, and
// its elevation is written into the gap as a TEXT aligned with the line.
#pragma once

#include "host/hst.h"
#include "ormesa/export.h"

// State of the labelling command.
struct ContourLabelState {
    double LabelTextHeight = 10;  // height of the label texts; set at the start of every run
};
extern ContourLabelState ContourLabels;

// Labels the POLYLINE `polyline` at the pick point `pick` (x, y; its z is overwritten with
// the elevation of the polyline's first vertex): gap cut with TRIM, construction circle
// removed, TEXT made on the polyline's layer in its colour. `second` is not used (always
// null). Returns 1 when a label was made, 0 otherwise (the circle never stays behind when the
// trim cannot be done).
int PlaceContourLabel(double* pick, const hst_name polyline, const double* second);
// The point of the polyline's first sub-entity: 0 when that is a VERTEX, else 1.
int PolylineFirstVertex(const hst_name polyline, double* point);
// The point of the polyline's last VERTEX before its SEQEND: 0, or 1 when it has none.
int PolylineLastVertex(const hst_name polyline, double* point);
// When the text holds a ".", removes trailing '0' characters and then a trailing '.', never
// the first character ("125.5000" -> "125.5", "100.0000" -> "100", "100" stays).
void TrimTrailingZeros(char* text);
// Makes the label TEXT (style TEXTSTYLE, height LabelTextHeight, centred both ways on
// `point`, rotation `angle` in radians): 1 when made, else 0.
int MakeContourLabelText(const char* text, const double* point, double angle, const char* layer, int color);

// The host command: prompts for the text height, then for label locations until the user
// ends; the keyword "Undo" undoes the labels of the run.
OM_EXPORT int contour_label(void);
