// Contour lines of the current surface: the driver (model choice, levels, colours, drawing
// variables and layer), the level tracers of the grid and of the TIN, and the commands.
//
// A run computes its levels (by interval or from a levels file), gives every level its
// colour and hands each level to the tracer of the chosen model, which writes closed and
// open contours through the polyline output (every vertex has z = the level).
#pragma once
#include <cstdint>
#include <vector>

#include "ormesa/export.h"

// State of the contour feature.
struct ContourState {
    int16_t ContourSource = 1;       // model of the last run: 0 TIN, 1 grid, 2 tgrd
    bool CloseContours = false;      // grid: close open contours along the edge of the data
    double ContourLevel = 0;         // the level being traced
    int16_t ContourColorIndex = 1;   // add-on colour number of the level
    uint8_t* ContourCellFlags = nullptr;  // grid: one byte per cell during a run (16 = valid)
    uint8_t* ContourTinCodes = nullptr;   // TIN: two bytes per TIN point during a run
};
extern ContourState Contours;

// Most levels one run draws; an interval that gives more is refused with a message.
constexpr double MaxContourLevels = 100000;

// Colouring of a run, from the option `colcont`.
enum class ContourColoring { None, Index, Cycle, Split };
ContourColoring CurrentColoring();

// The host colour of an add-on colour number: the number is first brought into 1..255 (by
// wrapping, so cycles past 255 start again at 1), then mapped through ColorRemap.
int16_t HostColor(int value);
// Sets ContourColorIndex and showcolor (its host colour).
void SetContourColor(int value);
// Split mode: colour from `level` against `cesplit` (at or below: c1split, else c2split).
void SetSplitColor(double level);
// Cycle mode: advances ContourColorIndex by `colintvl` after a level, wrapping at the end of
// the cycle.
void AdvanceCycleColor();
// The index interval for `interval` (chintvl times it, or automatic from its mantissa).
double IndexInterval(double step);

// One run's levels: the tracer, the z range and the intervals.
struct ContourLevelRun {
    void (*trace)();           // ContourGridLevel or ContourTinLevel
    // Announces the levels the run will trace (before the first); false when out of memory.
    bool (*plan)(const std::vector<double>& planned);
    double zmin, zmax;
    double interval = 0;       // the interval used (levels by interval)
    double indexInterval = 0;  // index mode
    bool gridRun = true;
    bool outOfMemory = false;  // the plan failed: nothing was traced
};

// The interval for the z range: `interval` when above 0, else NiceNumber(range / levels).
// Returns false (after a message) when no usable interval results or it gives more than
// MaxContourLevels levels.
bool ContourInterval(double zmin, double zmax, double* used);
// Traces every multiple of run.interval from zmin to zmax. Returns false after a user break
// or when the plan fails.
bool LevelsByInterval(ContourLevelRun& run);
// Traces the levels of the file `elevfile`. Returns false when the file cannot be read
// (message given).
bool LevelsFromFile(ContourLevelRun& run);
// Whether the `usecntrg` filter lets the level be drawn.
bool LevelDrawn(double level);
// Traces one level (index colour, `usecntrg` filter, the ClosedAsPlain bracket).
void TraceLevel(ContourLevelRun& run, double level, bool indexColors);

// Level tracers.
void ContourGridLevel();
void ContourTinLevel();
// Grid tracer set-up and release for one run (after the cell flags are made), and the plan of
// its levels: the cells listed under the levels they cross.
bool BeginGridContours();
bool PlanGridLevels(const std::vector<double>& planned);
void EndGridContours();
// TIN tracer set-up (its edge lookup) and release for one run (after the work codes are made),
// and the plan of its levels: the triangles listed under the levels they cross.
bool BeginTinContours();
bool PlanTinLevels(const std::vector<double>& planned);
void EndTinContours();

// Contours the current surface by `cmethod`; a host status.
int ContourSurface();
// Contours the TIN of the current surface (also a tgrd sub-record made current).
void ContourTin();

OM_EXPORT int u_cont(void);  // "C:CONT"
OM_EXPORT int a_cont(void);  // "OMI_CONT": (drawmode close [interval [surface]])
