// The surface manager ("C:DSOP"): the dialog "surfop" lists every surface in memory with the
// parts it holds; its buttons make a surface current, show its information, clear parts, copy,
// delete, write and read surfaces, and apply the surface operators with a surface or a
// constant as second operand. The dialogs of information ("surfinf"), clear parts ("surfclr")
// and copy ("cpsrfnam") are in surface_manager_dialogs.cpp.
//
// The manager keeps two lists in surface-list order ("." first): SurfaceRowList (the rows of
// "srf_list", selection bit 4) and SurfaceNameList (the names of "srf_surf1" and "srf_surf2",
// selection bits 1 and 2). Both are rebuilt by every FillSurfaceList.
#pragma once
#include <cstdint>
#include <string>

#include "host/hxdialog.h"
#include "ormesa/manager_list.h"
#include "ormesa/surface_ops.h"

struct SurfaceRecord;

// Selection bits of the two lists.
enum : uint8_t { SEL_OPERAND_A = 1, SEL_OPERAND_B = 2, SEL_ROW = 4 };
// Final statuses of "surfop" that open it again: after the rotate step, after clearing parts.
enum : int { SURFOP_ROTATE = 4, SURFOP_CLEARED = 5 };

constexpr int kRowTextSize = 41;  // 40 characters and the end

// The data of a SurfaceRowList node.
struct SurfaceRow {
    char name[kRowTextSize];  // "." for the working surface
    char text[kRowTextSize];  // the row of the list box
};

struct SurfaceManagerState {
    DlgHandle dialog = 0;             // "surfop" while it runs
    ListHeader* rows = nullptr;       // SurfaceRowList
    ListHeader* names = nullptr;      // SurfaceNameList
    int32_t selected = 0;             // rows with SEL_ROW
    int16_t opPosition = 0;           // chosen row of "srf_op", -1 or more
    int opRows[SopRowCount] = {};     // "srf_op" position -> row of SopOperatorTable
    double constant = 0;              // the constant operand
    SurfaceRecord* rotateTarget = nullptr;
    double centre[2] = {0, 0};        // rotation centre, kept between runs
    double angleDegrees = 0, angleRadians = 0;
    std::string status;               // the line of the last operation
    bool showStatus = false;          // shown once in "error" when "surfop" opens again
};
extern SurfaceManagerState Manager;

// Prunes the surface list (named surfaces without points, grid and triangle grid go) and
// rebuilds both lists and their list boxes in the dialog.
void FillSurfaceList(DlgHandle dialog);
// Enables the buttons by the number of selected rows.
void UpdateManagerButtons(DlgHandle dialog);
// The surface of a row or name ("." or a name starting with "." is the working surface), or
// null when no surface carries the name.
SurfaceRecord* ManagerSurface(const char* name);
// The surface of the first selected row, or null.
SurfaceRecord* FirstSelectedSurface();
// The name of the current surface as the manager shows it ("." for the working surface).
const char* CurrentSurfaceLabel();

// The row text of a surface: " %-15s \t" and its part letters (see the .cpp).
std::string SurfaceRowText(const SurfaceRecord* surface);

// The buttons of the three dialogs (surface_manager_dialogs.cpp).
void SurfaceInfoAction(DlgPacket* packet);  // "srf_detail"
void ClearPartsAction(DlgPacket* packet);   // "srf_clear"
void CopySurfaceAction(DlgPacket* packet);  // "srf_move"

// Bytes held by a surface and its sub-records (the figure of "srfi_mem").
long SurfaceMemory(const SurfaceRecord* surface);
// A slope in degrees in the unit of the option `slpunit`: degrees (0), percent (1) or the
// tangent (2, 3); and the label of that unit.
double SlopeToUnits(double degrees);
const char* SlopeUnitLabel();
