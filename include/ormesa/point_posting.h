// Point posting: the elevation of every point of a surface written as a text beside the
// point ("C:POST", "OMI_POST"), as TEXT entities or as temporary vectors drawn by the text
// application. Where the text stands, how high it is and how it is turned are the posting
// settings below, which the posting settings command edits.
#pragma once
#include <cstdint>

#include "ormesa/export.h"

// Placements of PostJustification: the nine justification tiles and the free offset.
enum : int32_t {
    POST_TOP_LEFT = 0, POST_TOP_MIDDLE, POST_TOP_RIGHT,
    POST_CENTRE_LEFT, POST_CENTRE_MIDDLE, POST_CENTRE_RIGHT,
    POST_BOTTOM_LEFT, POST_BOTTOM_MIDDLE, POST_BOTTOM_RIGHT,
    POST_FREE_OFFSET,
};

// The posting settings; they live from load to unload (the initial values are those at
// load) and are not saved with the options. The free offset itself is the option `postoff`.
struct PostingSettings {
    double PostHeight = 0;                  // text height; refreshed by every posting
    double PostRotation = 0;                // text rotation, degrees
    int32_t PostJustification = POST_FREE_OFFSET;
    int32_t PostAlign = 0;                  // free offset: 0 left, 1 middle, 2 right
    char PostJustText[3] = "TL";            // the last entity justification other than left
};
extern PostingSettings Posting;

// Posts the first PCount points of CurrentSurface in the current DrawMode. PostHeight is
// first refreshed: the current text style's fixed height, else (when that leaves it 0)
// TEXTSIZE. Points outside the active boundary are skipped while clipping is on; the user
// break is polled before each point and stops the posting, keeping what was made.
void PostPoints();

// Command form: prompts for the surface and the draw mode. LISP form:
// ([surface-name] draw-mode); answers nothing.
OM_EXPORT int u_post(void);
OM_EXPORT int a_post(void);

// "C:SETPOST": the posting settings in the dialog "postpnt" (dialogs on) or on the command
// line: placement, free offset and its alignment, height (also written to TEXTSIZE when the
// text style's height is free) and rotation. RTNORM when accepted, else the failing status.
OM_EXPORT int SetupPost(void);
