// The point import core: appending points and breakline vertices to the current surface,
// the entity transform, the elevation filter, the running extents, progress and the closing
// summary of an import.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/hst.h"
#include "ormesa/args.h"
#include "ormesa/import.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/points.h"
#include "ormesa/surface.h"

// Collects imported points into the current surface. BeginPointImport resets the failure state,
// AddSurfacePoint and AddSurfaceBreakPoint take one vertex per call, and FinishPointSet reports
// the result and trims the array. A point is mapped through EntityMatrix, given room, filtered by
// elevation, counted into the extents and then stored. A breakline vertex reuses a stored point
// with the same XY where there is one. These steps share PointCapacity, ImportGoOn and the spare
// block, so one import must be finished before the next begins.
double* EntityMatrix = nullptr;
double EntityMatrixBuffer[9];
uint32_t PointCapacity = 0;
int32_t PointGrowBlock = 1000;
uint8_t ImportGoOn = 1;
uint8_t PointStoreFailed = 0;
uint32_t ProgressInterval = 100;
// Starts at 1 so that the first tick reports at once.
int16_t ProgressCountdown = 1;
char ProgressText[64];
int32_t EntityCounter = 0;

namespace {

// State of the import core beyond the shared globals.
struct ImportCoreState {
    void* reserve = nullptr;    // spare block given back just before each growth
    bool breakPending = false;  // the next stored breakline vertex starts a new breakline
};
ImportCoreState Core;

// Call this after ReleaseImportReserve, because the old pointer is overwritten. A block of 1000
// takes 3030 doubles; if malloc fails there is simply no spare, and free accepts the null.
void TakeReserve() {
    const int32_t block = PointGrowBlock < 1 ? 1000 : PointGrowBlock;
    Core.reserve = std::malloc((static_cast<size_t>(block) * 3 + 30) * sizeof(double));
}

// Makes room for one more point; false when the point cannot be stored.
bool EnsurePointRoom(SurfaceRecord* s) {
    // A surface without an array starts from nothing, so the count and capacity are zeroed even if
    // the allocation below then fails.
    if (!s->Points) {
        s->PointCount = 0;
        PointCapacity = 0;
        if (PointGrowBlock < 1) PointGrowBlock = 1000;
        ReleaseImportReserve();
        s->Points = static_cast<double*>(
            std::malloc(static_cast<size_t>(PointGrowBlock) * 3 * sizeof(double)));
        if (!s->Points) {
            PrintMsg(253, static_cast<long>(PointGrowBlock));
            return false;
        }
        ImportGoOn = 1;
        PointCapacity = static_cast<uint32_t>(PointGrowBlock);
        TakeReserve();
    }
    if (s->PointCount >= PointCapacity) {
        if (!ImportGoOn) return false;
        // Giving the spare block back first leaves the heap more to work with when the array is
        // enlarged.
        ReleaseImportReserve();
        // Geometric growth keeps long imports linear; never by less than the block.
        const uint64_t step = PointCapacity / 2 > static_cast<uint32_t>(PointGrowBlock)
                                  ? PointCapacity / 2
                                  : static_cast<uint64_t>(PointGrowBlock);
        // With a block of 1000 the capacity runs 1000, 2000, 3000, 4500: half the capacity becomes
        // the step once it exceeds the block. The sum is taken in 64 bits so that passing the
        // 32-bit limit is seen as a failure, not a wrap.
        const uint64_t grown = static_cast<uint64_t>(PointCapacity) + step;
        void* bigger = grown > UINT32_MAX ? nullptr
                                          : std::realloc(s->Points, grown * 3 * sizeof(double));
        if (!bigger) {
            // The old array stays valid when realloc fails, so the points stored so far are kept.
            // The cleared flag stops later points from trying again.
            ImportGoOn = 0;
            return false;
        }
        s->Points = static_cast<double*>(bigger);
        PointCapacity = static_cast<uint32_t>(grown);
        TakeReserve();
    }
    return ImportGoOn != 0;
}

// Lows are in e[0..2] and highs in e[3..5]. Call it before PointCount is raised, because a count
// of zero is what makes the first point set both ends.
void UpdateRunningExtents(SurfaceRecord* s, const double* p) {
    double* e = s->Pextents;
    if (s->PointCount == 0) {
        for (int k = 0; k < 3; ++k) e[k] = e[k + 3] = p[k];
        return;
    }
    for (int k = 0; k < 3; ++k) {
        if (p[k] < e[k]) e[k] = p[k];
        if (p[k] > e[k + 3]) e[k + 3] = p[k];
    }
}

void ShowPointProgress(uint32_t count, const char* label) {
    if (ProgressInterval == 0 || count % ProgressInterval != 0) return;
    if (label)
        std::snprintf(ProgressText, sizeof ProgressText, "%ld %ld %.12s", static_cast<long>(count),
                      static_cast<long>(EntityCounter) - 1, label);
    else
        std::snprintf(ProgressText, sizeof ProgressText, "%ld", static_cast<long>(count));
    hst_grtext(ProgressText);
}

// Grows a u32 list by one entry; false (after the out-of-memory line) when it cannot.
bool AppendWord(uint32_t** list, uint32_t* length, uint32_t value) {
    // The result goes to a local first, so a failure leaves the list and its length as they were.
    void* grown = std::realloc(*list, (static_cast<size_t>(*length) + 1) * sizeof(uint32_t));
    if (!grown) {
        ReportNoMemory();
        return false;
    }
    *list = static_cast<uint32_t*>(grown);
    (*list)[(*length)++] = value;
    return true;
}

// Resizes the break codes to cover `count` points, new bytes zero. False after message 73.
bool FitBreakCodes(SurfaceRecord* s, uint32_t oldCount, uint32_t count) {
    // Each point has two bits, four points to a byte, plus one spare byte at multiples of four: 3
    // points need 1 byte, 4 need 2. oldCount must be the count the buffer was last sized for, or
    // the zeroing below starts at the wrong byte.
    const size_t oldSize = s->PointBreakCodes ? (oldCount >> 2) + 1 : 0;
    const size_t size = (count >> 2) + 1;
    if (s->PointBreakCodes && oldSize == size) return true;
    void* grown = std::realloc(s->PointBreakCodes, size);
    if (!grown) {
        PrintMsg(73);
        return false;
    }
    s->PointBreakCodes = static_cast<uint8_t*>(grown);
    if (size > oldSize) std::memset(s->PointBreakCodes + oldSize, 0, size - oldSize);
    return true;
}

}  // namespace

void ReleaseImportReserve() {
    std::free(Core.reserve);
    Core.reserve = nullptr;
}

void BeginPointImport() {
    PointStoreFailed = 0;
    Core.breakPending = false;
    if (CurrentSurface->Points) {
        // Capacity is taken as exactly the stored count, so the first new point goes through the
        // growth path.
        PointCapacity = CurrentSurface->PointCount;
        ImportGoOn = 1;
    }
}

// Only the high end moves: 8..8 becomes 8..9, and 0..0 becomes 0..1 because an eighth of zero adds
// nothing.
void WidenFlatRange(double* low, double* high) {
    if (*low != *high) return;
    *high = *high + 0.125 * std::fabs(*high);
    if (*low == *high) *high = 1.0;
}

int ToCurrentUcs(double* out, const double* in) {
    const double* m = EntityMatrix;
    if (!m) {
        if (out != in) std::memmove(out, in, 3 * sizeof(double));
        return 0;
    }
    // The copy lets out and in be the same array; otherwise out[0] would be overwritten before the
    // other rows had read it.
    double p[3] = {in[0], in[1], in[2]};
    if (coorsys) {
        for (int r = 0; r < 3; ++r) out[r] = m[3 * r] * p[0] + m[3 * r + 1] * p[1] + m[3 * r + 2] * p[2];
        return 0;
    }
    // With coorsys off the point is not rotated. The UCS origin is turned by the transposed matrix
    // and subtracted; if UCSORG cannot be read, the origin stays zero and the point passes
    // unchanged.
    hst_resbuf origin{};
    double o[3] = {0, 0, 0};
    if (hst_getvar("UCSORG", &origin) == RTNORM)
        for (int k = 0; k < 3; ++k) o[k] = origin.resval.rpoint[k];
    for (int c = 0; c < 3; ++c) out[c] = p[c] - (m[c] * o[0] + m[3 + c] * o[1] + m[6 + c] * o[2]);
    return 0;
}

void AddSurfacePoint(const double* point, const char* label) {
    SurfaceRecord* s = CurrentSurface;
    // Assumed failed until room is found, so the flag tells of the last point offered. A point
    // dropped by the elevation filter does not count as a failure.
    PointStoreFailed = 1;
    double p[3];
    ToCurrentUcs(p, point);
    if (!EnsurePointRoom(s)) return;
    PointStoreFailed = 0;
    if (userange && (p[2] < minelev || p[2] > maxelev)) return;
    UpdateRunningExtents(s, p);
    ShowPointProgress(s->PointCount, label);
    std::memcpy(s->Points + 3 * static_cast<size_t>(s->PointCount), p, sizeof p);
    ++s->PointCount;
}

void FinishPointSet(const char* source) {
    SurfaceRecord* s = CurrentSurface;
    s->PCount = s->PointCount;
    WidenFlatRange(&s->Pextents[2], &s->Pextents[5]);
    const long count = static_cast<long>(s->PointCount);
    if (PointStoreFailed) {
        PrintMsg(249, count);
    } else {
        PrintMsg(251);
        if (source) PrintMsg(252, source);
        else PrintMsg(159, static_cast<long>(EntityCounter), GetMsg(EntityCounter == 1 ? 66 : 67));
        hst_printf(". \n");
        PrintMsg(250, count, count != 1 ? GetMsg(83) : "");
    }
    ReleaseImportReserve();
    if (s->PointCount == 0) {
        std::free(s->Points);
        s->Points = nullptr;
    } else if (void* trimmed = std::realloc(s->Points, s->PointCount * 3 * sizeof(double))) {
        // A failed trim keeps the larger block, which still holds the points.
        s->Points = static_cast<double*>(trimmed);
    }
    PointCapacity = s->PointCount;
    Core.breakPending = false;
    s->Flags |= SURF_MODIFIED;
    hst_grtext("");
}

// Returns 0 when the vertex joined a breakline and 1 otherwise. A kind of 0 starts a line and -1
// marks an end vertex.
int AddSurfaceBreakPoint(const double* point, int kind) {
    SurfaceRecord* s = CurrentSurface;
    if (!s->PointBreakCodes && !FitBreakCodes(s, 0, s->PointCount)) return 1;
    // Matching is done on the mapped point, as it is stored.
    double mapped[3];
    ToCurrentUcs(mapped, point);
    uint32_t vertex = s->PointCount;
    for (uint32_t i = 0; s->Points && i < s->PointCount; ++i) {
        // On a match the stored point is used as it is, so the elevation of the incoming vertex is
        // dropped.
        if (SameXY(s->Points + 3 * static_cast<size_t>(i), mapped)) {
            vertex = i;
            break;
        }
    }
    const bool startsLine = kind == 0 || Core.breakPending || s->Breaks == 0;
    if (vertex == s->PointCount) {
        const uint32_t before = s->PointCount;
        // Passes the raw point, since AddSurfacePoint does its own mapping and a mapped one would
        // be transformed twice.
        AddSurfacePoint(point, nullptr);
        // An unchanged count covers both a refused allocation and a point outside the elevation
        // range.
        if (s->PointCount == before) {
            // A dropped vertex must not join the lines around it.
            if (kind == 0) Core.breakPending = true;
            return 1;
        }
        if (!FitBreakCodes(s, before, s->PointCount)) return 1;
    }
    // Vertex 5 lies in byte 1 at shift 2. Codes add up over the lines that share a vertex, so an
    // end (1) that is also an inner vertex (2) gives 3, where the sum is capped.
    uint8_t& byte = s->PointBreakCodes[vertex >> 2];
    const int shift = 2 * (vertex & 3);
    int code = (byte >> shift) & 3;
    code += startsLine || kind == -1 ? 1 : 2;  // an end vertex counts 1, an inner one 2
    if (code > 3) code = 3;
    byte = static_cast<uint8_t>((byte & ~(3 << shift)) | (code << shift));
    if (startsLine) {
        // The start is the index the vertex will get in BreakVertices, so it must be recorded
        // before that append. After a first line of three vertices, the second starts at 3.
        if (!AppendWord(&s->BreakStarts, &s->Breaks, s->BreakVertexCount)) return 1;
        Core.breakPending = false;
    }
    return AppendWord(&s->BreakVertices, &s->BreakVertexCount, vertex) ? 0 : 1;
}

// Builds a matrix whose columns are the X axis, Y axis and unit normal. False means no matrix: the
// normal is too short or not a number, or points straight up and needs no turning. For (0, 0, -1)
// X becomes (-1, 0, 0) and Y (0, 1, 0), so (2, 3, 0) maps to (-2, 3, 0).
bool ExtrusionMatrixFor(const double* n, double* m) {
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(length > 1e-12)) return false;
    const double nx = n[0] / length, ny = n[1] / length, nz = n[2] / length;
    if (nx == 0 && ny == 0 && nz > 0) return false;
    double x[3], y[3];
    constexpr double kSmall = 1.0 / 64.0;
    // Near the vertical, Wz x N would be almost zero in length, so the world Y axis is used
    // instead.
    if (std::fabs(nx) < kSmall && std::fabs(ny) < kSmall) {
        const double d = std::sqrt(nz * nz + nx * nx);  // X = Wy x N
        x[0] = nz / d, x[1] = 0, x[2] = -nx / d;
        y[0] = -nx * ny / d, y[1] = d, y[2] = -ny * nz / d;
    } else {
        const double d = std::sqrt(nx * nx + ny * ny);  // X = Wz x N
        x[0] = -ny / d, x[1] = nx / d, x[2] = 0;
        y[0] = -nx * nz / d, y[1] = -ny * nz / d, y[2] = d;
    }
    const double nn[3] = {nx, ny, nz};
    for (int r = 0; r < 3; ++r) {
        m[3 * r] = x[r];
        m[3 * r + 1] = y[r];
        m[3 * r + 2] = nn[r];
    }
    return true;
}

// The result points into the shared EntityMatrixBuffer, so the next successful call overwrites it.
// Null makes ToCurrentUcs copy points through when used as EntityMatrix.
double* EntityExtrusionMatrix(const hst_resbuf* entity) {
    const hst_resbuf* group = FindResbuf(entity, 210);
    if (!group) return nullptr;
    return ExtrusionMatrixFor(group->resval.rpoint, EntityMatrixBuffer) ? EntityMatrixBuffer
                                                                        : nullptr;
}

void ProgressTick(long count) {
    if (--ProgressCountdown > 0 || ProgressInterval == 0) return;
    // Capped because the countdown is 16 bits wide. An interval of 100 reports on ticks 1, 101 and
    // 201.
    ProgressCountdown = static_cast<int16_t>(ProgressInterval > 32767 ? 32767 : ProgressInterval);
    if (!verbose) return;
    std::snprintf(ProgressText, sizeof ProgressText, "%ld", count);
    hst_grtext(ProgressText);
}

// Shows the final count, which the interval may have skipped, and rearms the countdown so that the
// next run reports its first tick.
void ProgressDone(long count) {
    if (verbose) {
        std::snprintf(ProgressText, sizeof ProgressText, "%ld", count);
        hst_grtext(ProgressText);
    }
    ProgressCountdown = 1;
}
