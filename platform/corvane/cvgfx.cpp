// libcvgfx.so: the host's graphics module ("gfx.dll") as the DWG library sees it. Its text
// fix-up records each call and leaves the entity as it is.
#include "corvane.h"

namespace {
// Calls received, for the host and tests.
struct GfxRecord {
  int calls;
  DwgEntity* lastEntity;
  DwgDrawing* lastDrawing;
};
GfxRecord record = {0, nullptr, nullptr};
}  // namespace

extern "C" __attribute__((visibility("default"))) void gfx_fixtextjust(DwgEntity* entity,
                                                                       DwgDrawing* drawing) {
  ++record.calls;
  record.lastEntity = entity;
  record.lastDrawing = drawing;
}

// Number of gfx_fixtextjust calls so far and the last entity given.
extern "C" __attribute__((visibility("default"))) int cvgfx_calls(DwgEntity** lastEntity) {
  if (lastEntity) *lastEntity = record.lastEntity;
  return record.calls;
}
