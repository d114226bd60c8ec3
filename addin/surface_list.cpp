// The surface list: the working surface "." at its head, the named surfaces behind it,
// lookup by name, insertion in list or name order, replacement in place, and shut-down.
#include <cstdlib>
#include <cstring>

#include "host/hxdialog.h"
#include "ormesa/import.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"

// The head is a static record: its data can be freed, the record itself must not be.
SurfaceRecord WorkingSurface{};
SurfaceRecord* CurrentSurface = &WorkingSurface;
void (*ReleaseSurfaceCaches)() = nullptr;

namespace {

// Only A to Z are folded, so other bytes compare by value whatever the locale.
int LowerAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

int CompareBytes(const char* a, const char* b) { return std::strcmp(a, b); }

SurfaceRecord* LastRecord() {
    SurfaceRecord* r = &WorkingSurface;
    while (r->Next) r = r->Next;
    return r;
}

}  // namespace

void ReleaseMinNeighbourTable() {
    if (ReleaseSurfaceCaches) ReleaseSurfaceCaches();
}

int CompareSurfaceNames(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const int ca = LowerAscii(static_cast<unsigned char>(*a));
        const int cb = LowerAscii(static_cast<unsigned char>(*b));
        // When one name ends first, its zero byte differs from the other's letter, so "Ab" sorts
        // before "ABC".
        if (ca != cb || ca == 0) return ca - cb;
    }
}

// A null name yields the first named surface. The working surface is not searched, and the walk
// ends at a record without a name.
SurfaceRecord* FindSurfaceNode(const char* name) {
    for (SurfaceRecord* r = WorkingSurface.Next; r && r->Name; r = r->Next)
        if (!name || CompareSurfaceNames(r->Name, name) == 0) return r;
    return nullptr;
}

SurfaceRecord* FindSurface(const char* name) {
    if (!name) return nullptr;
    if (std::strcmp(name, ".") == 0) return &WorkingSurface;
    return FindSurfaceNode(name);
}

// For the first named surface the predecessor is the working surface.
SurfaceRecord* FindSurfacePredecessor(const char* name) {
    if (!name) return nullptr;
    for (SurfaceRecord* r = &WorkingSurface; r->Next && r->Next->Name; r = r->Next)
        if (CompareSurfaceNames(r->Next->Name, name) == 0) return r;
    return nullptr;
}

void InsertSurface(SurfaceRecord* record, bool byteOrder) {
    record->Next = nullptr;
    if (!surfsort || !WorkingSurface.Next || !record->Name) {
        LastRecord()->Next = record;
        return;
    }
    // Byte order puts "B" before "a", the other order "a" before "B". The walk stops at the first
    // name that is not smaller, so the list must already be sorted the same way.
    int (*compare)(const char*, const char*) = byteOrder ? CompareBytes : CompareSurfaceNames;
    SurfaceRecord* at = &WorkingSurface;
    while (at->Next && at->Next->Name && compare(record->Name, at->Next->Name) > 0) at = at->Next;
    record->Next = at->Next;
    at->Next = record;
}

// Frees nothing; the record passes to the caller. One that is not in the list is left untouched.
void UnlinkSurface(SurfaceRecord* record) {
    for (SurfaceRecord* r = &WorkingSurface; r->Next; r = r->Next) {
        if (r->Next == record) {
            r->Next = record->Next;
            record->Next = nullptr;
            return;
        }
    }
}

// Takes over `source`, which must be a heap record outside the list. Callers must go on with the
// returned pointer, since `source` may be gone.
SurfaceRecord* StoreSurface(SurfaceRecord* source, bool byteOrder) {
    SurfaceRecord* target = source->Name ? FindSurfaceNode(source->Name) : &WorkingSurface;
    if (!target) {
        InsertSurface(source, byteOrder);
        return source;
    }
    // The assignment below overwrites the link, so it is kept here. Reusing the target record
    // keeps its list position and leaves pointers to it valid.
    SurfaceRecord* next = target->Next;
    FreeSurfaceData(target);
    *target = *source;
    target->Next = next;
    // Only the shell goes; what it owned now belongs to the target.
    std::free(source);
    return target;
}

void FreeAllSurfaces() {
    while (WorkingSurface.Next) {
        SurfaceRecord* before = &WorkingSurface;
        while (before->Next->Next) before = before->Next;
        SurfaceRecord* last = before->Next;
        before->Next = nullptr;
        FreeSurfaceData(last);
        std::free(last);
    }
    FreeSurfaceData(&WorkingSurface);
    // The current surface may have been one of the records just freed.
    CurrentSurface = &WorkingSurface;
    ReleaseImportReserve();
    ReleaseMinNeighbourTable();
}

void ClearWriteMarks() {
    for (SurfaceRecord* r = &WorkingSurface; r; r = r->Next) r->Flags &= ~SURF_WRITE_MARK;
}

void ListSurfaceNames() {
    Dlg_ListAdd(".");
    for (SurfaceRecord* r = WorkingSurface.Next; r && r->Name; r = r->Next) Dlg_ListAdd(r->Name);
}
