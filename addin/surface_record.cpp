// One surface record: deep copy, freeing of its data, the extents update, the breakline
// vertex lookup and the string-field setter.
//
// A record owns its strings, every array it points to, its statistics block and its two
// sub-records; all of them come from the C allocator. A copy never shares an array with its
// source.
#include <cstdlib>
#include <cstring>

#include "host/hst.h"
#include "ormesa/dialogs.h"
#include "ormesa/grid.h"
#include "ormesa/surface.h"

namespace {

size_t GridNodeCount(const SurfaceRecord* record) {
    if (record->CCount[0] < 0 || record->CCount[1] < 0) return 0;
    return (static_cast<size_t>(record->CCount[0]) + 1) *
           (static_cast<size_t>(record->CCount[1]) + 1);
}

// A new copy of `count` elements of `size` bytes at `source`, stored in *target; an absent
// source or a count of 0 leaves the target absent. False when the allocation failed.
template <class T>
bool DupArray(T** target, const T* source, size_t count, size_t size) {
    *target = nullptr;
    if (!source || count == 0) return true;
    void* copy = std::malloc(count * size);
    if (!copy) return false;
    std::memcpy(copy, source, count * size);
    *target = static_cast<T*>(copy);
    return true;
}

bool DupText(char** target, const char* source) {
    return DupArray(target, source, source ? std::strlen(source) + 1 : 0, 1);
}

// Clears every pointer of a record whose fields were copied from another one.
void ClearPointers(SurfaceRecord* r) {
    r->Name = r->Desc = r->Layer = nullptr;
    r->Points = nullptr;
    r->OldIndexMap = r->TinRunEnds = r->TinNeighbours = nullptr;
    r->PointBreakCodes = nullptr;
    r->BreakVertices = r->BreakStarts = nullptr;
    r->Deriv = nullptr;
    r->Grid = nullptr;
    r->Stats = nullptr;
    r->Own = nullptr;
    r->Tgrd = r->SpareSurface = nullptr;
}

void FreeSubRecord(SurfaceRecord** sub) {
    if (!*sub) return;
    FreeSurfaceData(*sub);
    std::free(*sub);
    *sub = nullptr;
}

bool CopySubRecord(SurfaceRecord** target, const SurfaceRecord* source) {
    *target = nullptr;
    if (!source) return true;
    SurfaceRecord* sub = NewSurfaceRecord();
    if (!sub) return false;
    if (!CopySurface(sub, source, nullptr)) {
        std::free(sub);
        return false;
    }
    *target = sub;
    return true;
}

// Duplicates every owned array of `source` into `target`, whose fields are a plain copy
// with its pointers cleared. False at the first failure (what was copied stays in target).
bool CopyOwnedData(SurfaceRecord* t, const SurfaceRecord* s, const char* newName) {
    const size_t tinWords = s->TinRunEnds && s->PCount ? s->TinRunEnds[s->PCount - 1] : 0;
    return DupText(&t->Name, newName) && DupText(&t->Desc, s->Desc) &&
           DupText(&t->Layer, s->Layer) &&
           DupArray(&t->Points, s->Points, s->PointCount, 3 * sizeof(double)) &&
           DupArray(&t->OldIndexMap, s->OldIndexMap, s->PointCount, sizeof(uint32_t)) &&
           DupArray(&t->TinRunEnds, s->TinRunEnds, s->PCount, sizeof(uint32_t)) &&
           DupArray(&t->TinNeighbours, s->TinRunEnds ? s->TinNeighbours : nullptr, tinWords,
                    sizeof(uint32_t)) &&
           DupArray(&t->PointBreakCodes, s->PointBreakCodes, (s->PCount >> 2) + 1, 1) &&
           DupArray(&t->BreakStarts, s->BreakStarts, s->Breaks, sizeof(uint32_t)) &&
           DupArray(&t->BreakVertices, s->BreakVertices, s->BreakVertexCount,
                    sizeof(uint32_t)) &&
           DupArray(&t->Stats, s->Stats, 1, kSurfaceStatsSize) &&
           DupArray(&t->Own, s->Own, s->TriangleCount, kTriangleFlagsSize) &&
           DupArray(&t->Deriv, s->Deriv, s->PCount, kDerivRecordSize) &&
           DupArray(&t->Grid, s->Grid, GridNodeCount(s), sizeof(float)) &&
           CopySubRecord(&t->Tgrd, s->Tgrd) && CopySubRecord(&t->SpareSurface, s->SpareSurface);
}

template <class T>
void FreeField(T** field) {
    std::free(*field);
    *field = nullptr;
}

}  // namespace

SurfaceRecord* NewSurfaceRecord() {
    return static_cast<SurfaceRecord*>(std::calloc(1, sizeof(SurfaceRecord)));
}

int CopySurface(SurfaceRecord* target, const SurfaceRecord* source, const char* newName) {
    *target = *source;
    ClearPointers(target);
    target->OptionData = 0;
    target->OwnerData = 0;
    if (CopyOwnedData(target, source, newName)) return 1;
    // Free only what this copy allocated; the target keeps no pointer at all.
    SurfaceRecord* next = target->Next;
    FreeSurfaceData(target);
    ClearPointers(target);
    target->Next = next;
    return 0;
}

void FreeSurfaceData(SurfaceRecord* r) {
    FreeSubRecord(&r->SpareSurface);
    FreeDerivedData(r);
    FreeField(&r->Name);
    FreeField(&r->Desc);
    FreeField(&r->Layer);
    FreeField(&r->Points);
    r->PointCount = r->PCount = 0;
    FreeField(&r->PointBreakCodes);
    FreeField(&r->BreakVertices);
    FreeField(&r->BreakStarts);
    r->Flags = 0;
    r->BreakVertexCount = r->Breaks = 0;
}

void EmptySurfaceKeepingName(SurfaceRecord* r) {
    char* name = r->Name;
    r->Name = nullptr;
    FreeSurfaceData(r);
    r->Name = name;
    r->PointCount = r->PCount = 0;
}

void FreeDerivedData(SurfaceRecord* r) {
    FreeField(&r->OldIndexMap);
    FreeField(&r->TinRunEnds);
    FreeField(&r->TinNeighbours);
    FreeField(&r->Deriv);
    FreeField(&r->Grid);
    FreeField(&r->Stats);
    FreeField(&r->Own);
    r->OptionData = 0;
    FreeSubRecord(&r->Tgrd);
    if (r->SpareSurface) FreeDerivedData(r->SpareSurface);
    ReleaseMinNeighbourTable();
    r->TriangleCount = 0;
    // The points stay and no longer match what was written: keep the record marked.
    r->Flags = SURF_MODIFIED;
    r->CCount[0] = r->CCount[1] = 0;
}

void UpdateSurfaceExtents(SurfaceRecord* r) {
    const float gridNull = GridNull;
    if (r->Points) {
        double* e = r->Pextents;
        e[2] = gridNull;
        for (uint32_t i = 0; i < r->PCount; ++i) {
            const double* p = r->Points + 3 * static_cast<size_t>(i);
            if (e[2] == static_cast<double>(gridNull)) {
                for (int k = 0; k < 3; ++k) e[k] = e[k + 3] = p[k];
                continue;
            }
            for (int k = 0; k < 3; ++k) {
                if (p[k] < e[k]) e[k] = p[k];
                else if (p[k] > e[k + 3]) e[k + 3] = p[k];
            }
        }
    }
    if (r->Grid) {
        double* e = r->Gextents;
        e[2] = gridNull;
        const size_t nodes = GridNodeCount(r);
        for (size_t i = 0; i < nodes; ++i) {
            const float v = r->Grid[i];
            if (IsGridNull(v)) continue;
            if (e[2] == static_cast<double>(gridNull)) e[2] = e[5] = v;
            else if (v < e[2]) e[2] = v;
            else if (v > e[5]) e[5] = v;
        }
    }
    r->Flags |= SURF_MODIFIED;
}

int FindBreakVertexZ(const SurfaceRecord* surface, double* point) {
    if (!surface->BreakVertices || !surface->Points) return 0;
    for (uint32_t k = 0; k < surface->BreakVertexCount; ++k) {
        const uint32_t v = surface->BreakVertices[k];
        if (v >= surface->PointCount) continue;
        const double* p = surface->Points + 3 * static_cast<size_t>(v);
        if (p[0] == point[0] && p[1] == point[1]) {
            point[2] = p[2];
            return 1;
        }
    }
    return 0;
}

int SetStringField(char** field, const char* text) {
    if (!text) {
        *field = nullptr;
        return 0;
    }
    const size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::calloc(size, 1));
    if (!copy) {
        NoMemoryAlert();
        return 1;
    }
    std::memcpy(copy, text, size);
    *field = copy;
    return 0;
}

int SetHostStringField(char** field, const char* text) {
    if (!text) {
        *field = nullptr;
        return 0;
    }
    const size_t size = std::strlen(text) + 1;
    char* copy = hst_strmalloc(static_cast<int>(size));
    if (!copy) {
        NoMemoryAlert();
        return 1;
    }
    std::memcpy(copy, text, size);
    *field = copy;
    return 0;
}
