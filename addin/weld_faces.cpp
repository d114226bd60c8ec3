// Welding loose 3D faces into one polyface mesh: the command "C:WELD", the LISP function
// "OMI_WELD" and their worker WeldFaces.
//
// The corners of every 3DFACE of the selection are collected as numbered vertex records,
// sorted by y and x, and exact duplicates among sorted neighbours are merged; the faces are
// deleted and one polyface mesh on layer "0" is written whose face records index the shared
// vertices. Polyface indices are 16-bit, so at most 32767 vertices are collected.
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "ormesa/args.h"
#include "ormesa/drawmode.h"
#include "ormesa/entity_breaks.h"
#include "ormesa/entity_lists.h"
#include "ormesa/import.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/points.h"

namespace {

enum : int {
    MsgPlural = 83,      // the plural ending
    MsgNoFaces = 86,     // the selection holds no 3DFACE
    MsgSorted = 87,
    MsgMerging = 88,
    MsgTooMany = 89,     // more vertices than a polyface index reaches
    MsgDeleting = 90,    // "%ld%s": faces and the plural ending
    MsgDeleted = 91,     // the same values
};

constexpr int32_t MaxVertices = 32767;
constexpr int16_t FaceEnd = -1;
constexpr int MeshHeaderFlags = 64, MeshVertexFlags = 192, FaceRecordFlags = 128;

// One collected corner: its point and its number in collection order.
struct VertexRecord {
    double p[3];
    int32_t number;
};

// What one weld collects.
struct WeldState {
    std::vector<VertexRecord> vertices;
    std::vector<int16_t> faces;  // corner indices, each face closed by FaceEnd
    long faceCount = 0;
};

// The corners of a face mapped to the current UCS; 3 when the fourth repeats another.
int FaceCorners(const hst_resbuf* list, double corners[4][3]) {
    for (int k = 0; k < 4; ++k) {
        const double* p = PointGroup(list, 10 + k);
        const double zero[3] = {0, 0, 0};
        ToCurrentUcs(corners[k], p ? p : zero);
    }
    const bool repeats = SameXYZ(corners[3], corners[2]) || SameXYZ(corners[3], corners[1]) ||
                         SameXYZ(corners[3], corners[0]);
    return repeats ? 3 : 4;
}

// Collects one 3DFACE; false when its corners would pass the vertex limit.
bool CollectFace(const hst_resbuf* list, WeldState& w) {
    EntityMatrix = EntityExtrusionMatrix(list);
    double corners[4][3];
    const int n = FaceCorners(list, corners);
    if (static_cast<int32_t>(w.vertices.size()) + n > MaxVertices) return false;
    ++w.faceCount;
    for (int k = 0; k < n; ++k) {
        const int32_t number = static_cast<int32_t>(w.vertices.size());
        w.vertices.push_back({{corners[k][0], corners[k][1], corners[k][2]}, number});
        w.faces.push_back(static_cast<int16_t>(number));
    }
    w.faces.push_back(FaceEnd);
    return true;
}

// Walks the selection; every entity that is not a collected face leaves the set.
void Collect(long& count, const hst_name set, WeldState& w) {
    while (EntityCounter < count && ImportGoOn) {
        hst_name name = {0, 0};
        hst_resbuf* list = nullptr;
        if (hst_ssname(set, EntityCounter, name) == RTNORM) list = hst_entget(name);
        ++EntityCounter;
        const bool face = list && std::strcmp(TextGroup(list, 0), "3DFACE") == 0;
        if (!face || !CollectFace(list, w)) {
            hst_ssdel(name, set);
            --count;
            --EntityCounter;
        }
        if (list) hst_relrb(list);
        if (hst_usrbrk()) ImportGoOn = 0;
    }
    // After a break the entities not reached leave the set too, so that the deletion of the
    // welded faces takes nothing else with it.
    for (hst_name name = {0, 0}; EntityCounter < count; --count)
        if (hst_ssname(set, EntityCounter, name) != RTNORM || hst_ssdel(name, set) != RTNORM) break;
}

// Sorts the vertices by y, then x, and merges exact duplicates among sorted neighbours;
// the face list is renumbered to the places that remain.
void SortAndMerge(WeldState& w) {
    std::vector<VertexRecord>& v = w.vertices;
    MergeSort(v.data(), v.size(), sizeof(VertexRecord), ComparePointsYX);
    PrintMsg(MsgSorted);
    std::vector<int32_t> place(v.size());  // collection number -> final place
    PrintMsg(MsgMerging);
    size_t last = 0;
    bool merged = false;
    if (!v.empty()) place[static_cast<size_t>(v[0].number)] = 0;
    for (size_t i = 1; i < v.size(); ++i) {
        ProgressTick(static_cast<long>(i));
        if (SameXYZ(v[i].p, v[last].p)) {
            merged = true;
        } else if (++last; merged) {
            v[last] = v[i];
        }
        place[static_cast<size_t>(v[i].number)] = static_cast<int32_t>(last);
    }
    ProgressDone(static_cast<long>(v.size()));
    for (int16_t& f : w.faces)
        if (f != FaceEnd) f = static_cast<int16_t>(place[static_cast<size_t>(f)]);
    v.resize(v.empty() ? 0 : last + 1);
}

// Writes the mesh: header, vertices, face records, end. False when the host refused a list
// (the mesh under construction is then cancelled).
bool WriteMesh(const WeldState& w, int16_t color) {
    const double origin[3] = {0, 0, 0};
    bool ok = MakeEntity(hst_buildlist(RTDXF0, "POLYLINE", 8, "0", 10, origin, 66, 1, 70, MeshHeaderFlags,
                                 71, 0, 72, 0, 0));
    long item = 0;
    for (size_t i = 0; ok && i < w.vertices.size(); ++i, ProgressTick(++item)) {
        ok = MakeEntity(hst_buildlist(RTDXF0, "VERTEX", 8, "0", 10, w.vertices[i].p, 70, MeshVertexFlags, 0));
    }
    for (size_t f = 0; ok && f < w.faces.size(); ++f, ProgressTick(++item)) {
        int index[4] = {0, 0, 0, 0};
        int n = 0;
        for (; w.faces[f] != FaceEnd && n < 4; ++f) index[n++] = w.faces[f] + 1;
        if (n == 3) index[3] = index[2];
        ok = MakeEntity(hst_buildlist(RTDXF0, "VERTEX", 8, "0", 10, origin, 62, static_cast<int>(color),
                                70, FaceRecordFlags, 71, index[0], 72, index[1], 73, index[2],
                                74, index[3], 0));
    }
    ok = ok && MakeEntity(hst_buildlist(RTDXF0, "SEQEND", 8, "0", 0));
    ProgressDone(item);
    if (!ok) hst_entmake(nullptr);
    return ok;
}

// Deletes the faces and writes the mesh, with the drawing variables set for it.
void ReplaceFaces(const hst_name set, const WeldState& w) {
    DrawingVariableGuard guard;
    const char* plural = w.faceCount > 1 ? GetMsg(MsgPlural) : "";
    PrintMsg(MsgDeleting, w.faceCount, plural);
    hst_command(RTSTR, ".DELETE", RTPICKS, set, RTSTR, "", 0);
    PrintMsg(MsgDeleted, w.faceCount, plural);
    WriteMesh(w, SavedCeColor);
    hst_printf("\n");
    hst_grtext("");
    EntityMatrix = nullptr;
}

}  // namespace

void WeldFaces(long count, const hst_name selectionSet) {
    StartEntityRead(count);
    WeldState w;
    try {
        Collect(count, selectionSet, w);
        EntityMatrix = nullptr;
        if (w.faceCount == 0) return PrintMsg(MsgNoFaces);
        SortAndMerge(w);
    } catch (const std::bad_alloc&) {
        EntityMatrix = nullptr;
        return ReportNoMemory();
    }
    if (w.vertices.size() > static_cast<size_t>(MaxVertices - 1)) PrintMsg(MsgTooMany);
    ReplaceFaces(selectionSet, w);
}

OM_EXPORT int u_weldpoly(void) { return RunOnUserSelection(WeldFaces); }

OM_EXPORT int a_weldpoly(void) {
    const hst_resbuf* node = hst_getargs();
    hst_name set = {0, 0};
    if (ArgSelSet(node, set) != 0) return -1;
    int32_t count = 0;
    hst_sslength(set, &count);
    WeldFaces(count, set);
    hst_retvoid();
    return RTNORM;
}
