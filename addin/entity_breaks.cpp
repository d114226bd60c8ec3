// Breaklines from drawing entities: the command "C:OMBX" and the LISP function "OMI_OMBX",
// their worker BreaksFromEntities and the reader of each entity type.
//
// Every entity of a type in the filter mask (and on the filter layer) becomes one record of
// the BreakStore: polylines with their vertices and the chords of their arcs, arcs and
// circles as chords within the curve error, lines by their two ends, solids, traces and 3D
// faces as closed outlines. The store is then handed to BuildBreakTin, which triangulates the
// working surface's points with the breaklines.
#include "ormesa/entity_breaks.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "ormesa/args.h"
#include "ormesa/break_tin.h"
#include "ormesa/breaks.h"
#include "ormesa/commands.h"
#include "ormesa/dialogs.h"
#include "ormesa/entity_lists.h"
#include "ormesa/entity_points.h"
#include "ormesa/import.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/points.h"
#include "ormesa/surface.h"
#include "ormesa/surface_select.h"

namespace {

enum : int {
    MsgCurveError = 69,  // "%s": the curve error
    MsgNoBreaks = 70,    // nothing was read
    MsgBreakCount = 71,  // "%ld": breaklines in the store
    MsgBreaksRead = 72,  // "%s": the text of message 71
};

constexpr double AutoCurveFactor = 0.0005;
constexpr int32_t ProgressEvery = 100;

// State of one run of BreaksFromEntities.
struct BreakReadState {
    char type[32] = "";    // type of the previous entity (progress line)
    double sagitta2 = 0;   // the squared curve error
    bool failed = false;   // the store ran out of memory
};
BreakReadState Read;

// The outline of a solid, trace or 3D face: 10, 11, then 12 and 13 when present (13 only
// when it is not the same point as 12).
int ReadCorners(const hst_name, const hst_resbuf* list) {
    if (BeginBreak(kBreakClosed) != 0) return -1;
    const double* third = PointGroup(list, 12);
    for (int code : {10, 11, 12, 13}) {
        const double* p = PointGroup(list, code);
        if (!p || (code == 13 && third && SameXYZ(p, third))) continue;
        if (AddBreakVertex(p) != 0) return -1;
    }
    return 0;
}

int ReadLine(const hst_name, const hst_resbuf* list) {
    if (BeginBreak(0) != 0) return -1;
    for (int code : {10, 11})
        if (const double* p = PointGroup(list, code); p && AddBreakVertex(p) != 0) return -1;
    return 0;
}

int ReadArc(const hst_name, const hst_resbuf* list) {
    return BeginBreak(0) != 0 ? -1 : AppendArc(list, false, Read.sagitta2);
}

int ReadCircle(const hst_name, const hst_resbuf* list) {
    return BeginBreak(kBreakClosed) != 0 ? -1 : AppendCircle(list, Read.sagitta2);
}

// A polyline other than a polyface mesh: its flags (without bit 128) start the record.
int ReadPolyline(const hst_name name, const hst_resbuf* list) {
    const int flags = ShortGroup(list, 70, 0) & ~kHeaderSplineBit;
    if (flags & kPolyfaceMesh) return 0;
    if (BeginBreak(static_cast<uint32_t>(flags)) != 0) return -1;
    const bool closed = (flags & kPolylineClosed) != 0;
    return AppendPolyline(name, true, closed, Read.sagitta2);
}

using Reader = int (*)(const hst_name, const hst_resbuf*);
struct TypeReader {
    const char* type;
    Reader read;
};
constexpr TypeReader Readers[] = {
    {"POLYLINE", ReadPolyline}, {"ARC", ReadArc},       {"CIRCLE", ReadCircle},
    {"LINE", ReadLine},         {"SOLID", ReadCorners}, {"TRACE", ReadCorners},
    {"3DFACE", ReadCorners},
};

// Reads one entity of a listed type in the mask and on the filter layer; a failure of the
// store ends the read.
void ReadEntity(const hst_name name, const hst_resbuf* list, const char* type, uint32_t mask) {
    if (!(EntityTypeBit(type) & mask) || !OnFilteredLayer(list)) return;
    for (const TypeReader& r : Readers) {
        if (std::strcmp(r.type, type) != 0) continue;
        EntityMatrix = EntityExtrusionMatrix(list);
        if (r.read(name, list) != 0) {
            Read.failed = true;
            ImportGoOn = 0;
        }
        return;
    }
}

// The curve error of this run (message 69): `brkcrverr`, or automatic from the working
// surface's extents or the view height. `curvefac` is set to its standard value first.
void SetCurveError(const SurfaceRecord* s) {
    curvefac = AutoCurveFactor;
    double e = brkcrverr;
    if (e == 0) {
        const double* x = s->Pextents;
        e = s->PCount > 0 ? ((x[3] - x[0]) + (x[4] - x[1])) * AutoCurveFactor : GetViewSize() * curvefac;
    }
    // A zero error would halve arcs without end: the closed boundary's fallback of 1 serves.
    if (!(e * e > 0)) e = 1;
    Read.sagitta2 = e * e;
    PrintMsg(MsgCurveError, RealToTextFixed(e));
}

// Shows "%ld %s" with the number of the breakline being read and the type.
void ShowStatus(const char* type) {
    char text[64];
    std::snprintf(text, sizeof text, "%ld %.31s", static_cast<long>(BreakStore.Count) + 1, type);
    hst_grtext(text);
}

// Hands a complete store to BuildBreakTin.
void BuildFromStore(SurfaceRecord* s) {
    hst_grtext("");
    const std::string count = FormatMsg(MsgBreakCount, static_cast<long>(BreakStore.Count));
    hst_grtext(count.c_str());
    PrintMsg(MsgBreaksRead, count);
    BuildBreakTin();
    s->PointCount = s->PCount;
}

int CommandBreaks() {
    if (usefilter && DialogsOn) {
        const int status = RunEntityFilterDialog();
        if (status != 0) return status;
    }
    return RunOnUserSelection(BreaksFromEntities);
}

}  // namespace

void BreaksFromEntities(long count, const hst_name selectionSet) {
    FreeBreakStore();
    StartEntityRead(count);
    if (uselayer && !filtlayer[0]) uselayer = 0;
    const uint32_t mask = ActiveEntityMask();
    if (ResolveSurface(".", 0) != 0) return;
    SurfaceRecord* s = CurrentSurface;
    ComputeCoordTolerance();
    SetCurveError(s);
    Read.type[0] = '\0';
    Read.failed = false;
    while (ImportGoOn && EntityCounter < count) {
        hst_name name = {0, 0};
        hst_resbuf* list = nullptr;
        if (hst_ssname(selectionSet, EntityCounter, name) == RTNORM) list = hst_entget(name);
        const char* type = list ? TextGroup(list, 0) : "";
        if (EntityCounter % ProgressEvery == 0 || std::strcmp(type, Read.type) != 0) ShowStatus(type);
        ++EntityCounter;
        std::snprintf(Read.type, sizeof Read.type, "%s", type);
        EntityMatrix = nullptr;
        if (list) ReadEntity(name, list, Read.type, mask);
        if (list) hst_relrb(list);
        if (hst_usrbrk()) ImportGoOn = 0;
    }
    EntityMatrix = nullptr;
    if (Read.failed) return;
    if (BreakStore.Count == 0) return PrintMsg(MsgNoBreaks);
    if (ImportGoOn) BuildFromStore(s);
}

OM_EXPORT int u_ombx(void) { return CommandBreaks(); }

OM_EXPORT int a_ombx(void) {
    hst_retnil();
    const hst_resbuf* node = hst_getargs();
    hst_name set = {0, 0};
    if (ArgSelSet(node, set) != 0) return -1;
    if (node->rbnext && ArgReal(node->rbnext, &brkcrverr) != 0) return -1;
    int32_t count = 0;
    hst_sslength(set, &count);
    BreaksFromEntities(count, set);
    hst_retreal(static_cast<double>(WorkingSurface.PCount));
    return RTNORM;
}
