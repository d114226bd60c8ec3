// The look of the section graphs: one global record, edited by the configuration dialogs,
// partly reset at the first run of the section command and seeded at start-up.
#pragma once

// Length of the layer name fields (a name keeps at most 31 characters when seeded from the
// message file).
constexpr int SectionLayerSize = 40;

// The section configuration. Fields edited by a dialog tile bear the tile's key as name.
struct SectionConfigRecord {
    int all_defaults = 1;           // dialog state: all toggles at their defaults
    int scaled_to_fit = 1;          // 1: fitted into a picked window; 0: origin and multipliers
    int auto_origin = 1;            // dialog state: horiz_origin set to 0.0
    int auto_tick_interval = 1;     // tick intervals chosen from the data
    int auto_grid_interval = 1;     // grid intervals chosen from the data
    double horiz_origin = 0.0;      // horizontal value at the graph origin
    double horiz_mult = 1.0;        // drawing units per unit of distance along the path
    double vert_mult = 1.0;         // drawing units per unit of elevation
    double vert_max = 1.0;          // top of the vertical range
    double vert_min = 1.0;          // bottom of the vertical range
    double vert_span = 1.0;         // vert_max - vert_min, set before drawing
    int auto_vert_range = 1;        // 1: range from the data; 0: configured, points clamped
    double tick_x_interval = 1.0;   // tick spacing
    double tick_y_interval = 1.0;
    double grid_x_interval = 1.0;   // grid spacing
    double grid_y_interval = 1.0;
    int graph_rows = 4;             // graphs stacked in one column
    int graph_columns = 3;          // graphs side by side
    int row_order = 1;              // order in which graphs fill rows and columns
    int tick = 1;                   // draw ticks
    int back_grid = 0;              // draw the background grid
    int label_graph = 1;            // draw the labels
    double model_text_height = 1.0; // text height when auto_text_height is 0
    int auto_text_height = 1;       // text height from the size of the graph
    int layer_2d_choice = 1;        // 1: the four named layers; 0: the current layer
    int graph_draw_mode = 1;        // draw mode of the last graph: 1 vectors, 2 entities
    char scale_kind[8] = "linear";
    char path_kind[16] = "extended";
    char fill_style[16] = "solid";
    char graph_space[16] = "model_sp";
    char axes_layer[SectionLayerSize] = "";
    char grid_layer[SectionLayerSize] = "";
    char text_layer[SectionLayerSize] = "";
    char logs_layer[SectionLayerSize] = "";
};

extern SectionConfigRecord SectionConfig;

// Seeds the axes, grid, text and logs layer names from the message file (at most 31
// characters each, trailing blanks removed). Called once at start-up after the messages.
void DefaultLayerNames();
