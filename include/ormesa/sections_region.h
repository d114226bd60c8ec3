// The region command: the current surface cut out exactly along closed polylines that the
// user picks. The graph driver runs in region build mode over the picked boundary and hands
// each region request, with its boundary samples and vertices, to CapBuildPass, which adds
// the surface's points and grid nodes inside, triangulates them, keeps the triangles inside
// the region and draws them as polyface meshes of at most RegionBatchTriangles triangles.
#pragma once
#include <cstdint>

#include "ormesa/export.h"
#include "ormesa/sections_requests.h"
#include "ormesa/sections_segments.h"

// Kept triangles per polyface mesh.
constexpr uint32_t RegionBatchTriangles = 32001;

// Run state of the region command, shared with the graph driver.
struct RegionRunState {
    SegmentNode* SectionPathList = nullptr;  // the picked boundary; kept between runs
    SectionRequest* CapRequest = nullptr;    // head of the cap list during a run
    int32_t CapModeFlag = 0;                 // 1 during a run
    int32_t SectionKind = 0;                 // 1 during a run
    double ElevationFactor = 1.0;            // elevations of the region are multiplied by it
    bool MainHasPoints = false;              // the main surface had points of its own at the start
};
extern RegionRunState RegionRun;

// Frees the stored boundary (the next run asks for a new one).
void ForgetRegionBoundary();

// The building pass of one region request after its cut; `factor` multiplies the
// elevations. Every setting it changes is put back on every exit. 0, or 1 when the request
// or its main surface is null.
int CapBuildPass(SectionRequest* request, double factor);

// Pieces of the pass, exposed for the tests.

// The rectangle around the segment p1-p2: half width d across it, both ends pushed out by
// `extend` along it; corners p1 + n, p1 - n, p2 - n, p2 + n. 1 for a null argument or a
// segment of no length (nothing written).
int BandRectangle(double d, double extend, const double* p1, const double* p2, double corners[4][2]);
// The corners by position: top the largest y (equal y: larger x), bottom the smallest y
// (equal y: smaller x), of the others left the smaller x. 1 for a null argument.
int SortQuadCorners(const double corners[4][2], const double** top, const double** bottom, const double** left,
                    const double** right);
// 1 when the longest side c of the plan triangle exceeds (a + b) x 0.995, else 0.
int IsFlatTriangle(const double* p, const double* q, const double* r);

// "C:OMREGION".
OM_EXPORT int u_cap(void);
