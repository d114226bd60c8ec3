// R10/R12 record reading internals shared by the window code, the record reader and the
// opener: the per-drawing reader state and the bounded fetch.
#pragma once
#include "dwgint.h"

// What the reader remembers from record to record within one walk. It belongs to the drawing
// (kept in its spare block) and is reset at the start of each open and each section walk, so
// that no SEQEND can point into another drawing.
struct DwgReadState {
  DwgEntity* owner;     // the last INSERT or POLYLINE read
  double startWidth;    // the last POLYLINE's default widths
  double endWidth;
  int32_t stepsLeft;    // steps the current walk may still take
};

// Status of a walk that does not progress (a record shorter than 8 bytes, a jump to itself, or
// more steps than the sections can hold).
enum { DWG_REC_NO_PROGRESS = -5 };

DwgReadState* dwg_readstate(DwgDrawing* drawing);
// Starts a walk: forgets the last owner and widths and gives the walk its step budget.
// Returns false on no memory.
bool dwg_beginwalk(DwgDrawing* drawing);
// The `count` bytes at file address `address` through a read window, or null with the
// dwg_fillbuf status in *status.
const unsigned char* dwg_fetch(DwgDrawing* drawing, int32_t address, int32_t count, int* status);
// Converts R10/R12 file extended data into the block held in memory; *status 0, -1, -2 or -3.
unsigned char* dwg_r12xdata(const unsigned char* bytes, int32_t length, int* status);
