// The grid display: the regular grid of the current surface drawn as temporary vectors (node
// dots, row lines, column lines) or as host entities (POINTs at the nodes, one 3DFACE per
// cell, one polyface mesh or one polygon mesh), coloured by the paint mode, without blank
// nodes and within the active boundary ("C:GRD", "OMI_GRD").
#pragma once
#include <cstdint>

#include "ormesa/export.h"

// Asks for the line option until its first character (lower-cased; an empty answer counts as
// a blank) is one of "idhvb ". kind 1 offers the vector choices (dots, row lines, column
// lines, both), kind 2 the face choices (all invisible, rows, columns, none), kind 0 the
// choices common to both. Returns that character, or 0 when the input failed or was
// cancelled.
char AskGridLineOption(int kind);

// Draws the grid of the current surface (nothing without one) in the current DrawMode, then
// the paint legend.
// Only the first characters of the texts count, compared with lower-case letters.
// Vectors: line option 'd' node dots, 'h' row lines, 'v' column lines, else both.
// Entities, by style: 'd' points, 'f' or '3' 3D faces, 'm' polygon mesh, 'p' polyface mesh
// (line option 'd': a polyface of points); any other style draws nothing. Faces and polyface
// faces: line option 'h' makes the column edges invisible, 'v' the row edges, 'i' all
// edges. The polygon mesh with meshFlag set is trimmed to the data and fills blank nodes
// from their diagonal neighbours; with meshFlag 0 it spans the grid, blank nodes at
// `meshbase`.
void DrawGrid(const char* lineOption, const char* style, int16_t meshFlag);

// Grids the current surface when it has no grid yet (with a note when it has breaklines),
// then DrawGrid when it has one.
void DisplayGrid(const char* lineOption, const char* style, int16_t meshFlag);

// "C:GRD" and "OMI_GRD" (draw-mode line-option style mesh-flag [surface]).
OM_EXPORT int u_net(void);
OM_EXPORT int a_net(void);
