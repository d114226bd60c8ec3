// The display commands of the views: the TIN of a picked surface, polyline direction and
// reversal, the screen fill of closed polylines, the surface views and camera, and skirts.
#pragma once
#include <cstdint>

#include "host/hst.h"
#include "ormesa/export.h"

OM_EXPORT int slc_display_tin(void);  // "C:DTIN": the TIN of a surface picked in "tinbox"
OM_EXPORT int swap_poly(void);        // "C:SWAPPOLY": polyline direction and reversal
OM_EXPORT int u_pfill(void);          // "C:PFILL": screen fill of closed polylines
OM_EXPORT int a_pfill(void);          // "OMI_PFILL": the same prompts from LISP

// Fills the polylines among the `count` entities of `set` on the screen in |colour|, one
// vector per pixel row of the view, by the even-odd rule.
void FillPolylinesOnScreen(int32_t count, const hst_name set, int16_t colour);

OM_EXPORT int u_szoom(void);  // "C:SZOOM": zoom onto a surface
OM_EXPORT int a_szoom(void);  // "OMI_SZOOM" (surface)
OM_EXPORT int u_splan(void);  // "C:SPLAN": plan view of a surface
OM_EXPORT int a_splan(void);  // "OMI_SPLAN" (surface)
OM_EXPORT int u_sview(void);  // "C:SVIEW": view from a camera point to a target
OM_EXPORT int a_sview(void);  // "OMI_SVIEW" (surface camera target)
OM_EXPORT int SetCam(void);   // "C:SETCAM": camera height and lens

// Skirts: curtains hung from the edge of the usable cells of the current surface's grid down
// to a base elevation, as 3D polygon meshes of two vertices per column and at most
// SkirtMaxColumns columns; a longer chain is split into meshes that share their end columns.
constexpr int32_t SkirtMaxColumns = 250;
// The base elevation of the last skirt run.
extern double SkirtBase;
// Skirts the current surface down to `base` (HUGE_VAL: 3 % of the grid's z range below its
// lowest node). The edges found are shown as temporary vectors in colour 1; the meshes are
// host entities on the current layer in the current colour, whatever the draw mode.
void SkirtSurface(double base);
OM_EXPORT int u_skirting(void);  // "C:GPED": surface and base asked
OM_EXPORT int a_skirting(void);  // "OMI_GPED" ([base [surface]])
