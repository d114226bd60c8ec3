// The region command: the boundary picked (or the one of the last run reused), the region
// request for the current surface made, and the graph driver run in region build mode over
// the boundary. The boundary stays stored for the next run until the user declines it.
#include <cstdlib>

#include "host/hst.h"
#include "ormesa/boundary.h"
#include "ormesa/dialogs.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/prompts.h"
#include "ormesa/sections_cut.h"
#include "ormesa/sections_driver.h"
#include "ormesa/sections_host.h"
#include "ormesa/sections_region.h"
#include "ormesa/segment_readers.h"
#include "ormesa/surface.h"

RegionRunState RegionRun;

namespace {

enum : int {
    MsgYes = 394, MsgNotClosed = 801, MsgNothingToSample = 832, MsgReuseBoundary = 1250, MsgBoundaryPrompt = 1251,
};

bool HasClosedRun(const SegmentNode* list) {
    for (; list; list = list->next)
        if (list->flags & SegClosedFirst) return true;
    return false;
}

// Puts HIGHLIGHT back on every exit of the command.
class HighlightScope {
public:
    HighlightScope() : saved_(hst_getvar("HIGHLIGHT", &value_) == RTNORM) {}
    ~HighlightScope() {
        if (saved_) hst_setvar("HIGHLIGHT", &value_);
    }
    HighlightScope(const HighlightScope&) = delete;
    HighlightScope& operator=(const HighlightScope&) = delete;

private:
    hst_resbuf value_{};
    bool saved_;
};

// A new boundary from the user's selection into SectionPathList; the selected polylines
// become the active boundary. False when nothing closed was picked.
// A cancelled or unusable selection leaves the active boundary as it was.
bool PickBoundary() {
    SetHighlight(1);
    hst_name set = {0, 0};
    long count = 0;
    if (ReadSelectionSegments(&RegionRun.SectionPathList, GetMsg(MsgBoundaryPrompt), set, &count) != 0) return false;
    const bool closed = HasClosedRun(RegionRun.SectionPathList);
    if (closed && count > 0) {
        FreeBoundaryPolygon();
        BoundaryFromEntities(count, set, 1);
    }
    hst_ssfree(set);
    if (closed) return true;
    AlertBox(GetMsg(MsgNotClosed), nullptr);
    ForgetRegionBoundary();
    return false;
}

// The region request for the current surface and one run of the driver over the boundary.
void CapWorker() {
    SurfaceRecord* s = CurrentSurface;
    SectionRequest request{};
    request.first.surface = s;
    request.flags = RequestRegionBuild;
    request.color = color;
    const char* name = s == &WorkingSurface ? nullptr : s->Name;
    if (SetStringField(&request.first.name, name) ||
        SetStringField(&request.label, s->Layer ? s->Layer : CurrentLayerWord)) {
        FreeRefData(&request.first);
        std::free(request.label);
        ReportNoMemory();
        return;
    }
    const uint32_t savedMode = SectionModeFlags;
    const RegionRunState saved = RegionRun;
    RegionRun.CapRequest = &request;
    RegionRun.ElevationFactor = 1.0;
    RegionRun.SectionKind = 1;
    RegionRun.CapModeFlag = 1;
    RegionRun.MainHasPoints = s->Points && s->PointCount > 0;
    SectionModeFlags = ModeRegionBuild;
    // The boundary chain of the run is prepared as the active boundary is: its switches,
    // extents and tolerance are the user's again afterwards.
    const ActiveBoundaryState boundary = ActiveBoundary;
    DrawProfileGraph();
    ActiveBoundary = boundary;
    SectionModeFlags = savedMode;
    ForgetRegionBoundary();  // the driver consumed it, unless the run ended before
    RegionRun.CapModeFlag = saved.CapModeFlag;
    RegionRun.SectionKind = saved.SectionKind;
    RegionRun.CapRequest = nullptr;
    FreeRequestRunData(&request);
    FreeRefData(&request.first);
    std::free(request.label);
}

}  // namespace

void ForgetRegionBoundary() {
    FreeSegmentList(RegionRun.SectionPathList);
    RegionRun.SectionPathList = nullptr;
}

OM_EXPORT int u_cap(void) {
    hst_retvoid();
    const SurfaceRecord* s = CurrentSurface;
    if (!s || (!(s->Points && s->PointCount > 0) && !s->Grid)) {
        AlertBox(GetMsg(MsgNothingToSample), nullptr);
        return RTNORM;
    }
    const HighlightScope highlight;
    if (RegionRun.SectionPathList) {
        uint8_t reuse = 1;
        if (GetYesNo(GetMsg(MsgReuseBoundary), GetMsg(MsgYes), &reuse) != 0) return RTNORM;
        if (!reuse) ForgetRegionBoundary();
    }
    if (!RegionRun.SectionPathList && !PickBoundary()) return RTNORM;
    SegmentNode* kept = CopySegmentList(RegionRun.SectionPathList);
    if (!kept) {
        NoMemoryAlert();
        return RTNORM;
    }
    CapWorker();
    RegionRun.SectionPathList = kept;
    return RTNORM;
}
