// Digital elevation models in the USGS DEM exchange format: the record reader and the
// import commands "C:OMLDEM" / "OMI_OMLDEM".
//
// A DEM file is an A record (the header) followed by one profile per grid column: a B
// record (the profile's head and its first elevations) and continuation records. Records
// are 1024 characters of ASCII fields, either back to back or each ended by a line end.
// Positions are 1-based character positions inside a record:
//
//   A record  151 pattern code (1 = regular)      B record   13 m elevations
//             157 reference system (0 geo, 1 UTM)             25 x of the first elevation
//             529 ground unit, 535 elevation unit             49 y of the first elevation
//             547 four corners (x, y), 24 each                73 local datum elevation
//             817 x, y, z resolution, 12 each                145 on: elevations, 6 each
//             853 rows, 859 columns (profiles)    continuation: elevations from 1, 6 each
//
// The file is outside data: every field is read inside its own width, reals that are not
// finite and counts out of range mark the record damaged, and nothing is placed before its
// row has been checked against the grid.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "ormesa/export.h"

constexpr size_t kDemRecordSize = 1024;
// The format's no-data elevation.
constexpr int32_t kDemVoid = -32767;
// Most nodes an import may have (the TIN of the nodes keeps 32-bit entry numbers).
constexpr int64_t kDemMaxNodes = int64_t{1} << 30;
// Complete elevation fields in the first record of a profile and in a continuation record.
constexpr int kDemFirstFields = 146;
constexpr int kDemMoreFields = 170;

// One record: kDemRecordSize characters (padded with blanks) and a NUL.
using DemRecord = char[kDemRecordSize + 1];

// The A record fields the import uses.
struct DemHeader {
    int32_t pattern = 0;      // elevation pattern code
    int32_t refSystem = 0;    // ground reference system: 0 geographic, 1 UTM, 2 State plane
    int32_t groundUnit = 0;   // 0 radians, 1 feet, 2 meters, 3 arc-seconds
    int32_t elevUnit = 0;     // same codes
    double corners[8] = {};   // four corners, x then y each
    double spacing[2] = {};   // node spacing in x (between profiles) and y (along a profile)
    double zResolution = 1;   // elevation unit of the stored integers
    int32_t rows = 0;         // rows of profiles (1 in a regular DEM)
    int32_t columns = 0;      // profiles
};

// The head of a profile (its B record).
struct DemProfileHead {
    int32_t row = 0, column = 0;  // identification
    int32_t m = 0;                // elevations of the profile
    double x = 0, y = 0;          // position of its first elevation
    double datum = 0;             // local datum elevation
    bool damaged = false;         // a field not readable, or m below 1 / above kDemMaxNodes
};

// A field's integer: leading blanks skipped, an optional sign, digits up to the first other
// character, all inside [pos, pos + width) of the record (1-based pos). False when the field
// holds no digit (value 0) or the value does not fit in 32 bits (value clamped).
bool DemInteger(const char* record, size_t pos, size_t width, int32_t* value);
// A field's real: every "D" or "d" of the field read as "E" (the record is changed in
// place). False when the field is not a finite number (value 0).
bool DemReal(char* record, size_t pos, size_t width, double* value);

// Reads the A record. The spacing comes from its resolution field; a resolution that is
// missing or not positive falls back to 3 (geographic) or 30 (other systems), a z resolution
// that is missing or not positive to 1.
DemHeader ParseDemHeader(char* record);
DemProfileHead ParseProfileHead(char* record);
// Elevation field `index` (0-based) of a first (145 on) or continuation (1 on) record;
// false for a void (kDemVoid) or a field that holds no number.
bool DemElevation(const char* record, bool first, int index, int32_t* value);

// Reads the records of an open DEM file.
class DemRecordReader {
public:
    // The first record: up to kDemRecordSize characters or a line end. False when nothing was
    // read, or when a record without a line end is shorter than kDemRecordSize. Decides
    // whether records end with line ends and where the first profile starts (the A record
    // of some producers is 1021 or 893 characters long).
    bool ReadHeader(std::FILE* file, DemRecord record);
    // The next record, padded with blanks (also a short last record or a short line; a
    // longer line is cut at kDemRecordSize). False at the end of the file.
    bool Next(DemRecord record);
    // Back to the first profile record.
    bool Rewind();
    bool LineEnded() const { return lineEnded_; }
    long DataStart() const { return dataStart_; }

private:
    std::FILE* file_ = nullptr;
    bool lineEnded_ = false;
    long dataStart_ = 0;
};

// Reads the DEM file named by fname into CurrentSurface: mode 0 as points (with its TIN),
// any other mode as a grid. Returns 0 when the surface was filled (also partly, after a
// reported truncation or user break), -1 when nothing was read (reported, or cancelled).
int ReadDemFile(int mode);

OM_EXPORT int u_omldem(void);  // "C:OMLDEM": file, grid or points, surface; import
OM_EXPORT int a_omldem(void);  // "OMI_OMLDEM": (file mode [surface [fx fy fz]])
