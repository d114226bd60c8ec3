// The surface manager "C:DSOP": the dialog "surfop" with its list of surfaces, its buttons,
// the operator choice and the run of an operation, and the rotate step ("surfrot") that
// turns a surface about a centre.
//
// The manager changes surfaces only through the surface operations (ApplySurfaceOp, the
// management operations, the surface file); the option `verbose` is 0 while it runs.
#include "ormesa/surface_manager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/hst.h"
#include "ormesa/commands.h"
#include "ormesa/dialogs.h"
#include "ormesa/filename.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/omb_file.h"
#include "ormesa/options.h"
#include "ormesa/prompts.h"
#include "ormesa/surface.h"
#include "ormesa/surface_ops.h"
#include "ormesa/surface_select.h"
#include "ormesa/trend.h"

// Keeps the manager's dialog open in a loop and lets its button actions work on the state held
// here. SurfopInit fills the tiles and binds the actions; the actions find surfaces by the names
// stored in two parallel lists, so a position in a tile is also a position in the lists.
// FillSurfaceList frees and rebuilds both lists after a change, so a list node must not be kept
// across that call. A rotation needs a second dialog and picks on the screen: RunOperation leaves
// its target here and closes the dialog, RotateStep does the work, and the loop opens the dialog
// again.
SurfaceManagerState Manager;

namespace {

constexpr int MsgReadPrompt = 655;
constexpr int MsgCentrePrompt = 1248;
constexpr int MsgAnglePrompt = 1249;  // "%s" the angle in degrees
constexpr int MsgRotateHelp = 1366;
constexpr int MsgNeedsDialogs = 1593;

// Upper limit for SelectAll: with 100 rows it selects positions 0 to 79 and leaves the rest
// unselected.
constexpr int kSelectAllRows = 80;
constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kRadiansToDegrees = 57.29577951308232;
// These codes are compared with the `op` field of SopOperatorTable and passed to ApplySurfaceOp,
// so they must stay equal to the codes used in that table.
enum : uint8_t { OP_ARCTAN = 11, OP_RESIDUAL = 118, OP_TREND = 119, OP_ZROT = 152, OP_XTRANS = 153,
                 OP_YTRANS = 154 };

// Buttons that follow the row selection.
const char* const kRowButtons[] = {"srf_detail", "srf_csurf", "srf_window", "srf_write",
                                   "srf_clear",  "srf_move",  "srf_del",    "srf_cselect"};
// Of those, the ones that act on exactly one surface.
bool SingleSurfaceButton(const char* key) {
    return !std::strcmp(key, "srf_detail") || !std::strcmp(key, "srf_csurf") || !std::strcmp(key, "srf_move");
}

void DisableRowButtons(DlgHandle h) {
    for (const char* key : kRowButtons) Dlg_TileMode(h, key, 1);
}

// Both lists go together, because a position chosen in a tile is looked up in either of them. The
// pointers are set to null so that freed nodes cannot be reached through Manager.
void FreeLists() {
    ListFree(Manager.rows);
    ListFree(Manager.names);
    Manager.rows = Manager.names = nullptr;
}

// Named surfaces without a name or without points, grid and triangle grid leave the list.
void PruneSurfaces() {
    // The walk starts behind the working surface, which therefore stays in the list even when it
    // is empty.
    for (SurfaceRecord* s = WorkingSurface.Next; s;) {
        // The successor is read first, because `s` may no longer exist after DeleteSurface.
        SurfaceRecord* next = s->Next;
        // Break lines, derivatives or a layer alone do not keep a surface: without points, grid
        // and triangle grid it is deleted, even if it has a name.
        if (!s->Name || (!s->Points && !s->Grid && !s->Tgrd)) DeleteSurface(s);
        s = next;
    }
}

const char* RowName(const SurfaceRecord* s) { return s == &WorkingSurface || !s->Name ? "." : s->Name; }

// Appends the row and the name of a surface; false when there is no memory.
bool AppendSurface(const SurfaceRecord* s) {
    SurfaceRow* row = static_cast<SurfaceRow*>(std::calloc(1, sizeof(SurfaceRow)));
    char* name = nullptr;
    // SetStringField returns 0 on success. If either allocation fails, the row is freed here
    // (freeing null does no harm) and nothing has been added to the lists.
    if (!row || SetStringField(&name, RowName(s)) != 0) {
        std::free(row);
        return false;
    }
    std::snprintf(row->name, sizeof row->name, "%s", RowName(s));
    std::snprintf(row->text, sizeof row->text, "%s", SurfaceRowText(s).c_str());
    if (!ListAppend(row, Manager.rows, nullptr, 0)) std::free(row);
    if (!ListAppend(name, Manager.names, nullptr, 0)) std::free(name);
    return true;
}

// Fills a list tile with the texts of a list's nodes (row texts or names).
void FillListTile(DlgHandle h, const char* key, bool rowTexts) {
    Dlg_ListStart(h, key, 3, 0);
    // Both lists are walked in step and the shorter one ends the loop, so entry k of the tile
    // belongs to node k of rows and of names.
    for (const ListNode* n = Manager.rows->head, *m = Manager.names->head; n && m; n = n->next, m = m->next)
        Dlg_ListAdd(rowTexts ? static_cast<const SurfaceRow*>(n->data)->text : static_cast<const char*>(m->data));
    Dlg_ListEnd();
}

// The position chosen in a list tile (Dlg_ListStart operation 12), or -1.
int ChosenPosition(DlgHandle h, const char* key) {
    int position = -1;
    char text[kRowTextSize];
    if (Dlg_ListStart(h, key, 12, 0) != RTNORM) return -1;
    // A failed read may have touched `position`, so it is set back to -1. The list operation has
    // been started by now and must be ended on this path too, which is why there is no early
    // return.
    if (Dlg_ListGet(&position, text, sizeof text) != RTNORM) position = -1;
    Dlg_ListEnd();
    return position;
}

// ---- the buttons ----------------------------------------------------------------------

void ShowCurrent(DlgHandle h) { Dlg_TileSet(h, "srf_current", CurrentSurfaceLabel()); }

// The value of the tile is a text of positions, in the form SelectAll builds. The number of
// selected rows is counted again from the marks instead of being kept up to date, and the buttons
// follow that count.
void ListPicked(DlgPacket* p) {
    ListSetSelection(Manager.rows, p->value, SEL_ROW);
    Manager.selected = ListCountSelected(Manager.rows, SEL_ROW);
    UpdateManagerButtons(p->dialog);
}

// Builds the positions as text, for three rows "0 1 2", and gives the same text to the tile and to
// the list marks, so that what the user sees and what the buttons act on agree.
void SelectAll(DlgPacket* p) {
    std::string positions;
    for (int k = 0; k < Manager.rows->count && k < kSelectAllRows; ++k)
        positions += (k ? " " : "") + std::to_string(k);
    Dlg_TileSet(p->dialog, "srf_list", positions.c_str());
    ListSetSelection(Manager.rows, positions.c_str(), SEL_ROW);
    Manager.selected = ListCountSelected(Manager.rows, SEL_ROW);
    UpdateManagerButtons(p->dialog);
}

// Rebuilding the list is what clears the selection: the new nodes carry no row marks and the count
// goes to 0. It also prunes empty surfaces and sets both operands back to ".".
void ClearSelection(DlgPacket* p) { FillSurfaceList(p->dialog); }

void MakeCurrent(DlgPacket* p) {
    const ListNode* n = ListFirstSelected(Manager.rows, SEL_ROW);
    if (!n) return;
    const char* name = static_cast<const SurfaceRow*>(n->data)->name;
    // A row name that begins with a dot stands for the working surface, the same rule as in
    // ManagerSurface. The label is refreshed afterwards because it is read from CurrentSurface.
    ResolveSurface(name[0] == '.' ? "." : name, 0);
    ShowCurrent(p->dialog);
}

// Each selected surface is deleted; the row "." empties the working surface, which stays.
void DeleteSelected(DlgPacket* p) {
    // The nodes hold names and not surface pointers, so deleting surfaces does not disturb this
    // walk. The list is rebuilt after the loop, since FillSurfaceList frees the nodes being
    // walked.
    for (const ListNode* n = ListFirstSelected(Manager.rows, SEL_ROW); n; n = ListNextSelected(n, SEL_ROW)) {
        SurfaceRecord* s = ManagerSurface(static_cast<const SurfaceRow*>(n->data)->name);
        if (s) DeleteSurface(s);
    }
    FillSurfaceList(p->dialog);
    ShowCurrent(p->dialog);
}

void WriteSelected(DlgPacket*) {
    // The selection is passed on as a mark in each surface's flags. Old marks are cleared first,
    // or surfaces from an earlier selection would still carry theirs.
    ClearWriteMarks();
    for (const ListNode* n = ListFirstSelected(Manager.rows, SEL_ROW); n; n = ListNextSelected(n, SEL_ROW)) {
        SurfaceRecord* s = ManagerSurface(static_cast<const SurfaceRow*>(n->data)->name);
        if (s) s->Flags |= SURF_WRITE_MARK;
    }
    if (SaveOmbFile("*", nullptr, 1) == 0) hst_printf("\nOMB file written");
}

void ReadFile(DlgPacket* p) {
    // The default is the drawings' folder: no folder at all when the host has none.
    char folder[260] = "";
    // When the call fails, the buffer is emptied so that nothing it may have left there becomes
    // part of the default name.
    if (hst_fgetenv("HXADDWG", folder) != RTNORM) folder[0] = '\0';
    folder[sizeof folder - 1] = '\0';
    char name[FileNameSize] = "";
    if (folder[0]) std::snprintf(name, sizeof name, "%s/", folder);
    // Any result other than 0 means that there is no name to read; the list then stays as it is.
    if (GetFileName(name, "omb", FormatMsg(MsgReadPrompt).c_str(), 0) != 0) return;
    ReadOmbFile(name, 0);
    FillSurfaceList(p->dialog);
}

// ---- the operator and its operands ----------------------------------------------------

const SopOperatorRow& ChosenRow() {
    // The chosen position counts the entries of the tile, not the rows of the table, because
    // FillOperators skips rows without a description. If table row 1 has none, opRows begins 0, 2
    // and position 1 gives row 2. A negative position counts as the first entry.
    return SopOperatorTable[Manager.opRows[Manager.opPosition < 0 ? 0 : Manager.opPosition]];
}

// Enables one of the two second operands and disables the other; tile mode 0 enables and 1
// disables.
void OperandChoice(DlgHandle h, bool surface) {
    Dlg_TileMode(h, "srf_surf2", surface ? 0 : 1);
    Dlg_TileMode(h, "srf_const", surface ? 1 : 0);
}

bool SurfaceOperandChosen(DlgHandle h) {
    char value[8] = "";
    Dlg_TileGet(h, "srf_surfslct", value, sizeof value);
    return std::strcmp(value, "1") == 0;
}

void OperatorPicked(DlgPacket* p) {
    const int position = ChosenPosition(p->dialog, "srf_op");
    if (position < 0) {
        hst_alert("Error: Cannot get surface operator.");
        return;
    }
    Manager.opPosition = static_cast<int16_t>(position);
    const DlgHandle h = p->dialog;
    // The kind decides which second operand can be entered: none for kind 1, a constant for kind
    // 4, and the user's choice of surface or constant for the others.
    switch (ChosenRow().kind) {
    case 1:
        for (const char* key : {"srf_const", "srf_cnstslct", "srf_surf2", "srf_surfslct"}) Dlg_TileMode(h, key, 1);
        break;
    case 4:
        // The toggles are set before they are disabled, because RunOperation reads "srf_surfslct"
        // to decide whether there is a second surface. With "0" there, the constant is used.
        Dlg_TileSet(h, "srf_cnstslct", "1");
        Dlg_TileSet(h, "srf_surfslct", "0");
        Dlg_TileMode(h, "srf_const", 0);
        for (const char* key : {"srf_cnstslct", "srf_surf2", "srf_surfslct"}) Dlg_TileMode(h, key, 1);
        break;
    default:
        Dlg_TileMode(h, "srf_cnstslct", 0);
        Dlg_TileMode(h, "srf_surfslct", 0);
        // The toggles keep the state they had under the previous operator, so the enabled field is
        // derived from them and not from a default.
        OperandChoice(h, SurfaceOperandChosen(h));
        break;
    }
}

void OperandPicked(DlgPacket* p, uint8_t bit) {
    const int position = ChosenPosition(p->dialog, p->key);
    if (position < 0) return;
    // Both operand tiles share the names list and differ by their bit, so one surface can be first
    // and second operand at once.
    ListSetSelection(Manager.names, std::to_string(position).c_str(), bit);
}
void FirstOperandPicked(DlgPacket* p) { OperandPicked(p, SEL_OPERAND_A); }
void SecondOperandPicked(DlgPacket* p) { OperandPicked(p, SEL_OPERAND_B); }

// The two toggles exclude each other: switching one on sets the other to "0" by hand, and
// OperandChoice then moves the enabled state to the matching field.
void SurfaceOperand(DlgPacket* p) {
    Dlg_TileSet(p->dialog, "srf_cnstslct", "0");
    OperandChoice(p->dialog, true);
}

void ConstantOperand(DlgPacket* p) {
    Dlg_TileSet(p->dialog, "srf_surfslct", "0");
    OperandChoice(p->dialog, false);
}

// Text that does not begin with a number gives 0, and "1.5x" gives 1.5, as atof reads it. No
// message is shown.
void ConstantEntered(DlgPacket* p) { Manager.constant = std::atof(p->value ? p->value : ""); }

// The surface of the first name carrying the bit, or null when none carries it.
SurfaceRecord* OperandSurface(uint8_t bit) {
    const ListNode* n = ListFirstSelected(Manager.names, bit);
    return n ? ManagerSurface(static_cast<const char*>(n->data)) : nullptr;
}

const char* OperandName(const SurfaceRecord* s) {
    if (s == &WorkingSurface) return ".";
    return s && s->Name ? s->Name : "";
}

// The line of an operation, "done" still to come.
std::string OperationLine(const SopOperatorRow& r, const SurfaceRecord* a, const SurfaceRecord* b) {
    // Longer lines are cut to 199 characters. With surfaces A and B the line reads "A", the
    // description, then "B..."; with the constant 2.5 and no second surface it ends in "2.50...".
    char line[200];
    const char* what = r.description;
    if (r.kind == 1) {
        std::snprintf(line, sizeof line, "%s %s ...", OperandName(a), what);
    } else if (r.op == OP_ARCTAN || ((r.kind == 2 || r.kind == 3) && b)) {
        // The arctangent operator takes this branch even without a second surface, and then prints
        // no second name; this keeps the constant out of its line.
        std::snprintf(line, sizeof line, "%s %s %s...", OperandName(a), what, r.op == OP_ARCTAN ? "" : OperandName(b));
    } else if (r.op == OP_ZROT) {
        // No number is shown for a rotation, because its angle is asked for later, in the rotate
        // step.
        std::snprintf(line, sizeof line, "%s %s...", OperandName(a), what);
    } else {
        std::snprintf(line, sizeof line, "%s %s %.2lf...", OperandName(a), what, Manager.constant);
    }
    return line;
}

// Collects the operands from the marks and toggles, builds the status line and then takes one of
// three ways: trend or residual, the rotate step, or ApplySurfaceOp for the rest.
void RunOperation(DlgPacket* p) {
    if (Manager.opPosition < 0) Manager.opPosition = 0;
    const SopOperatorRow& r = ChosenRow();
    SurfaceRecord* a = OperandSurface(SEL_OPERAND_A);
    if (!a) a = &WorkingSurface;
    if (r.op == OP_ZROT) Manager.rotateTarget = a;
    SurfaceRecord* b = nullptr;
    if (SurfaceOperandChosen(p->dialog)) {
        b = OperandSurface(SEL_OPERAND_B);
        if (!b) {
            // With the working surface as first operand and no second one marked, nothing is run
            // and no message appears. With a named first operand, the working surface serves as
            // the second.
            if (a == &WorkingSurface) return;
            b = &WorkingSurface;
        }
    }
    std::string line = OperationLine(r, a, b);
    if (r.op == OP_RESIDUAL || r.op == OP_TREND) {
        TrendOrResidual(a, r.op);
    } else if (r.op == OP_ZROT) {
        // The tile for messages disappears with this dialog, so the text waits in Manager until
        // SurfopInit shows it in the next one.
        Manager.status = line + "done";
        Manager.showStatus = true;
        Dlg_DialogDone(p->dialog, SURFOP_ROTATE);
        return;
    } else {
        // The fifth argument is 1 when there is no second surface, so that the constant is the
        // operand.
        ApplySurfaceOp(r.op, r.kind, a, b, b ? 0 : 1, Manager.constant);
    }
    line += "done";
    Manager.status = line;
    Dlg_TileSet(p->dialog, "error", line.c_str());
    FillSurfaceList(p->dialog);
}

void ManagerHelp(DlgPacket*) { ShowHelp("Surface Operations dialog box"); }

void FillOperators(DlgHandle h) {
    int count = 0;
    Dlg_ListStart(h, "srf_op", 3, 0);
    // The row with a null keyword ends the table. At least one row before it needs a description,
    // since the first entry is used below as the tile's initial value.
    for (int row = 0; SopOperatorTable[row].keyword; ++row) {
        if (!SopOperatorTable[row].description) continue;
        Manager.opRows[count++] = row;
        Dlg_ListAdd(SopOperatorTable[row].description);
    }
    Dlg_ListEnd();
    Dlg_TileSet(h, "srf_op", SopOperatorTable[Manager.opRows[0]].description);
}

void SurfopInit(DlgHandle h) {
    Manager.dialog = h;
    Dlg_TileMode(h, "IDOK", 2);
    // Without a usable current surface, the working surface becomes current. This comes before
    // ShowCurrent, so that the label and the state agree.
    if (!CurrentSurface || (CurrentSurface != &WorkingSurface && !CurrentSurface->Name)) ResolveSurface(".", 0);
    ShowCurrent(h);
    // FillSurfaceList disables these buttons too, but not when it returns early for lack of
    // memory, so they are disabled here beforehand.
    DisableRowButtons(h);
    FillSurfaceList(h);
    FillOperators(h);
    // The operator tile has just been set to its first entry; the stored position must match it,
    // or RunOperation would run another operator than the one shown.
    Manager.opPosition = 0;
    Manager.constant = 0;
    Dlg_TileSet(h, "srf_surfslct", "1");
    Dlg_TileSet(h, "srf_cnstslct", "0");
    Dlg_TileSet(h, "srf_const", "0.0");
    Dlg_TileMode(h, "srf_const", 1);
    // The flag lets the text appear once, in the dialog opened after a rotation, and not again on
    // later openings.
    if (Manager.showStatus) {
        Dlg_TileSet(h, "error", Manager.status.c_str());
        Manager.showStatus = false;
    }
    static const struct {
        const char* key;
        DlgAction action;
    } actions[] = {
        {"srf_list", ListPicked},        {"srf_select_all", SelectAll},     {"srf_cselect", ClearSelection},
        {"srf_csurf", MakeCurrent},      {"srf_detail", SurfaceInfoAction}, {"srf_clear", ClearPartsAction},
        {"srf_move", CopySurfaceAction}, {"srf_del", DeleteSelected},       {"srf_write", WriteSelected},
        {"srf_read", ReadFile},          {"srf_op", OperatorPicked},        {"srf_surf1", FirstOperandPicked},
        {"srf_surf2", SecondOperandPicked}, {"srf_surfslct", SurfaceOperand}, {"srf_cnstslct", ConstantOperand},
        {"srf_const", ConstantEntered},  {"srf_do_op", RunOperation},       {"IDHELP", ManagerHelp},
    };
    for (const auto& a : actions) Dlg_TileAction(h, a.key, a.action);
}

// ---- the rotate step ------------------------------------------------------------------

struct RotateCopies {
    // Values being edited in the rotate dialog. They outlive each closing of the dialog for a
    // screen pick and reach Manager only on OK, so a cancel loses nothing.
    double x, y, degrees;
};
RotateCopies Rotating;

void CentreX(DlgPacket* p) { Rotating.x = TileToReal(p); }
void CentreY(DlgPacket* p) { Rotating.y = TileToReal(p); }
void AngleEntered(DlgPacket* p) { Rotating.degrees = TileToReal(p); }
// The codes 4 and 5 lie above 3, which keeps RotateMoveDialog in its loop: the dialog closes, the
// pick is made on the screen and the dialog opens again with the new value.
void PickCentre(DlgPacket* p) { Dlg_DialogDone(p->dialog, 4); }
void PickAngle(DlgPacket* p) { Dlg_DialogDone(p->dialog, 5); }
void RotateHelp(DlgPacket*) { ShowHelp(GetMsg(MsgRotateHelp)); }

void SetRealTile(DlgHandle h, const char* key, double value) {
    char text[NumberTextSize];
    RealToTile(text, sizeof text, value);
    Dlg_TileSet(h, key, text);
}

void RotateMoveInit(DlgHandle h) {
    SetRealTile(h, "x_center", Rotating.x);
    SetRealTile(h, "y_center", Rotating.y);
    SetRealTile(h, "rot_angle", Rotating.degrees);
    Dlg_TileAction(h, "x_center", CentreX);
    Dlg_TileAction(h, "y_center", CentreY);
    Dlg_TileAction(h, "rot_angle", AngleEntered);
    Dlg_TileAction(h, "pick_center", PickCentre);
    Dlg_TileAction(h, "pick_angle", PickAngle);
    Dlg_TileAction(h, "IDHELP", RotateHelp);
}

void PickCentreOnScreen() {
    double point[3] = {0, 0, 0};
    char keyword[PromptReplySize] = "";
    // When no point is given, the centre stays as it was. Of a picked point x and y are used; the
    // height is ignored.
    if (GetPointDefault(0, nullptr, nullptr, GetMsg(MsgCentrePrompt), keyword, point) != PROMPT_VALUE) return;
    Rotating.x = point[0];
    Rotating.y = point[1];
}

void PickAngleOnScreen() {
    double radians = 0;
    const std::string prompt = FormatMsg(MsgAnglePrompt, RealToTextFixed(Rotating.degrees));
    // The host returns radians while the dialog works in degrees: a quarter turn of 1.5708 becomes
    // 90.
    if (hst_getangle(nullptr, prompt.c_str(), &radians) == RTNORM) Rotating.degrees = radians * kRadiansToDegrees;
}

// The centre and angle of the rotation: 0 when the user gave them (OK), 1 otherwise (the
// previous values stay).
int RotateMoveDialog() {
    Rotating = {Manager.centre[0], Manager.centre[1], Manager.angleDegrees};
    int status = 0;
    do {
        DlgHandle h = 0;
        if (Dlg_DialogNew("surfrot", MainDialogHandle, nullptr, &h) != RTNORM) return 1;
        Dlg_DialogStart(h, &status, RotateMoveInit);
        if (status == 4) PickCentreOnScreen();
        else if (status == 5) PickAngleOnScreen();
    } while (status > 3);
    // The loop ends with a status of 3 or less, and 1 means OK. Only then are the values copied to
    // Manager.
    if (status != 1) return 1;
    Manager.centre[0] = Rotating.x;
    Manager.centre[1] = Rotating.y;
    Manager.angleDegrees = Rotating.degrees;
    // Degrees are kept for the next opening of the dialog, radians for the operation itself: 180
    // is stored as 3.14159.
    Manager.angleRadians = Rotating.degrees * kDegreesToRadians;
    return 0;
}

// Turns the rotate target about the centre into the working surface.
void RotateStep() {
    SurfaceRecord* target = Manager.rotateTarget;
    // The target is taken out of Manager before anything can return, so a cancelled dialog does
    // not leave a pointer behind.
    Manager.rotateTarget = nullptr;
    if (RotateMoveDialog() != 0 || !target) return;
    // The rotation turns about the origin, so the centre is moved there first and back afterwards.
    // With centre (10, 0) and 180 degrees, a point at (12, 0) goes to (2, 0), then (-2, 0), then
    // (8, 0). The first step reads the target and the others continue on the working surface, so
    // the order matters and the previous working surface is replaced.
    ApplySurfaceOp(OP_XTRANS, 4, target, nullptr, 1, -Manager.centre[0]);
    ApplySurfaceOp(OP_YTRANS, 4, &WorkingSurface, nullptr, 1, -Manager.centre[1]);
    ApplySurfaceOp(OP_ZROT, 4, &WorkingSurface, nullptr, 1, Manager.angleRadians);
    ApplySurfaceOp(OP_XTRANS, 4, &WorkingSurface, nullptr, 1, Manager.centre[0]);
    ApplySurfaceOp(OP_YTRANS, 4, &WorkingSurface, nullptr, 1, Manager.centre[1]);
}

// Saves the option as the object is created and restores it when the object goes out of scope,
// whichever way the function is left. Copying is ruled out because a second object would restore
// the value twice.
struct VerboseOff {
    int16_t saved = verbose;
    VerboseOff() { verbose = 0; }
    ~VerboseOff() { verbose = saved; }
    VerboseOff(const VerboseOff&) = delete;
    VerboseOff& operator=(const VerboseOff&) = delete;
};

}  // namespace

// A null name or one that begins with a dot means the working surface. Any other name is searched
// for, and callers must be ready for null.
SurfaceRecord* ManagerSurface(const char* name) {
    if (!name || name[0] == '.') return &WorkingSurface;
    return FindSurfaceNode(name);
}

SurfaceRecord* FirstSelectedSurface() {
    const ListNode* n = ListFirstSelected(Manager.rows, SEL_ROW);
    return n ? ManagerSurface(static_cast<const SurfaceRow*>(n->data)->name) : nullptr;
}

const char* CurrentSurfaceLabel() {
    return CurrentSurface && CurrentSurface != &WorkingSurface && CurrentSurface->Name ? CurrentSurface->Name : ".";
}

std::string SurfaceRowText(const SurfaceRecord* s) {
    char text[80];
    // Each part has a fixed column that is blank when the part is absent, so the letters line up.
    // A surface with points and a grid shows "P   G " behind its name; a triangle grid adds a dot
    // and four more columns.
    std::snprintf(text, sizeof text, " %-15s \t%c%c%c%c%c%c", RowName(s), s->Points ? 'P' : ' ', s->Breaks ? 'B' : ' ',
                  s->TinRunEnds ? 'T' : ' ', s->Deriv ? 'D' : ' ', s->Grid ? 'G' : ' ', s->Own ? 'O' : ' ');
    std::string row = text;
    if (const SurfaceRecord* t = s->Tgrd) {
        std::snprintf(text, sizeof text, ".%c%c%c%c", t->Points ? 'P' : ' ', t->Breaks ? 'B' : ' ',
                      t->TinRunEnds ? 'T' : ' ', t->Own ? 'O' : ' ');
        row += text;
    }
    return row;
}

void FillSurfaceList(DlgHandle h) {
    // Pruning comes before the rows are made, so that no row names a surface that is deleted here.
    PruneSurfaces();
    FreeLists();
    Manager.rows = ListNew();
    Manager.names = ListNew();
    Manager.selected = 0;
    // If just one of the lists could be made, FreeLists releases it and leaves both pointers null.
    if (!Manager.rows || !Manager.names) {
        FreeLists();
        NoMemoryAlert();
        return;
    }
    // The working surface comes first and so has position 0. When memory runs out, the rows made
    // so far are still shown.
    for (const SurfaceRecord* s = &WorkingSurface; s; s = s->Next)
        if (!AppendSurface(s)) {
            NoMemoryAlert();
            break;
        }
    FillListTile(h, "srf_list", true);
    FillListTile(h, "srf_surf1", false);
    FillListTile(h, "srf_surf2", false);
    Dlg_TileSet(h, "srf_surf1", ".");
    Dlg_TileSet(h, "srf_surf2", ".");
    // The marks have to agree with the "." just set in both operand tiles, so that RunOperation
    // works on the working surface when the user picks nothing.
    if (Manager.names->head) Manager.names->head->bits = SEL_OPERAND_A | SEL_OPERAND_B;
    DisableRowButtons(h);
}

void UpdateManagerButtons(DlgHandle h) {
    for (const char* key : kRowButtons) {
        // With two rows selected, the buttons for one surface are off and the others on; with none
        // selected, all are off.
        const bool on = SingleSurfaceButton(key) ? Manager.selected == 1 : Manager.selected >= 1;
        Dlg_TileMode(h, key, on ? 0 : 1);
    }
}

OM_EXPORT int ManageSurfaces(void) {
    if (!DialogsOn || !DialogFileLoaded(1)) {
        PrintMsg(MsgNeedsDialogs);
        return RTNORM;
    }
    VerboseOff quiet;
    int status = 0;
    do {
        Manager.selected = 0;
        DlgHandle h = 0;
        if (Dlg_DialogNew("surfop", MainDialogHandle, nullptr, &h) != RTNORM) break;
        Dlg_DialogStart(h, &status, SurfopInit);
        Manager.dialog = 0;
        // A rotation runs between two openings of the dialog. Any status from SURFOP_ROTATE
        // upwards opens the dialog again, and a lower one ends the loop.
        if (status == SURFOP_ROTATE) RotateStep();
    } while (status >= SURFOP_ROTATE);
    // Reached also when the dialog cannot be made, so that no surface pointer and no list remains
    // after the command.
    Manager.rotateTarget = nullptr;
    FreeLists();
    return RTNORM;
}
