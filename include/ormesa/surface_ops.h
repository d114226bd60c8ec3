// Surface operations: the keyword table, the arithmetic engine that computes a new surface
// into the working surface ".", and the command that drives them ("C:SOP", "OMI_SOP").
//
// ApplySurfaceOp combines a surface A with a second operand (a surface B, a constant, or
// nothing) by one operator: at A's points (with B's value at the same place), at B's points
// A does not cover (option `maxsop`), at the crossings of both surfaces' breaklines, at A's
// grid nodes and at the points of A's triangle grid; it also derives slope grids. A and B
// come back unchanged (but for their point counts, set to their TIN point counts).
#pragma once
#include <cstdint>

#include "ormesa/export.h"

struct SurfaceRecord;

// One row of the keyword table. In a keyword the capital letters (with a symbol or digit)
// are the part that must be typed; `description` names the operation in result
// descriptions (null for the management rows).
struct SopOperatorRow {
    const char* keyword;
    uint8_t op;
    uint8_t kind;  // operand kind: 0 none, 1 one surface, 2 surface and a second operand,
                   // 3 surface and an optional second operand, 4 a number applied to "."
    const char* description;
};

// The 50 rows in their order, ended by a row without keyword.
extern const SopOperatorRow SopOperatorTable[];
constexpr int SopRowCount = 50;

// Row of the table with exactly this keyword (case ignored when `anyCase`), or -1.
int FindSopRow(const char* keyword, bool anyCase);
// Row whose op code is `op`, or -1.
int FindSopRowByOp(int op);

// The value rule of an operator: writes value[2] from a (A's value) and b (B's value or the
// constant; meaningful when hasB). Returns 0, or -1 for an op code without a value rule. A
// result that does not exist (square root of a negative, ...) is GridNull as a double; a
// zero divisor leaves value[2] as it was.
int ApplyOpToValue(int op, int hasB, double* value, double a, double b);

// Whether the operator runs at a point or node: for kind 1, for kind 3 without B and without
// the constant, and for kinds 2 and 3 when a b value is present.
inline bool OperatorRuns(int kind, bool hasB, bool operandB, bool oneValue) {
    return kind == 1 || (kind == 3 && !operandB && !oneValue) || (hasB && (kind == 2 || kind == 3));
}

// Keeps the current surface and the options `drbase` and `dorder` of its creation and puts
// them back when it ends.
struct SurfaceQueryGuard {
    SurfaceQueryGuard();
    ~SurfaceQueryGuard();
    SurfaceQueryGuard(const SurfaceQueryGuard&) = delete;
    SurfaceQueryGuard& operator=(const SurfaceQueryGuard&) = delete;
    SurfaceRecord* current;
    int16_t drbase, dorder;
};

// The grid worker: op applied node by node to A's grid, b from the constant (`oneValue`),
// from B's node when B's grid has A's geometry, or from B by an elevation query. 1 with a
// new grid of A's geometry in *gridOut, 0 without (nothing computed, an operator error, a
// user break, no memory).
int ApplyOpToGrid(int op, float** gridOut, SurfaceRecord* a, SurfaceRecord* b, int kind,
                  int oneValue, double constant);

// The points worker: op applied at A's TIN points (b from B's coincident point, an
// elevation query on B, or the constant), then at B's points A did not reach (`maxsop`) and
// at the crossings of A's and B's breaklines. Fills `result` (zeroed by the caller) and
// returns nonzero when it received points.
int ApplyOpToPoints(int op, SurfaceRecord* result, SurfaceRecord* a, SurfaceRecord* b,
                    int kind, int oneValue, double constant);

// Index among the surface's TIN points (in (y, x) order) of the point with exactly the x and
// y of `point`, or -1.
int64_t FindPointIndex(const SurfaceRecord* surface, const double* point);

// Computes op(A, B or the constant) into the working surface (cleared when nothing results,
// with a message). `kind` is the row's operand kind; B is used only for kinds 2 and 3 with
// `useConstant` clear. Nothing happens when A has no points, no grid and no triangle grid.
void ApplySurfaceOp(int op, int kind, SurfaceRecord* a, SurfaceRecord* b, int useConstant,
                    double constant);
// The plan transforms (kind 4): a copy of A moved ("XTrans" 153, "YTrans" 154 by the
// constant), scaled about the origin ("XSCale" 155, "YSCale" 156 by the constant as factor)
// or turned counter-clockwise about 0,0 ("Zrot" 152, the constant in radians) becomes the
// working surface, keeping its place at the head of the list. Elevations stay. Reached
// through ApplySurfaceOp (which passes over an A without points, grid and triangle grid);
// nothing happens for a factor of 0, or when the copy cannot be made (reported).
void ApplyPlanTransform(int op, SurfaceRecord* a, double constant);

// Carries out row `row` of the table: `first` the first operand text (a surface name, or a
// file name for "REAd"), `askNames` the rename flag of "REAd", `second` the second operand
// text or null (then asked for), `constant` the number that stands in for it.
void RunSurfaceOp(int row, const char* first, int16_t askNames, const char* second,
                  double constant);

// The management rows (deleting, clearing, copying, moving, renaming, loading and saving
// surfaces, writing surface files, description and layer): whether `op` is one of them, and
// carrying it out with the first operand text (a surface name; the target name for "SAve";
// "*" for every surface of "CLear") and the second text (target, file name, part letters,
// description or layer; null: asked for).
bool IsManagementOp(int op);
void RunManagementOp(int op, const char* first, const char* second);
// Frees the record's data; a named record is also unlinked and released. When it was the
// current surface the working surface becomes current.
void DeleteSurface(SurfaceRecord* record);
// A deep copy of `source` under the checked `name`, with the modified bit, put into the list
// (a surface of that name gives way; when it was current the copy becomes current). False
// when there is no memory (reported).
bool CopySurfaceToName(const SurfaceRecord* source, const char* name);
// A deep copy of `source` without a name becomes the working surface's data (nothing for the
// working surface itself). False when there is no memory (reported).
bool CopySurfaceToWorking(const SurfaceRecord* source);
// Releases the parts of `parts` (bits 1 points and breaklines, 2 TIN with statistics and
// triangle flags, 4 derivatives, 8 grid, 16 triangle grid, 32 description and layer, 64
// triangle flags), in the order 64 down to 1; all but 1 and 4 set the modified bit.
void ClearPartsOfSurface(SurfaceRecord* surface, uint32_t parts);
// The description or layer of a surface: `text`, or asked for when null. A text beginning
// with "." removes it; an empty text removes the description and keeps the layer.
void SetSurfaceDescription(SurfaceRecord* surface, const char* text);
void SetSurfaceLayer(SurfaceRecord* surface, const char* text);
// The gridding window: two corners given (option `window` mode 1), or asked for on the
// command line (a plan view only; "Max" for the whole extent), which also frees the current
// surface's grid so that the next grid follows the new window.
void SetSopWindow(const double* first, const double* second);
void PromptSopWindow();
// The cell settings of "CSize" (104: two sizes), "CCount" (105: two counts) and "CFactor"
// (106: one factor), given or asked for; the current surface is gridded again by them when
// it had a grid.
void SetSopCells(int op, const double* values);
void PromptSopCellSize(int op);
// The "LIst" output: one line per surface with its parts, counts and description.
void ListSurfaces();

OM_EXPORT int u_sop(void);  // "C:SOP"
OM_EXPORT int a_sop(void);  // "OMI_SOP"
