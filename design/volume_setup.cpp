// Volume setup: the difference surface that every surface volume is measured on.
//
// VolumeSetup takes the top surface alone, the top surface minus a constant, or the top
// surface minus a bottom surface, each seen through the model the volume method names (TIN,
// tgrd or grid), and leaves the result in the working surface "." as the current surface,
// with a description that names its parts and the method.
#include <cstdlib>
#include <cstring>
#include <string>

#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/surface_ops.h"
#include "ormesa/tin.h"
#include "ormesa/triangle_flags.h"
#include "ormesa/volumes.h"

VolumeSettingsRecord VolumeSettings;

namespace {

// Message numbers of the method names, indexed by method.
constexpr int kMethodText[4] = {1257, 1258, 1260, 1259};
constexpr int kNameColumns = 12;

// Keeps `maxsop` and `dorder` for the duration of a setup.
struct SetupOptionGuard {
    uint8_t maxsop_ = maxsop;
    int16_t dorder_ = dorder;
    ~SetupOptionGuard() {
        maxsop = maxsop_;
        dorder = dorder_;
    }
};

bool HasTin(const SurfaceRecord* s) { return s->TinRunEnds && s->TinNeighbours; }

void MakeCurrent(SurfaceRecord* s) {
    if (CurrentSurface != s) ReleaseMinNeighbourTable();
    CurrentSurface = s;
}

// Triangulates `s` (as the current surface for the call) when it has no TIN. True when it
// has one afterwards.
bool EnsureTin(SurfaceRecord* s) {
    if (HasTin(s)) return true;
    if (!s->Points) return false;
    SurfaceRecord* former = CurrentSurface;
    MakeCurrent(s);
    BuildTin();
    MakeCurrent(former);
    return HasTin(s);
}

// The temporary record of `s` that the method uses; it shares the surface's arrays.
bool MethodView(SurfaceRecord* s, int method, SurfaceRecord& view) {
    if (method == 3 && s->Grid) {
        view = SurfaceRecord{};
        view.Grid = s->Grid;
        std::memcpy(view.CSize, s->CSize, sizeof view.CSize);
        std::memcpy(view.CCount, s->CCount, sizeof view.CCount);
        std::memcpy(view.Gextents, s->Gextents, sizeof view.Gextents);
        view.Flags = s->Flags;
        return true;
    }
    if (method == 2) {
        view = s->Tgrd ? *s->Tgrd : *s;
        return true;
    }
    if ((method == 0 || method == 1) && !EnsureTin(s)) return false;
    view = *s;
    return true;
}

// The first 12 characters of the surface's name, or of message 1256 without a name.
std::string ShortName(const SurfaceRecord* s) {
    const std::string name = s->Name ? s->Name : GetMsg(1256);
    return name.substr(0, kNameColumns);
}

// Mode 0: a deep copy of the top view replaces the working surface. Data of the working
// surface shared with the view are released only after the copy.
bool CopyTopIntoWorking(SurfaceRecord* top, const SurfaceRecord& view) {
    SurfaceRecord* next = WorkingSurface.Next;
    SurfaceRecord former{};
    if (top == &WorkingSurface)
        former = WorkingSurface;
    else
        FreeSurfaceData(&WorkingSurface);
    WorkingSurface = SurfaceRecord{};
    const int copied = CopySurface(&WorkingSurface, &view, nullptr);
    FreeSurfaceData(&former);
    WorkingSurface.Next = next;
    return copied != 0;
}

// Whether the surface arithmetic has anything to work on in the view: without points, grid
// or tgrd it would leave the working surface as it was.
bool HasOperand(const SurfaceRecord& view) {
    return (view.Points && view.PCount) || view.Grid || view.Tgrd;
}

// Builds the difference into the working surface; the description text, or false (also
// when the top view holds nothing to subtract from, so that the former contents of "." are
// never taken for the difference).
bool BuildDifference(const VolumeSettingsRecord& v, const SurfaceRecord& topView,
                     SurfaceRecord* bottomView, std::string& desc) {
    const std::string method = GetMsg(kMethodText[v.method & 3]);
    const std::string topName = ShortName(v.top);
    SurfaceRecord topCopy = topView;
    if ((v.mode == 1 || v.mode == 2) && !HasOperand(topView)) return false;
    switch (v.mode) {
    case 0:
        if (!CopyTopIntoWorking(v.top, topView)) return false;
        desc = FormatMsg(1255, topName, method);
        break;
    case 1: {
        ApplySurfaceOp(2, 2, &topCopy, nullptr, 1, v.constant);
        char constant[NumberTextSize];
        RealToLuprecText(constant, sizeof constant, v.constant);
        desc = FormatMsg(1261, topName, constant, method);
        break;
    }
    case 2:
        ApplySurfaceOp(2, 2, &topCopy, bottomView, 0, 0.0);
        desc = FormatMsg(1262, topName, ShortName(v.bottom), method);
        break;
    default:
        return false;
    }
    MakeCurrent(&WorkingSurface);
    WorkingSurface.PointCount = WorkingSurface.PCount;
    return true;
}

// Whether the difference surface can be measured (a TIN is built when points allow).
bool Usable(SurfaceRecord* s, int method) {
    s->PointCount = s->PCount;
    if (s->Tgrd || HasTin(s)) return true;
    if (s->Points && s->PCount >= 3) {
        BuildTin();
        return HasTin(s);
    }
    return method == 3 && s->Grid;
}

}  // namespace

int VolumeSetup() {
    ReleaseMinNeighbourTable();
    const VolumeSettingsRecord& v = VolumeSettings;
    if (!v.top || (v.mode == 2 && !v.bottom)) return 1;
    if (v.method < 0 || v.method > 3) return 1;
    v.top->PointCount = v.top->PCount;
    if (v.bottom) v.bottom->PointCount = v.bottom->PCount;

    SetupOptionGuard options;
    maxsop = 1;
    if (v.method == 0) dorder = 0;

    SurfaceRecord topView{}, bottomView{};
    if (!MethodView(v.top, v.method, topView)) return 1;
    if (v.mode == 2 && !MethodView(v.bottom, v.method, bottomView)) return 1;

    std::string desc;
    if (!BuildDifference(v, topView, v.mode == 2 ? &bottomView : nullptr, desc)) return 1;

    std::free(CurrentSurface->Desc);
    CurrentSurface->Desc = nullptr;
    if (SetStringField(&CurrentSurface->Desc, desc.c_str())) return 1;
    if (!Usable(CurrentSurface, v.method)) return 1;
    if (triwatch && !CurrentSurface->Own) MarkLongEdges(CurrentSurface);
    return 0;
}
