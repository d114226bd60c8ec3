// Volumes of drawing entities that describe a difference surface themselves: 3D faces,
// polygon meshes and polyface meshes, whose z values are heights above (cut) or below (fill)
// the plane z = 0. "C:VOLUME" reports the sums, "OMI_VOLUME" returns them.
//
// Meshes are outside data: a polygon mesh must have at least 2 x 2 vertices and as many
// VERTEX entities as it announces; a polyface mesh's records must be VERTEX entities, and a
// face whose vertex numbers lie outside the position vertices read so far is skipped and
// counted. A malformed mesh ends the run with a message and no result.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <array>
#include <new>
#include <string>
#include <vector>

#include "host/hst.h"
#include "ormesa/args.h"
#include "ormesa/cutfill.h"
#include "ormesa/entity_lists.h"
#include "ormesa/lisp_list.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"
#include "ormesa/surface.h"
#include "ormesa/surface_select.h"
#include "ormesa/tin.h"
#include "ormesa/volumes.h"

namespace {

enum : int { MsgPolyfaceCount = 339, MsgCutOnly = 340, MsgFillOnly = 341, MsgCutAndFill = 342,
             MsgBadMesh = 1751, MsgSkippedFaces = 1752 };
constexpr long kProgressFaces = 100;
constexpr long kBreakInterval = 16;
constexpr int kMeshFlag = 16, kPolyfaceFlag = 64;

using Point = std::array<double, 3>;

// One run over a selection: the sums, the counters and where the run stands.
struct EntityRun {
    double cut = 0, fill = 0;
    long* faces;
    bool stopped = false;  // a user break
    bool failed = false;   // a malformed mesh or no memory (reported)
    long skipped = 0;      // polyface faces with vertex numbers out of range
    int progress;

    void Add(double c, double f) {
        cut += c;
        fill += f;
    }
    void PollBreak() {
        if (hst_usrbrk()) stopped = true;
    }
    void ShowSums() const {
        const std::string text = std::string(cut != 0 ? RealToText(cut) : "") + " " + (fill != 0 ? RealToText(fill) : "");
        hst_grtext(text.c_str());
    }
};

// The last type shown in the status area.
std::string ShownType;

Point PointOf(const hst_resbuf* list, int code) {
    const double* p = PointGroup(list, code);
    return p ? Point{p[0], p[1], p[2]} : Point{0, 0, 0};
}

// The next entity after `at` (moved on) and its list, or null when there is none.
hst_resbuf* NextEntity(hst_name at) {
    hst_name next = {0, 0};
    if (hst_entnext(at, next) != RTNORM) return nullptr;
    at[0] = next[0];
    at[1] = next[1];
    return hst_entget(at);
}

bool IsVertex(const hst_resbuf* list) { return list && std::strcmp(TextGroup(list, 0), "VERTEX") == 0; }

// A polygon mesh of M rows of N vertices: the quadrilaterals between consecutive rows.
void MeshVolume(EntityRun& run, hst_name header, const hst_resbuf* list) {
    const int m = ShortGroup(list, 71, 0), n = ShortGroup(list, 72, 0);
    if (m < 2 || n < 2) {
        PrintMsg(MsgBadMesh, m, n);
        run.failed = true;
        return;
    }
    std::vector<Point> previous(static_cast<size_t>(n)), current(static_cast<size_t>(n));
    hst_name at = {header[0], header[1]};
    for (int row = 0; row < m && !run.stopped; ++row) {
        for (int c = 0; c < n; ++c) {
            hst_resbuf* vertex = NextEntity(at);
            const bool ok = IsVertex(vertex);
            if (ok) current[size_t(c)] = PointOf(vertex, 10);
            hst_relrb(vertex);
            if (!ok) {
                PrintMsg(MsgBadMesh, m, n);
                run.failed = true;
                return;
            }
        }
        for (int c = 1; row > 0 && c < n; ++c) {
            ++*run.faces;
            double cut = 0, fill = 0;
            QuadCutFill(previous[size_t(c - 1)].data(), previous[size_t(c)].data(), current[size_t(c)].data(),
                        current[size_t(c - 1)].data(), &cut, &fill);
            run.Add(cut, fill);
        }
        previous.swap(current);
        if (run.progress) run.ShowSums();
        run.PollBreak();
    }
}

// One face record of a polyface mesh over the position vertices read so far.
void PolyfaceFace(EntityRun& run, const hst_resbuf* record, const std::vector<Point>& points) {
    int number[4];
    for (int k = 0; k < 4; ++k) number[k] = std::abs(ShortGroup(record, 71 + k, 0));
    if (number[3] == 0 && number[2] == 0) return;
    const int corners = number[3] == 0 ? 3 : 4;
    for (int k = 0; k < corners; ++k)
        if (number[k] < 1 || size_t(number[k]) > points.size()) {
            ++run.skipped;
            return;
        }
    ++*run.faces;
    const double* p[4];
    for (int k = 0; k < corners; ++k) p[k] = points[size_t(number[k] - 1)].data();
    double cut = 0, fill = 0;
    if (corners == 3)
        TriangleCutFill(p[0], p[1], p[2], &cut, &fill, 0);
    else
        QuadCutFill(p[0], p[1], p[2], p[3], &cut, &fill);
    run.Add(cut, fill);
    if (run.progress && *run.faces % 16 == 0) run.ShowSums();
}

// A polyface mesh: V position vertices, then F face records, all VERTEX entities.
void PolyfaceVolume(EntityRun& run, hst_name header, const hst_resbuf* list) {
    const int v = ShortGroup(list, 71, 0), f = ShortGroup(list, 72, 0);
    if (v < 0 || f < 0) {
        PrintMsg(MsgPolyfaceCount, v, 1);
        run.failed = true;
        return;
    }
    std::vector<Point> points;
    points.reserve(size_t(v));
    hst_name at = {header[0], header[1]};
    for (long k = 0; k < long(v) + f && !run.stopped; ++k) {
        hst_resbuf* record = NextEntity(at);
        const int flags = ShortGroup(record, 70, 0);
        const bool position = IsVertex(record) && (flags & kPolyfaceFlag);
        if (!IsVertex(record) || (position && points.size() >= size_t(v))) {
            hst_relrb(record);
            PrintMsg(MsgPolyfaceCount, v, static_cast<int>(points.size()) + 1);
            run.failed = true;
            return;
        }
        if (position)
            points.push_back(PointOf(record, 10));
        else
            PolyfaceFace(run, record, points);
        hst_relrb(record);
        if (k % kBreakInterval == 0) run.PollBreak();
    }
}

void FaceVolume(EntityRun& run, const hst_resbuf* list) {
    ++*run.faces;
    const Point p0 = PointOf(list, 10), p1 = PointOf(list, 11), p2 = PointOf(list, 12), p3 = PointOf(list, 13);
    double cut = 0, fill = 0;
    QuadCutFill(p0.data(), p1.data(), p3.data(), p2.data(), &cut, &fill);
    run.Add(cut, fill);
    if (*run.faces % kBreakInterval == 0) run.PollBreak();
}

void ShowProgress(const EntityRun& run, long index, const char* type) {
    if (!(run.progress && *run.faces % kProgressFaces == 0) && ShownType == type) return;
    ShownType = type;
    char text[128];
    std::snprintf(text, sizeof text, "%ld %ld %s", *run.faces, index, type);
    hst_grtext(text);
    run.ShowSums();
}

// One selected entity.
void VisitEntity(EntityRun& run, hst_name name, long index) {
    hst_resbuf* list = hst_entget(name);
    if (!list) return;
    const char* type = TextGroup(list, 0);
    ShowProgress(run, index, type);
    const int flags = ShortGroup(list, 70, 0);
    if (std::strcmp(type, "POLYLINE") == 0 && (flags & kMeshFlag))
        MeshVolume(run, name, list);
    else if (std::strcmp(type, "POLYLINE") == 0 && (flags & kPolyfaceFlag))
        PolyfaceVolume(run, name, list);
    else if (std::strcmp(type, "3DFACE") == 0)
        FaceVolume(run, list);
    hst_relrb(list);
}

// The three figures of a result: cut, fill and net as volume texts.
struct VolumeTexts {
    char cut[NumberTextSize], fill[NumberTextSize], net[NumberTextSize];
    VolumeTexts(double c, double f) {
        VolumeText(c, cut, sizeof cut);
        VolumeText(f, fill, sizeof fill);
        VolumeText(c + f, net, sizeof net);
    }
};

}  // namespace

bool EntityVolume(const hst_name set, long count, double* cut, double* fill, long* index,
                  long* faces, int progress) {
    EntityRun run{0, 0, faces, false, false, 0, progress};
    ShownType.clear();
    try {
        while (!run.stopped && !run.failed && *index < count) {
            hst_name name = {0, 0};
            if (hst_ssname(set, static_cast<int32_t>(*index), name) == RTNORM) VisitEntity(run, name, *index);
            ++*index;
            run.PollBreak();
        }
    } catch (const std::bad_alloc&) {
        ReportNoMemory();
        run.failed = true;
    }
    if (run.skipped) PrintMsg(MsgSkippedFaces, run.skipped);
    if (run.failed) return false;
    *cut = run.cut;
    *fill = run.fill;
    return true;
}

OM_EXPORT int u_volume(void) {
    hst_name set = {0, 0};
    const long count = SelectEntitiesOrAll(set);
    if (count <= 0) return RTNORM;
    double cut = 0, fill = 0;
    long index = 0, faces = 0;
    const bool done = EntityVolume(set, count, &cut, &fill, &index, &faces, 1);
    hst_ssfree(set);
    hst_grtext("");
    if (!done) return RTNORM;
    hst_printf("\n%s", VolumeFactorText().c_str());
    const VolumeTexts t(cut, fill);
    if (fill == 0)
        PrintMsg(MsgCutOnly, index, faces, t.cut);
    else if (cut == 0)
        PrintMsg(MsgFillOnly, index, faces, t.fill);
    else
        PrintMsg(MsgCutAndFill, index, faces, t.cut, t.fill, t.net);
    return RTNORM;
}

OM_EXPORT int a_volume(void) {
    hst_retnil();
    const hst_resbuf* args = hst_getargs();
    hst_name set = {0, 0};
    int status = ArgSelSet(args, set);
    if (status != 0) return status;
    int16_t progress = 1;
    if (args->rbnext && (status = ArgShort(args->rbnext, &progress)) != 0) return status;
    int32_t count = 0;
    hst_sslength(set, &count);
    double cut = 0, fill = 0;
    long index = 0, faces = 0;
    if (!EntityVolume(set, count, &cut, &fill, &index, &faces, progress)) return RTNORM;
    std::vector<hst_resbuf> nodes = {RealNode(cut * volconv), RealNode(fill * volconv)};
    return ReturnLispList(nodes);
}
