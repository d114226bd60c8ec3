// Draw mode, the drawing-variable guard and small drawing routines of the add-on.
//
// Commands that produce graphics either draw temporary vectors or make drawing entities;
// DrawMode says which. Entity creation runs host commands that would echo, snap or
// highlight: DrawingVariableGuard switches those off for its lifetime and puts them back
// when it ends, also when the command fails or is cancelled.
#pragma once
#include <cstdint>
#include <string>

#include "ormesa/export.h"

// A rectangle of the options `window` and `extents`: mode 0 no window, 1 a window given by
// its corners, 2 "Max" (the whole extent); corners lower left, lower right, upper right,
// upper left (x and y used).
struct WindowRecord {
    uint16_t mode;
    double corner[4][3];
};

// Kinds of output of the drawing routines.
enum : int16_t { DRAW_NOTHING = 0, DRAW_VECTORS = 1, DRAW_ENTITIES = 2 };

// The current kind of output (DRAW_NOTHING, DRAW_VECTORS or DRAW_ENTITIES); kept between
// commands.
extern int16_t DrawMode;

// CECOLOR as it was when the last guard began; also read by ResetOptions.
extern int16_t SavedCeColor;

// Asks the user how to draw (keyword prompt); sets DrawMode and returns the status of the
// last keyword input (5100 answered, 5000 Enter, -5002 cancelled).
int AskDrawMode();

// Sets the host variable CECOLOR to `color`.
void SetCeColor(int16_t color);

// Reads CECOLOR into SavedCeColor (0 when the host has none).
void ReadCeColor();

// Saves CMDECHO, CECOLOR, EXPERT, HIGHLIGHT and OSMODE, switches echo, object snap and
// highlighting off and sets EXPERT to 5; the destructor restores all five (CECOLOR from
// SavedCeColor) in the order CECOLOR, OSMODE, EXPERT, HIGHLIGHT, CMDECHO.
class DrawingVariableGuard {
public:
    DrawingVariableGuard();
    ~DrawingVariableGuard();
    DrawingVariableGuard(const DrawingVariableGuard&) = delete;
    DrawingVariableGuard& operator=(const DrawingVariableGuard&) = delete;

private:
    int16_t cmdecho_ = 0, expert_ = 0, highlight_ = 0, osmode_ = 0;
};

// Stores `mode` and the axis-parallel rectangle spanned by the x and y of `a` and `b` in
// `record`; the z values of the corners are left as they are.
void SetWindowRecord(const double* a, const double* b, WindowRecord& record, uint16_t mode);

// Draws the four sides of `record` as highlighted temporary vectors in colour 1.
void DrawWindowRect(const WindowRecord& record);

// Draws one boundary edge as temporary vectors. `start` and `end` are {x, y, bulge}; the
// start's bulge shapes the edge (0 a straight line, else an arc of up to 32 pieces). The
// colour's absolute value is used; colour -1 also marks each piece's end with a vector of
// zero length.
void DrawBulgeEdge(const double* start, const double* end, int color, int highlight);

// Command "C:TD": inverts FILEDIA and switches between dialogs and command-line input,
// loading or unloading both dialog files.
OM_EXPORT int ToggleDialogs(void);

// The host's current layer name ("" when it cannot be read).
std::string CurrentLayerName();

// Makes `layer` the current layer for its lifetime (nothing when it is null or empty) and
// then puts back the layer that was current before.
class LayerScope {
public:
    explicit LayerScope(const char* layer);
    ~LayerScope();
    LayerScope(const LayerScope&) = delete;
    LayerScope& operator=(const LayerScope&) = delete;

private:
    std::string saved_;
    bool active_ = false;
};
