// Surface records and the surface list of the add-on.
//
// Every terrain the add-on holds is one SurfaceRecord: its strings, a flag word, point and
// grid extents, counts, grid geometry and the arrays the importers fill (points, breaklines)
// and the modelling derives (TIN, derivatives, grid, triangle flags, statistics, the
// triangle grid). The records form one singly linked list whose head is WorkingSurface,
// the surface "."; CurrentSurface is the record commands work on.
//
// The field order and widths are those of the record image of the binary surface file,
// which writes the record field by field (pointers become file offsets there). A record has
// no constructor: creators allocate it zero-filled (NewSurfaceRecord) and fill what they
// have. Every array and sub-record is owned by exactly one record and allocated with the C
// allocator (malloc/calloc/realloc), so FreeSurfaceData can release it with free.
#pragma once
#include <cstddef>
#include <cstdint>

struct DerivRecord;    // per-point derivatives, 16 bytes each
struct SurfaceStats;   // statistics block, 48 bytes
struct TriangleFlags;  // per-triangle flags, 12 bytes each

// Sizes of the records behind the opaque pointers (copy and free go by these).
constexpr size_t kDerivRecordSize = 16;
constexpr size_t kSurfaceStatsSize = 48;
constexpr size_t kTriangleFlagsSize = 12;

struct SurfaceRecord {
    char* Name;                // surface name; null in WorkingSurface and in sub-records
    char* Desc;                // description, or null
    char* Layer;               // host layer of the surface's drawing output, or null
    uint32_t Flags;            // SURF_* bits below
    double Pextents[6];        // point extents: x min, y min, z min, x max, y max, z max
    double Gextents[6];        // grid extents, same order (x, y window; z of non-null values)
    uint32_t PointCount;       // points stored in Points
    uint32_t PCount;           // TIN point count (points of the finished point set)
    uint32_t TriangleCount;    // records in Own
    double CSize[2];           // grid cell size in x and in y
    int32_t CCount[2];         // grid cell counts nx, ny; (nx + 1) x (ny + 1) nodes
    double* Points;            // PointCount x (x, y, z)
    uint32_t* OldIndexMap;     // per-point word while points are prepared for the TIN
    uint32_t* TinRunEnds;      // PCount run ends of the TIN adjacency
    uint32_t* TinNeighbours;   // neighbour list of the TIN adjacency (last run end words)
    uint8_t* PointBreakCodes;  // (PCount >> 2) + 1 bytes, 2 bits per point
    uint32_t BreakVertexCount; // length of BreakVertices
    uint32_t* BreakVertices;   // point numbers of all breakline vertices, line after line
    uint32_t Breaks;           // number of breaklines; 0 = none
    uint32_t* BreakStarts;     // Breaks x index in BreakVertices of each line's first vertex
    DerivRecord* Deriv;        // PCount x 16 bytes
    float* Grid;               // (nx + 1)(ny + 1) node values, row after row
    SurfaceStats* Stats;       // 48-byte statistics block
    uint32_t OptionData;       // reserved, kept 0
    TriangleFlags* Own;        // TriangleCount x 12 bytes
    uint32_t OwnerData;        // reserved, kept 0
    SurfaceRecord* Tgrd;       // triangle grid built from this surface, or null
    SurfaceRecord* SpareSurface;  // second sub-record, carried like Tgrd
    SurfaceRecord* Next;       // next record of the surface list
};

// Flags bits.
enum : uint32_t {
    SURF_GRID_TIN = 0x00000001u,      // grid made by interpolation in the TIN
    SURF_GRID_KRIGING = 0x00000002u,  // grid made by kriging
    SURF_GRID_TREND = 0x00000004u,    // grid made by the trend surface
    SURF_GRID_NO_TIN = 0x00000010u,   // grid made without the TIN
    SURF_TRIFLAGS_EDITED = 0x00000020u,  // long edges marked or triangles turned off
    SURF_MODIFIED = 0x00001000u,      // modified since last written
    SURF_HAS_TGRD = 0x00002000u,      // Tgrd present
    SURF_HAS_OWN = 0x00004000u,       // Own present
    SURF_WRITE_MARK = 0xF0000000u,    // write mark (the four bits together)
};

// The surface "." (head of the list) and the record commands work on.
extern SurfaceRecord WorkingSurface;
extern SurfaceRecord* CurrentSurface;

// Releases the caches derived from the current surface (the nearest-neighbour table of the
// elevation queries, the cached x of the grid nodes). Called on every change of the current
// surface and every freeing of surface data. The units owning those caches install one
// release function here; with none installed nothing is done.
extern void (*ReleaseSurfaceCaches)();
void ReleaseMinNeighbourTable();

// Allocates a zero-filled record, or null when there is no memory.
SurfaceRecord* NewSurfaceRecord();

// "." (exactly) gives WorkingSurface; any other name is compared without regard to case
// with each named record in list order; the first match, or null.
SurfaceRecord* FindSurface(const char* name);
// The named record with that name (case-insensitive), or null; with a null name the first
// named record.
SurfaceRecord* FindSurfaceNode(const char* name);
// The record whose Next is the named record of that name (WorkingSurface for the first), or
// null.
SurfaceRecord* FindSurfacePredecessor(const char* name);

// Links a new named record into the list: appended when `surfsort` is off or there is no
// named record yet, otherwise before the first named record whose name compares greater
// than or equal to the new one. `byteOrder` selects the byte-by-byte comparison (upper case
// before lower case) instead of the case-insensitive one.
void InsertSurface(SurfaceRecord* record, bool byteOrder);
// Unlinks a named record from the list (nothing when it is not there). The record is not
// freed.
void UnlinkSurface(SurfaceRecord* record);
// Stores `source` (a zero-filled creation, owning its data) under its name: when a record
// of that name exists (WorkingSurface for a nameless source) its data are freed, the
// source's fields are moved over it keeping its Next, and `source` is freed; otherwise
// `source` is inserted. Returns the record now in the list.
SurfaceRecord* StoreSurface(SurfaceRecord* source, bool byteOrder);

// Deep copy of `source` into `target` (whose own data the caller has freed): every array
// and sub-record duplicated, the name replaced by a copy of `newName` (none when null).
// Next is copied unchanged. Returns 1, or 0 on allocation failure with every pointer of the
// target cleared (nothing of the source freed).
int CopySurface(SurfaceRecord* target, const SurfaceRecord* source, const char* newName);

// Frees everything the record owns (strings, arrays, sub-records); the extents, cell sizes
// and Next stay. The flag word becomes 0.
void FreeSurfaceData(SurfaceRecord* record);
// Frees the record's data as FreeSurfaceData does, but keeps its name; both point counts 0.
void EmptySurfaceKeepingName(SurfaceRecord* record);
// Frees what the modelling derived from the points and breaklines; names, points, break
// codes and breakline lists stay. Every flag bit is cleared except the modified bit, which
// is set (the surface differs from what was written).
void FreeDerivedData(SurfaceRecord* record);
// Frees every named record and the working surface's data (shut-down).
void FreeAllSurfaces();
// Recomputes Pextents over the first PCount points and the z range of Gextents over the
// non-null grid values; sets the modified bit.
void UpdateSurfaceExtents(SurfaceRecord* record);
// Flags &= 0x0FFFFFFF for every record of the list.
void ClearWriteMarks();
// Adds "." and each named surface's name to the dialog list being filled.
void ListSurfaceNames();
// 1 when a breakline vertex of the surface has exactly the point's x and y (its z is then
// copied into point[2]); 0 otherwise.
int FindBreakVertexZ(const SurfaceRecord* surface, double* point);

// Sets *field to a new copy of text (null when text is null); the old value is not freed.
// Returns 0, or 1 after NoMemoryAlert.
int SetStringField(char** field, const char* text);
// The same with the copy allocated by the host (hst_strmalloc), for host result buffers.
int SetHostStringField(char** field, const char* text);

// Names compare without regard to case (ASCII).
int CompareSurfaceNames(const char* a, const char* b);
