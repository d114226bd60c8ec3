// The drape command: drawing entities put onto the current surface ("C:DRAPE", "OMI_DRAPE"),
// and the drape options dialog ("C:DRAPE_CFG").
//
// Line work (POLYLINE, LINE, "3DLINE", CIRCLE, ARC) is replaced by new 3D polylines on the
// terrain, on the source's layer and in its colour; meshes, 3D faces and every other entity
// with a point of group 10 keep their place and only get their elevations. The source of a
// new polyline is deleted (option `drapesave` 0) only when the polyline stands whole in the
// drawing and the user did not break off while it was made.
#pragma once
#include <string>

#include "host/hst.h"
#include "ormesa/export.h"

// State of the drape command: the layer that was current when the colour and layer of the
// entity being draped were set.
struct DrapeCommandState {
    std::string SavedLayerName;
};
extern DrapeCommandState DrapeCommand;

// Drapes entities 0 to count - 1 of `set` onto CurrentSurface by the option `drapemode`
// (0 planar TIN, 1 TIN, 2 grid, 3 tgrd; another value keeps `drbase`). Every elevation comes
// from SurfaceZ; `dorder` and `drbase` have their entry values again on return. Leaves
// DrawMode at entities. A missing surface part is reported with a host alert.
void DrapeEntities(long count, const hst_name set);

// Makes the layer and colour of the entity `list` current for the new polyline (the old
// ones saved); RestoreColorLayer puts the saved ones back.
void SaveSetColorLayer(const hst_resbuf* list);
void RestoreColorLayer();

// "C:DRAPE": prompts for the surface and the entities (Enter takes the whole drawing).
// "OMI_DRAPE" (selection-set [step [surface-name]]): the step is stored in `drstep`.
OM_EXPORT int u_drape(void);
OM_EXPORT int a_drape(void);

// "C:DRAPE_CFG": the dialog "drapeopts" of the options `drapemode`, `drorder` and `drstep`.
OM_EXPORT int drape_dia(void);
