// Section requests: what one graph (or one region build) is drawn for. A request names up
// to two surfaces whose profiles are cut along the picked path, carries the layer label of
// the profile and, during one run of the graph driver, the cut points of that run.
//
// Requests are allocated zero-filled (NewSectionRequest) and form a singly linked list;
// every text, array and log record a request holds is its own (std::malloc), except the
// surfaces its references name.
#pragma once
#include <cstdint>

#include "ormesa/surface.h"

// The per-surface part of a request.
struct SurfaceRef {
    char* name;                // surface name, owned
    SurfaceRecord* surface;    // not owned
    uint32_t* neighbourTable;  // lowest-neighbour table of the surface's TIN for this run, owned
    int32_t order;             // `dorder` with which the surface is triangulated for display
    double segStart[3];        // start of the path segment being cut
    double segEnd[3];          // its end
    double step;               // distance between samples along a segment, set for the run
    double farthest;           // largest distance along the path reached in this run
    uint32_t count;            // points in use
    uint32_t capacity;         // points the array has room for
    double* points;            // samples (x, y, z), in graph mode (distance, y, z); owned
    double last[3];            // pending last point of the previous segment; y = GridNull: none
};

// One log record of a request (no operation fills one; copy and free carry them).
constexpr int SectionLogSize = 64;
struct SectionLog {
    char data[SectionLogSize];
    SectionLog* next;
};

// Bit of SectionRequest::flags: the request is a region build request.
constexpr uint32_t RequestRegionBuild = 1;

struct SectionRequest {
    SurfaceRef first;      // the main surface
    SurfaceRef second;     // an optional second surface (all zero when absent)
    int32_t color;         // colour number of the profile; 256 (by layer) on creation
    int32_t sequence;      // 0 in every request this system makes
    char* label;           // layer of the profile entities, or the word "Current"; owned
    char* label2;          // owned, null unless a caller sets it
    double hatchScale, hatchSpacing, hatchAngle;  // zero in every request this system makes
    int32_t hatchSwitch, hatchKind, hatchFlag;
    uint32_t flags;        // RequestRegionBuild
    // Region build: the first receives the points cut from the surfaces, the second and
    // third the vertices of the closed path runs.
    SurfaceRecord records[3];
    SectionLog* logs;      // owned
    SectionRequest* next;
};

// The label that stands for the host's current layer (compared without regard to case).
constexpr const char* CurrentLayerWord = "Current";

// A zero-filled request with colour 256, or null when memory is exhausted (no message).
SectionRequest* NewSectionRequest();

// *out := a new list with one copy per request of `source`, in order: the references cleared
// but for a copy of their names, the log list, label and second label copied, the embedded
// surface records empty. 0, with nothing done for a null `out` and an empty list for a null
// source; 1 after the out-of-memory alert, the copies made so far linked to *out (the copy
// in progress is freed).
int CopySectionRequests(SectionRequest** out, const SectionRequest* source);

// destination->name := a new copy of source->name. 0 (nothing done when either is null or
// the source has no name), or 1 after the out-of-memory alert.
int CopyRefName(SurfaceRef* destination, const SurfaceRef* source);

// Frees a reference's name, point array and neighbour table (the fields become null, the
// counts and farthest distance 0); FreeRefRunData keeps the name.
void FreeRefData(SurfaceRef* ref);
void FreeRefRunData(SurfaceRef* ref);

// Frees both references' point arrays and neighbour tables (farthest distance, count and
// capacity 0), the data of the three embedded surface records and the log list.
void FreeRequestRunData(SectionRequest* request);

// Frees everything the request owns and the request; null is ignored.
void FreeSectionRequest(SectionRequest* request);
// FreeSectionRequest on every request of the list.
void FreeSectionRequests(SectionRequest* list);

// Resets the look of the graphs that every run draws with: linear scale, distances along
// the path, one polyline per profile, model space, the layers "om_axes", "om_grid" and
// "om_text", one graph, the named layers and temporary vectors. Called at the first run of
// the section command after load.
void SectionDefaults();
