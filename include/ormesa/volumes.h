// Surface volumes: the settings of the volume commands, the difference surface they are
// measured on, and the report output.
//
// Every volume is measured on one surface of differences against the plane z = 0 (positive
// heights cut, negative heights fill; fill is carried as a negative number, net = cut +
// fill). VolumeSetup builds that surface in the working surface "." from VolumeSettings;
// the reports over triangles and over grid cells print their figures through VolumeReport
// in one fixed 128-column line layout on the command line and, with the report code "A",
// into the report file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "host/hst.h"
#include "ormesa/drawmode.h"
#include "ormesa/export.h"

struct SurfaceRecord;

// The choices of the volume commands; kept from one command to the next until unload.
struct VolumeSettingsRecord {
    int32_t method = 0;            // VolumeMethod: 0 TIN, 1 TIN with derivatives, 2 tgrd, 3 grid
    int32_t mode = 0;              // VolumeMode: 0 top alone, 1 top - constant, 2 top - bottom
    SurfaceRecord* top = nullptr;  // the surface whose volume is wanted
    SurfaceRecord* bottom = nullptr;  // subtracted in mode 2
    double constant = 0.0;         // subtracted in mode 1
    char reportCode[24] = "N";     // first letter: "A" command line and file, else command line
    char fileName[132] = "_volume.txt";  // the report file
    int32_t labelAreas = 1;        // label the areas of a triangle report in the drawing
    int32_t dialogPos[2] = {-1, -1};  // where the volume dialog last stood
};
extern VolumeSettingsRecord VolumeSettings;

// Builds the difference surface of VolumeSettings into WorkingSurface and makes it current.
// 0 when it is ready (with a TIN or a tgrd, or for the grid method a grid), 1 when it cannot
// be made. Prints nothing of its own. The options `maxsop` and `dorder` are changed only for
// the duration of the call.
int VolumeSetup();

// RealToLuprecText of value x `volconv` into `buffer` (`size` bytes); nothing when null.
void VolumeText(double value, char* buffer, size_t size);
// The volume factor line: message 1219 with `volconv` and `volunit`, or 1264 without a unit.
std::string VolumeFactorText();

// One accumulator of a triangle report: an area of the selection, the triangles outside
// every area, or the total.
struct VolumeRow {
    int32_t id = 0;  // number among the accepted areas (1, 2, ...), or -1: not reported
    double cut = 0, fill = 0, area = 0;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;  // plan extents of the area polyline
};

// Width of a report line (columns 1 to 128); the command line of the average-value form
// shows the first ReportScreenColumns of them.
constexpr int ReportLineColumns = 128;
constexpr int ReportScreenColumns = 79;
constexpr size_t ReportLineSize = ReportLineColumns + 2;  // line feed and end of text

// One report run. Begin... prints the header (and opens the file with the code "A"); it
// answers false, with nothing printed, when the file cannot be opened. The triangle report
// holds the drawing-variable guard from its header to EndTriangleReport (or destruction).
class VolumeReport {
public:
    VolumeReport() = default;
    ~VolumeReport();
    VolumeReport(const VolumeReport&) = delete;
    VolumeReport& operator=(const VolumeReport&) = delete;

    // Header of the triangle report for `code` (first letter "A": with the file).
    bool BeginTriangleReport(const char* code);
    // The figure lines of rows 0 .. n - 1 (rows n and n + 1 get the id -1). `zoned`: there
    // are areas or a boundary polyline; `accepted`: how many areas were accepted. With the
    // label-areas flag each printed row gets a label of height LabelHeight(`tolerance`).
    void TriangleRows(VolumeRow* rows, int n, bool zoned, int accepted, double tolerance);
    // Restores the drawing variables; with the file: message 1295, flush and close.
    void EndTriangleReport();

    // Header of the grid report for the report code of VolumeSettings.
    bool BeginGridReport();
    // The figure line of the grid sums and the end of the report.
    void GridSums(double cut, double fill, double area);

    // One figure line (columns filled as the report form says) of cut, fill and area.
    static void FigureLine(char* line, double cut, double fill, double area);

private:
    bool OpenFile(const char* code);
    void Both(const char* line, bool fileExtraFeed = false);
    void Screen(const char* line);
    void File(const char* text);
    void Header(bool triangles);
    void VolumeLines(bool triangles);
    void AreaLines(bool triangles);
    void Finish();
    std::FILE* file_ = nullptr;
    std::optional<DrawingVariableGuard> guard_;
};

// A blank report line: 128 blanks, a line feed and the end of the text.
void ClearReportLine(char* line);
// Puts `text` into the line starting at `column` (from 1), or ending at it (right-aligned).
// Text that would run outside columns 1 to 128 is cut.
void PutAtColumn(char* line, int column, const char* text);
void PutRightAt(char* line, int column, const char* text);
// The height of an area label: TEXTSIZE when the current text style has a fixed height,
// else 5 times the curve tolerance.
double LabelHeight(double tolerance);
// Makes the label "TEXT" of message 423 with the row's id at the middle of its extents.
void MakeAreaLabel(const VolumeRow& row, double height);

// One polygon of an area (or the boundary) of a triangle report: (x, y, bulge) per vertex,
// the bulge shaping the edge that starts at the vertex; the last vertex joins the first.
struct AreaPolygon {
    std::vector<double> vertices;
    bool arcs = false;  // some edge bulges: the vertex extents need not hold the area
    int32_t Count() const { return static_cast<int32_t>(vertices.size() / 3); }
    // Whether the polygon can hold any point: three vertices, or two joined by an arc.
    bool Encloses() const;
};

// Traces the POLYLINE `header` (its entity list `list`) into `polygon` and into breaklines
// of the BreakStore, draped on the current surface; `row`, when given, gets the plan extents
// of the vertices. A user break or a refused drape clears ImportGoOn. False when the store
// failed (reported): the run must end without a report.
bool TraceAreaPolyline(const hst_name header, const hst_resbuf* list, AreaPolygon& polygon,
                       VolumeRow* row);

// The triangle report over the difference surface (the current surface, made by
// VolumeSetup): the first `count` entities of `areas` (may be null) break the sums down by
// area polylines, `boundary` (may be null) limits them; `code` is the report code. The
// working surface then holds the triangulated difference with the area edges as breaklines.
void VolumeByTriangles(const int64_t* areas, long count, const int64_t* boundary, const char* code);
// The grid report over the grid of the current surface, with the report code of
// VolumeSettings.
void VolumeByGrid();
// VolumeSetup, then the triangle or grid report of the whole difference surface.
void RunSurfaceVolume();

// The volume dialog: kind 1 "surface_volume_box", 2 "area_volume_box", 3
// "boundary_volume_box"; `labels` enables the area-label toggle. 0 after OK, else 1.
int VolumeDialog(int labels, int kind);

// Sums the cut and fill of the 3D faces, polygon meshes and polyface meshes of `set` from
// entity *index up to count - 1 into *cut and *fill (written at the end, also after a user
// break); *index and *faces count on. `progress` shows the running sums in the status area.
// False when the run failed (no memory, a malformed mesh: reported), the sums then unwritten.
bool EntityVolume(const hst_name set, long count, double* cut, double* fill, long* index,
                  long* faces, int progress);

OM_EXPORT int u_svol(void);    // "C:SVOL"
OM_EXPORT int a_svol(void);    // "OMI_SVOL": (top code mode [bottom])
OM_EXPORT int u_avol(void);    // "C:AVOL"
OM_EXPORT int a_avol(void);    // "OMI_AVOL": (code method mode label top [bottom|constant] [areas])
OM_EXPORT int u_bvol(void);    // "C:BVOL"
OM_EXPORT int u_volume(void);  // "C:VOLUME"
OM_EXPORT int a_volume(void);  // "OMI_VOLUME": (selection [progress]) -> (cut fill)
// The zero-crossing diagnostic (no table row): draws the triangles of the current surface's
// TIN and their pieces at z = 0, one alert each, up to the first that does not cross zero.
OM_EXPORT int test_zero_cross(void);
