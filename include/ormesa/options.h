// The option variables of the add-on and the table that describes them.
//
// Every setting of the add-on is one global variable below, read by its name wherever it
// is used. OptionTable describes each of them (key, place, type, input bits, keywords,
// messages, text length) in the order of the listing and of the options files; it drives
// the defaults (ResetOptions), the options files and the options command.
#pragma once
#include <cstdint>

#include "ormesa/drawmode.h"

// Type codes of an option variable.
enum OptionType : int16_t {
    OPT_FLAG = 1,       // uint8_t, 0 or 1
    OPT_SHORT = 2,      // int16_t
    OPT_LONG = 3,       // int32_t
    OPT_REAL = 4,       // double
    OPT_WINDOW = 7,     // WindowRecord
    OPT_DISTANCE = 8,   // double, 0 meaning Auto; asked as a distance
    OPT_SHORT2 = 9,     // int16_t[2]
    OPT_SHORT3 = 10,    // int16_t[3]
    OPT_REAL2 = 11,     // double[2]
    OPT_REAL3 = 12,     // double[3]
    OPT_TEXT = 13,      // char[length + 1], NUL-terminated
};

// Input bits of an option (passed to the prompt helpers).
enum : uint16_t { OPT_NO_ZERO = 2, OPT_NO_NEGATIVE = 4 };

// One row of OptionTable. The table ends with a row whose key is null.
struct OptionEntry {
    const char* key;       // compared without regard to case
    void* value;           // the option variable
    int16_t type;          // OptionType
    uint16_t bits;         // input bits
    const char* keywords;  // blank-separated keyword list, or null
    int16_t prompt;        // prompt message number
    int16_t comment;       // comment message number
    int16_t length;        // greatest text length (OPT_TEXT only)
};

extern const OptionEntry OptionTable[];

// Number of options in OptionTable (the closing row not counted).
constexpr int OptionCount = 116;

// Sets every option to its default (`onearth` keeps its value), makes the working surface
// current, sets the paint mode to 1 and clears the irregular paint intervals, releases the
// breakline store and reads CECOLOR into SavedCeColor.
void ResetOptions();

// The option variables, in table order.
extern char curname[32];  // name of the current surface (empty for the working surface); setting it makes that surface current
extern uint8_t surfsort;  // new surfaces are inserted in name order instead of appended
extern WindowRecord window;  // gridding window
extern double acute;  // no effect elsewhere
extern double cellsize[2];  // grid cell size in x and y; 0 = Auto
extern int16_t cellcnt[2];  // grid cell counts in x and y; 0 = Auto
extern double cellfac;  // cell-size factor for automatic grid sizing
extern int32_t cellmin;  // least number of grid cells for automatic sizing
extern int32_t cellmax;  // greatest number of grid cells for automatic sizing
extern uint8_t usegreg;  // anchor the grid at pingrid
extern double pingrid[3];  // grid anchor point
extern double meshbase;  // elevation given where a surface has no value
extern double interval;  // contour interval; 0 = Auto
extern int16_t levels;  // number of contour levels when the interval is Auto
extern char elevfile[133];  // contour levels file
extern uint8_t rough;  // polyline vertex rule of the entity readers
extern uint8_t color;  // draw contours in colour
extern char colcont[16];  // contour colouring method (asked with its own prompt)
extern int16_t c1split;  // contour colouring parameter
extern int16_t c2split;  // contour colouring parameter
extern double cesplit;  // contour colouring parameter
extern int16_t c1intvl;  // contour parameter
extern int16_t c2intvl;  // contour parameter
extern double chintvl;  // contour parameter
extern int16_t scolcyc;  // first colour of the contour colour cycle
extern int16_t ncolcyc;  // number of colours in the contour colour cycle
extern char cmapfile[133];  // colour-map file, loaded after each options file
extern char howcolor[16];  // paint type; setting it recomputes PaintMode
extern char slmeth[16];  // slope unit word of painting
extern int16_t startcol;  // first paint colour
extern int16_t ncolors;  // number of paint colours
extern double colintvl;  // colour interval
extern int16_t blnkcolor;  // paint colour for values outside the range
extern uint8_t usecrange;  // paint within cminv to cmaxv
extern double cmaxv;  // paint range maximum
extern double cminv;  // paint range minimum
extern double viewpnt[3];  // light or eye point of painting
extern double targetpnt[3];  // target point of painting
extern uint8_t uselegend;  // draw the paint legend
extern int16_t showcolor;  // colour of temporary vectors
extern int32_t debug;  // non-zero: the TIN builder draws the triangulation while it works, and with the bit of value 4 the conforming TIN is shown after each pass; never written to an options file, not listed
extern int32_t oem;  // when 1, AlertBox shows nothing; not listed
extern int16_t verbose;  // show progress counts
extern int16_t gmethod;  // gridding method: 1 TIN interpolation, 2 kriging, 3 trend
extern int16_t dorder;  // interpolation order in triangles: 0 linear, 1 gradients, 2 second derivatives
extern int16_t drapemode;  // drape mode
extern int16_t drapesave;  // drape output mode
extern int16_t border;  // blending in triangles: 0 barycentric, 1 cubic, 2 quintic
extern int16_t weight;  // inverse-distance power
extern uint8_t honor;  // zero gradient at local extremes
extern int16_t neighmethod;  // no effect elsewhere
extern uint8_t coorsys;  // transform input points into the current UCS
extern int16_t rings;  // neighbour rings of kriging
extern int16_t ttype;  // trend type
extern int16_t torder[2];  // trend order in x and y
extern int16_t cmethod;  // contouring base: 0 TIN, 1 grid, 2 tgrd, 3 Auto
extern uint8_t usecntrg;  // contour only from mincont to maxcont
extern double mincont;  // lowest contour level
extern double maxcont;  // highest contour level
extern int16_t bmethod;  // boundary rule: 1 centroid, 2 any vertex, 3 all vertices
extern uint8_t maxsop;  // flag of the surface operations
extern uint8_t ptonbrk;  // no effect elsewhere
extern int16_t drbase;  // elevation source of queries: 0 TIN, 1 grid, 2 tgrd
extern int16_t drorder;  // drape interpolation order
extern double drstep;  // drape step; 0 = Auto
extern double stackfac;  // tolerance factor
extern double brkcrverr;  // curve error of breaklines from arcs
extern double brkacc;  // breakline accuracy
extern double curvefac;  // closeness factor, times the surface extents
extern uint8_t leanleft;  // diagonal rule for rectangles in the TIN
extern uint8_t avoid;  // display flag
extern uint8_t showhi;  // highlight temporary vectors
extern uint8_t usedstep;  // take points along entities at the step denstep
extern double denstep;  // point step along entities; 0 = Auto
extern uint8_t usefilter;  // apply the entity type filter
extern uint8_t uselayer;  // take entities only from the layer filtlayer
extern char filtlayer[27];  // layer of the entity layer filter
extern uint8_t userange;  // accept input points only from minelev to maxelev
extern double minelev;  // lowest accepted input elevation
extern double maxelev;  // highest accepted input elevation
extern int32_t npmax;  // most points an import adds to a surface
extern char fname[133];  // last point, breakline or DEM file name
extern int16_t colpos[3];  // column numbers of x, y and z in point files
extern double scalefac[3];  // factors on imported x, y and z
extern int16_t bldtype;  // build-surface type
extern WindowRecord extents;  // build-surface window
extern double postoff[3];  // offset of posted elevation texts
extern double camheight;  // camera height of the surface view
extern double camlens;  // camera lens of the surface view
extern int16_t slpunit;  // slope unit: 0 to 3 (names: message 1269 plus the unit)
extern double volconv;  // volume conversion factor
extern char volunit[27];  // volume unit name
extern int16_t vol_report;  // volume report: 0 cut-fill, 1 average value
extern double arconv;  // area conversion factor
extern char arunit[27];  // area unit name
extern uint8_t boundtol;  // ask for the boundary tolerance after a boundary is made
extern double intstep;  // intersecting-slope step; 0 = Auto
extern double intslpupr;  // slope right, up, start
extern double endslpupr;  // slope right, up, end
extern double intslpdnr;  // slope right, down, start
extern double endslpdnr;  // slope right, down, end
extern double intslpupl;  // slope left, up, start
extern double endslpupl;  // slope left, up, end
extern double intslpdnl;  // slope left, down, start
extern double endslpdnl;  // slope left, down, end
extern int16_t genseed;  // random seed of synthetic terrain; 0 = Auto
extern int16_t onearth;  // flag of the paint colours; not reset
extern int16_t variotype;  // variogram model type
extern int16_t histintvl;  // variogram histogram intervals
extern double nugget;  // variogram nugget
extern double range;  // variogram range
extern double sill;  // variogram sill
extern double maxside;  // longest allowed triangle side: while triwatch is on, triangles with a side longer than it are excluded; with 0 every triangle with a side of positive length is; a change clears the long-edge marks
extern int16_t triwatch;  // switches the exclusion of long-sided and turned-off triangles on (TriangleSkipMask); a change clears the long-edge marks
extern int16_t ascii_prec[3];  // decimals of x, y and z in the ASCII export
extern int16_t autocycles;  // pass limit of the conforming TIN
