// The add-on's standard boxes, its dialog files, the text application call and the small
// entity makers.
//
// Every dialog of the add-on comes from one of two dialog files: "dunwin.dlg"
// (SecondDialogHandle: "continue_box", "tinbox") and "zuzer.dlg" (MainDialogHandle: all
// others). DialogsOn says whether commands use dialogs or the command line. Errors that need
// attention go to AlertBox, which falls back to the command line with dialogs off.
#pragma once
#include <cstdint>

#include "host/hst.h"
#include "host/hxdialog.h"

// Set while dialogs are in use (read from FILEDIA at start-up, switched by "C:TD").
extern int DialogsOn;
// The loaded dialog files (valid only while DialogFileLoaded says so).
extern DlgFileHandle MainDialogHandle;    // "zuzer.dlg"
extern DlgFileHandle SecondDialogHandle;  // "dunwin.dlg"

// Which of the two files is loaded: 0 "dunwin.dlg" (second), 1 "zuzer.dlg" (main).
bool DialogFileLoaded(int which);

// Loads each dialog file not loaded yet, "dunwin.dlg" first. Each failed load shows the
// message box "Error: Unable to load Ormesa dialogs file." and sets DialogsOn to 0; the
// second load is tried even when the first failed. Returns true when both are loaded.
bool LoadDialogFiles();
// Unloads each dialog file that is loaded (safe when none is).
void UnloadDialogFiles();
// Start-up: dialogs off, nothing loaded, no remembered texts, boxes at their default place.
void ResetDialogState();

// Shows up to two texts (either may be null); remembered for the box's initialisation.
// Nothing is shown when the option `oem` is 1. With dialogs off each text is printed with
// "\n%.70s"; otherwise the dialog "om_alert_box", or a host alert when it cannot be made.
void AlertBox(const char* first, const char* second);
// AlertBox with the out-of-memory message.
void NoMemoryAlert();
// Asks whether to go on: 0 when the user chose OK, 1 otherwise (also when the box cannot be
// made). Callers go on after 0 and stop after 1.
int AbortBox(const char* text);
// The about box with one or two lines (second may be null) and the program's credits; with
// dialogs off the lines are shown as by AlertBox.
void AboutBox(const char* first, const char* second);
// OK/skip question: 0 for OK, 1 for skip; 0 when the box cannot be made.
int OkSkipBox(const char* first, const char* second);
// Continue/skip question (from "dunwin.dlg"): 0 for continue, 1 for skip; 0 when the box
// cannot be made.
int ContinueBox(const char* first, const char* second);

// Answers of OverwriteBox.
enum : int { OVERWRITE_KEEP = 0, OVERWRITE_YES = 1, OVERWRITE_NEITHER = 2 };
// Asks what to do with an existing file: OVERWRITE_KEEP (use the existing one),
// OVERWRITE_YES (overwrite) or OVERWRITE_NEITHER. With dialogs off the question is asked
// on the command line; when the box cannot be made the answer is OVERWRITE_NEITHER.
// `help`, when given, is bound to the box's help button.
int OverwriteBox(DlgAction help);

// Writes exactly `width` characters and a NUL into `buffer`: `text` centred (the whole part
// of (width - length) / 2 blanks before it, blanks after), cut to `width` when longer. A
// null text or a width of 0 or less gives an empty buffer.
void CenterText(char* buffer, const char* text, int width);

// Calls the text application's LISP function "TXT" (loading "txpane.dll" when needed).
// `code` is a colour or an operation code; `justify`, `first`, `second` and `text` may be
// null; `angle` is in degrees. Returns the result list for the codes -2 and -3 (the caller
// releases it with hst_relrb) and null otherwise.
hst_resbuf* InvokeTxpane(int code, const char* justify, const double* first,
                         const double* second, double height, double angle, const char* text);

// Makes a TEXT entity on the current layer. `style` null: TEXTSTYLE; `height` 0: TEXTSIZE
// (1.0 when that is 0); `rotation` in degrees (the entity holds it in radians, as the drawing
// keeps every angle). The z of `point` is set to 0. Justifications count by their first
// character (null for the default). Errors are shown with a host alert.
void om_text(const char* text, const char* style, double* point, double height,
             double rotation, const char* hjust, const char* vjust);
// As om_text, but the text lies at the z of `point` (which is left as it is).
void MakeTextAt(const char* text, const char* style, const double* point, double height,
                double rotation, const char* hjust, const char* vjust);
// Draws `text` into the dialog image that is open (between Dlg_ImageStart and Dlg_ImageEnd)
// in `color`: the strokes of the text application for the text placed at pixel (x, y) with
// `height` pixels and `angle` degrees, mirrored about y so that the text stands upright.
void DrawColorSwatch(int color, const char* justify, int x, int y, int16_t height, double angle,
                     const char* text);
// DrawColorSwatch of a horizontal text.
void DrawTileText(int color, const char* justify, int x, int y, int16_t height, const char* text);
// Makes a LINE entity from `a` to `b`; failures are not reported.
void MakeLine(const double* a, const double* b);
// Makes or changes the layer `name` (see dialogs.cpp): thaws or freezes it by the two flags,
// sets its colour when not 0 and, when `makeCurrent` is set, makes it current. Returns 0
// when done, 1 when the layer could not be made or changed.
int setlayer(const char* name, int makeCurrent, int firstFlag, int secondFlag, int color);
// Reads the fixed height of the current text style (TEXTSTYLE) into `height` and its name
// into `style` (StyleNameSize bytes, or null). Returns 0 when that height is above 0 and 1
// otherwise (also when TEXTSTYLE cannot be read or the style is not found).
constexpr int StyleNameSize = 256;
int GetTextStyleHeight(double* height, char* style);
