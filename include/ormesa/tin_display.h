// The TIN display: the triangles of the current surface drawn as temporary vectors or as
// host entities (one LINE per edge, one 3DFACE per triangle, or one polyface mesh).
//
// Edges are named by slots of the neighbour list, so that the two triangles of an edge name
// it alike; for the triangle T(i, k) with the vertices i, a = nb[k - 1], b = nb[k]:
//
//     edge i-a: slot k - 1      edge b-i: slot k
//     edge a-b: start(b) when a < b, else end(a) - 1
//
// The draw-once, outline and vertex-use tests are bit arrays over slots and points.
#pragma once
#include <cstddef>
#include <cstdint>

#include "ormesa/export.h"

// What the TIN display keeps across one drawing. The bit arrays live from their allocation to
// the end of the same drawing (a later drawing frees leftovers first).
struct TinDisplayState {
    uint8_t* TinEdgeBits = nullptr;       // one bit per neighbour-list slot
    uint8_t* TinPointUsedBits = nullptr;  // one bit per point (polyface only)
    // Set by the interactive callers around DisplayTin: a refused polyface is then reported.
    int32_t TinDisplayInteractive = 0;
};
extern TinDisplayState TinDisplay;

// Buffer sizes of the texts the displays take (display style and edge option).
constexpr size_t TinStyleSize = 132;
constexpr size_t TinEdgeOptionSize = 15;

// 1 when points p and q of the current surface are both breakline vertices and p-q is no
// segment of any of its breaklines; otherwise 0.
int IsBreakChord(uint32_t p, uint32_t q);

// Draws the existing TIN of the current surface in the current DrawMode. Both texts are
// upper-cased in place and only their first characters count: style 'L' lines, '3' or 'F'
// 3D faces, 'P' one polyface mesh (others draw nothing as entities); edge option 'A' all
// edges invisible, 'I' only the outline of the drawn triangles visible, 'B' break chords
// invisible. Triangles are coloured by the paint mode and left out by their triangle flags
// (TriangleSkipMask), the active boundary and, with `triwatch`, the long-edge rule. The
// triangle flags are as before afterwards (apart from long-edge marks); the host variables
// and the layer are restored; the paint legend follows a normal end. Nothing is returned.
void DrawTin(char* style, char* edgeOption);

// Triangulates the current surface when it has no TIN, then DrawTin when it has one.
void DisplayTin(char* style, char* edgeOption);

// The entity questions of the interactive displays, asked only in entity mode: the style
// (`keywords`: offered as the keywords Lines, 3dFaces and Polyface), and for faces the edge
// option. `style` and `edgeOption` (TinStyleSize and PromptReplySize bytes) are empty when
// not asked. 0 when answered, otherwise the cancelling status.
int AskTinDisplayStyle(bool keywords, char* style, char* edgeOption);

// "C:TIN" and "OMI_TIN" (draw-mode [style [edge-option [surface]]]).
OM_EXPORT int u_tin(void);
OM_EXPORT int a_tin(void);
// "C:TGRD" and "OMI_TGRD" (draw-mode style edge-option [surface]): the triangle grid of the
// surface, built when missing, drawn through DisplayTin.
OM_EXPORT int u_tgrd(void);
OM_EXPORT int a_tgrd(void);
