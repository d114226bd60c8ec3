// The triangle grid (tgrd) of a surface: a second TIN made of regular grid nodes and the
// surface's breakline vertices, held by the surface's Tgrd sub-record (flag SURF_HAS_TGRD).
//
//   points of the tgrd:  [ breakline vertices | grid nodes inside the TIN | TIN outline ]
//                          own z and codes      z interpolated in the TIN   own z, code 0
//
// The breaklines stay breaklines (renumbered to the new point numbers). The tgrd gets its
// own TIN, conformed to the breaklines, only when the surface has breaklines; otherwise its
// users triangulate it when they need it. Its grid fields describe the node lattice; it has
// no grid values, no name, and the surface's layer.
#pragma once

struct SurfaceRecord;

// The record in which a tgrd is assembled; empty between builds.
extern SurfaceRecord TgrdWork;

// Assembles the tgrd of CurrentSurface in TgrdWork (the surface's TIN, and its derivatives
// when `dorder` asks for them, are made when missing). 0 on success, 1 on failure (after a
// message); TgrdWork may hold a partial result after a failure, which the caller empties.
int FillTgrdWork();

// Builds the tgrd of CurrentSurface and attaches it as its Tgrd sub-record (replacing one
// that is there) with flag SURF_HAS_TGRD. When nothing results the surface is left as it
// was. CurrentSurface is the surface again on return; TgrdWork is empty.
void BuildTgrd();

// Gives the tgrd of CurrentSurface its TIN when it has none yet (the queries of the triangle
// grid search it). True when the surface has a tgrd with a TIN.
bool TriangulateTgrd();
