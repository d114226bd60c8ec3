// The DEM import: ReadDemFile and the commands "C:OMLDEM" / "OMI_OMLDEM".
//
// A DEM is read in two passes over its profiles. The first finds the plan extents and so
// the node lattice (one column per profile, rows at the y spacing from the lowest profile
// start); the second places each elevation on its node, as a grid value or as a point.
// Points of an unconverted DEM get their TIN straight from the lattice (each node joined to
// its left and lower neighbours); points converted from arc-seconds to a local plane, and
// lattices whose holes the direct TIN cannot describe, go to the general triangulator.
//
// Every profile's rows are checked against the lattice before anything is written, so a
// file that does not match its own extents (or changes between the passes) cannot place a
// value outside the arrays. The lattice a header announces is checked against what the file
// holds before anything is allocated: a lattice that the file's elevations could not fill to
// a quarter is refused (a block turned by 45 degrees fills half of its box).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/hst.h"
#include "host/hxpath.h"
#include "ormesa/args.h"
#include "ormesa/dem.h"
#include "ormesa/filename.h"
#include "ormesa/grid.h"
#include "ormesa/import.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/prompts.h"
#include "ormesa/surface.h"
#include "ormesa/surface_select.h"
#include "ormesa/tin.h"

namespace {

enum : int {
    MsgCannotOpen = 248,    // "%s" the file name as last tried
    MsgNo = 394,            // default answer of the limit and grid-to-points questions
    MsgYes = 446,           // default answer of the grid and conversion questions
    MsgAskGrid = 539,       // question: import as a grid
    MsgReading = 540,       // "%s" the file name
    MsgNoHeader = 541,      // first record missing or short
    MsgNotRegular = 542,    // elevation pattern not regular
    MsgTooFew = 543,        // fewer than 3 profiles
    MsgRaiseLimit = 544,    // "%ld" nodes beyond npmax: raise it
    MsgGridFrom = 545,      // "%s %s" reference system, ground unit
    MsgPointsFrom = 546,    // "%s %s" reference system, ground unit
    MsgElevUnit = 547,      // "%s" elevation unit
    MsgGridTin = 548,       // the TIN is made from the lattice
    MsgFileTitle = 680,     // file prompt
    MsgGridSize = 1160,     // "%ld %ld" columns, rows
    MsgPointTotal = 1161,   // "%ld" nodes
    MsgAskPlane = 1310,     // "%s" unit of the plane: convert arc-seconds to a plane
    MsgOnlyPoints = 1311,   // conversion gives points, not a grid: go on
    MsgFeet = 1317,
    MsgMeters = 1318,
    MsgOffGrid = 1680,      // "%ld" profile whose rows lie outside the lattice
    MsgEndsEarly = 1681,    // "%ld %ld" complete profiles, profiles of the header
    MsgTooLarge = 1682,     // "%lld" nodes
    MsgDamaged = 1683,      // "%ld" profile whose head cannot be read
    MsgHoldsTooFew = 1770,  // "%lld %lld" nodes announced, elevations held
};

// The lattice may hold at most this many nodes per elevation of the file.
constexpr int64_t kNodesPerElevation = 4;

constexpr int FileFlags = 4;
constexpr int ArgTextSize = 132;
constexpr double ArcSecond = 4.84813681109536e-06;  // radians per arc-second
constexpr double FeetPerMeter = 3.280839895;
constexpr int32_t UnitFeet = 1, UnitArcSeconds = 3;

const char* const RefSystemNames[] = {"Geographic", "UTM", "State plane"};
const char* const UnitNames[] = {"Radians", "Feet", "Meters", "Arc-second"};

// The name of a code in a table, or "code N" for a code the table does not hold.
template <size_t N>
std::string CodeName(const char* const (&names)[N], int32_t code) {
    return code >= 0 && static_cast<size_t>(code) < N ? names[code] : "code " + std::to_string(code);
}

// An open DEM file with the name it was opened by.
struct DemFile {
    std::FILE* file = nullptr;
    char name[sizeof fname + 5] = "";
    ~DemFile() {
        if (file) std::fclose(file);
    }
};

// The conversion of arc-seconds to a local plane around the centre of the corners.
struct PlaneConversion {
    bool on = false;
    double xm = 0, ym = 0, cosPhi = 1, radius = 0;
};

// One import: the file, its header, the lattice and where reading stopped.
struct DemImport {
    DemFile f;
    DemRecordReader reader;
    DemRecord record{};
    DemHeader h;
    bool grid = false;
    PlaneConversion plane;
    double factor[3] = {1, 1, 1};
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    bool anyProfile = false;
    int64_t cols = 0, rows = 0, total = 0;
    int32_t complete = 0;  // profiles read to their end
    int64_t held = 0;      // elevations (voids too) the file holds in its profiles
    bool stopped = false;  // user break or a damaged profile head
    long placed = 0;       // elevations placed (the progress count)
    float* values = nullptr;    // grid mode: the node values
    double* points = nullptr;   // points mode: the nodes (x, y, z)
};

// Opens fname: ".dem" appended to a name without any "."; when that fails, the name with
// its last three characters cut off.
bool OpenDemFile(DemFile& f) {
    f.file = OpenWithDefaultExtension(fname, ".dem", "rb", f.name, sizeof f.name);
    if (!f.file) PrintMsg(MsgCannotOpen, f.name);
    return f.file != nullptr;
}

// Walks the profiles from the reader's position up to the header's column count. At the
// first record of profile p (from 1) `head(p, profile)` says whether its elevations are
// wanted; each wanted elevation field goes to `elevation(i, value, valid)`. A damaged head
// stops the walk (the records after it cannot be placed), as does a user break.
template <class Head, class Elevation>
void WalkProfiles(DemImport& d, Head head, Elevation elevation, bool wantElevations) {
    int32_t p = 0;
    int64_t left = 0, read = 0;
    bool wanted = false;
    d.complete = 0;
    while ((p < d.h.columns || left > 0) && d.reader.Next(d.record)) {
        const bool first = left == 0;
        if (first) {
            const DemProfileHead profile = ParseProfileHead(d.record);
            ++p;
            if (profile.damaged) {
                PrintMsg(MsgDamaged, static_cast<long>(p));
                d.stopped = true;
                return;
            }
            wanted = head(p, profile);
            left = profile.m;
            read = 0;
        }
        const int fields = first ? kDemFirstFields : kDemMoreFields;
        const int n = left < fields ? static_cast<int>(left) : fields;
        for (int i = 0; wanted && wantElevations && i < n; ++i) {
            int32_t value = 0;
            const bool valid = DemElevation(d.record, first, i, &value);
            elevation(read + i, value, valid);
        }
        read += n;
        left -= n;
        if (left == 0) d.complete = p;
        if (hst_usrbrk()) {
            d.stopped = true;
            return;
        }
    }
}

// First pass: the extents of the profiles and the lattice. False after a message.
bool FindLattice(DemImport& d) {
    const double dy = d.h.spacing[1];
    WalkProfiles(
        d,
        [&](int32_t, const DemProfileHead& p) {
            const double top = p.y + static_cast<double>(p.m - 1) * dy;
            if (!d.anyProfile) {
                d.xmin = d.xmax = p.x, d.ymin = p.y, d.ymax = top;
                d.anyProfile = true;
            }
            d.xmin = std::fmin(d.xmin, p.x), d.xmax = std::fmax(d.xmax, p.x);
            d.ymin = std::fmin(d.ymin, p.y), d.ymax = std::fmax(d.ymax, top);
            return true;
        },
        [&](int64_t, int32_t value, bool valid) { d.held += valid || value == kDemVoid; }, true);
    if (d.stopped && !d.anyProfile) return false;
    if (!d.anyProfile) {
        PrintMsg(MsgEndsEarly, 0L, static_cast<long>(d.h.columns));
        return false;
    }
    const double span = (d.ymax - d.ymin) / dy;
    d.cols = d.h.columns;
    d.rows = std::isfinite(span) && span < static_cast<double>(kDemMaxNodes) ? std::llround(span) + 1 : kDemMaxNodes + 1;
    d.total = d.rows > kDemMaxNodes / d.cols ? kDemMaxNodes + 1 : d.rows * d.cols;
    if (d.total > kDemMaxNodes) {
        PrintMsg(MsgTooLarge, static_cast<long long>(d.total));
        return false;
    }
    if (d.total / kNodesPerElevation > d.held) {
        PrintMsg(MsgHoldsTooFew, static_cast<long long>(d.total), static_cast<long long>(d.held));
        return false;
    }
    return true;
}

// The lattice row of a profile's first elevation, or -1 when its elevations do not all fall
// inside the lattice.
int64_t FirstRow(const DemImport& d, const DemProfileHead& p) {
    const double f = (p.y - d.ymin) / d.h.spacing[1];
    if (!(f > -0.5 && f < static_cast<double>(d.rows))) return -1;
    const int64_t row = std::llround(f);
    return row + p.m <= d.rows ? row : -1;
}

void Widen(double* extents, const double* at, bool first, int dims) {
    for (int i = 0; i < dims; ++i) {
        if (first || at[i] < extents[i]) extents[i] = at[i];
        if (first || at[i] > extents[i + 3]) extents[i + 3] = at[i];
    }
}

// Second pass: every elevation onto its node.
void PlaceElevations(DemImport& d, SurfaceRecord* s) {
    int64_t column = 0, row = 0;
    double x = 0, y = 0, datum = 0;
    bool firstValue = true;
    WalkProfiles(
        d,
        [&](int32_t p, const DemProfileHead& profile) {
            row = FirstRow(d, profile);
            if (row < 0) {
                PrintMsg(MsgOffGrid, static_cast<long>(p));
                return false;
            }
            column = p - 1, x = profile.x, y = profile.y, datum = profile.datum;
            return true;
        },
        [&](int64_t i, int32_t value, bool valid) {
            if (!valid) return;
            const double z = (value * d.h.zResolution + datum) * d.factor[2];
            const size_t node = static_cast<size_t>((row + i) * d.cols + column);
            if (d.grid) {
                d.values[node] = static_cast<float>(z);
                Widen(s->Gextents + 2, &z, firstValue, 1);
            } else {
                double* q = d.points + 3 * node;
                const double yi = y + static_cast<double>(i) * d.h.spacing[1];
                const PlaneConversion& c = d.plane;
                q[0] = c.on ? (x - c.xm) * c.radius * c.cosPhi * ArcSecond * d.factor[0] : x * d.factor[0];
                q[1] = c.on ? (yi - c.ym) * c.radius * ArcSecond * d.factor[1] : yi * d.factor[1];
                q[2] = z;
                Widen(s->Pextents, q, firstValue, 3);
            }
            firstValue = false;
            ProgressTick(++d.placed);
        },
        true);
    if (!d.stopped && d.complete < d.h.columns)
        PrintMsg(MsgEndsEarly, static_cast<long>(d.complete), static_cast<long>(d.h.columns));
}

// The arc-second question and the conversion constants. False when the command ends.
bool AskConversion(DemImport& d) {
    if (d.h.groundUnit != UnitArcSeconds) return true;
    const bool feet = d.h.elevUnit == UnitFeet;
    uint8_t yes = 0;
    const std::string question = FormatMsg(MsgAskPlane, GetMsg(feet ? MsgFeet : MsgMeters));
    if (GetYesNo(question.c_str(), GetMsg(MsgYes), &yes) != 0) return false;
    if (!yes) return true;
    if (d.grid) {
        uint8_t points = 0;
        if (GetYesNo(GetMsg(MsgOnlyPoints), GetMsg(MsgNo), &points) != 0 || !points) return false;
        d.grid = false;
    }
    PlaneConversion& c = d.plane;
    c.on = true;
    const double* k = d.h.corners;
    c.xm = (k[0] + k[2] + k[4] + k[6]) / 4;
    c.ym = (k[1] + k[3] + k[5] + k[7]) / 4;
    c.cosPhi = std::cos(c.ym * ArcSecond);
    c.radius = (6356752.3 + 21384.7 * c.cosPhi) * (feet ? FeetPerMeter : 1.0);
    return true;
}


// Grid mode: the value array, every node blank until reached. False after a message.
bool AllocateGrid(DemImport& d, SurfaceRecord* s) {
    PrintMsg(MsgGridSize, static_cast<long>(d.cols), static_cast<long>(d.rows));
    s->CSize[0] = d.factor[0] * d.h.spacing[0];
    s->CSize[1] = d.factor[1] * d.h.spacing[1];
    s->CCount[0] = static_cast<int32_t>(d.cols - 1);
    s->CCount[1] = static_cast<int32_t>(d.rows - 1);
    s->Flags |= SURF_GRID_TIN;
    d.values = static_cast<float*>(std::malloc(static_cast<size_t>(d.total) * sizeof(float)));
    if (!d.values) {
        ReportNoMemory();
        return false;
    }
    for (int64_t k = 0; k < d.total; ++k) d.values[k] = GridNull;
    s->Grid = d.values;
    return true;
}

// Points mode: the node array (no data: z positive infinity), after the point limit. False
// when the command ends.
bool AllocatePoints(DemImport& d) {
    PrintMsg(MsgPointTotal, static_cast<long>(d.total));
    if (npmax < d.total) {
        uint8_t raise = 0;
        const std::string question = FormatMsg(MsgRaiseLimit, static_cast<long>(d.total));
        if (GetYesNo(question.c_str(), GetMsg(MsgNo), &raise) != 0 || !raise) return false;
        const int64_t rounded = (d.total + 99) / 100 * 100;
        npmax = static_cast<int32_t>(rounded < INT32_MAX ? rounded : INT32_MAX);
    }
    d.points = static_cast<double*>(std::calloc(static_cast<size_t>(d.total), 3 * sizeof(double)));
    if (!d.points) {
        ReportNoMemory();
        return false;
    }
    for (int64_t k = 0; k < d.total; ++k) d.points[3 * k + 2] = HUGE_VAL;
    return true;
}

bool HasData(const double* point) { return point[2] != HUGE_VAL; }

// The TIN of the lattice's nodes with data, numbered in row order (the nodes without data
// left out). Each node lists its lower neighbours: left, then down-left, down, and
// down-right where the down or the right node has no data:
//
//      L --- P   R          run of P: L, DL, D (, DR when D or R has no data)
//      |  \  |              triangles listed at P: (P, L, DL) (P, DL, D) (P, D, DR)
//      DL--- D --- DR
//
// False (nothing built) when memory is lacking or when holes in the lattice make a listed
// triangle whose far side is not an edge; the caller then triangulates in general.
bool BuildLatticeTin(const DemImport& d, SurfaceRecord* s, uint32_t n) {
    TinArrays t;
    t.runEnds = static_cast<uint32_t*>(std::malloc(n * sizeof(uint32_t)));
    t.neighbours = static_cast<uint32_t*>(std::malloc(4 * static_cast<size_t>(n) * sizeof(uint32_t)));
    std::vector<uint32_t> below(static_cast<size_t>(d.cols), kNoVertex), here(below);
    bool ok = t.runEnds && t.neighbours;
    uint32_t k = 0, e = 0;
    for (int64_t r = 0; ok && r < d.rows; ++r) {
        const double* row = d.points + 3 * static_cast<size_t>(r * d.cols);
        for (int64_t c = 0; c < d.cols; ++c) {
            here[c] = HasData(row + 3 * c) ? k : kNoVertex;
            if (here[c] == kNoVertex) continue;
            const bool rightMissing = c + 1 == d.cols || !HasData(row + 3 * (c + 1));
            const uint32_t candidates[4] = {c > 0 ? here[c - 1] : kNoVertex,
                                            c > 0 ? below[c - 1] : kNoVertex, below[c],
                                            c + 1 < d.cols && (below[c] == kNoVertex || rightMissing)
                                                ? below[c + 1]
                                                : kNoVertex};
            for (uint32_t v : candidates)
                if (v != kNoVertex) t.neighbours[e++] = v;
            t.runEnds[k++] = e;
        }
        below.swap(here);
    }
    TinView view{t.runEnds, t.neighbours, n};
    view.ForEachTriangle([&](uint32_t, uint32_t a, uint32_t b) { ok = ok && view.HasEdge(a, b); ++t.triangleCount; });
    void* trimmed = ok ? std::realloc(t.neighbours, (e ? e : 1) * sizeof(uint32_t)) : nullptr;
    if (!trimmed) {
        std::free(t.runEnds);
        std::free(t.neighbours);
        return false;
    }
    s->TinRunEnds = t.runEnds;
    s->TinNeighbours = static_cast<uint32_t*>(trimmed);
    s->TriangleCount = t.triangleCount;
    return true;
}

// True when the nodes with data, in row order, are in sweep order (y, then x, ascending).
bool InSweepOrder(const double* points, int64_t total) {
    const double* last = nullptr;
    for (int64_t k = 0; k < total; ++k) {
        const double* p = points + 3 * k;
        if (!HasData(p)) continue;
        if (last && !(last[1] < p[1] || (last[1] == p[1] && last[0] < p[0]))) return false;
        last = p;
    }
    return true;
}

// Points mode after reading: the nodes without data removed, the point set finished and
// triangulated (from the lattice when it can be, otherwise in general).
void FinishPoints(DemImport& d, SurfaceRecord* s) {
    const bool lattice = !d.plane.on && d.factor[0] > 0 && d.factor[1] > 0 && InSweepOrder(d.points, d.total);
    uint32_t n = 0;
    for (int64_t k = 0; k < d.total; ++k) n += HasData(d.points + 3 * k) ? 1 : 0;
    if (lattice) PrintMsg(MsgGridTin);
    const bool direct = lattice && n >= 3 && BuildLatticeTin(d, s, n);
    uint32_t to = 0;
    for (int64_t k = 0; k < d.total; ++k)
        if (HasData(d.points + 3 * k)) std::memmove(d.points + 3 * size_t{to++}, d.points + 3 * k, 3 * sizeof(double));
    s->Points = d.points;
    d.points = nullptr;
    s->PointCount = n;
    for (double& g : s->Gextents) g = 0;
    FinishPointSet(d.f.name);
    if (!direct && n > 0) BuildTin();
}


}  // namespace

int ReadDemFile(int mode) {
    SurfaceRecord* s = CurrentSurface;
    DemImport d;
    d.grid = mode != 0;
    if (!OpenDemFile(d.f)) return -1;
    PrintMsg(MsgReading, d.f.name);
    if (!d.reader.ReadHeader(d.f.file, d.record)) {
        PrintMsg(MsgNoHeader);
        return -1;
    }
    d.h = ParseDemHeader(d.record);
    if (d.h.pattern != 1) {
        PrintMsg(MsgNotRegular);
        return -1;
    }
    if (d.h.columns < 1 || static_cast<int64_t>(d.h.rows) * d.h.columns < 3) {
        PrintMsg(MsgTooFew);
        return -1;
    }
    if (!AskConversion(d)) return -1;
    for (int i = 0; i < 3; ++i) d.factor[i] = scalefac[i];
    ReleaseImportReserve();
    EmptySurfaceKeepingName(s);
    // First pass: the lattice.
    if (!FindLattice(d) || !d.reader.Rewind()) return -1;
    if (d.grid ? !AllocateGrid(d, s) : !AllocatePoints(d)) {
        EmptySurfaceKeepingName(s);
        return -1;
    }
    const std::string system = CodeName(RefSystemNames, d.h.refSystem);
    const std::string ground = CodeName(UnitNames, d.h.groundUnit);
    PrintMsg(d.grid ? MsgGridFrom : MsgPointsFrom, system, ground);
    if (d.h.elevUnit != d.h.groundUnit) PrintMsg(MsgElevUnit, CodeName(UnitNames, d.h.elevUnit));
    // Second pass: the elevations.
    d.stopped = false;
    if (d.grid) {
        s->Gextents[0] = d.xmin, s->Gextents[1] = d.ymin;
        s->Gextents[3] = d.xmax, s->Gextents[4] = d.ymax;
    }
    PlaceElevations(d, s);
    ProgressDone(d.placed);
    std::fclose(d.f.file);
    d.f.file = nullptr;
    if (d.grid) {
        for (int i = 0; i < 2; ++i) {
            s->Gextents[i] *= d.factor[i];
            s->Gextents[i + 3] *= d.factor[i];
        }
        s->PointCount = s->PCount = 0;
        s->Flags |= SURF_MODIFIED;
        return 0;
    }
    FinishPoints(d, s);
    std::free(d.points);
    return 0;
}

OM_EXPORT int u_omldem(void) {
    if (!fname[0]) HostText("DWGNAME", fname, sizeof fname);
    if (GetFileName(fname, "", GetMsg(MsgFileTitle), FileFlags) != 0) return RTNORM;
    uint8_t grid = 1;
    if (GetYesNo(GetMsg(MsgAskGrid), GetMsg(MsgYes), &grid) != 0) return RTNORM;
    if (ResolveOrCreateSurface(nullptr, 1) != 0) return RTNORM;
    ReadDemFile(grid ? 1 : 0);
    return RTNORM;
}

OM_EXPORT int a_omldem(void) {
    hst_retnil();
    const hst_resbuf* node = hst_getargs();
    int16_t mode = 0;
    if (ArgString(node, fname, sizeof fname) != 0) return -1;
    node = node->rbnext;
    if (ArgShort(node, &mode) != 0) return -1;
    node = node->rbnext;
    char surface[ArgTextSize] = ".";
    if (node) {
        if (ArgString(node, surface, sizeof surface) != 0) std::snprintf(surface, sizeof surface, ".");
        node = node->rbnext;
    }
    if (node) {
        double factors[3];
        for (int i = 0; i < 3; ++i, node = node ? node->rbnext : nullptr)
            if (ArgReal(node, &factors[i]) != 0) return -1;
        for (int i = 0; i < 3; ++i) scalefac[i] = factors[i];
    }
    if (ResolveOrCreateNamedSurface(surface) != 0 || ReadDemFile(mode) != 0) return RTNORM;
    const SurfaceRecord* s = CurrentSurface;
    hst_retreal(s->Grid ? static_cast<double>(s->CCount[0] + 1) * (s->CCount[1] + 1)
                        : static_cast<double>(s->PCount));
    return RTNORM;
}
